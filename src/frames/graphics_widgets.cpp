// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of: the printer graphic pages: program, delete, show, hide, read back and
// checksum graphics, the graphic header and the list of programmed numbers.
#include "frames/page_declaration.h"

namespace kestra::frames {

void AddGraphicPageWidgets(TPageWidgetTable& table) {
  static_cast<void>(table);
}

}  // namespace kestra::frames
