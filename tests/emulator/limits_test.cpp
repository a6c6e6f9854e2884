// Copyright (c) 2026 Kestra workbench developers.
// What the emulated printer can hold: amounts, totals, counters and fields from the wire,
// the values of its state file, and its own faults told apart from refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "protocol/packet.h"
#include "protocol/status.h"

namespace kestra::emulator {
namespace {

using protocol::BuildPacket;

constexpr std::time_t kNow = 1800000000;  // 2027-01-15 08:00:00 UTC

const bool kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

class TLimitsTest : public ::testing::Test {
 protected:
  TPrinterModel model{[] { return kNow; }};

  int Run(TPrinterModel& m, const std::string& body) {
    m.Feed(BuildPacket(body));
    std::string answer;
    for (const auto& a : m.Feed(BuildPacket("#n")))
      answer += a.bytes;
    return protocol::ParseLastErrorAnswer(answer).value_or(-1);
  }
  int Run(const std::string& body) { return Run(model, body); }
  void Receipt() {
    ASSERT_EQ(Run("0$h"), 0);
    ASSERT_EQ(Run("1$lKawa\r1\rA/9.00/9.00/"), 0);
  }
};

// ------------------------------------------------------------ amounts and counters

TEST_F(TLimitsTest, CashBeyondWhatThePrinterHoldsIsRefusedAndNeverWraps) {
  // 1 001 deposits of 92 233 720 368 547,00 used to overflow the drawer into
  // a negative amount, which was then saved.
  for (int i = 0; i < 1001; ++i)
    ASSERT_EQ(Run("#i92233720368547.00/"), 51) << i;
  EXPECT_EQ(model.State().cash, 0);
  EXPECT_EQ(Run("#i99999999.99/"), 0);
  EXPECT_EQ(Run("#i100000000.00/"), 51);
  model.MutableState().cash = limits::kMaxTotal - 100;
  EXPECT_EQ(Run("#i2.00/"), 31);
  EXPECT_EQ(Run("#i1.00/"), 0);
  EXPECT_EQ(model.State().cash, limits::kMaxTotal);
}

// Each case prepares the printer, then a receipt is opened, sold and closed.
struct TOverflowCase {
  const char* what;
  std::function<void(TPrinterState&)> prepare;
  std::string line;   // the sale line
  std::string close;  // the closing
  int error;          // of the line, or of the closing when the line passes
};

TEST_F(TLimitsTest, SalesBeyondTheTotalizersAndCountersAreRefused) {
  const std::vector<TOverflowCase> cases = {
      {"price beyond one amount field", [](TPrinterState&) {},
       "1$lKawa\r1\rA/100000000.00/100000000.00/", "", 19},
      {"line value beyond one amount field", [](TPrinterState&) {},
       "1$lKawa\r2\rA/60000000.00/120000000.00/", "", 20},
      {"quantity beyond the quantity field", [](TPrinterState&) {},
       "1$lKawa\r10000000\rA/0.01/100000.00/", "", 17},
      {"day's totalizer full", [](TPrinterState& s) { s.dailyTotals[0] = limits::kMaxTotal - 500; },
       "1$lKawa\r1\rA/9.00/9.00/", "1$e00A\r9.00/9.00/", 28},
      {"drawer full", [](TPrinterState& s) { s.cash = limits::kMaxTotal - 500; },
       "1$lKawa\r1\rA/9.00/9.00/", "1$e00A\r9.00/9.00/", 31},
      {"receipt counter at its end",
       [](TPrinterState& s) { s.receiptNumber = limits::kMaxCounter; }, "1$lKawa\r1\rA/9.00/9.00/",
       "1$e00A\r9.00/9.00/", 28},
  };
  for (const auto& c : cases) {
    TPrinterModel m([] { return kNow; });
    c.prepare(m.MutableState());
    const TPrinterState before = m.State();
    ASSERT_EQ(Run(m, "0$h"), 0) << c.what;
    const int lineError = Run(m, c.line);
    const int error = lineError != 0 ? lineError : Run(m, c.close);
    EXPECT_EQ(error, c.error) << c.what;
    // Nothing was counted or paid in; the receipt can still be cancelled.
    EXPECT_EQ(m.State().dailyTotals, before.dailyTotals) << c.what;
    EXPECT_EQ(m.State().cash, before.cash) << c.what;
    EXPECT_EQ(m.State().receiptNumber, before.receiptNumber) << c.what;
    EXPECT_EQ(Run(m, "0$e"), 0) << c.what;
  }
}

TEST_F(TLimitsTest, PrintoutCounterAndFiscalMemoryHaveAnEnd) {
  model.MutableState().printoutNumber = limits::kMaxCounter - 1;
  EXPECT_EQ(Run("0$h"), 28);
  EXPECT_EQ(Run("#i1.00/"), 28);
  model.MutableState().printoutNumber = 10;
  model.MutableState().dailyReports = limits::kFiscalMemoryRecords;
  EXPECT_EQ(Run("#r"), 1029);
  EXPECT_EQ(model.State().dailyReports, limits::kFiscalMemoryRecords);
}

TEST_F(TLimitsTest, AReceiptHoldsABoundedNumberOfEntries) {
  Receipt();
  for (std::size_t i = 1; i < limits::kMaxReceiptEntries; ++i)
    ASSERT_EQ(Run("1$lKawa\r1\rA/9.00/9.00/"), 0) << i;
  EXPECT_EQ(Run("1$lKawa\r1\rA/9.00/9.00/"), 24);
  EXPECT_EQ(Run("101$zPL123\r"), 24);
  // Its closing still goes through.
  EXPECT_EQ(Run("1$e00A\r9000.00/9000.00/"), 0);
  EXPECT_EQ(model.Roll().size(), 1u);
}

// ------------------------------------------------------------ fields from the wire

TEST_F(TLimitsTest, TheNipIsBoundedAsOnAPrinter) {
  const std::string longest(limits::kMaxNip, '7');
  struct TCase {
    std::string nip;
    int error;
  } cases[] = {
      {std::string(65536, '1'), 4}, {longest + "8", 4}, {"123\r456", 4}, {"", 4}, {longest, 0},
      {"PL 526-000-12-46", 0},
  };
  for (const auto& c : cases) {
    const std::string before = model.State().nip;
    EXPECT_EQ(Run("0$n" + c.nip + "/"), c.error) << c.nip.size();
    EXPECT_EQ(model.State().nip, c.error == 0 ? c.nip : before);
  }
  // Receipts print the NIP as it is kept, not the 88 KB it once made them.
  Receipt();
  ASSERT_EQ(Run("1$e00A\r9.00/9.00/"), 0);
  EXPECT_LT(model.Roll().back().PlainText().size(), 4000u);
}

TEST_F(TLimitsTest, ConfigurationValuesAreBounded) {
  // 336, the modem's configuration string, is a text parameter.
  EXPECT_EQ(Run("^c336\r" + std::string(limits::kMaxConfigValue, 'x') + "\r"), 0);
  EXPECT_EQ(Run("^c336\r" + std::string(limits::kMaxConfigValue + 1, 'x') + "\r"), 4);
  EXPECT_EQ(Run("^c" + std::to_string(limits::kMaxConfigNumber + 1) + "\rx\r"), 4);
  EXPECT_EQ(model.State().config.at(336).size(), limits::kMaxConfigValue);
}

// ------------------------------------------------------------ the state file

TEST_F(TLimitsTest, AnyBytesOfTheStateRoundTrip) {
  // A NIP and a configuration value in the printer's code page (not UTF-8)
  // once made the state unsavable: every change since the start was lost.
  ASSERT_EQ(Run("0$nPL\xA5\xFF-1/"), 0);
  ASSERT_EQ(Run("^c105\r\x80\x81\xC3(\r"), 0);
  model.MutableState().header = {
      "Zak\xB3"
      "ad",
      "\x81\x98 znaki"};
  model.MutableState().uniqueNumber = "EMU \xC0\xFF";
  std::string json;
  ASSERT_NO_THROW(json = model.SaveStateJson());
  TPrinterModel again([] { return kNow; });
  ASSERT_NO_THROW(again.LoadStateJson(json));
  EXPECT_EQ(again.State().nip, "PL\xA5\xFF-1");
  EXPECT_EQ(again.State().config.at(105), "\x80\x81\xC3(");
  EXPECT_EQ(again.State().header, model.State().header);
  EXPECT_EQ(again.State().uniqueNumber, "EMU \xC0\xFF");
  // Readable texts stay texts, as older state files have them.
  const auto j = nlohmann::json::parse(json);
  EXPECT_EQ(j.at("header").at(0), "Zakład");
  EXPECT_TRUE(j.at("nip").is_object());
}

TEST_F(TLimitsTest, OlderStateFilesAreStillRead) {
  const std::string old = R"({"nip": "987-654-32-10", "header": ["Sklep Żabka", "ul. Długa 5"],
    "config": {"5": "0", "12": "abc"}, "receiptNumber": 41, "cash": 12345,
    "dailyTotals": [1, 2, 3, 4, 5, 0, 0], "lastRecordDate": "26;12;31"})";
  ASSERT_NO_THROW(model.LoadStateJson(old));
  EXPECT_EQ(model.State().nip, "987-654-32-10");
  EXPECT_EQ(model.State().header.at(0),
            "Sklep \xAF"
            "abka");
  EXPECT_EQ(model.State().config.at(12), "abc");
  EXPECT_EQ(model.State().receiptNumber, 41);
}

