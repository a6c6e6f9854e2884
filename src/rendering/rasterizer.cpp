// Copyright (c) 2026 Kestra workbench developers.
// The printout rasteriser: text cells, rules, blocks and the non-fiscal margin strips.
#include "rendering/rasterizer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "rendering/code128.h"
#include "rendering/qr_block.h"

namespace kestra::rendering {

namespace {

// Each dot of a byte repeated `factor` times, most significant first, so that a
// glyph row widens with table lookups instead of per-dot work.
template <int factor>
constexpr std::array<std::uint32_t, 256> MakeSpreadTable() {
  std::array<std::uint32_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    std::uint32_t v = 0;
    for (int bit = 7; bit >= 0; --bit) {
      for (int r = 0; r < factor; ++r)
        v = (v << 1) | ((b >> bit) & 1);
    }
    table[static_cast<std::size_t>(b)] = v;
  }
  return table;
}
constexpr auto kSpread2 = MakeSpreadTable<2>();
constexpr auto kSpread4 = MakeSpreadTable<4>();

std::uint64_t HighMask(int n) {
  return n >= 64 ? ~0ULL : ~(~0ULL >> n);
}

// The largest QR payload any version holds (version 40-L, numeric mode); more
// is refused before the encoder spends time on it.
constexpr std::size_t kMaxQrData = 7089;

}  // namespace

FontKind SelectFont(std::uint32_t flags) {
  const bool thin = flags & lfThinFont;
  const bool large = flags & lfLargeFont;
  const bool small = !large && (flags & lfSmallFont);
  const int column = (flags & lfTinyFont)   ? 0
                     : (flags & lfWideFont) ? 1
                     : (flags & lfTallFont) ? 2
                                            : 3;
  if (column == 0)
    return thin || small ? FontKind::kThin07x19 : FontKind::kFont07x19;
  if (small) {
    // There is no thin face of the 8-dot family.
    static constexpr FontKind kSmall[] = {FontKind::kFont16x28, FontKind::kFont16x42,
                                          FontKind::kFont08x28};
    return kSmall[column - 1];
  }
  if (large) {
    static constexpr FontKind kLarge[2][3] = {
        {FontKind::kFont26x28, FontKind::kFont26x42, FontKind::kFont13x28},
        {FontKind::kThin26x28, FontKind::kThin26x42, FontKind::kThin13x28}};
    return kLarge[thin][column - 1];
  }
  static constexpr FontKind kNormal[2][3] = {
      {FontKind::kFont18x28, FontKind::kFont18x42, FontKind::kFont09x28},
      {FontKind::kThin18x28, FontKind::kThin18x42, FontKind::kThin09x28}};
  return kNormal[thin][column - 1];
}

std::optional<int> GraphicReferenceNumber(const TRecord& record) {
  std::size_t at = 0;
  if (record.kind == BodyKind::kGraphicReference)
    at = 1;
  else if (record.kind == BodyKind::kNumberedGraphicReference)
    at = 2;
  else
    return std::nullopt;
  // At most nine digits: more cannot be a graphic's number and would overflow.
  long long number = 0;
  std::size_t digits = 0;
  for (; at < record.body.size() && digits < 9; ++at, ++digits) {
    const std::uint8_t c = record.body[at];
    if (c < '0' || c > '9')
      break;
    number = number * 10 + (c - '0');
  }
  if (digits == 0)
    return std::nullopt;
  return static_cast<int>(number);
}

TRasterizer::TRasterizer(const TPrinterFonts& fonts, TMode mode) : fonts_(fonts), mode_(mode) {}

void TRasterizer::SetGraphicSource(TGraphicSource source, double documentDate) {
  graphics_ = std::move(source);
  documentDate_ = documentDate;
}

void TRasterizer::Start(int width) {
  canvas_.SetWidth(width);
  if (Drawing())
    canvas_.SetHeight(TPrintoutCanvas::kGrowthRows);
  y_ = 0;
  taken_ = 0;
  phase_ = 0;
}

void TRasterizer::ReserveFor(std::size_t records) {
  // A band holds a few lines only; measuring holds none.
  if (mode_ != TMode::kPicture)
    return;
  // Room for one 28-row line per record, at most 256 MiB: only address space
  // until the rows are used, and it spares a long report most of its copies.
  const std::size_t limit = (std::size_t{256} << 20) / std::max<std::size_t>(canvas_.Stride(), 1);
  const std::size_t rows = std::min(records * 28, std::min<std::size_t>(limit, kMaxRows));
  canvas_.Reserve(static_cast<int>(rows));
}

