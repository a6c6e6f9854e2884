// Copyright (c) 2026 Kestra workbench developers.
// Serves one emulated printer over TCP and/or a pseudo-terminal on its own thread.
#include "emulator/emulator_server.h"
#include <fmt/format.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "emulator/cash_register_protocol.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "protocol/text.h"
#include "rendering/record_stream.h"

namespace kestra::emulator {

namespace {

using Clock = std::chrono::steady_clock;

// The reasons a user can act on, in Polish; the system's own text otherwise.
std::string SystemError(int code) {
  switch (code) {
    case ENOENT:
      return "folder nie istnieje";
    case ENOTDIR:
      return "element ścieżki nie jest folderem";
    case EACCES:
    case EPERM:
      return "brak uprawnień";
    case EROFS:
      return "system plików tylko do odczytu";
    case EEXIST:
      return "ścieżka już istnieje";
    case EADDRNOTAVAIL:
      return "adres nie należy do tego komputera";
    case EADDRINUSE:
      return "port jest zajęty";
    case EMFILE:
    case ENFILE:
      return "zbyt wiele otwartych plików";
    default:
      return std::strerror(code);
  }
}

void SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void CloseFd(int& fd) {
  if (fd >= 0)
    ::close(fd);
  fd = -1;
}

std::string TimeStamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  return fmt::format("{:02}:{:02}:{:02}.{:03}", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

struct TFaultNameRow {
  TFault fault;
  const char* name;
};
constexpr TFaultNameRow kFaultNames[] = {
    {TFault::NoAnswer, "no-answer"},
    {TFault::CorruptChecksum, "corrupt-checksum"},
    {TFault::GarbageBeforeFrame, "garbage"},
    {TFault::GlueAnswers, "glue"},
    {TFault::CloseMidAnswer, "close-mid-answer"},
    {TFault::InvalidStatusByte, "invalid-status"},
    {TFault::HugeAnswer, "huge-answer"},
};

// The two characters before ESC \ replaced by a checksum that does not match.
ByteString CorruptChecksum(const ByteString& packet) {
  if (packet.size() < 6)
    return packet;
  ByteString out = packet;
  std::size_t at = out.size() - 4;
  std::string good = protocol::PacketChecksum(out.substr(2, at - 2));
  std::string bad = good;
  bad[1] = bad[1] == '0' ? '1' : '0';
  out[at] = bad[0];
  out[at + 1] = bad[1];
  return out;
}

// The packet's body grown to about `size` bytes, with a correct checksum.
ByteString HugeAnswer(const ByteString& packet, std::size_t size) {
  ByteString body = protocol::StripFrame(packet);
  bool hadChecksum = body.size() >= 2 && protocol::AnyCaseHexDigit(body[body.size() - 2]) >= 0 &&
                     protocol::AnyCaseHexDigit(body.back()) >= 0 &&
                     protocol::HasValidChecksum(body);
  if (hadChecksum)
    body.resize(body.size() - 2);
  std::string filler;
  filler.reserve(size);
  while (filler.size() < size)
    filler += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[filler.size() % 36];
  return protocol::BuildPacket(body + filler, protocol::kSendNormal);
}

}  // namespace

const char* FaultName(TFault fault) {
  for (const auto& row : kFaultNames)
    if (row.fault == fault)
      return row.name;
  return "?";
}

std::optional<TFault> FaultFromName(const std::string& name) {
  for (const auto& row : kFaultNames)
    if (name == row.name)
      return row.fault;
  return std::nullopt;
}

namespace {

// The temporary files of `path` are named "<name>.tmp-<pid>-<random>" in its
// folder, so that a crashed run's leftovers are known by their dead process.
std::string TemporaryPrefix(const std::filesystem::path& path) {
  return path.filename().string() + ".tmp-";
}

[[noreturn]] void CannotWrite(const std::filesystem::path& path, int error) {
  throw EEmulatorError("Nie można zapisać pliku " + path.string() + ": " + SystemError(error) +
                       ".");
}

void SyncFolder(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void WriteTextFileAtomically(const std::filesystem::path& path, const std::string& text) {
  std::string name = (path.has_parent_path() ? path.parent_path() / TemporaryPrefix(path)
                                             : std::filesystem::path(TemporaryPrefix(path)))
                         .string() +
                     std::to_string(::getpid()) + "-XXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd < 0)
    CannotWrite(path, errno);
  bool ok = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(name.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(name.c_str());
    CannotWrite(path, error);
  }
  SyncFolder(path);
}

void RemoveStaleTemporaries(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const std::string prefix = TemporaryPrefix(path);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    bool stale = name == path.filename().string() + ".tmp";  // the fixed name of older versions
    if (name.rfind(prefix, 0) == 0) {
      // The process that wrote it: stale once that process is gone.
      const std::string rest = name.substr(prefix.size());
      const std::size_t digits = rest.find_first_not_of("0123456789");
      const std::string pid = rest.substr(0, digits);
      if (!pid.empty() && pid.size() < 10) {
        const pid_t owner = static_cast<pid_t>(std::stol(pid));
        stale = owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH;
      }
    }
    if (stale && entry.is_regular_file(ec))
      std::filesystem::remove(entry.path(), ec);
  }
}

// ------------------------------------------------------------------ implementation

// One stretch of bytes to send, with its timing and an optional cut.
struct TSegment {
  ByteString bytes;
  std::size_t sent = 0;
  Clock::time_point due;
  std::chrono::nanoseconds interval{0};  // between bytes; 0: all at once
  std::optional<Clock::time_point> start;
  long closeAfter = -1;  // close the endpoint after this many bytes
};

// One side the printer talks to: the TCP client or the pty.
struct TEndpoint {
  int fd = -1;
  std::deque<TSegment> out;
  Clock::time_point lineFree{};  // when the line has sent everything queued
  // A pty is closed once its reader has taken the bytes already sent (a
  // hang-up would throw them away), or at this time at the latest.
  std::optional<Clock::time_point> closeAt;
  // Bytes read and not yet fed to the printer: they wait while the answers
  // already queued are not being taken, as in a printer's input buffer.
  ByteString pendingIn;

