// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the status, information and device control
// pages.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "emulator/amounts.h"
#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "protocol/code_page.h"
#include "protocol/online_codecs.h"
#include "rendering/image_writers.h"
#include "rendering/rasterizer.h"
#include "rendering/record_stream.h"

namespace kestra::emulator {

namespace {

// "2026-01-31" for the fiscal memory's "26;1;31".
std::string IsoDate(const std::string& yymmdd) {
  // Any field that is missing or not a number keeps its default from v, so a malformed record date
  // still formats as a full date instead of failing.
  int v[3] = {26, 1, 1};
  std::size_t start = 0;
  // Reads at most three ';'-separated fields (year, month, day). Text after a third semicolon is
  // ignored.
  for (int i = 0; i < 3; ++i) {
    const auto end = yymmdd.find(';', start);
    v[i] = ToInt(yymmdd.substr(start, end == std::string::npos ? std::string::npos : end - start))
               .value_or(v[i]);
    // With no further semicolon, the fields not yet read keep their defaults.
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  // The two-digit year gets 2000 added and is padded to four digits; month and day are padded to
  // two.
  return fmt::format("{:04}-{:02}-{:02}", 2000 + v[0], v[1], v[2]);
}

// Standard base64 with the '=' padding stripped and '+' and '/' swapped for '-' and '_'. EDocument
// builds the three dot-separated parts of its JWS text this way.
std::string Base64Url(const std::string& bytes) {
  std::string t = protocol::Base64Encode(bytes);
  while (!t.empty() && t.back() == '=')
    t.pop_back();
  for (char& ch : t) {
    if (ch == '+')
      ch = '-';
    else if (ch == '/')
      ch = '_';
  }
  return t;
}

// How long an opened drawer stays open before the cashier shuts it, in seconds.
constexpr std::int64_t kDrawerOpenSeconds = 5;
// Lines of the device's own transmission log kept.
constexpr std::size_t kTransmissionLogLines = 200;
// The paper a printed line takes, in millimetres.
constexpr std::int64_t kLineMm = 4;
// "Nothing yet" answers before an e-document's first piece: it is being made.
constexpr int kEDocumentWaits = 2;

}  // namespace

// Codes 101/102, 210 and the fiscal memory codes lead to reports only when markersU is false.
// Every other code, and every call with markersU set, falls through to CashStatus.
TModelCore::TResult TDeviceCommands::StatusOrReport(const TCommand& c, bool markersU) {
  const std::string first = c.params.empty() ? "" : c.params.front();
  if (!markersU && (first == "101" || first == "102"))
    return LastDailyReport(first);
  if (!markersU && first == "210")
    return ProtectedMemoryState();
  if (!markersU && TFiscalMemoryCommands::IsFiscalMemoryCode(first))
    return FiscalMemoryReadout(c);
  return CashStatus(c, markersU);
}

// ApplyDuePreparedRates runs first, so the rates written into the body below are read after it.
TModelCore::TResult TModelCore::CashStatus(const TCommand& c, bool markersU) {
  ApplyDuePreparedRates();
  // With no parameter the long form "1" is answered.
  std::string first = c.params.empty() ? "1" : c.params.front();
  // These three codes answer with counters instead of the status body.
  if (!markersU && (first == "24" || first == "50" || first == "51"))
    return CashCounters(first);
  // "22#s" and "23#s" answer in the checksummed form "2#X" (no Z totalizer).
  std::string answerParam = first == "22" || first == "23" ? "2" : (first.empty() ? "1" : first);
  // Flags and counters are ';'-separated up to the last record date. From there on the fields are
  // '/'-separated.
  std::string body = answerParam + "#X";
  body += std::to_string(state_.lastError) + ";";
  body += std::string(state_.fiscal ? "1" : "0") + ";";
  body += std::string(tx_.open ? "1" : "0") + ";";
  body += std::string(state_.lastTransactionOk ? "1" : "0") + ";";
  body += "0;";  // printer's own flags, not interpreted
  body += std::to_string(state_.ramResets) + ";";
  body += state_.lastRecordDate + "/";
  // One text per rate slot, kRateCount in all, written in the letter form when markersU is set.
  for (const auto& r : state_.rates)
    body += RateAnswerText(r, markersU) + "/";
  body += std::to_string(state_.dailyReceipts) + "/";
  for (auto total : state_.dailyTotals)
    body += FormatAmount(total) + "/";
  // Only the "2" form drops this field, so every other form carries the Z totalizer.
  if (answerParam != "2")
    body += "0.00/";  // totalizer Z
  body += FormatAmount(state_.cash) + "/";
  body += state_.uniqueNumber;
  // The short forms carry their checksum inside the body.
  bool checksum = answerParam != "1";
  return {0, AnswerPacket(body, checksum)};
}

// Every counter form is answered with a checksum. zeroTotals is true only when every rate's daily
// total is zero.
TModelCore::TResult TModelCore::CashCounters(const std::string& kind) {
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
    // Rate values are sent as zero when no transaction is open, so a closed receipt shows no
    // leftovers.
    for (auto v : current)
      body += FormatAmount(tx_.open ? v : 0) + "/";
  } else if (kind == "50") {
    // The printout number, the zero-totals flag and a fixed 0.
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
    // Every field, the last included, is closed by '/'.
    for (const auto& f : fields)
      body += f + "/";
  }
  return {0, AnswerPacket(body, true)};
}

// The version answer goes out without a checksum.
TModelCore::TResult TModelCore::Version(const TCommand&) {
  return {0, AnswerPacket("1#R" + state_.modelName + "/" + state_.softwareVersion, false)};
}

// Only the parameter value 1 is accepted; anything else, including a missing parameter, gives a
// parameter error.
TModelCore::TResult TModelCore::VersionHalvern(const TCommand& c) {
  if (Param(c.params, 0) != 1)
    return {err::kParameter, {}};
  return {0, AnswerPacket("1#V" + state_.softwareVersion + "/" + state_.softwareVersion +
                              " EMU/TERMICZNY 80 mm",
                          true)};
}

// The first parameter chooses a block of lines, each closed by CR. An unknown kind answers a
// parameter error with no packet.
TModelCore::TResult TModelCore::Info(const TCommand& c) {
  int kind = Param(c.params, 0);
  std::string body = std::to_string(kind) + "$I";
  auto line = [&body](const std::string& s) { body += s + "\r"; };
  const std::string reports = std::to_string(state_.dailyReports);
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
    case 10:
      line("2097152");
      line("32");
      line(state_.fiscal ? "1" : "0");
      line(state_.uniqueNumber);
      line(state_.nip);
      line("65536");
      line(reports);
      line("1830");
      line(reports);
      line("200");
      line(std::to_string(state_.ramResets));
      line("30");
      line("1");
      line("5");
      line("0");
      line("2026-01-01");
      line("");
      line("PLN");
      // Kind 10 is kind 1 with two dates added. The first date stays empty until at least one
      // daily report exists.
      if (kind == 10) {
        line(state_.dailyReports > 0 ? IsoDate(state_.lastRecordDate) : "");
        line(IsoDate(state_.lastRecordDate));
      }
      break;
    case 2:
      line("1");
      line("12000");
      line("7400");
      line("3100");
      break;
    case 3:
      line("1.0");
      line(std::to_string(kRollColumns));
      line("72");
      line("0");
      line("1");
      // Reads 1 while paper is present and 0 when it has run out.
      line(paperOut_ ? "0" : "1");
      break;
    case 4:
      // Reads 0 while the drawer counts as open (see DrawerOpen) and 1 when it is shut.
      line(DrawerOpen() ? "0" : "1");
      break;
    case 5:
      line("65536");
      line("1024");
      line("57344");
      line("896");
      // 64 per transaction entry, capped at 65536, so 10 entries answer 640.
      line(std::to_string(std::min<std::size_t>(TransactionEntries() * 64, 65536)));
      line(std::to_string(TransactionEntries()));
      break;
    case 6:
      line("0");
      break;
    case 7:
    case 8: {
      // Daily reports plus RAM resets plus one. With 3 reports and 1 reset the answer is 5.
      const std::string records = std::to_string(state_.dailyReports + state_.ramResets + 1);
      line(records);
      line("20000");
      if (kind == 7) {
        line(std::to_string(state_.receiptNumber));
        line("1000000");
        line("0");
        line("0");
        line("0");
        line("0");
        // The used fiscal memory grows by 256 per daily report.
        line(std::to_string(state_.dailyReports * 256));
        line("8388608");
        line("EMU-0001");
      } else {
        line("0");
        line("0");
        line("0");
        line("40");
        line(std::to_string(state_.dailyReports * 256));
        line("8388608");
        line("0");
      }
      break;
    }
    case 11:
      line(state_.fiscal ? "1" : "0");
      line("2026-01-01");
      line(state_.nip);
      line("EMU-0001");
      line("PM-" + state_.uniqueNumber);
      line("0");
      line("0");
      line("0");
      break;
    case 20:
      line("1");
      line("12000");
      line("7400");
      line("3100");
      line("2");
      line("2");
      line("87");
      break;
    case 21:
      line("1");
      break;
    case 50:
      line("RS232, USB, Ethernet");
      break;
    case 51:
      line(state_.uniqueNumber);
      // Uses the last eight characters of the unique number, or all of it if it is eight or
      // shorter. The default "EMU 00000001" gives "EMU00000001".
      line("EMU" + state_.uniqueNumber.substr(
                       state_.uniqueNumber.size() > 8 ? state_.uniqueNumber.size() - 8 : 0));
      // This text has no CR of its own, so it runs into the start of the next line.
      body += "0/";
      line("02:00:00:4B:45:53");
      line("https://cpd.example.pl");
      break;
    case 52:
      // The feature mask (the online services this emulator answers) and seven more words.
      line("4E14");
      for (int i = 0; i < 7; ++i)
        line("0");
      break;
    default:
      // Unknown kinds give a parameter error and no packet.
      return {err::kParameter, {}};
  }
  return {0, AnswerPacket(body, true)};
}

