// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of the report, cash, cashier and article database pages.
#include "frames/page_declaration.h"

namespace kestra::frames {

void AddReportPageWidgets(TPageWidgetTable& table) {
  static_cast<void>(table);
}

}  // namespace kestra::frames
