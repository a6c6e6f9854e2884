// Copyright (c) 2026 Kestra workbench developers.
// The fiscal memory readout without a window: commands, record layouts, the loop.
#include "frames/fiscal_records.h"

#include <fmt/format.h>

#include <charconv>
#include <limits>
#include <string_view>

#include "controller/command_builders_fiscal.h"
#include "controller/kx400.h"
#include "frames/answer_checks.h"
#include "frames/page_runner.h"
#include "protocol/charset_column.h"
#include "protocol/code_page.h"
#include "protocol/notation.h"
#include "protocol/text.h"

namespace kestra::frames::fiscal {

// The order matters: the selected index becomes TReadoutChoice::version, which indexes kCodes and
// is compared with the TVersion values.
const std::vector<std::string> kVersionItems = {"Podstawowa",
                                                "Rozszerzona",
                                                "Dla urządzeń z kopią elektroniczną - 53",
                                                "Dla urządzeń z kopią elektroniczną - 54",
                                                "Dla urządzeń z kopią elektroniczną - 55",
                                                "Dla urządzeń z kopią elektroniczną - 56",
                                                "Macedońska"};
// Index 0 starts by date and time, index 1 by record number. ChoiceFromValues treats any RangeType
// value other than "0" as a start by number.
const std::vector<std::string> kRangeItems = {"Od daty i godziny", "Od numeru"};

namespace {

// The start code of each version: from a time, from a number.
struct TVersionCodes {
  int fromTime;
  int fromNumber;
};
// There is one row per kVersionItems entry, in the same order, and StartCommand indexes it by
// version. The last row repeats the row of kECopy54.
constexpr TVersionCodes kCodes[] = {{25, 26}, {52, 62}, {53, 63}, {54, 64},
                                    {55, 65}, {56, 66}, {54, 64}};

// The line a readout shows for the raw records' own kind.
constexpr const char* kReadoutTitle = "Odczyt pamięci fiskalnej";

// A missing value reads as an empty string. The callers then reject it or treat it as a default.
std::string ValueOf(const TValues& v, const char* name) {
  const auto it = v.find(name);
  return it == v.end() ? std::string() : it->second;
}

// The whole text must parse. "12" gives 12 and "-3" gives -3, while "12a", "" and a value outside
// int give nullopt, because from_chars reports the leftover or the range error.
std::optional<int> WholeNumber(std::string_view text) {
  int n = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return n;
}

// A bad field quoted in a message: in notation, and not the whole answer.
std::string Quoted(const ByteString& text) {
  // A 50-byte field is shown as its first 40 bytes in notation followed by "...", so a long answer
  // cannot flood the message.
  constexpr std::size_t kShown = 40;
  std::string shown = protocol::ToNotation(text.substr(0, kShown), protocol::NotationTable::Short);
  if (text.size() > kShown) {
    shown += "...";
  }
  return "\"" + shown + "\"";
}

// Blanks are trimmed first, so " 10 " gives 10. Any other text throws EFiscalRecord, naming the
// field with `what` and quoting the bad bytes.
int NumberField(const ByteString& text, const char* what) {
  const auto n = WholeNumber(protocol::TrimBlanks(text));
  if (!n) {
    throw EFiscalRecord(
        fmt::format("Nieprawidłowy {} w odpowiedzi drukarki: {}.", what, Quoted(text)));
  }
  return *n;
}

// These are the seven rate letters used by PerRate at indices 0 to 6. The terminating zero is
// never read.
constexpr char kRateLetters[] = "ABCDEFG";

// The fields of one record, taken in order, and the lines they make.
class TRecordText {
 public:
  // Fields are consumed front to back, so the order of calls must follow the record's layout
  // exactly. lines_ refers to the caller's vector, which in Decode is the record being built, and
  // it must outlive this object.
  TRecordText(ByteString fields, std::vector<std::string>& lines)
      : fields_(std::move(fields)), lines_(lines) {}