// Builds a 32-bit status word from the emulator's flags and answers it as eight uppercase hex
// digits. With the paper out and a transaction open, bits 2 and 23 give "00800004".
TModelCore::TResult TModelCore::ExtendedStatus() {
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
  // The periodic report bits are ORed in last and can overlap the bits set above.
  word |= PeriodicReportStatusBits();
  return {0, AnswerPacket(fmt::format("@s{};{};{};{:08X};", state_.lastError, state_.printoutNumber,
                                      state_.receiptNumber, word),
                          true)};
}

// --- Reports and receipts ------------------------------------------------------

TModelCore::TResult TDeviceCommands::LastDailyReport(const std::string& kind) {
  // "101#X" whatever the version: the second one carries the pharmacy invoice
  // fees as well.
  std::string body = "101#X" + state_.uniqueNumber + "\r" + IsoDate(state_.lastRecordDate) +
                     " 23:59\r" + std::to_string(state_.dailyReports) + "/";
  // Appends n zero amounts, each with its '/' separator.
  auto zeros = [&body](int n) {
    for (int i = 0; i < n; ++i)
      body += "0.00/";
  };
  // The per-rate totals come first, then their sum over all slots.
  for (auto total : state_.dailyTotals)
    body += FormatAmount(total) + "/";
  std::int64_t sum = 0;
  for (auto total : state_.dailyTotals)
    sum += total;
  body += FormatAmount(sum) + "/" + std::to_string(state_.dailyReceipts) + "/" +
          std::to_string(state_.printoutNumber) + "/" + std::to_string(state_.dailyCancelled) + "/";
  zeros(8);        // invoices by rate and their sum
  body += "0/0/";  // invoices, cancelled invoices
  zeros(8);        // pharmacy receipt fees
  // Only the "102" kind has these eight extra fields, so its body is longer than the "101" one
  // even though both start with "101#X".
  if (kind == "102")
    zeros(8);  // pharmacy invoice fees
  body += "0/0/" + std::to_string(state_.receiptNumber) + "/" +
          std::to_string(state_.printoutNumber) + "/0/0/0.00/";
  // The rates are written in the markersU form whatever the request was.
  for (const auto& r : state_.rates)
    body += RateAnswerText(r, true) + "/";
  // The currency, then two times on the last record's date.
  body += "PLN\r" + IsoDate(state_.lastRecordDate) + " 08:00\r" + IsoDate(state_.lastRecordDate) +
          " 20:00\r";
  return {0, AnswerPacket(body, true)};
}

// Free space starts at 8388608 and drops by 512 per printout, so 10 printouts answer 8383488. The
// second field is 1 once any daily report exists.
TModelCore::TResult TDeviceCommands::ProtectedMemoryState() {
  return {0, AnswerPacket(fmt::format("210#X1;PM-{}\r{};{};{};{};", state_.uniqueNumber,
                                      state_.printoutNumber, state_.dailyReports > 0 ? 1 : 0,
                                      8388608 - state_.printoutNumber * 512, 8388608),
                          true)};
}

