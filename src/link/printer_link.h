// Copyright (c) 2026 Kestra workbench developers.
// One link to a printer, whatever carries it: the serial device, a TCP/IP
// connection or a channel of the communication hub.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kestra::link {

class TMPXCommDevice;
class IVantorCommHubLink;

// How a read or a write ended.
enum class TLinkEnd {
  Done,       // the terminator came, or the whole count
  Full,       // the size bound was reached before the terminator
  Timeout,    // the deadline passed; what came is kept in the data
  Closed,     // the far side ended the connection or the port went away
  System,     // the system refused the transfer; `error` is its number
  Device,     // the line reported errors; `error` holds their flags
  UserBreak,  // the user broke the transfer
};

struct TLinkResult {
  TLinkEnd end = TLinkEnd::Done;
  int error = 0;
  std::string data;  // the bytes read
  bool Ok() const { return end == TLinkEnd::Done; }
};

// Which way bytes went on a link.
enum class TLinkDirection { Sent, Received };

// Sees every byte a printer link carries, e.g. a traffic monitor. Called on
// the transferring thread right after each write or read with what went (a
// read that ended early passes what came and how it ended); it must return
// at once and never block the transfer.
class ILinkObserver {
 public:
  virtual ~ILinkObserver() = default;
  virtual void OnLinkTraffic(TLinkDirection direction, const std::string& bytes,
                             TLinkEnd end) noexcept = 0;
};

// Called while a transfer waits (at least every few milliseconds) so that the
// window can repaint; returning false breaks the transfer (TLinkEnd::UserBreak).
using TLinkPump = std::function<bool()>;

// What the printer controller needs of a link. Every read is bounded twice:
// by its deadline and by its size, whatever the far side sends.
class IPrinterLink {
 public:
  virtual ~IPrinterLink() = default;
  virtual bool IsOpen() const = 0;
  // False for a link that only writes (a parallel port).
  virtual bool CanRead() const { return true; }
  // Writes every byte within `timeoutMs`.
  virtual TLinkResult Write(const std::string& bytes, int timeoutMs, const TLinkPump& pump) = 0;
  // Reads until `terminator` has come (bytes behind it stay for the next
  // read), or exactly `maximum` bytes without a terminator; never more than
  // `maximum` bytes, never longer than `timeoutMs` in all.
  virtual TLinkResult Read(const std::string& terminator, std::size_t maximum, int timeoutMs,
                           const TLinkPump& pump) = 0;
  // Discards everything received and not yet read.
  virtual void Purge() = 0;
  virtual void Close() = 0;
  // Looks, without waiting and without taking any byte, whether what carries
  // the link is still there (the device file, the peer of the connection).
  // Closes the link when it is not. Only between transfers.
  virtual bool StillThere() { return IsOpen(); }
};

// The serial (or parallel) device as a link. The device waits through its
// own wait hook, which keeps the window painted and offers the break on Esc,
// so the pump is not needed here.
class TSerialLink : public IPrinterLink {
 public:
  // Made right after the device opened: remembers which device file it is.
  explicit TSerialLink(TMPXCommDevice& device);
  bool IsOpen() const override;
  bool CanRead() const override;
  TLinkResult Write(const std::string& bytes, int timeoutMs, const TLinkPump& pump) override;
  TLinkResult Read(const std::string& terminator, std::size_t maximum, int timeoutMs,
                   const TLinkPump& pump) override;
  void Purge() override;
  void Close() override;
  // The device file is gone, or its name now stands for another device (an
  // adapter plugged in again, a pseudo-terminal made anew behind the same link).
  bool StillThere() override;
  TMPXCommDevice& Device() { return device_; }

 private:
  TMPXCommDevice& device_;
  unsigned long long deviceNumber_ = 0;  // st_rdev of the device file when opened
  bool known_ = false;
};

// A TCP/IP connection on a plain POSIX socket, used from one thread: the
// socket set-up of `TcpConnect` (time-out, Nagle off) and reads that sleep in
// poll() until data comes.
class TTcpLink : public IPrinterLink {
 public:
  TTcpLink() = default;
  ~TTcpLink() override;
  TTcpLink(const TTcpLink&) = delete;
  TTcpLink& operator=(const TTcpLink&) = delete;

  // Connects within `timeoutMs`; 0 or the error number (a negative number is
  // a name-resolution failure, -EAI_xxx).
  int Connect(const std::string& host, int port, int timeoutMs);
  bool IsOpen() const override { return fd_ >= 0; }
  TLinkResult Write(const std::string& bytes, int timeoutMs, const TLinkPump& pump) override;
  TLinkResult Read(const std::string& terminator, std::size_t maximum, int timeoutMs,
                   const TLinkPump& pump) override;
  void Purge() override;
  void Close() override;
  // The peer has not closed or reset the connection (bytes it sent stay).
  bool StillThere() override;

 private:
  // Takes one answer out of input_ when it is complete; false otherwise.
  bool TakeAnswer(const std::string& terminator, std::size_t maximum, std::size_t& searchFrom,
                  TLinkResult& out);
  bool SetReceiveTimeout(int ms);
  int fd_ = -1;
  int receiveTimeoutMs_ = -1;  // the socket's SO_RCVTIMEO as last set
  std::string input_;          // received and not yet read, never more than one read's bound
};

// A channel of the communication hub as a link. The hub tells the link when
// data arrives, so a read sleeps until then instead of polling.
class THubLink : public IPrinterLink {
 public:
  explicit THubLink(std::shared_ptr<IVantorCommHubLink> link);
  ~THubLink() override;
  THubLink(const THubLink&) = delete;
  THubLink& operator=(const THubLink&) = delete;

  bool IsOpen() const override { return link_ != nullptr; }
  TLinkResult Write(const std::string& bytes, int timeoutMs, const TLinkPump& pump) override;
  TLinkResult Read(const std::string& terminator, std::size_t maximum, int timeoutMs,
                   const TLinkPump& pump) override;
  void Purge() override;
  void Close() override;
  const std::shared_ptr<IVantorCommHubLink>& HubLink() const { return link_; }

 private:
  struct TArrival {
    std::mutex mutex;
    std::condition_variable cv;
    unsigned long long count = 0;
  };
  std::shared_ptr<IVantorCommHubLink> link_;
  // Shared with the hub's notification, which may outlive a read.
  std::shared_ptr<TArrival> arrival_ = std::make_shared<TArrival>();
  std::string input_;
};

}  // namespace kestra::link
