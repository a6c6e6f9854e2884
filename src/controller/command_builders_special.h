// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of the pharmacy, ticket, VRAD, Kosowo and SDF-3 printers, the tunnel and
// the second port. One plain function per command.
//
// Every body is laid out as the printer's other commands are: numeric parameters joined by ";", the
// mnemonic, CR-ended texts (Windows-1250 in, converted to the printer's character set), then
// "/"-ended amounts. Texts given to these functions are Windows-1250.
#pragma once

#include <string>
#include <vector>

#include "controller/command_builders.h"

namespace kestra::controller {

// A date (and time) as the commands carry it: "YY;MM;DD" or "YY;MM;DD;HH;NN".
struct TSpecialDate {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0;
};

// --- Pharmacy printer --------------------------------------------------------------------------

struct TDrugEvaluation {
  bool last = false;  // "Zakończenie": the last evaluation of the list
  std::string name, form, package;
  std::string fee, quantity, price, ptu, vatAmount;
};
// "1;<last>@W" name CR form CR package CR fee/ quantity/ price/ PTU/ VAT amount/.
TCommand DrugEvaluation(const TDocumentOptions& o, const TDrugEvaluation& e);
// "2@W" name CR: one remembered evaluation forgotten.
TCommand DeleteDrugEvaluation(const TDocumentOptions& o, const std::string& name);
// "3@W": the whole list of evaluations forgotten.
TCommand DeleteAllDrugEvaluations();

struct TPharmacyCashReport {
  int version = 0;  // item of "Wersja (ilość stawek PTU)"
  TSpecialDate from, to;
  int amounts = 0;
  std::string cashDesk, cashier;
  std::string firstReceipt, lastReceipt;
  std::string startCash;
};
// "<version>;<from YY;MM;DD;HH;NN>;<to ...>;<amounts>;<first>;<last>;1@k" cash desk CR cashier CR
// start cash/.
TCommand PharmacyCashReport(const TDocumentOptions& o, const TPharmacyCashReport& r);

struct TDrugOrder {
  TSpecialDate accepted, collection;
  std::string orderNumber, receiptNumber, person, patient, doctor;
  int copies = 1;
};
// "<accepted YY;MM;DD>;<collection YY;MM;DD>;<receipt>;<copies>*k" order number CR person CR
// patient CR doctor CR.
TCommand DrugOrder(const TDocumentOptions& o, const TDrugOrder& d);

// "1;<lines>@D" description lines CR, name CR (at most kMaxDrugDescriptionLines lines).
inline constexpr std::size_t kMaxDrugDescriptionLines = 20;
TCommand DrugDescription(const TDocumentOptions& o, const std::vector<std::string>& lines,
                         const std::string& name);
// "2@D" name CR.
TCommand DeleteDrugDescription(const TDocumentOptions& o, const std::string& name);

struct TDrugRow {
  std::string name, quantity, price, ptu;
};
struct TDrugListEvaluation {
  int protocolVersion = 0;
  bool printRefund = false, printLimit = false;
  std::string prescription, number;
  std::string valueToLimit, paymentToLimit, value;
};
// One "@r" command per drug: "<version>;<refund>;<limit>;<row>;<rows>@r" name CR prescription CR
// number CR quantity/ price/ PTU/ value to limit/ payment to limit/ value/.
std::vector<TCommand> DrugListEvaluation(const TDocumentOptions& o, const TDrugListEvaluation& e,
                                         const std::vector<TDrugRow>& rows);

struct TPrescriptionEvaluation {
  std::string prescription, number, patient;
  std::string value, valueToLimit, feeToLimit, fee, refund;
};
// "<rows>@P" prescription CR number CR patient CR each drug's name CR, value/ value to limit/ fee
// to limit/ fee/ refund/, then each drug's quantity/ price/ PTU/.
TCommand PrescriptionEvaluation(const TDocumentOptions& o, const TPrescriptionEvaluation& e,
                                const std::vector<TDrugRow>& rows);

struct TCompoundedDrug {
  int protocolVersion = 0;
  std::string name, prescription;
  std::string quantity, value, ptu, rate, vatAmount;
};
// "<version>;<components>@l" name CR prescription CR each component's name CR, quantity/ value/
// PTU/ rate/ VAT amount/, then each component's quantity/ price/.
TCommand CompoundedDrugEvaluation(const TDocumentOptions& o, const TCompoundedDrug& d,
                                  const std::vector<TDrugRow>& components);

// "<non-fiscal>;<density>#y": the additional serial port.
TCommand AdditionalSerialPort(bool nonFiscalPrintouts, int density);

// --- Ticket printer and concessions --------------------------------------------------------

struct TConcession {
  std::string index, group, value;
  bool amount = false;  // "Kwotowa": the value is an amount, not a percentage
  std::string name;
};
// "1@R" commands of at most kConcessionsPerCommand rows: index/ group/ value[$]/ name CR.
inline constexpr std::size_t kConcessionsPerCommand = 20;
std::vector<TCommand> ProgramConcessions(const TDocumentOptions& o,
                                         const std::vector<TConcession>& rows);
struct TConcessionGroup {
  std::string group, name;
};
// "2@R" commands of at most kConcessionsPerCommand rows: group/ name CR.
std::vector<TCommand> ProgramConcessionGroups(const TDocumentOptions& o,
                                              const std::vector<TConcessionGroup>& rows);
// "110#s", "112;<index>#s", "111#s", "113;<report>#s", "114;<from>;<to>#s", "115#s", "116#s",
// "117#s".
TCommand ConcessionIndexesQuery();
TCommand ConcessionQuery(const std::string& index);
TCommand ConcessionGroupsQuery();
TCommand DailyReportConcessionsQuery(const std::string& report);
TCommand ConcessionRangeFirstQuery(const std::string& from, const std::string& to);
TCommand ConcessionRangeNextQuery();
TCommand ConcessionRangeEndQuery();
TCommand ConcessionsControlNumberQuery();

enum class TTicketCommand { Standard, Extended3, Extended4 };
struct TTicketLine {
  TTicketCommand command = TTicketCommand::Standard;
  int ticketType = 0;  // item of "Typ biletu"
  int ticketKind = 0;  // item of "Rodzaj biletu"
  std::string name, quantity, price, amount, ptu;
  int discountType = 0;  // item of "Rodzaj rabatu"
  std::string discount;
  bool charged = false;  // "Opłata"
  std::string charge;
  std::string concessionIndex;
  bool concessionRefund = false;
  int concessionType = 0;  // item of "Typ ulgi"
  std::string concessionValue;
  int rounding = 0;
  std::string concessionName, concessionGroupName;
  TSpecialDate validFrom, validTo;
  std::string passenger, fromStop, awayCourse, toStop, returnCourse, additionalInformation;
  bool storno = false;
};
// "@L", "@L3" or "@L4" with the ticket's fields.
TCommand TicketLine(const TDocumentOptions& o, const TTicketLine& t);
// "<lines>@I" each line CR: the additional information of the ticket.
inline constexpr std::size_t kMaxTicketInformationLines = 10;
TCommand TicketAdditionalInformation(const TDocumentOptions& o,
                                     const std::vector<std::string>& lines);
// "0@L": the ticket item closed.
TCommand TicketItemClosure();
// "<from YY;MM;DD>;<to YY;MM;DD>;50#o" cashier CR cash desk CR.
inline constexpr int kTicketReportCode = 50;
TCommand TicketReport(const TDocumentOptions& o, const TSpecialDate& from, const TSpecialDate& to,
                      const std::string& cashier, const std::string& cashDesk);

// --- Discount rules ------------------------------------------------------------------------

// "<item>;<grosze>@sd" description CR.
TCommand DiscountForReceiptItem(const TDocumentOptions& o, int item, long long grosze,
                                const std::string& description);
struct TDiscountRule {
  TSpecialDate from, to;
  std::string ean, price, promotionId, limit;
};
// "<from YY;MM;DD>;<to YY;MM;DD>?r" EAN CR promotion CR price/ limit/: a rule given to the
// printer, answered "$r" status/.
TCommand DiscountRule(const TDocumentOptions& o, const TDiscountRule& r);
// "?dg" EAN CR: the rule of an article, answered "$dg" with its fields.
TCommand DiscountRuleQuery(const TDocumentOptions& o, const std::string& ean);
// "?a" EAN CR: is the article in the database, answered "$a" status/ price/.
TCommand CheckEan(const TDocumentOptions& o, const std::string& ean);
// "@dc": the discount definitions cleared.
TCommand ResetDiscountsTable();

// --- Article database and printouts ----------------------------------------------------------

struct TArticle {
  std::string code, name, price, ptu;
};
// "<code>$kP" name CR price/ PTU/.
TCommand ArticleRecord(const TDocumentOptions& o, const TArticle& a);
// "0;<from>;<to>$kG" the first record of a range, "1$kG" the next one.
TCommand ArticleReadFirst(const std::string& from, const std::string& to);
TCommand ArticleReadNext();
// "<from>;<to>$kD".
TCommand ArticleDelete(const std::string& from, const std::string& to);
// "<lines>;<parameters>$kW" each line CR.
inline constexpr std::size_t kMaxNonFiscalLines = 50;
TCommand NonFiscalPrintout(const TDocumentOptions& o, const std::string& parameters,
                           const std::vector<std::string>& lines);
// "<from>;<to>$kR".
TCommand ArticleReport(const std::string& from, const std::string& to);
// "$kI".
TCommand ArticleDatabaseParametersQuery();
// "$kC".
TCommand ReceiptCopy();

// --- SDF-3 service group -----------------------------------------------------------------------

// The forced tasks in the page's order: "1$DRep" ... "5$DRep", "0$DLOG" ... "2$DLOG".
inline constexpr int kForcedTaskCount = 8;
TCommand ForcedTask(int item);
TCommand SharedKeyDatesQuery();                 // "0?gsKey"
TCommand VersionAndCrc(bool read);              // "0;?si" shows, "1;?si" reads
TCommand ActualizerVersionQuery();              // "?vu"
TCommand RepositoryCommunicationStatusQuery();  // "?Cpdc"
TCommand EReceiptTask(int kind);                // "<1..3>?EPa"
TCommand OwnershipTypeQuery();                  // "211#s"
TCommand EftOperationQuery();                   // "?EFTa"
// "@SPRN" file name CR.
TCommand PrintoutStorage(const TDocumentOptions& o, const std::string& fileName);
TCommand VerifyDailyReportsChain();  // "@RUN252/"

// --- Tunnelling and the second port ------------------------------------------------------------

enum class TTunnelFunction { Close = 0, Open = 1, Read = 2, Write = 3 };
// "<function>;<port>;<queue>^x": close and open carry the connection type and the address
// ("<type>/<address>/"), a read the byte count ("<n>/"), a write the bytes in hex
// ("<n>/<hex>" CR).
TCommand TransmissionTunnel(TTunnelFunction function, int port, int queue, int connectionType,
                            const std::string& address, int count, const ByteString& data);
// "<port>^m<set>/<reset>/": the modem lines set and reset (bit masks), answered "^m<lines>/".
TCommand ModemLines(int port, int set, int reset);
// "<function>;<type>;<returns data>^s" data CR amount/.
TCommand Pc2ApplicationControl(const TDocumentOptions& o, int function, int type, bool returnsData,
                               const std::string& data, const std::string& amount);
// "<function>;<type>;<options>;<status>;<value type>^r" data CR amount/.
struct TApplicationState {
  int function = 0, type = 0, options = 0, status = 0, valueType = 0;
  std::string data, amount;
};
TCommand ApplicationStateControl(const TDocumentOptions& o, const TApplicationState& s);
// "%d^w\r\r\r\r\r%d/%d/%d/%s\r\r": function, printout, first line, line count, data.
TCommand PrintoutTransmission(const TDocumentOptions& o, int function, int printout, int firstLine,
                              int lines, const std::string& data);

// --- Further online readouts -----------------------------------------------------------------

TCommand PublicKeysQuery();  // "@GKEY"
// "<level>;<module>;<from YY;MM;DD;HH;NN>;<to ...>@LOG".
TCommand ProcessLogsQuery(int level, int module, const TSpecialDate& from, const TSpecialDate& to);
TCommand UpgradeLogsQuery();  // "#LOG"
// "#XD" unique number CR serial number CR MAC CR.
TCommand DataInitialization(const TDocumentOptions& o, const std::string& uniqueNumber,
                            const std::string& serialNumber, const std::string& mac);
TCommand ActualizationStateQuery();          // "?FWUPD"
TCommand ActualizationControl(int command);  // "<n>#FWUPD"
TCommand RepositoryInformationQuery();       // "?PROC"

}  // namespace kestra::controller
