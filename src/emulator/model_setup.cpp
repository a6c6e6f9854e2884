// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the setting-up pages: clock, tax rates,
// currency, fiscalization, display, printing, network and online-service settings.
#include "emulator/printer_model.h"

namespace kestra::emulator {}  // namespace kestra::emulator
