// Copyright (c) 2026 Kestra workbench developers.
// TIOBuffer: one thread-safe byte queue between the caller and a channel's I/O thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kestra::link {

// A list of terminator strings.
using TStringArray = std::vector<std::string>;

// One byte queue guarded by its own lock. Waiters sleep on a condition
// variable and are woken by every non-empty append.
class TIOBuffer {
 public:
  TIOBuffer();

  void Clear();
  // Returns the new-data flag and clears it.
  bool TakeNewDataFlag();
  void Append(const std::string& bytes);
  // The next piece of output: raw bytes in front of a packet, or one whole
  // ESC P ... ESC \ packet (an unterminated one goes as it is).
  std::string TakePacket();
  // Up to the first terminator found (list order) or `count` bytes without
  // terminators; empty and nothing taken when that much is not there yet.
  std::string TakeUpTo(std::size_t count, const TStringArray& terminators);

  // Sleeps until the new-data flag is set or `ms` passed; true when set.
  bool WaitForNewData(int ms);
  // Called (outside the lock) after each non-empty append.
  void SetAppendNotify(std::function<void()> notify);

  std::size_t Size() const;
  std::uint64_t BytesIn() const;
  std::uint64_t BytesOut() const;
  std::chrono::steady_clock::time_point Created() const { return created_; }

  std::string startMarker = "\x1bP";
  std::string endMarker = "\x1b\\";

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::string data_;
  bool newData_ = false;
  std::uint64_t bytesIn_ = 0, bytesOut_ = 0;
  std::chrono::steady_clock::time_point created_;
  std::function<void()> notify_;
};

}  // namespace kestra::link
