// Copyright (c) 2026 Kestra workbench developers.
// PNG (libpng), JPEG (libjpeg) and BMP encoding of the canvas, and atomic file writes.
#include "rendering/image_writers.h"

#include <fmt/format.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

#include "rendering/record_stream.h"

namespace kestra::rendering {

namespace {

// Growing output of the PNG writer. Only plain data and a string assigned
// before the jump live here, because libpng leaves its calls through longjmp.
struct TPngOutput {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
  std::string error;
};

// The error pointer of both the writer and the reader is the message string.
void PngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message ? message : "";
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngWrite(png_structp png, png_bytep bytes, png_size_t length) {
  auto* out = static_cast<TPngOutput*>(png_get_io_ptr(png));
  if (out->size + length > out->capacity) {
    std::size_t wanted = out->capacity ? out->capacity * 2 : 65536;
    while (wanted < out->size + length)
      wanted *= 2;
    auto* grown = static_cast<std::uint8_t*>(std::realloc(out->data, wanted));
    if (!grown)
      png_error(png, "out of memory");
    out->data = grown;
    out->capacity = wanted;
  }
  std::memcpy(out->data + out->size, bytes, length);
  out->size += length;
}

void PngFlush(png_structp) {}

}  // namespace

struct TPngRowWriter::TState {
  TPngOutput out;
  png_structp png = nullptr;
  png_infop info = nullptr;
  int width = 0;
  int height = 0;
  int written = 0;

  ~TState() {
    if (png)
      png_destroy_write_struct(&png, &info);
    std::free(out.data);
  }
};

namespace {

// The libpng steps, each with its own jump target. They hold no objects with
// destructors, and return 0 on success or 1 with the message in out.error.
int PngStart(png_structp png, png_infop info, int width, int height) {
  if (setjmp(png_jmpbuf(png)))
    return 1;
  png_set_user_limits(png, kPngMaxRows, kPngMaxRows);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Index 0 paper, index 1 ink: the canvas rows are written as they are.
  png_color palette[2] = {{255, 255, 255}, {0, 0, 0}};
  png_set_PLTE(png, info, palette, 2);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, kPngCompressionLevel);
  png_write_info(png, info);
  return 0;
}

int PngRows(png_structp png, const TPrintoutCanvas& rows, int first, int count) {
  if (setjmp(png_jmpbuf(png)))
    return 1;
  for (int y = first; y < first + count; ++y)
    png_write_row(png, const_cast<png_bytep>(rows.Row(y)));
  return 0;
}

int PngEnd(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png)))
    return 1;
  png_write_end(png, info);
  return 0;
}

[[noreturn]] void ThrowPngError(const std::string& what) {
  throw ERenderingError("Błąd kodowania PNG: " + what);
}

// A PNG file in memory being read, and the reader's message.
struct TPngInput {
  std::span<const std::uint8_t> file;
  std::size_t pos = 0;
  std::string error;
};

void PngRead(png_structp png, png_bytep bytes, png_size_t length) {
  auto* in = static_cast<TPngInput*>(png_get_io_ptr(png));
  if (length > in->file.size() - in->pos)
    png_error(png, "plik jest ucięty");
  std::memcpy(bytes, in->file.data() + in->pos, length);
  in->pos += length;
}

