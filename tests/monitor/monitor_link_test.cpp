// Copyright (c) 2026 Kestra workbench developers.
// The monitor on a real link: a receipt sent through TKX400 to the emulator
// decoded into named commands with answers and timings; every declared page's
// mnemonics in the command table; the pcapng export read back by tshark with
// the project's dissector.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "controller/command_table.h"
#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "controller/user_prompts.h"
#include "documents/receipt_model.h"
#include "emulator/emulator_server.h"
#include "frames/page_definition.h"
#include "frames/page_runner.h"
#include "monitor/capture_files.h"
#include "monitor/link_tap.h"
#include "monitor/traffic_decoder.h"
#include "protocol/errors.h"
#include "support/connected_emulator.h"

namespace kestra::monitor {
namespace {

using documents::TSendInput;
using documents::TSendStep;

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "monitor_link_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among static destructors crashes.
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// The in-process emulator on loopback TCP and a controller connected to it,
// with the monitor's tap on the link.
class MonitorLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    emu_ = kestra::testing::StartTcpEmulator();
    kx_ = kestra::testing::ConnectController(prompts_, *emu_, 2000);
    ASSERT_TRUE(kx_->PortOpen());
    kx_->SetLinkObserver(&tap_);
  }
  void TearDown() override {
    kx_->SetLinkObserver(nullptr);
    kx_.reset();
    emu_->Stop();
  }

  // Sends a two-line receipt as the receipt editor does.
  void SendReceipt() {
    TSendInput in;
    in.receipt.lines = {{"Mleko", "2", "A", "3.50", ""}, {"Chleb", "1", "B", "4.20", ""}};
    ASSERT_FALSE(documents::ValidateForSend(in));
    controller::ScopedDecimalPoint point;
    for (const TSendStep& step : documents::BuildSendPlan(in)) {
      if (step.kind == TSendStep::Kind::ClearInput) {
        kx_->ClearInput();
      } else {
        kx_->Send(step.command);
      }
      if (step.checkStatus) {
        kx_->CheckStatus();
      }
    }
  }

  std::vector<TTapRecord> Records() {
    std::vector<TTapRecord> records;
    tap_.Drain(records);
    return records;
  }

  static std::vector<TMonitorRow> Rows(const std::vector<TTapRecord>& records) {
    TTrafficDecoder decoder;
    std::vector<TMonitorRow> rows;
    for (const TTapRecord& r : records) {
      decoder.Feed(r, rows);
    }
    decoder.Finish(rows);
    return rows;
  }

  controller::TConsolePrompts prompts_{true};
  std::unique_ptr<emulator::TEmulatorServer> emu_;
  std::unique_ptr<controller::TKX400> kx_;
  TLinkTap tap_;
};

struct TModeCase {
  int mode;
  TRowKind answerKind;
  const char* answerMnemonic;
};

class MonitorReceiptTest : public MonitorLinkTest,
                           public ::testing::WithParamInterface<TModeCase> {};

TEST_P(MonitorReceiptTest, AReceiptShowsAsNamedCommandsWithAnswersAndTimings) {
  kx_->SetErrorHandlingMode(GetParam().mode);
  Records();  // the mode's own command is not the receipt
  SendReceipt();
  const std::vector<TMonitorRow> rows = Rows(Records());

  std::vector<std::string> commands;
  int answered = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TMonitorRow& row = rows[i];
    EXPECT_FALSE(row.error) << i << ": " << DecodedText(row);
    if (row.kind == TRowKind::Command) {
      commands.emplace_back(row.mnemonic);
      EXPECT_FALSE(row.name.empty()) << row.mnemonic;
    }
    // Each question has its answer right after it, and the answer knows how
    // long it took: in the error-code mode every command, in the status mode
    // every status query.
    const bool asks = GetParam().answerKind == TRowKind::Answer ? row.kind == TRowKind::Command
                                                                : row.kind == TRowKind::StatusQuery;
    if (!asks) {
      continue;
    }
    ASSERT_LT(i + 1, rows.size());
    const TMonitorRow& answer = rows[i + 1];
    EXPECT_EQ(answer.kind, GetParam().answerKind) << DecodedText(answer);
    EXPECT_EQ(answer.mnemonic, GetParam().answerMnemonic);
    ASSERT_TRUE(answer.answerDelay);
    EXPECT_GE(answer.answerDelay->count(), 0);
    ++answered;
  }
  EXPECT_GE(answered, 3);
  const std::vector<std::string> expected = {"$e", "$h", "$l", "$l", "$e"};
  EXPECT_EQ(commands, expected);
  // The fields of a line are named.
  const auto line = std::find_if(rows.begin(), rows.end(),
                                 [](const TMonitorRow& r) { return r.mnemonic == "$l"; });
  ASSERT_NE(line, rows.end());
  EXPECT_NE(DecodedText(*line).find("nazwa=Mleko, ilość=2, PTU=A, cena=3.50"), std::string::npos)
      << DecodedText(*line);
}

INSTANTIATE_TEST_SUITE_P(ErrorModes, MonitorReceiptTest,
                         ::testing::Values(TModeCase{4, TRowKind::Answer, "#Z"},
                                           TModeCase{2, TRowKind::StatusByte, "ENQ"}));

TEST_F(MonitorLinkTest, APrinterErrorIsDecodedWithItsDescription) {
  kx_->SetErrorHandlingMode(4);
  Records();
  // A line outside a transaction: the printer refuses it with an error code.
  try {
    kx_->Send({"1$lX\r1\rA/1.00/1.00/", protocol::kSendNormal});
  } catch (const std::exception&) {
  }
  const std::vector<TMonitorRow> rows = Rows(Records());
  const auto refusal = std::find_if(rows.begin(), rows.end(),
                                    [](const TMonitorRow& r) { return r.mnemonic == "#Z"; });
  ASSERT_NE(refusal, rows.end());
  EXPECT_TRUE(refusal->error);
  EXPECT_NE(refusal->note.find("błąd "), std::string::npos) << refusal->note;
}

