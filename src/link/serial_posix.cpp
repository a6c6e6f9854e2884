// Copyright (c) 2026 Kestra workbench developers.
// The POSIX (termios) backend of the serial device: exclusive open, raw line
// settings, transfers that sleep in poll() and can be cancelled through eventfd.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>

#include "link/serial_platform.h"

namespace kestra::link {

// Sets a rate that has no B constant (14400, 56000, 128000, 256000): defined
// apart because the kernel's termios2 header cannot meet <termios.h>.
int SetCustomBaudRate(int fd, std::uint32_t rate);

namespace {

using Clock = std::chrono::steady_clock;

speed_t StandardSpeed(std::uint32_t rate) {
  switch (rate) {
    case 110:
      return B110;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return 0;
  }
}

// Remaining milliseconds for poll(): -1 without a limit, 0 once passed.
int Remaining(bool limited, Clock::time_point deadline) {
  if (!limited)
    return -1;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void Drain(int efd) {
  std::uint64_t v;
  while (::read(efd, &v, sizeof v) > 0) {
  }
}

// Waits until `fd` is ready for `events` or the cancel descriptor wakes. True
// with the device's `revents` when it is ready; false with `out` holding the
// outcome (an error, a cancel or the time-out).
bool WaitReady(int fd, short events, int cancel, bool limited, Clock::time_point deadline,
               TIoOutcome& out, short& revents) {
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {cancel, POLLIN, 0}};
    const int r = ::poll(p, 2, Remaining(limited, deadline));
    if (r < 0) {
      if (errno == EINTR)
        continue;
      out.error = errno;
      return false;
    }
    if (p[1].revents & POLLIN) {
      Drain(cancel);
      out.aborted = true;
      return false;
    }
    if (r == 0) {
      out.timedOut = true;
      return false;
    }
    revents = p[0].revents;
    return true;
  }
}

// termios backend of ISerialPlatform.
class TPosixSerial final : public ISerialPlatform {
 public:
  TPosixSerial()
      : rxCancel_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        txCancel_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~TPosixSerial() override {
    Close();
    ::close(rxCancel_);
    ::close(txCancel_);
  }

  int Open(const std::string& path, bool serialLine) override {
    Close();
    const int mode = serialLine ? O_RDWR : O_WRONLY;
    const int fd = ::open(path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return errno;
    // Exclusive use: the advisory lock holds against every program that asks
    // (root included); TIOCEXCL adds the kernel's own guard for other users.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno == EWOULDBLOCK ? EBUSY : errno;
      ::close(fd);
      return e;
    }
    serial_ = serialLine && ::isatty(fd);
    if (serial_)
      ::ioctl(fd, TIOCEXCL);
    fd_ = fd;
    ReadCounters(&counters_);
    return 0;
  }

  void Close() override {
    if (fd_ < 0)
      return;
    if (serial_)
      ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
  }

  bool IsOpen() const override { return fd_ >= 0; }

  int Apply(const TLineSettings& s, std::string* unsupported) override {
    if (fd_ < 0)
      return EBADF;
    if (!serial_)
      return 0;
    std::string missing;
    auto lack = [&](const char* what) {
      if (!missing.empty())
        missing += ", ";
      missing += what;
    };
    termios t{};
    if (::tcgetattr(fd_, &t) != 0)
      return errno;
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | INPCK | IGNPAR);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    switch (s.dataBits) {
      case 5:
        t.c_cflag |= CS5;
        break;
      case 6:
        t.c_cflag |= CS6;
        break;
      case 7:
        t.c_cflag |= CS7;
        break;
      case 8:
        t.c_cflag |= CS8;
        break;
      default:
        t.c_cflag |= CS8;
        lack("bity danych");
        break;
    }
    switch (s.parity) {
      case 0:
        break;
      case 1:
        t.c_cflag |= PARENB | PARODD;
        break;
      case 2:
        t.c_cflag |= PARENB;
        break;
      case 3:
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
      case 4:
        t.c_cflag |= PARENB | CMSPAR;
        break;
      default:
        lack("parzystość");
        break;
    }
    if (s.stopBits == 2)
      t.c_cflag |= CSTOPB;
    if (s.stopBits == 1)
      lack("1,5 bitu stopu");
    const auto flag = [&](int bit) { return (s.flags >> bit) & 1u; };
    if (flag(1))
      t.c_iflag |= INPCK;
    const unsigned dtr = (s.flags >> 4) & 3u, rts = (s.flags >> 12) & 3u;
    if (flag(2) || rts == 2)
      t.c_cflag |= CRTSCTS;
    if (rts == 3)
      lack("sterowanie RTS (toggle)");
    if (dtr >= 2)
      lack("uzgadnianie DTR");
    if (flag(3))
      lack("kontrola przepływu DSR");
    if (flag(6))
      lack("czułość DSR");
    if (flag(10))
      lack("znak błędu");
    if (flag(11))
      lack("odrzucanie bajtów 0");
    if (flag(8))
      t.c_iflag |= IXON;
    if (flag(9))
      t.c_iflag |= IXOFF;
    if (s.xonLimit != 0 || s.xoffLimit != 0)
      lack("progi XON/XOFF");
    t.c_cc[VSTART] = static_cast<cc_t>(s.xonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(s.xoffChar);
    const speed_t speed = StandardSpeed(s.baudRate);
    ::cfsetispeed(&t, speed ? speed : B38400);
    ::cfsetospeed(&t, speed ? speed : B38400);
    if (::tcsetattr(fd_, TCSANOW, &t) != 0)
      return errno;
    if (!speed) {
      if (const int e = SetCustomBaudRate(fd_, s.baudRate)) {
        lack("prędkość");
        (void)e;
      }
    }
    // Modem lines: a pseudo-terminal has none, which is no error.
    int dtrBit = TIOCM_DTR, rtsBit = TIOCM_RTS;
    ::ioctl(fd_, dtr == 1 ? TIOCMBIS : TIOCMBIC, &dtrBit);
    if (rts != 2 && !flag(2))
      ::ioctl(fd_, rts == 1 ? TIOCMBIS : TIOCMBIC, &rtsBit);
    if (!missing.empty()) {
      if (unsupported)
        *unsupported = missing;
      return EOPNOTSUPP;
    }
    return 0;
  }

