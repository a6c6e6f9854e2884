// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the report, cash, cashier and article database
// pages: shift and cashier state, periodic reports from the daily records, the event log, service
// inspections and the article database read.
#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "protocol/text.h"

namespace kestra::emulator {

namespace {

// Printer error numbers of these commands.
constexpr int kCashierData = 1012;    // "Błąd danych kasjera"
constexpr int kReportRange = 1024;    // "Błąd zakresu raportu"
constexpr int kNoReportData = 1025;   // "Brak danych raportu w podanym zakresie"
constexpr int kLoginRequired = 1121;  // "Wymagane logowanie kasjera"
constexpr int kLoginError = 1123;     // "Błąd logowania"
// Byte limits that FitsText enforces for cashier, shift and desk names, for passwords, and for
// free report and inspection texts. The state loader reuses the first two, and kMaxText also caps
// the stored serviceman bytes.
constexpr std::size_t kMaxCashierName = 32;
constexpr std::size_t kMaxPassword = 16;
constexpr std::size_t kMaxText = 64;

using TRecord = TPrinterState::TDailyRecord;

// Adds up one per-rate array. A day's whole sales are this sum over every rate, whatever kind each
// rate is.
std::int64_t Sum(const std::array<std::int64_t, kRateCount>& totals) {
  std::int64_t sum = 0;
  for (std::int64_t v : totals)
    sum += v;
  return sum;
}

// "YYYY-MM-DD" of a two-digit year, month and day; empty when no such day.
std::string DayText(int yy, int month, int day) {
  // The range check comes first so the chrono constructors only get sane values. Two-digit years
  // map to 2000–2099 only.
  if (yy < 0 || yy > 99 || month < 1 || month > 12 || day < 1 || day > 31)
    return {};
  const std::chrono::year_month_day d{std::chrono::year{2000 + yy},
                                      std::chrono::month(static_cast<unsigned>(month)),
                                      std::chrono::day(static_cast<unsigned>(day))};
  // ok() rejects days past the month's end: (24, 2, 29) gives "2024-02-29", but (23, 2, 29) fails
  // here. Callers treat the empty result as a date error.
  if (!d.ok())
    return {};
  // Zero padding makes these strings sort by date under plain string comparison, which every range
  // filter below relies on.
  return fmt::format("{:04}-{:02}-{:02}", 2000 + yy, month, day);
}

bool ValidDay(const std::string& text) {
  // Accepts only "YYYY-MM-DD" with a year of 2000–2099 and a real calendar day, reusing DayText
  // for the calendar check. "2024-04-31" is refused because April has 30 days.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-')
    return false;
  auto y = detail::ToInt(text.substr(0, 4)), m = detail::ToInt(text.substr(5, 2)),
       d = detail::ToInt(text.substr(8, 2));
  return y && m && d && *y >= 2000 && *y <= 2099 && !DayText(*y - 2000, *m, *d).empty();
}

// A time "YYYY-MM-DD HH:MM:SS", or a day (then the whole day).
bool ValidTime(const std::string& text) {
  // Needs exactly 19 characters, with a space before the hour and colons at fixed places. The day
  // part goes through ValidDay, and hour, minute and second must stay below 24, 60 and 60.
  if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':')
    return false;
  auto h = detail::ToInt(text.substr(11, 2)), m = detail::ToInt(text.substr(14, 2)),
       s = detail::ToInt(text.substr(17, 2));
  return ValidDay(text.substr(0, 10)) && h && m && s && *h < 24 && *m < 60 && *s < 60;
}

bool FitsText(const std::string& text, std::size_t limit) {
  // The limit counts bytes, not characters. Any byte below 0x20 fails, so no carriage return can
  // get into a stored or printed text; the answers below use it as a field separator. Bytes of
  // 0x80 and above pass.
  return text.size() <= limit && std::none_of(text.begin(), text.end(), [](char c) {
           return static_cast<unsigned char>(c) < 0x20;
         });
}

}  // namespace

// ---------------------------------------------------------------- helpers

void TReportsCommands::LogEvent(const std::string& text, int fiscalBit, int softwareKind,
                                bool configuration) {
  TPrinterState::TEvent e;
  // Event numbers run from 1 up to kMaxCounter and then start again at 1. They are never reset by
  // a log trim.
  state_.eventNumber = state_.eventNumber >= limits::kMaxCounter ? 1 : state_.eventNumber + 1;
  e.number = state_.eventNumber;
  e.time = DateText(true);
  e.text = text;
  e.fiscalBit = fiscalBit;
  e.softwareKind = softwareKind;
  e.configuration = configuration;
  // The log holds at most kEventsKept entries. When it is full, just enough of the oldest are
  // dropped that the new one fits, which is one entry when the size is exactly kEventsKept.
  if (state_.events.size() >= kEventsKept)
    state_.events.erase(state_.events.begin(),
                        state_.events.begin() + (state_.events.size() - kEventsKept + 1));
  state_.events.push_back(std::move(e));
}

// Lifetime sales: what earlier daily records hold plus the still-open day's per-rate totals. Shift
// figures are differences of this value.
std::int64_t TReportsCommands::SalesSoFar() const {
  return state_.recordedSales + Sum(state_.dailyTotals);
}

// Takes the baselines a shift report subtracts from: sales so far and the receipt number. Cash in
// and cash out restart at zero. It runs at a login when nobody was logged in and after a zeroing
// shift report.
void TReportsCommands::StartShift() {
  state_.shiftSalesStart = SalesSoFar();
  state_.shiftReceiptsStart = state_.receiptNumber;
  state_.shiftCashIn = 0;
  state_.shiftCashOut = 0;
}

// Prints one block per rate. Non-percent rates print as exempt sales with no VAT line. Percent
// rates print the net amount and the VAT from VatOf. Every printed rate adds to the grand total,
// but only percent VAT adds to the VAT total.
void TReportsCommands::PrintSums(TDocumentBuilder& b,
                                 const std::array<std::int64_t, kRateCount>& totals,
                                 const std::array<TTaxRate, kRateCount>& rates, int receipts,
                                 int cancelled, std::uint32_t style) const {
  std::int64_t total = 0, vatTotal = 0;
  for (int i = 0; i < kRateCount; ++i) {
    const TTaxRate& r = rates[i];
    // An unused rate that still carries sales is printed, so no amount drops out of the grand
    // total.
    if (r.kind == TTaxRate::Kind::Unused && totals[i] == 0)
      continue;
    total += totals[i];
    if (r.kind != TTaxRate::Kind::Percent) {
      b.Columns(std::string("Sprzed. zwolniona ") + RateLetter(i), Money(totals[i]), style);
      continue;
    }
    const std::int64_t vat = VatOf(totals[i], r);
    vatTotal += vat;
    b.Columns(
        std::string("Sprzed. opodatk. ") + RateLetter(i) + " " + PercentText(r.hundredths) + " %",
        Money(totals[i]), style);
    b.Columns(std::string("Kwota PTU ") + RateLetter(i), Money(vat), style);
  }
  b.Columns("Łączna kwota PTU", Money(vatTotal), style);
  b.Columns("Łączna należność", Money(total), style | kStyleDoubleWidth);
  b.Rule();
  b.Columns("Liczba paragonów", std::to_string(receipts), style);
  b.Columns("Liczba paragonów anulowanych", std::to_string(cancelled), style);
}

