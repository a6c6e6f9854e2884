// Copyright (c) 2026 Kestra workbench developers.
// The state file: a file written before the printer's state was split by family reads back
// whole, every family's part keeps its keys, and each part is refused on its own bad values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "emulator/printer_model.h"

namespace kestra::emulator {
namespace {

using nlohmann::json;

std::string ReadFixture(const std::string& name) {
  const char* root = std::getenv("KESTRA_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/tests/emulator/data/" + name,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TPrinterModel Fresh() {
  return TPrinterModel([] { return std::time_t{1800000000}; });
}

TEST(StateFileTest, FileOfTheUnsplitStateReadsBackAsItself) {
  const std::string before = ReadFixture("state_before_split.json");
  ASSERT_FALSE(before.empty());
  TPrinterModel model = Fresh();
  model.LoadStateJson(before);
  EXPECT_EQ(json::parse(model.SaveStateJson()), json::parse(before));
}

TEST(StateFileTest, EveryFamilyTakesItsPartOfTheOldFile) {
  TPrinterModel model = Fresh();
  model.LoadStateJson(ReadFixture("state_before_split.json"));
  const TPrinterState& s = model.State();
  // The core.
  EXPECT_EQ(s.clockOffset, 3600);
  EXPECT_EQ(s.rates[5].hundredths, 1234);
  EXPECT_EQ(s.uniqueNumber, std::string("EMU \xff\x01 9"));
  EXPECT_EQ(s.header.back(), "Sklep \xa5\xb9 test");
  EXPECT_EQ(s.config.at(7), "\xb9x");
  EXPECT_EQ(s.errorMode, 3);
  // Setting up.
  EXPECT_TRUE(s.training);
  EXPECT_TRUE(s.ratesPrepared);
  EXPECT_EQ(s.preparedRates[1].kind, TTaxRate::Kind::Exempt);
  EXPECT_EQ(s.settings.at("server.1"), "10.0.0.1:80");
  // Headers.
  ASSERT_EQ(s.structuredHeader.size(), 4u);
  EXPECT_EQ(s.structuredHeader.back().fields.front().text, "Nr \xb9");
  EXPECT_TRUE(s.structuredHeaderTenLines);
  // Reports.
  ASSERT_EQ(s.dailyRecords.size(), 1u);
  EXPECT_EQ(s.dailyRecords[0].totals[1], 200);
  EXPECT_EQ(s.events.size(), 2u);
  EXPECT_EQ(s.cashier, "Anna");
  EXPECT_EQ(s.shiftNumber, 4);
  // The specialised families.
  ASSERT_EQ(s.concessions.size(), 1u);
  EXPECT_EQ(s.concessions[0].name, "Ulga \xb9");
  EXPECT_EQ(s.reportConcessions.at(3).at(1).granted, 300);
  EXPECT_EQ(s.drugDescriptions.at("Lek").at(1), "opis \xb9");
  EXPECT_EQ(s.articles.at("5901234123457").price, 349);
  EXPECT_EQ(s.specialSettings.at("serial2.density"), "3");
  // Graphics and the customer display.
  EXPECT_EQ(s.graphics.at(3), "0;0;8;1;FF");
  EXPECT_EQ(s.hiddenGraphics.count(3), 1u);
  EXPECT_EQ(s.graphicHeaderAlignment, 2);
  EXPECT_EQ(s.activeAnimation, "anim1");
  EXPECT_EQ(s.advertProcesses.at(0).values[12], 7);
  ASSERT_TRUE(s.playListSettings);
  EXPECT_EQ(s.playListSettings->values[15], 9);
  // The fiscal memory and the electronic copy.
  ASSERT_EQ(s.fiscalMemory.size(), 2u);
  EXPECT_EQ(s.fiscalMemory[1].kind, TPrinterState::TFiscalRecord::Kind::CurrencyChange);
  EXPECT_EQ(s.fiscalMemory[1].exchangeRate, 43000);
  EXPECT_TRUE(s.currencyChangePending);
  ASSERT_EQ(s.protectedMemory.size(), 1u);
  EXPECT_EQ(s.protectedMemory[0].lines.at(1).kind, TPrintLine::Kind::QRCode);
  // The device.
  EXPECT_EQ(s.paperMm, 1234);
  EXPECT_EQ(s.certificateSize, 777);
  EXPECT_EQ(s.onlineSettings.at("1@EPAR"), "a/b/c");
}

// One bad value in any family's part refuses the whole file and leaves the state as it was.
TEST(StateFileTest, BadValueInAnyPartIsRefusedWhole) {
  struct TCase {
    const char* what;
    const char* pointer;  // JSON pointer of the value spoiled
    json value;
  };
  const TCase cases[] = {
      {"core counter", "/receiptNumber", -1},
      {"setup flag", "/training", "tak"},
      {"setup prepared rates", "/preparedRates", json::array()},
      {"headers alignment", "/structuredHeader/0/alignment", 7},
      {"reports", "/reports", "zepsute"},
      {"special", "/special", "zepsute"},
      {"graphics type", "/graphics/type", "NIEZNANA"},
      {"media", "/media/pictures", json{{"2", "zz"}}},
      {"fiscal memory", "/fiscalMemory", "zepsute"},
      {"ecopy", "/ecopy", "zepsute"},
      {"device key", "/onlineApiKey", "krótki"},
  };
  const json good = json::parse(ReadFixture("state_before_split.json"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    json bad = good;
    bad[json::json_pointer(c.pointer)] = c.value;
    TPrinterModel model = Fresh();
    const std::string fresh = model.SaveStateJson();
    EXPECT_THROW(model.LoadStateJson(bad.dump()), std::runtime_error);
    EXPECT_EQ(model.SaveStateJson(), fresh);
  }
}

}  // namespace
}  // namespace kestra::emulator
