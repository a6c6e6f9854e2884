// Copyright (c) 2026 Kestra workbench developers.
// The printer parameter page and its catalogue.
#include "frames/page_families.h"

namespace kestra::frames {

void AppendParameterPages(std::vector<TPageSpec>& pages) {
  static_cast<void>(pages);
}

}  // namespace kestra::frames
