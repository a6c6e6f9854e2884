// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of: the customer display pages: animations, adverts, play lists and the
// graphic display. One plain function per command.
#pragma once

#include "controller/command_builders.h"

namespace kestra::controller {}  // namespace kestra::controller
