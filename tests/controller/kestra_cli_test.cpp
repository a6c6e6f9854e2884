// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli driven as a process: against its in-process emulator, over a pty
// to a separately started kestra-emu, and over a pty the test answers itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <string>

#include "link/link/pty_peer.h"

namespace {

// argc and argv are static because QCoreApplication keeps referring to them for its whole life.
// Each test calls this before starting a QProcess.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "kestra_cli_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among static destructors crashes.
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Binaries are found under the build directory that the environment variable names.
QString Binary(const char* relative) {
  return qEnvironmentVariable("KESTRA_BINARY_DIR") + "/" + relative;
}

struct TCliRun {
  int code = -1;
  QString out;
  QString err;
};

// Waits up to 30 seconds. A crash or kill is reported as code -1 rather than as a stale exit code,
// and both output streams are decoded as UTF-8.
TCliRun Cli(const QStringList& args) {
  QProcess p;
  p.start(Binary("src/controller/kestra-cli"), args);
  p.waitForFinished(30000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

// Exit code 0 means success, and 3 means the printer reported an error.
TEST(KestraCli, AgainstTheInProcessEmulator) {
  App();
  const TCliRun status = Cli({"--emulator", "status"});
  EXPECT_EQ(status.code, 0) << status.err.toStdString();
  EXPECT_TRUE(status.out.startsWith("Ostatni błąd: 0\n")) << status.out.toStdString();
  EXPECT_TRUE(status.out.contains("Numer unikatowy = "));

  const TCliRun enq = Cli({"--emulator", "enq"});
  EXPECT_EQ(enq.code, 0);
  EXPECT_TRUE(enq.out.contains("Ostatni rozkaz został wykonany poprawnie = tak"));

  // With flags 2 and --read, the printer's reply is printed in escape notation.
  const TCliRun send = Cli({"--emulator", "send", "#s", "--flags", "2", "--read"});
  EXPECT_EQ(send.code, 0);
  EXPECT_TRUE(send.out.startsWith("<ESC>P1#X")) << send.out.toStdString();

  // A command the printer rejects: the error goes to stderr with its description.
  const TCliRun bad = Cli({"--emulator", "send", "1$e"});
  EXPECT_EQ(bad.code, 3);
  EXPECT_TRUE(bad.err.contains("Urządzenie zgłosiło błąd: ")) << bad.err.toStdString();
}

// A missing connection option exits with 2, and an unusable port name fails with a Polish message
// naming the port.
TEST(KestraCli, UsageErrors) {
  App();
  EXPECT_EQ(Cli({"status"}).code, 2);
  EXPECT_TRUE(Cli({"status"}).err.contains("Podaj połączenie z drukarką"));
  EXPECT_NE(Cli({"--emulator", "mode", "9"}).code, 0);
  const TCliRun help = Cli({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.contains("daily-report"));
  const TCliRun missing = Cli({"--pty", "/dev/kestra-no-such-port", "status"});
  EXPECT_NE(missing.code, 0);
  EXPECT_TRUE(missing.err.contains("Nie można otworzyć portu /dev/kestra-no-such-port"))
      << missing.err.toStdString();
}

// kestra-emu creates the pty link only after starting, so the test polls up to 100 times at 50 ms,
// about five seconds, before using it.
TEST(KestraCli, OverAPtyToASeparateEmulator) {
  App();
  QTemporaryDir dir;
  const QString link = dir.filePath("printer");
  QProcess emu;
  emu.start(Binary("src/emulator/kestra-emu"), {"--pty-link", link});
  ASSERT_TRUE(emu.waitForStarted(5000));
  for (int i = 0; i < 100 && !QFileInfo::exists(link); ++i) {
    QThread::msleep(50);
  }
  ASSERT_TRUE(QFileInfo::exists(link));
  const TCliRun status = Cli({"--pty", link, "status"});
  EXPECT_EQ(status.code, 0) << status.err.toStdString();
  EXPECT_TRUE(status.out.startsWith("Ostatni błąd: 0\n"));
  // Setting the clock echoes the new time to the minute, without seconds.
  const TCliRun clock = Cli({"--pty", link, "clock", "set", "2024-03-01 12:30:00"});
  EXPECT_EQ(clock.code, 0) << clock.err.toStdString();
  EXPECT_EQ(clock.out, "2024-03-01 12:30\n");
  emu.terminate();
  emu.waitForFinished(5000);
}

// kestra-emu on a pty link, started with its command-line options.
class TEmulatorProcess {
 public:
  // The constructor does not assert. Callers check Ready(), which tells whether the link appeared
  // within the five-second poll.
  explicit TEmulatorProcess(const QStringList& options) {
    link_ = dir_.filePath("printer");
    process_.start(Binary("src/emulator/kestra-emu"), QStringList{"--pty-link", link_} + options);
    process_.waitForStarted(5000);
    for (int i = 0; i < 100 && !QFileInfo::exists(link_); ++i) {
      QThread::msleep(50);
    }
  }
  // Members are destroyed in reverse order, so the temporary directory holding the link goes only
  // after the emulator process has been stopped and destroyed.
  ~TEmulatorProcess() {
    process_.terminate();
    process_.waitForFinished(5000);
  }
  bool Ready() const { return QFileInfo::exists(link_); }
  const QString& Link() const { return link_; }

 private:
  QTemporaryDir dir_;
  QString link_;
  QProcess process_;
};

// A fresh emulator runs for each fault. With a 300 ms timeout, every query must exit with 1, print
// nothing to stdout and report the timeout on stderr.
TEST(KestraCli, ASilentPrinterIsALinkFailure) {
  App();
  for (const char* fault : {"no-answer:all", "glue:all"}) {
    TEmulatorProcess emu({"--fault", fault});
    ASSERT_TRUE(emu.Ready());
    const QStringList queries[] = {{"version"},   {"info"},
                                   {"info", "1"}, {"status"},
                                   {"clock"},     {"send", "#v", "--flags", "2", "--read"}};
    for (const QStringList& query : queries) {
      const TCliRun run = Cli(QStringList{"--pty", emu.Link(), "--timeout", "300"} + query);
      const std::string what = std::string(fault) + " " + query.join(' ').toStdString();
      EXPECT_EQ(run.code, 1) << what << ": " << run.out.toStdString();
      EXPECT_TRUE(run.out.isEmpty()) << what << ": " << run.out.toStdString();
      EXPECT_TRUE(run.err.contains("Przekroczony został")) << what << ": " << run.err.toStdString();
    }
  }
}

// Nothing listens on local port 1. The refusal must be worded in Polish, without the English
// system text or carriage returns.
TEST(KestraCli, ARefusedConnectionIsSaidInPolishOnCleanLines) {
  App();
  const TCliRun run = Cli({"-s", "PortName=TCP/IP;Host=127.0.0.1;Port=1", "version"});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(run.err.contains("127.0.0.1:1 odmówił połączenia")) << run.err.toStdString();
  EXPECT_FALSE(run.err.contains("Connection refused"));
  EXPECT_FALSE(run.err.contains('\r'));
}

// Information lines are labelled from 1 upward. A refused query exits with 3, and the plain
// commands print exactly one confirmation line.
TEST(KestraCli, LabelledOutputAndConfirmations) {
  App();
  const TCliRun info = Cli({"--emulator", "info", "1"});
  EXPECT_EQ(info.code, 0) << info.err.toStdString();
  const QStringList lines = info.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  for (int i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].startsWith(QString("Informacja 1, wiersz %1: ").arg(i + 1)))
        << lines[i].toStdString();
  }
  // The last line is the printer's last line of information, no checksum after it.
  EXPECT_TRUE(lines.last().endsWith(": PLN")) << lines.last().toStdString();

  const TCliRun version = Cli({"--emulator", "version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(version.out.startsWith("Wersja: HALVERN")) << version.out.toStdString();

  // A query the printer refuses is the printer's error, with its reason.
  const TCliRun refused = Cli({"--emulator", "--timeout", "300", "info", "9"});
  EXPECT_EQ(refused.code, 3) << refused.err.toStdString();
  EXPECT_TRUE(refused.err.contains("Urządzenie zgłosiło błąd: ")) << refused.err.toStdString();

  const struct {
    const char* command;
    const char* confirmation;
  } done[] = {{"daily-report", "Raport dobowy wykonany.\n"}, {"cancel", "Transakcja anulowana.\n"}};
  for (const auto& d : done) {
    const TCliRun run = Cli({"--emulator", d.command});
    EXPECT_EQ(run.code, 0) << d.command << ": " << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), d.confirmation) << d.command;
  }
}

// Plays the printer on the master side of `peer` until `client` ends,
// collecting every byte it writes; an ENQ is answered with "last command
// done", as a printer at rest does.
std::string ServeAsPrinter(const kestra::link::testing::PtyPeer& peer, QProcess& client) {
  // Loops until the client exits, reading in short slices. A reply goes out only when a chunk's
  // last byte is ENQ (0x05).
  std::string wire;
  while (client.state() != QProcess::NotRunning) {
    const std::string got = peer.Read(4096, 20);
    wire += got;
    if (!got.empty() && got.back() == '\x05') {
      peer.Write("\x64");
    }
    client.waitForFinished(10);
  }
  return wire;
}

// Each case runs through /bin/sh, so quoting and $(printf ...) shape the arguments as a shell
// would; $0 and $1 carry the binary and the pty path. Exit code 2 marks text that cannot be
// encoded in Windows-1250.
TEST(KestraCli, CommandLineTextGoesOutInWindows1250) {
  App();
  struct Case {
    const char* what;
    QString shellArgs;  // after "--pty PATH", as a shell would pass them
    int code;
    std::string text;  // what the printer gets before the status query
    const char* err;
  };
  const Case cases[] = {
      {"raw packet with Polish letters", "raw '<ESC>PZażółć<ESC>\\'", 0,
       "\x1BPZa\xBF\xF3\xB3\xE6\x1B\\", ""},
      {"command body without a frame", "send '$lŁódź €' --flags 0", 0,
       "$l\xA3\xF3"
       "d\x9F \x80",
       ""},
      {"notation still writes any byte", "raw '<#$B9>ą'", 0, "\xB9\xB9", ""},
      {"a character Windows-1250 lacks", "send '$l日本'", 2, "",
       "Nie można wysłać \"$l??\": 2 znak(ów) spoza strony kodowej Windows-1250"},
      {"a byte that is not UTF-8", "raw \"$(printf 'a\\271')\"", 2, "",
       "Nie można wysłać \"a?\": 1 znak(ów)"},
  };
  for (const Case& c : cases) {
    kestra::link::testing::PtyPeer printer;
    ASSERT_TRUE(printer.Ok());
    QProcess cli;
    cli.start("/bin/sh",
              {"-c", "exec \"$0\" --pty \"$1\" " + c.shellArgs, Binary("src/controller/kestra-cli"),
               QString::fromStdString(printer.Path())});
    ASSERT_TRUE(cli.waitForStarted(5000)) << c.what;
    const std::string wire = ServeAsPrinter(printer, cli);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), c.code) << c.what << ": " << err.toStdString();
    // After the text only the status query (control bytes) may follow.
    EXPECT_EQ(wire.substr(0, c.text.size()), c.text) << c.what;
    // std::min keeps substr from throwing when less was written than the expected text.
    const std::string after = wire.substr(std::min(wire.size(), c.text.size()));
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](char b) { return b > 0 && b < 0x20; }))
        << c.what;
    // A refused text never reaches the printer; a sent one is followed by ENQ.
    EXPECT_EQ(c.code == 0 ? wire.find('\x05') != std::string::npos : wire.empty(), true) << c.what;
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << c.what << ": " << err.toStdString();
  }
}

}  // namespace
