// Copyright (c) 2026 Kestra workbench developers.
// Command builders of the sales pages (receipt).
#include "frames/sales_receipt_builders.h"

namespace kestra::frames {}  // namespace kestra::frames
