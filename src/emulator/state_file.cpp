// Copyright (c) 2026 Kestra workbench developers.
// The printer's state file: TPrinterState as JSON, every value range-checked on load.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "emulator/model_helpers.h"
#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "protocol/online_codecs.h"
#include "protocol/text.h"

namespace kestra::emulator {

namespace {

using nlohmann::json;

// A value of the file the printer could not hold; the message names the key.
class EBadState : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws EBadState with the offending key quoted ahead of the reason. Being [[noreturn]], it lets
// BytesOf and RateOf end on a call to it with no return statement. LoadStateJson catches the
// exception and puts its own prefix on the message.
[[noreturn]] void Bad(const std::string& key, const std::string& why) {
  throw EBadState("pole \"" + key + "\": " + why);
}

// Well-formed UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF):
// what the JSON writer takes as text.
bool ValidUtf8(const std::string& text) {
  const std::size_t n = text.size();
  // Bytes are read as unsigned char, so the comparisons against 0x80…0xF4 below give the same
  // result whether plain char is signed or not.
  const auto at = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = at(i);
    // An ASCII byte is a whole character by itself.
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra = 0;
    // Only the second byte has a lead-dependent range. E0 and F0 raise its floor to reject
    // overlong three- and four-byte forms, ED lowers its ceiling to exclude the surrogates
    // U+D800…U+DFFF, and F4 lowers it to stop at U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // C0 and C1 are left to the else branch because they could only start overlong two-byte forms.
    // Continuation bytes 80…BF used as a lead, and F5…FF, are rejected there too.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      low = b == 0xE0 ? 0xA0 : low;
      high = b == 0xED ? 0x9F : high;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      low = b == 0xF0 ? 0x90 : low;
      high = b == 0xF4 ? 0x8F : high;
    } else {
      return false;
    }
    // n - i <= extra means fewer than `extra` bytes follow the lead. For example, a lone "\xC3" at
    // the end gives n - i = 1 and extra = 1, so it is rejected before the second byte is read.
    if (n - i <= extra || at(i + 1) < low || at(i + 1) > high)
      return false;
    // The third and fourth bytes only need the 10xxxxxx continuation pattern; their range does not
    // depend on the lead.
    for (std::size_t k = 2; k <= extra; ++k)
      if ((at(i + k) & 0xC0) != 0x80)
        return false;
    i += extra + 1;
  }
  return true;
}

// Byte strings: as a JSON text when they read as UTF-8 (every older file has
// them so, and people read the file), else as {"hex": "..."}, which carries
// any byte there and back.
json Bytes(const std::string& bytes) {
  // Any byte sequence that is not well-formed UTF-8 is written as {"hex": ...}. For example,
  // "\xFF" fails ValidUtf8 and is stored as a hex object, which BytesOf turns back into the same
  // single byte.
  if (ValidUtf8(bytes))
    return bytes;
  return json{{"hex", protocol::BytesToHex(bytes)}};
}

// Reverses Bytes. A JSON string is taken as its own bytes. The other accepted form is an object
// whose only member is "hex", holding a string of an even number of hex digits in either case.
// Anything else, or an odd length such as "4A4", throws under the caller's key.
std::string BytesOf(const json& value, const std::string& key) {
  if (value.is_string())
    return value.get<std::string>();
  if (value.is_object() && value.size() == 1 && value.contains("hex") &&
      value.at("hex").is_string()) {
    const std::string hex = value.at("hex").get<std::string>();
    if (hex.size() % 2 != 0 || std::any_of(hex.begin(), hex.end(),
                                           [](char c) { return protocol::AnyCaseHexDigit(c) < 0; }))
      Bad(key, "nieprawidłowy zapis szesnastkowy");
    return protocol::HexToBytes(hex);
  }
  Bad(key, "oczekiwano tekstu");
}

// A header line is kept in Windows-1250 and written as UTF-8 text when that
// converts back to the same bytes.
json HeaderLine(const std::string& cp1250) {
  // The round trip checks that LoadCore's Utf8ToCp1250 gives back exactly these bytes. A line that
  // would not survive it is kept as hex, which the loaders read through BytesOf with no
  // conversion.
  const std::string utf8 = Cp1250ToUtf8(cp1250);
  if (Utf8ToCp1250(utf8) == cp1250)
    return utf8;
  return json{{"hex", protocol::BytesToHex(cp1250)}};
}

