// Copyright (c) 2026 Kestra workbench developers.
// The printout canvas: storage, growth and the rectangle operations.
#include "rendering/canvas.h"

#include <algorithm>
#include <cstring>

namespace kestra::rendering {

namespace {
// Slack after the last row so that 64-bit row accesses near the end stay inside.
constexpr std::size_t kSlack = 8;
}  // namespace

TPrintoutCanvas::TPrintoutCanvas(int width, int height) {
  SetWidth(width);
  SetHeight(height);
}

void TPrintoutCanvas::SetWidth(int width) {
  width_ = std::max(width, 0);
  stride_ = (static_cast<std::size_t>(width_) + 7) / 8;
  height_ = 0;
  capacity_ = 0;
  data_.assign(kSlack, 0);
}

void TPrintoutCanvas::Reserve(int rows) {
  if (rows <= capacity_)
    return;
  // Doubling keeps a long report from copying its rows once per chunk.
  const int wanted = std::max(rows, capacity_ + capacity_ / 2);
  data_.resize(stride_ * static_cast<std::size_t>(wanted) + kSlack, 0);
  capacity_ = wanted;
}

void TPrintoutCanvas::SetHeight(int height) {
  height = std::max(height, 0);
  if (height > height_) {
    Reserve(height);
    // Rows that were once used and then cut off may still hold ink.
    std::memset(Row(height_), 0, stride_ * static_cast<std::size_t>(height - height_));
  }
  height_ = height;
}

bool TPrintoutCanvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    return false;
  return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

void TPrintoutCanvas::SetPixel(int x, int y, bool black) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    return;
  std::uint8_t& b = Row(y)[x >> 3];
  const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x & 7));
  b = black ? (b | bit) : (b & ~bit);
}

void TPrintoutCanvas::Fill(int x, int y, int w, int h, bool black) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
  if (x0 >= x1 || y0 >= y1)
    return;
  for (int row = y0; row < y1; ++row) {
    std::uint8_t* p = Row(row);
    int cx = x0;
    // Partial leading byte, whole bytes, partial trailing byte.
    while (cx < x1 && (cx & 7) != 0) {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (cx & 7));
      p[cx >> 3] = black ? (p[cx >> 3] | bit) : (p[cx >> 3] & ~bit);
      ++cx;
    }
    const int whole = (x1 - cx) / 8;
    if (whole > 0) {
      std::memset(p + (cx >> 3), black ? 0xFF : 0x00, static_cast<std::size_t>(whole));
      cx += whole * 8;
    }
    while (cx < x1) {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (cx & 7));
      p[cx >> 3] = black ? (p[cx >> 3] | bit) : (p[cx >> 3] & ~bit);
      ++cx;
    }
  }
}

void TPrintoutCanvas::CopyRect(const TPrintoutCanvas& src, int sx, int sy, int w, int h, int x,
                               int y) {
  // Clip against the source...
  if (sx < 0) {
    w += sx;
    x -= sx;
    sx = 0;
  }
  if (sy < 0) {
    h += sy;
    y -= sy;
    sy = 0;
  }
  w = std::min(w, src.width_ - sx);
  h = std::min(h, src.height_ - sy);
  // ...and against the destination.
  if (x < 0) {
    w += x;
    sx -= x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    sy -= y;
    y = 0;
  }
  w = std::min(w, width_ - x);
  h = std::min(h, height_ - y);
  if (w <= 0 || h <= 0)
    return;
  for (int row = 0; row < h; ++row) {
    const std::uint8_t* s = src.Row(sy + row);
    std::uint8_t* d = Row(y + row);
    if ((sx & 7) == 0 && (x & 7) == 0) {
      const int whole = w / 8;
      std::memcpy(d + (x >> 3), s + (sx >> 3), static_cast<std::size_t>(whole));
      for (int i = whole * 8; i < w; ++i) {
        const bool bit = (s[(sx + i) >> 3] >> (7 - ((sx + i) & 7))) & 1;
        const std::uint8_t m = static_cast<std::uint8_t>(0x80u >> ((x + i) & 7));
        d[(x + i) >> 3] = bit ? (d[(x + i) >> 3] | m) : (d[(x + i) >> 3] & ~m);
      }
      continue;
    }
    for (int i = 0; i < w; ++i) {
      const bool bit = (s[(sx + i) >> 3] >> (7 - ((sx + i) & 7))) & 1;
      const std::uint8_t m = static_cast<std::uint8_t>(0x80u >> ((x + i) & 7));
      d[(x + i) >> 3] = bit ? (d[(x + i) >> 3] | m) : (d[(x + i) >> 3] & ~m);
    }
  }
}

void TPrintoutCanvas::CopyFrom(const TPrintoutCanvas& src, int x, int y) {
  CopyRect(src, 0, 0, src.width_, src.height_, x, y);
}

bool TPrintoutCanvas::RowBlank(int y, int x0, int x1) const {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, width_);
  if (y < 0 || y >= height_ || x0 >= x1)
    return true;
  const std::uint8_t* p = Row(y);
  for (int x = x0; x < x1;) {
    if ((x & 7) == 0 && x + 8 <= x1) {
      if (p[x >> 3])
        return false;
      x += 8;
      continue;
    }
    if ((p[x >> 3] >> (7 - (x & 7))) & 1)
      return false;
    ++x;
  }
  return true;
}

}  // namespace kestra::rendering