// ---------------------------------------------------------------- cash and shift reports

TModelCore::TResult TReportsCommands::CashStateReport(const TCommand& c) {
  // Type 0 only prints and type 1 also empties the drawer. The checks run in order: parameters,
  // open transaction, printer readiness. No state changes before all three pass.
  const int type = Param(c.params, 0);
  if (c.params.size() != 1 || (type != 0 && type != 1))
    return {err::kParameter, {}};
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (int e = CanPrint())
    return {e, {}};
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
  b.Center(type == 1 ? "RAPORT KASY ZERUJĄCY" : "RAPORT KASY", kStyleDoubleWidth | kStyleNonFiscal);
  if (!state_.cashier.empty())
    b.Columns("Kasjer", FromPrinter(state_.cashier), kStyleNonFiscal);
  b.Columns("Wpłaty do kasy", Money(state_.shiftCashIn), kStyleNonFiscal);
  b.Columns("Wypłaty z kasy", Money(state_.shiftCashOut), kStyleNonFiscal);
  b.Columns("Gotówka w kasie", Money(state_.cash), kStyleNonFiscal | kStyleDoubleWidth);
  if (type == 1) {
    // The zeroing report hands the drawer over: it starts again from nothing.
    b.Columns("Stan kasy po raporcie", Money(0), kStyleNonFiscal);
    // The zeroing happens after the amounts are added to the document, so the printout still shows
    // the drawer as it was before it was emptied.
    state_.cash = 0;
    state_.shiftCashIn = 0;
    state_.shiftCashOut = 0;
  }
  b.Center("NIEFISKALNY", kStyleNonFiscal);
  Print(b.Take());
  LogEvent(type == 1 ? "Raport kasy zerujący" : "Raport kasy");
  return {};
}

TModelCore::TResult TReportsCommands::ShiftReport(const TCommand& c) {
  // Kind 0 is the zeroing shift report and 23 the non-zeroing one. Any other value, or more than
  // one parameter, is refused.
  const int kind = Param(c.params, 0);
  if (c.params.size() != 1 || (kind != 0 && kind != 23))
    return {err::kParameter, {}};
  // The shift and cashier lines are required. The desk line may be absent or empty and is then
  // left off the printout.
  TFields f(c.rest);
  auto shift = f.Line();
  auto cashier = f.Line();
  auto desk = f.Line();
  if (!shift || !cashier || !FitsText(*shift, kMaxCashierName) ||
      !FitsText(*cashier, kMaxCashierName))
    return {err::kCashierText, {}};
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (int e = CanPrint())
    return {e, {}};
  const bool zeroing = kind == 0;
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
  b.Center(zeroing ? "RAPORT ZMIANY" : "RAPORT ZMIANY NIEZERUJĄCY",
           kStyleDoubleWidth | kStyleNonFiscal);
  b.Columns("Zmiana", FromPrinter(*shift), kStyleNonFiscal);
  b.Columns("Kasjer", FromPrinter(*cashier), kStyleNonFiscal);
  if (desk && !desk->empty())
    b.Columns("Kasa", FromPrinter(*desk), kStyleNonFiscal);
  if (!state_.cashier.empty())
    b.Columns("Zalogowany kasjer", FromPrinter(state_.cashier), kStyleNonFiscal);
  b.Rule();
  // Sales and receipt counts are differences against the StartShift baselines. For example, sales
  // so far of 15000 against a start of 12000 print as Money(3000).
  b.Columns("Sprzedaż", Money(SalesSoFar() - state_.shiftSalesStart), kStyleNonFiscal);
  b.Columns("Liczba paragonów", std::to_string(state_.receiptNumber - state_.shiftReceiptsStart),
            kStyleNonFiscal);
  b.Columns("Wpłaty do kasy", Money(state_.shiftCashIn), kStyleNonFiscal);
  b.Columns("Wypłaty z kasy", Money(state_.shiftCashOut), kStyleNonFiscal);
  b.Columns("Gotówka w kasie", Money(state_.cash), kStyleNonFiscal | kStyleDoubleWidth);
  b.Center("NIEFISKALNY", kStyleNonFiscal);
  Print(b.Take());
  // Only the zeroing report restarts the baselines and advances the shift number, wrapping from
  // kMaxCounter to 1. This runs after printing, so the report shows the shift that is ending.
  if (zeroing) {
    StartShift();
    state_.shiftNumber = state_.shiftNumber >= limits::kMaxCounter ? 1 : state_.shiftNumber + 1;
  }
  LogEvent(std::string(zeroing ? "Raport zmiany " : "Raport zmiany niezerujący ") +
           FromPrinter(*shift));
  return {};
}

