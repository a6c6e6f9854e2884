// Copyright (c) 2026 Kestra workbench developers.
// The image pipeline's arithmetic, in the integer forms the printers' own tools use, so that the
// same picture always gives the same dots.
#include "graphics/image_processing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestra::graphics {

namespace {

int Clamp255(int v) {
  return std::clamp(v, 0, 255);
}

// One kernel: weights of the neighbours of dot x, numerators over `divisor`. Row 0 is the current
// row (columns x + 1, x + 2), rows 1 and 2 the following ones (columns x - 2 .. x + 2); `farLeft`
// goes to column x - 3 of the following row.
struct TKernel {
  const char* name;
  // Each share is error × weight / divisor. The weights need not add up to the divisor: Atkinson's
  // add up to 6 of 8, so a quarter of the error is passed to no one.
  int divisor;
  std::array<int, 2> current;
  std::array<int, 5> next;
  std::array<int, 5> second;
  int farLeft;
};

// The entry order is the TDithering order. DitherToMonochrome indexes by the enum value, and
// ListDitheringAlgorithms lists the names in this order.
constexpr std::array<TKernel, kDitheringCount> kKernels = {{
    {"Algorytm Floyd'a Steinberg'a", 16, {7, 0}, {0, 3, 5, 1, 0}, {0, 0, 0, 0, 0}, 0},
    {"Algorytm Jarvis, Judice, Ninke", 48, {7, 5}, {3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}, 0},
    {"Algorytm Stucki'ego", 42, {8, 4}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}, 0},
    {"Algorytm Burkes'a", 32, {8, 4}, {2, 4, 8, 4, 2}, {0, 0, 0, 0, 0}, 0},
    {"Algorytm Fan'a", 16, {7, 0}, {1, 3, 5, 0, 0}, {0, 0, 0, 0, 0}, 0},
    {"Algorytm Sierra 3", 32, {5, 3}, {2, 4, 5, 4, 2}, {0, 2, 3, 2, 0}, 0},
    {"Algorytm Sierra 2", 16, {4, 3}, {1, 2, 3, 2, 1}, {0, 0, 0, 0, 0}, 0},
    {"Algorytm Sierra 2-4A (Filter Lite)", 4, {2, 0}, {0, 1, 1, 0, 0}, {0, 0, 0, 0, 0}, 0},
    {"Algorytm Atkinson'a", 8, {1, 1}, {0, 1, 1, 1, 0}, {0, 0, 1, 0, 0}, 0},
    {"Algorytm Shiau-Fan'a (4-komórkowy)", 8, {4, 0}, {1, 1, 2, 0, 0}, {0, 0, 0, 0, 0}, 0},
    {"Algorytm Shiau-Fan'a (5-komórkowy)", 16, {8, 0}, {1, 2, 4, 0, 0}, {0, 0, 0, 0, 0}, 1},
}};

// Dot x of a row lives at entry x + kLeftPad: the kernels reach three columns to the left.
constexpr int kLeftPad = 3;

}  // namespace

std::vector<std::string> ListDitheringAlgorithms() {
  std::vector<std::string> names;
  for (const auto& k : kKernels)
    names.emplace_back(k.name);
  return names;
}

std::pair<int, int> FitSize(int width, int height, int maxWidth, int maxHeight) {
  // A picture that fits is kept as it is. Otherwise the smaller ratio wins and both sides are
  // truncated. For example, 800 x 600 into 576 x 240 takes min(0.4, 0.72) = 0.4 and gives 320 x
  // 240. A very thin picture can truncate a side to 0.
  if (width <= maxWidth && height <= maxHeight)
    return {width, height};
  const double scale =
      std::min(static_cast<double>(maxHeight) / height, static_cast<double>(maxWidth) / width);
  return {static_cast<int>(std::trunc(width * scale)),
          static_cast<int>(std::trunc(height * scale))};
}

