// Copyright (c) 2026 Kestra workbench developers.
// A blocking test client for the emulator: TCP on loopback or the pty's device.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace kestra::emulator::testing {

// One open line to the emulated printer, read with time-outs like a workbench.
class TLineClient {
 public:
  static TLineClient Tcp(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      throw std::runtime_error("connect failed");
    }
    int one = 1;  // a command and its ENQ go out at once, as from the workbench
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return TLineClient(fd);
  }
  static TLineClient Pty(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
      throw std::runtime_error("open " + path + " failed");
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    return TLineClient(fd);
  }
  TLineClient(TLineClient&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  ~TLineClient() {
    if (fd_ >= 0)
      ::close(fd_);
  }

  void Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0)
        throw std::runtime_error("write failed");
      done += static_cast<std::size_t>(n);
    }
  }
  // Reads until `terminator` has arrived (or `max` bytes, or the time-out, or
  // the end of the line); returns what came.
  std::string ReadUntil(const std::string& terminator, int timeoutMs = 2000,
                        std::size_t max = 1 << 24) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < max) {
      if (!terminator.empty() && got.size() >= terminator.size() &&
          got.compare(got.size() - terminator.size(), terminator.size(), terminator) == 0)
        break;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      end - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0)
        break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0)
        break;
      char buf[65536];
      ssize_t n = ::read(fd_, buf, std::min<std::size_t>(sizeof buf, max - got.size()));
      if (n <= 0) {
        eof_ = true;
        break;
      }
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  std::string ReadPacket(int timeoutMs = 2000) { return ReadUntil("\x1b\\", timeoutMs); }
  std::string ReadBytes(std::size_t count, int timeoutMs = 2000) {
    return ReadUntil({}, timeoutMs, count);
  }
  // Sends one status byte and returns the answer byte (-1 when none came).
  int Status(char request, int timeoutMs = 2000) {
    Write(std::string(1, request));
    std::string b = ReadBytes(1, timeoutMs);
    return b.empty() ? -1 : static_cast<unsigned char>(b[0]);
  }
  bool Eof() const { return eof_; }
  int Fd() const { return fd_; }

 private:
  explicit TLineClient(int fd) : fd_(fd) {}
  int fd_;
  bool eof_ = false;
};

}  // namespace kestra::emulator::testing