  std::string Take(char separator) { return fields_.Take(separator); }
  // Fields that have no caption are still consumed, which keeps the later fields in place.
  void Skip(char separator, int count = 1) {
    for (int i = 0; i < count; ++i) {
      fields_.Take(separator);
    }
  }
  void Line(std::string text) { lines_.push_back(std::move(text)); }
  // "<label>: <field>", shown only when `shown`; the field is taken either way.
  void Labelled(char separator, const char* label, bool shown = true) {
    const std::string value = Take(separator);
    if (shown) {
      Line(fmt::format("{}: {}", label, value));
    }
  }
  // Seven fields, one per rate letter: `format` holds "%s" twice (letter, value).
  void PerRate(char separator, const char* format, bool shown = true) {
    // Exactly seven fields are always consumed, even when `shown` is false, so the fields after
    // the rates stay aligned.
    for (int i = 0; i < 7; ++i) {
      const std::string value = Take(separator);
      if (shown) {
        Line(Fill(format, {std::string(1, kRateLetters[i]), value}));
      }
    }
  }
  // `count` fields filling the "%s" of `format` in order.
  void Group(char separator, int count, const char* format, bool shown = true) {
    std::vector<std::string> values;
    for (int i = 0; i < count; ++i) {
      values.push_back(Take(separator));
    }
    if (shown) {
      Line(Fill(format, values));
    }
  }

 private:
  // Each "%s" takes the next value. Fill("%s-%s", {"1"}) gives "1-", because a missing value gives
  // nothing and extra values are ignored.
  static std::string Fill(std::string_view format, const std::vector<std::string>& values) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
      // A '%' that is not followed by 's', including a trailing one, is copied unchanged.
      if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
        out += next < values.size() ? values[next] : std::string();
        ++next;
        ++i;
      } else {
        out += format[i];
      }
    }
    return out;
  }

  // The remaining fields of the record after the "#X" mark, already converted to UTF-8.
  protocol::FieldTokenizer fields_;
  std::vector<std::string>& lines_;
};

// Returns nullptr for a type that has no layout. Decode then produces no lines for that record and
// does not end the readout.
const char* TypeTitle(int type) {
  switch (type) {
    case 10:
      return "Dane raportu dobowego";
    case 11:
      return "Dane zmiany stawek VAT";
    case 12:
      return "Dane zerowania pamięci RAM";
    case 13:
      return "Dane rozpoczęcia sprzedaży po zerowaniu pamięci RAM";
    case 15:
      return "Dane interwencji serwisowej";
    case 20:
      return "Dane rekordu raportu dobowego z dodatkowymi danymi dla faktur VAT";
    case 21:
      return "Dane rekordu zmiany stawek VAT dla faktur VAT";
    case 22:
      return "Dane rekordu zerowania pamięci RAM dla urządzeń drukujących faktury VAT";
    case 25:
      return "Koniec rekordów w pamięci fiskalnej";
    case 30:
      return "Dane rekordu ustawienia zmiany waluty";
    case 31:
      return "Dane rekordu zmiany waluty";
    case 32:
      return "Dane rozszerzonego rekordu raportu dobowego (format dla kopii elektronicznej i "
             "faktur VAT)";
    case 33:
      return "Dane rekordu zamknięcia karty kopii elektronicznej";
    case 34:
      return "Dane uniwersalnego rekordu raportu dobowego (format dla kopii elektronicznej i "
             "faktur VAT)";
    case 35:
      return "Dane rekordu zamknięcia karty kopii elektronicznej (HALVERN)";
    case 36:
      return "Dane rekordu zerowania pamięci RAM (wersja rozszerzona)";
    case 37:
      return "Dane uniwersalnego rekordu raportu dobowego (format dla kopii elektronicznej i "
             "faktur VAT - wersja rozszerzona)";
    case 38:
      return "Dane rekordu zamknięcia karty kopii elektronicznej (HALVERN ZARVICe WW)";
    case 39:
      return "Dane rekordu raportu dobowego (kopia elektroniczna, faktura VAT, funkcje apteczne, "
             "funkcje bileterki)";
    default:
      return nullptr;
  }
}

// The kind indexes this table. A nullptr slot and a kind outside the table both give nullptr,
// which Decode shows as an unknown Id.
const char* RawKindText(int kind) {
  static const char* const kTexts[] = {
      "Koniec odczytu",
      "Raport dobowy",
      "Zerowanie RAM",
      "Zerowanie bazy towarów",
      "Stawki VAT",
      nullptr,
      nullptr,
      "Reset",
      nullptr,
      nullptr,
      nullptr,
      "Ustawienie zmiany waluty",
      "Zmiana waluty",
      "Otwarcie nośnika kopii elektronicznej",
      "Zamknięcie nośnika kopii elektronicznej",
      "Inne zdarzenie dotyczące nośnika kopii elektronicznej",
      "Dane producenta",
      "Fiskalizacja",
      "Zakończenie trybu fiskalnego",
      "Dane aplikacji",
      "Paragon",
      "Anulowanie paragonu",
      "Faktura",
      "Anulowanie faktury",
      "Tablica stawek zniżek",
      "Tablica grup zniżek",
      "Rozliczenie zniżek",
      "Zmiana daty/czasu",
      "Adres serwera repozytorium",
      "Interwencja serwisowa",
      "Zmiana pamięci chronionej",
      "Adres serwera aktualizacji aplikacji",
      "Klucz",
      "Błąd pamięci chronionej",
      "Awaria zasilania",
      "Blokada sprzedaży",
      "Błąd aktualizacji aplikacji",
      "Błąd licznika wydruków",
      "Dane aplikacji pamięci fiskalnej",
      "Zmiana aplikacji",
      "Przegląd serwisowy",
  };
  // The bound comes from the table itself, so an entry added to the table is found without any
  // other change.
  constexpr int kCount = static_cast<int>(std::size(kTexts));
  return kind >= 0 && kind < kCount ? kTexts[kind] : nullptr;
}

