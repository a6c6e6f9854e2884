// Copyright (c) 2026 Kestra workbench developers.
// TKX400 against the printer emulator over TCP on loopback and over a pty.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>

#include "controller/kx400.h"
#include "emulator/emulator_server.h"
#include "link/comm_hub.h"
#include "link/communication_logger.h"
#include "link/mpx_comm_device.h"
#include "link/serial_platform.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "protocol/printer_errors.h"
#include "protocol/status.h"
#include "support/in_process_hub_fake.h"

namespace kestra::controller {
namespace {

using emulator::TEmulatorServer;
using emulator::TFault;

// Same never-destroyed application object as in the widget tests, here a QCoreApplication because
// these tests make no widgets.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "kx400_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among static destructors crashes.
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Prompts that remember what the controller showed and answer questions
// with a preset answer.
class TRecordingPrompts : public TConsolePrompts {
 public:
  TRecordingPrompts() : TConsolePrompts(true) {}
  // Lets the base prompt run for the question, then answers with the preset answerYes whatever the
  // base returned.
  bool AskYesNo(const std::string& question) override {
    TConsolePrompts::AskYesNo(question);
    return answerYes;
  }
  // Counts printer-error dialogs and keeps the sequences of the last one before passing it on.
  void ShowPrinterError(const std::vector<std::string>& sequences,
                        const std::vector<std::string>& lines) override {
    ++printerErrorDialogs;
    shownSequences = sequences;
    TConsolePrompts::ShowPrinterError(sequences, lines);
  }
  bool Saw(const std::string& text) const {
    for (const auto& s : Shown()) {
      if (s.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  bool answerYes = false;
  int printerErrorDialogs = 0;
  std::vector<std::string> shownSequences;
};

// A printer played by the test on loopback TCP: `serve` gets the accepted
// connection on a thread of its own.
class TScriptedPeer {
 public:
  // The listening socket is bound to loopback port 0, so the system picks a free port, which
  // getsockname reads back. The thread accepts one connection only, runs the script on it and then
  // closes it.
  explicit TScriptedPeer(std::function<void(int fd)> serve) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 1);
    socklen_t length = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, serve] {
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd >= 0) {
        serve(fd);
        ::close(fd);
      }
    });
  }
  // Shutting down the listening socket makes an accept still blocked on it return, so join can
  // finish even when no client ever connected. Otherwise join waits for the script, which must end
  // on its own.
  ~TScriptedPeer() {
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    thread_.join();
  }
  std::string Settings() const {
    return "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(port_);
  }
  // Waits for the client's request (any bytes).
  static void AwaitRequest(int fd) {
    // One recv of up to 256 bytes returns on the first data, when the client closes, or on error.
    // The result is ignored, so a second call in a script waits for the client to go away.
    char buffer[256];
    (void)::recv(fd, buffer, sizeof buffer, 0);
  }
  // True only when all bytes went out in one call. MSG_NOSIGNAL makes a send to a closed
  // connection fail with an error instead of raising SIGPIPE and ending the test process.
  static bool Send(int fd, const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

 private:
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A controller connected to a scripted peer.
std::unique_ptr<TKX400> ConnectedTo(const TScriptedPeer& peer, IUserPrompts& prompts) {
  App();
  auto kx = std::make_unique<TKX400>(prompts);
  TKX400Settings base;
  base.currPC2Port = "Brak";
  kx->Start(base, peer.Settings());
  // A short answer time-out keeps the exchanges that are meant to fail quick.
  kx->SetAnswerTimeout(500);
  return kx;
}

// The link a parameterized test runs on: the emulator's TCP port or its pseudo-terminal.
enum class Link { Tcp, Pty };

class TKX400Test : public ::testing::TestWithParam<Link> {
 protected:
  // Each test gets a fresh emulator and controller on the chosen link. The PC2 port is "Brak", so
  // no second port is set up.
  void SetUp() override {
    App();
    emulator::TEmulatorOptions options;
    options.tcp = GetParam() == Link::Tcp;
    options.pty = GetParam() == Link::Pty;
    emu_ = std::make_unique<TEmulatorServer>(options);
    emu_->Start();
    kx_ = std::make_unique<TKX400>(prompts_);
    TKX400Settings base;
    base.currPC2Port = "Brak";
    kx_->Start(base, Settings());
    // On failure the last shown prompt says why the port did not open.
    ASSERT_TRUE(kx_->PortOpen()) << (prompts_.Shown().empty() ? "" : prompts_.Shown().back());
    // Short waits keep failing cases quick.
    kx_->SetAnswerTimeout(600);
  }
  std::string Settings() const {
    if (GetParam() == Link::Tcp) {
      // TCP uses the port the emulator picked; otherwise the pty path is opened as a serial port
      // at 115200.
      return "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(emu_->TcpPort());
    }
    return "PortName=" + emu_->PtyPath() + ";Speed=115200";
  }

  TRecordingPrompts prompts_;
  std::unique_ptr<TEmulatorServer> emu_;
  std::unique_ptr<TKX400> kx_;
};

// A fresh emulator reports no last error, five active rate letters, zero cash and a 16-character
// clock text.
TEST_P(TKX400Test, StatusClockVersionInfo) {
  const auto status = kx_->ReadPrinterStatus();
  ASSERT_FALSE(status.lines.empty());
  EXPECT_EQ(status.lines.front(), "Ostatni błąd: 0");
  EXPECT_FALSE(kx_->LastStatusHadError());
  EXPECT_EQ(kx_->ReadActiveRates(), "ABCDE");
  EXPECT_EQ(kx_->ReadCashState(), "0.00");
  EXPECT_EQ(kx_->ReadPrinterClock().size(), 16u);
  EXPECT_FALSE(kx_->ReadVersion().empty());
  EXPECT_FALSE(kx_->ReadInfo(1).empty());
}

// Two lines go under PTU letters A and B, the second carrying 6.00, and the close sends a total of
// 10.50 with cash 20.00. The emulator then holds receipt 1, the totalizers read A = 4.50 and B =
// 6.00, and the cash state is 10.50: the total, not the 20.00 given.
TEST_P(TKX400Test, ReceiptWithBuildersIsPrintedWithItsTotals) {
  const TDocumentOptions& o = kx_->Options();
  ASSERT_TRUE(kx_->Send(BeginTransaction(o, 2)));
  kx_->Send(SendReceiptLine(o, {1, "Chleb", "", "4.50", "4.50", "A", "1"}));
  kx_->Send(SendReceiptLine(o, {2, "Mleko", "", "6.00", "3.00", "B", "2"}));
  TCloseTransaction close;
  close.cashierCode = "K1";
  close.cash = "20.00";
  close.total = "10.50";
  kx_->Send(CloseTransaction(o, close));
  // The ENQ status byte tells whether the last command was accepted; the results of the Send calls
  // above are not checked.
  EXPECT_TRUE(protocol::DecodeEnq(kx_->QueryStatusByte(protocol::ctl::ENQ)).lastCommandOk);
  EXPECT_EQ(emu_->State().receiptNumber, 1);
  EXPECT_FALSE(emu_->Roll().empty());
  const auto totals = kx_->ReadTotalizers();
  ASSERT_GE(totals.size(), 2u);
  EXPECT_EQ(totals[0], "A = 4.50");
  EXPECT_EQ(totals[1], "B = 6.00");
  EXPECT_EQ(kx_->ReadCashState(), "10.50");
}

// Each step of the check is confirmed through the ENQ byte after it. Then an article with an empty
// PTU letter makes the last command fail.
TEST_P(TKX400Test, DatabaseCheckIsAccepted) {
  const TDocumentOptions& o = kx_->Options();
  for (const TCommand& c : {DatabaseCheckStart(), DatabaseCheckItem(o, "Chleb", "A"),
                            DatabaseCheckItem(o, "Mleko", "B"), DatabaseCheckEnd(o)}) {
    kx_->Send(c);
    EXPECT_TRUE(protocol::DecodeEnq(kx_->QueryStatusByte(protocol::ctl::ENQ)).lastCommandOk)
        << c.body;
  }
  // An article with no PTU letter is refused.
  kx_->Send(DatabaseCheckStart());
  kx_->Send(DatabaseCheckItem(o, "Chleb", ""));
  EXPECT_FALSE(protocol::DecodeEnq(kx_->QueryStatusByte(protocol::ctl::ENQ)).lastCommandOk);
}

// In batch mode SendCommand only appends: it returns false, shows nothing, and LastCommand holds
// the three packets back to back. FlushBatch then shows them once and leaves batch mode.
TEST_P(TKX400Test, BatchIsOneTransmission) {
  int shown = 0;
  kx_->SentPacketDisplay = [&](const std::string&) { ++shown; };
  kx_->BeginBatch();
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(kx_->SendCommand("#s", protocol::kAddFrame));
  }
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(kx_->LastCommand(), protocol::BuildPacket("#s", 2) + protocol::BuildPacket("#s", 2) +
                                    protocol::BuildPacket("#s", 2));
  kx_->FlushBatch();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(kx_->BatchMode());
  // Three status answers come back for the one transmission.
  std::string answers;
  // The three answers may arrive split over several reads, so up to three reads are made, stopping
  // once three packets have been split off.
  for (int i = 0; i < 3 && protocol::SplitPackets(answers).size() < 3; ++i) {
    answers += kx_->ReceiveAnswer("\\", 1024);
  }
  EXPECT_EQ(protocol::SplitPackets(answers).size(), 3u);
}

// A dry run still builds the packet into LastCommand, but SendCommand returns false.
TEST_P(TKX400Test, DryRunTransmitsNothing) {
  kx_->SetDryRun(true);
  EXPECT_FALSE(kx_->SendCommand("0$h"));
  EXPECT_EQ(kx_->LastCommand(), protocol::BuildPacket("0$h"));
  kx_->SetDryRun(false);
  // Had "0$h" gone out, the printer would be in a transaction now.
  EXPECT_FALSE(protocol::DecodeEnq(kx_->QueryStatusByte(protocol::ctl::ENQ)).transactionOpen);
}

// A printer that does not answer is a link failure on every link, never an
// empty answer taken for success.
TEST_P(TKX400Test, SilentPrinterIsALinkFailure) {
  kx_->SetAnswerTimeout(300);
  // Each query that waits for an answer, named for the failure message; the last one reads a
  // framed answer by hand.
  const std::pair<const char*, std::function<void()>> queries[] = {
      {"ENQ", [&] { kx_->QueryStatusByte(protocol::ctl::ENQ); }},
      {"status", [&] { kx_->ReadPrinterStatus(); }},
      {"version", [&] { kx_->ReadVersion(); }},
      {"info", [&] { kx_->ReadInfo(1); }},
      {"clock", [&] { kx_->ReadPrinterClock(); }},
      {"answer",
       [&] {
         kx_->SendCommand("#v", protocol::kAddFrame);
         kx_->ReceiveAnswer("\\", 1024);
       }},
  };
  // The fault is injected again before each query. Each query must end in ENoAnswer carrying the
  // wait-exceeded text rather than return an empty answer.
  for (const auto& [what, query] : queries) {
    emu_->InjectFault(TFault::NoAnswer);
    try {
      query();
      ADD_FAILURE() << what << ": no error";
    } catch (const ENoAnswer& e) {
      EXPECT_STREQ(e.what(), messages::kAnswerWaitExceeded) << what;
    }
  }
  // The controller is usable for the next command.
  EXPECT_TRUE(protocol::IsValidEnq(kx_->QueryStatusByte(protocol::ctl::ENQ)));
  // A quiet read takes the silence as it is.
  emu_->InjectFault(TFault::NoAnswer);
  kx_->SendCommand("#v", protocol::kAddFrame);
  // ReadSilently returns the empty string for the silence instead of throwing.
  EXPECT_EQ(kx_->ReadSilently(1024, 200), "");
}

// With a logger installed, the controller's own lines reach the file with no hook set. Each line
// follows a closing bracket, with -> for sent and <- for received, in the <ESC> notation.
TEST_P(TKX400Test, TheLogGetsTheControllersLinesWithoutAHook) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("KestraPL.log").toStdString();
  link::InstallLogger(std::make_unique<link::TCommunicationLogger>(file));
  kx_->ReadVersion();
  link::InstallLogger(nullptr);
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("] -> <ESC>P#v<ESC>\\"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("] <- <ESC>P1#R"), std::string::npos) << text.str();
}

