// Copyright (c) 2026 Kestra workbench developers.
// The serial device: naming, opening, line settings, the worker thread and the
// synchronous and asynchronous transfers with their result codes.
#include "link/mpx_comm_device.h"

#include <pthread.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "link/link_errors.h"

namespace kestra::link {

namespace {

using Clock = std::chrono::steady_clock;
// Process-wide; Hook() falls back to it when a device has no hook of its own, and uses neither in
// DllMode.
TMPXCommWaitHook* g_defaultHook = nullptr;
// Size of the buffer each platform read fills; bytes beyond what a read needs go back to pending_.
constexpr std::size_t kChunk = 65536;

// A slow line delivers its bytes one or a few at a time; waking for each
// costs more than the bytes are worth. After such a trickle the worker
// rests a millisecond (about 11 bytes at 115200 bit/s) before it looks
// again, which changes neither the throughput nor the time-outs.
constexpr std::size_t kTrickle = 64;
void LetTheTrickleGather(std::size_t lastCount) {
  if (lastCount < kTrickle)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

long long ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

}  // namespace

// The enumerator's ordinal indexes the table, so the enumerators and these 15 rates must stay in
// the same order.
std::uint32_t BaudRateValue(TMPXCommBaudRate rate) {
  static constexpr std::uint32_t kRates[] = {110,   300,   600,    1200,   2400,
                                             4800,  9600,  14400,  19200,  38400,
                                             56000, 57600, 115200, 128000, 256000};
  return kRates[static_cast<int>(rate)];
}

// Codes other than the five listed give an empty name.
const char* ResultName(int result) {
  switch (result) {
    case crNone:
      return "None";
    case crUserBreak:
      return "UserBreak";
    case crTimeout:
      return "Timeout";
    case crSystem:
      return "System";
    case crDevice:
      return "Device";
    default:
      return "";
  }
}

// The worker thread of one operation: sleeps until resumed, performs the
// transfer, publishes it, and sleeps again (or ends, for a one-off transfer).
class TMPXCommWaitThread {
 public:
  TMPXCommWaitThread(TMPXCommDevice& device, TMPXCommOperation& op,
                     std::unique_ptr<TMPXCommOperation> owned = nullptr)
      : device_(device), op_(op), owned_(std::move(owned)), thread_([this] { Run(); }) {}
  ~TMPXCommWaitThread() { Terminate(); }

  // A flag rather than a bare notify, so a Resume that comes before Run starts waiting is not
  // lost.
  void Resume() {
    std::lock_guard lock(mutex_);
    pending_ = true;
    cv_.notify_one();
  }
  // A transfer already pending is still performed, since Run tests pending_ before terminated_;
  // join then waits for Perform to return, which Close hurries by cancelling the port's transfers
  // first.
  void Terminate() {
    {
      std::lock_guard lock(mutex_);
      terminated_ = true;
      cv_.notify_one();
    }
    if (thread_.joinable())
      thread_.join();
  }
  TMPXCommOperation& Operation() { return op_; }
  // Only a one-off thread, which owns its operation, can report finished.
  bool Finished() const { return owned_ && op_.done.load(); }

 private:
  void Run() {
    // Named so that a profiler (and the benchmark) can find the worker.
    ::pthread_setname_np(::pthread_self(), "mpx-comm-wait");
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return pending_ || terminated_; });
        if (!pending_)
          return;
        pending_ = false;
      }
      device_.Perform(op_);
      device_.Complete(op_);
      // A one-off thread ends after its single transfer; the device's own thread loops back for
      // the next Resume.
      if (owned_)
        return;
    }
  }

  TMPXCommDevice& device_;
  TMPXCommOperation& op_;
  std::unique_ptr<TMPXCommOperation> owned_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool pending_ = false;
  bool terminated_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

TMPXCommDevice::TMPXCommDevice() : TMPXCommDevice(CreateSerialPlatform()) {}

// Default flags are dcbBinary, dcbOutX and dcbInX at 9600 bit/s; they reach the port only when
// Open calls ApplyDcb.
TMPXCommDevice::TMPXCommDevice(std::unique_ptr<ISerialPlatform> platform)
    : platform_(std::move(platform)) {
  dcb_.flags = TMPXDCBFlags{dcbBinary, dcbOutX, dcbInX}.Word();
  dcb_.baudRate = 9600;
  // own_ is the one operation every synchronous transfer reuses.
  own_.device = this;
}

