// Copyright (c) 2026 Kestra workbench developers.
// The check of the structured printout header kept in the printer, which an
// on-line fiscalization needs before anything is programmed.
#pragma once

#include <optional>
#include <string>

namespace kestra::controller {
class TKX400;
}

namespace kestra::frames {

// Reads the printer's structured header and validates it as the header page
// would before sending: nothing when it is fine, else the check's message.
// Link failures raise the controller's errors.
std::optional<std::string> CheckPrinterHeader(controller::TKX400& kx);

}  // namespace kestra::frames