// Mode 4 turns error-code mode on: a fresh controller has code 0 and shows nothing. A failed
// command sets a nonzero code and shows both its number and its ErrorText description.
TEST_P(TKX400Test, ErrorCodeModeSilentOnSuccessAndDescribesFailure) {
  kx_->SetErrorHandlingMode(4);
  EXPECT_TRUE(kx_->ErrorCodeMode());
  EXPECT_EQ(kx_->LastErrorCode(), 0);
  EXPECT_TRUE(prompts_.Shown().empty());
  // Closing a receipt that was never opened.
  TCloseTransaction close;
  close.cashierCode = "K";
  kx_->Send(CloseTransaction(kx_->Options(), close));
  EXPECT_NE(kx_->LastErrorCode(), 0);
  EXPECT_TRUE(prompts_.Saw("Kod błędu: " + std::to_string(kx_->LastErrorCode())));
  EXPECT_TRUE(prompts_.Saw("Opis błędu: " + protocol::ErrorText(kx_->LastErrorCode())));
  kx_->SetErrorHandlingMode(0);
  EXPECT_FALSE(kx_->ErrorCodeMode());
}

// Mode 2 makes CheckStatus raise EKX400Error after a failed command. The cancel clears any open
// document so the first check passes. The emulator then fails the next command with the forced
// code, and the dialog names only that packet in short notation.
TEST_P(TKX400Test, StatusCheckRaisesPrinterErrorAfterAFailedDocument) {
  kx_->SetErrorHandlingMode(2);
  kx_->Send(CancelTransaction(kx_->Options()));
  kx_->CheckStatus();  // nothing wrong yet
  emu_->ForceErrorOnNextCommand(1022);
  kx_->SendCommand("0$h");
  EXPECT_THROW(kx_->CheckStatus(), EKX400Error);
  EXPECT_EQ(prompts_.printerErrorDialogs, 1);
  // The dialog names the packet that failed, not the status queries after it.
  ASSERT_EQ(prompts_.shownSequences.size(), 1u);
  EXPECT_EQ(prompts_.shownSequences[0],
            protocol::ToNotation(protocol::BuildPacket("0$h"), protocol::NotationTable::Short));
}

