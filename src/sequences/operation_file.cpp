// Copyright (c) 2026 Kestra workbench developers.
// The operation file ("opr"): recorded operations as length-prefixed strings.
#include "sequences/operation_file.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <optional>

#include "documents/ini_document.h"
#include "protocol/code_page.h"
#include "protocol/notation.h"
#include "protocol/text.h"

namespace kestra::sequences {

namespace {

using protocol::NotationTable;

// Each stored string is a key line like these ending in CR LF; ValueOf searches for the same key
// text, spaces included.
constexpr std::string_view kNameKey = "SequenceName = ";
constexpr std::string_view kIntervalKey = "Interval = ";
constexpr std::string_view kSequenceKey = "Sequence = ";
constexpr std::string_view kPageKey = "PageNumber = ";

// Four bytes, least significant first: 300 is written as 2C 01 00 00, and negative values keep
// their two's complement bits.
void PutInt(std::string& out, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((u >> shift) & 0xFF));
  }
}

// A length prefix from PutInt, then the raw bytes with no terminator.
void PutString(std::string& out, std::string_view text) {
  PutInt(out, static_cast<std::int32_t>(text.size()));
  out.append(text);
}

// A reader that never trusts a stored length beyond the bytes it has.
class TReader {
 public:
  explicit TReader(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return pos_ == bytes_.size(); }
  std::optional<std::int32_t> Int() {
    // pos_ never passes bytes_.size(), so this subtraction cannot wrap.
    if (bytes_.size() - pos_ < 4) {
      return std::nullopt;
    }
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) {
      u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
    }
    pos_ += 4;
    return static_cast<std::int32_t>(u);
  }
  std::optional<std::string_view> String() {
    const auto length = Int();
    // A negative length, or one longer than the bytes left, gives nullopt; the four length bytes
    // stay consumed, but the callers stop at the first failure.
    if (!length || *length < 0 || static_cast<std::size_t>(*length) > bytes_.size() - pos_) {
      return std::nullopt;
    }
    const std::string_view text = bytes_.substr(pos_, static_cast<std::size_t>(*length));
    pos_ += text.size();
    return text;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// The text after `key` (found in any letter case) up to the first CR LF after
// it, or to the end; empty when the key is missing.
std::string_view ValueOf(std::string_view stored, std::string_view key) {
  // The search runs on an upper-cased copy and its offset is applied to the original, which relies
  // on the ASCII case change keeping the length.
  const std::string upper = protocol::AsciiUpper(std::string(stored));
  const std::size_t at = upper.find(protocol::AsciiUpper(std::string(key)));
  if (at == std::string::npos) {
    return {};
  }
  const std::string_view rest = stored.substr(at + key.size());
  // With no CR LF, find gives npos and substr keeps everything to the end.
  return rest.substr(0, rest.find("\r\n"));
}

// Accepts surrounding blanks and one leading '+', which from_chars alone would reject: " +12 "
// gives 12, while "", "7x" and values beyond int32 give nullopt.
std::optional<std::int32_t> ParseInt(std::string_view text) {
  text = protocol::TrimBlanks(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::string Line(std::string_view key, std::string_view value) {
  return fmt::format("{}{}\r\n", key, value);
}

}  // namespace

// Per sequence: four key lines for name, interval, sequence in short notation and page number,
// then a control count and three strings per control, with text converted from UTF-8 to
// Windows-1250.
std::string OperationsToBytes(const TSequences& operations) {
  std::string out;
  for (const TSequence& s : operations) {
    PutString(out, Line(kNameKey, protocol::Utf8ToWindows1250(s.SequenceName)));
    PutString(out, Line(kIntervalKey, std::to_string(s.Interval)));
    PutString(out, Line(kSequenceKey, protocol::ToNotation(s.Sequence, NotationTable::Short)));
    PutString(out, Line(kPageKey, std::to_string(s.PageNumber)));
    PutInt(out, static_cast<std::int32_t>(s.Controls.size()));
    for (const TSequenceControl& c : s.Controls) {
      PutString(out, protocol::Utf8ToWindows1250(c.Name));
      PutString(out, protocol::Utf8ToWindows1250(c.Snapshot));
      PutString(out, protocol::Utf8ToWindows1250(c.Values));
    }
  }
  return out;
}

TOperationsRead OperationsFromBytes(std::string_view bytes) {
  TOperationsRead read;
  TReader in(bytes);
  // Each field is read only if the one before it succeeded, so the first missing or truncated
  // field ends the read; sequences already pushed are kept and complete is not set.
  while (!in.AtEnd()) {
    TSequence s;
    const auto name = in.String();
    const auto interval = name ? in.String() : std::nullopt;
    const auto sequence = interval ? in.String() : std::nullopt;
    const auto page = sequence ? in.String() : std::nullopt;
    const auto count = page ? in.Int() : std::nullopt;
    if (!count || *count < 0) {
      return read;
    }
    // Only the page number must parse; a bad interval falls back to 0 below, and missing keys give
    // an empty name or sequence.
    const auto pageNumber = ParseInt(ValueOf(*page, kPageKey));
    if (!pageNumber) {
      return read;
    }
    s.SequenceName = protocol::Windows1250ToUtf8(ValueOf(*name, kNameKey));
    s.Interval = ParseInt(ValueOf(*interval, kIntervalKey)).value_or(0);
    s.Sequence =
        protocol::FromNotation(ByteString(ValueOf(*sequence, kSequenceKey)), NotationTable::Short);
    s.PageNumber = *pageNumber;
    // Each entry takes at least twelve bytes, so a forged count runs out of
    // file long before it could make the loop long.
    for (std::int32_t i = 0; i < *count; ++i) {
      const auto controlName = in.String();
      const auto snapshot = controlName ? in.String() : std::nullopt;
      const auto values = snapshot ? in.String() : std::nullopt;
      if (!values) {
        return read;
      }
      s.Controls.push_back({protocol::Windows1250ToUtf8(*controlName),
                            protocol::Windows1250ToUtf8(*snapshot),
                            protocol::Windows1250ToUtf8(*values)});
    }
    // A sequence is added only after all its controls are read, so a cut inside the list drops
    // that whole sequence.
    read.operations.push_back(std::move(s));
  }
  // Reached only when the bytes end exactly at a sequence boundary; empty input gives complete
  // with no operations.
  read.complete = true;
  return read;
}

TOperationsRead ReadOperationFile(const std::filesystem::path& path) {
  bool truncated = false;
  const auto bytes = documents::ReadDocumentBytes(path, kMaxOperationFileBytes, &truncated);
  // A file over kMaxOperationFileBytes is rejected whole rather than parsed from a prefix.
  if (!bytes || truncated) {
    return {};
  }
  return OperationsFromBytes(*bytes);
}

void WriteOperationFile(const std::filesystem::path& path, const TSequences& operations) {
  try {
    documents::SaveBytesAtomically(path, OperationsToBytes(operations));
  } catch (const protocol::EKestraError&) {
    throw ESequenceFileError(kWriteOperationsFailed);
  }
}

}  // namespace kestra::sequences
