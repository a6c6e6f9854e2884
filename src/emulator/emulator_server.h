// Copyright (c) 2026 Kestra workbench developers.
// Serves one emulated printer over TCP and/or a pseudo-terminal on its own thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "emulator/printer_model.h"
#include "protocol/errors.h"

namespace kestra::emulator {

// Failures of starting the emulator (busy port, unusable path ...), with a Polish message.
KESTRA_DECLARE_ERROR(EEmulatorError, protocol::EKestraError);

// Faults that act on the answers the emulator sends.
enum class TFault {
  NoAnswer,            // the answer is swallowed
  CorruptChecksum,     // the two characters before ESC \ no longer match the body
  GarbageBeforeFrame,  // stray bytes go out before the answer
  GlueAnswers,         // the answer is held back and sent together with the next one
  CloseMidAnswer,      // half the answer, then the connection (or the pty) is closed
  InvalidStatusByte,   // an ENQ/DLE answer with bit 7 set (valid for neither)
  HugeAnswer,          // the answer packet grows to `hugeAnswerSize` bytes (valid checksum)
};

// Name of a fault on the command line ("no-answer", "corrupt-checksum", ...).
const char* FaultName(TFault fault);
std::optional<TFault> FaultFromName(const std::string& name);

// What the line answers. `Any`: the printer in whichever of its protocols
// its configuration selects, status bytes always answered. The others are
// for device detection: `Halvern` the printer protocol only; `CashRegister` a
// cash register set to TANGO (the configuration exchange only, until its
// configuration is written with PC2, then the printer protocol); `Xml` a
// printer set to the XML protocol that answers XML packets only (no status
// bytes) until a protocol selection switches it.
enum class TLineProtocol { Any, Halvern, CashRegister, Xml };
const char* LineProtocolName(TLineProtocol protocol);
std::optional<TLineProtocol> LineProtocolFromName(const std::string& name);

// Where and how to serve, and the faults in force from the start.
struct TEmulatorOptions {
  bool tcp = false;
  std::string tcpAddress = "127.0.0.1";
  int tcpPort = 0;  // 0: any free port (see TEmulatorServer::TcpPort)
  bool pty = false;
  std::filesystem::path ptyLink;  // optional symlink to the pty's device
  // Answer timing.
  int answerDelayMs = 0;  // before each answer
  int byteDelayUs = 0;    // between the bytes of an answer
  int lineRate = 0;       // bit/s; paces every answer at 10 bits per byte (0: off)
  std::size_t hugeAnswerSize = 256 * 1024;
  TLineProtocol lineProtocol = TLineProtocol::Any;
  // Pseudo-terminal only: bytes that come while the line is set to another
  // rate are garbled and go unanswered, as on a serial line (0: any rate).
  int lineSpeed = 0;
  std::string garbage = "~?\x7f~";  // sent before a frame by GarbageBeforeFrame
  // Files.
  // Loaded at Start, saved (atomically, flushed to the disk) after every
  // command that changed it and at Stop.
  std::filesystem::path stateFile;
  // The paper roll as a record stream: continued at Start, every printed
  // document appended (and flushed) after the state that counted it is saved.
  std::filesystem::path rollFile;
  // Packet log: receives one line per packet in control-character notation.
  std::function<void(const std::string& line)> log;
  // Called (on the server thread, under its lock) after every printed document.
  std::function<void(const TPrintedDocument&)> printed;
  // Called (on the server thread) whenever what the printer's display shows changes,
  // with its rows as UTF-8 (operator display: 2 rows of 20 characters).
  std::function<void(const std::vector<std::string>& rows)> displayChanged;
  // Called (on the server thread) whenever what the graphic customer display shows changes,
  // with one line saying what it is (UTF-8).
  std::function<void(const std::string& state)> customerDisplayChanged;
  // The computer's clock (tests pin it); nullptr: the real one.
  std::function<std::time_t()> now;
  // The printer family: pharmacy, ticket, VRAD, Kosowo or SDF-3 (None: the plain printer).
  TPrinterModel::TFamily family = TPrinterModel::TFamily::None;
};

// One emulated printer served on a thread of its own, so a client on the
// calling thread can do blocking I/O against it. Every method is thread-safe.
class TEmulatorServer {
 public:
  explicit TEmulatorServer(TEmulatorOptions options);
  ~TEmulatorServer();
  TEmulatorServer(const TEmulatorServer&) = delete;
  TEmulatorServer& operator=(const TEmulatorServer&) = delete;

  // Opens the listening socket and/or the pty and starts the thread. Raises
  // EEmulatorError on a busy port, a bad address or an unusable path.
  void Start();
  // Stops the thread, closes everything, saves the state file. Idempotent.
  void Stop();
  bool Running() const;

  // Where it listens: the TCP port actually bound, the pty's slave device.
  int TcpPort() const;
  std::string PtyPath() const;

  // Fault injection. `count` answers are affected; -1 means every answer
  // until ClearFaults.
  void InjectFault(TFault fault, int count = 1);
  void ClearFaults();
  void SetAnswerDelay(int ms);
  void SetByteDelay(int us);
  void SetLineRate(int bitsPerSecond);
  void SetPaperOut(bool on);
  void SetMechanismError(bool on);
  void ForceErrorOnNextCommand(int code);

  // Runs `f` on the model under the server's lock.
  template <class F>
  auto WithModel(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    TModelTouched touched{*this};
    return f(model_);
  }
  // What the printer's display shows now: 2 rows of 20 characters, UTF-8.
  std::vector<std::string> DisplayRows() const;
  // What waits for the clients: answers not yet sent and bytes read and not
  // yet fed to the printer (bounded per client; nothing once it has left).
  std::size_t QueuedBytes() const;
  TPrinterState State();
  std::vector<TPrintedDocument> Roll();
  // The cash register's configuration payload (CashRegister line protocol).
  std::string CashRegisterConfiguration() const;
  void SaveRoll(const std::filesystem::path& path);
  void SaveState(const std::filesystem::path& path);

 private:
  struct TImpl;
  void Loop();
  // After `f` of WithModel (under the lock): the display worked out again and
  // the thread woken, so that a change reaches `displayChanged`.
  void ModelTouched();
  // Saves the state file when the state has changed, then appends the
  // documents printed since to the roll file (under the lock).
  void Persist();
  // A failure the emulator lives on with: standard error and the packet log.
  void Complain(const std::string& line);
  struct TModelTouched {
    TEmulatorServer& server;
    ~TModelTouched() { server.ModelTouched(); }
  };

  TEmulatorOptions options_;
  mutable std::mutex mutex_;
  TPrinterModel model_;
  std::unique_ptr<TImpl> impl_;
  std::thread thread_;
};

// The name the rest of the project uses.
using EmulatorServer = TEmulatorServer;

// Writes a text file atomically and durably (a temporary file of a unique name
// in the same folder, flushed to the disk, then renamed over `path`);
// EEmulatorError on failure, and no temporary file is left.
void WriteTextFileAtomically(const std::filesystem::path& path, const std::string& text);
// Removes the temporary files of `path` that a run which has ended (crashed or
// killed) left in its folder.
void RemoveStaleTemporaries(const std::filesystem::path& path);

}  // namespace kestra::emulator
