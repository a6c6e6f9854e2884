// Copyright (c) 2026 Kestra workbench developers.
#include "hub/hub_server.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "hub/hub_wire.h"
#include "link/serial_platform.h"

namespace kestra::hub {

namespace {

// Largest single read from a client or a device.
constexpr std::size_t kChunk = 16 * 1024;
// What may wait for one client before it counts as gone: a monitor that
// stops reading must not make the hub hoard the line's traffic.
constexpr std::size_t kMaxClientQueue = 1024 * 1024;
// What may wait for a slow device.
constexpr std::size_t kMaxDeviceQueue = 256 * 1024;
// Compared with every entry in clients, including clients dropped this turn but not yet erased.
constexpr std::size_t kMaxClients = 64;
// Applies to each resolved address separately.
constexpr int kTcpConnectMs = 3000;

std::string ErrorText(int error) {
  return std::strerror(error);
}

// Opens "tcp:HOST:PORT" without blocking longer than kTcpConnectMs.
int OpenTcp(const std::string& spec, std::string& error) {
  const std::string rest = spec.substr(4);
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size()) {
    error = "oczekiwano tcp:HOST:PORT";
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string host = rest.substr(0, colon);
  const std::string port = rest.substr(colon + 1);
  if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    error = ::gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  // Stops at the first address that connects; otherwise `error` keeps the last failure's text.
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      continue;
    }
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
      error = ErrorText(errno);
      ::close(fd);
      fd = -1;
      continue;
    }
    pollfd p{fd, POLLOUT, 0};
    int soError = 0;
    socklen_t length = sizeof soError;
    if (::poll(&p, 1, kTcpConnectMs) != 1 ||
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0 || soError != 0) {
      error = soError != 0 ? ErrorText(soError) : "przekroczony czas połączenia";
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

// Opened non-blocking, so reads and writes in the poll loop never stall. O_NOCTTY keeps a terminal
// device from becoming the hub's controlling terminal. A speed of zero or less means 9600.
int OpenSerial(const std::string& path, long speed, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = ErrorText(errno);
    return -1;
  }
  // A file or a socket standing in for a line has no line settings to make.
  if (::isatty(fd))
    link::SetRawLine(fd, static_cast<std::uint32_t>(speed > 0 ? speed : 9600));
  return fd;
}

}  // namespace

// Apart from construction, destruction and SetTrafficObserver, Run's thread alone touches this
// state; Stop only writes to the wake pipe.
struct THubServer::TImpl {
  // `channel` is an index into channels, set with `linked` and `master` by a successful connect;
  // `out` holds encoded frames not yet sent.
  struct TClient {
    int fd = -1;
    TFrameReader reader;
    std::string out;
    bool linked = false;
    bool master = false;
    std::size_t channel = 0;
    std::string linkName;
    bool closing = false;  // answers what it must, then goes
  };
  // fd is -1 while the device is closed. `master` points at an entry of clients and is cleared by
  // Drop.
  struct TChannel {
    THubChannelSettings settings;
    int fd = -1;
    std::string out;
    TClient* master = nullptr;
    link::ILinkObserver* observer = nullptr;
  };

  std::vector<TChannel> channels;
  std::vector<std::unique_ptr<TClient>> clients;
  std::filesystem::path socket;
  std::function<void(const std::string&)> log;
  int listenFd = -1;
  // Self-pipe: Stop writes to the write end, and Run polls the read end to learn it must return.
  int wake[2] = {-1, -1};

  void Log(const std::string& line) {
    if (log) {
      log(line);
    } else {
      std::cerr << line << '\n';
    }
  }

  // Names a client by its link name once a connect has given one, otherwise by its fd.
  std::string Who(const TClient& c) const {
    return c.linkName.empty() ? fmt::format("klient {}", c.fd) : "\"" + c.linkName + "\"";
  }