// Close waits for the own operation when the device is active, so terminating its thread
// afterwards stops an idle worker.
TMPXCommDevice::~TMPXCommDevice() {
  Close();
  if (ownThread_)
    ownThread_->Terminate();
}

void TMPXCommDevice::SetDefaultWaitHook(TMPXCommWaitHook* hook) {
  g_defaultHook = hook;
}

TMPXCommWaitHook* TMPXCommDevice::Hook() const {
  if (DllMode)
    return nullptr;
  return waitHook_ ? waitHook_ : g_defaultHook;
}

std::string TMPXCommDevice::DevicePath() const {
  return PortDevicePath(TPortName{portName_, kind_});
}

// An unparsable name changes nothing and reports through setupError_ and OnSetupError. A valid one
// on an open device closes it, switches and opens again, so Open's failure or exception can reach
// this caller.
bool TMPXCommDevice::SetPortName(const std::string& name) {
  const auto parsed = ParsePortName(name);
  if (!parsed) {
    setupError_ = "Invalid port name : " + name;
    if (OnSetupError)
      OnSetupError(*this);
    return false;
  }
  const bool wasActive = active_;
  if (wasActive)
    Close();
  portName_ = parsed->name;
  kind_ = parsed->kind;
  if (wasActive)
    Open();
  return true;
}

void TMPXCommDevice::SetActive(bool active) {
  if (active == active_)
    return;
  if (active)
    Open();
  else
    Close();
}

