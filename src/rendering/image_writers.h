// Copyright (c) 2026 Kestra workbench developers.
// PNG, JPEG and Windows bitmap encoders for the printout canvas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "rendering/canvas.h"

namespace kestra::rendering {

// A block allocated with malloc, so that it can be handed across the C
// interface and released there with free.
struct TMallocBlock {
  struct Deleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Deleter> data;
  std::size_t size = 0;
};

// One PNG file of the canvas: 1 bit per dot, palette {white, black}. The
// canvas must not be empty. Throws ERenderingError when libpng fails.
TMallocBlock EncodePng(const TPrintoutCanvas& canvas);
// zlib level and filter used by EncodePng (the benchmark's libpng floor uses them too).
inline constexpr int kPngCompressionLevel = 6;
// The tallest (and widest) picture a PNG file can describe: 2^31 - 1 rows.
// libpng refuses more than a million rows unless told otherwise, and a long
// report passes that.
inline constexpr std::uint32_t kPngMaxRows = 0x7FFFFFFF;

// A PNG file written row by row while the picture is still being drawn, so
// that only the compressed file grows with the printout, not the picture.
// The size is fixed up front; Finish() checks that exactly that many rows came.
class TPngRowWriter {
 public:
  // Throws ERenderingError for an empty size or when libpng fails.
  TPngRowWriter(int width, int height);
  ~TPngRowWriter();
  TPngRowWriter(const TPngRowWriter&) = delete;
  TPngRowWriter& operator=(const TPngRowWriter&) = delete;

  // Appends rows first .. first + count - 1 of `rows`, which must be as wide
  // as the file.
  void WriteRows(const TPrintoutCanvas& rows, int first, int count);
  int RowsWritten() const;
  // Ends the file and hands it over (exactly its size).
  TMallocBlock Finish();

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// The canvas of a PNG file (any PNG libpng reads; dots darker than mid-grey
// are ink), e.g. the block RenderPNG handed out, for the export module.
// Throws ERenderingError for data that is not a PNG.
TPrintoutCanvas DecodePng(std::span<const std::uint8_t> file);

// The most dots per side a JPEG file gets from libjpeg.
inline constexpr int kJpegMaxDots = 65500;

// A baseline JPEG file of the canvas (8-bit grey, the encoder's default quality).
// A taller printout is refused with a message that suggests PDF or PNG.
std::vector<std::uint8_t> EncodeJpeg(const TPrintoutCanvas& canvas);

// A Windows bitmap file of the canvas: 1 bit per pixel, two-colour palette.
std::vector<std::uint8_t> EncodeBmp(const TPrintoutCanvas& canvas);

}  // namespace kestra::rendering
