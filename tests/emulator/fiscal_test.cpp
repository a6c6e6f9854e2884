// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's fiscal memory: it grows from what the printer does,
// is served in every format and raw, keeps its place while read, and survives
// the state file; a damaged state file is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "controller/command_builders_fiscal.h"
#include "emulator/printer_model.h"
#include "frames/fiscal_records.h"
#include "protocol/notation.h"
#include "protocol/packet.h"

namespace kestra::emulator {
namespace {

namespace ctl = kestra::controller;
using Lines = std::vector<std::string>;
using Kind = TPrinterState::TFiscalRecord::Kind;

// The fixture's clock steps by this amount after every daily report.
constexpr std::time_t kDay = 24 * 3600;
constexpr std::time_t kStart = 1800000000;  // 2027-01-15 08:00:00 UTC

// Set at static initialisation, before any test runs, so the timestamps the model formats match
// the expected strings whatever the host's zone is.
const bool kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

// Matches a whole line only, not a substring.
bool Has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class TFiscalMemoryTest : public ::testing::Test {
 public:
  // The model's clock, read again each time it asks. Tests move it forward with Day or by
  // assigning to it.
  std::time_t now = kStart;
  TPrinterModel model{[this] { return now; }};
  ctl::TDocumentOptions opts;

  std::vector<TAnswer> Body(const std::string& body) {
    return model.Feed(protocol::BuildPacket(body, protocol::kSendNormal));
  }
  // The assertion message shows the refused body in short notation.
  void Ok(const std::string& body) {
    Body(body);
    ASSERT_EQ(model.State().lastError, 0)
        << protocol::ToNotation(body, protocol::NotationTable::Short);
  }
  // A one-line receipt paid exactly, so each sale adds its price to the day in the given rate.
  void Sale(const std::string& price, const std::string& rate = "A") {
    Ok(ctl::BeginTransaction(opts, 1).body);
    Ok(ctl::SendReceiptLine(opts, {1, "Chleb", "", price, price, rate, "1"}).body);
    ctl::TCloseTransaction c;
    c.cashierCode = "01";
    c.cash = price;
    c.total = price;
    Ok(ctl::CloseTransaction(opts, c).body);
  }
  // A day of sales closed by its daily report, and the clock on to the next morning.
  void Day(const std::vector<std::string>& prices) {
    for (const auto& p : prices)
      Sale(p);
    // The daily report is the step that writes a daily record into the fiscal memory.
    Ok(ctl::DailyReport(opts).body);
    now += kDay;
  }
  // The whole readout: the start (answered with nothing), then `reading`
  // until the end record; every record's lines, one entry per answer.
  std::vector<Lines> Read(const ctl::TCommand& start, int reading) {
    // The start command itself gives no answer. Only the reading commands return records.
    EXPECT_TRUE(Body(start.body).empty()) << start.body;
    frames::fiscal::TRecordDecoder decoder;
    std::vector<Lines> records;
    // The cap of 100 stops the loop if no end record ever comes.
    for (int i = 0; i < 100; ++i) {
      const auto answers = Body(ctl::FiscalMemoryNextRecord(reading).body);
      EXPECT_EQ(answers.size(), 1u);
      if (answers.empty())
        break;
      const auto record = decoder.Decode(answers.front().bytes);
      records.push_back(record.lines);
      // The end record is pushed before the break, so every count below includes it.
      if (record.ends)
        break;
    }
    return records;
  }
  // The second line of a record holds its "Rodzaj rekordu" title. Records with fewer lines give an
  // empty string.
  static std::string Title(const Lines& record) { return record.size() > 1 ? record[1] : ""; }
};

TEST_F(TFiscalMemoryTest, EverythingThePrinterWritesBecomesARecord) {
  Day({"10.00", "2.50"});
  Ok("$p23/8/5/0/");  // rates A-D
  // This sets a currency change for a later time. Only its setting is written now, and the change
  // itself is written when the time comes.
  Ok("1^b27/1/20/0/0/EUR\r4.2500/");
  ASSERT_TRUE(model.ResetRam());
  // The clock is moved on an hour and then set by command. Changing the clock writes a service
  // record.
  now += 3600;
  Ok(ctl::SetClock(opts, {2027, 1, 16, 10, 0, 0}).body);
  Day({"7.00"});

  // Read from record 0 in the layout of start 26 and reading 27: six records plus the end record.
  const auto records = Read(ctl::FiscalMemoryReadFromNumber(26, "0"), 27);
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(Title(records[0]), "Rodzaj rekordu: Dane raportu dobowego");
  EXPECT_EQ(Title(records[1]), "Rodzaj rekordu: Dane zmiany stawek VAT");
  EXPECT_EQ(Title(records[2]), "Rodzaj rekordu: Dane rekordu ustawienia zmiany waluty");
  EXPECT_EQ(Title(records[3]), "Rodzaj rekordu: Dane zerowania pamięci RAM");
  EXPECT_EQ(Title(records[4]), "Rodzaj rekordu: Dane interwencji serwisowej");
  EXPECT_EQ(Title(records[5]), "Rodzaj rekordu: Dane raportu dobowego");
  EXPECT_EQ(Title(records[6]), "Rodzaj rekordu: Koniec rekordów w pamięci fiskalnej");

  EXPECT_TRUE(Has(records[0], "Data i czas zapisu: 2027-01-15 08:00:00"));
  EXPECT_TRUE(Has(records[0], "Ilość paragonów: 2"));
  // Both sales of the first day were in rate A: 10.00 + 2.50 = 12.50.
  EXPECT_TRUE(Has(records[0], "Wartość sprzedaży w stawce A: 12.50"));
  EXPECT_TRUE(Has(records[1], "Wartość stawki B: 8.00"));
  EXPECT_TRUE(Has(records[1], "Wartość stawki E: 101.00"));  // not in use
  EXPECT_TRUE(Has(records[2], "Nazwa waluty: EUR"));
  EXPECT_TRUE(Has(records[2], "Kurs wymiany: 4.2500"));
  // The reset done by ResetRam above is numbered 2.
  EXPECT_TRUE(Has(records[3], "Numer zerowania: 2"));
  EXPECT_TRUE(Has(records[4], "Przyczyna: Zmiana czasu"));
  EXPECT_TRUE(Has(records[5], "Data i czas zapisu: 2027-01-16 10:00:00"));
  EXPECT_TRUE(Has(records[5], "Ilość paragonów: 1"));
  EXPECT_TRUE(Has(records[5], "Wartość sprzedaży w stawce A: 7.00"));

  // The same moments as the daily records that periodic reports sum.
  const auto& daily = model.State().dailyRecords;
  // The daily record list that periodic reports use has one entry per daily report, written at the
  // same moments.
  ASSERT_EQ(daily.size(), 2u);
  EXPECT_EQ(daily[0].date, "2027-01-15");
  EXPECT_EQ(daily[1].date, "2027-01-16");

  // The currency change takes effect at its time and is written then.
  now = kStart + 10 * kDay;
  // Reading from record 7 skips the six records read above, leaving the change record written
  // since then and the end record.
  const auto later = Read(ctl::FiscalMemoryReadFromNumber(26, "7"), 27);
  ASSERT_EQ(later.size(), 2u);
  EXPECT_EQ(Title(later[0]), "Rodzaj rekordu: Dane rekordu zmiany waluty");
}

TEST_F(TFiscalMemoryTest, EveryFormatServesTheDailyReportInItsOwnLayout) {
  Day({"10.00"});
  Ok("$p23/8/5/0/");
  ASSERT_TRUE(model.ResetRam());
  struct TCase {
    int start;
    int reading;
    std::string daily;
    std::string rates;
    std::string reset;
    std::string sample;  // a line only that layout has
  } cases[] = {
      {26, 27, "Dane raportu dobowego", "Dane zmiany stawek VAT", "Dane zerowania pamięci RAM",
       "Wartość sprzedaży w stawce A: 10.00"},
      {62, 37, "Dane rekordu raportu dobowego z dodatkowymi danymi dla faktur VAT",
       "Dane rekordu zmiany stawek VAT dla faktur VAT",
       "Dane rekordu zerowania pamięci RAM dla urządzeń drukujących faktury VAT",
       "Wartość sprzedaży: 10.00"},
      {63, 27,
       "Dane rozszerzonego rekordu raportu dobowego (format dla kopii elektronicznej i faktur "
       "VAT)",
       "Dane rekordu zmiany stawek VAT dla faktur VAT",
       "Dane rekordu zerowania pamięci RAM dla urządzeń drukujących faktury VAT",
       "Sumaryczna wartość sprzedaży na paragony narastająco: 10.00"},
      {64, 27,
       "Dane uniwersalnego rekordu raportu dobowego (format dla kopii elektronicznej i faktur "
       "VAT)",
       "Dane rekordu zmiany stawek VAT dla faktur VAT",
       "Dane rekordu zerowania pamięci RAM dla urządzeń drukujących faktury VAT",
       "Nazwa waluty: PLN"},
      {65, 27,
       "Dane uniwersalnego rekordu raportu dobowego (format dla kopii elektronicznej i faktur VAT "
       "- wersja rozszerzona)",
       "Dane rekordu zmiany stawek VAT dla faktur VAT",
       "Dane rekordu zerowania pamięci RAM (wersja rozszerzona)",
       "Data i czas zakończenia sprzedaży: 2027-01-15 08:00:00"},
      {66, 27,
       "Dane rekordu raportu dobowego (kopia elektroniczna, faktura VAT, funkcje apteczne, "
       "funkcje bileterki)",
       "Dane rekordu zmiany stawek VAT dla faktur VAT",
       "Dane rekordu zerowania pamięci RAM (wersja rozszerzona)",
       "Sumaryczna wartość sprzedaży narastająco: 10.00"},
      {64, 28, "Dane raportu dobowego", "Dane zmiany stawek VAT", "Dane zerowania pamięci RAM",
       "Wartość sprzedaży w stawce A: 10.00"},
  };
  for (const auto& c : cases) {
    // One daily report, one rate change and one RAM reset are read from record 1, plus the end
    // record.
    const auto records = Read(ctl::FiscalMemoryReadFromNumber(c.start, "1"), c.reading);
    // The start and reading numbers are printed on failure to identify the case.
    ASSERT_EQ(records.size(), 4u) << c.start << "/" << c.reading;
    EXPECT_EQ(Title(records[0]), "Rodzaj rekordu: " + c.daily) << c.start;
    EXPECT_EQ(Title(records[1]), "Rodzaj rekordu: " + c.rates) << c.start;
    EXPECT_EQ(Title(records[2]), "Rodzaj rekordu: " + c.reset) << c.start;
    EXPECT_TRUE(Has(records[0], c.sample)) << c.start << ": " << c.sample;
    // Whatever the layout, the record's last field comes out whole.
    EXPECT_FALSE(records[0].back().empty()) << c.start;
  }
}

TEST_F(TFiscalMemoryTest, RawRecordsInHexadecimal) {
  Day({"10.00"});
  Ok("$p23/8/5/0/");
  // Start 25 reads from a point in time, and reading 40 serves records raw.
  const auto records = Read(ctl::FiscalMemoryReadFromTime(25, {2027, 1, 1, 0, 0, 0}), 40);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0][0], "--- Rekord nr 1 ---");
  EXPECT_EQ(records[0][2], "Rodzaj rekordu: Raport dobowy");
  EXPECT_EQ(records[1][2], "Rodzaj rekordu: Stawki VAT");
  EXPECT_EQ(records[2][0], "--- Rekord nr 3 ---");
  EXPECT_EQ(records[2][2], "Rodzaj rekordu: Koniec odczytu");
  // The data are the record's fields in hexadecimal, as many bytes as it says.
  const std::string size = records[1][3].substr(records[1][3].find(": ") + 2);
  const std::string data = records[1][4].substr(records[1][4].find(": ") + 2);
  // Each byte of data is written as two hexadecimal digits.
  EXPECT_EQ(data.size(), 2 * std::stoul(size));
  EXPECT_EQ(data.substr(0, 2), "34");  // "4;...": four rates in use
}