  // Frames collect in `out` until FlushClient sends them. A client whose backlog would pass
  // kMaxClientQueue is dropped instead of being buffered without limit; after that its fd is -1,
  // so further calls return at once.
  void Queue(TClient& c, char type, const std::string& payload) {
    if (c.fd < 0) {
      return;
    }
    if (c.out.size() + payload.size() + 5 > kMaxClientQueue) {
      Log(fmt::format("{} nie odbiera danych; połączenie zamknięte", Who(c)));
      Drop(c);
      return;
    }
    c.out += EncodeFrame(type, payload);
  }

  // Logs and queues the refusal; whether the client stays is up to the caller.
  void Refuse(TClient& c, const std::string& message) {
    Log(fmt::format("{}: {}", Who(c), message));
    Queue(c, kRefused, message);
  }

  // A malformed request ends that client's session, and only that one.
  void Reject(TClient& c, const std::string& why) {
    Refuse(c, "Błędne żądanie: " + why + "; połączenie zostanie zamknięte.");
    c.closing = true;
  }

  // Also discards bytes that were queued but not yet written.
  void CloseDevice(TChannel& ch) {
    if (ch.fd >= 0) {
      ::close(ch.fd);
      ch.fd = -1;
    }
    ch.out.clear();
  }

  // Devices open lazily, on the first connect or on a write after a loss; an open device is
  // reused. A "tcp:" prefix selects TCP, anything else a serial path.
  bool OpenDevice(TChannel& ch, std::string& message) {
    if (ch.fd >= 0) {
      return true;
    }
    std::string error;
    const std::string& device = ch.settings.device;
    ch.fd = device.rfind("tcp:", 0) == 0 ? OpenTcp(device, error)
                                         : OpenSerial(device, ch.settings.speed, error);
    if (ch.fd < 0) {
      message = fmt::format("Nie można otworzyć urządzenia {} kanału {} ({}): {}", device,
                            ch.settings.number, ch.settings.name, error);
      return false;
    }
    Log(fmt::format("Kanał {} ({}): otwarto {}", ch.settings.number, ch.settings.name, device));
    return true;
  }

  // An fd of -1 makes a repeat call do nothing. The entry stays in clients until Run erases it, so
  // ch.master has to be cleared here. When no other live client is linked to the channel, the
  // device is closed.
  void Drop(TClient& c) {
    if (c.fd < 0) {
      return;
    }
    ::close(c.fd);
    c.fd = -1;
    c.out.clear();
    if (c.linked) {
      TChannel& ch = channels[c.channel];
      if (ch.master == &c) {
        ch.master = nullptr;
      }
      Log(fmt::format("{} odłączone od kanału {}", Who(c), ch.settings.number));
      c.linked = false;
      const bool anyLeft = std::any_of(clients.begin(), clients.end(), [&](const auto& other) {
        return other->fd >= 0 && other->linked && other->channel == c.channel;
      });
      // The line is given back when nobody uses it.
      if (!anyLeft) {
        CloseDevice(ch);
      }
    }
  }

  // Every refusal here also sets closing, so the client gets its answer and is then dropped. One
  // master per channel is allowed, slaves without limit. The device opens before the client counts
  // as linked, so a device that fails to open leaves nothing to undo. linkName is taken first so
  // refusals name the link.
  void HandleConnect(TClient& c, const std::string& payload) {
    if (c.linked) {
      Reject(c, "połączenie jest już podłączone do kanału");
      return;
    }
    const auto request = DecodeConnect(payload);
    if (!request) {
      Reject(c, "nieprawidłowe żądanie podłączenia");
      return;
    }
    c.linkName = request->linkName;
    const auto it = std::find_if(channels.begin(), channels.end(), [&](const TChannel& ch) {
      return ch.settings.number == request->channel;
    });
    if (it == channels.end()) {
      Refuse(c, fmt::format("Kanał {} nie jest skonfigurowany w kestra-hub.", request->channel));
      c.closing = true;
      return;
    }
    TChannel& ch = *it;
    if (request->master && ch.master) {
      Refuse(c, fmt::format("Kanał {} ({}) ma już połączenie master \"{}\"; drugie połączenie "
                            "master zostało odrzucone.",
                            ch.settings.number, ch.settings.name, ch.master->linkName));
      c.closing = true;
      return;
    }
    std::string message;
    if (!OpenDevice(ch, message)) {
      Refuse(c, message);
      c.closing = true;
      return;
    }
    c.linked = true;
    c.master = request->master;
    // Stores the position, e.g. the third configured channel gets 2 whatever its number.
    c.channel = static_cast<std::size_t>(it - channels.begin());
    if (c.master) {
      ch.master = &c;
    }
    Log(fmt::format("{} podłączone do kanału {} ({}) jako {}", Who(c), ch.settings.number,
                    ch.settings.name, c.master ? "master" : "slave"));
    Queue(c, kAccepted, ch.settings.name);
  }