void ResampleBilinear(const TRgbImage& source, TRgbImage& target) {
  // If either image is empty, the target is left as it was.
  if (source.Empty() || target.Empty())
    return;
  // One step for both directions, from the width: the pictures keep their proportions.
  const std::int64_t step = static_cast<std::int64_t>(source.width - 1) * 32768 / target.width;
  for (int r = 0; r < target.height; ++r) {
    const std::int64_t posY = r * step;
    // A picture squeezed in one direction only would step past its last row: stay on it.
    const int y0 = std::min(static_cast<int>(posY >> 15), source.height - 1);
    const int y1 = std::min(y0 + 1, source.height - 1);
    const std::int64_t fy = posY & 0x7FFF;
    std::int64_t posX = 0;
    for (int c = 0; c < target.width; ++c, posX += step) {
      const int x0 = std::min(static_cast<int>(posX >> 15), source.width - 1);
      const int x1 = std::min(x0 + 1, source.width - 1);
      const std::int64_t fx = posX & 0x7FFF;
      // The four weights are fractions out of 32768 that add up to about 32768. The weighted sum,
      // shifted back by 15, is the blended channel.
      const std::int64_t w00 = (32768 - fx) * (32768 - fy) >> 15;
      const std::int64_t w10 = fx * (32768 - fy) >> 15;
      const std::int64_t w01 = (32768 - fx) * fy >> 15;
      const std::int64_t w11 = fx * fy >> 15;
      const std::uint8_t* p00 = source.Dot(x0, y0);
      const std::uint8_t* p10 = source.Dot(x1, y0);
      const std::uint8_t* p01 = source.Dot(x0, y1);
      const std::uint8_t* p11 = source.Dot(x1, y1);
      std::uint8_t* out = target.Dot(c, r);
      for (int ch = 0; ch < 3; ++ch) {
        const std::int64_t sum = p00[ch] * w00 + p10[ch] * w10 + p01[ch] * w01 + p11[ch] * w11;
        out[ch] = static_cast<std::uint8_t>(Clamp255(static_cast<int>(sum >> 15)));
      }
    }
  }
}

void AdjustTone(TRgbImage& image, int brightness, int contrast, int saturation) {
  // The cap at 99 keeps the angle below π/2, where 1/cos would blow up. Zero and below flatten the
  // curve by cos; 1 to 99 steepen it by 1/cos, around the pivot 170. For example, c = 60 gives f ≈
  // 1.70, so 200 becomes 170 + 30 × 1.70 ≈ 221.
  const int c = std::min(std::clamp(contrast, -100, 100), 99);
  const double f = c < 1 ? std::cos(c * 0.015708) : 1.0 / std::cos(c * 0.015707963267948966);
  std::array<int, 256> contrastTable{};
  for (int i = 0; i < 256; ++i)
    contrastTable[i] = Clamp255(static_cast<int>(std::nearbyint((i - 170) * f + 170)));
  const int d = brightness;
  std::array<std::uint8_t, 256> table{};
  // Brightness is a gain in 256ths, and the contrast table then maps the result. A gain of 256
  // leaves j unchanged. A gain of 512 maps 100 to (51200 − 512 + 256) / 256 = 199. A gain of 0
  // maps every value to 1.
  for (int j = 0; j < 256; ++j)
    table[j] = static_cast<std::uint8_t>(contrastTable[Clamp255((j * d - d + 256) / 256)]);
  std::array<int, 256> sat{};
  // sat[k] ≈ saturation × k / 256. At 255 it gives back about k, so the colours stay. At 0 every
  // channel becomes the grey g.
  for (int k = 0; k < 256; ++k)
    sat[k] = (saturation * (k + 1)) >> 8;
  // The i + 2 bound stops before a partial triple at the end of the buffer.
  for (std::size_t i = 0; i + 2 < image.bgr.size(); i += 3) {
    std::uint8_t* dot = image.bgr.data() + i;
    const int g = (dot[0] + dot[1] + dot[2]) / 3;
    for (int ch = 0; ch < 3; ++ch)
      dot[ch] = table[Clamp255(g - sat[g] + sat[dot[ch]])];
  }
}