// Copies the open transaction and the counters into lastReceipt_, which LastReceiptData answers
// from afterwards. The stored printout is one past the current printout counter.
void TDeviceCommands::RememberLastReceipt(int receiptState, std::int64_t total) {
  lastReceipt_.any = true;
  lastReceipt_.state = receiptState;
  lastReceipt_.number = state_.receiptNumber;
  lastReceipt_.printout = state_.printoutNumber + 1;
  lastReceipt_.date = DateText(true);
  lastReceipt_.total = total;
  lastReceipt_.tx = tx_;
}

// "<kind>;<index>?l": the last receipt's summary, lines, deposits, payments
// and payment transaction; an index past the end answers "?l" alone.
TModelCore::TResult TDeviceCommands::LastReceiptData(const TCommand& c) {
  // Needs exactly two parameters, kind and index.
  if (c.params.size() != 2)
    return {err::kParameterCount, {}};
  const int kind = Param(c.params, 0);
  const int index = Param(c.params, 1);
  if (kind < 0 || index < 0)
    return {err::kParameter, {}};
  // Every kind answers from the stored copy, not from the current tx_, so a receipt opened later
  // does not change these answers.
  const TTransaction& tx = lastReceipt_.tx;
  // The answer prefix repeats the kind, for example "3?l" for kind 3.
  const std::string k = std::to_string(kind) + "?l";
  // A bare "?l", without the kind, is the answer for an index past the end of a list.
  auto none = [] { return TResult{0, AnswerPacket("?l", true)}; };
  // index has already been checked to be non-negative, so the cast keeps its value.
  const auto i = static_cast<std::size_t>(index);
  switch (kind) {
    case 0:
    case 4:
    case 6:
    case 10: {
      // Before any receipt was stored, a fixed all-zero summary is answered.
      if (!lastReceipt_.any)
        return {0, AnswerPacket(k + "0/0/0/\r0/\r\r\r0/0/0/0.00/", true)};
      // Only declared payments of the cash form add up to the cash field.
      std::int64_t cash = 0;
      for (const auto& p : tx.declaredPayments)
        if (p.form == TPaymentForm::Cash)
          cash += p.amount;
      // The document type field is 2 for pharmacy, 3 for invoice and 0 for anything else.
      std::string b = k + std::to_string(lastReceipt_.state) + "/" +
                      (tx.kind == TTransaction::Kind::Pharmacy  ? "2"
                       : tx.kind == TTransaction::Kind::Invoice ? "3"
                                                                : "0") +
                      "/" + std::to_string(lastReceipt_.number) + "/" + lastReceipt_.date + "\r" +
                      std::to_string(lastReceipt_.printout) + "/\r\r" + "/" +
                      std::to_string(tx.lines.size()) + "/" + std::to_string(tx.deposits.size()) +
                      "/" + std::to_string(tx.declaredPayments.size()) + "/" +
                      FormatAmount(lastReceipt_.total) + "/";
      // Kind 10 is the only one with this extra amount.
      if (kind == 10)
        b += "0.00/";
      b += std::to_string(static_cast<int>(tx.discountKind)) + "/" +
           FormatAmount(tx.discountValue) + "/" + tx.discountName + "\r" +
           FormatAmount(lastReceipt_.total) + "/0/0.00/0.00/" + FormatAmount(lastReceipt_.total) +
           "/" + FormatAmount(cash) + "/";
      // Nine zero amounts for every kind. Kinds other than 0 add two more amounts and nine empty
      // CR lines instead of seven.
      for (int f = 0; f < 9; ++f)
        b += "0.00/";
      if (kind != 0)
        b += "0.00/0.00/";
      for (int f = 0; f < (kind != 0 ? 9 : 7); ++f)
        b += "\r";
      b += "0/0.00/0.00/";
      // Kinds 6 and 10 end with one more CR.
      if (kind == 6 || kind == 10)
        b += "\r";
      return {0, AnswerPacket(b, true)};
    }
    case 1:
    case 5:
    case 9: {
      // An index past the last line answers "?l" alone; the lines are numbered from 1 in the
      // answer.
      if (i >= tx.lines.size())
        return none();
      const TSaleLine& l = tx.lines[i];
      // The quantity is written with three decimals and followed directly by its unit.
      std::string b = k + std::to_string(index + 1) + "/" + l.name + "\r\r" +
                      FormatScaled(l.quantity, 3, '.') + l.unit + "\r" +
                      (l.depositLine ? std::string("P") : std::string(1, RateLetter(l.rate))) +
                      "/" + FormatAmount(l.price) + "/" + FormatAmount(l.gross) + "/";
      if (kind == 9)
        b += FormatAmount(l.payment) + "/" + l.prescription + "\r";
      // The adjustment code is 3 for a negative adjustment, 4 for a positive one and 0 for none.
      // The amount is sent without its sign and the line value is gross plus adjustment. A gross
      // of 1000 with an adjustment of -100 gives code 3, an amount of 100 and a value of 900.
      b += std::string(l.adjustment < 0   ? "3"
                       : l.adjustment > 0 ? "4"
                                          : "0") +
           "/0/" + FormatAmount(l.adjustment < 0 ? -l.adjustment : l.adjustment) + "/\r0/" +
           FormatAmount(l.gross + l.adjustment) + "/";
      // Kind 9 adds a code: -3 for a cancelled pharmacy line, -1 for another cancelled line, 2 for
      // a pharmacy line and 0 otherwise.
      if (kind == 9)
        b += "0/" + std::string(l.storno ? (l.pharmacy ? "-3" : "-1") : (l.pharmacy ? "2" : "0")) +
             "/";
      return {0, AnswerPacket(b, true)};
    }
    case 2: {
      if (i >= tx.deposits.size())
        return none();
      const TDeposit& d = tx.deposits[i];
      // The deposit's value is written twice; its quantity is passed on as stored text.
      return {0, AnswerPacket(k + std::to_string(index + 1) + "/" + d.number + "\r" + d.quantity +
                                  "\r" + FormatAmount(d.value) + "/" + FormatAmount(d.value) + "/",
                              true)};
    }
    case 3: {
      if (i >= tx.declaredPayments.size())
        return none();
      const TPayment& p = tx.declaredPayments[i];
      // The payment form goes out as its enum's number and its name is converted with ToPrinter.
      return {0, AnswerPacket(k + std::to_string(index + 1) + "/" +
                                  std::to_string(static_cast<int>(p.form)) + "/" +
                                  FormatAmount(p.amount) + "/" + ToPrinter(p.name) + "\r",
                              true)};
    }
    // Kind 7 answers five empty lines whatever the index.
    case 7:
      return {0, AnswerPacket(k + "\r\r\r\r\r", true)};
    // Kind 8 ignores the index and answers the cashback amount.
    case 8:
      return {0, AnswerPacket(k + FormatAmount(tx.cashback) + "\r", true)};
    default:
      return {err::kParameter, {}};
  }
}

