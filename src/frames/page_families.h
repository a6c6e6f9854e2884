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
// The specialised families' pages: pharmacy, tickets, VRAD, Kosowo, SDF-3, tunnelling
// and the second port.
void AppendSpecialPages(std::vector<TPageSpec>& pages);
// The printer graphic pages: program, delete, show, hide, read back and checksum graphics,
// the graphic header and the list of programmed numbers.
void AppendGraphicPages(std::vector<TPageSpec>& pages);
// The customer display pages: animations, adverts, play lists and the graphic display.
void AppendMediaPages(std::vector<TPageSpec>& pages);
// The fiscal memory readout.
void AppendFiscalMemoryPages(std::vector<TPageSpec>& pages);
// The periodic report readout and the electronic copy and protected memory pages.
void AppendEcopyPages(std::vector<TPageSpec>& pages);

}  // namespace kestra::frames
