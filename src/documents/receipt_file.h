// Copyright (c) 2026 Kestra workbench developers.
// The receipt file (".par"): the receipt editor's document, key by key.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "documents/ini_document.h"
#include "protocol/sales_kinds.h"

namespace kestra::documents {

inline constexpr int kReceiptLineRows = 299;  // grid rows 1 … 299 under the header row
inline constexpr int kReceiptColumns = 5;     // name, quantity, VAT, price, discount
inline constexpr int kPaymentRows = 6;        // payment grid rows 1 … 6
// The payment grid's rows follow the printer's payment form numbers, cash to credit; the
// Macedonian layout's row 5 is cash in another currency (kSecondCashRow) instead of "Inna".
constexpr std::size_t PaymentRow(protocol::TPaymentForm form) {
  return static_cast<std::size_t>(protocol::PaymentFormNumber(form));
}
inline constexpr std::size_t kSecondCashRow = PaymentRow(protocol::TPaymentForm::Other);
inline constexpr int kPrinterVersionPolish = 0;
inline constexpr int kPrinterVersionMacedonian = 1;

// The receipt file's save dialog.
inline constexpr const char* kReceiptFileExtension = "par";
inline constexpr const char* kReceiptFileFilter =
    "Pliki paragonów (*.par)|*.par|Wszystkie pliki (*.*)|*.*";

// One line row of the receipt grid: the five cells as typed.
using TReceiptRow = std::array<std::string, kReceiptColumns>;

// One row of the payment grid: name (column 2), amount (column 1) and, in the
// Macedonian version, currency (column 3). Row 1 (cash) has no name.
struct TReceiptPaymentRow {
  std::string name;
  std::string amount;
  std::string currency;
  bool operator==(const TReceiptPaymentRow&) const = default;
};

// Everything a receipt file holds. Writing uses every field; reading fills
// every field, and marks with an empty optional the four metadata keys whose
// default is "what the window shows now" (the editor keeps its own state
// then). Keys with a fixed default get that default when absent.
struct TReceiptDocument {
  // Section Type.
  bool online = true;
  bool isReturn = false;
  int printerVersion = kPrinterVersionPolish;  // 0 Polish, 1 Macedonian

  std::vector<std::string> footerLines;  // section "Extra lines"

  // Section Metadata (empty = absent from the file; written as "0" / "").
  std::optional<bool> printCustomerIdentifier;
  std::optional<std::string> customerIdentifier;
  std::optional<bool> sendTransactionId;
  std::optional<std::string> transactionId;

  // Section "Bill lines": grid rows from row 1. Writing stops before the first
  // row with an empty name; reading returns all kReceiptLineRows rows, cells
  // absent from the file (or holding "¨") empty.
  std::vector<TReceiptRow> lines;

  // Section Ending. payments[0] is grid row 1 (cash) … payments[5] row 6
  // (credit). In the Macedonian version row 5 is "Gotówką w innej walucie":
  // its amount is written both as "Other" and as "Cash2".
  std::array<TReceiptPaymentRow, kPaymentRows> payments{};
  std::string bonus = "0";  // whole-receipt discount text
  std::string cashier = "00A";
  std::string copyCount = "1";
  bool shortEnd = true;
  int endType = 0;   // 0 … 2
  int closeEx2 = 0;  // 0 … 2

  bool operator==(const TReceiptDocument&) const = default;
};

// What ReadReceiptFile found: the document and, in Polish, what it could not
// use (each warning names the key and what was taken instead).
struct TReceiptFileRead {
  TReceiptDocument document;
  std::vector<std::string> warnings;
  bool fileFound = false;
};

// Reads a receipt file in one pass; never throws for a damaged or foreign file.
// `currentPrinterVersion` is the controller's version, used when the file does
// not say. The editor applies the result in the order the format requires:
// set the controller's version to document.printerVersion first, then the
// type, footer lines, metadata (only the fields that are present), grid and
// Bonus; run its recalculation; then put the payment cells (which always carry
// the file's value or its fixed default, so they win over the recalculated
// cash amount), Cashier, CopyCount, ShortEnd, EndType and CloseEx2.
// Currencies are read only in the Macedonian version (empty otherwise); there
// a missing "Cash2" leaves row 5's amount as "Other" gave it.
TReceiptFileRead ReadReceiptFile(const std::filesystem::path& path, int currentPrinterVersion);
// The same over a document already loaded (lets tests and tools skip the disk).
TReceiptFileRead ReadReceipt(const TIniDocument& ini, int currentPrinterVersion);

// Writes the receipt into `path` key by key: the file's other sections and
// keys stay, "Extra lines" and "Bill lines" are erased first, the Macedonian
// keys are written only in the Macedonian version. Atomic; raises
// EDocumentFileError when the file cannot be written.
void WriteReceiptFile(const std::filesystem::path& path, const TReceiptDocument& receipt);
// The same into a document in memory.
void WriteReceipt(TIniDocument& ini, const TReceiptDocument& receipt);

// The key of a grid cell: row number followed by column number ("10", "104").
std::string GridCellKey(int row, int column);

}  // namespace kestra::documents
