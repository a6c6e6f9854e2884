// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of the report, cash, cashier and article database pages: one plain function
// per command. Texts are given in Windows-1250 and converted to the printer's character set here;
// amounts pass the decimal separator override.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "controller/command_builders.h"

namespace kestra::controller {

// --- Cash in and out ("#i", "#d") ------------------------------------------

// The last of the twelve payment forms goes out as 99.
inline constexpr int kCashFormCount = 12;
inline constexpr int kCashCurrencyForm = 7;  // the eighth form carries its currency

struct TCashMovement {
  bool in = true;           // "#i" cash in, "#d" cash out
  bool macedonian = false;  // the Macedonian form of the command
  int form = 0;             // item index of the payment form list (0..11)
  bool signatureSpace = false;
  std::string amount1 = "0";
  std::string currency1;
  std::string amount2 = "0";  // Macedonian
  std::string currency2;      // Macedonian
  std::optional<std::string> receiptNumber;
  std::optional<std::string> personName;  // payer or payee
};
TCommand CashMovement(const TDocumentOptions& o, const TCashMovement& m);

// "<type>#t" and the names trailer: 0 prints the non-zeroing cash report, 1 the zeroing one.
TCommand CashStateReport(const TDocumentOptions& o, int type);

// --- Shift reports ("#k", "#f", "#m") --------------------------------------

// "0#k" zeroing or "23#k" non-zeroing, shift CR cashier CR [cash register name CR].
TCommand ShiftReport(const TDocumentOptions& o, bool zeroing, const std::string& shift,
                     const std::string& cashier);

// A shift report with payment forms, the values worked out by the sales system.
struct TShiftFormsReport {
  int version = 0;  // a leading parameter when not 0
  std::string shift, cashDesk, cashier, start, end;
  std::string income = "0", outgo = "0", cashState = "0";
  std::string cards = "0", vouchers = "0", cheques = "0";
  struct TForm {
    std::string name;
    std::string amount;
  };
  std::vector<TForm> forms;  // at most 16 are sent
};
// "[version]#f" shift CR cashier CR start CR end CR income/ cards/ vouchers/ cheques/.
TCommand ShiftReportForms1(const TDocumentOptions& o, const TShiftFormsReport& r);
// "<k>#m" shift CR cash desk CR cashier CR start CR end CR, the k form names CR, then
// income/ outgo/ cash state/ and the k form amounts/.
TCommand ShiftReportForms2(const TDocumentOptions& o, const TShiftFormsReport& r);
inline constexpr std::size_t kMaxShiftForms = 16;

// --- Periodic reports ("#o", "@y", "@b") -----------------------------------

struct TShortDate {
  int year = 2000, month = 1, day = 1;
};
// D1 + D2 + "<kind>#o" and the names trailer (D = "YY;MM;DD;").
TCommand PeriodicReportByDates(const TDocumentOptions& o, int kind, const TShortDate& from,
                               const TShortDate& to);
// "<kind>#o<from>/<to>/" and the names trailer.
TCommand PeriodicReportByNumbers(const TDocumentOptions& o, int kind, long long from, long long to);
// "YY;MM@y": the monthly report of the month of `from`.
TCommand MonthlyReport(const TShortDate& from);
// D1 + "YY;MM;DD@b": the settlement report.
TCommand SettlementReport(const TShortDate& from, const TShortDate& to);

// --- Events report and service inspections ("$o") ---------------------------

struct TLongDateTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
// The range of an events report: record numbers, dates or times.
enum class TEventRange { Numbers, Dates, Times };
struct TEventsReport {
  int code = 4;
  TEventRange range = TEventRange::Numbers;
  long long fromNumber = 0, toNumber = 0;
  TLongDateTime from, to;
  // The selection text without its "/"; nothing sends no selection.
  std::optional<std::string> selection;
};
// code "$o" from to selection.
TCommand EventsReport(const TEventsReport& r);

struct TServiceInspection {
  bool extended = false;  // "20$o" with the serviceman's names, else "2$o"
  TShortDate next;        // the next inspection, sent "YYYY-MM-DD"
  std::string servicemanId, phone, firstName, surname;
};
TCommand ServiceInspectionConfirmation(const TDocumentOptions& o, const TServiceInspection& s);
// "3;<result>$o" recommendations CR service CR serviceman CR identifier CR: the inspection
// entered in the printer's service log.
TCommand ServiceInspectionRecord(const TDocumentOptions& o, int result,
                                 const std::string& recommendations, const std::string& service,
                                 const std::string& serviceman, const std::string& servicemanId);

// --- Hidden reports ----------------------------------------------------------

TCommand DescriptorsReport();                                 // "1@d"
TCommand DescriptorsReportQuery();                            // "#j"
TCommand NonResettingDailyReport(const TDocumentOptions& o);  // "$kX" and the names trailer

// --- Cashiers ("#p", "#q") ---------------------------------------------------

// With a password "6#p" cashier CR desk CR password CR (the password as typed), else
// <ignored parameter> "#p" cashier CR desk CR.
TCommand CashierLogin(const TDocumentOptions& o, const std::string& cashier,
                      const std::string& cashDesk, const std::optional<std::string>& password);
TCommand CashierLogout(const TDocumentOptions& o, const std::string& cashier,
                       const std::string& cashDesk);
TCommand CashierStatusQuery();  // "1#p"
// "5#p" old password CR new password CR.
TCommand CashierPasswordChange(const TDocumentOptions& o, const std::string& oldPassword,
                               const std::string& newPassword);
TCommand CashierAdd(const TDocumentOptions& o, const std::string& cashier,
                    const std::string& password);                               // "2#p"
TCommand CashierRemove(const TDocumentOptions& o, const std::string& cashier);  // "3#p"
TCommand CashierListClear();                                                    // "4#p"
// "7;0#p" for the first cashier of the list, "7;1#p" for each following one.
TCommand CashierListQuery(bool first);

// --- Article database and configuration changes -----------------------------

// "1?db" for the first article, "2?db" for each following one.
TCommand ArticleDatabaseQuery(bool first);
TCommand ArticleDatabaseClear();  // "1@db"
// "0;" from ";" to "?rc" (record numbers) for the first change, "1?rc" for the following.
TCommand ConfigurationChangesQuery(long long from, long long to);
TCommand ConfigurationChangesNext();

// --- Non-fiscal printouts ("$w", "^d") ---------------------------------------

TCommand TestAllNonFiscalPrintouts();  // "^d0/0/"

struct TNonFiscalOpening {
  int printout = 200;
  int header = 0;
  int options = 0;   // 1 margin, 2 copy only, 4 without header, 8 without stripes
  bool kid = false;  // e-document: the transaction identifier follows
  int protocol = 0;  // 0 as configured, 1 HALVERN, 2 MF hub
  std::string transactionId;
};
// "0;<printout>;<header>;<options>;<kid>;<protocol>$w" [transaction id CR].
TCommand NonFiscalOpening(const TNonFiscalOpening& n);
// "<printout>;<line><format>$w" and the arguments, each CR-ended, given as the printer gets them.
TCommand NonFiscalPrintoutLine(int printout, int line, const std::string& format,
                               const std::vector<ByteString>& arguments);
// "1;<printout>;" or (independent closing) "1;255;", then "<system flag>;<n>$w", the system
// number CR when given and the n additional lines CR (converted).
TCommand NonFiscalClosing(const TDocumentOptions& o, int printout, bool independent,
                          const std::string& systemNumber,
                          const std::vector<std::string>& additionalLines);
// The barcode printout: "254$w" barcode CR, then "253$w".
TCommand BarcodeLine(const TDocumentOptions& o, int direction, const std::string& code);
TCommand BarcodeEnd();

}  // namespace kestra::controller