  int SetQueueSizes(std::size_t input, std::size_t output) override {
    // The tty layer keeps 4096-byte buffers of its own and cannot be resized.
    constexpr std::size_t kDriverQueue = 4096;
    return input <= kDriverQueue && output <= kDriverQueue ? 0 : EOPNOTSUPP;
  }

  TIoOutcome Read(char* buffer, std::size_t max, int waitMs) override {
    TIoOutcome out;
    const int fd = fd_;
    if (fd < 0 || !serial_) {
      out.error = EBADF;
      return out;
    }
    const bool limited = waitMs >= 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? waitMs : 0);
    for (;;) {
      short revents = 0;
      if (!WaitReady(fd, POLLIN, rxCancel_, limited, deadline, out, revents))
        return out;
      if (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
        const ssize_t n = ::read(fd, buffer, max);
        if (n > 0) {
          out.count = static_cast<std::size_t>(n);
          return out;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
          continue;
        // A hang-up (the device went away) reads as end of file or EIO.
        out.error = n == 0 ? EIO : errno;
        return out;
      }
    }
  }

  TIoOutcome Write(const char* data, std::size_t size, int waitMs) override {
    TIoOutcome out;
    const int fd = fd_;
    if (fd < 0) {
      out.error = EBADF;
      return out;
    }
    const bool limited = waitMs >= 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? waitMs : 0);
    while (out.count < size) {
      short revents = 0;
      if (!WaitReady(fd, POLLOUT, txCancel_, limited, deadline, out, revents))
        return out;
      if (revents & (POLLERR | POLLNVAL)) {
        out.error = EIO;
        return out;
      }
      const ssize_t n = ::write(fd, data + out.count, size - out.count);
      if (n > 0) {
        out.count += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        out.error = errno;
        return out;
      } else if (revents & POLLHUP) {
        out.error = EIO;
        return out;
      }
    }
    // A write is complete once its bytes have left the driver's queue, as a
    // serial driver reports it elsewhere: a purge of stale input right after
    // a command must not discard the command's own tail.
    for (int pending = 0; ::ioctl(fd, TIOCOUTQ, &pending) == 0 && pending > 0;) {
      if (limited && Clock::now() >= deadline) {
        out.timedOut = true;
        return out;
      }
      pollfd c{txCancel_, POLLIN, 0};
      if (::poll(&c, 1, 1) > 0) {
        Drain(txCancel_);
        out.aborted = true;
        return out;
      }
    }
    return out;
  }

  void CancelRead() override { Signal(rxCancel_); }
  void CancelWrite() override { Signal(txCancel_); }
  void ResetCancelRead() override { Drain(rxCancel_); }
  void ResetCancelWrite() override { Drain(txCancel_); }

  void Flush(bool input, bool output) override {
    if (fd_ < 0 || !serial_ || (!input && !output))
      return;
    // Discarding output on a pseudo-terminal throws away what the peer has
    // not read yet, bytes that a real line would already have sent; only a
    // queue that still holds unsent bytes is discarded.
    int pending = 0;
    if (output && (::ioctl(fd_, TIOCOUTQ, &pending) != 0 || pending <= 0)) {
      output = false;
    }
    if (input || output) {
      ::tcflush(fd_, input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH);
    }
  }

  std::uint32_t TakeLineErrors() override {
    serial_icounter_struct now{};
    if (!ReadCounters(&now))
      return 0;
    std::uint32_t flags = 0;
    if (now.buf_overrun != counters_.buf_overrun)
      flags |= kLineRxOver;
    if (now.overrun != counters_.overrun)
      flags |= kLineOverrun;
    if (now.parity != counters_.parity)
      flags |= kLineParity;
    if (now.frame != counters_.frame)
      flags |= kLineFrame;
    if (now.brk != counters_.brk)
      flags |= kLineBreak;
    counters_ = now;
    return flags;
  }

  void ClearBreak() override {
    if (fd_ >= 0 && serial_)
      ::ioctl(fd_, TIOCCBRK);
  }
  void SendXon() override {
    if (fd_ >= 0 && serial_)
      ::tcflow(fd_, TCION);
  }

 private:
  static void Signal(int efd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(efd, &one, sizeof one);
  }
  // Line-error counters exist only on real UARTs; a pty reports none.
  bool ReadCounters(serial_icounter_struct* c) {
    return fd_ >= 0 && serial_ && ::ioctl(fd_, TIOCGICOUNT, c) == 0;
  }

  int fd_ = -1;
  bool serial_ = false;
  int rxCancel_;
  int txCancel_;
  serial_icounter_struct counters_{};
};

}  // namespace

std::unique_ptr<ISerialPlatform> CreateSerialPlatform() {
  return std::make_unique<TPosixSerial>();
}

int SetRawLine(int fd, std::uint32_t rate) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0)
    return errno;
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  const speed_t speed = StandardSpeed(rate);
  ::cfsetispeed(&t, speed ? speed : B38400);
  ::cfsetospeed(&t, speed ? speed : B38400);
  if (::tcsetattr(fd, TCSANOW, &t) != 0)
    return errno;
  return speed ? 0 : SetCustomBaudRate(fd, rate);
}

}  // namespace kestra::link