// Bytes before the frame start are skipped and the status still decodes.
TEST_P(TKX400Test, GarbageBeforeTheFrameStillDecodes) {
  emu_->InjectFault(TFault::GarbageBeforeFrame);
  EXPECT_EQ(kx_->ReadPrinterStatus().lines.front(), "Ostatni błąd: 0");
}

// QueryStatusByte returns a bad byte unchanged; judging it is left to the caller.
TEST_P(TKX400Test, InvalidStatusByteIsReturnedAsItCame) {
  emu_->InjectFault(TFault::InvalidStatusByte);
  const unsigned char b = kx_->QueryStatusByte(protocol::ctl::DLE);
  EXPECT_FALSE(protocol::IsValidDle(b));
}

// ReceiveAnswer returns the framed answer without checking its checksum; HasValidChecksum and
// CheckPacket are what catch it.
TEST_P(TKX400Test, CorruptChecksumIsSeenByThePacketCheck) {
  emu_->InjectFault(TFault::CorruptChecksum);
  kx_->SendCommand("#n");
  const std::string answer = kx_->ReceiveAnswer("\\", 1024);
  ASSERT_TRUE(protocol::IsFramedPacket(answer));
  EXPECT_FALSE(protocol::HasValidChecksum(answer));
  EXPECT_THROW(protocol::CheckPacket(answer), protocol::EInvalidPacketCRC);
}