TEST_F(TFiscalMemoryTest, TheStartPicksTheFirstRecordByTimeOrNumber) {
  Day({"1.00"});
  Day({"2.00"});
  Day({"3.00"});
  // From the second day's morning: the second and third reports.
  auto records = Read(ctl::FiscalMemoryReadFromTime(25, {2027, 1, 16, 0, 0, 0}), 27);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(Has(records[0], "Wartość sprzedaży w stawce A: 2.00"));
  // Starting at number 3 gives only the third day's report and the end.
  records = Read(ctl::FiscalMemoryReadFromNumber(26, "3"), 27);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(Has(records[0], "Wartość sprzedaży w stawce A: 3.00"));
  // Past the end, and a reading without a start: the end record at once.
  EXPECT_EQ(Read(ctl::FiscalMemoryReadFromNumber(26, "99"), 27).size(), 1u);
  // A reading with no start before it still answers once, and that answer is the end record.
  const auto answers = Body("27#s");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(frames::fiscal::TRecordDecoder().Decode(answers.front().bytes).ends);
}

TEST_F(TFiscalMemoryTest, AStartThePrinterCannotTakeIsRefused) {
  // Each malformed start gives no answer and sets a non-zero lastError.
  for (const char* body : {"26#sx/", "25;27;13;1;0;0;0#s", "25;27;1#s", "26;1#s1/"}) {
    EXPECT_TRUE(Body(body).empty()) << body;
    EXPECT_NE(model.State().lastError, 0) << body;
  }
}

