// Copyright (c) 2026 Kestra workbench developers.
// The printout canvas: a 1-bit raster at print-head resolution (8 dots per millimetre).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestra::rendering {

// A black-and-white picture of a paper printout, one bit per printer dot.
// Rows are packed most significant bit first; a set bit is ink (black), a clear
// bit is paper (white), so the rows can go to a 1-bit PNG with the palette
// {white, black} without conversion. Rows beyond the used height are kept as
// reserve so that growth in chunks of rows does not copy the picture every line.
class TPrintoutCanvas {
 public:
  // Rows added at a time when a drawn element reaches beyond the canvas.
  static constexpr int kGrowthRows = 1000;
  // Printouts taller than this many rows (about 33 km of paper) are refused
  // rather than risk overflowing a row count.
  static constexpr int kMaxRows = 1 << 28;

  TPrintoutCanvas() = default;
  TPrintoutCanvas(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bytes per packed row.
  std::size_t Stride() const { return stride_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }

  // Sets the width of a canvas that has no rows yet (the first record settles it).
  void SetWidth(int width);
  // Changes the height; new rows are white. Capacity grows with amortised copying.
  void SetHeight(int height);
  // Reserves room for `rows` rows without changing the height. Reserved but
  // unused rows cost address space only: their pages are not touched.
  void Reserve(int rows);

  const std::uint8_t* Row(int y) const {
    return data_.get() + stride_ * static_cast<std::size_t>(y);
  }
  std::uint8_t* Row(int y) { return data_.get() + stride_ * static_cast<std::size_t>(y); }

  bool Pixel(int x, int y) const;
  void SetPixel(int x, int y, bool black);
  // Paints a rectangle (clipped to the canvas) black or white.
  void Fill(int x, int y, int w, int h, bool black);
  // Copies `src` with its top-left corner at (x, y), clipped to this canvas;
  // every copied dot replaces the one underneath, white ones included.
  void CopyFrom(const TPrintoutCanvas& src, int x, int y);
  // Copies the rectangle (sx, sy, w, h) of `src` to (x, y) (clipped on both sides).
  void CopyRect(const TPrintoutCanvas& src, int sx, int sy, int w, int h, int x, int y);
  // True when no dot of row y between x0 (inclusive) and x1 (exclusive) is black.
  bool RowBlank(int y, int x0, int x1) const;

  // ORs `nbits` bits (at most 56), held most significant bit first in `bits`,
  // into row y from column x. The caller keeps x + nbits within the width; the
  // buffer carries slack bytes so the 64-bit access never leaves it.
  void OrBits(int x, int y, std::uint64_t bits, int nbits) {
    std::uint8_t* p = Row(y) + (x >> 3);
    const int shift = x & 7;
    StoreBE(p, LoadBE(p) | ((bits >> shift) & HighMask(nbits + shift)));
  }
  // Replaces `nbits` (at most 56) dots of row y from column x (same rules).
  void WriteBits(int x, int y, std::uint64_t bits, int nbits) {
    std::uint8_t* p = Row(y) + (x >> 3);
    const int shift = x & 7;
    const std::uint64_t mask = HighMask(nbits + shift) & ~HighMask(shift);
    StoreBE(p, (LoadBE(p) & ~mask) | ((bits >> shift) & mask));
  }
  // `nbits` (at most 56) dots of row y from column x, most significant bit first.
  std::uint64_t ReadBits(int x, int y, int nbits) const {
    return (LoadBE(Row(y) + (x >> 3)) << (x & 7)) & HighMask(nbits);
  }

  static std::uint64_t HighMask(int n) { return n >= 64 ? ~0ULL : ~(~0ULL >> n); }
  // ORs the 64 dots `bits` (most significant first) into the row bytes at
  // `p`, which lie inside a row of a canvas (the slack covers the last one).
  static void OrAt(std::uint8_t* p, std::uint64_t bits) { StoreBE(p, LoadBE(p) | bits); }

 private:
  static std::uint64_t LoadBE(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little)
      v = __builtin_bswap64(v);
    return v;
  }
  static void StoreBE(std::uint8_t* p, std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::little)
      v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
  }

  struct TFree {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };

  int width_ = 0;
  int height_ = 0;
  int capacity_ = 0;
  std::size_t stride_ = 0;
  // malloc'd so that growth can use realloc, which moves large blocks by
  // remapping pages instead of copying the picture.
  std::unique_ptr<std::uint8_t, TFree> data_;
};

}  // namespace kestra::rendering
