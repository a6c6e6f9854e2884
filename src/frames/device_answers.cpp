// Copyright (c) 2026 Kestra workbench developers.
// The answers of the status, information and device control pages decoded.
#include "frames/device_answers.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>

#include "controller/command_builders_device.h"
#include "frames/answer_checks.h"
#include "protocol/notation.h"
#include "protocol/online_codecs.h"
#include "protocol/text.h"

namespace kestra::frames {

namespace {

using protocol::FieldTokenizer;
constexpr char CR = '\r';
constexpr char kEsc = '\x1b';

// A whole number, or `fallback` when the text is not one.
long long WholeNumber(const std::string& text, long long fallback) {
  // The text is trimmed, and then it must be consumed entirely: " 7 " gives 7, while "7a", "+7",
  // "" and a number beyond long long all give `fallback`.
  long long v = 0;
  const auto t = protocol::TrimBlanks(text);
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) {
    return fallback;
  }
  return v;
}

// A decimal number with "." as the separator; nothing when unreadable.
std::optional<double> DecimalNumber(const std::string& text) {
  // std::from_chars ignores the locale, so "23.00" reads as 23 while "23,00" stops at the comma
  // and gives nothing.
  double v = 0;
  const auto t = protocol::TrimBlanks(text);
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) {
    return std::nullopt;
  }
  return v;
}

// The values are compared, not the texts, so "98.99" matches "98.990". If either side is
// unreadable, the two are never the same.
bool SameNumber(const std::string& a, const std::string& b) {
  const auto x = DecimalNumber(a);
  const auto y = DecimalNumber(b);
  return x && y && *x == *y;
}

// Only the first "%s" is replaced, and a "%s" inside `value` is not expanded again. A pattern
// without "%s" comes back unchanged.
std::string Fill(const std::string& pattern, const std::string& value) {
  std::string out = pattern;
  const auto at = out.find("%s");
  if (at != std::string::npos) {
    out.replace(at, 2, value);
  }
  return out;
}

// Only the exact text "1" counts as yes; "0", "" and " 1" all give `no`.
std::string YesNo(const std::string& field, const char* yes = "TAK", const char* no = "NIE") {
  return field == "1" ? yes : no;
}

// The text after the first `mnemonic` of `body`; nothing when it is missing.
std::optional<ByteString> After(const ByteString& body, const std::string& mnemonic) {
  // An answer that ends right after the mnemonic gives an empty text, which is still a result and
  // not nothing.
  const auto at = body.find(mnemonic);
  if (at == ByteString::npos) {
    return std::nullopt;
  }
  return body.substr(at + mnemonic.size());
}

// 0 gives 'A' and 6 gives 'G'. StatusLayout stops at 26 rates, so the letters stay within 'A' to
// 'Z'.
char RateLetter(std::size_t k) {
  return static_cast<char>('A' + k);
}

// --- Cash desk information ------------------------------------------------------

enum class TCheck { FrameOnly, FrameAndChecksum, None };

// Items 0, 1, 2 and 4 need only a valid frame, and their checksum stays in the text. Items 9 and
// 10 are taken raw. Every other item is fully checked, and its two checksum characters are cut.
TCheck CheckOf(int item) {
  switch (item) {
    case 0:
    case 1:
    case 2:
    case 4:
      return TCheck::FrameOnly;
    case 9:
    case 10:
      return TCheck::None;
    default:
      return TCheck::FrameAndChecksum;
  }
}

// The answer is decoded in order: the text before '#', a skipped part up to 'X', the error code,
// three yes/no flags, a skipped field, the RAM reset count, the date, the tax rates, the receipt
// count, one totalizer per rate, an optional Z totalizer, the cash, and the tail up to ESC.
void StatusLayout(int item, FieldTokenizer& t, TCashDeskInformation& out) {
  TLines& l = out.lines;
  const std::string first = t.Take('#');
  t.Take('X');
  const std::string error = t.Take(';');
  // LLONG_MIN marks unreadable text. A text that really parses to it is outside the int range
  // anyway, so it ends up in the same branch.
  const long long kNotANumber = std::numeric_limits<long long>::min();
  const long long code = WholeNumber(error, kNotANumber);
  if (code == 0) {
    l.push_back("Ostatni błąd: <brak>");
    out.lastStatusError = false;
  } else {
    const bool number = code != kNotANumber && code >= INT_MIN && code <= INT_MAX;
    l.push_back("Ostatni błąd: " +
                (number ? ErrorText(static_cast<int>(code)) : "nieznany błąd \"" + error + "\""));
    out.lastStatusError = true;
  }
  l.push_back("Drukarka jest zafiskalizowana: " + YesNo(t.Take(';')));
  l.push_back("Paragon lub faktura jest otwarta: " + YesNo(t.Take(';')));
  l.push_back("Ostatnia sprzedaż zakończyła się poprawnie: " + YesNo(t.Take(';')));
  t.Take(';');
  l.push_back("Ilość zerowań RAM: " + t.Take(';'));
  const std::string y = t.Take(';');
  const std::string m = t.Take(';');
  const std::string d = t.Take('/');
  l.push_back(fmt::format("Data ostatniego zapisu do pamięci fiskalnej: {}-{}-{}", y, m, d));
  // For items 0 and 1, the exempt and unused rates arrive as 98.99 and 99.99; for the other items
  // they arrive as 100 and 101. Both are compared by value.
  const bool halvernMarkers = item == 0 || item == 1;
  const std::string exempt = halvernMarkers ? "98.99" : "100";
  const std::string unused = halvernMarkers ? "99.99" : "101";
  std::size_t rates = 0;
  bool exemptShown = false;
  std::string field = t.Take('/');
  // Rate fields contain a '.', and the first field without one is the receipt count, which ends
  // the loop. For item 0, the fields "23.00", "8.00", "98.99", "1234" give PTU A 23.00%, PTU B
  // 8.00%, PTU C ZW and "Ilość paragonów: 1234".
  while (field.find('.') != std::string::npos && rates < 26) {
    std::string shown;
    if (SameNumber(field, unused)) {
      shown = "Stawka nieużywana";
    } else if (SameNumber(field, exempt)) {
      shown = "ZW";
      exemptShown = true;
    } else {
      shown = field + "%";
    }
    l.push_back(fmt::format("PTU {}: {}", RateLetter(rates), shown));
    ++rates;
    field = t.Take('/');
  }
  l.push_back("Ilość paragonów: " + field);
  // One totalizer follows per rate field read, so the letters match those of the rates above.
  for (std::size_t k = 0; k < rates; ++k) {
    l.push_back(fmt::format("Totalizer {}: {}", RateLetter(k), t.Take('/')));
  }
  // Item 0 always carries the Z totalizer. Other items carry it only when the first field is not
  // "2" and no rate was shown as exempt.
  if (item == 0 || (first != "2" && !exemptShown)) {
    l.push_back("Totalizer Z: " + t.Take('/'));
  }
  l.push_back("Gotówka w kasie: " + t.Take('/'));
  // If the tail holds a '/', it splits into the fee sum and the unique number; otherwise the whole
  // tail is the unique number.
  const std::string rest = t.Take(kEsc);
  const auto slash = rest.find('/');
  if (slash != std::string::npos) {
    l.push_back("Suma opłat: " + rest.substr(0, slash));
    l.push_back("Numer unikatowy: " + rest.substr(slash + 1));
  } else {
    l.push_back("Numer unikatowy: " + rest);
  }
}

