// Copyright (c) 2026 Kestra workbench developers.
#include "controller/command_builders_special.h"

#include <fmt/format.h>

#include <algorithm>

#include "controller/decimal_separator.h"
#include "protocol/text.h"

namespace kestra::controller {

namespace {

constexpr char CR = '\r';

std::string Flag(bool value) {
  return value ? "1" : "0";
}
// The typed text goes to the decimal separator override as it is, an empty amount included.
std::string Amt(const std::string& typed) {
  return DecimalSeparator::Amount(typed);
}
// "YY;MM;DD" and, with the time, ";HH;NN".
std::string Day(const TSpecialDate& d) {
  // For example, 2026-03-07 gives "26;03;07".
  return fmt::format("{:02};{:02};{:02}", d.year % 100, d.month, d.day);
}
std::string DayAndTime(const TSpecialDate& d) {
  // For example, 09:05 on 2026-03-07 gives "26;03;07;09;05".
  return fmt::format("{};{:02};{:02}", Day(d), d.hour, d.minute);
}
// "DD.MM.YYYY", as the ticket's validity is printed.
std::string DottedDay(const TSpecialDate& d) {
  // For example, 2026-03-07 gives "07.03.2026".
  return fmt::format("{:02}.{:02}.{:04}", d.day, d.month, d.year);
}
std::string Texts(const TDocumentOptions& o, const std::vector<std::string>& texts) {
  // Each text is converted and ends with CR, and an empty list gives an empty string.
  std::string out;
  for (const std::string& t : texts) {
    out += o.Convert(t) + CR;
  }
  return out;
}
std::vector<std::string> Capped(const std::vector<std::string>& lines, std::size_t limit) {
  // Keeps the first min(size, limit) lines, so a shorter list is kept whole.
  return {lines.begin(), lines.begin() + static_cast<long>(std::min(lines.size(), limit))};
}

}  // namespace

// --- Pharmacy printer --------------------------------------------------------------------------

TCommand DrugEvaluation(const TDocumentOptions& o, const TDrugEvaluation& e) {
  // The name, form and package are converted texts, and the numbers follow, each ending with "/".
  // The PTU letter goes as given, without the separator override.
  return {"1;" + Flag(e.last) + "@W" + Texts(o, {e.name, e.form, e.package}) + Amt(e.fee) + "/" +
          Amt(e.quantity) + "/" + Amt(e.price) + "/" + e.ptu + "/" + Amt(e.vatAmount) + "/"};
}

TCommand DeleteDrugEvaluation(const TDocumentOptions& o, const std::string& name) {
  return {"2@W" + Texts(o, {name})};
}

TCommand DeleteAllDrugEvaluations() {
  return {"3@W"};
}

TCommand PharmacyCashReport(const TDocumentOptions& o, const TPharmacyCashReport& r) {
  // The head is "version;YY;MM;DD;HH;NN;YY;MM;DD;HH;NN;amounts;first;last;1@k", then cash desk CR,
  // cashier CR and the start cash with "/".
  return {fmt::format("{};{};{};{};{};{};1@k", r.version, DayAndTime(r.from), DayAndTime(r.to),
                      r.amounts, r.firstReceipt, r.lastReceipt) +
          Texts(o, {r.cashDesk, r.cashier}) + Amt(r.startCash) + "/"};
}

TCommand DrugOrder(const TDocumentOptions& o, const TDrugOrder& d) {
  // The accepted and collection dates carry no time. The receipt number and copies go as numbers
  // before "*k", then the four converted texts.
  return {
      fmt::format("{};{};{};{}*k", Day(d.accepted), Day(d.collection), d.receiptNumber, d.copies) +
      Texts(o, {d.orderNumber, d.person, d.patient, d.doctor})};
}

TCommand DrugDescription(const TDocumentOptions& o, const std::vector<std::string>& lines,
                         const std::string& name) {
  // The count in the head is taken after the cap, so it matches the lines sent, and the drug name
  // follows them.
  const auto kept = Capped(lines, kMaxDrugDescriptionLines);
  return {fmt::format("1;{}@D", kept.size()) + Texts(o, kept) + Texts(o, {name})};
}

TCommand DeleteDrugDescription(const TDocumentOptions& o, const std::string& name) {
  return {"2@D" + Texts(o, {name})};
}

std::vector<TCommand> DrugListEvaluation(const TDocumentOptions& o, const TDrugListEvaluation& e,
                                         const std::vector<TDrugRow>& rows) {
  std::vector<TCommand> out;
  // One command is built per row, each carrying its position and the row count, with the shared
  // evaluation fields repeated in each. For example, three rows give "…;1;3@r", "…;2;3@r" and
  // "…;3;3@r". No rows give no commands.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TDrugRow& r = rows[i];
    out.push_back({fmt::format("{};{};{};{};{}@r", e.protocolVersion, Flag(e.printRefund),
                               Flag(e.printLimit), i + 1, rows.size()) +
                   Texts(o, {r.name, e.prescription, e.number}) + Amt(r.quantity) + "/" +
                   Amt(r.price) + "/" + r.ptu + "/" + Amt(e.valueToLimit) + "/" +
                   Amt(e.paymentToLimit) + "/" + Amt(e.value) + "/"});
  }
  return out;
}

