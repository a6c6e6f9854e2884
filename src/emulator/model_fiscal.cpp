// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to: the fiscal memory readout. The fiscal
// memory grows from what the printer does (daily reports, rate changes, RAM
// resets, service events, currency changes) and is read record by record in
// every format the printer knows, and raw in hexadecimal.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <string>

#include "emulator/amounts.h"
#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "protocol/text.h"

namespace kestra::emulator {

using TRecord = TPrinterState::TFiscalRecord;

namespace {

// The formats a readout is started in ("<code>;...#s" or "<code>#s<n>/").
enum class TFormat { Basic, Extended, ECopy32, ECopy34, ECopy37, ECopy39, Macedonian, Hex };

// Codes that start a readout: 26 and those from 62 up start at a record number, the others at a
// date and time. Each pair from 52/62 to 56/66 picks the same record format.
constexpr int kStartCodes[] = {25, 26, 52, 53, 54, 55, 56, 62, 63, 64, 65, 66};
// Codes that read one record: 27 in the format of the start, 28 Macedonian, 37 Extended and 40 raw
// hex.
constexpr int kReadingCodes[] = {27, 28, 37, 40};

// The format of the records that "27#s" gives after a start with `code`.
TFormat FormatOfStart(int code) {
  // 25, 26 and any code not listed give the basic format.
  switch (code) {
    case 52:
    case 62:
      return TFormat::Extended;
    case 53:
    case 63:
      return TFormat::ECopy32;
    case 54:
    case 64:
      return TFormat::ECopy34;
    case 55:
    case 65:
      return TFormat::ECopy37;
    case 56:
    case 66:
      return TFormat::ECopy39;
    default:
      return TFormat::Basic;
  }
}

// Amounts are in grosze, as FormatAmount writes them.
std::string Money(std::int64_t grosze) {
  return FormatAmount(grosze);
}

// "YYYY;MM;DD;HH;NN;SS;" of "YYYY-MM-DD HH:MM:SS", each field ended by `separator`.
std::string TimeFields(const std::string& time, char separator, int count = 6) {
  // Example with ';': "2025-03-05 14:30:07" gives "2025;03;05;14;30;07;", and count 5 drops the
  // seconds. A field that starts past the end of a short time is written as "00".
  std::string out;
  const std::size_t starts[] = {0, 5, 8, 11, 14, 17};
  const std::size_t lengths[] = {4, 2, 2, 2, 2, 2};
  for (int i = 0; i < count; ++i) {
    out += (starts[i] < time.size() ? time.substr(starts[i], lengths[i]) : std::string("00")) +
           separator;
  }
  return out;
}

// The rate as the fiscal memory keeps it: "23.00", exempt "100.00", unused "101.00".
std::string RateText(const TTaxRate& rate) {
  return RateAnswerText(rate, false);
}

// Adds the record's sales over all rates, in grosze.
std::int64_t SalesOf(const TRecord& r) {
  std::int64_t total = 0;
  for (auto v : r.sales) {
    total += v;
  }
  return total;
}

// The tax is figured per rate with VatOf against the record's own rates, then summed.
std::int64_t TaxOf(const TRecord& r) {
  std::int64_t total = 0;
  for (int i = 0; i < kRateCount; ++i) {
    total += VatOf(r.sales[i], r.rates[i]);
  }
  return total;
}

// The record's digest as the electronic copy prints it: FNV-1a of its fields.
std::string Digest(const std::string& fields) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : fields) {
    h = (h ^ c) * 1099511628211ull;
  }
  // The 32 hex digits are the 64-bit hash followed by the same hash XORed with a fixed constant.
  return fmt::format("{:016X}{:016X}", h, h ^ 0x9E3779B97F4A7C15ull);
}

// Each of the record's rates as RateText, followed by "/", in rate order.
std::string RatesFields(const std::array<TTaxRate, kRateCount>& rates) {
  std::string out;
  for (const auto& r : rates) {
    out += RateText(r) + "/";
  }
  return out;
}