void TRasterizer::Grow(int h) {
  const std::int64_t bottom = static_cast<std::int64_t>(y_) + h;
  if (taken_ + bottom > kMaxRows) {
    throw ERenderingError(
        fmt::format("Wydruk jest za długi: przekracza {} punktów wysokości.", kMaxRows));
  }
  y_ = static_cast<int>(bottom);
  if (!Drawing())
    return;
  // Growing by one chunk only would leave an element taller than a chunk cut
  // off at the canvas edge (a QR code unreadable), so chunks are added until
  // the element fits.
  int height = canvas_.Height();
  while (y_ > height)
    height += TPrintoutCanvas::kGrowthRows;
  if (height != canvas_.Height())
    canvas_.SetHeight(height);
}

void TRasterizer::DrawText(std::span<const std::uint8_t> body, std::uint32_t flags, int xoff) {
  const TPrinterFont& font = fonts_.Get(SelectFont(flags), 0);
  const int fw = (flags & lfQuadWidth) ? 4 : (flags & lfDoubleWidth) ? 2 : 1;
  const int fh = (flags & lfQuadHeight) ? 4 : (flags & lfDoubleHeight) ? 2 : 1;
  const int glyphW = font.CellWidth();
  const int glyphH = font.CellHeight();
  const int cellW = glyphW * fw;
  const int cellH = glyphH * fh;
  const bool inverse = flags & lfInverse;
  const int top = y_;
  Grow(cellH);
  if (!Drawing())
    return;
  const int width = canvas_.Width();
  const std::size_t stride = canvas_.Stride();
  int x = xoff;
  for (std::uint8_t code : body) {
    if (x + cellW > width)
      break;  // every later cell lies further right
    // Inverted cells are black where the glyph is not, so all their rows count.
    const int inkBegin = inverse ? 0 : font.InkBegin(code);
    const int inkEnd = inverse ? glyphH : font.InkEnd(code);
    if (inkBegin < inkEnd && fw == 1 && !inverse) {
      // Most lines: each glyph row lands in one 64-bit word of its canvas row.
      const std::uint32_t* glyph = font.GlyphRows(code);
      const int shift = x & 7;
      std::uint8_t* p = canvas_.Row(top + inkBegin * fh) + (x >> 3);
      for (int gy = inkBegin; gy < inkEnd; ++gy) {
        const std::uint64_t bits = (static_cast<std::uint64_t>(glyph[gy]) << 32) >> shift;
        for (int rep = 0; rep < fh; ++rep, p += stride)
          TPrintoutCanvas::OrAt(p, bits);
      }
    } else if (inkBegin < inkEnd) {
      for (int gy = inkBegin; gy < inkEnd; ++gy) {
        const std::uint32_t pattern = font.GlyphRow(code, gy);
        if (pattern == 0 && !inverse)
          continue;
        for (int rep = 0; rep < fh; ++rep) {
          const int row = top + gy * fh + rep;
          if (fw == 1) {
            std::uint64_t bits = static_cast<std::uint64_t>(pattern) << 32;
            if (inverse)
              bits = ~bits & HighMask(cellW);
            canvas_.OrBits(x, row, bits, cellW);
            continue;
          }
          // Wide cells go out one source byte at a time (8 * fw dots each).
          const int chunk = 8 * fw;
          for (int k = 0; k < 4; ++k) {
            const int n = std::min(chunk, cellW - chunk * k);
            if (n <= 0)
              break;
            const std::uint8_t b = static_cast<std::uint8_t>(pattern >> (24 - 8 * k));
            std::uint64_t bits = static_cast<std::uint64_t>(fw == 2 ? kSpread2[b] : kSpread4[b])
                                 << (64 - chunk);
            bits = inverse ? (~bits & HighMask(n)) : (bits & HighMask(n));
            if (bits)
              canvas_.OrBits(x + chunk * k, row, bits, n);
          }
        }
      }
    }
    x += cellW;
  }
}

void TRasterizer::DrawRule(int xoff) {
  const TMonoBitmap& pattern = fonts_.Underline();
  const int top = y_;
  Grow(pattern.Height());
  if (!Drawing())
    return;
  const int width = canvas_.Width();
  for (int x = xoff; x < width; x += pattern.Width()) {
    const int n = std::min(pattern.Width(), width - x);
    for (int r = 0; r < pattern.Height(); ++r) {
      const std::uint64_t bits = static_cast<std::uint64_t>(pattern.Row(r)[0]) << 56;
      if (bits)
        canvas_.OrBits(x, top + r, bits & HighMask(n), n);
    }
  }
}

