// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of: the fiscal memory readout.
#include "frames/page_declaration.h"

namespace kestra::frames {

void AddFiscalMemoryPageWidgets(TPageWidgetTable& table) {
  static_cast<void>(table);
}

}  // namespace kestra::frames
