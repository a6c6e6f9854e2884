// Copyright (c) 2026 Kestra workbench developers.
// PDF export: the column layout with cuts at blank rows, the frames and libharu output.
#include "rendering/pdf_export.h"

#include <fmt/format.h>
#include <hpdf.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "rendering/record_stream.h"

namespace kestra::rendering {

namespace {

// Dots left free at each side when looking for blank rows: the margin strips
// of non-fiscal printouts run along the edges and never count as print.
constexpr int kBlankTestInset = 15;

class TLayoutPlanner {
 public:
  explicit TLayoutPlanner(const TPrintoutCanvas& canvas) : canvas_(canvas) {
    const int m = kPdfMargin;
    layout_.scale = kPdfDotScale;
    layout_.columnWidth = static_cast<int>(std::trunc(canvas.Width() * layout_.scale)) + 2 * m;
    if (layout_.columnWidth > kPdfPageWidth) {
      // Not even one column fits at true size: shrink the printout to one
      // column rather than let it run off the page.
      layout_.scale = static_cast<double>(kPdfPageWidth - 2 * m) / canvas.Width();
      layout_.columnWidth = kPdfPageWidth;
    }
    layout_.columns = kPdfPageWidth / layout_.columnWidth;
    layout_.gap = (kPdfPageWidth - layout_.columns * layout_.columnWidth) / (layout_.columns + 1);
    x_ = layout_.gap;
    y_ = m;
    layout_.pages = 1;
  }

  TPdfLayout Plan() {
    const int m = kPdfMargin;
    int first = 0;
    const int rows = canvas_.Height();
    bool firstPiece = true;
    while (first < rows) {
      const int count = rows - first;
      const int block = 2 * m + ImageHeight(count);
      if (y_ + block <= kPdfPageHeight) {
        Put(first, count, firstPiece, true);
        break;
      }
      // A whole block that fits an empty column goes to the next column. The
      // column starts m down, so the block must fit below that to keep its
      // bottom frame side on the page.
      if (m + block <= kPdfPageHeight) {
        Advance();
        Put(first, count, firstPiece, true);
        break;
      }
      if (y_ > m)
        Advance();
      // The part keeps the common scale: its image takes the column's height
      // less the frame's two margins.
      const int fit =
          std::max(1, static_cast<int>(std::trunc((kPdfPageHeight - 4 * m) / layout_.scale)));
      const int cut = FindCut(first, std::min(fit, count));
      Put(first, cut - first, firstPiece, false);
      Advance();
      first = cut;
      firstPiece = false;
    }
    return layout_;
  }

 private:
  int ImageHeight(int rows) const { return static_cast<int>(std::trunc(rows * layout_.scale)); }

  // The end row of a part starting at `first` that may hold up to `fit` rows:
  // the middle of the lowest run of blank rows, so no printed line is cut.
  int FindCut(int first, int fit) const {
    const int x0 = kBlankTestInset;
    const int x1 = canvas_.Width() - kBlankTestInset;
    int r = first + fit - 1;
    while (r >= first && !canvas_.RowBlank(r, x0, x1))
      --r;
    if (r < first)
      return first + fit;  // no blank row: cut where the column ends
    const int gapEnd = r;
    while (r >= first && canvas_.RowBlank(r, x0, x1))
      --r;
    const int gapStart = r + 1;
    // Rows gapStart..gapEnd are blank; cut after the upper half of them (at
    // least one row stays in the part, so the loop always advances).
    return gapStart + (gapEnd - gapStart + 2) / 2;
  }

  void Put(int first, int count, bool top, bool bottom) {
    TPdfPiece piece;
    piece.page = layout_.pages - 1;
    piece.x = x_;
    piece.y = y_;
    piece.width = layout_.columnWidth;
    piece.imageWidth = layout_.columnWidth - 2 * kPdfMargin;
    piece.imageHeight = ImageHeight(count);
    piece.height = piece.imageHeight + 2 * kPdfMargin;
    piece.firstRow = first;
    piece.rowCount = count;
    piece.top = top;
    piece.bottom = bottom;
    layout_.pieces.push_back(piece);
    y_ += piece.height + kPdfMargin;
  }

  void Advance() {
    y_ = kPdfMargin;
    x_ += layout_.columnWidth + layout_.gap;
    if (x_ + layout_.columnWidth > kPdfPageWidth) {
      ++layout_.pages;
      x_ = layout_.gap;
    }
  }