// An unlisted code is shown as it stands, so "7" gives "7".
std::string ServiceReason(const std::string& code) {
  if (code == "2")
    return "Blokada stawek PTU";
  if (code == "3")
    return "Zmiana precyzji kwot";
  if (code == "4")
    return "Zmiana czasu";
  if (code == "5")
    return "Zamknięcie trybu fiskalnego";
  if (code == "6")
    return "Zmiana pamięci fiskalnej";
  if (code == "255")
    return "Zerowanie";
  return code;
}

// An unlisted code gives nullptr, and the caller then writes no line for it.
const char* ResetKind(const std::string& code) {
  if (code == "135")
    return "Zerowanie pamięci RAM";
  if (code == "152")
    return "Zerowanie bazy danych";
  if (code == "26367")
    return "Zerowanie pamięci podręcznej";
  if (code == "65535")
    return "Zerowanie wszystkich danych";
  return nullptr;
}

// The electronic copy card's number and closing time (33), its label and
// digest (35), the ranges of printouts and reports it holds (38).
void CardRecord(TRecordText& r, int type) {
  // The first three ';' fields are consumed but not shown.
  r.Skip(';', 3);
  r.Labelled('/', "Numer karty");
  r.Group('/', 5, "Data i czas: %s-%s-%s %s:%s");
  // A type 33 record ends after the card number and the closing time. Type 35 adds the label and
  // the digest. Type 38 goes on to the ranges.
  if (type == 33) {
    return;
  }
  r.Labelled('\r', "Etykieta karty");
  r.Labelled('\r', "Skrót kryptograficzny");
  if (type == 35) {
    return;
  }
  r.Group('/', 6, "Data i czas pierwszego wydruku: %s-%s-%s %s:%s:%s");
  r.Group('/', 6, "Data i czas ostatniego wydruku: %s-%s-%s %s:%s:%s");
  r.Labelled('/', "Numer pierwszego wydruku");
  r.Labelled('/', "Numer ostatniego wydruku");
  r.Group('/', 6, "Data i czas pierwszego raportu dobowego: %s-%s-%s %s:%s:%s");
  r.Group('/', 6, "Data i czas ostatniego raportu dobowego: %s-%s-%s %s:%s:%s");
  r.Labelled('/', "Numer pierwszego raportu dobowego");
  r.Labelled('/', "Numer ostatniego raportu dobowego");
}

