// Copyright (c) 2026 Kestra workbench developers.
// The printer graphic pages: program, delete, show, hide, read back and checksum graphics,
// the graphic header and the list of programmed numbers.
#include "frames/page_families.h"

namespace kestra::frames {

void AppendGraphicPages(std::vector<TPageSpec>& pages) {
  static_cast<void>(pages);
}

}  // namespace kestra::frames
