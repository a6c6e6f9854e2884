// Copyright (c) 2026 Kestra workbench developers.
// The printout rasteriser: record stream in, 1-bit printout canvas out.
#pragma once

#include <cstdint>
#include <span>

#include "rendering/canvas.h"
#include "rendering/fonts.h"
#include "rendering/record_stream.h"

namespace kestra::rendering {

// The font a text line's flags select (always drawn in variant 0).
FontKind SelectFont(std::uint32_t flags);

// Draws every complete record of `stream` and returns the finished canvas,
// cut to the used height. `bodyLength` is the caller's (corrected by the first
// record by `rule`). A stream without a complete first record gives an empty
// canvas (width 0). Raises EConvertError for malformed numeric fields and
// ERenderingError for codes that cannot be encoded or a printout too long to hold.
TPrintoutCanvas RasterizeRecords(std::span<const std::uint8_t> stream, int bodyLength,
                                 BodyLengthRule rule = BodyLengthRule::kMemory);

// Drawing state of one rendering: the canvas, the line bottom and the strip
// phase. Exposed for the tests of the individual drawing rules.
class TRasterizer {
 public:
  // Printouts taller than this many rows are refused rather than risk overflow.
  static constexpr std::int64_t kMaxRows = 1 << 28;

  explicit TRasterizer(const TPrinterFonts& fonts);

  // Settles the canvas width (from the first record) and the first 1000 rows.
  void Start(int width);
  // Reserves canvas rows for a stream of about this many records.
  void ReserveFor(std::size_t records);
  // Draws one record already read by `reader`; may consume data records.
  void Draw(const TRecord& record, TRecordReader& reader);
  // Cuts the canvas to the used height and hands it over.
  TPrintoutCanvas Finish();

  int Y() const { return y_; }
  int Phase() const { return phase_; }
  const TPrintoutCanvas& Canvas() const { return canvas_; }

  // The drawing steps (xoff is the line's left offset).
  void DrawText(std::span<const std::uint8_t> body, std::uint32_t flags, int xoff);
  void DrawRule(int xoff);
  void PlaceBlock(const TPrintoutCanvas& block, int xoff);
  void DrawStrips(int fromY, int toY, int xoff);

 private:
  // Moves the line bottom down by h rows, growing the canvas in chunks of
  // 1000 rows until it reaches the new bottom.
  void Grow(int h);

  const TPrinterFonts& fonts_;
  TPrintoutCanvas canvas_;
  int y_ = 0;
  int phase_ = 0;
};

}  // namespace kestra::rendering
