// Copyright (c) 2026 Kestra workbench developers.
// Picture files through QImageReader and QImageWriter: the size is looked at before decoding, so a
// huge picture is decoded scaled down (JPEG) or refused instead of exhausting memory.
#include "graphics/picture_codec_qt.h"

#include <fmt/format.h>

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cstring>

#include "graphics/picture_file.h"

namespace kestra::graphics {

namespace {

QByteArray QtFormat(const std::string& format) {
  if (format == "JPEG")
    return "jpeg";
  if (format == "GIF")
    return "gif";
  if (format == "PNG")
    return "png";
  return "bmp";
}

bool LoadWithQt(const std::string& fileName, const std::string& format, TPicture& picture,
                std::string& error) {
  QImageReader reader(QString::fromStdString(fileName), QtFormat(format));
  // The extension decides the format, as the file dialogs promise; a file whose contents are
  // another format is a file that cannot be read.
  reader.setDecideFormatFromContent(false);
  // Enough for the largest picture taken whole in 32 bits a dot; a file whose size the reader
  // cannot tell beforehand is stopped here instead of exhausting memory.
  reader.setAllocationLimit(static_cast<int>(kMaxPictureDots * 4 / (1024 * 1024)) + 1);
  if (!reader.canRead()) {
    error = fmt::format("Nie można odczytać obrazu z pliku {}.", fileName);
    return false;
  }
  const QSize size = reader.size();
  if (size.isValid()) {
    const long long dots = static_cast<long long>(size.width()) * size.height();
    if (dots > kMaxPictureDots) {
      // Only JPEG decodes straight to a smaller size (by halving); the other readers decode the
      // whole picture first, which is what must not happen.
      if (format != "JPEG" || !reader.supportsOption(QImageIOHandler::ScaledSize)) {
        error = fmt::format(
            "Obraz z pliku {} ma {} x {} punktów i jest zbyt duży (dozwolone najwyżej {} "
            "punktów).",
            fileName, size.width(), size.height(), kMaxPictureDots);
        return false;
      }
      int divisor = 2;
      while (dots / (static_cast<long long>(divisor) * divisor) > kMaxPictureDots)
        divisor *= 2;
      reader.setScaledSize(
          QSize(std::max(1, size.width() / divisor), std::max(1, size.height() / divisor)));
    }
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    error = fmt::format("Nie można odczytać obrazu z pliku {}: {}", fileName,
                        reader.errorString().toStdString());
    return false;
  }
  picture.monochrome = image.depth() == 1;
  // Transparent dots are laid on white paper: a logo's clear background must not print black.
  const bool alpha = image.hasAlphaChannel();
  const QImage::Format wanted = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  if (image.format() != wanted)
    image.convertTo(wanted);
  const int width = image.width();
  const int height = image.height();
  picture.image = TRgbImage(width, height);
  std::uint8_t* out = picture.image.bgr.data();
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    if (alpha) {
      for (int x = 0; x < width; ++x) {
        const QRgb p = line[x];
        const int a = qAlpha(p);
        *out++ = static_cast<std::uint8_t>((qBlue(p) * a + 255 * (255 - a)) / 255);
        *out++ = static_cast<std::uint8_t>((qGreen(p) * a + 255 * (255 - a)) / 255);
        *out++ = static_cast<std::uint8_t>((qRed(p) * a + 255 * (255 - a)) / 255);
      }
    } else {
      for (int x = 0; x < width; ++x) {
        const QRgb p = line[x];
        out[0] = static_cast<std::uint8_t>(qBlue(p));
        out[1] = static_cast<std::uint8_t>(qGreen(p));
        out[2] = static_cast<std::uint8_t>(qRed(p));
        out += 3;
      }
    }
  }
  return true;
}

bool SaveWithQt(const TRgbImage& picture, const std::string& fileName, const std::string& format,
                std::string& error) {
  QImage image(picture.width, picture.height, QImage::Format_RGB888);
  for (int y = 0; y < picture.height; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* d = picture.Dot(x, y);
      line[x * 3] = d[2];
      line[x * 3 + 1] = d[1];
      line[x * 3 + 2] = d[0];
    }
  }
  // Written beside the target and renamed, so a failed save leaves the old file whole.
  QSaveFile file(QString::fromStdString(fileName));
  if (!file.open(QIODevice::WriteOnly)) {
    error = fmt::format("Nie można zapisać pliku {}.", fileName);
    return false;
  }
  QImageWriter writer(&file, QtFormat(format));
  if (!writer.write(image) || !file.commit()) {
    error = fmt::format("Nie można zapisać obrazu do pliku {}: {}", fileName,
                        writer.errorString().toStdString());
    return false;
  }
  return true;
}

}  // namespace

void InstallQtPictureCodec() {
  InstallPictureCodec({LoadWithQt, SaveWithQt});
}

}  // namespace kestra::graphics
