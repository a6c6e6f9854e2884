// Copyright (c) 2026 Kestra workbench developers.
// Private-profile documents: parsing, key access and the atomic save.
#include "documents/ini_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>

namespace kestra::documents {
namespace {

// Lower case of a Windows-1250 byte (ASCII and the letters of the upper half).
unsigned char LowerWindows1250(unsigned char b) {
  // ASCII capitals lower by adding 0x20, e.g. 'A' (0x41) becomes 'a' (0x61).
  if (b >= 'A' && b <= 'Z')
    return b + 0x20;
  // Within this upper-half block every byte but the one excluded lowers by the same 0x20 shift as
  // ASCII, so one comparison covers the whole block.
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
    return b + 0x20;
  // The remaining upper-half capitals have no common offset to their lower-case forms, so each is
  // mapped on its own; every other byte, lower case included, comes back unchanged.
  switch (b) {
    case 0x8A:
      return 0x9A;
    case 0x8C:
      return 0x9C;
    case 0x8D:
      return 0x9D;
    case 0x8E:
      return 0x9E;
    case 0x8F:
      return 0x9F;
    case 0xA3:
      return 0xB3;
    case 0xA5:
      return 0xB9;
    case 0xAA:
      return 0xBA;
    case 0xAF:
      return 0xBF;
    case 0xBC:
      return 0xBE;
    default:
      return b;
  }
}

// Only spaces and tabs count as blanks: " \tab " gives "ab", and a string of nothing but blanks
// gives an empty view rather than a failure.
std::string_view Trim(std::string_view s) {
  const char* blanks = " \t";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos)
    return {};
  const auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

// Examples: " -5 " gives -5, "+7" gives 7, "12x" and "" give nothing; a value beyond long long
// makes from_chars report an error, which also gives nothing.
std::optional<long long> ParseInteger(std::string_view text) {
  text = Trim(text);
  // from_chars does not accept a leading '+', so it is dropped here; a lone "+" then fails as
  // empty.
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  if (text.empty())
    return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// Decodes one line of the file: UTF-8 when the file carried a byte-order mark
// (a byte that is not valid UTF-8 is then read as Windows-1250), else 1250.
std::string DecodeLine(std::string_view raw, bool utf8) {
  if (!utf8)
    return Windows1250ToUtf8(raw);
  std::string out;
  out.reserve(raw.size());
  for (std::size_t pos = 0; pos < raw.size();) {
    const protocol::TUtf8Char c = protocol::DecodeUtf8(raw, pos);
    // An invalid byte is converted alone and the scan goes on at the next byte, so one stray
    // code-page byte in a UTF-8 file does not spoil the rest of the line.
    if (!c.valid) {
      out += Windows1250ToUtf8(raw.substr(pos, 1));
      ++pos;
    } else {
      out.append(raw.substr(pos, c.length));
      pos += c.length;
    }
  }
  return out;
}

// One flag for the whole process, shared by every document; the next SaveBytesAtomically reads and
// clears it.
std::atomic<bool> g_failNextRename{false};

}  // namespace

std::string FoldNameCase(std::string_view utf8) {
  // Converting to Windows-1250 first makes each Polish letter a single byte that LowerWindows1250
  // can fold; the result is code-page bytes used only as a map key.
  std::string bytes = Utf8ToWindows1250(utf8);
  for (char& ch : bytes)
    ch = static_cast<char>(LowerWindows1250(static_cast<unsigned char>(ch)));
  return bytes;
}

// ---------------------------------------------------------------------------
// Loading

std::optional<std::string> ReadDocumentBytes(const std::filesystem::path& path,
                                             std::size_t maxBytes, bool* truncated) {
  if (truncated)
    *truncated = false;
  // Non-blocking open and a regular-file check: a FIFO or device named as a
  // document must not hang the window.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // One byte past the limit is requested, so a file longer than maxBytes can be told apart from
  // one exactly that long.
  const std::size_t want = maxBytes + 1;
  std::string bytes;
  // One byte more than the stat size lets the next read return 0 and end the loop: a 100-byte file
  // gets a 101-byte buffer, reads 100, then 0.
  bytes.resize(std::min<std::size_t>(want, static_cast<std::size_t>(st.st_size) + 1));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
    // A full buffer still below the limit means the file grew; doubling, capped at want, lets the
    // loop keep reading.
    if (got == bytes.size() && bytes.size() < want) {
      // The file grew since fstat; read on up to the limit.
      bytes.resize(std::min(want, bytes.size() * 2));
    }
  }
  ::close(fd);
  bytes.resize(got);
  // Reaching the extra byte is the only way size can exceed maxBytes, so this is where a longer
  // file is detected.
  if (bytes.size() > maxBytes) {
    bytes.resize(maxBytes);
    if (truncated)
      *truncated = true;
  }
  return bytes;
}

bool TIniDocument::LoadFromFile(const std::filesystem::path& path) {
  // State is reset before the file is opened, so a failed load leaves the empty document whose
  // reads all give defaults.
  preamble_.clear();
  sections_.clear();
  sectionIndex_.clear();
  truncated_ = false;
  replaced_ = 0;
  bool truncated = false;
  const auto bytes = ReadDocumentBytes(path, kMaxFileBytes, &truncated);
  if (!bytes)
    return false;
  LoadFromBytes(*bytes);
  // LoadFromBytes only sees bytes already cut to the limit and may itself set truncated_ for too
  // many lines, so the two are combined rather than one overwriting the other.
  truncated_ = truncated_ || truncated;
  return true;
}

void TIniDocument::LoadFromBytes(std::string_view bytes) {
  preamble_.clear();
  sections_.clear();
  sectionIndex_.clear();
  replaced_ = 0;
  truncated_ = bytes.size() > kMaxFileBytes;
  if (truncated_)
    bytes = bytes.substr(0, kMaxFileBytes);
  bool utf8 = false;
  // The mark is dropped so it does not become part of the first line; saving never writes it back.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    utf8 = true;
    bytes.remove_prefix(3);
  }
  std::size_t pos = 0;
  std::size_t lines = 0;
  while (pos < bytes.size()) {
    // Counting before each line means that at most kMaxLines lines are kept and the flag is set
    // only when more follow.
    if (++lines > kMaxLines) {
      truncated_ = true;
      break;
    }
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos)
      end = bytes.size();
    std::string_view raw = bytes.substr(pos, end - pos);
    pos = end;
    if (pos < bytes.size()) {
      // CRLF is one break, a lone CR or LF is one each: "a\r\n\r\nb" gives "a", "", "b"; a final
      // break adds no empty line because the loop stops at the end.
      pos += (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? 2 : 1;
    }
    // The cut is made on raw bytes before decoding, so the limit bounds the work done per line.
    if (raw.size() > kMaxLineBytes)
      raw = raw.substr(0, kMaxLineBytes);

    std::string text = DecodeLine(raw, utf8);
    const std::string_view trimmed = Trim(text);
    // A '[' with no ']' is not a header; it falls through as an ordinary line, and as an entry if
    // it holds "=".
    if (!trimmed.empty() && trimmed.front() == '[') {
      const auto close = trimmed.find(']');
      if (close != std::string_view::npos) {
        Section section;
        section.name = std::string(Trim(trimmed.substr(1, close - 1)));
        section.folded = FoldNameCase(section.name);
        // The header keeps the full line as read, so saving writes it back byte for byte.
        section.header = text;
        // try_emplace keeps the index of the first section of a name, which is what makes the
        // first of duplicates win.
        sectionIndex_.try_emplace(section.folded, sections_.size());
        sections_.push_back(std::move(section));
        continue;
      }
    }
    Line line;
    const auto eq = text.find('=');
    // The key is the trimmed text before the first '=', the value everything after it untouched:
    // "a = b " gives key "a" and value " b ".
    if (eq != std::string::npos) {
      line.entry = true;
      line.key = std::string(Trim(std::string_view(text).substr(0, eq)));
      line.folded = FoldNameCase(line.key);
      line.value = text.substr(eq + 1);
    }
    line.text = std::move(text);
    // Lines before any section are kept only as text, so an entry there is written back but never
    // found by a lookup.
    if (sections_.empty()) {
      preamble_.push_back(std::move(line.text));
    } else {
      Section& section = sections_.back();
      if (line.entry) {
        // The first entry of a key keeps its index; later duplicates stay in the lines but are
        // never found.
        section.keys.try_emplace(line.folded, section.lines.size());
        // One past the last entry, so blank lines or comments after the entries stay behind any
        // key added later.
        section.entryEnd = section.lines.size() + 1;
      }
      section.lines.push_back(std::move(line));
    }
  }
}

