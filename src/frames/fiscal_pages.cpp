// Copyright (c) 2026 Kestra workbench developers.
// The fiscal memory readout.
#include "frames/page_families.h"

namespace kestra::frames {

void AppendFiscalMemoryPages(std::vector<TPageSpec>& pages) {
  static_cast<void>(pages);
}

}  // namespace kestra::frames