// After 'X' come the fiscalisation date as year;month;day, three ';'-ended counts, and then seven
// '/'-ended receipt values for rates A to G.
void AdditionalInformation(FieldTokenizer& t, TLines& l) {
  t.Take('X');
  const std::string y = t.Take(';');
  const std::string m = t.Take(';');
  const std::string d = t.Take(';');
  l.push_back(fmt::format("Data fiskalizacji: {}-{}-{}", y, m, d));
  l.push_back("Liczba zapisanych rekordów dobowych: " + t.Take(';'));
  l.push_back("Liczba wolnych rekordów w pamięci fiskalnej: " + t.Take(';'));
  l.push_back("Liczba towarów zablokowanych: " + t.Take(';'));
  for (std::size_t k = 0; k < 7; ++k) {
    l.push_back(
        fmt::format("Aktualna wartość paragonu w stawce {}: {}", RateLetter(k), t.Take('/')));
  }
}

// A zero-totalizer flag is followed by twenty '/'-ended counters, which are read in the order of
// kLabels.
void DocumentCounters(FieldTokenizer& t, TLines& l) {
  static const char* const kLabels[] = {
      "Ilość dokumentów: %s",
      "Ilość dokumentów od ostatniego raportu dobowego: %s",
      "Ilość paragonów lub numer ostatniego paragonu: %s",
      "Ilość anulowanych paragonów lub numer ostatniego anulowanego paragonu: %s",
      "Ilość paragonów od ostatniego raportu dobowego: %s",
      "Ilość anulowanych paragonów od ostatniego raportu dobowego: %s",
      "Ilość faktur lub numer ostatniej faktury: %s",
      "Ilość anulowanych faktur lub numer ostatniej anulowanej faktury: %s",
      "Ilość faktur od ostatniego raportu dobowego: %s",
      "Ilość anulowanych faktur od ostatniego raportu dobowego: %s",
      "Ilość dokumentów niefiskalnych od ostatniego raportu dobowego: %s",
      "Ilość wycen: %s",
      "Ilość anulowanych wycen: %s",
      "Ilość wycen od ostatniego raportu dobowego: %s",
      "Ilość anulowanych wycen od ostatniego raportu dobowego: %s",
      "Nr JPK ostatniego paragonu lub ilość paragonów w pamięci chronionej: %s",
      "Nr JPK ostatniego anulowanego paragonu lub ilość anulowanych paragonów w pamięci "
      "chronionej: %s",
      "Nr JPK ostatniej faktury lub ilość faktur w pamięci chronionej: %s",
      "Nr JPK ostatniej anulowanej faktury lub ilość anulowanych faktur w pamięci chronionej: %s",
      "Nr JPK ostatniego dokumentu niefiskalnego lub ilość dokumentów niefiskalnych w pamięci "
      "chronionej: %s",
  };
  t.Take('X');
  l.push_back("Zerowe totalizery drukarki: " + YesNo(t.Take('/')));
  for (const char* label : kLabels) {
    l.push_back(Fill(label, t.Take('/')));
  }
}

// --- Device information -----------------------------------------------------------

// One line of a device information item: a label put before the field, or a
// value table that turns the field into the whole line (nothing: no line).
struct TInfoStep {
  // Shown before the raw field when `map` is empty; ignored otherwise.
  std::string label;
  // The character that ends this step's field in the answer.
  char separator = CR;
  // When set, it replaces the label: the field becomes the whole line, and nothing means no line.
  std::function<std::optional<std::string>(const std::string&)> map;
};

// Most device information fields end at CR, hence the default.
TInfoStep L(std::string label, char separator = CR) {
  return {std::move(label), separator, nullptr};
}

// The field is read as a whole number, with unreadable text becoming -1, which no table uses. A
// miss gives `other`, or `other` followed by the raw field when otherWithCode is set. For example,
// field "5" in item 4 gives "Opcje producenta: 5". A miss with no `other` produces no line.
TInfoStep Code(std::map<long long, std::string> table, std::optional<std::string> other,
               bool otherWithCode = false) {
  TInfoStep s;
  s.map = [table = std::move(table), other = std::move(other),
           otherWithCode](const std::string& field) -> std::optional<std::string> {
    const auto it = table.find(WholeNumber(field, -1));
    if (it != table.end()) {
      return it->second;
    }
    if (other && otherWithCode) {
      return *other + field;
    }
    return other;
  };
  return s;
}

// The field text is matched exactly, without trimming, so " 0" falls through to `other`. A line is
// always produced.
TInfoStep Text(std::map<std::string, std::string> table, std::string other) {
  TInfoStep s;
  s.map = [table = std::move(table),
           other = std::move(other)](const std::string& field) -> std::optional<std::string> {
    const auto it = table.find(field);
    return it != table.end() ? it->second : other;
  };
  return s;
}

// Fifteen CR-ended fields that items 1 and 2 share after their first three.
std::vector<TInfoStep> FiscalMemoryCommon() {
  return {L("Numer unikatowy: "),
          L("Numer NIP: "),
          L("Maksymalna liczba rekordów: "),
          L("Liczba rekordów: "),
          L("Maksymalna liczba raportów dobowych: "),
          L("Liczba raportów dobowych: "),
          L("Maksymalna liczba zerowań RAM: "),
          L("Liczba zerowań RAM: "),
          L("Maksymalna liczba zmian stawek PTU: "),
          L("Liczba zmian stawek PTU: "),
          L("Maksymalna liczba zmian waluty: "),
          L("Liczba zmian waluty: "),
          L("Data fiskalizacji: "),
          L("Data zamknięcia trybu fiskalnego: "),
          L("Nazwa bieżącej waluty: ")};
}

