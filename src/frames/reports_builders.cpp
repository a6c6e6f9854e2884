// Copyright (c) 2026 Kestra workbench developers.
// Command builders and answer parsers of the report, cash, cashier and article database pages.
#include "frames/reports_builders.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "controller/command_builders_reports.h"
#include "protocol/code_page.h"
#include "protocol/notation.h"
#include "protocol/text.h"

namespace kestra::frames {

// Index 1 ("Macedońska") is the one the cash pages test for: a "Version" value of 1 turns on the
// second amount and currency in CashMovementPackets.
const std::vector<std::string> kCashVersionItems = {"Polska wersja protokołu",
                                                    "Macedońska wersja protokołu"};
// The order gives the value the window stores as "Form". CashMovementPackets clamps that index to
// controller::kCashFormCount - 1, not to the size of this list.
const std::vector<std::string> kCashFormItems = {
    "Gotówka",       "Karta",
    "Czek",          "Bon",
    "Inna",          "Kredyt",
    "Konto klienta", "Waluta (protokół HALVERN), Voucher (protokół \"HALVERN zgodny\")",
    "Przelew",       "Mobilna",
    "Voucher",       "Wpłata w walucie € (EUR)"};
// Index 0 ("Zerujacy") is the one ShiftReportPackets passes on as true; any other index passes
// false.
const std::vector<std::string> kShiftReportKindItems = {"Zerujacy", "Niezerujacy"};
// CashStatePackets clamps "ReportType" to 1, so only these two positions reach the controller.
const std::vector<std::string> kCashReportItems = {"Drukowanie raportu niezerującego",
                                                   "Drukowanie raportu zerującego"};
// Index 1 selects HALVERN in PeriodicReportPackets; in that version the range by numbers is never
// used.
const std::vector<std::string> kPeriodicVersionItems = {"PosNet", "HALVERN"};
// Index 1 selects the range by numbers. It applies only when the version is not HALVERN.
const std::vector<std::string> kPeriodicRangeItems = {"Datami raportów dobowych",
                                                      "Numerami raportów dobowych"};
// The position of each kind indexes kByNumber and kByDate in PeriodicReportPackets, so inserting
// or reordering entries shifts the codes sent. The position is also tested by
// PeriodicKindInHalvern.
const std::vector<std::string> kPeriodicKindItems = {
    "Pełny (fiskalny)",
    "Podsumowanie sprzedaży (niefiskalny)",
    "Podsumowanie sprzedaży (fiskalny)",
    "Miesięczny pełny (fiskalny)",
    "Miesięczne podsumowanie sprzedaży (niefiskalny)",
    "Miesięczne podsumowanie sprzedaży (fiskalny)",
    "Rozliczeniowy pełny (fiskalny)",
    "Rozliczeniowy - podsumowanie (niefiskalny)",
    "Rozliczeniowy - podsumowanie (fiskalny)",
    "Odczytu pamięci fiskalnej (niefiskalny)"};
// Positions 0, 1 and 2 become the column of kCodes and TEventRange::Numbers, Dates and Times in
// EventsReportPackets.
const std::vector<std::string> kEventsRangeItems = {"Numerów", "Dat", "Czasu"};
// Positions 0, 1 and 2 become the row of kCodes. Kinds 0 and 1 use the fiscal memory ticks below;
// kind 2 uses one software event.
const std::vector<std::string> kEventsKindItems = {
    "Szczegółowy raport zapisów do pamięci fiskalnej dla kas online",
    "Podsumowanie raportu zapisów do pamięci fiskalnej dla kas online",
    "Raport zdarzeń dla kas mających postać oprogramowania"};
// Each entry is one bit of the hex mask EventsSelection builds: position 0 is bit 0, position 4 is
// bit 4.
const std::vector<std::string> kFiscalMemoryEventItems = {"Paragony", "Faktury", "Raporty dobowe",
                                                          "Zmiany stawek", "Rozliczenie ulg"};
// Only one entry is chosen. EventsSelection sends its position as a decimal number, so "Stawki
// VAT" is sent as "1".
const std::vector<std::string> kSoftwareEventItems = {"Wszystkie zdarzenia",
                                                      "Stawki VAT",
                                                      "Zmiana waluty",
                                                      "Fiskalizacja",
                                                      "Zamknięcie trybu fiskalnego",
                                                      "Zmiana daty/czasu",
                                                      "Adres repozytorium",
                                                      "Adres źródła aktualizacji aplikacji",
                                                      "Klucz publiczny kasy",
                                                      "Zmiana aplikacji",
                                                      "Adres punktu sprzedaży",
                                                      "Awaria zasilania",
                                                      "Blokada sprzedaży",
                                                      "Błąd aktualizacji aplikacji",
                                                      "Błąd licznika wydruków"};
// ParseCashierListAnswer shows entry 1 only for a status of exactly "1"; any other status,
// including a missing one, shows entry 0.
const std::vector<std::string> kCashierStatusItems = {"Niezalogowany", "Zalogowany"};
// "Result" is clamped to the last position. The chosen text is also printed on the inspection
// report.
const std::vector<std::string> kInspectionResultItems = {"Pozytywny", "Negatywny",
                                                         "Pozytywny z zaleceniami"};

namespace {

// Ends each line of the hand-built printout packets. It also separates the text fields of list
// answers.
constexpr char CR = '\r';
using controller::TDocumentOptions;

// A key the page did not write reads as an empty string, so every checker below treats it as an
// empty field.
std::string Get(const TValues& v, const std::string& key) {
  const auto it = v.find(key);
  return it == v.end() ? std::string() : it->second;
}

// Only the exact text "1" counts as ticked; "true", "x" or " 1" do not.
bool Ticked(const TValues& v, const std::string& key) {
  return Get(v, key) == "1";
}

// Empty, non-numeric or negative text all give 0, so callers only need to clamp the upper end, as
// many do with std::min.
int Index(const TValues& v, const std::string& key) {
  const std::string s = Get(v, key);
  return s.empty() ? 0 : std::max(0, std::atoi(s.c_str()));
}

// Page texts are UTF-8; the builders of the controller take Windows-1250.
std::string W(const std::string& utf8) {
  return protocol::Utf8ToWindows1250(utf8);
}

// The 18-digit cap keeps std::atoll inside long long: 999999999999999999 is below its limit of
// about 9.2e18. The empty string is refused.
bool IsDigits(const std::string& s) {
  return !s.empty() && s.size() <= 18 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Surrounding blanks are trimmed first. A sign, a decimal point or 19 digits all throw, so the
// result is never negative.
long long Number(const TValues& v, const std::string& key, const std::string& caption) {
  const std::string text(protocol::TrimBlanks(Get(v, key)));
  if (!IsDigits(text)) {
    throw EReportInputError("Pole \"" + caption + "\" musi zawierać liczbę całkowitą bez znaku.");
  }
  return std::atoll(text.c_str());
}

// An amount: digits with at most two decimals after "." or ","; `positive` refuses zero.
std::string Amount(const TValues& v, const std::string& key, const std::string& caption,
                   bool positive) {
  // The text is returned as typed, with "," or "." kept. Only its shape is checked.
  const std::string text(protocol::TrimBlanks(Get(v, key)));
  bool ok = !text.empty() && text.size() <= 14;
  std::size_t separators = 0, decimals = 0, digits = 0;
  bool nonZero = false;
  // Each digit adds the number of separators seen before it. With a single separator, decimals
  // therefore counts the digits after it: "12,345" gives 3 and is refused, "1.5" gives 1.
  for (char c : text) {
    if (c == '.' || c == ',') {
      ++separators;
    } else if (c >= '0' && c <= '9') {
      ++digits;
      decimals += separators;
      nonZero = nonZero || c != '0';
    } else {
      ok = false;
    }
  }
  // With positive set, "0,00" fails because no digit differs from '0'. "," alone fails on digits
  // == 0, and "1.2.3" fails on separators > 1.
  if (!ok || digits == 0 || separators > 1 || decimals > 2 || (positive && !nonZero)) {
    throw EReportInputError("Pole \"" + caption + "\" musi zawierać kwotę" +
                            (positive ? " większą od zera" : "") +
                            " (cyfry, najwyżej dwa miejsca po przecinku).");
  }
  return text;
}

std::string LimitedText(const TValues& v, const std::string& key, const std::string& caption,
                        std::size_t limit, bool required) {
  // The text is not trimmed. Blanks only decide whether a required field counts as empty, and they
  // are kept in the returned value.
  const std::string text = Get(v, key);
  if (required && protocol::TrimBlanks(text).empty()) {
    throw EReportInputError("Pole \"" + caption + "\" nie może być puste.");
  }
  // The limit is counted in Windows-1250 bytes, so a Polish letter counts as one character here,
  // not as its two UTF-8 bytes.
  if (W(text).size() > limit) {
    throw EReportInputError("Pole \"" + caption + "\" może mieć najwyżej " + std::to_string(limit) +
                            " znaków.");
  }
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      throw EReportInputError("Pole \"" + caption + "\" nie może zawierać końca linii.");
    }
  }
  // The result is still UTF-8; callers wrap it in W before passing it to a controller builder.
  return text;
}

TDateTime Date(const TValues& v, const std::string& key, const std::string& caption) {
  // A value that does not parse and a parsed but impossible date both give the same error.
  const auto t = ParseDateTimeValue(Get(v, key));
  if (!t || !IsValidDateTime(*t)) {
    throw EReportInputError("Pole \"" + caption + "\" nie zawiera poprawnej daty.");
  }
  return *t;
}

// Drops the time of day. Report ranges by date send only year, month and day.
controller::TShortDate Short(const TDateTime& t) {
  return {t.year, t.month, t.day};
}

controller::TLongDateTime Long(const TDateTime& t) {
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

// Compares the full timestamp field by field; it is used when the events range is by time.
bool Before(const TDateTime& a, const TDateTime& b) {
  return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) <
         std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

// Ignores the time, so two moments on the same day never count as out of order. Used for ranges by
// date.
bool DayBefore(const TDateTime& a, const TDateTime& b) {
  return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

// The printer keeps two-digit years from 2000.
void CheckReportYear(const TDateTime& t, const std::string& caption) {
  if (t.year < 2000 || t.year > 2099) {
    throw EReportInputError("Pole \"" + caption + "\": drukarka przyjmuje daty z lat 2000–2099.");
  }
}

}  // namespace

// --- Reports -------------------------------------------------------------------------

TPackets DailyReportPackets(const TValues& v, const TDocumentOptions& o) {
  // Without a report date, a copy of the options is changed. The caller's options keep their
  // names.
  if (!Ticked(v, "ConfirmationMode")) {
    // The page's report without a date carries no names (the main window's does).
    TDocumentOptions withoutNames = o;
    withoutNames.cashRegisterName.clear();
    withoutNames.cashierName.clear();
    return {controller::DailyReport(withoutNames).body};
  }
  // With a date, the names in o are passed unchanged. The year must fall in 2000–2099.
  const TDateTime t = Date(v, "ReportDate", "Data raportu");
  CheckReportYear(t, "Data raportu");
  return {controller::DailyReport(o, controller::TReportDate{t.year, t.month, t.day}).body};
}

TPackets ShiftReportPackets(const TValues& v, const TDocumentOptions& o) {
  // Both fields must be non-blank, and each is limited to kMaxCashierName Windows-1250 bytes.
  const std::string shift = LimitedText(v, "Shift", "Zmiana", kMaxCashierName, true);
  const std::string cashier = LimitedText(v, "Cashier", "Kasjer", kMaxCashierName, true);
  return {controller::ShiftReport(o, Index(v, "ReportKind") == 0, W(shift), W(cashier)).body};
}

namespace {

// Shared by both shift form reports: shift and cashier are required, while desk, start and end may
// be blank. All are converted to Windows-1250.
controller::TShiftFormsReport ShiftFormsReport(const TValues& v) {
  controller::TShiftFormsReport r;
  r.shift = W(LimitedText(v, "Shift", "Zmiana", kMaxCashierName, true));
  r.cashDesk = W(LimitedText(v, "CashDesk", "Kasa", kMaxCashierName, false));
  r.cashier = W(LimitedText(v, "Cashier", "Kasjer", kMaxCashierName, true));
  r.start = W(LimitedText(v, "ShiftStart", "Początek zmiany", 40, false));
  r.end = W(LimitedText(v, "ShiftEnd", "Koniec zmiany", 40, false));
  return r;
}

}  // namespace

TPackets ShiftReportForms1Packets(const TValues& v, const TDocumentOptions& o) {
  // Each amount may be zero but must have the amount shape. The version is the raw page index, not
  // clamped.
  controller::TShiftFormsReport r = ShiftFormsReport(v);
  r.version = Index(v, "Version");
  r.income = Amount(v, "Income", "Przychód", false);
  r.cards = Amount(v, "Cards", "Karty", false);
  r.vouchers = Amount(v, "Vouchers", "Bony", false);
  r.cheques = Amount(v, "Cheques", "Czeki", false);
  return {controller::ShiftReportForms1(o, r).body};
}

TPackets ShiftReportForms2Packets(const TValues& v, const TDocumentOptions& o) {
  controller::TShiftFormsReport r = ShiftFormsReport(v);
  r.income = Amount(v, "Income", "Przychód", false);
  r.outgo = Amount(v, "Outgo", "Rozchód", false);
  r.cashState = Amount(v, "CashState", "Stan kasy", false);
  // Rows are read until the first row with a blank name; rows after it are never checked or sent.
  const TGrid grid = GridValue(v, "PaymentForms");
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const std::string name = grid[i].empty() ? std::string() : grid[i][0];
    if (protocol::TrimBlanks(name).empty()) {
      break;
    }
    // The count is checked before adding, so the row after the kMaxShiftForms-th filled row
    // throws.
    if (r.forms.size() == controller::kMaxShiftForms) {
      throw EReportInputError("Raport zmiany przyjmuje najwyżej 16 form płatności.");
    }
    // Wraps the amount cell in a one-entry map so Amount can validate it. The caption carries the
    // 1-based row number, e.g. row index 2 gives "Kwota formy płatności 3".
    TValues cell{{"a", grid[i].size() > 1 ? grid[i][1] : std::string()}};
    r.forms.push_back(
        {W(name), Amount(cell, "a", "Kwota formy płatności " + std::to_string(i + 1), false)});
  }
  return {controller::ShiftReportForms2(o, r).body};
}

// Kinds 0, 1, 3 and 6 of kPeriodicKindItems are the only ones accepted with the HALVERN version.
bool PeriodicKindInHalvern(int kind) {
  return kind == 0 || kind == 1 || kind == 3 || kind == 6;
}

TPackets PeriodicReportPackets(const TValues& v, const TDocumentOptions& o) {
  // Index clamps negatives to 0, so kind is at least 0. Only the upper bound needs the check
  // below.
  const bool halvern = Index(v, "Version") == 1;
  const bool byNumbers = !halvern && Index(v, "Range") == 1;
  const int kind = Index(v, "ReportKind");
  if (kind >= static_cast<int>(kPeriodicKindItems.size())) {
    throw EReportInputError("Nieznany rodzaj raportu okresowego.");
  }
  if (halvern && !PeriodicKindInHalvern(kind)) {
    throw EReportInputError("Raport \"" + kPeriodicKindItems[kind] +
                            "\" nie istnieje w wersji protokołu HALVERN.");
  }
  if (byNumbers) {
    // Maps the kind to the code sent by numbers. Kind 0 sends 16 and kind 9 sends 100; kinds 3, 4
    // and 5 have none.
    static const int kByNumber[] = {16, 17, 18, -1, -1, -1, 96, 97, 98, 100};
    if (kByNumber[kind] < 0) {
      // An empty list sends nothing, and the numbers are not validated first.
      return {};  // the printer has no such report by numbers
    }
    const long long from = Number(v, "FromNumber", "Od numeru");
    const long long to = Number(v, "ToNumber", "Do numeru");
    if (from > to) {
      throw EReportInputError("Numer początkowy raportu nie może być większy od końcowego.");
    }
    return {controller::PeriodicReportByNumbers(o, kByNumber[kind], from, to).body};
  }
  const TDateTime from = Date(v, "FromDate", "Od");
  const TDateTime to = Date(v, "ToDate", "Do");
  CheckReportYear(from, "Od");
  CheckReportYear(to, "Do");
  // The monthly report of "HALVERN" takes the month of "Od" alone.
  const bool monthly = halvern && kind == 3;
  // The order check is skipped for the monthly report, because "Do" is not sent there.
  if (!monthly && DayBefore(to, from)) {
    throw EReportInputError("Data początkowa raportu nie może być późniejsza od końcowej.");
  }
  if (monthly) {
    return {controller::MonthlyReport(Short(from)).body};
  }
  // The HALVERN settlement report takes only the two dates, not the options. HALVERN kinds 0 and 1
  // fall through to the date table below.
  if (halvern && kind == 6) {
    return {controller::SettlementReport(Short(from), Short(to)).body};
  }
  // Maps the kind to the code sent by dates. Kind 3 sends 6 and kind 9 has no date form, so it
  // sends nothing.
  static const int kByDate[] = {0, 1, 2, 6, 7, 8, 96, 97, 98, -1};
  if (kByDate[kind] < 0) {
    return {};
  }
  return {controller::PeriodicReportByDates(o, kByDate[kind], Short(from), Short(to)).body};
}

// ticks is a comma list such as "1,0,1,0,0". Each item equal to "1" is a tick, and an empty string
// gives no items.
std::string EventsSelection(int kind, const std::string& ticks) {
  std::vector<bool> ticked;
  std::size_t pos = 0;
  while (pos <= ticks.size() && !ticks.empty()) {
    const std::size_t comma = ticks.find(',', pos);
    // When no comma is left, substr gets npos as its length and takes the rest of the string.
    ticked.push_back(ticks.substr(pos, comma == std::string::npos ? comma : comma - pos) == "1");
    if (comma == std::string::npos) {
      break;
    }
    pos = comma + 1;
  }
  // Fiscal memory kinds turn the first five ticks into a bitmask written as two hex digits.
  // "1,0,1,0,0" gives mask 5 and "05"; all five ticked gives "1F".
  if (kind < 2) {
    unsigned mask = 0;
    for (std::size_t i = 0; i < ticked.size() && i < kFiscalMemoryEventItems.size(); ++i) {
      mask |= ticked[i] ? 1u << i : 0u;
    }
    static const char kHex[] = "0123456789ABCDEF";
    return {kHex[(mask >> 4) & 15], kHex[mask & 15]};
  }
  // Software events send the position of the first tick. "0,0,1" gives "2", and no tick gives "0",
  // the same as ticking the first item.
  const auto it = std::find(ticked.begin(), ticked.end(), true);
  return std::to_string(it == ticked.end() ? 0 : it - ticked.begin());
}

TPackets EventsReportPackets(const TValues& v, const TDocumentOptions&) {
  // Both indices are clamped to 2, so kCodes is always indexed inside its 3×3 bounds.
  const int range = std::min(Index(v, "RangeBy"), 2);
  const int kind = std::min(Index(v, "ReportKind"), 2);
  controller::TEventsReport r;
  // The row is the kind and the column the range. Kind 2 by dates sends 15 and by time sends 17,
  // while kinds 0 and 1 send the same code for dates and times.
  static const int kCodes[3][3] = {{4, 6, 6}, {5, 7, 7}, {16, 15, 17}};
  r.code = kCodes[kind][range];
  r.range = range == 0   ? controller::TEventRange::Numbers
            : range == 1 ? controller::TEventRange::Dates
                         : controller::TEventRange::Times;
  // Only the fields of the chosen range are filled; those of the other range keep their defaults.
  if (range == 0) {
    r.fromNumber = Number(v, "FromNumber", "Od numeru");
    r.toNumber = Number(v, "ToNumber", "Do numeru");
    if (r.fromNumber > r.toNumber) {
      throw EReportInputError("Numer początkowy nie może być większy od końcowego.");
    }
  } else {
    const TDateTime from = Date(v, "FromTime", "Od");
    const TDateTime to = Date(v, "ToTime", "Do");
    // Ranges by date compare days only. Ranges by time compare to the second, so equal bounds pass
    // in both cases.
    if (range == 1 ? DayBefore(to, from) : Before(to, from)) {
      throw EReportInputError("Początek zakresu nie może być późniejszy od jego końca.");
    }
    r.from = Long(from);
    r.to = Long(to);
  }
  // Kind 2 with a time range sends no selection. Its selection keeps its default value.
  if (!(kind == 2 && range == 2)) {
    // The window's check list: ticks of the fiscal memory records, or the one software event.
    std::string ticks;
    if (kind < 2) {
      for (std::size_t i = 0; i < kFiscalMemoryEventItems.size(); ++i) {
        ticks += std::string(i ? "," : "") + (Ticked(v, "Event" + std::to_string(i)) ? "1" : "0");
      }
    } else {
      // Written as a tick list only so EventsSelection can decode it. A "SoftwareEvent" beyond the
      // list ticks nothing and sends "0".
      const int chosen = Index(v, "SoftwareEvent");
      for (std::size_t i = 0; i < kSoftwareEventItems.size(); ++i) {
        ticks += std::string(i ? "," : "") + (static_cast<int>(i) == chosen ? "1" : "0");
      }
    }
    r.selection = EventsSelection(kind, ticks);
  }
  return {controller::EventsReport(r).body};
}

TPackets ServiceInspectionPackets(const TValues& v, const TDocumentOptions& o) {
  controller::TServiceInspection s;
  // Index 1 of "Version" asks for the extended confirmation. The next inspection date has no
  // 2000–2099 year check.
  s.extended = Index(v, "Version") == 1;
  s.next = Short(Date(v, "NextInspection", "Kolejny przegląd"));
  s.servicemanId = W(LimitedText(v, "ServicemanId", "Identyfikator serwisanta", 20, true));
  s.phone = W(LimitedText(v, "Phone", "Telefon do serwisanta", 20, false));
  s.firstName = W(LimitedText(v, "FirstName", "Imię serwisanta", 32, false));
  s.surname = W(LimitedText(v, "Surname", "Nazwisko serwisanta", 32, false));
  return {controller::ServiceInspectionConfirmation(o, s).body};
}

TPackets ServiceInspectionReportPackets(const TValues& v, const TDocumentOptions& o) {
  // Clamps the result to the last entry, so an index from a script cannot read past
  // kInspectionResultItems.
  const int result = std::min<int>(Index(v, "Result"), kInspectionResultItems.size() - 1);
  const std::vector<std::string> recommendations = MemoLines(Get(v, "Recommendations"));
  std::string joined;
  for (const auto& line : recommendations) {
    // The record gets the recommendation lines joined by single spaces. The printout below keeps
    // them as separate lines.
    joined += (joined.empty() ? "" : " ") + line;
  }
  const std::string service = LimitedText(v, "ServiceName", "Nazwa serwisu", 40, true);
  const std::string serviceman = LimitedText(v, "Serviceman", "Imię i nazwisko", 40, true);
  const std::string id = LimitedText(v, "ServicemanId", "Identyfikator serwisanta", 20, true);
  TPackets out = {
      controller::ServiceInspectionRecord(o, result, W(joined), W(service), W(serviceman), W(id))
          .body};
  // The printed report: non-fiscal printout 200, one line per item.
  constexpr int kPrintout = 200;
  // The printout packets are literal strings, not controller builders: an opening, one "200;1$w"
  // line per text line, then the closing.
  out.push_back("0;200;1$w");
  std::vector<std::string> lines = {"RAPORT Z PRZEGLĄDU SERWISOWEGO",
                                    "Wynik przeglądu: " + kInspectionResultItems[result]};
  if (!recommendations.empty()) {
    lines.push_back("Zalecenia:");
    lines.insert(lines.end(), recommendations.begin(), recommendations.end());
  }
  lines.push_back("Serwis: " + service);
  lines.push_back("Serwisant: " + serviceman);
  lines.push_back("Identyfikator: " + id);
  for (const auto& line : lines) {
    // Each line is converted to Windows-1250, passed through o.Convert, and ended with CR. The
    // texts are the already-validated UTF-8 values.
    out.push_back(std::to_string(kPrintout) + ";1$w" + o.Convert(W(line)) + CR);
  }
  out.push_back("1;200$w");
  return out;
}

// --- Cash ---------------------------------------------------------------------------

TPackets CashMovementPackets(const TValues& v, const TDocumentOptions& o, bool in) {
  controller::TCashMovement m;
  m.in = in;
  m.macedonian = Index(v, "Version") == 1;
  // Clamped against the controller's form count, not against kCashFormItems.size().
  m.form = std::min<int>(Index(v, "Form"), controller::kCashFormCount - 1);
  m.signatureSpace = Ticked(v, "SignatureSpace");
  const char* what = in ? "Kwota wpłaty" : "Kwota wypłaty";
  // The first amount must be above zero. The second, used only in the Macedonian version, may be
  // zero.
  m.amount1 = Amount(v, "Amount1", std::string(what) + " 1", true);
  m.currency1 =
      W(LimitedText(v, "Currency1", in ? "Waluta wpłaty 1" : "Waluta wypłaty 1", 3, false));
  if (m.macedonian) {
    m.amount2 = Amount(v, "Amount2", std::string(what) + " 2", false);
    m.currency2 =
        W(LimitedText(v, "Currency2", in ? "Waluta wpłaty 2" : "Waluta wypłaty 2", 3, false));
  }
  // Receipt number and person name are filled only when their tick is set; otherwise they keep
  // their default.
  if (Ticked(v, "ReceiptNumberUsed")) {
    m.receiptNumber = W(LimitedText(v, "ReceiptNumber", "Numer pokwitowania", 40, false));
  }
  if (Ticked(v, "PersonNameUsed")) {
    m.personName = W(
        LimitedText(v, "PersonName", in ? "Nazwa wpłacającego" : "Nazwa wypłacającego", 40, false));
  }
  return {controller::CashMovement(o, m).body};
}

TPackets CashStatePackets(const TValues& v, const TDocumentOptions& o) {
  return {controller::CashStateReport(o, std::min(Index(v, "ReportType"), 1)).body};
}

// --- Cashiers -----------------------------------------------------------------------

TPackets CashierLoginPackets(const TValues& v, const TDocumentOptions& o) {
  const std::string cashier = LimitedText(v, "Cashier", "Kasjer", kMaxCashierName, true);
  const std::string desk = LimitedText(v, "CashDesk", "Kasa", kMaxCashierName, false);
  // Stays empty when "WithPassword" is not ticked. When ticked, the password must be non-blank.
  std::optional<std::string> password;
  if (Ticked(v, "WithPassword")) {
    password = W(LimitedText(v, "Password", "Hasło", kMaxCashierPassword, true));
  }
  return {controller::CashierLogin(o, W(cashier), W(desk), password).body};
}

TPackets CashierLogoutPackets(const TValues& v, const TDocumentOptions& o) {
  const std::string cashier = LimitedText(v, "Cashier", "Kasjer", kMaxCashierName, true);
  const std::string desk = LimitedText(v, "CashDesk", "Kasa", kMaxCashierName, false);
  return {controller::CashierLogout(o, W(cashier), W(desk)).body};
}

TPackets CashierPasswordPackets(const TValues& v, const TDocumentOptions& o) {
  // The old password may be blank; the new one may not.
  const std::string old = LimitedText(v, "OldPassword", "Stare hasło", kMaxCashierPassword, false);
  const std::string now = LimitedText(v, "NewPassword", "Nowe hasło", kMaxCashierPassword, true);
  return {controller::CashierPasswordChange(o, W(old), W(now)).body};
}

TPackets CashierAddPackets(const TValues& v, const TDocumentOptions& o) {
  const std::string cashier = LimitedText(v, "Cashier", "Kasjer", kMaxCashierName, true);
  const std::string password = LimitedText(v, "Password", "Hasło", kMaxCashierPassword, false);
  return {controller::CashierAdd(o, W(cashier), W(password)).body};
}

TPackets CashierRemovePackets(const TValues& v, const TDocumentOptions& o) {
  const std::string cashier = LimitedText(v, "Cashier", "Kasjer", kMaxCashierName, true);
  return {controller::CashierRemove(o, W(cashier)).body};
}

namespace {

// The answer's text after `mnemonic`, without the two checksum characters
// the body arrives with; and the numeric parameters before it.
struct TAnswerParts {
  // The semicolon-separated fields before the mnemonic. RowOf reads the row position from element
  // 1.
  std::vector<std::string> params;
  std::string text;
  bool found = false;
};

// Example: body "1;3#PAnna\rKasa1\r1/XY" with "#P" gives params "1","3" and text
// "Anna\rKasa1\r1/". Without the mnemonic, found stays false and text is empty, so callers get
// empty fields.
TAnswerParts SplitAnswer(const ByteString& body, const std::string& mnemonic) {
  TAnswerParts parts;
  const std::size_t at = body.find(mnemonic);
  if (at == ByteString::npos) {
    return parts;
  }
  parts.found = true;
  std::string param;
  for (std::size_t i = 0; i < at; ++i) {
    if (body[i] == ';') {
      parts.params.push_back(param);
      param.clear();
    } else {
      param += body[i];
    }
  }
  // An answer that starts with the mnemonic has no parameters. Otherwise the segment just before
  // the mnemonic is added too.
  if (at > 0) {
    parts.params.push_back(param);
  }
  parts.text = body.substr(at + mnemonic.size());
  // Fewer than two characters after the mnemonic are kept as they are.
  if (parts.text.size() >= 2) {
    parts.text.resize(parts.text.size() - 2);
  }
  return parts;
}

// The next field of `rest` up to `separator`, taken off it.
std::string TakeField(std::string& rest, char separator) {
  // Without the separator, the whole rest is the field and rest becomes empty, so further calls
  // return "".
  const std::size_t at = rest.find(separator);
  std::string field = rest.substr(0, at);
  rest.erase(0, at == std::string::npos ? rest.size() : at + 1);
  return field;
}

std::string Shown(const std::string& printerText) {
  return protocol::Windows1250ToUtf8(printerText);
}

// The row a list answer fills: its position parameter, 0 (or out of range) fills none.
int RowOf(const TAnswerParts& parts, int rows) {
  // Element 1 is the row. With "1;3#P..." and 8 rows the answer fills row 3; "0", "9" or
  // non-digits fill none.
  if (parts.params.size() < 2 || !IsDigits(parts.params[1])) {
    return 0;
  }
  const long long row = std::atoll(parts.params[1].c_str());
  return row >= 1 && row <= rows ? static_cast<int>(row) : 0;
}

}  // namespace

TValues ParseCashierStatusAnswer(const ByteString& body) {
  TAnswerParts parts = SplitAnswer(body, "#P");
  TValues out;
  // The fields come in order: cashier, desk, each ended by CR, then the status up to "/".
  out["Cashier"] = Shown(TakeField(parts.text, CR));
  out["CashDesk"] = Shown(TakeField(parts.text, CR));
  const std::string status = TakeField(parts.text, '/');
  // A status is kept only if it is all digits with a value below 2, such as "0", "1" or "01".
  // Anything else is shown empty.
  out["Status"] = IsDigits(status) && std::atoi(status.c_str()) < 2 ? status : std::string();
  return out;
}

TPackets CashierListQueries() {
  // The first query carries true and the following kCashierListRows - 1 carry false. The answers
  // are placed by their row parameter, not by the order in which they arrive.
  TPackets out = {controller::CashierListQuery(true).body};
  for (int i = 1; i < kCashierListRows; ++i) {
    out.push_back(controller::CashierListQuery(false).body);
  }
  return out;
}

TValues ParseCashierListAnswer(const ByteString& body) {
  TAnswerParts parts = SplitAnswer(body, "#P");
  const int row = RowOf(parts, kCashierListRows);
  if (row == 0) {
    return {};
  }
  const std::string name = Shown(TakeField(parts.text, CR));
  const std::string status = TakeField(parts.text, '/');
  TValues out;
  out[GridKey("Cashiers", row, 0)] = name;
  out[GridKey("Cashiers", row, 1)] =
      status == "1" ? kCashierStatusItems[1] : kCashierStatusItems[0];
  return out;
}

// --- Article database and configuration changes ---------------------------------------

TPackets ArticleDatabaseQueries() {
  // Same pattern as the cashier list: one first query, then one more per remaining grid row.
  TPackets out = {controller::ArticleDatabaseQuery(true).body};
  for (int i = 1; i < kDatabaseRows; ++i) {
    out.push_back(controller::ArticleDatabaseQuery(false).body);
  }
  return out;
}

TValues ParseArticleAnswer(const ByteString& body) {
  TAnswerParts parts = SplitAnswer(body, "$db");
  const int row = RowOf(parts, kDatabaseRows);
  if (row == 0) {
    return {};
  }
  TValues out;
  // The name is converted from Windows-1250; the second field, up to "/", is stored as received.
  out[GridKey("Articles", row, 0)] = Shown(TakeField(parts.text, CR));
  out[GridKey("Articles", row, 1)] = TakeField(parts.text, '/');
  return out;
}

TPackets DatabaseCheckPackets(const TValues& v, const TDocumentOptions& o) {
  // The start and end packets are always sent, even with no articles. Rows are read until the
  // first blank name.
  TPackets out = {controller::DatabaseCheckStart().body};
  const TGrid grid = GridValue(v, "Articles");
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const std::string name = grid[i].empty() ? std::string() : grid[i][0];
    if (protocol::TrimBlanks(name).empty()) {
      break;
    }
    // The rate is trimmed and uppercased, so " b " is accepted as "B". Anything but one letter
    // from A to G throws with the 1-based row.
    const std::string rate = protocol::AsciiUpper(
        std::string(protocol::TrimBlanks(grid[i].size() > 1 ? grid[i][1] : "")));
    if (rate.size() != 1 || rate[0] < 'A' || rate[0] > 'G') {
      throw EReportInputError("Towar w wierszu " + std::to_string(i + 1) +
                              ": stawka PTU musi być literą od A do G.");
    }
    // The name's limit is counted in Windows-1250 bytes, the same as in LimitedText.
    if (W(name).size() > 40) {
      throw EReportInputError("Towar w wierszu " + std::to_string(i + 1) +
                              ": nazwa może mieć najwyżej 40 znaków.");
    }
    out.push_back(controller::DatabaseCheckItem(o, W(name), rate).body);
  }
  out.push_back(controller::DatabaseCheckEnd(o).body);
  return out;
}

