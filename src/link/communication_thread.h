// Copyright (c) 2026 Kestra workbench developers.
// The channel's I/O threads: one base loop and the serial, TCP/IP and hub
// variants that supply "write bytes" and "read available bytes".
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/comm_hub.h"
#include "link/config_string.h"
#include "link/io_buffer.h"
#include "link/serial_platform.h"

class QSocketNotifier;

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

  // Called when the link is lost (the far side closed, the port vanished),
  // in the thread or in the serial reader; the channel ends the link.
  std::function<void()> onLinkLost;
  // Called after received bytes went into the input buffer (in the thread,
  // or in the serial reader).
  std::function<void()> onDataArrived;

  // One pass of the loop: every queued piece out, everything waiting in.
  void Pump();
  // Thread-safe: asks the thread to run Pump() soon.
  void RequestPump();

 protected:
  // Reports the loss through onLinkLost; from any thread. A loss seen
  // before the first requested pass is held back until that pass.
  void LinkLost();
  TIOBuffer& input_;
  TIOBuffer& output_;

 private:
  void Arm();

  std::atomic<bool> pumpQueued_{false};
  std::mutex lossMutex_;
  bool armed_ = false;        // guarded by lossMutex_
  bool lossPending_ = false;  // guarded by lossMutex_
};

// Serial port through the serial platform (termios). The platform offers a
// blocking read that a cancel ends, not a descriptor an event loop could
// watch, so a reader thread of its own sleeps in that read and hands every
// byte to the input buffer at once; writes stay on the I/O thread.
class TCPortCommunicationThread : public TCommunicationThread {
  Q_OBJECT
 public:
  TCPortCommunicationThread(TIOBuffer& input, TIOBuffer& output, TChannelSettings settings);
  ~TCPortCommunicationThread() override;
  bool OpenDevice() override;
  void CloseDevice() override;
  bool WriteBytes(const std::string& bytes) override;
  // Received bytes reach the input buffer from the reader thread as they
  // come, so a pass of the loop finds nothing left to collect.
  std::string ReadAvailable() override;
  // Drops the driver's queued bytes both ways and whatever the reader took
  // in meanwhile (runs in the thread).
  void PurgeDevice();
  const std::string& OpenError() const { return openError_; }

 private:
  void StartReader();
  void StopReader();
  void ReaderLoop();

  TChannelSettings settings_;
  std::unique_ptr<ISerialPlatform> port_;
  std::string openError_;
  std::thread reader_;
  std::mutex readerMutex_;
  std::condition_variable readerCv_;
  bool readerRunning_ = false;   // guarded by readerMutex_
  bool purgeRequested_ = false;  // guarded by readerMutex_
  std::atomic<bool> stopReader_{false};
};

// TCP/IP client on a plain non-blocking socket, watched by the thread's
// event loop.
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
  // The far side is gone: stop watching the socket and end the link once
  // the current pass has delivered what came before.
  void Lost();

  TChannelSettings settings_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  bool lost_ = false;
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
