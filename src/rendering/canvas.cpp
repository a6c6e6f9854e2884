// Copyright (c) 2026 Kestra workbench developers.
// The printout canvas: storage, growth and the rectangle operations.
#include "rendering/canvas.h"

#include <algorithm>
#include <cstring>
#include <new>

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
  data_.reset(static_cast<std::uint8_t*>(std::calloc(kSlack, 1)));
  if (!data_)
    throw std::bad_alloc();
}

void TPrintoutCanvas::Reserve(int rows) {
  if (rows <= capacity_)
    return;
  if (!data_)
    SetWidth(width_);
  // Growing by half again keeps a long report from copying its rows per chunk.
  const int wanted = std::max(rows, capacity_ + capacity_ / 2);
  const std::size_t oldBytes = stride_ * static_cast<std::size_t>(capacity_) + kSlack;
  const std::size_t newBytes = stride_ * static_cast<std::size_t>(wanted) + kSlack;
  auto* grown = static_cast<std::uint8_t*>(std::realloc(data_.get(), newBytes));
  if (!grown)
    throw std::bad_alloc();
  data_.release();
  data_.reset(grown);
  // New rows are cleared when they come into use (SetHeight), so reserved
  // pages stay untouched until then; the slack at the end is cleared now.
  std::memset(grown + oldBytes - kSlack, 0, kSlack);
  std::memset(grown + newBytes - kSlack, 0, kSlack);
  capacity_ = wanted;
}

void TPrintoutCanvas::SetHeight(int height) {
  height = std::max(height, 0);
  if (height > height_) {
    Reserve(height);
    // Rows never used hold what realloc left there; rows used before and
    // then cut off may still hold ink.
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
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
  if (x0 >= x1 || y0 >= y1)
    return;
  const std::uint64_t ink = black ? ~0ULL : 0;
  for (int row = y0; row < y1; ++row) {
    for (int cx = x0; cx < x1; cx += 56)
      WriteBits(cx, row, ink, std::min(56, x1 - cx));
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
  // 56 dots at a time: a 64-bit read at any bit offset still holds them.
  for (int row = 0; row < h; ++row) {
    for (int i = 0; i < w; i += 56) {
      const int n = std::min(56, w - i);
      WriteBits(x + i, y + row, src.ReadBits(sx + i, sy + row, n), n);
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