TModelCore::TResult TReportsCommands::ShiftFormsReport(const TCommand& c, bool second) {
  // The sales system worked the values out; the printer prints them as given.
  TFields f(c.rest);
  // forms stays 0 in the first form. The first form takes at most one parameter and ignores its
  // value.
  std::size_t forms = 0;
  if (second) {
    const int k = Param(c.params, 0);
    if (c.params.size() != 1 || k < 0 || k > 16)
      return {err::kParameter, {}};
    forms = static_cast<std::size_t>(k);
  } else if (c.params.size() > 1) {
    return {err::kParameterCount, {}};
  }
  std::vector<std::string> texts;
  // The first form reads four texts and the second reads five plus one payment-form name per extra
  // form. With k = 2, that is 7 lines.
  const std::size_t textCount = (second ? 5 : 4) + forms;
  for (std::size_t i = 0; i < textCount; ++i) {
    auto line = f.Line();
    if (!line || !FitsText(*line, kMaxText))
      return {err::kCashierText, {}};
    texts.push_back(FromPrinter(*line));
  }
  std::vector<std::int64_t> amounts;
  // The first form reads four amounts: income, cards, vouchers and cheques. The second reads three
  // amounts (income, outgo, cash state) plus one per extra form. With k = 2, that is 5 amounts,
  // each within 0..kMaxTotal.
  const std::size_t amountCount = (second ? 3 : 4) + forms;
  for (std::size_t i = 0; i < amountCount; ++i) {
    auto a = f.Amount();
    if (!a || *a < 0 || *a > limits::kMaxTotal)
      return {err::kAmount, {}};
    amounts.push_back(*a);
  }
  // All input checks come before the transaction and printer checks, so malformed input reports
  // its own error even while a transaction is open.
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (int e = CanPrint())
    return {e, {}};
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
  b.Center("RAPORT ZMIANY", kStyleDoubleWidth | kStyleNonFiscal);
  const std::vector<const char*> labels =
      second ? std::vector<const char*>{"Zmiana", "Kasa", "Kasjer", "Początek", "Koniec"}
             : std::vector<const char*>{"Zmiana", "Kasjer", "Początek", "Koniec"};
  // Header texts sent empty are left off the printout.
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (!texts[i].empty())
      b.Columns(labels[i], texts[i], kStyleNonFiscal);
  b.Rule();
  if (second) {
    b.Columns("Przychód", Money(amounts[0]), kStyleNonFiscal);
    b.Columns("Rozchód", Money(amounts[1]), kStyleNonFiscal);
    for (std::size_t i = 0; i < forms; ++i)
      b.Columns(texts[labels.size() + i], Money(amounts[3 + i]), kStyleNonFiscal);
    b.Columns("Stan kasy", Money(amounts[2]), kStyleNonFiscal | kStyleDoubleWidth);
  } else {
    b.Columns("Karty", Money(amounts[1]), kStyleNonFiscal);
    b.Columns("Bony", Money(amounts[2]), kStyleNonFiscal);
    b.Columns("Czeki", Money(amounts[3]), kStyleNonFiscal);
    b.Columns("Przychód", Money(amounts[0]), kStyleNonFiscal | kStyleDoubleWidth);
  }
  b.Center("NIEFISKALNY", kStyleNonFiscal);
  Print(b.Take());
  // Only the shift name goes into the log text.
  LogEvent("Raport zmiany z formami płatności " + texts[0]);
  return {};
}

// ---------------------------------------------------------------- periodic reports

TModelCore::TResult TReportsCommands::PrintPeriodic(const std::string& title, bool fiscal,
                                                    bool listRecords, const std::string& range,
                                                    std::vector<const TRecord*> records) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  // An empty selection is refused with kNoReportData before the printer is asked whether it can
  // print. The open-transaction check still comes first.
  if (records.empty())
    return {kNoReportData, {}};
  if (int e = CanPrint())
    return {e, {}};
  // A fiscal report is a DailyReport document that prints plain, uses the title as its header and
  // ends with the unique number. A non-fiscal one carries the NIEFISKALNY marks.
  const std::uint32_t style = fiscal ? kStylePlain : kStyleNonFiscal;
  TDocumentBuilder b(fiscal ? TDocumentKind::DailyReport : TDocumentKind::NonFiscal,
                     state_.printoutNumber + 1);
  PrintHeader(b, fiscal ? title : "NIEFISKALNY", fiscal ? kStyleDoubleWidth : kStyleNonFiscal);
  if (!fiscal)
    b.Center(title, kStyleDoubleWidth | kStyleNonFiscal);
  b.Center(range, style);
  // Records keep their order in dailyRecords, so this line shows the numbers of the first and last
  // records chosen.
  b.Columns("Raporty dobowe nr",
            fmt::format("{} – {}", records.front()->number, records.back()->number), style);
  b.Columns("Liczba raportów dobowych", std::to_string(records.size()), style);
  b.Rule();
  std::array<std::int64_t, kRateCount> totals{};
  // Each rate is reckoned at the rate in force on the record's day; the
  // latest record names it.
  std::array<TTaxRate, kRateCount> rates = records.back()->rates;
  int receipts = 0, cancelled = 0;
  for (const TRecord* r : records) {
    if (listRecords)
      b.Columns(fmt::format("Raport nr {}  {}", r->number, r->date), Money(Sum(r->totals)), style);
    for (int i = 0; i < kRateCount; ++i) {
      totals[i] += r->totals[i];
      // A rate unused in the latest record takes its kind from the earliest chosen record that
      // used it. If rate C is unused now but was a percent rate in an earlier record, the summed C
      // sales are still taxed at that percent.
      if (rates[i].kind == TTaxRate::Kind::Unused && r->rates[i].kind != TTaxRate::Kind::Unused)
        rates[i] = r->rates[i];
    }
    receipts += r->receipts;
    cancelled += r->cancelled;
  }
  if (listRecords)
    b.Rule();
  PrintSums(b, totals, rates, receipts, cancelled, style);
  if (fiscal)
    b.Center(state_.uniqueNumber);
  else
    b.Center("NIEFISKALNY", kStyleNonFiscal);
  Print(b.Take());
  LogEvent(title + " " + range);
  return {};
}

// Handles two request forms. Both end by looking up the kind code in kKinds and passing the chosen
// records to PrintPeriodic.
TModelCore::TResult TReportsCommands::PeriodicReport(const TCommand& c) {
  struct TKind {
    int code;
    const char* title;
    bool fiscal;
    bool list;
  };
  static const TKind kKinds[] = {
      {0, "RAPORT OKRESOWY PEŁNY", true, true},
      {1, "PODSUMOWANIE SPRZEDAŻY", false, false},
      {2, "PODSUMOWANIE SPRZEDAŻY", true, false},
      {6, "RAPORT MIESIĘCZNY PEŁNY", true, true},
      {7, "MIESIĘCZNE PODSUMOWANIE SPRZEDAŻY", false, false},
      {8, "MIESIĘCZNE PODSUMOWANIE SPRZEDAŻY", true, false},
      {96, "RAPORT ROZLICZENIOWY PEŁNY", true, true},
      {97, "RAPORT ROZLICZENIOWY - PODSUMOWANIE", false, false},
      {98, "RAPORT ROZLICZENIOWY - PODSUMOWANIE", true, false},
      {100, "ODCZYT PAMIĘCI FISKALNEJ", false, true},
  };
  std::vector<const TRecord*> records;
  std::string range;
  int code = 0;
  // Seven parameters give the from date (yy, month, day), the to date and the kind code. Records
  // are chosen by date, with both ends inclusive.
  if (c.params.size() == 7) {
    code = Param(c.params, 6);
    const std::string from = DayText(Param(c.params, 0), Param(c.params, 1), Param(c.params, 2));
    const std::string to = DayText(Param(c.params, 3), Param(c.params, 4), Param(c.params, 5));
    if (from.empty() || to.empty())
      return {err::kDate, {}};
    // Kinds 16–18 and 100 exist only in the by-number form, so here they are a range error.
    if (to < from || code == 100 || code == 16 || code == 17 || code == 18)
      return {kReportRange, {}};
    for (const TRecord& r : state_.dailyRecords)
      if (r.date >= from && r.date <= to)
        records.push_back(&r);
    range = "od " + from + " do " + to;
  } else if (c.params.size() == 1) {
    code = Param(c.params, 0);
    TFields f(c.rest);
    auto from = f.Value(), to = f.Value();
    auto first = from ? detail::ToInt(*from) : std::nullopt;
    auto last = to ? detail::ToInt(*to) : std::nullopt;
    if (!first || !last)
      return {err::kParameter, {}};
    // By number, only codes 16–18 and 96 upwards pass. For example, code 17 with numbers 5 and 9
    // becomes kind 1, a non-fiscal sales summary of records 5 to 9.
    if (*last < *first || code < 16 || (code > 18 && code < 96))
      return {kReportRange, {}};
    // By numbers 16, 17 and 18 are the kinds 0, 1 and 2.
    if (code <= 18)
      code -= 16;
    for (const TRecord& r : state_.dailyRecords)
      if (r.number >= *first && r.number <= *last)
        records.push_back(&r);
    range = fmt::format("raporty od nr {} do nr {}", *first, *last);
  } else {
    return {err::kParameterCount, {}};
  }
  // A code that passes the range checks but is not in kKinds, such as 99 or 3, is a parameter
  // error. Records are still collected before this lookup.
  for (const TKind& k : kKinds)
    if (k.code == code)
      return PrintPeriodic(k.title, k.fiscal, k.list, range, std::move(records));
  return {err::kParameter, {}};
}