TCommand PrescriptionEvaluation(const TDocumentOptions& o, const TPrescriptionEvaluation& e,
                                const std::vector<TDrugRow>& rows) {
  std::string body =
      fmt::format("{}@P", rows.size()) + Texts(o, {e.prescription, e.number, e.patient});
  // The names, and later the quantity/price/PTU triples, follow the row order, so the nth name
  // pairs with the nth triple. The five totals stand between the two loops.
  for (const TDrugRow& r : rows) {
    body += o.Convert(r.name) + CR;
  }
  for (const std::string* a : {&e.value, &e.valueToLimit, &e.feeToLimit, &e.fee, &e.refund}) {
    body += Amt(*a) + "/";
  }
  for (const TDrugRow& r : rows) {
    body += Amt(r.quantity) + "/" + Amt(r.price) + "/" + r.ptu + "/";
  }
  return {body};
}

TCommand CompoundedDrugEvaluation(const TDocumentOptions& o, const TCompoundedDrug& d,
                                  const std::vector<TDrugRow>& components) {
  // The component count leads the body, and the components' names, then their quantity/price
  // pairs, follow in the same order around the compound drug's own figures.
  std::string body = fmt::format("{};{}@l", d.protocolVersion, components.size()) +
                     Texts(o, {d.name, d.prescription});
  for (const TDrugRow& c : components) {
    body += o.Convert(c.name) + CR;
  }
  body += Amt(d.quantity) + "/" + Amt(d.value) + "/" + d.ptu + "/" + Amt(d.rate) + "/" +
          Amt(d.vatAmount) + "/";
  for (const TDrugRow& c : components) {
    body += Amt(c.quantity) + "/" + Amt(c.price) + "/";
  }
  return {body};
}

TCommand AdditionalSerialPort(bool nonFiscalPrintouts, int density) {
  return {fmt::format("{};{}#y", Flag(nonFiscalPrintouts), density)};
}

// --- Ticket printer and concessions --------------------------------------------------------

std::vector<TCommand> ProgramConcessions(const TDocumentOptions& o,
                                         const std::vector<TConcession>& rows) {
  std::vector<TCommand> out;
  std::size_t inCommand = 0;
  for (const TConcession& r : rows) {
    // A row with an empty index is skipped and does not count. A new "1@R" command opens whenever
    // the counter wraps to 0, so a command holds at most kConcessionsPerCommand rows, and row
    // kConcessionsPerCommand + 1 opens the second command. A "$" after the value marks an amount.
    if (r.index.empty()) {
      continue;
    }
    if (inCommand == 0) {
      out.push_back({"1@R"});
    }
    out.back().body += r.index + "/" + r.group + "/" + Amt(r.value) + (r.amount ? "$" : "") + "/" +
                       o.Convert(r.name) + CR;
    inCommand = (inCommand + 1) % kConcessionsPerCommand;
  }
  return out;
}

