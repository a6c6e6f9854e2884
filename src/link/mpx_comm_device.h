// Copyright (c) 2026 Kestra workbench developers.
// TMPXCommDevice: the workbench's serial (COM) or parallel (LPT) port, with one
// worker thread doing the transfers while the calling thread waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/port_names.h"
#include "link/serial_platform.h"

namespace kestra::link {

enum class TMPXCommBaudRate {
  cbr110,
  cbr300,
  cbr600,
  cbr1200,
  cbr2400,
  cbr4800,
  cbr9600,
  cbr14400,
  cbr19200,
  cbr38400,
  cbr56000,
  cbr57600,
  cbr115200,
  cbr128000,
  cbr256000
};
// The rate in bit/s.
std::uint32_t BaudRateValue(TMPXCommBaudRate rate);

enum TMPXDCBFlag {
  dcbBinary,
  dcbParity,
  dcbOutxCtsFlow,
  dcbOutxDsrFlow,
  dcbDtrEnable,
  dcbDtrHandshake,
  dcbDsrSensitivity,
  dcbTXContinueOnXoff,
  dcbOutX,
  dcbInX,
  dcbErrorChar,
  dcbNull,
  dcbRtsEnable,
  dcbRtsHandshake,
  dcbAbortOnError
};

// Set of TMPXDCBFlag; member n is bit n of the DCB flag word.
class TMPXDCBFlags {
 public:
  TMPXDCBFlags() = default;
  TMPXDCBFlags(std::initializer_list<TMPXDCBFlag> flags) {
    for (auto f : flags)
      word_ |= static_cast<std::uint16_t>(1u << f);
  }
  static TMPXDCBFlags FromWord(std::uint16_t word) {
    TMPXDCBFlags f;
    f.word_ = word & 0x7FFF;
    return f;
  }
  bool Has(TMPXDCBFlag f) const { return (word_ >> f) & 1u; }
  std::uint16_t Word() const { return word_; }
  bool operator==(const TMPXDCBFlags&) const = default;

 private:
  std::uint16_t word_ = 0;
};

enum class TMPXCommParity { cprNone, cprOdd, cprEven, cprMark, cprSpace };
enum class TMPXCommStopBits { csb1, csb1_5, csb2 };
using TMPXCommDataBits = int;  // 4 to 8
enum class TMPXCommThreadSyncMode { ctsmNone, ctsmVCLThread, ctsmThread };

// Outcome of a transfer (LastResult).
enum TMPXCommResult { crNone = 0, crUserBreak = 1, crTimeout = 2, crSystem = 3, crDevice = 4 };
// "None", "UserBreak", "Timeout", "System", "Device".
const char* ResultName(int result);

// A key with modifiers that breaks a running transfer; key and modifier
// values are Qt's key codes so that the user-interface side can match them.
struct TShortCut {
  int key = 0x01000000;  // Qt::Key_Escape
  int modifiers = 0;
  std::string name = "Esc";
};

class TMPXCommDevice;
class TMPXCommWaitThread;

// One transfer: what to do, and its outcome once `done` holds.
class TMPXCommOperation {
 public:
  enum Kind { kRead = 0, kWrite = 1, kReadAsync = 2, kWriteAsync = 3 };

  TMPXCommDevice* device = nullptr;
  Kind kind = kRead;
  bool disposeAfterCompletion = false;
  std::string statusText;
  std::string writeBytes;
  std::string* resultTarget = nullptr;  // the caller's result string
  std::size_t count = 0;
  std::string terminator;
  int result = crNone;
  int error = 0;
  TMPXCommThreadSyncMode syncMode = TMPXCommThreadSyncMode::ctsmNone;
  long long waitLimit = -1;  // ms; -1 without time-outs
  std::atomic<bool> done{true};

  bool IsRead() const { return kind == kRead || kind == kReadAsync; }
  const std::string& Received() const { return received_; }

 private:
  friend class TMPXCommDevice;
  std::string received_;
};

// How a synchronous transfer waits on the calling thread. The device itself
// knows no windows: the user-interface side supplies a hook that keeps the
// window painted, swallows input and watches the cancel key.
class TMPXCommWaitHook {
 public:
  virtual ~TMPXCommWaitHook() = default;
  virtual void BeginBusy(const std::string& statusText, const TShortCut& cancel) = 0;
  virtual void EndBusy(const std::string& statusText) = 0;
  // Returns once `done()` holds, Wake() is called, or `ms` passed.
  virtual void Wait(const std::function<bool()>& done, int ms) = 0;
  // May be called from any thread.
  virtual void Wake() = 0;
  // True once for each press and release of the cancel key since BeginBusy
  // or the previous call.
  virtual bool TakeBreakRequest() = 0;
};

using TMPXCommEvent = std::function<void(TMPXCommDevice&, TMPXCommOperation&)>;
using TMPXCommBreakEvent = std::function<void(TMPXCommDevice&, TMPXCommOperation&, bool& cancel)>;
using TMPXNotifyEvent = std::function<void(TMPXCommDevice&)>;

// The serial or parallel port component.
class TMPXCommDevice {
 public:
  TMPXCommDevice();
  explicit TMPXCommDevice(std::unique_ptr<ISerialPlatform> platform);
  ~TMPXCommDevice();
  TMPXCommDevice(const TMPXCommDevice&) = delete;
  TMPXCommDevice& operator=(const TMPXCommDevice&) = delete;

  // Hook used by every device that has none of its own (installed by the
  // user-interface side at start-up); null for plain blocking waits.
  static void SetDefaultWaitHook(TMPXCommWaitHook* hook);
  void SetWaitHook(TMPXCommWaitHook* hook) { waitHook_ = hook; }

  bool Active() const { return active_; }
  void SetActive(bool active);

