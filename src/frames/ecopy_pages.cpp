// Copyright (c) 2026 Kestra workbench developers.
// The periodic report readout and the electronic copy and protected memory pages.
#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>

#include "controller/command_builders_ecopy.h"
#include "ecopy/safe_names.h"
#include "frames/device_page_tools.h"
#include "frames/ecopy_pages.h"
#include "frames/ecopy_readout.h"
#include "frames/page_families.h"
#include "protocol/notation.h"
#include "protocol/text.h"
#include "rendering/record_stream.h"

namespace kestra::frames {

namespace {

using controller::TDocumentOptions;
using device::Check;
using device::Combo;
using device::Edit;
using device::Memo;
using device::Number;
using device::Output;
using device::Ticked;
using device::Value;

// The third argument is the default value the input starts with.
TInputSpec DateTime(const std::string& name, const std::string& caption, const std::string& v) {
  return {TInputKind::DateTime, name, caption, v};
}
// The value holds one character per item, in item order, and Mask reads '1' as ticked; the
// defaults below give exactly one character for each item.
TInputSpec CheckList(const std::string& name, const std::string& caption,
                     const std::vector<std::string>& items, const std::string& value) {
  return {TInputKind::CheckList, name, caption, value, items};
}

// "YYYY-MM-DD 00:00:00" of the local day `days` from today.
std::string DayStart(int days) {
  using namespace std::chrono;
  // Whole 24-hour steps are added to the current instant before converting to local time, so
  // DayStart(-1) gives the previous local day and DayStart(0) today, with the time part always
  // written as midnight.
  const std::time_t t = system_clock::to_time_t(system_clock::now() + hours(24) * days);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets; zero padding keeps the
  // fixed "YYYY-MM-DD" widths that Stamp later slices by position.
  return fmt::format("{:04}-{:02}-{:02} 00:00:00", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Returns an owned copy of the named value with blanks trimmed, so callers may keep it after the
// values change.
std::string Trimmed(const TValues& v, const std::string& name) {
  return std::string(protocol::TrimBlanks(Value(v, name)));
}

// The parts of a date-time value "YYYY-MM-DD HH:NN:SS".
struct TStamp {
  // Kept as text rather than numbers so the leading zeros of two-digit parts reach the command
  // formats unchanged.
  std::string year, month, day, hour, minute;
};
TStamp Stamp(const TValues& v, const std::string& name) {
  const std::string t = Trimmed(v, name);
  // Only the length and the two dashes at positions 4 and 7 are checked; the digits themselves are
  // not, so a badly typed digit passes through into the command.
  if (t.size() < 10 || t[4] != '-' || t[7] != '-') {
    throw protocol::EKestraError("Nieprawidłowa data: " + t);
  }
  // A value that has only the date part gets hour and minute "00".
  TStamp s{t.substr(0, 4), t.substr(5, 2), t.substr(8, 2), "00", "00"};
  // Time is read only when at least "YYYY-MM-DD HH:NN" is present, taking positions 11 and 14;
  // seconds are never used.
  if (t.size() >= 16) {
    s.hour = t.substr(11, 2);
    s.minute = t.substr(14, 2);
  }
  return s;
}

// A number typed for a range: digits only, so nothing else reaches the command.
std::string RangeNumber(const TValues& v, const std::string& name) {
  const std::string n = Trimmed(v, name);
  // One to ten plain digits: " 42 " becomes "42" after trimming, while "", "-1", "1e3" or an
  // eleven-digit number throw.
  if (n.empty() || n.size() > 10 || n.find_first_not_of("0123456789") != std::string::npos) {
    throw protocol::EKestraError(fmt::format("„{}” nie jest numerem.", n));
  }
  return n;
}

unsigned Mask(const TValues& v, const std::string& name) {
  const std::string ticks = Value(v, name);
  unsigned mask = 0;
  // Character i sets bit i, and only '1' counts; characters past the 32nd are ignored. Example:
  // "1011" sets bits 0, 2 and 3, giving 13.
  for (std::size_t i = 0; i < ticks.size() && i < 32; ++i) {
    if (ticks[i] == '1') {
      mask |= 1u << i;
    }
  }
  return mask;
}

// --- The periodic report readout (208) -------------------------------------------------------

TPageSpec PeriodicReport() {
  TPageSpec p =
      DeclarePage(ecopy::kPeriodicReportPage, "TS208OdczytWygenerowanegoRaportuFiskalnego",
                  "TReadPeriodicalReportFrame", "Odczyt raportu okresowego");
  p.kind = TPageKind::Query;
  TInputSpec format =
      Combo("DataFormat", "Format danych",
            {"Wizualizacja w formacie PNG", "Wizualizacja w postaci danych tekstowych"});
  // The combo's item list is supplied by ecopy::DataFormatsOf from the current values in place of
  // the two fixed items above.
  format.itemsOf = ecopy::DataFormatsOf;
  // Combo values are item indices as text, so "8" preselects the ninth item, the summary of fiscal
  // memory records.
  p.inputs = {
      Combo("ReportType", "Rodzaj raportu",
            {"Pełny fiskalny", "Podsumowanie sprzedaży", "Miesięczny",
             "Miesięczne podsumowanie sprzedaży", "Rozliczeniowy pełny",
             "Rozliczeniowy podsumowanie", "Zdarzeń", "Zapisów w pamięci fiskalnej pełny",
             "Zapisów w pamięci fiskalnej podsumowanie"},
            "8"),
      Combo("RangeType", "Zakres", {"Datami raportów dobowych", "Numerami raportów dobowych"}),
      DateTime("FromDate", "Od dnia", DayStart(-365)),
      DateTime("ToDate", "Do dnia", DayStart(0)),
      Edit("FromNumber", "Od numeru", "0"),
      Edit("ToNumber", "Do numeru", "10000"),
      Combo("EventType", "Rodzaj odczytywanych zapisów",
            {"Wszystkie", "Zerowanie bazy schodka", "Zerowanie RAM", "Zerowanie RAM (bez bazy PLU)",
             "Stawki VAT", "Zmiana waluty", "Fiskalizacja", "Zamknięcie trybu fiskalnego",
             "Zmiana daty/czasu", "Adres repozytorium", "Interwencja serwisowa",
             "Zmiana pamięci chronionej", "Adres źródła aktualizacji", "Klucz publiczny kasy",
             "Zmiana aplikacji"}),
      CheckList("RecordTypes", "Rodzaje zapisów",
                {"Paragony", "Faktury", "Raporty dobowe", "Zmiany stawek VAT"}, "1111"),
      format,
      Edit("MaxDataSize", "Maksymalny rozmiar danych w pakiecie [kb] (od 1kb do 32kb)", "4"),
      Edit("WaitLimit", "Limit oczekiwania na urządzenie [s]", "120"),
      Edit("SaveAs", "Zapisz wynik do pliku"),
      Output("Message", "Wynik"),
      Memo("Json", "JSON"),
      Memo("Picture", "Obraz PNG (base64)")};
  // Only the First-phase packet is built here; the full readout goes through the read hook below.
  p.query = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    return {controller::PeriodicReportQuery(ecopy::PeriodicReportRequest(v),
                                            controller::TReportPhase::First)
                .body};
  };
  // Hands the whole exchange to ecopy::ReadPeriodicReport, which gets the runner, the device and
  // the page values.
  p.read = [](TPageRunner& runner, controller::TKX400& kx, const TValues& v) {
    return ecopy::ReadPeriodicReport(runner, kx, v);
  };
  return p;
}

// --- The electronic copy readout (108) --------------------------------------------------------

TPageSpec ElectronicCopy() {
  TPageSpec p = DeclarePage(108, "TS108KopiaElektroniczna", "TECopyFrame", "Kopia elektroniczna");
  p.kind = TPageKind::Query;
  // The Action index is clamped to 0–2 in ElectronicCopyBody, so it always names one of these
  // three items.
  p.inputs = {Combo("Action", "Akcja",
                    {"Rozpocznij odbieranie danych", "Kontynuuj odbieranie danych",
                     "Wymuś retransmisję danych"}),
              Check("UseBigPackets", "Duże pakiety danych"),
              Check("UseDates", "Od daty", "1"),
              DateTime("Date1", "Data od", DayStart(-1)),
              DateTime("Date2", "Do daty", DayStart(0)),
              Check("UseNumbers", "Od numeru", "0"),
              Edit("Number1", "Numer od", "1"),
              Edit("Number2", "Do numeru", "1"),
              Memo("Data", "Dane")};
  p.query = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    return {ecopy::ElectronicCopyBody(v)};
  };
  // The whole raw answer is shown in the Data memo in the Full notation; the int argument is not
  // used.
  p.parse = [](const ByteString& answer, int) -> TValues {
    return {{"Data", protocol::ToNotation(answer, protocol::NotationTable::Full)}};
  };
  return p;
}

// --- The protected memory by JPK number (123) -------------------------------------------------

const std::vector<std::string>& JpkDocumentItems() {
  // Built once and shared; the item order fixes which bit of the Documents mask each document kind
  // takes.
  static const std::vector<std::string> items = {"Raport fiskalny",
                                                 "Paragon",
                                                 "Paragon anulowany",
                                                 "Faktura",
                                                 "Faktura anulowana",
                                                 "Raport dobowy",
                                                 "Wydruk niefiskalny",
                                                 "Zdarzenie",
                                                 "Grafika"};
  return items;
}

TPageSpec ReadJpk() {
  TPageSpec p = DeclarePage(123, "TS123OdczytJPK", "TReadJPKFrame", "Odczyt JPK");
  p.kind = TPageKind::Query;
  // Nine '1' characters tick all nine document kinds by default.
  p.inputs = {CheckList("Documents", "Dokumenty", JpkDocumentItems(), "111111111"),
              Edit("FromJPKId", "Od JPK Id", "1"), Check("UseIDZ", "Zawierające IDZ"),
              Edit("SaveFolder", "Zapisz dokumenty do folderu"), Memo("Data", "Odczytane dane")};
  p.query = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    // The first exchange passes true; ReadJpkDocuments passes false for every later one.
    return {ecopy::JpkQueryBody(v, true)};
  };
  // The read hook repeats the exchange in a loop until the device reports the last portion or an
  // error.
  p.read = ecopy::ReadJpkDocuments;
  return p;
}

// --- Printouts from the electronic copy (113) -------------------------------------------------

TPageSpec ElectronicCopyPrintouts() {
  TPageSpec p = DeclarePage(113, "TS113WydrukiZKopiiElektronicznej", "TECopyPrintoutsFrame",
                            "Wydruki z kopii elektronicznej");
  p.checkStatus = true;
  p.inputs = {Combo("Documents", "Rodzaje dokumentów",
                    {"Dowolne", "Paragony", "Raporty dobowe", "Wydruki niefiskalne", "Faktury"}),
              Combo("Source", "Źródło danych", {"Kopia elektroniczna", "Pamięć podręczna"}),
              Combo("Range", "Rodzaj zakresu", {"Według dat", "Według numerów"}),
              DateTime("Date1", "Od daty", DayStart(-1)),
              DateTime("Date2", "Do daty", DayStart(0)),
              Edit("Number1", "Od numeru", "1"),
              Edit("Number2", "Do numeru", "1")};
  p.build = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    // Any Range other than 1 is treated as a date range.
    const int range = Number(v, "Range") == 1 ? 1 : 0;
    std::string from, to;
    if (range == 0) {
      const TStamp a = Stamp(v, "Date1"), b = Stamp(v, "Date2");
      // Dates go out as DD-MM-YYYY; for example, the "YYYY-MM-DD" fields 2025, 03 and 07 become
      // "07-03-2025".
      from = a.day + "-" + a.month + "-" + a.year;
      to = b.day + "-" + b.month + "-" + b.year;
    } else {
      from = RangeNumber(v, "Number1");
      to = RangeNumber(v, "Number2");
    }
    // Documents is clamped to the five listed kinds, and Source is 1 only when exactly 1,
    // otherwise 0.
    return {controller::ElectronicCopyPrintouts(range, std::clamp(Number(v, "Documents"), 0, 4),
                                                Number(v, "Source") == 1 ? 1 : 0, from, to)
                .body};
  };
  return p;
}