TEST_F(TLimitsTest, ImpossibleStateValuesAreRefusedWithAMessage) {
  const char* const cases[] = {
      R"({"printoutNumber": 2147483647})",
      R"({"receiptNumber": -1})",
      R"({"receiptNumber": "12"})",
      R"({"cash": -5})",
      R"({"cash": 9223372036854775807})",
      R"({"dailyTotals": [9223372036854775807, 0, 0, 0, 0, 0, 0]})",
      R"({"dailyTotals": [0, 0]})",
      R"({"errorMode": 9})",
      R"({"characterSet": 7})",
      R"({"clockOffset": 900000000000000})",
      R"({"dailyReports": 5000})",
      R"({"lastRecordDate": "26;2;30"})",
      R"({"config": {"100000": "x"}})",
      R"({"config": {"5": "7"}})",
      R"({"nip": {"hex": "4G"}})",
      R"({"rates": [{"kind": "percent", "hundredths": 12000}, {}, {}, {}, {}, {}, {}]})",
      R"([1, 2])",
  };
  for (const char* text : cases) {
    const std::string before = model.SaveStateJson();
    try {
      model.LoadStateJson(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("plik stanu"), std::string::npos) << e.what();
    }
    EXPECT_EQ(model.SaveStateJson(), before) << text;
  }
}

