// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the printout header pages.
#include "emulator/printer_model.h"

namespace kestra::emulator {}  // namespace kestra::emulator
