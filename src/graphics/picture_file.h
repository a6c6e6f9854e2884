// Copyright (c) 2026 Kestra workbench developers.
// Picture files by extension: BMP, JPEG, GIF (first image) and PNG. The decoding itself is the
// platform's image I/O, installed by the programs (graphics/picture_codec_qt.h); this plain layer
// keeps the extension rules and the messages, so the page declarations need no image library.
#pragma once

#include <functional>
#include <string>

#include "graphics/image_processing.h"

namespace kestra::graphics {

// Pictures with more dots than this are decoded scaled down where the format allows it and
// refused otherwise: a 20,000 x 20,000 picture would take over a gigabyte decoded.
inline constexpr long long kMaxPictureDots = 24'000'000;

// A picture as read: 24 bits per dot, and whether the file held one bit per dot.
struct TPicture {
  TRgbImage image;
  bool monochrome = false;
};

// The platform's decoder and encoder. `format` is "BMP", "JPEG", "GIF" or "PNG". Each gives
// false and a Polish message on any failure.
struct TPictureCodec {
  std::function<bool(const std::string& fileName, const std::string& format, TPicture& picture,
                     std::string& error)>
      load;
  std::function<bool(const TRgbImage& image, const std::string& fileName, const std::string& format,
                     std::string& error)>
      save;
};
void InstallPictureCodec(TPictureCodec codec);
bool HasPictureCodec();

// "BMP", "JPEG", "GIF", "PNG" for the file's upper-cased extension; empty for any other.
std::string PictureFormatOf(const std::string& fileName);

// Reads a picture; false and a Polish message when the extension is not one of the four, the file
// cannot be read or decoded, or the picture is too large. Never raises.
bool LoadPicture(TPicture& picture, const std::string& fileName, std::string* error = nullptr);
// Writes a picture in the format of the extension; false and a message on any failure.
bool SavePicture(const TRgbImage& image, const std::string& fileName, std::string* error = nullptr);

}  // namespace kestra::graphics
