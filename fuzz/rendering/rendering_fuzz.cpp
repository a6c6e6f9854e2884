// Copyright (c) 2026 Kestra workbench developers.
// libFuzzer target: RenderPNG on arbitrary record streams, both body lengths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TRXPrintoutRendering.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  // The first byte picks the caller's body length; the rest is the stream,
  // copied into a buffer of exactly its size so any read past it is caught.
  const int32_t bodyLength = (data[0] & 1) ? 82 : 54;
  std::vector<uint8_t> stream(data + 1, data + size);
  uint8_t* output = nullptr;
  int32_t outputSize = -1;
  char16_t message[TRX_RENDER_MESSAGE_MAX + 2];
  message[TRX_RENDER_MESSAGE_MAX + 1] = u'#';
  const int32_t code =
      RenderPNG(stream.empty() ? nullptr : stream.data(), static_cast<int32_t>(stream.size()),
                &output, &outputSize, bodyLength, message);
  switch (code) {
    case TRX_RENDER_OK:
      if (!output || outputSize < 8 || std::memcmp(output, "\x89PNG", 4) != 0)
        std::abort();
      break;
    case TRX_RENDER_NO_OUTPUT:
      if (output || outputSize != 0)
        std::abort();
      break;
    case TRX_RENDER_ERROR: {
      // Nothing handed out, and the message ends within its bound.
      if (output || outputSize != -1)
        std::abort();
      std::size_t n = 0;
      while (n <= TRX_RENDER_MESSAGE_MAX && message[n] != 0)
        ++n;
      if (n > TRX_RENDER_MESSAGE_MAX || n == 0 || message[TRX_RENDER_MESSAGE_MAX + 1] != u'#') {
        std::abort();
      }
      break;
    }
    default:
      std::abort();
  }
  FreeAndNilOutput(&output);
  if (output)
    std::abort();
  return 0;
}
