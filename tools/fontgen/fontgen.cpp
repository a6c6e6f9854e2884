// Copyright (c) 2026 Kestra workbench developers.
// Generates the printer bitmap fonts (17 kinds x 3 variants) from DejaVu Sans Mono.

// The printer fonts are our own data: each kind is rendered with FreeType from
// a freely licensed monospaced face at the kind's cell size, 1 bit per dot with
// the monochrome hinter (no grey levels to threshold, so no blur), stretched
// vertically the way thermal printer faces are. The "Font" family is the face
// emboldened to two-dot strokes where the cell allows it, the "Thin" family is
// the plain face. Box-drawing pieces are drawn as lines that run through the
// whole cell so they join from cell to cell; the vertical non-fiscal marking
// is "NIEFISKALNY" rendered once per kind, turned a quarter and cut into the
// twelve pieces at 0xDA..0xE5 the margin strips are assembled from.
//
// Output: one 1-bit Windows bitmap per kind and variant (palette entry 0
// black, 1 white), named like the resources ("FONT09X28_0.bmp"), plus
// "UNDERLINE.bmp". The normal build embeds the committed files; run this tool
// only to change the fonts (see docs/rendering-core.md).

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A 1-bit picture, one byte per dot while we build it (1 = ink).
struct Canvas {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  Canvas() = default;
  Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height, 0) {}
  void Set(int x, int y, bool ink = true) {
    if (x >= 0 && y >= 0 && x < w && y < h)
      px[static_cast<size_t>(y) * w + x] = ink ? 1 : 0;
  }
  bool Get(int x, int y) const {
    return x >= 0 && y >= 0 && x < w && y < h && px[static_cast<size_t>(y) * w + x];
  }
  void Fill(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        Set(x, y);
  }
};

// Unicode of every Windows-1250 code from 0x80; 0 where the code page has none.
const uint16_t kCp1250High[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

uint32_t UnicodeOf(int code) {
  if (code >= 0x20 && code < 0x7F)
    return static_cast<uint32_t>(code);
  if (code >= 0x80)
    return kCp1250High[code - 0x80];
  return 0;
}

// One font kind to render: its cell, the face width it widens, its family.
struct Kind {
  const char* name;
  int w, h;   // cell
  int baseW;  // width of the face it is a wider version of (8, 9 or 13; 7 for 7x19)
  bool thin;
};

const Kind kKinds[17] = {
    {"Font07x19", 7, 19, 7, false},   {"Font08x28", 8, 28, 8, false},
    {"Font09x28", 9, 28, 9, false},   {"Font13x28", 13, 28, 13, false},
    {"Font16x28", 16, 28, 8, false},  {"Font18x28", 18, 28, 9, false},
    {"Font16x42", 16, 42, 8, false},  {"Font18x42", 18, 42, 9, false},
    {"Font26x28", 26, 28, 13, false}, {"Font26x42", 26, 42, 13, false},
    {"Thin07x19", 7, 19, 7, true},    {"Thin09x28", 9, 28, 9, true},
    {"Thin13x28", 13, 28, 13, true},  {"Thin18x28", 18, 28, 9, true},
    {"Thin18x42", 18, 42, 9, true},   {"Thin26x28", 26, 28, 13, true},
    {"Thin26x42", 26, 42, 13, true},
};

void Check(FT_Error e, const char* what) {
  if (e)
    throw std::runtime_error(std::string(what) + " failed, FreeType error " + std::to_string(e));
}

// Renders one outline glyph of `face` (sizes already set) into a canvas at
// the pen position (penX, baseline), monochrome, emboldened by (bx, by) dots.
void DrawGlyph(FT_Face face, uint32_t unicode, Canvas& c, int penX, int baseline, double bx,
               double by) {
  FT_UInt index = FT_Get_Char_Index(face, unicode);
  if (index == 0)
    throw std::runtime_error("the face has no glyph U+" + std::to_string(unicode));
  Check(FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO), "FT_Load_Glyph");
  if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && (bx != 0 || by != 0)) {
    FT_Outline_EmboldenXY(&face->glyph->outline, static_cast<FT_Pos>(std::lround(bx * 64)),
                          static_cast<FT_Pos>(std::lround(by * 64)));
    // Emboldening grows the glyph to the right and up; keep it centred.
    FT_Outline_Translate(&face->glyph->outline, -static_cast<FT_Pos>(std::lround(bx * 16)), 0);
  }
  Check(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO), "FT_Render_Glyph");
  const FT_Bitmap& bm = face->glyph->bitmap;
  const int left = penX + face->glyph->bitmap_left;
  const int top = baseline - face->glyph->bitmap_top;
  for (unsigned y = 0; y < bm.rows; ++y) {
    const uint8_t* row = bm.buffer + static_cast<long>(y) * bm.pitch;
    for (unsigned x = 0; x < bm.width; ++x) {
      if (row[x >> 3] & (0x80 >> (x & 7)))
        c.Set(left + static_cast<int>(x), top + static_cast<int>(y));
    }
  }
}