// ---------------------------------------------------------------------------
// Lookup

void TIniDocument::Section::Reindex() {
  // Needed after a line is removed: later indices shift, and a duplicate of the removed key
  // becomes the first one.
  keys.clear();
  entryEnd = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].entry)
      continue;
    keys.try_emplace(lines[i].folded, i);
    entryEnd = i + 1;
  }
}

const TIniDocument::Section* TIniDocument::FindSection(std::string_view name) const {
  // The name gets the same trim and fold as at load, so "database" finds "[ DATABASE ]".
  const auto it = sectionIndex_.find(FoldNameCase(Trim(name)));
  return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

TIniDocument::Section* TIniDocument::FindSection(std::string_view name) {
  return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

const TIniDocument::Line* TIniDocument::FindLine(const Section& section, std::string_view key) {
  const auto it = section.keys.find(FoldNameCase(Trim(key)));
  return it == section.keys.end() ? nullptr : &section.lines[it->second];
}

TIniDocument::Line* TIniDocument::FindLine(Section& section, std::string_view key) {
  return const_cast<Line*>(FindLine(std::as_const(section), key));
}

bool TIniDocument::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

bool TIniDocument::KeyExists(std::string_view section, std::string_view key) const {
  return Find(section, key).has_value();
}

std::vector<std::string> TIniDocument::Sections() const {
  // Duplicates are found by comparing folded names, and the spelling of the first occurrence is
  // the one returned.
  std::vector<std::string> names;
  std::vector<std::string> folded;
  for (const Section& s : sections_) {
    bool seen = false;
    for (const auto& g : folded)
      seen = seen || g == s.folded;
    if (seen)
      continue;
    folded.push_back(s.folded);
    names.push_back(s.name);
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> TIniDocument::SectionValues(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> values;
  // Only the first section of the name is listed, though every entry line in it is, duplicate keys
  // included.
  if (const Section* s = FindSection(section)) {
    for (const Line& line : s->lines) {
      if (line.entry)
        values.emplace_back(line.key, line.value);
    }
  }
  return values;
}

std::optional<std::string> TIniDocument::Find(std::string_view section,
                                              std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s)
    return std::nullopt;
  const Line* line = FindLine(*s, key);
  if (!line)
    return std::nullopt;
  return line->value;
}

std::string TIniDocument::ReadString(std::string_view section, std::string_view key,
                                     std::string_view defaultValue) const {
  auto value = Find(section, key);
  return value ? std::move(*value) : std::string(defaultValue);
}

std::optional<int> TIniDocument::FindInteger(std::string_view section, std::string_view key) const {
  const auto value = Find(section, key);
  if (!value)
    return std::nullopt;
  const auto number = ParseInteger(*value);
  // A number that fits long long but not int, such as 3000000000, reads as absent rather than
  // being cut.
  if (!number || *number < INT_MIN || *number > INT_MAX)
    return std::nullopt;
  return static_cast<int>(*number);
}

int TIniDocument::ReadInteger(std::string_view section, std::string_view key,
                              int defaultValue) const {
  return FindInteger(section, key).value_or(defaultValue);
}

bool TIniDocument::ReadBool(std::string_view section, std::string_view key,
                            bool defaultValue) const {
  const auto value = Find(section, key);
  if (!value)
    return defaultValue;
  // Any non-zero number is true, e.g. "2" or "-1"; a value such as "yes" gives the default.
  const auto number = ParseInteger(*value);
  if (!number)
    return defaultValue;
  return *number != 0;
}

// ---------------------------------------------------------------------------
// Writing

std::string TIniDocument::Sanitize(std::string_view text) {
  // Line-break and NUL bytes become blanks so that a value can never start a new line or section
  // when saved.
  std::string clean(text);
  for (char& ch : clean) {
    if (ch == '\r' || ch == '\n' || ch == '\0')
      ch = ' ';
  }
  // Through the code page and back, so that what the document holds is what
  // the file will hold.
  return Windows1250ToUtf8(Utf8ToWindows1250(clean, &replaced_));
}

void TIniDocument::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  // Section and key names are trimmed as at load; the value is not, so blanks written into a cell
  // read back the same.
  const std::string cleanSection = std::string(Trim(Sanitize(section)));
  const std::string cleanKey = std::string(Trim(Sanitize(key)));
  const std::string cleanValue = Sanitize(value);
  Section* s = FindSection(cleanSection);
  if (!s) {
    Section fresh;
    fresh.name = cleanSection;
    fresh.folded = FoldNameCase(cleanSection);
    fresh.header = "[" + cleanSection + "]";
    sectionIndex_.try_emplace(fresh.folded, sections_.size());
    sections_.push_back(std::move(fresh));
    // push_back may move the sections, so the pointer is taken again from the new last element.
    s = &sections_.back();
  }
  // An existing key keeps the spelling it had in the file: with "Items=5" stored, writing "items"
  // gives "Items=7". Only the first of duplicates changes.
  if (Line* line = FindLine(*s, cleanKey)) {
    line->value = cleanValue;
    line->text = line->key + "=" + cleanValue;
    return;
  }
  Line line;
  line.entry = true;
  line.key = cleanKey;
  line.folded = FoldNameCase(cleanKey);
  line.value = cleanValue;
  line.text = cleanKey + "=" + cleanValue;
  // After the section's last entry, so that blank lines or comments that end
  // the section stay between it and the next one.
  const std::size_t at = s->entryEnd;
  // Inserting at entryEnd moves only non-entry lines that follow it, so the stored indices of
  // existing keys stay valid without a Reindex.
  s->keys.try_emplace(line.folded, at);
  s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  ++s->entryEnd;
}

void TIniDocument::WriteInteger(std::string_view section, std::string_view key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void TIniDocument::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniDocument::EraseSection(std::string_view section) {
  // Every section of that name goes, so that a duplicate cannot take the
  // erased one's place.
  const std::string folded = FoldNameCase(Trim(section));
  std::erase_if(sections_, [&](const Section& s) { return s.folded == folded; });
  // Erasing shifts the positions of later sections, so the whole index is rebuilt from what
  // remains.
  sectionIndex_.clear();
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    sectionIndex_.try_emplace(sections_[i].folded, i);
  }
}

void TIniDocument::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (!s)
    return;
  const std::string folded = FoldNameCase(Trim(key));
  // Only the first matching line is removed; a duplicate behind it then becomes the one lookups
  // find.
  for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
    if (it->entry && it->folded == folded) {
      s->lines.erase(it);
      s->Reindex();
      return;
    }
  }
}