// The daily report records of the electronic copy formats: 32, 34, 37, 39.
void UniversalDailyRecord(TRecordText& r, int type, bool pharmacy, bool ticket) {
  const bool universal = type != 32;  // 34, 37, 39 carry the pharmacy fields
  const bool ticketPrinter = type == 39;
  // Every call consumes exactly one field or group, so the types differ only in the extra fields
  // below.
  r.Labelled(';', "Ilość paragonów");
  r.Labelled(';', "Ilość anulowanych paragonów");
  r.Labelled(';', "Ilość zmian w bazie towarowej");
  r.Labelled(';', "Numer raportu dobowego");
  r.Labelled('/', "Sumaryczna wartość sprzedaży");
  r.Labelled('/', "Sumaryczna wartość podatku");
  r.Labelled(';', "Ilość wydruków");
  r.Labelled(';', "Ilość zerowań pamięci RAM");
  r.Labelled(';', "Numer ostatniego paragonu");
  r.Labelled(';', "Numer ostatniego wydruku");
  // For types 34, 37 and 39 the pharmacy fields are always present and consumed, but they are
  // shown only when the header's pharmacy flag is set.
  if (universal) {
    r.Labelled(';', "Ilość wycen", pharmacy);
  }
  r.Labelled('/', "Wartość anulowanych paragonów");
  if (universal) {
    r.Labelled('/', "Opłata", pharmacy);
  }
  r.PerRate('/', "Wartość sprzedaży na paragony w stawce %s: %s");
  // Type 39 has the same number of fields here as the other types; only the captions change.
  if (ticketPrinter) {
    r.PerRate('/', "Wartość podatku ze sprzedaży narastająco w stawce %s: %s");
    r.Labelled('/', "Sumaryczna wartość podatku ze sprzedaży narastająco");
    r.Labelled('/', "Sumaryczna wartość sprzedaży narastająco");
  } else {
    r.PerRate('/', "Wartość podatku ze sprzedaży na paragony narastająco w stawce %s: %s");
    r.Labelled('/', "Sumaryczna wartość podatku ze sprzedaży na paragony narastająco");
    r.Labelled('/', "Sumaryczna wartość sprzedaży na paragony narastająco");
  }
  r.PerRate('/', "Wartość sprzedaży na faktury w stawce %s: %s");
  r.PerRate('/', "Wartość podatku ze sprzedaży na faktury narastająco w stawce %s: %s");
  r.Labelled('/', "Sumaryczna wartość podatku ze sprzedaży na faktury narastająco");
  r.Labelled('/', "Sumaryczna wartość sprzedaży na faktury narastająco");
  r.Labelled(';', "Ilość faktur");
  r.Labelled(';', "Numer ostatniej faktury");
  r.Labelled('/', "Sumaryczna wartość sprzedaży na faktury");
  r.Labelled('/', "Sumaryczna wartość podatku ze sprzedaży na faktury");
  r.PerRate('/', "Wartość stawki %s: %s");
  r.Labelled('\r', "Nazwa waluty");
  if (universal) {
    r.Labelled(';', "Ilość anulowanych wycen", pharmacy);
  }
  r.Labelled('\r', "Skrót kryptograficzny");
  // The start and end times of sale are present only in types 37 and 39, and they are separated by
  // ';'.
  if (type == 37 || type == 39) {
    r.Group(';', 6, "Data i czas rozpoczęcia sprzedaży: %s-%s-%s %s:%s:%s");
    r.Group(';', 6, "Data i czas zakończenia sprzedaży: %s-%s-%s %s:%s:%s");
  }
  // The ticket fields exist only in type 39 and are listed only when the header's ticket flag is
  // set.
  if (ticketPrinter) {
    r.Labelled('/', "Ilość biletów normalnych", ticket);
    r.Labelled('/', "Ilość biletów ulgowych z dopłatami", ticket);
    r.Labelled('/', "Ilość biletów ulgowych bez dopłat", ticket);
    r.Labelled('/', "Ilość biletów zagranicznych", ticket);
    r.Labelled('/', "Sprzedaż niepodlegająca PTU", ticket);
  }
}