// Over TCP the closed connection raises kTcpClosed and closes the port, releasing the open button,
// and OpenPort connects again.
TEST_P(TKX400Test, ConnectionClosedInTheMiddleOfAnAnswer) {
  emu_->InjectFault(TFault::CloseMidAnswer);
  if (GetParam() == Link::Tcp) {
    try {
      kx_->ReadPrinterStatus();
      ADD_FAILURE() << "no error";
    } catch (const EKX400CommError& e) {
      EXPECT_STREQ(e.what(), messages::kTcpClosed);
    }
    EXPECT_FALSE(kx_->PortOpen());
    EXPECT_FALSE(kx_->PortButtons().openPressed);
    // Opening the port again brings the printer back.
    kx_->OpenPort();
    EXPECT_TRUE(kx_->PortOpen());
    EXPECT_EQ(kx_->ReadPrinterStatus().lines.front(), "Ostatni błąd: 0");
  } else {
    // The hung-up terminal ends the read at once with the device's error,
    // not after the read time-out.
    kx_->Device(TChannel::Main).RdTimeout = 5000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(kx_->ReadPrinterStatus(), EKX400CommError);
    // The four-second bound sits under the read time-out set above, so passing shows the read
    // ended on the error.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  }
}

// Runs every TKX400Test on both links, naming the cases Tcp and Pty.
INSTANTIATE_TEST_SUITE_P(Links, TKX400Test, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto& info) { return info.param == Link::Tcp ? "Tcp" : "Pty"; });

// Peers that misbehave in ways the emulator does not.
TEST(TKX400Answers, AFloodEndsAtTheReadsBoundOrDeadline) {
  // Set at the end so the peer's flood loop stops and the destructor's join can finish.
  std::atomic<bool> stop{false};
  // The peer answers the first request with a frame start and then endless x bytes. A framed read
  // and a ReceiveAnswer bounded at 1 MiB must both stop with a comm error rather than wait
  // forever.
  TScriptedPeer peer([&](int fd) {
    TScriptedPeer::AwaitRequest(fd);
    const std::string noise(65536, 'x');
    if (TScriptedPeer::Send(fd, "\x1bP")) {
      while (!stop && TScriptedPeer::Send(fd, noise)) {
      }
    }
  });
  TRecordingPrompts prompts;
  auto kx = ConnectedTo(peer, prompts);
  ASSERT_TRUE(kx->PortOpen());
  EXPECT_THROW(kx->ReadVersion(), EKX400CommError);
  kx->SendCommand("#v", protocol::kAddFrame);
  EXPECT_THROW(kx->ReceiveAnswer("\\", 1 << 20), EKX400CommError);
  stop = true;
  kx->Shutdown();
}

// Noise and the frame start come in one piece, and the rest follows 100 ms later. The first piece
// must not be taken for a whole answer, and ReadVersion returns just the text after the "1#R"
// prefix, without the frame end.
TEST(TKX400Answers, NoiseAndTheFrameStartInOnePieceDoNotEndTheAnswer) {
  TScriptedPeer peer([](int fd) {
    TScriptedPeer::AwaitRequest(fd);
    TScriptedPeer::Send(fd, "~?\x7f~\x1bP");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    TScriptedPeer::Send(fd, "1#RHALVERN KX/3.01\x1b\\");
    TScriptedPeer::AwaitRequest(fd);  // until the client goes
  });
  TRecordingPrompts prompts;
  auto kx = ConnectedTo(peer, prompts);
  EXPECT_EQ(kx->ReadVersion(), "HALVERN KX/3.01");
  kx->Shutdown();
}

// Esc pressed while a TCP/IP read waits breaks it, with the box, and the
// window was repainted meanwhile.
class TEscapingPrompts : public TRecordingPrompts {
 public:
  // Called while the read waits; on the third call it sets Esc, so reaching it shows the wait
  // pumped at least that often. kx is checked because it is set only after the controller exists.
  void Pump() override {
    if (++pumps == 3 && kx) {
      kx->SetEscPressed();
    }
  }
  TKX400* kx = nullptr;
  int pumps = 0;
};

// The break raises kTcpBroken marked as already shown, the box reads "caption: text", and the Esc
// flag is cleared afterwards.
TEST(TKX400Answers, EscBreaksAWaitingTcpRead) {
  TScriptedPeer peer([](int fd) {
    TScriptedPeer::AwaitRequest(fd);
    TScriptedPeer::AwaitRequest(fd);  // silent until the client goes
  });
  TEscapingPrompts prompts;
  auto kx = ConnectedTo(peer, prompts);
  // A long time-out, so that the Esc is what ends the read.
  kx->SetAnswerTimeout(5000);
  prompts.kx = kx.get();
  try {
    kx->ReadVersion();
    ADD_FAILURE() << "no break";
  } catch (const ECommError& e) {
    EXPECT_STREQ(e.what(), messages::kTcpBroken);
    EXPECT_TRUE(protocol::AlreadyShown(e));
  }
  EXPECT_GE(prompts.pumps, 3);
  EXPECT_TRUE(prompts.Saw(std::string(messages::kTcpBrokenCaption) + ": " + messages::kTcpBroken));
  EXPECT_FALSE(kx->EscPressed());
  kx->Shutdown();
}