// --- Events ------------------------------------------------------------------------

// The event records of the fiscal memory, made from what the printer did: its
// making, the start of the fiscal mode, every RAM reset and daily report,
// the header.
namespace {
struct TEvent {
  int kind;
  std::string date;
};
}  // namespace

// The event list is rebuilt on every call from the counters. Its order is the printer's making,
// the fiscal start if fiscal, up to 1000 RAM resets, the header if any, then up to 8000 daily
// reports dated with the last record date. Kinds 10 and 11 choose a range and answer its first
// event, and kind 12 answers the next one.
TModelCore::TResult TDeviceCommands::Events(const TCommand& c) {
  std::vector<TEvent> events = {{11, "2026-01-01"}};
  if (state_.fiscal)
    events.push_back({12, "2026-01-01"});
  for (int i = 0; i < std::min(state_.ramResets, 1000); ++i)
    events.push_back({5, "2026-01-01"});
  if (!state_.header.empty())
    events.push_back({19, "2026-01-01"});
  const std::string last = IsoDate(state_.lastRecordDate);
  for (int i = 0; i < std::min(state_.dailyReports, 8000); ++i)
    events.push_back({1, last});
  const int kind = Param(c.params, 0);
  TFields f(c.rest);
  // Kind 10 compares ISO dates as strings, which keeps date order because every part has a fixed
  // width. Kind 11 compares 1-based event numbers.
  if (kind == 10 || kind == 11) {
    const auto from = f.Value();
    const auto to = f.Value();
    if (!from || !to)
      return {err::kParameter, {}};
    int first = -1, end = -1;
    for (std::size_t n = 0; n < events.size(); ++n) {
      // A "from" that is not a number becomes 1 << 30 and a "to" that is not a number becomes -1,
      // so then no event matches.
      const bool in = kind == 11 ? ToInt(*from).value_or(1 << 30) <= static_cast<int>(n + 1) &&
                                       static_cast<int>(n + 1) <= ToInt(*to).value_or(-1)
                                 : *from <= events[n].date && events[n].date <= *to;
      if (in) {
        if (first < 0)
          first = static_cast<int>(n);
        end = static_cast<int>(n);
      }
    }
    // Keeps the first and last matching index. No match stores {-1, -1}, which the check below
    // answers as an empty list.
    eventRange_ = {first, first < 0 ? -1 : end};
  } else if (kind != 12) {
    return {err::kParameter, {}};
  }
  auto& [next, lastRecord] = eventRange_;
  // Past the end of the range the reading stops. The range is reset to {0, -1}, so further kind 12
  // calls also answer an empty "40#X" until a new range is chosen.
  if (next < 0 || next > lastRecord || next >= static_cast<int>(events.size())) {
    eventRange_ = {0, -1};
    return {0, AnswerPacket("40#X", true)};
  }
  // Example: kind 11 for numbers 2 to 3 stores {1, 2} and answers event 2. A following kind 12
  // answers event 3, and the next one answers an empty "40#X".
  const TEvent& e = events[static_cast<std::size_t>(next)];
  const std::string body = fmt::format("40#X{}/{}/{}/", next + 1, e.kind, e.date);
  ++next;
  return {0, AnswerPacket(body, true)};
}

// --- Small queries ---------------------------------------------------------------------

TModelCore::TResult TDeviceCommands::SalePossibility(const TCommand& c) {
  // Needs a non-empty article name and a rate symbol. A symbol that names no slot gives the rate
  // error rather than a parameter error.
  TFields f(c.rest);
  const auto name = f.Line();
  const auto rate = f.Value();
  if (!name || !rate || name->empty())
    return {err::kParameter, {}};
  const auto slot = detail::RateOfSymbol(*rate);
  if (!slot)
    return {err::kItemRate, {}};
  const TTaxRate& r = state_.rates[static_cast<std::size_t>(*slot)];
  // A rate not in use blocks the article.
  const std::string blocked = r.kind == TTaxRate::Kind::Unused ? "1" : "0";
  return {0, AnswerPacket("1$G" + blocked + "/" + RateAnswerText(r, true) + "/", true)};
}

// Answers an exchange rate for the currency named in the first field.
TModelCore::TResult TDeviceCommands::ExchangeRateQuery(const TCommand& c) {
  TFields f(c.rest);
  const auto currency = f.Line();
  if (!currency)
    return {err::kParameter, {}};
  // The rate programmed with "&c" for its currency; other currencies from a
  // table of plausible rates.
  const auto programmed = state_.settings.find("exchange.currency");
  // The programmed rate wins only when the currency matches the programmed one exactly.
  if (programmed != state_.settings.end() && programmed->second == *currency)
    return {0, AnswerPacket("1#M" + state_.settings["exchange.rate"] + "/", true)};
  static const std::map<std::string, std::string> kRates = {
      {"EUR", "4.3000"}, {"USD", "3.9500"}, {"GBP", "5.0500"}, {"PLN", "1.0000"}};
  // A currency missing from the table answers 0.0000 rather than an error.
  const auto it = kRates.find(*currency);
  return {0, AnswerPacket("1#M" + (it == kRates.end() ? std::string("0.0000") : it->second) + "/",
                          true)};
}

// Reports eftState_ and eftAmount_ as EftPayment left them. The authorization code is filled in
// only in state 2.
TModelCore::TResult TDeviceCommands::EftAuthorization(const TCommand&) {
  return {0, AnswerPacket(fmt::format("1#A{}/0/EMU-TERM-01/{}/{}/", eftState_, eftAmount_,
                                      eftState_ == 2 ? "A1B2C3" : ""),
                          true)};
}

// Counts paper incrementally: each document on roll_ whose number is above paperCountedUpTo adds 4
// mm per line once. A 12-line receipt adds 48 mm. Documents are taken in roll order, so one whose
// number is not above the highest counted so far is skipped.
std::int64_t TDeviceCommands::PrintedPaperMm() {
  for (const auto& doc : roll_) {
    if (doc.number > state_.paperCountedUpTo) {
      state_.paperMm += static_cast<std::int64_t>(doc.lines.size()) * kLineMm;
      state_.paperCountedUpTo = doc.number;
    }
  }
  return state_.paperMm;
}

// Action 1 reads the counter. Action 2 counts first, then zeroes it and answers 0.
TModelCore::TResult TDeviceCommands::PrintedPaper(const TCommand& c) {
  const auto action = TFields(c.rest).Value();
  if (!action || (*action != "1" && *action != "2"))
    return {err::kParameter, {}};
  const std::int64_t mm = PrintedPaperMm();
  // paperCountedUpTo is left as it is, so documents already counted are not added again after a
  // reset.
  if (*action == "2")
    state_.paperMm = 0;
  return {0, AnswerPacket(fmt::format("@p{}/", *action == "2" ? 0 : mm), true)};
}