  // Only a write before connecting ends the session. A slave's write, a device that cannot open,
  // and a full device queue are refused, but the client stays. Example: with 250 KiB queued, a 10
  // KiB payload makes 260 KiB, which is more than 256 KiB, so it is refused.
  void HandleWrite(TClient& c, const std::string& payload) {
    if (!c.linked) {
      Reject(c, "zapis przed podłączeniem do kanału");
      return;
    }
    TChannel& ch = channels[c.channel];
    if (!c.master) {
      Refuse(c, fmt::format("Połączenie \"{}\" jest podłączone do kanału {} jako slave i nie "
                            "może wysyłać danych.",
                            c.linkName, ch.settings.number));
      return;
    }
    std::string message;
    if (!OpenDevice(ch, message)) {
      Refuse(c, message);
      return;
    }
    if (ch.out.size() + payload.size() > kMaxDeviceQueue) {
      Refuse(c, fmt::format("Bufor kanału {} jest pełny; urządzenie nie odbiera danych.",
                            ch.settings.number));
      return;
    }
    ch.out += payload;
    // The writer is told first: it waits for this answer before it starts
    // reading, so it gets back to its read while the device is still busy
    // with the command instead of after it.
    Queue(c, kWritten, {});
    FlushClient(c);
    FlushDevice(ch);
  }