// The system platform, except that the armed write fails with error 22: the
// serial driver's request to restart the communication, which a pty never makes.
class TRestartRequestingPlatform : public link::ISerialPlatform {
 public:
  // Wraps the system platform and forwards every call to it, except a write made while armed.
  explicit TRestartRequestingPlatform(std::shared_ptr<std::atomic<bool>> armed)
      : real_(link::CreateSerialPlatform()), armed_(std::move(armed)) {}
  int Open(const std::string& path, bool serial) override { return real_->Open(path, serial); }
  void Close() override { real_->Close(); }
  bool IsOpen() const override { return real_->IsOpen(); }
  int Apply(const link::TLineSettings& s, std::string* unsupported) override {
    return real_->Apply(s, unsupported);
  }
  int SetQueueSizes(std::size_t in, std::size_t out) override {
    return real_->SetQueueSizes(in, out);
  }
  link::TIoOutcome Read(char* buffer, std::size_t max, int waitMs) override {
    return real_->Read(buffer, max, waitMs);
  }
  link::TIoOutcome Write(const char* data, std::size_t size, int waitMs) override {
    // exchange disarms in the same step, so only one write fails and the write after the reopen
    // reaches the pty.
    if (armed_->exchange(false)) {
      link::TIoOutcome failed;
      failed.error = 22;
      return failed;
    }
    return real_->Write(data, size, waitMs);
  }
  void CancelRead() override { real_->CancelRead(); }
  void CancelWrite() override { real_->CancelWrite(); }
  void ResetCancelRead() override { real_->ResetCancelRead(); }
  void ResetCancelWrite() override { real_->ResetCancelWrite(); }
  void Flush(bool in, bool out) override { real_->Flush(in, out); }
  std::uint32_t TakeLineErrors() override { return real_->TakeLineErrors(); }
  void ClearBreak() override { real_->ClearBreak(); }
  void SendXon() override { real_->SendXon(); }

 private:
  std::unique_ptr<link::ISerialPlatform> real_;
  std::shared_ptr<std::atomic<bool>> armed_;
};

// The failed write must reopen the port. The error says a restart is needed and is marked shown,
// the box says the same, no serial-event error appears, and the printer answers afterwards.
TEST(TKX400Serial, ARestartRequestReopensThePortAndSaysSo) {
  App();
  emulator::TEmulatorOptions options;
  options.pty = true;
  TEmulatorServer emu(options);
  emu.Start();
  auto armed = std::make_shared<std::atomic<bool>>(false);
  TRecordingPrompts prompts;
  // The factory gives each platform it makes the same shared flag, so the test can arm it from
  // outside.
  TKX400 kx(prompts, nullptr,
            [armed] { return std::make_unique<TRestartRequestingPlatform>(armed); });
  TKX400Settings base;
  base.currPC2Port = "Brak";
  kx.Start(base, "PortName=" + emu.PtyPath() + ";Speed=115200");
  ASSERT_TRUE(kx.PortOpen());
  *armed = true;
  try {
    kx.SendCommand("#v", protocol::kAddFrame);
    ADD_FAILURE() << "no error";
  } catch (const EKX400CommError& e) {
    EXPECT_STREQ(e.what(), messages::kRestartNeeded);
    EXPECT_TRUE(protocol::AlreadyShown(e));
  }
  EXPECT_TRUE(prompts.Saw(messages::kRestartNeeded));
  EXPECT_FALSE(prompts.Saw(messages::kSerialEventError));
  EXPECT_TRUE(kx.PortOpen());
  EXPECT_EQ(kx.ReadPrinterStatus().lines.front(), "Ostatni błąd: 0");
}

// With "Brak" as the main port, SendCommand builds nothing, returns false and asks to choose a
// port, and RequirePort throws ENoPortSelected.
TEST(TKX400Ports, BrakSendsNothingAndRequirePortRaises) {
  App();
  TRecordingPrompts prompts;
  TKX400 kx(prompts);
  TKX400Settings base;
  base.currPort = "Brak";
  base.currPC2Port = "brak";
  kx.Start(base);
  EXPECT_FALSE(kx.SendCommand("#s"));
  EXPECT_TRUE(prompts.Saw("Wybierz port..."));
  EXPECT_TRUE(kx.LastCommand().empty());
  EXPECT_THROW(kx.RequirePort(), ENoPortSelected);
  EXPECT_FALSE(kx.PortButtons().openPressed);
  EXPECT_EQ(kx.PortButtons().closeHint, "Port Brak jest zamknięty");
}

// A port that cannot be opened is named in a box, and PortName stays "Brak".
TEST(TKX400Ports, MissingPortKeepsThePreviousName) {
  App();
  TRecordingPrompts prompts;
  TKX400 kx(prompts);
  kx.SelectPort("/dev/kestra-no-such-port");
  EXPECT_TRUE(prompts.Saw("Nie można otworzyć portu /dev/kestra-no-such-port. Zmień port !"));
  EXPECT_EQ(kx.PortName(), "Brak");
  EXPECT_FALSE(kx.PortOpen());
}

// A refused connect throws ECanNotConnect with host, port and reason. A send afterwards must say
// the port is not open, not that a connection broke.
TEST(TKX400Ports, TcpConnectFailureRaises) {
  App();
  TRecordingPrompts prompts;
  TKX400 kx(prompts);
  kx.SetTcpHost("127.0.0.1");
  kx.SetTcpPort(1);  // nothing listens on port 1
  try {
    kx.SelectPort("TCP/IP");
    FAIL() << "connected to port 1";
  } catch (const ECanNotConnect& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "Nie można nawiązać połączenia TCP/IP.\r\nBłąd: \"127.0.0.1:1 odmówił połączenia (nic "
        "tam nie czeka na połączenia)\"");
  }
  // Sending then says that there is no connection, not that one broke.
  try {
    kx.SendCommand("#s");
    FAIL() << "sent without a connection";
  } catch (const EKX400CommError& e) {
    EXPECT_EQ(std::string(e.what()), messages::PortNotOpen("TCP/IP"));
    EXPECT_EQ(std::string(e.what()).find("zerwane"), std::string::npos);
  }
}