// A missing key returns the fallback without any range check. A present value must be a JSON
// integer in [low, high]; a float such as 1.0 counts as not an integer and is rejected.
std::int64_t Integer(const json& j, const std::string& key, std::int64_t fallback, std::int64_t low,
                     std::int64_t high) {
  if (!j.contains(key))
    return fallback;
  const json& v = j.at(key);
  if (!v.is_number_integer())
    Bad(key, "oczekiwano liczby całkowitej");
  const std::string range =
      "wartość poza zakresem " + std::to_string(low) + "…" + std::to_string(high);
  // This unsigned test runs before get<std::int64_t>. A value above INT64_MAX, such as
  // 18446744073709551615, would otherwise convert to a negative number like -1 and could pass the
  // signed range test.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(high))
    Bad(key, range);
  const std::int64_t n = v.get<std::int64_t>();
  if (n < low || n > high)
    Bad(key, range);
  return n;
}

// Counters range from 0 to `high`, which defaults to kMaxCounter.
int Counter(const json& j, const std::string& key, int fallback, int high = limits::kMaxCounter) {
  return static_cast<int>(Integer(j, key, fallback, 0, high));
}

// Only JSON true and false are accepted; 0, 1 or "true" throw.
bool Flag(const json& j, const std::string& key, bool fallback) {
  if (!j.contains(key))
    return fallback;
  if (!j.at(key).is_boolean())
    Bad(key, "oczekiwano wartości true lub false");
  return j.at(key).get<bool>();
}

// The value may be a string or a hex object, because it goes through BytesOf. maxLength counts
// bytes after any hex decoding, not characters.
std::string Text(const json& j, const std::string& key, const std::string& fallback,
                 std::size_t maxLength) {
  if (!j.contains(key))
    return fallback;
  std::string text = BytesOf(j.at(key), key);
  if (text.size() > maxLength)
    Bad(key, "tekst dłuższy niż " + std::to_string(maxLength) + " znaków");
  return text;
}

// "YY;M;D", a real calendar day.
bool ValidRecordDate(const std::string& text) {
  std::vector<int> parts;
  // The appended ";" lets Take return the last field as well. "24;2;29" yields 24, 2 and 29.
  detail::TFields f(text + ";");
  while (auto p = f.Take(';')) {
    auto n = detail::ToInt(*p);
    if (!n)
      return false;
    parts.push_back(*n);
  }
  // Exactly three numeric fields are required, and the year field may be at most two digits' worth
  // (99).
  if (parts.size() != 3 || parts[0] > 99)
    return false;
  using namespace std::chrono;
  // The year is read as 2000 + YY, so leap years follow that century. "24;2;29" is 2024-02-29 and
  // passes, while "23;2;29" fails ok(), as do month 13 and day 0.
  const year_month_day day{year{2000 + parts[0]}, month{static_cast<unsigned>(parts[1])},
                           std::chrono::day{static_cast<unsigned>(parts[2])}};
  return day.ok();
}

// "hundredths" is written for every kind, although RateOf keeps it only for percent rates.
json RateJson(const TTaxRate& r) {
  const char* kind = r.kind == TTaxRate::Kind::Percent  ? "percent"
                     : r.kind == TTaxRate::Kind::Exempt ? "exempt"
                                                        : "unused";
  return {{"kind", kind}, {"hundredths", r.hundredths}};
}

// "hundredths" is optional and defaults to 0. It is still range-checked to 0…9999 for every kind,
// even though exempt and unused rates drop it. Errors name the array's key, not the entry's index.
TTaxRate RateOf(const json& r, const std::string& key) {
  if (!r.is_object() || !r.contains("kind") || !r.at("kind").is_string())
    Bad(key, "stawka bez rodzaju");
  const std::string kind = r.at("kind").get<std::string>();
  const int h = static_cast<int>(Integer(r, "hundredths", 0, 0, 9999));
  if (kind == "percent")
    return {TTaxRate::Kind::Percent, h};
  if (kind == "exempt")
    return {TTaxRate::Kind::Exempt, 0};
  if (kind == "unused")
    return {TTaxRate::Kind::Unused, 0};
  Bad(key, "nieznany rodzaj stawki \"" + kind + "\"");
}

