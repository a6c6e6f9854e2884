/* Copyright (c) 2026 Kestra workbench developers.
 *
 * render_png: draws a printout record stream (the print lines a HALVERN fiscal
 * printer keeps in its protected memory, or kestra-emu's paper roll) as a PNG
 * through the installed TRXPrintoutRendering library.
 *
 *   render_png STREAM OUTPUT.png
 *
 * Prints the size of the picture written; on failure the library's message
 * (UTF-16) is printed as UTF-8 and the exit status is 1.
 */
#include <TRXPrintoutRendering.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* A stream larger than this is not a printout. */
#define MAX_STREAM_BYTES (64L * 1024 * 1024)

static unsigned char* read_file(const char* name, long* size) {
  FILE* f = fopen(name, "rb");
  unsigned char* data = NULL;
  if (!f) {
    return NULL;
  }
  if (fseek(f, 0, SEEK_END) == 0 && (*size = ftell(f)) >= 0 && *size <= MAX_STREAM_BYTES &&
      fseek(f, 0, SEEK_SET) == 0) {
    data = malloc(*size > 0 ? (size_t)*size : 1);
    if (data && fread(data, 1, (size_t)*size, f) != (size_t)*size) {
      free(data);
      data = NULL;
    }
  }
  fclose(f);
  return data;
}

/* The library's message, UTF-16 code units, written out as UTF-8. */
static void print_message(const char16_t* text) {
  for (size_t i = 0; text[i] != 0; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      fputc((int)c, stderr);
    } else if (c < 0x800) {
      fputc((int)(0xC0 | (c >> 6)), stderr);
      fputc((int)(0x80 | (c & 0x3F)), stderr);
    } else if (c < 0x10000) {
      fputc((int)(0xE0 | (c >> 12)), stderr);
      fputc((int)(0x80 | ((c >> 6) & 0x3F)), stderr);
      fputc((int)(0x80 | (c & 0x3F)), stderr);
    } else {
      fputc((int)(0xF0 | (c >> 18)), stderr);
      fputc((int)(0x80 | ((c >> 12) & 0x3F)), stderr);
      fputc((int)(0x80 | ((c >> 6) & 0x3F)), stderr);
      fputc((int)(0x80 | (c & 0x3F)), stderr);
    }
  }
  fputc('\n', stderr);
}

int main(int argc, char** argv) {
  long size = 0;
  unsigned char* stream;
  uint8_t* png = NULL;
  int32_t png_size = 0;
  char16_t message[TRX_RENDER_MESSAGE_MAX + 1] = {0};
  int32_t result;
  FILE* out;

  if (argc != 3) {
    fprintf(stderr, "usage: %s STREAM OUTPUT.png\n", argv[0]);
    return 2;
  }
  stream = read_file(argv[1], &size);
  if (!stream) {
    fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  result = RenderPNG(stream, (int32_t)size, &png, &png_size, TRX_BODY_LENGTH_WIDE, message);
  free(stream);
  if (result == TRX_RENDER_NO_OUTPUT) {
    fprintf(stderr, "%s: the printout has no lines\n", argv[0]);
    return 1;
  }
  if (result != TRX_RENDER_OK) {
    print_message(message);
    return 1;
  }
  out = fopen(argv[2], "wb");
  if (!out || fwrite(png, 1, (size_t)png_size, out) != (size_t)png_size || fclose(out) != 0) {
    fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    FreeAndNilOutput(&png);
    return 1;
  }
  /* The block belongs to the library: handed back, never free()d. */
  FreeAndNilOutput(&png);
  printf("%s: %ld bytes of records, PNG of %ld bytes\n", argv[2], size, (long)png_size);
  return 0;
}
