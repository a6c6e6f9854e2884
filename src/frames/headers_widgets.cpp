// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of the printout header pages.
#include "frames/headers_frames.h"
#include "frames/headers_pages.h"
#include "frames/page_declaration.h"

namespace kestra::frames {

void AddHeaderPageWidgets(TPageWidgetTable& table) {
  table[kStructuredHeaderPage].create = [](const TPageSpec& spec, QWidget* parent) -> TBasicFrame* {
    return new TPrintoutHeaderFrame(spec, parent);
  };
  table[kTextHeaderPage].create = [](const TPageSpec& spec, QWidget* parent) -> TBasicFrame* {
    return new TTextHeaderFrame(spec, parent);
  };
}

}  // namespace kestra::frames
