// Copyright (c) 2026 Kestra workbench developers.
// Command builders of the sales pages (closing): plain functions over the pages' values.
#pragma once

#include "frames/page_builders.h"

namespace kestra::frames {}  // namespace kestra::frames
