// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of: the specialised families' pages: pharmacy, tickets, VRAD, Kosowo, SDF-3,
// tunnelling and the second port. One plain function per command.
#pragma once

#include "controller/command_builders.h"

namespace kestra::controller {}  // namespace kestra::controller
