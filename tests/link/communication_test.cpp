// Copyright (c) 2026 Kestra workbench developers.
// The communication channel over a real pty, loopback TCP and an in-process
// hub, and the packet reader on top of it.
#include "link/communication.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "link/channel_posix.h"
#include "link/communication_logger.h"
#include "link/fiscal_printer_data_reader.h"
#include "link/link_errors.h"
#include "link/mpx_comm_device.h"
#include "link/pty_peer.h"
#include "protocol/errors.h"
#include "protocol/packet.h"
#include "protocol/text.h"
#include "support/in_process_hub_fake.h"

namespace kestra::link {
namespace {

using testing::PtyPeer;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Milliseconds elapsed since t on the steady clock, which does not jump when the wall clock is
// changed.
long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Builds a serial config of semicolon-separated Key=Value pairs. Only the device path and the read
// time-out vary between tests.
std::string SerialConfig(const std::string& path, int readTimeout) {
  return "PortName=" + path + ";DataBits=8;Speed=115200;Parity=N;StopBits=1;FlowControl=N;" +
         "ReadTimeout=" + std::to_string(readTimeout) + ";WriteTimeout=500;";
}

// Installs a logger on a scratch file for one test and reads it back.
class ScratchLog {
 public:
  // Each instance takes a new folder number from the shared counter, so successive tests never
  // read each other's logs. Installing the logger sends all channel logging into this file for as
  // long as the object lives.
  ScratchLog()
      : dir_(fs::temp_directory_path() /
             ("kestra-log-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
    fs::remove_all(dir_);
    InstallLogger(std::make_unique<TCommunicationLogger>((dir_ / "link.log").string()));
  }
  // The logger is uninstalled before the folder is removed, so nothing writes into the deleted
  // directory.
  ~ScratchLog() {
    InstallLogger(nullptr);
    fs::remove_all(dir_);
  }
  std::string Text() const {
    std::ifstream in(dir_ / "link.log", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

 private:
  // Shared by all instances and incremented once per construction; inline lets it be defined
  // inside the class.
  static inline int counter_ = 0;
  fs::path dir_;
};

// Pairs a pseudo-terminal peer with a channel. Tests call Open themselves, so they can act on the
// peer before the port is opened.
class ChannelOnPty : public ::testing::Test {
 protected:
  // An ASSERT inside this void helper returns only from the helper. A test calling Open keeps
  // running after a failed open unless it checks for that itself.
  void Open(int readTimeout = 1000) {
    ASSERT_TRUE(peer.Ok());
    channel.SetConfigString(SerialConfig(peer.Path(), readTimeout));
    ASSERT_TRUE(channel.Open());
    ASSERT_TRUE(channel.IsOpen());
  }
  PtyPeer peer;
  TCommunication channel;
};

TEST_F(ChannelOnPty, SendsAndReadsByCountAndTerminator) {
  ScratchLog log;
  Open();
  EXPECT_EQ(channel.ReadTimeout(), 1000);
  // The single byte "\x05" is logged as "-> <ENQ>", as checked below.
  channel.SendData("\x05");
  EXPECT_EQ(peer.Read(1, 1000), "\x05");
  peer.Write("\x64");
  std::string got;
  ASSERT_TRUE(channel.ReadCount(got, 1));
  EXPECT_EQ(got, "\x64");
  peer.Write("\x1bP1#E0\x1b\\<pakiet/></pakiet>");
  // "\x1b\\" appears before "</pakiet>" in the input, yet the result holds all of it, so reading
  // does not stop at that earlier terminator here.
  ASSERT_TRUE(channel.ReadUntil(got, {"</pakiet>", "\x1b\\"}));
  EXPECT_EQ(got, "\x1bP1#E0\x1b\\<pakiet/></pakiet>");
  channel.Close();
  EXPECT_FALSE(channel.IsOpen());
  const std::string text = log.Text();
  EXPECT_NE(text.find("Port szeregowy został otwarty. Parametry: PortName=" + peer.Path()),
            std::string::npos);
  EXPECT_NE(text.find("-> <ENQ>\r\n"), std::string::npos);
  EXPECT_NE(text.find("Port szeregowy " + peer.Path() + " został zamknięty"), std::string::npos);
}

// Bytes that reached the terminal before Open must be dropped on opening. A 3-byte read with a 150
// ms time-out therefore finds nothing.
TEST_F(ChannelOnPty, StaleInputIsGoneAfterOpen) {
  peer.Write("old");
  // Gives the stale bytes time to reach the terminal buffer before the port is opened.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Open(150);
  std::string got;
  EXPECT_FALSE(channel.ReadCount(got, 3));
}

TEST_F(ChannelOnPty, TimeOutRunsFromTheLastArrival) {
  // A byte every 100 ms for 2 s against a 700 ms time-out: the whole read takes
  // far longer than the time-out, but no gap comes near it, even on a busy machine.
  Open(700);
  // Lets the writer thread stop early if ReadCount returned before all 20 bytes were written.
  std::atomic<bool> stop{false};
  std::thread dripper([&] {
    for (int i = 0; i < 20 && !stop; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      peer.Write(std::string(1, static_cast<char>('a' + i)));
    }
  });
  std::string got;
  const auto start = Clock::now();
  EXPECT_TRUE(channel.ReadCount(got, 20));
  // 20 bytes at 100 ms intervals take about 2000 ms; 1900 leaves room for sleep jitter.
  EXPECT_GE(MsSince(start), 1900);
  EXPECT_EQ(got, "abcdefghijklmnopqrst");
  stop = true;
  dripper.join();
}

// Both kinds of read log what they were waiting for, a terminator list or a byte count, together
// with the 150 ms time-out.
TEST_F(ChannelOnPty, ReadTimesOutAndLogsWhatWasAwaited) {
  ScratchLog log;
  Open(150);
  std::string got;
  const auto start = Clock::now();
  EXPECT_FALSE(channel.ReadUntil(got, {"</pakiet>", "\x1b\\"}));
  // The read must last at least the time-out, less scheduling slack, and must not run far past it.
  EXPECT_GE(MsSince(start), 140);
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_FALSE(channel.ReadCount(got, 7));
  const std::string text = log.Text();
  EXPECT_NE(text.find("<- Błąd: nie powiodło się odczytanie danych kończących się \"</pakiet> lub "
                      "<ESC>\\\", w czasie 150 ms"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<- Błąd: nie powiodło się odczytanie 7 b, w czasie 150 ms"),
            std::string::npos);
}

// A long answer is expected to be logged as its first 100 and last 100 bytes, with the 1300 bytes
// between them replaced by their count, followed by the total size.
TEST_F(ChannelOnPty, LongAnswersAreShortenedInTheLog) {
  ScratchLog log;
  Open();
  // 100 + 1300 + 100 = 1500 bytes, read in one ReadCount.
  const std::string answer = std::string(100, 'A') + std::string(1300, 'B') + std::string(100, 'C');
  peer.Write(answer);
  std::string got;
  ASSERT_TRUE(channel.ReadCount(got, 1500));
  EXPECT_EQ(got, answer);
  const std::string expected = "<- " + std::string(100, 'A') + " < " +
                               protocol::FormatThousands(1300) + " not logged bytes > " +
                               std::string(100, 'C') + " (" + protocol::FormatThousands(1500) +
                               " bytes)\r\n";
  EXPECT_NE(log.Text().find(expected), std::string::npos);
}

// A lone control byte is logged by its name with no size, and other text gets a byte count. A
// limit of 0 keeps 1500 bytes whole where the 1024 limit would not.
TEST(ChannelLogText, ShortAndUnlimitedAnswersAreLoggedWhole) {
  EXPECT_EQ(ReceivedLogText("\x06", 1024), "<- <ACK>");
  EXPECT_EQ(ReceivedLogText("ab", 1024), "<- ab (2 bytes)");
  const std::string big(1500, 'x');
  EXPECT_EQ(ReceivedLogText(big, 0),
            "<- " + big + " (" + protocol::FormatThousands(1500) + " bytes)");
  EXPECT_EQ(SentLogText("\x10"), "-> <DLE>");
}

// Closing the master side ends the port under the channel. The channel notices this on its own, so
// the test polls IsOpen for up to 100 × 10 ms.
TEST_F(ChannelOnPty, VanishingPortEndsTheLink) {
  ScratchLog log;
  Open(300);
  peer.CloseMaster();
  std::string got;
  EXPECT_FALSE(channel.ReadCount(got, 1));
  for (int i = 0; i < 100 && channel.IsOpen(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(channel.IsOpen());
  // Close after the link has ended is still expected to report success.
  EXPECT_TRUE(channel.Close());
}

// The line settings of the config string must reach the device: read back
// from the terminal itself. A pseudo-terminal always keeps 8 data bits and
// drops the parity enable, so those two are checked through what it keeps:
// the odd, mark and space bits, stop bits, rate and flow control.
struct LineCase {
  const char* config;
  speed_t speed;
  // Bits that must be set after Open and bits that must be clear after Open, kept separately for
  // the control and input flags.
  tcflag_t cflagSet, cflagClear;
  tcflag_t iflagSet, iflagClear;
};

TEST(ChannelLine, ConfigStringSettingsReachTheTerminal) {
  // E parity expects neither PARODD nor CMSPAR, O sets PARODD, M sets both PARODD and CMSPAR, and
  // S sets CMSPAR only. H sets CRTSCTS, X sets IXON and IXOFF, and N clears all three.
  const LineCase cases[] = {
      {"Speed=9600;DataBits=7;Parity=E;StopBits=2;FlowControl=N;", B9600, CSTOPB,
       PARODD | CMSPAR | CRTSCTS, 0, IXON | IXOFF},
      {"Speed=19200;DataBits=8;Parity=O;StopBits=1;FlowControl=H;", B19200, PARODD | CRTSCTS,
       CSTOPB | CMSPAR, 0, IXON | IXOFF},
      {"Speed=115200;DataBits=8;Parity=N;StopBits=1;FlowControl=X;", B115200, 0,
       PARODD | CMSPAR | CSTOPB | CRTSCTS, IXON | IXOFF, 0},
      {"Speed=4800;DataBits=6;Parity=M;StopBits=1;FlowControl=N;", B4800, PARODD | CMSPAR,
       CSTOPB | CRTSCTS, 0, IXON | IXOFF},
      {"Speed=57600;DataBits=5;Parity=S;StopBits=2;FlowControl=N;", B57600, CMSPAR | CSTOPB,
       PARODD | CRTSCTS, 0, IXON | IXOFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    PtyPeer peer;
    ASSERT_TRUE(peer.Ok());
    // Start from the opposite of what is expected, so that nothing passes
    // by being left as it was.
    termios t{};
    ASSERT_EQ(::tcgetattr(peer.SlaveFd(), &t), 0);
    // Sets every bit that must end clear and clears every bit that must end set.
    t.c_cflag = (t.c_cflag | c.cflagClear) & ~c.cflagSet;
    t.c_iflag = (t.c_iflag | c.iflagClear) & ~c.iflagSet;
    // Canonical mode and 1200 baud are set too, so Open must switch the line to raw mode and to
    // the configured rate.
    t.c_lflag |= ICANON;
    ::cfsetospeed(&t, B1200);
    ::cfsetispeed(&t, B1200);
    ASSERT_EQ(::tcsetattr(peer.SlaveFd(), TCSANOW, &t), 0);
    TCommunication channel;
    channel.SetConfigString("PortName=" + peer.Path() + ";" + c.config);
    ASSERT_TRUE(channel.Open());
    ASSERT_EQ(::tcgetattr(peer.SlaveFd(), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & c.cflagSet, c.cflagSet);
    EXPECT_EQ(t.c_cflag & c.cflagClear, 0u);
    EXPECT_EQ(t.c_iflag & c.iflagSet, c.iflagSet);
    EXPECT_EQ(t.c_iflag & c.iflagClear, 0u);
    EXPECT_EQ(t.c_lflag & ICANON, 0u);  // raw: bytes come as they are
    // With software flow control the start and stop characters must be the usual XON and XOFF,
    // 0x11 and 0x13.
    if (c.iflagSet & IXON) {
      EXPECT_EQ(t.c_cc[VSTART], 0x11);
      EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    }
    channel.Close();
  }
}

// StopBits=1.5 cannot be applied. Open is expected to log the setting it failed on and still bring
// up a port that passes bytes.
TEST(ChannelLine, UnsupportedSettingIsLoggedAndThePortStillWorks) {
  ScratchLog log;
  PtyPeer peer;
  TCommunication channel;
  channel.SetConfigString("PortName=" + peer.Path() +
                          ";Speed=115200;StopBits=1.5;ReadTimeout=500;");
  ASSERT_TRUE(channel.Open());
  channel.SendData("\x10");
  EXPECT_EQ(peer.Read(1, 1000), "\x10");
  channel.Close();
  EXPECT_NE(
      log.Text().find("Port szeregowy " + peer.Path() + ": nie udało się ustawić: 1,5 bitu stopu"),
      std::string::npos)
      << log.Text();
}

// Purge must empty the input buffer that the background reader fills without stopping that reader,
// so later bytes still arrive.
TEST_F(ChannelOnPty, PurgeDropsWhatCameBeforeAndReadsOnAfter) {
  Open(200);
  peer.Write("stale answer");
  // Wait until the bytes have left the terminal for the channel's reader.
  for (int i = 0; i < 200 && channel.Input().Size() < 12; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(channel.Input().Size(), 12u);
  channel.Purge();
  EXPECT_EQ(channel.Input().Size(), 0u);
  std::string got;
  EXPECT_FALSE(channel.ReadCount(got, 1));
  peer.Write("\x64");
  ASSERT_TRUE(channel.ReadCount(got, 1));  // the reader goes on after a purge
  EXPECT_EQ(got, "\x64");
}

// Bytes already queued in Output must leave ahead of the bytes passed to SendData, and the queue
// must be empty afterwards.
TEST_F(ChannelOnPty, QueuedPacketsAndBytesAllLeaveInOrder) {
  Open();
  const std::string p1 = protocol::BuildPacket("#s"), p2 = protocol::BuildPacket("#n");
  channel.Output().Append(p1 + p2);
  channel.SendData("\x05");
  EXPECT_EQ(peer.Read(p1.size() + p2.size() + 1, 2000), p1 + p2 + "\x05");
  EXPECT_EQ(channel.Output().Size(), 0u);
}

// After the first pty vanishes and the channel closes itself, the same channel object must open
// again with a new config on another device.
TEST(Channel, ReopensOnAnotherPortAfterTheFirstVanished) {
  TCommunication channel;
  {
    PtyPeer first;
    channel.SetConfigString(SerialConfig(first.Path(), 300));
    ASSERT_TRUE(channel.Open());
    first.CloseMaster();
    for (int i = 0; i < 200 && channel.IsOpen(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(channel.IsOpen());
  }
  PtyPeer second;
  channel.SetConfigString(SerialConfig(second.Path(), 1000));
  ASSERT_TRUE(channel.Open());
  channel.SendData("\x10");
  EXPECT_EQ(second.Read(1, 1000), "\x10");
  second.Write("\x74");
  std::string got;
  ASSERT_TRUE(channel.ReadCount(got, 1));
  EXPECT_EQ(got, "\x74");
}

// While a TMPXCommDevice holds the port, Open must throw ECanNotOpenCOMPort with a message
// mentioning "inny program". Once the holder lets go, Open succeeds.
TEST(Channel, PortHeldByTheSerialDeviceIsRefused) {
  PtyPeer peer;
  TMPXCommDevice holder;
  ASSERT_TRUE(holder.SetPortName(peer.Path()));
  holder.SetActive(true);
  ASSERT_TRUE(holder.Active());
  TCommunication channel;
  channel.SetConfigString(SerialConfig(peer.Path(), 100));
  try {
    channel.Open();
    FAIL() << "no exception";
  } catch (const ECanNotOpenCOMPort& e) {
    EXPECT_NE(std::string(e.what()).find("inny program"), std::string::npos) << e.what();
  }
  holder.SetActive(false);
  EXPECT_TRUE(channel.Open());
}

// A missing device path must throw. rfind with position 0 checks that the message starts with the
// fixed text, and the channel stays closed.
TEST(Channel, SerialOpenFailureRaises) {
  TCommunication channel;
  channel.SetConfigString("PortName=/nonexistent/ttyKESTRA;Speed=9600;");
  try {
    channel.Open();
    FAIL() << "no exception";
  } catch (const ECanNotOpenCOMPort& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  "Nie powiodło sie otwarcie portu szeregowego /nonexistent/ttyKESTRA.", 0),
              0u);
  }
  EXPECT_FALSE(channel.IsOpen());
}

// A loopback TCP server played by the test: it accepts one client and runs
// the given script on the connected socket.
class LoopbackServer {
 public:
  // Binding to port 0 lets the system pick a free port, which getsockname reads back. The thread
  // accepts at most one client, runs the script on it and then closes it.
  explicit LoopbackServer(std::function<void(int)> script) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(listen_, 1);
    thread_ = std::thread([this, script] {
      const int c = ::accept(listen_, nullptr, nullptr);
      if (c >= 0) {
        script(c);
        ::close(c);
      }
    });
  }
  // Shutting down the listening socket lets a blocked accept return, so join does not wait forever
  // when no client ever connected.
  ~LoopbackServer() {
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    thread_.join();
  }
  int Port() const { return port_; }

 private:
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Receives until n bytes have arrived, or until the peer closes or an error occurs, so the result
// may be shorter than n.
std::string RecvSome(int fd, std::size_t n) {
  std::string out;
  char buf[256];
  while (out.size() < n) {
    const ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
    if (r <= 0)
      break;
    out.append(buf, static_cast<std::size_t>(r));
  }
  return out;
}

// The server answers one byte and then holds the connection until release is set. After that the
// script returns and the socket closes, which the channel must notice and log.
TEST(ChannelTcp, ExchangesAndNoticesTheServerLeaving) {
  ScratchLog log;
  std::atomic<bool> release{false};
  LoopbackServer server([&](int c) {
    if (RecvSome(c, 1) == "\x10")
      ::send(c, "\x74", 1, 0);
    while (!release)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  TCommunication channel;
  channel.SetConfigString("PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(server.Port()) +
                          ";ConnectionTimeout=2000;TCPIPTimeout=700;");
  ASSERT_TRUE(channel.Open());
  // For TCP the channel's read time-out is taken from TCPIPTimeout.
  EXPECT_EQ(channel.ReadTimeout(), 700);
  channel.SendData("\x10");
  std::string got;
  ASSERT_TRUE(channel.ReadCount(got, 1));
  EXPECT_EQ(got, "\x74");
  release = true;
  for (int i = 0; i < 200 && channel.IsOpen(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(channel.IsOpen());
  channel.Close();
  const std::string text = log.Text();
  const std::string port = std::to_string(server.Port());
  EXPECT_NE(text.find("Nawiązano połączenie z portem " + port + " hosta 127.0.0.1"),
            std::string::npos);
  EXPECT_NE(text.find("Zakończono połączenie z portem " + port + " hosta 127.0.0.1"),
            std::string::npos);
}

// Same loopback setup as LoopbackServer but without a thread. backlog sets how many pending
// connections the listener queues.
int ListeningSocket(int backlog, int* port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  ::listen(s, backlog);
  return s;
}

// Both a numeric address and a name must give a socket with Nagle's algorithm off, non-blocking
// mode and close-on-exec set.
TEST(TcpClient, ConnectedSocketIsNonBlockingWithNagleOff) {
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    int port = 0;
    const int listener = ListeningSocket(1, &port);
    const TTcpConnection c = TcpConnect(host, port, 2000);
    ASSERT_GE(c.fd, 0) << c.error;
    int nodelay = 0;
    socklen_t len = sizeof nodelay;
    ASSERT_EQ(::getsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
    EXPECT_NE(nodelay, 0);
    EXPECT_NE(::fcntl(c.fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(c.fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(c.fd);
    ::close(listener);
  }
}

// A closed port gives ECONNREFUSED. Port 0, port 65536 and an empty host each give EINVAL, and no
// case returns a descriptor.
TEST(TcpClient, FailuresReturnNoSocket) {
  int port = 0;
  const int listener = ListeningSocket(1, &port);
  ::close(listener);  // nobody listens there any more
  struct Case {
    const char* host;
    int port;
    int error;
  } cases[] = {
      {"127.0.0.1", port, ECONNREFUSED},
      {"127.0.0.1", 0, EINVAL},
      {"127.0.0.1", 65536, EINVAL},
      {"", 5000, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + ":" + std::to_string(c.port));
    const TTcpConnection r = TcpConnect(c.host, c.port, 1000);
    EXPECT_EQ(r.fd, -1);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(TcpClient, ConnectGivesUpAfterItsTimeOut) {
  // A server whose accept queue is full drops further connection requests,
  // so the third client's handshake never completes.
  int port = 0;
  const int listener = ListeningSocket(0, &port);
  std::vector<int> queued;
  // Connections that succeed are kept open so the accept queue stays full for the third attempt.
  for (int i = 0; i < 2; ++i) {
    const TTcpConnection c = TcpConnect("127.0.0.1", port, 300);
    if (c.fd >= 0)
      queued.push_back(c.fd);
  }
  const auto start = Clock::now();
  const TTcpConnection c = TcpConnect("127.0.0.1", port, 300);
  const auto took = MsSince(start);
  EXPECT_EQ(c.fd, -1);
  EXPECT_EQ(c.error, ETIMEDOUT);
  EXPECT_GE(took, 290);
  EXPECT_LT(took, 3000);  // bounded by the time-out, not by the system's own retries
  for (int fd : queued)
    ::close(fd);
  ::close(listener);
}

TEST(ChannelTcp, LargeOutputArrivesWhole) {
  // 4 << 20 is 4 MiB. Cycling through 23 letters makes lost or reordered chunks show up as a
  // mismatch.
  std::string payload(4 << 20, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i)
    payload[i] = static_cast<char>('A' + i % 23);
  std::string received;
  LoopbackServer server([&](int c) {
    // A slow start fills the client's send queue before anything is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    received = RecvSome(c, payload.size());
    ::send(c, "\x06", 1, 0);
  });
  TCommunication channel;
  channel.SetConfigString("PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(server.Port()) +
                          ";ConnectionTimeout=2000;TCPIPTimeout=5000;");
  ASSERT_TRUE(channel.Open());
  // SendData must keep writing on the non-blocking socket until every byte is taken, even while
  // the server is not yet reading.
  channel.SendData(payload);
  std::string got;
  ASSERT_TRUE(channel.ReadCount(got, 1));
  EXPECT_EQ(got, "\x06");
  // EXPECT_TRUE over == avoids printing two 4 MiB strings on failure; only the sizes are reported.
  EXPECT_TRUE(received == payload) << received.size() << " of " << payload.size() << " bytes";
}

// The first server's script returns at once and closes the connection, so the channel drops on its
// own. It must then reopen on a new server reached by the host name "localhost".
TEST(ChannelTcp, ReopensAfterTheServerLeft) {
  TCommunication channel;
  {
    LoopbackServer gone([](int) {});
    channel.SetConfigString("PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(gone.Port()) +
                            ";ConnectionTimeout=2000;TCPIPTimeout=500;");
    ASSERT_TRUE(channel.Open());
    for (int i = 0; i < 200 && channel.IsOpen(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(channel.IsOpen());
  }
  LoopbackServer server([](int c) {
    if (RecvSome(c, 1) == "\x05")
      ::send(c, "\x64", 1, 0);
  });
  channel.SetConfigString("PortName=TCP/IP;Host=localhost;Port=" + std::to_string(server.Port()) +
                          ";ConnectionTimeout=2000;TCPIPTimeout=500;");
  ASSERT_TRUE(channel.Open());
  EXPECT_TRUE(channel.IsOpen());
  channel.SendData("\x05");
  std::string got;
  ASSERT_TRUE(channel.ReadCount(got, 1));
  EXPECT_EQ(got, "\x64");
  channel.Close();
}

// With nothing listening, Open on TCP returns false rather than throwing as the serial failure
// does.
TEST(ChannelTcp, NobodyListeningMeansNotOpen) {
  int port;
  {
    // Take a free port and let it go again.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    ::close(s);
  }
  TCommunication channel;
  channel.SetConfigString("PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(port) +
                          ";ConnectionTimeout=500;");
  EXPECT_FALSE(channel.Open());
  EXPECT_FALSE(channel.IsOpen());
}

// A hub offering channel 3, whose line answers DLE at once.
std::shared_ptr<testing::TInProcessHubFake> HubOnChannel3() {
  auto hub = std::make_shared<testing::TInProcessHubFake>();
  // The fake hub accepts only channel 3.
  hub->onlyChannel = 3;
  hub->prepare = [](testing::TInProcessHubLinkFake& link) {
    // Each link answers "\x10" with "\x74" and gives no reply to any other write.
    link.respond = [](const std::string& written) {
      return written == "\x10" ? std::string("\x74") : std::string();
    };
  };
  return hub;
}

// The two packets queued together in Output must reach the hub as two separate writes, followed by
// the SendData byte. ConnectToHubAsMaster=1 must attach as master. Close must detach as master
// with exactly one disconnect.
TEST(ChannelHub, QueuedPacketsGoOutAsSeparateWrites) {
  ScratchLog log;
  auto hub = HubOnChannel3();
  // The provider hands out the shared fake. It is reset at the end so later tests see no hub.
  SetHubProvider([hub] { return hub; });
  TCommunication channel;
  channel.SetConfigString(
      "PortName=VantorCommHub;HubChannelID=3;HubChannelName=Drukarka;HubLinkName=Serwis;"
      "ConnectToHubAsMaster=1;VantorCommHubTimeout=800;");
  ASSERT_TRUE(channel.Open());
  EXPECT_TRUE(hub->asMaster);
  EXPECT_EQ(channel.ReadTimeout(), 800);
  const std::string p1 = protocol::BuildPacket("#s"), p2 = protocol::BuildPacket("#n");
  channel.Output().Append(p1 + p2);  // both queued before the thread looks
  channel.SendData("\x10");
  std::string got;
  ASSERT_TRUE(channel.ReadCount(got, 1));
  EXPECT_EQ(got, "\x74");
  EXPECT_EQ(hub->link->Writes(), (std::vector<std::string>{p1, p2, "\x10"}));
  channel.Close();
  EXPECT_EQ(hub->detached, "master");
  EXPECT_EQ(hub->disconnects, 1);
  SetHubProvider(nullptr);
  const std::string text = log.Text();
  EXPECT_NE(
      text.find("Nawiązano połączenie Serwis za pośrednictwem VantorCommHub na kanale Drukarka"),
      std::string::npos);
  EXPECT_NE(text.find("Zakończono połączenie za pośrednictwem VantorCommHub"), std::string::npos);
}

// Open returns false when no hub provider is set, and when the hub refuses the requested channel,
// 4 here.
TEST(ChannelHub, NoHubOrRefusedChannelMeansNotOpen) {
  SetHubProvider(nullptr);
  TCommunication channel;
  channel.SetConfigString("PortName=VantorCommHub;HubChannelID=3;");
  EXPECT_FALSE(channel.Open());
  auto hub = HubOnChannel3();
  SetHubProvider([hub] { return hub; });
  channel.SetConfigString("PortName=VantorCommHub;HubChannelID=4;");
  EXPECT_FALSE(channel.Open());
  SetHubProvider(nullptr);
}

// With no logger installed, using the channel must create no file at all. The working directory is
// switched into an empty folder, and the folder must still be empty at the end.
TEST(ChannelLog, NothingIsWrittenWithoutALogger) {
  InstallLogger(nullptr);
  const fs::path dir = fs::temp_directory_path() / ("kestra-nolog-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  {
    PtyPeer peer;
    TCommunication channel;
    channel.SetConfigString(SerialConfig(peer.Path(), 100));
    ASSERT_TRUE(channel.Open());
    channel.SendData(protocol::BuildPacket("#s"));
    // Only checks that the packet reached the device at all.
    EXPECT_FALSE(peer.Read(6, 1000).empty());
    channel.Close();
  }
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

// ---- packet reader -----------------------------------------------------------

// The printer's side of a pty for the reader: answers each expected request.
class ScriptedPrinter {
 public:
  // Plays the script on its own thread. For each pair it waits up to 2000 ms for exactly the
  // request bytes and then writes the reply. It stops at the first mismatch or missing request.
  // The peer is captured by reference, so it must outlive this object.
  ScriptedPrinter(PtyPeer& peer, std::vector<std::pair<std::string, std::string>> script)
      : thread_([&peer, script] {
          for (const auto& [request, reply] : script) {
            if (peer.Read(request.size(), 2000) != request)
              return;
            peer.Write(reply);
          }
        }) {}
  // Joining here makes each test block wait for the scripted exchange to finish before the next
  // script starts.
  ~ScriptedPrinter() { thread_.join(); }

 private:
  std::thread thread_;
};

class ReaderOnPty : public ChannelOnPty {
 protected:
  // Generous: a scripted answer on a busy machine must not miss its read.
  void SetUp() override { Open(800); }
  // Uses the channel from the base fixture, which is already constructed and is opened in SetUp.
  TFiscalPrinterDataReader reader{&channel};
};

// An ENQ answered with "\x64" must make QueryLastCommand report success without further traffic.
TEST_F(ReaderOnPty, LastCommandOk) {
  ScriptedPrinter printer(peer, {{"\x05", "\x64"}});
  EXPECT_TRUE(reader.QueryLastCommand());
}

// After the "\x60" answer the reader is expected to send the "#n" query. It then parses the framed
// reply "1#E0", reporting failure with error number 0.
TEST_F(ReaderOnPty, LastCommandFailedWithItsErrorNumber) {
  const std::string query = protocol::BuildPacket("#n");
  ScriptedPrinter printer(
      peer, {{"\x05", "\x60"}, {query, protocol::BuildPacket("1#E0", protocol::kAddFrame)}});
  int number = -1;
  EXPECT_FALSE(reader.QueryLastCommand(&number));
  EXPECT_EQ(number, 0);
}

// "\x70" to ENQ raises ENoENQAnswer. The "1#Exy" reply raises ELastCommandError, and so does
// "1#E7" through QueryLastCommandRaising. With no script, nothing answers and the read failure is
// raised.
TEST_F(ReaderOnPty, LastCommandFailuresRaise) {
  {
    ScriptedPrinter printer(peer, {{"\x05", "\x70"}});
    EXPECT_THROW(reader.QueryLastCommand(), protocol::ENoENQAnswer);
  }
  {
    const std::string query = protocol::BuildPacket("#n");
    ScriptedPrinter printer(
        peer, {{"\x05", "\x6B"}, {query, protocol::BuildPacket("1#Exy", protocol::kAddFrame)}});
    EXPECT_THROW(reader.QueryLastCommand(), protocol::ELastCommandError);
  }
  {
    const std::string query = protocol::BuildPacket("#n");
    ScriptedPrinter printer(
        peer, {{"\x05", "\x6B"}, {query, protocol::BuildPacket("1#E7", protocol::kAddFrame)}});
    EXPECT_THROW(reader.QueryLastCommandRaising(), protocol::ELastCommandError);
  }
  EXPECT_THROW(reader.QueryLastCommand(), protocol::ECanNotReadFromDevice);  // nobody answers
}

// The first argument chooses whether a bad result throws. An answer of "A" gives false or
// ENoDLEAnswer, and no answer at all gives false or ECanNotReadFromDevice.
TEST_F(ReaderOnPty, DleProbeWithAndWithoutRaising) {
  {
    ScriptedPrinter printer(peer, {{"\x10", "\x7C"}});
    protocol::DleStatus s;
    EXPECT_TRUE(reader.DleProbe(false, &s));  // bit 3 is not tested here
    EXPECT_TRUE(s.online);
  }
  {
    ScriptedPrinter printer(peer, {{"\x10", "A"}, {"\x10", "A"}});
    EXPECT_FALSE(reader.DleProbe(false));
    EXPECT_THROW(reader.DleProbe(true), protocol::ENoDLEAnswer);
  }
  EXPECT_FALSE(reader.DleProbe(false));
  EXPECT_THROW(reader.DleProbe(true), protocol::ECanNotReadFromDevice);
}

// "nie" and "tak" attribute values map to false and true. A flag absent from the reply, such as
// the device error, reads as false.
TEST_F(ReaderOnPty, XmlProbeReadsTheFlags) {
  const std::string request = protocol::XmlStatusPacket();
  ScriptedPrinter printer(
      peer, {{request, "<pakiet><dle_pl online=\"nie\" brak_papieru=\"tak\"/></pakiet>"}});
  protocol::XmlStatus s;
  ASSERT_TRUE(reader.XmlProbe(true, &s));
  EXPECT_FALSE(s.online);
  EXPECT_TRUE(s.paperOut);
  EXPECT_FALSE(s.deviceError);
}

// ReadPacket must return exactly one framed packet and leave the trailing "tail" bytes unread.
// CheckPacket raises EInvalidPacketCRC when the checksum field does not match.
TEST_F(ReaderOnPty, PacketRoundTrip) {
  const std::string answer = protocol::BuildPacket("1#R12");
  ScriptedPrinter printer(peer, {{protocol::BuildPacket("#s"), answer + "tail"}});
  reader.SendPacket("#s");
  const std::string got = reader.ReadPacket();
  EXPECT_EQ(got, answer);
  EXPECT_NO_THROW(reader.CheckPacket(got));
  EXPECT_THROW(reader.CheckPacket("\x1bP1#R12XX\x1b\\"), protocol::EInvalidPacketCRC);
}

// A reader with no channel raises ECommunicationObjectNotAssigned. On a closed channel the ENQ
// write raises ECanNotWriteToDevice, while DleProbe(false) just returns false.
TEST(Reader, NeedsAnOpenChannel) {
  TFiscalPrinterDataReader none;
  EXPECT_THROW(none.QueryLastCommand(), protocol::ECommunicationObjectNotAssigned);
  TCommunication closed;
  TFiscalPrinterDataReader reader(&closed);
  try {
    reader.QueryLastCommand();
    FAIL() << "no exception";
  } catch (const protocol::ECanNotWriteToDevice& e) {
    EXPECT_STREQ(e.what(), "Nie powiódł się zapis <ENQ> do urządzenia");
  }
  EXPECT_FALSE(reader.DleProbe(false));
}

}  // namespace
}  // namespace kestra::link
