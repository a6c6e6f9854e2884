// Copyright (c) 2026 Kestra workbench developers.
// The printout rendering library loaded at run time, from the program's own
// folder (or, installed, the library folder beside it), for one rendering at a time.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "protocol/bytes.h"

namespace kestra::ecopy {

using protocol::ByteString;

// The library's file name on this platform.
inline constexpr const char* kRenderingLibraryFile = "libTRXPrintoutRendering.so";

// The folder of the running executable.
std::filesystem::path ProgramFolder();
// The files the library may be in, in the order they are tried: beside the
// program (the build tree, or a copy the user put there), then the installed
// library folder as seen from the program's folder (bin/../lib), versioned
// name first.
std::vector<std::filesystem::path> RenderingLibraryCandidates(
    const std::filesystem::path& programFolder);
// The first candidate of `programFolder` that exists, or the one beside the
// program when none does, so that a missing library is named where it was
// expected.
std::filesystem::path FindRenderingLibrary(const std::filesystem::path& programFolder);
// Where the library is looked for: FindRenderingLibrary(ProgramFolder()),
// unless a host (a test) pointed elsewhere with SetRenderingLibraryFolder.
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