  const TPrintoutCanvas& canvas_;
  TPdfLayout layout_;
  int x_ = 0;
  int y_ = 0;
};

// Collects libharu's first error; the document is checked after each step.
struct THpdfErrors {
  HPDF_STATUS code = HPDF_OK;
  HPDF_STATUS detail = 0;
};

void HpdfErrorHandler(HPDF_STATUS code, HPDF_STATUS detail, void* user) {
  auto* errors = static_cast<THpdfErrors*>(user);
  if (errors->code == HPDF_OK) {
    errors->code = code;
    errors->detail = detail;
  }
}

struct THpdfDocDeleter {
  void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using THpdfDoc = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, THpdfDocDeleter>;

[[noreturn]] void ThrowPdfError(const THpdfErrors& errors, const char* step) {
  throw ERenderingError(fmt::format("Błąd tworzenia dokumentu PDF ({}, kod 0x{:04X}/{}).", step,
                                    static_cast<unsigned>(errors.code),
                                    static_cast<unsigned>(errors.detail)));
}

void Check(const THpdfErrors& errors, const char* step) {
  if (errors.code != HPDF_OK)
    ThrowPdfError(errors, step);
}

// PDF user space after the page's scale: 1/600 inch, origin bottom-left.
double Flip(double y) {
  return kPdfPageHeight - y;
}

void DrawFrame(HPDF_Page page, const TPdfPiece& piece) {
  const double m = kPdfMargin;
  const double left = piece.x, right = piece.x + piece.width;
  const double top = piece.y, bottom = piece.y + piece.height;
  // Sides stop m short of a missing edge, so a continued printout looks torn off.
  const double sideTop = piece.top ? top : top + m;
  const double sideBottom = piece.bottom ? bottom : bottom - m;
  HPDF_Page_SetLineWidth(page, kPdfFramePen);
  HPDF_Page_MoveTo(page, left, Flip(sideTop));
  HPDF_Page_LineTo(page, left, Flip(sideBottom));
  HPDF_Page_MoveTo(page, right, Flip(sideTop));
  HPDF_Page_LineTo(page, right, Flip(sideBottom));
  if (piece.top) {
    HPDF_Page_MoveTo(page, left, Flip(top));
    HPDF_Page_LineTo(page, right, Flip(top));
  }
  if (piece.bottom) {
    HPDF_Page_MoveTo(page, left, Flip(bottom));
    HPDF_Page_LineTo(page, right, Flip(bottom));
  }
  HPDF_Page_Stroke(page);
}

HPDF_Page AddPage(HPDF_Doc doc) {
  HPDF_Page page = HPDF_AddPage(doc);
  if (!page)
    return nullptr;
  // Points are 1/72 inch; drawing happens in 1/600 inch.
  constexpr double kUnit = 72.0 / 600.0;
  HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(kPdfPageWidth * kUnit));
  HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(kPdfPageHeight * kUnit));
  HPDF_Page_Concat(page, kUnit, 0, 0, kUnit, 0, 0);
  return page;
}

}  // namespace

TPdfLayout PlanPdfLayout(const TPrintoutCanvas& canvas) {
  if (canvas.Empty())
    throw ERenderingError("Wydruk jest pusty: nie ma czego zapisać.");
  return TLayoutPlanner(canvas).Plan();
}

void WritePdf(const TPrintoutCanvas& canvas, const std::string& fileName) {
  const TPdfLayout layout = PlanPdfLayout(canvas);
  THpdfErrors errors;
  THpdfDoc doc(HPDF_New(HpdfErrorHandler, &errors));
  if (!doc)
    throw ERenderingError("Nie można utworzyć dokumentu PDF.");
  HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
  Check(errors, "dokument");

  // Image rows are padded to whole bytes with white dots (libharu takes
  // 1-bit images as whole bytes per row); the padding is drawn scaled along
  // and falls into the white margin, so the printout keeps its size.
  const int paddedWidth = static_cast<int>(canvas.Stride() * 8);
  std::vector<HPDF_BYTE> buffer;
  HPDF_Page page = nullptr;
  int pageIndex = -1;
  for (const TPdfPiece& piece : layout.pieces) {
    while (pageIndex < piece.page) {
      page = AddPage(doc.get());
      ++pageIndex;
      Check(errors, "strona");
    }
    buffer.resize(canvas.Stride() * static_cast<std::size_t>(piece.rowCount));
    for (int r = 0; r < piece.rowCount; ++r) {
      const std::uint8_t* row = canvas.Row(piece.firstRow + r);
      HPDF_BYTE* out = buffer.data() + canvas.Stride() * static_cast<std::size_t>(r);
      // DeviceGray 1-bit: 0 is black, so the canvas's ink bits are inverted.
      for (std::size_t i = 0; i < canvas.Stride(); ++i)
        out[i] = static_cast<HPDF_BYTE>(~row[i]);
    }
    HPDF_Image image =
        HPDF_LoadRawImageFromMem(doc.get(), buffer.data(), static_cast<HPDF_UINT>(paddedWidth),
                                 static_cast<HPDF_UINT>(piece.rowCount), HPDF_CS_DEVICE_GRAY, 1);
    Check(errors, "obraz");
    if (!image)
      throw ERenderingError("Nie można utworzyć obrazu wydruku w dokumencie PDF.");
    const double drawnWidth =
        static_cast<double>(piece.imageWidth) * paddedWidth / std::max(canvas.Width(), 1);
    HPDF_Page_DrawImage(page, image, static_cast<HPDF_REAL>(piece.x + kPdfMargin),
                        static_cast<HPDF_REAL>(Flip(piece.y + kPdfMargin + piece.imageHeight)),
                        static_cast<HPDF_REAL>(drawnWidth),
                        static_cast<HPDF_REAL>(piece.imageHeight));
    DrawFrame(page, piece);
    Check(errors, "rysowanie");
  }

  HPDF_SaveToStream(doc.get());
  Check(errors, "zapis");
  std::vector<std::uint8_t> bytes(HPDF_GetStreamSize(doc.get()));
  std::size_t done = 0;
  while (done < bytes.size()) {
    HPDF_UINT32 n = static_cast<HPDF_UINT32>(bytes.size() - done);
    const HPDF_STATUS status = HPDF_ReadFromStream(doc.get(), bytes.data() + done, &n);
    done += n;
    if (status == HPDF_STREAM_EOF || n == 0)
      break;
    if (status != HPDF_OK)
      ThrowPdfError(errors, "zapis");
  }
  bytes.resize(done);
  doc.reset();
  WriteFileAtomically(fileName, bytes);
}

}  // namespace kestra::rendering