TMonoImage DitherToMonochrome(TDithering algorithm, const TRgbImage& source) {
  // The kernel table is indexed without a check, so `algorithm` must be below kDitheringCount.
  const TKernel& k = kKernels[static_cast<std::size_t>(algorithm)];
  TMonoImage out(source.width, source.height);
  if (source.Empty())
    return out;
  const std::size_t rowSize = static_cast<std::size_t>(source.width) + 5;
  // The kernel's neighbours that receive anything: (error row, column offset, weight).
  struct TShare {
    int row;
    std::ptrdiff_t column;
    int weight;
  };
  // Only weights above zero are kept. Floyd–Steinberg, for example, gives (0,+1,7), (1,−1,3),
  // (1,0,5) and (1,+1,1).
  std::vector<TShare> spread;
  for (int i = 0; i < 2; ++i)
    if (k.current[i] != 0)
      spread.push_back({0, i + 1, k.current[i]});
  for (int i = 0; i < 5; ++i) {
    if (k.next[i] != 0)
      spread.push_back({1, i - 2, k.next[i]});
    if (k.second[i] != 0)
      spread.push_back({2, i - 2, k.second[i]});
  }
  if (k.farLeft != 0)
    spread.push_back({1, -3, k.farLeft});
  // Per channel (blue, green, red) the error rows of this line and the two below.
  std::array<std::array<std::vector<int>, 3>, 3> error;
  for (auto& channel : error)
    for (auto& row : channel)
      row.assign(rowSize, 0);
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      const std::uint8_t* dot = source.Dot(x, y);
      const std::size_t at = static_cast<std::size_t>(x) + kLeftPad;
      std::array<int, 3> v{};
      for (int ch = 0; ch < 3; ++ch)
        v[ch] = Clamp255(dot[ch] + error[ch][0][at]);
      const int toBlack = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
      const int toWhite =
          (255 - v[0]) * (255 - v[0]) + (255 - v[1]) * (255 - v[1]) + (255 - v[2]) * (255 - v[2]);
      // The nearer of black or white wins by squared RGB distance, and a tie goes to black. For
      // example, (128,128,128) is 49152 from black and 48387 from white, so it becomes white.
      const bool black = toBlack <= toWhite;
      out.SetBlack(x, y, black);
      const int output = black ? 0 : 255;
      for (int ch = 0; ch < 3; ++ch) {
        const int e = v[ch] - output;
        if (e == 0)
          continue;
        // Each share is truncated toward zero on its own, as the printers' tools do.
        auto& rows = error[ch];
        for (const auto& [row, column, weight] : spread)
          rows[row][at + column] += e * weight / k.divisor;
      }
    }
    // After the two swaps, row 0 is the old next row, row 1 is the old second row, and row 2 is
    // the old current row, zeroed for reuse.
    for (auto& rows : error) {
      std::swap(rows[0], rows[1]);
      std::swap(rows[1], rows[2]);
      std::fill(rows[2].begin(), rows[2].end(), 0);
    }
  }
  return out;
}

void InvertMonochrome(TMonoImage& image) {
  // Every stored dot is flipped, so black becomes white and white becomes black.
  image.black.flip();
}

TMonoImage ThresholdMonochrome(const TRgbImage& source) {
  TMonoImage out(source.width, source.height);
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) {
      const std::uint8_t* d = source.Dot(x, y);
      // A dot is black when its channels add up to less than 384, an average below 128. For
      // example, (127,128,128) adds up to 383 and turns black.
      out.SetBlack(x, y, d[0] + d[1] + d[2] < 3 * 128);
    }
  return out;
}

TRgbImage ToRgb(const TMonoImage& image) {
  TRgbImage out(image.width, image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t v = image.Black(x, y) ? 0 : 255;
      out.Set(x, y, v, v, v);
    }
  return out;
}

TMonoImage RenderGraphic(const TRgbImage& source, const TGraphicSettings& settings) {
  TRgbImage toned = source;
  // The tone is adjusted on a copy, with saturation 255, which keeps the colours close to
  // unchanged. The caller's picture is not modified.
  AdjustTone(toned, settings.brightness, settings.contrast, 255);
  TMonoImage out = DitherToMonochrome(settings.algorithm, toned);
  if (settings.negative)
    InvertMonochrome(out);
  return out;
}

TRgbImage FitAndResample(const TRgbImage& picture, int maxWidth, int maxHeight) {
  const auto [w, h] = FitSize(picture.width, picture.height, maxWidth, maxHeight);
  // At least 1 x 1, because FitSize can truncate a side to 0 and the resampler skips empty images.
  TRgbImage kept(std::max(w, 1), std::max(h, 1));
  ResampleBilinear(picture, kept);
  return kept;
}

TMonoImage Crop(const TMonoImage& image, int maxWidth, int maxHeight) {
  // The top-left part is kept. A graphic that already fits is returned as a copy.
  if (image.width <= maxWidth && image.height <= maxHeight)
    return image;
  TMonoImage out(std::min(image.width, maxWidth), std::min(image.height, maxHeight));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.SetBlack(x, y, image.Black(x, y));
  return out;
}

}  // namespace kestra::graphics
