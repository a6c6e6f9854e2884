// Copyright (c) 2026 Kestra workbench developers.
// The printout rasteriser: record stream in, 1-bit printout canvas out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "rendering/canvas.h"
#include "rendering/fonts.h"
#include "rendering/record_stream.h"

namespace kestra::rendering {

// The font a text line's flags select (always drawn in variant 0).
FontKind SelectFont(std::uint32_t flags);

// A graphic reference record as the rasteriser asks for it: the number written
// after the marker (0xBE, or 0xF7 0x20 for a numbered one) and the document's
// date (a time stamp as ParsePMDocFileName gives it, 0 when unknown).
struct TGraphicRequest {
  int number = 0;
  bool numbered = false;
  double documentDate = 0;
};

// Where a stored graphic stands across the paper.
enum class TGraphicAlignment { kCentre, kLeft, kRight };

// A stored graphic as a source hands it over: ink dots and alignment.
struct TStoredGraphic {
  TPrintoutCanvas picture;
  TGraphicAlignment alignment = TGraphicAlignment::kCentre;
};

// The graphic hook: answers a reference with the graphic it stands for (kept
// by the source for as long as the source lives), or null for none. The
// rendering library and trx-render have no store of graphics and pass none (an
// empty function), so references draw nothing there; the printer emulator
// passes the graphics its documents printed.
using TGraphicSource = std::function<const TStoredGraphic*(const TGraphicRequest&)>;

// The number a graphic reference body carries: the decimal digits right after
// its marker. Nothing for another kind of body or a reference without digits.
std::optional<int> GraphicReferenceNumber(const TRecord& record);

// Draws every complete record of `stream` and returns the finished canvas,
// cut to the used height. `bodyLength` is the caller's (corrected by the first
// record by `rule`). A stream without a complete first record gives an empty
// canvas (width 0). Raises EConvertError for malformed numeric fields and
// ERenderingError for codes that cannot be encoded or a printout too long to hold.
// `graphics` answers graphic references (none by default).
TPrintoutCanvas RasterizeRecords(std::span<const std::uint8_t> stream, int bodyLength,
                                 BodyLengthRule rule = BodyLengthRule::kMemory,
                                 const TGraphicSource& graphics = {});

// Width and height of the printout RasterizeRecords would draw, found
// without drawing (QR codes are still encoded to learn their size).
struct TPrintoutSize {
  int width = 0;
  int height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
};
TPrintoutSize MeasureRecords(std::span<const std::uint8_t> stream, int bodyLength,
                             BodyLengthRule rule = BodyLengthRule::kMemory,
                             const TGraphicSource& graphics = {});

// Receives the finished rows of a printout in order while it is drawn: rows
// first .. first + count - 1 of `band`, which it may read only during the call.
using TRowSink = std::function<void(const TPrintoutCanvas& band, int first, int count)>;
// Draws the stream as RasterizeRecords does, but hands the rows to `sink` as
// soon as no later record can change them, and keeps only a band of rows (a
// few lines, or the tallest QR code or barcode) in memory, however long the
// printout. Returns the size drawn; nothing is handed over for an empty one.
TPrintoutSize RasterizeRecordsInBands(std::span<const std::uint8_t> stream, int bodyLength,
                                      BodyLengthRule rule, const TRowSink& sink,
                                      const TGraphicSource& graphics = {});

// Drawing state of one rendering: the canvas, the line bottom and the strip
// phase. Exposed for the tests of the individual drawing rules.
class TRasterizer {
 public:
  static constexpr std::int64_t kMaxRows = TPrintoutCanvas::kMaxRows;

  // What the rasteriser produces: the whole picture, only the line bottom
  // (sizes without drawing), or the picture in bands (see TakeBand).
  enum class TMode { kPicture, kMeasure, kBands };

  explicit TRasterizer(const TPrinterFonts& fonts, TMode mode = TMode::kPicture);

  // Settles the canvas width (from the first record) and the first 1000 rows.
  void Start(int width);
  // Answers graphic references from `source` (a copy is kept), with the
  // document's date; without a call they draw nothing.
  void SetGraphicSource(TGraphicSource source, double documentDate = 0);
  // Reserves canvas rows for a stream of about this many records.
  void ReserveFor(std::size_t records);
  // Draws one record already read by `reader`; may consume data records.
  void Draw(const TRecord& record, TRecordReader& reader);
  // Cuts the canvas to the used height and hands it over.
  TPrintoutCanvas Finish();
  // In band mode: hands the rows drawn since the last call to `sink` (they are
  // final once a record is drawn) and starts the canvas over with them gone.
  void TakeBand(const TRowSink& sink);

  // The line bottom, counted from the top of the printout.
  int Y() const { return taken_ + y_; }
  // Rows already handed out by TakeBand.
  int Taken() const { return taken_; }
  int Phase() const { return phase_; }
  const TPrintoutCanvas& Canvas() const { return canvas_; }

  // The drawing steps (xoff is the line's left offset).
  void DrawText(std::span<const std::uint8_t> body, std::uint32_t flags, int xoff);
  void DrawRule(int xoff);
  void PlaceBlock(const TPrintoutCanvas& block, int xoff);
  // A stored graphic below the line: left at xoff, right at the right edge or
  // centred in the area right of xoff (as a block).
  void PlaceGraphic(const TStoredGraphic& graphic, int xoff);
  void DrawStrips(int fromY, int toY, int xoff);

 private:
  // Moves the line bottom down by h rows, growing the canvas in chunks of
  // 1000 rows until it reaches the new bottom.
  void Grow(int h);

  bool Drawing() const { return mode_ != TMode::kMeasure; }

  const TPrinterFonts& fonts_;
  TMode mode_;
  TGraphicSource graphics_;
  double documentDate_ = 0;
  TPrintoutCanvas canvas_;
  // Line bottom on the canvas; in band mode the canvas starts `taken_` rows
  // below the top of the printout.
  int y_ = 0;
  int taken_ = 0;
  int phase_ = 0;
};

}  // namespace kestra::rendering