TPackets ConfigurationChangesQueries(const TValues& v, const TDocumentOptions&) {
  const long long from = Number(v, "FromNumber", "Od");
  const long long to = Number(v, "ToNumber", "Do");
  if (from > to) {
    throw EReportInputError("Numer początkowy nie może być większy od końcowego.");
  }
  // The first query carries the range; each of the remaining kConfigurationRows - 1 packets asks
  // for the next change.
  TPackets out = {controller::ConfigurationChangesQuery(from, to).body};
  for (int i = 1; i < kConfigurationRows; ++i) {
    out.push_back(controller::ConfigurationChangesNext().body);
  }
  return out;
}

TValues ParseConfigurationChangeAnswer(const ByteString& body) {
  TAnswerParts parts = SplitAnswer(body, "@rc");
  const int row = RowOf(parts, kConfigurationRows);
  if (row == 0) {
    return {};
  }
  TValues out;
  // Both columns are CR-ended text fields converted to UTF-8. A missing second field shows empty.
  out[GridKey("Changes", row, 0)] = Shown(TakeField(parts.text, CR));
  out[GridKey("Changes", row, 1)] = Shown(TakeField(parts.text, CR));
  return out;
}

// --- Non-fiscal printouts -------------------------------------------------------------

const std::vector<TPrintout>& PrintoutCatalogue() {
  // The header variants the printers print; where a printout has none, only
  // its position 0 is sent.
  static const std::vector<TPrintout> kCatalogue = {
      {2, "Transakcje odłożone.", {"TRANSAKCJE ODŁOŻONE", "POTWIERDZENIE DOKONANIA TRANSAKCJI"}},
      {3, "Raport funkcji operatora.", {"RAPORT FUNKCJI OPERATORA"}},
      {4,
       "Raport kasjera.",
       {"RAPORT KASJERA X", "RAPORT KASJERA Z", "RAPORT KASY X", "RAPORT KASY Z", "OFFLINE KASJERA",
        "ONLINE KASJERA"}},
      {5, "Raport środków płatności.", {"RAPORT ŚRODKÓW PŁATNOŚCI"}},
      {6, "Sprzedaż zarejestrowana w kasie.", {"SPRZEDAŻ ZAREJESTROWANA W KASIE"}},
      {7, "Pokwitowanie.", {"POKWITOWANIE", "POKWITOWANIE - KOPIA"}},
      {8, "Przedpłata.", {"PRZEDPŁATA", "ZWROT PRZEDPŁATY"}},
      {9, "Bon upominkowy.", {"BON UPOMINKOWY"}},
      {10, "Nota kredytowa.", {"NOTA KREDYTOWA"}},
      {11, "Nota kredytowa – zwrot.", {"NOTA KREDYTOWA - ZWROT"}},
      {12, "Kupon rabatowy", {"KUPON RABATOWY"}},
      {13, "Płatność za probraniem", {"PŁATNOŚĆ ZA POBRANIEM"}},
      {14, "Przelew bankowy", {"PRZELEW BANKOWY"}},
      {15, "Bon upominkowy", {"BON UPOMINKOWY", ""}},
      {16, "Rabat dla pracownika.", {"RABAT DLA PRACOWNIKA"}},
      {17, "Wymiana środków płatności.", {"WYMIANA ŚRODKÓW PŁATNOŚCI"}},
      {18, "Operacje kasowe.", {"WPŁATA DO KASY", "WYPŁATA Z KASY"}},
      {19, "Błędy kasy.", {"BŁĘDY KASY"}},
      {20,
       "Cennik.",
       {"CENNIK", "ZMIANY CEN", "STATYSTYKA SPRZEDAŻY", "POTWIERDZENIE DOKONANIA TRANSAKCJI"}},
      {21, "Wydanie bonu upominkowego", {"WYDANIE BONU UPOMINKOWEGO"}},
      {22, "Potwierdzenie transakcji", {"POTWIERDZENIE TRANSAKCJI"}},
      {23, "Potwierdzenie doładowania", {"POTWIERDZENIE DOŁADOWANIA"}},
      {24, "Skup walut", {"SKUP WALUT", "SPRZEDAŻ WALUT"}},
      {25, "Bon rabatowy", {"BON RABATOWY"}},
      {26, "Raport zmianowy", {"RAPORT ZMIANOWY"}},
      {27, "Rozliczenie Konta", {"ROZLICZENIE KONTA"}},
      {28, "Raport kasy/kasjera", {"RAPORT KASY", "RAPORT KASJERA"}},
      {29, "Wpłata/wypłata", {"WPŁATA", "WYPŁATA"}},
      {30, "Stany liczników", {"STANY LICZNIKÓW"}},
      {31, "Raport tankowania", {"RAPORT TANKOWANIA"}},
      {32, "Potwierdzenie zapłaty kartą", {"POTWIERDZENIE ZAPŁATY KARTĄ"}},
      {33, "Waluta w sejfie", {"WALUTA W SEJFIE"}},
      {34, "Raport alarmu paliwa", {"RAPORT ALARMU PALIWA"}},
      {35, "Bilet do myjni", {"BILET DO MYJNI"}},
      {36, "Raport stanu paliw", {"RAPORT STANU PALIW"}},
      {37, "Raport dostawy paliw", {"RAPORT DOSTAWY PALIW"}},
      {38, "Raport zmiany BP partnerclub", {"RAPORT ZMIANY PARTNERCLUB"}},
      {39, "Potwierdzenie podarunku", {"POTWIERDZENIE PODARUNKU"}},
      {40, "Potwierdzenie wydania podarunku", {"POTWIERDZENIE WYDANIA PODARUNKU"}},
      {41, "Potwierdzenie płatności kartą kredytową", {"POTWIERDZENIE PŁATNOŚCI KARTĄ"}},
      {42, "Potwierdzenie doładowania numeru GSM", {"DOŁADOWANIE GSM"}},
      {43, "Potwierdzenie doładowania", {"POTWIERDZENIE DOŁADOWANIA"}},
      {44, "Potwierdzenie zapłaty", {"POTWIERDZENIE ZAPŁATY"}},
      {45, "Kupon rabatowy", {"KUPON RABATOWY"}},
      {46, "Potwierdzenie transakcji", {"POTWIERDZENIE TRANSAKCJI"}},
      {47,
       "Transaction",
       {"TRANSACTION CONFIRMATION", "PRE-AUTHORIZATION CONFIRMATION", "CANCELLATION CONFIRMATION",
        "DECLINATION CONFIRMATION"}},
      {100, "Transakcja elektroniczna.", {}},
      {102, "Potwierdzenie sprzedaży prepaid.", {"POTWIERDZENIE SPRZEDAŻY PREPAID"}},
      {103, "Potwierdzenie płatności za rachunek.", {"PŁATNOŚĆ ZA RACHUNEK"}},
      {104, "Transakcja lojalnościowa.", {"TRANSAKCJA LOJALNOŚCIOWA"}},
      {105, "Parametry schematu lojalności / karty klienta.", {"PARAMETRY KARTY KLIENTA"}},
      {106, "Wydanie nagrody.", {"WYDANIE NAGRODY"}},
      {107, "Raport opłat notarialnych", {"RAPORT OPŁAT NOTARIALNYCH"}},
      {108, "Pokwitowanie zapłaty kartą", {"POKWITOWANIE ZAPŁATY KARTĄ"}},
      {109, "Pokwitowanie DCC", {"POKWITOWANIE DCC"}},
      {110,
       "Operacje zamknięcia otwarcia szuflady",
       {"OTWARCIE KASY", "ZAMKNIĘCIE KASY", "PRZERWA", "KONIEC PRZERWY", "PRZELEW",
        "SPRAWDZENIE KASY", "STAN KASY", "WPŁATA DO KASY"}},
      {111, "Zapłata rachunku", {"ZAPŁATA RACHUNKU"}},
      {112, "Kupon rabatowy", {"KUPON RABATOWY"}},
      {120, "Przyznanie punktów", {"PRZYZNANIE PUNKTÓW"}},
      {121, "Program flota", {"PROGRAM FLOTA"}},
      {122, "Raport wysyłki", {"RAPORT WYSYŁKI"}},
      {123, "Przekazanie utargu wypłata z kasy", {"PRZEKAZANIE UTARGU"}},
      {170, "Pokwitowanie zwrotu", {"POKWITOWANIE ZWROTU"}},
      {180,
       "Potwierdzenie wydania karty podarunkowej",
       {"POTWIERDZENIE WYDANIA KARTY", "POTWIERDZENIE DOŁADOWANIA KARTY",
        "POTWIERDZENIE AKTYWACJI KARTY", "POTWIERDZENIE SPRZEDAŻY KARTY", "ZWROT KARTY",
        "ANULOWANIE WYDANIA KARTY", "ANULOWANIE DOŁADOWANIA KARTY", "SALDO KARTY", "BLOKADA KARTY",
        "ODBLOKOWANIE KARTY", "WYMIANA KARTY", "DUPLIKAT KARTY", "KARTA PODARUNKOWA",
        "KARTA PODARUNKOWA - KOPIA", ""}},
      {190, "Leśnik", {}},
      {195, "R*E*K*L*A*M*A", {}},
      {200, "WYDRUK NIEFISKALNY", {"WYDRUK NIEFISKALNY", ""}},
  };
  // The catalogue is built on the first call and shared after it. Numbers 100, 190 and 195 have no
  // header variants.
  return kCatalogue;
}