std::string TIniDocument::ToBytes() const {
  std::string text;
  // Every line gets CRLF, the last one included.
  auto put = [&text](const std::string& line) {
    text += line;
    text += "\r\n";
  };
  for (const auto& line : preamble_)
    put(line);
  for (const Section& s : sections_) {
    put(s.header);
    for (const Line& line : s.lines)
      put(line.text);
  }
  // Values were already passed through the code page by Sanitize, so this conversion holds what
  // the document shows.
  return Utf8ToWindows1250(text);
}

// ---------------------------------------------------------------------------
// Saving

void TIniDocument::FailNextRenameForTesting(bool fail) {
  g_failNextRename = fail;
}

void TIniDocument::SaveToFile(const std::filesystem::path& path) const {
  SaveBytesAtomically(path, ToBytes());
}

void SaveBytesAtomically(const std::filesystem::path& path, std::string_view bytes) {
  // The message is built first so that every failure below raises the same text.
  const std::string message = "Nie można zapisać pliku " + path.string() + ".";
  std::error_code ec;
  std::filesystem::path target = path;
  // A link to a document is kept a link: the document it points to is replaced.
  if (std::filesystem::is_symlink(target, ec)) {
    const auto resolved = std::filesystem::canonical(target, ec);
    if (!ec)
      target = resolved;
  }
  // A path ending in a separator has no file name; it fails here, before any temporary file
  // exists.
  if (target.filename().empty())
    throw EDocumentFileError(message);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty())
    folder = ".";

  // The temporary name carries the target's name for whoever finds it after a
  // crash, shortened so that a long target name still leaves room for it.
  std::string stem = target.filename().string().substr(0, 64);
  // For "kasa.pgr" the pattern is ".kasa.pgr.tmp-XXXXXX" in the same folder, which keeps the
  // rename within one file system; mkstemp replaces the X's.
  std::string temp = (folder / ("." + stem + ".tmp-XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0)
    throw EDocumentFileError(message);

  // Closes the descriptor when one is still open, removes the temporary file and always throws, so
  // no step after a failure runs.
  auto fail = [&](int descriptor) {
    if (descriptor >= 0)
      ::close(descriptor);
    ::unlink(temp.c_str());
    throw EDocumentFileError(message);
  };

  // The new file gets the old one's permissions, or the usual ones for a new file.
  struct stat old {};
  mode_t mode = 0;
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    // umask can only be read by setting it, so it is set and restored at once; with mask 022 the
    // new file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0)
    fail(fd);

  std::size_t written = 0;
  // write may take fewer bytes than asked or be interrupted, so the loop resumes at the first
  // unwritten byte.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      fail(fd);
    written += static_cast<std::size_t>(n);
  }
  // Flushing before the rename makes sure the target name never points at a file whose data has
  // not reached the disk.
  if (::fsync(fd) != 0)
    fail(fd);
  // The descriptor is already closed whether or not close succeeds, so fail is given -1 and only
  // unlinks.
  if (::close(fd) != 0)
    fail(-1);
  // exchange both tests and clears the flag, so a single request fails a single save.
  if (g_failNextRename.exchange(false))
    fail(-1);
  if (::rename(temp.c_str(), target.c_str()) != 0)
    fail(-1);
  // The rename itself reaches the disk with the folder's entry.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Best effort: by this point the file is already in place, so a folder that cannot be opened or
  // flushed raises nothing.
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace kestra::documents