std::vector<TCommand> ProgramConcessionGroups(const TDocumentOptions& o,
                                              const std::vector<TConcessionGroup>& rows) {
  std::vector<TCommand> out;
  std::size_t inCommand = 0;
  for (const TConcessionGroup& r : rows) {
    // This works the same way as the concessions: a row with an empty group is skipped, and a new
    // "2@R" command opens every kConcessionsPerCommand counted rows.
    if (r.group.empty()) {
      continue;
    }
    if (inCommand == 0) {
      out.push_back({"2@R"});
    }
    out.back().body += r.group + "/" + o.Convert(r.name) + CR;
    inCommand = (inCommand + 1) % kConcessionsPerCommand;
  }
  return out;
}

TCommand ConcessionIndexesQuery() {
  return {"110#s"};
}
TCommand ConcessionQuery(const std::string& index) {
  return {"112;" + index + "#s"};
}
TCommand ConcessionGroupsQuery() {
  return {"111#s"};
}
TCommand DailyReportConcessionsQuery(const std::string& report) {
  return {"113;" + report + "#s"};
}
TCommand ConcessionRangeFirstQuery(const std::string& from, const std::string& to) {
  return {"114;" + from + ";" + to + "#s"};
}
TCommand ConcessionRangeNextQuery() {
  return {"115#s"};
}
TCommand ConcessionRangeEndQuery() {
  return {"116#s"};
}
TCommand ConcessionsControlNumberQuery() {
  return {"117#s"};
}

TCommand TicketLine(const TDocumentOptions& o, const TTicketLine& t) {
  // These six converted texts end every ticket variant, after the two validity dates.
  const std::string common = Texts(o, {t.passenger, t.fromStop, t.awayCourse, t.toStop,
                                       t.returnCourse, t.additionalInformation});
  const std::string validity = DottedDay(t.validFrom) + CR + DottedDay(t.validTo) + CR;
  // The ticket type is sent one higher than its index. The quantity, PTU and concession index go
  // unconverted.
  if (t.command == TTicketCommand::Standard) {
    return {fmt::format("{};{}@L", t.ticketType + 1, t.ticketKind) + o.Convert(t.name) + CR +
            t.quantity + "/" + Amt(t.price) + "/" + Amt(t.amount) + "/" + t.ptu + "/" +
            t.concessionIndex + "/" + validity + common};
  }
  // The refund flag is inverted: it is sent as 1 when the concession is not refunded.
  const std::string numeric =
      fmt::format("{};{};{};{};{};{}", t.ticketType + 1, t.ticketKind, t.discountType,
                  Flag(t.charged), Flag(!t.concessionRefund), Flag(t.storno));
  // The "@L3" variant puts the discount and concession index between the PTU and the charge.
  if (t.command == TTicketCommand::Extended3) {
    return {numeric + "@L3" + o.Convert(t.name) + CR + t.quantity + "/" + Amt(t.price) + "/" +
            Amt(t.amount) + "/" + t.ptu + "/" + t.discount + "/" + t.concessionIndex + "/" +
            t.charge + "/" + validity + common};
  }
  // Every other command value gives "@L4", which adds the concession type to the numeric head. The
  // rounding is sent as an integer, the concession value raw, and the concession and group names
  // converted.
  return {numeric + fmt::format(";{}@L4", t.concessionType) + o.Convert(t.name) + CR + t.quantity +
          "/" + Amt(t.price) + "/" + Amt(t.amount) + "/" + t.ptu + "/" + t.discount + "/" +
          t.charge + "/" + std::to_string(t.rounding) + "/" + t.concessionValue + "/" +
          o.Convert(t.concessionName) + CR + o.Convert(t.concessionGroupName) + CR + validity +
          common};
}

