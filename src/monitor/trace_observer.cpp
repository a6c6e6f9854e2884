// Copyright (c) 2026 Kestra workbench developers.
// The line trace of the link's traffic.
#include "monitor/trace_observer.h"

#include <chrono>

namespace kestra::monitor {

TTraceObserver::~TTraceObserver() {
  std::vector<TMonitorRow> rows;
  std::lock_guard lock(mutex_);
  decoder_.Finish(rows);
  Write(rows);
}

void TTraceObserver::OnLinkTraffic(link::TLinkDirection direction, const std::string& bytes,
                                   link::TLinkEnd end) noexcept {
  try {
    TTapRecord record;
    record.steady = std::chrono::steady_clock::now();
    record.wall = std::chrono::system_clock::now();
    record.direction = direction;
    record.bytes = bytes;
    record.end = end;
    std::vector<TMonitorRow> rows;
    std::lock_guard lock(mutex_);
    record.number = next_++;
    decoder_.Feed(record, rows);
    Write(rows);
  } catch (...) {
    // The trace must never break the transfer it watches.
  }
}

void TTraceObserver::Write(const std::vector<TMonitorRow>& rows) {
  for (const TMonitorRow& row : rows) {
    out_ << TraceLine(row) << '\n';
  }
  out_.flush();
}

}  // namespace kestra::monitor