// The fields after the header of record types 10 to 39.
void RecordFields(TRecordText& r, int type, bool pharmacy, bool ticket) {
  // This is called after Decode has taken the six date and time fields of the header. Each case
  // must consume its fields in the printer's order.
  switch (type) {
    case 10:
      r.Labelled(';', "Ilość paragonów");
      r.Labelled(';', "Ilość anulowanych paragonów");
      r.Labelled(';', "Ilość zmian w bazie towarowej");
      r.Labelled('/', "Wartość anulowanych paragonów");
      r.PerRate('/', "Wartość sprzedaży w stawce %s: %s");
      break;
    case 11:
    case 21:
      // Three ';' fields and one '/' field come before the rates and are consumed but not shown.
      r.Skip(';', 3);
      r.Skip('/');
      r.PerRate('/', "Wartość stawki %s: %s");
      break;
    case 12:
    case 22:
      r.Labelled(';', "Przyczyna zerowania");
      r.Labelled(';', "Numer zerowania");
      break;
    case 15: {
      r.Group('/', 5, "Data i czas: %s-%s-%s %s:%s");
      // The reason code is consumed here and shown with its description, or as the raw code when
      // it is unknown.
      r.Line("Przyczyna: " + ServiceReason(r.Take(';')));
      r.Labelled(';', "Atrybuty");
      break;
    }
    case 20:
      r.Labelled(';', "Ilość paragonów");
      r.Labelled(';', "Ilość anulowanych paragonów");
      r.Labelled(';', "Ilość zmian w bazie towarowej");
      r.Labelled(';', "Numer raportu dobowego");
      r.Labelled('/', "Wartość sprzedaży");
      r.Labelled('/', "Wartość podatku");
      r.Labelled(';', "Ilość wydruków");
      r.Labelled(';', "Flaga zerowania");
      r.Labelled(';', "Numer ostatniego paragonu");
      r.Labelled(';', "Numer ostatniego wydruku");
      // Only a pharmacy printer's record has this field at all.
      if (pharmacy) {
        r.Labelled(';', "Ilość wycen");
      }
      r.Labelled('/', "Wartość anulowanych paragonów");
      r.PerRate('/', "Wartość sprzedaży na paragony w stawce %s: %s");
      r.PerRate('/', "Wartość sprzedaży na faktury w stawce %s: %s");
      r.Labelled('/', "Ilość faktur");
      break;
    case 30:
    case 31:
      r.Skip(';', 3);
      r.Labelled('\r', "Nazwa waluty");
      r.Group('/', 5, "Data i czas: %s-%s-%s %s:%s");
      r.Labelled('/', "Kurs wymiany");
      break;
    case 32:
    case 34:
    case 37:
    case 39:
      UniversalDailyRecord(r, type, pharmacy, ticket);
      break;
    case 33:
    case 35:
    case 38:
      CardRecord(r, type);
      break;
    case 36: {
      r.Labelled(';', "Przyczyna zerowania");
      r.Labelled(';', "Numer zerowania");
      // The reset code field is consumed even when its code is unlisted. In that case only the
      // line is left out.
      if (const char* kind = ResetKind(r.Take(';'))) {
        r.Line(std::string("Rodzaj zerowania: ") + kind);
      }
      // Only "0" gives "Nie". Any other value, an empty one included, gives "Tak".
      r.Line(std::string("Sprzedaż po zerowaniu: ") + (r.Take(';') == "0" ? "Nie" : "Tak"));
      break;
    }
    default:  // 13 has no fields; 25 ends the readout after its header
      break;
  }
}

}  // namespace

// Turns the page's text values into a choice, or throws with a Polish message the page shows.
TReadoutChoice ChoiceFromValues(const TValues& values) {
  TReadoutChoice c;
  const auto version = WholeNumber(protocol::TrimBlanks(ValueOf(values, "Version")));
  // A version such as "-1", "7" or non-numeric text falls back to kBasic, which keeps the kCodes
  // index in range.
  c.version = version && *version >= 0 && *version < static_cast<int>(kVersionItems.size())
                  ? *version
                  : kBasic;
  // Only exactly "1" selects hexadecimal output.
  c.hexadecimal = ValueOf(values, "HexadecimalFormat") == "1";
  // A missing or empty RangeType is not "0", so it selects a start by number.
  c.fromNumber = ValueOf(values, "RangeType") != "0";
  if (c.fromNumber) {
    // The number goes into the command as typed: anything but digits would
    // make it another command.
    const std::string number(protocol::TrimBlanks(ValueOf(values, "FromNumber")));
    // Nine digits at most, so 999999999 is the highest value. Leading zeros such as "007" are
    // accepted and kept as typed.
    if (number.empty() || number.size() > 9 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
      throw protocol::EKestraError(
          "Numer rekordu, od którego zaczyna się odczyt, musi być liczbą całkowitą od 0 do "
          "999999999.");
    }
    c.number = number;
  } else {
    // Both an unparsable text and a parsed but impossible time are rejected, so `from` always
    // holds a valid time.
    const auto t = ParseDateTimeValue(ValueOf(values, "FromDateAndTime"));
    if (!t || !IsValidDateTime(*t)) {
      throw protocol::EKestraError("Podaj datę i czas początku odczytu (RRRR-MM-DD GG:MM:SS).");
    }
    c.from = {t->year, t->month, t->day, t->hour, t->minute, t->second};
  }
  return c;
}

controller::TCommand StartCommand(const TReadoutChoice& choice) {
  // The version must be 0 to 6, as ChoiceFromValues ensures, because kCodes has seven rows.
  const TVersionCodes codes = kCodes[choice.version];
  return choice.fromNumber ? controller::FiscalMemoryReadFromNumber(codes.fromNumber, choice.number)
                           : controller::FiscalMemoryReadFromTime(codes.fromTime, choice.from);
}

controller::TCommand ReadingCommand(const TReadoutChoice& choice) {
  // The Macedonian version takes precedence over the hexadecimal option. Otherwise hexadecimal
  // output takes precedence over the extended version.
  if (choice.version == kMacedonian) {
    return controller::FiscalMemoryNextRecord(28);
  }
  if (choice.hexadecimal) {
    return controller::FiscalMemoryNextRecord(40);
  }
  return controller::FiscalMemoryNextRecord(choice.version == kExtended ? 37 : 27);
}

