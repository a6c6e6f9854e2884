// Copyright (c) 2026 Kestra workbench developers.
// Tests of the embedded printer fonts, the rule pattern and the margin strips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rendering/fonts.h"
#include "rendering/record_stream.h"

namespace kr = kestra::rendering;

namespace {

const kr::TPrinterFonts& Fonts() {
  return kr::PrinterFonts();
}

int InkCount(const kr::TPrinterFont& f, int code) {
  int n = 0;
  for (int y = 0; y < f.CellHeight(); ++y)
    for (int x = 0; x < f.CellWidth(); ++x)
      n += f.Ink(static_cast<uint8_t>(code), x, y);
  return n;
}

// Lowest row with ink, -1 for a blank glyph.
int BottomRow(const kr::TPrinterFont& f, int code) {
  for (int y = f.CellHeight() - 1; y >= 0; --y)
    if (f.GlyphRow(static_cast<uint8_t>(code), y))
      return y;
  return -1;
}

bool SameGlyph(const kr::TPrinterFont& a, const kr::TPrinterFont& b, int code) {
  for (int y = 0; y < a.CellHeight(); ++y)
    if (a.GlyphRow(static_cast<uint8_t>(code), y) != b.GlyphRow(static_cast<uint8_t>(code), y))
      return false;
  return true;
}

bool SameCodes(const kr::TPrinterFont& f, int a, int b) {
  for (int y = 0; y < f.CellHeight(); ++y)
    if (f.GlyphRow(static_cast<uint8_t>(a), y) != f.GlyphRow(static_cast<uint8_t>(b), y))
      return false;
  return true;
}

// Codes that Windows-1250 leaves without a character (and DEL).
bool Undefined(int c) {
  return c == 0x7F || c == 0x81 || c == 0x83 || c == 0x88 || c == 0x90 || c == 0x98;
}

bool Marking(int c) {
  return c >= 0xDA && c <= 0xE5;
}

const int kPolish[] = {0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF,
                       0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F, 0xBF};

std::vector<kr::FontKind> AllKinds() {
  std::vector<kr::FontKind> k;
  for (int row = 0; row < kr::kFontKindCount; ++row)
    k.push_back(static_cast<kr::FontKind>(row));
  return k;
}

}  // namespace

TEST(Fonts, SheetsFollowTheGridLayout) {
  for (kr::FontKind kind : AllKinds()) {
    const kr::TFontKindInfo& info = kr::FontKindInfo(kind);
    for (int v = 0; v < kr::kFontVariantCount; ++v) {
      SCOPED_TRACE(kr::FontResourceName(kind, v));
      const kr::TPrinterFont& f = Fonts().Get(kind, v);
      EXPECT_EQ(f.CellWidth(), info.cellWidth);
      EXPECT_EQ(f.CellHeight(), info.cellHeight);
      EXPECT_EQ(f.Sheet().Width(), 16 * info.cellWidth + 17);
      EXPECT_EQ(f.Sheet().Height(), 16 * info.cellHeight + 17);
      // The glyph rows are the sheet's dots at the documented cell positions.
      for (int code = 0; code < 256; ++code) {
        const int x0 = (info.cellWidth + 1) * (code % 16) + 1;
        const int y0 = (info.cellHeight + 1) * (code / 16) + 1;
        for (int y = 0; y < info.cellHeight; ++y)
          for (int x = 0; x < info.cellWidth; ++x)
            ASSERT_EQ(f.Ink(static_cast<uint8_t>(code), x, y), f.Sheet().Ink(x0 + x, y0 + y))
                << code << " " << x << "," << y;
      }
      EXPECT_TRUE(f.Blank(0x00));
    }
  }
}

TEST(Fonts, ResourcesAreTwoColourBitmapsWithBlackFirst) {
  for (kr::FontKind kind : AllKinds()) {
    for (int v = 0; v < kr::kFontVariantCount; ++v) {
      const std::string name = kr::FontResourceName(kind, v);
      std::span<const uint8_t> f = kr::FontResource(name);
      ASSERT_GT(f.size(), 62u) << name;
      EXPECT_EQ(f[0], 'B');
      EXPECT_EQ(f[28], 1) << name << ": one bit per dot";
      const std::size_t palette = 14 + f[14];
      EXPECT_EQ(f[palette] + f[palette + 1] + f[palette + 2], 0) << name << ": entry 0 black";
      EXPECT_EQ(f[palette + 4] + f[palette + 5] + f[palette + 6], 3 * 255) << name;
    }
  }
  EXPECT_EQ(kr::FontResourceName(kr::FontKind::kThin26x42, 2), "THIN26X42_2");
  EXPECT_EQ(kr::FontResource("font09x28_0").data(), kr::FontResource("FONT09X28_0").data());
  EXPECT_TRUE(kr::FontResource("FONT09X28_3").empty());
}