  // What the answers waiting to be sent hold, their bookkeeping included.
  std::size_t Queued() const {
    std::size_t n = 0;
    for (const auto& seg : out)
      n += seg.bytes.size() - seg.sent + sizeof(TSegment);
    return n;
  }
  void Clear() {
    out = {};
    pendingIn = {};
  }
};

// A client that sends and does not read its answers: at most this much of its
// answers waits in the emulator; beyond it the emulator reads no more from it.
constexpr std::size_t kMaxQueuedAnswers = 64 * 1024;
// The bytes fed to the printer at once, so a stretch of commands cannot queue
// much more than kMaxQueuedAnswers.
constexpr std::size_t kFeedPiece = 256;
// The receive buffer of a TCP client's socket.
constexpr int kSocketBuffer = 256 * 1024;

enum class TSource { None, Tcp, Pty };

namespace {

// The rate a pseudo-terminal's far side set, in bit/s (0 when unknown).
int PtyRate(int fd) {
  termios t{};
  if (fd < 0 || tcgetattr(fd, &t) != 0)
    return 0;
  static const std::pair<speed_t, int> kRates[] = {
      {B1200, 1200},     {B2400, 2400},     {B4800, 4800},    {B9600, 9600},
      {B19200, 19200},   {B38400, 38400},   {B57600, 57600},  {B115200, 115200},
      {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
  const speed_t speed = cfgetospeed(&t);
  for (const auto& [code, rate] : kRates)
    if (code == speed)
      return rate;
  return 0;
}

}  // namespace

struct TEmulatorServer::TImpl {
  int wake[2] = {-1, -1};
  int listenFd = -1;
  int boundPort = 0;
  TEndpoint client;
  TEndpoint pty;
  int ptySlave = -1;  // kept open so the master never reads EIO between clients
  std::string ptyPath;
  std::atomic<bool> stop{false};
  bool running = false;
  std::map<TFault, int> faults;
  ByteString glued;
  TSource lastSource = TSource::None;
  int answerDelayMs = 0;
  int byteDelayUs = 0;
  int lineRate = 0;
  // Files: the state revision and text last saved, the roll's append
  // descriptor and the documents printed and not yet appended.
  std::uint64_t savedRevision = 0;
  std::string savedState;
  int rollFd = -1;
  bool rollHasRecords = false;
  std::vector<TPrintedDocument> unrolled;
  TCashRegisterLine cashRegister;

  void Wake() {
    char c = 1;
    [[maybe_unused]] auto n = ::write(wake[1], &c, 1);
  }
  bool Take(TFault f) {
    auto it = faults.find(f);
    if (it == faults.end() || it->second == 0)
      return false;
    if (it->second > 0)
      --it->second;
    return true;
  }
};

TEmulatorServer::TEmulatorServer(TEmulatorOptions options)
    : options_(std::move(options)), model_(options_.now), impl_(std::make_unique<TImpl>()) {
  impl_->answerDelayMs = options_.answerDelayMs;
  impl_->byteDelayUs = options_.byteDelayUs;
  impl_->lineRate = options_.lineRate;
  model_.SetFamily(options_.family);
}

TEmulatorServer::~TEmulatorServer() {
  try {
    Stop();
  } catch (...) {
  }
}

namespace {

void OpenPty(int& master, int& slave, std::string& path) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0)
    throw EEmulatorError("Nie można utworzyć pseudoterminala: " + SystemError(errno));
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    int e = errno;
    CloseFd(master);
    throw EEmulatorError("Nie można utworzyć pseudoterminala: " + SystemError(e));
  }
  char name[256];
  if (ptsname_r(master, name, sizeof name) != 0) {
    int e = errno;
    CloseFd(master);
    throw EEmulatorError("Nie można utworzyć pseudoterminala: " + SystemError(e));
  }
  path = name;
  slave = ::open(name, O_RDWR | O_NOCTTY);
  if (slave >= 0) {
    // Raw line: no echo of our answers back to us, no CR/LF translation.
    termios tio{};
    if (tcgetattr(slave, &tio) == 0) {
      cfmakeraw(&tio);
      cfsetispeed(&tio, B115200);
      cfsetospeed(&tio, B115200);
      tcsetattr(slave, TCSANOW, &tio);
    }
  }
  SetNonBlocking(master);
}

// A link this program makes points at a pseudo-terminal's device; such a
// link (also one left behind by a run that was killed) may be replaced.
bool IsPtyLink(const std::filesystem::path& link) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(link, ec)))
    return false;
  const std::string target = std::filesystem::read_symlink(link, ec).string();
  return !ec && target.rfind("/dev/pts/", 0) == 0;
}