// The daily report in the format of record `type` (10, 20, 32, 34, 37, 39).
std::string DailyFields(const TRecord& r, int type, bool pharmacy) {
  std::string out;
  const std::string sales = Money(SalesOf(r));
  const std::string tax = Money(TaxOf(r));
  // Type 10 is the basic record: the counts, a fixed zero and a zero amount, then the sales of
  // each rate.
  if (type == 10) {
    out += fmt::format("{};{};0;0.00/", r.receipts, r.cancelled);
    for (auto v : r.sales) {
      out += Money(v) + "/";
    }
    return out;
  }
  // Every other type starts with the counts, the report number, the total sales, the total tax and
  // the printouts since the previous report.
  out += fmt::format("{};{};0;{};{}/{}/{};", r.receipts, r.cancelled, r.counter, sales, tax,
                     r.printouts);
  // Type 20 adds the last receipt and printout numbers, one more field for pharmacies, the
  // per-rate sales and a zero amount for each rate.
  if (type == 20) {
    out += fmt::format("0;{};{};", r.lastReceipt, r.lastPrintout);
    if (pharmacy) {
      out += "0;";
    }
    out += "0.00/";
    for (auto v : r.sales) {
      out += Money(v) + "/";
    }
    for (int i = 0; i < kRateCount; ++i) {
      out += "0.00/";
    }
    return out + "0/";
  }
  // Type 32 is the shorter layout; 34, 37 and 39 add the extra "0;" and "0.00/" fields marked by
  // universal.
  const bool universal = type != 32;
  out += fmt::format("{};{};{};", r.ramResets, r.lastReceipt, r.lastPrintout);
  if (universal) {
    out += "0;";
  }
  out += "0.00/";
  if (universal) {
    out += "0.00/";
  }
  // The cumulative tax of every rate is written and also summed into one total, which comes before
  // the cumulative sales.
  std::int64_t taxSoFar = 0;
  for (int i = 0; i < kRateCount; ++i) {
    out += Money(r.sales[i]) + "/";
  }
  for (int i = 0; i < kRateCount; ++i) {
    out += Money(r.taxSoFar[i]) + "/";
    taxSoFar += r.taxSoFar[i];
  }
  out += Money(taxSoFar) + "/" + Money(r.salesSoFar) + "/";
  // Invoices: the emulator prints none apart from receipts.
  for (int i = 0; i < 2 * kRateCount + 2; ++i) {
    out += "0.00/";
  }
  out += "0;0;0.00/0.00/";
  out += RatesFields(r.rates);
  out += "PLN\r";
  if (universal) {
    out += "0;";
  }
  // The digest covers everything built so far, from the first count through "PLN\r" and the
  // universal field, and is ended by its own carriage return.
  out += Digest(out) + "\r";
  if (type == 37 || type == 39) {
    // Types 37 and 39 add the sales period: from the previous daily report's time, or this
    // report's own time when there was none, to this report's time.
    out += TimeFields(r.salesFrom.empty() ? r.time : r.salesFrom, ';');
    out += TimeFields(r.time, ';');
  }
  if (type == 39) {
    out += "0/0/0/0/0.00/";
  }
  return out;
}

