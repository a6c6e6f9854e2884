// Copyright (c) 2026 Kestra workbench developers.
// The extension rules of picture files and the installed decoder.
#include "graphics/picture_file.h"

#include <fmt/format.h>

#include <filesystem>
#include <utility>

#include "protocol/text.h"

namespace kestra::graphics {

namespace {

// The codec is a function-local static, so it exists from first use and InstallPictureCodec
// replaces both functions at once; until then both are empty and HasPictureCodec is false.
TPictureCodec& Codec() {
  static TPictureCodec codec;
  return codec;
}

std::string UnsupportedFormat(const std::string& fileName) {
  return fmt::format(
      "Nieobsługiwany format pliku {}. Dozwolone są pliki BMP, JPG, JPEG, GIF i PNG.", fileName);
}

}  // namespace

void InstallPictureCodec(TPictureCodec codec) {
  Codec() = std::move(codec);
}

// Only `load` is checked here; SavePicture tests `save` itself, so a codec holding just one of the
// two works in that direction alone.
bool HasPictureCodec() {
  return static_cast<bool>(Codec().load);
}

// The extension is upper-cased before matching, so "logo.Jpg" gives "JPEG". A name with no
// extension gives an empty string, which both callers treat as an unsupported format.
std::string PictureFormatOf(const std::string& fileName) {
  const std::string ext =
      protocol::AsciiUpper(std::filesystem::path(fileName).extension().string());
  if (ext == ".BMP")
    return "BMP";
  if (ext == ".JPG" || ext == ".JPEG")
    return "JPEG";
  if (ext == ".GIF")
    return "GIF";
  if (ext == ".PNG")
    return "PNG";
  return {};
}

bool LoadPicture(TPicture& picture, const std::string& fileName, std::string* error) {
  std::string message;
  const std::string format = PictureFormatOf(fileName);
  bool ok = false;
  if (format.empty()) {
    message = UnsupportedFormat(fileName);
  } else if (!HasPictureCodec()) {
    message = "Odczyt plików graficznych nie jest dostępny w tym programie.";
  } else {
    // Decoding goes into a fresh picture that is moved into the caller's only on success, so a
    // failing or throwing codec leaves `picture` as it was.
    TPicture read;
    try {
      ok = Codec().load(fileName, format, read, message);
    } catch (const std::exception& e) {
      message = fmt::format("Nie można odczytać obrazu z pliku {}: {}", fileName, e.what());
      ok = false;
    }
    // A codec that reports success but hands back a picture with no width or height still counts
    // as a failure.
    if (ok && read.image.Empty()) {
      ok = false;
      message = fmt::format("Nie można odczytać obrazu z pliku {}.", fileName);
    }
    if (ok)
      picture = std::move(read);
  }
  // `error` is written only on failure; a successful call leaves whatever it held untouched.
  if (!ok && error != nullptr)
    *error = message;
  return ok;
}

bool SavePicture(const TRgbImage& image, const std::string& fileName, std::string* error) {
  std::string message;
  const std::string format = PictureFormatOf(fileName);
  bool ok = false;
  if (format.empty()) {
    message = UnsupportedFormat(fileName);
  } else if (!Codec().save) {
    message = "Zapis plików graficznych nie jest dostępny w tym programie.";
  } else {
    try {
      ok = Codec().save(image, fileName, format, message);
    } catch (const std::exception& e) {
      message = fmt::format("Nie można zapisać obrazu do pliku {}: {}", fileName, e.what());
      ok = false;
    }
  }
  if (!ok && error != nullptr)
    *error = message;
  return ok;
}

}  // namespace kestra::graphics
