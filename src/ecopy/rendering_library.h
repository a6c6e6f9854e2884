// Copyright (c) 2026 Kestra workbench developers.
// The printout rendering library loaded at run time, from the program's own
// folder, for one rendering at a time.
#pragma once

#include <filesystem>
#include <string>

#include "protocol/bytes.h"

namespace kestra::ecopy {

using protocol::ByteString;

// The library's file name on this platform.
inline constexpr const char* kRenderingLibraryFile = "libTRXPrintoutRendering.so";

// The folder of the running executable.
std::filesystem::path ProgramFolder();
// Where the library is looked for: the program's folder, unless a host (a
// test) pointed elsewhere with SetRenderingLibraryFolder.
std::filesystem::path RenderingLibraryPath();
// An empty path goes back to the program's folder.
void SetRenderingLibraryFolder(const std::filesystem::path& folder);

struct TRenderOutcome {
  enum class Kind {
    Png,          // `png` holds the picture
    Missing,      // the library file could not be loaded
    NoFunctions,  // RenderPNG or FreeAndNilOutput is not there
    Failed,       // the library reported an error (`message`, maybe empty)
    Empty,        // the printout has no lines
  };
  Kind kind = Kind::Failed;
  ByteString png;
  std::string message;  // Polish, for every kind but Png
};

// Loads `library`, renders the record stream `stream` (82-byte bodies) with
// its RenderPNG, copies the picture out, hands the block back with
// FreeAndNilOutput and unloads the library, also on failure.
TRenderOutcome RenderRecordStream(const ByteString& stream,
                                  const std::filesystem::path& library = RenderingLibraryPath());

}  // namespace kestra::ecopy
