// Copyright (c) 2026 Kestra workbench developers.
// Command builders of the sales pages (receipt): plain functions over the pages' values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frames/page_builders.h"
#include "protocol/errors.h"

namespace kestra::frames {

// An input that cannot form a command (a number that is not one ...); raised
// before anything is sent.
KESTRA_DECLARE_ERROR(ESalesInputError, protocol::EKestraError);

// --- Item lists shared by the pages and their tests -------------------------

// "Wersja protokołu" of the receipt opening.
enum class TReceiptOpenProtocol { V123, V4, Pharmacy, Macedonian, V5, Kenyan };
std::vector<std::string> ReceiptOpenProtocolItems();
// "Rodzaj paragonu" offered with a protocol.
std::vector<std::string> ReceiptTypeItems(int protocol);
std::vector<std::string> CustomerIdTypeItems();

// "Typ faktury", "Opis", "Typ formatki" of the invoice opening.
std::vector<std::string> InvoiceTypeItems();
std::vector<std::string> InvoiceDescriptionItems();
std::vector<std::string> InvoiceFormTypeItems();

// "Wersja protokołu" of the receipt lines and the grid header of each.
enum class TLinesVersion { V1, V234, V2004, V2005, Kosovo, Macedonian, Kenyan };
std::vector<std::string> ReceiptLinesVersionItems();
std::vector<std::string> ReceiptLinesColumns(int version);
// Every column the lines grid holds (the widest version's set).
constexpr int kReceiptLinesColumnCount = 10;
constexpr int kReceiptLinesRowCount = 100;

// The pharmacy lines grid.
std::vector<std::string> PharmacyLinesColumns();
constexpr int kPharmacyLinesRowCount = 50;

// The deposits grid and its kind column.
std::vector<std::string> DepositColumns();
std::vector<std::string> DepositKindItems();
constexpr int kDepositRowCount = 20;

// Payment forms: the forms by number, the grid columns, protocols, operations.
std::vector<std::string> PaymentFormNames();
std::vector<std::string> PaymentFormsColumns();
std::vector<std::string> PaymentFormsProtocolItems();
std::vector<std::string> PaymentFormsOperationItems();
constexpr int kPaymentFormsRowCount = 32;
enum TPaymentColumn {
  pcKind,
  pcAmount,
  pcName,
  pcCurrency,
  pcCurrencyAmount,
  pcRate,
  pcChange,
  pcPrecision,
};
std::vector<std::string> AuthorizedPaymentOperationItems();

// Invoice options.
std::vector<std::string> InvoiceOptionsProtocolItems();
std::vector<std::string> IdentifierTypeItems();
std::vector<std::string> BuyerOptionsItems();
std::vector<std::string> SellerOptionsItems();
std::vector<std::string> PurchaserLabelItems();
std::vector<std::string> PrintingOptionItems();

// Printout after the receipt, buyer identifier, advance.
std::vector<std::string> PrintoutAfterReceiptActionItems();
constexpr int kPrintoutAfterReceiptRows = 20;
std::vector<std::string> BuyerIdentifierTypeItems();
std::vector<std::string> AdvanceActionItems();

// A grid cell that stands for a tick ("Reszta", "Zwiększona precyzja kursu"):
// any text but "", "0" and "Nie".
bool IsTicked(const std::string& cell);

// --- Builders -----------------------------------------------------------------

// Page 7: the receipt opening ("$h", "$s", "$hk").
ByteString ReceiptOpenCommand(const TValues& v, const controller::TDocumentOptions& o);
// Page 95: the invoice opening ("$h" with the invoice parameters).
ByteString InvoiceOpenCommand(const TValues& v, const controller::TDocumentOptions& o);

// Pages 8 and 139: one command per row and the "Nr linii" that follows them.
// Page 139's columns: name, quantity, prescription, PTU, price, value, payment
// and "Opis", which makes the row a "^a" line with it as the second name line.
struct TLinesCommands {
  TPackets packets;
  long long nextLineNumber = 1;
  int rows = 0;  // rows sent
};
TLinesCommands ReceiptLinesCommands(const TValues& v, const controller::TDocumentOptions& o);
TLinesCommands PharmacyLinesCommands(const TValues& v, const controller::TDocumentOptions& o);

// Page 29.
TPackets DepositCommands(const TValues& v, const controller::TDocumentOptions& o);
// Page 46.
TPackets PaymentFormCommands(const TValues& v, const controller::TDocumentOptions& o);
// Page 171: <operation>;<form>;0;0;<authorization 0/1>$b<amount>/<name> CR
// <currency> CR <currency amount>/<cashback>/ — the one flag is the tick
// "Autoryzacja na terminalu płatniczym"; operation 2 cancels, 0 declares.
ByteString AuthorizedPaymentCommand(const TValues& v, const controller::TDocumentOptions& o);

// Page 96 (and the invoice editor): the "@c" invoice options, the layout the
// invoice editor sends: copies;buyer options;seller options;paid (1 when the
// paid text is given);YY;MM;DD (sale date);option word 1;option word 2;
// identifier type;option word 3[;purchaser label with "2017"] "@c"
// [payment date YYYY-MM-DD] CR, payment form, customer, seller, paid, system
// number (each CR) [with "2017": the additional information lines joined by
// LF, CR, buyer CR]. Option words: positions 0-5, 6-13 and 14-18, bit 0 first.
struct TInvoiceOptions {
  bool protocol2017 = false;
  std::string additionalCopyCount = "1";
  int buyerOptions = 0;
  int sellerOptions = 0;
  int purchaserLabel = 0;
  int identifierType = 0;
  TDateTime saleDate;
  std::optional<TDateTime> paymentDate;  // when "Termin i forma płatności" is ticked
  std::string paymentForm, customer, seller, paid, systemNumber, buyer;
  std::vector<bool> printingOptions;             // positions 0 ... 18
  std::vector<std::string> additionalInfoLines;  // sent joined by LF
};
// The three option words (positions 0-5, 6-13, 14-18).
std::vector<unsigned> PrintingOptionWords(const std::vector<bool>& options);
ByteString InvoiceOptionsCommand(const TInvoiceOptions& io, const controller::TDocumentOptions& o);
// The page's values ("PrintingOptions" as one "0"/"1" character per position).
TInvoiceOptions InvoiceOptionsFromValues(const TValues& v);

// Page 92.
TPackets PrintoutAfterReceiptCommands(const TValues& v, const controller::TDocumentOptions& o);
// Page 114.
ByteString BuyerIdentifierCommand(const TValues& v, const controller::TDocumentOptions& o);
// Page 118.
ByteString AdvanceCommand(const TValues& v, const controller::TDocumentOptions& o);

// --- Payment grid arithmetic ---------------------------------------------------

// The rate as the printer's integer: rate x 10000, or x 100000000 with the
// increased precision; nothing when the text is not a non-negative number.
std::optional<std::string> RateAsInteger(const std::string& rate, bool increasedPrecision);
// After the cell `column` of a payment row was edited: the row with the
// amount, currency amount or rate worked out from the other two (amount =
// currency amount x rate, to 2 decimals). Unchanged when they are not numbers.
std::vector<std::string> RecomputePaymentRow(std::vector<std::string> row, int column,
                                             char separator);

// --- Receipt lines files ------------------------------------------------------

// The text of a lines file: `existing` with its section "Lines" replaced by
// the rows up to the first one without a name (key row number + column).
std::string LinesFileText(const std::string& existing, const TGrid& grid);
// The cells of a lines file's section "Lines" (empty where a key is missing).
TGrid ParseLinesFile(const std::string& text, int rows, int columns);

}  // namespace kestra::frames
