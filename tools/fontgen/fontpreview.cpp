// Copyright (c) 2026 Kestra workbench developers.
// Draws sample lines with every embedded printer font into a PBM picture for eyeballing.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "rendering/fonts.h"

namespace kr = kestra::rendering;

int main(int argc, char** argv) {
  // Exits with 2 without an output path; an optional second argument replaces the sample and is
  // used as raw bytes.
  if (argc < 2) {
    std::cerr << "Usage: kestra-fontpreview OUTPUT.pbm [TEXT-IN-WINDOWS-1250]\n";
    return 2;
  }
  // Windows-1250 sample: Polish letters, digits, signs and box pieces.
  std::string sample = argc > 2 ? argv[2]
                                : std::string("Zażółć gęślą jaźń ") +
                                      "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF 0123456789 "
                                      "*12,34 PLN A=23% \x01\x05\x09\x05\x02";
  const kr::TPrinterFonts& fonts = kr::PrinterFonts();
  const int width = 1400;
  int height = 0;
  // Height is one cell height per font kind (variant 0 only), plus two strip bands and an 8-pixel
  // gap.
  for (int row = 0; row < kr::kFontKindCount; ++row) {
    height += fonts.Get(static_cast<kr::FontKind>(row), 0).CellHeight();
  }
  height += kr::kStripHeight * 2 + 8;
  kr::TMonoBitmap pic(width, height);
  int y = 0;
  for (int row = 0; row < kr::kFontKindCount; ++row) {
    const kr::TPrinterFont& f = fonts.Get(static_cast<kr::FontKind>(row), 0);
    int x = 0;
    // Each byte picks a glyph directly; a row stops when the next cell would pass the 1400-pixel
    // width.
    for (unsigned char c : sample) {
      for (int gy = 0; gy < f.CellHeight(); ++gy)
        for (int gx = 0; gx < f.CellWidth(); ++gx)
          if (f.Ink(c, gx, gy))
            pic.SetInk(x + gx, y + gy, true);
      x += f.CellWidth();
      if (x + f.CellWidth() > width)
        break;
    }
    y += f.CellHeight();
  }
  // Eight dots 8 pixels apart mark the start of the strip section.
  for (int i = 0; i < 8; ++i)
    pic.SetInk(i * 8, y + 4, true);
  y += 8;
  // Both strips are drawn twice, stacked; the right one starts 100 pixels in.
  for (int rep = 0; rep < 2; ++rep) {
    for (int sy = 0; sy < kr::kStripHeight; ++sy)
      for (int sx = 0; sx < kr::kStripWidth; ++sx) {
        if (fonts.Strip(kr::StripSide::kLeft).Ink(sx, sy))
          pic.SetInk(sx, y + sy, true);
        if (fonts.Strip(kr::StripSide::kRight).Ink(sx, sy))
          pic.SetInk(100 + sx, y + sy, true);
      }
    y += kr::kStripHeight;
  }
  std::ofstream out(argv[1], std::ios::binary);
  // Binary PBM: a size header, then Stride() packed bytes per row; exit 1 if the stream failed,
  // including a failed open.
  out << "P4\n" << width << " " << height << "\n";
  for (int r = 0; r < height; ++r)
    out.write(reinterpret_cast<const char*>(pic.Row(r)), pic.Stride());
  return out ? 0 : 1;
}
