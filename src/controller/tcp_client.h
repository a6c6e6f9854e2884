// Copyright (c) 2026 Kestra workbench developers.
// The controller's TCP/IP link to a printer: blocking connect, write, buffered reads.
#pragma once

#include <string>

namespace kestra::controller {

// A TCP client used synchronously on the calling thread; it keeps an input
// buffer of its own so that reads can take exactly what they need. A closed
// connection (by the printer or a failed write) shows as not Connected().
class TTcpClient {
 public:
  TTcpClient();
  ~TTcpClient();
  TTcpClient(const TTcpClient&) = delete;
  TTcpClient& operator=(const TTcpClient&) = delete;

  std::string Host() const { return host_; }
  void SetHost(const std::string& host) { host_ = host; }
  int Port() const { return port_; }
  void SetPort(int port) { port_ = port; }

  // Drops a connection, connects within `timeoutMs` and switches Nagle off.
  // Throws ECanNotConnect with the underlying message.
  void Connect(int timeoutMs);
  void Disconnect();
  bool Connected() const;

  // Writes all bytes; false when the connection failed.
  bool Write(const std::string& bytes);
  // Moves whatever arrived within `waitMs` into the input buffer.
  void Poll(int waitMs);
  std::size_t Buffered() const { return input_.size(); }
  // Takes up to `count` bytes from the input buffer.
  std::string Take(std::size_t count);
  std::string TakeAll();
  // Discards the input buffer and whatever the socket holds.
  void ClearInput();

 private:
  void Drop();
  int fd_ = -1;
  std::string host_;
  int port_ = 6001;
  std::string input_;
};

}  // namespace kestra::controller
