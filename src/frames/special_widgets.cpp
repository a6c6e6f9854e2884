// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of: the specialised families' pages: pharmacy, tickets, VRAD, Kosowo, SDF-3,
// tunnelling and the second port.
#include "frames/page_declaration.h"

namespace kestra::frames {

void AddSpecialPageWidgets(TPageWidgetTable& table) {
  static_cast<void>(table);
}

}  // namespace kestra::frames
