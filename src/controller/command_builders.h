// Copyright (c) 2026 Kestra workbench developers.
// The ready-made command bodies of the controller: one plain function per command.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/bytes.h"
#include "protocol/charset.h"
#include "protocol/packet.h"

namespace kestra::controller {

using protocol::ByteString;

// A command body and the send flags it goes out with.
struct TCommand {
  ByteString body;
  protocol::SendFlags flags = protocol::kSendNormal;
  bool operator==(const TCommand&) const = default;
};

// The controller's document options that shape command bodies.
struct TDocumentOptions {
  protocol::CharacterSet characterSet = protocol::CharacterSet::Mazovia;
  // A text put in front of some queries ("#s", "#u", "#c", "#r", "#d", "#n").
  std::string ignoredParameter;
  // When either is set, both are added as CR-ended fields where a command says so.
  std::string cashRegisterName;
  std::string cashierName;
  // Printer version: Polish (false) or Macedonian (true).
  bool macedonian = false;
  // Set by the settings dialog for the document editors: show the time a
  // document took, and the item indexes of the discount and deposit
  // calculation methods.
  bool measurePrintTime = false;
  int discountCalculation = 0;
  int depositCalculation = 0;

  ByteString Convert(const std::string& text) const;
  ByteString NamesTrailer() const;
};

// --- The shape of a command body ------------------------------------------
//
// "<parameters joined by ;><mnemonic><fields>": every body below is assembled
// by one of the functions of this section, so each mnemonic is written once.

// One field after the mnemonic: a text (Windows-1250, converted to the
// printer's character set, CR-ended), an amount (through the decimal
// separator, "/"-ended), or bytes as they are.
struct TField {
  enum class Kind { Text, Amount, Raw };
  Kind kind = Kind::Raw;
  std::string value;
  static TField Text(std::string windows1250) { return {Kind::Text, std::move(windows1250)}; }
  static TField Amount(std::string typed) { return {Kind::Amount, std::move(typed)}; }
  static TField Raw(std::string bytes) { return {Kind::Raw, std::move(bytes)}; }
};
using TFields = std::vector<TField>;
using TParameters = std::vector<std::string>;

// The receipt line mnemonics: "$l", the extended "^l", the ticket printer's "@L1"/"@L2".
enum class TLineMnemonic { Plain, Extended, Ticket, ExtendedTicket };

// "$h": a receipt or invoice opening.
ByteString ReceiptOpenBody(const TDocumentOptions& o, const TParameters& p, const TFields& f);
// "$hk": the Kenyan receipt opening.
ByteString KenyanReceiptOpenBody(const TDocumentOptions& o, const TParameters& p, const TFields& f);
// "$s": a pharmacy receipt opening.
ByteString PharmacyOpenBody(const TDocumentOptions& o, const TParameters& p, const TFields& f);
// A receipt line.
ByteString ReceiptLineBody(const TDocumentOptions& o, TLineMnemonic m, const TParameters& p,
                           const TFields& f);
// "$e": a closing or a cancellation.
ByteString CloseBody(const TDocumentOptions& o, const TParameters& p, const TFields& f);
// "$x": a closing with payment forms.
ByteString ClosePaymentFormsBody(const TDocumentOptions& o, const TParameters& p, const TFields& f);
// "$y": a closing with payment rows and deposits.
ByteString ClosePaymentRowsBody(const TDocumentOptions& o, const TParameters& p, const TFields& f);
// "$b": a payment form of the receipt.
ByteString PaymentFormBody(const TDocumentOptions& o, const TParameters& p, const TFields& f);
// "^x": the transmission tunnel.
ByteString TunnelBody(const TDocumentOptions& o, const TParameters& p, const TFields& f);

// --- Clock and error handling ----------------------------------------------

struct TClockTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
// "YY;MM;DD;HH;NN;SS$c" and the names trailer.
TCommand SetClock(const TDocumentOptions& o, const TClockTime& t);
// "<printer mode>#e": the printer's own error-handling mode number.
TCommand PrinterErrorMode(int printerMode);

// --- Transactions ---------------------------------------------------------

// Receipt start. With `extraLines` (at most 10 used): n;k[;0;f]$h lines
// [additional text]. Macedonian without lines: n;0;<return>$h. Otherwise n$h.
TCommand BeginTransaction(const TDocumentOptions& o, int lines,
                          const std::optional<std::vector<std::string>>& extraLines = {},
                          const std::string& additionalText = {}, int additionalFields = 0,
                          bool isReturn = false);

// An item line; a PTU starting with "P" makes a deposit line.
struct TReceiptLine {
  int lineNumber = 1;
  std::string name;
  std::string discount;  // "", an amount, or a percentage ending "%"; "-" for a markup
  std::string gross;
  std::string price;
  std::string ptu;
  std::string quantity;
};
TCommand SendReceiptLine(const TDocumentOptions& o, const TReceiptLine& line);

// Deposit kinds of SendDeposit.
enum class DepositKind : int { Taken = 6, TakenCancel = 7, Returned = 10, ReturnedCancel = 11 };
TCommand SendDeposit(const TDocumentOptions& o, DepositKind kind, const std::string& value,
                     const std::string& number = {}, const std::string& quantity = {});

// "0$e" + names; the optional number and text are accepted as the command allows.
TCommand CancelTransaction(const TDocumentOptions& o, const std::string& number = {},
                           const std::string& text = {});

struct TCloseTransaction {
  std::string cashierCode;
  std::string discount = "0";             // R
  std::optional<std::string> secondCash;  // W (Macedonian)
  bool shortSummary = false;              // S
  int discountSign = 0;                   // G
  int endingPosition = 0;                 // E
  std::vector<std::string> footerLines;   // at most 10 are sent
  std::string cash = "0";                 // P
  std::string total = "0";                // T
};
TCommand CloseTransaction(const TDocumentOptions& o, const TCloseTransaction& c);

// Closing with payment forms ("$x").
struct TClosePayments1 {
  std::vector<std::string> footerLines;  // Polish: always 5 sent, missing ones empty
  int endingPosition = 0;
  bool shortSummary = false;
  int discountSign = 0;
  bool cash = false, card = false, cheque = false, voucher = false;
  bool depositsTaken = false, depositsReturned = false, changeUsed = false;
  std::string cashier;
  std::string cardName, chequeName, voucherName;
  std::string total = "0", discount = "0", cashAmount = "0", cardAmount = "0", chequeAmount = "0",
              voucherAmount = "0", depositsTakenAmount = "0", depositsReturnedAmount = "0",
              change = "0";
  // Macedonian only.
  std::optional<std::string> secondCash;
  std::string cardCurrency, chequeCurrency, voucherCurrency;
};
TCommand ClosePayments1(const TDocumentOptions& o, const TClosePayments1& c);

// Closing with payment rows and deposits ("$y").
struct TPaymentRow {
  int form = 0;
  std::string name;
  std::string amount;
};
struct TDepositRow {
  std::string number;
  std::string quantity;
  std::string amount;
};
struct TClosePayments2 {
  std::vector<std::string> footerLines;  // at most 10
  int endingPosition = 0;
  bool shortSummary = false;
  int discountSign = 0;
  std::string cashDesk, cashier, systemNumber;
  std::vector<TPaymentRow> payments;          // at most 32
  std::vector<TDepositRow> depositsTaken;     // at most 30
  std::vector<TDepositRow> depositsReturned;  // at most 30
  bool changeFlag = false;
  bool cashFlag = false;
  std::optional<std::string> discountDescription;
  std::string total = "0", displayed = "0", discountValue = "0", cash = "0", change = "0";
};
TCommand ClosePayments2(const TDocumentOptions& o, const TClosePayments2& c);

// --- Pharmacy printers ----------------------------------------------------

TCommand PharmacyBegin(const TDocumentOptions& o, int lines,
                       const std::optional<std::vector<std::string>>& extraLines = {});
struct TPharmacyLine {
  int lineNumber = 1;
  std::string name, quantity, prescription, ptu, price, value, payment;
  std::optional<std::string> secondName;     // accepted, no caller passes it
  std::optional<std::string> reimbursement;  // accepted, no caller passes it
};
TCommand PharmacyLine(const TDocumentOptions& o, const TPharmacyLine& line);
TCommand PharmacyClose(const TDocumentOptions& o, const std::string& cashier,
                       const std::optional<std::vector<std::string>>& footerLines,
                       const std::string& cash, const std::string& total,
                       const std::optional<std::string>& third = {});

// --- Device, cash and reports ---------------------------------------------

TCommand OpenDrawer();
TCommand Beep();
TCommand CashWithdrawal(const TDocumentOptions& o, const std::string& amount,
                        const std::optional<std::string>& text = {});
// Sent as "YY;MM;DD", two digits each.
struct TReportDate {
  int year;
  int month;
  int day;
};
TCommand DailyReport(const TDocumentOptions& o, const std::optional<TReportDate>& date = {});
// The six error-handling modes of the settings (0..5) and the command each sends.
TCommand SetErrorHandlingMode(int mode);

// --- Article database check ("#b") ----------------------------------------

TCommand DatabaseCheckStart();
// One article: name and its PTU letter.
TCommand DatabaseCheckItem(const TDocumentOptions& o, const std::string& name,
                           const std::string& rate);
TCommand DatabaseCheckEnd(const TDocumentOptions& o);
TCommand DatabaseCheckReport();

// --- Tunnelling test ("^x") -------------------------------------------------

TCommand TunnelOpen(int port, int length);
TCommand TunnelRead(int port, int length);
TCommand TunnelWrite(int port, int length, const std::string& hexData);
TCommand TunnelClose(int port, int count);

// --- Non-fiscal printouts ("$w") -------------------------------------------

// "0;<printout>;0$w": a non-fiscal printout begins.
TCommand NonFiscalBegin(int printout);
// "<printout>;0;0;0;0;0;0$w" and the texts, each CR-ended, as the printer
// gets them (converted already, when they need it).
TCommand NonFiscalLine(int printout, const std::vector<ByteString>& texts);
// "1;<printout>;0;0$w": the printout ends.
TCommand NonFiscalEnd(int printout);

// --- Identifiers of a receipt -----------------------------------------------

// The buyer's identifier: "100;<type + 1>$z" (0 NIP, 1 REGON, 2 PESEL) or
// "101$z" for a purchase identifier (type 3), then the text (Windows-1250) CR.
TCommand BuyerIdentifier(const TDocumentOptions& o, int type, const std::string& identifier);
// "@e" and the transaction identifier CR, as typed: bytes the printer keeps
// without its character set.
TCommand TransactionIdentifier(const std::string& identifier);

// --- Notifications ("^e") --------------------------------------------------

// "1^e<mask>/0/" CR: the notifications of the bits in `mask` switched on.
TCommand NotificationsEnable(long long mask);
// "9^e//": the notifications waiting.
TCommand NotificationsPoll();

// --- Queries --------------------------------------------------------------

enum class StatusQuery { Standard, Variant22, Variant23, Extended };
TCommand StatusQueryCommand(const TDocumentOptions& o, StatusQuery kind = StatusQuery::Standard);
TCommand ClockQuery(const TDocumentOptions& o);
TCommand VersionQuery(bool extended);  // "#v" flags 2, or "1$v" flags 3
TCommand InfoQuery(int number);
// "#n", after the ignored parameter where the options' queries carry it.
TCommand LastErrorQuery(const std::string& ignoredParameter = {});
inline TCommand LastErrorQuery(const TDocumentOptions& o) {
  return LastErrorQuery(o.ignoredParameter);
}

}  // namespace kestra::controller
