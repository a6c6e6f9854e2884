// Copyright (c) 2026 Kestra workbench developers.
// The library's three exported C functions: error capture, message passing and output ownership.
#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "TRXPrintoutRendering.h"
#include "rendering/image_writers.h"
#include "rendering/printout_export.h"
#include "rendering/rasterizer.h"
#include "rendering/record_stream.h"
#include "rendering/utf16.h"

using namespace kestra::rendering;

namespace {

// Writes nothing when no buffer was passed. The text is cut to at most TRX_RENDER_MESSAGE_MAX
// UTF-16 units and a NUL is stored right after the last unit, so the buffer is written up to that
// many units plus one.
void PassMessage(char16_t* target, const std::string& message) {
  if (!target)
    return;
  const std::u16string text = Utf8ToUtf16(message, TRX_RENDER_MESSAGE_MAX);
  std::memcpy(target, text.data(), text.size() * sizeof(char16_t));
  target[text.size()] = u'\0';
}

// Runs `body`, turning every escaping error into code 2 and its message.
template <typename Body>
int32_t Guarded(char16_t* message, Body&& body) {
  // Handler order matters: std::bad_alloc derives from std::exception, so it must be caught first
  // for its own text to be used.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    PassMessage(message, "Brak pamięci do wykonania wydruku.");
  } catch (const std::exception& error) {
    PassMessage(message, error.what());
  } catch (...) {
    PassMessage(message, "Nieznany błąd podczas tworzenia wydruku.");
  }
  // Reached only after a handler ran; a normal run returns the body's own code.
  return TRX_RENDER_ERROR;
}

}  // namespace

extern "C" {

TRX_RENDERING_API int32_t TRX_RENDERING_CALL RenderPNG(const uint8_t* Data, int32_t DataSize,
                                                       uint8_t** Output, int32_t* OutputSize,
                                                       int32_t BodyLength, char16_t* Message) {
  // Checks run in this order, so a negative size is reported even when the output pointers are
  // also null; a null Data with DataSize 0 passes and renders an empty stream.
  return Guarded(Message, [&]() -> int32_t {
    if (DataSize < 0) {
      throw ERenderingError(fmt::format("Nieprawidłowy rozmiar danych wydruku: {}.", DataSize));
    }
    if (!Output || !OutputSize)
      throw ERenderingError("Brak miejsca na wynik (wskaźnik NULL).");
    if (!Data && DataSize > 0)
      throw ERenderingError("Brak danych wydruku (wskaźnik NULL).");
    // Read in place, not copied: the caller guarantees the bytes for the
    // length of the call, and a long report would otherwise be held twice.
    const std::span<const uint8_t> stream(Data, static_cast<std::size_t>(DataSize));
    TMallocBlock png = RenderRecordsAsPng(stream, BodyLength, BodyLengthRule::kMemory);
    // An empty result clears both outputs, so the caller never sees a stale pointer, and reports
    // TRX_RENDER_NO_OUTPUT rather than an error.
    if (png.size == 0) {
      *OutputSize = 0;
      *Output = nullptr;
      return TRX_RENDER_NO_OUTPUT;
    }
    // OutputSize is int32_t, so a larger image cannot be reported and is refused with a message.
    if (png.size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
      throw ERenderingError(fmt::format("Obraz PNG wydruku jest za duży ({} bajtów).", png.size));
    }
    *OutputSize = static_cast<int32_t>(png.size);
    *Output = png.data.release();
    // The bytes released above now belong to the caller; FreeAndNilOutput is the call that passes
    // that pointer to std::free.
    return TRX_RENDER_OK;
  });
}

TRX_RENDERING_API int32_t TRX_RENDERING_CALL RenderPrintout(const char16_t* SourceFile,
                                                            const char16_t* OutputFile,
                                                            int32_t BodyLength) {
  // The outer try covers the UTF-16 conversion and path building, which run before Guarded; a
  // failure there also ends as TRX_RENDER_ERROR.
  try {
    if (!SourceFile)
      return TRX_RENDER_NO_SOURCE;
    const std::filesystem::path source(Utf16ToUtf8(SourceFile));
    std::error_code error;
    // The error_code overload keeps a filesystem failure from throwing and just makes the test
    // false, so an unreadable path counts as no source.
    if (source.empty() || !std::filesystem::is_regular_file(source, error)) {
      return TRX_RENDER_NO_SOURCE;
    }
    // This call has no message buffer, so Guarded's text is discarded and only the code remains.
    return Guarded(nullptr, [&]() -> int32_t {
      const std::vector<uint8_t> stream = ReadWholeFile(source);
      const TPrintoutCanvas canvas = RasterizeRecords(stream, BodyLength, BodyLengthRule::kFile);
      // Unlike RenderPNG, an empty printout here is an error, not TRX_RENDER_NO_OUTPUT.
      if (canvas.Empty())
        return TRX_RENDER_ERROR;
      const std::string output = OutputFile ? Utf16ToUtf8(OutputFile) : std::string();
      // An extension of no known type writes nothing; saying so beats a silent 0.
      const TExportResult result = ExportPrintout(canvas, output);
      return result == TExportResult::kUnsupported ? TRX_RENDER_ERROR : TRX_RENDER_OK;
    });
  } catch (...) {
    return TRX_RENDER_ERROR;
  }
}

// Null-safe and idempotent: the pointer is nulled after freeing, so a second call does nothing.
TRX_RENDERING_API void TRX_RENDERING_CALL FreeAndNilOutput(uint8_t** Output) {
  if (!Output || !*Output)
    return;
  std::free(*Output);
  *Output = nullptr;
}

}  // extern "C"
