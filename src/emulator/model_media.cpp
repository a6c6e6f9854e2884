// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to: the customer display pages: animations, adverts, play lists
// and the graphic display.
#include "emulator/printer_model.h"

namespace kestra::emulator {}  // namespace kestra::emulator
