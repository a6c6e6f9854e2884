// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the printer parameter page and its catalogue.
#include "emulator/printer_model.h"

namespace kestra::emulator {}  // namespace kestra::emulator
