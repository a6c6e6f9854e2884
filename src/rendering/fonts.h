// Copyright (c) 2026 Kestra workbench developers.
// The printer's bitmap fonts, the dashed-rule pattern and the non-fiscal margin strips.
#pragma once

// The library draws text with bitmaps that reproduce the printer's own fonts:
// 17 kinds in 3 variants (51 bitmaps), each a 16 x 16 grid of glyph cells
// separated and framed by 1-dot lines (width 16*w+17, height 16*h+17). The
// cell of code c has its top-left dot at ((w+1)*(c%16)+1, (h+1)*(c/16)+1).
// The bitmaps are embedded in the library and decoded once, on first use of
// PrinterFonts() (thread-safe); they stay read-only for the life of the process.
//
// Usage by a rasteriser:
//   const TPrinterFonts& fonts = PrinterFonts();   // throws ERenderingError if broken
//   const TPrinterFont& f = fonts.Get(FontKind::kFont09x28, 0);
//   for (int y = 0; y < f.CellHeight(); ++y) {
//     uint32_t row = f.GlyphRow(code, y);   // dot x of the cell is bit (31 - x)
//     ...
//   }
//   fonts.Underline();        // 8 x 8 rule pattern
//   fonts.Strip(StripSide::kLeft);  // 14 x 84 non-fiscal marking

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::rendering {

// Font kinds in table order (the row numbers are part of the layout).
enum class FontKind : int {
  kFont07x19 = 0,
  kFont08x28 = 1,
  kFont09x28 = 2,
  kFont13x28 = 3,
  kFont16x28 = 4,
  kFont18x28 = 5,
  kFont16x42 = 6,
  kFont18x42 = 7,
  kFont26x28 = 8,
  kFont26x42 = 9,
  kThin07x19 = 10,
  kThin09x28 = 11,
  kThin13x28 = 12,
  kThin18x28 = 13,
  kThin18x42 = 14,
  kThin26x28 = 15,
  kThin26x42 = 16,
};
inline constexpr int kFontKindCount = 17;
inline constexpr int kFontVariantCount = 3;

// Static facts about a kind.
struct TFontKindInfo {
  FontKind kind;
  const char* name;  // "Font09x28"
  int cellWidth;
  int cellHeight;
  bool thin;
};
const TFontKindInfo& FontKindInfo(FontKind kind);
// Resource name of a kind and variant: "FONT09X28_2".
std::string FontResourceName(FontKind kind, int variant);

// A read-only 1-bit bitmap. Rows are packed most significant bit first, a set
// bit is ink (black), a clear bit paper (white); each row starts on a byte.
class TMonoBitmap {
 public:
  TMonoBitmap() = default;
  TMonoBitmap(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  const uint8_t* Row(int y) const { return bits_.data() + static_cast<std::size_t>(y) * stride_; }
  uint8_t* MutableRow(int y) { return bits_.data() + static_cast<std::size_t>(y) * stride_; }
  // Ink at (x, y); false outside the bitmap.
  bool Ink(int x, int y) const;
  void SetInk(int x, int y, bool ink);
  const std::vector<uint8_t>& Bits() const { return bits_; }

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<uint8_t> bits_;
};

// One font bitmap (kind + variant) with fast per-glyph row access.
class TPrinterFont {
 public:
  // Takes a decoded sheet; raises ERenderingError when its size does not
  // match the kind's cell size.
  TPrinterFont(FontKind kind, int variant, TMonoBitmap sheet);

  FontKind Kind() const { return kind_; }
  int Variant() const { return variant_; }
  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }
  // The whole grid bitmap as laid out in the resource.
  const TMonoBitmap& Sheet() const { return sheet_; }
  // Top-left dot of the cell of `code` in the sheet.
  int CellX(uint8_t code) const { return (cellWidth_ + 1) * (code % 16) + 1; }
  int CellY(uint8_t code) const { return (cellHeight_ + 1) * (code / 16) + 1; }
  // Row y (0 = top) of the glyph of `code`, left-aligned: dot x of the cell is
  // bit (31 - x); set bits are ink. Cell widths are at most 26, so it fits.
  uint32_t GlyphRow(uint8_t code, int y) const { return GlyphRows(code)[y]; }
  // All CellHeight() rows of the glyph of `code`, as GlyphRow gives them.
  const uint32_t* GlyphRows(uint8_t code) const {
    return rows_.data() + static_cast<std::size_t>(code) * cellHeight_;
  }
  // Ink at dot (x, y) of the glyph of `code`; false outside the cell.
  bool Ink(uint8_t code, int x, int y) const;
  // True when the glyph has no ink at all.
  bool Blank(uint8_t code) const { return inkEnd_[code] == 0; }
  // The rows of the glyph that hold ink are InkBegin .. InkEnd - 1 (both 0
  // for a blank glyph): letters leave much of their cell empty, and drawing
  // skips those rows.
  int InkBegin(uint8_t code) const { return inkBegin_[code]; }
  int InkEnd(uint8_t code) const { return inkEnd_[code]; }

 private:
  FontKind kind_;
  int variant_;
  int cellWidth_;
  int cellHeight_;
  TMonoBitmap sheet_;
  std::vector<uint32_t> rows_;
  std::array<uint8_t, 256> inkBegin_{};
  std::array<uint8_t, 256> inkEnd_{};
};

enum class StripSide { kLeft, kRight };

inline constexpr int kStripWidth = 14;
inline constexpr int kStripHeight = 84;

// All fonts, the UNDERLINE pattern and the two margin strips.
class TPrinterFonts {
 public:
  // Decodes every embedded resource; raises ERenderingError when one is
  // missing or malformed. Prefer the shared PrinterFonts().
  TPrinterFonts();

  const TPrinterFont& Get(FontKind kind, int variant = 0) const;
  // The 8 x 8 rule pattern: rows 3 and 4, columns 2 to 5 are ink.
  const TMonoBitmap& Underline() const { return underline_; }
  // The 14 x 84 non-fiscal margin strips built from Font09x28 variant 2:
  // left from the pairs 0xDE 0xDF, 0xDC 0xDD, 0xDA 0xDB (leftmost 14 columns),
  // right from 0xE4 0xE5, 0xE2 0xE3, 0xE0 0xE1 (rightmost 14 columns).
  const TMonoBitmap& Strip(StripSide side) const {
    return side == StripSide::kLeft ? leftStrip_ : rightStrip_;
  }

 private:
  std::vector<std::unique_ptr<TPrinterFont>> fonts_;  // row * 3 + variant
  TMonoBitmap underline_;
  TMonoBitmap leftStrip_;
  TMonoBitmap rightStrip_;
};

// The shared, read-only font set, decoded on first call (thread-safe).
const TPrinterFonts& PrinterFonts();

// Decodes a 1-bit Windows bitmap file (two-entry palette; the darker entry is
// ink). Raises ERenderingError on anything else.
TMonoBitmap DecodeMonoBmp(std::span<const uint8_t> file);
// Encodes a 1-bit Windows bitmap file with palette entry 0 black, 1 white.
std::vector<uint8_t> EncodeMonoBmp(const TMonoBitmap& bitmap);

// The embedded resource of that name ("FONT09X28_0", "UNDERLINE"; case does
// not matter), or an empty span when there is none.
std::span<const uint8_t> FontResource(std::string_view name);

}  // namespace kestra::rendering
