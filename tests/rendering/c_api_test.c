// Copyright (c) 2026 Kestra workbench developers.
// A plain C host that knows only the public header: dlopen, RenderPNG, FreeAndNilOutput.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "TRXPrintoutRendering.h"

typedef int32_t (*RenderPNGFn)(const uint8_t*, int32_t, uint8_t**, int32_t*, int32_t, char16_t*);
typedef void (*FreeAndNilOutputFn)(uint8_t**);

static unsigned char* ReadAll(const char* path, long* size) {
  FILE* f = fopen(path, "rb");
  if (!f)
    return NULL;
  fseek(f, 0, SEEK_END);
  *size = ftell(f);
  fseek(f, 0, SEEK_SET);
  unsigned char* data = malloc((size_t)*size + 1);
  if (data && fread(data, 1, (size_t)*size, f) != (size_t)*size) {
    free(data);
    data = NULL;
  }
  fclose(f);
  return data;
}

// Usage: c_api_test <library> <stream file> <expected width> [out.png]
int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s library stream width [out.png]\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  // The POSIX way of turning dlsym's object pointer into a function pointer.
  RenderPNGFn render = NULL;
  FreeAndNilOutputFn release = NULL;
  *(void**)(&render) = dlsym(library, "RenderPNG");
  *(void**)(&release) = dlsym(library, "FreeAndNilOutput");
  if (!render || !release || !dlsym(library, "RenderPrintout")) {
    fprintf(stderr, "missing export\n");
    return 1;
  }
  // Nothing but the three functions is exported.
  if (dlsym(library, "_ZN6kestra9rendering12PrinterFontsEv")) {
    fprintf(stderr, "internal symbol exported\n");
    return 1;
  }
  long size = 0;
  unsigned char* stream = ReadAll(argv[2], &size);
  if (!stream) {
    fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  uint8_t* png = NULL;
  int32_t pngSize = 0;
  char16_t message[TRX_RENDER_MESSAGE_MAX + 1];
  message[0] = 0;
  int32_t code = render(stream, (int32_t)size, &png, &pngSize, TRX_BODY_LENGTH_WIDE, message);
  free(stream);
  if (code != TRX_RENDER_OK || !png || pngSize < 33) {
    fprintf(stderr, "RenderPNG returned %d\n", (int)code);
    return 1;
  }
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (memcmp(png, signature, 8) != 0) {
    fprintf(stderr, "not a PNG\n");
    return 1;
  }
  // IHDR width, big-endian at offset 16.
  const long width = ((long)png[16] << 24) | ((long)png[17] << 16) | ((long)png[18] << 8) | png[19];
  if (width != atol(argv[3])) {
    fprintf(stderr, "width %ld, expected %s\n", width, argv[3]);
    return 1;
  }
  if (argc > 4) {
    FILE* out = fopen(argv[4], "wb");
    if (!out || fwrite(png, 1, (size_t)pngSize, out) != (size_t)pngSize)
      return 1;
    fclose(out);
  }
  // A negative size is refused with a message, and nothing is handed out.
  uint8_t* none = NULL;
  int32_t noneSize = 0;
  if (render(NULL, -5, &none, &noneSize, 82, message) != TRX_RENDER_ERROR || none || !message[0]) {
    fprintf(stderr, "negative size not refused\n");
    return 1;
  }
  release(&png);
  if (png != NULL)
    return 1;
  release(&png);
  release(NULL);
  dlclose(library);
  printf("ok: %d bytes of PNG, width %ld\n", (int)pngSize, width);
  return 0;
}