// Setting the PC2 port to "brak" must leave the open main TCP connection alone.
TEST(TKX400Ports, PC2SelectionKeepsTheMainTcpConnection) {
  App();
  emulator::TEmulatorOptions options;
  options.tcp = true;
  TEmulatorServer emu(options);
  emu.Start();
  TRecordingPrompts prompts;
  TKX400 kx(prompts);
  TKX400Settings base;
  base.currPC2Port = "Brak";
  kx.Start(base, "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(emu.TcpPort()));
  kx.SelectPort("brak", TChannel::PC2);
  EXPECT_TRUE(kx.UseTCP());
  EXPECT_TRUE(kx.PortOpen());
  EXPECT_TRUE(kx.PortButtons().openPressed);
  EXPECT_EQ(kx.PortButtons().openHint, "Połączenie z TCP/IP jest otwarte");
}

TEST(TKX400Hub, ExchangesRunOverTheHubChannel) {
  App();
  // Its line answers "#v" and ENQ a little later, from a thread of its own.
  auto hub = std::make_shared<link::testing::TInProcessHubFake>();
  // prepare sets up each link the fake hands out. Answers come 30 ms late: ENQ gets one fixed
  // byte, a request containing #v gets a framed version, and anything else gets nothing.
  hub->prepare = [](link::testing::TInProcessHubLinkFake& link) {
    link.delay = std::chrono::milliseconds(30);
    link.respond = [](const std::string& written) {
      if (written == "\x05") {
        return std::string("\x64");
      }
      return written.find("#v") != std::string::npos
                 ? protocol::BuildPacket("1#RHALVERN HUB/1.0", protocol::kAddFrame)
                 : std::string();
    };
  };
  // The fake comes from this provider. It is reset at the end so later tests do not get it.
  link::SetHubProvider([hub] { return hub; });
  TRecordingPrompts prompts;
  TKX400 kx(prompts);
  kx.SelectPort("VantorCommHub uTax");
  ASSERT_TRUE(kx.PortOpen());
  EXPECT_TRUE(kx.OnHub());
  // uTax is channel 3 and not master, matching the channel table tested below.
  EXPECT_EQ(hub->channel, 3);
  EXPECT_FALSE(hub->asMaster);
  EXPECT_EQ(kx.PortButtons().openHint, "Połączenie z VantorCommHub uTax jest otwarte");
  EXPECT_EQ(kx.ReadVersion(), "HALVERN HUB/1.0");
  EXPECT_TRUE(protocol::IsValidEnq(kx.QueryStatusByte(protocol::ctl::ENQ)));
  // With the standard hub time-out at 200, the silenced link fails quickly with ENoAnswer.
  kx.SetHubTimeouts(200, 60000);
  hub->link->silent = true;
  EXPECT_THROW(kx.ReadVersion(), ENoAnswer);
  kx.ClosePort();
  EXPECT_EQ(hub->disconnects, 1);
  EXPECT_FALSE(kx.PortOpen());
  link::SetHubProvider(nullptr);
}

// Keys are split on ; or |. Missing or blank values give an empty host, port 6001, speed 9600 and
// COM1, and Speed=1234 also comes out as 9600.
TEST(TKX400Settings, CommandLineStrings) {
  struct Case {
    const char* text;
    const char* host;
    int port;
    long speed;
    const char* portName;
  };
  const Case cases[] = {
      {"PortName=COM3;Speed=19200", "", 6001, 19200, "COM3"},
      {"Speed=1234", "", 6001, 9600, "COM1"},
      {"Host=10.0.0.5|Port=9100|PortName=TCP/IP", "10.0.0.5", 9100, 9600, "TCP/IP"},
      {"Host= ;Port=;Speed=;PortName=", "", 6001, 9600, "COM1"},
      {"PortName=/dev/ttyUSB0;Speed=115200", "", 6001, 115200, "/dev/ttyUSB0"},
  };
  for (const auto& c : cases) {
    const TCommandLineSettings s = ParseCommandLineSettings(c.text);
    EXPECT_EQ(s.host, c.host) << c.text;
    EXPECT_EQ(s.port, c.port) << c.text;
    // The parsed speed is an index into the baud-rate table, turned back into a number to compare.
    EXPECT_EQ(link::BaudRateValue(static_cast<link::TMPXCommBaudRate>(s.baudRateIndex)),
              static_cast<std::uint32_t>(c.speed))
        << c.text;
    EXPECT_EQ(s.portName, c.portName) << c.text;
  }
}

// Loading an ini that holds only other keys gives the defaults, and the stored ProtocolVersion of
// 7 still loads as 0. Saving must leave the TSetDateAndTimeFrame section as it was.
TEST(TKX400Settings, FileRoundTripKeepsOtherSections) {
  App();
  QTemporaryDir dir;
  const QString file = dir.filePath("KX400Dg.Ini");
  {
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue("TSetDateAndTimeFrame/Date", "x");
    ini.setValue("Configuration/ProtocolVersion", 7);
  }
  TKX400Settings s = TKX400Settings::Load(file);
  EXPECT_EQ(s.protocolVersion, 0);
  EXPECT_EQ(s.characterSet, 2);
  EXPECT_EQ(s.currPort, "COM1");
  EXPECT_EQ(s.currPC2Port, "Brak");  // a second device nobody set up is off
  s.currPort = "TCP/IP";
  s.tcpPort = 9100;
  s.Save(file);
  const TKX400Settings back = TKX400Settings::Load(file);
  EXPECT_EQ(back.currPort, "TCP/IP");
  EXPECT_EQ(back.tcpPort, 9100);
  EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("TSetDateAndTimeFrame/Date").toString(),
            "x");
}

