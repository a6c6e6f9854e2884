// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to: the printer graphic pages: program, delete, show, hide, read
// back and checksum graphics, the graphic header and the list of programmed numbers.
#include "emulator/printer_model.h"

namespace kestra::emulator {}  // namespace kestra::emulator
