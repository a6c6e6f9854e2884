// Copyright (c) 2026 Kestra workbench developers.
// The report, cash, cashier and article database pages.
#include "controller/command_builders_reports.h"
#include "frames/page_families.h"
#include "frames/page_inputs.h"
#include "frames/reports_builders.h"
#include "protocol/code_page.h"

namespace kestra::frames {

namespace {

using controller::TDocumentOptions;
using inputs::Check;
using inputs::Combo;
using inputs::Date;
using inputs::Edit;
using inputs::Output;

// Wraps a packet list, captured by value, into a build function that ignores the page's values and
// options. Every call returns the same packets, built once when the page is declared. For example,
// page 170 always sends the body of controller::CashierListClear().
TBuildFunction Fixed(TPackets packets) {
  return [packets](const TValues&, const TDocumentOptions&) { return packets; };
}

// --- Reports ---------------------------------------------------------------------------

void AppendReports(std::vector<TPageSpec>& pages) {
  // Each page is declared, filled and pushed as a copy. The same local p is then reassigned from
  // DeclarePage for the next page, so the pushed specs stay independent of each other.
  TPageSpec p = DeclarePage(18, "TS018RaportDobowy", "TDailyReportFrame", "Raport dobowy");
  // The check decides whether DailyReportPackets sends the date of "ReportDate" or only the
  // ignored parameter.
  p.inputs = {Check("ConfirmationMode", "Tryb potwierdzenia"), Date("ReportDate", "Data raportu")};
  p.build = DailyReportPackets;
  pages.push_back(p);

  // The third argument of each Edit is its initial text. Here a shift of "01" and a cashier of
  // "003" are ready to send.
  p = DeclarePage(16, "TS016RaportZmiany", "TShiftReportFrame", "Raport zmiany");
  p.inputs = {Combo("ReportKind", "Rodzaj raportu", kShiftReportKindItems),
              Edit("Shift", "Zmiana", "01"), Edit("Cashier", "Kasjer", "003")};
  p.build = ShiftReportPackets;
  pages.push_back(p);

  p = DeclarePage(28, "TS028RaportZmianyZFormamiPlatnosci1", "TShiftReport2Frame",
                  "Raport zmiany z formami płatności (1)");
  // The version combo reuses kPeriodicVersionItems ("PosNet", "HALVERN") from the periodic report
  // page.
  p.inputs = {Combo("Version", "Wersja protokołu", kPeriodicVersionItems),
              Edit("Cards", "Karty", "0"),
              Edit("Vouchers", "Bony", "0"),
              Edit("Cheques", "Czeki", "0"),
              Edit("Shift", "Zmiana", "01"),
              Edit("Cashier", "Kasjer", "003"),
              Edit("ShiftStart", "Początek zmiany"),
              Edit("ShiftEnd", "Koniec zmiany"),
              Edit("Income", "Przychód", "0")};
  p.build = ShiftReportForms1Packets;
  pages.push_back(p);

  p = DeclarePage(6, "TS006RaportZmianyZFormamiPlatnosci2", "TShiftReport3Frame",
                  "Raport zmiany z formami płatności (2)");
  // The "PaymentForms" grid has one row per form the controller allows (kMaxShiftForms).
  // ShiftReportForms2Packets stops at the first row without a name, so trailing empty rows cost
  // nothing.
  p.inputs = {Edit("Shift", "Zmiana", "01"),
              Edit("CashDesk", "Kasa", "01"),
              Edit("Cashier", "Kasjer", "003"),
              Edit("ShiftStart", "Poczatek"),
              Edit("ShiftEnd", "Koniec"),
              TInputSpec::Grid("PaymentForms", "Formy płatności", {"Nazwa", "Kwota"},
                               static_cast<int>(controller::kMaxShiftForms)),
              Edit("Income", "Przychód", "0"),
              Edit("Outgo", "Rozchód", "0"),
              Edit("CashState", "Stan kasy", "0")};
  p.build = ShiftReportForms2Packets;
  pages.push_back(p);

  // The version, range and kind together pick "#o", "@y" or "@b". Combinations the printer has no
  // report for build no packets, so nothing is sent.
  p = DeclarePage(17, "TS017RaportyOkresowe", "TPeriodicalReportsFrame", "Raporty okresowe");
  p.inputs = {Combo("Version", "Wersja protokołu", kPeriodicVersionItems),
              Combo("Range", "Zakres określony", kPeriodicRangeItems),
              Date("FromDate", "Od"),
              Date("ToDate", "Do"),
              Edit("FromNumber", "Od numeru", "0"),
              Edit("ToNumber", "Do numeru", "10000"),
              Combo("ReportKind", "Rodzaj raportu", kPeriodicKindItems)};
  p.build = PeriodicReportPackets;
  pages.push_back(p);

  p = DeclarePage(119, "TS119RaportZdarzen", "TEventsReportFrame", "Raport zdarzeń");
  p.inputs = {Combo("RangeBy", "Zakres raportu według", kEventsRangeItems),
              Edit("FromNumber", "Od numeru", "0"),
              Edit("ToNumber", "Do numeru", "1000000"),
              Date("FromTime", "Od"),
              Date("ToTime", "Do"),
              Combo("ReportKind", "Rodzaj raportu", kEventsKindItems)};
  // One check per fiscal memory event item, named "Event0", "Event1" and so on in item order, each
  // ticked by default ("1"). EventsSelection turns the ticks into the two-digit hex mask, so all
  // ticked gives the mask of every item.
  for (std::size_t i = 0; i < kFiscalMemoryEventItems.size(); ++i) {
    p.inputs.push_back(Check("Event" + std::to_string(i), kFiscalMemoryEventItems[i], "1"));
  }
  // The software event combo is appended after the checks. It supplies the single index used
  // instead of the mask for the software events kind.
  p.inputs.push_back(Combo("SoftwareEvent", "Raportowane zdarzenia", kSoftwareEventItems));
  p.build = EventsReportPackets;
  pages.push_back(p);

  p = DeclarePage(120, "TS120PotwierdzeniePrzegladu", "TServiceInspectionConfirmationFrame",
                  "Potwierdzenie wykonania przeglądu serwisowego");
  // The combo's two items are the command forms themselves, "2$o" and "20$o", so the user sees
  // which command the choice means.
  p.inputs = {Combo("Version", "Wersja rozkazu", {"2$o", "20$o"}),
              Date("NextInspection", "Kolejny przegląd"),
              Edit("ServicemanId", "Identyfikator serwisanta"),
              Edit("Phone", "Telefon do serwisanta"),
              Edit("FirstName", "Imię serwisanta"),
              Edit("Surname", "Nazwisko serwisanta")};
  p.build = ServiceInspectionPackets;
  pages.push_back(p);

  p = DeclarePage(121, "TS121RaportZPrzegladow", "TServiceInspectionReportFrame",
                  "Raport z przeglądów serwisowych");
  // The recommendations input is a plain Text kind declared directly, since no helper like Edit or
  // Check is used for it.
  p.inputs = {Combo("Result", "Wynik przeglądu", kInspectionResultItems),
              {TInputKind::Text, "Recommendations", "Zalecenia"},
              Edit("ServiceName", "Nazwa serwisu"),
              Edit("Serviceman", "Imię i nazwisko"),
              Edit("ServicemanId", "Identyfikator serwisanta")};
  p.build = ServiceInspectionReportPackets;
  // checkStatus is set here and on page 20. These are the only two pages in this file that set it.
  p.checkStatus = true;
  pages.push_back(p);

  p = DeclarePage(38, "TS038RaportDeskryptorow", "TDescriptorsReportFrame", "Raport deskryptorów",
                  pmDisabled);
  // A SendOrRead page has both a build and a query. Here both are fixed single packets that do not
  // depend on the memo.
  p.kind = TPageKind::SendOrRead;
  p.inputs = {{TInputKind::Memo, "Descriptors", "Deskryptory"}};
  p.build = Fixed({controller::DescriptorsReport().body});
  p.query = Fixed({controller::DescriptorsReportQuery().body});
  // The answer text starts after the two bytes of "#J"; its last two bytes are dropped and each CR
  // becomes LF. Example: "#JAB\rCDxy" gives "AB\rCDxy", then "AB\rCD", then "AB\nCD". Without "#J"
  // the memo is left empty.
  p.parse = [](const ByteString& body, int) -> TValues {
    const std::size_t at = body.find("#J");
    std::string text = at == ByteString::npos ? std::string() : body.substr(at + 2);
    // The guard keeps size() - 2 from wrapping around as an unsigned value when fewer than two
    // bytes follow the marker. Such short text is kept unchanged.
    if (text.size() >= 2) {
      text.resize(text.size() - 2);
    }
    // The memo shows the answer's CR-separated lines as separate lines. Only the CR byte is
    // replaced, so a CR LF pair becomes two line feeds.
    for (char& c : text) {
      c = c == '\r' ? '\n' : c;
    }
    // The conversion runs last, after the byte-level CR replacement, because the bytes are still
    // in the printer's code page at that point.
    return {{"Descriptors", protocol::Windows1250ToUtf8(text)}};
  };
  pages.push_back(p);

  p = DeclarePage(104, "TS104RaportDobowyNiezerujacy", "TNonResettingDailyReportFrame",
                  "Raport dobowy niezerujący", pmDisabled);
  // Unlike Fixed, this build needs the document options, so the packet is built anew on every
  // send.
  p.build = [](const TValues&, const TDocumentOptions& o) -> TPackets {
    return {controller::NonResettingDailyReport(o).body};
  };
  pages.push_back(p);
}

// --- Cash --------------------------------------------------------------------------------

void AppendCash(std::vector<TPageSpec>& pages) {
  // One loop declares both cash pages: in true gives page 12 (contribution), false gives page 13
  // (disbursement). The word w fills the labels, e.g. "Kwota wpłaty 1" versus "Kwota wypłaty 1".
  for (const bool in : {true, false}) {
    TPageSpec p = in ? DeclarePage(12, "TS012WplataDoKasy", "TContributionFrame", "Wpłata do kasy")
                     : DeclarePage(13, "TS013WyplataZKasy", "TDisbursementFrame", "Wypłata z kasy");
    const std::string w = in ? "wpłaty" : "wypłaty";
    p.inputs = {Combo("Version", "Wersja protokołu", kCashVersionItems),
                Combo("Form", "Rodzaj " + w + " 1", kCashFormItems),
                Edit("Amount1", "Kwota " + w + " 1", "440"),
                Edit("Currency1", "Waluta " + w + " 1", "EUR"),
                Edit("Amount2", "Kwota " + w + " 2", "2.34"),
                Edit("Currency2", "Waluta " + w + " 2", "EUR"),
                Check("SignatureSpace", "Wydrukuj miejsce na podpis na potwierdzeniu"),
                Check("ReceiptNumberUsed", "Numer pokwitowania"),
                Edit("ReceiptNumber", "Numer pokwitowania"),
                Check("PersonNameUsed", in ? "Nazwa wpłacającego" : "Nazwa wypłacającego"),
                Edit("PersonName", in ? "Nazwa wpłacającego" : "Nazwa wypłacającego")};
    // in is captured by value, so each page keeps its own direction. CashMovementPackets then
    // sends "#i" for page 12 and "#d" for page 13.
    p.build = [in](const TValues& v, const TDocumentOptions& o) {
      return CashMovementPackets(v, o, in);
    };
    pages.push_back(p);
  }

  TPageSpec p = DeclarePage(14, "TS014StanKasy", "TCashFrame", "Stan kasy");
  p.inputs = {Combo("ReportType", "Rodzaj raportu", kCashReportItems)};
  p.build = CashStatePackets;
  pages.push_back(p);
}

// --- Cashiers -------------------------------------------------------------------------------

void AppendCashiers(std::vector<TPageSpec>& pages) {
  TPageSpec p =
      DeclarePage(33, "TS033ZalogowanieKasjera", "TCashierLoginFrame", "Zalogowanie kasjera");
  // "WithPassword" decides whether "Password" takes part in the login. The cashier and cash desk
  // default to "Kasjer 1" and "Kasa 1".
  p.inputs = {Edit("Cashier", "Kasjer", "Kasjer 1"), Edit("CashDesk", "Kasa", "Kasa 1"),
              Check("WithPassword", "Zaloguj z hasłem"), Edit("Password", "Hasło")};
  p.build = CashierLoginPackets;
  pages.push_back(p);

  p = DeclarePage(34, "TS034WylogowanieKasjera", "TCashierLogoutFrame", "Wylogowanie kasjera");
  p.inputs = {Edit("Cashier", "Kasjer", "Kasjer 1"), Edit("CashDesk", "Kasa", "Kasa 1")};
  p.build = CashierLogoutPackets;
  pages.push_back(p);

  p = DeclarePage(127, "TS127StatusKasjera", "TCashierStatusFrame", "Status kasjera");
  p.kind = TPageKind::Query;
  p.inputs = {Output("Status", "Status"), Output("Cashier", "Kasjer"), Output("CashDesk", "Kasa")};
  p.query = Fixed({controller::CashierStatusQuery().body});
  // A non-empty status is used as an index into kCashierStatusItems, so an answer status "1" shows
  // as "Zalogowany". An empty status, meaning the answer field was not a number, stays empty.
  p.parse = [](const ByteString& body, int) -> TValues {
    TValues v = ParseCashierStatusAnswer(body);
    const std::string& status = v["Status"];
    v["Status"] = status.empty() ? std::string() : kCashierStatusItems[std::stoi(status)];
    return v;
  };
  pages.push_back(p);

  p = DeclarePage(167, "TS167ZmianaHaslaKasjera", "TCashierPasswordChangeFrame",
                  "Zmiana hasła aktualnie zalogowanego kasjera");
  p.inputs = {Edit("OldPassword", "Stare hasło"), Edit("NewPassword", "Nowe hasło")};
  p.build = CashierPasswordPackets;
  pages.push_back(p);

  p = DeclarePage(168, "TS168DodanieKasjera", "TCashierAddToListFrame", "Dodanie kasjera do listy");
  p.inputs = {Edit("Cashier", "Kasjer", "Kasjer 1"), Edit("Password", "Hasło")};
  p.build = CashierAddPackets;
  pages.push_back(p);

  p = DeclarePage(169, "TS169UsuniecieKasjera", "TCashierRemoveFromListFrame",
                  "Usunięcie kasjera z listy");
  p.inputs = {Edit("Cashier", "Kasjer", "Kasjer 1")};
  p.build = CashierRemovePackets;
  pages.push_back(p);

  p = DeclarePage(170, "TS170WyzerowanieListyKasjerow", "TCashiersListRemoveFrame",
                  "Wyzerowanie listy kasjerów");
  // Clearing the list takes no inputs, so the single packet is fixed at declaration.
  p.build = Fixed({controller::CashierListClear().body});
  pages.push_back(p);

  p = DeclarePage(172, "TS172OdczytKasjerow", "TCashiersReadFrame", "Odczyt kasjerów");
  p.kind = TPageKind::Query;
  // The grid has kCashierListRows (16) rows, matching the number of "7;<n>#p" queries
  // CashierListQueries sends. Each answer fills the row of its position, and an answer with
  // position 0 fills nothing.
  p.inputs = {TInputSpec::Grid("Cashiers", "Kasjerzy", {"Kasjer", "Status"}, kCashierListRows)};
  p.query = [](const TValues&, const TDocumentOptions&) { return CashierListQueries(); };
  p.parse = [](const ByteString& body, int) { return ParseCashierListAnswer(body); };
  pages.push_back(p);
}

// --- Article database, configuration changes, non-fiscal printouts -----------------------------

void AppendDatabaseAndPrintouts(std::vector<TPageSpec>& pages) {
  TPageSpec p = DeclarePage(173, "TS173OdczytBazyTowarowej", "TDatabaseReadFrame",
                            "Odczyt bazy towarowej z kasy wirtualnej");
  p.kind = TPageKind::Query;
  // The "Articles" grid holds kDatabaseRows (50) rows. ParseArticleAnswer writes each answer into
  // the row its position names.
  p.inputs = {TInputSpec::Grid("Articles", "Towary", {"Nazwa", "PTU"}, kDatabaseRows)};
  p.query = [](const TValues&, const TDocumentOptions&) { return ArticleDatabaseQueries(); };
  p.parse = [](const ByteString& body, int) { return ParseArticleAnswer(body); };
  pages.push_back(p);

  p = DeclarePage(174, "TS174KasowanieBazyTowarowej", "TDatabaseClearFrame",
                  "Kasowanie bazy towarowej w kasie wirtualnej", pmDisabled);
  p.build = Fixed({controller::ArticleDatabaseClear().body});
  pages.push_back(p);

  p = DeclarePage(20, "TS020KontrolaBazyTowarowej", "TDatabaseCheckFrame",
                  "Kontrola bazy towarowej");
  p.inputs = {Combo("Operation", "Operacja",
                    {"Kontrola towarów z tabeli", "Wyzerowanie bazy towarowej (4#b)"}),
              TInputSpec::Grid("Articles", "Towary", {"Nazwa", "PTU"}, kDatabaseRows)};
  // The combo value is the item index as text. "1" (the second item) sends only the database check
  // report. Any other value, including a missing one, builds "0#b", a "1#b" per named grid row and
  // "2#b" through DatabaseCheckPackets.
  p.build = [](const TValues& v, const TDocumentOptions& o) -> TPackets {
    const auto it = v.find("Operation");
    if (it != v.end() && it->second == "1") {
      return {controller::DatabaseCheckReport().body};
    }
    return DatabaseCheckPackets(v, o);
  };
  p.checkStatus = true;
  pages.push_back(p);

  p = DeclarePage(175, "TS175ZmianyKonfiguracjiKasy", "TConfigurationChangesFrame",
                  "Zmiany konfiguracji kasy");
  p.kind = TPageKind::Query;
  // The range defaults to 1 through 100 and goes into "0;<from>;<to>?rc". The answers fill the 20
  // rows of "Changes" by position.
  p.inputs = {Edit("FromNumber", "Od", "1"), Edit("ToNumber", "Do", "100"),
              TInputSpec::Grid("Changes", "Zmiany", {"Data", "Opis"}, kConfigurationRows)};
  p.query = ConfigurationChangesQueries;
  p.parse = [](const ByteString& body, int) { return ParseConfigurationChangeAnswer(body); };
  pages.push_back(p);

  p = DeclarePage(115, "TS115TestoweDrukowanieWydrukowNiefiskalnych",
                  "TTestAllNonFiscalPrintoutsFrame",
                  "Testowe drukowanie wszystkich wydruków niefiskalnych");
  // The test of all non-fiscal printouts takes no inputs, so its one packet is fixed.
  p.build = Fixed({controller::TestAllNonFiscalPrintouts().body});
  pages.push_back(p);

  p = DeclarePage(84, "TS084DrukowanieKoduKresowego", "TBarCodePrintingFrame",
                  "Drukowanie kodu kresowego");
  // The direction combo and a default code give a barcode that is ready to print.
  p.inputs = {Combo("Direction", "Kierunek wydruku", {"Poziomo", "Pionowo"}),
              Edit("Code", "Kod", "5901234123457")};
  p.build = BarcodePackets;
  pages.push_back(p);

  p = DeclarePage(72, "TS072WydrukiNiefiskalne", "TNonFiscalPrintoutsFrame", "Wydruki niefiskalne");
  // The list defaults to its last entry: last is its index as text, so with N entries it is "N-1".
  // Because the catalogue is in list order, that entry is PrintoutCatalogue().back(), whose number
  // prefills "Wydruk".
  const std::vector<std::string> printouts = PrintoutItems();
  const std::string last = std::to_string(printouts.size() - 1);
  // The header variant combo starts with the variants of that same last printout. With "0" in both
  // the variant combo and "Nagłówek", the defaults match what SelectPrintout sets when that entry
  // is chosen.
  std::vector<std::string> headers;
  for (const char* h : PrintoutCatalogue().back().headers) {
    headers.emplace_back(h);
  }
  // "SendHeader", "SendLines" and "SendFooter" are all ticked by default, so a full opening, lines
  // and closing are built. The lines grid has 254 rows; its first column and the seven argument
  // columns come before the mark columns, which start at kFirstMarkColumn (8).
  p.inputs = {
      Check("SendHeader", "Rozpoczęcie", "1"),
      Check("SendLines", "Linie", "1"),
      Check("SendFooter", "Zakończenie", "1"),
      Combo("NonFiscalReportTypeCB", "Rodzaj wydruku", printouts, last),
      Edit("NonFiscalReportTypeIDED", "Wydruk", std::to_string(PrintoutCatalogue().back().number)),
      Combo("NonFiscalReportHeaderIndexCB", "Wariant nagłówka", headers, "0"),
      Edit("NonFiscalReportHeaderIDED", "Nagłówek", "0"),
      Check("MarginFlag", "Pozostaw margines na wpięcie"),
      Check("SaveToCopyOnlyFlag", "Zapisz dokument bez drukowania"),
      Check("WithoutPrintoutHeaderFlag", "Nie drukuj nagłówka wydruków"),
      Check("WithoutNonfiscalStripesFlag", "Bez pionowych napisów NIEFISKALNY"),
      Combo("EDocumentProtocol", "Protokół do wysyłki edokumentu",
            {"Taki jak ustawiony w konfiguracji", "HALVERN", "MF (HUB e-paragonowy)"}),
      Check("KidFlag", "KID (e-dokument)"),
      Edit("TransactionId", "Identyfikator transakcji", "882231900000038"),
      TInputSpec::Grid(kLinesGrid, "Linie wydruku", LinesGridColumns(), kLinesGridRows),
      Edit("NonFiscalReportSystemNumberED", "Numer systemowy"),
      Edit("NonFiscalReportAdditionalLine1ED", "Linia dodatkowa 1"),
      Edit("NonFiscalReportAdditionalLine2ED", "Linia dodatkowa 2"),
      Edit("NonFiscalReportAdditionalLine3ED", "Linia dodatkowa 3"),
      Check("NonFiscalReportIndependentCB",
            "Wyślij zakonczenie wydruku niefiskalnego jako niezależny rozkaz")};
  p.build = NonFiscalPrintoutPackets;
  pages.push_back(p);
}

}  // namespace

// Appends the pages in a fixed order: reports, cash, cashiers, then the article database and
// printouts. The order of the resulting vector follows these calls.
void AppendReportPages(std::vector<TPageSpec>& pages) {
  AppendReports(pages);
  AppendCash(pages);
  AppendCashiers(pages);
  AppendDatabaseAndPrintouts(pages);
}

}  // namespace kestra::frames