// Items read as "number – name", for example "2 – Transakcje odłożone.". PrintoutNumberOfItem
// reads the number back.
std::vector<std::string> PrintoutItems() {
  std::vector<std::string> items;
  for (const TPrintout& p : PrintoutCatalogue()) {
    // One entry was written with two blanks and a hyphen; the list keeps it so.
    items.push_back(std::to_string(p.number) + (p.number == 195 ? "  - " : " – ") + p.name);
  }
  return items;
}

int PrintoutNumberOfItem(const std::string& item) {
  const std::string text(protocol::TrimBlanks(item));
  // An item without any digit gives -1.
  const std::size_t last = text.find_last_of("0123456789");
  if (last == std::string::npos) {
    return -1;
  }
  // "Cut after its last digit": the number is the leading digits of what is left.
  const std::string head = text.substr(0, last + 1);
  std::size_t end = 0;
  // At most nine leading digits are read, so std::atoi stays inside int. A text that starts with a
  // non-digit gives -1, and "195  - R*E*K*L*A*M*A" gives 195.
  while (end < head.size() && end < 9 && head[end] >= '0' && head[end] <= '9') {
    ++end;
  }
  return end == 0 ? -1 : std::atoi(head.substr(0, end).c_str());
}

std::vector<std::string> LinesGridColumns() {
  // Column 0 is the line number, columns 1..kArgumentColumns the arguments, and the eleven mark
  // columns follow in this order.
  std::vector<std::string> columns = {"Numer linii"};
  for (int i = 1; i <= kArgumentColumns; ++i) {
    columns.push_back("Argument " + std::to_string(i));
  }
  for (const char* mark : {"Duża", "Gruba", "Cienka", "Do środka", "2x wyższa", "2x szersza",
                           "Negatyw", "4x wyższa", "4x szersza", "Mała", "Do prawej"}) {
    columns.push_back(mark);
  }
  return columns;
}