// Metrics of the text face at one kind's size.
struct FaceSetup {
  double emX, emY;  // pixels per em across and down
  int baseline;     // row of the baseline inside the cell (rows above it hold the glyph)
  double boldX, boldY;
};

FaceSetup SetupFor(const Kind& k) {
  FaceSetup s{};
  // The face's advance is 0.602 em: one cell. Height: the cell keeps the line
  // gap, so the em takes about 74% of it, stretched like printer faces are.
  // The smallest face keeps one blank column between glyphs: its em is fitted
  // to one dot less than the cell and the glyph is centred in the cell.
  s.emX = (k.baseW <= 7 ? k.w - 1 : k.w) / 0.602;
  s.emY = k.h * 0.74;
  s.baseline = static_cast<int>(std::lround(k.h * 0.785));
  if (k.thin) {
    s.boldX = 0;
    s.boldY = 0;
  } else {
    // Two-dot strokes where the cell is wide enough, as thermal fonts have.
    const double scale = static_cast<double>(k.w) / k.baseW;  // 1 or 2
    s.boldX = (k.baseW <= 7 ? 0.0 : 1.0) * scale;
    s.boldY = k.h >= 42 ? 1.0 : 0.5;
  }
  return s;
}

void SetSize(FT_Face face, double emX, double emY) {
  Check(FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(emX * 64)),
                         static_cast<FT_F26Dot6>(std::lround(emY * 64)), 72, 72),
        "FT_Set_Char_Size");
}

// A text glyph in its cell.
Canvas TextGlyph(FT_Face face, const Kind& k, const FaceSetup& s, uint32_t unicode) {
  Canvas c(k.w, k.h);
  if (unicode == 0x20 || unicode == 0xA0)
    return c;
  SetSize(face, s.emX, s.emY);
  FT_UInt index = FT_Get_Char_Index(face, unicode);
  Check(FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO), "FT_Load_Glyph");
  const int advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  const int penX = (k.w - advance) / 2;
  DrawGlyph(face, unicode, c, penX, s.baseline, s.boldX, s.boldY);
  return c;
}

