// Copyright (c) 2026 Kestra workbench developers.
// One-bit pictures of the customer display pages.
#include "frames/media_pictures.h"

#include <QImageReader>

#include "frames/media_pages.h"

namespace kestra::frames {

controller::TMonoPicture ToMono(const QImage& image) {
  controller::TMonoPicture p;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  p.width = argb.width();
  p.height = argb.height();
  p.dots.reserve(static_cast<std::size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < p.width; ++x)
      p.dots.push_back(qAlpha(line[x]) >= 128 && qGray(line[x]) < 128);
  }
  return p;
}

QImage FromMono(const controller::TMonoPicture& p) {
  QImage image(p.width, p.height, QImage::Format_Mono);
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  // The rows' padding too: a saved bitmap must not carry whatever the memory held.
  image.fill(0);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      image.setPixel(x, y, p.Dot(x, y) ? 1 : 0);
  return image;
}

controller::TMonoPicture LoadMonoPicture(const QString& path, int maxWidth, int maxHeight,
                                         const std::string& tooLarge) {
  QImageReader reader(path);
  const QSize size = reader.size();
  if (size.isValid()) {
    if (maxWidth > 0 && (size.width() > maxWidth || size.height() > maxHeight))
      throw EMediaError(tooLarge);
    if (size.width() > kMaxDecodedSide || size.height() > kMaxDecodedSide)
      throw EMediaError("Obraz " + path.toStdString() + " jest za duży (" +
                        std::to_string(size.width()) + "x" + std::to_string(size.height()) + ").");
  }
  const QImage image = reader.read();
  if (image.isNull())
    throw EMediaError("Nie można wczytać obrazu " + path.toStdString() + ".");
  if (maxWidth > 0 && (image.width() > maxWidth || image.height() > maxHeight))
    throw EMediaError(tooLarge);
  return ToMono(image);
}

std::string MonoBitmapBytes(const controller::TMonoPicture& picture) {
  // Written here rather than through Qt's writer, which leaves the rows' padding bytes
  // uninitialised: the same picture must give the same file every time.
  const int width = picture.width;
  const int height = picture.height;
  const std::size_t stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  const std::size_t pixels = stride * static_cast<std::size_t>(height);
  constexpr std::size_t kHeaders = 14 + 40 + 8;  // file and info headers, two colours
  std::string out;
  out.reserve(kHeaders + pixels);
  auto u16 = [&out](unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  auto u32 = [&u16](std::size_t v) {
    u16(static_cast<unsigned>(v & 0xFFFF));
    u16(static_cast<unsigned>((v >> 16) & 0xFFFF));
  };
  out += "BM";
  u32(kHeaders + pixels);
  u32(0);
  u32(kHeaders);
  u32(40);
  u32(static_cast<std::size_t>(width));
  u32(static_cast<std::size_t>(height));  // rows from the bottom
  u16(1);
  u16(1);  // one bit a dot
  u32(0);
  u32(pixels);
  u32(2835);  // 72 dots an inch
  u32(2835);
  u32(2);
  u32(2);
  out += std::string("\xFF\xFF\xFF\0\0\0\0\0", 8);  // 0 white, 1 black
  for (int y = height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < width; ++x)
      if (picture.Dot(x, y))
        row[static_cast<std::size_t>(x) / 8] |= static_cast<char>(0x80 >> (x % 8));
    out += row;
  }
  return out;
}

}  // namespace kestra::frames
