// Copyright (c) 2026 Kestra workbench developers.
// The pages of the "VRAD" discount rules, the "Kosowo" article database and printouts, and the
// "SDF-3" service group. All kept out of the tree.
#include <fmt/format.h>

#include "controller/kx400.h"
#include "frames/answer_checks.h"
#include "frames/page_runner.h"
#include "frames/special_answers.h"
#include "frames/special_pages.h"
#include "protocol/code_page.h"
#include "protocol/errors.h"
#include "protocol/text.h"

namespace kestra::frames::special {

namespace {

using controller::TCommand;
using controller::TDocumentOptions;

// Every answer check in this file ends here when the expected mnemonic is missing or too few
// fields came back; being [[noreturn]], callers need no value after the call.
[[noreturn]] void BadAnswer() {
  throw protocol::EKestraError("Odebrano niepoprawne dane");
}

// Reads the named value, strips surrounding blanks with protocol::TrimBlanks and returns the
// result as a std::string.
std::string Trimmed(const TValues& v, const std::string& name) {
  return std::string(protocol::TrimBlanks(Value(v, name)));
}

// Accepts only 1 to 18 ASCII digits after trimming, so a sign, an inner space or an empty field
// raises `message`. Eighteen digits stay below 10^18, which fits in a long long, so std::stoll on
// a result of this function cannot overflow.
std::string Digits(const TValues& v, const std::string& name, const std::string& message) {
  const std::string text = Trimmed(v, name);
  if (text.empty() || text.size() > 18 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    throw protocol::EKestraError(message);
  }
  return text;
}

// A page sending one command that the printer does not answer.
TPageSpec Send(int number, const char* sheet, const char* className, const char* title,
               TPageMarks marks, std::vector<TInputSpec> inputs,
               std::function<TCommand(const TValues&, const TDocumentOptions&)> command) {
  // The page is declared first and gets its inputs; device::SendOne then attaches `command` as the
  // one command the page sends.
  TPageSpec p = DeclarePage(number, sheet, className, title, marks);
  p.inputs = std::move(inputs);
  return device::SendOne(p, std::move(command));
}

// A page asking one query whose answer "<mnemonic>..." is shown field by field in `output`.
TPageSpec Lines(int number, const char* sheet, const char* className, const char* title,
                TPageMarks marks, std::vector<TInputSpec> inputs, const std::string& output,
                const std::string& answerMnemonic,
                std::function<TCommand(const TValues&, const TDocumentOptions&)> command) {
  // The query packet is the body of the command built from the current values. The parse step
  // looks for the answer after `answerMnemonic`, splits it into field lines and joins them for
  // display in the `output` memo. An answer without the mnemonic raises BadAnswer, and the int
  // argument is ignored.
  TPageSpec p = DeclarePage(number, sheet, className, title, marks);
  p.kind = TPageKind::Query;
  p.inputs = std::move(inputs);
  p.query = [command](const TValues& v, const TDocumentOptions& o) -> TPackets {
    return {command(v, o).body};
  };
  p.parse = [output, answerMnemonic](const ByteString& body, int) -> TValues {
    const auto text = AnswerText(body, answerMnemonic);
    if (!text) {
      BadAnswer();
    }
    return {{output, PrinterText(JoinLines(FieldLines(*text)))}};
  };
  return p;
}

// Used only when reading a rule back: a ten-character day gets " 00:00:00" appended so it carries
// a time part. Any other length, including an empty field, gives an empty string.
std::string DayValue(const std::string& isoDay) {
  return isoDay.size() == 10 ? isoDay + " 00:00:00" : std::string();
}

// The status is parsed through device::Number by wrapping it in a one-entry value map, with -1 as
// the fallback. Only 0 to 3 get a description, so "1" becomes "1 – promocja aktywna", while "7" or
// a non-numeric status is returned unchanged.
std::string PromotionStatusText(const std::string& status) {
  static const char* const kTexts[] = {"brak promocji", "promocja aktywna", "promocja nieaktualna",
                                       "limit promocji wyczerpany"};
  const int n = device::Number({{"s", status}}, "s", -1);
  return n >= 0 && n < 4 ? status + " – " + kTexts[n] : status;
}

// --- VRAD ----------------------------------------------------------------------------------------

void AppendDiscountRulePages(std::vector<TPageSpec>& pages) {
  // Page 146 applies a computed discount to one receipt item: the item number must be at least 1
  // and the value must be a count of grosze written in digits.
  pages.push_back(Send(146, "TS146RabatNaliczony", "TSetDiscountFromRADFrame",
                       "Zmodyfikowanie pozycji paragonu o naliczony rabat", pmDisabled,
                       {Edit("ItemNumber", "Numer pozycji", "1"),
                        Edit("DiscountValue", "Wartość rabatu w groszach", "0"),
                        Edit("Description", "Opis rabatu do wydrukowania na paragonie")},
                       [](const TValues& v, const TDocumentOptions& o) {
                         const int item = RequiredNumber(
                             v, "ItemNumber", 1, "Numer pozycji musi być liczbą większą od zera.");
                         // Digits limits the string to 18 digits, so the std::stoll call below is
                         // always within range.
                         const std::string grosze =
                             Digits(v, "DiscountValue",
                                    "Wartość rabatu musi być liczbą groszy bez znaku.");
                         return controller::DiscountForReceiptItem(o, item, std::stoll(grosze),
                                                                   Cp1250(v, "Description"));
                       }));

  // Page 147 works both ways. build and send program a rule from the inputs, while query and parse
  // read the stored rule for one EAN back into the same inputs.
  TPageSpec rule = DeclarePage(147, "TS147RegulaRabatowa", "TDiscountRuleFrame",
                               "Programowanie i odczyt reguły rabatowej dla towaru", pmDisabled);
  rule.kind = TPageKind::SendOrRead;
  rule.inputs = {
      Output("Status", "Odebrany status promocji"), Date("FromDate", "Początek obowiązywania"),
      Date("ToDate", "Koniec obowiązywania"),       Edit("Ean", "EAN towaru"),
      Edit("Price", "Cena brutto w groszach", "0"), Edit("PromotionId", "Identyfikator promocji"),
      Edit("Limit", "Aktualny limit promocji", "0")};
  // Shared by build and send, so the packets shown and the command actually sent come from the
  // same validation. EAN, price and limit go through Digits, and the promotion id is converted to
  // Windows-1250.
  const auto ruleOf = [](const TValues& v, const TDocumentOptions& o) {
    controller::TDiscountRule r;
    r.from = DateOf(v, "FromDate");
    r.to = DateOf(v, "ToDate");
    r.ean = Digits(v, "Ean", "EAN towaru musi składać się z cyfr.");
    r.price = Digits(v, "Price", "Cena musi być liczbą groszy bez znaku.");
    r.promotionId = Cp1250(v, "PromotionId");
    r.limit = Digits(v, "Limit", "Limit promocji musi być liczbą bez znaku.");
    return controller::DiscountRule(o, r);
  };
  rule.build = [ruleOf](const TValues& v, const TDocumentOptions& o) -> TPackets {
    return {ruleOf(v, o).body};
  };
  // Sends the rule, checks the answer, and reads the "$r" answer text. Only the status in its
  // first field is returned, rendered by PromotionStatusText.
  rule.send = [ruleOf](TPageRunner& runner, controller::TKX400& kx, const TValues& v) -> TValues {
    const auto text =
        AnswerText(CheckedAnswer(device::Exchange(runner, ruleOf(v, kx.Options()))), "$r");
    // A missing "$r" and an answer with no fields both end up as an empty field list, which goes
    // to BadAnswer.
    const auto fields = text ? FieldLines(*text) : std::vector<std::string>{};
    if (fields.empty()) {
      BadAnswer();
    }
    return {{"Status", PromotionStatusText(fields[0])}};
  };
  // Reading a rule needs only the EAN, so the date, price, id and limit inputs are not validated
  // here.
  rule.query = [](const TValues& v, const TDocumentOptions& o) -> TPackets {
    return {
        controller::DiscountRuleQuery(o, Digits(v, "Ean", "EAN towaru musi składać się z cyfr."))
            .body};
  };
  // The "$dg" answer needs at least six fields: status, start day, end day, price, promotion id
  // and limit, in that order.
  rule.parse = [](const ByteString& body, int) -> TValues {
    const auto text = AnswerText(body, "$dg");
    const auto f = text ? FieldLines(*text) : std::vector<std::string>{};
    if (f.size() < 6) {
      BadAnswer();
    }
    TValues out = {{"Status", PromotionStatusText(f[0])}};
    // A status of "0" returns only Status. The other inputs are not overwritten with the fields of
    // a rule that does not exist.
    if (f[0] != "0") {
      out["FromDate"] = DayValue(f[1]);
      out["ToDate"] = DayValue(f[2]);
      out["Price"] = f[3];
      out["PromotionId"] = PrinterText(f[4]);
      out["Limit"] = f[5];
    }
    return out;
  };
  pages.push_back(rule);

  // Page 148 asks whether an EAN exists in the database and shows the status and the gross price
  // from the "$a" answer.
  TPageSpec ean = DeclarePage(148, "TS148SprawdzenieEAN", "TCheckEANFrame",
                              "Sprawdzenie, czy towar istnieje w bazie danych", pmDisabled);
  ean.kind = TPageKind::Query;
  ean.inputs = {Edit("Ean", "EAN towaru"), Output("Status", "Odebrany status"),
                Output("Price", "Cena brutto w groszach")};
  ean.query = [](const TValues& v, const TDocumentOptions& o) -> TPackets {
    return {controller::CheckEan(o, Digits(v, "Ean", "EAN towaru musi składać się z cyfr.")).body};
  };
  ean.parse = [](const ByteString& body, int) -> TValues {
    const auto text = AnswerText(body, "$a");
    const auto f = text ? FieldLines(*text) : std::vector<std::string>{};
    if (f.size() < 2) {
      BadAnswer();
    }
    // Only "1" means the article was found. Any other first field is shown with the "brak towaru"
    // text, and the price is shown as received.
    return {{"Status", f[0] == "1" ? "1 – towar jest w bazie" : f[0] + " – brak towaru w bazie"},
            {"Price", f[1]}};
  };
  pages.push_back(ean);

  // Page 149 has no inputs, and its command takes neither the values nor the document options.
  pages.push_back(Send(
      149, "TS149ZerowanieRabatow", "TResetDiscountsTableFrame",
      "Zerowanie tabeli definicji rabatów", pmDisabled, {},
      [](const TValues&, const TDocumentOptions&) { return controller::ResetDiscountsTable(); }));
}

// --- Kosowo --------------------------------------------------------------------------------------

TValues ReadArticles(TPageRunner& runner, controller::TKX400& kx, const TValues& v) {
  const std::string from = Digits(v, "ReadFrom", "Odczyt od: podaj kod towaru.");
  const std::string to = Digits(v, "ReadTo", "Odczyt do: podaj kod towaru.");
  TValues out = {{"Articles", ""}};
  TCommand next = controller::ArticleReadFirst(from, to);
  // Rows are 1-based. If three articles come back before the empty answer, rows 1 to 3 are filled,
  // the fourth pass breaks with row 4, and ReadInfo reports 3.
  int row = 1;
  for (;; ++row) {
    const auto text = AnswerText(CheckedAnswer(device::Exchange(runner, next)), "$kG");
    if (!text) {
      BadAnswer();
    }
    if (text->empty()) {
      break;
    }
    // The grid holds kArticleRows: the rest of the range is left for another reading.
    if (row > kArticleRows) {
      out["ReadInfo"] = fmt::format(
          "Odczytano pierwsze {} towarów; zawęź zakres, aby odczytać pozostałe.", kArticleRows);
      return out;
    }
    std::string rest = *text;
    const auto slash = rest.find('/');
    const auto cr = rest.find('\r');
    // Each answer has the shape "<code>/<name>\r<fields>". A missing '/', a missing '\r' or a '\r'
    // before the '/' is rejected before any substr call uses those positions.
    if (slash == std::string::npos || cr == std::string::npos || cr < slash) {
      BadAnswer();
    }
    // After the '\r' at least two fields are required; the first two go into grid columns 2 and 3.
    const auto amounts = FieldLines(rest.substr(cr + 1));
    if (amounts.size() < 2) {
      BadAnswer();
    }
    out[GridKey("Articles", row, 0)] = rest.substr(0, slash);
    // The name is decoded with the character set from the printer's options, while the code and
    // the amounts are stored as received.
    out[GridKey("Articles", row, 1)] =
        PrinterText(rest.substr(slash + 1, cr - slash - 1), kx.Options().characterSet);
    out[GridKey("Articles", row, 2)] = amounts[0];
    out[GridKey("Articles", row, 3)] = amounts[1];
    next = controller::ArticleReadNext();
  }
  out["ReadInfo"] = fmt::format("Odczytano towarów: {}", row - 1);
  return out;
}

// Page 100 either writes the grid rows to the article database (build) or fills the grid from the
// printer (read, through ReadArticles).
void AppendArticlePages(std::vector<TPageSpec>& pages) {
  TPageSpec plu =
      DeclarePage(100, "TS100BazaTowarow", "TPLUDBFrame", "Baza danych towarów", pmDisabled);
  plu.kind = TPageKind::SendOrRead;
  plu.checkStatus = true;
  plu.inputs = {Edit("ReadFrom", "Odczyt od", "1"), Edit("ReadTo", "Odczyt do", "999999"),
                Output("ReadInfo", "Wynik odczytu"),
                TInputSpec::Grid("Articles", "Towary", kArticleColumns, kArticleRows)};
  // Builds one ArticleRecord packet for each grid row that has a code. Blank-code rows are
  // skipped, so an empty grid yields no packets.
  plu.build = [](const TValues& v, const TDocumentOptions& o) -> TPackets {
    TPackets out;
    const TGrid grid = GridValue(v, "Articles");
    for (std::size_t r = 0; r < grid.size(); ++r) {
      const std::string code(protocol::TrimBlanks(grid[r][0]));
      if (code.empty()) {
        continue;
      }
      // A code that is not all digits stops the whole build. The message uses the 1-based row
      // number, so grid index 0 is reported as "Wiersz 1".
      if (code.find_first_not_of("0123456789") != std::string::npos) {
        throw protocol::EKestraError(
            fmt::format("Wiersz {}: kod towaru musi być liczbą bez znaku.", r + 1));
      }
      // The name is converted from UTF-8 to Windows-1250, and both amounts are trimmed before the
      // record is built.
      out.push_back(controller::ArticleRecord(o, {code, protocol::Utf8ToWindows1250(grid[r][1]),
                                                  std::string(protocol::TrimBlanks(grid[r][2])),
                                                  std::string(protocol::TrimBlanks(grid[r][3]))})
                        .body);
    }
    return out;
  };
  // Only the first read command is shown as the page's query packet; the full paged read is done
  // by ReadArticles.
  plu.query = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    return {controller::ArticleReadFirst(Trimmed(v, "ReadFrom"), Trimmed(v, "ReadTo")).body};
  };
  plu.read = ReadArticles;
  pages.push_back(plu);

