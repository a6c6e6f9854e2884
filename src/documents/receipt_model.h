// Copyright (c) 2026 Kestra workbench developers.
// The receipt editor's arithmetic and its send plan, without any window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/command_builders.h"
#include "documents/receipt_file.h"

namespace kestra::documents {

// Money and percentages held exactly: 1 = 0.0001 (four decimal places).
using TAmount = std::int64_t;
inline constexpr TAmount kAmountOne = 10000;
// Quantities keep six decimal places: 1 = 0.000001.
using TQuantity = std::int64_t;
inline constexpr TQuantity kQuantityOne = 1000000;

// The name of a document that has never been saved or loaded.
inline constexpr const char* kNewReceiptName = "Nowy paragon";

// --- Numbers as typed ----------------------------------------------------------

// A decimal text ("12", "-3,5", " 0.125 ") as an integer scaled by
// 10^decimals. `separator` is the decimal separator; with `acceptDot` a "."
// is taken as one too. Blanks around the number and a leading sign are
// allowed; further decimals are rounded half away from zero. Nothing for
// anything else (no digits, two separators, letters, more than 15 digits
// before the separator).
std::optional<std::int64_t> ParseDecimal(std::string_view text, char separator, bool acceptDot,
                                         int decimals);

// round2 of the receipt arithmetic: to 0.01, half away from zero, after
// adding 0.00000001 to a positive and subtracting it from a non-positive value.
TAmount Round2(TAmount value);

// The amount with exactly `decimals` (0 or 2) decimals and the given separator;
// the value is rounded half away from zero first.
std::string FormatAmount(TAmount value, int decimals, char separator);

// The "Ilość" cell for computing: trimmed, trailing characters that are not
// digits dropped (a unit such as " kg"), "." read as the separator. Nothing
// when unreadable (the arithmetic then counts 0).
std::optional<TQuantity> ParseQuantity(std::string_view cell, char separator);
// The "Cena" cell: four decimals, "." accepted. Nothing when unreadable.
std::optional<TAmount> ParsePrice(std::string_view cell, char separator);

// The "Rabat" cell: empty (none), an amount, or a percentage ending in "%".
// The number is read with the locale's separator only; a leading "-" makes a
// markup (a negative value).
struct TLineDiscount {
  enum class Kind { None, Amount, Percent };
  Kind kind = Kind::None;
  bool readable = true;  // false: the line's value counts as 0
  TAmount value = 0;     // the amount, or the percentage (10% = 100000)
};
TLineDiscount ParseLineDiscount(std::string_view cell, char separator);

// The whole-receipt discount in percent ("-" for a markup), or a payment
// amount: four decimals, the locale separator and "." accepted.
std::optional<TAmount> ParseMoney(std::string_view text, char separator);

// --- Rows ------------------------------------------------------------------------

// The VAT group (0 = A … 6 = G) of the "PTU" cell's first character, also for
// the Cyrillic letters the Macedonian version types; nothing when none.
std::optional<int> VatGroup(std::string_view cell);

// Deposit rows follow from the trimmed name and the sign of the quantity.
enum class TRowKind {
  Item,
  DepositNoKind,  // another name beginning with "#": no total, nothing sent
  DepositCollected,
  DepositCollectedVoid,
  DepositReturned,
  DepositReturnedVoid,
};
bool IsDepositName(std::string_view name);
TRowKind ClassifyRow(std::string_view name, TQuantity quantity);
// The deposit number of a deposit row's name ("#+12" gives "12", "(kaucja)" and "#" none).
std::string DepositNumber(std::string_view name);
// The deposit quantity sent: the cell without a leading "+" or "-", or "1"
// with the deposit method "Cena = Kwota, Ilość = 1" (method 1).
std::string DepositQuantity(std::string_view quantityCell, int depositMethod);

// The rows that make the receipt: from row 1 up to, not including, the first
// row with an empty name.
std::vector<TReceiptRow> ReceiptLines(const std::vector<TReceiptRow>& grid);

// --- Totals ----------------------------------------------------------------------

// What the arithmetic takes from the controller and the desktop.
struct TReceiptSettings {
  bool macedonian = false;
  int discountMethod = 0;  // 0: Brutto - round(Rabat·Brutto), 1: round((1 - Rabat)·Brutto)
  int depositMethod = 0;   // 0: quantity sent, 1: quantity "1"
  char separator = '.';    // the locale's decimal separator
};

// The value of one item line after its "Rabat", signed (a void line is negative).
TAmount ItemLineValue(const TReceiptRow& row, const TReceiptSettings& settings);
// round2(|quantity × price|): the line value the printer is given.
TAmount SentLineValue(const TReceiptRow& row, char separator);

// The receipt total over the seven VAT groups, with a whole-receipt
// discount in percent (negative: markup) applied per group; Macedonian
// totals are rounded to half units.
TAmount ReceiptTotal(const std::vector<TReceiptRow>& lines, TAmount wholeDiscount,
                     const TReceiptSettings& settings);
// Macedonian rounding to the nearest half unit.
TAmount RoundToHalfUnit(TAmount value);

struct TDepositTotals {
  TAmount collected = 0;
  TAmount returned = 0;
  TAmount Balance() const { return collected - returned; }
};
TDepositTotals DepositTotals(const std::vector<TReceiptRow>& lines, char separator);

// "Podlicz": the label text and the new cash amount.
struct TRecalculation {
  TAmount grand = 0;
  std::string totalLabel;  // "12.30 zł", or "0" when negative
  std::string cashAmount;  // grand with two decimals, for row 1 of the payment grid
};
TRecalculation Recalculate(const TReceiptDocument& receipt, const TReceiptSettings& settings);

// max(0, round2(sum of the positive payment amounts) - grand).
TAmount Change(const TReceiptDocument& receipt, TAmount grand, const TReceiptSettings& settings);

// The number of lines an off-line receipt announces: item rows from row 1
// before the first empty or deposit row.
int AnnouncedLineCount(const std::vector<TReceiptRow>& grid);

// --- Sending ---------------------------------------------------------------------

// The receipt type list: positions 0 "Sprzedaż On-Line", 1 "Sprzedaż Off-Line"
// and, Macedonian only, 2 "Zwrot On-Line", 3 "Zwrot Off-Line".
inline bool IsOfflineType(int position) {
  return position % 2 == 1;
}
inline bool IsReturnType(int position) {
  return position == 2 || position == 3;
}

// One step of sending: what goes out and whether the printer's status is
// checked after it.
struct TSendStep {
  enum class Kind { ClearInput, Cancel, Begin, TransactionId, CustomerId, Line, Close };
  Kind kind = Kind::ClearInput;
  controller::TCommand command;  // empty for ClearInput
  bool checkStatus = false;
  int copy = 0;  // 1 … copies; 0 before the copies
  int row = 0;   // grid row of a Line step
};

// Everything a send needs besides the grid: the type position and the
// controller's options (names, character set).
struct TSendInput {
  TReceiptDocument receipt;  // receipt.lines: the grid rows from row 1
  int receiptType = 0;       // position in the type list
  TReceiptSettings settings;
  controller::TDocumentOptions options;
};

// The first reason the receipt cannot be sent as it stands, in Polish;
// nothing when it can. Checked before anything goes to the printer.
std::optional<std::string> ValidateForSend(const TSendInput& input);

// The whole send in order: ClearInput, CancelTransaction, then per copy the
// opening, the identifiers, the lines and the closing. Amounts are built with
// the decimal separator override on. Call ValidateForSend first.
std::vector<TSendStep> BuildSendPlan(const TSendInput& input);

// "Kontrola bazy danych": start, one item per row up to the first row whose
// name or VAT cell is empty, end.
std::vector<controller::TCommand> BuildDatabaseCheck(const std::vector<TReceiptRow>& grid,
                                                     const controller::TDocumentOptions& options,
                                                     bool macedonian);

// --- Texts -----------------------------------------------------------------------

// UTF-8 grid text to the code page the printer is given: Windows-1250, or
// Windows-1251 in the Macedonian version. Characters the code page lacks become "?".
std::string ToCodePage(std::string_view utf8, bool macedonian);
// The code page's bytes back to UTF-8.
std::string FromCodePage(std::string_view bytes, bool macedonian);

// The character test: all characters 32 … 255 of the code page, 20 per row,
// each row with quantity "1", VAT "A" and price "1".
std::vector<TReceiptRow> CharacterTestRows(bool macedonian);

// Footer memo text as lines (a final line break adds no empty line).
std::vector<std::string> SplitFooter(std::string_view text);

}  // namespace kestra::documents
