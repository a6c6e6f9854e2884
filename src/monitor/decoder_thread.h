// Copyright (c) 2026 Kestra workbench developers.
// Decodes what the tap collects on a thread of its own, so that neither the
// thread driving the link nor the window's thread does that work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "monitor/link_tap.h"
#include "monitor/traffic_decoder.h"

namespace kestra::monitor {

class TDecoderThread {
 public:
  // Keeps at most `maxRows` rows (and as many records) until they are taken;
  // wakes every `period`.
  TDecoderThread(TLinkTap& tap, std::size_t maxRows,
                 std::chrono::milliseconds period = std::chrono::milliseconds(20));
  ~TDecoderThread();
  TDecoderThread(const TDecoderThread&) = delete;
  TDecoderThread& operator=(const TDecoderThread&) = delete;

  // Decodes what the tap holds now, without waiting for the thread.
  void CatchUp();
  // Moves the rows decoded so far, and the records they came from, to the ends
  // of `rows` and `records`.
  void Take(std::vector<TMonitorRow>& rows, std::vector<TTapRecord>& records);
  // Rows let go because they were not taken in time.
  std::uint64_t Dropped() const;

 private:
  void Run();

  TLinkTap& tap_;
  const std::size_t maxRows_;
  const std::chrono::milliseconds period_;
  std::mutex decodeMutex_;  // one decoding at a time, in the order of the records
  TTrafficDecoder decoder_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::deque<TMonitorRow> rows_;
  std::deque<TTapRecord> records_;
  std::uint64_t dropped_ = 0;
  std::thread thread_;  // last: started when everything it uses exists
};

}  // namespace kestra::monitor