// The two parameters are a two-digit year and a month. Day 1 is used only to validate them. (24,
// 3) selects every record dated "2024-03-…" for a full fiscal monthly report.
TModelCore::TResult TReportsCommands::MonthlyReport(const TCommand& c) {
  if (c.params.size() != 2)
    return {err::kParameterCount, {}};
  const std::string first = DayText(Param(c.params, 0), Param(c.params, 1), 1);
  if (first.empty())
    return {err::kDate, {}};
  const std::string month = first.substr(0, 7);
  std::vector<const TRecord*> records;
  for (const TRecord& r : state_.dailyRecords)
    if (r.date.compare(0, 7, month) == 0)
      records.push_back(&r);
  return PrintPeriodic("RAPORT MIESIĘCZNY PEŁNY", true, true, "miesiąc " + month,
                       std::move(records));
}

// Selects records the same way as the seven-parameter periodic form, but always prints the full
// fiscal settlement report with each record listed.
TModelCore::TResult TReportsCommands::SettlementReport(const TCommand& c) {
  if (c.params.size() != 6)
    return {err::kParameterCount, {}};
  const std::string from = DayText(Param(c.params, 0), Param(c.params, 1), Param(c.params, 2));
  const std::string to = DayText(Param(c.params, 3), Param(c.params, 4), Param(c.params, 5));
  if (from.empty() || to.empty())
    return {err::kDate, {}};
  if (to < from)
    return {kReportRange, {}};
  std::vector<const TRecord*> records;
  for (const TRecord& r : state_.dailyRecords)
    if (r.date >= from && r.date <= to)
      records.push_back(&r);
  return PrintPeriodic("RAPORT ROZLICZENIOWY PEŁNY", true, true, "od " + from + " do " + to,
                       std::move(records));
}

TModelCore::TResult TReportsCommands::NonResettingDailyReport(const TCommand& c) {
  // The rest of the command must start with 'X'. The report prints the open day's totals under the
  // current rates, changes no state and logs no event.
  if (c.rest.empty() || c.rest[0] != 'X')
    return {err::kParameter, {}};
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (int e = CanPrint())
    return {e, {}};
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
  b.Center("RAPORT DOBOWY NIEZERUJĄCY", kStyleDoubleWidth | kStyleNonFiscal);
  PrintSums(b, state_.dailyTotals, state_.rates, state_.dailyReceipts, state_.dailyCancelled,
            kStyleNonFiscal);
  b.Columns("Gotówka w kasie", Money(state_.cash), kStyleNonFiscal);
  b.Center("NIEFISKALNY", kStyleNonFiscal);
  Print(b.Take());
  return {};
}

// The query answers "#J" followed by "index name\r" for each of the 11 forms, with names in the
// printer code page. It needs no printer or transaction check. Printing needs a first parameter of
// 1.
TModelCore::TResult TReportsCommands::Descriptors(const TCommand& c, bool query) {
  // The descriptors are the printer's names of its payment forms.
  static const int kForms = 11;
  if (query) {
    std::string text = "#J";
    for (int i = 0; i < kForms; ++i)
      text += fmt::format("{} {}\r", i,
                          ToPrinter(detail::PaymentFormName(static_cast<TPaymentForm>(i))));
    return {0, AnswerPacket(text, true)};
  }
  if (Param(c.params, 0) != 1)
    return {err::kParameter, {}};
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (int e = CanPrint())
    return {e, {}};
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
  b.Center("RAPORT DESKRYPTORÓW", kStyleDoubleWidth | kStyleNonFiscal);
  for (int i = 0; i < kForms; ++i)
    b.Columns(fmt::format("Forma płatności {}", i),
              detail::PaymentFormName(static_cast<TPaymentForm>(i)), kStyleNonFiscal);
  b.Center("NIEFISKALNY", kStyleNonFiscal);
  Print(b.Take());
  return {};
}

// ---------------------------------------------------------------- events and inspections

