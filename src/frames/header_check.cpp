// Copyright (c) 2026 Kestra workbench developers.
#include "frames/header_check.h"

#include "controller/kx400.h"

namespace kestra::frames {

// Until the structured header is read and validated here, nothing is refused.
std::optional<std::string> CheckPrinterHeader(controller::TKX400& kx) {
  static_cast<void>(kx);
  return std::nullopt;
}

}  // namespace kestra::frames
