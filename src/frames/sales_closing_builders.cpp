// Copyright (c) 2026 Kestra workbench developers.
// Command builders of the sales pages (closing).
#include "frames/sales_closing_builders.h"

namespace kestra::frames {}  // namespace kestra::frames
