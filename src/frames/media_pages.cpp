// Copyright (c) 2026 Kestra workbench developers.
// The customer display pages: animations, adverts, play lists and the graphic display.
#include "frames/page_families.h"

namespace kestra::frames {

void AppendMediaPages(std::vector<TPageSpec>& pages) {
  static_cast<void>(pages);
}

}  // namespace kestra::frames