  const std::string& PortName() const { return portName_; }
  // False (and OnSetupError) when the name breaks the naming rules.
  bool SetPortName(const std::string& name);
  TPortKind PortKind() const { return kind_; }
  std::string DevicePath() const;

  TMPXDCBFlags DCBFlags() const { return TMPXDCBFlags::FromWord(dcb_.flags); }
  void SetDCBFlags(TMPXDCBFlags flags);
  TMPXCommBaudRate BaudRate() const { return baudRate_; }
  void SetBaudRate(TMPXCommBaudRate rate);
  TMPXCommParity Parity() const { return static_cast<TMPXCommParity>(dcb_.parity); }
  void SetParity(TMPXCommParity parity);
  TMPXCommStopBits StopBits() const { return static_cast<TMPXCommStopBits>(dcb_.stopBits); }
  void SetStopBits(TMPXCommStopBits bits);
  TMPXCommDataBits DataBits() const { return dcb_.dataBits; }
  void SetDataBits(TMPXCommDataBits bits);
  std::uint16_t XonLimit() const { return dcb_.xonLimit; }
  void SetXonLimit(std::uint16_t v);
  std::uint16_t XoffLimit() const { return dcb_.xoffLimit; }
  void SetXoffLimit(std::uint16_t v);
  char XonChar() const { return dcb_.xonChar; }
  void SetXonChar(char c);
  char XoffChar() const { return dcb_.xoffChar; }
  void SetXoffChar(char c);
  char EofChar() const { return dcb_.eofChar; }
  void SetEofChar(char c);
  char EvtChar() const { return dcb_.evtChar; }
  void SetEvtChar(char c);

  // Busy-state texts.
  std::string TaskInfo, BreakInfo;
  bool AutoInfos = true;
  std::string AutoRdInfo = "Receiving... ";
  std::string AutoWrInfo = "Transmiting... ";
  // Time-outs in ms; the byte time-outs are per byte of the transfer.
  long long RdTimeout = 5000, WrTimeout = 5000;
  long long RdByteTimeout = 250, WrByteTimeout = 250;
  bool UseRdTimeouts = false, UseWrTimeouts = false;
  TShortCut CancelShortcut;
  TMPXCommThreadSyncMode SyncMode = TMPXCommThreadSyncMode::ctsmNone;
  // No busy state and no message pumping: the caller blocks plainly.
  bool DllMode = false;

  TMPXCommEvent OnWriteCompleted, OnReadCompleted, OnCompleted;
  TMPXCommBreakEvent OnWriteError, OnReadError, OnWriteUserBreak, OnReadUserBreak, OnUserBreak;
  TMPXNotifyEvent OnOpenError, OnSetupError, OnError;

  // Synchronous transfers; true on success. A read stops after `count`
  // bytes or, with a terminator, right after the terminator.
  bool ReadString(std::string& result, std::size_t count, const std::string& terminator = {});
  bool WriteString(const std::string& bytes);
  // Asynchronous transfers; true when started. `result` must outlive the
  // transfer; completion comes through the events.
  bool ReadAsync(std::string& result, std::size_t count, const std::string& terminator = {});
  bool WriteAsync(const std::string& bytes);

  void PurgePort();

  int LastResult() const { return lastResult_; }
  int LastError() const { return lastError_; }
  // What the platform could not set at the last setup error (empty if none).
  const std::string& SetupErrorText() const { return setupError_; }
  // Error number and text of the last failed open.
  int OpenErrorNumber() const { return openError_; }
  std::string OpenErrorText() const;
  const std::string& StatusText() const { return statusText_; }
  int ReadsInProgress() const { return reads_; }
  int WritesInProgress() const { return writes_; }

 private:
  friend class TMPXCommWaitThread;
  void Open();
  void Close();
  void ApplyDcb();
  void StoreDcb();
  void Prepare(TMPXCommOperation& op, TMPXCommOperation::Kind kind, std::size_t count,
               const std::string& terminator, const std::string& bytes);
  void Perform(TMPXCommOperation& op);
  void ReadExact(TMPXCommOperation& op);
  void ReadToTerminator(TMPXCommOperation& op);
  void Complete(TMPXCommOperation& op);
  bool RunSync(TMPXCommOperation::Kind kind, std::string* result, std::size_t count,
               const std::string& terminator, const std::string& bytes);
  bool StartAsync(TMPXCommOperation::Kind kind, std::string* result, std::size_t count,
                  const std::string& terminator, const std::string& bytes);
  void WaitDone(TMPXCommOperation& op);
  void NotifyDone();
  void ReapAsync(bool all);
  TMPXCommWaitHook* Hook() const;

  std::unique_ptr<ISerialPlatform> platform_;
  bool active_ = false;
  std::string portName_ = "COM1";
  TPortKind kind_ = TPortKind::Com;
  TMPXCommBaudRate baudRate_ = TMPXCommBaudRate::cbr9600;
  TLineSettings dcb_;
  int lastResult_ = crNone;
  int lastError_ = 0;
  int openError_ = 0;
  std::string setupError_;
  std::string statusText_;
  std::atomic<int> reads_{0}, writes_{0};

  TMPXCommOperation own_;
  std::unique_ptr<TMPXCommWaitThread> ownThread_;
  std::mutex asyncMutex_;
  std::list<std::unique_ptr<TMPXCommWaitThread>> asyncThreads_;

  // Received bytes the platform delivered beyond what a read asked for; they
  // stay for the next read (a terminator read must not eat what follows).
  std::mutex pendingMutex_;
  std::string pending_;

  std::mutex doneMutex_;
  std::condition_variable doneCv_;
  TMPXCommWaitHook* waitHook_ = nullptr;
};

}  // namespace kestra::link
