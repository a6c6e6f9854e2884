// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of: the printer graphic pages: program, delete, show, hide, read back and
// checksum graphics, the graphic header and the list of programmed numbers. One plain function per
// command.
#pragma once

#include "controller/command_builders.h"

namespace kestra::controller {}  // namespace kestra::controller
