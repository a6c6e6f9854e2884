// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of the setting-up pages: clock, tax rates, currency, fiscalization, display,
// printing, network and online-service settings.
#include "frames/page_declaration.h"

namespace kestra::frames {

void AddSetupPageWidgets(TPageWidgetTable& table) {
  static_cast<void>(table);
}

}  // namespace kestra::frames
