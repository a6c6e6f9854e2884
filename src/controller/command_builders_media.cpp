// Copyright (c) 2026 Kestra workbench developers.
#include "controller/command_builders_media.h"

namespace kestra::controller {}  // namespace kestra::controller
