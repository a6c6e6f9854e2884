// Copyright (c) 2026 Kestra workbench developers.
// TFiscalPrinterDataReader: packets, the last command's outcome and the DLE
// and XML status probes over a communication channel.
#pragma once

#include <optional>

#include "link/communication.h"
#include "protocol/bytes.h"
#include "protocol/status.h"

namespace kestra::link {

// Talks to a printer through a TCommunication channel it does not own.
class TFiscalPrinterDataReader {
 public:
  explicit TFiscalPrinterDataReader(TCommunication* channel = nullptr) : channel_(channel) {}
  virtual ~TFiscalPrinterDataReader() = default;

  TCommunication* Communication() const { return channel_; }
  void SetCommunication(TCommunication* channel) { channel_ = channel; }

  virtual void ClearPackets(protocol::TPackets& packets);
  // Raises EInvalidPacketFrame / EInvalidPacketCRC for a bad answer.
  virtual void CheckPacket(const protocol::ByteString& packet);
  // True when the printer executed the last command; when it did not and
  // told why, `errorNumber` gets the printer's error number. Raises
  // ECanNotWriteToDevice, ECanNotReadFromDevice, ENoENQAnswer, or
  // ELastCommandError when the last-error answer carries no number.
  virtual bool QueryLastCommand(int* errorNumber = nullptr);
  // The same, raising ELastCommandError when the last command failed.
  virtual void QueryLastCommandRaising();
  // Raises ECommunicationObjectNotAssigned without a channel.
  virtual void AssertCommunication();

  // Frames the body with its checksum and queues it.
  void SendPacket(const protocol::ByteString& body);
  // The answer up to ESC \; ECanNotReadFromDevice on time-out.
  protocol::ByteString ReadPacket();

  // DLE: true for a valid answer (bits 6-4 set, bit 7 clear; bit 3 not
  // tested, as the detector wants). With `raise`, failures raise instead.
  bool DleProbe(bool raise, protocol::DleStatus* status = nullptr);
  // XML status packet; true when an answer came.
  bool XmlProbe(bool raise, protocol::XmlStatus* status = nullptr);

 protected:
  // Queues raw bytes; false when the channel is not open.
  bool Send(const protocol::ByteString& bytes);
  TCommunication* channel_;
};

}  // namespace kestra::link