// The record's type and fields in `format`.
std::pair<int, std::string> RecordFields(const TRecord& r, TFormat format, bool pharmacy) {
  // Basic and Macedonian share the short record types 11 and 12.
  const bool basic = format == TFormat::Basic || format == TFormat::Macedonian;
  switch (r.kind) {
    case TRecord::Kind::DailyReport: {
      // The daily report's type follows the format: Basic, Macedonian and Hex give 10, Extended
      // gives 20 and the electronic copy formats give 32, 34, 37 or 39.
      int type = 10;
      switch (format) {
        case TFormat::Extended:
          type = 20;
          break;
        case TFormat::ECopy32:
          type = 32;
          break;
        case TFormat::ECopy34:
          type = 34;
          break;
        case TFormat::ECopy37:
          type = 37;
          break;
        case TFormat::ECopy39:
          type = 39;
          break;
        default:
          break;
      }
      return {type, DailyFields(r, type, pharmacy)};
    }
    case TRecord::Kind::Rates: {
      // Rate records give the number of rates in use, the rate change counter and all rates.
      const int used =
          static_cast<int>(std::count_if(r.rates.begin(), r.rates.end(), [](const TTaxRate& t) {
            return t.kind != TTaxRate::Kind::Unused;
          }));
      return {basic ? 11 : 21, fmt::format("{};{};0;0/", used, r.counter) + RatesFields(r.rates)};
    }
    case TRecord::Kind::RamReset:
      // Formats 37 and 39 write a RAM reset as type 36 with fixed fields; the receipts field holds
      // the reset's reason.
      if (format == TFormat::ECopy37 || format == TFormat::ECopy39) {
        return {36, fmt::format("{};{};135;0;", r.receipts, r.counter)};
      }
      return {basic ? 12 : 22, fmt::format("{};{};", r.receipts, r.counter)};
    case TRecord::Kind::Service:
      // Service records are the time to the minute with '/' separators, followed by the reason
      // kept in counter.
      return {15, TimeFields(r.time, '/', 5) + fmt::format("{};0;", r.counter)};
    case TRecord::Kind::CurrencySetting:
    case TRecord::Kind::CurrencyChange: {
      std::string when;
      // The planned time "YY;MM;DD;HH;NN" is cut into five two-character fields, each ended by
      // '/', so "25;03;05;14;30" gives "25/03/05/14/30/"; the exchange rate follows with four
      // decimals.
      for (const auto& part : {0, 3, 6, 9, 12}) {
        when += r.when.substr(std::min<std::size_t>(r.when.size(), part), 2) + "/";
      }
      return {r.kind == TRecord::Kind::CurrencySetting ? 30 : 31,
              "0;0;0;" + r.currency + "\r" + when + FormatScaled(r.exchangeRate, 4, '.') + "/"};
    }
  }
  // A kind outside the switch gives type 0 with no fields.
  return {0, {}};
}

// The kind of a record in the raw readout.
int RawKind(const TRecord& r) {
  // The hex readout's own kind numbers; a service record's number depends on its reason, with
  // reasons 4 and 5 having their own.
  switch (r.kind) {
    case TRecord::Kind::DailyReport:
      return 1;
    case TRecord::Kind::RamReset:
      return 2;
    case TRecord::Kind::Rates:
      return 4;
    case TRecord::Kind::CurrencySetting:
      return 11;
    case TRecord::Kind::CurrencyChange:
      return 12;
    case TRecord::Kind::Service:
      return r.counter == 4 ? 27 : r.counter == 5 ? 18 : 29;
  }
  return 29;
}

// These names are the "kind" values of the state file and loading matches them back, so each must
// stay unique.
const char* KindName(TRecord::Kind kind) {
  switch (kind) {
    case TRecord::Kind::DailyReport:
      return "daily";
    case TRecord::Kind::Rates:
      return "rates";
    case TRecord::Kind::RamReset:
      return "ramReset";
    case TRecord::Kind::Service:
      return "service";
    case TRecord::Kind::CurrencySetting:
      return "currencySetting";
    case TRecord::Kind::CurrencyChange:
      return "currencyChange";
  }
  return "daily";
}

}  // namespace

// ---------------------------------------------------------------- writing records

bool TFiscalMemoryCommands::IsFiscalMemoryCode(const std::string& code) {
  // True for a code in either list; text that is not a number is never a fiscal memory code.
  const auto n = ToInt(code);
  return n &&
         (std::find(std::begin(kStartCodes), std::end(kStartCodes), *n) != std::end(kStartCodes) ||
          std::find(std::begin(kReadingCodes), std::end(kReadingCodes), *n) !=
              std::end(kReadingCodes));
}

bool TFiscalMemoryCommands::WritesFiscalMemory() const {
  // A non-fiscal printer, training mode or read-only mode writes nothing, and each Append function
  // then returns without a record.
  return state_.fiscal && !state_.training && !state_.readOnly;
}

