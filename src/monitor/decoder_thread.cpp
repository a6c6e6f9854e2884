// Copyright (c) 2026 Kestra workbench developers.
// The monitor's decoding thread.
#include "monitor/decoder_thread.h"

#include <iterator>
#include <utility>

namespace kestra::monitor {

// A zero bound becomes one. thread_ is initialised last, as it is declared last, so Run starts
// with every other member already built.
TDecoderThread::TDecoderThread(TLinkTap& tap, std::size_t maxRows, std::chrono::milliseconds period)
    : tap_(tap),
      maxRows_(maxRows == 0 ? 1 : maxRows),
      period_(period),
      thread_([this] { Run(); }) {}

TDecoderThread::~TDecoderThread() {
  {
    // stop_ is set under mutex_ so that Run's wait predicate cannot miss it between its check and
    // its sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TDecoderThread::Run() {
  std::unique_lock lock(mutex_);
  // wait_for returns false on each timeout while stop_ is unset, which runs one CatchUp. mutex_ is
  // released around that call because CatchUp locks it itself.
  while (!wake_.wait_for(lock, period_, [this] { return stop_; })) {
    lock.unlock();
    CatchUp();
    lock.lock();
  }
}

void TDecoderThread::CatchUp() {
  // decodeMutex_ keeps this thread and a CatchUp from the window from feeding the decoder at the
  // same time. Decoding runs outside mutex_, so Take is not held up by it.
  std::lock_guard decoding(decodeMutex_);
  std::vector<TTapRecord> records;
  if (tap_.Drain(records) == 0) {
    return;
  }
  std::vector<TMonitorRow> rows;
  for (const TTapRecord& r : records) {
    decoder_.Feed(r, rows);
  }
  std::lock_guard lock(mutex_);
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  records_.insert(records_.end(), std::make_move_iterator(records.begin()),
                  std::make_move_iterator(records.end()));
  // The oldest rows go first and are counted. Records are trimmed to the same bound but are not
  // counted.
  while (rows_.size() > maxRows_) {
    rows_.pop_front();
    ++dropped_;
  }
  while (records_.size() > maxRows_) {
    records_.pop_front();
  }
}

void TDecoderThread::Take(std::vector<TMonitorRow>& rows, std::vector<TTapRecord>& records) {
  std::deque<TMonitorRow> takenRows;
  std::deque<TTapRecord> takenRecords;
  {
    std::lock_guard lock(mutex_);
    takenRows.swap(rows_);
    takenRecords.swap(records_);
  }
  rows.insert(rows.end(), std::make_move_iterator(takenRows.begin()),
              std::make_move_iterator(takenRows.end()));
  records.insert(records.end(), std::make_move_iterator(takenRecords.begin()),
                 std::make_move_iterator(takenRecords.end()));
}

std::uint64_t TDecoderThread::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

}  // namespace kestra::monitor