TEST_F(TFiscalMemoryTest, OnlyAFiscalPrinterOutOfTrainingWritesItsMemory) {
  model.MutableState().training = true;
  // A day in training mode writes no record.
  Day({"1.00"});
  model.MutableState().training = false;
  // A non-fiscal printer writes none either, so after both days the memory is empty.
  model.MutableState().fiscal = false;
  Day({"1.00"});
  EXPECT_TRUE(model.State().fiscalMemory.empty());
  // The readout still works and says there is nothing.
  EXPECT_EQ(Read(ctl::FiscalMemoryReadFromNumber(26, "0"), 27).size(), 1u);
}

TEST_F(TFiscalMemoryTest, TheMemoryKeepsItsLatestRecordsAndTheirNumbers) {
  auto& s = model.MutableState();
  // The memory is filled to capacity with service records numbered from 1.
  for (std::size_t i = 0; i < TPrinterModel::kFiscalRecordsKept; ++i) {
    TPrinterState::TFiscalRecord r;
    r.kind = Kind::Service;
    r.number = static_cast<int>(i) + 1;
    r.time = "2027-01-01 00:00:00";
    s.fiscalMemory.push_back(r);
  }
  // The counter must agree with the last record, so the daily report becomes number
  // kFiscalRecordsKept + 1.
  s.fiscalRecordNumber = static_cast<int>(TPrinterModel::kFiscalRecordsKept);
  Day({"1.00"});
  // The size stays at the capacity: the oldest record (number 1) is dropped, and the numbering
  // goes on without restarting.
  ASSERT_EQ(model.State().fiscalMemory.size(), TPrinterModel::kFiscalRecordsKept);
  EXPECT_EQ(model.State().fiscalMemory.front().number, 2);
  EXPECT_EQ(model.State().fiscalMemory.back().number,
            static_cast<int>(TPrinterModel::kFiscalRecordsKept) + 1);
}

