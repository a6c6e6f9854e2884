// Copyright (c) 2026 Kestra workbench developers.
// The declarations of the sales pages (closing).
#include "frames/sales_pages.h"

namespace kestra::frames {

void AppendClosingPages(std::vector<TPageSpec>& pages) {
  (void)pages;
}

}  // namespace kestra::frames
