// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli play as a process against an emulator that logs every packet it gets.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>

#include <mutex>
#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "emulator/emulator_server.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "sequences/operation_file.h"
#include "sequences/sequence_list.h"

namespace kestra::sequences {
namespace {

// Creates one application for the whole test process on the first call and never destroys it. argc
// and argv are static because Qt keeps referring to them for as long as the application lives.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "cli_play_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Result of one CLI run. code is -1 when the process did not exit normally, both output streams
// are decoded as UTF-8, and ms is the wall time including the process start.
struct TCliRun {
  int code = -1;
  QString out;
  QString err;
  qint64 ms = 0;
};

// Frames a body the way a normal send does, so expected packets can match what the CLI sends byte
// for byte.
std::string Packet(const std::string& body) {
  return protocol::BuildPacket(body, protocol::kSendNormal);
}
// The emulator logs packets in short notation, so expected bytes are converted the same way before
// they are compared.
std::string Shown(const std::string& bytes) {
  return protocol::ToNotation(bytes, protocol::NotationTable::Short);
}

const controller::TDocumentOptions kOptions;
// Two clock settings one minute apart; the printer's minute afterwards, 30 or 31, shows which of
// them arrived last.
const std::string kClockA = Packet(controller::SetClock(kOptions, {2025, 3, 1, 12, 30, 0}).body);
const std::string kClockB = Packet(controller::SetClock(kOptions, {2025, 3, 1, 12, 31, 0}).body);
// Closing a receipt that is not open: the printer refuses it.
const std::string kRefused = Packet("1$e");

// An emulator in this process on loopback TCP; the packets it receives are
// kept in notation.
class TPlayTest : public ::testing::Test {
 protected:
  // Starts an emulator on TCP whose log callback keeps, under the mutex, only the text after " ->
  // " of the lines that contain it. Received reads the same list from the test.
  void SetUp() override {
    App();
    emulator::TEmulatorOptions options;
    options.tcp = true;
    options.log = [this](const std::string& line) {
      const std::size_t at = line.find(" -> ");
      if (at != std::string::npos) {
        std::lock_guard<std::mutex> lock(mutex_);
        // 4 is the length of " -> ".
        received_.push_back(line.substr(at + 4));
      }
    };
    emu_ = std::make_unique<emulator::TEmulatorServer>(options);
    emu_->Start();
  }
  void TearDown() override { emu_->Stop(); }

  // Minute of the emulated printer's clock in local time; after the clock packets it tells which
  // one the printer applied last.
  int PrinterMinute() {
    const std::time_t t =
        emu_->WithModel([](emulator::TPrinterModel& m) { return m.PrinterTime(); });
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_min;
  }
  // Returns a copy, so the caller can inspect it while logging goes on.
  std::vector<std::string> Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  QString File(const char* name) const { return dir_.filePath(name); }
  // Runs the CLI binary found under KESTRA_BINARY_DIR against this emulator's port. It writes the
  // input to stdin, closes stdin and waits at most 30 s.
  TCliRun Play(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(qEnvironmentVariable("KESTRA_BINARY_DIR") + "/src/controller/kestra-cli",
            QStringList{"--settings",
                        QString("PortName=TCP/IP;Host=127.0.0.1;Port=%1").arg(emu_->TcpPort()),
                        "play"} +
                args);
    p.write(input);
    // Closing stdin lets a prompt see the end of input instead of waiting; the last test relies on
    // this to make the run stop.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    // A crash or kill reports -1, so it can never pass as exit code 0.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()), timer.elapsed()};
  }