// The step order is the field order of the answer. Items 7, 14 and 16 are decoded separately, and
// any other item without a case gets no steps and so no lines.
std::vector<TInfoStep> InfoSteps(int item) {
  switch (item) {
    case 0:
      return {L("Nazwa urządzenia: "),
              L("Wersja programu: "),
              L("Wersja modułu drukującego: "),
              L("Nazwa systemu: "),
              L("Wersja systemu: "),
              L("Liczba wyświetlaczy: "),
              L("Maksymalna liczba znaków w linii bufora wydruku: "),
              Code({{0, "Kopia elektroniczna: brak"},
                    {1, "Kopia elektroniczna: jest"},
                    {2, "Rodzaj urządzenia: kasa softwareowa"}},
                   std::nullopt),
              L("Rozmiar pamięci fiskalnej w bajtach: ")};
    case 1:
    case 2: {
      std::vector<TInfoStep> s;
      // For item 1, any mode other than "0" reads as fiscal. Item 2 tells "1" apart from the rest,
      // which read as fiscal closed, and it also appends two trailing dates.
      if (item == 1) {
        s = {L("Rozmiar pamięci fiskalnej w bajtach: "), L("Rozmiar rekordu w bajtach: "),
             Text({{"0", "Tryb działania: niefiskalny"}}, "Tryb działania: fiskalny")};
      } else {
        s = {L("Rozmiar pamięci fiskalnej: "), L("Rozmiar rekordu: "),
             Text({{"0", "Tryb działania: niefiskalny"}, {"1", "Tryb działania: fiskalny"}},
                  "Tryb działania: fiskalny zamknięty")};
      }
      for (auto& step : FiscalMemoryCommon()) {
        s.push_back(std::move(step));
      }
      if (item == 2) {
        s.push_back(L("Data ostatniego raportu dobowego: "));
        s.push_back(L("Data ostatniego zapisu do pamięci fiskalnej: "));
      }
      return s;
    }
    case 3:
      return {L("Liczba zdarzeń ogólnych: "),
              L("Maksymalna liczba zdarzeń ogólnych: "),
              L("Liczba dokumentów fiskalnych: "),
              L("Maksymalna liczba dokumentów fiskalnych: "),
              L("Liczba zmian klucza publicznego: "),
              L("Liczba zmian tablicy stawek ulg: "),
              L("Liczba zmian tablicy grup ulg: "),
              L("Liczba przeglądów serwisowych: "),
              L("Rozmiar  danych zdarzeń: "),
              L("Maksymalny rozmiar danych zdarzeń: "),
              L("Nr ewidencyjny: ")};
    case 4:
      return {L("Liczba zapisów: "),
              L("Maksymalna liczba zapisów: "),
              L("Liczba zmian stawek ulg: "),
              L("Liczba zmian grup ulg: "),
              L("Liczba przeglądów serwisowych: "),
              L("Maksymalna liczba przeglądów serwisowych: "),
              L("Rozmiar  zapisanych danych: "),
              L("Maksymalny rozmiar do zapisu: "),
              Code({{0, "Opcje producenta: Standardowa drukarka fiskalna"},
                    {1, "Opcje producenta: Obsługa funkcji aptecznych"},
                    {2, "Opcje producenta: Obsługa funkcji bileterki"}},
                   "Opcje producenta: ", true)};
    case 5:
      return {Text({{"0", "Tryb zasilania: praca na akumulatorze"}},
                   "Tryb zasilania: praca na zasilaczu"),
              L("Napięcie zasilacza [mV]: "),
              L("Napięcie akumulatora [mV]: "),
              L("Napięcie baterii do podtrzymania RAM/zegara [mV]: "),
              Code({{0, "Stan akumulatora: całkiem rozładowany"},
                    {1, "Stan akumulatora: niski poziom naładowania"},
                    {2, "Stan akumulatora: naładowany i działa poprawnie"},
                    {3, "Stan akumulatora: ładowanie akumulatora"},
                    {4, "Stan akumulatora: napięcie akumulatora poza zakresem"}},
                   "Stan akumulatora: akumulator uszkodzony"),
              Code({{0, "Status baterii podtrzymującej RAM / zegar: rozładowana / uszkodzona"},
                    {1,
                     "Status baterii podtrzymującej RAM / zegar: kwalifikuje się do "
                     "naładowania"}},
                   "Status baterii podtrzymującej RAM / zegar: stan baterii dobry"),
              L("Poziom naładowania akumulatora [%]: ")};
    case 6:
      return {L("Podłączony zasilacz: "), L("Napięcie zasilacza: "), L("Napięcie akumulatora: "),
              L("Napięcie bateryjki: ")};
    case 8:
      return {L("Wersja modułu drukującego: "),
              L("Maksymalna liczba znaków w linii: "),
              L("Szerokość wydruku w [mm]: "),
              Text({{"0", "Czcionka: normalna"}}, "Czcionka: powiększona"),
              Text({{"2", "Obcinacz papieru: częściowe obcięcie"},
                    {"1", "Obcinacz papieru: pełne obcięcie"}},
                   "Obcinacz papieru: wyłączony"),
              Text({{"0", "Ilość papieru: poniżej poziomu krytycznego"}},
                   "Ilość papieru: powyżej poziomu krytycznego")};
    case 9:
      return {Text({{"0", "Stan szuflady: otwarta"}, {"1", "Stan szuflady: zamknięta"}},
                   "Stan szuflady: nie obsługiwane")};
    case 10:
      return {L("Rozmiar całkowity w bajtach: "), L("Rozmiar całkowity w liniach wydruku: "),
              L("Rozmiar krytyczny w bajtach: "), L("Rozmiar krytyczny w liniach wydruku: "),
              L("Rozmiar zajęty w bajtach: "),    L("Rozmiar zajęty w liniach wydruku: ")};
    case 11:
      // The fields of item 11 end at ';' except the label, which ends at CR.
      return {L("Numer pamięci chronionej: ", ';'),
              L("Etykieta pamięci chronionej: ", CR),
              L("Ostatni JPKID: ", ';'),
              L("Pierwszy raport dobowy w pamięci chronionej: ", ';'),
              L("Ilość wolnego miejsca w pamięci: ", ';'),
              L("Pojemność pamięci: ", ';')};
    case 12:
      return {L("Ilość towarów w bazie: ")};
    case 13:
      return {L("Rodzaj portu: ")};
    case 15:
      return {
          Code({{0, "Status: Niefiskalna"},
                {1, "Status: Fiskalna"},
                {2, "Status: Tryb \"tylko odczyt\""}},
               "Status: Nieznany"),
          L("Data fiskalizacji: "),
          L("Numer NIP: "),
          L("Numer ewidencyjny: "),
          L("Identyfikator pamięci chronionej: "),
          Code({{0, "Typ urządzenia: Ogólne"},
                {1, "Typ urządzenia: Taksówkowe"},
                {2, "Typ urządzenia: Apteczne"},
                {3, "Typ urządzenia: Biletowe"},
                {4, "Typ urządzenia: Gastronomiczne"},
                {5, "Typ urządzenia: Do automatów"},
                {6, "Typ urządzenia: Wolnocłowe"}},
               "Typ urządzenia: Nieznany"),
          Code({{0, "Typ numeracji paragonów: Globalny"}, {1, "Typ numeracji paragonów: Dobowy"}},
               "Typ numeracji paragonów: Nieznany"),
          Code({{0, "Typ własności: Własna"},
                {1, "Typ własności: Dzierżawiona"},
                {2, "Typ własności: Leasing"},
                {3, "Typ własności: Wynajem"},
                {4, "Typ własności: Inny"}},
               "Typ własności: Nieznany")};
    default:
      return {};
  }
}