TModelCore::TResult TReportsCommands::EventsOrInspection(const TCommand& c) {
  const int code = Param(c.params, 0);
  TFields f(c.rest);
  // Codes 2 and 20 confirm a service inspection. The lines read are the next date, the serviceman
  // id and a phone, and code 20 adds a first name and a surname. The id must not be empty; an
  // empty phone is allowed and then not printed.
  if (code == 2 || code == 20) {
    auto next = f.Line(), id = f.Line(), phone = f.Line();
    std::optional<std::string> first, surname;
    if (code == 20) {
      first = f.Line();
      surname = f.Line();
      if (!first || !surname)
        return {err::kParameter, {}};
    }
    if (!next || !ValidDay(*next))
      return {err::kDate, {}};
    if (!id || id->empty() || !phone || !FitsText(*id, kMaxText) || !FitsText(*phone, kMaxText))
      return {err::kParameter, {}};
    if (tx_.open)
      return {err::kInTransaction, {}};
    if (int e = CanPrint())
      return {e, {}};
    // The next date and serviceman are stored only after every check passes, and before the
    // confirmation is printed.
    state_.nextInspection = *next;
    state_.serviceman = *id;
    TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
    PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
    b.Center("POTWIERDZENIE PRZEGLĄDU", kStyleDoubleWidth | kStyleNonFiscal);
    b.Columns("Data przeglądu", DateText(false).substr(0, 10), kStyleNonFiscal);
    b.Columns("Kolejny przegląd", *next, kStyleNonFiscal);
    b.Columns("Serwisant", FromPrinter(*id), kStyleNonFiscal);
    if (first)
      b.Columns("", FromPrinter(*first + " " + *surname), kStyleNonFiscal);
    if (!phone->empty())
      b.Columns("Telefon", FromPrinter(*phone), kStyleNonFiscal);
    b.Center("NIEFISKALNY", kStyleNonFiscal);
    Print(b.Take());
    LogEvent("Przegląd serwisowy, kolejny " + *next, -1, 0, true);
    return {};
  }
  if (code == 3) {
    const int result = Param(c.params, 1, -1);
    std::vector<std::string> texts;
    if (result < 0 || result > 2 || !f.Lines(4, texts))
      return {err::kParameter, {}};
    for (const auto& t : texts)
      if (!FitsText(t, 256))
        return {err::kParameter, {}};
    static const char* const kResults[] = {"pozytywny", "negatywny", "pozytywny z zaleceniami"};
    LogEvent(std::string("Raport z przeglądu: ") + kResults[result] + ", " + FromPrinter(texts[1]) +
                 ", " + FromPrinter(texts[2]),
             -1, 0, true);
    return {};
  }
  // The events report: code by kind and range.
  enum class TRange { Numbers, Dates, Times };
  TRange range;
  // Codes 4, 5 and 16 select by event number, 6, 7 and 15 by day, and 17 by full time. Codes 15–17
  // report software events and 4–7 report memory writes, with 5 and 7 printing only the count.
  switch (code) {
    case 4:
    case 5:
    case 16:
      range = TRange::Numbers;
      break;
    case 6:
    case 7:
    case 15:
      range = TRange::Dates;
      break;
    case 17:
      range = TRange::Times;
      break;
    default:
      return {err::kParameter, {}};
  }
  // Software reports filter events by softwareKind, while the others filter by the fiscalBit mask.
  const bool software = code >= 15;
  std::vector<const TPrinterState::TEvent*> listed;
  std::string rangeText;
  std::function<bool(const TPrinterState::TEvent&)> inRange;
  if (range == TRange::Numbers) {
    auto from = f.Value(), to = f.Value();
    auto first = from ? detail::ToInt(*from) : std::nullopt;
    auto last = to ? detail::ToInt(*to) : std::nullopt;
    if (!first || !last)
      return {err::kParameter, {}};
    if (*last < *first)
      return {kReportRange, {}};
    inRange = [a = *first, z = *last](const TPrinterState::TEvent& e) {
      // Both ends of the number range are inclusive.
      return e.number >= a && e.number <= z;
    };
    rangeText = fmt::format("zdarzenia od nr {} do nr {}", *first, *last);
  } else {
    auto from = f.Line(), to = f.Line();
    const bool times = range == TRange::Times;
    if (!from || !to || !(times ? ValidTime(*from) : ValidDay(*from)) ||
        !(times ? ValidTime(*to) : ValidDay(*to)))
      return {err::kDate, {}};
    if (*to < *from)
      return {kReportRange, {}};
    inRange = [a = *from, z = *to, times](const TPrinterState::TEvent& e) {
      // Day ranges compare the first ten characters of the event time, so the range "2024-05-01"
      // to "2024-05-01" covers that whole day. Time ranges compare the whole stamp.
      const std::string key = times ? e.time : e.time.substr(0, 10);
      return key >= a && key <= z;
    };
    rangeText = "od " + *from + " do " + *to;
  }
  // By default every event passes. Code 17 reads no selection value, so it lists events of every
  // kind in its range.
  std::function<bool(const TPrinterState::TEvent&)> chosen = [](const auto&) { return true; };
  if (range != TRange::Times || !software) {
    auto selection = f.Value();
    if (!selection)
      return {err::kParameter, {}};
    if (software) {
      auto kind = detail::ToInt(*selection);
      if (!kind || *kind > 14)
        return {err::kParameter, {}};
      // A software kind of 0 means all kinds. Any other value lists only events whose softwareKind
      // equals it.
      if (*kind != 0)
        chosen = [k = *kind](const TPrinterState::TEvent& e) { return e.softwareKind == k; };
    } else {
      if (selection->size() != 2 || protocol::AnyCaseHexDigit((*selection)[0]) < 0 ||
          protocol::AnyCaseHexDigit((*selection)[1]) < 0)
        return {err::kParameter, {}};
      // Two hex digits form a bit mask over fiscalBit. "05" selects events with bit 0 or bit 2,
      // and an event with fiscalBit -1 never matches.
      const int mask = protocol::AnyCaseHexDigit((*selection)[0]) * 16 +
                       protocol::AnyCaseHexDigit((*selection)[1]);
      chosen = [mask](const TPrinterState::TEvent& e) {
        return e.fiscalBit >= 0 && (mask & (1 << e.fiscalBit)) != 0;
      };
    }
  }
  // The listing keeps log order. Events dropped by the kEventsKept trim can no longer be reported.
  for (const auto& e : state_.events)
    if (inRange(e) && chosen(e))
      listed.push_back(&e);
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (int e = CanPrint())
    return {e, {}};
  const bool summary = code == 5 || code == 7;
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
  b.Center(software  ? "RAPORT ZDARZEŃ"
           : summary ? "PODSUMOWANIE ZAPISÓW DO PAMIĘCI"
                     : "RAPORT ZAPISÓW DO PAMIĘCI",
           kStyleDoubleWidth | kStyleNonFiscal);
  b.Center(rangeText, kStyleNonFiscal);
  b.Rule();
  // Summary kinds leave out the per-event lines but still print the count.
  if (!summary) {
    for (const auto* e : listed) {
      b.Columns(fmt::format("{}. {}", e->number, e->time), "", kStyleNonFiscal);
      b.Left("   " + e->text, kStyleNonFiscal);
    }
    if (!listed.empty())
      b.Rule();
  }
  b.Columns("Liczba zdarzeń", std::to_string(listed.size()), kStyleNonFiscal);
  b.Center("NIEFISKALNY", kStyleNonFiscal);
  Print(b.Take());
  return {};
}

// ---------------------------------------------------------------- cashiers

