// Copyright (c) 2026 Kestra workbench developers.
// The tap on the printer link: every write and read with its time, kept in a
// bounded queue that a monitor empties at its own pace.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "link/printer_link.h"

namespace kestra::monitor {

using TSteadyTime = std::chrono::steady_clock::time_point;
using TWallTime = std::chrono::system_clock::time_point;

// One transfer as it passed the link.
struct TTapRecord {
  std::uint64_t number = 0;  // counts every record seen, dropped ones included
  TSteadyTime steady{};      // for intervals
  TWallTime wall{};          // for the time of day
  link::TLinkDirection direction = link::TLinkDirection::Sent;
  std::string bytes;
  link::TLinkEnd end = link::TLinkEnd::Done;
};

// Receives the link's traffic on the transferring thread and hands it to the
// monitor. The transfer only ever waits for a short copy under the lock: a
// full queue drops its oldest records and counts them instead of waiting.
class TLinkTap : public link::ILinkObserver {
 public:
  // Bounds: the number of records and the bytes they hold together.
  explicit TLinkTap(std::size_t maxRecords = 100000, std::size_t maxBytes = 64u << 20);

  void OnLinkTraffic(link::TLinkDirection direction, const std::string& bytes,
                     link::TLinkEnd end) noexcept override;
  // A record made elsewhere (a recorded channel of the hub): stamped now.
  void Add(link::TLinkDirection direction, std::string bytes,
           link::TLinkEnd end = link::TLinkEnd::Done);

  // Moves every queued record to the end of `out`; returns how many.
  std::size_t Drain(std::vector<TTapRecord>& out);
  // Records dropped because the queue was full, since the tap was made.
  std::uint64_t Dropped() const;
  std::size_t Queued() const;

 private:
  void Push(TTapRecord record);

  const std::size_t maxRecords_;
  const std::size_t maxBytes_;
  mutable std::mutex mutex_;
  std::deque<TTapRecord> queue_;
  std::size_t queuedBytes_ = 0;
  std::uint64_t next_ = 0;
  std::uint64_t dropped_ = 0;
};

}  // namespace kestra::monitor