void TMPXCommDevice::Open() {
  const std::string path = DevicePath();
  const bool com = kind_ == TPortKind::Com;
  int err = 0;
  // Three attempts, 500 ms apart; the sleep also follows the last failure, so a port that never
  // opens costs about 1.5 s before the error.
  for (int attempt = 0; attempt < 3; ++attempt) {
    err = platform_->Open(path, com);
    if (err == 0)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  openError_ = err;
  if (err != 0) {
    // A handler takes the failure instead of the exception; the device stays inactive.
    if (OnOpenError) {
      OnOpenError(*this);
      return;
    }
    throw EMPXCommOpenError(OpenErrorText());
  }
  active_ = true;
  {
    std::lock_guard lock(pendingMutex_);
    // Bytes held back from an earlier session must not be served to the first read.
    pending_.clear();
  }
  if (com) {
    // A failed queue size is reported but does not stop the open.
    if (platform_->SetQueueSizes(2048, 2048) != 0) {
      lastResult_ = crSystem;
      lastError_ = EOPNOTSUPP;
      setupError_ = "Can't set " + portName_ + " parameters!";
      if (OnSetupError)
        OnSetupError(*this);
    }
    ApplyDcb();
    // Whatever the device sent before we listened belongs to nobody.
    platform_->Flush(true, false);
  }
}

std::string TMPXCommDevice::OpenErrorText() const {
  if (openError_ == 0)
    return {};
  std::string text = "Can't open " + portName_ + " port!";
  const std::string hint = PortOpenHint(DevicePath(), openError_);
  if (!hint.empty())
    text += "\n" + hint;
  return text;
}

// Order matters: cancelling first makes blocked platform reads and writes return, so the async
// workers can be joined and the own operation can finish before the descriptor is closed.
void TMPXCommDevice::Close() {
  if (!active_)
    return;
  // End every transfer in flight before the descriptor goes away.
  platform_->CancelRead();
  platform_->CancelWrite();
  ReapAsync(true);
  if (!own_.done.load())
    WaitDone(own_);
  platform_->Close();
  active_ = false;
}

// Setters store into dcb_ even while the port is closed and Open applies them later. `missing`
// names a setting the platform could not apply and gives the more specific message; success clears
// setupError_.
void TMPXCommDevice::ApplyDcb() {
  if (!active_ || kind_ != TPortKind::Com)
    return;
  std::string missing;
  const int err = platform_->Apply(dcb_, &missing);
  if (err != 0) {
    lastResult_ = crSystem;
    lastError_ = err;
    setupError_ = missing.empty() ? "Can't set " + portName_ + " parameters!"
                                  : "Nieobsługiwane ustawienie portu " + portName_ + ": " + missing;
    if (OnSetupError)
      OnSetupError(*this);
  } else {
    setupError_.clear();
  }
}

void TMPXCommDevice::SetDCBFlags(TMPXDCBFlags flags) {
  dcb_.flags = flags.Word();
  ApplyDcb();
}
void TMPXCommDevice::SetBaudRate(TMPXCommBaudRate rate) {
  baudRate_ = rate;
  dcb_.baudRate = BaudRateValue(rate);
  ApplyDcb();
}
void TMPXCommDevice::SetParity(TMPXCommParity parity) {
  dcb_.parity = static_cast<int>(parity);
  ApplyDcb();
}
void TMPXCommDevice::SetStopBits(TMPXCommStopBits bits) {
  dcb_.stopBits = static_cast<int>(bits);
  ApplyDcb();
}
void TMPXCommDevice::SetDataBits(TMPXCommDataBits bits) {
  dcb_.dataBits = bits;
  ApplyDcb();
}
void TMPXCommDevice::SetXonLimit(std::uint16_t v) {
  dcb_.xonLimit = v;
  ApplyDcb();
}
void TMPXCommDevice::SetXoffLimit(std::uint16_t v) {
  dcb_.xoffLimit = v;
  ApplyDcb();
}
void TMPXCommDevice::SetXonChar(char c) {
  dcb_.xonChar = c;
  ApplyDcb();
}
void TMPXCommDevice::SetXoffChar(char c) {
  dcb_.xoffChar = c;
  ApplyDcb();
}
void TMPXCommDevice::SetEofChar(char c) {
  dcb_.eofChar = c;
  ApplyDcb();
}
void TMPXCommDevice::SetEvtChar(char c) {
  dcb_.evtChar = c;
  ApplyDcb();
}

// Besides flushing both queues this drops bytes held back in pending_, reapplies the settings,
// clears line errors and a break, and sends XON.
void TMPXCommDevice::PurgePort() {
  if (!active_)
    return;
  platform_->CancelRead();
  platform_->CancelWrite();
  platform_->Flush(true, true);
  {
    std::lock_guard lock(pendingMutex_);
    pending_.clear();
  }
  ApplyDcb();
  platform_->TakeLineErrors();
  platform_->ClearBreak();
  platform_->SendXon();
}

// ---- transfers -------------------------------------------------------------

void TMPXCommDevice::Prepare(TMPXCommOperation& op, TMPXCommOperation::Kind kind, std::size_t count,
                             const std::string& terminator, const std::string& bytes) {
  op.device = this;
  op.kind = kind;
  op.count = count;
  op.terminator = terminator;
  op.writeBytes = bytes;
  op.result = crNone;
  op.error = 0;
  op.received_.clear();
  op.syncMode = SyncMode;
  // waitLimit is the whole transfer's limit in ms, -1 for none: reading 10 bytes with
  // RdByteTimeout 5 and RdTimeout 100 gives 150.
  if (op.IsRead()) {
    op.statusText = AutoInfos ? AutoRdInfo : TaskInfo;
    op.waitLimit = UseRdTimeouts ? static_cast<long long>(count) * RdByteTimeout + RdTimeout : -1;
  } else {
    op.statusText = AutoInfos ? AutoWrInfo : TaskInfo;
    op.waitLimit =
        UseWrTimeouts ? static_cast<long long>(bytes.size()) * WrByteTimeout + WrTimeout : -1;
  }
  // The status text ends with the cancel hint: BreakInfo when set, otherwise the shortcut's name
  // followed by "-STOP".
  op.statusText += " (" + (BreakInfo.empty() ? CancelShortcut.name + "-STOP" : BreakInfo) + ")";
  (op.IsRead() ? reads_ : writes_)++;
  // done is cleared last, once every field the worker reads is set.
  op.done = false;
}

namespace {
// Precedence: an abort, then a system error, which also flushes both queues, then an incomplete
// transfer; a complete one keeps crNone from Prepare. Incomplete gives crDevice with the line
// error bits when there were line errors, otherwise crTimeout with error -1.
void MapOutcome(TMPXCommOperation& op, const TIoOutcome& o, bool complete,
                ISerialPlatform& platform) {
  if (o.aborted) {
    op.result = crUserBreak;
    op.error = kErrorOperationAborted;
  } else if (o.error != 0) {
    op.result = crSystem;
    op.error = o.error;
    platform.Flush(true, true);
  } else if (!complete) {
    const std::uint32_t errs = platform.TakeLineErrors();
    op.result = errs ? crDevice : crTimeout;
    op.error = errs ? static_cast<int>(errs) : -1;
  }
}
}  // namespace

void TMPXCommDevice::Perform(TMPXCommOperation& op) {
  // Line errors are cleared first so MapOutcome sees only this transfer's.
  platform_->TakeLineErrors();
  if (!op.IsRead()) {
    platform_->ResetCancelWrite();
    const TIoOutcome o = platform_->Write(op.writeBytes.data(), op.writeBytes.size(),
                                          static_cast<int>(op.waitLimit));
    // A write counts as complete only when every byte went out.
    MapOutcome(op, o, o.count == op.writeBytes.size(), *platform_);
    return;
  }
  platform_->ResetCancelRead();
  if (op.terminator.empty())
    ReadExact(op);
  else
    ReadToTerminator(op);
}

// Serves pending_ first, then reads chunks until count bytes or a failed read. Example: count 4
// with 1 byte pending; a read of 10 adds 3 and puts the other 7 back in front of pending_ for the
// next read.
void TMPXCommDevice::ReadExact(TMPXCommOperation& op) {
  std::string& got = op.received_;
  {
    std::lock_guard lock(pendingMutex_);
    const std::size_t take = std::min(op.count, pending_.size());
    got.assign(pending_, 0, take);
    pending_.erase(0, take);
  }
  const bool limited = op.waitLimit >= 0;
  const auto start = Clock::now();
  std::string chunk(kChunk, '\0');
  while (got.size() < op.count) {
    // The limit runs from the first platform read; what is left is clamped at 0, and -1 waits
    // without limit.
    const int left =
        limited ? static_cast<int>(std::max(0LL, op.waitLimit - ElapsedMs(start))) : -1;
    const TIoOutcome o = platform_->Read(chunk.data(), chunk.size(), left);
    if (o.count > 0) {
      const std::size_t need = op.count - got.size();
      got.append(chunk, 0, std::min(need, o.count));
      if (o.count > need) {
        std::lock_guard lock(pendingMutex_);
        pending_.insert(0, chunk, need, o.count - need);
      }
      if (got.size() < op.count)
        LetTheTrickleGather(o.count);
      continue;
    }
    // A read that brings no bytes, by time-out or error, ends the transfer with what was gathered
    // so far in received_.
    MapOutcome(op, o, false, *platform_);
    return;
  }
}

// Ends at the terminator or at count bytes, whichever comes first; a count of 0 ends after one
// byte. The test looks at the end of everything gathered, so a terminator split across two reads
// is still found.
void TMPXCommDevice::ReadToTerminator(TMPXCommOperation& op) {
  std::string& got = op.received_;
  const std::string& term = op.terminator;
  // Each byte may take the byte time-out plus the constant one, as a single
  // byte read with the port's total time-outs would.
  const int perByte = UseRdTimeouts ? static_cast<int>(RdByteTimeout + RdTimeout) : -1;
  std::string chunk;
  std::string buffer(kChunk, '\0');
  for (;;) {
    {
      std::lock_guard lock(pendingMutex_);
      // All held-back bytes are taken before the port is read again.
      chunk.swap(pending_);
      pending_.clear();
    }
    bool fresh = false;
    if (chunk.empty()) {
      const TIoOutcome o = platform_->Read(buffer.data(), buffer.size(), perByte);
      if (o.count == 0) {
        MapOutcome(op, o, false, *platform_);
        return;
      }
      chunk.assign(buffer, 0, o.count);
      fresh = true;
    }
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      got.push_back(chunk[i]);
      const bool found = got.size() >= term.size() &&
                         got.compare(got.size() - term.size(), term.size(), term) == 0;
      if (found || got.size() >= op.count) {
        std::lock_guard lock(pendingMutex_);
        // The rest of this chunk goes back in front of pending_ for the next read. Example:
        // terminator CR LF and chunk "OK\r\nAB": after the LF, "AB" is saved.
        pending_.insert(0, chunk, i + 1, std::string::npos);
        return;
      }
    }
    if (fresh)
      LetTheTrickleGather(chunk.size());
    chunk.clear();
  }
}

