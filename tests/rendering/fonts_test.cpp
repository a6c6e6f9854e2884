// Copyright (c) 2026 Kestra workbench developers.
// Tests of the embedded printer fonts, the rule pattern and the margin strips.
#include <gtest/gtest.h>

#include "rendering/fonts.h"

namespace kr = kestra::rendering;

TEST(Fonts, EveryKindAndVariantLoadsWithItsCellSize) {
  const kr::TPrinterFonts& fonts = kr::PrinterFonts();
  for (int row = 0; row < kr::kFontKindCount; ++row) {
    const auto kind = static_cast<kr::FontKind>(row);
    for (int v = 0; v < kr::kFontVariantCount; ++v) {
      const kr::TPrinterFont& f = fonts.Get(kind, v);
      EXPECT_EQ(f.CellWidth(), kr::FontKindInfo(kind).cellWidth) << row << "/" << v;
      EXPECT_EQ(f.CellHeight(), kr::FontKindInfo(kind).cellHeight) << row << "/" << v;
      EXPECT_TRUE(f.Blank(0));
    }
  }
}
