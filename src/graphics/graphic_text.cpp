// Copyright (c) 2026 Kestra workbench developers.
// The hexadecimal printer graphic text and the checks before programming.
#include "graphics/graphic_text.h"

#include <fmt/format.h>

#include <charconv>

#include "protocol/text.h"

namespace kestra::graphics {

namespace {

// Both upper-case and lower-case digits are accepted. Any other character gives -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Four hex digits at `at`, -1 when one is not hexadecimal.
int HexWord(const std::string& text, std::size_t at) {
  int v = 0;
  // No bounds are checked here. The caller must have four characters from `at`, which
  // DecodeGraphicText ensures by requiring at least 8. For example, "00A0" gives 160.
  for (std::size_t i = at; i < at + 4; ++i) {
    const int d = HexDigit(text[i]);
    if (d < 0)
      return -1;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

std::string EncodeGraphicText(const TMonoImage& image) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // A 10-dot width takes 2 bytes per row.
  const int rowBytes = (image.width + 7) / 8;
  // A 10 x 2 graphic begins "000A0002".
  std::string text = fmt::format("{:04X}{:04X}", image.width, image.height);
  text.reserve(text.size() + static_cast<std::size_t>(rowBytes) * image.height * 2);
  for (int y = 0; y < image.height; ++y) {
    for (int b = 0; b < rowBytes; ++b) {
      unsigned byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = b * 8 + bit;
        // Dots past the width count as white. A 10-dot row that is all black therefore gives
        // "003F": 0x00, then x = 8 and 9 black with the six padding bits set.
        const bool white = x >= image.width || !image.Black(x, y);
        if (white)
          byte |= 0x80u >> bit;
      }
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    }
  }
  return text;
}

std::optional<TMonoImage> DecodeGraphicText(const std::string& text) {
  const std::string invalidHeader = "Nieprawidłowy nagłówek grafiki odczytanej z urządzenia.";
  if (text.size() < 8)
    throw EInvalidBitmapHeader(invalidHeader);
  const int width = HexWord(text, 0);
  const int height = HexWord(text, 4);
  if (width < 0 || height < 0 || width > kMaxReadGraphicSide || height > kMaxReadGraphicSide)
    throw EInvalidBitmapHeader(invalidHeader);
  if (width == 0 || height == 0)
    return std::nullopt;
  TMonoImage image(width, height);
  const int rowBytes = (width + 7) / 8;
  std::size_t at = 8;
  for (int y = 0; y < height; ++y) {
    for (int b = 0; b < rowBytes; ++b, at += 2) {
      // A pair needs both digits. A single trailing character is ignored, and the remaining dots
      // keep the image's starting value.
      if (at + 1 >= text.size())
        return image;
      const int hi = HexDigit(text[at]);
      const int lo = HexDigit(text[at + 1]);
      if (hi < 0 || lo < 0)
        throw EInvalidBitmapData("Nieprawidłowe dane grafiki odczytanej z urządzenia.");
      const int byte = hi * 16 + lo;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = b * 8 + bit;
        if (x < width)
          image.SetBlack(x, y, (byte & (0x80 >> bit)) == 0);
      }
    }
  }
  return image;
}

std::string GraphicChecksum(const std::string& text) {
  unsigned sum = 0;
  for (unsigned char c : text)
    sum = (sum + c) & 0xFFFFu;
  return fmt::format("{:04X}", sum);
}

int CheckGraphicNumber(const std::string& typed, const TPrinterType& type) {
  const std::string t(protocol::TrimBlanks(typed));
  int value = 0;
  // from_chars takes no '+' sign and no trailing characters, so "12a" fails. A number out of range
  // fails too, and both raise EInvalidGraphicIndex. "-3" does parse, and it reaches the negative
  // check.
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size())
    throw EInvalidGraphicIndex("Numer grafiki musi być liczbą całkowitą.");
  if (value < 0)
    throw EGraphicIndexCanNotBeNegative("Numer grafiki nie może być ujemny.");
  if (value > type.LargestNumber())
    throw EGraphicIndexIsTooLarge(
        fmt::format("Numer grafiki nie może być większy niż {}.", type.LargestNumber()));
  return value;
}

void CheckGraphicForProgramming(const TMonoImage& image, const TPrinterType& type) {
  // The checks run in order (empty, width, height), so only the first failure is reported.
  if (image.Empty())
    throw EBitmapCanNotBeEmpty("Przed operacjami z grafiką należy wcześniej wczytać ją z pliku.");
  if (image.width > type.width)
    throw EBitmapWidthIsTooLarge(
        fmt::format("Szerokość grafiki nie może być większa niż {}.", type.width));
  if (image.height > type.height)
    throw EBitmapHeightIsTooLarge(
        fmt::format("Wysokość grafiki nie może być większa niż {}.", type.height));
}

}  // namespace kestra::graphics