// Each step takes its field even when its table yields no line, so the steps after it stay aligned
// with the answer.
void RunSteps(const std::vector<TInfoStep>& steps, FieldTokenizer& t, TLines& l) {
  for (const auto& step : steps) {
    const std::string field = t.Take(step.separator);
    if (!step.map) {
      l.push_back(step.label + field);
    } else if (auto line = step.map(field)) {
      l.push_back(*line);
    }
  }
}

// --- Last receipt -------------------------------------------------------------------

// A label with the separator its field ends with and the value table it goes through.
struct TPieceField {
  // A null label still consumes the field but shows nothing.
  const char* label;
  char separator = '/';
  // When it is set, a value found in the table is shown as the table's text; a value it lacks is
  // shown raw.
  const std::map<std::string, std::string>* table = nullptr;
};

const std::map<std::string, std::string> kReceiptState = {
    {"0", "0 - pusty"}, {"1", "1 - otwarty"}, {"2", "2 - zamknięty"}, {"3", "3 - anulowany"}};
const std::map<std::string, std::string> kReceiptType = {
    {"0", "0 - normalny"}, {"1", "1 - rozliczenie opakowań zwrotnych"},
    {"2", "2 - apteczny"}, {"3", "3 - faktura"},
    {"4", "4 - biletowy"}, {"5", "5 - faktura apteczna"}};
const std::map<std::string, std::string> kDiscount = {{"0", "0 - brak"},
                                                      {"1", "1 - rabat procentowy"},
                                                      {"2", "2 - dopłata procentowa"},
                                                      {"3", "3 - rabat kwotowy"},
                                                      {"4", "4 - dopłata kwotowa"}};
// The text keys are the indexes, so "0" shows as "0 - Gotówka" and "10" as "10 - Voucher".
const std::map<std::string, std::string> kPaymentForm = [] {
  static const char* const kNames[] = {
      "Gotówka", "Karta",         "Czek",   "Bon",     "Inna",
      "Kredyt",  "Konto klienta", "Waluta", "Przelew", "Płatność mobilna",
      "Voucher"};
  std::map<std::string, std::string> m;
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    m[std::to_string(i)] = std::to_string(i) + " - " + kNames[i];
  }
  return m;
}();
// Keys are signed code texts, matched exactly, so "-1" and "01" are different keys.
const std::map<std::string, std::string> kItemType = {{"-7", "STORNO rozliczenia zaliczki"},
                                                      {"-6", "STORNO zaliczki"},
                                                      {"-5", "STORNO zwrotu opakowania"},
                                                      {"-4", "zwrot opakowania"},
                                                      {"-3", "STORNO pozycji aptecznej"},
                                                      {"-2", "STORNO opakowania"},
                                                      {"-1", "STORNO pozycji normalnej"},
                                                      {"0", "normalna"},
                                                      {"1", "opakowanie"},
                                                      {"2", "apteczna"},
                                                      {"3", "zaliczka"},
                                                      {"4", "rozliczenie zaliczki"},
                                                      {"5", "bilet"},
                                                      {"6", "dodatkowa sprzedaż do biletu"},
                                                      {"7", "rabat do podsumy"}};

// `v` picks the variant: only 3 adds the fee after the total, 1 and above add the mobile and
// voucher amounts and names, and 2 and above add the buyer's NIP. Kind 6 maps to v = 2, so it has
// mobile and voucher fields and NIP but no fee.
std::vector<TPieceField> SummaryFields(int v) {
  std::vector<TPieceField> f = {{"Stan paragonu: %s", '/', &kReceiptState},
                                {"Typ paragonu: %s", '/', &kReceiptType},
                                {"Numer paragonu: %s"},
                                {"Data i czas paragonu: %s", CR},
                                {"Numer wydruku: %s"},
                                {"Numer systemowy transakcji: %s", CR},
                                {"Numer kasy: %s", CR},
                                {"Kasjer: %s"},
                                {"Ilość pozycji: %s"},
                                {"Ilość kaucji: %s"},
                                {"Ilość form płatności: %s"},
                                {"Razem: %s"}};
  if (v == 3) {
    f.push_back({"Opłata: %s"});
  }
  for (const TPieceField& x :
       std::initializer_list<TPieceField>{{"Typ rabatu: %s", '/', &kDiscount},
                                          {"Rabat: %s"},
                                          {"Nazwa rabatu: %s", CR},
                                          {"Razem po rabacie: %s"},
                                          {"Metoda rozliczania rabatów: %s"},
                                          {"Kaucje przyjęte: %s"},
                                          {"Kaucje wydane: %s"},
                                          {"Do zapłaty: %s"},
                                          {"Gotówka: %s"},
                                          {"Karty: %s"},
                                          {"Czeki: %s"},
                                          {"Bony: %s"},
                                          {"Inne formy płatności: %s"},
                                          {"Kredyty: %s"},
                                          {"Konta klienta: %s"},
                                          {"Waluta obca w zł: %s"},
                                          {"Przelewy: %s"},
                                          {"Gotówka w walucie obcej: %s"}}) {
    f.push_back(x);
  }
  if (v >= 1) {
    f.push_back({"Mobilne: %s"});
    f.push_back({"Vouchery: %s"});
  }
  for (const char* label :
       {"Nazwa pierwszej karty: %s", "Nazwa pierwszego czeku: %s", "Nazwa pierwszego bonu: %s",
        "Nazwa pierwszej innej formy płatności: %s", "Nazwa pierwszego kredytu: %s",
        "Nazwa pierwszego konta klienta: %s", "Nazwa pierwszego przelewu: %s"}) {
    f.push_back({label, CR});
  }
  if (v >= 1) {
    f.push_back({"Nazwa pierwszej płatnosci mobilnej: %s", CR});
    f.push_back({"Nazwa pierwszej voucheru: %s", CR});
  }
  f.push_back({"Kurs waluty obcej: %s"});
  f.push_back({"Reszta zł: %s"});
  f.push_back({"Reszta w walucie obcej: %s"});
  if (v >= 2) {
    f.push_back({"NIP nabywcy: %s", CR});
  }
  return f;
}