// The drawer counts as open for kDrawerOpenSeconds after drawerOpenedAt: opened at t, it reads
// open at t+4 and shut at t+5. A zero time means never opened, and a clock set back before the
// opening reads shut.
bool TDeviceCommands::DrawerOpen() const {
  const std::int64_t now = static_cast<std::int64_t>(PrinterTime());
  return state_.drawerOpenedAt != 0 && now - state_.drawerOpenedAt < kDrawerOpenSeconds &&
         now >= state_.drawerOpenedAt;
}

// Action 1 answers the opening count, action 2 zeroes it with an empty answer, and a missing or
// other action gives a parameter error.
TModelCore::TResult TDeviceCommands::DrawerCounter(const TCommand& c) {
  const auto action = TFields(c.rest).Value();
  if (action == "1")
    return {0, AnswerPacket(fmt::format("@dc{}/", state_.drawerOpenings), true)};
  if (action == "2") {
    state_.drawerOpenings = 0;
    return {};
  }
  return {err::kParameter, {}};
}

// Only kinds 0 and 1 are accepted, and each answers a fixed line.
TModelCore::TResult TDeviceCommands::ConnectedDisplays(const TCommand& c) {
  const int kind = Param(c.params, 0);
  if (kind != 0 && kind != 1)
    return {err::kParameter, {}};
  // The customer display is built in; the operator's is the one rows of "$d" go to.
  return {0, AnswerPacket(kind == 0 ? "0?D1/0/0/0/" : "1?D1/0/0/0/", true)};
}

// The short ID depends only on the length of the unique number. A 12-character number gives 12 *
// 7919 = 95028, so the answer is "EMU95028".
TModelCore::TResult TDeviceCommands::DeviceId(bool shortId) {
  const std::string id = shortId
                             ? "EMU" + std::to_string(state_.uniqueNumber.size() * 7919 % 100000)
                             : "HALVERN-EMU-" + state_.uniqueNumber;
  return {0, AnswerPacket((shortId ? "?ShortID" : "?DevID") + id + "\r", true)};
}

// Kind 0 restarts at the first interface and kind 1 goes on from networkCursor_. Once both fixed
// entries have been read, a bare "$if" is answered until kind 0 starts over.
TModelCore::TResult TDeviceCommands::NetworkInterfaces(const TCommand& c) {
  static const char* const kInterfaces[] = {
      "eth0/02:00:00:4B:45:53/192.168.1.100/255.255.255.0/"
      "192.168.1.1/1/",
      "wlan0/02:00:00:4B:45:54/0.0.0.0/0.0.0.0/0.0.0.0/1/"};
  const int kind = Param(c.params, 0);
  if (kind == 0)
    networkCursor_ = 0;
  else if (kind != 1)
    return {err::kParameter, {}};
  if (networkCursor_ >= static_cast<int>(std::size(kInterfaces)))
    return {0, AnswerPacket("$if", true)};
  return {0, AnswerPacket(std::string("$if") + kInterfaces[networkCursor_++], true)};
}

// Fixed answers for interface codes 0, 2 and 4; any other code is a parameter error.
TModelCore::TResult TDeviceCommands::NetworkInterfaceState(const TCommand& c) {
  switch (Param(c.params, 0)) {
    case 0:
      return {0, AnswerPacket("$ifieth0/1/1/192.168.1.100/100/\r", true)};
    case 2:
      return {0, AnswerPacket("$ifiwlan0/0/0/0.0.0.0/0/\r", true)};
    case 4:
      return {0, AnswerPacket("$ifippp0/0/0/0.0.0.0/0/\r", true)};
    default:
      return {err::kParameter, {}};
  }
}

TModelCore::TResult TDeviceCommands::Dns(const TCommand&) {
  return {0, AnswerPacket("$dns192.168.1.1/8.8.8.8/", true)};
}

// An id of zero, a negative id or one that is not a number lists all four processes. 1 to 4 lists
// only that one, and a larger id answers "@PROC" alone.
TModelCore::TResult TDeviceCommands::ProcessState(const TCommand& c) {
  const auto id = TFields(c.rest).Value();
  if (!id)
    return {err::kParameter, {}};
  static const std::pair<const char*, const char*> kProcesses[] = {{"fiskalny", "aktywny"},
                                                                   {"e-paragon", "aktywny"},
                                                                   {"HalvernAPI", "aktywny"},
                                                                   {"EFT", "oczekuje"}};
  std::string body = "@PROC";
  const int n = ToInt(*id).value_or(-1);
  for (int i = 0; i < static_cast<int>(std::size(kProcesses)); ++i) {
    if (n <= 0 || n == i + 1)
      body += std::string(kProcesses[i].first) + "/" + kProcesses[i].second + "/";
  }
  return {0, AnswerPacket(body, true)};
}

// A test number of zero or less answers a bare "#T". These answers go out without a checksum.
TModelCore::TResult TDeviceCommands::SelfTest(const TCommand& c) {
  const int test = Param(c.params, 0);
  if (test <= 0)
    return {0, AnswerPacket("#T", false)};
  // The printing mechanism fails its test with the paper out or a mechanism error.
  const bool failed = test == 4 && (paperOut_ || mechanismError_);
  return {0, AnswerPacket(failed ? "#T0" : "#T1", false)};
}

// Accepts 0 to 255 lines and at most two parameters. Each line adds 4 mm directly to paperMm, so
// 10 lines add 40 mm. This amount does not pass through roll_.
TModelCore::TResult TDeviceCommands::PaperFeed(const TCommand& c) {
  const int lines = Param(c.params, 0);
  if (c.params.empty() || lines < 0 || lines > 255 || c.params.size() > 2)
    return {err::kParameter, {}};
  if (paperOut_)
    return {err::kPaperOut, {}};
  state_.paperMm += lines * kLineMm;
  return {};
}

// Refused while a transaction is open; otherwise it succeeds with an empty answer and changes
// nothing.
TModelCore::TResult TDeviceCommands::EnterMenu(const TCommand&) {
  return tx_.open ? TResult{err::kInTransaction, {}} : TResult{};
}

// Refused while a transaction is open. Otherwise the restart counter rises, held at
// limits::kMaxCounter, and the display text is cleared.
TModelCore::TResult TDeviceCommands::Restart(const TCommand&) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  state_.restarts = std::min(state_.restarts + 1, limits::kMaxCounter);
  displayText_ = {};
  return {};
}