TRecord& TFiscalMemoryCommands::NewFiscalRecord(TRecord::Kind kind) {
  auto& memory = state_.fiscalMemory;
  if (memory.size() >= kFiscalRecordsKept) {
    // The oldest go; a readout in progress keeps its place among the rest.
    memory.erase(memory.begin());
    // If the erased record was the next to read, next stays 0 and the readout goes on with the new
    // oldest.
    fiscalReadout_.next = fiscalReadout_.next > 0 ? fiscalReadout_.next - 1 : 0;
  }
  TRecord r;
  r.kind = kind;
  // Numbers stop at kMaxCounter, after which every new record repeats that number.
  r.number = state_.fiscalRecordNumber =
      std::min(state_.fiscalRecordNumber + 1, limits::kMaxCounter);
  r.time = DateText(true);
  // The returned reference points into the vector, so it holds only until the next record is
  // added.
  memory.push_back(r);
  return memory.back();
}

void TFiscalMemoryCommands::ApplyDueCurrencyChange() {
  if (!state_.currencyChangePending) {
    return;
  }
  // The newest currency setting gives the planned change; with none left in memory, the pending
  // flag is simply cleared.
  const auto setting =
      std::find_if(state_.fiscalMemory.rbegin(), state_.fiscalMemory.rend(),
                   [](const TRecord& r) { return r.kind == TRecord::Kind::CurrencySetting; });
  if (setting == state_.fiscalMemory.rend()) {
    state_.currencyChangePending = false;
    return;
  }
  const std::time_t t = PrinterTime();
  std::tm tm{};
  localtime_r(&t, &tm);
  // now has the same "YY;MM;DD;HH;NN" form as the stored time, for example "25;03;05;14;30".
  const std::string now = fmt::format("{:02};{:02};{:02};{:02};{:02}", tm.tm_year % 100,
                                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
  // Both texts are fixed-width: they compare as times do.
  if (now < setting->when) {
    return;
  }
  // The setting is copied before NewFiscalRecord, because adding a record can erase the oldest or
  // move the vector and leave setting pointing elsewhere.
  const TRecord planned = *setting;
  state_.currencyChangePending = false;
  TRecord& r = NewFiscalRecord(TRecord::Kind::CurrencyChange);
  r.currency = planned.currency;
  r.when = planned.when;
  r.exchangeRate = planned.exchangeRate;
  // Also when a readout, which changes nothing else, finds it due.
  MarkChanged();
}

void TFiscalMemoryCommands::AppendDailyFiscalRecord(const TPrinterState::TDailyRecord& report) {
  if (!WritesFiscalMemory()) {
    return;
  }
  // A due currency change is written first, so its record comes before this report's.
  ApplyDueCurrencyChange();
  std::string salesFrom;
  int printoutsBefore = 0;
  // The newest earlier daily report gives the start of the sales period and the printout number it
  // ended with; with none, the period start is empty and printouts count from 0.
  for (auto it = state_.fiscalMemory.rbegin(); it != state_.fiscalMemory.rend(); ++it) {
    if (it->kind == TRecord::Kind::DailyReport) {
      salesFrom = it->time;
      printoutsBefore = it->lastPrintout;
      break;
    }
  }
  TRecord& r = NewFiscalRecord(TRecord::Kind::DailyReport);
  r.counter = report.number;
  r.receipts = report.receipts;
  r.cancelled = report.cancelled;
  r.sales = report.totals;
  r.rates = report.rates;
  r.lastReceipt = state_.receiptNumber;
  // The report itself is the next printout.
  r.lastPrintout = std::min(state_.printoutNumber + 1, limits::kMaxCounter);
  // Example: the previous report ended at printout 120 and the current number is 134, so this
  // report is 135 and counts 15 printouts.
  r.printouts = std::max(0, r.lastPrintout - printoutsBefore);
  r.ramResets = state_.ramResets;
  r.salesFrom = salesFrom;
  // The running tax per rate and the running sales grow with every daily report and are copied
  // into this record, so each record carries the totals up to itself.
  for (int i = 0; i < kRateCount; ++i) {
    state_.fiscalTaxSoFar[i] += VatOf(report.totals[i], report.rates[i]);
    state_.fiscalSalesSoFar += report.totals[i];
  }
  r.taxSoFar = state_.fiscalTaxSoFar;
  r.salesSoFar = state_.fiscalSalesSoFar;
}

void TFiscalMemoryCommands::AppendRatesFiscalRecord() {
  if (!WritesFiscalMemory()) {
    return;
  }
  TRecord& r = NewFiscalRecord(TRecord::Kind::Rates);
  // counter holds the number of rate changes so far.
  r.counter = state_.rateChanges;
  r.rates = state_.rates;
}

void TFiscalMemoryCommands::AppendServiceFiscalRecord(int reason) {
  if (!WritesFiscalMemory()) {
    return;
  }
  // The reason is kept in counter, where RecordFields and RawKind read it.
  NewFiscalRecord(TRecord::Kind::Service).counter = reason;
}

void TFiscalMemoryCommands::AppendCurrencyFiscalRecord(const std::string& when,
                                                       const std::string& name, std::int64_t rate) {
  if (!WritesFiscalMemory()) {
    return;
  }
  TRecord& r = NewFiscalRecord(TRecord::Kind::CurrencySetting);
  r.currency = name;
  r.when = when;
  r.exchangeRate = rate;
  // The change record itself is written later by ApplyDueCurrencyChange, once the printer's time
  // reaches when.
  state_.currencyChangePending = true;
}

bool TFiscalMemoryCommands::ResetRam(int reason) {
  // Refused while a transaction is open; otherwise the daily totals and counts are cleared even
  // when the fiscal memory is not written.
  if (tx_.open) {
    return false;
  }
  state_.ramResets = std::min(state_.ramResets + 1, limits::kMaxCounter);
  state_.dailyTotals = {};
  state_.dailyReceipts = 0;
  state_.dailyCancelled = 0;
  if (WritesFiscalMemory()) {
    TRecord& r = NewFiscalRecord(TRecord::Kind::RamReset);
    r.counter = state_.ramResets;
    // The reason goes in the receipts field, which the state file writes as "reason".
    r.receipts = reason;
  }
  MarkChanged();
  return true;
}

// ---------------------------------------------------------------- the readout

TModelCore::TResult TFiscalMemoryCommands::FiscalMemoryReadout(const TCommand& c) {
  const int code = Param(c.params, 0);
  const auto& memory = state_.fiscalMemory;
  // A due currency change is applied before anything else, so even a readout can add a record.
  ApplyDueCurrencyChange();
  if (std::find(std::begin(kStartCodes), std::end(kStartCodes), code) != std::end(kStartCodes)) {
    fiscalReadout_ = {};
    // Codes 26 and 62 up need the record number in the command text and no other parameter. The
    // readout starts at the first record with at least that number, or past the end when there is
    // none.
    const bool byNumber = code == 26 || code >= 62;
    std::size_t first = 0;
    if (byNumber) {
      if (c.params.size() != 1) {
        return {err::kParameterCount, {}};
      }
      const auto number = ToInt(detail::TFields(c.rest).Value().value_or(""));
      if (!number) {
        return {err::kParameter, {}};
      }
      while (first < memory.size() && memory[first].number < *number) {
        ++first;
      }
    } else {
      if (c.params.size() != 7) {
        return {err::kParameterCount, {}};
      }
      // A date start needs the code and six parameters: two-digit year, month, day, hour, minute
      // and second, each in range, else kDate.
      int v[6];
      for (int i = 0; i < 6; ++i) {
        v[i] = Param(c.params, static_cast<std::size_t>(i) + 1);
      }
      if (v[0] < 0 || v[0] > 99 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] < 0 ||
          v[3] > 23 || v[4] < 0 || v[4] > 59 || v[5] < 0 || v[5] > 59) {
        return {err::kDate, {}};
      }
      // Example: 25, 3, 5, 14, 30, 0 gives "2025-03-05 14:30:00", and the readout starts at the
      // first record at or after it.
      const std::string from = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", 2000 + v[0], v[1],
                                           v[2], v[3], v[4], v[5]);
      while (first < memory.size() && memory[first].time < from) {
        ++first;
      }
    }
    fiscalReadout_.active = true;
    fiscalReadout_.startCode = code;
    fiscalReadout_.next = first;
    return {};  // the start is not answered
  }
  if (c.params.size() != 1) {
    return {err::kParameterCount, {}};
  }
  // Codes 40, 28 and 37 force their format; any other reading code uses the format of the start.
  TFormat format = code == 40   ? TFormat::Hex
                   : code == 28 ? TFormat::Macedonian
                   : code == 37 ? TFormat::Extended
                                : FormatOfStart(fiscalReadout_.startCode);
  // The "fiscal.category" setting marks the answers: "2" is pharmacy and "3" ticket, and any other
  // value or none is neither.
  const auto category = state_.settings.find("fiscal.category");
  const std::string kind = category == state_.settings.end() ? "0" : category->second;
  const bool pharmacy = kind == "2";
  const bool ticket = kind == "3";
  const std::string marks = fmt::format(";{};{}#X", pharmacy ? 1 : 0, ticket ? 1 : 0);
  if (!fiscalReadout_.active || fiscalReadout_.next >= memory.size()) {
    // The end record, and the readout is over.
    const int number = memory.empty() ? 1 : std::min(memory.back().number + 1, limits::kMaxCounter);
    fiscalReadout_ = {};
    if (format == TFormat::Hex) {
      return {0, AnswerPacket(fmt::format("40#X{}/0/0/\r", number), true)};
    }
    return {0, AnswerPacket("25" + marks + TimeFields(DateText(true), ';'), true)};
  }
  // next advances as the record is taken, so each read both answers and moves on.
  const TRecord& r = memory[fiscalReadout_.next++];
  if (format == TFormat::Hex) {
    // The raw form is the basic layout's fields as hex, after the record number, the raw kind and
    // the byte length.
    const std::string data = RecordFields(r, TFormat::Basic, pharmacy).second;
    return {0, AnswerPacket(fmt::format("40#X{}/{}/{}/{}\r", r.number, RawKind(r), data.size(),
                                        protocol::BytesToHex(data)),
                            true)};
  }
  const auto [type, fields] = RecordFields(r, format, pharmacy);
  // Other formats answer the record type, the category marks, the record's time fields and its
  // fields.
  return {0, AnswerPacket(std::to_string(type) + marks + TimeFields(r.time, ';') + fields, true)};
}

