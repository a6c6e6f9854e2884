// Copyright (c) 2026 Kestra workbench developers.
// The printer graphic as the commands carry it: upper-case hexadecimal text, and the checks a
// graphic and its number pass before anything is sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "graphics/image_processing.h"
#include "graphics/printer_types.h"
#include "protocol/errors.h"

namespace kestra::graphics {

KESTRA_DECLARE_ERROR(EGraphicError, protocol::EKestraError);
KESTRA_DECLARE_ERROR(EInvalidGraphicIndex, EGraphicError);
KESTRA_DECLARE_ERROR(EGraphicIndexCanNotBeNegative, EGraphicError);
KESTRA_DECLARE_ERROR(EGraphicIndexIsTooLarge, EGraphicError);
KESTRA_DECLARE_ERROR(EBitmapCanNotBeEmpty, EGraphicError);
KESTRA_DECLARE_ERROR(EBitmapWidthIsTooLarge, EGraphicError);
KESTRA_DECLARE_ERROR(EBitmapHeightIsTooLarge, EGraphicError);
KESTRA_DECLARE_ERROR(EBitmapHasToBeMonochrome, EGraphicError);
KESTRA_DECLARE_ERROR(EInvalidBitmapHeader, EGraphicError);
KESTRA_DECLARE_ERROR(EInvalidBitmapData, EGraphicError);

// Largest side of a graphic read back from a printer: the header's four hex digits could announce
// 65535 x 65535 dots, far more memory than any printer's graphic needs.
inline constexpr int kMaxReadGraphicSide = 4096;

// Width and height as 4 hex digits each, then the rows top to bottom, ceil(width / 8) bytes per
// row as 2 hex digits, bit 7 the leftmost dot, 1 a white dot, the spare bits of a row's last
// byte 1.
std::string EncodeGraphicText(const TMonoImage& image);
// The graphic of a text read from a printer; nothing when the header announces width or height 0
// (the number is not programmed). Missing pairs leave white dots. Raises EInvalidBitmapHeader
// (fewer than 8 characters, not hexadecimal, or larger than kMaxReadGraphicSide) and
// EInvalidBitmapData (a pair that is not hexadecimal).
std::optional<TMonoImage> DecodeGraphicText(const std::string& text);

// The checksum the printers answer for a stored graphic text: the sum of its bytes modulo 65536,
// as four upper-case hex digits.
std::string GraphicChecksum(const std::string& text);

// The graphic number typed on a page, checked against the type: EInvalidGraphicIndex,
// EGraphicIndexCanNotBeNegative, EGraphicIndexIsTooLarge.
int CheckGraphicNumber(const std::string& typed, const TPrinterType& type);
// A graphic about to be programmed: EBitmapCanNotBeEmpty, EBitmapWidthIsTooLarge,
// EBitmapHeightIsTooLarge.
void CheckGraphicForProgramming(const TMonoImage& image, const TPrinterType& type);

}  // namespace kestra::graphics
