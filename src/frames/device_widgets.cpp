// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of the status, information and device control pages.
#include "frames/page_declaration.h"

namespace kestra::frames {

void AddDevicePageWidgets(TPageWidgetTable& table) {
  static_cast<void>(table);
}

}  // namespace kestra::frames