// Every mnemonic a declared page sends is in the command table, so the
// monitor names it; a page added without its entry fails here.
TEST(CommandTableTest, EveryDeclaredPageSendsKnownMnemonics) {
  const controller::TDocumentOptions options;
  std::map<std::string, std::vector<int>> unknown;
  int checked = 0;
  for (const frames::TPageSpec& spec : frames::PageCatalogue()) {
    if (spec.kind == frames::TPageKind::Custom) {
      continue;
    }
    const frames::TValues values = spec.StartValues("");
    frames::TPackets bodies;
    try {
      if (spec.kind != frames::TPageKind::Query) {
        const frames::TPackets sent = frames::TPageRunner::SendPackets(spec, values, options);
        bodies.insert(bodies.end(), sent.begin(), sent.end());
      }
      if (spec.kind != frames::TPageKind::Send) {
        const frames::TPackets queries = frames::TPageRunner::QueryPackets(spec, values, options);
        bodies.insert(bodies.end(), queries.begin(), queries.end());
      }
    } catch (const protocol::EKestraError&) {
      continue;  // the page refuses its start values: nothing to send
    }
    for (const std::string& body : bodies) {
      if (body.size() == 1) {
        continue;  // a status byte: ENQ, DLE, BEL
      }
      ++checked;
      const std::size_t sign = body.find_first_of(controller::kMnemonicSigns);
      if (sign == std::string::npos || !controller::FindCommandAt(body, sign, false)) {
        unknown[body.substr(sign == std::string::npos ? 0 : sign, 6)].push_back(spec.number);
      }
    }
  }
  EXPECT_GT(checked, 100);
  for (const auto& [mnemonic, pages] : unknown) {
    ADD_FAILURE() << "not in the command table: " << mnemonic << " (page " << pages.front() << ")";
  }
}

TEST(CommandTableTest, TheDissectorCarriesTheSameTable) {
  std::ifstream in(std::string(std::getenv("KESTRA_SOURCE_DIR")) + "/tools/wireshark/halvern.lua");
  ASSERT_TRUE(in);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  const std::string begin = "-- BEGIN COMMAND TABLE\n";
  const std::size_t from = text.find(begin);
  const std::size_t to = text.find("-- END COMMAND TABLE");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(text.substr(from + begin.size(), to - from - begin.size()), DissectorCommandTable())
      << "Put the table above between the markers of tools/wireshark/halvern.lua.";
}

// tshark with the dissector: the mnemonics of each packet, one line per
// packet ("$h", "$l,$l", ...), or nothing when tshark is not there.
std::vector<std::string> TsharkMnemonics(const QString& capture, bool& ran) {
  QProcess p;
  p.start("tshark", {"-r", capture, "-X",
                     "lua_script:" + qEnvironmentVariable("KESTRA_SOURCE_DIR") +
                         "/tools/wireshark/halvern.lua",
                     "-T", "fields", "-e", "halvern.mnemonic", "-e", "halvern.checksum.status",
                     "-e", "halvern.damaged", "-Y", "halvern"});
  ran = p.waitForStarted(10000);
  if (!ran) {
    return {};
  }
  p.waitForFinished(60000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  std::vector<std::string> lines;
  std::istringstream out(p.readAllStandardOutput().toStdString());
  for (std::string line; std::getline(out, line);) {
    lines.push_back(line);
  }
  return lines;
}

struct TCaptureCase {
  const char* what;
  bool tcp;
};

class MonitorCaptureTest : public MonitorLinkTest,
                           public ::testing::WithParamInterface<TCaptureCase> {};

TEST_P(MonitorCaptureTest, TsharkShowsTheSameMnemonics) {
  kx_->SetErrorHandlingMode(4);
  SendReceipt();
  kx_->QueryStatusByte(0x05);
  const std::vector<TTapRecord> records = Records();
  QTemporaryDir dir;
  const QString path = dir.filePath("traffic.pcapng");
  TCaptureLink link;
  link.tcp = GetParam().tcp;
  ASSERT_EQ(WriteFileAtomically(path.toStdString(), PcapngCapture(records, link)), "");

  bool ran = false;
  const std::vector<std::string> lines = TsharkMnemonics(path, ran);
  if (!ran) {
    GTEST_SKIP() << "tshark is not installed (scripts/deps.sh installs it)";
  }
  // What the monitor's own decoder names, packet by packet.
  std::vector<std::string> expected(records.size());
  for (const TMonitorRow& row : Rows(records)) {
    std::string& names = expected.at(row.number - records.front().number);
    names.append(names.empty() ? "" : ",").append(row.mnemonic);
  }
  std::vector<std::string> mnemonics;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string mnemonic, checksum, damaged;
    std::getline(fields, mnemonic, '\t');
    std::getline(fields, checksum, '\t');
    std::getline(fields, damaged, '\t');
    mnemonics.push_back(mnemonic);
    EXPECT_EQ(checksum.find("bad"), std::string::npos) << line;
    EXPECT_EQ(checksum.find("missing"), std::string::npos) << line;
    EXPECT_TRUE(damaged.empty()) << line;
  }
  EXPECT_EQ(mnemonics, expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Links, MonitorCaptureTest,
                         ::testing::Values(TCaptureCase{"serial", false},
                                           TCaptureCase{"tcp", true}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace kestra::monitor
