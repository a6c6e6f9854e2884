// Copyright (c) 2026 Kestra workbench developers.
// kestra-hub --record as a process: kestra-cli drives the printer (the
// emulator on a pseudo-terminal or over TCP) through the hub, and the
// channel's traffic lands in a pcapng file when the hub stops.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "emulator/emulator_server.h"
#include "support/program_run.h"

namespace kestra::monitor {
namespace {

using namespace std::chrono_literals;

// Resolves a built program under KESTRA_BINARY_DIR, e.g. "src/hub/kestra-hub" becomes that
// directory plus "/src/hub/kestra-hub".
QString Binary(const char* relative) {
  return qEnvironmentVariable("KESTRA_BINARY_DIR") + "/" + relative;
}

// Probes the Unix socket by connecting to it. The result is true only when a listener accepts, and
// the probe descriptor is closed either way.
bool Listening(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // snprintf truncates a path longer than sun_path instead of overrunning it.
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// what names the instantiated test; tcp selects whether channel 1 reaches the emulator over TCP or
// its pseudo-terminal.
struct THubCase {
  const char* what;
  bool tcp;
};

class HubRecordTest : public ::testing::TestWithParam<THubCase> {
 protected:
  void SetUp() override {
    testing::ProcessApp();
    ASSERT_TRUE(dir_.isValid());
    emulator::TEmulatorOptions options;
    options.pty = true;
    options.tcp = true;
    emu_ = std::make_unique<emulator::TEmulatorServer>(options);
    emu_->Start();
    socket_ = dir_.filePath("hub.sock").toStdString();
    config_ = dir_.filePath("hub.conf").toStdString();
    std::ofstream(config_) << "1;PRNChannel1;"
                           << (GetParam().tcp ? "tcp:127.0.0.1:" + std::to_string(emu_->TcpPort())
                                              : emu_->PtyPath())
                           << "\n";
  }
  // A hub still running after a failed test is killed before the emulator it talks to is stopped.
  void TearDown() override {
    if (hub_.state() != QProcess::NotRunning) {
      hub_.kill();
      hub_.waitForFinished(5000);
    }
    emu_->Stop();
  }
  // Waits for the hub to accept on its socket, up to 500 tries 10 ms apart, about 5 s, before any
  // client is run.
  void StartHub(const QStringList& extra) {
    hub_.start(Binary("src/hub/kestra-hub"),
               QStringList{"--config", QString::fromStdString(config_), "--socket",
                           QString::fromStdString(socket_)} +
                   extra);
    ASSERT_TRUE(hub_.waitForStarted(5000));
    for (int i = 0; i < 500 && !Listening(socket_); ++i) {
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(Listening(socket_)) << "kestra-hub did not start listening";
  }
  // The client finds the hub through KESTRA_HUB_SOCKET, and the PortName setting makes it use the
  // hub rather than a device.
  testing::TRun CliThroughHub(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTRA_HUB_SOCKET", QString::fromStdString(socket_));
    return testing::RunProgram("src/controller/kestra-cli",
                               QStringList{"--settings", "PortName=VantorCommHub"} + args, env);
  }

  QTemporaryDir dir_;
  std::unique_ptr<emulator::TEmulatorServer> emu_;
  std::string socket_;
  std::string config_;
  QProcess hub_;
};

TEST_P(HubRecordTest, AChannelIsRecordedIntoPcapng) {
  const QString capture = dir_.filePath("channel1.pcapng");
  StartHub({"--record", "1=" + capture});
  // One command and its read answer, which is why the hub reports two packets.
  const testing::TRun run = CliThroughHub({"send", "#s", "--flags", "2", "--read"});
  ASSERT_EQ(run.code, 0) << run.err;
  // terminate rather than kill, so the hub stops normally and exits with code 0.
  hub_.terminate();
  ASSERT_TRUE(hub_.waitForFinished(10000));
  EXPECT_EQ(hub_.exitCode(), 0);
  EXPECT_NE(hub_.readAllStandardError().indexOf("Kanał 1: zapisano 2 pakietów"), -1);

  QFile file(capture);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith(QByteArray("\x0a\x0d\x0d\x0a", 4)));
  // The raw capture must hold both the sent frame and the "#X" answer.
  EXPECT_NE(bytes.indexOf("\x1bP#s\x1b\\"), -1);
  EXPECT_NE(bytes.indexOf("#X"), -1);

  QProcess tshark;
  // The capture shows TCP to the printer's own port: the dissector is told
  // it by its preference.
  tshark.start("tshark", {"-r", capture, "-X",
                          "lua_script:" + qEnvironmentVariable("KESTRA_SOURCE_DIR") +
                              "/tools/wireshark/halvern.lua",
                          "-o", QString("halvern.tcp_port:%1").arg(emu_->TcpPort()), "-T", "fields",
                          "-e", "halvern.mnemonic", "-Y", "halvern"});
  // A missing tshark skips only the dissector check; the file checks above have already run.
  if (!tshark.waitForStarted(10000)) {
    GTEST_SKIP() << "tshark is not installed (scripts/deps.sh installs it)";
  }
  ASSERT_TRUE(tshark.waitForFinished(60000));
  const QStringList mnemonics =
      QString::fromUtf8(tshark.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // The dissector must name the same two packets in order, for both devices.
  EXPECT_EQ(mnemonics, QStringList({"#s", "#X"})) << GetParam().what;
}

// The name generator gives each instantiation its what string, so the tests end in "pty" and
// "tcp".
INSTANTIATE_TEST_SUITE_P(Devices, HubRecordTest,
                         ::testing::Values(THubCase{"pty", false}, THubCase{"tcp", true}),
                         [](const auto& info) { return std::string(info.param.what); });

// The config defines only channel 1, so asking to record channel 9 makes the hub exit with code 1
// before it ever listens.
TEST_P(HubRecordTest, ARecordingOfAChannelThatIsNotThereIsRefused) {
  hub_.start(Binary("src/hub/kestra-hub"),
             {"--config", QString::fromStdString(config_), "--socket",
              QString::fromStdString(socket_), "--record", "9=" + dir_.filePath("x.pcapng")});
  ASSERT_TRUE(hub_.waitForFinished(10000));
  EXPECT_EQ(hub_.exitCode(), 1);
  EXPECT_NE(hub_.readAllStandardError().indexOf("Nie ma kanału 9 do nagrania."), -1);
}

}  // namespace
}  // namespace kestra::monitor