TEST(Fonts, PrintingSetCarriesTheCharacters) {
  for (kr::FontKind kind : AllKinds()) {
    SCOPED_TRACE(kr::FontKindInfo(kind).name);
    const kr::TPrinterFont& f = Fonts().Get(kind, 0);
    const int cellDots = f.CellWidth() * f.CellHeight();
    EXPECT_TRUE(f.Blank(0x20));
    for (int c = 0x21; c < 0x7F; ++c)
      EXPECT_FALSE(f.Blank(static_cast<uint8_t>(c))) << c;
    for (int c = 0x01; c < 0x20; ++c)
      EXPECT_FALSE(f.Blank(static_cast<uint8_t>(c))) << c;
    for (int c : kPolish)
      EXPECT_FALSE(f.Blank(static_cast<uint8_t>(c))) << c;
    for (int c = 0x80; c < 0x100; ++c) {
      if (Undefined(c)) {
        EXPECT_EQ(InkCount(f, c), cellDots) << "filled block at " << c;
      }
    }
    EXPECT_EQ(InkCount(f, 0x7F), cellDots);
    // Letters with diacritics differ from their base letters.
    const int pairs[][2] = {{0xA5, 'A'}, {0xC6, 'C'}, {0xCA, 'E'}, {0xA3, 'L'}, {0xD1, 'N'},
                            {0xD3, 'O'}, {0x8C, 'S'}, {0x8F, 'Z'}, {0xAF, 'Z'}, {0x8F, 0xAF},
                            {0xB9, 'a'}, {0xE6, 'c'}, {0xEA, 'e'}, {0xB3, 'l'}, {0xF1, 'n'},
                            {0xF3, 'o'}, {0x9C, 's'}, {0x9F, 'z'}, {0xBF, 'z'}, {0x9F, 0xBF}};
    for (const auto& p : pairs)
      EXPECT_FALSE(SameCodes(f, p[0], p[1])) << p[0];
    // The marking is in the printing set too.
    int markingInk = 0;
    for (int c = 0xDA; c <= 0xE5; ++c)
      markingInk += InkCount(f, c);
    EXPECT_GT(markingInk, 0);
  }
}

TEST(Fonts, CompleteSetAndSpecialSet) {
  for (kr::FontKind kind : AllKinds()) {
    SCOPED_TRACE(kr::FontKindInfo(kind).name);
    const kr::TPrinterFont& v0 = Fonts().Get(kind, 0);
    const kr::TPrinterFont& v1 = Fonts().Get(kind, 1);
    const kr::TPrinterFont& v2 = Fonts().Get(kind, 2);
    for (int c = 0; c < 256; ++c) {
      // Variant 1: the Windows-1250 letters where variant 0 has the marking.
      if (Marking(c)) {
        EXPECT_FALSE(v1.Blank(static_cast<uint8_t>(c))) << c;
        EXPECT_FALSE(SameGlyph(v0, v1, c)) << c;
        EXPECT_TRUE(SameGlyph(v0, v2, c)) << c;
      }
      if (c < 0x20) {
        EXPECT_TRUE(v1.Blank(static_cast<uint8_t>(c))) << c;
      }
      if (c >= 0x21 && c < 0x7F) {
        EXPECT_TRUE(SameGlyph(v0, v1, c)) << c;
      }
      // Variant 2: only the marking and the filled blocks.
      if (!Marking(c) && !Undefined(c)) {
        EXPECT_TRUE(v2.Blank(static_cast<uint8_t>(c))) << c;
      }
      if (Undefined(c)) {
        EXPECT_FALSE(v2.Blank(static_cast<uint8_t>(c))) << c;
      }
    }
  }
}

