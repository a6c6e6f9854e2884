// Copyright (c) 2026 Kestra workbench developers.
// QR code blocks of a printout (libqrencode with the printer's parameters).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "rendering/canvas.h"

namespace kestra::rendering {

// A QR symbol as a square of modules, row by row (1 = dark).
struct TQrSymbol {
  int size = 0;  // modules per side, without quiet zone
  std::vector<std::uint8_t> modules;
};

// Encodes `data` (bytes taken as single characters) with automatic mode
// selection, error correction level L and the smallest version that holds it.
// Throws ERenderingError when the data does not fit any version.
TQrSymbol EncodeQr(std::string_view data);

// The module size actually used: the smaller of the requested one and what
// lets the symbol with its 8-module quiet zone fit the canvas width.
int QrModuleSize(int requested, int symbolSize, int canvasWidth);

// The block of a QR record: (size + 16) * m dots square, dark modules black,
// light modules and the quiet zone white. An empty canvas when m < 1.
TPrintoutCanvas BuildQrBlock(std::string_view data, int requestedModule, int canvasWidth);

}  // namespace kestra::rendering
