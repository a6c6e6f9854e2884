// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of the setting-up pages: clock, tax rates, currency, fiscalization, display,
// printing, network and online-service settings: one plain function per command.
#pragma once

#include "controller/command_builders.h"

namespace kestra::controller {}  // namespace kestra::controller
