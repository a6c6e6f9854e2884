// Copyright (c) 2026 Kestra workbench developers.
// The pharmacy receipt editor's arithmetic, checks and send plan, without a window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "documents/pharmacy_file.h"
#include "documents/receipt_model.h"

namespace kestra::documents {

inline constexpr const char* kNewPharmacyReceiptName = "Nowy paragon apteczny";

// The rows that make the receipt: from row 1 up to the first row with an empty name.
std::vector<TPharmacyRow> PharmacyLines(const std::vector<TPharmacyRow>& grid);

struct TPharmacyTotals {
  TAmount total = 0;     // sum of round2 of the eight VAT accumulators
  TAmount payments = 0;  // the patients' payments, a void line's subtracted
};
// "Podlicz": each line adds round2(quantity × price) to the accumulator of
// its VAT cell when the whole cell is "A" … "G" or "Z"; the payments sum adds
// round2(|payment|), subtracting it for a void line. A line whose numbers
// cannot be read is left out of both.
TPharmacyTotals PharmacyTotals(const std::vector<TPharmacyRow>& grid, char separator);

// The first reason the receipt cannot be sent, in Polish; nothing when it can.
std::optional<std::string> ValidatePharmacySend(const TPharmacyDocument& receipt, char separator);

// ClearInput, CancelTransaction, then per copy the pharmacy start (the line
// count off-line, 0 on-line), one line per row and the closing with the cash,
// the total and the payments sum. Call ValidatePharmacySend first; amounts
// go out with ".", the override on.
std::vector<TSendStep> BuildPharmacySendPlan(const TPharmacyDocument& receipt, char separator,
                                             const controller::TDocumentOptions& options);

// "Kontrola bazy danych": start, one item per row up to the first row whose
// name or VAT cell is empty, end.
std::vector<controller::TCommand> BuildPharmacyDatabaseCheck(
    const std::vector<TPharmacyRow>& grid, const controller::TDocumentOptions& options);

}  // namespace kestra::documents