// Only w == 2 differs: it adds the fee and prescription after the gross value, plus two trailing
// fields. w = 1 reads the same fields as w = 0.
std::vector<TPieceField> ItemFields(int w) {
  std::vector<TPieceField> f = {{"--- Numer pozycji: %s ---"},
                                {"Nazwa: %s", CR},
                                {"Kod towaru: %s", CR},
                                {"Ilość: %s", CR},
                                {"PTU: %s"},
                                {"Cena: %s"},
                                {"Brutto: %s"}};
  if (w == 2) {
    f.push_back({"Opłata: %s"});
    f.push_back({"Recepta: %s", CR});
  }
  for (const TPieceField& x :
       std::initializer_list<TPieceField>{{"Rodzaj rabatu: %s", '/', &kDiscount},
                                          {"Numer opisu rabatu: %s"},
                                          {"Rabat: %s"},
                                          {"Nazwa rabatu: %s", CR},
                                          {"Sumaryczny rabat procentowy: %s"},
                                          {"Wartość po sumarycznych rabatach: %s"}}) {
    f.push_back(x);
  }
  if (w == 2) {
    f.push_back({nullptr});  // a field the page does not show
    f.push_back({"Szczegółowy typ pozycji: %s", '/', &kItemType});
  }
  return f;
}

// Each field takes its text in order before anything else is decided, so a skipped or unlabelled
// field still advances the tokenizer.
TLines RunPiece(const std::vector<TPieceField>& fields, FieldTokenizer& t) {
  TLines lines;
  for (const auto& f : fields) {
    std::string value = t.Take(f.separator);
    if (!f.label) {
      continue;
    }
    if (f.table) {
      const auto it = f.table->find(value);
      if (it != f.table->end()) {
        value = it->second;
      }
    }
    lines.push_back(Fill(f.label, value));
  }
  return lines;
}

}  // namespace

// Lines are joined with "\n" and no trailing break; an empty list gives an empty string.
std::string JoinLines(const TLines& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += (i ? "\n" : "") + lines[i];
  }
  return out;
}

// The answer is first checked as CheckOf demands for the item, and then the layout is chosen by
// item number.
TCashDeskInformation DecodeCashDeskInformation(int item, const ByteString& answer) {
  ByteString text;
  switch (CheckOf(item)) {
    case TCheck::FrameOnly:
      if (!IsFramed(answer)) {
        CheckedAnswer(answer);  // raises the frame error
      }
      text = StripFrame(answer);
      break;
    case TCheck::FrameAndChecksum: {
      const ByteString body = CheckedAnswer(answer);
      // The body from CheckedAnswer still ends with its two checksum characters, which are cut
      // here.
      text = body.substr(0, body.size() - 2);
      break;
    }
    case TCheck::None:
      text = answer;
      break;
  }
  TCashDeskInformation out;
  FieldTokenizer t(text);
  // Items 5, 8, 9 and 10 have layouts of their own; every other item, including 0 to 4, goes
  // through StatusLayout.
  switch (item) {
    case 5:
      AdditionalInformation(t, out.lines);
      break;
    case 8:
      t.Take('X');
      out.lines.push_back("Ilość dokumentów: " + t.Take('/'));
      out.lines.push_back("Zerowe totalizery drukarki: " + YesNo(t.Take('/')));
      out.lines.push_back("Ilość faktur: " + t.Take('/'));
      break;
    case 9:
      t.Take('X');
      out.lines.push_back("Liczba dokumentów pomniejszona o liczbę faktur: " + t.Take('/'));
      out.lines.push_back("Ilość faktur: " + t.Take('/'));
      break;
    case 10:
      DocumentCounters(t, out.lines);
      break;
    default:
      StatusLayout(item, t, out);
      break;
  }
  return out;
}

// The answer's mnemonic is the query's with its last character replaced by 'I'; item 11 uses a
// fixed one. An answer without the mnemonic gives no lines.
TLines DecodeDeviceInformation(int item, const ByteString& body) {
  std::string mnemonic;
  if (item == 11) {
    mnemonic = "210#X";
  } else {
    const std::string q = controller::DeviceInformationMnemonicQuery(item);
    mnemonic = q.substr(0, q.size() - 1) + "I";
  }
  const auto rest = After(body, mnemonic);
  if (!rest) {
    return {};
  }
  FieldTokenizer t(*rest);
  TLines l;
  switch (item) {
    case 7: {
      l.push_back("Typ wyświetlacza:");
      // A bit mask, except for 1000, which means no information. Unreadable text becomes 0, which
      // shows only the heading. For example, 5 lists "Wbudowany" and "Sieciowy".
      const long long v = WholeNumber(t.Take(CR), 0);
      if (v == 1000) {
        l.push_back("  Brak informacji");
      } else {
        static const std::pair<int, const char*> kBits[] = {{1, "  Wbudowany"},
                                                            {2, "  Zewnętrzny"},
                                                            {4, "  Sieciowy"},
                                                            {8, "  Sieciowy (dodatkowy)"}};
        for (const auto& [bit, text] : kBits) {
          if (v & bit) {
            l.push_back(text);
          }
        }
      }
      break;
    }
    case 14: {
      l.push_back("Numer unikatowy: " + t.Take(CR));
      l.push_back("Numer fabryczny: " + t.Take(CR));
      // Bits 0 to 3 map to kOptions in order. For example, 6 shows Tak for the ticket and
      // 1830-reports options and Nie for the other two.
      const long long v = WholeNumber(t.Take('/'), 0);
      l.push_back("Opcje producenta:");
      static const char* const kOptions[] = {
          "    Obsługa funkcji aptecznych: ", "    Obsługa funkcji bileterki: ",
          "    1830 raportów dobowych: ", "    Obsługa szerokości głowicy 3\": "};
      for (int bit = 0; bit < 4; ++bit) {
        l.push_back(std::string(kOptions[bit]) + ((v >> bit) & 1 ? "Tak" : "Nie"));
      }
      l.push_back("Adres MAC: " + t.Take(CR));
      l.push_back("Adres serwera CPD: " + t.Take(CR));
      break;
    }
    case 16: {
      static const std::pair<std::uint32_t, std::vector<const char*>> kFeatures[] = {
          {0x1, {"Czas w pamięci chronionej z dokładnością do 1ms"}},
          {0x2,
           {"Czas w pamięci chronionej w trybie mieszanym:",
            "  starsze zapisy z dokładnością do 1s",
            "  zapisy po aktualizacji z dokładnością do 1ms"}},
          {0x4, {"Obsługa HalvernApi"}},
          {0x8, {"Obsługa terminala EFT"}},
          {0x10, {"Obsługa eParagonów"}},
          {0x20, {"Obsługa HUBa eParagonowego MF"}},
          {0x40, {"Grafiki w eParagonach"}},
          {0x80, {"Odczyt eParagonu po protokole PC"}},
          {0x100, {"Udostępnianie drukarce Internetu po USB"}},
          {0x200, {"Pełna obsługa strony kodowej Windows-1250"}},
          {0x400, {"Obsługa monitora aktywności"}},
          {0x800, {"Obsługa protokołu STX"}},
          {0x2000, {"Obsługa TCP jako serwer lub jako klient przez drukarkę"}},
          {0x4000, {"Obsługa obcinacza papieru"}},
          {0x8000, {"Obsługiwana strona kodowa CP852"}}};
      // Eight CR-ended hexadecimal fields are consumed, but only the first is used as the feature
      // mask.
      std::int64_t mask = 0;
      for (int i = 0; i < 8; ++i) {
        const std::int64_t v = protocol::HexToInt64(t.Take(CR));
        if (i == 0) {
          mask = v;
        }
      }
      // Features are listed in table order, not bit order. Bit 0x1000 has no entry and shows
      // nothing; for example, a mask of 0x14 lists HalvernApi and eParagony.
      for (const auto& [bit, lines] : kFeatures) {
        if (mask & bit) {
          l.insert(l.end(), lines.begin(), lines.end());
        }
      }
      break;
    }
    default:
      RunSteps(InfoSteps(item), t, l);
      break;
  }
  return l;
}