// Sizes the canvas from the header and sets the dots darker than mid-grey as
// ink, reading one row at a time (all rows at once only for an interlaced
// file, whose passes each touch every row). A two-colour palette file, as
// EncodePng writes, is copied row for row. The canvas and the row buffer are
// the caller's, because this function is left through longjmp.
int PngReadGray(png_structp png, png_infop info, TPngInput& input, TPrintoutCanvas& canvas,
                std::vector<std::uint8_t>& buffer) {
  if (setjmp(png_jmpbuf(png)))
    return 1;
  png_set_read_fn(png, &input, PngRead);
  png_set_user_limits(png, kPngMaxRows, kPngMaxRows);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (height > static_cast<png_uint_32>(TPrintoutCanvas::kMaxRows) || width > kPngMaxRows / 8)
    png_error(png, "obraz jest za duży");
  // Which sample values are ink: palette entries by their brightness, grey
  // levels below the middle.
  bool ink[256] = {};
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &palette, &entries);
    for (int i = 0; i < entries && i < 256; ++i)
      ink[i] = 299 * palette[i].red + 587 * palette[i].green + 114 * palette[i].blue < 128'000;
  } else {
    for (int v = 0; v < 128; ++v)
      ink[v] = true;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    if (colorType & PNG_COLOR_MASK_COLOR)
      png_set_rgb_to_gray_fixed(png, 1, -1, -1);
  }
  const bool straight = colorType == PNG_COLOR_TYPE_PALETTE && bitDepth == 1 && !ink[0] && ink[1] &&
                        png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
  if (colorType == PNG_COLOR_TYPE_PALETTE && !straight)
    png_set_packing(png);  // one byte per palette index
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  canvas = TPrintoutCanvas(static_cast<int>(width), static_cast<int>(height));
  if (straight) {
    // Bits past the width in the last byte are the file's padding: cleared,
    // as the canvas keeps them.
    const std::uint8_t lastMask = static_cast<std::uint8_t>(0xFF00u >> (((width - 1) & 7) + 1));
    for (png_uint_32 y = 0; y < height; ++y) {
      std::uint8_t* row = canvas.Row(static_cast<int>(y));
      png_read_row(png, row, nullptr);
      row[canvas.Stride() - 1] &= lastMask;
    }
    png_read_end(png, nullptr);
    return 0;
  }
  const std::size_t rows = passes > 1 ? height : 1;
  buffer.assign(static_cast<std::size_t>(width) * rows, 255);
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      std::uint8_t* row = buffer.data() + (passes > 1 ? static_cast<std::size_t>(width) * y : 0);
      png_read_row(png, row, nullptr);
      if (pass + 1 < passes)
        continue;
      std::uint8_t* out = canvas.Row(static_cast<int>(y));
      for (png_uint_32 x = 0; x < width; ++x) {
        if (ink[row[x]])
          out[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
      }
    }
  }
  png_read_end(png, nullptr);
  return 0;
}

struct TJpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

// Returns 0 on success; kept free of objects with destructors (see above).
int EncodeJpegRaw(const TPrintoutCanvas& canvas, unsigned char** out, unsigned long* outSize,
                  unsigned char* rowBuffer, TJpegError& error) {
  jpeg_compress_struct cinfo;
  cinfo.err = jpeg_std_error(&error.base);
  error.base.error_exit = JpegErrorExit;
  error.base.output_message = JpegOutputMessage;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    return 1;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, outSize);
  cinfo.image_width = static_cast<JDIMENSION>(canvas.Width());
  cinfo.image_height = static_cast<JDIMENSION>(canvas.Height());
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* row = canvas.Row(static_cast<int>(cinfo.next_scanline));
    for (int x = 0; x < canvas.Width(); ++x) {
      rowBuffer[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
    }
    JSAMPROW rows[1] = {rowBuffer};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return 0;
}

void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void RequireImage(const TPrintoutCanvas& canvas) {
  if (canvas.Empty())
    throw ERenderingError("Wydruk jest pusty: nie ma czego zapisać.");
}

}  // namespace

TPngRowWriter::TPngRowWriter(int width, int height) : state_(std::make_unique<TState>()) {
  if (width <= 0 || height <= 0)
    throw ERenderingError("Wydruk jest pusty: nie ma czego zapisać.");
  state_->width = width;
  state_->height = height;
  state_->png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state_->out.error, PngError, PngWarning);
  if (!state_->png)
    ThrowPngError("png_create_write_struct");
  state_->info = png_create_info_struct(state_->png);
  if (!state_->info)
    ThrowPngError("png_create_info_struct");
  png_set_write_fn(state_->png, &state_->out, PngWrite, PngFlush);
  if (PngStart(state_->png, state_->info, width, height))
    ThrowPngError(state_->out.error);
}

TPngRowWriter::~TPngRowWriter() = default;

int TPngRowWriter::RowsWritten() const {
  return state_->written;
}

void TPngRowWriter::WriteRows(const TPrintoutCanvas& rows, int first, int count) {
  if (count <= 0)
    return;
  // A row of another width, or one more than announced, would make a broken file.
  if (rows.Width() != state_->width || first < 0 || first + count > rows.Height() ||
      count > state_->height - state_->written) {
    ThrowPngError("niezgodne wiersze obrazu");
  }
  if (PngRows(state_->png, rows, first, count))
    ThrowPngError(state_->out.error);
  state_->written += count;
}

TMallocBlock TPngRowWriter::Finish() {
  if (state_->written != state_->height) {
    ThrowPngError("zapisano " + std::to_string(state_->written) + " z " +
                  std::to_string(state_->height) + " wierszy");
  }
  if (PngEnd(state_->png, state_->info))
    ThrowPngError(state_->out.error);
  png_destroy_write_struct(&state_->png, &state_->info);
  state_->png = nullptr;
  TMallocBlock block;
  block.size = state_->out.size;
  // Hand out exactly the file's size, not the growth reserve.
  auto* shrunk = static_cast<std::uint8_t*>(std::realloc(state_->out.data, block.size));
  block.data.reset(shrunk ? shrunk : state_->out.data);
  state_->out.data = nullptr;
  return block;
}