// Names match regardless of case, and the text after the prefix picks the channel. The bare prefix
// gives PRNChannel1 on channel 1, and uTax is the only entry that is not master.
TEST(TKX400Hub, ChannelTable) {
  struct Case {
    const char* name;
    const char* channel;
    int number;
    bool master;
  };
  const Case cases[] = {
      {"VantorCommHub uTax", "uTax", 3, false},        {"VANTORCOMMHUB AUX 1", "AUX 1", 10, true},
      {"vantorcommhub aux 2", "AUX 2", 11, true},      {"VantorCommHub PC2", "PC2", 12, true},
      {"VantorCommHub Scanner3", "Scanner3", 9, true}, {"VantorCommHub EFT", "EFT", 13, true},
      {"VantorCommHub", "PRNChannel1", 1, true},
  };
  for (const auto& c : cases) {
    const THubChannelEntry e = HubChannelFor(c.name);
    EXPECT_EQ(e.channelName, c.channel) << c.name;
    EXPECT_EQ(e.channelNumber, c.number) << c.name;
    EXPECT_EQ(e.master, c.master) << c.name;
  }
  EXPECT_TRUE(IsHubPortName("vantorcommhub eft"));
  EXPECT_FALSE(IsHubPortName("COM1"));
}

TEST(TKX400Messages, LineErrorFlags) {
  // Each set flag adds a CRLF-separated line with its name and value after the heading, so 1, 16
  // and 32768 give three lines.
  EXPECT_EQ(messages::LineError(1 | 16 | 32768),
            "Wykryto błąd portu: \r\nReceive Queue overflow (1)\r\nBreak Detected (16)\r\n"
            "Requested mode unsupported (32768)");
}

// The printer goes away under an open controller and comes back under the
// same name: the emulator's TCP port, or its pty behind the same symlink (as
// `--pty-link` makes it). Noticed either by the idle check or by the next
// command.
enum class Noticed { WhileIdle, ByACommand };

// A temporary directory holds the pty symlink, and the TCP port from the first start is reused, so
// a restarted printer comes back under the same name.
class TKX400Reconnect : public ::testing::TestWithParam<std::tuple<Link, Noticed>> {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(dir_.isValid());
  }
  bool Tcp() const { return std::get<0>(GetParam()) == Link::Tcp; }
  std::unique_ptr<TEmulatorServer> StartPrinter() {
    emulator::TEmulatorOptions options;
    options.tcp = Tcp();
    options.tcpPort = tcpPort_;
    options.pty = !Tcp();
    options.ptyLink = dir_.filePath("printer").toStdString();
    auto emu = std::make_unique<TEmulatorServer>(options);
    emu->Start();
    // With tcpPort_ still 0 the emulator picks a port; the one it got is kept for the next start.
    tcpPort_ = Tcp() ? emu->TcpPort() : 0;
    return emu;
  }
  std::string Settings() const {
    if (Tcp()) {
      return "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(tcpPort_);
    }
    return "PortName=" + dir_.filePath("printer").toStdString() + ";Speed=115200";
  }

  QTemporaryDir dir_;
  int tcpPort_ = 0;
};

TEST_P(TKX400Reconnect, ALostPrinterIsSaidOnceAndTheNextCommandReopensThePort) {
  auto emu = StartPrinter();
  TRecordingPrompts prompts;
  TKX400 kx(prompts);
  std::vector<std::string> notices;
  // Collects each change of the port notice: one is expected on losing the printer and one, empty,
  // on getting it back.
  QObject::connect(&kx, &TKX400::portNoticeChanged,
                   [&notices](const QString& text) { notices.push_back(text.toStdString()); });
  TKX400Settings base;
  base.currPC2Port = "Brak";
  kx.Start(base, Settings());
  ASSERT_TRUE(kx.PortOpen()) << (prompts.Shown().empty() ? "" : prompts.Shown().back());
  kx.SetAnswerTimeout(1000);
  EXPECT_EQ(kx.ReadPrinterStatus().lines.front(), "Ostatni błąd: 0");
  const std::string name = kx.PortName();

  // Destroying the emulator takes the printer away under the open controller.
  emu.reset();
  int failures = 0;
  if (std::get<1>(GetParam()) == Noticed::WhileIdle) {
    // The idle check finds the dead link and closes the port without any command being sent.
    kx.CheckLinkAlive();
    EXPECT_FALSE(kx.PortOpen());
  } else {
    try {
      kx.ReadPrinterStatus();
      ADD_FAILURE() << "no error";
    } catch (const EKX400CommError& e) {
      EXPECT_EQ(std::string(e.what()), messages::ConnectionLost(name));
    }
    ++failures;
  }
  // Said once: no box besides the command's own error, one status text.
  EXPECT_TRUE(prompts.Shown().empty()) << prompts.Shown().front();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("Brak połączenia z drukarką (" + name + ")"), std::string::npos);
  EXPECT_EQ(kx.PortNotice(), notices[0]);
  // AwaitingPrinter marks the port as lost rather than closed by the user, and the name is kept.
  EXPECT_TRUE(kx.AwaitingPrinter());
  EXPECT_EQ(kx.PortName(), name);
  EXPECT_FALSE(kx.PortButtons().openPressed);
  EXPECT_EQ(kx.PortButtons().closeHint, "Port " + name + " jest zamknięty");

  // While it is away a command fails at once, saying so; nothing is written.
  try {
    kx.ReadPrinterStatus();
    ADD_FAILURE() << "sent to a printer that is not there";
  } catch (const EKX400CommError& e) {
    ++failures;
    const std::string text = e.what();
    // The text comes from the failed reopen: the refused TCP connect, or the pty path that is
    // still missing.
    EXPECT_NE(text.find(Tcp() ? "odmówił połączenia" : "jest nadal niedostępna"), std::string::npos)
        << text;
  }
  // WhileIdle fails only here; ByACommand also failed on the first read.
  EXPECT_EQ(failures, std::get<1>(GetParam()) == Noticed::WhileIdle ? 1 : 2);
  EXPECT_FALSE(kx.PortOpen());
  EXPECT_TRUE(prompts.Shown().empty());
  EXPECT_EQ(notices.size(), 1u);

  // Back under the same name: the next command opens the port and succeeds.
  emu = StartPrinter();
  EXPECT_EQ(kx.ReadPrinterStatus().lines.front(), "Ostatni błąd: 0");
  EXPECT_TRUE(kx.PortOpen());
  EXPECT_FALSE(kx.AwaitingPrinter());
  EXPECT_TRUE(kx.PortButtons().openPressed);
  EXPECT_EQ(kx.PortNotice(), "");
  ASSERT_EQ(notices.size(), 2u);
  // The second notice is empty, which clears the status text.
  EXPECT_EQ(notices[1], "");
  EXPECT_TRUE(prompts.Shown().empty());
}

