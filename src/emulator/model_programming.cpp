// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's queries and programming: error, clock, rates.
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

// ---------------------------------------------------------------- queries

TModelCore::TResult TModelCore::LastError(const TCommand&) {
  return {0, AnswerPacket("1#E" + std::to_string(state_.lastError), false)};
}

TModelCore::TResult TModelCore::ErrorMode(const TCommand& c) {
  if (c.params.size() != 1)
    return {err::kParameterCount, {}};
  int mode = Param(c.params, 0);
  // Only modes 0 to 4 are accepted.
  if (mode < 0 || mode > 4)
    return {err::kParameter, {}};
  state_.errorMode = mode;
  return {};
}

TModelCore::TResult TModelCore::SetClock(const TCommand& c) {
  // The clock cannot be set while a receipt is open.
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (c.params.size() != 6)
    return {err::kParameterCount, {}};
  // The six parameters are year (two digits), month, day, hour, minute and second. Any negative
  // value is a parameter error.
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = Param(c.params, i);
    if (v[i] < 0)
      return {err::kParameter, {}};
  }
  // The year is counted from 2000, and ok() refuses impossible dates. For example, 24;2;30 is
  // refused, while 24;2;29 passes because 2024 is a leap year.
  const std::chrono::year_month_day date = std::chrono::year{2000 + v[0]} /
                                           std::chrono::month(static_cast<unsigned>(v[1])) /
                                           std::chrono::day(static_cast<unsigned>(v[2]));
  // A year above 99 is reported as a date error, not a parameter error.
  if (v[0] > 99 || !date.ok())
    return {err::kDate, {}};
  if (v[3] > 23 || v[4] > 59 || v[5] > 59)
    return {err::kClock, {}};
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, hence 100 + yy and month - 1. tm_isdst = -1
  // leaves daylight saving to mktime.
  tm.tm_year = 100 + v[0];
  tm.tm_mon = v[1] - 1;
  tm.tm_mday = v[2];
  tm.tm_hour = v[3];
  tm.tm_min = v[4];
  tm.tm_sec = v[5];
  tm.tm_isdst = -1;
  // mktime normalizes the structure it is given, so it works on a copy.
  std::tm check = tm;
  std::time_t t = std::mktime(&check);
  if (t == static_cast<std::time_t>(-1))
    return {err::kDate, {}};
  // Only the difference from now_() is stored, not the time that was set.
  state_.clockOffset = static_cast<std::int64_t>(t) - static_cast<std::int64_t>(now_());
  AppendServiceFiscalRecord(4);
  return {};
}

TModelCore::TResult TModelCore::ReadClock(const TCommand&) {
  std::time_t t = PrinterTime();
  std::tm tm{};
  localtime_r(&t, &tm);
  // The answer gives the year as two digits and the month counted from 1.
  return {0, AnswerPacket(fmt::format("1#C{};{};{};{};{};{}", tm.tm_year % 100, tm.tm_mon + 1,
                                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec),
                          true)};
}

TModelCore::TResult TModelCore::SetRates(const TCommand& c) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  TFields f(c.rest);
  // The optional names trailer (CR-ended texts) comes before the rates.
  std::string rest = f.Rest();
  // CR-ended pieces are dropped for as long as a CR comes before any "/". For example,
  // "A\rB\r2300/800/" becomes "2300/800/".
  while (!rest.empty()) {
    auto cr = rest.find('\r');
    auto slash = rest.find('/');
    if (cr == std::string::npos || (slash != std::string::npos && slash < cr))
      break;
    rest.erase(0, cr + 1);
  }
  TFields rates(rest);
  std::vector<TTaxRate> parsed;
  while (auto field = rates.Value()) {
    TTaxRate r;
    auto value = ParseAmount(*field);
    if (!value)
      return {err::kRateSymbol, {}};
    // These four values are read as markers: 10000 and 9899 mean exempt, and 10100 and 9999 mean
    // unused. Any other value below 10000 is a percentage in hundredths, so 2300 is 23 %. Values
    // above 10000 are refused.
    if (*value == 10000 || *value == 9899) {
      r.kind = TTaxRate::Kind::Exempt;
    } else if (*value == 10100 || *value == 9999) {
      r.kind = TTaxRate::Kind::Unused;
    } else if (*value < 10000) {
      r.kind = TTaxRate::Kind::Percent;
      r.hundredths = static_cast<int>(*value);
    } else {
      return {err::kParameter, {}};
    }
    parsed.push_back(r);
  }
  // The declared count: "n$p", "n;1$p" (with a date), or "1$p" / "$p" for the
  // four basic rates; "0" stands for the four basic rates as well.
  std::optional<int> declared;
  if (c.params.size() == 2)
    declared = Param(c.params, 0);
  if (c.params.size() == 1 && Param(c.params, 0) != 1)
    declared = Param(c.params, 0);
  if (c.params.size() == 1 && Param(c.params, 0) == 1 && parsed.size() != 4 && rates.Rest().empty())
    declared = 1;  // "1$p" with one rate and no date
  if (declared && *declared == 0)
    declared = 4;
  // The Kosovo form follows its rates with the price precision, 0 or 2.
  if (declared && !parsed.empty() && static_cast<int>(parsed.size()) == *declared + 1 &&
      parsed.back().hundredths % 100 == 0 && parsed.back().kind == TTaxRate::Kind::Percent &&
      (parsed.back().hundredths == 0 || parsed.back().hundredths == 200))
    parsed.pop_back();
  // There must be at least one rate and no more than kRateCount.
  if (parsed.empty() || parsed.size() > kRateCount)
    return {err::kRateCount, {}};
  if (!declared && parsed.size() != 4)
    return {err::kRateCount, {}};
  if (declared && *declared != static_cast<int>(parsed.size()))
    return {err::kRateCount, {}};
  // Rates can change only while every daily total is zero.
  for (auto total : state_.dailyTotals)
    if (total != 0)
      return {err::kSalesMustBeZero, {}};
  // A fiscal printer writes every change into its fiscal memory, which has
  // room for a fixed number of them; the training mode keeps them in RAM.
  if (state_.fiscal && !state_.training) {
    // At most 30 changes fit. The counter rises only when the change is accepted.
    if (state_.rateChanges >= 30)
      return {err::kFiscalMemoryFull, {}};
    ++state_.rateChanges;
  }
  // Slots beyond the rates that were sent are reset to a default TTaxRate.
  for (int i = 0; i < kRateCount; ++i)
    state_.rates[i] = i < static_cast<int>(parsed.size()) ? parsed[i] : TTaxRate{};
  AppendRatesFiscalRecord();
  // The printout is made only when the printer can print. The change of rates stands either way.
  if (CanPrint() == 0) {
    TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
    PrintHeader(b, "ZMIANA STAWEK PTU", kStyleDoubleWidth);
    for (int i = 0; i < kRateCount; ++i) {
      const TTaxRate& r = state_.rates[i];
      std::string text = r.kind == TTaxRate::Kind::Percent  ? PercentText(r.hundredths) + " %"
                         : r.kind == TTaxRate::Kind::Exempt ? "SP.ZW.PTU"
                                                            : "nieaktywna";
      b.Columns(std::string("PTU ") + RateLetter(i), text);
    }
    Print(b.Take());
  }
  return {};
}

}  // namespace kestra::emulator