TMallocBlock EncodePng(const TPrintoutCanvas& canvas) {
  RequireImage(canvas);
  TPngRowWriter writer(canvas.Width(), canvas.Height());
  writer.WriteRows(canvas, 0, canvas.Height());
  return writer.Finish();
}

TPrintoutCanvas DecodePng(std::span<const std::uint8_t> file) {
  TPngInput input;
  input.file = file;
  if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0)
    throw ERenderingError("To nie jest poprawny obraz PNG: brak sygnatury PNG.");
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &input.error, PngError, PngWarning);
  if (!png)
    throw ERenderingError("Błąd odczytu obrazu PNG: png_create_read_struct");
  png_infop info = png_create_info_struct(png);
  TPrintoutCanvas canvas;
  std::vector<std::uint8_t> gray;
  const int failed = info ? PngReadGray(png, info, input, canvas, gray) : 1;
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (failed)
    throw ERenderingError("Błąd odczytu obrazu PNG: " + input.error);
  return canvas;
}

std::vector<std::uint8_t> EncodeJpeg(const TPrintoutCanvas& canvas) {
  RequireImage(canvas);
  // A JPEG file holds its size in 16 bits and libjpeg takes at most 65500
  // dots per side: a long report (some 2300 lines) does not fit, whatever
  // the memory. PDF and PNG have no such limit.
  if (canvas.Width() > kJpegMaxDots || canvas.Height() > kJpegMaxDots) {
    throw ERenderingError(fmt::format(
        "Wydruk ma {} punktów wysokości, a plik JPEG mieści najwyżej {} punktów. Zapisz go "
        "jako PDF albo PNG.",
        canvas.Height(), kJpegMaxDots));
  }
  std::vector<unsigned char> row(static_cast<std::size_t>(canvas.Width()));
  TJpegError error{};
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  const int failed = EncodeJpegRaw(canvas, &out, &outSize, row.data(), error);
  std::vector<std::uint8_t> result;
  if (!failed && out)
    result.assign(out, out + outSize);
  std::free(out);
  if (failed)
    throw ERenderingError(std::string("Błąd kodowania JPEG: ") + error.message);
  return result;
}

std::vector<std::uint8_t> EncodeBmp(const TPrintoutCanvas& canvas) {
  RequireImage(canvas);
  const std::uint32_t rowBytes = static_cast<std::uint32_t>((canvas.Stride() + 3) / 4 * 4);
  const std::uint64_t pixelBytes = static_cast<std::uint64_t>(rowBytes) * canvas.Height();
  const std::uint32_t offset = 14 + 40 + 8;
  if (pixelBytes + offset > 0xFFFFFFFFull)
    throw ERenderingError(fmt::format(
        "Wydruk ma {} punktów wysokości, a plik BMP mieści najwyżej 4 GB obrazu. Zapisz go jako "
        "PDF albo PNG.",
        canvas.Height()));
  std::vector<std::uint8_t> out;
  out.reserve(offset + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  PutLE(out, static_cast<std::uint32_t>(offset + pixelBytes), 4);
  PutLE(out, 0, 4);
  PutLE(out, offset, 4);
  PutLE(out, 40, 4);  // BITMAPINFOHEADER
  PutLE(out, static_cast<std::uint32_t>(canvas.Width()), 4);
  PutLE(out, static_cast<std::uint32_t>(canvas.Height()), 4);  // bottom-up
  PutLE(out, 1, 2);
  PutLE(out, 1, 2);
  PutLE(out, 0, 4);  // BI_RGB
  PutLE(out, static_cast<std::uint32_t>(pixelBytes), 4);
  PutLE(out, 8000, 4);  // 8 dots per millimetre
  PutLE(out, 8000, 4);
  PutLE(out, 2, 4);
  PutLE(out, 2, 4);
  // Palette (blue, green, red, reserved): index 0 paper, index 1 ink.
  PutLE(out, 0x00FFFFFF, 4);
  PutLE(out, 0x00000000, 4);
  for (int y = canvas.Height() - 1; y >= 0; --y) {
    const std::uint8_t* row = canvas.Row(y);
    out.insert(out.end(), row, row + canvas.Stride());
    out.insert(out.end(), rowBytes - canvas.Stride(), 0);
    // Bits past the width in the last byte are already clear in the canvas.
  }
  return out;
}

}  // namespace kestra::rendering
