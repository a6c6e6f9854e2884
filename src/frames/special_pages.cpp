// Copyright (c) 2026 Kestra workbench developers.
// The specialised families' pages: pharmacy, tickets, VRAD, Kosowo, SDF-3, tunnelling
// and the second port. This file: what the families share, and the ticket printer's pages.
#include <fmt/format.h>

#include <chrono>
#include <ctime>

#include "controller/kx400.h"
#include "frames/page_families.h"
#include "frames/page_runner.h"
#include "frames/special_answers.h"
#include "frames/special_pages.h"
#include "protocol/charset.h"
#include "protocol/code_page.h"
#include "protocol/errors.h"
#include "protocol/text.h"

namespace kestra::frames {

namespace special {

std::string Cp1250(const TValues& v, const std::string& name) {
  // Converts the field's UTF-8 value to Windows-1250 bytes.
  return protocol::Utf8ToWindows1250(Value(v, name));
}

std::string PrinterText(const std::string& bytes, protocol::CharacterSet set) {
  // Bytes in the printer's character set are converted to Windows-1250 and then to UTF-8. The set
  // is clamped to the four columns, so a value below 0 reads as Windows-1250 and one above 3 as
  // CP852.
  static constexpr protocol::CharsetColumn kColumns[] = {
      protocol::CharsetColumn::Windows1250, protocol::CharsetColumn::Iso88592,
      protocol::CharsetColumn::Mazovia, protocol::CharsetColumn::Cp852};
  const int i = std::clamp(static_cast<int>(set), 0, 3);
  return protocol::Windows1250ToUtf8(
      protocol::ConvertCharset(bytes, kColumns[i], protocol::CharsetColumn::Windows1250));
}

controller::TSpecialDate DateOf(const TValues& v, const std::string& name) {
  // A date left empty is now, as the page's selector starts.
  if (protocol::TrimBlanks(Value(v, name)).empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Uses the local time to the minute; seconds are dropped.
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
  }
  // A non-empty value must parse and be a valid date. Otherwise an error naming the field stops
  // the build before any packet is made.
  const auto t = ParseDateTimeValue(Value(v, name));
  if (!t || !IsValidDateTime(*t)) {
    throw protocol::EKestraError("Nieprawidłowa data w polu \"" + name + "\".");
  }
  return {t->year, t->month, t->day, t->hour, t->minute};
}

int RequiredNumber(const TValues& v, const std::string& name, int low, const std::string& message) {
  // Number is given low - 1, one below the accepted range, and any result below `low` raises
  // `message`; with `low` 1, a value of 0 fails.
  const int n = Number(v, name, low - 1);
  if (n < low) {
    throw protocol::EKestraError(message);
  }
  return n;
}

const std::vector<TGridFileKind>& GridFileKinds() {
  // Holds three kinds, for pages 128, 129 and 100. Each pairs the page with its grid name, a file
  // extension, a file-dialog filter, the save and open prompts, and the two failure messages. The
  // list is built once and returned by reference.
  static const std::vector<TGridFileKind> kinds = {
      {128, "Concessions", "ulgi", "Pliki danych ulg (*.ulgi)|*.ulgi|Wszystkie pliki (*.*)|*.*",
       "Do jakiego pliku zapisać dane ulg?", "Z jakiego pliku odczytać dane ulg?",
       "Zapis danych ulg nie powiódł się...", "Odczyt danych ulg nie powiódł się..."},
      {129, "ConcessionGroups", "gulg",
       "Pliki danych grup ulg (*.gulg)|*.gulg|Wszystkie pliki (*.*)|*.*",
       "Do jakiego pliku zapisać dane grup ulg?", "Z jakiego pliku odczytać dane grup ulg?",
       "Zapis danych grup ulg nie powiódł się...", "Odczyt danych grup ulg nie powiódł się..."},
      {100, "Articles", "plu", "Pliki bazy towarów (*.plu)|*.plu|Wszystkie pliki (*.*)|*.*",
       "Do jakiego pliku zapisać bazę towarów?", "Z jakiego pliku odczytać bazę towarów?",
       "Zapis bazy towarów nie powiódł się...", "Odczyt bazy towarów nie powiódł się..."},
  };
  return kinds;
}

namespace {

using controller::TDocumentOptions;

bool IsDigits(const std::string& text) {
  // Returns true only for a non-empty run of ASCII digits: "12" passes, while "", "+1", "-1" and
  // "1.5" do not.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// --- Concessions (128) and their groups (129) ------------------------------------------------

std::vector<controller::TConcession> ConcessionRows(const TValues& v) {
  std::vector<controller::TConcession> rows;
  const TGrid grid = GridValue(v, "Concessions");
  // Rows with a blank index are skipped, so gaps in the table are allowed. A filled row needs a
  // digit-only index and group, and error messages count rows from 1. Column 3 holds "1" for an
  // amount, and the name is converted to Windows-1250.
  for (std::size_t r = 0; r < grid.size(); ++r) {
    const auto& row = grid[r];
    const std::string index(protocol::TrimBlanks(row[0]));
    if (index.empty()) {
      continue;
    }
    const std::string group(protocol::TrimBlanks(row[1]));
    if (!IsDigits(index) || !IsDigits(group)) {
      throw protocol::EKestraError(
          fmt::format("Wiersz {}: indeks i grupa ulgi muszą być liczbami bez znaku.", r + 1));
    }
    rows.push_back({index, group, std::string(protocol::TrimBlanks(row[2])), row[3] == "1",
                    protocol::Utf8ToWindows1250(row[4])});
  }
  return rows;
}

}  // namespace

TValues ReadConcessions(TPageRunner& runner, protocol::CharacterSet set) {
  // The index list is asked for first, then each index gets its own query, so reading N
  // concessions takes N + 1 exchanges. Any answer that lacks its mnemonic or fails to decode stops
  // the whole read.
  const ByteString first =
      CheckedAnswer(device::Exchange(runner, controller::ConcessionIndexesQuery()));
  const auto text = AnswerText(first, "110#X");
  const auto indexes = text ? DecodeConcessionIndexes(*text) : std::nullopt;
  if (!indexes) {
    throw protocol::EKestraError("Odebrano niepoprawne dane");
  }
  // If the printer has more concessions than kConcessionRows, the read stops before any record is
  // asked for.
  if (indexes->size() > static_cast<std::size_t>(kConcessionRows)) {
    throw protocol::EKestraError(
        fmt::format("Drukarka ma {} ulg, a tabela mieści {}.", indexes->size(), kConcessionRows));
  }
  // The grid is emptied before the rows come, and filled from its first row on.
  TValues out = {{"Concessions", ""}};
  // Grid rows are numbered from 1 here. Each concession fills columns 0 to 4 of its row, and its
  // name is turned from the printer's character set into UTF-8.
  int row = 1;
  for (const std::string& index : *indexes) {
    const ByteString answer =
        CheckedAnswer(device::Exchange(runner, controller::ConcessionQuery(index)));
    const auto record = AnswerText(answer, "112#X");
    const auto c = record ? DecodeConcession(*record) : std::nullopt;
    if (!c) {
      throw protocol::EKestraError("Odebrano niepoprawne dane");
    }
    out[GridKey("Concessions", row, 0)] = c->index;
    out[GridKey("Concessions", row, 1)] = c->group;
    out[GridKey("Concessions", row, 2)] = c->value;
    out[GridKey("Concessions", row, 3)] = c->amount ? "1" : "";
    out[GridKey("Concessions", row, 4)] = PrinterText(c->name, set);
    ++row;
  }
  return out;
}

namespace {

TPageSpec Concessions() {
  TPageSpec p =
      DeclarePage(128, "TS128Ulgi", "TConcessionsFrame", "Programowanie i odczyt ulg", pmTicket);
  // `build` programs every non-blank row and `query` holds the index-list command. `read` performs
  // the full exchange, decoding names with the character set from the printer's options.
  p.kind = TPageKind::SendOrRead;
  p.checkStatus = true;
  p.inputs = {TInputSpec::Grid("Concessions", "Ulgi", kConcessionColumns, kConcessionRows)};
  p.build = [](const TValues& v, const TDocumentOptions& o) {
    TPackets out;
    for (const auto& c : controller::ProgramConcessions(o, ConcessionRows(v))) {
      out.push_back(c.body);
    }
    return out;
  };
  p.query = [](const TValues&, const TDocumentOptions&) -> TPackets {
    return {controller::ConcessionIndexesQuery().body};
  };
  p.read = [](TPageRunner& runner, controller::TKX400& kx, const TValues&) {
    return ReadConcessions(runner, kx.Options().characterSet);
  };
  return p;
}

TPageSpec ConcessionGroups() {
  TPageSpec p = DeclarePage(129, "TS129GrupyUlg", "TConcessionGroupsFrame",
                            "Programowanie i odczyt grup ulg", pmTicket);
  p.kind = TPageKind::SendOrRead;
  p.checkStatus = true;
  p.inputs = {TInputSpec::Grid("ConcessionGroups", "Grupy ulg", kGroupColumns, kConcessionRows)};
  p.build = [](const TValues& v, const TDocumentOptions& o) {
    std::vector<controller::TConcessionGroup> rows;
    const TGrid grid = GridValue(v, "ConcessionGroups");
    for (std::size_t r = 0; r < grid.size(); ++r) {
      // A blank group number skips the row. A filled one must be digits only, and the error counts
      // rows from 1.
      const std::string group(protocol::TrimBlanks(grid[r][0]));
      if (group.empty()) {
        continue;
      }
      if (!IsDigits(group)) {
        throw protocol::EKestraError(
            fmt::format("Wiersz {}: numer grupy ulg musi być liczbą bez znaku.", r + 1));
      }
      rows.push_back({group, protocol::Utf8ToWindows1250(grid[r][1])});
    }
    TPackets out;
    for (const auto& c : controller::ProgramConcessionGroups(o, rows)) {
      out.push_back(c.body);
    }
    return out;
  };
  p.query = [](const TValues&, const TDocumentOptions&) -> TPackets {
    return {controller::ConcessionGroupsQuery().body};
  };
  p.parse = [](const ByteString& body, int) -> TValues {
    const auto text = AnswerText(body, "111#X");
    const auto groups = text ? DecodeConcessionGroups(*text) : std::nullopt;
    if (!groups) {
      throw protocol::EKestraError("Odebrano niepoprawne dane");
    }
    // One answer holds every group, so a single parse clears the grid key and fills rows from 1.
    TValues out = {{"ConcessionGroups", ""}};
    for (std::size_t i = 0; i < groups->size(); ++i) {
      const int row = static_cast<int>(i) + 1;
      out[GridKey("ConcessionGroups", row, 0)] = (*groups)[i].group;
      out[GridKey("ConcessionGroups", row, 1)] = PrinterText((*groups)[i].name);
    }
    return out;
  };
  return p;
}

// --- Ticket line (130) and the item around it (131, 132) ---------------------------------------

std::string Tomorrow() {
  using namespace std::chrono;
  // system_clock counts UTC, so the result is midnight of the day after the current UTC date.
  const auto now = floor<days>(system_clock::now());
  const year_month_day d{now + days(1)};
  return fmt::format("{:04}-{:02}-{:02} 00:00:00", static_cast<int>(d.year()),
                     static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
}

TPageSpec TicketLinePage() {
  TPageSpec p = DeclarePage(130, "TS130PozycjaBiletowa", "TTicketLineFrame",
                            "Pozycja paragonu biletowego", pmTicket);
  // Each combo's position is its value. TicketLineOf clamps these positions to the lists' sizes;
  // for example, the ten ticket types give 0 to 9.
  p.inputs = {
      Combo("CommandType", "Rozkaz", {"Standardowy", "Rozszerzony @L3", "Rozszerzony @L4"}),
      Combo("TicketType", "Typ biletu",
            {"Zwykły", "Okresowy", "Dobowy", "Tygodniowy", "Weekendowy", "Miesięczny", "Kwartalny",
             "Sieciowy", "Wieloprzejazdowy", "Strefowy"}),
      Combo("TicketKind", "Rodzaj biletu",
            {"Jednoczęściowy (tylko część krajowa)", "Transgraniczny, część krajowa",
             "Transgraniczny, część zagraniczna"}),
      Edit("Name", "Nazwa", "Bilet"),
      Edit("Quantity", "Ilość", "2"),
      Edit("Price", "Cena", "24.30"),
      Edit("Amount", "Wartość", "48.60"),
      Edit("TaxRate", "PTU", "A"),
      Combo("DiscountType", "Rodzaj rabatu",
            {"Brak", "Rabat zł", "Rabat %", "Dopłata zł", "Dopłata %"}),
      Edit("Discount", "Rabat", "0"),
      Check("ChargeCheckBox", "Opłata"),
      Edit("Charge", "Kwota opłaty", "0.00"),
      Edit("ConcessionIndex", "Indeks ulgi", "0"),
      Check("ConcessionRefund", "Refundacja ulgi"),
      Combo("ConcessionType", "Typ ulgi", {"Brak (bilet normalny)", "Ulga %", "Ulga zł"}),
      Edit("ConcessionValue", "Wartość ulgi", "0"),
      Combo("Rounding", "Zaokrąglenie",
            {"Brak zaokrąglenia", "Do 5 groszy", "Do 10 groszy", "Do 20 groszy", "Do 50 groszy",
             "Do 100 groszy", "W dół do 5 groszy", "W dół do 10 groszy"}),
      Edit("ConcessionName", "Nazwa ulgi"),
      Edit("ConcessionGroupName", "Nazwa grupy ulg"),
      Date("ValidFrom", "Ważny od"),
      Date("ValidTo", "Ważny do", Tomorrow()),
      Edit("Passenger", "Pasażer"),
      Edit("FromStop", "Od przystanku"),
      Edit("AwayCourse", "Kurs wyjazdu"),
      Edit("ToStop", "Do przystanku"),
      Edit("ReturnCourse", "Kurs powrotu"),
      Check("StornoFlag", "STORNO"),
      Text("AdditionalInformations", "Dodatkowe informacje"),
  };
  p.build = [](const TValues& v, const TDocumentOptions& o) -> TPackets {
    return {controller::TicketLine(o, TicketLineOf(v)).body};
  };
  return p;
}

}  // namespace

controller::TTicketLine TicketLineOf(const TValues& v) {
  controller::TTicketLine t;
  // Combo positions are clamped to their lists, so an out-of-range value maps to the nearest end;
  // for example, Rounding 9 becomes 7. Free text goes through Cp1250, while amounts and the tax
  // letter go as typed.
  t.command = static_cast<controller::TTicketCommand>(std::clamp(Number(v, "CommandType"), 0, 2));
  t.ticketType = std::clamp(Number(v, "TicketType"), 0, 9);
  t.ticketKind = std::clamp(Number(v, "TicketKind"), 0, 2);
  t.name = Cp1250(v, "Name");
  t.quantity = Value(v, "Quantity");
  t.price = Value(v, "Price");
  t.amount = Value(v, "Amount");
  t.ptu = Value(v, "TaxRate");
  t.discountType = std::clamp(Number(v, "DiscountType"), 0, 4);
  t.discount = Value(v, "Discount");
  t.charged = Ticked(v, "ChargeCheckBox");
  t.charge = Value(v, "Charge");
  t.concessionIndex = Value(v, "ConcessionIndex");
  t.concessionRefund = Ticked(v, "ConcessionRefund");
  t.concessionType = std::clamp(Number(v, "ConcessionType"), 0, 2);
  t.concessionValue = Value(v, "ConcessionValue");
  t.rounding = std::clamp(Number(v, "Rounding"), 0, 7);
  t.concessionName = Cp1250(v, "ConcessionName");
  t.concessionGroupName = Cp1250(v, "ConcessionGroupName");
  // An empty date means now. An unreadable date throws before any packet is built.
  t.validFrom = DateOf(v, "ValidFrom");
  t.validTo = DateOf(v, "ValidTo");
  t.passenger = Cp1250(v, "Passenger");
  t.fromStop = Cp1250(v, "FromStop");
  t.awayCourse = Cp1250(v, "AwayCourse");
  t.toStop = Cp1250(v, "ToStop");
  t.returnCourse = Cp1250(v, "ReturnCourse");
  t.additionalInformation = Cp1250(v, "AdditionalInformations");
  // STORNO is sent only with the extended commands. With the standard command it stays false even
  // when ticked.
  t.storno = t.command != controller::TTicketCommand::Standard && Ticked(v, "StornoFlag");
  return t;
}

namespace {

TPageSpec AdditionalTicketInformation() {
  TPageSpec p =
      DeclarePage(131, "TS131DodatkoweInformacjeBiletowe", "TAdditionalTicketInformationsFrame",
                  "Dodatkowe informacje do paragonu biletowego", pmTicket);
  p.inputs = {Text("Informations", "Dodatkowe informacje")};
  p.build = [](const TValues& v, const TDocumentOptions& o) -> TPackets {
    std::vector<std::string> lines;
    // Each memo line is converted on its own, and all the lines go in one packet.
    for (const auto& l : MemoLines(Value(v, "Informations"))) {
      lines.push_back(protocol::Utf8ToWindows1250(l));
    }
    return {controller::TicketAdditionalInformation(o, lines).body};
  };
  return p;
}

TPageSpec TicketItemClosure() {
  TPageSpec p = DeclarePage(132, "TS132ZamkniecieBiletu", "TTicketItemClosureFrame",
                            "Zamknięcie pozycji biletowej", pmTicket);
  p.build = [](const TValues&, const TDocumentOptions&) -> TPackets {
    // The closure takes no input, so the page always sends the same command.
    return {controller::TicketItemClosure().body};
  };
  return p;
}

TPageSpec TicketReports() {
  TPageSpec p =
      DeclarePage(133, "TS133RaportyBiletowe", "TTicketReprtsFrame", "Raporty biletowe", pmTicket);
  p.inputs = {Date("FromDate", "Od daty"), Date("ToDate", "Do daty"), Edit("Cashier", "Kasjer"),
              Edit("CashDesk", "Numer kasy")};
  p.build = [](const TValues& v, const TDocumentOptions& o) -> TPackets {
    // Both dates default to now when left empty, so an untouched page sends the same instant as
    // both ends.
    return {controller::TicketReport(o, DateOf(v, "FromDate"), DateOf(v, "ToDate"),
                                     Cp1250(v, "Cashier"), Cp1250(v, "CashDesk"))
                .body};
  };
  return p;
}

// --- Concession readouts (134 - 138, 116) ------------------------------------------------------

TPageSpec Query(int number, const char* sheet, const char* className, const char* title,
                std::vector<TInputSpec> inputs, TBuildFunction query, TParseFunction parse) {
  // Builds a query page whose `query` makes the request and whose `parse` turns the single answer
  // into output values.
  TPageSpec p = DeclarePage(number, sheet, className, title, pmTicket);
  p.kind = TPageKind::Query;
  p.inputs = std::move(inputs);
  p.query = std::move(query);
  p.parse = std::move(parse);
  return p;
}

// Because this is [[noreturn]], callers can dereference the decoded optional right after `if (!x)
// BadAnswer();`.
[[noreturn]] void BadAnswer() {
  throw protocol::EKestraError("Odebrano niepoprawne dane");
}

void AppendConcessionReadouts(std::vector<TPageSpec>& pages) {
  pages.push_back(Query(
      134, "TS134IndeksyUlg", "TConcessionsInfoFrame", "Odczyt indeksów zaprogramowanych ulg",
      {Output("Count", "Ilość ulg"), Memo("Indexes", "Indeksy ulg")},
      [](const TValues&, const TDocumentOptions&) -> TPackets {
        return {controller::ConcessionIndexesQuery().body};
      },
      [](const ByteString& body, int) -> TValues {
        const auto text = AnswerText(body, "110#X");
        const auto indexes = text ? DecodeConcessionIndexes(*text) : std::nullopt;
        if (!indexes) {
          BadAnswer();
        }
        // The count shown is the number of indexes decoded, which DecodeConcessionIndexes makes
        // equal to the count the printer sent.
        return {{"Count", std::to_string(indexes->size())}, {"Indexes", JoinLines(*indexes)}};
      }));
  pages.push_back(Query(
      135, "TS135DaneUlgi", "TConcessionInfoFrame", "Odczyt danych ulgi",
      {Edit("ConcessionIndex", "Indeks ulgi", "1"), Output("Group", "Grupa"),
       Output("Value", "Wartość"), Output("AmountKind", "Kwotowa"),
       Output("Sold", "Sprzedane bilety z ulgą"), Output("Granted", "Wartość udzielonych ulg"),
       Output("ConcessionName", "Nazwa")},
      [](const TValues& v, const TDocumentOptions&) -> TPackets {
        // The index is trimmed and must be digits only before the query is built, so nothing is
        // sent for a bad index.
        const std::string index(protocol::TrimBlanks(Value(v, "ConcessionIndex")));
        if (!IsDigits(index)) {
          throw protocol::EKestraError("Indeks ulgi musi być liczbą bez znaku.");
        }
        return {controller::ConcessionQuery(index).body};
      },
      [](const ByteString& body, int) -> TValues {
        const auto text = AnswerText(body, "112#X");
        const auto c = text ? DecodeConcession(*text) : std::nullopt;
        if (!c) {
          BadAnswer();
        }
        // Every field except the index is shown back. The amount flag becomes "tak" or "nie", and
        // the name is converted from the printer's text to UTF-8.
        return {
            {"Group", c->group}, {"Value", c->value},     {"AmountKind", c->amount ? "tak" : "nie"},
            {"Sold", c->sold},   {"Granted", c->granted}, {"ConcessionName", PrinterText(c->name)}};
      }));
  pages.push_back(Query(
      136, "TS136DaneGrupUlg", "TConcessionGroupsInfoFrame",
      "Odczyt danych zaprogramowanych grup ulg", {Memo("Groups", "Grupy ulg")},
      [](const TValues&, const TDocumentOptions&) -> TPackets {
        return {controller::ConcessionGroupsQuery().body};
      },
      [](const ByteString& body, int) -> TValues {
        const auto text = AnswerText(body, "111#X");
        const auto groups = text ? DecodeConcessionGroups(*text) : std::nullopt;
        if (!groups) {
          BadAnswer();
        }
        std::vector<std::string> lines;
        for (const auto& g : *groups) {
          // Each group becomes one memo line in the form "number: name".
          lines.push_back(g.group + ": " + PrinterText(g.name));
        }
        return {{"Groups", JoinLines(lines)}};
      }));
  pages.push_back(Query(
      137, "TS137UlgiRaportuDobowego", "TDailyReportConcessionsInfoFrame",
      "Odczyt wartości ulg dla danego raportu dobowego",
      {Edit("ReportNumber", "Numer raportu dobowego", "1"), Memo("Concessions", "Wartości ulg")},
      [](const TValues& v, const TDocumentOptions&) -> TPackets {
        // Report numbers start at 1, so 0 stops the page before anything is sent.
        const int n = RequiredNumber(v, "ReportNumber", 1,
                                     "Numer raportu dobowego musi być liczbą większą od zera.");
        return {controller::DailyReportConcessionsQuery(std::to_string(n)).body};
      },
      [](const ByteString& body, int) -> TValues {
        const auto text = AnswerText(body, "113#X");
        const auto r = text ? DecodeReportConcessions(*text) : std::nullopt;
        if (!r) {
          BadAnswer();
        }
        return {{"Concessions", JoinLines(ReportConcessionLines(*r))}};
      }));

  TPageSpec range =
      DeclarePage(138, "TS138UlgiZakresuRaportow", "TDailyReportsConcessionsInfoFrame",
                  "Odczyt wartości ulg z zakresu raportów dobowych", pmTicket);
  range.kind = TPageKind::Query;
  range.inputs = {Edit("From", "Od", "1"), Edit("To", "Do", "1"),
                  Memo("Concessions", "Wartości ulg")};
  // The query and the read both check the range the same way: From must be at least 1 and To at
  // least From. From 3 with To 2 fails on To.
  const auto bounds = [](const TValues& v) {
    const int from = RequiredNumber(v, "From", 1, "Zakres raportów: podaj numery od 1.");
    const int to =
        RequiredNumber(v, "To", from, "Zakres raportów: \"Do\" nie może być mniejsze od \"Od\".");
    return std::pair{from, to};
  };
  range.query = [bounds](const TValues& v, const TDocumentOptions&) -> TPackets {
    const auto [from, to] = bounds(v);
    return {controller::ConcessionRangeFirstQuery(std::to_string(from), std::to_string(to)).body};
  };
  range.read = [bounds](TPageRunner& runner, controller::TKX400&, const TValues& v) -> TValues {
    const auto [from, to] = bounds(v);
    std::vector<std::string> lines;
    controller::TCommand next =
        controller::ConcessionRangeFirstQuery(std::to_string(from), std::to_string(to));
    // One answer per report of the range; the printer ends it with report "0".
    for (int i = 0; i <= to - from + 1; ++i) {
      const auto text = AnswerText(CheckedAnswer(device::Exchange(runner, next)), "113#X");
      const auto r = text ? DecodeReportConcessions(*text) : std::nullopt;
      if (!r) {
        BadAnswer();
      }
      if (r->report == "0") {
        break;
      }
      for (auto& l : ReportConcessionLines(*r)) {
        lines.push_back(std::move(l));
      }
      next = controller::ConcessionRangeNextQuery();
    }
    // The range is closed with its own command once the loop ends, whether by report "0" or by the
    // limit, and that answer is checked too.
    CheckedAnswer(device::Exchange(runner, controller::ConcessionRangeEndQuery()));
    // An empty result shows a note that the range held no reports instead of leaving the memo
    // empty.
    return {{"Concessions", lines.empty() ? "Brak raportów w podanym zakresie" : JoinLines(lines)}};
  };
  pages.push_back(range);

  pages.push_back(Query(
      116, "TS116NumerKontrolnyUlg", "TConcessionsControlNumberFrame",
      "Odczyt numeru kontrolnego zaprogramowanych ulg ",
      {Output("ControlNumber", "Numer kontrolny")},
      [](const TValues&, const TDocumentOptions&) -> TPackets {
        return {controller::ConcessionsControlNumberQuery().body};
      },
      [](const ByteString& body, int) -> TValues {
        const auto text = AnswerText(body, "117#X");
        if (!text) {
          BadAnswer();
        }
        // The control number is the first "/"- or CR-ended field of the 117#X answer. An answer
        // with no field gives an empty output.
        const auto fields = FieldLines(*text);
        return {{"ControlNumber", fields.empty() ? std::string() : fields.front()}};
      }));
}

}  // namespace

void AppendTicketPages(std::vector<TPageSpec>& pages) {
  // Pages are appended in this order: 128 to 133, then the readouts 134 to 138 and 116.
  pages.push_back(Concessions());
  pages.push_back(ConcessionGroups());
  pages.push_back(TicketLinePage());
  pages.push_back(AdditionalTicketInformation());
  pages.push_back(TicketItemClosure());
  pages.push_back(TicketReports());
  AppendConcessionReadouts(pages);
}

}  // namespace special

void AppendSpecialPages(std::vector<TPageSpec>& pages) {
  // Ticket pages come first, then the pharmacy, service and tunnel pages.
  special::AppendTicketPages(pages);
  special::AppendPharmacyPages(pages);
  special::AppendServicePages(pages);
  special::AppendTunnelPages(pages);
}

}  // namespace kestra::frames