void TMPXCommDevice::Complete(TMPXCommOperation& op) {
  const bool async =
      op.kind == TMPXCommOperation::kReadAsync || op.kind == TMPXCommOperation::kWriteAsync;
  if (!async) {
    // The synchronous caller takes over from here on its own thread.
    {
      // done is set under doneMutex_ so a waiter testing it in WaitDone cannot miss the
      // notification.
      std::lock_guard lock(doneMutex_);
      op.done = true;
    }
    NotifyDone();
    return;
  }
  // finish sets done last: Finished and ReapAsync take done as the sign that the operation, and
  // the result target written here, are no longer in use.
  auto finish = [this, &op] {
    if (op.IsRead() && op.resultTarget)
      *op.resultTarget = op.received_;
    lastResult_ = op.result;
    lastError_ = op.error;
    (op.IsRead() ? reads_ : writes_)--;
    if (op.IsRead() ? OnReadCompleted : OnWriteCompleted)
      (op.IsRead() ? OnReadCompleted : OnWriteCompleted)(*this, op);
    if (OnCompleted)
      OnCompleted(*this, op);
    {
      std::lock_guard lock(doneMutex_);
      op.done = true;
    }
    NotifyDone();
  };
  // With ctsmVCLThread and an application object, the completion and its callbacks run on the
  // application's thread; otherwise on the worker.
  if (op.syncMode == TMPXCommThreadSyncMode::ctsmVCLThread && QCoreApplication::instance())
    QMetaObject::invokeMethod(QCoreApplication::instance(), finish, Qt::QueuedConnection);
  else
    finish();
}

