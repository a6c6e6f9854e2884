// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of the status, information and device control pages: one plain function per
// command.
#pragma once

#include <string>
#include <vector>

#include "controller/command_builders.h"

namespace kestra::controller {

// --- Reading the printer ---------------------------------------------------

// The eleven request kinds of the cash desk information: "#u", "#s" (after the
// ignored parameter), "22#s", "23#s", "24#s", "50#s", "51#s" or "99#s", each
// with the send flags the printer expects for it.
inline constexpr int kCashDeskRequestKinds = 11;
TCommand CashDeskInformationQuery(const TDocumentOptions& o, int kind);
// "$g" <name> CR <PTU> "/": may the article still be sold?
TCommand SalePossibilityQuery(const TDocumentOptions& o, const std::string& name,
                              const std::string& rate);
// "#m" <currency> CR: the exchange rate of a currency ("#M" answers).
TCommand ExchangeRateQuery(const TDocumentOptions& o, const std::string& currency);
// "<kind>;<index>?l": one piece of the last receipt's data.
TCommand LastReceiptQuery(int kind, int index);
// "101#s" (first version) or "102#s" (second): the last daily report.
TCommand LastDailyReportQuery(bool secondVersion);
// "#A": the payment terminal's authorization state.
TCommand EftAuthorizationQuery();
// "@p1/" reads, "@p2/" resets the printed paper counter.
TCommand PrintedPaperQuery(bool reset);
// Events by dates ("10$o" YYYY-MM-DD "/" YYYY-MM-DD "/"), by record numbers
// ("11$o" from "/" to "/"), and the next record of the range ("12$o").
TCommand EventsByDates(const std::string& from, const std::string& to);
TCommand EventsByNumbers(int from, int to);
TCommand NextEvent();
// "<n>$i", or "210#s" for the protected memory (item 11 of the page).
TCommand DeviceInformationQuery(int item);
// The query of each device information item, in the page's order.
std::string DeviceInformationMnemonicQuery(int item);
// "0?D" (kind 0) or "1?D" (kind 1): the connected displays.
TCommand ConnectedDisplaysQuery(int kind);
// "@dc1/" reads, "@dc2/" resets the drawer opening counter.
TCommand DrawerCounter(bool reset);
// "?DevID" or "?ShortID".
TCommand DeviceIdQuery(bool shortId);
// "0?if" (the first interface) or "1?if" (the following one).
TCommand NetworkInterfacesQuery(bool first);
// "<n>?ifi": one network interface's state (0, 2 or 4).
TCommand NetworkInterfaceStateQuery(int interfaceNumber);
// "?dns".
TCommand DnsQuery();
// "@PROC" <process id> "/".
TCommand ProcessStateQuery(const std::string& processId);
// "<n>$t": one self-test.
TCommand SelfTest(int testNumber);
// "?m": the transmission the device logged, from "from" (a line number, may
// be empty), over the PC2 port when `pc2`.
TCommand TransmissionLogQuery(const std::string& from, bool pc2, bool writesOnly,
                              bool withoutIntervals);

// --- Device control ----------------------------------------------------------

// The customer display: "<line>$d" <text> (framed without checksum) for the
// first line; "<line>!d" and the next lines, each CR. `formFeed` puts 0x0C
// before the text (the display modes that clear it first).
TCommand DisplayFirstLine(const TDocumentOptions& o, int line, const std::string& text,
                          bool formFeed);
TCommand DisplayNextLines(const TDocumentOptions& o, int line,
                          const std::vector<std::string>& texts);
// "<lines>#l", or "<lines>;1#l" cutting the paper after the feed.
TCommand PaperFeed(int lines, bool cut);
// "$m": the printer's menu opened.
TCommand EnterMenu();
// "@SRP": the printer restarts.
TCommand RestartPrinter();
// "1^e<mask>/<blocking>/" CR: the notification flags programmed with the PC
// port blocking switches (bit 0 after a receipt, bit 1 after another printout).
TCommand NotificationsProgram(long long mask, bool blockAfterReceipt, bool blockAfterPrintout);

// --- Online services ---------------------------------------------------------

// "@e" <identifier> CR, or "<protocol>;<mode>;3@e" with the e-receipt protocol
// and the server-acknowledgement mode, or "<protocol>;2@e" with the protocol only.
TCommand TransactionIdWithOptions(const std::string& identifier, int protocolItem, int modeItem);
// "?e": the last e-receipt's state.
TCommand EReceiptStateQuery();
// "<max kb>!e0/<number kind>/<number>/<contents>/" asks the first piece of an
// e-document; "!e1/" the next, "!e2/" the last one again.
enum class TEDocumentRequest { First = 0, Next = 1, Repeat = 2 };
struct TEDocumentSelection {
  std::string maxKb = "4";
  int numberKind = 1;  // 0 "JPK ID", 1 "Wydruk nr"
  std::string number = "1";
  int contents = 3;  // "JWS", "Wizualizacja", ..., "JWS + Wizualizacja bez grafik"
};
TCommand EDocumentQuery(TEDocumentRequest request, const TEDocumentSelection& s);
// "<status>?EDB": the e-document database (0, 1 or 2).
TCommand EDocumentDatabaseQuery(int status);
// "!EDB" <JPK ID> "/": a rejected e-document removed from the database.
TCommand RemoveRejectedEDocument(const std::string& jpkId);
// "?NAAK": the device's AES key for the online API.
TCommand OnlineApiKeyQuery();
// "@NASCP" <PFX in base64> CR <encrypted password in base64> CR <IV in base64> CR.
TCommand OnlineApiCertificate(const std::string& pfxBase64, const std::string& passwordBase64,
                              const std::string& ivBase64);
// A programming command of settings: "[<params>;]<mnemonic>" and the values,
// each "/"-ended (numbers) or CR-ended (texts, converted): "@EPAR", "@EMF",
// "@EPNG", "@NA", "@EFT".
struct TSettingValue {
  std::string value;
  bool text = false;
};
TCommand SettingsProgram(const TDocumentOptions& o, const std::string& parameters,
                         const std::string& mnemonic, const std::vector<TSettingValue>& values);
// "[<params>]<mnemonic>": the matching read ("?EPAR", "1?EPAR", "?EMF", "0?NA", ...).
TCommand SettingsQuery(const std::string& parameters, const std::string& mnemonic);
// "^q0/" <receipt>/<gross>/<net>/<VAT>/<cashback>/<cashback limit>/<currency>/ starts a
// payment, "^q1/" continues, "2^q" cancels; "1?q" and "2?q" ask its state.
struct TEftPayment {
  std::string receipt, gross, net, vat, cashback, cashbackLimit, currency;
};
TCommand EftPaymentStart(const TEftPayment& p);
TCommand EftPaymentContinue();
TCommand EftPaymentCancel();
TCommand EftPaymentStateQuery(int kind);

}  // namespace kestra::controller