void TRasterizer::PlaceBlock(const TPrintoutCanvas& block, int xoff) {
  const int top = y_;
  Grow(block.Height());
  if (!Drawing())
    return;
  // Centred in the area right of xoff; the division truncates toward zero.
  const int left = xoff + (canvas_.Width() - (xoff + block.Width())) / 2;
  canvas_.CopyFrom(block, left, top);
  if (xoff >= 1)
    canvas_.Fill(0, top, xoff, y_ - top, false);
}

void TRasterizer::PlaceGraphic(const TStoredGraphic& graphic, int xoff) {
  const TPrintoutCanvas& picture = graphic.picture;
  if (picture.Empty())
    return;
  if (graphic.alignment == TGraphicAlignment::kCentre) {
    PlaceBlock(picture, xoff);
    return;
  }
  const int top = y_;
  Grow(picture.Height());
  if (!Drawing())
    return;
  const int left = graphic.alignment == TGraphicAlignment::kLeft
                       ? xoff
                       : std::max(xoff, canvas_.Width() - picture.Width());
  canvas_.CopyFrom(picture, left, top);
}

void TRasterizer::DrawStrips(int fromY, int toY, int xoff) {
  // The strips neither take rows nor depend on anything but the phase, which
  // only matters where they are drawn.
  if (!Drawing())
    return;
  const TMonoBitmap& left = fonts_.Strip(StripSide::kLeft);
  const TMonoBitmap& right = fonts_.Strip(StripSide::kRight);
  const int rightX = canvas_.Width() - kStripWidth;
  // A canvas narrower than the strips takes them dot by dot, clipped.
  const bool fits = xoff + kStripWidth <= canvas_.Width() && rightX >= 0;
  const auto stripRow = [](const TMonoBitmap& strip, int y) {
    const std::uint8_t* p = strip.Row(y);
    return (static_cast<std::uint64_t>(p[0]) << 56) | (static_cast<std::uint64_t>(p[1]) << 48);
  };
  int row = fromY;
  while (row < toY) {
    const int n = std::min(kStripHeight - phase_, toY - row);
    for (int i = 0; i < n; ++i) {
      if (fits) {
        canvas_.WriteBits(xoff, row + i, stripRow(left, phase_ + i), kStripWidth);
        canvas_.WriteBits(rightX, row + i, stripRow(right, phase_ + i), kStripWidth);
        continue;
      }
      for (int sx = 0; sx < kStripWidth; ++sx) {
        canvas_.SetPixel(xoff + sx, row + i, left.Ink(sx, phase_ + i));
        canvas_.SetPixel(rightX + sx, row + i, right.Ink(sx, phase_ + i));
      }
    }
    phase_ += n;
    row += n;
    if (phase_ >= kStripHeight)
      phase_ = 0;
  }
}

void TRasterizer::Draw(const TRecord& record, TRecordReader& reader) {
  const int xoff = record.Has(lfSmallFont) ? 64 : 0;
  const int yBefore = y_;
  switch (record.kind) {
    case BodyKind::kImage:
      // Its data records are consumed; the image itself is never drawn.
      reader.ReadImage(record);
      break;
    case BodyKind::kGraphicReference:
    case BodyKind::kNumberedGraphicReference: {
      // Without a source (the library) nothing is drawn and the line stays.
      if (!graphics_)
        break;
      const auto number = GraphicReferenceNumber(record);
      if (!number)
        break;
      const TStoredGraphic* graphic =
          graphics_({*number, record.kind == BodyKind::kNumberedGraphicReference, documentDate_});
      if (graphic != nullptr)
        PlaceGraphic(*graphic, xoff);
      break;
    }
    case BodyKind::kQRCode: {
      const TQRCodeData qr = reader.ReadQRCode(record);
      if (qr.data.size() > kMaxQrData) {
        throw ERenderingError(fmt::format(
            "Dane kodu QR ({} znaków) nie mieszczą się w żadnej wersji kodu.", qr.data.size()));
      }
      PlaceBlock(BuildQrBlock(qr.data, qr.moduleSize, canvas_.Width()), xoff);
      break;
    }
    case BodyKind::kBarcode: {
      const TBarcodeData barcode = ParseBarcode(record.body);
      PlaceBlock(BuildBarcodeBlock(barcode.text, barcode.barHeight, barcode.margin), xoff);
      break;
    }
    case BodyKind::kText:
      if (record.Has(lfHidden))
        break;
      if (record.Has(lfRule)) {
        DrawRule(xoff);
      } else {
        DrawText(record.body, record.flags, xoff);
      }
      break;
  }
  if (record.Has(lfNonFiscal))
    DrawStrips(yBefore, y_, xoff);
}

