// Copyright (c) 2026 Kestra workbench developers.
// The setting-up pages: clock, tax rates, currency, fiscalization, display, printing, network and
// online-service settings.
#include "frames/page_families.h"

namespace kestra::frames {

void AppendSetupPages(std::vector<TPageSpec>& pages) {
  static_cast<void>(pages);
}

}  // namespace kestra::frames
