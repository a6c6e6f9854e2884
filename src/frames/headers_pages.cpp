// Copyright (c) 2026 Kestra workbench developers.
// The printout header pages.
#include "frames/page_families.h"

namespace kestra::frames {

void AppendHeaderPages(std::vector<TPageSpec>& pages) {
  static_cast<void>(pages);
}

}  // namespace kestra::frames
