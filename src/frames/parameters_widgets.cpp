// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of the printer parameter page and its catalogue.
#include "frames/page_declaration.h"

namespace kestra::frames {

void AddParameterPageWidgets(TPageWidgetTable& table) {
  static_cast<void>(table);
}

}  // namespace kestra::frames