bool MarkTicked(const std::string& cell) {
  // The window writes the ticked glyph; a script may write 1 or x.
  return cell == kMarkOn || cell == "\xFE" || cell == "1" || cell == "x" || cell == "X";
}

// The result is empty or starts with ";". It holds large, inverse, size and alignment values, then
// the attribute sum when that is non-zero.
std::string LineFormatPart(const std::vector<bool>& marks) {
  auto on = [&marks](int m) { return m < static_cast<int>(marks.size()) && marks[m]; };
  int attributes = 0;
  // The weighted marks add up: bold with double width gives 5, and all six give 63.
  const std::pair<int, int> kWeights[] = {{mkBold, 1},    {mkDoubleHeight, 2}, {mkDoubleWidth, 4},
                                          {mkInverse, 8}, {mkQuadHeight, 16},  {mkQuadWidth, 32}};
  for (const auto& [mark, weight] : kWeights) {
    attributes += on(mark) ? weight : 0;
  }
  // With no weighted mark, part starts empty, so leading zero values are dropped as well.
  std::string part = attributes != 0 ? ";" + std::to_string(attributes) : std::string();
  // Each value goes in front; a zero only when something follows it, so the
  // printer never gets trailing zeros.
  auto prepend = [&part](int value) {
    if (value != 0 || !part.empty()) {
      part = ";" + std::to_string(value) + part;
    }
  };
  // Centre wins over right. Small (2) wins over thin (1).
  prepend(on(mkCenter) ? 1 : on(mkRight) ? 2 : 0);
  prepend(on(mkSmall) ? 2 : on(mkThin) ? 1 : 0);
  prepend(on(mkInverse) ? 1 : 0);
  // Examples: only large gives ";1". Bold with centre gives ";0;0;0;1;1". Inverse alone gives
  // ";0;1;0;0;8", because inverse is both a value and a weight.
  prepend(on(mkLarge) ? 1 : 0);
  return part;
}