// Box-drawing pieces and printer marks at 0x01..0x1F.
Canvas SpecialGlyph(const Kind& k, int code) {
  Canvas c(k.w, k.h);
  const int t = k.thin ? std::max(1, k.w / 13) : std::max(1, (k.w + 4) / 9);  // line width
  const int cx = (k.w - t) / 2, cy = (k.h - t) / 2;
  const int gap = t;  // between the two lines of a double line
  auto hline = [&](int y, int x0, int x1) { c.Fill(x0, y, x1, y + t); };
  auto vline = [&](int x, int y0, int y1) { c.Fill(x, y0, x + t, y1); };
  // The two lines of a double line, centred as a pair.
  const int dx0 = (k.w - (2 * t + gap)) / 2, dx1 = dx0 + t + gap;
  const int dy0 = (k.h - (2 * t + gap)) / 2, dy1 = dy0 + t + gap;
  switch (code) {
    // Single lines.
    case 0x01:
      hline(cy, cx, k.w);
      vline(cx, cy, k.h);
      break;  // top-left corner
    case 0x02:
      hline(cy, 0, cx + t);
      vline(cx, cy, k.h);
      break;  // top-right
    case 0x03:
      hline(cy, cx, k.w);
      vline(cx, 0, cy + t);
      break;  // bottom-left
    case 0x04:
      hline(cy, 0, cx + t);
      vline(cx, 0, cy + t);
      break;  // bottom-right
    case 0x05:
      hline(cy, 0, k.w);
      break;  // horizontal
    case 0x06:
      vline(cx, 0, k.h);
      break;  // vertical
    case 0x07:
      vline(cx, 0, k.h);
      hline(cy, cx, k.w);
      break;  // tee right
    case 0x08:
      vline(cx, 0, k.h);
      hline(cy, 0, cx);
      break;  // tee left
    case 0x09:
      hline(cy, 0, k.w);
      vline(cx, cy, k.h);
      break;  // tee down
    case 0x0A:
      hline(cy, 0, k.w);
      vline(cx, 0, cy);
      break;  // tee up
    case 0x0B:
      hline(cy, 0, k.w);
      vline(cx, 0, k.h);
      break;  // cross
    // Double lines.
    case 0x0C:
      hline(dy0, 0, k.w);
      hline(dy1, 0, k.w);
      break;
    case 0x0D:
      vline(dx0, 0, k.h);
      vline(dx1, 0, k.h);
      break;
    case 0x0E:  // double top-left
      hline(dy0, dx0, k.w);
      vline(dx0, dy0, k.h);
      hline(dy1, dx1, k.w);
      vline(dx1, dy1, k.h);
      break;
    case 0x0F:  // double top-right
      hline(dy0, 0, dx1 + t);
      vline(dx1, dy0, k.h);
      hline(dy1, 0, dx0 + t);
      vline(dx0, dy1, k.h);
      break;
    case 0x10:  // double bottom-left
      hline(dy1, dx0, k.w);
      vline(dx0, 0, dy1 + t);
      hline(dy0, dx1, k.w);
      vline(dx1, 0, dy0 + t);
      break;
    case 0x11:  // double bottom-right
      hline(dy1, 0, dx1 + t);
      vline(dx1, 0, dy1 + t);
      hline(dy0, 0, dx0 + t);
      vline(dx0, 0, dy0 + t);
      break;
    case 0x12:
      vline(dx0, 0, k.h);
      vline(dx1, 0, dy0 + t);
      vline(dx1, dy1, k.h);
      hline(dy0, dx1, k.w);
      hline(dy1, dx1, k.w);
      break;  // double tee right
    case 0x13:
      vline(dx1, 0, k.h);
      vline(dx0, 0, dy0 + t);
      vline(dx0, dy1, k.h);
      hline(dy0, 0, dx0 + t);
      hline(dy1, 0, dx0 + t);
      break;  // double tee left
    case 0x14:
      hline(dy0, 0, k.w);
      hline(dy1, 0, dx0 + t);
      hline(dy1, dx1, k.w);
      vline(dx0, dy1, k.h);
      vline(dx1, dy1, k.h);
      break;  // double tee down
    case 0x15:
      hline(dy1, 0, k.w);
      hline(dy0, 0, dx0 + t);
      hline(dy0, dx1, k.w);
      vline(dx0, 0, dy0 + t);
      vline(dx1, 0, dy0 + t);
      break;  // double tee up
    case 0x16:
      hline(dy0, 0, dx0 + t);
      hline(dy0, dx1, k.w);
      hline(dy1, 0, dx0 + t);
      hline(dy1, dx1, k.w);
      vline(dx0, 0, dy0 + t);
      vline(dx1, 0, dy0 + t);
      vline(dx0, dy1, k.h);
      vline(dx1, dy1, k.h);
      break;  // double cross
    // Shades and a full block.
    case 0x17:
    case 0x18:
    case 0x19:
      for (int y = 0; y < k.h; ++y)
        for (int x = 0; x < k.w; ++x) {
          const bool ink = code == 0x17   ? ((x % 2 == 0) && (y % 2 == 0))
                           : code == 0x18 ? ((x + y) % 2 == 0)
                                          : !((x % 2 == 0) && (y % 2 == 0));
          c.Set(x, y, ink);
        }
      break;
    case 0x1A:
      c.Fill(0, 0, k.w, k.h);
      break;
    // Marks: triangles right and left, a square, a bullet, a check mark.
    case 0x1B:
    case 0x1C: {
      const int half = std::min(k.w - 2, k.h / 3);
      const int top = (k.h - 2 * half) / 2;
      for (int i = 0; i <= 2 * half; ++i) {
        const int len = half - std::abs(i - half);
        const int x0 = (k.w - half) / 2;
        if (code == 0x1B)
          c.Fill(x0, top + i, x0 + len + 1, top + i + 1);
        else
          c.Fill(x0 + half - len, top + i, x0 + half + 1, top + i + 1);
      }
      break;
    }
    case 0x1D: {
      const int s = std::max(2, k.w * 2 / 3);
      c.Fill((k.w - s) / 2, (k.h - s) / 2, (k.w - s) / 2 + s, (k.h - s) / 2 + s);
      break;
    }
    case 0x1E: {
      const int s = std::max(2, k.w / 2);
      c.Fill((k.w - s) / 2, (k.h - s) / 2, (k.w - s) / 2 + s, (k.h - s) / 2 + s);
      break;
    }
    case 0x1F: {  // check mark
      const int base = k.h * 2 / 3;
      for (int x = 0; x < k.w - 1; ++x) {
        const int y = x < k.w / 3 ? base - (k.w / 3 - x) : base - (x - k.w / 3) * 2;
        c.Fill(x, y - t, x + 1, y + 1);
      }
      break;
    }
    default:
      break;
  }
  return c;
}

