// Copyright (c) 2026 Kestra workbench developers.
// The sales operation pages: receipt and invoice opening, lines, deposits and
// payment forms; and the discounts, closings, cancellation and pages around a receipt.
#pragma once

#include <vector>

#include "frames/page_definition.h"

namespace kestra::frames {

// Pages 7, 95, 8, 139, 29, 46, 171, 96, 92, 114 and 118.
void AppendReceiptPages(std::vector<TPageSpec>& pages);
// Pages 69, 70, 71, 90, 10, 30, 11, 9, 35, 36, 31, 32, 77, 65, 97 and 163 to 166.
void AppendClosingPages(std::vector<TPageSpec>& pages);

}  // namespace kestra::frames
