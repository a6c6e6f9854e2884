// Copyright (c) 2026 Kestra workbench developers.
// The report, cash, cashier and article database pages.
#include "frames/page_families.h"

namespace kestra::frames {

void AppendReportPages(std::vector<TPageSpec>& pages) {
  static_cast<void>(pages);
}

}  // namespace kestra::frames