void MakeLink(const std::filesystem::path& link, const std::string& target) {
  if (link.empty())
    return;
  std::error_code ec;
  auto status = std::filesystem::symlink_status(link, ec);
  if (std::filesystem::exists(status) || std::filesystem::is_symlink(status)) {
    // Anything else at that path belongs to someone else: it stays as it is.
    if (!IsPtyLink(link))
      throw EEmulatorError(
          "Ścieżka " + link.string() +
          " już istnieje i nie jest dowiązaniem do pseudoterminala; wybierz inną.");
    std::filesystem::remove(link, ec);
  }
  if (::symlink(target.c_str(), link.c_str()) != 0)
    throw EEmulatorError("Nie można utworzyć dowiązania " + link.string() + ": " +
                         SystemError(errno));
}

// Opens the roll file for appending. An existing file must be a roll (a
// record stream of wide paper); a record that a crash left half written at
// its end is cut off, so what follows is read in step.
int OpenRoll(const std::filesystem::path& path, bool& hasRecords,
             const std::function<void(const std::string&)>& note) {
  std::error_code ec;
  std::vector<std::uint8_t> bytes;
  if (std::filesystem::exists(path, ec)) {
    try {
      bytes = rendering::ReadWholeFile(path);
    } catch (const std::exception& e) {
      throw EEmulatorError(e.what());
    }
  }
  std::size_t whole = 0;
  if (!bytes.empty()) {
    rendering::TRecordReader reader(bytes, rendering::kWideBodyLength);
    rendering::TRecord record;
    while (reader.Next(record)) {
      if (record.index == 0 &&
          (!record.Has(rendering::lfWidePaper) || record.columns != kRollColumns ||
           reader.BodyLength() != rendering::kWideBodyLength))
        break;
      if (record.kind == rendering::BodyKind::kQRCode) {
        try {
          const auto qr = reader.ReadQRCode(record);
          if (static_cast<long long>(qr.data.size()) < qr.totalLength)
            break;
        } catch (const rendering::ERenderingError&) {
          break;
        }
      }
      whole = reader.Position();
    }
    if (whole == 0)
      throw EEmulatorError("Plik " + path.string() +
                           " nie jest rolką papieru emulatora; wybierz inny plik rolki.");
    if (whole < bytes.size()) {
      if (::truncate(path.c_str(), static_cast<off_t>(whole)) != 0)
        throw EEmulatorError("Nie można naprawić rolki " + path.string() + ": " +
                             SystemError(errno) + ".");
      note("rolka " + path.string() + ": odcięto " + std::to_string(bytes.size() - whole) +
           " bajtów niepełnego zapisu");
    }
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    throw EEmulatorError("Nie można otworzyć rolki " + path.string() + ": " + SystemError(errno) +
                         ".");
  hasRecords = whole > 0;
  return fd;
}

}  // namespace

