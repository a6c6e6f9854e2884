// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of the printout header pages.
#include "frames/page_declaration.h"

namespace kestra::frames {

void AddHeaderPageWidgets(TPageWidgetTable& table) {
  static_cast<void>(table);
}

}  // namespace kestra::frames