void TMPXCommDevice::NotifyDone() {
  doneCv_.notify_all();
  if (auto* hook = Hook())
    hook->Wake();
}

void TMPXCommDevice::WaitDone(TMPXCommOperation& op) {
  std::unique_lock lock(doneMutex_);
  doneCv_.wait(lock, [&] { return op.done.load(); });
}

// Runs one transfer on the device's own worker, created on first use and reused, while the caller
// waits in slices and checks for a user break and the read time-out between them.
bool TMPXCommDevice::RunSync(TMPXCommOperation::Kind kind, std::string* result, std::size_t count,
                             const std::string& terminator, const std::string& bytes) {
  TMPXCommOperation& op = own_;
  Prepare(op, kind, count, terminator, bytes);
  const bool read = op.IsRead();
  TMPXCommWaitHook* hook = Hook();
  statusText_ = op.statusText;
  if (hook)
    hook->BeginBusy(statusText_, CancelShortcut);
  if (!ownThread_)
    ownThread_ = std::make_unique<TMPXCommWaitThread>(*this, own_);
  const auto start = Clock::now();
  ownThread_->Resume();

  int forcedResult = -1;
  const int step = read ? 250 : 500;
  auto isDone = [&op] { return op.done.load(); };
  while (!op.done) {
    int wait = step;
    if (read && UseRdTimeouts)
      wait = static_cast<int>(std::clamp(RdTimeout - ElapsedMs(start) + 1, 0LL, 250LL));
    if (hook) {
      hook->Wait(isDone, wait);
    } else {
      std::unique_lock lock(doneMutex_);
      doneCv_.wait_for(lock, std::chrono::milliseconds(wait), isDone);
    }
    if (op.done)
      break;
    if (hook && hook->TakeBreakRequest()) {
      // Handlers may set cancel to false to let the transfer go on; the break request has already
      // been taken.
      bool cancel = true;
      if (read ? OnReadUserBreak : OnWriteUserBreak)
        (read ? OnReadUserBreak : OnWriteUserBreak)(*this, op, cancel);
      if (OnUserBreak)
        OnUserBreak(*this, op, cancel);
      if (cancel) {
        // Cancelling ends the worker's platform call; WaitDone below still waits for the worker to
        // publish done before any result is read.
        read ? platform_->CancelRead() : platform_->CancelWrite();
        platform_->Flush(read, !read);
        forcedResult = crUserBreak;
        break;
      }
    }
    // This bound is RdTimeout since Resume, whatever waitLimit the worker got.
    if (read && UseRdTimeouts && ElapsedMs(start) > RdTimeout) {
      platform_->CancelRead();
      platform_->Flush(true, false);
      forcedResult = crTimeout;
      break;
    }
  }
  WaitDone(op);
  // A forced result replaces what MapOutcome set, with error -1.
  if (forcedResult >= 0) {
    op.result = forcedResult;
    op.error = -1;
  }
  if (read && result)
    *result = op.received_;
  lastResult_ = op.result;
  lastError_ = op.error;
  (read ? reads_ : writes_)--;
  if (read ? OnReadCompleted : OnWriteCompleted)
    (read ? OnReadCompleted : OnWriteCompleted)(*this, op);
  if (OnCompleted)
    OnCompleted(*this, op);
  bool ok = op.result == crNone;
  if (!ok) {
    // The error handlers' flag is not read after they return.
    bool dummy = true;
    if (read ? OnReadError : OnWriteError)
      (read ? OnReadError : OnWriteError)(*this, op, dummy);
    if (OnError)
      OnError(*this);
  }
  statusText_ = "OK";
  if (hook)
    hook->EndBusy(statusText_);
  return ok;
}