TModelCore::TResult TReportsCommands::Cashier(const TCommand& c) {
  TFields f(c.rest);
  // With no parameters the action is 0, a login without a password.
  const int action = c.params.empty() ? 0 : Param(c.params, 0);
  auto find = [this](const std::string& name) {
    return std::find_if(state_.cashiers.begin(), state_.cashiers.end(),
                        [&name](const TPrinterState::TCashier& k) { return k.name == name; });
  };
  switch (action) {
    case 1: {  // status
      // The status answer carries the logged-in name, the desk, and 1 or 0 for whether someone is
      // logged in.
      const std::string body = "1#P" + state_.cashier + "\r" + state_.cashDesk + "\r" +
                               (state_.cashier.empty() ? "0" : "1") + "/";
      return {0, AnswerPacket(body, true)};
    }
    case 7: {  // the list, one cashier an answer
      if (c.params.size() != 2)
        return {err::kParameterCount, {}};
      // cashierCursor_ persists between calls. A second parameter of 0 restarts at the first
      // cashier and any other value moves to the next. Past the end the answer carries 0 and no
      // name, and positions in answers are 1-based.
      cashierCursor_ = Param(c.params, 1) == 0 ? 0 : cashierCursor_ + 1;
      if (cashierCursor_ >= state_.cashiers.size())
        return {0, AnswerPacket("7;0#P", true)};
      const auto& k = state_.cashiers[cashierCursor_];
      const bool logged = k.name == state_.cashier;
      return {0,
              AnswerPacket(fmt::format("7;{}#P{}\r{}/", cashierCursor_ + 1, k.name, logged ? 1 : 0),
                           true)};
    }
    case 2: {  // add, or a new password for one on the list
      auto name = f.Line(), password = f.Line();
      // The name must not be empty but the password may be. A cashier stored with an empty
      // password logs in without one. An existing name only gets the new password, with no
      // list-size check.
      if (!name || name->empty() || !FitsText(*name, kMaxCashierName))
        return {err::kCashierText, {}};
      if (!password || !FitsText(*password, kMaxPassword))
        return {kCashierData, {}};
      auto it = find(*name);
      if (it == state_.cashiers.end()) {
        if (state_.cashiers.size() >= kMaxCashiers)
          return {kCashierData, {}};
        state_.cashiers.push_back({*name, *password});
      } else {
        it->password = *password;
      }
      LogEvent("Dodanie kasjera " + FromPrinter(*name), -1, 0, true);
      return {};
    }
    case 3: {  // remove
      // Only an exact name match is removed.
      auto name = f.Line();
      if (!name)
        return {err::kCashierText, {}};
      auto it = find(*name);
      if (it == state_.cashiers.end())
        return {kCashierData, {}};
      state_.cashiers.erase(it);
      LogEvent("Usunięcie kasjera " + FromPrinter(*name), -1, 0, true);
      return {};
    }
    case 4:
      // Clears the list with no login or transaction check. With an empty list, any name may then
      // log in.
      state_.cashiers.clear();
      LogEvent("Wyzerowanie listy kasjerów", -1, 0, true);
      return {};
    case 5: {  // the logged-in cashier's password
      auto old = f.Line(), now = f.Line();
      // Someone must be logged in and the new password must not be empty. For a listed cashier,
      // the old password must match the stored one.
      if (state_.cashier.empty())
        return {kLoginRequired, {}};
      if (!old || !now || now->empty() || !FitsText(*now, kMaxPassword))
        return {kCashierData, {}};
      auto it = find(state_.cashier);
      if (it == state_.cashiers.end()) {
        // A cashier who logged in off the list gets onto it with the password.
        if (!old->empty())
          return {kLoginError, {}};
        if (state_.cashiers.size() >= kMaxCashiers)
          return {kCashierData, {}};
        state_.cashiers.push_back({state_.cashier, *now});
      } else {
        if (it->password != *old)
          return {kLoginError, {}};
        it->password = *now;
      }
      LogEvent("Zmiana hasła kasjera " + FromPrinter(state_.cashier), -1, 0, true);
      return {};
    }
    case 0:
    case 6: {  // log in, without or with a password
      auto name = f.Line(), desk = f.Line();
      std::optional<std::string> password;
      if (action == 6) {
        // Action 6 needs a password line even for a cashier with no stored password.
        password = f.Line();
        if (!password)
          return {kLoginError, {}};
      }
      if (!name || name->empty() || !FitsText(*name, kMaxCashierName) || !desk ||
          !FitsText(*desk, kMaxCashierName))
        return {err::kCashierText, {}};
      if (tx_.open)
        return {err::kInTransaction, {}};
      // Logging in again under the same name is allowed. It updates the desk without restarting
      // the shift baselines.
      if (!state_.cashier.empty() && state_.cashier != *name)
        return {kLoginError, {}};  // the one logged in logs out first
      // With an empty list any name gets in. Otherwise the name must be on the list, and a stored
      // non-empty password must be given, so action 0 fails for such a cashier.
      if (!state_.cashiers.empty()) {
        auto it = find(*name);
        if (it == state_.cashiers.end())
          return {kCashierData, {}};
        if (!it->password.empty() && (!password || *password != it->password))
          return {kLoginError, {}};
      }
      // Baselines restart only when nobody was logged in before.
      if (state_.cashier.empty())
        StartShift();
      state_.cashier = *name;
      state_.cashDesk = *desk;
      LogEvent("Zalogowanie kasjera " + FromPrinter(*name));
      return {};
    }
    default:
      return {err::kParameter, {}};
  }
}

TModelCore::TResult TReportsCommands::CashierLogout(const TCommand& c) {
  TFields f(c.rest);
  auto name = f.Line();
  // The name line must match the logged-in cashier exactly. Logout is refused during a
  // transaction.
  if (!name)
    return {err::kCashierText, {}};
  if (state_.cashier.empty())
    return {kLoginRequired, {}};
  if (*name != state_.cashier)
    return {kCashierData, {}};
  if (tx_.open)
    return {err::kInTransaction, {}};
  // The event is logged before the name is cleared, so the log text carries it.
  LogEvent("Wylogowanie kasjera " + FromPrinter(state_.cashier));
  state_.cashier.clear();
  state_.cashDesk.clear();
  return {};
}

// ---------------------------------------------------------------- article database

TModelCore::TResult TReportsCommands::ArticleQuery(const TCommand& c) {
  const int which = Param(c.params, 0);
  if (which != 1 && which != 2)
    return {err::kParameter, {}};
  // articleCursor_ persists between calls: 1 restarts at the first article and 2 moves to the
  // next. Past the end, the answer "{which};0$db" carries no article.
  articleCursor_ = which == 1 ? 0 : articleCursor_ + 1;
  if (articleCursor_ >= database_.size())
    return {0, AnswerPacket(fmt::format("{};0$db", which), true)};
  auto it = database_.begin();
  // Each call walks from begin, so a read costs time in proportion to its position.
  std::advance(it, static_cast<long>(articleCursor_));
  // The answer carries the 1-based position, the entry's key, and the RateLetter of its stored
  // rate index.
  return {0, AnswerPacket(fmt::format("{};{}$db{}\r{}/", which, articleCursor_ + 1, it->first,
                                      RateLetter(it->second)),
                          true)};
}

TModelCore::TResult TReportsCommands::ArticleClear(const TCommand& c) {
  // Needs a first parameter of 1 and no open transaction. The cursor is reset together with the
  // contents.
  if (Param(c.params, 0) != 1)
    return {err::kParameter, {}};
  if (tx_.open)
    return {err::kInTransaction, {}};
  database_.clear();
  articleCursor_ = 0;
  LogEvent("Skasowanie bazy towarowej", -1, 0, true);
  return {};
}

