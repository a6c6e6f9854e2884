// Copyright (c) 2026 Kestra workbench developers.
// QR code encoding through libqrencode and the QR block of a printout.
#include "rendering/qr_block.h"

#include <qrencode.h>

#include <cerrno>
#include <memory>
#include <string>

#include "rendering/record_stream.h"

namespace kestra::rendering {

TQrSymbol EncodeQr(std::string_view data) {
  const std::string text(data);
  QRcode* raw = nullptr;
  // The string encoder splits the data into numeric, alphanumeric and 8-bit
  // segments by itself but stops at a NUL byte, so data that holds NULs goes
  // whole into one 8-bit segment instead.
  if (text.find('\0') == std::string::npos) {
    raw = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
  } else {
    raw = QRcode_encodeData(static_cast<int>(text.size()),
                            reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_L);
  }
  if (!raw) {
    if (errno == ERANGE || errno == EINVAL) {
      throw ERenderingError("Dane kodu QR (" + std::to_string(text.size()) +
                            " znaków) nie mieszczą się w żadnej wersji kodu.");
    }
    throw ERenderingError("Nie udało się zakodować danych kodu QR.");
  }
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(raw, QRcode_free);
  TQrSymbol symbol;
  symbol.size = code->width;
  const std::size_t count = static_cast<std::size_t>(code->width) * code->width;
  symbol.modules.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    symbol.modules[i] = code->data[i] & 1;
  return symbol;
}

int QrModuleSize(int requested, int symbolSize, int canvasWidth) {
  const int fit = canvasWidth / (symbolSize + 16);
  return requested < fit ? requested : fit;
}

TPrintoutCanvas BuildQrBlock(std::string_view data, int requestedModule, int canvasWidth) {
  // No module size, or no data (which the encoder cannot express), leaves
  // nothing to draw; the line bottom then stays where it was.
  if (requestedModule < 1 || data.empty())
    return {};
  const TQrSymbol symbol = EncodeQr(data);
  const int m = QrModuleSize(requestedModule, symbol.size, canvasWidth);
  if (m < 1)
    return {};
  const int side = (symbol.size + 16) * m;
  TPrintoutCanvas block(side, side);
  // The quiet zone is 8 modules on each side, so module (c, r) sits 8 in.
  for (int r = 0; r < symbol.size; ++r) {
    for (int c = 0; c < symbol.size; ++c) {
      if (symbol.modules[static_cast<std::size_t>(r) * symbol.size + c]) {
        block.Fill((c + 8) * m, (r + 8) * m, m, m, true);
      }
    }
  }
  return block;
}

}  // namespace kestra::rendering
