// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of: the periodic report readout and the electronic copy and protected memory
// pages.
#include "frames/page_declaration.h"

namespace kestra::frames {

void AddEcopyPageWidgets(TPageWidgetTable& table) {
  static_cast<void>(table);
}

}  // namespace kestra::frames