// ---------------------------------------------------------------- the state file

std::string TFiscalMemoryCommands::FiscalMemoryStateJson(const TFiscalMemoryState& s) {
  using json = nlohmann::json;
  // Currency names are written as byte arrays, because dump throws on bytes that are not valid
  // UTF-8.
  auto bytes = [](const std::string& text) {
    json a = json::array();
    for (unsigned char ch : text) {
      a.push_back(ch);
    }
    return a;
  };
  // Percent rates are written as hundredths, exempt as -1 and unused as -2.
  auto rates = [](const std::array<TTaxRate, kRateCount>& rs) {
    json a = json::array();
    for (const auto& rate : rs) {
      a.push_back(rate.kind == TTaxRate::Kind::Percent  ? rate.hundredths
                  : rate.kind == TTaxRate::Kind::Exempt ? -1
                                                        : -2);
    }
    return a;
  };
  json records = json::array();
  for (const auto& r : s.fiscalMemory) {
    json o = {
        {"kind", KindName(r.kind)}, {"number", r.number}, {"time", r.time}, {"counter", r.counter}};
    // Only the fields a kind uses are written, and loading gives missing ones their defaults.
    if (r.kind == TRecord::Kind::DailyReport) {
      o["receipts"] = r.receipts;
      o["cancelled"] = r.cancelled;
      o["printouts"] = r.printouts;
      o["lastReceipt"] = r.lastReceipt;
      o["lastPrintout"] = r.lastPrintout;
      o["ramResets"] = r.ramResets;
      o["sales"] = r.sales;
      o["taxSoFar"] = r.taxSoFar;
      o["salesSoFar"] = r.salesSoFar;
      o["salesFrom"] = r.salesFrom;
    }
    if (r.kind == TRecord::Kind::DailyReport || r.kind == TRecord::Kind::Rates) {
      o["rates"] = rates(r.rates);
    }
    if (r.kind == TRecord::Kind::RamReset) {
      o["reason"] = r.receipts;
    }
    if (r.kind == TRecord::Kind::CurrencySetting || r.kind == TRecord::Kind::CurrencyChange) {
      o["currency"] = bytes(r.currency);
      o["when"] = r.when;
      o["exchangeRate"] = r.exchangeRate;
    }
    records.push_back(o);
  }
  json j;
  j["records"] = records;
  j["lastNumber"] = s.fiscalRecordNumber;
  j["taxSoFar"] = s.fiscalTaxSoFar;
  j["salesSoFar"] = s.fiscalSalesSoFar;
  j["currencyChangePending"] = s.currencyChangePending;
  return j.dump();
}