TPrintoutCanvas TRasterizer::Finish() {
  canvas_.SetHeight(y_);
  TPrintoutCanvas result = std::move(canvas_);
  canvas_ = TPrintoutCanvas();
  y_ = 0;
  taken_ = 0;
  phase_ = 0;
  return result;
}

void TRasterizer::TakeBand(const TRowSink& sink) {
  if (y_ == 0)
    return;
  sink(canvas_, 0, y_);
  // Every drawing step stays above the line bottom, so the rows below it are
  // still white; the rows handed over are cleared for the next band.
  std::memset(canvas_.Row(0), 0, canvas_.Stride() * static_cast<std::size_t>(y_));
  taken_ += y_;
  y_ = 0;
}

namespace {

// Runs the record loop; `afterRecord` sees the rasteriser after each record.
// False when the stream holds no complete first record.
template <typename AfterRecord>
bool RunRecords(TRasterizer& rasterizer, std::span<const std::uint8_t> stream, int bodyLength,
                BodyLengthRule rule, AfterRecord&& afterRecord) {
  // Other lengths would make widths and record boundaries meaningless.
  if (bodyLength != kWideBodyLength && bodyLength != kNarrowBodyLength) {
    throw ERenderingError(
        fmt::format("Nieprawidłowa długość treści rekordu: {} (dozwolone 54 lub 82).", bodyLength));
  }
  TRecordReader reader(stream, bodyLength, rule);
  TRecord record;
  bool started = false;
  while (reader.Next(record)) {
    if (!started) {
      rasterizer.Start(
          SettlePageWidth(reader.FirstFlags(), reader.FirstColumns(), reader.BodyLength()));
      rasterizer.ReserveFor(stream.size() / (kRecordHeaderSize + reader.BodyLength()));
      started = true;
    }
    rasterizer.Draw(record, reader);
    afterRecord(rasterizer);
  }
  return started;
}

// Rows a band collects before they go to the sink: fewer calls, still small.
constexpr int kBandRows = 256;

}  // namespace

TPrintoutCanvas RasterizeRecords(std::span<const std::uint8_t> stream, int bodyLength,
                                 BodyLengthRule rule, const TGraphicSource& graphics) {
  TRasterizer rasterizer(PrinterFonts());
  rasterizer.SetGraphicSource(graphics);
  const bool started = RunRecords(rasterizer, stream, bodyLength, rule, [](TRasterizer&) {});
  return started ? rasterizer.Finish() : TPrintoutCanvas();
}

TPrintoutSize MeasureRecords(std::span<const std::uint8_t> stream, int bodyLength,
                             BodyLengthRule rule, const TGraphicSource& graphics) {
  TRasterizer rasterizer(PrinterFonts(), TRasterizer::TMode::kMeasure);
  rasterizer.SetGraphicSource(graphics);
  if (!RunRecords(rasterizer, stream, bodyLength, rule, [](TRasterizer&) {}))
    return {};
  return {rasterizer.Canvas().Width(), rasterizer.Y()};
}

TPrintoutSize RasterizeRecordsInBands(std::span<const std::uint8_t> stream, int bodyLength,
                                      BodyLengthRule rule, const TRowSink& sink,
                                      const TGraphicSource& graphics) {
  TRasterizer rasterizer(PrinterFonts(), TRasterizer::TMode::kBands);
  rasterizer.SetGraphicSource(graphics);
  const bool started = RunRecords(rasterizer, stream, bodyLength, rule, [&](TRasterizer& r) {
    if (r.Y() - r.Taken() >= kBandRows && r.Canvas().Width() > 0)
      r.TakeBand(sink);
  });
  if (!started)
    return {};
  const TPrintoutSize size{rasterizer.Canvas().Width(), rasterizer.Y()};
  if (!size.Empty())
    rasterizer.TakeBand(sink);
  return size;
}

}  // namespace kestra::rendering