// With `halvern`, the answer after "#V" carries three fields; otherwise the answer after "#R"
// carries two. In both cases the last field ends at ESC.
TLines DecodeVersion(bool halvern, const ByteString& answer) {
  const auto rest = After(answer, halvern ? "#V" : "#R");
  if (!rest) {
    return {};
  }
  FieldTokenizer t(*rest);
  if (halvern) {
    const std::string fiscal = t.Take('/');
    const std::string application = t.Take('/');
    const std::string mechanism = t.Take(kEsc);
    return {"Wersja modułu fiskalnego: " + fiscal, "Wersja modułu aplikacyjnego: " + application,
            "Typ mechanizmu drukującego: " + mechanism};
  }
  const std::string type = t.Take('/');
  const std::string version = t.Take(kEsc);
  return {"Typ drukarki: " + type, "Wersja oprogramowania: " + version};
}

// Only status "0" or "1" is followed by the rate. Any other status, like a missing "$G", gives
// "Brak odpowiedzi".
std::string DecodeSalePossibility(const ByteString& body) {
  const auto rest = After(body, "$G");
  if (!rest) {
    return "Brak odpowiedzi";
  }
  FieldTokenizer t(*rest);
  const std::string status = t.Take('/');
  if (status == "0") {
    return Fill("Towar nie jest zablokowany. Stawka PTU = %s", t.Take('/'));
  }
  if (status == "1") {
    return Fill("Towar jest zablokowany. Stawka PTU = %s", t.Take('/'));
  }
  return "Brak odpowiedzi";
}

// The fields come in a fixed order. With secondVersion, the answer carries eight more fields,
// seven fees and their sum for pharmacy invoices, before the estimate counts.
TLines DecodeLastDailyReport(bool secondVersion, const ByteString& body) {
  const auto rest = After(body, "101#X");
  if (!rest) {
    return {};
  }
  FieldTokenizer t(*rest);
  TLines l;
  // `line` appends a label with the next field up to `sep`; `letters` appends seven such lines for
  // rates A to G.
  auto line = [&](const std::string& label, char sep = '/') { l.push_back(label + t.Take(sep)); };
  auto letters = [&](const std::string& before, const std::string& after) {
    for (std::size_t k = 0; k < 7; ++k) {
      line(before + RateLetter(k) + after);
    }
  };
  line("Numer unikatowy: ", CR);
  line("Data i czas raportu: ", CR);
  line("Numer raportu: ");
  letters("Brutto ", ": ");
  line("Suma brutto: ");
  line("Ilość paragonów: ");
  line("Ilość wydruków: ");
  line("Ilość anulowanych paragonów: ");
  letters("Brutto ", " dla faktur: ");
  line("Suma brutto dla faktur: ");
  line("Ilość faktur: ");
  line("Ilość anulowanych faktur: ");
  letters("Opłata ", " dla paragonów aptecznych: ");
  line("Suma opłat dla paragonów aptecznych: ");
  if (secondVersion) {
    letters("Opłata ", " dla faktur aptecznych: ");
    line("Suma opłat dla faktur aptecznych: ");
  }
  line("Ilość wycen: ");
  line("Ilość anulowanych wycen: ");
  line("Numer ostatniego paragonu: ");
  line("Numer ostatniego wydruku: ");
  line("Numer ostatniej faktury: ");
  line("Ilość wydruków niefiskalnych: ");
  line("Sprzedaż niepodlegająca PTU: ");
  // Rates are compared by value: 99.99 shows as unused, 98.99 as exempt, and anything else as the
  // text with "%".
  for (std::size_t k = 0; k < 7; ++k) {
    const std::string rate = t.Take('/');
    std::string shown = rate + "%";
    if (SameNumber(rate, "99.99")) {
      shown = "nieużywana";
    } else if (SameNumber(rate, "98.99")) {
      shown = "ZW";
    }
    l.push_back(fmt::format("PTU {}: {}", RateLetter(k), shown));
  }
  line("Waluta: ", CR);
  line("Data i czas pierwszej sprzedaży: ", CR);
  line("Data i czas ostatniej sprzedaży: ", CR);
  return l;
}

// A missing mnemonic and an empty field both give an empty string.
std::string FieldAfter(const ByteString& body, const std::string& mnemonic, char end) {
  const auto rest = After(body, mnemonic);
  if (!rest) {
    return {};
  }
  return FieldTokenizer(*rest).Take(end);
}

// The first field is a bit mask and the second the printout number. For example, a mask of 5 shows
// Tak for sent and for added for later sending, and Nie for printed and for the new KID.
TLines DecodeEReceiptState(const ByteString& body) {
  const auto rest = After(body, "?e");
  if (!rest) {
    return {};
  }
  FieldTokenizer t(*rest);
  const long long mask = WholeNumber(t.Take('/'), 0);
  const std::string number = t.Take('/');
  auto bit = [mask](int b) { return std::string((mask >> b) & 1 ? "Tak" : "Nie"); };
  return {"Numer wydruku: " + number, "e-paragon został wysłany: " + bit(0),
          "Paragon został wydrukowany: " + bit(1),
          "e-paragon dodano do późniejszego wysłania: " + bit(2),
          "Wymagane jest pobranie nowego numeru KID MF: " + bit(3)};
}

// Only the frame is stripped; the answer is not checked. A missing "#T" or an empty result means
// no test was run, a first character '0' means an error, and anything else means OK.
std::string SelfTestResult(const ByteString& answer) {
  const ByteString body = StripFrame(answer);
  const auto at = body.find("#T");
  const std::string text =
      at == ByteString::npos ? std::string() : FieldTokenizer(body.substr(at + 2)).Take(kEsc);
  if (text.empty()) {
    return "Test nie został wykonany";
  }
  return text[0] == '0' ? "Błąd" : "OK";
}

