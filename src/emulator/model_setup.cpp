// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the setting-up pages: clock, tax rates,
// currency, fiscalization, display, printing, network and online-service settings.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "emulator/amounts.h"
#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"

namespace kestra::emulator {

namespace {

// Answers the setting-up commands of the emulated printer. Most handlers read the parameters and
// the body fields, check them all, and only then write state_, mostly into the string map
// state_.settings under a fixed key, so a refused command leaves the stored settings as they were.
// Reading variants answer from the same keys and fall back to a default such as "0" or an empty
// text when a key was never written. Fiscalization moves the printer between not fiscal, training
// (fiscal in RAM only) and fiscal, and ending the fiscal mode sets readOnly, after which
// AllowedWhenReadOnly refuses the listed mnemonics. Prepared tax rates are stored with their due
// time, and ApplyDuePreparedRates programs them later.
constexpr std::size_t kMaxSettingText = 128;
// Largest certificate body, in characters, that Certificates and CertificateFile accept.
constexpr std::size_t kMaxCertificate = 8192;
// Cap on state_.rateChanges: ApplyDuePreparedRates stops counting at 30 but still applies the
// rates.
constexpr int kMaxRateChanges = 30;

// True when no character is a C0 control (below 0x20) or DEL. Bytes from 0x80 up pass because the
// cast to unsigned char keeps them above 0x20, so multibyte text is accepted. An empty text counts
// as printable.
bool Printable(const std::string& text) {
  return std::none_of(text.begin(), text.end(),
                      [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; });
}

// An integer field from `low` to `high`; nothing otherwise.
std::optional<int> IntIn(const std::optional<std::string>& text, int low, int high) {
  // A missing field and one outside the range both give nullopt, so each caller reports a single
  // error for both cases.
  if (!text) {
    return std::nullopt;
  }
  std::string t = *text;
  // The leading minus is split off, the rest goes to ToInt, and the sign is put back: with low -1
  // and high 2, "-1" gives -1 while "-2" fails the range check.
  bool negative = !t.empty() && t[0] == '-';
  if (negative) {
    t.erase(0, 1);
  }
  auto v = ToInt(t);
  if (!v) {
    return std::nullopt;
  }
  const int value = negative ? -*v : *v;
  if (value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// A NIP must be present, non-empty, at most limits::kMaxNip characters and free of control
// characters. Its content is not checked beyond that.
bool ValidNip(const std::optional<std::string>& nip) {
  return nip && !nip->empty() && nip->size() <= limits::kMaxNip && Printable(*nip);
}

bool ValidAddress(const std::string& a) {
  if (a.empty()) {
    return true;  // not used
  }
  int parts = 0;
  std::size_t start = 0;
  while (true) {
    // Each pass takes the text up to the next dot, or to the end for the last part.
    const auto dot = a.find('.', start);
    const std::string part =
        a.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    const auto v = ToInt(part);
    if (!v || *v > 255 || part.size() > 3) {
      return false;
    }
    ++parts;
    if (dot == std::string::npos) {
      break;
    }
    start = dot + 1;
  }
  return parts == 4;
}

// A rate as the rate commands carry it: 100 / 98.99 exempt, 101 / 99.99 unused, else a
// percentage below 100.
std::optional<TTaxRate> RateOf(const std::string& field) {
  // Values are compared in hundredths: "100" and "98.99" read as 10000 and 9899, and "23" reads as
  // 2300, which is kept as 23.00%.
  auto value = ParseAmount(field);
  if (!value) {
    return std::nullopt;
  }
  TTaxRate r;
  if (*value == 10000 || *value == 9899) {
    r.kind = TTaxRate::Kind::Exempt;
  } else if (*value == 10100 || *value == 9999) {
    r.kind = TTaxRate::Kind::Unused;
  } else if (*value >= 0 && *value < 10000) {
    r.kind = TTaxRate::Kind::Percent;
    r.hundredths = static_cast<int>(*value);
  } else {
    return std::nullopt;
  }
  return r;
}

// Writes a rate back in command form: a percentage with two decimals (2300 as "23.00"), exempt as
// "100" and unused as "101", whichever of the two spellings it was sent in.
std::string RateField(const TTaxRate& r) {
  switch (r.kind) {
    case TTaxRate::Kind::Percent:
      return FormatScaled(r.hundredths, 2, '.');
    case TTaxRate::Kind::Exempt:
      return "100";
    default:
      return "101";
  }
}

// The CR-ended names trailer some programming commands carry before their "/"-ended values.
std::string WithoutNames(std::string rest) {
  // Drops leading CR-ended lines as long as a CR comes before the first "/": "A\rB\r23/8/" becomes
  // "23/8/". It stops at once when there is no CR or a "/" comes first, so a body without names
  // passes unchanged.
  while (!rest.empty()) {
    const auto cr = rest.find('\r');
    const auto slash = rest.find('/');
    if (cr == std::string::npos || (slash != std::string::npos && slash < cr)) {
      break;
    }
    rest.erase(0, cr + 1);
  }
  return rest;
}

}  // namespace

// True unless the mnemonic is in the list. The match is exact and case-sensitive, so "$p" and "$P"
// are separate entries.
bool TSetupCommands::AllowedWhenReadOnly(const std::string& mnemonic) {
  // Everything that would write to the fiscal memory or sell is over for good.
  static const char* const kRefused[] = {
      "$h",  "$hk", "$s", "$a", "^a", "$l", "^l", "@L1", "@L2", "$e",  "$x",  "$y",
      "$b",  "$n",  "@f", "$p", "$P", "#r", "#i", "#d",  "@a",  "@th", "@tl", "@te",
      "@tc", ">f",  "#g", "#h", "#w", "#z", "$d", "$L",  "$Y",  "^d",  "^t",  "@z"};
  return std::none_of(std::begin(kRefused), std::end(kRefused),
                      [&mnemonic](const char* m) { return mnemonic == m; });
}

void TSetupCommands::PrintSetupNote(const std::string& title,
                                    const std::vector<std::string>& lines) {
  // A printer that cannot print skips the note silently. The caller's state change has already
  // been made and is kept.
  if (CanPrint() != 0) {
    return;
  }
  // The document takes the number after state_.printoutNumber and ends with the printer's unique
  // number, centred.
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, title, kStyleDoubleWidth);
  for (const auto& l : lines) {
    b.Left(l);
  }
  b.Center(state_.uniqueNumber);
  Print(b.Take());
}

// ---------------------------------------------------------------- fiscalization

TModelCore::TResult TSetupCommands::Fiscalize(const TCommand& c) {
  // The NIP is the body's first value. Mode 1 fiscalizes for good and mode 0 makes a RAM entry.
  TFields f(c.rest);
  const int mode = Param(c.params, 0);
  auto nip = f.Value();
  // The printer keeps a NIP of at most kMaxNip printable characters.
  if (!ValidNip(nip) || mode < 0 || mode > 1) {
    return {err::kParameter, {}};
  }
  // A printer in training mode may still take mode 1 and become fiscal for good. Only a fiscal
  // printer outside training refuses it.
  if (mode == 1 && state_.fiscal && !state_.training) {
    return {err::kNotAllowedInState, {}};  // fiscalized once, for good
  }
  // Taken before the flags change, so that mode 0 can tell a first entry from a repeated one.
  const bool wasFiscal = state_.fiscal;
  state_.nip = *nip;
  // Mode 0 on a printer that is already fiscal, in training or not, only stores the NIP and prints
  // no note.
  if (mode == 1) {
    state_.fiscal = true;
    state_.training = false;
    PrintSetupNote("FISKALIZACJA", {"NIP: " + FromPrinter(*nip), "Drukarka w trybie fiskalnym"});
  } else if (!wasFiscal) {
    // A RAM entry: the printer works as a fiscal one until its memory is cleared.
    state_.fiscal = true;
    state_.training = true;
    PrintSetupNote("TRYB SZKOLENIOWY", {"NIP: " + FromPrinter(*nip), "Wpis do pamięci RAM"});
  }
  return {};
}

// Unlike Fiscalize, this is refused while a transaction is open and needs exactly five parameters.
// Use, ownership and numbering are only range-checked and never stored.
TModelCore::TResult TSetupCommands::FiscalizeOnline(const TCommand& c) {
  if (tx_.open) {
    return {err::kInTransaction, {}};
  }
  if (c.params.size() != 5) {
    return {err::kParameterCount, {}};
  }
  const int mode = Param(c.params, 0);
  const int category = Param(c.params, 1);
  const int use = Param(c.params, 2);
  const int ownership = Param(c.params, 3);
  const int numbering = Param(c.params, 4);
  if (mode < 0 || mode > 1 || category < 0 || category > 6 || use < 0 || use > 4 || ownership < 0 ||
      ownership > 4 || numbering < 0 || numbering > 1) {
    return {err::kParameter, {}};
  }
  TFields f(c.rest);
  std::vector<std::string> lines;
  // The body must give eight lines: the NIP first, the four-digit tax office second and the
  // serviceman fifth. The other lines are only length-checked.
  if (!f.Lines(8, lines)) {
    return {err::kInvalidData, {}};
  }
  const std::string& office = lines[1];
  // The office must be exactly four characters that ToInt accepts, e.g. "1471".
  if (!ValidNip(lines[0]) || office.size() != 4 || !ToInt(office)) {
    return {err::kInvalidData, {}};
  }
  // Every check comes before the first write, so a refused command leaves the NIP and the settings
  // as they were.
  for (const auto& l : lines) {
    if (l.size() > 1024) {
      return {err::kInvalidData, {}};
    }
  }
  if (mode == 1 && state_.fiscal && !state_.training) {
    return {err::kNotAllowedInState, {}};
  }
  const bool wasFiscal = state_.fiscal;
  state_.nip = lines[0];
  state_.settings["fiscal.taxOffice"] = office;
  state_.settings["fiscal.category"] = std::to_string(category);
  // The serviceman's name is cut to kMaxSettingText characters, both in the setting and on the
  // note.
  state_.settings["fiscal.serviceman"] = lines[4].substr(0, kMaxSettingText);
  const std::vector<std::string> note = {
      "NIP: " + FromPrinter(lines[0]), "Urząd skarbowy: " + office,
      "Serwisant: " + FromPrinter(lines[4].substr(0, kMaxSettingText))};
  // The transitions match Fiscalize: mode 1 ends training for good, and mode 0 enters training
  // only on a printer not yet fiscal. In every other case only the data are stored.
  if (mode == 1) {
    state_.fiscal = true;
    state_.training = false;
    PrintSetupNote("FISKALIZACJA", note);
  } else if (!wasFiscal) {
    state_.fiscal = true;
    state_.training = true;
    PrintSetupNote("TRYB SZKOLENIOWY", note);
  }
  return {};
}

// Only a fiscal printer outside training can end its fiscal mode; a printer in training gets
// kNotFiscal.
TModelCore::TResult TSetupCommands::EndFiscalMode(const TCommand& c) {
  if (tx_.open) {
    return {err::kInTransaction, {}};
  }
  const int mode = Param(c.params, 0);
  // The count is checked together with the value, so a missing or extra parameter gives kParameter
  // here.
  if (c.params.size() != 1 || mode < 1 || mode > 2) {
    return {err::kParameter, {}};
  }
  if (!state_.fiscal || state_.training) {
    return {err::kNotFiscal, {}};
  }
  std::vector<std::string> note = {"Drukarka w trybie tylko do odczytu"};
  // Mode 2 also prints a settlement report from two 10-character date lines and a type of 0 or 1.
  // The dates are compared only as text, so the first must not sort after the second.
  if (mode == 2) {
    TFields f(c.rest);
    auto from = f.Line();
    auto to = f.Line();
    auto type = IntIn(f.Value(), 0, 1);
    if (!from || !to || !type || from->size() != 10 || to->size() != 10 || *from > *to) {
      return {err::kDate, {}};
    }
    // The report lines go before the read-only line and include the count of daily reports made so
    // far.
    note.insert(note.begin(), {"Raport rozliczeniowy " + std::string(*type ? "skrócony" : "pełny"),
                               "Od " + *from + " do " + *to,
                               "Raportów dobowych: " + std::to_string(state_.dailyReports)});
  }
  // The service record is written and readOnly is set even when the note cannot be printed, since
  // PrintSetupNote only skips the printout.
  AppendServiceFiscalRecord(5);
  state_.readOnly = true;
  PrintSetupNote("ZAKOŃCZENIE TRYBU FISKALNEGO", note);
  return {};
}

// ---------------------------------------------------------------- prepared rates

TModelCore::TResult TSetupCommands::PreparedRates(const TCommand& c) {
  // Action 2 with one parameter reads, action 0 with one parameter cancels, and action 1 with six
  // parameters prepares. Any other combination gives kParameter.
  const int action = Param(c.params, 0);
  if (action == 2 && c.params.size() == 1) {
    // Rates whose time has passed are programmed first, so the answer becomes "$R0" once they have
    // been applied.
    ApplyDuePreparedRates();
    if (!state_.ratesPrepared) {
      return {0, AnswerPacket("$R0", true)};
    }
    // The answer is the due time followed by six rates, e.g.
    // "$R1;26;03;01;00;00/23.00/8.00/5.00/0.00/100/101/".
    std::string body = "$R1;" + state_.preparedAt + "/";
    for (const auto& r : state_.preparedRates) {
      body += RateField(r) + "/";
    }
    return {0, AnswerPacket(body, true)};
  }
  // Reading is allowed during a transaction; cancelling and preparing are not.
  if (tx_.open) {
    return {err::kInTransaction, {}};
  }
  if (action == 0 && c.params.size() == 1) {
    state_.ratesPrepared = false;
    return {};
  }
  if (action != 1 || c.params.size() != 6) {
    return {err::kParameter, {}};
  }
  int v[5];
  for (int i = 0; i < 5; ++i) {
    v[i] = Param(c.params, i + 1);
  }
  // v holds the two-digit year, month, day, hour and minute. ok() also refuses days the month
  // lacks, such as 30 February.
  const std::chrono::year_month_day date{std::chrono::year{2000 + v[0]},
                                         std::chrono::month(static_cast<unsigned>(v[1])),
                                         std::chrono::day(static_cast<unsigned>(v[2]))};
  if (v[0] < 0 || v[0] > 99 || !date.ok() || v[3] < 0 || v[3] > 23 || v[4] < 0 || v[4] > 59) {
    return {err::kDate, {}};
  }
  // Names ended by CR are skipped. Exactly six values are read and anything after the sixth is
  // ignored. A missing value gives kRateCount, and a value that RateOf refuses gives kRateSymbol.
  TFields rates(WithoutNames(c.rest));
  std::array<TTaxRate, 6> parsed{};
  for (auto& r : parsed) {
    auto field = rates.Value();
    if (!field) {
      return {err::kRateCount, {}};
    }
    auto rate = RateOf(*field);
    if (!rate) {
      return {err::kRateSymbol, {}};
    }
    r = *rate;
  }
  state_.preparedRates = parsed;
  // The due time is stored zero-padded, so 26, 3, 1, 0, 0 becomes "26;03;01;00;00" and
  // ApplyDuePreparedRates can compare it as text.
  state_.preparedAt = fmt::format("{:02};{:02};{:02};{:02};{:02}", v[0], v[1], v[2], v[3], v[4]);
  state_.ratesPrepared = true;
  return {};
}

// Nothing is applied while no rates are prepared, a transaction is open or the fiscal mode has
// ended.
void TSetupCommands::ApplyDuePreparedRates() {
  if (!state_.ratesPrepared || tx_.open || state_.readOnly) {
    return;
  }
  const std::time_t t = PrinterTime();
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_year counts from 1900, so 2026 gives 126, and % 100 gives 26 to match the two-digit year of
  // preparedAt.
  const std::string now = fmt::format("{:02};{:02};{:02};{:02};{:02}", tm.tm_year % 100,
                                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
  // Both texts are fixed-width: they compare as times do.
  if (now < state_.preparedAt) {
    // At "26;03;01;00;00", for example, rates prepared for "26;03;01;12;30" still wait.
    return;
  }
  // A non-zero daily total means there have been sales since the last daily report. The rates then
  // stay prepared and are tried again on a later call, once every total is zero.
  for (auto total : state_.dailyTotals) {
    if (total != 0) {
      return;  // waits for the daily report
    }
  }
  // The six prepared rates overwrite state_.rates position by position.
  for (std::size_t i = 0; i < state_.preparedRates.size(); ++i) {
    state_.rates[i] = state_.preparedRates[i];
  }
  // Clearing the flag makes the change happen only once.
  state_.ratesPrepared = false;
  // The fiscal memory counts rate changes up to its capacity, as the state file does.
  if (state_.fiscal && !state_.training && state_.rateChanges < kMaxRateChanges) {
    ++state_.rateChanges;
  }
  // The fiscal record is appended and the note printed in training mode too; only the counter is
  // limited to a fiscal printer outside training.
  AppendRatesFiscalRecord();
  PrintSetupNote("ZMIANA STAWEK PTU", {"Zaprogramowano przygotowane stawki"});
}

// ---------------------------------------------------------------- currency and methods

TModelCore::TResult TSetupCommands::ConcessionMethod(const TCommand& c) {
  // Method 2 reads the stored method as "$R<method>/", with "0" when none was ever set. Methods 0
  // and 1 are stored.
  const int method = Param(c.params, 0);
  if (c.params.size() != 1 || method < 0 || method > 2) {
    return {err::kParameter, {}};
  }
  if (method == 2) {
    const auto it = state_.settings.find("concession");
    return {0, AnswerPacket("$R" + (it == state_.settings.end() ? "0" : it->second) + "/", true)};
  }
  state_.settings["concession"] = std::to_string(method);
  return {};
}

TModelCore::TResult TSetupCommands::ExchangeRate(const TCommand& c) {
  TFields f(c.rest);
  auto name = f.Line();
  auto rateText = f.Value();
  // The currency name is a line of 1 to 16 printable characters. The rate is a value that may use
  // a comma as its decimal point.
  if (!name || name->empty() || name->size() > 16 || !Printable(*name)) {
    return {err::kInvalidData, {}};
  }
  // Exchange rates carry up to four decimals.
  std::string rate = rateText.value_or("");
  std::replace(rate.begin(), rate.end(), ',', '.');
  // ParseScaled keeps four decimals. A rate it refuses, or one not above zero, gives kAmount.
  const auto value = ParseScaled(rate, 4);
  if (!value || *value <= 0) {
    return {err::kAmount, {}};
  }
  state_.settings["exchange.currency"] = *name;
  // The stored text is rewritten by FormatScaled with four decimals and a dot, not kept as it was
  // sent.
  state_.settings["exchange.rate"] = FormatScaled(*value, 4, '.');
  return {};
}

TModelCore::TResult TSetupCommands::CurrencyChange(const TCommand& c) {
  if (tx_.open) {
    return {err::kInTransaction, {}};
  }
  // One parameter "1" records a currency change. Two parameters with the first "0" set the
  // conversion mode from the second.
  const bool change = c.params.size() == 1 && Param(c.params, 0) == 1;
  const bool printMode = c.params.size() == 2 && Param(c.params, 0) == 0;
  if (!change && !printMode) {
    return {err::kParameter, {}};
  }
  TFields f(c.rest);
  std::string when;
  // Five date parts in the order year, month, day, hour, minute; month and day start at 1, the
  // others at 0. They are joined zero-padded, so 26, 7, 1, 0, 0 gives "26;07;01;00;00".
  for (int i = 0; i < 5; ++i) {
    static const int kHigh[] = {99, 12, 31, 23, 59};
    auto part = IntIn(f.Value(), i == 1 || i == 2 ? 1 : 0, kHigh[i]);
    if (!part) {
      return {err::kDate, {}};
    }
    when += fmt::format("{:02}", *part) + (i < 4 ? ";" : "");
  }
  auto name = f.Line();
  auto rateText = f.Value();
  // Here the name may be empty and the rate text only has to be present. Whether they must be
  // usable depends on the mode below.
  if (!name || name->size() > 16 || !Printable(*name) || !rateText) {
    return {err::kInvalidData, {}};
  }
  // The rate is stored as sent with only the comma swapped, not rewritten as ExchangeRate does.
  std::string normalised = *rateText;
  std::replace(normalised.begin(), normalised.end(), ',', '.');
  const auto rate = ParseScaled(normalised, 4);
  if (change) {
    if (name->empty() || !rate || *rate <= 0) {
      return {err::kAmount, {}};
    }
    // There is one slot, so a later change replaces the stored one, while
    // AppendCurrencyFiscalRecord is called for each change.
    state_.settings["currency.change"] = when + " " + *name + " " + normalised;
    AppendCurrencyFiscalRecord(when, *name, *rate);
    return {};
  }
  const int mode = Param(c.params, 1);
  if (mode < 0 || mode > 3) {
    return {err::kParameter, {}};
  }
  // Modes 0 to 2 store only the mode and keep any conversion currency and rate set before. Mode 3
  // needs both and replaces them.
  if (mode == 3 && (name->empty() || !rate || *rate <= 0)) {
    return {err::kAmount, {}};
  }
  state_.settings["conversion.mode"] = std::to_string(mode);
  if (mode == 3) {
    state_.settings["conversion.currency"] = *name;
    state_.settings["conversion.rate"] = normalised;
  }
  return {};
}

// ---------------------------------------------------------------- device settings

TModelCore::TResult TSetupCommands::DisplaySettings(const TCommand& c) {
  // Four values from 0 to 127, in the order of kKeys. All are read before any is stored, so one
  // bad value leaves all four unchanged.
  TFields f(c.rest);
  static const char* const kKeys[] = {"display.serviceContrast", "display.serviceBacklight",
                                      "display.keyboardBacklight", "display.customerContrast"};
  std::array<int, 4> values{};
  for (auto& v : values) {
    auto value = IntIn(f.Value(), 0, 127);
    if (!value) {
      return {err::kParameter, {}};
    }
    v = *value;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    state_.settings[kKeys[i]] = std::to_string(values[i]);
  }
  return {};
}

TModelCore::TResult TSetupCommands::CutterAndFeed(const TCommand& c) {
  TFields f(c.rest);
  // The cutter takes -1 to 2 and the feed -1 to 1. Both are checked before either is stored.
  auto cutter = IntIn(f.Value(), -1, 2);
  auto feed = IntIn(f.Value(), -1, 1);
  if (!cutter || !feed) {
    return {err::kParameter, {}};
  }
  // -1 keeps the setting as it was.
  if (*cutter >= 0) {
    state_.settings["cutter"] = std::to_string(*cutter);
  }
  if (*feed >= 0) {
    state_.settings["paperFeed"] = std::to_string(*feed);
  }
  return {};
}

// Reading takes type 1 or 2 and answers "?SERW<type>/<address>\r", with an empty address when none
// was ever set. Writing accepts types 1 to 9, stored under "server.1" to "server.9".
TModelCore::TResult TSetupCommands::ServerAddress(const TCommand& c, bool read) {
  TFields f(c.rest);
  if (read) {
    auto type = IntIn(f.Value(), 1, 2);
    if (!type) {
      return {err::kParameter, {}};
    }
    const auto it = state_.settings.find("server." + std::to_string(*type));
    const std::string address = it == state_.settings.end() ? std::string() : it->second;
    return {0, AnswerPacket("?SERW" + std::to_string(*type) + "/" + address + "\r", true)};
  }
  auto address = f.Line();
  auto type = IntIn(f.Value(), 1, 9);
  // The address is checked before the type, so a command wrong in both gives kInvalidData.
  if (!address || address->empty() || address->size() > kMaxSettingText || !Printable(*address)) {
    return {err::kInvalidData, {}};
  }
  if (!type) {
    return {err::kParameter, {}};
  }
  state_.settings["server." + std::to_string(*type)] = *address;
  return {};
}

TModelCore::TResult TSetupCommands::Certificates(const TCommand& c, bool withTime) {
  // The timed variant needs exactly six parameters; the untimed one takes any count except six.
  if (withTime != (c.params.size() == 6)) {
    return {err::kParameterCount, {}};
  }
  TFields f(c.rest);
  auto data = f.Line();
  // The body, 1 to kMaxCertificate characters, is kept as one line under "certificate".
  if (!data || data->empty() || data->size() > kMaxCertificate) {
    return {err::kInvalidData, {}};
  }
  state_.settings["certificate"] = *data;
  if (withTime) {
    std::string when;
    // Each parameter must be accepted by ToInt. They are joined as sent without padding, so 26, 3,
    // 1, 12, 0, 0 gives "26;3;1;12;0;0".
    for (const auto& p : c.params) {
      if (!ToInt(p)) {
        return {err::kDate, {}};
      }
      when += (when.empty() ? "" : ";") + p;
    }
    state_.settings["certificate.time"] = when;
  }
  return {};
}

TModelCore::TResult TSetupCommands::CertificateFile(const TCommand& c, bool read) {
  TFields f(c.rest);
  // Files are kept under "certificate.1" to "certificate.3", apart from the "certificate" text of
  // Certificates. Reading answers "?CERT<kind>/<data>\r", with empty data when none was ever set.
  if (read) {
    auto kind = IntIn(f.Value(), 1, 3);
    if (!kind) {
      return {err::kParameter, {}};
    }
    const auto it = state_.settings.find("certificate." + std::to_string(*kind));
    return {0, AnswerPacket("?CERT" + std::to_string(*kind) + "/" +
                                (it == state_.settings.end() ? std::string() : it->second) + "\r",
                            true)};
  }
  auto data = f.Line();
  auto kind = IntIn(f.Value(), 1, 3);
  // The data are checked before the kind, so a command wrong in both gives kInvalidData.
  if (!data || data->empty() || data->size() > kMaxCertificate) {
    return {err::kInvalidData, {}};
  }
  if (!kind) {
    return {err::kParameter, {}};
  }
  state_.settings["certificate." + std::to_string(*kind)] = *data;
  return {};
}

TModelCore::TResult TSetupCommands::MacNumber(const TCommand& c) {
  TFields f(c.rest);
  auto mac = f.Line();
  // Exactly twelve hex digits in either case, without separators. They are stored with the case as
  // sent.
  if (!mac || mac->size() != 12 ||
      mac->find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
    return {err::kInvalidData, {}};
  }
  state_.settings["mac"] = *mac;
  return {};
}

TModelCore::TResult TSetupCommands::UsbSettings(const TCommand& c, bool read) {
  static const char* const kKeys[] = {"usb.type", "usb.vid", "usb.pid", "usb.interface",
                                      "usb.protocol"};
  static const char* const kDefaults[] = {"0", "0483", "5740", "0", "0"};
  // Reading answers "?usb" followed by five "/"-ended values, using kDefaults for any that were
  // never written. Writing always stores all five.
  if (read) {
    std::string body = "?usb";
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
      const auto it = state_.settings.find(kKeys[i]);
      body += (it == state_.settings.end() ? std::string(kDefaults[i]) : it->second) + "/";
    }
    return {0, AnswerPacket(body, true)};
  }
  TFields f(c.rest);
  std::array<std::string, 5> values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto v = f.Value();
    // The second and third values are hex and the others decimal digits. Each is 1 to 4 characters
    // and is kept as text, so "0483" keeps its leading zero.
    const bool hex = i == 1 || i == 2;
    if (!v || v->empty() || v->size() > 4 ||
        v->find_first_not_of(hex ? "0123456789ABCDEFabcdef" : "0123456789") != std::string::npos) {
      return {err::kParameter, {}};
    }
    values[i] = *v;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    state_.settings[kKeys[i]] = values[i];
  }
  return {};
}

// ---------------------------------------------------------------- network

TModelCore::TResult TSetupCommands::NetworkAddresses(const TCommand& c) {
  TFields f(c.rest);
  std::vector<std::string> lines;
  if (!f.Lines(4, lines)) {
    return {err::kInvalidData, {}};
  }
  static const char* const kKeys[] = {"net.address", "net.mask", "net.gateway", "net.remote"};
  for (const auto& l : lines) {
    if (l.size() > 15 || !ValidAddress(l)) {
      return {err::kInvalidData, {}};
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    state_.settings[kKeys[i]] = lines[i];
  }
  return {};
}

TModelCore::TResult TSetupCommands::NetworkService(const TCommand& c) {
  if (c.params.size() != 2) {
    return {err::kParameterCount, {}};
  }
  const int service = Param(c.params, 0);
  const int active = Param(c.params, 1);
  TFields f(c.rest);
  // The listen port must be 1 to 65535, while the remote port may be 0. An empty remote address
  // passes ValidAddress.
  auto listen = IntIn(f.Value(), 1, 65535);
  auto remote = f.Line();
  auto remotePort = IntIn(f.Value(), 0, 65535);
  auto protocol = IntIn(f.Value(), 0, 9);
  if (service < 0 || service > 9 || active < 0 || active > 1 || !listen || !remotePort ||
      !protocol) {
    return {err::kParameter, {}};
  }
  if (!remote || remote->size() > 15 || !ValidAddress(*remote)) {
    return {err::kInvalidData, {}};
  }
  state_.settings["net.service"] =
      fmt::format("{};{};{};{};{};{}", service, active, *listen, *remote, *remotePort, *protocol);
  return {};
}

TModelCore::TResult TSetupCommands::SerialNumber(const TCommand& c) {
  TFields f(c.rest);
  auto serial = f.Line();
  // The text is checked before the fiscal state, so a bad number gives kInvalidData even on a
  // fiscal printer. A printer in training mode may still change its number.
  if (!serial || serial->empty() || serial->size() > limits::kMaxUniqueNumber ||
      !Printable(*serial)) {
    return {err::kInvalidData, {}};
  }
  // A production setting: a printer that went fiscal keeps its number.
  if (state_.fiscal && !state_.training) {
    return {err::kNotAllowedInState, {}};
  }
  state_.settings["serial"] = *serial;
  return {};
}

TModelCore::TResult TSetupCommands::AutoPowerOff(const TCommand& c) {
  // Action 0 reads the stored seconds as "^O<seconds>/", with "0" when never set. Action 1 stores
  // a value from 0 to 86400, one day.
  const int action = Param(c.params, 0);
  if (c.params.size() != 1 || action < 0 || action > 1) {
    return {err::kParameter, {}};
  }
  if (action == 0) {
    const auto it = state_.settings.find("powerOff");
    return {0, AnswerPacket("^O" + (it == state_.settings.end() ? "0" : it->second) + "/", true)};
  }
  TFields f(c.rest);
  auto seconds = IntIn(f.Value(), 0, 86400);
  if (!seconds) {
    return {err::kParameter, {}};
  }
  state_.settings["powerOff"] = std::to_string(*seconds);
  return {};
}

TModelCore::TResult TSetupCommands::ActivityMonitor(const TCommand& c, bool read) {
  static const char* const kKeys[] = {"monitor.types", "monitor.ackTimeout",
                                      "monitor.retransmissions", "monitor.ackPause",
                                      "monitor.packetPause"};
  // Reading answers "?sep" with five "/"-ended values, "0" for any never written. Writing needs
  // all five values, each from 0 to 1,000,000, before it stores any of them.
  if (read) {
    std::string body = "?sep";
    for (const char* key : kKeys) {
      const auto it = state_.settings.find(key);
      body += (it == state_.settings.end() ? std::string("0") : it->second) + "/";
    }
    return {0, AnswerPacket(body, true)};
  }
  TFields f(c.rest);
  std::array<int, 5> values{};
  for (auto& v : values) {
    auto value = IntIn(f.Value(), 0, 1'000'000);
    if (!value) {
      return {err::kParameter, {}};
    }
    v = *value;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    state_.settings[kKeys[i]] = std::to_string(values[i]);
  }
  return {};
}

TModelCore::TResult TSetupCommands::SettingsOnly(const TCommand& c, const char* key,
                                                 std::size_t fields) {
  // At most one parameter is allowed, and it must be "0". The fields argument only chooses between
  // the two forms below.
  if (c.params.size() > 1 || (c.params.size() == 1 && Param(c.params, 0) != 0)) {
    return {err::kParameter, {}};
  }
  if (fields == 0) {
    // Without fields the command records its scope: "all" with no parameter, "current" with the
    // "0" one.
    state_.settings[key] = c.params.empty() ? "all" : "current";
    return {};
  }
  TFields f(c.rest);
  auto text = f.Line();
  // One line of up to 512 characters, empty included, replaces the stored text.
  if (!text || text->size() > 512) {
    return {err::kInvalidData, {}};
  }
  state_.settings[key] = *text;
  return {};
}

TModelCore::TResult TSetupCommands::ProducerData(const TCommand& c) {
  // Exactly one parameter, which must be 2. Protocol (0 to 2) and pharmacy (0 to 1) come from the
  // body.
  if (c.params.size() != 1 || Param(c.params, 0) != 2) {
    return {err::kParameter, {}};
  }
  TFields f(c.rest);
  auto protocol = IntIn(f.Value(), 0, 2);
  auto pharmacy = IntIn(f.Value(), 0, 1);
  if (!protocol || !pharmacy) {
    return {err::kParameter, {}};
  }
  state_.settings["producer.protocol"] = std::to_string(*protocol);
  state_.settings["producer.pharmacy"] = std::to_string(*pharmacy);
  return {};
}

TModelCore::TResult TSetupCommands::Language(const TCommand& c) {
  const int language = Param(c.params, 0);
  // The language number, 0 to 4, is stored as text; nothing else changes.
  if (c.params.size() != 1 || language < 0 || language > 4) {
    return {err::kParameter, {}};
  }
  state_.settings["language"] = std::to_string(language);
  return {};
}

// This family's rows of the command table.
const TModelCore::TCommandEntry TSetupCommands::kRows[] = {
    {"@f", [](TPrinterModel& p, const TCommand& c) { return p.FiscalizeOnline(c); }},
    {"@a", [](TPrinterModel& p, const TCommand& c) { return p.EndFiscalMode(c); }},
    {"$P", [](TPrinterModel& p, const TCommand& c) { return p.PreparedRates(c); }},
    {"$r", [](TPrinterModel& p, const TCommand& c) { return p.ConcessionMethod(c); }},
    {"&c", [](TPrinterModel& p, const TCommand& c) { return p.ExchangeRate(c); }},
    {"^b", [](TPrinterModel& p, const TCommand& c) { return p.CurrencyChange(c); }},
    {"^z", [](TPrinterModel& p, const TCommand& c) { return p.DisplaySettings(c); }},
    {"!p", [](TPrinterModel& p, const TCommand& c) { return p.CutterAndFeed(c); }},
    {"@SERW", [](TPrinterModel& p, const TCommand& c) { return p.ServerAddress(c, false); }},
    {"?SERW", [](TPrinterModel& p, const TCommand& c) { return p.ServerAddress(c, true); }},
    {"@SCER", [](TPrinterModel& p, const TCommand& c) { return p.Certificates(c, false); }},
    {"@SCERX", [](TPrinterModel& p, const TCommand& c) { return p.Certificates(c, true); }},
    {"@CERT", [](TPrinterModel& p, const TCommand& c) { return p.CertificateFile(c, false); }},
    {"?CERT", [](TPrinterModel& p, const TCommand& c) { return p.CertificateFile(c, true); }},
    {"$u", [](TPrinterModel& p, const TCommand& c) { return p.MacNumber(c); }},
    {"@usb", [](TPrinterModel& p, const TCommand& c) { return p.UsbSettings(c, false); }},
    {"?usb", [](TPrinterModel& p, const TCommand& c) { return p.UsbSettings(c, true); }},
    {"^n", [](TPrinterModel& p, const TCommand& c) { return p.NetworkAddresses(c); }},
    {"^U", [](TPrinterModel& p, const TCommand& c) { return p.NetworkService(c); }},
    {"^p", [](TPrinterModel& p, const TCommand& c) { return p.SerialNumber(c); }},
    {"^o", [](TPrinterModel& p, const TCommand& c) { return p.AutoPowerOff(c); }},
    {"@sep", [](TPrinterModel& p, const TCommand& c) { return p.ActivityMonitor(c, false); }},
    {"?sep", [](TPrinterModel& p, const TCommand& c) { return p.ActivityMonitor(c, true); }},
    {"!f",
     [](TPrinterModel& p, const TCommand& c) { return p.SettingsOnly(c, "monitorFlush", 0); }},
    {"!qr", [](TPrinterModel& p, const TCommand& c) { return p.SettingsOnly(c, "displayQr", 1); }},
    {"^v", [](TPrinterModel& p, const TCommand& c) { return p.ProducerData(c); }},
    {"$kL", [](TPrinterModel& p, const TCommand& c) { return p.Language(c); }},
};
// Each row's lambda takes the whole TPrinterModel and calls the handler on it. The span takes its
// length from kRows, so adding a row needs no count.
const std::span<const TModelCore::TCommandEntry> TSetupCommands::kCommands{kRows};

}  // namespace kestra::emulator
