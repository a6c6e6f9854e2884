// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of: the customer display pages: animations, adverts, play lists and the
// graphic display.
#include "frames/page_declaration.h"

namespace kestra::frames {

void AddMediaPageWidgets(TPageWidgetTable& table) {
  static_cast<void>(table);
}

}  // namespace kestra::frames