template <std::size_t N>
json RatesJson(const std::array<TTaxRate, N>& rates) {
  json a = json::array();
  for (const auto& r : rates)
    a.push_back(RateJson(r));
  return a;
}

// A missing key leaves `rates` as they were; a present one must list exactly N rates. Entries are
// overwritten in place, so a failure partway through leaves earlier ones changed in `rates`.
// LoadStateJson loads into a copy, so such a partial change never reaches state_.
template <std::size_t N>
void LoadRates(const json& j, const std::string& key, std::array<TTaxRate, N>& rates) {
  if (!j.contains(key))
    return;
  const auto& a = j.at(key);
  if (!a.is_array() || a.size() != N)
    Bad(key, "oczekiwano " + std::to_string(N) + " stawek");
  for (std::size_t i = 0; i < N; ++i)
    rates[i] = RateOf(a[i], key);
}

// Byte strings by name, at most `maxCount` of them, names of at most `maxKey` bytes and values
// of at most `maxValue`.
json BytesMapJson(const std::map<std::string, std::string>& values) {
  // Each value is written through Bytes. The limits in the comment above are enforced only by
  // LoadBytesMap.
  json o = json::object();
  for (const auto& [k, v] : values)
    o[k] = Bytes(v);
  return o;
}

// A present map replaces the whole map rather than merging into it. The entry count is checked
// before anything is read; key and value lengths are in bytes, and the error message shows at most
// maxKey bytes of the name.
void LoadBytesMap(const json& j, const std::string& key, std::size_t maxCount, std::size_t maxKey,
                  std::size_t maxValue, std::map<std::string, std::string>& values) {
  if (!j.contains(key))
    return;
  const auto& o = j.at(key);
  if (!o.is_object() || o.size() > maxCount)
    Bad(key, "oczekiwano obiektu o najwyżej " + std::to_string(maxCount) + " wartościach");
  values.clear();
  for (const auto& [k, v] : o.items()) {
    std::string value = BytesOf(v, key);
    if (k.size() > maxKey || value.size() > maxValue)
      Bad(key, "za długa wartość " + k.substr(0, maxKey));
    values[k] = std::move(value);
  }
}

// ---------------------------------------------------------------- the printer itself

void SaveCore(const TCoreState& s, json& j) {
  // Every key written here is one that LoadCore reads.
  j["clockOffset"] = s.clockOffset;
  j["rates"] = RatesJson(s.rates);
  json header = json::array();
  for (const auto& l : s.header)
    header.push_back(HeaderLine(l));
  j["header"] = header;
  j["fiscal"] = s.fiscal;
  j["nip"] = Bytes(s.nip);
  j["uniqueNumber"] = Bytes(s.uniqueNumber);
  j["printoutNumber"] = s.printoutNumber;
  j["receiptNumber"] = s.receiptNumber;
  j["dailyReceipts"] = s.dailyReceipts;
  j["dailyCancelled"] = s.dailyCancelled;
  j["dailyTotals"] = s.dailyTotals;
  j["cash"] = s.cash;
  j["dailyReports"] = s.dailyReports;
  j["lastRecordDate"] = s.lastRecordDate;
  j["ramResets"] = s.ramResets;
  json config = json::object();
  // JSON object keys are strings, so configuration numbers become decimal text; LoadCore parses
  // them back with detail::ToInt.
  for (const auto& [n, v] : s.config)
    config[std::to_string(n)] = Bytes(v);
  j["config"] = config;
  j["errorMode"] = s.errorMode;
  j["characterSet"] = s.characterSet;
  j["lastError"] = s.lastError;
  j["drawerOpenings"] = s.drawerOpenings;
}