void TEmulatorServer::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  TImpl& s = *impl_;
  if (s.running)
    return;
  if (!options_.tcp && !options_.pty)
    throw EEmulatorError("Nie wybrano ani portu TCP, ani pseudoterminala.");
  if (!options_.stateFile.empty() && std::filesystem::exists(options_.stateFile)) {
    std::ifstream in(options_.stateFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in)
      throw EEmulatorError("Nie można odczytać pliku stanu " + options_.stateFile.string() + ".");
    try {
      model_.LoadStateJson(text.str());
    } catch (const std::exception& e) {
      throw EEmulatorError(std::string(e.what()) + " (" + options_.stateFile.string() + ")");
    }
  }
  if (!options_.stateFile.empty()) {
    RemoveStaleTemporaries(options_.stateFile);
    s.savedState = model_.SaveStateJson();
  }
  // The protocol the line is set to wins over what a state file says.
  if (options_.lineProtocol == TLineProtocol::Xml)
    model_.MutableState().config[5] = "2";
  else if (options_.lineProtocol == TLineProtocol::Halvern ||
           options_.lineProtocol == TLineProtocol::CashRegister)
    model_.MutableState().config[5] = "1";
  s.savedRevision = model_.StateRevision();
  if (!options_.rollFile.empty() || options_.printed) {
    // Documents go to the roll file after the state that counted them is saved.
    model_.OnPrinted([this](const TPrintedDocument& doc) {
      if (!options_.rollFile.empty())
        impl_->unrolled.push_back(doc);
      if (options_.printed)
        options_.printed(doc);
    });
  }
  model_.OnFault([this](const std::string& line) { Complain(line); });
  if (pipe(s.wake) != 0)
    throw EEmulatorError("Nie można utworzyć potoku: " + SystemError(errno));
  SetNonBlocking(s.wake[0]);
  SetNonBlocking(s.wake[1]);
  auto cleanup = [&s] {
    CloseFd(s.wake[0]);
    CloseFd(s.wake[1]);
    CloseFd(s.listenFd);
    CloseFd(s.pty.fd);
    CloseFd(s.ptySlave);
    CloseFd(s.rollFd);
  };
  try {
    if (options_.tcp) {
      if (options_.tcpPort < 0 || options_.tcpPort > 65535)
        throw EEmulatorError("Nieprawidłowy numer portu TCP: " + std::to_string(options_.tcpPort) +
                             ".");
      addrinfo hints{};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_STREAM;
      hints.ai_flags = AI_PASSIVE;
      addrinfo* found = nullptr;
      std::string host = options_.tcpAddress.empty() || options_.tcpAddress == "*"
                             ? "0.0.0.0"
                             : options_.tcpAddress;
      if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        throw EEmulatorError("Nieprawidłowy adres do nasłuchiwania: " + options_.tcpAddress + ".");
      sockaddr_in addr = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
      freeaddrinfo(found);
      addr.sin_port = htons(static_cast<uint16_t>(options_.tcpPort));
      s.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (s.listenFd < 0)
        throw EEmulatorError("Nie można utworzyć gniazda: " + SystemError(errno));
      int one = 1;
      setsockopt(s.listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      // A printer's input buffer, not the megabytes the system would grant
      // (the connections inherit it).
      int buffer = kSocketBuffer;
      setsockopt(s.listenFd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
      if (::bind(s.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        int e = errno;
        std::string where = host + ":" + std::to_string(options_.tcpPort);
        if (e == EADDRINUSE)
          throw EEmulatorError("Port " + where + " jest zajęty przez inny program.");
        throw EEmulatorError("Nie można nasłuchiwać na " + where + ": " + SystemError(e));
      }
      if (::listen(s.listenFd, 4) != 0)
        throw EEmulatorError("Nie można nasłuchiwać: " + SystemError(errno));
      sockaddr_in bound{};
      socklen_t len = sizeof bound;
      getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&bound), &len);
      s.boundPort = ntohs(bound.sin_port);
      SetNonBlocking(s.listenFd);
    }
    if (options_.pty) {
      OpenPty(s.pty.fd, s.ptySlave, s.ptyPath);
      MakeLink(options_.ptyLink, s.ptyPath);
    }
    if (!options_.rollFile.empty()) {
      RemoveStaleTemporaries(options_.rollFile);
      s.rollFd = OpenRoll(options_.rollFile, s.rollHasRecords,
                          [this](const std::string& note) { Complain(note); });
    }
  } catch (...) {
    cleanup();
    throw;
  }
  // A client that goes away mid-write must not kill the process.
  signal(SIGPIPE, SIG_IGN);
  s.stop = false;
  model_.TakeDisplayChanges();
  s.running = true;
  thread_ = std::thread([this] { Loop(); });
}

void TEmulatorServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!impl_->running)
      return;
    impl_->stop = true;
    impl_->Wake();
  }
  if (thread_.joinable())
    thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  TImpl& s = *impl_;
  CloseFd(s.client.fd);
  CloseFd(s.listenFd);
  CloseFd(s.pty.fd);
  CloseFd(s.ptySlave);
  CloseFd(s.wake[0]);
  CloseFd(s.wake[1]);
  s.running = false;
  if (!options_.ptyLink.empty()) {
    // Only our own link goes: whatever else took the path since stays.
    std::error_code ec;
    if (IsPtyLink(options_.ptyLink) &&
        std::filesystem::read_symlink(options_.ptyLink, ec).string() == s.ptyPath)
      std::filesystem::remove(options_.ptyLink, ec);
  }
  Persist();
  CloseFd(s.rollFd);
  if (!options_.stateFile.empty())
    WriteTextFileAtomically(options_.stateFile, model_.SaveStateJson());
}

void TEmulatorServer::Complain(const std::string& line) {
  std::cerr << "kestra-emu: " << line << std::endl;
  if (options_.log)
    options_.log(TimeStamp() + " !! " + line);
}

void TEmulatorServer::Persist() {
  TImpl& s = *impl_;
  if (model_.StateRevision() != s.savedRevision) {
    s.savedRevision = model_.StateRevision();
    if (!options_.stateFile.empty()) {
      std::string json = model_.SaveStateJson();
      if (json != s.savedState) {
        try {
          WriteTextFileAtomically(options_.stateFile, json);
          s.savedState = std::move(json);
        } catch (const std::exception& e) {
          Complain(e.what());
        }
      }
    }
  }
  if (s.unrolled.empty())
    return;
  std::vector<TPrintedDocument> documents;
  documents.swap(s.unrolled);
  if (s.rollFd < 0)
    return;
  bool ok = true;
  for (const auto& doc : documents) {
    const auto bytes = DocumentToRecordStream(doc, !s.rollHasRecords);
    ok = ok && WriteAll(s.rollFd, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    s.rollHasRecords = s.rollHasRecords || ok;
  }
  if (!ok || ::fdatasync(s.rollFd) != 0)
    Complain("Nie można dopisać do rolki " + options_.rollFile.string() + ": " +
             SystemError(errno) + ".");
}

bool TEmulatorServer::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impl_->running;
}

int TEmulatorServer::TcpPort() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impl_->boundPort;
}

std::string TEmulatorServer::PtyPath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impl_->ptyPath;
}

void TEmulatorServer::InjectFault(TFault fault, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  impl_->faults[fault] = count;
}

void TEmulatorServer::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  impl_->faults.clear();
  impl_->glued.clear();
}

void TEmulatorServer::SetAnswerDelay(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  impl_->answerDelayMs = ms;
}

void TEmulatorServer::SetByteDelay(int us) {
  std::lock_guard<std::mutex> lock(mutex_);
  impl_->byteDelayUs = us;
}

void TEmulatorServer::SetLineRate(int bitsPerSecond) {
  std::lock_guard<std::mutex> lock(mutex_);
  impl_->lineRate = bitsPerSecond;
}

void TEmulatorServer::SetPaperOut(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetPaperOut(on);
}

void TEmulatorServer::SetMechanismError(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetMechanismError(on);
}

void TEmulatorServer::ForceErrorOnNextCommand(int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.ForceErrorOnNextCommand(code);
}

std::size_t TEmulatorServer::QueuedBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const TImpl& s = *impl_;
  return s.client.Queued() + s.client.pendingIn.size() + s.pty.Queued() + s.pty.pendingIn.size();
}

std::vector<std::string> TEmulatorServer::DisplayRows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.DisplayRows();
}

void TEmulatorServer::ModelTouched() {
  model_.MarkChanged();
  model_.RefreshDisplay();
  if (impl_->running)
    impl_->Wake();
}

TPrinterState TEmulatorServer::State() {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.State();
}

std::string TEmulatorServer::CashRegisterConfiguration() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impl_->cashRegister.Configuration();
}

const char* LineProtocolName(TLineProtocol protocol) {
  switch (protocol) {
    case TLineProtocol::Any:
      return "any";
    case TLineProtocol::Halvern:
      return "halvern";
    case TLineProtocol::CashRegister:
      return "cash-register";
    case TLineProtocol::Xml:
      return "xml";
  }
  return "any";
}