// --- Printouts from protected memory (150) ----------------------------------------------------

std::vector<std::string> PrintoutRanges(const TValues& v) {
  // Type 4 is the events printout, which offers only the first two ranges;
  // ProtectedMemoryPrintoutsBody applies the same rule when it builds the command.
  if (Number(v, "PrintoutType") == 4) {
    return {"Wszystkie", "Z zakresu dat"};
  }
  return {"Wszystkie", "Z zakresu dat", "Z zakresu numerów", "Ostatni dokument"};
}

TPageSpec ProtectedMemoryPrintouts() {
  TPageSpec p = DeclarePage(150, "TS150WydrukiZPamieciChronionej",
                            "TPrintoutsFromProtectedMemoryFrame", "Wydruki z pamięci chronionej");
  p.checkStatus = true;
  // The initial items are computed from empty values; the default "1" selects the date range.
  TInputSpec range = Combo("RangeType", "Zakres", PrintoutRanges({}), "1");
  // The items are recomputed from the current values, so choosing events shrinks the list to two
  // entries.
  range.itemsOf = PrintoutRanges;
  p.inputs = {Combo("PrintoutType", "Rodzaj wydruków",
                    {"Drukowane mają być paragony", "Drukowane mają być faktury",
                     "Drukowane mają być raporty", "Drukowane mają być wydruki niefiskalne",
                     "Drukowane mają być zdarzenia", "Drukowane mają być paragony anulowane",
                     "Drukowane mają być faktury anulowane", "Drukowane mają być dowolne dokumenty",
                     "Drukowane mają być paragony z NIP-em nabywcy"}),
              range,
              DateTime("FromDate", "Od dnia", DayStart(0)),
              DateTime("ToDate", "Do dnia", DayStart(0)),
              Edit("FromNumber", "Od numeru", "0"),
              Edit("ToNumber", "Do numeru", "10000"),
              Combo("PrintingMode", "Sposób drukowania",
                    {"Drukowanie standardowe (wydruki rozformatowane)",
                     "Drukowanie za pośrednictwem wydruków niefiskalnych"})};
  p.build = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    return {ecopy::ProtectedMemoryPrintoutsBody(v)};
  };
  return p;
}

