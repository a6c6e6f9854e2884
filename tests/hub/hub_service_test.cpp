// Copyright (c) 2026 Kestra workbench developers.
// kestra-hub run as a process, sharing the emulator's pseudo-terminal as
// channel 1, with workbench clients, raw sockets and kestra-cli as its clients.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "emulator/emulator_server.h"
#include "hub/hub_client.h"
#include "hub/hub_wire.h"
#include "protocol/packet.h"

namespace kestra::hub {
namespace {

using namespace std::chrono_literals;

// The argument count and array are function statics because QCoreApplication keeps references to
// them for its whole life. The first call creates the application and later calls return the same
// one, so every set-up may call this freely.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "hub_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among static destructors crashes.
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Resolves a built program under KESTRA_BINARY_DIR. With the variable unset the relative path
// lands under the filesystem root, and starting the program fails.
QString Binary(const char* relative) {
  return qEnvironmentVariable("KESTRA_BINARY_DIR") + "/" + relative;
}

// Answers to this request are awaited until the escape-backslash pair arrives, and then searched
// for #X.
const std::string kStatus = protocol::BuildPacket("#s");
// More than a stalled client may have waiting at the hub, with the kernel's buffers.
constexpr std::size_t kHugeAnswer = 3 * 1024 * 1024;

// Waits for `link` to have received something containing `needle`.
std::string WaitFor(link::IVantorCommHubLink& link, const std::string& needle, int ms = 5000) {
  // The data callback only raises a flag under this mutex. All reading happens on the calling
  // thread.
  std::mutex m;
  std::condition_variable cv;
  bool arrived = false;
  link.SetDataArrived([&] {
    std::lock_guard lock(m);
    arrived = true;
    cv.notify_all();
  });
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    std::string chunk;
    // Only the tail that could hold a needle split across two chunks is searched again. With 10
    // bytes gathered and a two-byte needle, the search restarts at 8.
    const std::size_t from = got.size() > needle.size() ? got.size() - needle.size() : 0;
    if (link.ReadAll(chunk)) {
      got += chunk;
    }
    // This is checked before waiting, so data that is already there never costs a wait.
    if (got.find(needle, from) != std::string::npos) {
      break;
    }
    std::unique_lock lock(m);
    // If data arrives between ReadAll and taking the lock, the flag is already set and the wait
    // returns at once, so no arrival is lost. A false result means the deadline passed, and what
    // was gathered so far is returned as it is.
    if (!cv.wait_until(lock, deadline, [&] { return arrived; })) {
      break;
    }
    // Cleared so that the next wait needs a fresh arrival.
    arrived = false;
  }
  // The callback captures the mutex, the condition and the flag by reference, so it is removed
  // before they go out of scope.
  link.SetDataArrived(nullptr);
  return got;
}

// Connects without the hub client so tests can send raw bytes. It returns -1 when nothing listens,
// which StartHub uses to poll for readiness. CLOEXEC keeps the descriptor out of processes started
// later. The zeroed address keeps sun_path terminated, since strncpy copies at most one byte less
// than its size.
int RawConnect(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the hub sends until it closes the connection (or the time is up).
std::string ReadUntilClosed(int fd, int ms = 5000) {
  // When time runs out, the marker "<still open>" is appended. Tests look for it to tell a
  // connection the hub kept open from one it closed.
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // The time left is taken again each round, so the whole call waits at most ms in total,
    // however the data comes in.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
      got += "<still open>";
      return got;
    }
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero means the hub closed its end; an error is taken as closed too.
    if (n <= 0) {
      return got;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

// Each test gets its own emulator and its own config and socket in a fresh temporary folder. It
// also gets its own hub process, started in SetUp and stopped in TearDown.
class HubService : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(dir_.isValid());
    emulator::TEmulatorOptions options;
    options.pty = true;
    options.tcp = true;
    // The size the emulator answers with once the HugeAnswer fault is injected.
    options.hugeAnswerSize = kHugeAnswer;
    emu_ = std::make_unique<emulator::TEmulatorServer>(options);
    emu_->Start();
    socket_ = dir_.filePath("hub.sock").toStdString();
    config_ = dir_.filePath("hub.conf").toStdString();
    // Each line gives number;name;device, with an optional speed after it. Channel 1 is on the
    // emulator's pseudo-terminal and channel 2 on its TCP port. Channel 7 is on a path in the
    // folder that is never created, so opening it fails.
    std::ofstream(config_) << "# test lines\n"
                           << "1;PRNChannel1;" << emu_->PtyPath() << ";115200\n"
                           << "2;Net;tcp:127.0.0.1:" << emu_->TcpPort() << "\n"
                           << "7;Dead;" << dir_.filePath("no-such-device").toStdString() << "\n";
    StartHub();
  }

  // A started process need not be listening yet, so readiness means a successful connect. It is
  // tried every 10 ms up to 500 times, about five seconds in all. The hub's standard error is
  // forwarded to the test's own.
  void StartHub() {
    hub_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hub_.start(Binary("src/hub/kestra-hub"), {"--config", QString::fromStdString(config_),
                                              "--socket", QString::fromStdString(socket_)});
    ASSERT_TRUE(hub_.waitForStarted(5000));
    for (int i = 0; i < 500; ++i) {
      const int fd = RawConnect(socket_);
      if (fd >= 0) {
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
    // Reached only when no connect succeeded; FAIL also ends the fixture's set-up here.
    FAIL() << "kestra-hub did not start listening";
  }

  // The hub must exit with code 0 when terminated. A test that has already stopped it is skipped.
  // The emulator is stopped only after the hub has finished.
  void TearDown() override {
    if (hub_.state() != QProcess::NotRunning) {
      hub_.terminate();
      EXPECT_TRUE(hub_.waitForFinished(5000));
      EXPECT_EQ(hub_.exitCode(), 0);
    }
    if (emu_) {
      emu_->Stop();
    }
  }

  // kestra-cli finds the test's hub through KESTRA_HUB_SOCKET, which HubSocketPath prefers over
  // every other location.
  QProcessEnvironment HubEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTRA_HUB_SOCKET", QString::fromStdString(socket_));
    return env;
  }

  // Declared first, so it is destroyed after the other members, hub_ included.
  QTemporaryDir dir_;
  std::unique_ptr<emulator::TEmulatorServer> emu_;
  std::string socket_;
  std::string config_;
  QProcess hub_;
};

TEST_F(HubService, SocketIsTheOwnersOnly) {
  struct stat info {};
  // lstat is used rather than stat, so a symbolic link at the path is not taken for the socket
  // itself. Mode 0600 leaves the socket to its owner.
  ASSERT_EQ(::lstat(socket_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // A second hub on the same socket refuses to start instead of stealing it.
  QProcess second;
  // A second hub with the same config and socket must exit with code 1 and print a message on
  // standard error. The first hub must still accept connections afterwards.
  second.start(Binary("src/hub/kestra-hub"), {"--config", QString::fromStdString(config_),
                                              "--socket", QString::fromStdString(socket_)});
  ASSERT_TRUE(second.waitForFinished(5000));
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains("już działa"));
  EXPECT_EQ(RawConnect(socket_) >= 0, true);
}

TEST_F(HubService, MasterAndMonitorBothReceiveTheAnswer) {
  THubClient client(socket_);
  // Connect takes the channel number, the channel name, whether the link is the master, and the
  // link's own name.
  auto master = client.Connect(1, "PRNChannel1", true, "PRNLink1");
  ASSERT_TRUE(master) << client.LastError();
  auto monitor = client.Connect(1, "PRNChannel1", false, "Monitor");
  ASSERT_TRUE(monitor) << client.LastError();
  EXPECT_EQ(master->ChannelName(), "PRNChannel1");
  EXPECT_EQ(monitor->Name(), "Monitor");

  ASSERT_TRUE(master->WriteString(kStatus));
  const std::string toMaster = WaitFor(*master, "\x1b\\");
  const std::string toMonitor = WaitFor(*monitor, "\x1b\\");
  EXPECT_NE(toMaster.find("#X"), std::string::npos) << toMaster;
  // The monitor receives exactly the bytes the master does.
  EXPECT_EQ(toMonitor, toMaster);

  // The monitor may only listen: its write is refused, and it keeps listening.
  EXPECT_FALSE(monitor->WriteString(kStatus));
  ASSERT_TRUE(master->WriteString(kStatus));
  EXPECT_NE(WaitFor(*monitor, "\x1b\\").find("#X"), std::string::npos);
  EXPECT_NE(WaitFor(*master, "\x1b\\").find("#X"), std::string::npos);

  // Reset discards what waits; the channel enumeration finds the link's channel.
  ASSERT_TRUE(master->WriteString(kStatus));
  WaitFor(*monitor, "\x1b\\");
  // Gives the rest of the answer time to reach the master's side, so Reset has something to
  // discard. The following ReadAll finding nothing shows that it did.
  std::this_thread::sleep_for(100ms);
  master->Reset();
  std::string left;
  EXPECT_FALSE(master->ReadAll(left));
  // Only channel 1 has links from this client.
  ASSERT_EQ(client.ChannelCount(), 1);
  EXPECT_EQ(client.Channel(0)->Number(), 1);
  // Once detached and disconnected, the master link refuses writes.
  client.Channel(0)->DetachMaster(*master);
  client.Disconnect(master);
  EXPECT_FALSE(master->WriteString(kStatus));
}

TEST_F(HubService, ATcpDeviceServesAsAChannel) {
  THubClient client(socket_);
  // The channel is chosen by number alone, and its name is filled in from the config's line for
  // channel 2.
  auto master = client.Connect(2, "", true, "PRNLink1");
  ASSERT_TRUE(master) << client.LastError();
  EXPECT_EQ(master->ChannelName(), "Net");
  ASSERT_TRUE(master->WriteString(kStatus));
  EXPECT_NE(WaitFor(*master, "\x1b\\").find("#X"), std::string::npos);
}

TEST_F(HubService, SecondMasterIsRefusedUntilTheFirstLeaves) {
  THubClient client(socket_);
  auto first = client.Connect(1, "PRNChannel1", true, "PRNLink1");
  ASSERT_TRUE(first);
  std::string reported;
  // The second argument receives each error text, which must match LastError.
  THubClient other(socket_, [&](const std::string& text) { reported = text; });
  EXPECT_FALSE(other.Connect(1, "PRNChannel1", true, "Intruder"));
  EXPECT_NE(reported.find("ma już połączenie master \"PRNLink1\""), std::string::npos) << reported;
  EXPECT_EQ(other.LastError(), reported);
  // A slave is still welcome.
  EXPECT_TRUE(other.Connect(1, "PRNChannel1", false, "Monitor"));

  client.Disconnect(first);
  std::shared_ptr<link::IVantorCommHubLink> next;
  // The hub frees the master's place only after it notices the disconnect. So the new master is
  // tried every 20 ms, up to 100 times.
  for (int i = 0; i < 100 && !next; ++i) {
    next = other.Connect(1, "PRNChannel1", true, "Next");
    if (!next) {
      std::this_thread::sleep_for(20ms);
    }
  }
  ASSERT_TRUE(next) << other.LastError();
  ASSERT_TRUE(next->WriteString(kStatus));
  EXPECT_NE(WaitFor(*next, "\x1b\\").find("#X"), std::string::npos);
}

TEST_F(HubService, RefusedConnectsSayWhy) {
  struct Case {
    int channel;
    const char* says;
  };
  // Channel 5 has no line in the config, and channel 7's device does not exist.
  const Case cases[] = {
      {5, "Kanał 5 nie jest skonfigurowany"},
      {7, "Nie można otworzyć urządzenia"},
  };
  THubClient client(socket_);
  for (const auto& c : cases) {
    EXPECT_FALSE(client.Connect(c.channel, "X", true, "L"));
    EXPECT_NE(client.LastError().find(c.says), std::string::npos) << client.LastError();
  }
  // A socket path that nothing listens on.
  THubClient nowhere(dir_.filePath("none.sock").toStdString());
  EXPECT_FALSE(nowhere.Connect(1, "PRNChannel1", true, "PRNLink1"));
  EXPECT_NE(nowhere.LastError().find("kestra-hub jest nieosiągalny"), std::string::npos);
}

TEST_F(HubService, MalformedRequestsEndOnlyTheirOwnSession) {
  THubClient client(socket_);
  auto master = client.Connect(1, "PRNChannel1", true, "PRNLink1");
  ASSERT_TRUE(master);
  // A four-byte big-endian frame length.
  auto length = [](std::uint32_t n) {
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 8), static_cast<char>(n)};
  };
  const std::string connectSlave =
      EncodeFrame(kConnect, EncodeConnect({false, 1, "PRNChannel1", "M"}));
  // Each byte string breaks the protocol in another way. The cases are a zero length, a length far
  // above the bound, an unknown frame type, a write before connecting, a connect cut short, and a
  // second connect on one session.
  const std::string bad[] = {
      length(0),
      length(0x7FFFFFFF) + "W",
      EncodeFrame('Z', "?"),
      EncodeFrame(kWrite, "#s"),          // write before connecting
      EncodeFrame(kConnect, "\x01\x00"),  // connect cut short
      connectSlave + connectSlave,        // connecting twice
  };
  // Each string goes on a fresh raw connection. The hub must answer with its error and close that
  // connection within five seconds. The master connected earlier must keep working.
  for (const auto& bytes : bad) {
    const int fd = RawConnect(socket_);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    const std::string answer = ReadUntilClosed(fd);
    ::close(fd);
    EXPECT_NE(answer.find("Błędne żądanie"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("<still open>"), std::string::npos);
  }
  ASSERT_TRUE(master->WriteString(kStatus));
  EXPECT_NE(WaitFor(*master, "\x1b\\").find("#X"), std::string::npos);
}

TEST_F(HubService, AClientKilledMidTransferLeavesTheOthersWorking) {
  THubClient client(socket_);
  auto monitor = client.Connect(1, "PRNChannel1", false, "Monitor");
  ASSERT_TRUE(monitor);
  // Built before forking: the child only makes system calls.
  const std::string hello =
      EncodeFrame(kConnect, EncodeConnect({true, 1, "PRNChannel1", "Doomed"}));
  // The first 300 bytes of a write frame with a 1000-byte payload, so the hub holds a frame it
  // cannot complete when the child dies.
  const std::string half = EncodeFrame(kWrite, std::string(1000, 'x')).substr(0, 300);
  const std::string path = socket_;
  int ready[2];
  // The child writes one byte to this pipe once the half frame is sent. The parent waits for it
  // before checking that the master's place is taken.
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    // _exit in the child skips the atexit handlers and static destructors of the copied test
    // process.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) < 0) {
      ::_exit(1);
    }
    // Any reply is taken as the connect being accepted before the half frame goes out.
    char accepted[64];
    if (::recv(fd, accepted, sizeof accepted, 0) <= 0 ||
        ::send(fd, half.data(), half.size(), MSG_NOSIGNAL) < 0) {
      ::_exit(1);
    }
    [[maybe_unused]] const ssize_t n = ::write(ready[1], "!", 1);
    // The child stays connected until it is killed.
    for (;;) {
      ::pause();
    }
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  // While it lives, it holds the master's place.
  EXPECT_FALSE(client.Connect(1, "PRNChannel1", true, "PRNLink1"));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  // After the kill, the hub must notice the dropped connection and free the master's place, so the
  // connect is retried as in the test above.
  std::shared_ptr<link::IVantorCommHubLink> master;
  for (int i = 0; i < 100 && !master; ++i) {
    master = client.Connect(1, "PRNChannel1", true, "PRNLink1");
    if (!master) {
      std::this_thread::sleep_for(20ms);
    }
  }
  ASSERT_TRUE(master) << client.LastError();
  ASSERT_TRUE(master->WriteString(kStatus));
  EXPECT_NE(WaitFor(*master, "\x1b\\").find("#X"), std::string::npos);
  EXPECT_NE(WaitFor(*monitor, "\x1b\\").find("#X"), std::string::npos);
}

TEST_F(HubService, AMonitorThatStopsReadingIsDroppedNotWaitedFor) {
  THubClient client(socket_);
  auto master = client.Connect(1, "PRNChannel1", true, "PRNLink1");
  ASSERT_TRUE(master);
  // A monitor on a raw socket that connects and then never reads.
  const int stalled = RawConnect(socket_);
  ASSERT_GE(stalled, 0);
  const std::string hello =
      EncodeFrame(kConnect, EncodeConnect({false, 1, "PRNChannel1", "Stalled"}));
  ASSERT_EQ(::send(stalled, hello.data(), hello.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(hello.size()));
  // Gives the hub time to take the stalled monitor's connect before the answer starts.
  std::this_thread::sleep_for(100ms);
  // The emulator answers the next request with a reply of the kHugeAnswer size, and the master
  // must receive all of it.
  emu_->InjectFault(emulator::TFault::HugeAnswer);
  ASSERT_TRUE(master->WriteString(kStatus));
  // 3 MiB through a pseudo-terminal and the hub: an instrumented build on a
  // busy machine needs far longer than a plain one, and the wait ends as soon
  // as the answer is complete.
  const std::string answer = WaitFor(*master, "\x1b\\", 120000);
  EXPECT_GE(answer.size(), kHugeAnswer);
  // The stalled one got what fitted, then its connection was closed.
  const std::string got = ReadUntilClosed(stalled);
  ::close(stalled);
  EXPECT_EQ(got.find("<still open>"), std::string::npos);
  // Receiving less than the whole answer shows the hub dropped the stalled monitor instead of
  // waiting for it to read.
  EXPECT_LT(got.size(), kHugeAnswer);
}

// Two runs in a row: each kestra-cli run takes the master's place and must leave it free for the
// next. The monitor must see every answer. The CLI prints the escape byte as <ESC>.
TEST_F(HubService, KestraCliProcessesShareTheLineWithAMonitor) {
  THubClient client(socket_);
  auto monitor = client.Connect(1, "PRNChannel1", false, "Monitor");
  ASSERT_TRUE(monitor);
  for (int run = 0; run < 2; ++run) {
    QProcess cli;
    cli.setProcessEnvironment(HubEnvironment());
    cli.start(Binary("src/controller/kestra-cli"),
              {"--settings", "PortName=VantorCommHub", "send", "#s", "--read"});
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(cli.readAllStandardOutput()).startsWith("<ESC>P1#X"));
    EXPECT_NE(WaitFor(*monitor, "\x1b\\").find("#X"), std::string::npos) << run;
  }
}

TEST_F(HubService, KestraCliWithoutAHubSaysSo) {
  // Stopped early here, so TearDown skips it.
  hub_.terminate();
  ASSERT_TRUE(hub_.waitForFinished(5000));
  EXPECT_EQ(hub_.exitCode(), 0);
  // The hub takes its socket away when it ends.
  EXPECT_NE(::access(socket_.c_str(), F_OK), 0);
  QProcess cli;
  cli.setProcessEnvironment(HubEnvironment());
  cli.start(Binary("src/controller/kestra-cli"),
            {"--settings", "PortName=VantorCommHub", "status"});
  ASSERT_TRUE(cli.waitForFinished(30000));
  // With no hub, status must fail. Its message must name both the unreachable hub and the port
  // that could not be opened.
  EXPECT_NE(cli.exitCode(), 0);
  const QString err = QString::fromUtf8(cli.readAllStandardError());
  EXPECT_TRUE(err.contains("Serwer komunikacyjny kestra-hub jest nieosiągalny"))
      << err.toStdString();
  EXPECT_TRUE(err.contains("Nie można otworzyć portu VantorCommHub")) << err.toStdString();
}

}  // namespace
}  // namespace kestra::hub
