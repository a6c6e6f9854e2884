// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's reports, cash, cashiers and article database: what it keeps, what it
// refuses and what it prints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "controller/command_builders_reports.h"
#include "emulator/paper_roll.h"
#include "emulator/printer_model.h"
#include "protocol/notation.h"
#include "protocol/packet.h"

namespace kestra::emulator {
namespace {

namespace ctl = kestra::controller;
using protocol::BuildPacket;

// One day in seconds (24 × 3600 = 86400). Tests add it to `now` so that the next daily report
// falls on the next calendar date.
constexpr std::time_t kDay = 24 * 3600;
// This is the fixture clock's starting value. Every record date the report tests compare is
// derived from it.
constexpr std::time_t kStart = 1800000000;  // 2027-01-15 08:00:00 UTC

// Runs once during static initialization, before any test. From then on every time_t the model
// turns into a date is read as UTC, so printed dates do not depend on the host's zone. The
// returned value is never read.
const bool kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The amount printed right of `label` on a line of `text`; -1 when there is none.
long long AmountAfter(const std::string& text, const std::string& label) {
  // Only the first occurrence of `label` counts. A label that also appears earlier in the text, on
  // some other line, decides the result.
  const auto at = text.find(label);
  if (at == std::string::npos)
    return -1;
  // On the last line there may be no newline. Then `end` is npos, the length underflows, and
  // substr clamps it to the rest of the text.
  const auto end = text.find('\n', at);
  std::string line = text.substr(at + label.size(), end - at - label.size());
  std::string digits;
  // Every digit on the line is kept and everything else is dropped. So "42,50" gives 4250, the
  // amount in hundredths. Callers therefore pick labels whose line carries exactly one number.
  for (char c : line)
    if (c >= '0' && c <= '9')
      digits += c;
  // -1 stands for both "no such label" and "no digit after it". A test expecting a count of 0 can
  // still tell these apart from a real zero.
  return digits.empty() ? -1 : std::atoll(digits.c_str());
}

// Each test gets a fresh model whose clock reads `now`. A test moves the printer's date by
// changing `now` between commands.
class TReportsTest : public ::testing::Test {
 public:
  std::time_t now = kStart;
  // The lambda captures `this`, so the model reads `now` afresh on each call. `now` is declared
  // first, so it is initialised before the model.
  TPrinterModel model{[this] { return now; }};
  ctl::TDocumentOptions opts;

  // Wraps a raw body in a packet with the normal send flag and returns every answer the model
  // produced for it.
  std::vector<TAnswer> Body(const std::string& body) {
    return model.Feed(BuildPacket(body, protocol::kSendNormal));
  }
  // lastError holds whatever the most recent command left, so it is read right after each command.
  int Error() const { return model.State().lastError; }
  // A failing ASSERT here ends only this helper, not the test. The message shows the body in the
  // short notation.
  void Ok(const std::string& body) {
    Body(body);
    ASSERT_EQ(Error(), 0) << protocol::ToNotation(body, protocol::NotationTable::Short);
  }
  // Uses EXPECT rather than ASSERT, so a table of refusals reports every mismatch in one run.
  void Refused(const std::string& body, int code) {
    Body(body);
    EXPECT_EQ(Error(), code) << protocol::ToNotation(body, protocol::NotationTable::Short);
  }
  // The answer's body between ESC P and its checksum.
  std::string Answer(const std::string& body) {
    // Exactly one answer is expected. With none, it returns empty so the comparison fails instead
    // of reading past an empty vector.
    const auto answers = Body(body);
    EXPECT_EQ(answers.size(), 1u) << body;
    if (answers.empty())
      return {};
    const std::string& a = answers.back().bytes;
    // Strips two bytes in front and four at the end. An answer shorter than six bytes is returned
    // unchanged.
    return a.size() >= 6 ? a.substr(2, a.size() - 6) : a;
  }
  // Returns the newest document's plain text, or empty while nothing has been printed.
  std::string Last() const { return model.Roll().empty() ? "" : model.Roll().back().PlainText(); }

