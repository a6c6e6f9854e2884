// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli driven as a process: against its in-process emulator and over a
// pty to a separately started kestra-emu.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "kestra_cli_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among static destructors crashes.
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

QString Binary(const char* relative) {
  return qEnvironmentVariable("KESTRA_BINARY_DIR") + "/" + relative;
}

struct TCliRun {
  int code = -1;
  QString out;
  QString err;
};

TCliRun Cli(const QStringList& args) {
  QProcess p;
  p.start(Binary("src/controller/kestra-cli"), args);
  p.waitForFinished(30000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

TEST(KestraCli, AgainstTheInProcessEmulator) {
  App();
  const TCliRun status = Cli({"--emulator", "status"});
  EXPECT_EQ(status.code, 0) << status.err.toStdString();
  EXPECT_TRUE(status.out.startsWith("Ostatni błąd: 0\n")) << status.out.toStdString();
  EXPECT_TRUE(status.out.contains("Numer unikatowy = "));

  const TCliRun enq = Cli({"--emulator", "enq"});
  EXPECT_EQ(enq.code, 0);
  EXPECT_TRUE(enq.out.contains("Ostatni rozkaz został wykonany poprawnie = tak"));

  const TCliRun send = Cli({"--emulator", "send", "#s", "--flags", "2", "--read"});
  EXPECT_EQ(send.code, 0);
  EXPECT_TRUE(send.out.startsWith("<ESC>P1#X")) << send.out.toStdString();

  // A command the printer rejects: the error goes to stderr with its description.
  const TCliRun bad = Cli({"--emulator", "send", "1$e"});
  EXPECT_EQ(bad.code, 3);
  EXPECT_TRUE(bad.err.contains("Urządzenie zgłosiło błąd: ")) << bad.err.toStdString();
}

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
  const TCliRun clock = Cli({"--pty", link, "clock", "set", "2024-03-01 12:30:00"});
  EXPECT_EQ(clock.code, 0) << clock.err.toStdString();
  EXPECT_EQ(clock.out, "2024-03-01 12:30\n");
  emu.terminate();
  emu.waitForFinished(5000);
}

}  // namespace