// The kind is the number before "?l", and it selects both the tab and the field layout. Summary
// kinds 0, 4, 6 and 10 map to variants 0 to 3, and line kinds 1, 5 and 9 map to variants 0 to 2.
// An unknown kind still returns a piece, just without lines.
std::optional<TLastReceiptPiece> DecodeLastReceipt(const ByteString& answer) {
  if (!IsFramed(answer)) {
    CheckedAnswer(answer);  // raises the frame error
  }
  ByteString rest = StripFrame(answer);
  // The two checksum characters are dropped. If less than four characters remain, there is no
  // piece at all.
  rest = rest.size() >= 2 ? rest.substr(0, rest.size() - 2) : ByteString();
  if (rest.size() < 4) {
    return std::nullopt;
  }
  FieldTokenizer t(rest);
  const long long kind = WholeNumber(t.Take(ByteString("?l")), -1);
  TLastReceiptPiece piece;
  switch (kind) {
    case 0:
    case 4:
    case 6:
    case 10:
      piece.tab = TLastReceiptPiece::Tab::Summary;
      piece.lines = RunPiece(SummaryFields(kind == 0 ? 0 : kind == 4 ? 1 : kind == 6 ? 2 : 3), t);
      break;
    case 1:
    case 5:
    case 9:
      piece.tab = TLastReceiptPiece::Tab::Lines;
      piece.lines = RunPiece(ItemFields(kind == 1 ? 0 : kind == 5 ? 1 : 2), t);
      break;
    case 2:
      piece.tab = TLastReceiptPiece::Tab::Deposits;
      piece.lines = RunPiece({{"--- Numer pozycji: %s ---"},
                              {"Kod opakowania zwrotnego: %s", CR},
                              {"Ilość: %s", CR},
                              {"Cena: %s"},
                              {"Wartość brutto: %s"}},
                             t);
      break;
    case 3:
      piece.tab = TLastReceiptPiece::Tab::PaymentForms;
      piece.lines = RunPiece({{"--- Numer pozycji: %s ---"},
                              {"Rodzaj formy płatności: %s", '/', &kPaymentForm},
                              {"Kwota: %s"},
                              {"Nazwa: %s", CR}},
                             t);
      break;
    case 7:
      piece.tab = TLastReceiptPiece::Tab::Transaction;
      piece.lines = RunPiece({{"Identyfikator transakcji e-Paragon: %s", CR},
                              {"Token karty płatniczej: %s", CR},
                              {"Agent: %s", CR},
                              {"Identyfikator terminala EFT: %s", CR},
                              {"Identyfikator transakcji: %s", CR}},
                             t);
      break;
    case 8:
      piece.tab = TLastReceiptPiece::Tab::Transaction;
      piece.lines = RunPiece({{"Kwota cashback: %s", CR}}, t);
      break;
    default:
      break;  // a kind this workbench does not know is left out
  }
  return piece;
}

// Event kind k is shown as kNames[k - 1], so the valid kinds are 1 to 22.
const std::vector<std::string>& EventKindNames() {
  static const std::vector<std::string> kNames = {
      "Raport dobowy",
      "Zerowanie RAM (bez bazy PLU)",
      "Zerowanie bazy PLU / Zerowanie bazy algorytmu weryfikującego",
      "Zmiana stawek VAT",
      "Zerowanie RAM",
      "Ustawienie zmiany waluty",
      "Zmiana waluty",
      "Otwarcie nośnika kopii elektronicznej",
      "Zamknięcie nośnika kopii elektronicznej",
      "Inne zdarzenie dotyczące nośnika kopii elektronicznej",
      "Dane producenta",
      "Rozpoczęcie trybu fiskalnego / Szkoleniowe rozpoczęcie trybu fiskalnego",
      "Zakończenie trybu fiskalnego",
      "Dane aplikacji",
      "Paragon",
      "Certyfikaty repozytorium",
      "Klucz publiczny kasy",
      "Certyfikat kasy",
      "Nagłówek wydruków",
      "Dane taksometru",
      "Zmiana aplikacji",
      "Tablica stawek ulg"};
  return kNames;
}

// An empty first field means no record. An unreadable kind, or one outside 1 to 22, gives the
// unknown-type line. The record number shown is the caller's `recordNumber`, not the field.
std::optional<std::string> DecodeEvent(const ByteString& body, int recordNumber) {
  const auto rest = After(body, "40#X");
  if (!rest) {
    return std::nullopt;
  }
  FieldTokenizer t(*rest);
  const std::string number = t.Take('/');
  if (number.empty()) {
    return std::nullopt;
  }
  const long long kind = WholeNumber(t.Take('/'), -1);
  const auto& names = EventKindNames();
  if (kind < 1 || kind > static_cast<long long>(names.size())) {
    return fmt::format("Rekord nr {}. Nieznany typ rekordu", recordNumber);
  }
  return fmt::format("Rekord nr {}. {}", recordNumber, names[static_cast<std::size_t>(kind - 1)]);
}

// The fields are the status, one skipped field, the content kind, three skipped fields, and the
// data up to CR.
std::optional<TEDocumentPiece> ParseEDocumentPiece(const ByteString& body) {
  const auto rest = After(body, "!e");
  if (!rest) {
    return std::nullopt;
  }
  FieldTokenizer t(*rest);
  TEDocumentPiece p;
  p.status = t.Take('/');
  t.Take('/');
  p.contentKind = t.Take('/');
  for (int i = 0; i < 3; ++i) {
    t.Take('/');
  }
  p.data = t.Take(CR);
  return p;
}

// An empty result for "0", "1" and "3" means there is nothing to report; any status not listed
// reads as bad data.
std::string EDocumentStatusText(const std::string& status) {
  if (status == "0" || status == "1" || status == "3") {
    return {};
  }
  if (status == "2") {
    return "Brak danych";
  }
  if (status == "4") {
    return "Niepoprawne parametry";
  }
  if (status == "8") {
    return "Poprzednie generowanie danych nie zostało jeszcze zakończone";
  }
  if (status == "9") {
    return "Wystąpił błąd";
  }
  return "Odebrano niepoprawne dane";
}