TModelCore::TResult TReportsCommands::ConfigurationChanges(const TCommand& c) {
  const int which = Param(c.params, 0);
  // Which 0 takes a from and a to. It numbers configuration events 1, 2, … in log order and copies
  // those within from..to into changeList_. From 2 to 3 keeps the second and third, and a from of
  // 0 acts like 1.
  if (which == 0) {
    if (c.params.size() != 3)
      return {err::kParameterCount, {}};
    const int from = Param(c.params, 1), to = Param(c.params, 2);
    if (from < 0 || to < from)
      return {kReportRange, {}};
    // The list holds copies, so log trims made while it is being read do not change it.
    changeList_.clear();
    int n = 0;
    for (const auto& e : state_.events)
      if (e.configuration && ++n >= from && n <= to)
        changeList_.push_back(e);
    changeCursor_ = 0;
  } else if (which == 1) {
    // Which 1 moves to the next copied change and does not rebuild the list.
    ++changeCursor_;
  } else {
    return {err::kParameter, {}};
  }
  // Past the end the answer carries 0 and no change. Positions in answers are 1-based.
  if (changeCursor_ >= changeList_.size())
    return {0, AnswerPacket(fmt::format("{};0@rc", which), true)};
  const auto& e = changeList_[changeCursor_];
  return {0, AnswerPacket(fmt::format("{};{}@rc{}\r{}\r", which, changeCursor_ + 1, e.time,
                                      ToPrinter(e.text)),
                          true)};
}

// ---------------------------------------------------------------- test printout

TModelCore::TResult TReportsCommands::TestAllPrintouts(const TCommand& c) {
  // The rest must be exactly "0/0/". The test is refused during a transaction or while nonFiscal_
  // is set. It prints one "OK" line per listed number, changes no state and logs nothing.
  if (c.rest != "0/0/")
    return {err::kParameter, {}};
  if (tx_.open || nonFiscal_)
    return {err::kInTransaction, {}};
  if (int e = CanPrint())
    return {e, {}};
  static const int kNumbers[] = {
      2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,
      19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,
      36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  100, 102, 103, 104, 105,
      106, 107, 108, 109, 110, 111, 112, 120, 121, 122, 123, 170, 180, 190, 195, 200};
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
  b.Center("TEST WYDRUKÓW NIEFISKALNYCH", kStyleDoubleWidth | kStyleNonFiscal);
  for (int n : kNumbers)
    b.Columns(fmt::format("Wydruk nr {}", n), "OK", kStyleNonFiscal);
  b.Center("NIEFISKALNY", kStyleNonFiscal);
  Print(b.Take());
  return {};
}

// ---------------------------------------------------------------- state file

std::string TReportsCommands::ReportsStateJson(const TReportsState& s) {
  using json = nlohmann::json;
  json j;
  json records = json::array();
  for (const auto& r : s.dailyRecords) {
    json rates = json::array();
    for (const auto& rate : r.rates)
      rates.push_back(rate.kind == TTaxRate::Kind::Percent  ? rate.hundredths
                      : rate.kind == TTaxRate::Kind::Exempt ? -1
                                                            : -2);
    records.push_back({{"number", r.number},
                       {"date", r.date},
                       {"totals", r.totals},
                       {"rates", rates},
                       {"receipts", r.receipts},
                       {"cancelled", r.cancelled}});
  }
  j["dailyRecords"] = records;
  j["recordedSales"] = s.recordedSales;
  json events = json::array();
  for (const auto& e : s.events)
    events.push_back({{"number", e.number},
                      {"time", e.time},
                      {"text", e.text},
                      {"fiscalBit", e.fiscalBit},
                      {"softwareKind", e.softwareKind},
                      {"configuration", e.configuration}});
  j["events"] = events;
  j["eventNumber"] = s.eventNumber;
  // Names and passwords are printer code page bytes: kept as byte values.
  auto bytes = [](const std::string& text) {
    json a = json::array();
    for (unsigned char ch : text)
      a.push_back(ch);
    return a;
  };
  json cashiers = json::array();
  for (const auto& k : s.cashiers)
    cashiers.push_back({{"name", bytes(k.name)}, {"password", bytes(k.password)}});
  j["cashiers"] = cashiers;
  j["cashier"] = bytes(s.cashier);
  j["cashDesk"] = bytes(s.cashDesk);
  j["shiftSalesStart"] = s.shiftSalesStart;
  j["shiftReceiptsStart"] = s.shiftReceiptsStart;
  j["shiftCashIn"] = s.shiftCashIn;
  j["shiftCashOut"] = s.shiftCashOut;
  j["shiftNumber"] = s.shiftNumber;
  j["nextInspection"] = s.nextInspection;
  j["serviceman"] = bytes(s.serviceman);
  // dump() with no indent gives the whole state as one line of text.
  return j.dump();
}

