// Copyright (c) 2026 Kestra workbench developers.
// The packet reader's queries and probes.
#include "link/fiscal_printer_data_reader.h"

#include "protocol/errors.h"
#include "protocol/notation.h"
#include "protocol/packet.h"

namespace kestra::link {

using namespace kestra::protocol;

void TFiscalPrinterDataReader::ClearPackets(TPackets& packets) {
  packets.clear();
}

void TFiscalPrinterDataReader::CheckPacket(const ByteString& packet) {
  protocol::CheckPacket(packet);
}

void TFiscalPrinterDataReader::AssertCommunication() {
  if (!channel_)
    throw ECommunicationObjectNotAssigned(messages::kObjectNotAssigned);
}

// The && stops SendData from being called at all when the channel is closed.
bool TFiscalPrinterDataReader::Send(const ByteString& bytes) {
  // A closed channel would swallow the bytes; that is a failed write.
  return channel_->IsOpen() && channel_->SendData(bytes);
}

void TFiscalPrinterDataReader::SendPacket(const ByteString& body) {
  AssertCommunication();
  // The body is framed with kSendNormal before sending. On failure, the message shows the whole
  // framed packet in full notation.
  const ByteString packet = BuildPacket(body, kSendNormal);
  if (!Send(packet))
    throw ECanNotWriteToDevice(messages::CanNotWrite(ToNotation(packet, NotationTable::Full)));
}

ByteString TFiscalPrinterDataReader::ReadPacket() {
  AssertCommunication();
  std::string answer;
  // Everything up to kFrameEnd is returned unchecked; validating the frame is left to the caller.
  if (!channel_->ReadUntil(answer, {kFrameEnd}))
    throw ECanNotReadFromDevice(messages::kCanNotRead);
  return answer;
}

bool TFiscalPrinterDataReader::QueryLastCommand(int* errorNumber) {
  AssertCommunication();
  // Input is cleared first so that a byte left over from earlier is not read as the ENQ status.
  channel_->ClearInput();
  const ByteString enq(1, ctl::ENQ);
  if (!Send(enq))
    throw ECanNotWriteToDevice(messages::CanNotWrite(ToNotation(enq, NotationTable::Full)));
  std::string status;
  if (!channel_->ReadCount(status, 1))
    throw ECanNotReadFromDevice(messages::kCanNotRead);
  const auto b = static_cast<unsigned char>(status[0]);
  if (!IsValidEnq(b))
    throw ENoENQAnswer(messages::kNoEnqAnswer);
  // The last-error query is sent only when the status byte reports a failed last command.
  if (DecodeEnq(b).lastCommandOk)
    return true;
  SendPacket(kLastErrorQuery);
  const auto number = ParseLastErrorAnswer(ReadPacket());
  // An error answer that cannot be parsed raises an error instead of returning false with no
  // number.
  if (!number)
    throw ELastCommandError(messages::kLastCommandError);
  if (errorNumber)
    *errorNumber = *number;
  return false;
}

void TFiscalPrinterDataReader::QueryLastCommandRaising() {
  // Any exception from QueryLastCommand passes through unchanged, and a plain false becomes
  // ELastCommandError.
  if (!QueryLastCommand())
    throw ELastCommandError(messages::kLastCommandError);
}

// At each of the three failure points (write, read, invalid byte), `raise` decides between
// throwing and returning false. `status` is written only on success.
bool TFiscalPrinterDataReader::DleProbe(bool raise, DleStatus* status) {
  AssertCommunication();
  const ByteString dle(1, ctl::DLE);
  if (!Send(dle)) {
    if (raise)
      throw ECanNotWriteToDevice(messages::CanNotWrite(ToNotation(dle, NotationTable::Full)));
    return false;
  }
  std::string answer;
  if (!channel_->ReadCount(answer, 1)) {
    if (raise)
      throw ECanNotReadFromDevice(messages::kCanNotRead);
    return false;
  }
  const auto b = static_cast<unsigned char>(answer[0]);
  if (!IsValidDle(b, /*ignoreBit3=*/true)) {
    if (raise)
      throw ENoDLEAnswer(messages::kNoDleAnswer);
    return false;
  }
  if (status)
    *status = DecodeDle(b);
  return true;
}

bool TFiscalPrinterDataReader::XmlProbe(bool raise, XmlStatus* status) {
  AssertCommunication();
  const ByteString packet = XmlStatusPacket();
  if (!Send(packet)) {
    if (raise)
      throw ECanNotWriteToDevice(messages::CanNotWrite(packet));
    return false;
  }
  std::string answer;
  if (!channel_->ReadUntil(answer, {kXmlPacketEnd})) {
    if (raise)
      throw ECanNotReadFromDevice(messages::kCanNotRead);
    return false;
  }
  // The answer is parsed only when the caller asked for the status; otherwise a completed read
  // alone means success.
  if (status)
    *status = ParseXmlStatus(answer);
  return true;
}

}  // namespace kestra::link
