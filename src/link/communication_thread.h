// Copyright (c) 2026 Kestra workbench developers.
// The channel's I/O threads: one base loop and the serial, TCP/IP and hub
// variants that supply "write bytes" and "read available bytes".
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "link/comm_hub.h"
#include "link/config_string.h"
#include "link/io_buffer.h"

class QSerialPort;
class QTcpSocket;

namespace kestra::link {

// Moves bytes between a device and the two buffers. It lives in its own
// QThread and sleeps in that thread's event loop: it wakes when the output
// buffer gets bytes or the device has some, never spinning.
class TCommunicationThread : public QObject {
  Q_OBJECT
 public:
  TCommunicationThread(TIOBuffer& input, TIOBuffer& output);
  ~TCommunicationThread() override;

  // Runs in the thread: opens the device; true when it is usable.
  virtual bool OpenDevice() = 0;
  // Runs in the thread: closes the device.
  virtual void CloseDevice() = 0;
  // Slot 1: write bytes to the device.
  virtual bool WriteBytes(const std::string& bytes) = 0;
  // Slot 2: everything the device has now (empty when nothing).
  virtual std::string ReadAvailable() = 0;

  // Called in the thread when the link is lost (the far side closed, the
  // port vanished); the channel ends the link.
  std::function<void()> onLinkLost;
  // Called after received bytes went into the input buffer.
  std::function<void()> onDataArrived;

  // One pass of the loop: every queued piece out, everything waiting in.
  void Pump();
  // Thread-safe: asks the thread to run Pump() soon.
  void RequestPump();

 protected:
  void LinkLost();
  TIOBuffer& input_;
  TIOBuffer& output_;

 private:
  std::atomic<bool> pumpQueued_{false};
};

// Serial port through Qt SerialPort.
class TCPortCommunicationThread : public TCommunicationThread {
  Q_OBJECT
 public:
  TCPortCommunicationThread(TIOBuffer& input, TIOBuffer& output, TChannelSettings settings);
  ~TCPortCommunicationThread() override;
  bool OpenDevice() override;
  void CloseDevice() override;
  bool WriteBytes(const std::string& bytes) override;
  std::string ReadAvailable() override;
  // Drops the driver's queued bytes both ways (runs in the thread).
  void PurgeDevice();
  const std::string& OpenError() const { return openError_; }

 private:
  TChannelSettings settings_;
  QSerialPort* port_ = nullptr;
  std::string openError_;
};

// TCP/IP client.
class TTCPIPCommunicationThread : public TCommunicationThread {
  Q_OBJECT
 public:
  TTCPIPCommunicationThread(TIOBuffer& input, TIOBuffer& output, TChannelSettings settings);
  ~TTCPIPCommunicationThread() override;
  bool OpenDevice() override;
  void CloseDevice() override;
  bool WriteBytes(const std::string& bytes) override;
  std::string ReadAvailable() override;

 private:
  TChannelSettings settings_;
  QTcpSocket* socket_ = nullptr;
};

// A channel of the communication hub.
class TVantorCommHubCommunicationThread : public TCommunicationThread {
  Q_OBJECT
 public:
  TVantorCommHubCommunicationThread(TIOBuffer& input, TIOBuffer& output,
                                    std::shared_ptr<IVantorCommHubLink> link);
  bool OpenDevice() override;
  void CloseDevice() override;
  bool WriteBytes(const std::string& bytes) override;
  std::string ReadAvailable() override;

 private:
  std::shared_ptr<IVantorCommHubLink> link_;
};

}  // namespace kestra::link