// The vertical non-fiscal marking of one kind: 12 glyphs, 0xDA..0xE5.
std::map<int, Canvas> MarkingGlyphs(FT_Face bold, const Kind& k) {
  const int area = 2 * k.w;         // two cells side by side
  const int length = 3 * k.h;       // three rows stacked
  const int band = area * 14 / 18;  // the strip keeps 14 of 18 columns
  // Letters 1..2 dots in from the paper edge, the rest of the band blank.
  const int capTarget = std::max(5, band - 4);
  const char* word = "NIEFISKALNY";
  const int letters = static_cast<int>(std::strlen(word));
  // Fit cap height to the band and the word to 90% of the length.
  double emY = capTarget / 0.729;
  SetSize(bold, 10, 10);
  double advance10 = 0;
  for (int i = 0; i < letters; ++i) {
    Check(FT_Load_Char(bold, static_cast<unsigned char>(word[i]), FT_LOAD_NO_BITMAP),
          "FT_Load_Char");
    advance10 += bold->glyph->linearHoriAdvance / 65536.0;
  }
  double emX = 10.0 * (length * 0.9) / advance10;
  SetSize(bold, emX, emY);
  // Horizontal text picture: `length` across, `band` down.
  Canvas text(length, band);
  double pen = length * 0.05;
  const int baseline = 2 + static_cast<int>(std::lround(capTarget));
  for (int i = 0; i < letters; ++i) {
    DrawGlyph(bold, static_cast<unsigned char>(word[i]), text, static_cast<int>(std::lround(pen)),
              baseline, 0, 0);
    Check(FT_Load_Char(bold, static_cast<unsigned char>(word[i]), FT_LOAD_NO_BITMAP),
          "FT_Load_Char");
    pen += bold->glyph->linearHoriAdvance / 65536.0;
  }
  // Left strip reads bottom to top (letters' tops toward the left edge),
  // right strip top to bottom (tops toward the right edge).
  Canvas left(area, length), right(area, length);
  for (int ty = 0; ty < band; ++ty)
    for (int tx = 0; tx < length; ++tx) {
      if (!text.Get(tx, ty))
        continue;
      left.Set(ty, length - 1 - tx);
      right.Set(area - 1 - ty, tx);
    }
  std::map<int, Canvas> out;
  auto cut = [&](const Canvas& strip, int firstCode) {
    // Rows top to bottom carry the pairs firstCode+4/+5, +2/+3, +0/+1.
    for (int row = 0; row < 3; ++row) {
      const int pair = firstCode + 2 * (2 - row);
      for (int half = 0; half < 2; ++half) {
        Canvas g(k.w, k.h);
        for (int y = 0; y < k.h; ++y)
          for (int x = 0; x < k.w; ++x)
            g.Set(x, y, strip.Get(half * k.w + x, row * k.h + y));
        out[pair + half] = g;
      }
    }
  };
  cut(left, 0xDA);
  cut(right, 0xE0);
  return out;
}

bool IsUndefined(int code) {
  return code == 0x7F || (code >= 0x80 && kCp1250High[code - 0x80] == 0);
}

// One 16 x 16 sheet with grid lines.
Canvas Sheet(const Kind& k, const std::function<Canvas(int)>& glyph) {
  Canvas s(16 * k.w + 17, 16 * k.h + 17);
  for (int i = 0; i <= 16; ++i) {
    for (int y = 0; y < s.h; ++y)
      s.Set(i * (k.w + 1), y);
    for (int x = 0; x < s.w; ++x)
      s.Set(x, i * (k.h + 1));
  }
  for (int code = 0; code < 256; ++code) {
    Canvas g = glyph(code);
    const int x0 = (k.w + 1) * (code % 16) + 1, y0 = (k.h + 1) * (code / 16) + 1;
    for (int y = 0; y < k.h; ++y)
      for (int x = 0; x < k.w; ++x)
        s.Set(x0 + x, y0 + y, g.Get(x, y));
  }
  return s;
}