TEST(Fonts, TextSitsOnOneBaselinePerKind) {
  for (kr::FontKind kind : AllKinds()) {
    SCOPED_TRACE(kr::FontKindInfo(kind).name);
    const kr::TPrinterFont& f = Fonts().Get(kind, 0);
    const int base = BottomRow(f, 'H');
    ASSERT_GT(base, f.CellHeight() / 2);
    for (int c : std::initializer_list<int>{'E', 'x', 'z', 'm', '0', '1', '8', 0xA3 /* Ł */,
                                            0xD3 /* Ó */, 0x8C /* Ś */}) {
      EXPECT_EQ(BottomRow(f, c), base) << c;
    }
    // Descenders go below it but stay in the cell; ą's ogonek too.
    EXPECT_GT(BottomRow(f, 'g'), base);
    EXPECT_GT(BottomRow(f, 0xB9), base);
    // Accented capitals keep a clear top row, so stacked lines stay apart.
    EXPECT_EQ(f.GlyphRow(0xD3, 0), 0u);
  }
}

TEST(Fonts, ThinFamilyIsLighterAndWideKindsAreWider) {
  struct Pair {
    kr::FontKind heavy, light;
  };
  const Pair pairs[] = {
      {kr::FontKind::kFont09x28, kr::FontKind::kThin09x28},
      {kr::FontKind::kFont13x28, kr::FontKind::kThin13x28},
      {kr::FontKind::kFont18x28, kr::FontKind::kThin18x28},
      {kr::FontKind::kFont26x42, kr::FontKind::kThin26x42},
  };
  auto ink = [](kr::FontKind k) {
    int n = 0;
    for (int c = 'A'; c <= 'Z'; ++c)
      n += InkCount(Fonts().Get(k, 0), c);
    return n;
  };
  for (const Pair& p : pairs)
    EXPECT_GT(ink(p.heavy), ink(p.light) * 11 / 10);
  // The double-width faces carry about twice the ink of the base face.
  EXPECT_GT(ink(kr::FontKind::kThin18x28), ink(kr::FontKind::kThin09x28) * 3 / 2);
}

TEST(Fonts, BoxPiecesJoinAcrossCells) {
  for (kr::FontKind kind : AllKinds()) {
    SCOPED_TRACE(kr::FontKindInfo(kind).name);
    const kr::TPrinterFont& f = Fonts().Get(kind, 0);
    const int w = f.CellWidth(), h = f.CellHeight();
    // Horizontal (0x05) runs edge to edge on the same rows as the corners'
    // arms; vertical (0x06) runs top to bottom in the same columns.
    for (int y = 0; y < h; ++y) {
      const bool row = f.Ink(0x05, 0, y);
      EXPECT_EQ(f.Ink(0x05, w - 1, y), row) << y;
      EXPECT_EQ(f.Ink(0x01, w - 1, y), row) << y;  // top-left corner reaches right
      EXPECT_EQ(f.Ink(0x02, 0, y), row) << y;      // top-right corner reaches left
      EXPECT_EQ(f.Ink(0x0B, 0, y), row) << y;
    }
    for (int x = 0; x < w; ++x) {
      const bool col = f.Ink(0x06, x, 0);
      EXPECT_EQ(f.Ink(0x06, x, h - 1), col) << x;
      EXPECT_EQ(f.Ink(0x01, x, h - 1), col) << x;  // top-left corner reaches down
      EXPECT_EQ(f.Ink(0x03, x, 0), col) << x;      // bottom-left corner reaches up
      EXPECT_EQ(f.Ink(0x0B, x, 0), col) << x;
    }
    EXPECT_GT(InkCount(f, 0x05), 0);
    EXPECT_GT(InkCount(f, 0x06), 0);
  }
}

