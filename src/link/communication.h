// Copyright (c) 2026 Kestra workbench developers.
// TCommunication: a link driven by a config string (serial port, TCP/IP or a
// hub channel) with two I/O buffers and an I/O thread of its own.
#pragma once

#include <QPointer>
#include <QThread>
#include <atomic>
#include <memory>
#include <string>

#include "link/comm_hub.h"
#include "link/communication_thread.h"
#include "link/config_string.h"
#include "link/io_buffer.h"

namespace kestra::link {

// Event type posted to the owner object when data arrived (WM_USER + 100).
inline constexpr int kDataArrivedEvent = 1124;

// The communication channel used by the packet reader and the device detector.
class TCommunication {
 public:
  explicit TCommunication(QObject* owner = nullptr);
  ~TCommunication();
  TCommunication(const TCommunication&) = delete;
  TCommunication& operator=(const TCommunication&) = delete;

  void SetConfigString(const std::string& config);
  const std::string& ConfigString() const { return config_; }
  // Received strings longer than this are shortened in the log; 0: never.
  std::size_t LogLimit() const { return logLimit_; }

  void ClearBuffers();
  void ClearInput();
  // Opens the link of the config string; true when open. A serial port that
  // cannot be opened raises ECanNotOpenCOMPort.
  bool Open();
  void Purge();
  bool Close();
  bool IsOpen() const { return open_; }

  bool SendData(const std::string& bytes);
  // True when `count` bytes came; the time-out runs from the last arrival.
  bool ReadCount(std::string& result, std::size_t count);
  // True when data ending with one of the terminators came.
  bool ReadUntil(std::string& result, const TStringArray& terminators);

  int ReadTimeout() const { return readTimeout_; }
  void SetReadTimeout(int ms) { readTimeout_ = ms; }
  TIOBuffer& Input() { return input_; }
  TIOBuffer& Output() { return output_; }

 private:
  bool StartThread(TCommunicationThread* worker);
  void StopThread();
  void EndLink();
  bool Read(std::string& result, std::size_t count, const TStringArray& terminators);
  void LogReceived(const std::string& bytes) const;

  QPointer<QObject> owner_;
  std::string config_ = kDefaultChannelConfig;
  std::size_t logLimit_ = 1024;
  TChannelSettings settings_;
  TIOBuffer input_, output_;
  std::unique_ptr<QThread> thread_;
  TCommunicationThread* worker_ = nullptr;
  std::shared_ptr<IVantorCommHub> hub_;
  std::shared_ptr<IVantorCommHubLink> hubLink_;
  std::atomic<bool> open_{false};
  std::atomic<bool> ended_{true};
  std::string endText_;
  int readTimeout_ = 10000;
};

// "<- " + the received bytes in full notation, shortened as the channel logs
// them: over `limit` bytes (0: no limit) only the first and last 100 show.
std::string ReceivedLogText(const std::string& bytes, std::size_t limit);
// "-> " + the bytes in full notation, with the count from two bytes on.
std::string SentLogText(const std::string& bytes);

}  // namespace kestra::link
