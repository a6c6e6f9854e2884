// Copyright (c) 2026 Kestra workbench developers.
// The page families declared beside the sales pages, one file each.
#pragma once

#include <vector>

#include "frames/page_definition.h"

namespace kestra::frames {

// The setting-up pages: clock, tax rates, currency, fiscalization, display, printing, network and
// online-service settings.
void AppendSetupPages(std::vector<TPageSpec>& pages);
// The printer parameter page and its catalogue.
void AppendParameterPages(std::vector<TPageSpec>& pages);
// The printout header pages.
void AppendHeaderPages(std::vector<TPageSpec>& pages);
// The report, cash, cashier and article database pages.
void AppendReportPages(std::vector<TPageSpec>& pages);
// The status, information and device control pages.
void AppendDevicePages(std::vector<TPageSpec>& pages);

}  // namespace kestra::frames
