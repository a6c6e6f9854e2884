// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's operator display: display commands, the console, error messages,
// and the served printer telling its owner when the display changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator/emulator_server.h"
#include "emulator/line_client.h"
#include "emulator/printer_model.h"
#include "protocol/charset.h"
#include "protocol/code_page.h"
#include "protocol/packet.h"
#include "protocol/printer_errors.h"
#include "protocol/text.h"

namespace kestra::emulator {
namespace {

using protocol::BuildPacket;
using Rows = std::vector<std::string>;

const std::string kConsoleOn = "3;99;2^x1/01\r";
const std::string kConsoleOff = "3;99;2^x1/02\r";

std::string Joined(const Rows& rows) {
  std::string out;
  for (const auto& r : rows)
    out += (out.empty() ? "" : "|") + r;
  return out;
}

class TDisplayTest : public ::testing::Test {
 protected:
  TPrinterModel model{[] { return std::time_t{1800000000}; }};

  void Send(const std::string& body, protocol::SendFlags flags = protocol::kSendNormal) {
    model.Feed(BuildPacket(body, flags));
  }
  // Mazovia, as the workbench sends texts.
  static std::string Mazovia(const std::string& utf8) {
    return protocol::ConvertCharset(protocol::Utf8ToWindows1250(utf8),
                                    protocol::CharsetColumn::Windows1250,
                                    protocol::CharsetColumn::Mazovia);
  }
};

TEST_F(TDisplayTest, DisplayCommandsWriteTheRows) {
  EXPECT_EQ(model.DisplayRows(), Rows({"", ""}));
  const auto before = model.DisplayRevision();
  Send("0$d" + Mazovia("Dzień dobry"), protocol::kAddFrame);  // "$d" comes without checksum
  EXPECT_EQ(model.DisplayRows(), Rows({"Dzień dobry", ""}));
  EXPECT_GT(model.DisplayRevision(), before);
  Send("2!d" + Mazovia("Suma: 12,50 zł") + "\r");
  EXPECT_EQ(model.DisplayRows(), Rows({"Dzień dobry", "Suma: 12,50 zł"}));
  // A form feed clears the display; a text wider than the display is cut.
  Send(
      "0$d\x0c"
      "Ala ma kota i psa, i chomika",
      protocol::kAddFrame);
  EXPECT_EQ(model.DisplayRows(), Rows({"Ala ma kota i psa, i", ""}));
  Send("200;0$dPierwsza\rDruga\rTrzecia\rCzwarta\r");
  EXPECT_EQ(model.DisplayRows(), Rows({"Pierwsza", "Druga"}));
  // The same rows again change nothing.
  const auto same = model.DisplayRevision();
  Send("200;0$dPierwsza\rDruga\r\r\r");
  EXPECT_EQ(model.DisplayRevision(), same);
  // Opening the drawer and deposits are no display texts.
  Send("1$d", protocol::kAddFrame);
  EXPECT_EQ(model.State().drawerOpenings, 1);
  EXPECT_EQ(model.DisplayRows(), Rows({"Pierwsza", "Druga"}));
  Send("4$d");
  EXPECT_EQ(model.DisplayRows(), Rows({"", ""}));
}

TEST_F(TDisplayTest, TheConsoleTakesTheDisplayWhileItsModeIsOn) {
  Send("0$dKASA 1", protocol::kAddFrame);
  Send(kConsoleOn);
  EXPECT_EQ(model.DisplayRows(), Rows({"", ""}));
  const std::string text = "Podaj kod:\nabc";
  Send("3;99;2^x" + std::to_string(text.size()) + "/" + protocol::BytesToHex(text) + "\r");
  EXPECT_EQ(model.DisplayRows(), Rows({"Podaj kod:", "abc"}));
  Send(kConsoleOff);
  EXPECT_EQ(model.DisplayRows(), Rows({"KASA 1", ""}));
}

// In the printer's start-up error mode ("0#e", messages on the display) a
// refused command shows its message; the next command carried out takes it away.
struct TRefusal {
  const char* what;
  std::vector<std::string> before;
  std::string body;
  const char* shown;  // the beginning of the message, as the rows read joined by a blank
};

TEST_F(TDisplayTest, RefusedCommandsShowTheirMessageInTheMessageMode) {
  const std::vector<TRefusal> cases = {
      {"receipt line at VAT Z refused with the unused rate G",
       {"0$h"},
       "1$lChleb\r1\rZ/4.50/4.50/",
       "Błąd 18:"},
      {"daily report with a receipt open", {"0$h"}, "#r", "Błąd 95: Drukarka w"},
      {"receipt line with no receipt open",
       {},
       "1$lChleb\r1\rA/4.50/4.50/",
       "Błąd 21: Paragon nie został"},
  };
  for (const auto& c : cases) {
    TPrinterModel m([] { return std::time_t{1800000000}; });
    for (const auto& b : c.before)
      m.Feed(BuildPacket(b));
    m.Feed(BuildPacket(c.body));
    const Rows rows = m.DisplayRows();
    ASSERT_EQ(rows.size(), 2u) << c.what;
    const std::string shown = rows[0] + " " + rows[1];
    EXPECT_EQ(shown.rfind(c.shown, 0), 0u) << c.what << ": " << Joined(rows);
    for (const auto& r : rows)
      EXPECT_LE(protocol::Utf8ToWindows1250(r).size(), TPrinterModel::kDisplayColumns) << r;
    // The printer carries out the next command and the message goes.
    m.Feed(BuildPacket("0$e"));
    EXPECT_EQ(m.DisplayRows(), Rows({"", ""})) << c.what;
  }
}

TEST_F(TDisplayTest, ModesWithoutMessagesLeaveTheDisplayAlone) {
  Send("3#e");  // error codes only
  Send("0$dKASA 1", protocol::kAddFrame);
  Send("1$lChleb\r1\rA/4.50/4.50/");
  EXPECT_EQ(model.DisplayRows(), Rows({"KASA 1", ""}));
  Send("2#e");  // messages and error codes
  Send("1$lChleb\r1\rA/4.50/4.50/");
  EXPECT_EQ(model.DisplayRows()[0].rfind("Błąd 21", 0), 0u) << Joined(model.DisplayRows());
}

TEST(TDisplayWrapTest, WordsWrapOntoTheRows) {
  EXPECT_EQ(WrapDisplayText("Błąd 95: Drukarka w trybie transakcji", 20, 2),
            Rows({"Błąd 95: Drukarka w", "trybie transakcji"}));
  EXPECT_EQ(WrapDisplayText("", 20, 2), Rows({"", ""}));
  EXPECT_EQ(WrapDisplayText("Przepełnienie_totalizera_sprzedaży", 20, 2),
            Rows({"Przepełnienie_totali", "zera_sprzedaży"}));
  EXPECT_EQ(WrapDisplayText("a b c", 1, 2), Rows({"a", "b"}));
}

// The served printer hands every change of the display to its owner, on its
// own thread, and answers DisplayRows from any thread.
TEST(TDisplayServerTest, ChangesReachTheHookAndTheRowsCanBeAsked) {
  std::mutex m;
  std::condition_variable changed;
  std::vector<Rows> seen;
  TEmulatorOptions o;
  o.tcp = true;
  o.displayChanged = [&](const Rows& rows) {
    std::lock_guard<std::mutex> lock(m);
    seen.push_back(rows);
    changed.notify_all();
  };
  TEmulatorServer server(o);
  server.Start();
  auto waitFor = [&](const Rows& rows) {
    std::unique_lock<std::mutex> lock(m);
    return changed.wait_for(lock, std::chrono::seconds(5),
                            [&] { return !seen.empty() && seen.back() == rows; });
  };
  testing::TLineClient c = testing::TLineClient::Tcp(server.TcpPort());
  c.Write(BuildPacket("0$dKASA 1", protocol::kAddFrame));
  EXPECT_TRUE(waitFor({"KASA 1", ""}));
  EXPECT_EQ(server.DisplayRows(), Rows({"KASA 1", ""}));
  c.Write(BuildPacket("1$lChleb\r1\rA/4.50/4.50/"));
  EXPECT_TRUE(waitFor(
      WrapDisplayText("Błąd 21: " + protocol::ErrorText(21), TPrinterModel::kDisplayColumns, 2)));
  // A change made through WithModel reaches the hook as well.
  server.WithModel([](TPrinterModel& p) { p.Feed(BuildPacket("0$e")); });
  EXPECT_TRUE(waitFor({"KASA 1", ""}));
  // A refusal replaced at once by the next command's refusal, both in one
  // write: the first message must still reach the hook, not only the last.
  {
    std::lock_guard<std::mutex> lock(m);
    seen.clear();
  }
  const Rows refusedLine =
      WrapDisplayText("Błąd 21: " + protocol::ErrorText(21), TPrinterModel::kDisplayColumns, 2);
  const Rows refusedReport =
      WrapDisplayText("Błąd 95: " + protocol::ErrorText(95), TPrinterModel::kDisplayColumns, 2);
  c.Write(BuildPacket("1$lChleb\r1\rA/4.50/4.50/") + BuildPacket("0$h") + BuildPacket("#r"));
  EXPECT_TRUE(waitFor(refusedReport));
  {
    std::lock_guard<std::mutex> lock(m);
    EXPECT_NE(std::find(seen.begin(), seen.end(), refusedLine), seen.end());
  }
  server.Stop();
}

}  // namespace
}  // namespace kestra::emulator