// Decodes one answer into its lines and its end flag, and moves the counter the next header shows.
TRecordDecoder::TRecord TRecordDecoder::Decode(const ByteString& answer) {
  if (!IsFramed(answer)) {
    CheckedAnswer(answer);  // raises the frame error with the packet in notation
  }
  const ByteString text = StripFrame(answer);
  // The header fields come before "#X". Without the mark, the whole text is the header and the
  // record has no fields.
  const std::size_t mark = text.find("#X");
  protocol::FieldTokenizer head(text.substr(0, mark));
  // Only the fields are converted, from the printer's character set through Windows-1250 to UTF-8.
  // The header is read as received.
  const ByteString fields = mark == ByteString::npos
                                ? ByteString()
                                : protocol::Windows1250ToUtf8(protocol::ConvertCharset(
                                      text.substr(mark + 2), protocol::ColumnOf(printerSet_),
                                      protocol::CharsetColumn::Windows1250));
  const int type = NumberField(head.Take(';'), "rodzaj rekordu pamięci fiskalnej");
  // Each flag is set only by exactly "1". A missing field reads as not set.
  const bool pharmacy = head.Take(';') == "1";
  const bool ticket = head.Take(';') == "1";

  TRecord record;
  TRecordText r(fields, record.lines);
  // A raw record carries its own number, which replaces the counter, so later headers continue
  // from that number.
  if (type == 40) {
    counter_ = NumberField(r.Take('/'), "numer rekordu pamięci fiskalnej");
    r.Line(fmt::format("--- Rekord nr {} ---", counter_));
    r.Line(fmt::format("Rodzaj rekordu: {}", kReadoutTitle));
    const int kind = NumberField(r.Take('/'), "rodzaj rekordu pamięci fiskalnej");
    const char* kindText = RawKindText(kind);
    r.Line(kindText ? fmt::format("Rodzaj rekordu: {}", kindText)
                    : fmt::format("Rodzaj rekordu: Nieznany typ rekordu (Id = {})", kind));
    r.Labelled('/', "Całkowity rozmiar danych");
    r.Labelled('\r', "Dane");
    // Only raw kind 0 ends the readout.
    record.ends = kind == 0;
  } else if (const char* title = TypeTitle(type)) {
    r.Line(fmt::format("--- Rekord nr {} ---", counter_));
    r.Line(fmt::format("Rodzaj rekordu: {}", title));
    r.Group(';', 6, "Data i czas zapisu: %s-%s-%s %s:%s:%s");
    RecordFields(r, type, pharmacy, ticket);
    // Among the typed records, only type 25 ends the readout.
    record.ends = type == 25;
  }
  // A raw record may bring the largest number there is.
  if (!record.ends && counter_ < std::numeric_limits<int>::max()) {
    ++counter_;
  }
  return record;
}

int RunReadout(TPageRunner& runner, controller::TKX400& kx, const TReadoutChoice& choice,
               const TRecordSink& onRecord) {
  // The port is required before any input is dropped or any command is sent.
  kx.RequirePort();
  runner.PrepareQueries();
  const controller::TCommand start = StartCommand(choice);
  // The printer answers nothing to the start command, so no answer is read for it before the loop.
  runner.SendQuery(start.body, start.flags, controller::TChannel::Main);
  const controller::TCommand next = ReadingCommand(choice);
  TRecordDecoder decoder(kx.CharacterSet());
  // `read` counts the reading commands answered, so the first record reports 1.
  for (int read = 1; read <= kMaxRecords; ++read) {
    runner.SendQuery(next.body, next.flags, controller::TChannel::Main);
    const TRecordDecoder::TRecord record =
        decoder.Decode(runner.ReadAnswer(controller::TChannel::Main));
    // An empty sink is allowed, and then the records are only decoded.
    if (onRecord) {
      onRecord(record.lines, read);
    }
    // The returned count includes the end record itself.
    if (record.ends) {
      return read;
    }
  }
  // This is reached only after kMaxRecords answers, none of which was an end record.
  throw EFiscalReadoutTooLong(
      fmt::format("Drukarka nie zakończyła odczytu pamięci fiskalnej po {} rekordach; odczyt "
                  "przerwano.",
                  kMaxRecords));
}

}  // namespace kestra::frames::fiscal
