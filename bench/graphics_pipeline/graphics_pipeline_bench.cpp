// Copyright (c) 2026 Kestra workbench developers.
// The image pipeline on a photo against decoding the photo alone: time and peak memory of one mode
// per process (peak memory cannot be taken back within a process).
// Usage: bench_graphics_pipeline make <photo.jpg>          writes a 4000 x 3000 test photo
//        bench_graphics_pipeline decode|pipeline <photo.jpg> [runs]
#include <sys/resource.h>

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/graphic_text.h"
#include "graphics/image_processing.h"
#include "graphics/picture_codec_qt.h"
#include "graphics/picture_file.h"

namespace {

using namespace kestra::graphics;

// A photo-like picture: smooth colour gradients, shapes and grain, so JPEG has real work to do.
bool MakePhoto(const std::string& path) {
  QImage photo(4000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < photo.width(); ++x)
      line[x] = qRgb(x * 255 / 4000, y * 255 / 3000, (x + y) % 256);
  }
  QPainter p(&photo);
  QRandomGenerator random(42);
  for (int i = 0; i < 400; ++i) {
    p.setBrush(QColor::fromRgb(random.generate()));
    p.drawEllipse(random.bounded(4000), random.bounded(3000), random.bounded(600),
                  random.bounded(600));
  }
  p.end();
  return photo.save(QString::fromStdString(path), "jpeg", 90);
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s make|decode|pipeline <photo.jpg> [runs]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const std::string path = argv[2];
  if (mode == "make")
    return MakePhoto(path) ? 0 : 1;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  InstallQtPictureCodec();
  std::vector<double> times;
  std::size_t textLength = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (mode == "decode") {
      // The floor: Qt's decoder alone, into its own image.
      QImageReader reader(QString::fromStdString(path));
      const QImage image = reader.read();
      if (image.isNull())
        return 1;
      times.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      continue;
    }
    TPicture picture;
    std::string error;
    if (!LoadPicture(picture, path, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    if (mode == "load") {
      times.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      continue;
    }
    // What the graphic page does for a type 576 dots wide.
    const TRgbImage kept = FitAndResample(picture.image, 576, 256);
    picture = TPicture();
    textLength = EncodeGraphicText(RenderGraphic(kept, TGraphicSettings{})).size();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%s: fastest %.1f ms, median %.1f ms, peak memory %ld kB%s\n", mode.c_str(),
              times.front(), times[times.size() / 2], PeakKilobytes(),
              mode == "pipeline"
                  ? (", graphic text " + std::to_string(textLength) + " characters").c_str()
                  : "");
  return 0;
}