// The function-try-block keeps any exception, such as a failed allocation, inside the log.
void TDeviceCommands::LogTransmission(const ByteString& body) try {
  // Any body holding "?m" anywhere is left out, not only one that starts with it.
  if (body.rfind("?m", 0) == 0 || body.find("?m") != std::string::npos)
    return;  // reading the log is not logged
  std::string line = "-> ";
  // The certificate and its password never go to the log.
  const auto secret = body.find("@NASCP");
  const std::string shown =
      secret == std::string::npos
          ? body
          : body.substr(0, secret + 6) + fmt::format("<{} bajtów>", body.size() - secret - 6);
  // At most 200 characters are kept, and each control character below 0x20 becomes '.'.
  for (char ch : shown.substr(0, 200))
    line += static_cast<unsigned char>(ch) < 0x20 ? '.' : ch;
  transmissionLog_.push_back(DateText(true) + " " + line);
  // Keeps the newest kTransmissionLogLines lines by dropping the oldest one.
  if (transmissionLog_.size() > kTransmissionLogLines)
    transmissionLog_.erase(transmissionLog_.begin());
} catch (const std::exception&) {
  // A log line is not worth a command: the command itself still runs.
}

// Answers the log from line index 'from'. A negative or non-numeric start means 0, and a start
// past the end answers "?m" alone. Each line ends with CR LF.
TModelCore::TResult TDeviceCommands::DeviceLog(const TCommand& c) {
  const int from = std::max(0, ToInt(TFields(c.rest).Value().value_or("0")).value_or(0));
  std::string body = "?m";
  for (std::size_t i = static_cast<std::size_t>(from); i < transmissionLog_.size(); ++i)
    body += transmissionLog_[i] + "\r\n";
  return {0, AnswerPacket(body, true)};
}

// --- E-receipts and e-documents --------------------------------------------------------

TModelCore::TResult TDeviceCommands::EReceiptState(const TCommand&) {
  // Sent (bit 0) and printed (bit 1) when the e-receipt service is set up.
  const bool service = state_.onlineSettings.count("@EPAR") > 0;
  // 0 until a receipt has been stored. After that, 3 (bits 0 and 1) with the "@EPAR" service
  // programmed, otherwise 6 (bits 1 and 2).
  const int mask = lastReceipt_.any ? (service ? 3 : 6) : 0;
  return {0, AnswerPacket(fmt::format("?e{}/{}/", mask, lastReceipt_.printout), true)};
}

// Request 0 starts reading a printout in pieces, request 1 fetches the next piece and request 2
// repeats the last answer. The key built from number kind, number and contents ties requests 1 and
// 2 to the read that request 0 started.
TModelCore::TResult TDeviceCommands::EDocument(const TCommand& c) {
  TFields f(c.rest);
  const auto request = f.Value();
  const auto numberKind = f.Value();
  const auto number = f.Value();
  const auto contents = f.Value();
  // Every answer built here is also kept in edocument_.last, which request 2 sends again.
  auto answer = [this](int status, int kind, const std::string& data, std::size_t offset) {
    edocument_.last = AnswerPacket(fmt::format("!e{}/{}/{}/{}/{}/{}/", status, edocument_.next,
                                               kind, edocument_.total, offset, data.size()) +
                                       data + "\r",
                                   true);
    return TResult{0, edocument_.last};
  };
  // Any of the four fields missing answers status 4.
  if (!request || !numberKind || !number || !contents)
    return {0, AnswerPacket("!e4/0/0/0/0/0/\r", true)};
  const std::string key = *numberKind + "/" + *number + "/" + *contents;
  if (*request == "2") {
    // The last answer again (it may have been damaged on the line).
    if (!edocument_.last.empty() && edocument_.key == key)
      return {0, edocument_.last};
    return {0, AnswerPacket("!e4/0/0/0/0/0/\r", true)};
  }
  if (*request == "0") {
    // The piece size comes from the first parameter in KiB (1 to 32). Contents must be 0 to 4 and
    // the number kind 0 or 1.
    const int kb = Param(c.params, 0, -1);
    const int content = ToInt(*contents).value_or(-1);
    const auto wanted = ToInt(*number);
    if (kb < 1 || kb > 32 || content < 0 || content > 4 || !wanted ||
        (*numberKind != "0" && *numberKind != "1"))
      return {0, AnswerPacket("!e4/0/0/0/0/0/\r", true)};
    // The JPK ID of a printout is its printout number here.
    const TPrintedDocument* doc = nullptr;
    // The last matching document on the roll wins, and daily reports never match.
    for (const auto& d : roll_)
      if (d.number == *wanted && d.kind != TDocumentKind::DailyReport)
        doc = &d;
    // Status 2 means no printout with that number was found.
    if (!doc)
      return {0, AnswerPacket("!e2/0/0/0/0/0/\r", true)};
    // Starting a read drops any read still in progress.
    edocument_ = TEDocumentRead{};
    edocument_.active = true;
    edocument_.key = key;
    edocument_.waits = kEDocumentWaits;
    // With kb 2 the pieces are 2048 bytes, so a 5000-byte text becomes pieces of 2048, 2048 and
    // 904 bytes.
    const std::size_t piece = static_cast<std::size_t>(kb) * 1024;
    auto cut = [&](int kind, const std::string& text) {
      for (std::size_t at = 0; at < text.size(); at += piece)
        edocument_.pieces.emplace_back(kind, text.substr(at, piece));
    };
    // Contents 0, 3 and 4 include the JWS text as pieces of kind 0.
    if (content == 0 || content == 3 || content == 4) {
      nlohmann::json lines = nlohmann::json::array();
      for (const auto& l : doc->lines)
        if (l.kind == TPrintLine::Kind::Text)
          lines.push_back(Cp1250ToUtf8(l.text));
      const nlohmann::json payload = {{"jpkid", doc->number},
                                      {"numer_wydruku", doc->number},
                                      {"numer_unikatowy", state_.uniqueNumber},
                                      {"nip", state_.nip},
                                      {"linie", lines}};
      const std::string metadata =
          nlohmann::json{{"jpkid", doc->number}, {"compression", "DEFLATE"}}.dump();
      const std::string header =
          nlohmann::json{{"alg", "ES256"}, {"jpkmetadata", protocol::Base64Encode(metadata)}}
              .dump();
      // Three base64url parts joined by dots: the header, the DEFLATE-compressed JSON payload, and
      // a text made from the printout number in the third place.
      const std::string jws = Base64Url(header) + "." +
                              Base64Url(protocol::DeflateRaw(payload.dump())) + "." +
                              Base64Url("kestra-emu-" + std::to_string(doc->number));
      cut(0, jws);
    }
    // Every contents value except 0 adds the rendered page as base64 PNG pieces of kind 1.
    // Contents 2 and 4 render it without its QR code lines.
    if (content != 0) {
      TPrintedDocument shown = *doc;
      if (content == 2 || content == 4) {
        std::erase_if(shown.lines,
                      [](const TPrintLine& l) { return l.kind == TPrintLine::Kind::QRCode; });
      }
      const auto canvas = RenderDocument(shown);
      const auto png = rendering::EncodePng(canvas);
      cut(1, protocol::Base64Encode(
                 ByteString(reinterpret_cast<const char*>(png.data.get()), png.size)));
    }
    // The total counts the bytes of every piece, the base64 text included.
    for (const auto& [kind, data] : edocument_.pieces)
      edocument_.total += data.size();
  } else if (*request != "1" || !edocument_.active || edocument_.key != key) {
    return {0, AnswerPacket("!e4/0/0/0/0/0/\r", true)};
  }
  // The starting request and the first fetch after it each answer status 3 with no data, because
  // waits starts at kEDocumentWaits (two).
  if (edocument_.waits > 0) {
    --edocument_.waits;
    return answer(3, 0, "", 0);
  }
  // Reached only with nothing left to send; the read then ends with status 9.
  if (edocument_.next >= edocument_.pieces.size()) {
    edocument_.active = false;
    return {0, AnswerPacket("!e9/0/0/0/0/0/\r", true)};
  }
  // The offset is the sum of the sizes of all pieces sent before this one.
  std::size_t offset = 0;
  for (std::size_t i = 0; i < edocument_.next; ++i)
    offset += edocument_.pieces[i].second.size();
  const auto& [kind, data] = edocument_.pieces[edocument_.next++];
  const bool lastPiece = edocument_.next == edocument_.pieces.size();
  // Status 1 marks the last piece and 0 any piece before it. After the last piece the read is
  // inactive, so a further request 1 answers status 4.
  TResult r = answer(lastPiece ? 1 : 0, kind, data, offset);
  if (lastPiece)
    edocument_.active = false;
  return r;
}

