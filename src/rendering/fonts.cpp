// Copyright (c) 2026 Kestra workbench developers.
// Decoding the embedded printer fonts and building the rule pattern and margin strips.
#include "rendering/fonts.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "rendering/fontdata/font_resources.h"
#include "rendering/record_stream.h"

namespace kestra::rendering {

namespace {

// Row i must describe the kind whose value is i, because FontKindInfo indexes this table by the
// enum value. The cell sizes here are the only ones TPrinterFont accepts for a kind's sheet.
const TFontKindInfo kKindInfo[kFontKindCount] = {
    {FontKind::kFont07x19, "Font07x19", 7, 19, false},
    {FontKind::kFont08x28, "Font08x28", 8, 28, false},
    {FontKind::kFont09x28, "Font09x28", 9, 28, false},
    {FontKind::kFont13x28, "Font13x28", 13, 28, false},
    {FontKind::kFont16x28, "Font16x28", 16, 28, false},
    {FontKind::kFont18x28, "Font18x28", 18, 28, false},
    {FontKind::kFont16x42, "Font16x42", 16, 42, false},
    {FontKind::kFont18x42, "Font18x42", 18, 42, false},
    {FontKind::kFont26x28, "Font26x28", 26, 28, false},
    {FontKind::kFont26x42, "Font26x42", 26, 42, false},
    {FontKind::kThin07x19, "Thin07x19", 7, 19, true},
    {FontKind::kThin09x28, "Thin09x28", 9, 28, true},
    {FontKind::kThin13x28, "Thin13x28", 13, 28, true},
    {FontKind::kThin18x28, "Thin18x28", 18, 28, true},
    {FontKind::kThin18x42, "Thin18x42", 18, 42, true},
    {FontKind::kThin26x28, "Thin26x28", 26, 28, true},
    {FontKind::kThin26x42, "Thin26x42", 26, 42, true},
};

// Reads a little-endian value with no bounds check. DecodeMonoBmp calls it only after checking
// that the file holds at least the 62 header and palette bytes.
uint32_t Read32(std::span<const uint8_t> f, std::size_t at) {
  return static_cast<uint32_t>(f[at]) | (static_cast<uint32_t>(f[at + 1]) << 8) |
         (static_cast<uint32_t>(f[at + 2]) << 16) | (static_cast<uint32_t>(f[at + 3]) << 24);
}
uint16_t Read16(std::span<const uint8_t> f, std::size_t at) {
  return static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
}

// Always throws, so callers treat a call as the end of decoding.
void BadBitmap(const char* why) {
  throw ERenderingError(std::string("Niepoprawna bitmapa czcionki: ") + why + ".");
}

// An empty span from FontResource means no resource has that name; this is reported separately
// from a malformed file.
TMonoBitmap LoadResource(std::string_view name) {
  std::span<const uint8_t> file = FontResource(name);
  if (file.empty()) {
    throw ERenderingError("Brak zasobu czcionki " + std::string(name) + ".");
  }
  return DecodeMonoBmp(file);
}

// Copies `h` rows of the pair of glyphs (a, b) of `font`, side by side, into
// `strip` at row y0, keeping the columns from `skip` on (a window of the strip's width).
void CopyPair(const TPrinterFont& font, uint8_t a, uint8_t b, TMonoBitmap& strip, int y0,
              int skip) {
  // Dot sx of the joined pair comes from glyph a while sx < w, and from b at sx - w after that.
  // For the 9-dot marking font and a 14-dot strip with skip 0, strip columns 0..8 are a's columns
  // 0..8 and columns 9..13 are b's columns 0..4.
  const int w = font.CellWidth();
  for (int y = 0; y < font.CellHeight(); ++y) {
    for (int x = 0; x < strip.Width(); ++x) {
      const int sx = x + skip;
      const bool ink = sx < w ? font.Ink(a, sx, y) : font.Ink(b, sx - w, y);
      strip.SetInk(x, y0 + y, ink);
    }
  }
}

}  // namespace

// A FontKind cast from an arbitrary int can fall outside the table, so the range is checked before
// indexing.
const TFontKindInfo& FontKindInfo(FontKind kind) {
  const int row = static_cast<int>(kind);
  if (row < 0 || row >= kFontKindCount)
    throw ERenderingError("Nieznany rodzaj czcionki.");
  return kKindInfo[row];
}

// Kind Font09x28 with variant 2 gives "FONT09X28_2".
std::string FontResourceName(FontKind kind, int variant) {
  std::string name = FontKindInfo(kind).name;
  for (char& c : name)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name + "_" + std::to_string(variant);
}

// The stride rounds the width up to whole bytes (width 14 gives 2), and every bit starts clear,
// which is paper.
TMonoBitmap::TMonoBitmap(int width, int height)
    : width_(width),
      height_(height),
      stride_((width + 7) / 8),
      bits_(static_cast<std::size_t>((width + 7) / 8) * height, 0) {}

bool TMonoBitmap::Ink(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    return false;
  // Dot x lives in byte x >> 3 under mask 0x80 >> (x & 7); for x = 10 that is byte 1, mask 0x20.
  return (Row(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

void TMonoBitmap::SetInk(int x, int y, bool ink) {
  // Writes outside the bitmap are silently dropped rather than reported.
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    return;
  uint8_t& byte = MutableRow(y)[x >> 3];
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  byte = ink ? (byte | bit) : (byte & ~bit);
}

// Reads the 14-byte file header and a header of at least 40 bytes: pixel offset at 10, header size
// at 14, width at 18, signed height at 22, planes and bit count at 26 and 28, compression at 30.
// The minimum size of 62 also covers the two palette entries.
TMonoBitmap DecodeMonoBmp(std::span<const uint8_t> f) {
  if (f.size() < 14 + 40 + 8 || f[0] != 'B' || f[1] != 'M')
    BadBitmap("to nie jest plik BMP");
  const uint32_t offset = Read32(f, 10);
  const uint32_t headerSize = Read32(f, 14);
  // The palette follows the header, so its 8 bytes must fit after 14 + headerSize.
  if (headerSize < 40 || 14 + headerSize + 8 > f.size())
    BadBitmap("nieobsługiwany nagłówek");
  const int32_t width = static_cast<int32_t>(Read32(f, 18));
  const int32_t rawHeight = static_cast<int32_t>(Read32(f, 22));
  if (Read16(f, 26) != 1 || Read16(f, 28) != 1)
    BadBitmap("to nie jest bitmapa 1-bitowa");
  if (Read32(f, 30) != 0)
    BadBitmap("bitmapa skompresowana");
  // The 4096 limits bound stride * height and keep the negation of a negative height in range.
  if (width <= 0 || width > 4096 || rawHeight == 0 || rawHeight > 4096 || rawHeight < -4096) {
    BadBitmap("niepoprawny rozmiar");
  }
  // A positive height means the file stores its bottom row first.
  const bool bottomUp = rawHeight > 0;
  const int height = bottomUp ? rawHeight : -rawHeight;
  const std::size_t palette = 14 + headerSize;
  auto luminance = [&](std::size_t at) { return f[at] + f[at + 1] + f[at + 2]; };
  // The darker palette entry is ink, whichever index it has.
  const bool zeroIsInk = luminance(palette) <= luminance(palette + 4);
  // BMP rows are padded to 4 bytes; width 161 gives ((161 + 31) / 32) * 4 = 24.
  const std::size_t stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  if (offset > f.size() || f.size() - offset < stride * height)
    BadBitmap("plik jest obcięty");
  TMonoBitmap out(width, height);
  const int bytes = (width + 7) / 8;
  for (int y = 0; y < height; ++y) {
    // For a bottom-up file, canvas row y is file row height - 1 - y.
    const uint8_t* src = f.data() + offset + stride * (bottomUp ? height - 1 - y : y);
    uint8_t* dst = out.MutableRow(y);
    for (int i = 0; i < bytes; ++i)
      dst[i] = zeroIsInk ? static_cast<uint8_t>(~src[i]) : src[i];
    // Clears bits past the width so they read as paper; width 14 keeps the top 6 bits of the last
    // byte (0xFF00 >> 6, cut to 0xFC).
    if (width % 8)
      dst[bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
  }
  return out;
}

// Writes a bottom-up file with a 62-byte header and compression left at 0. Entry 0 is black, so
// the set ink bits are inverted on output.
std::vector<uint8_t> EncodeMonoBmp(const TMonoBitmap& b) {
  const std::size_t stride = ((static_cast<std::size_t>(b.Width()) + 31) / 32) * 4;
  const uint32_t offset = 14 + 40 + 8;
  std::vector<uint8_t> f(offset + stride * b.Height(), 0);
  auto put = [&](std::size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
      f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put(2, static_cast<uint32_t>(f.size()), 4);
  put(10, offset, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(b.Width()), 4);
  put(22, static_cast<uint32_t>(b.Height()), 4);
  put(26, 1, 2);
  put(28, 1, 2);
  put(34, static_cast<uint32_t>(stride * b.Height()), 4);
  put(38, 2835, 4);
  put(42, 2835, 4);
  put(46, 2, 4);
  put(50, 2, 4);
  // Entry 1 occupies bytes 58..61 in blue, green, red, reserved order.
  f[58] = f[59] = f[60] = 0xFF;  // entry 1 white, entry 0 stays black
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* row = f.data() + offset + stride * (b.Height() - 1 - y);
    // Prefilling with 0xFF keeps the row's 4-byte padding white.
    std::memset(row, 0xFF, stride);
    for (int i = 0; i < b.Stride(); ++i)
      row[i] = static_cast<uint8_t>(~b.Row(y)[i]);
    if (b.Width() % 8)
      row[b.Stride() - 1] |= static_cast<uint8_t>(0xFF >> (b.Width() % 8));
  }
  return f;
}

TPrinterFont::TPrinterFont(FontKind kind, int variant, TMonoBitmap sheet)
    : kind_(kind), variant_(variant), sheet_(std::move(sheet)) {
  const TFontKindInfo& info = FontKindInfo(kind);
  if (sheet_.Width() < 17 || sheet_.Height() < 17)
    BadBitmap("za mała siatka znaków");
  // The cell size comes from the bitmap alone; it must match the kind.
  cellWidth_ = (sheet_.Width() - 17) / 16;
  // A 9x28 sheet is 161 x 465 dots. The integer division also accepts near sizes, so the exact
  // sizes are checked again below.
  cellHeight_ = (sheet_.Height() - 17) / 16;
  if (cellWidth_ != info.cellWidth || cellHeight_ != info.cellHeight ||
      sheet_.Width() != 16 * cellWidth_ + 17 || sheet_.Height() != 16 * cellHeight_ + 17) {
    throw ERenderingError("Bitmapa czcionki " + FontResourceName(kind, variant) +
                          " ma niepoprawny rozmiar.");
  }
  // Rows are stored glyph by glyph, cellHeight_ words per code.
  rows_.assign(static_cast<std::size_t>(256) * cellHeight_, 0);
  for (int code = 0; code < 256; ++code) {
    const int x0 = CellX(static_cast<uint8_t>(code));
    const int y0 = CellY(static_cast<uint8_t>(code));
    const int firstByte = x0 >> 3;
    const int lastByte = (x0 + cellWidth_ - 1) >> 3;  // within 4 bytes of the first (w <= 26)
    // Keeps the top cellWidth_ bits; width 9 keeps bits 31..23.
    const uint32_t mask = ~(0xFFFFFFFFu >> cellWidth_);
    int inkBegin = cellHeight_, inkEnd = 0;
    for (int y = 0; y < cellHeight_; ++y) {
      // Gather the five bytes from the cell's first one into a 40-bit window
      // and shift the cell's first dot up to bit 31.
      const uint8_t* src = sheet_.Row(y0 + y);
      uint64_t window = 0;
      // Bytes past lastByte read as zero, so the row is never read beyond its stride.
      for (int b = firstByte; b < firstByte + 5; ++b) {
        window = (window << 8) | (b <= lastByte ? src[b] : 0u);
      }
      // Code 1 of a 9-wide font has x0 = 11: firstByte is 1, dot 11 sits at window bit 36, and the
      // shift by 8 - 3 = 5 moves it to bit 31.
      const uint32_t row = static_cast<uint32_t>(window >> (8 - (x0 & 7))) & mask;
      rows_[static_cast<std::size_t>(code) * cellHeight_ + y] = row;
      if (row != 0) {
        inkBegin = std::min(inkBegin, y);
        inkEnd = y + 1;
      }
    }
    // A glyph with no ink gets 0 and 0; heights up to 42 fit in a byte.
    inkBegin_[code] = static_cast<uint8_t>(inkEnd ? inkBegin : 0);
    inkEnd_[code] = static_cast<uint8_t>(inkEnd);
  }
}

bool TPrinterFont::Ink(uint8_t code, int x, int y) const {
  if (x < 0 || y < 0 || x >= cellWidth_ || y >= cellHeight_)
    return false;
  // Dot x of the cell is bit 31 - x of the stored row.
  return (GlyphRow(code, y) & (0x80000000u >> x)) != 0;
}

TPrinterFonts::TPrinterFonts() {
  // Any missing or malformed resource throws out of the constructor, so no partial set is ever
  // built.
  fonts_.resize(static_cast<std::size_t>(kFontKindCount) * kFontVariantCount);
  for (int variant = 0; variant < kFontVariantCount; ++variant) {
    for (int row = 0; row < kFontKindCount; ++row) {
      const FontKind kind = static_cast<FontKind>(row);
      fonts_[row * kFontVariantCount + variant] = std::make_unique<TPrinterFont>(
          kind, variant, LoadResource(FontResourceName(kind, variant)));
    }
  }
  const TPrinterFont& marking = Get(FontKind::kFont09x28, 2);
  // Three 28-row pairs fill the 84-row strip exactly.
  const int h = marking.CellHeight();
  leftStrip_ = TMonoBitmap(kStripWidth, kStripHeight);
  rightStrip_ = TMonoBitmap(kStripWidth, kStripHeight);
  // 2 * 9 - 14 = 4, so the right strip keeps columns 4..17 of each pair.
  const int skipRight = 2 * marking.CellWidth() - kStripWidth;
  const uint8_t leftPairs[3] = {0xDE, 0xDC, 0xDA};
  const uint8_t rightPairs[3] = {0xE4, 0xE2, 0xE0};
  for (int i = 0; i < 3; ++i) {
    CopyPair(marking, leftPairs[i], static_cast<uint8_t>(leftPairs[i] + 1), leftStrip_, i * h, 0);
    CopyPair(marking, rightPairs[i], static_cast<uint8_t>(rightPairs[i] + 1), rightStrip_, i * h,
             skipRight);
  }
  underline_ = LoadResource("UNDERLINE");
  // Underline() promises an 8 x 8 pattern to its users.
  if (underline_.Width() != 8 || underline_.Height() != 8)
    BadBitmap("wzór UNDERLINE nie ma 8 x 8");
}

const TPrinterFont& TPrinterFonts::Get(FontKind kind, int variant) const {
  const int row = static_cast<int>(kind);
  if (row < 0 || row >= kFontKindCount || variant < 0 || variant >= kFontVariantCount) {
    throw ERenderingError("Nieznana czcionka.");
  }
  // Kind Font09x28 with variant 2 sits at 2 * 3 + 2 = 8.
  return *fonts_[row * kFontVariantCount + variant];
}

const TPrinterFonts& PrinterFonts() {
  // The static is initialised once and thread-safely; if the constructor throws, the next call
  // tries again.
  static const TPrinterFonts fonts;
  return fonts;
}

std::span<const uint8_t> FontResource(std::string_view name) {
  for (const TFontResource& r : FontResources()) {
    // Names of a different length are skipped before the case-insensitive compare. The first match
    // wins.
    if (r.name.size() != name.size())
      continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      same = std::toupper(static_cast<unsigned char>(name[i])) ==
             std::toupper(static_cast<unsigned char>(r.name[i]));
    }
    if (same)
      return r.bytes;
  }
  return {};
}

}  // namespace kestra::rendering
