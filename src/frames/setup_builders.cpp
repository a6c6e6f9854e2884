// Copyright (c) 2026 Kestra workbench developers.
// Command builders of the setting-up pages.
#include "frames/setup_builders.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "controller/decimal_separator.h"
#include "protocol/code_page.h"
#include "protocol/text.h"

namespace kestra::frames {

namespace {

// Line terminator for text fields in command bodies; text fields end with it, while numeric
// parameters end with "/".
constexpr char CR = '\r';
using controller::TDocumentOptions;

// A missing key reads as an empty string, so every helper below treats an absent field and an
// empty one the same way.
std::string Get(const TValues& v, const std::string& key) {
  const auto it = v.find(key);
  return it == v.end() ? std::string() : it->second;
}

// Only the exact text "1" counts as ticked; a missing key, "0", "true" or " 1" are all unticked.
bool Ticked(const TValues& v, const std::string& key) {
  return Get(v, key) == "1";
}

// A list's item index; `none` when nothing is chosen (an empty or negative value).
int Index(const TValues& v, const std::string& key, int none = 0) {
  const std::string s = Get(v, key);
  if (s.empty()) {
    return none;
  }
  // atoi yields 0 for text that is not a number, so "abc" gives item 0 rather than `none`; only a
  // negative result such as "-1" falls back to `none`.
  const int i = std::atoi(s.c_str());
  return i < 0 ? none : i;
}

std::string Trimmed(const std::string& s) {
  return std::string(protocol::TrimBlanks(s));
}

// A text field: UTF-8 in the page, Windows-1250 converted to the printer's set on the wire.
ByteString Text(const TDocumentOptions& o, const std::string& utf8) {
  return o.Convert(protocol::Utf8ToWindows1250(utf8));
}

// Empty text is not digits, so Number rejects a blank field; signs, spaces and separators also
// fail.
bool IsDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number without sign, else a clear message naming the input.
std::string Number(const TValues& v, const std::string& key, const std::string& caption) {
  // The field is trimmed first, so " 42 " passes and is sent as "42". The result stays text and is
  // never parsed, so "007" goes out unchanged; a tenth digit, as in "1234567890", throws.
  const std::string s = Trimmed(Get(v, key));
  if (!IsDigits(s) || s.size() > 9) {
    throw ESetupInputError("Pole \"" + caption + "\" musi zawierać liczbę całkowitą bez znaku.");
  }
  return s;
}

// A decimal number with "." or "," as its separator; nothing otherwise.
std::optional<double> ReadDecimal(const std::string& text) {
  // Anything over 20 characters is refused before scanning. Only digits and at most one "." or ","
  // may appear, so "-5", "1 000" and "1.2.3" give nothing.
  const std::string t = Trimmed(text);
  if (t.empty() || t.size() > 20) {
    return std::nullopt;
  }
  int separators = 0;
  int digits = 0;
  for (char c : t) {
    if (c == '.' || c == ',') {
      ++separators;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  // At least one digit is required but it may stand on either side: "12," reads as 12 and ",5" as
  // 0.5, while "," alone gives nothing.
  if (separators > 1 || digits == 0) {
    return std::nullopt;
  }
  std::string dot = t;
  std::replace(dot.begin(), dot.end(), ',', '.');
  return std::strtod(dot.c_str(), nullptr);
}

// Any value that ParseDateTimeValue refuses becomes ESetupInputError naming the field's caption,
// so the message points at the wrong date field.
TDateTime DateTimeOf(const TValues& v, const std::string& key, const std::string& caption) {
  const auto t = ParseDateTimeValue(Get(v, key));
  if (!t) {
    throw ESetupInputError("Nieprawidłowa data w polu \"" + caption + "\".");
  }
  return *t;
}

// Two-digit year, then month, day, hour, minute and second, each zero-padded and ";"-separated;
// year 2031 gives "31". Used only as the date-and-time prefix of "@SCERX".
std::string Yy(const TDateTime& t) {
  return fmt::format("{:02};{:02};{:02};{:02};{:02};{:02}", t.year % 100, t.month, t.day, t.hour,
                     t.minute, t.second);
}

// Four-digit year and zero-padded month and day joined by "-"; month 4 becomes "04".
std::string IsoDate(const TDateTime& t) {
  return fmt::format("{:04}-{:02}-{:02}", t.year, t.month, t.day);
}

// The value after `mnemonic` in an answer body (its checksum dropped by the caller's splitting).
std::string AfterMnemonic(const ByteString& body, const std::string& mnemonic) {
  // Finds only the first occurrence. When the mnemonic is absent the result is empty, and every
  // parser below treats that as an answer with no data.
  const auto pos = body.find(mnemonic);
  return pos == ByteString::npos ? std::string() : body.substr(pos + mnemonic.size());
}

// Removes the field and its delimiter from `rest`. For example, rest "1;2/abc/" returns "1;2" and
// leaves "abc/". With no delimiter it returns everything and empties `rest`, so loops stop.
std::string TakeUntil(std::string& rest, char delimiter) {
  const auto pos = rest.find(delimiter);
  if (pos == std::string::npos) {
    std::string all = rest;
    rest.clear();
    return all;
  }
  std::string field = rest.substr(0, pos);
  rest.erase(0, pos + 1);
  return field;
}

// Seven page keys, A to G. TaxRatesSent caps its count at 7 and the prepared rates use the first
// six, so indexing never passes the end.
const char* const kRateNames[] = {"RateA", "RateB", "RateC", "RateD", "RateE", "RateF", "RateG"};

}  // namespace

// --- Tax rates -------------------------------------------------------------------

std::vector<std::string> TaxRatesVersionItems() {
  // The index order matches TTaxRatesVersion (trvV123, trvV4, trvHalvern, trvMacedonian,
  // trvKosovo); reordering this list shifts every version check.
  return {"1, 2, 3", "4", "HALVERN", "Macedońska", "Kosowska"};
}

std::vector<std::string> TaxRatesCommandTypeItems() {
  // The chosen index is the `CommandType` value switched on in TaxRatesSent and
  // SetTaxRatesPackets.
  return {"0: stawki A-D", "1: stawki A-F", "2: ilość stawek wg wersji", "3: ilość stawek (1-7)"};
}

std::vector<std::string> TaxRatesCountItems() {
  // The item index is the rate count itself; index 0 means the default of four rates.
  return {"0 (4) definiowane stawki", "1 definiowana stawka",  "2 definiowane stawki",
          "3 definiowane stawki",     "4 definiowane stawki",  "5 definiowanych stawek",
          "6 definiowanych stawek",   "7 definiowanych stawek"};
}

std::vector<std::string> TaxRatesPrecisionItems() {
  // Read only by the Kosovo form of variant 2: index 1 sends "2/", anything else sends "0/".
  return {"0. 1", "2. 0.01"};
}

std::vector<std::string> TaxRatesConfirmationItems() {
  // Index 1 selects the dated "1$p" command, which requires the "Date" field.
  return {"Wymaga potwierdzenia z klawiatury", "Nie wymaga potwierdzenia - wysylana data"};
}

// Missing version defaults to trvV4. For example, variant 2 on V4 with RateCount 5 sends 5 rates;
// RateCount 0 sends 4; Halvern always sends 7. Variant 3, and any higher index, uses the count
// capped at 7.
int TaxRatesSent(const TValues& values) {
  const int version = Index(values, "ProtocolVersion", trvV4);
  const int count = Index(values, "RateCount");
  switch (Index(values, "CommandType")) {
    case 0:
      return 4;
    case 1:
      return 6;
    case 2:
      return version == trvHalvern ? 7 : (count == 0 ? 4 : std::min(count, 7));
    default:
      return count == 0 ? 4 : std::min(count, 7);
  }
}

// The exempt and inactive checks compare the untrimmed text. "Z", "ZW" or a single space is exempt
// and "" is inactive, but two spaces trim to empty, fail ReadDecimal and throw. A number is
// returned trimmed but with its separator as typed, so "23,5" is sent as "23,5". "100" throws.
std::string TaxRateText(const std::string& typed, bool version4) {
  if (typed == "Z" || typed == "ZW" || typed == " ") {
    return version4 ? "100" : "98.99";
  }
  if (typed.empty()) {
    return version4 ? "101" : "99.99";
  }
  const std::string t = Trimmed(typed);
  const auto value = ReadDecimal(t);
  if (!value || *value >= 100.0) {
    throw EInvalidTaxRate("Nieprawidłowa stawka PTU (" + typed + ")");
  }
  return t;
}

// The body is prefix + command + rates + tail. Variant 3, undated, rates "23", "8", "5", "0" and
// "ZW" on V4 gives "5$p" + trailer + "23/8/5/0/100/". Dated variant 1 gives "6;1$p" + trailer +
// rates + ISO date + ";". A bad rate or date throws before anything is built.
TPackets SetTaxRatesPackets(const TValues& v, const TDocumentOptions& o) {
  const int version = Index(v, "ProtocolVersion", trvV4);
  const int variant = Index(v, "CommandType");
  const bool dated = Index(v, "ConfirmationMode") == 1;
  const int sent = TaxRatesSent(v);
  std::string rates;
  for (int i = 0; i < sent; ++i) {
    rates += TaxRateText(Get(v, kRateNames[i]), version == trvV4) + "/";
  }
  std::string date;
  if (dated) {
    date = IsoDate(DateTimeOf(v, "Date", "Data")) + ";";
  }
  const std::string command = std::string(dated ? "1$p" : "$p") + o.NamesTrailer();
  const std::string separator = dated ? ";" : "";
  std::string prefix;
  std::string tail = date;
  switch (variant) {
    case 0:
      break;
    case 1:
      prefix = "6" + separator;
      break;
    case 2:
      if (version == trvHalvern) {
        prefix = "7" + separator;
      } else {
        // The raw RateCount index is sent, so a count of 0 gives prefix "0" while TaxRatesSent
        // still sends four rates.
        prefix = std::to_string(Index(v, "RateCount")) + separator;
        if (version == trvKosovo) {
          // Kosovo puts the precision code before the date, giving "…/2/" + date when dated.
          tail = (Index(v, "Precision") == 1 ? "2/" : "0/") + date;
        }
      }
      break;
    default:
      prefix = std::to_string(sent) + separator;
      break;
  }
  // A dated command of variant 0 has no parameters of its own: "1$p" carries the date's "1".
  return {prefix + command + rates + tail};
}

std::vector<std::string> PreparedRatesActionItems() {
  return {"Zaprogramuj przygotowane stawki", "Usuń przygotowane stawki"};
}

// Delete (action 1) ignores every other field and sends "0$P". Programming always sends exactly
// six rates, A to F, after a two-digit year and a time without seconds, for example
// "1;YY;MM;DD;HH;NN$P" + trailer + "23/8/…/".
TPackets PreparedRatesPackets(const TValues& v, const TDocumentOptions& o) {
  if (Index(v, "Action") == 1) {
    return {"0$P" + o.NamesTrailer()};
  }
  const bool version4 = Index(v, "ProtocolVersion", trvV4) == trvV4;
  const TDateTime t = DateTimeOf(v, "DateAndTime", "Data i czas");
  std::string body = fmt::format("1;{:02};{:02};{:02};{:02};{:02}$P", t.year % 100, t.month, t.day,
                                 t.hour, t.minute) +
                     o.NamesTrailer();
  for (int i = 0; i < 6; ++i) {
    body += TaxRateText(Get(v, kRateNames[i]), version4) + "/";
  }
  return {body};
}

TPackets PreparedRatesQuery(const TValues&, const TDocumentOptions&) {
  // The read command needs no page values; ParsePreparedRates reads its answer.
  return {"2$P"};
}

TValues ParsePreparedRates(const ByteString& body) {
  // "$R0" when nothing is prepared, else "$R1;YY;MM;DD;HH;NN/" and the six rates "/"-ended.
  std::string rest = AfterMnemonic(body, "$R");
  TValues out{{"Prepared", "Brak przygotowanych stawek"}};
  // An empty answer, or a flag other than '1', keeps only the "nothing prepared" text.
  if (rest.empty() || rest[0] != '1') {
    return out;
  }
  std::string when = TakeUntil(rest, '/');
  int flag = 0, yy = 0, mm = 0, dd = 0, hh = 0, nn = 0;
  // The flag is read again along with the date; the year is taken as 2000 + YY. An unparsable or
  // invalid date leaves "DateAndTime" unset while the rates are still read.
  if (std::sscanf(when.c_str(), "%d;%d;%d;%d;%d;%d", &flag, &yy, &mm, &dd, &hh, &nn) == 6) {
    const TDateTime t{2000 + yy, mm, dd, hh, nn, 0};
    if (IsValidDateTime(t)) {
      out["DateAndTime"] = DateTimeValue(t);
    }
  }
  out["Prepared"] = "Stawki przygotowane";
  // Both versions' codes map back the same way ("100"/"98.99" to "ZW", "101"/"99.99" to empty). A
  // short answer stops the loop early and leaves the remaining rate keys absent.
  for (int i = 0; i < 6 && !rest.empty(); ++i) {
    std::string r = TakeUntil(rest, '/');
    if (r == "100" || r == "98.99") {
      r = "ZW";
    } else if (r == "101" || r == "99.99") {
      r.clear();
    }
    out[kRateNames[i]] = r;
  }
  return out;
}

// --- Fiscalization --------------------------------------------------------------

std::vector<std::string> FiscalVersionItems() {
  // The index order matches TFiscalVersion; the Polish, Macedonian and Kosovo indices return early
  // in FiscalizationPackets.
  return {"Polski", "Macedoński", "Kosowski", "Polski - online - pierwsza fiskalizacja",
          "Polski - online - po wymianie pamięci fiskalnej"};
}
std::vector<std::string> FiscalModeItems() {
  return {"Wpis do RAM - tryb szkoleniowy", "Wpis do EPROM - fiskalizacja"};
}
std::vector<std::string> PricePrecisionItems() {
  return {"0. 1", "1. 0.1", "2. 0.01", "3. 0.001"};
}
std::vector<std::string> CashRegisterCategoryItems() {
  return {"Ogólna",         "Taksówkowa",   "Apteczna",  "Biletowa",
          "Do gastronomii", "Do automatów", "Wolnocłowa"};
}
std::vector<std::string> ReceiptNumberingItems() {
  return {"Globalna", "Dobowa"};
}
std::vector<std::string> CashRegisterUseItems() {
  return {"Stała", "Rezerwowa", "Mobilna", "Wirtualna", "Inny"};
}
std::vector<std::string> CashRegisterOwnershipItems() {
  return {"Własna", "Dzierżawiona", "Leasing", "Wynajem", "Inny"};
}

// Every byte except 0xA3 keeps its single Windows-1250 value, and unlike Text the result does not
// go through the options' Convert.
ByteString PatchedIdentifier(const std::string& utf8) {
  ByteString out;
  for (char c : protocol::Utf8ToWindows1250(utf8)) {
    if (static_cast<unsigned char>(c) == 0xA3) {
      out += "\xC5\x81";
    } else {
      out += c;
    }
  }
  return out;
}

TPackets FiscalizationPackets(const TValues& v, const TDocumentOptions& o) {
  // A missing version defaults to the first online fiscalization; the mode index (0 = RAM, 1 =
  // EPROM) is sent as its digit.
  const int version = Index(v, "ProtocolVersion", fvOnlineFirst);
  const std::string mode = std::to_string(Index(v, "Mode"));
  const ByteString nip1 = Text(o, Trimmed(Get(v, "NIP1")));
  // The legacy versions build "$n" bodies and return before the category and file number checks,
  // so only the online versions require those. Polish mode 1 with NIP "123" gives "1$n123/";
  // Kosovo's price precision defaults to index 2.
  switch (version) {
    case fvPolish:
      return {mode + "$n" + nip1 + "/"};
    case fvMacedonian:
      return {mode + "$n" + nip1 + "/" + Text(o, Trimmed(Get(v, "NIP2"))) + "/"};
    case fvKosovo:
      return {mode + "$n" + nip1 + "/" + Text(o, Trimmed(Get(v, "CRN"))) + "/" +
              std::to_string(Index(v, "PricePrecision", 2)) + "/"};
    default:
      break;
  }
  // Default -1 stands for no choice; index 0 is a valid category.
  const int category = Index(v, "Category", -1);
  if (category < 0) {
    throw ESetupInputError("Przed fiskalizacją należy dokonać wyboru w polu \"Kategoria kasy\".");
  }
  const bool second = version == fvOnlineAfterExchange;
  const std::string fileNumber = Trimmed(Get(v, "FileNumber"));
  if (second && fileNumber.empty()) {
    throw ESetupInputError(
        "Przed fiskalizacją należy wprowdzić dane w polu \"Numer ewidencyjny\".");
  }
  // Fiscalization after a memory exchange always patches the identifier; the first online
  // fiscalization patches it only when the box is ticked.
  const bool patched = second || Ticked(v, "ApplyIdentifierPatch");
  const std::string identifier = Get(v, "ServicemanIdentifierNumber");
  ByteString body =
      mode + ";" + std::to_string(category) + ";" + std::to_string(Index(v, "UseMode")) + ";" +
      std::to_string(Index(v, "Ownership")) + ";" + std::to_string(Index(v, "Numbering")) + "@f";
  // Eight CR-ended fields follow "@f" in a fixed order. The addresses and identifier are not
  // trimmed, and an empty name and surname still send " ".
  body += nip1 + CR;
  body += Text(o, Trimmed(Get(v, "TaxOfficeCode"))) + CR;
  body += Text(o, Get(v, "TaxOfficeAddress")) + CR;
  body += Text(o, Get(v, "ServicePointAddress")) + CR;
  body += Text(o, Get(v, "ServicemanName") + " " + Get(v, "ServicemanSurname")) + CR;
  body += (patched ? PatchedIdentifier(identifier) : Text(o, identifier)) + CR;
  // The first online fiscalization sends an empty field here so the following field keeps its
  // position.
  body += (second ? Text(o, fileNumber) : ByteString()) + CR;
  body += Text(o, Get(v, "ServicePointTaxPayerID")) + CR;
  return {body};
}

// --- End of fiscal mode ------------------------------------------------------------

const char* const kEndFiscalModeWarning =
    "Ta operacja spowoduje NIEODWRACALNE \r\nprzestawienie drukarki w tryb tylko do "
    "odczytu.\r\n\r\nCzy rzeczywiście tego chcesz?";

std::vector<std::string> EndFiscalModeItems() {
  return {"Bez wydruku raportu rozliczeniowego", "Z wydrukiem raportu rozliczeniowego"};
}
std::vector<std::string> SettlementReportItems() {
  return {"Pełny", "Podsumowanie"};
}

// Item 0 sends "1@a" with no report. Item 1 sends "2@a" + from date + CR + to date + CR + report
// type index + "/".
TPackets EndFiscalModePackets(const TValues& v, const TDocumentOptions&) {
  if (Index(v, "Mode") == 0) {
    return {"1@a"};
  }
  const TDateTime from = DateTimeOf(v, "From", "Od");
  const TDateTime to = DateTimeOf(v, "To", "Do");
  return {"2@a" + IsoDate(from) + CR + IsoDate(to) + CR + std::to_string(Index(v, "ReportType")) +
          "/"};
}

// --- Currency -----------------------------------------------------------------

TPackets ExchangeRatePackets(const TValues& v, const TDocumentOptions& o) {
  // The currency name goes through Text; the rate's formatting is left to
  // DecimalSeparator::Amount.
  return {"&c" + Text(o, Get(v, "Currency")) + CR +
          controller::DecimalSeparator::Amount(Get(v, "Rate")) + "/"};
}

TPackets CurrencyChangePackets(const TValues& v, const TDocumentOptions&) {
  // Every "." or "," is turned into the locale separator, so "1.2,3" ends with two separators and
  // is refused. The error quotes the rate as typed.
  const std::string rate = Get(v, "Rate");
  std::string local = rate;
  const char separator = controller::DecimalSeparator::LocaleSeparator();
  for (char& c : local) {
    if (c == '.' || c == ',') {
      c = separator;
    }
  }
  if (!ReadDecimal(local)) {
    throw EInvalidExchangeRate("Błędna wartość kursu \"" + rate + "\".");
  }
  const TDateTime t = DateTimeOf(v, "DateAndTime", "Data i czas");
  // The date uses a two-digit year and "/" separators without seconds. The name is converted to
  // Windows-1250 only, without the options' Convert.
  return {fmt::format("1^b{:02}/{:02}/{:02}/{:02}/{:02}/", t.year % 100, t.month, t.day, t.hour,
                      t.minute) +
          protocol::Utf8ToWindows1250(Get(v, "Name")) + CR +
          controller::DecimalSeparator::Amount(local) + "/"};
}

std::vector<std::string> ConversionPrintModeItems() {
  return {"Bez wydruku przeliczenia", "Do EUR", "Do PLN", "Do zdefiniowanej waluty"};
}

TPackets ConversionPrintModePackets(const TValues& v, const TDocumentOptions&,
                                    const TDateTime& now) {
  // Dots become commas only for the check: "0" and "0,00" are refused as zero. Commas then become
  // dots, so "4,35" is sent as "4.35".
  std::string rate = Get(v, "Rate");
  std::replace(rate.begin(), rate.end(), '.', ',');
  const auto value = ReadDecimal(rate);
  if (!value || *value == 0.0) {
    throw EInvalidExchangeRate("Błędna wartość kursu");
  }
  std::replace(rate.begin(), rate.end(), ',', '.');
  // The date and time come from `now`, not from a page field, and are not zero-padded: month 3
  // becomes "3". The mode index 0 to 3 follows "0;".
  return {fmt::format("0;{}^b{}/{}/{}/{}/{}/", Index(v, "Mode"), now.year % 100, now.month, now.day,
                      now.hour, now.minute) +
          protocol::Utf8ToWindows1250(Get(v, "Currency")) + CR + Trimmed(rate) + "/"};
}

// --- Discount calculation method ---------------------------------------------------

std::vector<std::string> ConcessionTaskItems() {
  return {"Zaprogramuj metodę liczenia ulgi", "Odczytaj metodę liczenia ulgi"};
}
std::vector<std::string> ConcessionMethodItems() {
  return {"Bezpośrednia: kwota ulgi = kwota × ulga%",
          "Pośrednia: kwota ulgi = kwota − kwota / (1 + ulga%)"};
}

TPackets ConcessionMethodPackets(const TValues& v, const TDocumentOptions&) {
  // Default -1 means no choice and throws; items 0 and 1 send "0$r" and "1$r", and the read query
  // uses the same mnemonic with code 2.
  const int method = Index(v, "Method", -1);
  if (method < 0) {
    throw ESetupInputError("Wybierz metodę liczenia ulgi.");
  }
  return {std::to_string(method) + "$r"};
}

TPackets ConcessionMethodQuery(const TValues&, const TDocumentOptions&) {
  return {"2$r"};
}

TValues ParseConcessionMethod(const ByteString& body) {
  std::string rest = AfterMnemonic(body, "$R");
  const std::string index = TakeUntil(rest, '/');
  const int count = static_cast<int>(ConcessionMethodItems().size());
  // The index must be one to three digits and below the item count (two), so "2", "abc" or an
  // empty answer give "-1", the same no-choice value that ConcessionMethodPackets refuses.
  if (!IsDigits(index) || index.size() > 3 || std::atoi(index.c_str()) >= count) {
    return {{"Method", "-1"}};
  }
  return {{"Method", index}};
}

// --- Display ----------------------------------------------------------------------

const std::vector<TDisplayDevice>& DisplayDevices() {
  // Each row gives name, two-displays flag, then service contrast, service backlight, customer
  // contrast and keyboard backlight as {min, max, start}. `off` is {0, 0, 0}, so Enabled() is
  // false. The list is static so the returned reference stays valid; kDisplayDeviceStart 10
  // selects the eleventh row.
  static const TSliderRange off{};
  static const std::vector<TDisplayDevice> devices = {
      {"SENKA, SENKA E", false, {0, 7, 7}, {0, 100, 100}, off, {0, 100, 50}},
      {"TALMO E, RUSKA E", true, {0, 127, 127}, off, {0, 127, 127}, {0, 100, 50}},
      {"ZARVICE", false, {0, 100, 64}, {20, 100, 80}, off, {0, 100, 50}},
      {"TALMO E 4.00, RUSKA E 4.00",
       true,
       {0, 127, 127},
       {0, 100, 100},
       {0, 127, 127},
       {0, 100, 50}},
      {"BRYN", false, {0, 127, 127}, off, off, off},
      {"TALMO ONLINE", true, {50, 127, 110}, {0, 100, 80}, {50, 127, 120}, {0, 100, 50}},
      {"RUSKA ONLINE", true, {60, 90, 73}, {0, 100, 80}, {60, 90, 78}, {0, 100, 50}},
      {"KORAL", false, off, {20, 100, 80}, off, {20, 100, 80}},
      {"VELTA", false, off, {20, 100, 80}, off, {20, 100, 80}},
      {"ZARVIC ONLINE", false, {0, 100, 64}, {20, 100, 80}, off, {0, 100, 50}},
      {"ZARVIC II ONLINE", false, off, {20, 100, 80}, off, {0, 100, 50}},
      {"BRYN ONLINE", false, {0, 127, 81}, {0, 100, 80}, off, off},
      {"ELK", false, {0, 127, 100}, {0, 100, 80}, off, off},
  };
  return devices;
}

std::vector<std::string> DisplayDeviceItems() {
  std::vector<std::string> items;
  for (const auto& d : DisplayDevices()) {
    items.emplace_back(d.text);
  }
  return items;
}

// All four numbers are required even when the device lacks that slider, so an empty field throws.
// The wire order puts keyboard backlight before customer contrast, unlike TDisplayDevice.
TPackets ContrastAndBacklightPackets(const TValues& v, const TDocumentOptions&) {
  return {"^z" + Number(v, "ServiceContrast", "Kontrast") + "/" +
          Number(v, "ServiceBacklight", "Podświetlenie") + "/" +
          Number(v, "KeyboardBacklight", "Podświetlenie klawiatury") + "/" +
          Number(v, "CustomerContrast", "Kontrast wyświetlacza klienta") + "/"};
}

// --- Servers and certificates -------------------------------------------------------

std::vector<std::string> ServerKindItems() {
  return {"Serwer repozytorium kas", "Serwer aktualizacji oprogramowania",
          "Serwer zapasowy repozytorium"};
}

TPackets ServerAddressPackets(const TValues& v, const TDocumentOptions& o) {
  const std::string address = Trimmed(Get(v, "Address"));
  if (address.empty()) {
    throw ESetupInputError("Podaj adres serwera.");
  }
  // The page's 0-based kind becomes 1-based on the wire: kind 2 sends "3/".
  return {"@SERW" + Text(o, address) + CR + std::to_string(Index(v, "Kind") + 1) + "/"};
}

TPackets ServerAddressQuery(const TValues& v, const TDocumentOptions&) {
  const int kind = Index(v, "Kind");
  // Only kinds 0 and 1 can be read, as "?SERW1/" or "?SERW2/".
  if (kind > 1) {
    throw ESetupInputError("Odczyt adresu jest możliwy tylko dla dwóch pierwszych typów serwera.");
  }
  return {"?SERW" + std::to_string(kind + 1) + "/"};
}

TValues ParseServerAddress(const ByteString& body) {
  std::string rest = AfterMnemonic(body, "?SERW");
  const std::string kind = TakeUntil(rest, '/');
  const auto cr = rest.find(CR);
  if (!IsDigits(kind) || kind.size() > 2 || cr == std::string::npos) {
    return {};
  }
  // The answer is expected as "?SERW<kind>/<address>CR". The kind goes back to 0-based and is
  // clamped at 0. A non-numeric kind or a missing CR yields an empty map, and the address is
  // decoded from Windows-1250.
  return {{"Kind", std::to_string(std::max(0, std::atoi(kind.c_str()) - 1))},
          {"Address", protocol::Windows1250ToUtf8(rest.substr(0, cr))}};
}

TPackets CertificatesPackets(const TValues& v, const TDocumentOptions&) {
  std::string data;
  // Lines are joined with "\n" and no trailing newline; the whole certificate then ends with one
  // CR. An empty certificate is allowed here, unlike in CertificateFilePackets.
  for (const auto& line : MemoLines(Get(v, "Certificate"))) {
    data += (data.empty() ? "" : "\n") + line;
  }
  // With date and time ticked, the Yy prefix goes before the mnemonic, which becomes "@SCERX".
  if (Ticked(v, "SendDateTime")) {
    return {Yy(DateTimeOf(v, "DateAndTime", "Data i czas")) + "@SCERX" + data + CR};
  }
  return {"@SCER" + data + CR};
}

std::vector<std::string> CertificateKindItems() {
  return {"Certyfikat urządzenia", "Certyfikat serwera", "Certyfikat główny"};
}

TPackets CertificateFilePackets(const TValues& v, const TDocumentOptions&) {
  std::string data;
  for (const auto& line : MemoLines(Get(v, "Data"))) {
    data += (data.empty() ? "" : "\n") + line;
  }
  if (data.empty()) {
    throw ESetupInputError("Brak danych certyfikatu.");
  }
  return {"@CERT" + data + CR + std::to_string(Index(v, "Kind") + 1) + "/"};
}

TPackets CertificateFileQuery(const TValues& v, const TDocumentOptions&) {
  return {"?CERT" + std::to_string(Index(v, "Kind") + 1) + "/"};
}

TValues ParseCertificateFile(const ByteString& body) {
  std::string rest = AfterMnemonic(body, "?CERT");
  const std::string kind = TakeUntil(rest, '/');
  const auto cr = rest.find(CR);
  if (!IsDigits(kind) || kind.size() > 2 || cr == std::string::npos) {
    return {};
  }
  // Same layout as the server address answer, but the certificate data is returned as raw bytes
  // without conversion.
  return {{"Kind", std::to_string(std::max(0, std::atoi(kind.c_str()) - 1))},
          {"Data", rest.substr(0, cr)}};
}

// --- Printing ---------------------------------------------------------------------

std::vector<std::string> CutterModeItems() {
  return {"Tak jak dotychczas", "Bez obcinania", "Obcinanie częściowe", "Obcinanie pełne"};
}
std::vector<std::string> PaperFeedItems() {
  return {"Tak jak dotychczas", "Bez wysuwu", "Wysuw do linii obcięcia"};
}

TPackets CutterAndPaperFeedPackets(const TValues& v, const TDocumentOptions&) {
  // Each index is sent minus one, so item 0 ("as before") sends -1: items 0 and 2 give "!p-1/1/".
  return {"!p" + std::to_string(Index(v, "CutterMode") - 1) + "/" +
          std::to_string(Index(v, "PaperFeed") - 1) + "/"};
}

// The position is the bit number: header 1, number 2, date 4, cut 8. Header plus date gives mask 5
// and "5#a".
std::vector<std::string> NonFiscalOptionNames() {
  return {"PrintHeader", "PrintNumber", "PrintDate", "CutPaper"};
}

TPackets NonFiscalOptionsPackets(const TValues& v, const TDocumentOptions&) {
  int mask = 0;
  const auto names = NonFiscalOptionNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (Ticked(v, names[i])) {
      mask |= 1 << i;
    }
  }
  // One parameter only: a header of the header page never has fewer than two.
  return {std::to_string(mask) + "#a"};
}

// --- Hidden producer and device pages -------------------------------------------------

std::vector<std::string> ProducerProtocolItems() {
  return {"Protokół POSNET", "Protokół HALVERN", "Protokół XML"};
}

TPackets ProducerDataPackets(const TValues& v, const TDocumentOptions&) {
  // A ticked unique number throws before anything else, even when the protocol is ticked too. The
  // sent form is "2^v<protocol index>/<pharmacy 0|1>/".
  if (Ticked(v, "ProgramUniqueNumber")) {
    throw ESetupInputError(
        "W tej wersji programu KestraPL nie jest możliwe zaprogramowanie numeru unikatowego.");
  }
  if (!Ticked(v, "ProgramProtocolVersion")) {
    throw ESetupInputError("Zaznacz, co ma zostać zaprogramowane.");
  }
  return {"2^v" + std::to_string(Index(v, "ProtocolVersion")) + "/" +
          (Ticked(v, "PharmacyVersion") ? "1" : "0") + "/"};
}

std::vector<std::string> NetworkServiceItems() {
  return {"Serwer TCP", "Klient TCP"};
}
std::vector<std::string> NetworkProtocolItems() {
  return {"Protokół drukarki", "Protokół XML"};
}

TPackets NetworkSettingsPackets(const TValues& v, const TDocumentOptions&) {
  // Accepts up to 15 digits and dots without checking their layout, so an empty field passes and
  // sends a bare CR. Each address comes back with its CR appended.
  auto address = [&v](const char* key, const char* caption) {
    const std::string a = Trimmed(Get(v, key));
    if (a.size() > 15 || a.find_first_not_of("0123456789.") != std::string::npos) {
      throw ESetupInputError(std::string("Nieprawidłowy adres w polu \"") + caption + "\".");
    }
    return a + CR;
  };
  // The remote address is built once and used in both packets. In the second packet it already
  // carries its CR, so the remote port follows directly after it.
  const std::string remote = address("RemoteAddress", "Adres IP, z którym łączy się drukarka");
  TPackets out = {"^n" + address("Address", "Adres IP drukarki") +
                  address("Mask", "Maska podsieci drukarki") +
                  address("Gateway", "Brama domyślna drukarki") + remote};
  // "% 10" keeps the service type and protocol to one digit; both ports must be unsigned numbers.
  out.push_back(fmt::format(
      "{};{}^U{}/{}{}/{}/", Index(v, "ServiceType") % 10, Ticked(v, "ServiceActive") ? 1 : 0,
      Number(v, "ListenPort", "Numer portu, na którym nasłuchuje drukarka"), remote,
      Number(v, "RemotePort", "Port, z którym łączy się drukarka"), Index(v, "Protocol") % 10));
  return out;
}

TPackets SerialNumberPackets(const TValues& v, const TDocumentOptions& o) {
  const std::string serial = Trimmed(Get(v, "SerialNumber"));
  if (serial.empty()) {
    throw ESetupInputError("Podaj numer seryjny.");
  }
  return {"^p" + Text(o, serial) + CR};
}

std::vector<std::string> LanguageItems() {
  return {"Polski", "Angielski", "Niemiecki", "Czeski", "Słowacki"};
}

TPackets LanguagePackets(const TValues& v, const TDocumentOptions&) {
  return {std::to_string(Index(v, "Language")) + "$kL"};
}

std::vector<std::string> UsbTypeItems() {
  return {"Port szeregowy (CDC)", "Urządzenie HID", "Drukarka"};
}

TPackets UsbSettingsPackets(const TValues& v, const TDocumentOptions&) {
  // Uppercases before checking, so "1a2b" is sent as "1A2B". Empty text, or more than four
  // characters, throws.
  auto hex = [&v](const char* key, const char* caption) {
    const std::string h = protocol::AsciiUpper(Trimmed(Get(v, key)));
    if (h.empty() || h.size() > 4 || h.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
      throw ESetupInputError(std::string("Pole \"") + caption +
                             "\" musi zawierać od 1 do 4 cyfr szesnastkowych.");
    }
    return h;
  };
  return {"@usb" + std::to_string(Index(v, "Type")) + "/" + hex("VID", "VID") + "/" +
          hex("PID", "PID") + "/" + Number(v, "Interface", "Interfejs") + "/" +
          Number(v, "Protocol", "Protokół") + "/"};
}

TPackets UsbSettingsQuery(const TValues&, const TDocumentOptions&) {
  return {"?usb"};
}

// Fields come in order Type, VID, PID, Interface, Protocol. Reading stops at the first field
// without a closing "/", so a short answer fills only the leading keys. Values are stored
// unchecked.
TValues ParseUsbSettings(const ByteString& body) {
  std::string rest = AfterMnemonic(body, "?usb");
  const char* const keys[] = {"Type", "VID", "PID", "Interface", "Protocol"};
  TValues out;
  for (const char* key : keys) {
    if (rest.find('/') == std::string::npos) {
      break;
    }
    out[key] = TakeUntil(rest, '/');
  }
  return out;
}

namespace {

// The twelve hex digits of a MAC number and where its separators stand.
bool MacDigits(const std::string& mac, std::string& digits) {
  // Hex digits of either case are collected, and any number of ":" or "-" may appear anywhere. Any
  // other character fails, and exactly 12 digits are required, so "00:1A-2b3C4D5E6F" is accepted.
  digits.clear();
  for (char c : mac) {
    if (protocol::AnyCaseHexDigit(c) >= 0) {
      digits += c;
    } else if (c != ':' && c != '-') {
      return false;
    }
  }
  return digits.size() == 12;
}

}  // namespace

TPackets MacPackets(const TValues& v, const TDocumentOptions&) {
  const std::string mac = Trimmed(Get(v, "MAC"));
  std::string digits;
  if (!MacDigits(mac, digits)) {
    throw ESetupInputError("Numer MAC musi składać się z 12 cyfr szesnastkowych.");
  }
  // Only the digits are sent, uppercased; separators are dropped.
  return {"$u" + protocol::AsciiUpper(digits) + CR};
}

std::optional<std::string> NextMac(const std::string& mac) {
  std::string digits;
  if (!MacDigits(mac, digits)) {
    return std::nullopt;
  }
  // MacDigits guarantees 12 hex digits, so the value fits in 48 bits.
  std::uint64_t value = std::strtoull(digits.c_str(), nullptr, 16);
  // The mask wraps all-F to zero: FF:FF:FF:FF:FF:FF becomes 00:00:00:00:00:00, and
  // 00:1A:2B:3C:4D:FF becomes 00:1A:2B:3C:4E:00.
  value = (value + 1) & 0xFFFFFFFFFFFFull;
  std::string next = fmt::format("{:012X}", value);
  // The separators stay where they were.
  std::string out = mac;
  std::size_t d = 0;
  // Each hex character in the original is overwritten in order by exactly 12 new digits, so `d`
  // never passes the end; lowercase input comes back uppercase.
  for (char& c : out) {
    if (protocol::AnyCaseHexDigit(c) >= 0) {
      c = next[d++];
    }
  }
  return out;
}

TPackets AutoPowerOffPackets(const TValues& v, const TDocumentOptions&) {
  // "1^o" sets the time and "0^o" reads it. The answer is read after "^O", and a non-numeric or
  // empty value gives an empty map.
  return {"1^o" + Number(v, "Seconds", "Czas") + "/"};
}

TPackets AutoPowerOffQuery(const TValues&, const TDocumentOptions&) {
  return {"0^o"};
}

TValues ParseAutoPowerOff(const ByteString& body) {
  std::string rest = AfterMnemonic(body, "^O");
  const std::string seconds = TakeUntil(rest, '/');
  return IsDigits(seconds) ? TValues{{"Seconds", seconds}} : TValues{};
}

namespace {
// Parallel to kMonitorCaptions by index, five each; this is also the field order of "@sep" and of
// the "?sep" answer.
const char* const kMonitorKeys[] = {"DocumentTypes", "AckTimeout", "Retransmissions", "AckPause",
                                    "PacketPause"};
const char* const kMonitorCaptions[] = {
    "Typy wysyłanych dokumentów",
    "Czas [ms] oczekiwania na potwierdzenie odebrania pakietu znakiem ACK",
    "Ilość retransmisji po braku potwierdzenia odebrania pakietu znakiem ACK",
    "Przerwa [ms] po upłynięciu czasu oczekiwania na potwierdzenie ACK",
    "Przerwa [µs] pomiędzy wysyłaniem kolejnych pakietów z danymi"};
}  // namespace

// Every field must be an unsigned number; the first bad one throws with its own caption.
TPackets ActivityMonitorPackets(const TValues& v, const TDocumentOptions&) {
  std::string body = "@sep";
  for (std::size_t i = 0; i < std::size(kMonitorKeys); ++i) {
    body += Number(v, kMonitorKeys[i], kMonitorCaptions[i]) + "/";
  }
  return {body};
}

TPackets ActivityMonitorQuery(const TValues&, const TDocumentOptions&) {
  return {"?sep"};
}

TValues ParseActivityMonitor(const ByteString& body) {
  std::string rest = AfterMnemonic(body, "?sep");
  TValues out;
  for (const char* key : kMonitorKeys) {
    if (rest.find('/') == std::string::npos) {
      break;
    }
    out[key] = TakeUntil(rest, '/');
  }
  return out;
}

TPackets QrCodeTextPackets(const TValues& v, const TDocumentOptions& o) {
  return {"!qr" + Text(o, Get(v, "Text")) + CR};
}

// All four texts are sent even when empty, as bare CRs, so each keeps its position.
TPackets DisplayQrCodePackets(const TValues& v, const TDocumentOptions& o) {
  return {"2;1!d" + Text(o, Get(v, "Line1")) + CR + Text(o, Get(v, "Line2")) + CR +
          Text(o, Get(v, "Line3")) + CR + Text(o, Get(v, "QRCodeData")) + CR};
}

}  // namespace kestra::frames
