// Copyright (c) 2026 Kestra workbench developers.
// The channel's TCP client on plain POSIX sockets: non-blocking connect bounded by a time-out,
// Nagle off.
#include "link/channel_posix.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kestra::link {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// One attempt on one resolved address; the socket or -1 with `error` set.
int ConnectOne(const addrinfo& ai, Clock::time_point deadline, int& error) {
  const int fd =
      ::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (::connect(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) {
      error = errno;
      ::close(fd);
      return -1;
    }
    for (;;) {
      pollfd p{fd, POLLOUT, 0};
      const int r = ::poll(&p, 1, MsLeft(deadline));
      if (r < 0 && errno == EINTR)
        continue;
      if (r <= 0) {
        error = r == 0 ? ETIMEDOUT : errno;
        ::close(fd);
        return -1;
      }
      break;
    }
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0)
      soError = errno;
    if (soError != 0) {
      error = soError;
      ::close(fd);
      return -1;
    }
  }
  // A command is one small write answered by a small read: waiting to
  // coalesce it with more output would only add a round trip of delay.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

TTcpConnection TcpConnect(const std::string& host, int port, int timeoutMs) {
  TTcpConnection out;
  if (port <= 0 || port > 65535 || host.empty()) {
    out.error = EINVAL;
    return out;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (rc != 0 || !list) {
    out.error = rc == EAI_SYSTEM ? errno : EHOSTUNREACH;
    return out;
  }
  out.error = ETIMEDOUT;
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    if (MsLeft(deadline) == 0)
      break;
    out.fd = ConnectOne(*ai, deadline, out.error);
    if (out.fd >= 0) {
      out.error = 0;
      break;
    }
  }
  ::freeaddrinfo(list);
  return out;
}

TIoOutcome TcpSend(int fd, const char* data, std::size_t size, int waitMs) {
  TIoOutcome out;
  while (out.count < size) {
    const ssize_t n = ::send(fd, data + out.count, size - out.count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      out.count += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      out.error = errno;
      return out;
    }
    // The send queue is full: sleep until the far side takes some.
    pollfd p{fd, POLLOUT, 0};
    int r;
    do {
      r = ::poll(&p, 1, waitMs < 0 ? -1 : waitMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
      out.error = errno;
      return out;
    }
    if (r == 0) {
      out.timedOut = true;
      return out;
    }
    if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
      out.error = EPIPE;
      return out;
    }
  }
  return out;
}

std::string TcpReceiveAvailable(int fd, bool& closed) {
  std::string got;
  char buffer[16384];
  // A peer that never stops sending must not keep the caller here: at most
  // this much per call, the socket's readiness brings the caller back.
  constexpr std::size_t kMostPerCall = 4 * sizeof buffer;
  while (got.size() < kMostPerCall) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
      closed = true;
    return got;
  }
  return got;
}

}  // namespace kestra::link
