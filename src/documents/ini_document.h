// Copyright (c) 2026 Kestra workbench developers.
// Private-profile (INI) text documents in Windows-1250, read and written key by key.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "protocol/code_page.h"
#include "protocol/errors.h"

namespace kestra::documents {

// A document file could not be written (or read when reading must succeed).
KESTRA_DECLARE_ERROR(EDocumentFileError, protocol::EKestraError);

// The byte 0xA8 of Windows-1250 ("¨" in UTF-8) that marks a grid cell as absent.
inline constexpr const char* kMissingCell = "\xC2\xA8";

// The documents' code page conversions are the protocol core's: the five bytes
// Windows-1250 leaves unassigned read as the C1 control of the same number, so
// any file survives a read and a write unchanged; what the code page cannot
// hold is written as a counted "?".
using protocol::Utf8ToWindows1250;
using protocol::Windows1250ToUtf8;

// A private-profile document held in memory: sections in file order, keys in
// file order within them, and every line the document does not understand
// (comments, lines without "=", text before the first section) kept where it
// was. Section and key names compare without regard to ASCII and Polish case.
// The API speaks UTF-8; the file is Windows-1250 (a file starting with a UTF-8
// byte-order mark is read as UTF-8 and written back as Windows-1250).
//
// Reading follows the profile routines: a missing key gives the default, the
// first of duplicate sections or keys wins, key names are trimmed, and values
// are taken exactly as they stand after "=" (no trimming, no quote removal, so
// that a cell written with blanks reads back the same).
//
// Writing overwrites a key in place, appends a new key at the end of its
// section and a new section at the end of the file. Values cannot hold line
// breaks in this layout: CR, LF and NUL in a written value become blanks, and
// characters Windows-1250 cannot hold become "?" (`ReplacedCharacters` says
// how many were replaced since the load).
//
// Files of any content load without an error: bytes are split into lines at
// CR, LF or CRLF; only the first kMaxFileBytes and kMaxLines are read
// (`Truncated` is set), and a line longer than kMaxLineBytes is kept only up
// to that length. Saving a truncated document writes only what was read.
class TIniDocument {
 public:
  static constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;
  static constexpr std::size_t kMaxLineBytes = 64u * 1024u;
  static constexpr std::size_t kMaxLines = 500000u;

  TIniDocument() = default;

  // Replaces the contents with the file's. Returns false (and leaves an empty
  // document) when the file does not exist or cannot be opened; every key then
  // reads as its default.
  bool LoadFromFile(const std::filesystem::path& path);
  // The same from bytes already in memory (the file's raw bytes).
  void LoadFromBytes(std::string_view bytes);
  // Writes the whole document atomically: a temporary file in the same folder,
  // flushed to disk, then renamed over `path`. On any failure the old file is
  // left as it was, the temporary file is removed and EDocumentFileError
  // "Nie można zapisać pliku <name>." is raised.
  void SaveToFile(const std::filesystem::path& path) const;
  // The bytes SaveToFile writes (Windows-1250, CRLF line ends).
  std::string ToBytes() const;

  bool SectionExists(std::string_view section) const;
  bool KeyExists(std::string_view section, std::string_view key) const;
  // Section names in file order (the first of duplicates only).
  std::vector<std::string> Sections() const;
  // The key=value lines of a section in file order, duplicates included.
  std::vector<std::pair<std::string, std::string>> SectionValues(std::string_view section) const;

  // The value, or nothing when the section or key is absent.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // A decimal integer (blanks around it allowed, optional sign); the default
  // when the key is absent or its value is not such a number.
  int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // Nothing when absent or not a number (lets a reader warn about bad values).
  std::optional<int> FindInteger(std::string_view section, std::string_view key) const;
  // True for any non-zero number; the default when absent or not a number.
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, long long value);
  // "1" or "0".
  void WriteBool(std::string_view section, std::string_view key, bool value);
  // Removes the section (its header and every line up to the next section).
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

  bool Truncated() const { return truncated_; }
  std::size_t ReplacedCharacters() const { return replaced_; }

  // Test seam: when set, the next atomic save fails at the rename step as if
  // the system had refused it (after the temporary file is fully written).
  static void FailNextRenameForTesting(bool fail);

 private:
  struct Line {
    bool entry = false;  // a key=value line
    std::string key;     // trimmed, UTF-8
    std::string folded;  // the key case-folded, for lookups
    std::string value;   // UTF-8
    std::string text;    // the whole line (UTF-8) for lines that are not entries
  };
  struct Section {
    std::string name;    // UTF-8, trimmed
    std::string folded;  // the name case-folded, for lookups
    std::string header;  // the header line as read ("[name]" for new sections)
    std::vector<Line> lines;
    // Folded key -> index of its first entry line; all entries lie before
    // entryEnd, where new keys go.
    std::unordered_map<std::string, std::size_t> keys;
    std::size_t entryEnd = 0;
    void Reindex();
  };

  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  static const Line* FindLine(const Section& section, std::string_view key);
  static Line* FindLine(Section& section, std::string_view key);
  std::string Sanitize(std::string_view text);

  std::vector<std::string> preamble_;  // lines before the first section
  std::vector<Section> sections_;
  // Folded name -> index of the first section of that name.
  std::unordered_map<std::string, std::size_t> sectionIndex_;
  bool truncated_ = false;
  std::size_t replaced_ = 0;
};

// Writes `bytes` to `path` atomically (temporary file in the same folder,
// flushed to disk, renamed over the target, which keeps its permissions). On
// failure the old file stays, the temporary file is removed and
// EDocumentFileError "Nie można zapisać pliku <path>." is raised.
void SaveBytesAtomically(const std::filesystem::path& path, std::string_view bytes);

// The first `maxBytes` bytes of a regular file (never waits on a FIFO or
// device); nothing when it cannot be opened. `truncated` tells whether the
// file was longer.
std::optional<std::string> ReadDocumentBytes(const std::filesystem::path& path,
                                             std::size_t maxBytes, bool* truncated = nullptr);

// Case folding used for section and key names (ASCII and the Polish letters).
std::string FoldNameCase(std::string_view utf8);

}  // namespace kestra::documents