void TReportsCommands::LoadReportsStateJson(const std::string& text, TReportsState& s) {
  using json = nlohmann::json;
  // json::parse throws on malformed text. Loading builds a copy t and assigns it to s only at the
  // end, so any throw leaves s as it was.
  const json j = json::parse(text);
  if (!j.is_object())
    throw std::runtime_error("reports: oczekiwano obiektu");
  auto bad = [](const std::string& what) {
    throw std::runtime_error("reports: nieprawidłowe pole " + what);
  };
  auto integer = [&bad](const json& o, const char* key, std::int64_t low, std::int64_t high,
                        std::int64_t fallback) -> std::int64_t {
    // A missing key returns the fallback as given, without the range check. A present value must
    // be an integer within low..high, or loading throws.
    if (!o.contains(key))
      return fallback;
    const json& v = o.at(key);
    if (!v.is_number_integer())
      bad(key);
    const auto n = v.get<std::int64_t>();
    if (n < low || n > high)
      bad(key);
    return n;
  };
  auto text64 = [&bad](const json& o, const char* key, std::size_t limit) -> std::string {
    if (!o.contains(key))
      return {};
    const json& v = o.at(key);
    if (!v.is_string() || v.get<std::string>().size() > limit)
      bad(key);
    return v.get<std::string>();
  };
  // A byte array may hold at most limit items, each within 1..255. A zero byte is refused, so no
  // stored name can contain one.
  auto bytes = [&bad](const json& o, const char* key, std::size_t limit) -> std::string {
    if (!o.contains(key))
      return {};
    const json& v = o.at(key);
    if (!v.is_array() || v.size() > limit)
      bad(key);
    std::string out;
    for (const auto& b : v) {
      if (!b.is_number_integer() || b.get<int>() < 1 || b.get<int>() > 255)
        bad(key);
      out.push_back(static_cast<char>(b.get<int>()));
    }
    return out;
  };
  // t starts as a copy of s, so fields this loader does not read keep their current values.
  TReportsState t = s;
  t.dailyRecords.clear();
  if (j.contains("dailyRecords")) {
    const json& records = j.at("dailyRecords");
    // The array may hold at most kDailyRecordsKept records. Each needs a valid date and exactly
    // kRateCount totals and rates.
    if (!records.is_array() || records.size() > kDailyRecordsKept)
      bad("dailyRecords");
    for (const json& r : records) {
      if (!r.is_object())
        bad("dailyRecords");
      TRecord rec;
      rec.number = static_cast<int>(integer(r, "number", 1, limits::kMaxCounter, 0));
      rec.date = text64(r, "date", 10);
      if (!ValidDay(rec.date))
        bad("dailyRecords.date");
      if (!r.contains("totals") || !r.at("totals").is_array() ||
          r.at("totals").size() != kRateCount || !r.contains("rates") ||
          !r.at("rates").is_array() || r.at("rates").size() != kRateCount)
        bad("dailyRecords");
      for (int i = 0; i < kRateCount; ++i) {
        // Each element is wrapped in a small object so the integer helper's type and range checks
        // apply to it.
        const json one = {{"v", r.at("totals")[i]}, {"r", r.at("rates")[i]}};
        rec.totals[i] = integer(one, "v", -limits::kMaxTotal, limits::kMaxTotal, 0);
        const auto rate = integer(one, "r", -2, 9999, -2);
        // A rate code of 0 or above is a percent rate, -1 is exempt, and -2 (or a missing code) is
        // unused.
        rec.rates[i] = rate >= 0    ? TTaxRate{TTaxRate::Kind::Percent, static_cast<int>(rate)}
                       : rate == -1 ? TTaxRate{TTaxRate::Kind::Exempt, 0}
                                    : TTaxRate{TTaxRate::Kind::Unused, 0};
      }
      rec.receipts = static_cast<int>(integer(r, "receipts", 0, limits::kMaxCounter, 0));
      rec.cancelled = static_cast<int>(integer(r, "cancelled", 0, limits::kMaxCounter, 0));
      t.dailyRecords.push_back(rec);
    }
  }
  t.recordedSales =
      integer(j, "recordedSales", -limits::kMaxTotal * 2000, limits::kMaxTotal * 2000, 0);
  t.events.clear();
  if (j.contains("events")) {
    const json& events = j.at("events");
    if (!events.is_array() || events.size() > kEventsKept)
      bad("events");
    for (const json& e : events) {
      if (!e.is_object())
        bad("events");
      TPrinterState::TEvent ev;
      ev.number = static_cast<int>(integer(e, "number", 1, limits::kMaxCounter, 0));
      ev.time = text64(e, "time", 19);
      ev.text = text64(e, "text", 512);
      ev.fiscalBit = static_cast<int>(integer(e, "fiscalBit", -1, 7, -1));
      ev.softwareKind = static_cast<int>(integer(e, "softwareKind", 0, 14, 0));
      // configuration is true only when the key holds the boolean true. Any other value reads as
      // false.
      ev.configuration = e.contains("configuration") && e.at("configuration").is_boolean() &&
                         e.at("configuration").get<bool>();
      t.events.push_back(std::move(ev));
    }
  }
  // An eventNumber of 0 is allowed, and the next LogEvent then numbers its event 1.
  t.eventNumber = static_cast<int>(integer(j, "eventNumber", 0, limits::kMaxCounter, 0));
  t.cashiers.clear();
  if (j.contains("cashiers")) {
    const json& cashiers = j.at("cashiers");
    if (!cashiers.is_array() || cashiers.size() > kMaxCashiers)
      bad("cashiers");
    for (const json& k : cashiers) {
      if (!k.is_object())
        bad("cashiers");
      t.cashiers.push_back({bytes(k, "name", kMaxCashierName), bytes(k, "password", kMaxPassword)});
    }
  }
  t.cashier = bytes(j, "cashier", kMaxCashierName);
  t.cashDesk = bytes(j, "cashDesk", kMaxCashierName);
  t.shiftSalesStart =
      integer(j, "shiftSalesStart", -limits::kMaxTotal * 2000, limits::kMaxTotal * 2000, 0);
  t.shiftReceiptsStart =
      static_cast<int>(integer(j, "shiftReceiptsStart", 0, limits::kMaxCounter, 0));
  t.shiftCashIn = integer(j, "shiftCashIn", 0, limits::kMaxTotal * 1000, 0);
  t.shiftCashOut = integer(j, "shiftCashOut", 0, limits::kMaxTotal * 1000, 0);
  // The shift number is at least 1 and defaults to 1.
  t.shiftNumber = static_cast<int>(integer(j, "shiftNumber", 1, limits::kMaxCounter, 1));
  t.nextInspection = text64(j, "nextInspection", 10);
  // An empty next-inspection date is kept as it is. Any other value must be a valid day.
  if (!t.nextInspection.empty() && !ValidDay(t.nextInspection))
    bad("nextInspection");
  t.serviceman = bytes(j, "serviceman", kMaxText);
  // Commit point: s changes only after every field has passed its checks.
  s = std::move(t);
}

// This family's rows of the command table.
const TModelCore::TCommandEntry TReportsCommands::kRows[] = {
    {"#t", [](TPrinterModel& p, const TCommand& c) { return p.CashStateReport(c); }},
    {"#k", [](TPrinterModel& p, const TCommand& c) { return p.ShiftReport(c); }},
    {"#f", [](TPrinterModel& p, const TCommand& c) { return p.ShiftFormsReport(c, false); }},
    {"@y", [](TPrinterModel& p, const TCommand& c) { return p.MonthlyReport(c); }},
    {"@b", [](TPrinterModel& p, const TCommand& c) { return p.SettlementReport(c); }},
    {"$k", [](TPrinterModel& p, const TCommand& c) { return p.NonResettingDailyReport(c); }},
    {"@d", [](TPrinterModel& p, const TCommand& c) { return p.Descriptors(c, false); }},
    {"#j", [](TPrinterModel& p, const TCommand& c) { return p.Descriptors(c, true); }},
    {"#p", [](TPrinterModel& p, const TCommand& c) { return p.Cashier(c); }},
    {"#q", [](TPrinterModel& p, const TCommand& c) { return p.CashierLogout(c); }},
    {"?db", [](TPrinterModel& p, const TCommand& c) { return p.ArticleQuery(c); }},
    {"@db", [](TPrinterModel& p, const TCommand& c) { return p.ArticleClear(c); }},
    {"?rc", [](TPrinterModel& p, const TCommand& c) { return p.ConfigurationChanges(c); }},
};
// kRows maps each command name to a call on TPrinterModel, and kCommands is a span viewing that
// static table.
const std::span<const TModelCore::TCommandEntry> TReportsCommands::kCommands{kRows};

}  // namespace kestra::emulator