  QTemporaryDir dir_;
  std::unique_ptr<emulator::TEmulatorServer> emu_;
  std::mutex mutex_;
  std::vector<std::string> received_;
};

TEST_F(TPlayTest, PlaysWholePacketsWithIntervalsAndRepeat) {
  // Each entry holds a name, an interval in ms, the bytes, a page and the controls. The third
  // entry's clock packet sits between junk and a cut escape, and only the whole packet is expected
  // to go out.
  const TSequences list = {{"Ustawienie zegara", 100, kClockA, 1, {}},
                           {"Status", 0, "\x05", 44, {}},  // a recorded status query
                           {"Ustawienie zegara", 100, "garbage" + kClockB + "\x1BPcut", 1, {}}};
  WriteOperationFile(File("clock.opr").toStdString(), list);
  const TCliRun run = Play({File("clock.opr"), "--repeat", "2"});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  // With --repeat 2 the two clock operations are played twice, giving four. The status query is
  // not among them, and a single ENQ arrives after all the packets.
  EXPECT_TRUE(run.out.contains("Odtworzono 4 operacji")) << run.out.toStdString();
  // Four intervals of 100 ms were kept (never less; the process start adds more).
  EXPECT_GE(run.ms, 400);
  EXPECT_EQ(Received(), (std::vector<std::string>{Shown(kClockA), Shown(kClockB), Shown(kClockA),
                                                  Shown(kClockB), "<ENQ>"}));
  EXPECT_EQ(PrinterMinute(), 31) << "the last packet reached the printer";
}

TEST_F(TPlayTest, CheckStopsAtThePrintersFirstError) {
  WriteOperationFile(File("bad.opr").toStdString(), {{"Zegar", 0, kClockA, 1, {}},
                                                     {"Zamknięcie", 0, kRefused, 10, {}},
                                                     {"Zegar", 0, kClockB, 1, {}}});
  const TCliRun run = Play({File("bad.opr"), "--check", "--no-delays"});
  // Exit code 3 marks an error reported by the device under --check; the tests below use 2 for
  // input that cannot be read.
  EXPECT_EQ(run.code, 3);
  EXPECT_TRUE(run.err.contains("Operacja 2 (Zamknięcie): Urządzenie zgłosiło błąd: "))
      << run.err.toStdString();
  const std::vector<std::string> got = Received();
  EXPECT_EQ(std::count(got.begin(), got.end(), Shown(kClockA)), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), Shown(kRefused)), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), Shown(kClockB)), 0) << "nothing after the error";

  // Without --check the same file plays to its end.
  EXPECT_EQ(Play({File("bad.opr"), "--no-delays"}).code, 0);
  EXPECT_EQ(PrinterMinute(), 31);
}

TEST_F(TPlayTest, DamagedFilesSendNothing) {
  // Built in memory, so the cut copy below differs from a valid file only by its last five bytes.
  const std::string whole =
      OperationsToBytes({{"Zegar", 0, kClockA, 1, {}}, {"Zegar", 0, kClockB, 1, {}}});
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"cut.opr", whole.substr(0, whole.size() - 5)},
      {"foreign.opr", "<?xml version=\"1.0\"?><Items/>"},
  };
  for (const auto& f : files) {
    QFile out(File(f.name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(f.bytes.data(), static_cast<qint64>(f.bytes.size()));
    out.close();
    const TCliRun run = Play({File(f.name)});
    // A truncated file and a file in another format both give exit code 2 and the same read error.
    EXPECT_EQ(run.code, 2) << f.name;
    EXPECT_TRUE(run.err.contains("Odczyt listy operacji nie powiódł się...")) << f.name;
  }
  // A path that does not exist fails with the same exit code.
  EXPECT_EQ(Play({File("missing.opr")}).code, 2);
  // A list naming a damaged operation file is refused as a whole.
  WriteOperationFile(File("good.opr").toStdString(), {{"Zegar", 0, kClockA, 1, {}}});
  WriteSequenceList(File("list.lpr").toStdString(),
                    {{"good.opr", skOperationFile, false}, {"cut.opr", skOperationFile, false}});
  // good.opr reads fine, yet the list fails before anything is sent, as the empty log below shows.
  EXPECT_EQ(Play({File("list.lpr"), "--yes"}).code, 2);
  EXPECT_TRUE(Received().empty());
}

TEST_F(TPlayTest, SequenceListWithMessagesAndRepeat) {
  // Intervals of 5000 ms each, so the elapsed-time check below shows that a list does not wait for
  // them.
  WriteOperationFile(File("a.opr").toStdString(), {{"Zegar", 5000, kClockA, 1, {}}});
  QDir().mkpath(File("sub"));
  WriteOperationFile(File("sub/b.opr").toStdString(), {{"Zegar", 5000, kClockB, 1, {}}});
  WriteSequenceList(File("run.lpr").toStdString(), {{"Włóż papier", skMessage, false},
                                                    {"a.opr", skOperationFile, false},
                                                    {"sub/b.opr", skOperationFile, true}});
  // Enter for the message, "t" to play b.opr once more, then no.
  const TCliRun run = Play({File("run.lpr")}, "\nt\nn\n");
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("Wiadomość: Włóż papier")) << run.out.toStdString();
  EXPECT_LT(run.ms, 5000) << "a list checks each operation instead of keeping time";
  std::vector<std::string> packets;
  // Only the clock packets are kept, so status traffic cannot disturb the check of their order.
  for (const std::string& p : Received()) {
    if (p == Shown(kClockA) || p == Shown(kClockB)) {
      packets.push_back(p);
    }
  }
  // kClockB appears twice because its step has the repeat flag and the answer "t" asked for one
  // more play.
  EXPECT_EQ(packets, (std::vector<std::string>{Shown(kClockA), Shown(kClockB), Shown(kClockB)}));

  // Without an answer to the message the run stops before sending.
  received_.clear();
  // With no input, the message prompt sees the end of stdin, and the run exits with 2 before
  // sending anything.
  EXPECT_EQ(Play({File("run.lpr")}).code, 2);
  EXPECT_TRUE(Received().empty());
}

}  // namespace
}  // namespace kestra::sequences
