// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of: the fiscal memory readout. One plain function per command.
#pragma once

#include "controller/command_builders.h"

namespace kestra::controller {}  // namespace kestra::controller