  // One recv per poll event. End of stream or a hard error drops the client, while EAGAIN or EINTR
  // waits for the next turn. Input from a closing client is read and discarded. Frames are handled
  // in arrival order until none is complete, the client is dropped (e.g. by Queue overflow), or it
  // becomes closing.
  void ReadClient(TClient& c) {
    char buffer[kChunk];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      Drop(c);
      return;
    }
    if (n < 0 || c.closing) {
      return;
    }
    // After a bad length the stream cannot be resynchronised, so the session ends.
    if (!c.reader.Feed(buffer, static_cast<std::size_t>(n))) {
      Reject(c, "nieprawidłowa długość ramki");
      return;
    }
    while (c.fd >= 0 && !c.closing) {
      auto frame = c.reader.Next();
      if (!frame) {
        break;
      }
      switch (frame->type) {
        case kConnect:
          HandleConnect(c, frame->payload);
          break;
        case kWrite:
          HandleWrite(c, frame->payload);
          break;
        default:
          Reject(c, fmt::format("nieznany rodzaj ramki 0x{:02X}",
                                static_cast<unsigned char>(frame->type)));
      }
    }
  }

  // Partial sends erase only the bytes that left. A closing client is dropped only once `out` is
  // empty, so its refusal reaches it first.
  void FlushClient(TClient& c) {
    while (c.fd >= 0 && !c.out.empty()) {
      const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0) {
        if (errno != EAGAIN && errno != EINTR) {
          Drop(c);
        }
        return;
      }
      c.out.erase(0, static_cast<std::size_t>(n));
    }
    if (c.fd >= 0 && c.closing && c.out.empty()) {
      Drop(c);
    }
  }

  // Each written piece goes to the observer as Sent, so a recording shows what actually reached
  // the device, not what was queued. A hard write error closes the device through DeviceLost.
  void FlushDevice(TChannel& ch) {
    while (ch.fd >= 0 && !ch.out.empty()) {
      const ssize_t n = ::write(ch.fd, ch.out.data(), ch.out.size());
      if (n < 0) {
        if (errno != EAGAIN && errno != EINTR) {
          DeviceLost(ch, ErrorText(errno));
        }
        return;
      }
      if (ch.observer) {
        ch.observer->OnLinkTraffic(link::TLinkDirection::Sent,
                                   ch.out.substr(0, static_cast<std::size_t>(n)),
                                   link::TLinkEnd::Done);
      }
      ch.out.erase(0, static_cast<std::size_t>(n));
    }
  }

  void DeviceLost(TChannel& ch, const std::string& why) {
    Log(fmt::format("Kanał {} ({}): utracono urządzenie {}: {}", ch.settings.number,
                    ch.settings.name, ch.settings.device, why));
    // The links stay; the next write opens the device again.
    CloseDevice(ch);
  }

  // The master is the program driving the printer: when it falls behind, the
  // line waits for it (the device's own buffers hold back the printer) rather
  // than the hub dropping the one client that matters. Monitors are dropped.
  bool MasterHasRoom(const TChannel& ch) const {
    // Room means one more full kChunk read can still be queued to the master without passing
    // kMaxClientQueue, so a device read never makes Queue drop the master. A channel without a
    // master always has room.
    return !ch.master || ch.master->out.size() + kChunk + 5 <= kMaxClientQueue;
  }

  // Run calls this only while MasterHasRoom holds. End of data or a hard error closes the device.
  // Each read goes to every live, linked, non-closing client of this channel; monitors that fall
  // behind are dropped by Queue. The channel's index comes from its address within channels.
  void ReadDevice(TChannel& ch) {
    char buffer[kChunk];
    const ssize_t n = ::read(ch.fd, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      DeviceLost(ch, n == 0 ? "koniec danych" : ErrorText(errno));
      return;
    }
    if (n < 0) {
      return;
    }
    const std::string data(buffer, static_cast<std::size_t>(n));
    if (ch.observer) {
      ch.observer->OnLinkTraffic(link::TLinkDirection::Received, data, link::TLinkEnd::Done);
    }
    const std::size_t index = static_cast<std::size_t>(&ch - channels.data());
    for (auto& c : clients) {
      if (c->fd >= 0 && c->linked && c->channel == index && !c->closing) {
        Queue(*c, kData, data);
      }
    }
  }

  void Accept() {
    // Accepted sockets are non-blocking like every other fd in the loop.
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      return;
    }
    // A connection over the limit is closed without any answer frame.
    if (clients.size() >= kMaxClients) {
      Log("Zbyt wiele połączeń; nowe połączenie odrzucone");
      ::close(fd);
      return;
    }
    auto c = std::make_unique<TClient>();
    c->fd = fd;
    clients.push_back(std::move(c));
  }
};

