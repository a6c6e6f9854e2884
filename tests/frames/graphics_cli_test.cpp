// Copyright (c) 2026 Kestra workbench developers.
// The emulator's graphic type from its command line: kestra-emu run as a process with
// --graphic-type, graphics programmed through kestra-cli's page 24 within that type's limits, the
// type kept in the state file, and a type the stored graphics do not fit refused at start.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <string>

#include "support/program_run.h"

namespace {

using kestra::testing::Cli;
using kestra::testing::ProcessApp;
using kestra::testing::RunProgram;
using kestra::testing::TRun;

constexpr const char* kEmu = "src/emulator/kestra-emu";

// kestra-emu running on a free TCP port until the test ends it.
class TRunningEmulator {
 public:
  explicit TRunningEmulator(const QStringList& args) {
    ProcessApp();
    process_.start(qEnvironmentVariable("KESTRA_BINARY_DIR") + "/" + kEmu,
                   QStringList{"--tcp", "127.0.0.1:0"} + args);
    const QRegularExpression tcp("TCP: 127\\.0\\.0\\.1:(\\d+)");
    for (int i = 0; i < 100 && port_ == 0 && process_.state() != QProcess::NotRunning; ++i) {
      process_.waitForReadyRead(100);
      out_ += process_.readAllStandardOutput();
      const auto match = tcp.match(QString::fromUtf8(out_));
      if (match.hasMatch())
        port_ = match.captured(1).toInt();
    }
  }
  ~TRunningEmulator() { Stop(); }
  int Port() const { return port_; }
  // SIGTERM, as Ctrl+C: the emulator saves its state and ends.
  void Stop() {
    if (process_.state() == QProcess::NotRunning)
      return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  QString Settings() const { return QString("PortName=TCP/IP;Host=127.0.0.1;Port=%1").arg(port_); }

 private:
  QProcess process_;
  QByteArray out_;
  int port_ = 0;
};

QString Logo(const QTemporaryDir& dir, const char* name, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width / 2; ++x)
      image.setPixel(x, y, qRgb(0, 0, 0));
  const QString path = dir.filePath(name);
  image.save(path);
  return path;
}

nlohmann::json GraphicsSection(const QString& stateFile) {
  QFile f(stateFile);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return nlohmann::json::parse(f.readAll().toStdString(), nullptr, false)
      .value("graphics", nlohmann::json());
}

TEST(GraphicTypeOption, ChosenOnTheCommandLineAndKeptInTheStateFile) {
  QTemporaryDir dir;
  const QString state = dir.filePath("state.json");
  const QString wide = Logo(dir, "wide.png", 576, 40);
  const QString narrow = Logo(dir, "narrow.png", 384, 40);
  {
    TRunningEmulator emu({"--graphic-type", "ELK", "--state", state});
    ASSERT_GT(emu.Port(), 0);
    const struct {
      QString file;
      QString number;
      bool accepted;
    } cases[] = {
        {wide, "7", false},    // 576 dots: beyond the 384 of the type
        {narrow, "12", true},  // within it
    };
    for (const auto& c : cases) {
      const TRun run = Cli({"-s", emu.Settings(), "page", "24", "--set", "FileName=" + c.file,
                            "--set", "Numer grafiki=" + c.number});
      EXPECT_EQ(run.code == 0, c.accepted) << c.file.toStdString() << "\n" << run.out << run.err;
    }
    emu.Stop();
  }
  const auto graphics = GraphicsSection(state);
  EXPECT_EQ(graphics.value("type", ""), "ELK");
  ASSERT_TRUE(graphics.contains("stored"));
  EXPECT_TRUE(graphics["stored"].contains("12"));
  EXPECT_FALSE(graphics["stored"].contains("7"));

  // A type of ten graphics cannot hold number 12: refused at start, the state file as it was.
  QFile before(state);
  ASSERT_TRUE(before.open(QIODevice::ReadOnly));
  const QByteArray saved = before.readAll();
  const TRun refused =
      RunProgram(kEmu, {"--tcp", "127.0.0.1:0", "--state", state, "--graphic-type", "TALMO E"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("Zaprogramowana grafika 12 nie mieści się"), std::string::npos)
      << refused.err;
  QFile after(state);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), saved);
}

TEST(GraphicTypeOption, AnUnknownTypeIsRefusedBeforeStarting) {
  const TRun run = RunProgram(kEmu, {"--tcp", "127.0.0.1:0", "--graphic-type", "KORAL"});
  EXPECT_NE(run.code, 0);
  EXPECT_NE(run.err.find("Nieznany typ drukarki \"KORAL\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\"KORAL [80 mm]\""), std::string::npos) << run.err;
}

}  // namespace
