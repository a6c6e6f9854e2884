// Copyright (c) 2026 Kestra workbench developers.
// Plain POSIX TCP client calls of the channel's TCP/IP thread: connect with a time-out, write all,
// read what is there.
#pragma once

#include <cstddef>
#include <string>

#include "link/serial_platform.h"

namespace kestra::link {

// Outcome of a connection attempt: the socket, or -1 and the error number.
struct TTcpConnection {
  int fd = -1;
  int error = 0;
};

// Connects to `host` (a name or an address) on `port` within `timeoutMs` in
// all, trying each address the name resolves to. The socket it returns is
// non-blocking, closed on exec and has the Nagle algorithm off, so single
// control bytes leave at once.
TTcpConnection TcpConnect(const std::string& host, int port, int timeoutMs);

// Writes every byte, sleeping in poll() while the socket's send queue is
// full, for at most `waitMs` without progress (< 0: no limit). Never raises
// SIGPIPE.
TIoOutcome TcpSend(int fd, const char* data, std::size_t size, int waitMs);

// What the socket holds now (at most 64 KiB per call), without waiting. `closed` turns true when
// the far side ended the connection or it broke; the bytes that came before
// are still returned.
std::string TcpReceiveAvailable(int fd, bool& closed);

}  // namespace kestra::link