// Only status 1 lists anything: the numbers of the receipts on the roll, at most the last 20 of
// them. Statuses 0 and 2 always answer a count of 0.
TModelCore::TResult TDeviceCommands::EDocumentDatabase(const TCommand& c) {
  const int status = Param(c.params, 0);
  if (status < 0 || status > 2)
    return {err::kParameter, {}};
  // Everything printed was sent at once: nothing waits and nothing was refused.
  std::string body = fmt::format("{}?EDB", status);
  if (status == 1) {
    std::vector<int> sent;
    for (const auto& d : roll_)
      if (d.kind == TDocumentKind::Receipt)
        sent.push_back(d.number);
    if (sent.size() > 20)
      sent.erase(sent.begin(), sent.end() - 20);
    body += std::to_string(sent.size()) + "/";
    for (int n : sent)
      body += std::to_string(n) + "/";
  } else {
    body += "0/";
  }
  return {0, AnswerPacket(body, true)};
}

// The id must be an integer; the answer is then always empty.
TModelCore::TResult TDeviceCommands::RemoveRejectedEDocument(const TCommand& c) {
  const auto id = TFields(c.rest).Value();
  if (!id || !ToInt(*id))
    return {err::kParameter, {}};
  return {};  // nothing is ever refused here: removing is always done
}

// --- Online services -------------------------------------------------------------------

namespace {
// What the settings read before anything was programmed.
const std::map<std::string, std::string> kDefaultSettings = {
    {"@EPAR", "1/0/1/2/1/"},
    {"1@EPAR", "https://e-paragon.example.pl\r\r"},
    {"2@EPAR", "5000/"},
    {"3@EPAR", "0/"},
    {"@EMF", "https://hub.example.pl\r65536/1/"},
    {"@EPNG", "0/6/5/"},
    {"0@NA", "1/1/0/"},
    {"1@NA", "kestra\r8443/\r"},
    {"0@EFT", "6000/\r0/192.168.1.50\r0/"},
    {"1@EFT", "4/0/"}};
// The longest text that programming a setting accepts.
constexpr std::size_t kMaxSettingsText = 1024;
}  // namespace

// The key is the parameters joined by ';', then '@', then the mnemonic without its first
// character. "?EPAR" with parameter 1 reads "1@EPAR", and "@EFT" with 0 programs "0@EFT". Only
// keys that have a default are accepted.
TModelCore::TResult TDeviceCommands::OnlineSettings(const TCommand& c, bool program) {
  std::string params;
  for (std::size_t i = 0; i < c.params.size(); ++i)
    params += (i ? ";" : "") + c.params[i];
  const std::string key = params + "@" + c.mnemonic.substr(1);
  if (!kDefaultSettings.count(key))
    return {err::kParameter, {}};
  if (program) {
    // Programming needs 1 to kMaxSettingsText characters of text.
    if (c.rest.size() > kMaxSettingsText || c.rest.empty())
      return {err::kParameter, {}};
    state_.onlineSettings[key] = c.rest;
    return {};
  }
  const auto it = state_.onlineSettings.find(key);
  // A read answers the key followed by the programmed text, or by the default when nothing was
  // programmed.
  return {0, AnswerPacket(
                 key + (it == state_.onlineSettings.end() ? kDefaultSettings.at(key) : it->second),
                 true)};
}

// The key is made once, from 32 bytes of std::random_device output encoded in base64. Every later
// call answers the same key, which OnlineApiCertificate uses as its AES-256 key.
TModelCore::TResult TDeviceCommands::OnlineApiKey(const TCommand&) {
  if (state_.onlineApiKey.empty()) {
    std::random_device random;
    std::string key(32, '\0');
    for (char& b : key)
      b = static_cast<char>(random() & 0xFF);
    state_.onlineApiKey = protocol::Base64Encode(key);
  }
  return {0, AnswerPacket("@NAAK" + state_.onlineApiKey + "\r", true)};
}

