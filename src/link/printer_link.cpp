// Copyright (c) 2026 Kestra workbench developers.
// The three printer links: serial device, TCP/IP socket, hub channel.
#include "link/printer_link.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "link/channel_posix.h"
#include "link/comm_hub.h"
#include "link/mpx_comm_device.h"

namespace kestra::link {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting read lets the window repaint and looks at the break.
constexpr int kPumpSliceMs = 10;
// One receive call takes at most this much: a peer that floods the link
// cannot make a read hold more than its bound plus one chunk.
constexpr std::size_t kChunk = 16384;

int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Looks for the end of an answer in `input`, from `searchFrom` on (the bytes
// before it were searched already). The answer and its length, or npos.
std::size_t AnswerLength(const std::string& input, const std::string& terminator,
                         std::size_t maximum, std::size_t& searchFrom, bool& full) {
  full = false;
  if (terminator.empty()) {
    return input.size() >= maximum ? maximum : std::string::npos;
  }
  const std::size_t at = input.find(terminator, searchFrom);
  if (at != std::string::npos && at + terminator.size() <= maximum) {
    return at + terminator.size();
  }
  if (input.size() >= maximum) {
    full = true;
    return maximum;
  }
  // The terminator may straddle the next arrival.
  searchFrom = input.size() >= terminator.size() ? input.size() - terminator.size() + 1 : 0;
  return std::string::npos;
}

TLinkResult FromDevice(const TMPXCommDevice& device) {
  TLinkResult r;
  switch (device.LastResult()) {
    case crNone:
      r.end = TLinkEnd::Done;
      break;
    case crUserBreak:
      r.end = TLinkEnd::UserBreak;
      break;
    case crTimeout:
      r.end = TLinkEnd::Timeout;
      break;
    case crDevice:
      r.end = TLinkEnd::Device;
      break;
    default:
      r.end = device.LastError() == EIO || device.LastError() == ENXIO ||
                      device.LastError() == ENODEV || !device.Active()
                  ? TLinkEnd::Closed
                  : TLinkEnd::System;
      break;
  }
  r.error = device.LastError();
  return r;
}

}  // namespace

// --- Serial ------------------------------------------------------------------

TSerialLink::TSerialLink(TMPXCommDevice& device) : device_(device) {
  struct stat st {};
  if (device_.Active() && ::stat(device_.DevicePath().c_str(), &st) == 0) {
    deviceNumber_ = st.st_rdev;
    known_ = true;
  }
}

bool TSerialLink::StillThere() {
  if (!device_.Active()) {
    return false;
  }
  if (!known_) {
    return true;
  }
  struct stat st {};
  if (::stat(device_.DevicePath().c_str(), &st) == 0 && st.st_rdev == deviceNumber_) {
    return true;
  }
  Close();
  return false;
}

bool TSerialLink::IsOpen() const {
  return device_.Active();
}

bool TSerialLink::CanRead() const {
  return device_.PortKind() != TPortKind::Lpt;
}

TLinkResult TSerialLink::Write(const std::string& bytes, int /*timeoutMs*/,
                               const TLinkPump& /*pump*/) {
  // The device's own write time-out applies (set when the port opens).
  if (!device_.Active()) {
    return {TLinkEnd::Closed, 0, {}};
  }
  device_.WriteString(bytes);
  return FromDevice(device_);
}

TLinkResult TSerialLink::Read(const std::string& terminator, std::size_t maximum, int timeoutMs,
                              const TLinkPump& /*pump*/) {
  if (!device_.Active()) {
    return {TLinkEnd::Closed, 0, {}};
  }
  const long long savedTimeout = device_.RdTimeout;
  const bool savedUse = device_.UseRdTimeouts;
  device_.RdTimeout = timeoutMs;
  device_.UseRdTimeouts = true;
  std::string data;
  device_.ReadString(data, maximum, terminator);
  device_.RdTimeout = savedTimeout;
  device_.UseRdTimeouts = savedUse;
  TLinkResult r = FromDevice(device_);
  r.data = std::move(data);
  if (r.Ok() && !terminator.empty() &&
      (r.data.size() < terminator.size() ||
       r.data.compare(r.data.size() - terminator.size(), terminator.size(), terminator) != 0)) {
    r.end = TLinkEnd::Full;
  }
  return r;
}

void TSerialLink::Purge() {
  device_.PurgePort();
}

void TSerialLink::Close() {
  device_.SetActive(false);
}

// --- TCP/IP ------------------------------------------------------------------

TTcpLink::~TTcpLink() {
  Close();
}

int TTcpLink::Connect(const std::string& host, int port, int timeoutMs) {
  Close();
  const TTcpConnection c = TcpConnect(host, port, timeoutMs);
  fd_ = c.fd;
  if (fd_ < 0) {
    return c.error;
  }
  // Reads block in recv() with a receive time-out: the wait and the data
  // cost one system call, as on a plain blocking socket. Writes and purges
  // say MSG_DONTWAIT for themselves.
  const int flags = ::fcntl(fd_, F_GETFL);
  ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  receiveTimeoutMs_ = -1;
  return 0;
}

bool TTcpLink::SetReceiveTimeout(int ms) {
  if (ms == receiveTimeoutMs_) {
    return true;
  }
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
    return false;
  }
  receiveTimeoutMs_ = ms;
  return true;
}

