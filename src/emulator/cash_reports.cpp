// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's cash movements, daily report, article database check and non-fiscal
// printouts.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "emulator/amounts.h"
#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "protocol/charset.h"
#include "protocol/packet.h"

namespace kestra::emulator {

// ---------------------------------------------------------------- cash and reports

TModelCore::TResult TModelCore::CashInOut(const TCommand& c, bool in) {
  // These checks are refused while a receipt is open, then when printing is impossible, before any
  // field is read.
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (int e = CanPrint())
    return {e, {}};
  TFields f(c.rest);
  auto amount = f.Amount();
  // Zero or negative amounts are refused. A payout may not exceed the cash held, and a payment may
  // not push it past limits::kMaxTotal.
  if (!amount || *amount <= 0)
    return {err::kAmount, {}};
  if (!in && *amount > state_.cash)
    return {err::kNotEnoughCash, {}};
  if (in && state_.cash + *amount > limits::kMaxTotal)
    return {err::kCashOverflow, {}};
  // The tail: cash register, cashier, receipt number, payer or payee and (for
  // the currency form) the currency, each CR-ended; the Macedonian form has a
  // second amount and its currency after the two names.
  const int form = c.params.empty() ? 0 : Param(c.params, 0);
  // The form must be 0 to 11 or 99, and the optional second parameter, the signature flag, must be
  // 0 or 1.
  if (form < 0 || (form > 11 && form != 99) || Param(c.params, 1, 0) < 0 ||
      Param(c.params, 1, 0) > 1)
    return {err::kParameter, {}};
  std::vector<std::string> tail;
  std::optional<std::int64_t> second;
  std::string secondCurrency;
  // At most five CR-ended lines are read, each up to 64 characters. Fewer are accepted, and the
  // missing rows are not printed.
  while (tail.size() < 5) {
    auto line = f.Line();
    if (!line)
      break;
    if (line->size() > 64)
      return {err::kValueOrText, {}};
    tail.push_back(*line);
    // This applies only without parameters and right after the second line. A "/" ahead of the
    // next CR marks the Macedonian form: its amount and currency are read, and the loop stops with
    // no third line.
    if (tail.size() == 2 && c.params.empty() && f.Rest().find('/') != std::string::npos &&
        f.Rest().find('/') < f.Rest().find('\r')) {
      second = f.Amount();
      secondCurrency = f.Line().value_or("");
      if (!second || *second < 0)
        return {err::kAmount, {}};
      break;
    }
  }
  // The cash and the shift totals change before the printout is built.
  state_.cash += in ? *amount : -*amount;
  (in ? state_.shiftCashIn : state_.shiftCashOut) += *amount;
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
  b.Center(in ? "WPŁATA DO KASY" : "WYPŁATA Z KASY", kStyleDoubleWidth | kStyleNonFiscal);
  // The fourth line has no fixed label: it is named payer for a payment and payee for a payout.
  static const char* const kLabels[] = {"Kasa", "Kasjer", "Numer pokwitowania", nullptr, "Waluta"};
  for (std::size_t i = 0; i < tail.size(); ++i) {
    // An empty field leaves out its whole row.
    if (tail[i].empty())
      continue;
    const char* label = kLabels[i] ? kLabels[i] : in ? "Wpłacający" : "Wypłacający";
    b.Columns(label, FromPrinter(tail[i]), kStyleNonFiscal);
  }
  // Cash is the plain case; another payment form is named.
  const auto paymentForm = static_cast<TPaymentForm>(form);
  // Cash adds nothing to the label, euro cash adds a fixed suffix, and any other form adds its
  // name.
  const std::string formName = paymentForm == TPaymentForm::Cash ? std::string()
                               : paymentForm == TPaymentForm::EuroCash
                                   ? " - Waluta EUR"
                                   : " - " + std::string(PaymentFormName(paymentForm));
  b.Columns(std::string(in ? "Wpłata" : "Wypłata") + formName, Money(*amount), kStyleNonFiscal);
  if (second)
    b.Columns((in ? "Wpłata " : "Wypłata ") + FromPrinter(secondCurrency), Money(*second),
              kStyleNonFiscal);
  b.Columns("Stan kasy", Money(state_.cash), kStyleNonFiscal);
  // The signature line is printed only when the flag is explicitly given as 1.
  if (c.params.size() > 1 && Param(c.params, 1) == 1) {
    b.Left("", kStyleNonFiscal);
    b.Left("..............................", kStyleNonFiscal);
    b.Center("podpis", kStyleNonFiscal);
  }
  b.Center("NIEFISKALNY", kStyleNonFiscal);
  Print(b.Take());
  LogEvent(std::string(in ? "Wpłata do kasy " : "Wypłata z kasy ") + Money(*amount));
  return {};
}

TModelCore::TResult TModelCore::DailyReport(const TCommand& c) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (int e = CanPrint())
    return {e, {}};
  const std::chrono::year_month_day today = PrinterDate();
  // Four parameters starting with 1 carry a confirming two-digit year, month and day. No parameter
  // or one needs no confirmation, and any other count is refused.
  if (c.params.size() == 4 && Param(c.params, 0) == 1) {
    // The confirming date must be the printer's own date.
    const int year = Param(c.params, 1), month = Param(c.params, 2), day = Param(c.params, 3);
    // Negatives are refused before the unsigned casts. A month or day out of range makes an
    // invalid date, which never equals today.
    if (year < 0 || year > 99 || month < 0 || day < 0 ||
        std::chrono::year{2000 + year} / std::chrono::month(static_cast<unsigned>(month)) /
                std::chrono::day(static_cast<unsigned>(day)) !=
            today)
      return {err::kDate, {}};
  } else if (c.params.size() > 1) {
    return {err::kParameterCount, {}};
  }
  // This is checked before the counter is raised, so a refused report leaves the numbering
  // unchanged.
  if (state_.dailyReports >= limits::kFiscalMemoryRecords)
    return {err::kFiscalMemoryFull, {}};
  ++state_.dailyReports;
  TDocumentBuilder b(TDocumentKind::DailyReport, state_.printoutNumber + 1);
  PrintHeader(b, "RAPORT DOBOWY", kStyleDoubleWidth);
  b.Columns("Raport nr", std::to_string(state_.dailyReports));
  b.Rule();
  std::int64_t total = 0, vatTotal = 0;
  // The first pass only lists the rates in use; the second prints sales and VAT and sums them.
  for (int i = 0; i < kRateCount; ++i) {
    const TTaxRate& r = state_.rates[i];
    if (r.kind == TTaxRate::Kind::Unused)
      continue;
    std::string label = std::string("PTU ") + RateLetter(i);
    b.Columns(label,
              r.kind == TTaxRate::Kind::Exempt ? "SP.ZW.PTU" : PercentText(r.hundredths) + " %");
  }
  b.Rule();
  for (int i = 0; i < kRateCount; ++i) {
    const TTaxRate& r = state_.rates[i];
    if (r.kind == TTaxRate::Kind::Unused)
      continue;
    std::int64_t sale = state_.dailyTotals[i];
    total += sale;
    // Exempt sales count toward the total due but not toward the VAT.
    if (r.kind == TTaxRate::Kind::Exempt) {
      b.Columns(std::string("Sprzed. zwolniona ") + RateLetter(i), Money(sale));
      continue;
    }
    std::int64_t vat = VatOf(sale, r);
    vatTotal += vat;
    b.Columns(std::string("Sprzed. opodatk. ") + RateLetter(i), Money(sale));
    b.Columns(std::string("Kwota PTU ") + RateLetter(i), Money(vat));
  }
  b.Columns("Łączna kwota PTU", Money(vatTotal));
  b.Columns("Łączna należność", Money(total), kStyleDoubleWidth);
  b.Rule();
  b.Columns("Liczba paragonów", std::to_string(state_.dailyReceipts));
  b.Columns("Liczba paragonów anulowanych", std::to_string(state_.dailyCancelled));
  b.Columns("Gotówka w kasie", Money(state_.cash));
  b.Center(state_.uniqueNumber);
  // This holds a two-digit year, month and day without leading zeros, joined by semicolons. The
  // record date below differs: it has a four-digit year and zero padding.
  state_.lastRecordDate =
      fmt::format("{};{};{}", static_cast<int>(today.year()) % 100,
                  static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
  // The fiscal memory's record, which periodic reports sum.
  TPrinterState::TDailyRecord record;
  record.number = state_.dailyReports;
  record.date =
      fmt::format("{:04}-{:02}-{:02}", static_cast<int>(today.year()),
                  static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
  record.totals = state_.dailyTotals;
  record.rates = state_.rates;
  record.receipts = state_.dailyReceipts;
  record.cancelled = state_.dailyCancelled;
  // Only the newest kDailyRecordsKept records stay in memory, and the oldest is dropped first.
  if (state_.dailyRecords.size() >= TReportsCommands::kDailyRecordsKept)
    state_.dailyRecords.erase(state_.dailyRecords.begin());
  state_.dailyRecords.push_back(record);
  AppendDailyFiscalRecord(record);
  // The day's sales join the running total before the daily counters are reset below.
  for (std::int64_t sale : state_.dailyTotals)
    state_.recordedSales += sale;
  LogEvent("Raport dobowy nr " + std::to_string(state_.dailyReports), 2);
  // The totals are reset only after the record has copied them, so the next day starts from zero.
  state_.dailyTotals = {};
  state_.dailyReceipts = 0;
  state_.dailyCancelled = 0;
  Print(b.Take());
  return {};
}

TModelCore::TResult TModelCore::DatabaseCheck(const TCommand& c) {
  // Action 0 enters the check mode, 1 adds an article within it, and 2 leaves it. Action 4 clears
  // the articles in any mode, and anything else is a parameter error.
  int action = Param(c.params, 0);
  TFields f(c.rest);
  switch (action) {
    case 0:
      if (tx_.open)
        return {err::kInTransaction, {}};
      databaseCheck_ = true;
      return {};
    case 1: {
      if (!databaseCheck_)
        return {err::kWrongMode, {}};
      auto name = f.Line();
      auto rate = f.Value();
      if (!name || name->empty())
        return {err::kItemName, {}};
      // The same rate symbols as in a sale line, the Macedonian editor's Cyrillic included.
      auto slot = rate ? detail::RateOfSymbol(*rate) : std::nullopt;
      if (!slot)
        return {err::kRateSymbol, {}};
      // A full database still accepts a name it already holds, which only changes that article's
      // rate.
      if (database_.size() >= limits::kMaxArticles && !database_.count(*name))
        return {err::kArticleDatabaseFull, {}};
      database_[*name] = *slot;
      return {};
    }
    case 2:
      if (!databaseCheck_)
        return {err::kWrongMode, {}};
      databaseCheck_ = false;
      return {};
    case 4:
      database_.clear();
      return {};
    default:
      return {err::kParameter, {}};
  }
}

TModelCore::TResult TModelCore::NonFiscal(const TCommand& c) {
  if (c.params.empty())
    return {err::kParameterCount, {}};
  // The first parameter selects the step: 0 starts, 254 and 253 handle a barcode, 1 ends, and any
  // other value adds a text line.
  int first = Param(c.params, 0);
  TFields f(c.rest);
  if (first == 0) {
    if (tx_.open)
      return {err::kInTransaction, {}};
    if (nonFiscal_)
      return {err::kAlreadyStarted, {}};
    if (int e = CanPrint())
      return {e, {}};
    nonFiscalId_ = Param(c.params, 1);
    // The builder stays open across commands until a "1" command ends it and prints it.
    nonFiscal_.emplace(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
    PrintHeader(*nonFiscal_, "NIEFISKALNY", kStyleNonFiscal);
    // Identifier 200 gets an extra heading line.
    if (nonFiscalId_ == 200)
      nonFiscal_->Center("WYDRUK NIEFISKALNY", kStyleNonFiscal);
    return {};
  }
  // The barcode printout: "254$w" lines of code, "253$w" its end.
  if (first == 254 || first == 253) {
    if (first == 253) {
      if (!barcode_)
        return {err::kWrongMode, {}};
      barcode_->Center("NIEFISKALNY", kStyleNonFiscal);
      // The document is taken and the builder reset before printing, so a later 254 starts a new
      // printout.
      TPrintedDocument doc = barcode_->Take();
      barcode_.reset();
      Print(std::move(doc));
      return {};
    }
    auto code = f.Line();
    if (!code || code->empty() || code->size() > 64)
      return {err::kValueOrText, {}};
    if (!barcode_) {
      // A barcode printout cannot start while a receipt or another non-fiscal printout is open.
      if (tx_.open || nonFiscal_)
        return {err::kInTransaction, {}};
      if (int e = CanPrint())
        return {e, {}};
      barcode_.emplace(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
      PrintHeader(*barcode_, "NIEFISKALNY", kStyleNonFiscal);
      barcode_->Center("KOD KRESOWY", kStyleNonFiscal);
    }
    // The bars are a fixed pattern, and the code itself is printed as text below them.
    barcode_->Center("|| ||| | || ||| || | ||| || |", kStyleNonFiscal | kStyleDoubleHeight);
    barcode_->Center(FromPrinter(*code), kStyleNonFiscal);
    return {};
  }
  if (first == 1) {
    if (!nonFiscal_)
      return {err::kWrongMode, {}};
    // "1;<printout>" alone ends the printout with nothing more; the full form
    // carries the system number flag and the count of additional lines.
    const bool full = c.params.size() >= 4;
    // In the full form, the last two parameters are the system-number flag and the count of extra
    // lines, clamped to 0 to 3. Each takes one CR-ended line, empty when missing.
    bool system = full && Param(c.params, c.params.size() - 2) == 1;
    int n = full ? std::clamp(Param(c.params, c.params.size() - 1), 0, 3) : 0;
    if (system)
      nonFiscal_->Left("Nr sys.: " + FromPrinter(f.Line().value_or("")), kStyleNonFiscal);
    for (int i = 0; i < n; ++i)
      nonFiscal_->Left(FromPrinter(f.Line().value_or("")), kStyleNonFiscal);
    nonFiscal_->Center("NIEFISKALNY", kStyleNonFiscal);
    TPrintedDocument doc = nonFiscal_->Take();
    nonFiscal_.reset();
    Print(std::move(doc));
    return {};
  }
  if (!nonFiscal_)
    return {err::kWrongMode, {}};
  // A text line must repeat the identifier given when the printout started.
  if (Param(c.params, 0) != nonFiscalId_)
    return {err::kParameter, {}};
  std::string text;
  // All remaining lines are joined with single spaces into one printed line.
  while (auto arg = f.Line()) {
    if (!text.empty())
      text += " ";
    text += FromPrinter(*arg);
  }
  std::uint32_t style = kStyleNonFiscal;
  // The format part: size; inverse; font; alignment; attributes.
  if (Param(c.params, 2, 0) == 1)
    style |= kStyleDoubleWidth;
  if (Param(c.params, 3, 0) == 1)
    style |= kStyleInverse;
  // Alignment 1 centres the text, 2 puts it in the right-hand column, and anything else prints it
  // left-aligned.
  int align = Param(c.params, 5, 0);
  if (align == 1)
    nonFiscal_->Center(text, style);
  else if (align == 2)
    nonFiscal_->Columns("", text, style);
  else
    nonFiscal_->Left(text, style);
  return {};
}

}  // namespace kestra::emulator
