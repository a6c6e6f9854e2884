// Copyright (c) 2026 Kestra workbench developers.
// The declarations of the sales pages (receipt).
#include "frames/sales_pages.h"

namespace kestra::frames {

void AppendReceiptPages(std::vector<TPageSpec>& pages) {
  (void)pages;
}

}  // namespace kestra::frames