// A port closed by hand awaits nothing. A command then fails with port-not-open instead of
// reopening it, and only OpenPort opens it again.
TEST_P(TKX400Reconnect, ClosingThePortOnPurposeAwaitsNothing) {
  auto emu = StartPrinter();
  TRecordingPrompts prompts;
  TKX400 kx(prompts);
  TKX400Settings base;
  base.currPC2Port = "Brak";
  kx.Start(base, Settings());
  ASSERT_TRUE(kx.PortOpen());
  kx.ClosePort();
  EXPECT_FALSE(kx.AwaitingPrinter());
  // The user closed it: a command does not open it behind their back.
  try {
    kx.SendCommand("#s");
    ADD_FAILURE() << "sent on a closed port";
  } catch (const EKX400CommError& e) {
    EXPECT_EQ(std::string(e.what()), messages::PortNotOpen(kx.PortName()));
  }
  EXPECT_FALSE(kx.PortOpen());
  kx.OpenPort();
  EXPECT_TRUE(kx.PortOpen());
}

// Four combinations, named like TcpWhileIdle or PtyByACommand.
INSTANTIATE_TEST_SUITE_P(
    Links, TKX400Reconnect,
    ::testing::Combine(::testing::Values(Link::Tcp, Link::Pty),
                       ::testing::Values(Noticed::WhileIdle, Noticed::ByACommand)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) == Link::Tcp ? "Tcp" : "Pty") +
             (std::get<1>(info.param) == Noticed::WhileIdle ? "WhileIdle" : "ByACommand");
    });

// A stored port this machine does not have is awaited without a box.
TEST(TKX400Ports, AStoredPortThatIsNotHereStartsWithoutABox) {
  // Covers COM200 and a path that does not exist. Starting from stored settings awaits the port
  // with only a notice and keeps it in the settings, while picking it by hand or naming it on the
  // command line shows a box.
  App();
  QTemporaryDir dir;
  const std::string path = dir.filePath("no-such-printer").toStdString();
  for (const std::string& port : {std::string("COM200"), path}) {
    SCOPED_TRACE(port);
    TRecordingPrompts prompts;
    TKX400 kx(prompts);
    TKX400Settings stored;
    stored.currPort = port;
    stored.currPC2Port = "COM201";
    kx.Start(stored);
    EXPECT_TRUE(prompts.Shown().empty()) << prompts.Shown().front();
    EXPECT_FALSE(kx.PortOpen());
    EXPECT_TRUE(kx.AwaitingPrinter());
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(kx.PortNotice().rfind("Drukarka nie jest podłączona: port " + port, 0), 0u);
    EXPECT_NE(kx.PortNotice().find("„Wybierz port...”"), std::string::npos);
    EXPECT_EQ(kx.PortButtons().closeHint, "Port " + port + " jest zamknięty");
    // Kept for the day the device is plugged in.
    EXPECT_EQ(kx.CurrentSettings().currPort, port);
    EXPECT_EQ(kx.CurrentSettings().currPC2Port, "COM201");
    // Choosing it by hand is still told in a box.
    kx.SelectPort(port);
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].rfind(messages::CanNotOpenPort(port), 0), 0u);
    // So is naming it on the command line.
    TRecordingPrompts named;
    TKX400 kx2(named);
    kx2.Start(stored, "PortName=" + port);
    ASSERT_EQ(named.Shown().size(), 1u);
    EXPECT_EQ(named.Shown()[0].rfind(messages::CanNotOpenPort(port), 0), 0u);
    // A port named on the command line that fails to open is not awaited.
    EXPECT_FALSE(kx2.AwaitingPrinter());
  }
}

}  // namespace
}  // namespace kestra::controller
