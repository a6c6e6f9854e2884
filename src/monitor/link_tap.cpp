// Copyright (c) 2026 Kestra workbench developers.
// The tap's bounded queue.
#include "monitor/link_tap.h"

#include <utility>

namespace kestra::monitor {

// A record bound of zero becomes one. The byte bound is kept as given, and Push always keeps the
// newest record even when that record alone exceeds it.
TLinkTap::TLinkTap(std::size_t maxRecords, std::size_t maxBytes)
    : maxRecords_(maxRecords == 0 ? 1 : maxRecords), maxBytes_(maxBytes) {}

void TLinkTap::OnLinkTraffic(link::TLinkDirection direction, const std::string& bytes,
                             link::TLinkEnd end) noexcept {
  try {
    Add(direction, bytes, end);
  } catch (...) {
    // Out of memory for a copy: the monitor loses this record, the link
    // carries on.
    std::lock_guard lock(mutex_);
    // The number is still used up, so a gap in record numbers marks the lost transfer.
    ++next_;
    ++dropped_;
  }
}

void TLinkTap::Add(link::TLinkDirection direction, std::string bytes, link::TLinkEnd end) {
  TTapRecord record;
  record.steady = std::chrono::steady_clock::now();
  record.wall = std::chrono::system_clock::now();
  record.direction = direction;
  record.bytes = std::move(bytes);
  record.end = end;
  Push(std::move(record));
}

void TLinkTap::Push(TTapRecord record) {
  // Declared before the lock, so it is destroyed after the lock is released, and freeing dropped
  // records never holds up another caller.
  std::deque<TTapRecord> old;  // freed after the lock is let go
  std::lock_guard lock(mutex_);
  record.number = next_++;
  queuedBytes_ += record.bytes.size();
  queue_.push_back(std::move(record));
  // For example, with maxRecords 3 and three records queued, a fourth push drops the oldest and
  // counts it.
  while (queue_.size() > 1 && (queue_.size() > maxRecords_ || queuedBytes_ > maxBytes_)) {
    queuedBytes_ -= queue_.front().bytes.size();
    old.push_back(std::move(queue_.front()));
    queue_.pop_front();
    ++dropped_;
  }
}

std::size_t TLinkTap::Drain(std::vector<TTapRecord>& out) {
  std::deque<TTapRecord> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(queue_);
    // The byte total restarts with the empty queue, while dropped_ and next_ keep counting.
    queuedBytes_ = 0;
  }
  out.reserve(out.size() + taken.size());
  for (TTapRecord& r : taken) {
    out.push_back(std::move(r));
  }
  return taken.size();
}

std::uint64_t TLinkTap::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

std::size_t TLinkTap::Queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace kestra::monitor
