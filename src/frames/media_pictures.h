// Copyright (c) 2026 Kestra workbench developers.
// One-bit pictures of the customer display pages from picture files, through Qt's image
// decoders, and back to Windows bitmaps for the advert project folder.
#pragma once

#include <QImage>
#include <QString>

#include <string>

#include "controller/command_builders_media.h"

namespace kestra::frames {

// The largest picture file the display pages decode at all: a larger one is refused before it
// is decoded, so a huge file cannot exhaust the memory.
inline constexpr int kMaxDecodedSide = 4096;

// A dot is black when its grey level is below the middle; transparent dots are white.
controller::TMonoPicture ToMono(const QImage& image);
// Black and white, one bit a dot.
QImage FromMono(const controller::TMonoPicture& picture);
// The picture of a file. EMediaError when it cannot be read, or (with `maxWidth` and
// `maxHeight` above 0) is larger than that: then the message is `tooLarge`.
controller::TMonoPicture LoadMonoPicture(const QString& path, int maxWidth = 0, int maxHeight = 0,
                                         const std::string& tooLarge = {});
// The picture as a Windows bitmap file.
std::string MonoBitmapBytes(const controller::TMonoPicture& picture);

}  // namespace kestra::frames
