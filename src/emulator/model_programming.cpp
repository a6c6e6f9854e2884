// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's queries and programming: error, clock, rates, status, version,
// information, header.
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

using detail::AnswerPacket;
using detail::Money;
using detail::Param;
using detail::PaymentFormName;
using detail::PercentText;
using detail::TFields;
using detail::ToInt;
using detail::VatOf;

// ---------------------------------------------------------------- queries

TPrinterModel::TResult TPrinterModel::LastError(const TCommand&) {
  return {0, AnswerPacket("1#E" + std::to_string(state_.lastError), false)};
}

TPrinterModel::TResult TPrinterModel::ErrorMode(const TCommand& c) {
  if (c.params.size() != 1)
    return {err::kParameterCount, {}};
  int mode = Param(c.params, 0);
  if (mode < 0 || mode > 4)
    return {err::kParameter, {}};
  state_.errorMode = mode;
  return {};
}

TPrinterModel::TResult TPrinterModel::SetClock(const TCommand& c) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (c.params.size() != 6)
    return {err::kParameterCount, {}};
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = Param(c.params, i);
    if (v[i] < 0)
      return {err::kParameter, {}};
  }
  const std::chrono::year_month_day date = std::chrono::year{2000 + v[0]} /
                                           std::chrono::month(static_cast<unsigned>(v[1])) /
                                           std::chrono::day(static_cast<unsigned>(v[2]));
  if (v[0] > 99 || !date.ok())
    return {err::kDate, {}};
  if (v[3] > 23 || v[4] > 59 || v[5] > 59)
    return {err::kClock, {}};
  std::tm tm{};
  tm.tm_year = 100 + v[0];
  tm.tm_mon = v[1] - 1;
  tm.tm_mday = v[2];
  tm.tm_hour = v[3];
  tm.tm_min = v[4];
  tm.tm_sec = v[5];
  tm.tm_isdst = -1;
  std::tm check = tm;
  std::time_t t = std::mktime(&check);
  if (t == static_cast<std::time_t>(-1))
    return {err::kDate, {}};
  state_.clockOffset = static_cast<std::int64_t>(t) - static_cast<std::int64_t>(now_());
  return {};
}

TPrinterModel::TResult TPrinterModel::ReadClock(const TCommand&) {
  std::time_t t = PrinterTime();
  std::tm tm{};
  localtime_r(&t, &tm);
  return {0, AnswerPacket(fmt::format("1#C{};{};{};{};{};{}", tm.tm_year % 100, tm.tm_mon + 1,
                                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec),
                          true)};
}

TPrinterModel::TResult TPrinterModel::SetRates(const TCommand& c) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  TFields f(c.rest);
  // The optional names trailer (CR-ended texts) comes before the rates.
  std::string rest = f.Rest();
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
  if (declared && static_cast<int>(parsed.size()) == *declared + 1 &&
      parsed.back().hundredths % 100 == 0 && parsed.back().kind == TTaxRate::Kind::Percent &&
      (parsed.back().hundredths == 0 || parsed.back().hundredths == 200))
    parsed.pop_back();
  if (parsed.empty() || parsed.size() > kRateCount)
    return {err::kRateCount, {}};
  if (!declared && parsed.size() != 4)
    return {err::kRateCount, {}};
  if (declared && *declared != static_cast<int>(parsed.size()))
    return {err::kRateCount, {}};
  for (auto total : state_.dailyTotals)
    if (total != 0)
      return {err::kSalesMustBeZero, {}};
  // A fiscal printer writes every change into its fiscal memory, which has
  // room for a fixed number of them; the training mode keeps them in RAM.
  if (state_.fiscal && !state_.training) {
    if (state_.rateChanges >= 30)
      return {err::kFiscalMemoryFull, {}};
    ++state_.rateChanges;
  }
  for (int i = 0; i < kRateCount; ++i)
    state_.rates[i] = i < static_cast<int>(parsed.size()) ? parsed[i] : TTaxRate{};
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

TPrinterModel::TResult TPrinterModel::CashStatus(const TCommand& c, bool markersU) {
  ApplyDuePreparedRates();
  std::string first = c.params.empty() ? "1" : c.params.front();
  if (!markersU && (first == "24" || first == "50" || first == "51"))
    return CashCounters(first);
  // "22#s" and "23#s" answer in the checksummed form "2#X" (no Z totalizer).
  std::string answerParam = first == "22" || first == "23" ? "2" : (first.empty() ? "1" : first);
  std::string body = answerParam + "#X";
  body += std::to_string(state_.lastError) + ";";
  body += std::string(state_.fiscal ? "1" : "0") + ";";
  body += std::string(tx_.open ? "1" : "0") + ";";
  body += std::string(state_.lastTransactionOk ? "1" : "0") + ";";
  body += "0;";  // printer's own flags, not interpreted
  body += std::to_string(state_.ramResets) + ";";
  body += state_.lastRecordDate + "/";
  for (const auto& r : state_.rates)
    body += RateAnswerText(r, markersU) + "/";
  body += std::to_string(state_.dailyReceipts) + "/";
  for (auto total : state_.dailyTotals)
    body += FormatAmount(total) + "/";
  if (answerParam != "2")
    body += "0.00/";  // totalizer Z
  body += FormatAmount(state_.cash) + "/";
  body += state_.uniqueNumber;
  // The short forms carry their checksum inside the body.
  bool checksum = answerParam != "1";
  return {0, AnswerPacket(body, checksum)};
}