// The token must have exactly two dots: "a.b" and "a.b.c.d" are both rejected. Only the header and
// the payload are decoded; the third part is not used.
TJwsContents DecodeJws(const std::string& token) {
  const auto dot1 = token.find('.');
  const auto dot2 = dot1 == std::string::npos ? dot1 : token.find('.', dot1 + 1);
  if (dot2 == std::string::npos || token.find('.', dot2 + 1) != std::string::npos) {
    throw EJwsError("Odebrany e-dokument nie ma postaci JWS (nagłówek.dane.podpis).");
  }
  const auto header = protocol::Base64UrlDecode(token.substr(0, dot1));
  if (!header) {
    throw EJwsError("Nagłówek e-dokumentu nie jest poprawnym tekstem base64url.");
  }
  const auto payload = protocol::Base64UrlDecode(token.substr(dot1 + 1, dot2 - dot1 - 1));
  if (!payload) {
    throw EJwsError("Treść e-dokumentu nie jest poprawnym tekstem base64url.");
  }
  TJwsContents out;
  out.header = *header;
  // The metadata value runs from after this key to the next quote, or to the end of the header,
  // and it is decoded as plain base64, not base64url.
  static const std::string kMeta = "\"jpkmetadata\":\"";
  const auto meta = out.header.find(kMeta);
  bool deflated = false;
  if (meta != std::string::npos) {
    const auto start = meta + kMeta.size();
    const auto end = out.header.find('"', start);
    const auto decoded = protocol::Base64Decode(
        out.header.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!decoded) {
      throw EJwsError("Metadane e-dokumentu nie są poprawnym tekstem base64.");
    }
    out.metadata = *decoded;
    // When the metadata names DEFLATE compression, the payload is raw-inflated before it is
    // parsed.
    deflated = out.metadata.find("\"compression\":\"DEFLATE\"") != std::string::npos;
  }
  ByteString json = *payload;
  if (deflated) {
    const auto inflated = protocol::InflateRaw(json);
    if (!inflated) {
      throw EJwsError("Nie udało się rozpakować treści e-dokumentu.");
    }
    json = *inflated;
  }
  // Exceptions are off, so a parse error yields a discarded value rather than a throw.
  const auto parsed = nlohmann::json::parse(json, nullptr, false);
  if (parsed.is_discarded()) {
    throw EJwsError("Treść e-dokumentu nie jest poprawnym dokumentem JSON.");
  }
  // Indented for reading; the window shows the text as it is (UTF-8).
  out.payload = parsed.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  return out;
}

// Answers up to 1024 bytes are shown whole. A longer one shows its first and last 100 bytes around
// a count of the rest: a 5000-byte answer reports 4800 bytes not logged.
std::string ShortAnswerText(const ByteString& answer) {
  using protocol::NotationTable;
  if (answer.size() <= 1024) {
    return protocol::ToNotation(answer, NotationTable::Short);
  }
  return protocol::ToNotation(answer.substr(0, 100), NotationTable::Short) + " < " +
         protocol::FormatThousands(answer.size() - 200) + " not logged bytes > " +
         protocol::ToNotation(answer.substr(answer.size() - 100), NotationTable::Short) + " (" +
         protocol::FormatThousands(answer.size()) + " bytes)";
}

// The field after "@NAAK" up to CR must decode from base64 to exactly 32 bytes, the size of an
// AES-256 key.
ByteString DecodeOnlineApiKey(const ByteString& body) {
  const auto rest = After(body, "@NAAK");
  if (!rest) {
    throw protocol::EKestraError("Odpowiedź urządzenia nie zawiera klucza AES.");
  }
  const auto key = protocol::Base64Decode(FieldTokenizer(*rest).Take(CR));
  if (!key || key->size() != 32) {
    throw protocol::EKestraError(
        "Klucz AES odesłany przez urządzenie jest nieprawidłowy (oczekiwano 32 bajtów w base64).");
  }
  return *key;
}

// The file and the key are checked before anything is read, so a missing file is reported even
// when the key is also empty.
TCertificateCommand CertificateCommand(const std::string& pfxFile, const ByteString& password,
                                       const ByteString& ivText, const ByteString& key) {
  std::error_code ec;
  if (pfxFile.empty() || !std::filesystem::is_regular_file(pfxFile, ec)) {
    throw EPFXFileNotFound(Fill("Nie znaleziono pliku \"%s\".", pfxFile));
  }
  if (key.empty()) {
    throw EAES256KeyIsEmpty("Nie powiódł się odczyt klucza AES z urządzenia.");
  }
  std::ifstream in(pfxFile, std::ios::binary);
  if (!in) {
    throw protocol::EKestraError(Fill("Nie można odczytać pliku \"%s\".", pfxFile));
  }
  // The file goes out in blocks of 5700 bytes, a multiple of 3, so the pieces
  // join into the base64 text of the whole file.
  constexpr std::size_t kBlock = 5700;
  std::string pfx64;
  std::size_t size = 0;
  ByteString block(kBlock, '\0');
  // A final short read sets eof but still has a nonzero gcount, so that block is encoded before
  // the loop ends.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(kBlock));
    const auto n = static_cast<std::size_t>(in.gcount());
    if (n == 0) {
      break;
    }
    size += n;
    // The size is checked block by block, so an oversized file fails without being read to its
    // end.
    if (size > kMaxPfxSize) {
      throw protocol::EKestraError(Fill("Plik \"%s\" jest za duży na certyfikat PFX.", pfxFile));
    }
    pfx64 += protocol::Base64Encode(block.substr(0, n));
  }
  // `bad` marks a real read error; reaching the end of the file only sets eof and fail.
  if (in.bad()) {
    throw protocol::EKestraError(Fill("Nie można odczytać pliku \"%s\".", pfxFile));
  }
  // The IV text is padded to an IV, and the padded password is encrypted with AES-256-CBC under
  // the device's key. The IV, the encrypted password and the file all go out in base64, separated
  // by CR.
  const ByteString iv = protocol::PadIv(ivText);
  const std::string password64 =
      protocol::Base64Encode(protocol::Aes256CbcEncrypt(key, iv, protocol::PadPassword(password)));
  const std::string iv64 = protocol::Base64Encode(iv);
  TCertificateCommand c;
  c.body = "@NASCP" + pfx64 + CR + password64 + CR + iv64 + CR;
  // The shown form gives only the lengths of the certificate and of the password, but it shows the
  // IV in full.
  c.shownAs = fmt::format("@NASCP<certyfikat PFX: {} znaków><CR><hasło: {} znaków><CR>{}<CR>",
                          pfx64.size(), password64.size(), iv64);
  return c;
}

// For example, with labels {"A: ", "B: "} the text "12/ab\r99" gives "A: 12" and "B: ab", while
// the unterminated "99" is dropped. Line feeds are skipped inside fields, and fields beyond the
// labels are shown as "Pole n: ".
TLines LabelledFields(const ByteString& body, const std::string& mnemonic,
                      const std::vector<std::string>& labels) {
  const auto rest = After(body, mnemonic);
  if (!rest) {
    return {};
  }
  // Fields end at "/" or CR, whichever comes first; the checksum of a
  // checked answer is no field.
  TLines lines;
  std::string field;
  std::size_t n = 0;
  for (char c : *rest) {
    if (c == '/' || c == CR) {
      lines.push_back((n < labels.size() ? labels[n] : fmt::format("Pole {}: ", n + 1)) + field);
      ++n;
      field.clear();
    } else if (c != '\n') {
      field += c;
    }
  }
  return lines;
}

}  // namespace kestra::frames