std::optional<TLineProtocol> LineProtocolFromName(const std::string& name) {
  for (auto p : {TLineProtocol::Any, TLineProtocol::Halvern, TLineProtocol::CashRegister,
                 TLineProtocol::Xml})
    if (name == LineProtocolName(p))
      return p;
  return std::nullopt;
}

std::vector<TPrintedDocument> TEmulatorServer::Roll() {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_.Roll();
}

void TEmulatorServer::SaveRoll(const std::filesystem::path& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  kestra::emulator::SaveRoll(model_.Roll(), path);
}

void TEmulatorServer::SaveState(const std::filesystem::path& path) {
  std::string json;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    json = model_.SaveStateJson();
  }
  WriteTextFileAtomically(path, json);
}

// ------------------------------------------------------------------ the thread

void TEmulatorServer::Loop() {
  TImpl& s = *impl_;
  auto log = [this](const std::string& arrow, const ByteString& bytes,
                    const std::string& note = {}) {
    if (!options_.log)
      return;
    std::string text = protocol::ToNotation(bytes, protocol::NotationTable::Short);
    if (text.size() > 2000)
      text = text.substr(0, 1000) + " ... (" + std::to_string(bytes.size()) + " bajtów)";
    options_.log(TimeStamp() + " " + arrow + " " + text + note);
  };

  // Shapes one answer by the faults in force and queues it on `ep`.
  auto queue = [&](TEndpoint& ep, const TAnswer& answer) {
    ByteString bytes = answer.bytes;
    std::string note;
    long closeAfter = -1;
    if (s.Take(TFault::NoAnswer)) {
      log("<-", bytes, "  [pominięta: no-answer]");
      return;
    }
    if (answer.kind == TAnswer::Kind::StatusByte && s.Take(TFault::InvalidStatusByte)) {
      bytes[0] = static_cast<char>(static_cast<unsigned char>(bytes[0]) | 0x80);
      note += " [invalid-status]";
    }
    if (answer.kind == TAnswer::Kind::Packet) {
      if (s.Take(TFault::HugeAnswer)) {
        bytes = HugeAnswer(bytes, options_.hugeAnswerSize);
        note += " [huge-answer]";
      }
      if (s.Take(TFault::CorruptChecksum)) {
        bytes = CorruptChecksum(bytes);
        note += " [corrupt-checksum]";
      }
      if (s.Take(TFault::GarbageBeforeFrame)) {
        bytes = options_.garbage + bytes;
        note += " [garbage]";
      }
    }
    if (s.Take(TFault::GlueAnswers)) {
      s.glued += bytes;
      log("<-", bytes, "  [wstrzymana: glue]");
      return;
    }
    if (!s.glued.empty()) {
      bytes = s.glued + bytes;
      s.glued.clear();
      note += " [glue]";
    }
    if (s.Take(TFault::CloseMidAnswer)) {
      closeAfter = static_cast<long>(std::max<std::size_t>(1, bytes.size() / 2));
      note += " [close-mid-answer]";
    }
    log("<-", bytes, note);
    TSegment seg;
    seg.bytes = std::move(bytes);
    seg.due = Clock::now() + std::chrono::milliseconds(s.answerDelayMs);
    std::chrono::nanoseconds interval{0};
    if (s.byteDelayUs > 0)
      interval = std::chrono::microseconds(s.byteDelayUs);
    if (s.lineRate > 0)
      interval = std::max(interval, std::chrono::nanoseconds(10'000'000'000LL / s.lineRate));
    seg.interval = interval;
    seg.closeAfter = closeAfter;
    ep.out.push_back(std::move(seg));
  };

  auto closeEndpoint = [&](TEndpoint& ep) {
    ep.Clear();  // what a client left behind goes with it
    model_.ResetInput();
    s.cashRegister.Reset();
    if (&ep == &s.client) {
      CloseFd(s.client.fd);
      return;
    }
    // The pty is torn down and a new one made, as when a device is unplugged.
    CloseFd(s.pty.fd);
    CloseFd(s.ptySlave);
    try {
      OpenPty(s.pty.fd, s.ptySlave, s.ptyPath);
      MakeLink(options_.ptyLink, s.ptyPath);
      if (options_.log)
        options_.log(TimeStamp() + " -- nowy pseudoterminal " + s.ptyPath);
    } catch (const std::exception& e) {
      if (options_.log)
        options_.log(TimeStamp() + " !! " + e.what());
    }
  };

  // Bytes read from `ep`: logged, and kept for the printer to take.
  auto take = [&](TEndpoint& ep, const char* data, std::size_t n) {
    ByteString bytes(data, n);
    // One log line per packet (and per lone status byte), however the bytes came in.
    ByteString piece;
    for (char b : bytes) {
      bool lone = (b == protocol::ctl::ENQ || b == protocol::ctl::DLE) &&
                  (piece.empty() || piece.ends_with("\x1b\\"));
      if (lone) {
        if (!piece.empty())
          log("->", piece);
        piece.clear();
        log("->", ByteString(1, b));
        continue;
      }
      piece += b;
      if (piece.ends_with("\x1b\\")) {
        log("->", piece);
        piece.clear();
      }
    }
    if (!piece.empty())
      log("->", piece);
    ep.pendingIn += bytes;
  };

  // Feeds the printer what waits from `ep`, piece by piece, as long as the
  // answers queued for it stay within kMaxQueuedAnswers.
  auto process = [&](TEndpoint& ep, TSource source) {
    if (options_.lineSpeed > 0 && source == TSource::Pty &&
        PtyRate(s.ptySlave) != options_.lineSpeed) {
      ep.pendingIn.clear();  // garbled at the wrong rate
      return;
    }
    if (options_.lineProtocol == TLineProtocol::CashRegister && s.cashRegister.SpeaksTango()) {
      const ByteString answer = s.cashRegister.Feed(ep.pendingIn);
      ep.pendingIn.clear();
      if (!answer.empty())
        queue(ep, {TAnswer::Kind::Xml, answer});
      return;
    }
    if (options_.lineProtocol == TLineProtocol::Xml && model_.XmlProtocol()) {
      // Set to XML, the printer leaves lone status bytes unanswered.
      std::erase_if(ep.pendingIn,
                    [](char b) { return b == protocol::ctl::DLE || b == protocol::ctl::ENQ; });
    }
    while (!ep.pendingIn.empty() && ep.fd >= 0 && ep.Queued() < kMaxQueuedAnswers) {
      const std::size_t n = std::min(kFeedPiece, ep.pendingIn.size());
      if (source != s.lastSource)
        model_.ResetInput();
      s.lastSource = source;
      for (const auto& answer : model_.Feed(std::string_view(ep.pendingIn).substr(0, n)))
        queue(ep, answer);
      ep.pendingIn.erase(0, n);
    }
    if (ep.pendingIn.empty() && ep.pendingIn.capacity() > kFeedPiece)
      ByteString().swap(ep.pendingIn);
  };

  // Writes what is due; returns the time of the next due byte, if any.
  auto pump = [&](TEndpoint& ep) -> std::optional<Clock::time_point> {
    if (ep.closeAt) {
      int unread = 0;
      if (s.ptySlave < 0 || ioctl(s.ptySlave, FIONREAD, &unread) != 0)
        unread = 0;
      auto now = Clock::now();
      if (unread > 0 && now < *ep.closeAt)
        return now + std::chrono::milliseconds(2);
      ep.closeAt.reset();
      closeEndpoint(ep);
      return std::nullopt;
    }
    while (ep.fd >= 0 && !ep.out.empty()) {
      TSegment& seg = ep.out.front();
      auto now = Clock::now();
      if (!seg.start) {
        if (now < seg.due)
          return seg.due;
        seg.start = std::max(seg.due, ep.lineFree);
        if (*seg.start > now)
          return *seg.start;
      }
      std::size_t allowed = seg.bytes.size();
      if (seg.interval.count() > 0) {
        auto elapsed = now - *seg.start;
        allowed = std::min<std::size_t>(seg.bytes.size(),
                                        static_cast<std::size_t>(elapsed / seg.interval) + 1);
      }
      if (seg.closeAfter >= 0)
        allowed = std::min<std::size_t>(allowed, seg.closeAfter);
      if (allowed > seg.sent) {
        ssize_t w = ::write(ep.fd, seg.bytes.data() + seg.sent, allowed - seg.sent);
        if (w < 0) {
          if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return std::nullopt;
          closeEndpoint(ep);
          return std::nullopt;
        }
        seg.sent += static_cast<std::size_t>(w);
      }
      if (seg.closeAfter >= 0 && seg.sent >= static_cast<std::size_t>(seg.closeAfter)) {
        if (&ep == &s.pty) {
          ep.out.clear();
          ep.closeAt = now + std::chrono::seconds(1);
          return now + std::chrono::milliseconds(2);
        }
        closeEndpoint(ep);
        return std::nullopt;
      }
      if (seg.sent >= seg.bytes.size()) {
        ep.lineFree = seg.interval.count() > 0
                          ? *seg.start + seg.interval * static_cast<long>(seg.bytes.size())
                          : now;
        ep.out.pop_front();
        continue;
      }
      if (seg.sent < allowed)
        return std::nullopt;  // the device is full: wait for POLLOUT
      return *seg.start + seg.interval * static_cast<long>(seg.sent);
    }
    return std::nullopt;
  };

  char buf[65536];
  while (!s.stop) {
    std::optional<Clock::time_point> next;
    bool clientWantsOut = false, ptyWantsOut = false;
    std::vector<std::vector<std::string>> displayChanges;
    std::vector<std::string> customerChanges;
    bool clientWantsIn = false, ptyWantsIn = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      process(s.client, TSource::Tcp);
      process(s.pty, TSource::Pty);
      Persist();
      // Each state in turn: a refusal followed at once by another command's
      // message must still reach the watcher.
      displayChanges = model_.TakeDisplayChanges();
      customerChanges = model_.TakeCustomerDisplayChanges();
      for (TEndpoint* ep : {&s.client, &s.pty}) {
        auto due = pump(*ep);
        if (due && (!next || *due < *next))
          next = due;
        bool blocked = ep->fd >= 0 && !ep->out.empty() && !due;
        // A client whose answers are not taken is not read from, as a
        // printer's buffer stops taking bytes: it cannot grow the emulator.
        bool reading = ep->pendingIn.empty() && ep->Queued() < kMaxQueuedAnswers;
        (ep == &s.client ? clientWantsOut : ptyWantsOut) = blocked;
        (ep == &s.client ? clientWantsIn : ptyWantsIn) = reading;
      }
    }
    // Outside the lock, so that the hook may ask the server anything.
    if (options_.displayChanged)
      for (const auto& rows : displayChanges)
        options_.displayChanged(rows);
    if (options_.customerDisplayChanged)
      for (const auto& state : customerChanges)
        options_.customerDisplayChanged(state);
    pollfd fds[4];
    int n = 0;
    fds[n++] = {s.wake[0], POLLIN, 0};
    int listenAt = -1, clientAt = -1, ptyAt = -1;
    if (s.listenFd >= 0) {
      listenAt = n;
      fds[n++] = {s.listenFd, POLLIN, 0};
    }
    if (s.client.fd >= 0) {
      clientAt = n;
      fds[n++] = {s.client.fd,
                  static_cast<short>((clientWantsIn ? POLLIN : 0) | (clientWantsOut ? POLLOUT : 0)),
                  0};
    }
    if (s.pty.fd >= 0) {
      ptyAt = n;
      fds[n++] = {s.pty.fd,
                  static_cast<short>((ptyWantsIn ? POLLIN : 0) | (ptyWantsOut ? POLLOUT : 0)), 0};
    }
    timespec ts{0, 200'000'000};
    if (next) {
      auto wait = std::max(Clock::duration::zero(), *next - Clock::now());
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
      ts.tv_sec = ns / 1'000'000'000;
      ts.tv_nsec = ns % 1'000'000'000;
    }
    int ready = ppoll(fds, n, &ts, nullptr);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    if (fds[0].revents & POLLIN) {
      while (::read(s.wake[0], buf, sizeof buf) > 0) {
      }
    }
    if (s.stop)
      break;
    std::lock_guard<std::mutex> lock(mutex_);
    if (listenAt >= 0 && (fds[listenAt].revents & POLLIN)) {
      int fd = ::accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        // One printer, one client: a new connection replaces the old one.
        if (s.client.fd >= 0)
          closeEndpoint(s.client);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        s.client.fd = fd;
        s.client.Clear();
        s.client.lineFree = {};
        model_.ResetInput();
        if (options_.log)
          options_.log(TimeStamp() + " -- połączenie TCP");
        clientAt = -1;  // its poll entry belonged to the old socket
      }
    }
    if (clientAt >= 0 && s.client.fd >= 0 &&
        (fds[clientAt].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t r = ::read(s.client.fd, buf, sizeof buf);
      if (r > 0) {
        take(s.client, buf, static_cast<std::size_t>(r));
        process(s.client, TSource::Tcp);
      } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        if (options_.log)
          options_.log(TimeStamp() + " -- rozłączenie TCP");
        closeEndpoint(s.client);
      }
    }
    if (ptyAt >= 0 && s.pty.fd >= 0 && (fds[ptyAt].revents & POLLIN)) {
      ssize_t r = ::read(s.pty.fd, buf, sizeof buf);
      if (r > 0) {
        take(s.pty, buf, static_cast<std::size_t>(r));
        process(s.pty, TSource::Pty);
      }
    }
    Persist();
  }
}

}  // namespace kestra::emulator
