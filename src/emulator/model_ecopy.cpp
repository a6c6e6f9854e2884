// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to: the periodic report readout and the electronic copy and
// protected memory pages.
#include "emulator/printer_model.h"

namespace kestra::emulator {}  // namespace kestra::emulator
