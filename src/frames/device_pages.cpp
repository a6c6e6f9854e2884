// Copyright (c) 2026 Kestra workbench developers.
// The status, information and device control pages.
#include "frames/page_families.h"

namespace kestra::frames {

void AppendDevicePages(std::vector<TPageSpec>& pages) {
  static_cast<void>(pages);
}

}  // namespace kestra::frames
