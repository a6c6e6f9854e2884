// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to: the invoice and pharmacy receipt documents of the document
// editors and the generator.
#include "emulator/printer_model.h"

namespace kestra::emulator {}  // namespace kestra::emulator