// --- The protected-memory document report (155) -----------------------------------------------

TPageSpec ProtectedMemoryDocumentReport() {
  TPageSpec p = DeclarePage(155, "TS155WydrukDanychDokumentuZPamieciChronionej",
                            "TPrintProtectedMemoryDocumentFrame",
                            "Wydruk danych dokumentu z pamięci chronionej");
  p.checkStatus = true;
  // Eleven kinds and eleven '1' characters; Mask turns them into bits 0 to 10.
  p.inputs = {CheckList("DocumentType", "Rodzaje dokumentów",
                        {"Raport fiskalny", "Paragon", "Paragon anulowany", "Faktura",
                         "Faktura anulowana", "Raport dobowy", "Wydruk niefiskalny", "Zdarzenie",
                         "Informacja", "Kopia wydruku", "Metadane"},
                        "11111111111"),
              Combo("RangeType", "Typ zakresu wydruków",
                    {"Według dat ", "Według numerów wydruku", "Według numerów JPK"}),
              DateTime("FromDateAndTime", "Od", DayStart(0)),
              DateTime("ToDateAndTime", "Do", DayStart(1)),
              Edit("FromNumber", "Od numeru wydruku", "0"),
              Edit("ToNumber", "Do numeru wydruku", "10000"),
              Edit("FromJPK", "Od numeru JPK", "0"),
              Edit("ToJPK", "Do numeru JPK", "10000")};
  p.build = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    // Out-of-range choices fall back to the nearest end: 0 for dates, 2 for JPK numbers.
    const int range = std::clamp(Number(v, "RangeType"), 0, 2);
    std::string from, to;
    if (range == 0) {
      const TStamp a = Stamp(v, "FromDateAndTime"), b = Stamp(v, "ToDateAndTime");
      // This page sends day-month-year followed by hour and minute, unlike the date-only forms
      // used on pages 113 and 150.
      from = fmt::format("{}-{}-{} {}:{}", a.day, a.month, a.year, a.hour, a.minute);
      to = fmt::format("{}-{}-{} {}:{}", b.day, b.month, b.year, b.hour, b.minute);
    } else if (range == 1) {
      from = RangeNumber(v, "FromNumber");
      to = RangeNumber(v, "ToNumber");
    } else {
      from = RangeNumber(v, "FromJPK");
      to = RangeNumber(v, "ToJPK");
    }
    return {
        controller::ProtectedMemoryDocumentReport(range, Mask(v, "DocumentType"), from, to).body};
  };
  return p;
}

