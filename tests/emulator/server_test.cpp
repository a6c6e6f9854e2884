// Copyright (c) 2026 Kestra workbench developers.
// The served printer over real TCP on loopback and real pseudo-terminals, with faults.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include "controller/command_builders.h"
#include "controller/status_readout.h"
#include "emulator/emulator_server.h"
#include "emulator/line_client.h"
#include "protocol/packet.h"
#include "protocol/status.h"
#include "rendering/record_stream.h"

namespace kestra::emulator {
namespace {

namespace ctl = kestra::controller;
using protocol::BuildPacket;
using testing::TLineClient;
using Clock = std::chrono::steady_clock;

// Every TServerTest server reads its clock from this fixed value through the now option, so each
// clock answer is the same on every run, whatever time it really is.
constexpr std::time_t kNow = 1800000000;  // 2027-01-15 08:00:00 UTC

// The lambda runs during static initialization, before any test, so setenv and tzset put the
// process in UTC first; the clock strings expected below then do not depend on the host's zone.
const bool kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

// Truncates to whole milliseconds; the timing tests only use it as a lower bound, so truncation
// can only make them stricter.
long ElapsedMs(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A scratch folder removed with the test.
struct TTempDir {
  std::filesystem::path path;
  // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable char array and
  // not a string literal.
  TTempDir() {
    char pattern[] = "/tmp/kestra-emu-test-XXXXXX";
    path = mkdtemp(pattern);
  }
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // simply left behind.
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Each TEST_P below runs once for each of these values, through the INSTANTIATE_TEST_SUITE_P at
// the end.
enum class TTransport { Tcp, Pty };

// The same printer behaviour is checked over both transports; the server always listens on both,
// and Connect picks one by the test parameter.
class TServerTest : public ::testing::TestWithParam<TTransport> {
 protected:
  std::unique_ptr<TEmulatorServer> server;
  ctl::TDocumentOptions opts;

  // tcp, pty and the clock are set here and override whatever the caller passed in o, so both
  // transports are always up and the clock is fixed.
  void StartServer(TEmulatorOptions o = {}) {
    o.tcp = true;
    o.pty = true;
    o.now = [] { return kNow; };
    server = std::make_unique<TEmulatorServer>(o);
    server->Start();
  }
  void SetUp() override { StartServer(); }
  // The client is returned by value, so each test owns its own connection for as long as the
  // variable lives.
  TLineClient Connect() {
    return GetParam() == TTransport::Tcp ? TLineClient::Tcp(server->TcpPort())
                                         : TLineClient::Pty(server->PtyPath());
  }
  // Frames the body with the command's flags and returns one packet; the tests rely on an empty
  // string when nothing arrives within timeoutMs.
  static std::string Ask(TLineClient& c, const ctl::TCommand& cmd, int timeoutMs = 2000) {
    c.Write(BuildPacket(cmd.body, cmd.flags));
    return c.ReadPacket(timeoutMs);
  }
  // Sends a command that answers nothing, then reads its error the way the
  // status check does: ENQ, and "#n" when bit 2 is clear.
  int Execute(TLineClient& c, const ctl::TCommand& cmd) {
    c.Write(BuildPacket(cmd.body, cmd.flags));
    int enq = c.Status(protocol::ctl::ENQ);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a helper that returns
    // int; a bad ENQ byte is recorded and the error is still queried.
    EXPECT_TRUE(enq >= 0 && protocol::IsValidEnq(static_cast<unsigned char>(enq)));
    // A negative status means no byte arrived; it is handled like a failed command and falls
    // through to the "#n" query.
    if (enq >= 0 && protocol::DecodeEnq(static_cast<unsigned char>(enq)).lastCommandOk)
      return 0;
    // -1 stands for an answer that could not be parsed, so it never matches a real error code that
    // a test expects.
    return protocol::ParseLastErrorAnswer(Ask(c, ctl::LastErrorQuery(opts))).value_or(-1);
  }
};

TEST_P(TServerTest, StatusQueriesAndSettings) {
  TLineClient c = Connect();
  EXPECT_EQ(c.Status(protocol::ctl::DLE), 0x74);
  EXPECT_EQ(c.Status(protocol::ctl::ENQ), 0x6D);  // fiscal, last command and transaction fine
  // The status readout lists the active rates; the fresh emulator is expected to report all five,
  // A to E.
  auto status = ctl::DecodePrinterStatus(Ask(c, ctl::StatusQueryCommand(opts)));
  EXPECT_EQ(ctl::ActiveRatesFromReadout(status.lines), "ABCDE");
  EXPECT_EQ(ctl::DecodePrinterClock(Ask(c, ctl::ClockQuery(opts))), "2027-01-15 08:00");
  // Worked case: "26;12;14;13;5;0$c" sets year 26, month 12, day 14, hour 13 and minute 5, which
  // the next clock query reads back as "2026-12-14 13:05".
  EXPECT_EQ(Execute(c, {"26;12;14;13;5;0$c", protocol::kSendNormal}), 0);
  EXPECT_EQ(ctl::DecodePrinterClock(Ask(c, ctl::ClockQuery(opts))), "2026-12-14 13:05");
  EXPECT_EQ(ctl::DecodeVersion(Ask(c, ctl::VersionQuery(false))), "HALVERN EMU/1.00");
  EXPECT_FALSE(ctl::DecodeInfo(Ask(c, ctl::InfoQuery(0))).empty());
  // The two commands go through the same Execute path: "$p" is expected to succeed, and "$q" to
  // come back with 1022 through the "#n" query.
  EXPECT_EQ(Execute(c, {"$p23/8/5/0/", protocol::kSendNormal}), 0);
  EXPECT_EQ(Execute(c, {"$q", protocol::kSendNormal}), 1022);
}

// One transaction on one connection: begin, one line, a deposit taken, then close. The cash and
// roll checks below depend on this order.
TEST_P(TServerTest, ReceiptReportAndCash) {
  TLineClient c = Connect();
  ASSERT_EQ(Execute(c, ctl::BeginTransaction(opts, 0)), 0);
  ctl::TReceiptLine line;
  line.name = "Kawa";
  line.quantity = "2";
  line.ptu = "A";
  line.price = "12.00";
  line.gross = "24.00";
  ASSERT_EQ(Execute(c, ctl::SendReceiptLine(opts, line)), 0);
  // The deposit of 1.00 adds to the line's 24.00, so the receipt takes in 25.00 in all.
  ASSERT_EQ(Execute(c, ctl::SendDeposit(opts, ctl::DepositKind::Taken, "1.00", "7")), 0);
  ctl::TCloseTransaction close;
  close.cashierCode = "00A";
  close.cash = "30.00";
  close.total = "24.00";
  // Worked case: paid 30.00 against 24.00 plus the 1.00 deposit, which leaves 5.00 change, checked
  // in the receipt text below.
  ASSERT_EQ(Execute(c, ctl::CloseTransaction(opts, close)), 0);
  EXPECT_EQ(Execute(c, ctl::CashWithdrawal(opts, "5.00")), 0);
  EXPECT_EQ(Execute(c, ctl::DailyReport(opts)), 0);
  // Beep is written raw, without the status read that Execute does; its only trace is the beep
  // counter checked below.
  c.Write(BuildPacket(ctl::Beep().body, ctl::Beep().flags));
  EXPECT_EQ(Execute(c, ctl::OpenDrawer()), 0);
  auto roll = server->Roll();
  // Three documents: the receipt is first and the daily report third.
  ASSERT_EQ(roll.size(), 3u);
  const std::string receipt = roll[0].PlainText();
  EXPECT_NE(receipt.find("Kaucja pobrana nr 7"), std::string::npos) << receipt;
  EXPECT_NE(receipt.find("Reszta"), std::string::npos) << receipt;
  EXPECT_NE(receipt.find("5,00"), std::string::npos) << receipt;  // 30 - 25
  // Cash is counted in hundredths: 2500 for the receipt's 25.00, minus 500 for the 5.00
  // withdrawal.
  EXPECT_EQ(server->State().cash, 2500 - 500);
  EXPECT_EQ(server->State().beeps, 1);
  EXPECT_EQ(server->State().drawerOpenings, 1);
  EXPECT_EQ(roll[2].kind, TDocumentKind::DailyReport);
}

TEST_P(TServerTest, ErrorCodeModeAndXmlRoundTrip) {
  TLineClient c = Connect();
  // In this mode commands answer with their own error code; the switch itself answers too, with
  // code 0.
  auto z = protocol::ParseErrorCodeAnswer(Ask(c, ctl::SetErrorHandlingMode(3)));  // "2#e"
  ASSERT_TRUE(z);
  EXPECT_EQ(z->code, 0);
  // A receipt line sent while no transaction is open on this connection is answered directly with
  // code 21, with no "#n" query needed.
  z = protocol::ParseErrorCodeAnswer(Ask(c, {"1$lKawa\r1\rA/1.00/1.00/", protocol::kSendNormal}));
  ASSERT_TRUE(z);
  EXPECT_EQ(z->code, 21);
  // Leaving the mode: the switch itself is no longer answered.
  EXPECT_EQ(Ask(c, ctl::SetErrorHandlingMode(0), 200), "");
  // Into XML and back, the way the main window switches.
  c.Write(BuildPacket(protocol::ProtocolSelectBody(protocol::PrinterProtocol::Xml)));
  // Once XML is selected, the status request and its answer are XML; the answer is read up to the
  // XML end marker, not as an ESC P packet.
  c.Write(protocol::XmlStatusPacket());
  std::string xml = c.ReadUntil(protocol::kXmlPacketEnd);
  EXPECT_TRUE(protocol::ParseXmlStatus(xml).online) << xml;
  // The switch back takes several packets, each with its own flags, and its confirmation still
  // arrives as XML.
  for (const auto& p :
       protocol::ProtocolSwitchSequence(protocol::PrinterProtocol::HalvernCompatible))
    c.Write(BuildPacket(p.bytes, p.flags));
  EXPECT_NE(c.ReadUntil(protocol::kXmlPacketEnd).find("wynik=\"ok\""), std::string::npos);
  // A clock answer that decodes proves the printer is back in the Halvern-compatible protocol.
  EXPECT_TRUE(ctl::DecodePrinterClock(Ask(c, ctl::ClockQuery(opts))));
}

// ------------------------------------------------------------ faults

TEST_P(TServerTest, NoAnswerSwallowsOneAnswer) {
  // The short 300 ms timeout keeps the test fast; the second query being answered shows that
  // exactly one answer was dropped.
  TLineClient c = Connect();
  server->InjectFault(TFault::NoAnswer);
  EXPECT_EQ(Ask(c, ctl::ClockQuery(opts), 300), "");
  EXPECT_TRUE(ctl::DecodePrinterClock(Ask(c, ctl::ClockQuery(opts))));
}

TEST_P(TServerTest, CorruptChecksumFailsOnlyTheChecksumTest) {
  TLineClient c = Connect();
  server->InjectFault(TFault::CorruptChecksum);
  std::string bad = Ask(c, ctl::ClockQuery(opts));
  EXPECT_TRUE(protocol::IsFramedPacket(bad));
  // The frame stays intact and only the checksum is spoiled; the next answer is whole again, so
  // the fault lasts one answer.
  EXPECT_FALSE(protocol::HasValidChecksum(bad));
  EXPECT_TRUE(protocol::HasValidChecksum(Ask(c, ctl::ClockQuery(opts))));
}

TEST_P(TServerTest, GarbageBeforeTheFrame) {
  TLineClient c = Connect();
  server->InjectFault(TFault::GarbageBeforeFrame);
  std::string got = Ask(c, ctl::ClockQuery(opts));
  EXPECT_FALSE(protocol::IsFramedPacket(got));
  // Exactly four stray bytes come before ESC P.
  EXPECT_EQ(got.find("\x1bP"), 4u);
  // A reader that drops what comes before ESC P gets the whole answer.
  std::string packet = got.substr(got.find("\x1bP"));
  EXPECT_TRUE(protocol::IsFramedPacket(packet));
  EXPECT_TRUE(protocol::HasValidChecksum(packet));
}

TEST_P(TServerTest, GluedAnswersArriveTogether) {
  TLineClient c = Connect();
  // With this fault the first answer is held back and sent together with the second.
  server->InjectFault(TFault::GlueAnswers);
  EXPECT_EQ(Ask(c, ctl::ClockQuery(opts), 300), "");
  std::string both = Ask(c, ctl::VersionQuery(false));
  EXPECT_FALSE(protocol::IsFramedPacket(both));
  // SplitPackets keeps the order, so the clock answer comes first and the version answer second.
  auto packets = protocol::SplitPackets(both);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_TRUE(ctl::DecodePrinterClock(packets[0]));
  EXPECT_EQ(ctl::DecodeVersion(packets[1]), "HALVERN EMU/1.00");
}

TEST_P(TServerTest, InvalidStatusByte) {
  TLineClient c = Connect();
  server->InjectFault(TFault::InvalidStatusByte);
  int enq = c.Status(protocol::ctl::ENQ);
  ASSERT_GE(enq, 0);
  EXPECT_FALSE(protocol::IsValidEnq(static_cast<unsigned char>(enq)));
  // The injected byte is invalid both as an ENQ and as a DLE answer; the next ENQ is valid, so the
  // fault covers one status byte.
  EXPECT_FALSE(protocol::IsValidDle(static_cast<unsigned char>(enq), true));
  EXPECT_TRUE(protocol::IsValidEnq(static_cast<unsigned char>(c.Status(protocol::ctl::ENQ))));
}

TEST_P(TServerTest, HugeAnswerKeepsAValidChecksum) {
  TLineClient c = Connect();
  server->InjectFault(TFault::HugeAnswer);
  // The longer 5000 ms timeout allows for an answer of more than 256 KiB.
  std::string huge = Ask(c, ctl::ClockQuery(opts), 5000);
  EXPECT_GT(huge.size(), 256u * 1024);
  EXPECT_TRUE(protocol::IsFramedPacket(huge));
  EXPECT_TRUE(protocol::HasValidChecksum(huge));
}

TEST_P(TServerTest, CloseInTheMiddleOfAnAnswer) {
  TLineClient c = Connect();
  server->InjectFault(TFault::CloseMidAnswer);
  // Part of the answer arrives before the line closes, so the reader gets a non-empty but unframed
  // string and then EOF.
  std::string half = Ask(c, ctl::ClockQuery(opts));
  EXPECT_FALSE(half.empty());
  EXPECT_FALSE(protocol::IsFramedPacket(half));
  EXPECT_TRUE(c.Eof());
  // The printer is reachable again on a new connection (or a new pty).
  TLineClient again = Connect();
  EXPECT_TRUE(ctl::DecodePrinterClock(Ask(again, ctl::ClockQuery(opts))));
}

TEST_P(TServerTest, DelaysHoldAnswersBack) {
  TLineClient c = Connect();
  // The answer delay is in milliseconds and holds back the whole answer once.
  server->SetAnswerDelay(150);
  auto start = Clock::now();
  EXPECT_TRUE(ctl::DecodePrinterClock(Ask(c, ctl::ClockQuery(opts))));
  EXPECT_GE(ElapsedMs(start), 150);
  server->SetAnswerDelay(0);
  // The byte delay acts between bytes, 3 ms each here: a 30-byte answer has 29 gaps, so it takes
  // at least 87 ms.
  server->SetByteDelay(3000);
  start = Clock::now();
  std::string answer = Ask(c, ctl::ClockQuery(opts));
  EXPECT_GE(ElapsedMs(start), static_cast<long>(3 * (answer.size() - 1)));
  EXPECT_TRUE(protocol::HasValidChecksum(answer));
}

TEST_P(TServerTest, DeviceConditionsAndForcedError) {
  TLineClient c = Connect();
  // Paper out shows in the DLE byte, and a command that needs the printer fails with 999.
  server->SetPaperOut(true);
  auto dle = protocol::DecodeDle(static_cast<unsigned char>(c.Status(protocol::ctl::DLE)));
  EXPECT_TRUE(dle.paperOut);
  EXPECT_EQ(Execute(c, ctl::BeginTransaction(opts, 0)), 999);
  server->SetPaperOut(false);
  server->SetMechanismError(true);
  dle = protocol::DecodeDle(static_cast<unsigned char>(c.Status(protocol::ctl::DLE)));
  EXPECT_TRUE(dle.deviceError);
  server->SetMechanismError(false);
  // A forced error applies to the next command only; the same command succeeds right after it.
  server->ForceErrorOnNextCommand(1086);
  EXPECT_EQ(Execute(c, ctl::BeginTransaction(opts, 0)), 1086);
  EXPECT_EQ(Execute(c, ctl::BeginTransaction(opts, 0)), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, TServerTest,
                         ::testing::Values(TTransport::Tcp, TTransport::Pty), [](const auto& info) {
                           // The name generator adds "Tcp" or "Pty" to each test name, so a
                           // failure shows which transport it came from.
                           return info.param == TTransport::Tcp ? "Tcp" : "Pty";
                         });

// ------------------------------------------------------------ line rate, files, errors

TEST(TServerSetupTest, LineRatePacesThePty) {
  TEmulatorOptions o;
  o.pty = true;
  o.lineRate = 100000;  // 100 us per byte
  // A small huge-answer size keeps the paced run short.
  o.hugeAnswerSize = 3000;
  TEmulatorServer server(o);
  server.Start();
  TLineClient c = TLineClient::Pty(server.PtyPath());
  server.InjectFault(TFault::HugeAnswer);
  auto start = Clock::now();
  c.Write(BuildPacket("#c", protocol::kAddFrame));
  std::string answer = c.ReadPacket(5000);
  EXPECT_GT(answer.size(), 3000u);
  // At 100 us per byte a 3010-byte answer takes at least 301 ms; the bound of size/10 - 5 leaves 5
  // ms of slack.
  EXPECT_GE(ElapsedMs(start), static_cast<long>(answer.size() / 10 - 5));
}

TEST(TServerSetupTest, BusyPortAndUnusablePathsAreReported) {
  TEmulatorOptions o;
  o.tcp = true;
  TEmulatorServer first(o);
  first.Start();
  // The second server asks for the port the first already holds, so its Start must throw, with
  // "zajęty" in the message.
  o.tcpPort = first.TcpPort();
  TEmulatorServer second(o);
  try {
    second.Start();
    FAIL() << "a busy port was accepted";
  } catch (const EEmulatorError& e) {
    EXPECT_NE(std::string(e.what()).find("zajęty"), std::string::npos) << e.what();
  }
  TEmulatorOptions p;
  p.pty = true;
  // A link in a folder that does not exist cannot be made.
  p.ptyLink = "/nonexistent-folder/printer";
  TEmulatorServer third(p);
  EXPECT_THROW(third.Start(), EEmulatorError);
  // With neither TCP nor a pty enabled there is nothing to serve, so Start refuses.
  TEmulatorServer nothing(TEmulatorOptions{});
  EXPECT_THROW(nothing.Start(), EEmulatorError);
  TEmulatorOptions bad;
  bad.tcp = true;
  // The .invalid top-level domain never resolves, so the address cannot be bound.
  bad.tcpAddress = "no.such.host.invalid";
  TEmulatorServer fourth(bad);
  EXPECT_THROW(fourth.Start(), EEmulatorError);
}

TEST(TServerSetupTest, LinkStateRollAndLogFiles) {
  TTempDir dir;
  std::vector<std::string> log;
  std::mutex logMutex;
  TEmulatorOptions o;
  o.pty = true;
  o.ptyLink = dir.path / "printer";
  o.stateFile = dir.path / "state.json";
  o.rollFile = dir.path / "roll.trx";
  // The log callback is guarded by a mutex because it runs while the server works; the log is read
  // further down under the same lock.
  o.log = [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex);
    log.push_back(line);
  };
  {
    TEmulatorServer server(o);
    server.Start();
    ASSERT_TRUE(std::filesystem::is_symlink(o.ptyLink));
    TLineClient c = TLineClient::Pty(o.ptyLink.string());
    // The three packets go out in one write, and the "#n" answer of 0 shows the receipt went
    // through whole.
    c.Write(BuildPacket("0$h") + BuildPacket("1$lKawa\r1\rA/9.00/9.00/") +
            BuildPacket("1$e00A\r10.00/9.00/"));
    c.Write(BuildPacket("#n"));
    EXPECT_EQ(protocol::ParseLastErrorAnswer(c.ReadPacket()), 0);
    server.Stop();
    // Stop removes the pty link; symlink_status checks the link itself and not its target.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(o.ptyLink)));
  }
  ASSERT_TRUE(std::filesystem::exists(o.stateFile));
  ASSERT_TRUE(std::filesystem::exists(o.rollFile));
  auto bytes = rendering::ReadWholeFile(o.rollFile);
  // The roll file is a sequence of fixed-size records, each a header plus a wide body, so its size
  // divides exactly.
  EXPECT_EQ(bytes.size() % (rendering::kRecordHeaderSize + rendering::kWideBodyLength), 0u);
  {
    std::lock_guard<std::mutex> lock(logMutex);
    bool sawReceipt = false, sawAnswer = false;
    for (const auto& l : log) {
      if (l.find("-> <ESC>P0$h") != std::string::npos)
        sawReceipt = true;
      // In the log, "->" marks bytes received and "<-" bytes sent, with ESC shown as <ESC>.
      if (l.find("<- <ESC>P1#E0<ESC>\\") != std::string::npos)
        sawAnswer = true;
    }
    EXPECT_TRUE(sawReceipt);
    EXPECT_TRUE(sawAnswer);
  }
  // A second run continues where the first stopped.
  TEmulatorServer again(o);
  again.Start();
  EXPECT_EQ(again.State().receiptNumber, 1);
  EXPECT_EQ(again.State().cash, 900);
  again.Stop();
  // A damaged state file is refused with a clear message, and left alone.
  { std::ofstream(o.stateFile) << "{ broken"; }
  TEmulatorServer broken(o);
  try {
    broken.Start();
    FAIL() << "a damaged state file was accepted";
  } catch (const EEmulatorError& e) {
    EXPECT_NE(std::string(e.what()).find("plik stanu"), std::string::npos) << e.what();
  }
  std::ifstream in(o.stateFile);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "{ broken");
}

// A client that sends and never reads: the emulator stops reading from it
// once its answers wait, as a printer's buffer would, and what it held goes
// when the client goes.
TEST(TServerSetupTest, AClientThatDoesNotReadCannotGrowTheEmulator) {
  TEmulatorOptions o;
  o.tcp = true;
  TEmulatorServer server(o);
  server.Start();
  std::size_t sent = 0;
  // An 8 MiB cap ends the loop if the emulator never pushes back.
  const std::size_t cap = 8u << 20;
  {
    TLineClient c = TLineClient::Tcp(server.TcpPort());
    int small = 64 * 1024;
    // A small send buffer and non-blocking writes make the socket fill up quickly instead of
    // blocking the test.
    setsockopt(c.Fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    fcntl(c.Fd(), F_SETFL, fcntl(c.Fd(), F_GETFL, 0) | O_NONBLOCK);
    const std::string enqs(64 * 1024, protocol::ctl::ENQ);
    while (sent < cap) {
      pollfd p{c.Fd(), POLLOUT, 0};
      // When no room opens within 500 ms, the loop stops.
      if (::poll(&p, 1, 500) <= 0)
        break;  // the line is full: the emulator no longer reads
      ssize_t n = ::write(c.Fd(), enqs.data(), enqs.size());
      if (n > 0)
        sent += static_cast<std::size_t>(n);
    }
    EXPECT_LT(sent, cap);
    // What the emulator keeps for this client stays at 256 KiB or less.
    EXPECT_LE(server.QueuedBytes(), 256u * 1024);
  }
  // Gone with the client.
  auto start = Clock::now();
  // The client's socket closed at the end of the block above; its queued bytes are then polled
  // every 10 ms, for up to 5 s, until they are gone.
  while (server.QueuedBytes() != 0 && ElapsedMs(start) < 5000)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(server.QueuedBytes(), 0u);
  // And the printer serves the next client.
  TLineClient next = TLineClient::Tcp(server.TcpPort());
  EXPECT_EQ(next.Status(protocol::ctl::ENQ), 0x6D);
}

// The pty link is made only where nothing else is: a file or a link of
// someone else's is refused and left as it was; a link to a pseudo-terminal
// (one left behind by a killed run) is ours to replace.
TEST(TServerSetupTest, ThePtyLinkNeverReplacesAForeignPath) {
  TTempDir dir;
  const auto file = dir.path / "printer";
  // A plain file and a link to an ordinary file both sit where the pty link would go; each must be
  // refused and left unchanged.
  std::ofstream(file) << "do not touch";
  const auto other = dir.path / "notes.txt";
  std::ofstream(other) << "mine";
  const auto link = dir.path / "notes-link";
  std::filesystem::create_symlink(other, link);
  for (const auto& path : {file, link}) {
    TEmulatorOptions o;
    o.pty = true;
    o.ptyLink = path;
    TEmulatorServer server(o);
    EXPECT_THROW(server.Start(), EEmulatorError) << path;
  }
  EXPECT_EQ(std::filesystem::file_size(file), std::string("do not touch").size());
  ASSERT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), other);
  const auto stale = dir.path / "ttyKESTRA";
  // A link pointing into /dev/pts counts as left over from an earlier run, so Start replaces it
  // with a link to its own pty and Stop removes it.
  std::filesystem::create_symlink("/dev/pts/999999", stale);
  TEmulatorOptions o;
  o.pty = true;
  o.ptyLink = stale;
  TEmulatorServer server(o);
  server.Start();
  EXPECT_EQ(std::filesystem::read_symlink(stale).string(), server.PtyPath());
  server.Stop();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(stale)));
}

}  // namespace
}  // namespace kestra::emulator