TCommand TicketAdditionalInformation(const TDocumentOptions& o,
                                     const std::vector<std::string>& lines) {
  const auto kept = Capped(lines, kMaxTicketInformationLines);
  // The count is taken after the cap at kMaxTicketInformationLines.
  return {fmt::format("{}@I", kept.size()) + Texts(o, kept)};
}

TCommand TicketItemClosure() {
  return {"0@L"};
}

TCommand TicketReport(const TDocumentOptions& o, const TSpecialDate& from, const TSpecialDate& to,
                      const std::string& cashier, const std::string& cashDesk) {
  // Dates without time, with kTicketReportCode as the report kind before "#o".
  return {fmt::format("{};{};{}#o", Day(from), Day(to), kTicketReportCode) +
          Texts(o, {cashier, cashDesk})};
}

// --- Discount rules ------------------------------------------------------------------------

TCommand DiscountForReceiptItem(const TDocumentOptions& o, int item, long long grosze,
                                const std::string& description) {
  // The grosze value goes as an integer, without the separator override.
  return {fmt::format("{};{}@sd", item, grosze) + Texts(o, {description})};
}

TCommand DiscountRule(const TDocumentOptions& o, const TDiscountRule& r) {
  // Both dates go as "YY;MM;DD". The price and limit are sent as typed, with no separator
  // override.
  return {Day(r.from) + ";" + Day(r.to) + "?r" + Texts(o, {r.ean, r.promotionId}) + r.price + "/" +
          r.limit + "/"};
}

TCommand DiscountRuleQuery(const TDocumentOptions& o, const std::string& ean) {
  return {"?dg" + Texts(o, {ean})};
}

TCommand CheckEan(const TDocumentOptions& o, const std::string& ean) {
  return {"?a" + Texts(o, {ean})};
}

TCommand ResetDiscountsTable() {
  return {"@dc"};
}

// --- Article database and printouts ----------------------------------------------------------

TCommand ArticleRecord(const TDocumentOptions& o, const TArticle& a) {
  return {a.code + "$kP" + Texts(o, {a.name}) + Amt(a.price) + "/" + a.ptu + "/"};
}
TCommand ArticleReadFirst(const std::string& from, const std::string& to) {
  // "0;from;to$kG" reads the first article of the range, and "1$kG" reads each following one.
  return {"0;" + from + ";" + to + "$kG"};
}
TCommand ArticleReadNext() {
  return {"1$kG"};
}
TCommand ArticleDelete(const std::string& from, const std::string& to) {
  return {from + ";" + to + "$kD"};
}
TCommand NonFiscalPrintout(const TDocumentOptions& o, const std::string& parameters,
                           const std::vector<std::string>& lines) {
  const auto kept = Capped(lines, kMaxNonFiscalLines);
  // The count is taken after the cap at kMaxNonFiscalLines, followed by the parameters as given.
  return {fmt::format("{};{}$kW", kept.size(), parameters) + Texts(o, kept)};
}
TCommand ArticleReport(const std::string& from, const std::string& to) {
  return {from + ";" + to + "$kR"};
}
TCommand ArticleDatabaseParametersQuery() {
  return {"$kI"};
}
TCommand ReceiptCopy() {
  return {"$kC"};
}

// --- SDF-3 service group -----------------------------------------------------------------------

