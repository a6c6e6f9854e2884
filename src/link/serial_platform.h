// Copyright (c) 2026 Kestra workbench developers.
// The one small interface between the serial device and the operating system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kestra::link {

// Line settings in platform-neutral form; the device keeps them as a DCB.
struct TLineSettings {
  std::uint32_t baudRate = 9600;
  int dataBits = 8;
  int parity = 0;           // 0 none, 1 odd, 2 even, 3 mark, 4 space
  int stopBits = 0;         // 0 one, 1 one and a half, 2 two
  std::uint16_t flags = 0;  // the DCB flag word (TMPXDCBFlag bit numbers)
  std::uint16_t xonLimit = 0, xoffLimit = 0;
  char xonChar = 0x11, xoffChar = 0x13, eofChar = 0, evtChar = 0;
};

// Puts an open terminal into raw mode (8 data bits, no parity, one stop bit,
// no flow control) at `rate`, a standard rate or any other the driver takes;
// returns 0 or the platform's error number. For programs that own a line
// without the serial device's worker (the hub).
int SetRawLine(int fd, std::uint32_t rate);

// Outcome of one read or write on the platform.
struct TIoOutcome {
  std::size_t count = 0;  // bytes moved
  int error = 0;          // 0, or the platform's error number
  bool timedOut = false;  // the wait passed before the transfer was complete
  bool aborted = false;   // cancelled by a purge or a close
};

// Line-error flags, the same bits Windows' ClearCommError reports, so that the
// printer controller spells them out the same way on every platform.
enum TLineError : std::uint32_t {
  kLineRxOver = 0x0001,
  kLineOverrun = 0x0002,
  kLineParity = 0x0004,
  kLineFrame = 0x0008,
  kLineBreak = 0x0010,
};

// Error number reported for a transfer ended by a purge or a close (the
// Windows "operation aborted" code the result table names).
inline constexpr int kErrorOperationAborted = 995;

// One open serial or parallel device. Read and Write may run on two threads at
// once (one each); everything else is called while no transfer of the affected
// direction is in progress, except the Cancel* functions, which exist to end
// a transfer that is blocked.
class ISerialPlatform {
 public:
  virtual ~ISerialPlatform() = default;

  // Opens the device exclusively; 0 or the error number.
  virtual int Open(const std::string& devicePath, bool serialLine) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Applies the line settings; 0, or an error number with `unsupported`
  // naming a setting the platform cannot do.
  virtual int Apply(const TLineSettings& settings, std::string* unsupported) = 0;
  // Requests driver queues of the given sizes; 0 when the driver's own are
  // at least that large.
  virtual int SetQueueSizes(std::size_t input, std::size_t output) = 0;

  // Reads what is waiting, at most `max` bytes; waits up to `waitMs` (< 0 for
  // no limit) for the first byte. Never spins: it sleeps on the device.
  virtual TIoOutcome Read(char* buffer, std::size_t max, int waitMs) = 0;
  // Writes all bytes within `waitMs` (< 0 for no limit).
  virtual TIoOutcome Write(const char* data, std::size_t size, int waitMs) = 0;

  // Ends a blocked Read / Write at once (it reports `aborted`). A cancel that
  // finds no transfer running is forgotten by the next Reset*.
  virtual void CancelRead() = 0;
  virtual void CancelWrite() = 0;
  virtual void ResetCancelRead() = 0;
  virtual void ResetCancelWrite() = 0;

  // Drops bytes queued in the driver.
  virtual void Flush(bool input, bool output) = 0;
  // Line errors seen since the previous call (TLineError bits).
  virtual std::uint32_t TakeLineErrors() = 0;
  virtual void ClearBreak() = 0;
  virtual void SendXon() = 0;
};

// The backend of this platform (termios here).
std::unique_ptr<ISerialPlatform> CreateSerialPlatform();

}  // namespace kestra::link
