// Copyright (c) 2026 Kestra workbench developers.
// Command builders and answer parsers of the report, cash, cashier and article database pages:
// plain functions over the pages' values, testable without any window.
#pragma once

#include <string>
#include <vector>

#include "frames/page_builders.h"
#include "protocol/errors.h"

namespace kestra::frames {

// An input of a report page that cannot form a command: a clear Polish message, nothing sent.
KESTRA_DECLARE_ERROR(EReportInputError, protocol::EKestraError);

// Combo items of the pages.
extern const std::vector<std::string> kCashVersionItems;        // "Polska wersja protokołu", ...
extern const std::vector<std::string> kCashFormItems;           // the twelve payment forms
extern const std::vector<std::string> kShiftReportKindItems;    // "Zerujacy", "Niezerujacy"
extern const std::vector<std::string> kCashReportItems;         // "Drukowanie raportu ...", ...
extern const std::vector<std::string> kPeriodicVersionItems;    // "PosNet", "HALVERN"
extern const std::vector<std::string> kPeriodicRangeItems;      // "Datami ...", "Numerami ..."
extern const std::vector<std::string> kPeriodicKindItems;       // the ten kinds of "PosNet"
extern const std::vector<std::string> kEventsRangeItems;        // "Numerów", "Dat", "Czasu"
extern const std::vector<std::string> kEventsKindItems;         // the three kinds
extern const std::vector<std::string> kFiscalMemoryEventItems;  // "Paragony", ... (bit mask)
extern const std::vector<std::string> kSoftwareEventItems;      // "Wszystkie zdarzenia", ...
extern const std::vector<std::string> kCashierStatusItems;      // "Niezalogowany", "Zalogowany"
extern const std::vector<std::string> kInspectionResultItems;   // "Pozytywny", ...

// --- Reports -----------------------------------------------------------------

// Page 18: "Tryb potwierdzenia" ticked sends the date of "Data" ("1;YY;MM;DD#r" and the names
// trailer), else the ignored parameter and "#r" alone.
TPackets DailyReportPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 16: "#k".
TPackets ShiftReportPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 28: "#f".
TPackets ShiftReportForms1Packets(const TValues& v, const controller::TDocumentOptions& o);
// Page 6: "#m" with the rows of the grid "PaymentForms" up to the first without a name.
TPackets ShiftReportForms2Packets(const TValues& v, const controller::TDocumentOptions& o);
// Page 17: "#o", "@y" or "@b" as the version, the range and the kind choose; nothing for the
// combinations the printer has no report for.
TPackets PeriodicReportPackets(const TValues& v, const controller::TDocumentOptions& o);
// Whether a kind (item of kPeriodicKindItems) is offered with "HALVERN".
bool PeriodicKindInHalvern(int kind);
// Page 119: "$o".
TPackets EventsReportPackets(const TValues& v, const controller::TDocumentOptions& o);
// The selection of the events report: the mask of the ticked items (two upper-case hex digits),
// or the index of the one ticked software event. The check list's value is its ticked items as
// "1"/"0" joined by ",".
std::string EventsSelection(int kind, const std::string& ticks);
// Page 120: "2$o" / "20$o".
TPackets ServiceInspectionPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 121: "3;<result>$o" and the report printed as non-fiscal printout 200.
TPackets ServiceInspectionReportPackets(const TValues& v, const controller::TDocumentOptions& o);

// --- Cash ------------------------------------------------------------------------

// Pages 12 and 13: "#i" and "#d". An amount that is not a positive number is refused.
TPackets CashMovementPackets(const TValues& v, const controller::TDocumentOptions& o, bool in);
// Page 14: "<type>#t" and the names trailer.
TPackets CashStatePackets(const TValues& v, const controller::TDocumentOptions& o);

// --- Cashiers -----------------------------------------------------------------------

// The longest cashier name and password the printer keeps.
inline constexpr std::size_t kMaxCashierName = 32;
inline constexpr std::size_t kMaxCashierPassword = 16;
// The cashiers a list read asks for (the list's capacity).
inline constexpr int kCashierListRows = 16;
TPackets CashierLoginPackets(const TValues& v, const controller::TDocumentOptions& o);
TPackets CashierLogoutPackets(const TValues& v, const controller::TDocumentOptions& o);
TPackets CashierPasswordPackets(const TValues& v, const controller::TDocumentOptions& o);
TPackets CashierAddPackets(const TValues& v, const controller::TDocumentOptions& o);
TPackets CashierRemovePackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 127's answer "#P<cashier> CR <cash desk> CR <status>/": "Cashier", "CashDesk", "Status"
// (item index, empty when not a number).
TValues ParseCashierStatusAnswer(const ByteString& body);
// Page 172: "7;0#p" then "7;1#p" up to the list's capacity.
TPackets CashierListQueries();
// One "7;<position>#P<cashier> CR <status>/" answer: the row <position> of "Cashiers"; position 0
// (the list is over) fills nothing.
TValues ParseCashierListAnswer(const ByteString& body);

// --- Article database and configuration changes ------------------------------------

inline constexpr int kDatabaseRows = 50;
inline constexpr int kConfigurationRows = 20;
// Page 173: "1?db" and "2?db" for the rest of the grid.
TPackets ArticleDatabaseQueries();
// "<position>$db<name> CR <rate>/<price>/": the row <position> of "Articles".
TValues ParseArticleAnswer(const ByteString& body);
// Page 20: "0#b", one "1#b" per row of "Articles" up to the first without a name, "2#b".
TPackets DatabaseCheckPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 175: "0;<from>;<to>?rc" then "1?rc".
TPackets ConfigurationChangesQueries(const TValues& v, const controller::TDocumentOptions& o);
// "<position>@rc<date> CR <description> CR": the row <position> of "Changes".
TValues ParseConfigurationChangeAnswer(const ByteString& body);

// --- Non-fiscal printouts (page 72) --------------------------------------------------

struct TPrintout {
  int number;
  const char* name;
  std::vector<const char*> headers;  // the header variants, none for some
};
// The printer's numbered printouts in list order, with their header variants.
const std::vector<TPrintout>& PrintoutCatalogue();
// "200 – WYDRUK NIEFISKALNY": the entries of the list "Wydruk".
std::vector<std::string> PrintoutItems();
// The number of a list entry: the text trimmed and cut after its last digit; -1 without one.
int PrintoutNumberOfItem(const std::string& item);
// The grid of lines: its name, its columns and where the marks begin.
inline constexpr const char* kLinesGrid = "NonFiscalReportLineArgumentsSG";
inline constexpr int kLinesGridRows = 254;
inline constexpr int kArgumentColumns = 7;
inline constexpr int kFirstMarkColumn = 1 + kArgumentColumns;
enum TMark : int {
  mkLarge,
  mkBold,
  mkThin,
  mkCenter,
  mkDoubleHeight,
  mkDoubleWidth,
  mkInverse,
  mkQuadHeight,
  mkQuadWidth,
  mkSmall,
  mkRight,
  kMarkCount
};
std::vector<std::string> LinesGridColumns();
// The mark cells: the Windows-1250 glyphs of the bytes 0xA8 (empty box) and 0xFE (ticked box)
// of the symbol font, held in UTF-8 as every page value.
inline constexpr const char* kMarkOff = "\u00A8";
inline constexpr const char* kMarkOn = "\u0163";
bool MarkTicked(const std::string& cell);
// The format part of a line from its marks (kMarkCount flags): ";1" for "Duża" alone,
// ";0;0;0;0;1" for "Gruba" alone, nothing without marks.
std::string LineFormatPart(const std::vector<bool>& marks);
// Opening, lines and closing as the ticks choose.
TPackets NonFiscalPrintoutPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 84: "254$w" <barcode> CR, "253$w".
TPackets BarcodePackets(const TValues& v, const controller::TDocumentOptions& o);

// Choosing a printout of the list (position `index`) puts its number into "Wydruk", selects its
// first header variant and "0" into "Nagłówek"; choosing a variant puts its position there.
void SelectPrintout(TValues& v, int index);
void SelectHeader(TValues& v, int position);

// The printout file (".dwn"): INI sections per control, Windows-1250 on disk. Saving writes
// atomically; loading restores what it can read and returns one Polish line per thing it
// skipped. Both raise EReportInputError when the file cannot be written or opened.
void SavePrintoutFile(const std::string& path, const TValues& v);
std::vector<std::string> LoadPrintoutFile(const std::string& path, TValues& v);
// The XML form of the printout.
std::string PrintoutXml(const TValues& v);
void SavePrintoutXml(const std::string& path, const TValues& v);

}  // namespace kestra::frames
