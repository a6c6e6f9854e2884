// Copyright (c) 2026 Kestra workbench developers.
// Tests of the protected-memory document catalogue and file-name rules.
#include <gtest/gtest.h>

#include "rendering/pm_info.h"

namespace kr = kestra::rendering;

TEST(PMInfo, HasNineKinds) {
  EXPECT_EQ(kr::PMInfo().Items().size(), 9u);
}
