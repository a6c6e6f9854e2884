// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to: the specialised families' pages: pharmacy, tickets, VRAD,
// Kosowo, SDF-3, tunnelling and the second port.
#include "emulator/printer_model.h"

namespace kestra::emulator {}  // namespace kestra::emulator
