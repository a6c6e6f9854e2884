// Copyright (c) 2026 Kestra workbench developers.
// PDF export of a printout: A4 pages with the printout in torn-off paper columns.
#pragma once

#include <string>
#include <vector>

#include "rendering/canvas.h"

namespace kestra::rendering {

// Page geometry in PDF drawing units of 1/600 inch.
inline constexpr int kPdfPageWidth = 4961;   // 210 mm
inline constexpr int kPdfPageHeight = 7016;  // 297 mm
inline constexpr int kPdfMargin = 94;        // 4 mm
inline constexpr int kPdfFramePen = 2;
// Units per printer dot: 0.125 mm in 1/600 inch.
inline constexpr double kPdfDotScale = 0.125 * 600.0 / 25.4;

// One piece of the printout on a page: canvas rows [firstRow, firstRow +
// rowCount) in the frame rectangle (x, y)-(x + width, y + height), top-left
// origin, in units. `top`/`bottom` tell whether the frame has that side.
struct TPdfPiece {
  int page = 0;
  int x = 0;
  int y = 0;
  int width = 0;   // W: image width + 2 margins
  int height = 0;  // block: image height + 2 margins
  int imageWidth = 0;
  int imageHeight = 0;
  int firstRow = 0;
  int rowCount = 0;
  bool top = false;
  bool bottom = false;
};

// The column layout of a printout: where every piece goes. Uses the canvas
// only to find blank rows for the cuts. A printout too wide for even one
// column at true size is scaled down to fill one column.
struct TPdfLayout {
  double scale = kPdfDotScale;
  int columnWidth = 0;  // W
  int columns = 0;      // n
  int gap = 0;          // g
  int pages = 0;
  std::vector<TPdfPiece> pieces;
};
TPdfLayout PlanPdfLayout(const TPrintoutCanvas& canvas);

// Writes the printout as a PDF document (atomically); raises ERenderingError.
void WritePdf(const TPrintoutCanvas& canvas, const std::string& fileName);

}  // namespace kestra::rendering