  // A paid receipt of one line at rate `rate`.
  void Sale(const std::string& name, const std::string& price, const std::string& rate = "A") {
    // Each step goes through Ok, so a refused step ends the helper with a failure. The later steps
    // then never run on a half-built receipt.
    Ok(ctl::BeginTransaction(opts, 1).body);
    Ok(ctl::SendReceiptLine(opts, {1, name, "", price, price, rate, "1"}).body);
    ctl::TCloseTransaction c;
    c.cashierCode = "01";
    // Cash equal to the total leaves no change to print.
    c.cash = price;
    c.total = price;
    Ok(ctl::CloseTransaction(opts, c).body);
  }
  void DailyReport() { Ok(ctl::DailyReport(opts).body); }
};

TEST_F(TReportsTest, PeriodicReportSumsTheDailyRecordsItCovers) {
  std::vector<std::string> dailies;
  // Three days of sales: 10.00, then 20.00 plus 5.00 at rate B, then 7.50. That is 1000 + 2500 +
  // 750 across the three daily records.
  Sale("Chleb", "10.00");
  DailyReport();
  dailies.push_back(Last());
  // Advancing a whole day before the next sale puts it in a new daily record with the next date.
  now += kDay;
  Sale("Mleko", "20.00");
  Sale("Woda", "5.00", "B");
  DailyReport();
  dailies.push_back(Last());
  now += kDay;
  Sale("Ser", "7.50");
  DailyReport();
  dailies.push_back(Last());

  long long sum = 0;
  for (const auto& d : dailies)
    sum += AmountAfter(d, "Łączna należność");
  // 1000 + 2500 + 750 = 4250. This pins down the daily reports before the periodic ones are
  // compared with them.
  ASSERT_EQ(sum, 4250);

  // By dates, all three days: the sums of the three daily reports.
  Ok(ctl::PeriodicReportByDates(opts, 0, {2027, 1, 15}, {2027, 1, 17}).body);
  const std::string all = Last();
  EXPECT_TRUE(Contains(all, "RAPORT OKRESOWY PEŁNY")) << all;
  EXPECT_EQ(AmountAfter(all, "Łączna należność"), sum) << all;
  // Rate A holds 10.00 + 20.00 + 7.50 = 37.50, giving 3750. Rate B holds only the 5.00 sale.
  EXPECT_EQ(AmountAfter(all, "Sprzed. opodatk. A 23,00 %"), 3750) << all;
  EXPECT_EQ(AmountAfter(all, "Sprzed. opodatk. B 8,00 %"), 500) << all;
  EXPECT_EQ(AmountAfter(all, "Liczba raportów dobowych"), 3) << all;
  // Four receipts in total: one on the first day, two on the second, one on the third.
  EXPECT_EQ(AmountAfter(all, "Liczba paragonów"), 4) << all;
  EXPECT_TRUE(Contains(all, "Raport nr 2  2027-01-16")) << all;
  // The full periodic report goes on the roll as a document of the DailyReport kind.
  EXPECT_EQ(model.Roll().back().kind, TDocumentKind::DailyReport);
  // The roll as the renderer draws it carries the same sums.
  const auto stream = DocumentToRecordStream(model.Roll().back(), true);
  const std::string records(stream.begin(), stream.end());
  EXPECT_NE(records.find("42,50"), std::string::npos);
  EXPECT_NE(records.find("37,50"), std::string::npos);

  // By numbers, the last two; the non-fiscal summary prints no list of records.
  Ok(ctl::PeriodicReportByNumbers(opts, 17, 2, 3).body);
  const std::string two = Last();
  EXPECT_TRUE(Contains(two, "PODSUMOWANIE SPRZEDAŻY")) << two;
  EXPECT_FALSE(Contains(two, "Raport nr 2")) << two;
  EXPECT_EQ(AmountAfter(two, "Łączna należność"), 3250) << two;
  EXPECT_EQ(model.Roll().back().kind, TDocumentKind::NonFiscal);

  // The HALVERN monthly and settlement reports cover the same records.
  Ok(ctl::MonthlyReport({2027, 1, 1}).body);
  EXPECT_EQ(AmountAfter(Last(), "Łączna należność"), sum);
  // The settlement range holds only the second day: 20.00 + 5.00 = 25.00.
  Ok(ctl::SettlementReport({2027, 1, 16}, {2027, 1, 16}).body);
  EXPECT_EQ(AmountAfter(Last(), "Łączna należność"), 2500);
}

TEST_F(TReportsTest, PeriodicReportRefusesAnEmptyOrReversedRange) {
  Sale("Chleb", "10.00");
  DailyReport();
  // Roll size after the single daily report. None of the refused requests below may print
  // anything.
  const std::size_t printed = model.Roll().size();
  // Each case pairs a body with the error code the model must set. The raw bodies avoid the
  // builders, so the model's own checks are exercised.
  const struct {
    const char* name;
    std::string body;
    int error;
  } cases[] = {
      {"no record in the range",
       ctl::PeriodicReportByDates(opts, 0, {2026, 1, 1}, {2026, 2, 1}).body, 1025},
      {"reversed dates", ctl::PeriodicReportByDates(opts, 0, {2027, 2, 1}, {2027, 1, 1}).body,
       1024},
      {"reversed numbers", ctl::PeriodicReportByNumbers(opts, 16, 5, 1).body, 1024},
      {"no such day", "27;02;30;27;03;01;0#o", 7},
      {"by numbers only by numbers",
       ctl::PeriodicReportByDates(opts, 100, {2027, 1, 1}, {2027, 2, 1}).body, 1024},
      {"unknown kind", "3#o1/2/", 1024},
  };
  // SCOPED_TRACE tags any failure with the case's name, because the loop runs every case through
  // the same assertion.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Refused(c.body, c.error);
  }
  EXPECT_EQ(model.Roll().size(), printed);
}

TEST_F(TReportsTest, CashierLoginSaleCashAndShiftReport) {
  // One cashier gets a password and the other gets none, so both login paths are covered.
  Ok(ctl::CashierAdd(opts, "Ewa", "tajne").body);
  Ok(ctl::CashierAdd(opts, "Jan", "").body);
  // Ewa has a password: without it or with a wrong one she does not get in.
  Refused(ctl::CashierLogin(opts, "Ewa", "K1", std::nullopt).body, 1123);
  Refused(ctl::CashierLogin(opts, "Ewa", "K1", std::string("zle")).body, 1123);
  // Someone off the list does not get in either.
  Refused(ctl::CashierLogin(opts, "Obcy", "K1", std::nullopt).body, 1012);
  // Before login, the status query answers with empty name and code fields and a 0 flag. After
  // login it carries the name, the code and 1.
  EXPECT_EQ(Answer("1#p"), "1#P\r\r0/");
  Ok(ctl::CashierLogin(opts, "Ewa", "K1", std::string("tajne")).body);
  EXPECT_EQ(Answer("1#p"), "1#PEwa\rK1\r1/");
  // Another cashier waits until Ewa logs out.
  Refused(ctl::CashierLogin(opts, "Jan", "K1", std::nullopt).body, 1123);

  // A 12.00 sale, then a payment into the drawer of 100, which later shows as 10000 hundredths.
  Sale("Chleb", "12.00");
  ctl::TCashMovement in;
  in.amount1 = "100";
  Ok(ctl::CashMovement(opts, in).body);
  // The drawer value is kept so the test can show that the refused payout leaves it untouched.
  const std::int64_t drawer = model.State().cash;
  ctl::TCashMovement out;
  out.in = false;
  out.amount1 = "99999";
  // More than the drawer holds: refused as a printer refuses it, nothing printed.
  const std::size_t printed = model.Roll().size();
  Refused(ctl::CashMovement(opts, out).body, 1140);
  EXPECT_EQ(model.Roll().size(), printed);
  EXPECT_EQ(model.State().cash, drawer);
  // A 50.00 payout is within the drawer. It prints the person named in the movement under the
  // payer's label.
  out.amount1 = "50";
  out.personName = "Jan Kowalski";
  Ok(ctl::CashMovement(opts, out).body);
  EXPECT_TRUE(Contains(Last(), "Wypłacający")) << Last();
  EXPECT_TRUE(Contains(Last(), "Jan Kowalski")) << Last();

  // The shift report lists the 12.00 sale, one receipt, 100.00 in and 50.00 out. Its cash line
  // equals the model's drawer.
  Ok(ctl::ShiftReport(opts, true, "01", "Ewa").body);
  const std::string shift = Last();
  EXPECT_TRUE(Contains(shift, "RAPORT ZMIANY")) << shift;
  EXPECT_EQ(AmountAfter(shift, "Sprzedaż"), 1200) << shift;
  EXPECT_EQ(AmountAfter(shift, "Liczba paragonów"), 1) << shift;
  EXPECT_EQ(AmountAfter(shift, "Wpłaty do kasy"), 10000) << shift;
  EXPECT_EQ(AmountAfter(shift, "Wypłaty z kasy"), 5000) << shift;
  EXPECT_EQ(AmountAfter(shift, "Gotówka w kasie"), model.State().cash) << shift;
  // The zeroing report starts the next shift from nothing.
  Ok(ctl::ShiftReport(opts, false, "02", "Ewa").body);
  // The second report shows zero sales and payments, so the first one cleared the shift's
  // counters.
  EXPECT_EQ(AmountAfter(Last(), "Sprzedaż"), 0);
  EXPECT_EQ(AmountAfter(Last(), "Wpłaty do kasy"), 0);

  // The change takes the old password and then the new one, and applies to whoever is logged in.
  Ok(ctl::CashierPasswordChange(opts, "tajne", "nowe").body);
  // Logging out a cashier who is not logged in gives 1012. Once nobody is logged in, a second
  // logout and a password change both give 1121.
  Refused(ctl::CashierLogout(opts, "Jan", "K1").body, 1012);
  Ok(ctl::CashierLogout(opts, "Ewa", "K1").body);
  EXPECT_EQ(Answer("1#p"), "1#P\r\r0/");
  Refused(ctl::CashierLogout(opts, "Ewa", "K1").body, 1121);
  Refused(ctl::CashierPasswordChange(opts, "nowe", "x").body, 1121);
  // Only the new password is accepted from now on.
  Ok(ctl::CashierLogin(opts, "Ewa", "K1", std::string("nowe")).body);
}

TEST_F(TReportsTest, CashierListIsReadOneAnAnswer) {
  // The list is read by index: "7;0#p" starts and "7;1#p" asks for the next. Each answer carries
  // the next index and one name with its logged-in flag. Index 0 with no name marks the end.
  EXPECT_EQ(Answer("7;0#p"), "7;0#P");
  Ok(ctl::CashierAdd(opts, "Ewa", "").body);
  Ok(ctl::CashierAdd(opts, "Jan", "").body);
  Ok(ctl::CashierLogin(opts, "Jan", "K", std::nullopt).body);
  // The second cashier is the one logged in, so its entry ends with 1 and the first one's with 0.
  EXPECT_EQ(Answer("7;0#p"), "7;1#PEwa\r0/");
  EXPECT_EQ(Answer("7;1#p"), "7;2#PJan\r1/");
  EXPECT_EQ(Answer("7;1#p"), "7;0#P");
  Ok(ctl::CashierRemove(opts, "Ewa").body);
  // Removing the same cashier twice gives 1012, the code also used for a cashier off the list.
  Refused(ctl::CashierRemove(opts, "Ewa").body, 1012);
  EXPECT_EQ(Answer("7;0#p"), "7;1#PJan\r1/");
  // "4#p" is accepted and leaves the list empty, as the next query shows.
  Ok("4#p");
  EXPECT_EQ(Answer("7;0#p"), "7;0#P");
  // The list holds what it holds.
  for (std::size_t i = 0; i < TPrinterModel::kMaxCashiers; ++i)
    Ok(ctl::CashierAdd(opts, "K" + std::to_string(i), "").body);
  // The list is full, yet an overlong 40-character name is still refused with 25 rather than 1012.
  // So the name length is checked before the capacity.
  Refused(ctl::CashierAdd(opts, "Jeden za dużo", "").body, 1012);
  Refused(ctl::CashierAdd(opts, std::string(40, 'x'), "").body, 25);
}

TEST_F(TReportsTest, EventsReportListsWhatWasLogged) {
  ctl::TCashMovement in;
  in.amount1 = "10";
  // One 10.00 payment and two daily reports on consecutive days make three logged events.
  Ok(ctl::CashMovement(opts, in).body);
  DailyReport();
  now += kDay;
  DailyReport();

  ctl::TEventsReport all;
  // Code 16, up to number 1000, with selection "0", lists every event.
  all.code = 16;
  all.toNumber = 1000;
  all.selection = "0";
  Ok(ctl::EventsReport(all).body);
  EXPECT_TRUE(Contains(Last(), "Wpłata do kasy 10,00")) << Last();
  EXPECT_TRUE(Contains(Last(), "Raport dobowy nr 2")) << Last();
  EXPECT_EQ(AmountAfter(Last(), "Liczba zdarzeń"), 3);

  // The fiscal memory records with the daily reports' bit, the first day only.
  ctl::TEventsReport daily;
  // Code 6 with a dates range of one day. Selection "04" drops the cash payment and the second
  // day's report, leaving one event.
  daily.code = 6;
  daily.range = ctl::TEventRange::Dates;
  daily.from = {2027, 1, 15};
  daily.to = {2027, 1, 15};
  daily.selection = "04";
  Ok(ctl::EventsReport(daily).body);
  EXPECT_FALSE(Contains(Last(), "Wpłata")) << Last();
  EXPECT_TRUE(Contains(Last(), "Raport dobowy nr 1")) << Last();
  EXPECT_EQ(AmountAfter(Last(), "Liczba zdarzeń"), 1);

  // Hand-built bodies, refused with their own codes. The first gives a number range from 5 down to
  // 1, and the last a month 13.
  Refused("4$o5/1/04/", 1024);
  Refused("4$o1/5/G1/", 4);
  Refused("6$o2027-13-01\r2027-01-02\r04/", 7);
}

TEST_F(TReportsTest, EventLogIsBounded) {
  ctl::TCashMovement in;
  in.amount1 = "1";
  // Five more payments than the log keeps. The oldest five are dropped, so the first kept event
  // carries number 6.
  for (std::size_t i = 0; i < TPrinterModel::kEventsKept + 5; ++i)
    Body(ctl::CashMovement(opts, in).body);
  EXPECT_EQ(model.State().events.size(), TPrinterModel::kEventsKept);
  EXPECT_EQ(model.State().events.front().number, 6);
}

TEST_F(TReportsTest, ArticleDatabaseIsCheckedReadAndCleared) {
  // The check runs start, items, end. Reading then goes by index, as with the cashier list: each
  // answer echoes the index asked, then the entry's number, or 0 past the end.
  Ok(ctl::DatabaseCheckStart().body);
  Ok(ctl::DatabaseCheckItem(opts, "Chleb", "A").body);
  Ok(ctl::DatabaseCheckItem(opts, "Woda", "B").body);
  Ok(ctl::DatabaseCheckEnd(opts).body);
  EXPECT_EQ(Answer("1?db"), "1;1$dbChleb\rA/");
  EXPECT_EQ(Answer("2?db"), "2;2$dbWoda\rB/");
  EXPECT_EQ(Answer("2?db"), "2;0$db");
  // "1@db" clears the base. Reading entry 1 afterwards answers with 0.
  Ok("1@db");
  EXPECT_EQ(Answer("1?db"), "1;0$db");
  // The configuration changes list the clearing.
  EXPECT_EQ(Answer("0;1;10?rc").find("0;1@rc"), 0u);
  EXPECT_EQ(Answer("1?rc"), "1;0@rc");
}

TEST_F(TReportsTest, CashStateServiceInspectionAndPrintouts) {
  ctl::TCashMovement in;
  in.amount1 = "25";
  Ok(ctl::CashMovement(opts, in).body);
  // Mode 0 prints the drawer, 25.00 as 2500. Mode 1 leaves the drawer at 0 afterwards.
  Ok(ctl::CashStateReport(opts, 0).body);
  EXPECT_EQ(AmountAfter(Last(), "Gotówka w kasie"), 2500);
  Ok(ctl::CashStateReport(opts, 1).body);
  EXPECT_EQ(model.State().cash, 0);
  // "2#t" is refused with 4, the code used elsewhere for a parameter out of range.
  Refused("2#t", 4);

  ctl::TServiceInspection s;
  s.next = {2028, 1, 15};
  s.servicemanId = "S-7";
  Ok(ctl::ServiceInspectionConfirmation(opts, s).body);
  // The next inspection is kept as year-month-day text. An impossible day in the second month is
  // refused with 7, like other bad dates.
  EXPECT_EQ(model.State().nextInspection, "2028-01-15");
  EXPECT_TRUE(Contains(Last(), "Kolejny przegląd")) << Last();
  s.next = {2028, 2, 30};
  Refused(ctl::ServiceInspectionConfirmation(opts, s).body, 7);

  // Printout 200 of the service report closes with "1;200" alone.
  Ok("0;200;1$w");
  // Lines in between carry the printout number and a line index, and the body holds the text.
  Ok("200;1$wWynik: pozytywny\r");
  Ok("1;200$w");
  EXPECT_TRUE(Contains(Last(), "Wynik: pozytywny")) << Last();
  // Printout 200 leaves out the "Nr sys." line.
  EXPECT_FALSE(Contains(Last(), "Nr sys.")) << Last();

  Ok(ctl::BarcodeLine(opts, 0, "5901234123457").body);
  Ok(ctl::BarcodeEnd().body);
  EXPECT_TRUE(Contains(Last(), "5901234123457")) << Last();
  // With no barcode pending, a second end is refused with 1031.
  Refused(ctl::BarcodeEnd().body, 1031);

  Ok(ctl::TestAllNonFiscalPrintouts().body);
  // The printout of all non-fiscal forms includes form 200.
  EXPECT_TRUE(Contains(Last(), "Wydruk nr 200")) << Last();
  Ok(ctl::NonResettingDailyReport(opts).body);
  EXPECT_TRUE(Contains(Last(), "RAPORT DOBOWY NIEZERUJĄCY")) << Last();
}

TEST_F(TReportsTest, StateFileKeepsRecordsCashiersAndEvents) {
  Sale("Chleb", "10.00");
  DailyReport();
  // The name holds a byte above 0x7F. The saved text must carry it through the round trip so the
  // names compare equal.
  Ok(ctl::CashierAdd(opts, "Pawe\xB3", "x").body);
  Ok(ctl::CashierLogin(opts, "Pawe\xB3", "K", std::string("x")).body);
  const std::string json = model.SaveStateJson();

  // A second model with the same clock loads the saved text. The assertions below compare its
  // state field by field.
  TPrinterModel other{[this] { return now; }};
  other.LoadStateJson(json);
  ASSERT_EQ(other.State().dailyRecords.size(), 1u);
  // totals[0] is the rate A sum in hundredths: the 10.00 sale.
  EXPECT_EQ(other.State().dailyRecords[0].totals[0], 1000);
  EXPECT_EQ(other.State().dailyRecords[0].date, "2027-01-15");
  ASSERT_EQ(other.State().cashiers.size(), 1u);
  EXPECT_EQ(other.State().cashiers[0].name, model.State().cashiers[0].name);
  EXPECT_EQ(other.State().cashier, model.State().cashier);
  EXPECT_EQ(other.State().events.size(), model.State().events.size());

  // A damaged part is refused and leaves the state as it was.
  std::string bad = json;
  const auto at = bad.find("\"date\": \"2027-01-15\"");
  ASSERT_NE(at, std::string::npos);
  // The replacement is exactly as long as the 20-character search text, so only the date's digits
  // change and the JSON stays well-formed.
  bad.replace(at, 20, "\"date\": \"2027-02-31\"");
  EXPECT_THROW(other.LoadStateJson(bad), std::runtime_error);
  // The earlier good load survives the throw, so a bad file is checked before any state is
  // replaced.
  EXPECT_EQ(other.State().dailyRecords[0].date, "2027-01-15");
}

}  // namespace
}  // namespace kestra::emulator
