// Copyright (c) 2026 Kestra workbench developers.
// TCP/IP link to a printer on plain POSIX sockets, used blocking from one thread.
//
// Every printer command is a short exchange that waits for its answer, so the
// link's cost is the system calls around it: a write, one wait and one read
// per answer. A socket of our own keeps it at that; Qt's socket classes add a
// layer of buffering and bookkeeping per call that showed in the exchange time.
#include "controller/tcp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "controller/controller_errors.h"

namespace kestra::controller {

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Connects one resolved address within the deadline; the socket or -1 with errno set.
int ConnectOne(const addrinfo& a, Clock::time_point deadline) {
  const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
  if (fd < 0) {
    return -1;
  }
  if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0 && errno != EINPROGRESS) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  pollfd p{fd, POLLOUT, 0};
  int r = 0;
  while ((r = ::poll(&p, 1, RemainingMs(deadline))) < 0 && errno == EINTR) {
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (r == 0) {
    error = ETIMEDOUT;
  } else if (r < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

TTcpClient::TTcpClient() = default;

TTcpClient::~TTcpClient() { Disconnect(); }

void TTcpClient::Connect(int timeoutMs) {
  Disconnect();
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port_);
  const int rc = ::getaddrinfo(host_.empty() ? "127.0.0.1" : host_.c_str(), service.c_str(),
                               &hints, &found);
  if (rc != 0) {
    throw ECanNotConnect(messages::CanNotConnect(::gai_strerror(rc)));
  }
  int error = ECONNREFUSED;
  for (const addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) {
    fd_ = ConnectOne(*a, deadline);
    if (fd_ < 0) {
      error = errno;
    }
  }
  ::freeaddrinfo(found);
  if (fd_ < 0) {
    throw ECanNotConnect(messages::CanNotConnect(std::strerror(error)));
  }
  // Commands are small and every one waits for its answer: send at once.
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void TTcpClient::Disconnect() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  input_.clear();
}

bool TTcpClient::Connected() const { return fd_ >= 0; }

void TTcpClient::Drop() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool TTcpClient::Write(const std::string& bytes) {
  std::size_t done = 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(5000);
  while (fd_ >= 0 && done < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, RemainingMs(deadline)) > 0) {
        continue;
      }
    }
    Drop();
    return false;
  }
  return fd_ >= 0;
}

void TTcpClient::Poll(int waitMs) {
  if (fd_ < 0) {
    return;
  }
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0) {
    return;
  }
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      input_.append(buffer, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof buffer) {
        return;
      }
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      Drop();  // the printer closed the connection
      return;
    } else {
      return;
    }
  }
}

std::string TTcpClient::Take(std::size_t count) {
  std::string out = input_.substr(0, count);
  input_.erase(0, out.size());
  return out;
}

std::string TTcpClient::TakeAll() {
  std::string out;
  out.swap(input_);
  return out;
}

void TTcpClient::ClearInput() {
  input_.clear();
  if (fd_ < 0) {
    return;
  }
  char buffer[4096];
  while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

}  // namespace kestra::controller