TEST(Fonts, UnderlinePattern) {
  const kr::TMonoBitmap& u = Fonts().Underline();
  ASSERT_EQ(u.Width(), 8);
  ASSERT_EQ(u.Height(), 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(u.Ink(x, y), (y == 3 || y == 4) && x >= 2 && x <= 5) << x << "," << y;
}

TEST(Fonts, MarginStripsAreCutFromTheMarkingGlyphs) {
  const kr::TPrinterFont& f = Fonts().Get(kr::FontKind::kFont09x28, 2);
  const kr::TMonoBitmap& left = Fonts().Strip(kr::StripSide::kLeft);
  const kr::TMonoBitmap& right = Fonts().Strip(kr::StripSide::kRight);
  ASSERT_EQ(left.Width(), 14);
  ASSERT_EQ(left.Height(), 84);
  ASSERT_EQ(right.Width(), 14);
  ASSERT_EQ(right.Height(), 84);
  const int leftPairs[3] = {0xDE, 0xDC, 0xDA};
  const int rightPairs[3] = {0xE4, 0xE2, 0xE0};
  for (int row = 0; row < 3; ++row) {
    for (int y = 0; y < 28; ++y) {
      for (int x = 0; x < 14; ++x) {
        // Left keeps columns 0..13 of the 18-dot pair, right columns 4..17.
        const bool l = x < 9 ? f.Ink(static_cast<uint8_t>(leftPairs[row]), x, y)
                             : f.Ink(static_cast<uint8_t>(leftPairs[row] + 1), x - 9, y);
        const int rx = x + 4;
        const bool r = rx < 9 ? f.Ink(static_cast<uint8_t>(rightPairs[row]), rx, y)
                              : f.Ink(static_cast<uint8_t>(rightPairs[row] + 1), rx - 9, y);
        ASSERT_EQ(left.Ink(x, row * 28 + y), l) << row << " " << x << "," << y;
        ASSERT_EQ(right.Ink(x, row * 28 + y), r) << row << " " << x << "," << y;
      }
    }
  }
  // The word runs along the whole strip: every third of it has ink, and the
  // marking keeps out of the columns the strips drop.
  for (const kr::TMonoBitmap* s : {&left, &right}) {
    for (int third = 0; third < 3; ++third) {
      int n = 0;
      for (int y = third * 28; y < third * 28 + 28; ++y)
        for (int x = 0; x < 14; ++x)
          n += s->Ink(x, y);
      EXPECT_GT(n, 20) << third;
    }
  }
  for (int c = 0xDA; c <= 0xE5; ++c) {
    const bool leftGlyph = c <= 0xDF;
    const bool secondOfPair = (c - 0xDA) % 2 == 1;
    for (int y = 0; y < 28; ++y) {
      for (int x = 0; x < 9; ++x) {
        const int pairX = secondOfPair ? x + 9 : x;
        const bool dropped = leftGlyph ? pairX >= 14 : pairX < 4;
        if (dropped) {
          EXPECT_FALSE(f.Ink(static_cast<uint8_t>(c), x, y)) << c;
        }
      }
    }
  }
}

TEST(Fonts, BitmapCodec) {
  kr::TMonoBitmap b(13, 5);
  b.SetInk(0, 0, true);
  b.SetInk(12, 4, true);
  b.SetInk(7, 2, true);
  std::vector<uint8_t> file = kr::EncodeMonoBmp(b);
  kr::TMonoBitmap back = kr::DecodeMonoBmp(file);
  ASSERT_EQ(back.Width(), 13);
  ASSERT_EQ(back.Height(), 5);
  EXPECT_EQ(back.Bits(), b.Bits());
  // A palette with white first still reads ink as ink.
  std::vector<uint8_t> swapped = file;
  for (int i = 0; i < 4; ++i)
    std::swap(swapped[54 + i], swapped[58 + i]);
  for (std::size_t i = 62; i < swapped.size(); ++i)
    swapped[i] = static_cast<uint8_t>(~swapped[i]);
  EXPECT_EQ(kr::DecodeMonoBmp(swapped).Bits(), b.Bits());
  // Malformed files are refused, not read past their end.
  std::vector<uint8_t> cut(file.begin(), file.end() - 3);
  EXPECT_THROW(kr::DecodeMonoBmp(cut), kr::ERenderingError);
  std::vector<uint8_t> notBmp = file;
  notBmp[0] = 'X';
  EXPECT_THROW(kr::DecodeMonoBmp(notBmp), kr::ERenderingError);
  std::vector<uint8_t> deep = file;
  deep[28] = 24;
  EXPECT_THROW(kr::DecodeMonoBmp(deep), kr::ERenderingError);
  std::vector<uint8_t> huge = file;
  huge[19] = 0x7F;  // width far beyond the data
  EXPECT_THROW(kr::DecodeMonoBmp(huge), kr::ERenderingError);
  EXPECT_THROW(kr::DecodeMonoBmp({}), kr::ERenderingError);
  // A sheet of the wrong size is no font of that kind.
  EXPECT_THROW(kr::TPrinterFont(kr::FontKind::kFont09x28, 0, kr::TMonoBitmap(161, 464)),
               kr::ERenderingError);
}
