// Copyright (c) 2026 Kestra workbench developers.
// The specialised families' pages: pharmacy, tickets, VRAD, Kosowo, SDF-3, tunnelling
// and the second port.
#include "frames/page_families.h"

namespace kestra::frames {

void AppendSpecialPages(std::vector<TPageSpec>& pages) {
  static_cast<void>(pages);
}

}  // namespace kestra::frames