namespace {

std::string AdditionalLineKey(int i) {
  return "NonFiscalReportAdditionalLine" + std::to_string(i) + "ED";
}

int PrintoutNumber(const TValues& v) {
  const std::string text(protocol::TrimBlanks(Get(v, "NonFiscalReportTypeIDED")));
  // The value must be digits only and at most 255. A blank or signed value throws.
  if (!IsDigits(text) || std::atoll(text.c_str()) > 255) {
    throw EReportInputError("Pole \"Wydruk\" musi zawierać numer wydruku od 0 do 255.");
  }
  return std::atoi(text.c_str());
}

}  // namespace

TPackets NonFiscalPrintoutPackets(const TValues& v, const TDocumentOptions& o) {
  const bool independent = Ticked(v, "NonFiscalReportIndependentCB");
  const std::string systemNumber =
      LimitedText(v, "NonFiscalReportSystemNumberED", "Numer systemowy", 40, false);
  std::vector<std::string> additional;
  int n = 0;
  // Finds the highest numbered additional line that is not empty; the text is not trimmed, so a
  // line of blanks counts.
  for (int i = 3; i >= 1 && n == 0; --i) {
    if (!Get(v, AdditionalLineKey(i)).empty()) {
      n = i;
    }
  }
  for (int i = 1; i <= n; ++i) {
    additional.push_back(
        W(LimitedText(v, AdditionalLineKey(i), "Linia dodatkowa " + std::to_string(i), 80, false)));
  }
  if (independent) {
    // The independent closing is a single packet for printout 0. The printout number field is then
    // not read or validated.
    return {controller::NonFiscalClosing(o, 0, true, W(systemNumber), additional).body};
  }
  const int printout = PrintoutNumber(v);
  // Header, lines and footer are each sent only if ticked. With none ticked, the list stays empty.
  TPackets out;
  if (Ticked(v, "SendHeader")) {
    const std::string header(protocol::TrimBlanks(Get(v, "NonFiscalReportHeaderIDED")));
    if (!IsDigits(header) || std::atoll(header.c_str()) > 255) {
      throw EReportInputError("Pole \"Nagłówek\" musi zawierać numer wariantu nagłówka.");
    }
    controller::TNonFiscalOpening opening;
    opening.printout = printout;
    opening.header = std::atoi(header.c_str());
    // A bit sum of the flags: margin with "without stripes" gives 1 + 8 = 9.
    opening.options = (Ticked(v, "MarginFlag") ? 1 : 0) +
                      (Ticked(v, "SaveToCopyOnlyFlag") ? 2 : 0) +
                      (Ticked(v, "WithoutPrintoutHeaderFlag") ? 4 : 0) +
                      (Ticked(v, "WithoutNonfiscalStripesFlag") ? 8 : 0);
    opening.kid = Ticked(v, "KidFlag");
    // The transaction identifier is required and sent only when "KidFlag" is ticked.
    opening.protocol = std::min(Index(v, "EDocumentProtocol"), 2);
    if (opening.kid) {
      opening.transactionId =
          W(LimitedText(v, "TransactionId", "Identyfikator transakcji", 40, true));
    }
    out.push_back(controller::NonFiscalOpening(opening).body);
  }
  if (Ticked(v, "SendLines")) {
    const TGrid grid = GridValue(v, kLinesGrid);
    for (std::size_t r = 0; r < grid.size(); ++r) {
      const auto& row = grid[r];
      auto cell = [&row](int c) { return c < static_cast<int>(row.size()) ? row[c] : ""; };
      const std::string number(protocol::TrimBlanks(cell(0)));
      // Rows with a blank line number are skipped and reading continues, unlike the grids above,
      // which stop at the first blank row.
      if (number.empty()) {
        continue;
      }
      if (!IsDigits(number) || std::atoll(number.c_str()) > 999) {
        throw EReportInputError("Wiersz " + std::to_string(r + 1) +
                                ": \"Numer linii\" musi być liczbą od 0 do 999.");
      }
      // Arguments are sent up to the last non-empty column. With columns 1 and 3 filled, three
      // arguments are sent and the second is empty.
      int last = 0;
      for (int c = 1; c <= kArgumentColumns; ++c) {
        if (!cell(c).empty()) {
          last = c;
        }
      }
      std::vector<ByteString> arguments;
      for (int c = 1; c <= last; ++c) {
        // Control bytes can be typed in notation ("<LF>"): converted first, so
        // the decoded bytes are left as typed.
        arguments.push_back(
            protocol::FromNotation(o.Convert(W(cell(c))), protocol::NotationTable::Full));
      }
      std::vector<bool> marks(kMarkCount);
      for (int m = 0; m < kMarkCount; ++m) {
        // Marks are read from their columns in mark order; any unrecognised cell text counts as
        // not ticked.
        marks[m] = MarkTicked(cell(kFirstMarkColumn + m));
      }
      out.push_back(controller::NonFiscalPrintoutLine(printout, std::atoi(number.c_str()),
                                                      LineFormatPart(marks), arguments)
                        .body);
    }
  }
  if (Ticked(v, "SendFooter")) {
    // The footer closes the same printout number as the lines and passes the same system number
    // and additional lines.
    out.push_back(
        controller::NonFiscalClosing(o, printout, false, W(systemNumber), additional).body);
  }
  return out;
}

TPackets BarcodePackets(const TValues& v, const TDocumentOptions& o) {
  const std::string code = LimitedText(v, "Code", "Kod", 40, true);
  // The direction is clamped to 0 or 1. The code line and the closing packet are always sent
  // together.
  return {controller::BarcodeLine(o, std::min(Index(v, "Direction"), 1), W(code)).body,
          controller::BarcodeEnd().body};
}

}  // namespace kestra::frames