TCommand ForcedTask(int item) {
  // The item is clamped into range first. Items 0..4 map to "1$DRep".."5$DRep", and items 5 and
  // above to "0$DLOG", "1$DLOG", and so on. For example, item 6 gives "1$DLOG".
  const int i = std::clamp(item, 0, kForcedTaskCount - 1);
  return {i < 5 ? fmt::format("{}$DRep", i + 1) : fmt::format("{}$DLOG", i - 5)};
}
TCommand SharedKeyDatesQuery() {
  return {"0?gsKey"};
}
TCommand VersionAndCrc(bool read) {
  return {read ? "1;?si" : "0;?si"};
}
TCommand ActualizerVersionQuery() {
  return {"?vu"};
}
TCommand RepositoryCommunicationStatusQuery() {
  return {"?Cpdc"};
}
TCommand EReceiptTask(int kind) {
  // The kind is clamped into 1..3, so 0 gives "1?EPa" and 7 gives "3?EPa".
  return {fmt::format("{}?EPa", std::clamp(kind, 1, 3))};
}
TCommand OwnershipTypeQuery() {
  return {"211#s"};
}
TCommand EftOperationQuery() {
  return {"?EFTa"};
}
TCommand PrintoutStorage(const TDocumentOptions& o, const std::string& fileName) {
  return {"@SPRN" + Texts(o, {fileName})};
}
TCommand VerifyDailyReportsChain() {
  return {"@RUN252/"};
}

// --- Tunnelling and the second port ------------------------------------------------------------

TCommand TransmissionTunnel(TTunnelFunction function, int port, int queue, int connectionType,
                            const std::string& address, int count, const ByteString& data) {
  // The function is sent as its underlying integer.
  const std::string head = fmt::format("{};{};{}^x", static_cast<int>(function), port, queue);
  switch (function) {
    case TTunnelFunction::Close:
    case TTunnelFunction::Open:
      // Open and Close send the connection type and address, while the count and data are ignored.
      return {head + fmt::format("{}/{}/", connectionType, address)};
    case TTunnelFunction::Read:
      // Read sends only the count.
      return {head + fmt::format("{}/", count)};
    case TTunnelFunction::Write:
      break;
  }
  // Write, and any value not named in the switch, sends the data length in bytes and then the hex
  // text and CR. For example, 3 bytes give "3/" and six hex digits.
  return {head + fmt::format("{}/", data.size()) + protocol::BytesToHex(data) + CR};
}

TCommand ModemLines(int port, int set, int reset) {
  return {fmt::format("{}^m{}/{}/", port, set, reset)};
}

TCommand Pc2ApplicationControl(const TDocumentOptions& o, int function, int type, bool returnsData,
                               const std::string& data, const std::string& amount) {
  return {fmt::format("{};{};{}^s", function, type, Flag(returnsData)) + Texts(o, {data}) +
          Amt(amount) + "/"};
}

TCommand ApplicationStateControl(const TDocumentOptions& o, const TApplicationState& s) {
  return {fmt::format("{};{};{};{};{}^r", s.function, s.type, s.options, s.status, s.valueType) +
          Texts(o, {s.data}) + Amt(s.amount) + "/"};
}

TCommand PrintoutTransmission(const TDocumentOptions& o, int function, int printout, int firstLine,
                              int lines, const std::string& data) {
  // Five CRs stand as empty fields between "^w" and the numbers, and the converted data ends with
  // two CRs.
  return {fmt::format("{}^w\r\r\r\r\r{}/{}/{}/", function, printout, firstLine, lines) +
          o.Convert(data) + "\r\r"};
}

// --- Further online readouts -----------------------------------------------------------------

TCommand PublicKeysQuery() {
  return {"@GKEY"};
}
TCommand ProcessLogsQuery(int level, int module, const TSpecialDate& from, const TSpecialDate& to) {
  // The level and module are followed by both ends of the range as "YY;MM;DD;HH;NN".
  return {fmt::format("{};{};{};{}@LOG", level, module, DayAndTime(from), DayAndTime(to))};
}
TCommand UpgradeLogsQuery() {
  return {"#LOG"};
}
TCommand DataInitialization(const TDocumentOptions& o, const std::string& uniqueNumber,
                            const std::string& serialNumber, const std::string& mac) {
  return {"#XD" + Texts(o, {uniqueNumber, serialNumber, mac})};
}
TCommand ActualizationStateQuery() {
  return {"?FWUPD"};
}
TCommand ActualizationControl(int command) {
  return {fmt::format("{}#FWUPD", command)};
}
TCommand RepositoryInformationQuery() {
  return {"?PROC"};
}

}  // namespace kestra::controller