void LoadCore(const json& j, TCoreState& s) {
  // The clock offset may be negative; its range is symmetric around zero.
  s.clockOffset =
      Integer(j, "clockOffset", s.clockOffset, -limits::kMaxClockOffset, limits::kMaxClockOffset);
  LoadRates(j, "rates", s.rates);
  // A present "header" replaces every line. Each line's length is checked in Windows-1250 bytes
  // against kRollColumns.
  if (j.contains("header")) {
    const auto& header = j.at("header");
    if (!header.is_array() || header.size() > limits::kMaxHeaderLines)
      Bad("header", "oczekiwano najwyżej " + std::to_string(limits::kMaxHeaderLines) + " linii");
    s.header.clear();
    for (const auto& l : header) {
      // Strings are UTF-8 and converted to Windows-1250, while hex objects already hold the raw
      // bytes. These are the two forms HeaderLine writes.
      std::string line = l.is_string() ? Utf8ToCp1250(l.get<std::string>()) : BytesOf(l, "header");
      if (line.size() > static_cast<std::size_t>(kRollColumns))
        Bad("header", "linia dłuższa niż " + std::to_string(kRollColumns) + " znaków");
      s.header.push_back(std::move(line));
    }
  }
  s.fiscal = Flag(j, "fiscal", s.fiscal);
  s.nip = Text(j, "nip", s.nip, limits::kMaxNip);
  s.uniqueNumber = Text(j, "uniqueNumber", s.uniqueNumber, limits::kMaxUniqueNumber);
  s.printoutNumber = Counter(j, "printoutNumber", s.printoutNumber);
  s.receiptNumber = Counter(j, "receiptNumber", s.receiptNumber);
  s.dailyReceipts = Counter(j, "dailyReceipts", s.dailyReceipts);
  s.dailyCancelled = Counter(j, "dailyCancelled", s.dailyCancelled);
  // The array must hold exactly kRateCount amounts.
  if (j.contains("dailyTotals")) {
    const auto& totals = j.at("dailyTotals");
    if (!totals.is_array() || totals.size() != kRateCount)
      Bad("dailyTotals", "oczekiwano " + std::to_string(kRateCount) + " kwot");
    for (int i = 0; i < kRateCount; ++i) {
      // Each element is wrapped in a one-key object so that Integer's type and range checks apply
      // to array elements too. Daily totals may be negative, down to -kMaxTotal.
      json one = {{"dailyTotals", totals[i]}};
      s.dailyTotals[i] = Integer(one, "dailyTotals", 0, -limits::kMaxTotal, limits::kMaxTotal);
    }
  }
  // Unlike the daily totals, cash cannot go below zero.
  s.cash = Integer(j, "cash", s.cash, 0, limits::kMaxTotal);
  // The number of daily reports is capped at the number of fiscal memory records, not at
  // kMaxCounter.
  s.dailyReports = Counter(j, "dailyReports", s.dailyReports, limits::kFiscalMemoryRecords);
  if (j.contains("lastRecordDate")) {
    // Eight bytes is the longest date form: "99;12;31".
    s.lastRecordDate = Text(j, "lastRecordDate", s.lastRecordDate, 8);
    if (!ValidRecordDate(s.lastRecordDate))
      Bad("lastRecordDate", "oczekiwano daty RR;M;D");
  }
  s.ramResets = Counter(j, "ramResets", s.ramResets);
  if (j.contains("config")) {
    const auto& config = j.at("config");
    if (!config.is_object())
      Bad("config", "oczekiwano obiektu");
    // The whole configuration is replaced. Every key must parse as a number, and every value must
    // pass ConfigValueFits, the same check HandleXml applies to "<ustaw>" values.
    s.config.clear();
    for (const auto& [k, v] : config.items()) {
      auto n = detail::ToInt(k);
      std::string value = BytesOf(v, "config");
      if (!n || !ConfigValueFits(*n, value))
        Bad("config", "niedozwolona wartość konfiguracji " + k);
      s.config[*n] = std::move(value);
    }
  }
  // Error mode is limited to 0…4, character set to 0…3 and last error to 0…99999.
  s.errorMode = Counter(j, "errorMode", s.errorMode, 4);
  s.characterSet = Counter(j, "characterSet", s.characterSet, 3);
  s.lastError = Counter(j, "lastError", s.lastError, 99'999);
  // lastCommandOk is not stored in the file; it is derived here, and a zero error code means the
  // last command succeeded.
  s.lastCommandOk = s.lastError == 0;
  s.drawerOpenings = Counter(j, "drawerOpenings", s.drawerOpenings);
}

// ---------------------------------------------------------------- model_setup.cpp

void SaveSetup(const TSetupState& s, json& j) {
  j["training"] = s.training;
  j["readOnly"] = s.readOnly;
  j["rateChanges"] = s.rateChanges;
  j["ratesPrepared"] = s.ratesPrepared;
  j["preparedAt"] = s.preparedAt;
  j["preparedRates"] = RatesJson(s.preparedRates);
  j["settings"] = BytesMapJson(s.settings);
}

// The number of rate changes is capped at 30. preparedAt is any text of up to 14 bytes and is not
// checked as a date.
void LoadSetup(const json& j, TSetupState& s) {
  s.training = Flag(j, "training", s.training);
  s.readOnly = Flag(j, "readOnly", s.readOnly);
  s.rateChanges = Counter(j, "rateChanges", s.rateChanges, 30);
  s.ratesPrepared = Flag(j, "ratesPrepared", s.ratesPrepared);
  s.preparedAt = Text(j, "preparedAt", s.preparedAt, 14);
  LoadRates(j, "preparedRates", s.preparedRates);
  // The setting-up commands keep a few dozen values, certificates the longest.
  LoadBytesMap(j, "settings", 128, 64, 8192, s.settings);
}

// ---------------------------------------------------------------- model_headers.cpp

void SaveHeaders(const THeadersState& s, json& j) {
  json structured = json::array();
  for (const auto& l : s.structuredHeader) {
    json fields = json::array();
    for (const auto& f : l.fields)
      fields.push_back({{"kind", f.kind}, {"text", HeaderLine(f.text)}});
    structured.push_back(
        {{"alignment", l.alignment}, {"attributes", l.attributes}, {"fields", fields}});
  }
  j["structuredHeader"] = structured;
  j["structuredHeaderTenLines"] = s.structuredHeaderTenLines;
  j["structuredHeaderPrinted"] = s.structuredHeaderPrinted;
}

// A present "structuredHeader" replaces every line. Each line may have at most 32 fields, and each
// field text at most 256 Windows-1250 bytes.
void LoadHeaders(const json& j, THeadersState& s) {
  if (j.contains("structuredHeader")) {
    const auto& lines = j.at("structuredHeader");
    if (!lines.is_array() || lines.size() > limits::kMaxHeaderLines)
      Bad("structuredHeader",
          "oczekiwano najwyżej " + std::to_string(limits::kMaxHeaderLines) + " linii");
    s.structuredHeader.clear();
    for (const auto& l : lines) {
      if (!l.is_object() || !l.contains("fields") || !l.at("fields").is_array() ||
          l.at("fields").size() > 32)
        Bad("structuredHeader", "oczekiwano linii z listą pól");
      THeadersState::THeaderLine line;
      // Alignment defaults to 1 within 0…2, and attributes default to 0 within 0…63.
      line.alignment = static_cast<int>(Integer(l, "alignment", 1, 0, 2));
      line.attributes = static_cast<int>(Integer(l, "attributes", 0, 0, 63));
      for (const auto& f : l.at("fields")) {
        if (!f.is_object() || !f.contains("text"))
          Bad("structuredHeader", "pole bez tekstu");
        const json& t = f.at("text");
        std::string text =
            t.is_string() ? Utf8ToCp1250(t.get<std::string>()) : BytesOf(t, "structuredHeader");
        if (text.size() > 256)
          Bad("structuredHeader", "pole dłuższe niż 256 znaków");
        // The field kind defaults to 8 and must lie in 1…8. It is read only after the text has
        // been checked.
        line.fields.push_back({static_cast<int>(Integer(f, "kind", 8, 1, 8)), std::move(text)});
      }
      s.structuredHeader.push_back(std::move(line));
    }
  }
  s.structuredHeaderTenLines = Flag(j, "structuredHeaderTenLines", s.structuredHeaderTenLines);
  s.structuredHeaderPrinted = Flag(j, "structuredHeaderPrinted", s.structuredHeaderPrinted);
}

// ---------------------------------------------------------------- model_device.cpp

void SaveDevice(const TDeviceState& s, json& j) {
  j["paperMm"] = s.paperMm;
  j["paperCountedUpTo"] = s.paperCountedUpTo;
  j["drawerOpenedAt"] = s.drawerOpenedAt;
  j["onlineApiKey"] = s.onlineApiKey;
  j["certificateSize"] = s.certificateSize;
  j["onlineSettings"] = BytesMapJson(s.onlineSettings);
  j["restarts"] = s.restarts;
}

void LoadDevice(const json& j, TDeviceState& s) {
  // The current value is clamped to kMaxCounter before it becomes the int fallback returned when
  // the key is missing.
  s.paperMm = Counter(j, "paperMm",
                      static_cast<int>(std::min<std::int64_t>(s.paperMm, limits::kMaxCounter)));
  s.paperCountedUpTo = Counter(j, "paperCountedUpTo", s.paperCountedUpTo);
  // Any 64-bit integer is accepted here; no range is applied.
  if (j.contains("drawerOpenedAt")) {
    if (!j["drawerOpenedAt"].is_number_integer())
      Bad("drawerOpenedAt", "oczekiwano liczby");
    s.drawerOpenedAt = j["drawerOpenedAt"].get<std::int64_t>();
  }
  if (j.contains("onlineApiKey")) {
    const std::string key = BytesOf(j["onlineApiKey"], "onlineApiKey");
    const auto decoded = protocol::Base64Decode(key);
    // An empty key is allowed. Any other key must decode as base64 to exactly 32 bytes.
    if (!key.empty() && (!decoded || decoded->size() != 32))
      Bad("onlineApiKey", "oczekiwano 32 bajtów w base64");
    s.onlineApiKey = key;
  }
  s.certificateSize = Counter(j, "certificateSize", s.certificateSize);
  // Online settings allow at most 64 entries, with names up to 16 bytes and values up to 1024
  // bytes.
  LoadBytesMap(j, "onlineSettings", 64, 16, 1024, s.onlineSettings);
  s.restarts = Counter(j, "restarts", s.restarts);
}

// The families that keep their part under a key of its own, as a JSON text of their own.
template <class TState>
void SavePart(json& j, const char* key, std::string (*save)(const TState&), const TState& s) {
  // The family's save function returns JSON text. Parsing it here nests the part as an object
  // rather than as a quoted string.
  j[key] = json::parse(save(s));
}

template <class TState>
void LoadPart(const json& j, const char* key, void (*load)(const std::string&, TState&),
              TState& s) {
  // A missing key leaves that family's state untouched. A present subtree is dumped back to text
  // because the family loaders take a string.
  if (j.contains(key))
    load(j.at(key).dump(), s);
}

}  // namespace

