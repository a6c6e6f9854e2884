// Copyright (c) 2026 Kestra workbench developers.
// The rendering library loaded at run time.
#include "ecopy/rendering_library.h"

#include <dlfcn.h>
#include <fmt/format.h>

#include <TRXPrintoutRendering.h>

#include <climits>
#include <mutex>
#include <vector>

namespace kestra::ecopy {

namespace fs = std::filesystem;

namespace {

// Guards the override path, which SetRenderingLibraryFolder writes and RenderingLibraryPath reads,
// possibly from different threads.
std::mutex folderLock;
fs::path& FolderOverride() {
  static fs::path folder;
  return folder;
}

// The library handle, closed when it goes out of scope.
class TLoadedLibrary {
 public:
  // dlopen answers null on failure, which Loaded reports; RTLD_NOW resolves every symbol at load
  // time, so a library with unresolvable symbols fails here rather than at its first call, and
  // RTLD_LOCAL keeps its symbols out of later lookups.
  explicit TLoadedLibrary(const fs::path& file)
      : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~TLoadedLibrary() {
    if (handle_) {
      dlclose(handle_);
    }
  }
  TLoadedLibrary(const TLoadedLibrary&) = delete;
  TLoadedLibrary& operator=(const TLoadedLibrary&) = delete;
  bool Loaded() const { return handle_ != nullptr; }
  template <class F>
  F* Function(const char* name) const {
    // dlsym gives null for a symbol the library lacks, so callers test the pointer before calling
    // it.
    return reinterpret_cast<F*>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

// UTF-16 message of the library (NUL-ended) as UTF-8.
std::string MessageText(const char16_t* text, std::size_t capacity) {
  std::string out;
  // Stops at the first NUL or at capacity. A high surrogate followed by a low one becomes one code
  // point (D83D DE00 gives 0x1F600); a lone surrogate becomes U+FFFD. Each code point is then
  // written as one to four UTF-8 bytes, by range.
  for (std::size_t i = 0; i < capacity && text[i] != 0; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < capacity && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

fs::path ProgramFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // read_symlink on /proc/self/exe gives the executable's absolute path; when that fails, the
  // working directory is used, and an empty path when that fails too.
  return ec ? fs::current_path(ec) : self.parent_path();
}

std::vector<fs::path> RenderingLibraryCandidates(const fs::path& programFolder) {
  // lexically_normal collapses ".." segments of the relative library folder without touching the
  // file system.
  const fs::path libraryFolder = (programFolder / KESTRA_LIBDIR_FROM_BINDIR).lexically_normal();
  // The versioned name is the plain file name followed by "." and the KESTRA_RENDERING_SOVERSION
  // text, joined as string literals.
  return {programFolder / kRenderingLibraryFile,
          libraryFolder / (std::string(kRenderingLibraryFile) + "." KESTRA_RENDERING_SOVERSION),
          libraryFolder / kRenderingLibraryFile};
}

fs::path FindRenderingLibrary(const fs::path& programFolder) {
  const std::vector<fs::path> candidates = RenderingLibraryCandidates(programFolder);
  for (const fs::path& file : candidates) {
    std::error_code ec;
    // An error while checking, such as a missing permission, counts as not found; a symlink to a
    // regular file counts as found.
    if (fs::is_regular_file(file, ec)) {
      return file;
    }
  }
  return candidates.front();
}

fs::path RenderingLibraryPath() {
  std::lock_guard lock(folderLock);
  if (!FolderOverride().empty()) {
    // The override skips the candidate search entirely: only the plain file name in that folder is
    // tried.
    return FolderOverride() / kRenderingLibraryFile;
  }
  return FindRenderingLibrary(ProgramFolder());
}

void SetRenderingLibraryFolder(const fs::path& folder) {
  std::lock_guard lock(folderLock);
  FolderOverride() = folder;
}

TRenderOutcome RenderRecordStream(const ByteString& stream, const fs::path& library) {
  using RenderPngFn =
      int32_t TRX_RENDERING_CALL(const uint8_t*, int32_t, uint8_t**, int32_t*, int32_t, char16_t*);
  using FreeFn = void TRX_RENDERING_CALL(uint8_t**);
  TRenderOutcome out;
  // RenderPNG takes the data size as int32_t, so a larger stream cannot be passed; the outcome
  // keeps its default kind, Failed.
  if (stream.size() > static_cast<std::size_t>(INT32_MAX)) {
    out.message = "Wydruk jest zbyt duży, by go narysować.";
    return out;
  }
  // The destructor unloads the library on every return below, after release has run.
  TLoadedLibrary lib(library);
  if (!lib.Loaded()) {
    out.kind = TRenderOutcome::Kind::Missing;
    out.message = fmt::format("Brak biblioteki {}.", library.string());
    return out;
  }
  auto* render = lib.Function<RenderPngFn>("RenderPNG");
  auto* release = lib.Function<FreeFn>("FreeAndNilOutput");
  if (!render || !release) {
    out.kind = TRenderOutcome::Kind::NoFunctions;
    out.message =
        fmt::format("Biblioteka {} nie ma funkcji RenderPNG i FreeAndNilOutput.", library.string());
    return out;
  }
  // The library reads exactly DataSize bytes from its own copy of the data.
  std::vector<uint8_t> input(stream.begin(), stream.end());
  // One element more than TRX_RENDER_MESSAGE_MAX keeps the text NUL-ended even when the library
  // fills the whole limit.
  std::vector<char16_t> message(TRX_RENDER_MESSAGE_MAX + 1, u'\0');
  uint8_t* block = nullptr;
  int32_t size = 0;
  const int32_t code = render(input.data(), static_cast<int32_t>(input.size()), &block, &size,
                              TRX_BODY_LENGTH_WIDE, message.data());
  // A success code without a block or with a zero size falls through to the last branch and counts
  // as Failed.
  if (code == TRX_RENDER_OK && block && size > 0) {
    out.kind = TRenderOutcome::Kind::Png;
    // The picture is copied out here because release frees the block right after.
    out.png.assign(reinterpret_cast<const char*>(block), static_cast<std::size_t>(size));
  } else if (code == TRX_RENDER_NO_OUTPUT) {
    out.kind = TRenderOutcome::Kind::Empty;
    out.message = "Raport nie zawiera żadnej linii wydruku.";
  } else {
    // The kind stays Failed; the code number is shown only when the library left no message.
    const std::string text = MessageText(message.data(), message.size());
    out.message = text.empty() ? fmt::format("Biblioteka nie narysowała raportu (kod {}).", code)
                               : "Biblioteka nie narysowała raportu: " + text;
  }
  // Called once in every outcome after RenderPNG, also when no block was produced.
  release(&block);
  return out;
}

}  // namespace kestra::ecopy
