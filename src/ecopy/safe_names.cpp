// Copyright (c) 2026 Kestra workbench developers.
// File names from printer data made safe.
#include "ecopy/safe_names.h"

#include <fmt/format.h>

namespace kestra::ecopy {

namespace {

bool Refused(unsigned char c) {
  // Bytes from 0x80 up pass, so the bytes of UTF-8 letters survive unchanged.
  return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
         c == '"' || c == '<' || c == '>' || c == '|';
}

}  // namespace

std::string SafeFileName(std::string_view text, std::string_view fallback) {
  std::string name;
  name.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A run of two or more dots collapses into one "_", so "a...b" becomes "a_b" and ".." can
    // never name a parent folder. A single dot is kept.
    if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
      while (i + 1 < text.size() && text[i + 1] == '.') {
        ++i;
      }
      name += '_';
      continue;
    }
    name += Refused(c) ? '_' : static_cast<char>(c);
  }
  auto edge = [](char c) { return c == '.' || c == ' '; };
  while (!name.empty() && edge(name.front())) {
    name.erase(name.begin());
  }
  if (name.size() > kMaxSafeNameLength) {
    std::size_t cut = kMaxSafeNameLength;
    // This steps back over UTF-8 continuation bytes (10xxxxxx), so the cut lands on a character's
    // first byte.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    name.resize(cut);
  }
  // Trailing dots and blanks are trimmed after the cut, since the cut itself can leave one at the
  // end.
  while (!name.empty() && edge(name.back())) {
    name.pop_back();
  }
  return name.empty() ? std::string(fallback) : name;
}

std::filesystem::path FileInFolder(const std::filesystem::path& folder, std::string_view text,
                                   std::string_view extension) {
  namespace fs = std::filesystem;
  const std::string name = SafeFileName(text) + std::string(extension);
  const fs::path file = folder / fs::u8path(name);
  std::error_code ec;
  // Both paths are made canonical, so ".." or links in the folder compare as the real folder. The
  // file must sit directly in it and keep exactly the intended name.
  const fs::path base = fs::weakly_canonical(folder, ec);
  const fs::path parent = fs::weakly_canonical(file, ec).parent_path();
  if (ec || base != parent || file.filename() != fs::u8path(name)) {
    throw EUnsafeFileName(fmt::format("Nazwa pliku „{}” wychodzi poza wybrany folder.", name));
  }
  // symlink_status does not follow the link. A file that does not exist yet is not a link and
  // passes.
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    throw EUnsafeFileName(
        fmt::format("Plik „{}” jest dowiązaniem symbolicznym; nie zostanie nadpisany.", name));
  }
  return file;
}

}  // namespace kestra::ecopy