// Reads are refused on an LPT port and on a closed device, returning false without a transfer.
bool TMPXCommDevice::ReadString(std::string& result, std::size_t count,
                                const std::string& terminator) {
  if (!active_ || kind_ == TPortKind::Lpt)
    return false;
  return RunSync(TMPXCommOperation::kRead, &result, count, terminator, {});
}

bool TMPXCommDevice::WriteString(const std::string& bytes) {
  if (!active_)
    return false;
  return RunSync(TMPXCommOperation::kWrite, nullptr, 0, {}, bytes);
}

// Finished one-off workers are reaped first. The operation belongs to its worker and `result` is
// written when the completion is published, so the string must outlive the transfer. Always
// returns true.
bool TMPXCommDevice::StartAsync(TMPXCommOperation::Kind kind, std::string* result,
                                std::size_t count, const std::string& terminator,
                                const std::string& bytes) {
  ReapAsync(false);
  auto op = std::make_unique<TMPXCommOperation>();
  Prepare(*op, kind, count, terminator, bytes);
  op->disposeAfterCompletion = true;
  op->resultTarget = result;
  TMPXCommOperation& ref = *op;
  auto thread = std::make_unique<TMPXCommWaitThread>(*this, ref, std::move(op));
  thread->Resume();
  std::lock_guard lock(asyncMutex_);
  asyncThreads_.push_back(std::move(thread));
  return true;
}

bool TMPXCommDevice::ReadAsync(std::string& result, std::size_t count,
                               const std::string& terminator) {
  if (!active_ || kind_ == TPortKind::Lpt)
    return false;
  return StartAsync(TMPXCommOperation::kReadAsync, &result, count, terminator, {});
}

bool TMPXCommDevice::WriteAsync(const std::string& bytes) {
  if (!active_)
    return false;
  return StartAsync(TMPXCommOperation::kWriteAsync, nullptr, 0, {}, bytes);
}

// Threads are moved out under asyncMutex_ and joined after it is released, so a completion
// callback that calls StartAsync, which takes asyncMutex_, cannot block the join. With `all`,
// unfinished workers are ended too.
void TMPXCommDevice::ReapAsync(bool all) {
  std::list<std::unique_ptr<TMPXCommWaitThread>> ending;
  {
    std::lock_guard lock(asyncMutex_);
    for (auto it = asyncThreads_.begin(); it != asyncThreads_.end();) {
      if (all || (*it)->Finished()) {
        ending.push_back(std::move(*it));
        it = asyncThreads_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& t : ending) {
    // A completion posted to the user-interface thread must run before its
    // operation goes; pump it here when we are that thread.
    while (!t->Operation().done.load() && QCoreApplication::instance() &&
           QCoreApplication::instance()->thread() == QThread::currentThread())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    t->Terminate();
  }
}

}  // namespace kestra::link