  // Shared by pages 109 and 103, so both take their range from the FromCode and ToCode inputs and
  // reject non-digit codes with the same messages.
  const auto range = [](const TValues& v) {
    return std::pair{Digits(v, "FromCode", "Od kodu: podaj kod towaru."),
                     Digits(v, "ToCode", "Do kodu: podaj kod towaru.")};
  };
  pages.push_back(Send(109, "TS109UsuwanieTowarow", "TPLUDeleteFrame", "Usuwanie towarów",
                       pmDisabled,
                       {Edit("FromCode", "Od kodu", "1"), Edit("ToCode", "Do kodu", "1")},
                       [range](const TValues& v, const TDocumentOptions&) {
                         const auto [from, to] = range(v);
                         return controller::ArticleDelete(from, to);
                       }));
  pages.push_back(Send(
      102, "TS102WydrukNiefiskalny", "TNonFiscalPrintoutOperationsFrame", "Wydruk niefiskalny",
      pmDisabled, {Text("Lines", "Tekst do wydrukowania"), Edit("Parameters", "Parametry", "0")},
      [](const TValues& v, const TDocumentOptions& o) {
        // Each memo line is converted to Windows-1250 separately, and the lines are passed to
        // NonFiscalPrintout as a list.
        std::vector<std::string> lines;
        for (const auto& l : MemoLines(Value(v, "Lines"))) {
          lines.push_back(protocol::Utf8ToWindows1250(l));
        }
        // When MemoLines yields no lines, nothing is sent and the user is asked to enter text.
        if (lines.empty()) {
          throw protocol::EKestraError("Wpisz tekst do wydrukowania.");
        }
        return controller::NonFiscalPrintout(
            o, Digits(v, "Parameters", "Parametry muszą być liczbą bez znaku."), lines);
      }));
  pages.push_back(Send(103, "TS103RaportBazyTowarow", "TPLUDBReportFrame",
                       "Drukowanie raportu bazy towarowej", pmDisabled,
                       {Edit("FromCode", "Od kodu", "1"), Edit("ToCode", "Do kodu", "999999")},
                       [range](const TValues& v, const TDocumentOptions&) {
                         const auto [from, to] = range(v);
                         return controller::ArticleReport(from, to);
                       }));
  // Page 105 reads three counters of the article database from the "$kI" answer: the number of
  // articles, the capacity and the free places.
  TPageSpec params = DeclarePage(105, "TS105ParametryBazy", "TPLUDBParametersFrame",
                                 "Odczyt parametrów bazy towarowej", pmDisabled);
  params.kind = TPageKind::Query;
  params.inputs = {Output("Count", "Ilość towarów"), Output("Capacity", "Pojemność bazy"),
                   Output("Free", "Wolne miejsca")};
  params.query = [](const TValues&, const TDocumentOptions&) -> TPackets {
    return {controller::ArticleDatabaseParametersQuery().body};
  };
  params.parse = [](const ByteString& body, int) -> TValues {
    const auto text = AnswerText(body, "$kI");
    const auto f = text ? FieldLines(*text) : std::vector<std::string>{};
    if (f.size() < 3) {
      BadAnswer();
    }
    return {{"Count", f[0]}, {"Capacity", f[1]}, {"Free", f[2]}};
  };
  pages.push_back(params);
  pages.push_back(
      Send(107, "TS107KopiaParagonu", "TPrintReceiptCopyFrame", "Wydruk kopii paragonu", pmDisabled,
           {}, [](const TValues&, const TDocumentOptions&) { return controller::ReceiptCopy(); }));
}

// --- SDF-3 ---------------------------------------------------------------------------------------

void AppendSdf3Pages(std::vector<TPageSpec>& pages) {
  // The selected index of the Task combo, 0 to 7, is passed to ForcedTask as the number of the
  // forced report or log task.
  pages.push_back(Send(
      179, "TS179Wymuszenia", "TForceTasksFrame", "Wymuszenia", pmSdf3,
      {Combo("Task", "Zadanie",
             {"Raport 1 (1$DRep)", "Raport 2 (2$DRep)", "Raport 3 (3$DRep)", "Raport 4 (4$DRep)",
              "Raport 5 (5$DRep)", "Logi 0 (0$DLOG)", "Logi 1 (1$DLOG)", "Logi 2 (2$DLOG)"})},
      [](const TValues& v, const TDocumentOptions&) {
        return controller::ForcedTask(Number(v, "Task"));
      }));
  // Lines shows every field of the "$gsKey" answer as one line in the Dates memo.
  pages.push_back(Lines(
      180, "TS180DatyKluczy", "TKeyDatesFrame", "Odczyt dat kluczy współdzielonych ", pmSdf3,
      {Memo("Dates", "Odczytane daty")}, "Dates", "$gsKey",
      [](const TValues&, const TDocumentOptions&) { return controller::SharedKeyDatesQuery(); }));
  pages.push_back(
      Lines(181, "TS181WersjaICRC", "TVersionAndCRCFrame",
            "Wersja i suma kontrolna (wyświetlanie / odczyt)", pmSdf3,
            {Combo("Function", "Funkcja",
                   {"Czas wyświetlania informacji na wyświetlaczu: 10 s", "Odczyt"}, "1"),
             Memo("Informations", "Odczytane informacje")},
            "Informations", "$si", [](const TValues& v, const TDocumentOptions&) {
              // The default "1" (Odczyt) passes true; index 0, the ten-second display, passes
              // false.
              return controller::VersionAndCrc(Number(v, "Function") == 1);
            }));
  pages.push_back(Lines(182, "TS182WersjaAktualizatora", "TActualizerVersionFrame",
                        "Wersja aktualizatora oprogramowania", pmSdf3, {Memo("Version", "Wersja")},
                        "Version", "$vu", [](const TValues&, const TDocumentOptions&) {
                          return controller::ActualizerVersionQuery();
                        }));
  pages.push_back(Lines(183, "TS183StatusRepozytorium", "TRepositoryCommunicationStatusFrame",
                        "Status komunikacji z repozytorium", pmSdf3, {Memo("Status", "Status")},
                        "Status", "$Cpdc", [](const TValues&, const TDocumentOptions&) {
                          return controller::RepositoryCommunicationStatusQuery();
                        }));
  pages.push_back(Lines(
      184, "TS184EParagon", "TEReceiptStatusFrame", "e-paragon (wymuszenie zadań i odczyt statusu)",
      pmSdf3,
      {Combo("Function", "Funkcja",
             {"Wymuszenie wysłania e-paragonów", "Wymuszenie pobrania zadań", "Odczyt statusu"},
             "2"),
       Memo("Informations", "Odczytane informacje")},
      "Informations", "$EPa", [](const TValues& v, const TDocumentOptions&) {
        // The combo index is clamped to 0..2 and shifted to 1..3, so the default "2" (Odczyt
        // statusu) sends task 3.
        return controller::EReceiptTask(std::clamp(Number(v, "Function"), 0, 2) + 1);
      }));
  pages.push_back(Lines(
      185, "TS185TypWlasnosci", "TOwnershipTypeFrame", "Typ własności kasy", pmSdf3,
      {Memo("Informations", "Odczytane informacje")}, "Informations", "211#X",
      [](const TValues&, const TDocumentOptions&) { return controller::OwnershipTypeQuery(); }));
  pages.push_back(Lines(
      186, "TS186TerminalPlatniczy", "TEFTFrame", "Operacje z terminalem płatniczym", pmSdf3,
      {Memo("Result", "Wynik operacji")}, "Result", "$EFTa",
      [](const TValues&, const TDocumentOptions&) { return controller::EftOperationQuery(); }));
  pages.push_back(Send(
      187, "TS187ZapisWydruku", "TPrintoutStorageFrame", "Zapis danych wydruku", pmSdf3,
      {Edit("FileName", "Nazwa pliku przechowującego zapisany wydruk", "wydruk.bin")},
      [](const TValues& v, const TDocumentOptions& o) {
        // The file name is trimmed and must be non-empty and free of CR, slash and backslash; it
        // is then converted to Windows-1250 for the command.
        const std::string name = Trimmed(v, "FileName");
        if (name.empty() || name.find_first_of("\r/\\") != std::string::npos) {
          throw protocol::EKestraError("Podaj nazwę pliku (bez ukośników i znaków końca linii).");
        }
        return controller::PrintoutStorage(o, protocol::Utf8ToWindows1250(name));
      }));
  pages.push_back(Send(188, "TS188LancuchRaportow", "TVerifyDailyReportsChainFrame",
                       "Weryfikacja ciągłości łańcucha raportów dobowych", pmSdf3, {},
                       [](const TValues&, const TDocumentOptions&) {
                         return controller::VerifyDailyReportsChain();
                       }));
}

}  // namespace

// Appends the pages in a fixed order: discount rules 146 to 149, the article pages, then the SDF-3
// pages 179 to 188.
void AppendServicePages(std::vector<TPageSpec>& pages) {
  AppendDiscountRulePages(pages);
  AppendArticlePages(pages);
  AppendSdf3Pages(pages);
}

}  // namespace kestra::frames::special
