// Copyright (c) 2026 Kestra workbench developers.
// A pseudo-terminal pair whose master side the tests drive as the far device.
#pragma once

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace kestra::link::testing {

// The test plays the printer on the master side; the code under test opens
// the slave path like any serial port.
class PtyPeer {
 public:
  PtyPeer() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
      return;
    path_ = ::ttyname(slave_);
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
  }
  ~PtyPeer() {
    CloseMaster();
    if (slave_ >= 0)
      ::close(slave_);
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool Ok() const { return master_ >= 0; }
  const std::string& Path() const { return path_; }
  int MasterFd() const { return master_; }
  int SlaveFd() const { return slave_; }

  void Write(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0)
        return;
      done += static_cast<std::size_t>(n);
    }
  }
  // Reads until `count` bytes came or `ms` passed.
  std::string Read(std::size_t count, int ms) const {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0)
        break;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0)
        break;
      char buf[4096];
      const ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
      if (n <= 0)
        break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  // The far side goes away (cable pulled, USB adapter unplugged).
  void CloseMaster() {
    if (master_ >= 0)
      ::close(master_);
    master_ = -1;
  }
  void CloseSlave() {
    if (slave_ >= 0)
      ::close(slave_);
    slave_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

}  // namespace kestra::link::testing