// ------------------------------------------------------------ faults of the emulator

TEST(TFaultTest, AnUnexpectedExceptionIsReportedAndNotPassedOffAsInvalidData) {
  bool failing = false;
  TPrinterModel model([&failing]() -> std::time_t {
    if (failing)
      throw std::runtime_error("zegar nie działa");
    return kNow;
  });
  std::vector<std::string> reported;
  model.OnFault([&](const std::string& line) { reported.push_back(line); });
  failing = true;
  std::string answer;
  for (const auto& a : model.Feed(BuildPacket("3#e") + BuildPacket("#c", protocol::kAddFrame)))
    answer += a.bytes;
  failing = false;
  // The error-code mode answers the emulator's own number, not 1005.
  auto z = protocol::ParseErrorCodeAnswer(answer.substr(answer.rfind("\x1bP")));
  ASSERT_TRUE(z) << answer;
  EXPECT_EQ(z->code, 9999);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("zegar nie działa"), std::string::npos) << reported[0];
  EXPECT_NE(reported[0].find("#c"), std::string::npos) << reported[0];
  // Deliberate refusals keep their numbers.
  answer.clear();
  for (const auto& a : model.Feed(BuildPacket("1$lKawa\r1\rA/9.00/9.00/")))
    answer += a.bytes;
  z = protocol::ParseErrorCodeAnswer(answer);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->code, 21);
}

}  // namespace
}  // namespace kestra::emulator
