// Copyright (c) 2026 Kestra workbench developers.
// Hex, digit grouping, byte arrays and the answer field tokenizer.
#include "protocol/text.h"

#include <charconv>

#include "protocol/errors.h"

namespace kestra::protocol {

// This accepts both cases, unlike HexDigitValue; HexToBytes and HexToInt64 reject a character when
// it returns -1.
int AnyCaseHexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

namespace {

bool IsAsciiBlank(char c) {
  // Only these six ASCII bytes count, so bytes above 0x7F never match, whatever the signedness of
  // char.
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

char AsciiUpperChar(char c) {
  // Only a-z move up by the ASCII offset; every other byte comes back as it was.
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsAsciiBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsAsciiBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    c = AsciiUpperChar(c);
  }
  return text;
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
  // Strings of different lengths differ at once, and the loop below indexes both strings up to
  // a.size().
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpperChar(a[i]) != AsciiUpperChar(b[i])) {
      return false;
    }
  }
  return true;
}

std::string FormatThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  // One separator per three digits is an upper bound on the spaces added.
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A space goes before digit i when the digits left, counting it, are a multiple of three: for
    // "1234567", i=1 leaves 6 and i=4 leaves 3, giving "1 234 567"; 0 stays "0".
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      out.push_back(' ');
    }
    out.push_back(digits[i]);
  }
  return out;
}

char NibbleToHex(int nibble) {
  if (nibble < 0 || nibble > 15) {
    throw EConvertError("Invalid ByteToHex conversion");
  }
  return "0123456789ABCDEF"[nibble];
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  // The message gives the byte as an unsigned decimal number, so lower-case 'a' reports "#97".
  throw EConvertError("Invalid hex char(#" + std::to_string(static_cast<unsigned char>(c)) + ")");
}

std::string BytesToHex(const ByteString& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out.push_back(NibbleToHex(b >> 4));
    out.push_back(NibbleToHex(b & 0x0F));
  }
  return out;
}

ByteString HexToBytes(const std::string& hex) {
  // Odd lengths are rejected first, so hex[i + 1] always exists in the loop.
  if (hex.size() % 2 != 0) {
    throw EConvertError("Invalid hex string(" + hex + ")");
  }
  ByteString out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = AnyCaseHexDigit(hex[i]);
    const int lo = AnyCaseHexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) {
      throw EConvertError("Invalid hex string(" + hex + ")");
    }
    // The first digit of a pair is the high nibble: "aF" gives byte 0xAF.
    out.push_back(static_cast<char>((hi << 4) | lo));
  }
  return out;
}

std::int64_t HexToInt64(const std::string& hex) {
  std::string_view digits = hex;
  // Only one leading minus sign is taken; "-" alone leaves no digits and throws below.
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) {
    digits.remove_prefix(1);
  }
  // More than 16 digits cannot be a 64-bit value.
  if (digits.empty() || digits.size() > 16) {
    throw EConvertError("Invalid hex string (" + hex + ")");
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    const int v = AnyCaseHexDigit(c);
    if (v < 0) {
      throw EConvertError("Invalid hex string (" + hex + ")");
    }
    // Sixteen digits fill all 64 bits, so "FFFFFFFFFFFFFFFF" becomes -1 after the signed cast, and
    // "-10" gives -16.
    value = (value << 4) | static_cast<std::uint64_t>(v);
  }
  const auto signedValue = static_cast<std::int64_t>(value);
  return negative ? -signedValue : signedValue;
}

TBytes StringToBytes(const ByteString& text) {
  return TBytes(text.begin(), text.end());
}

ByteString BytesToString(const TBytes& bytes, std::size_t start, long count, bool trimLeft,
                         bool trimRight) {
  // A start at or past the end gives an empty result, whatever count is.
  if (start >= bytes.size()) {
    return {};
  }
  std::size_t end = bytes.size();
  // A negative count, or one reaching past the end, takes every byte from start onward.
  if (count >= 0 && start + static_cast<std::size_t>(count) < end) {
    end = start + static_cast<std::size_t>(count);
  }
  ByteString out(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                 bytes.begin() + static_cast<std::ptrdiff_t>(end));
  if (trimLeft) {
    // Only blanks (0x20) are trimmed, not tabs; an all-blank text has no non-blank byte, so find
    // gives npos and the erase clears it.
    out.erase(0, out.find_first_not_of(' '));
  }
  if (trimRight) {
    const std::size_t last = out.find_last_not_of(' ');
    out.erase(last == ByteString::npos ? 0 : last + 1);
  }
  return out;
}

ByteString TextUpToNul(const ByteString& text) {
  // With no NUL, find gives npos and the whole text is kept.
  return text.substr(0, text.find('\0'));
}

ByteString FieldTokenizer::Take(const ByteString& delimiter) {
  // Once the text is used up, each call gives "", so "a;" yields "a" and then "", the same as an
  // empty field.
  if (pos_ >= text_.size()) {
    return {};
  }
  // An empty delimiter matches nothing, so the call takes all that is left.
  const std::size_t found = delimiter.empty() ? ByteString::npos : text_.find(delimiter, pos_);
  if (found == ByteString::npos) {
    ByteString all = text_.substr(pos_);
    pos_ = text_.size();
    return all;
  }
  ByteString field = text_.substr(pos_, found - pos_);
  // The position skips the whole delimiter, so multi-byte separators are not left at the start of
  // the next field.
  pos_ = found + delimiter.size();
  return field;
}

ByteString FieldTokenizer::Take(char delimiter) {
  if (pos_ >= text_.size()) {
    return {};
  }
  const std::size_t found = text_.find(delimiter, pos_);
  const std::size_t end = found == ByteString::npos ? text_.size() : found;
  ByteString field = text_.substr(pos_, end - pos_);
  // For "12;34" and ';', the first call gives "12" and moves to 3; the second gives "34" and ends
  // at 5.
  pos_ = found == ByteString::npos ? text_.size() : found + 1;
  return field;
}

// The rules match ParseDecimal in status.cpp but the range is long long; an empty field or a
// used-up text gives nothing, and the field is taken in every case.
std::optional<long long> FieldTokenizer::TakeInt(char delimiter) {
  const ByteString field = Take(delimiter);
  long long value = 0;
  const char* first = field.data();
  const char* last = field.data() + field.size();
  if (first != last && *first == '+') {
    ++first;
  }
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last || first == last) {
    return std::nullopt;
  }
  return value;
}

}  // namespace kestra::protocol
