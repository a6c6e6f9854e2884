// Copyright (c) 2026 Kestra workbench developers.
// The periodic report readout and the electronic copy and protected memory pages.
#include "frames/page_families.h"

namespace kestra::frames {

void AppendEcopyPages(std::vector<TPageSpec>& pages) {
  static_cast<void>(pages);
}

}  // namespace kestra::frames
