// Copyright (c) 2026 Kestra workbench developers.
// PNG (libpng), JPEG (libjpeg) and BMP encoding of the canvas, and atomic file writes.
#include "rendering/image_writers.h"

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

// State of one PNG encoding shared with the libpng callbacks. Only plain data
// lives here, because the error path leaves through longjmp.
struct TPngState {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;
  char error[256] = {0};
};

void PngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<TPngState*>(png_get_error_ptr(png));
  std::snprintf(state->error, sizeof state->error, "%s", message ? message : "");
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngWrite(png_structp png, png_bytep bytes, png_size_t length) {
  auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
  if (state->size + length > state->capacity) {
    std::size_t wanted = state->capacity ? state->capacity * 2 : 65536;
    while (wanted < state->size + length)
      wanted *= 2;
    auto* grown = static_cast<std::uint8_t*>(std::realloc(state->data, wanted));
    if (!grown)
      png_error(png, "out of memory");
    state->data = grown;
    state->capacity = wanted;
  }
  std::memcpy(state->data + state->size, bytes, length);
  state->size += length;
}

void PngFlush(png_structp) {}

// Returns 0 on success; on failure the message is in state.error. Kept free of
// objects with destructors because libpng leaves it with longjmp.
int EncodePngRaw(const TPrintoutCanvas& canvas, TPngState& state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
  if (!png) {
    std::snprintf(state.error, sizeof state.error, "png_create_write_struct");
    return 1;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(state.error, sizeof state.error, "png_create_info_struct");
    return 1;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 1;
  }
  png_set_write_fn(png, &state, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.Width()),
               static_cast<png_uint_32>(canvas.Height()), 1, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Index 0 paper, index 1 ink: the canvas rows are written as they are.
  png_color palette[2] = {{255, 255, 255}, {0, 0, 0}};
  png_set_PLTE(png, info, palette, 2);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, kPngCompressionLevel);
  png_write_info(png, info);
  for (int y = 0; y < canvas.Height(); ++y) {
    png_write_row(png, const_cast<png_bytep>(canvas.Row(y)));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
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

TMallocBlock EncodePng(const TPrintoutCanvas& canvas) {
  RequireImage(canvas);
  TPngState state;
  const int failed = EncodePngRaw(canvas, state);
  TMallocBlock block;
  block.data.reset(state.data);
  if (failed)
    throw ERenderingError(std::string("Błąd kodowania PNG: ") + state.error);
  // Hand out exactly the file's size, not the growth reserve.
  if (auto* shrunk = static_cast<std::uint8_t*>(std::realloc(state.data, state.size))) {
    block.data.release();
    block.data.reset(shrunk);
  }
  block.size = state.size;
  return block;
}

TPrintoutCanvas DecodePng(std::span<const std::uint8_t> file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    throw ERenderingError(std::string("To nie jest poprawny obraz PNG: ") + image.message);
  }
  image.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> gray;
  try {
    gray.resize(PNG_IMAGE_SIZE(image));
  } catch (...) {
    png_image_free(&image);
    throw;
  }
  if (!png_image_finish_read(&image, nullptr, gray.data(), 0, nullptr)) {
    throw ERenderingError(std::string("Błąd odczytu obrazu PNG: ") + image.message);
  }
  TPrintoutCanvas canvas(static_cast<int>(image.width), static_cast<int>(image.height));
  const std::uint8_t* p = gray.data();
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x, ++p) {
      if (*p < 128)
        canvas.SetPixel(x, y, true);
    }
  }
  return canvas;
}

std::vector<std::uint8_t> EncodeJpeg(const TPrintoutCanvas& canvas) {
  RequireImage(canvas);
  // JPEG allows at most 65500 dots per side.
  if (canvas.Width() > 65500 || canvas.Height() > 65500) {
    throw ERenderingError("Wydruk o wysokości " + std::to_string(canvas.Height()) +
                          " punktów jest za długi dla formatu JPEG (najwyżej 65500).");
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
    throw ERenderingError("Wydruk jest za duży dla formatu BMP.");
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