// Needs three lines, all base64: the PFX data, the encrypted password and the IV.
TModelCore::TResult TDeviceCommands::OnlineApiCertificate(const TCommand& c) {
  TFields f(c.rest);
  const auto pfx = f.Line();
  const auto password = f.Line();
  const auto iv = f.Line();
  if (!pfx || !password || !iv)
    return {err::kParameterCount, {}};
  const auto key = protocol::Base64Decode(state_.onlineApiKey);
  const auto pfxBytes = protocol::Base64Decode(*pfx);
  const auto cipher = protocol::Base64Decode(*password);
  const auto ivBytes = protocol::Base64Decode(*iv);
  // The key must decode to 32 bytes and the IV to 16. The PFX data must not be empty, and the
  // ciphertext must be a non-empty multiple of the 16-byte AES block.
  if (!key || key->size() != 32 || !pfxBytes || pfxBytes->empty() || !cipher || cipher->empty() ||
      cipher->size() % 16 != 0 || !ivBytes || ivBytes->size() != 16)
    return {err::kInvalidData, {}};
  // The password decrypts to its text and NULs to the end, at least one.
  const ByteString plain = protocol::Aes256CbcDecrypt(*key, *ivBytes, *cipher);
  // The plaintext must have a NUL, and everything after the first NUL must also be NUL. "abc"
  // followed by thirteen NULs passes; "abc" NUL "d" fails.
  const auto end = plain.find('\0');
  if (end == std::string::npos || plain.find_first_not_of('\0', end) != std::string::npos)
    return {err::kInvalidData, {}};
  // Only the certificate's size is kept, capped at 1 << 30 so it fits an int.
  state_.certificateSize = static_cast<int>(std::min<std::size_t>(pfxBytes->size(), 1u << 30));
  return {};
}

// Parameter 2 sets state 4 whatever the fields hold. Action 0 records the gross amount text and
// sets state 1. Action 1 moves from state 1 to state 2 and is refused in any other state.
TModelCore::TResult TDeviceCommands::EftPayment(const TCommand& c) {
  TFields f(c.rest);
  if (Param(c.params, 0, -1) == 2) {
    eftState_ = 4;
    return {};
  }
  const auto action = f.Value();
  if (action == "0") {
    // The second field is read only to get past it.
    f.Value();  // receipt number
    const auto gross = f.Value();
    if (!gross || gross->empty())
      return {err::kParameter, {}};
    eftAmount_ = *gross;
    eftState_ = 1;
    return {};
  }
  if (action == "1") {
    if (eftState_ != 1)
      return {err::kNotAllowedInState, {}};
    eftState_ = 2;
    return {};
  }
  return {err::kParameter, {}};
}

// Only kinds 1 and 2 are accepted. The authorization code and the masked card number are filled in
// only in state 2.
TModelCore::TResult TDeviceCommands::EftPaymentState(const TCommand& c) {
  const int kind = Param(c.params, 0);
  if (kind != 1 && kind != 2)
    return {err::kParameter, {}};
  return {0, AnswerPacket(fmt::format("{}$q{}/0/{}/0.00/{}/{}/", kind, eftState_, eftAmount_,
                                      eftState_ == 2 ? "A1B2C3" : "",
                                      eftState_ == 2 ? "**** **** **** 1234" : ""),
                          true)};
}

// This family's rows of the command table.
const TModelCore::TCommandEntry TDeviceCommands::kRows[] = {
    {"?l", [](TPrinterModel& p, const TCommand& c) { return p.LastReceiptData(c); }},
    {"$g", [](TPrinterModel& p, const TCommand& c) { return p.SalePossibility(c); }},
    {"#A", [](TPrinterModel& p, const TCommand& c) { return p.EftAuthorization(c); }},
    {"@p", [](TPrinterModel& p, const TCommand& c) { return p.PrintedPaper(c); }},
    {"?D", [](TPrinterModel& p, const TCommand& c) { return p.ConnectedDisplays(c); }},
    {"?DevID", [](TPrinterModel& p, const TCommand&) { return p.DeviceId(false); }},
    {"?ShortID", [](TPrinterModel& p, const TCommand&) { return p.DeviceId(true); }},
    {"?if", [](TPrinterModel& p, const TCommand& c) { return p.NetworkInterfaces(c); }},
    {"?ifi", [](TPrinterModel& p, const TCommand& c) { return p.NetworkInterfaceState(c); }},
    {"?dns", [](TPrinterModel& p, const TCommand& c) { return p.Dns(c); }},
    {"@PROC", [](TPrinterModel& p, const TCommand& c) { return p.ProcessState(c); }},
    {"$t", [](TPrinterModel& p, const TCommand& c) { return p.SelfTest(c); }},
    {"#l", [](TPrinterModel& p, const TCommand& c) { return p.PaperFeed(c); }},
    {"$m", [](TPrinterModel& p, const TCommand& c) { return p.EnterMenu(c); }},
    {"@SRP", [](TPrinterModel& p, const TCommand& c) { return p.Restart(c); }},
    {"?m", [](TPrinterModel& p, const TCommand& c) { return p.DeviceLog(c); }},
    {"?e", [](TPrinterModel& p, const TCommand& c) { return p.EReceiptState(c); }},
    {"!e", [](TPrinterModel& p, const TCommand& c) { return p.EDocument(c); }},
    {"?EDB", [](TPrinterModel& p, const TCommand& c) { return p.EDocumentDatabase(c); }},
    {"!EDB", [](TPrinterModel& p, const TCommand& c) { return p.RemoveRejectedEDocument(c); }},
    {"@EPAR", [](TPrinterModel& p, const TCommand& c) { return p.OnlineSettings(c, true); }},
    {"?EPAR", [](TPrinterModel& p, const TCommand& c) { return p.OnlineSettings(c, false); }},
    {"@EMF", [](TPrinterModel& p, const TCommand& c) { return p.OnlineSettings(c, true); }},
    {"?EMF", [](TPrinterModel& p, const TCommand& c) { return p.OnlineSettings(c, false); }},
    {"@EPNG", [](TPrinterModel& p, const TCommand& c) { return p.OnlineSettings(c, true); }},
    {"?EPNG", [](TPrinterModel& p, const TCommand& c) { return p.OnlineSettings(c, false); }},
    {"@NA", [](TPrinterModel& p, const TCommand& c) { return p.OnlineSettings(c, true); }},
    {"?NA", [](TPrinterModel& p, const TCommand& c) { return p.OnlineSettings(c, false); }},
    {"@EFT", [](TPrinterModel& p, const TCommand& c) { return p.OnlineSettings(c, true); }},
    {"?EFT", [](TPrinterModel& p, const TCommand& c) { return p.OnlineSettings(c, false); }},
    {"?NAAK", [](TPrinterModel& p, const TCommand& c) { return p.OnlineApiKey(c); }},
    {"@NASCP", [](TPrinterModel& p, const TCommand& c) { return p.OnlineApiCertificate(c); }},
    {"^q", [](TPrinterModel& p, const TCommand& c) { return p.EftPayment(c); }},
    {"?q", [](TPrinterModel& p, const TCommand& c) { return p.EftPaymentState(c); }},
};
// The span views all kRows entries. The programming "@" and reading "?" forms of every online
// setting share OnlineSettings, told apart by its bool argument.
const std::span<const TModelCore::TCommandEntry> TDeviceCommands::kCommands{kRows};

}  // namespace kestra::emulator
