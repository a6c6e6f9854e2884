// Copyright (c) 2026 Kestra workbench developers.
// Private-profile documents: parsing, key access and the atomic save.
#include "documents/ini_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>

namespace kestra::documents {
namespace {

// Unicode code points of the bytes 0x80 … 0xFF. The five bytes the code page
// leaves unassigned (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1 control of
// the same number, as the Windows conversion routines do.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

void AppendUtf8(std::string& out, char32_t c) {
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

// Decodes one UTF-8 sequence at `pos`; returns its length, 0 when invalid.
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len = 0;
  char32_t c = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (pos + len > s.size())
    return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80)
      return 0;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  out = c;
  return len;
}

int EncodeWindows1250(char32_t c) {
  if (c < 0x80)
    return static_cast<int>(c);
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == c)
      return static_cast<int>(0x80 + i);
  }
  return -1;
}

// Lower case of a Windows-1250 byte (ASCII and the letters of the upper half).
unsigned char LowerWindows1250(unsigned char b) {
  if (b >= 'A' && b <= 'Z')
    return b + 0x20;
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
    return b + 0x20;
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

std::string_view Trim(std::string_view s) {
  const char* blanks = " \t";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos)
    return {};
  const auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

std::optional<long long> ParseInteger(std::string_view text) {
  text = Trim(text);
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
    char32_t c = 0;
    const std::size_t len = DecodeUtf8(raw, pos, c);
    if (len == 0) {
      out += Windows1250ToUtf8(raw.substr(pos, 1));
      ++pos;
    } else {
      out.append(raw.substr(pos, len));
      pos += len;
    }
  }
  return out;
}

std::atomic<bool> g_failNextRename{false};

}  // namespace

std::string Windows1250ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      AppendUtf8(out, kUpperHalf[b - 0x80]);
    }
  }
  return out;
}

std::string Utf8ToWindows1250(std::string_view utf8, std::size_t* replaced) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t c = 0;
    std::size_t len = DecodeUtf8(utf8, pos, c);
    int byte = -1;
    if (len == 0) {
      len = 1;
    } else {
      byte = EncodeWindows1250(c);
    }
    if (byte < 0) {
      out += '?';
      if (replaced)
        ++*replaced;
    } else {
      out += static_cast<char>(byte);
    }
    pos += len;
  }
  return out;
}

std::string FoldNameCase(std::string_view utf8) {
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
  const std::size_t want = maxBytes + 1;
  std::string bytes;
  bytes.resize(std::min<std::size_t>(want, static_cast<std::size_t>(st.st_size) + 1));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
    if (got == bytes.size() && bytes.size() < want) {
      // The file grew since fstat; read on up to the limit.
      bytes.resize(std::min(want, bytes.size() * 2));
    }
  }
  ::close(fd);
  bytes.resize(got);
  if (bytes.size() > maxBytes) {
    bytes.resize(maxBytes);
    if (truncated)
      *truncated = true;
  }
  return bytes;
}

bool TIniDocument::LoadFromFile(const std::filesystem::path& path) {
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
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    utf8 = true;
    bytes.remove_prefix(3);
  }
  std::size_t pos = 0;
  std::size_t lines = 0;
  while (pos < bytes.size()) {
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
      pos += (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') ? 2 : 1;
    }
    if (raw.size() > kMaxLineBytes)
      raw = raw.substr(0, kMaxLineBytes);

    std::string text = DecodeLine(raw, utf8);
    const std::string_view trimmed = Trim(text);
    if (!trimmed.empty() && trimmed.front() == '[') {
      const auto close = trimmed.find(']');
      if (close != std::string_view::npos) {
        Section section;
        section.name = std::string(Trim(trimmed.substr(1, close - 1)));
        section.folded = FoldNameCase(section.name);
        section.header = text;
        sectionIndex_.try_emplace(section.folded, sections_.size());
        sections_.push_back(std::move(section));
        continue;
      }
    }
    Line line;
    const auto eq = text.find('=');
    if (eq != std::string::npos) {
      line.entry = true;
      line.key = std::string(Trim(std::string_view(text).substr(0, eq)));
      line.folded = FoldNameCase(line.key);
      line.value = text.substr(eq + 1);
    }
    line.text = std::move(text);
    if (sections_.empty()) {
      preamble_.push_back(std::move(line.text));
    } else {
      Section& section = sections_.back();
      if (line.entry) {
        section.keys.try_emplace(line.folded, section.lines.size());
        section.entryEnd = section.lines.size() + 1;
      }
      section.lines.push_back(std::move(line));
    }
  }
}

// ---------------------------------------------------------------------------
// Lookup

void TIniDocument::Section::Reindex() {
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
  const auto number = ParseInteger(*value);
  if (!number)
    return defaultValue;
  return *number != 0;
}

// ---------------------------------------------------------------------------
// Writing

std::string TIniDocument::Sanitize(std::string_view text) {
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
    s = &sections_.back();
  }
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
  const std::string message = "Nie można zapisać pliku " + path.string() + ".";
  std::error_code ec;
  std::filesystem::path target = path;
  // A link to a document is kept a link: the document it points to is replaced.
  if (std::filesystem::is_symlink(target, ec)) {
    const auto resolved = std::filesystem::canonical(target, ec);
    if (!ec)
      target = resolved;
  }
  if (target.filename().empty())
    throw EDocumentFileError(message);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty())
    folder = ".";

  // The temporary name carries the target's name for whoever finds it after a
  // crash, shortened so that a long target name still leaves room for it.
  std::string stem = target.filename().string().substr(0, 64);
  std::string temp = (folder / ("." + stem + ".tmp-XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0)
    throw EDocumentFileError(message);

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
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0)
    fail(fd);

  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      fail(fd);
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0)
    fail(fd);
  if (::close(fd) != 0)
    fail(-1);
  if (g_failNextRename.exchange(false))
    fail(-1);
  if (::rename(temp.c_str(), target.c_str()) != 0)
    fail(-1);
  // The rename itself reaches the disk with the folder's entry.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace kestra::documents
