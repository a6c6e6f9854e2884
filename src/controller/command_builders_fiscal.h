// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of: the fiscal memory readout. One plain function per command.
#pragma once

#include <string>

#include "controller/command_builders.h"

namespace kestra::controller {

// "<code>;YY;MM;DD;HH;NN;SS#s": the fiscal memory readout starts at the first
// record written at or after `from`; `code` picks the record format (25, 52
// to 56). The printer answers nothing.
TCommand FiscalMemoryReadFromTime(int code, const TClockTime& from);
// "<code>#s<number>/": the readout starts at record `number` (codes 26, 62 to
// 66). The printer answers nothing.
TCommand FiscalMemoryReadFromNumber(int code, const std::string& number);
// "<code>#s": the next record of the readout begun ("27", "37", "28", or "40"
// for the raw hexadecimal form).
TCommand FiscalMemoryNextRecord(int code);

}  // namespace kestra::controller