bool TTcpLink::StillThere() {
  if (fd_ < 0) {
    return false;
  }
  char byte = 0;
  const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))) {
    return true;
  }
  // End of stream, or the connection was reset.
  Close();
  return false;
}

void TTcpLink::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  input_.clear();
}

TLinkResult TTcpLink::Write(const std::string& bytes, int timeoutMs, const TLinkPump& /*pump*/) {
  if (fd_ < 0) {
    return {TLinkEnd::Closed, 0, {}};
  }
  const TIoOutcome o = TcpSend(fd_, bytes.data(), bytes.size(), timeoutMs);
  if (o.timedOut) {
    return {TLinkEnd::Timeout, 0, {}};
  }
  if (o.error != 0) {
    Close();
    return {TLinkEnd::Closed, o.error, {}};
  }
  return {};
}

bool TTcpLink::TakeAnswer(const std::string& terminator, std::size_t maximum,
                          std::size_t& searchFrom, TLinkResult& out) {
  bool full = false;
  const std::size_t length = AnswerLength(input_, terminator, maximum, searchFrom, full);
  if (length == std::string::npos) {
    return false;
  }
  out.end = full ? TLinkEnd::Full : TLinkEnd::Done;
  out.data.assign(input_, 0, length);
  input_.erase(0, length);
  return true;
}

TLinkResult TTcpLink::Read(const std::string& terminator, std::size_t maximum, int timeoutMs,
                           const TLinkPump& pump) {
  TLinkResult out;
  std::size_t searchFrom = 0;
  if (maximum == 0 || TakeAnswer(terminator, maximum, searchFrom, out)) {
    return out;
  }
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::milliseconds(std::max(timeoutMs, 0));
  auto pumped = start;
  char buffer[kChunk];
  for (;;) {
    if (fd_ < 0) {
      out.end = TLinkEnd::Closed;
      out.data.swap(input_);
      return out;
    }
    const int left = MsLeft(deadline);
    if (left == 0) {
      out.end = TLinkEnd::Timeout;
      out.data.swap(input_);
      return out;
    }
    // Waits in slices, so that the pump runs and the deadline holds.
    if (!SetReceiveTimeout(std::min(left, kPumpSliceMs))) {
      out.end = TLinkEnd::System;
      out.error = errno;
      out.data.swap(input_);
      return out;
    }
    // One receive per wake, never more than the read may still take: a
    // flood ends the read at its bound, not in an endless receive loop.
    const std::size_t room = std::min(kChunk, maximum - std::min(maximum, input_.size()));
    const ssize_t n = ::recv(fd_, buffer, std::max<std::size_t>(room, 1), 0);
    if (n > 0) {
      input_.append(buffer, static_cast<std::size_t>(n));
      if (TakeAnswer(terminator, maximum, searchFrom, out)) {
        return out;
      }
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      const int error = n == 0 ? 0 : errno;
      ::close(fd_);
      fd_ = -1;
      out.error = error;
    }
    if (pump && Clock::now() - pumped >= std::chrono::milliseconds(kPumpSliceMs)) {
      pumped = Clock::now();
      if (!pump()) {
        out.end = TLinkEnd::UserBreak;
        input_.clear();
        return out;
      }
    }
  }
}

