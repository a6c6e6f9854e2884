// Copyright (c) 2026 Kestra workbench developers.
// The image pipeline that turns a picture into a printer graphic: fitting, the integer resampler,
// tone adjustment, dithering to one bit per dot and the negative. Plain code on plain buffers, so
// every step is exact to the bit and testable without a display.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestra::graphics {

// A 24-bit picture: three bytes per dot in the order blue, green, red, rows top to bottom.
struct TRgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgr;

  TRgbImage() = default;
  TRgbImage(int w, int h) : width(w), height(h), bgr(static_cast<std::size_t>(w) * h * 3, 0) {}
  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint8_t* Dot(int x, int y) {
    return bgr.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
  const std::uint8_t* Dot(int x, int y) const {
    return bgr.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
  void Set(int x, int y, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    std::uint8_t* d = Dot(x, y);
    d[0] = blue;
    d[1] = green;
    d[2] = red;
  }
  bool operator==(const TRgbImage&) const = default;
};

// A one-bit picture: one entry per dot, true for a black (printed) dot.
struct TMonoImage {
  int width = 0;
  int height = 0;
  std::vector<bool> black;

  TMonoImage() = default;
  TMonoImage(int w, int h) : width(w), height(h), black(static_cast<std::size_t>(w) * h, false) {}
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Black(int x, int y) const { return black[static_cast<std::size_t>(y) * width + x]; }
  void SetBlack(int x, int y, bool value) {
    black[static_cast<std::size_t>(y) * width + x] = value;
  }
  bool operator==(const TMonoImage&) const = default;
};

// The dithering kernels, in the order the pages list them.
enum class TDithering {
  FloydSteinberg = 0,
  JarvisJudiceNinke,
  Stucki,
  Burkes,
  Fan,
  Sierra3,
  Sierra2,
  Sierra24A,
  Atkinson,
  ShiauFan4,
  ShiauFan5,
};
inline constexpr int kDitheringCount = 11;
inline constexpr TDithering kDefaultDithering = TDithering::Atkinson;

// The eleven names in table order ("Algorytm Floyd'a Steinberg'a", ...).
std::vector<std::string> ListDitheringAlgorithms();

// The size a picture of `width` x `height` takes within the limits: scaled down by the smaller of
// the two ratios (each side truncated) when it is wider or taller, else unchanged.
std::pair<int, int> FitSize(int width, int height, int maxWidth, int maxHeight);

// Bilinear resampling in 15-bit fixed point into `target`, which already has its size.
void ResampleBilinear(const TRgbImage& source, TRgbImage& target);

// Contrast -100 .. 100, brightness 0 .. 512 (255 leaves the dots almost as they are), saturation
// (255 leaves the colours unchanged); in place.
void AdjustTone(TRgbImage& image, int brightness, int contrast, int saturation = 255);

// Error diffusion to black and white with one of the kernels.
TMonoImage DitherToMonochrome(TDithering algorithm, const TRgbImage& source);

// Every dot turned to its opposite.
void InvertMonochrome(TMonoImage& image);

// A monochrome picture as it stands (black for a dark dot): what the pages use for a picture
// that already is one bit per dot.
TMonoImage ThresholdMonochrome(const TRgbImage& source);
// Back to 24 bits, black and white: to show a graphic or save it in any format.
TRgbImage ToRgb(const TMonoImage& image);

// What a graphic page does with a kept source picture: tone, dithering, negative.
struct TGraphicSettings {
  TDithering algorithm = kDefaultDithering;
  int brightness = 255;
  int contrast = 0;
  bool negative = false;
};
TMonoImage RenderGraphic(const TRgbImage& source, const TGraphicSettings& settings);
// Fitted into the limits and resampled (always, also at the same size): the kept source picture.
TRgbImage FitAndResample(const TRgbImage& picture, int maxWidth, int maxHeight);
// The top left part of a graphic that fits the limits (changing the type crops).
TMonoImage Crop(const TMonoImage& image, int maxWidth, int maxHeight);

}  // namespace kestra::graphics