TPrinterModel::TResult TPrinterModel::CashCounters(const std::string& kind) {
  std::string body = kind + "#X";
  const std::string docs = std::to_string(state_.printoutNumber);
  const std::string receipts = std::to_string(state_.receiptNumber);
  bool zeroTotals = std::all_of(state_.dailyTotals.begin(), state_.dailyTotals.end(),
                                [](std::int64_t v) { return v == 0; });
  if (kind == "24") {
    // Fiscalization date; daily records, free records, blocked articles; the
    // open receipt's value per rate.
    body += "26;1;1;" + std::to_string(state_.dailyReports) + ";" +
            std::to_string(1830 - state_.dailyReports) + ";0;";
    auto current = SubtotalByRate();
    for (auto v : current)
      body += FormatAmount(tx_.open ? v : 0) + "/";
  } else if (kind == "50") {
    body += docs + "/" + (zeroTotals ? "1" : "0") + "/0/";
  } else {
    // Document counters, in the order the cash desk information page lists them.
    const std::string fields[] = {zeroTotals ? "1" : "0",
                                  docs,
                                  docs,
                                  receipts,
                                  std::to_string(state_.dailyCancelled),
                                  std::to_string(state_.dailyReceipts),
                                  std::to_string(state_.dailyCancelled),
                                  "0",
                                  "0",
                                  "0",
                                  "0",
                                  "0",
                                  "0",
                                  "0",
                                  "0",
                                  "0",
                                  receipts,
                                  std::to_string(state_.dailyCancelled),
                                  "0",
                                  "0",
                                  "0"};
    for (const auto& f : fields)
      body += f + "/";
  }
  return {0, AnswerPacket(body, true)};
}

TPrinterModel::TResult TPrinterModel::Version(const TCommand&) {
  return {0, AnswerPacket("1#R" + state_.modelName + "/" + state_.softwareVersion, false)};
}

TPrinterModel::TResult TPrinterModel::VersionHalvern(const TCommand& c) {
  if (Param(c.params, 0) != 1)
    return {err::kParameter, {}};
  return {0, AnswerPacket("1#V" + state_.softwareVersion + "/" + state_.softwareVersion +
                              " EMU/TERMICZNY 80 mm",
                          true)};
}

TPrinterModel::TResult TPrinterModel::Info(const TCommand& c) {
  int kind = Param(c.params, 0);
  std::string body = std::to_string(kind) + "$I";
  auto line = [&body](const std::string& s) { body += s + "\r"; };
  switch (kind) {
    case 0:
      line(state_.modelName);
      line(state_.softwareVersion);
      line("1.0");
      line("KESTRA EMU");
      line("1.0");
      line("1");
      line(std::to_string(kRollColumns));
      line("1");
      line("2097152");
      break;
    case 1:
      line("2097152");
      line("32");
      line(state_.fiscal ? "1" : "0");
      line(state_.uniqueNumber);
      line(state_.nip);
      line("65536");
      line(std::to_string(state_.dailyReports));
      line("1830");
      line(std::to_string(state_.dailyReports));
      line("200");
      line(std::to_string(state_.ramResets));
      line("30");
      line("1");
      line("5");
      line("0");
      line("2026-01-01");
      line("");
      line("PLN");
      break;
    case 3:
      line("1.0");
      line(std::to_string(kRollColumns));
      line("72");
      line("0");
      line("1");
      line(paperOut_ ? "0" : "1");
      break;
    case 4:
      line("1");
      break;
    default:
      return {err::kParameter, {}};
  }
  return {0, AnswerPacket(body, true)};
}

TPrinterModel::TResult TPrinterModel::Header(const TCommand& c) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  std::string text = c.rest;
  auto end = text.find('\xFF');
  if (end == std::string::npos)
    return {err::kHeader, {}};
  text.resize(end);
  std::vector<std::string> lines;
  std::string line;
  char previous = 0;
  for (char ch : text) {
    if (ch == '\n' && previous == '\r') {
      previous = ch;
      continue;  // CR LF ends one line
    }
    previous = ch;
    if (ch == '\r' || ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  if (!line.empty())
    lines.push_back(line);
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  if (lines.empty() || lines.size() > 10)
    return {err::kHeader, {}};
  for (const auto& l : lines)
    if (static_cast<int>(l.size()) > kRollColumns)
      return {err::kHeader, {}};
  for (auto& l : lines)
    l = Utf8ToCp1250(FromPrinter(l));
  state_.header = lines;
  return {};
}

TPrinterModel::TResult TPrinterModel::ReadHeader(const TCommand&) {
  // The header goes back in Mazovia, lines ended by CR, as the header page reads it.
  std::string text;
  for (const auto& l : state_.header)
    text += l + "\r";
  text = protocol::ConvertCharset(text, protocol::CharsetColumn::Windows1250,
                                  protocol::CharsetColumn::Mazovia);
  return {0, AnswerPacket("#U" + text, false)};
}

TPrinterModel::TResult TPrinterModel::ExtendedStatus() {
  std::uint32_t word = 0;
  if (paperOut_)
    word |= 1u << 2;
  if (mechanismError_)
    word |= 1u << 1;
  if (!state_.lastCommandOk)
    word |= 1u << 15;
  if (tx_.open)
    word |= 1u << 23;
  if (nonFiscal_)
    word |= 1u << 20;
  return {0, AnswerPacket(fmt::format("@s{};{};{};{:08X};", state_.lastError, state_.printoutNumber,
                                      state_.receiptNumber, word),
                          true)};
}

}  // namespace kestra::emulator