// 1-bit Windows bitmap, bottom-up, palette entry 0 black and 1 white.
void WriteBmp(const Canvas& c, const std::filesystem::path& path) {
  const int stride = ((c.w + 31) / 32) * 4;
  const uint32_t dataSize = static_cast<uint32_t>(stride) * c.h;
  const uint32_t offset = 14 + 40 + 8;
  std::vector<uint8_t> f(offset + dataSize, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    f[at] = v & 0xFF;
    f[at + 1] = (v >> 8) & 0xFF;
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<uint32_t>(f.size()));
  put32(10, offset);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(c.w));
  put32(22, static_cast<uint32_t>(c.h));
  put16(26, 1);
  put16(28, 1);
  put32(34, dataSize);
  put32(38, 2835);  // 72 dpi, as resource editors write
  put32(42, 2835);
  put32(46, 2);
  put32(50, 2);
  // Palette: entry 0 black, entry 1 white.
  f[54 + 4] = 0xFF;
  f[54 + 5] = 0xFF;
  f[54 + 6] = 0xFF;
  for (int y = 0; y < c.h; ++y) {
    uint8_t* row = f.data() + offset + static_cast<size_t>(c.h - 1 - y) * stride;
    for (int x = 0; x < c.w; ++x)
      if (!c.Get(x, y))
        row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));  // white = 1
    for (int x = c.w; x < stride * 8; ++x)
      row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir;
  std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--face" && i + 1 < argc)
      regular = argv[++i];
    else if (a == "--marking-face" && i + 1 < argc)
      bold = argv[++i];
    else if (a == "--help" || a == "-h") {
      std::cout << "Usage: kestra-fontgen [--face TTF] [--marking-face TTF] OUTPUT_DIR\n"
                   "Writes the 51 printer font bitmaps and UNDERLINE.bmp into OUTPUT_DIR.\n";
      return 0;
    } else
      outDir = a;
  }
  if (outDir.empty()) {
    std::cerr << "kestra-fontgen: no output folder given (see --help)\n";
    return 2;
  }
  try {
    std::filesystem::create_directories(outDir);
    FT_Library lib;
    Check(FT_Init_FreeType(&lib), "FT_Init_FreeType");
    // The classic TrueType interpreter hints across as well as down, which
    // is what keeps monochrome stems one or two whole dots wide.
    FT_UInt version = TT_INTERPRETER_VERSION_35;
    FT_Property_Set(lib, "truetype", "interpreter-version", &version);
    FT_Face face, mark;
    Check(FT_New_Face(lib, regular.c_str(), 0, &face), "opening the text face");
    Check(FT_New_Face(lib, bold.c_str(), 0, &mark), "opening the marking face");
    for (const Kind& k : kKinds) {
      const FaceSetup s = SetupFor(k);
      std::map<int, Canvas> marking = MarkingGlyphs(mark, k);
      std::map<int, Canvas> text;
      for (int code = 0x20; code < 256; ++code) {
        const uint32_t u = UnicodeOf(code);
        if (u)
          text[code] = TextGlyph(face, k, s, u);
      }
      const Canvas block = [&] {
        Canvas b(k.w, k.h);
        b.Fill(0, 0, k.w, k.h);
        return b;
      }();
      const Canvas empty(k.w, k.h);
      auto variant0 = [&](int code) -> Canvas {
        if (code == 0)
          return empty;
        if (code < 0x20)
          return SpecialGlyph(k, code);
        if (code >= 0xDA && code <= 0xE5)
          return marking[code];
        if (IsUndefined(code))
          return block;
        auto it = text.find(code);
        return it == text.end() ? empty : it->second;
      };
      auto variant1 = [&](int code) -> Canvas {
        auto it = text.find(code);
        return it == text.end() ? empty : it->second;
      };
      auto variant2 = [&](int code) -> Canvas {
        if (code >= 0xDA && code <= 0xE5)
          return marking[code];
        if (IsUndefined(code))
          return block;
        return empty;
      };
      std::string upper = k.name;
      for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      WriteBmp(Sheet(k, variant0), std::filesystem::path(outDir) / (upper + "_0.bmp"));
      WriteBmp(Sheet(k, variant1), std::filesystem::path(outDir) / (upper + "_1.bmp"));
      WriteBmp(Sheet(k, variant2), std::filesystem::path(outDir) / (upper + "_2.bmp"));
    }
    Canvas underline(8, 8);
    underline.Fill(2, 3, 6, 5);
    WriteBmp(underline, std::filesystem::path(outDir) / "UNDERLINE.bmp");
    FT_Done_Face(face);
    FT_Done_Face(mark);
    FT_Done_FreeType(lib);
  } catch (const std::exception& e) {
    std::cerr << "kestra-fontgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