TEST_F(TFiscalMemoryTest, TheMemorySurvivesTheStateFile) {
  Day({"10.00", "5.00"});
  Ok("$p23/8/5/0/");
  Ok("1^b27/1/20/0/0/EUR\r4.2500/");
  ASSERT_TRUE(model.ResetRam());
  // Five records in all: the daily report, the rate change, the currency setting, the RAM reset
  // and this service record.
  Ok("1@a");
  TPrinterModel copy{[this] { return now; }};
  copy.LoadStateJson(model.SaveStateJson());
  // A save after loading reproduces the file exactly, so no field is lost or reformatted.
  EXPECT_EQ(copy.SaveStateJson(), model.SaveStateJson());
  ASSERT_EQ(copy.State().fiscalMemory.size(), 5u);
  EXPECT_EQ(copy.State().fiscalMemory.back().kind, Kind::Service);
  EXPECT_EQ(copy.State().fiscalRecordNumber, 5);
  // The currency change set for a later time is still pending after the reload.
  EXPECT_TRUE(copy.State().currencyChangePending);
}

TEST_F(TFiscalMemoryTest, ADamagedStateFileIsRefusedWhole) {
  Day({"10.00"});
  const std::string good = model.SaveStateJson();
  const std::vector<std::pair<std::string, std::string>> damages = {
      {"\"kind\": \"daily\"", "\"kind\": \"weekly\""},
      {"\"time\": \"2027-01-15 08:00:00\"", "\"time\": \"jutro\""},
      {"\"lastNumber\": 1", "\"lastNumber\": 0"},
      {"\"receipts\": 1", "\"receipts\": -1"},
      {"\"records\": [", "\"records\": 7, \"x\": ["},
  };
  // Each damage is tried on a fresh copy of the good file.
  for (const auto& [from, to] : damages) {
    std::string bad = good;
    // Other families keep fields of the same names ("time", "records"): damage this one's.
    const auto at = bad.find(from, bad.find("\"fiscalMemory\""));
    ASSERT_NE(at, std::string::npos) << from;
    bad.replace(at, from.size(), to);
    TPrinterModel copy{[this] { return now; }};
    // Loading must throw runtime_error and must leave the fresh model's memory empty, so no part
    // of the damaged file is kept.
    EXPECT_THROW(copy.LoadStateJson(bad), std::runtime_error) << to;
    EXPECT_TRUE(copy.State().fiscalMemory.empty()) << to;
  }
}

}  // namespace
}  // namespace kestra::emulator
