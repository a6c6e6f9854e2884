// Copyright (c) 2026 Kestra workbench developers.
// Code 128 (code set B) encoder and the barcode block of a printout.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "rendering/canvas.h"

namespace kestra::rendering {

// The modules of a Code 128 symbol in code set B, one entry per module
// (1 = bar, 0 = space), without quiet zones: start B, one symbol character per
// byte of `text`, the modulo-103 check character and the stop pattern, so the
// result is 11 * text.size() + 35 modules long. Bytes that code set B does not
// have (below 0x20 or above 0x7F) are encoded as a space.
std::vector<std::uint8_t> EncodeCode128B(std::string_view text);

// The symbol values (start, data, check, stop) behind EncodeCode128B.
std::vector<int> Code128BValues(std::string_view text);

// A white block of (symbol width + 8) x (barHeight + 8) dots with the bars of
// `text` drawn barHeight dots tall from (margin, margin); bars reaching past the
// block's right or bottom edge are cut there.
TPrintoutCanvas BuildBarcodeBlock(std::string_view text, int barHeight, int margin);

}  // namespace kestra::rendering
