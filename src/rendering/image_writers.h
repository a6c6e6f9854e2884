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

// The canvas of a PNG file (any PNG libpng reads; dots darker than mid-grey
// are ink), e.g. the block RenderPNG handed out, for the export module.
// Throws ERenderingError for data that is not a PNG.
TPrintoutCanvas DecodePng(std::span<const std::uint8_t> file);

// A baseline JPEG file of the canvas (8-bit grey, the encoder's default quality).
std::vector<std::uint8_t> EncodeJpeg(const TPrintoutCanvas& canvas);

// A Windows bitmap file of the canvas: 1 bit per pixel, two-colour palette.
std::vector<std::uint8_t> EncodeBmp(const TPrintoutCanvas& canvas);

}  // namespace kestra::rendering