// Every channel starts with its device closed. The wake pipe is non-blocking so Stop's write never
// blocks, and failing to create it throws.
THubServer::THubServer(std::vector<THubChannelSettings> channels, std::filesystem::path socket,
                       std::function<void(const std::string&)> log)
    : impl_(std::make_unique<TImpl>()) {
  for (auto& s : channels) {
    impl_->channels.push_back({std::move(s), -1, {}, nullptr, nullptr});
  }
  impl_->socket = std::move(socket);
  impl_->log = std::move(log);
  if (::pipe2(impl_->wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw EHubSettingsError("Nie można utworzyć potoku sterującego: " + ErrorText(errno));
  }
}

THubServer::~THubServer() {
  // The socket file is removed only when Listen succeeded in binding it.
  if (impl_->listenFd >= 0) {
    ::close(impl_->listenFd);
    ::unlink(impl_->socket.c_str());
  }
  // Dropping a channel's last client already closes its device; the loop below closes any device
  // still open.
  for (auto& c : impl_->clients) {
    impl_->Drop(*c);
  }
  for (auto& ch : impl_->channels) {
    impl_->CloseDevice(ch);
  }
  ::close(impl_->wake[0]);
  ::close(impl_->wake[1]);
}

// The folder is checked first. An existing socket file is probed with a connect: an answer means
// another hub is running, no answer means a stale file, which is removed. Any other kind of file
// at the path is refused.
void THubServer::Listen() {
  const std::string path = impl_->socket.string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    throw EHubSettingsError("Ścieżka gniazda kestra-hub jest zbyt długa: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  PrepareSocketFolder(impl_->socket);
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) {
      throw EHubSettingsError("W miejscu gniazda kestra-hub jest inny plik: " + path);
    }
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool alive = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    if (alive) {
      throw EHubSettingsError("kestra-hub już działa na gnieździe " + path);
    }
    // Left by a hub that did not end cleanly.
    ::unlink(path.c_str());
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // umask 0177 makes bind create the socket file owner-only from the start, and chmod 0600
  // confirms it. bindError keeps bind's errno for the message, because the later calls can
  // overwrite errno.
  const mode_t previous = ::umask(0177);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  const int bindError = errno;
  ::umask(previous);
  if (!bound || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    throw EHubSettingsError(fmt::format("Nie można utworzyć gniazda kestra-hub {}: {}", path,
                                        ErrorText(bound ? errno : bindError)));
  }
  impl_->listenFd = fd;
  impl_->Log("kestra-hub nasłuchuje na " + path);
}

void THubServer::Stop() {
  // One byte to a non-blocking pipe; write may be called from a signal handler, and a full pipe
  // just makes it fail.
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(impl_->wake[1], &byte, 1);
}

// The poll set is rebuilt every turn in a fixed order (wake pipe, listener, one entry per channel,
// one per client), and `at` walks the results in the same order. poll ignores a closed device's fd
// of -1. A channel whose master lacks room is not polled for input, so its data waits in the
// device's own buffers.
void THubServer::Run() {
  TImpl& s = *impl_;
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({s.wake[0], POLLIN, 0});
    fds.push_back({s.listenFd, POLLIN, 0});
    for (auto& ch : s.channels) {
      const short in = s.MasterHasRoom(ch) ? POLLIN : 0;
      fds.push_back({ch.fd, static_cast<short>(in | (ch.out.empty() ? 0 : POLLOUT)), 0});
    }
    for (auto& c : s.clients) {
      fds.push_back({c->fd, static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      s.Log("poll: " + ErrorText(errno));
      return;
    }
    // A stop request ends the loop before any other event is handled.
    if (fds[0].revents) {
      return;
    }
    std::size_t at = 2;
    for (auto& ch : s.channels) {
      const pollfd& p = fds[at++];
      // An entry is used only while it still belongs to the same open device.
      if (ch.fd < 0 || p.fd != ch.fd) {
        continue;
      }
      if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && s.MasterHasRoom(ch)) {
        s.ReadDevice(ch);
      }
      if (ch.fd >= 0 && (p.revents & POLLOUT)) {
        s.FlushDevice(ch);
      }
    }
    // Clients accepted below are polled from the next turn on.
    const std::size_t known = s.clients.size();
    for (std::size_t i = 0; i < known; ++i) {
      TImpl::TClient& c = *s.clients[i];
      const pollfd& p = fds[at++];
      // Skips clients dropped earlier this turn, e.g. while device data was being copied to them.
      if (c.fd < 0 || p.fd != c.fd) {
        continue;
      }
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        s.ReadClient(c);
      }
    }
    // Sends pending frames of every client, including replies queued just above.
    for (auto& c : s.clients) {
      s.FlushClient(*c);
    }
    if (fds[1].revents & POLLIN) {
      s.Accept();
    }
    // Dropped clients leave the list only here, so no pointer above dangles.
    std::erase_if(s.clients, [](const auto& c) { return c->fd < 0; });
  }
}

void THubServer::SetTrafficObserver(int channel, link::ILinkObserver* observer) {
  // Matches by channel number; an unknown number changes nothing.
  for (auto& ch : impl_->channels) {
    if (ch.settings.number == channel) {
      ch.observer = observer;
    }
  }
}

}  // namespace kestra::hub
