// Copyright (c) 2026 Kestra workbench developers.
// The I/O buffer's packet and terminator rules.
#include "link/io_buffer.h"

namespace kestra::link {

TIOBuffer::TIOBuffer() : created_(std::chrono::steady_clock::now()) {}

void TIOBuffer::Clear() {
  std::lock_guard lock(mutex_);
  data_.clear();
}

bool TIOBuffer::TakeNewDataFlag() {
  std::lock_guard lock(mutex_);
  const bool f = newData_;
  newData_ = false;
  return f;
}

// bytesIn_ grows even for an empty append, but only a non-empty one sets the flag and wakes
// anyone. The callback is copied under the lock and called after it is released, so it may call
// back into this buffer without deadlocking on the non-recursive mutex.
void TIOBuffer::Append(const std::string& bytes) {
  std::function<void()> notify;
  {
    std::lock_guard lock(mutex_);
    data_ += bytes;
    bytesIn_ += bytes.size();
    if (bytes.empty())
      return;
    newData_ = true;
    notify = notify_;
  }
  cv_.notify_all();
  if (notify)
    notify();
}

std::string TIOBuffer::TakePacket() {
  std::lock_guard lock(mutex_);
  std::string out;
  const std::size_t start = data_.find(startMarker);
  if (start == std::string::npos) {
    out.swap(data_);
  } else if (start > 0) {
    // Bytes queued in front of a packet go out on their own, then the packet.
    out = data_.substr(0, start);
    data_.erase(0, start);
  } else {
    const std::size_t end = data_.find(endMarker, startMarker.size());
    const std::size_t len = end == std::string::npos ? data_.size() : end + endMarker.size();
    out = data_.substr(0, len);
    data_.erase(0, len);
  }
  bytesOut_ += out.size();
  return out;
}

// List order decides: with terminators {"X", "Y"} and data "aYbX", "X" is looked for first and
// "aYbX" is taken. Empty terminators are skipped, and a count of 0 takes nothing.
std::string TIOBuffer::TakeUpTo(std::size_t count, const TStringArray& terminators) {
  std::lock_guard lock(mutex_);
  std::size_t len = 0;
  if (terminators.empty()) {
    len = count;
  } else {
    for (const auto& t : terminators) {
      if (t.empty())
        continue;
      const std::size_t pos = data_.find(t);
      if (pos != std::string::npos) {
        len = pos + t.size();
        break;
      }
    }
  }
  if (len == 0 || data_.size() < len)
    return {};
  std::string out = data_.substr(0, len);
  data_.erase(0, len);
  bytesOut_ += len;
  return out;
}

// Returns at once when the flag is already set, and does not clear it.
bool TIOBuffer::WaitForNewData(int ms) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return newData_; });
}

void TIOBuffer::SetAppendNotify(std::function<void()> notify) {
  std::lock_guard lock(mutex_);
  notify_ = std::move(notify);
}

std::size_t TIOBuffer::Size() const {
  std::lock_guard lock(mutex_);
  return data_.size();
}
std::uint64_t TIOBuffer::BytesIn() const {
  std::lock_guard lock(mutex_);
  return bytesIn_;
}
std::uint64_t TIOBuffer::BytesOut() const {
  std::lock_guard lock(mutex_);
  return bytesOut_;
}

}  // namespace kestra::link