// --- The JPK readout's loop -------------------------------------------------------------------

constexpr int kMaxJpkExchanges = 100000;
// 64 MiB cap, shared by the shown text and by the document data kept for saving.
constexpr std::size_t kMaxJpkText = 64u << 20;

long long JpkNumber(const std::string& field) {
  long long v = 0;
  auto [p, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
  // The whole field must be an integer: an empty field, " 5" or "5x" throws, while a leading '-'
  // is accepted.
  if (field.empty() || ec != std::errc() || p != field.data() + field.size()) {
    throw protocol::EConvertError("'" + field + "' is not a valid integer value");
  }
  return v;
}

}  // namespace

namespace ecopy {

ByteString ElectronicCopyBody(const TValues& v) {
  // Dates are used unless UseNumbers is ticked and UseDates is not; if both or neither are ticked,
  // dates win.
  const bool byDates = !Ticked(v, "UseNumbers") || Ticked(v, "UseDates");
  std::string from, to;
  if (byDates) {
    const TStamp a = Stamp(v, "Date1"), b = Stamp(v, "Date2");
    // Electronic copy dates are joined without separators as DDMMYYYY.
    from = a.day + a.month + a.year;
    to = b.day + b.month + b.year;
  } else {
    from = RangeNumber(v, "Number1");
    to = RangeNumber(v, "Number2");
  }
  return controller::ElectronicCopyQuery(Ticked(v, "UseBigPackets"),
                                         std::clamp(Number(v, "Action"), 0, 2), byDates, from, to)
      .body;
}

ByteString JpkQueryBody(const TValues& v, bool first) {
  // FromJPKId must pass the digits-only check, and it throws before any packet is built.
  const std::string from = RangeNumber(v, "FromJPKId");
  return controller::ProtectedMemoryByJpkQuery(first, from, Ticked(v, "UseIDZ"),
                                               Mask(v, "Documents"))
      .body;
}

ByteString ProtectedMemoryPrintoutsBody(const TValues& v) {
  // Out-of-range indices are clamped: PrintoutType to 0–8 and RangeType to 0–3.
  const int type = std::clamp(Number(v, "PrintoutType"), 0, 8);
  int range = std::clamp(Number(v, "RangeType"), 0, 3);
  // Events are printed whole or by dates only.
  if (type == 4 && range > 1) {
    // Example: events (type 4) with range 3 is sent as range 1, by dates.
    range = 1;
  }
  const int mode = Number(v, "PrintingMode") == 1 ? 1 : 0;
  std::string from, to;
  // Ranges 0 and 3 (all documents, last document) send empty from and to values.
  if (range == 1) {
    const TStamp a = Stamp(v, "FromDate"), b = Stamp(v, "ToDate");
    // This page sends year-month-day with a midnight time, whatever the time part of the input is.
    from = fmt::format("{}-{}-{} 00:00:00", a.year, a.month, a.day);
    to = fmt::format("{}-{}-{} 00:00:00", b.year, b.month, b.day);
  } else if (range == 2) {
    from = RangeNumber(v, "FromNumber");
    to = RangeNumber(v, "ToNumber");
  }
  return controller::ProtectedMemoryPrintouts(mode, range, type, from, to).body;
}

TJpkAnswer ParseJpkAnswer(const ByteString& answer) {
  const std::size_t mark = answer.find("@PMD");
  // Parsing starts just past "@PMD". Without the mark, every field comes back empty, and JpkNumber
  // then throws on the empty status.
  std::size_t pos = mark == ByteString::npos ? answer.size() : mark + 4;
  auto take = [&](char end) {
    if (pos >= answer.size()) {
      return std::string();
    }
    const std::size_t stop = answer.find(end, pos);
    std::string field =
        answer.substr(pos, stop == ByteString::npos ? ByteString::npos : stop - pos);
    // If a separator is missing, the rest of the answer is taken and the later fields come out
    // empty. Example: "@PMD0/3/120/0/7\rAB\rxyz\r" yields status 0, type 3, size 120, position 0,
    // jpkId "7", idz "AB" and data "xyz".
    pos = stop == ByteString::npos ? answer.size() : stop + 1;
    return field;
  };
  TJpkAnswer a;
  a.status = JpkNumber(take('/'));
  a.type = JpkNumber(take('/'));
  a.size = JpkNumber(take('/'));
  a.position = JpkNumber(take('/'));
  a.jpkId = take('\r');
  a.idz = take('\r');
  a.data = take('\r');
  return a;
}

std::vector<std::string> JpkAnswerLines(const TJpkAnswer& a) {
  std::vector<std::string> lines;
  // Status 0 is a partial portion, 1 the last one and 9 an error; any other status gets no header
  // line, only the fields below.
  if (a.status == 0) {
    lines.push_back(fmt::format("Odebrano {} bajtów od pozycji {}:", a.size, a.position));
  } else if (a.status == 1) {
    lines.push_back(
        fmt::format("Odebrano ostatnią porcję {} bajtów od pozycji {}:", a.size, a.position));
  } else if (a.status == 9) {
    lines.emplace_back("Podczas odbierania danych wystąpił błąd.");
  }
  lines.push_back(fmt::format("  Typ dokumntu: {}", a.type));
  if (!a.jpkId.empty()) {
    lines.push_back("  JPK_ID: " + a.jpkId);
  }
  if (!a.idz.empty()) {
    lines.push_back("  IDZ: " + a.idz);
  }
  if (!a.data.empty()) {
    lines.push_back("  Dane: " + a.data);
  }
  return lines;
}

TValues ReadJpkDocuments(TPageRunner& runner, controller::TKX400& kx, const TValues& v) {
  static_cast<void>(kx);
  const std::string folder = Trimmed(v, "SaveFolder");
  // The folder is checked before any exchange, so a bad folder sends nothing to the device.
  if (!folder.empty() && !std::filesystem::is_directory(std::filesystem::u8path(folder))) {
    throw protocol::EKestraError(fmt::format("Folder „{}” nie istnieje.", folder));
  }
  // Called once before the first SendQuery of the loop.
  runner.PrepareQueries();
  std::string text;
  // Each document's data in the order it came, to be saved when all is read.
  std::vector<std::pair<std::string, std::string>> documents;
  std::size_t kept = 0;
  bool ended = false;
  // Stops on status 1 or 9, or after kMaxJpkExchanges exchanges if the device never ends the
  // transfer.
  for (int exchange = 0; exchange < kMaxJpkExchanges && !ended; ++exchange) {
    runner.SendQuery(JpkQueryBody(v, exchange == 0), protocol::kSendNormal,
                     controller::TChannel::Main);
    const TJpkAnswer a = ParseJpkAnswer(runner.ReadAnswer(controller::TChannel::Main));
    for (const auto& line : JpkAnswerLines(a)) {
      // New lines stop being added once the text reaches the cap; the last line added may carry it
      // slightly past the cap.
      if (text.size() < kMaxJpkText) {
        text += line + "\n";
      }
    }
    ended = a.status == 1 || a.status == 9;
    // Data is kept only when a folder was given, the answer is not an error and the kept total is
    // still below the cap.
    if (!folder.empty() && a.status != 9 && !a.data.empty() && kept < kMaxJpkText) {
      const std::string name = fmt::format("JPK_{}_{}", a.jpkId, a.type);
      // A new document starts at position 0 or when the JPK id and type differ from the previous
      // document; later portions of the same document are appended to it.
      if (a.position == 0 || documents.empty() || documents.back().first != name) {
        documents.emplace_back(name, std::string());
      }
      documents.back().second += a.data;
      kept += a.data.size();
    }
  }
  if (!ended) {
    text += "Przerwano odczyt: urządzenie nie zakończyło przesyłania danych.\n";
  }
  // Files are written only after the loop, so an exception during the exchanges leaves no file
  // written.
  for (const auto& [name, data] : documents) {
    // ecopy::FileInFolder is given the folder, the "JPK_<id>_<type>" name and the ".txt"
    // extension.
    const auto file = kestra::ecopy::FileInFolder(std::filesystem::u8path(folder), name, ".txt");
    rendering::WriteFileAtomically(
        file, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  }
  if (!documents.empty()) {
    text += fmt::format("Zapisano {} plików w folderze {}.\n", documents.size(), folder);
  }
  // The shown text includes the summary lines, and the read lines when the device did not finish.
  return {{"Data", text}};
}

}  // namespace ecopy

void AppendEcopyPages(std::vector<TPageSpec>& pages) {
  // The pages are appended in this order after whatever the vector already holds.
  pages.push_back(PeriodicReport());
  pages.push_back(ElectronicCopy());
  pages.push_back(ReadJpk());
  pages.push_back(ElectronicCopyPrintouts());
  pages.push_back(ProtectedMemoryPrintouts());
  pages.push_back(ProtectedMemoryDocumentReport());
}

}  // namespace kestra::frames