void TFiscalMemoryCommands::LoadFiscalMemoryStateJson(const std::string& text,
                                                      TFiscalMemoryState& s) {
  using json = nlohmann::json;
  // Malformed JSON throws the library's parse error rather than std::runtime_error.
  const json j = json::parse(text);
  if (!j.is_object()) {
    throw std::runtime_error("fiscalMemory: oczekiwano obiektu");
  }
  auto bad = [](const std::string& what) {
    throw std::runtime_error("fiscalMemory: nieprawidłowe pole " + what);
  };
  // The largest amount in grosze in either direction; amounts beyond it are refused.
  constexpr std::int64_t kMaxAmount = 999'999'999'999'99;
  // A missing key gives low, or 0 when low is negative, so a missing "number" is 1 and a missing
  // "salesSoFar" is 0; a value that is present must be an integer within range.
  auto integer = [&bad](const json& o, const char* key, std::int64_t low,
                        std::int64_t high) -> std::int64_t {
    if (!o.contains(key)) {
      return low < 0 ? 0 : low;
    }
    const json& v = o.at(key);
    if (!v.is_number_integer()) {
      bad(key);
    }
    const auto n = v.get<std::int64_t>();
    if (n < low || n > high) {
      bad(key);
    }
    return n;
  };
  // Returns the string as stored, or empty when it is missing; a string longer than limit throws.
  auto text64 = [&bad](const json& o, const char* key, std::size_t limit) -> std::string {
    if (!o.contains(key)) {
      return {};
    }
    const json& v = o.at(key);
    if (!v.is_string() || v.get<std::string>().size() > limit) {
      bad(key);
    }
    return v.get<std::string>();
  };
  // A missing key leaves out as it was; a present one must hold exactly one integer amount per
  // rate, within kMaxAmount.
  auto amounts = [&bad](const json& o, const char* key, std::array<std::int64_t, kRateCount>& out) {
    if (!o.contains(key)) {
      return;
    }
    const json& a = o.at(key);
    if (!a.is_array() || a.size() != out.size()) {
      bad(key);
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (!a[i].is_number_integer() || a[i].get<std::int64_t>() < -kMaxAmount ||
          a[i].get<std::int64_t>() > kMaxAmount) {
        bad(key);
      }
      out[i] = a[i].get<std::int64_t>();
    }
  };
  // Everything loads into a copy that is moved into s only at the end, so a throw leaves s
  // untouched; a missing taxSoFar or pending flag keeps its current value.
  TFiscalMemoryState t = s;
  t.fiscalMemory.clear();
  const json records = j.contains("records") ? j.at("records") : json::array();
  if (!records.is_array() || records.size() > kFiscalRecordsKept) {
    bad("records");
  }
  static const TRecord::Kind kKinds[] = {
      TRecord::Kind::DailyReport, TRecord::Kind::Rates,           TRecord::Kind::RamReset,
      TRecord::Kind::Service,     TRecord::Kind::CurrencySetting, TRecord::Kind::CurrencyChange};
  for (const json& o : records) {
    if (!o.is_object()) {
      bad("records");
    }
    TRecord r;
    const std::string kind = text64(o, "kind", 32);
    const auto k = std::find_if(std::begin(kKinds), std::end(kKinds),
                                [&kind](TRecord::Kind x) { return kind == KindName(x); });
    if (k == std::end(kKinds)) {
      bad("kind");
    }
    r.kind = *k;
    r.number = static_cast<int>(integer(o, "number", 1, limits::kMaxCounter));
    r.time = text64(o, "time", 19);
    // The time must be exactly 19 characters.
    if (r.time.size() != 19) {
      bad("time");
    }
    r.counter = static_cast<int>(integer(o, "counter", 0, limits::kMaxCounter));
    r.receipts = static_cast<int>(integer(o, "receipts", 0, limits::kMaxCounter));
    // A "reason" key overrides receipts, since the saved RAM reset record keeps it there.
    if (o.contains("reason")) {
      r.receipts = static_cast<int>(integer(o, "reason", 0, 255));
    }
    r.cancelled = static_cast<int>(integer(o, "cancelled", 0, limits::kMaxCounter));
    r.printouts = static_cast<int>(integer(o, "printouts", 0, limits::kMaxCounter));
    r.lastReceipt = static_cast<int>(integer(o, "lastReceipt", 0, limits::kMaxCounter));
    r.lastPrintout = static_cast<int>(integer(o, "lastPrintout", 0, limits::kMaxCounter));
    r.ramResets = static_cast<int>(integer(o, "ramResets", 0, limits::kMaxCounter));
    amounts(o, "sales", r.sales);
    amounts(o, "taxSoFar", r.taxSoFar);
    r.salesSoFar = integer(o, "salesSoFar", -kMaxAmount, kMaxAmount);
    r.salesFrom = text64(o, "salesFrom", 19);
    if (o.contains("rates")) {
      const json& a = o.at("rates");
      if (!a.is_array() || a.size() != r.rates.size()) {
        bad("rates");
      }
      for (std::size_t i = 0; i < r.rates.size(); ++i) {
        // Each rate runs from -2 to 9999: -1 is exempt, -2 unused and any other value percent
        // hundredths.
        if (!a[i].is_number_integer() || a[i].get<int>() < -2 || a[i].get<int>() > 9999) {
          bad("rates");
        }
        const int v = a[i].get<int>();
        r.rates[i] = v == -1   ? TTaxRate{TTaxRate::Kind::Exempt, 0}
                     : v == -2 ? TTaxRate{}
                               : TTaxRate{TTaxRate::Kind::Percent, v};
      }
    }
    if (o.contains("currency")) {
      const json& a = o.at("currency");
      if (!a.is_array() || a.size() > 16) {
        bad("currency");
      }
      for (const auto& b : a) {
        // At most 16 currency bytes, each from 0x20 to 255.
        if (!b.is_number_integer() || b.get<int>() < 0x20 || b.get<int>() > 255) {
          bad("currency");
        }
        r.currency.push_back(static_cast<char>(b.get<int>()));
      }
    }
    r.when = text64(o, "when", 14);
    r.exchangeRate = integer(o, "exchangeRate", 0, kMaxAmount);
    t.fiscalMemory.push_back(r);
  }
  // The last number may not be below the newest record's, so new records keep counting up from it.
  t.fiscalRecordNumber = static_cast<int>(integer(j, "lastNumber", 0, limits::kMaxCounter));
  if (!t.fiscalMemory.empty() && t.fiscalRecordNumber < t.fiscalMemory.back().number) {
    bad("lastNumber");
  }
  amounts(j, "taxSoFar", t.fiscalTaxSoFar);
  t.fiscalSalesSoFar = integer(j, "salesSoFar", -kMaxAmount, kMaxAmount);
  if (j.contains("currencyChangePending")) {
    if (!j.at("currencyChangePending").is_boolean()) {
      bad("currencyChangePending");
    }
    t.currencyChangePending = j.at("currencyChangePending").get<bool>();
  }
  s = std::move(t);
}

// This family has no rows of its own: its readout answers "#s" (see StatusOrReport).
const std::span<const TModelCore::TCommandEntry> TFiscalMemoryCommands::kCommands{};

}  // namespace kestra::emulator