void TTcpLink::Purge() {
  input_.clear();
  if (fd_ < 0) {
    return;
  }
  // What is waiting now, bounded: a peer that never stops sending must not
  // keep us here.
  char buffer[kChunk];
  for (int i = 0; i < 64; ++i) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) {
      Close();
      return;
    }
    if (n < 0) {
      return;
    }
  }
}

// --- Hub ---------------------------------------------------------------------

THubLink::THubLink(std::shared_ptr<IVantorCommHubLink> link) : link_(std::move(link)) {
  if (link_) {
    std::weak_ptr<TArrival> arrival = arrival_;
    link_->SetDataArrived([arrival] {
      if (auto a = arrival.lock()) {
        std::lock_guard lock(a->mutex);
        ++a->count;
        a->cv.notify_all();
      }
    });
  }
}

THubLink::~THubLink() {
  Close();
}

void THubLink::Close() {
  if (link_) {
    link_->SetDataArrived(nullptr);
  }
  link_.reset();
  input_.clear();
}

TLinkResult THubLink::Write(const std::string& bytes, int /*timeoutMs*/,
                            const TLinkPump& /*pump*/) {
  if (!link_) {
    return {TLinkEnd::Closed, 0, {}};
  }
  if (!link_->WriteString(bytes)) {
    return {TLinkEnd::System, 0, {}};
  }
  return {};
}

TLinkResult THubLink::Read(const std::string& terminator, std::size_t maximum, int timeoutMs,
                           const TLinkPump& pump) {
  TLinkResult out;
  std::size_t searchFrom = 0;
  bool full = false;
  auto take = [&]() {
    const std::size_t length = AnswerLength(input_, terminator, maximum, searchFrom, full);
    if (length == std::string::npos) {
      return false;
    }
    out.end = full ? TLinkEnd::Full : TLinkEnd::Done;
    out.data.assign(input_, 0, length);
    input_.erase(0, length);
    return true;
  };
  if (maximum == 0 || take()) {
    return out;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    if (!link_) {
      out.end = TLinkEnd::Closed;
      out.data.swap(input_);
      return out;
    }
    unsigned long long seen = 0;
    {
      std::lock_guard lock(arrival_->mutex);
      seen = arrival_->count;
    }
    // Whatever is waiting, byte by byte up to the read's bound.
    unsigned char byte = 0;
    bool got = false;
    while (input_.size() < maximum && link_->ReadByte(byte)) {
      input_.push_back(static_cast<char>(byte));
      got = true;
    }
    if (got && take()) {
      return out;
    }
    const int left = MsLeft(deadline);
    if (left == 0) {
      out.end = TLinkEnd::Timeout;
      out.data.swap(input_);
      return out;
    }
    {
      // Sleeps until the hub reports an arrival (or the slice ends, for the pump).
      std::unique_lock lock(arrival_->mutex);
      arrival_->cv.wait_for(lock,
                            std::chrono::milliseconds(pump ? std::min(left, kPumpSliceMs) : left),
                            [&] { return arrival_->count != seen; });
    }
    if (pump && !pump()) {
      out.end = TLinkEnd::UserBreak;
      input_.clear();
      return out;
    }
  }
}

void THubLink::Purge() {
  input_.clear();
  if (link_) {
    link_->Reset();
  }
}

}  // namespace kestra::link