// nlohmann::json keeps object keys sorted by default, so the output order does not follow the
// order of the Save calls. dump(2) indents by two spaces.
std::string TPrinterModel::SaveStateJson() const {
  json j;
  const TPrinterState& s = state_;
  SaveCore(s, j);
  SaveSetup(s, j);
  SaveHeaders(s, j);
  SavePart<TReportsState>(j, "reports", ReportsStateJson, s);
  SavePart<TSpecialState>(j, "special", SpecialStateJson, s);
  SavePart<TGraphicsState>(j, "graphics", GraphicsStateJson, s);
  SavePart<TMediaState>(j, "media", MediaStateJson, s);
  SavePart<TFiscalMemoryState>(j, "fiscalMemory", FiscalMemoryStateJson, s);
  SavePart<TEcopyState>(j, "ecopy", EcopyStateJson, s);
  SaveDevice(s, j);
  return j.dump(2);
}

void TPrinterModel::LoadStateJson(const std::string& text) {
  // Loading works on a copy. Keys missing from the file keep their current values, so a file that
  // names only some keys changes only those.
  TPrinterState s = state_;
  try {
    const json j = json::parse(text);
    if (!j.is_object())
      throw EBadState("oczekiwano obiektu JSON");
    LoadCore(j, s);
    LoadSetup(j, s);
    LoadHeaders(j, s);
    LoadPart<TReportsState>(j, "reports", LoadReportsStateJson, s);
    LoadPart<TSpecialState>(j, "special", LoadSpecialStateJson, s);
    LoadPart<TGraphicsState>(j, "graphics", LoadGraphicsStateJson, s);
    LoadPart<TMediaState>(j, "media", LoadMediaStateJson, s);
    LoadPart<TFiscalMemoryState>(j, "fiscalMemory", LoadFiscalMemoryStateJson, s);
    LoadPart<TEcopyState>(j, "ecopy", LoadEcopyStateJson, s);
    LoadDevice(j, s);
  } catch (const std::exception& e) {
    // Parse errors, range errors and family-loader errors all leave here as a runtime_error with
    // one common prefix. Because of this rethrow, state_ is left unchanged.
    throw std::runtime_error(std::string("Nieprawidłowy plik stanu drukarki: ") + e.what());
  }
  // state_ is replaced only after every part has loaded.
  state_ = s;
}

}  // namespace kestra::emulator
