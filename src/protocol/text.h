// Copyright (c) 2026 Kestra workbench developers.
// Small helpers on byte strings: hex, digit grouping, byte arrays, field splitting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/bytes.h"

namespace kestra::protocol {

using TBytes = std::vector<std::uint8_t>;

// `text` without leading and trailing ASCII white space (blank, tab, CR, LF,
// VT, FF). Bytes above 0x7F are never white space: they are code-page letters.
std::string_view TrimBlanks(std::string_view text);
// `text` with a-z upper-cased; other bytes, code-page letters included, stay.
std::string AsciiUpper(std::string text);
// Equal when upper-cased as AsciiUpper does: port names, INI keys, mnemonics.
bool SameTextNoCase(std::string_view a, std::string_view b);

// 1234567 -> "1 234 567".
std::string FormatThousands(std::uint64_t value);

// Two upper-case hex digits per byte.
std::string BytesToHex(const ByteString& bytes);
// Two digits per byte, any case; EConvertError "Invalid hex string(...)" otherwise.
ByteString HexToBytes(const std::string& hex);
// Optional leading "-"; EConvertError "Invalid hex string (...)" otherwise.
std::int64_t HexToInt64(const std::string& hex);
// The value of a hex digit of either case, or -1 for any other character.
int AnyCaseHexDigit(char c);
// One upper-case digit "0"-"9", "A"-"F"; EConvertError "Invalid hex char(#n)" otherwise.
int HexDigitValue(char c);
// A nibble 0..15 as its digit; EConvertError "Invalid ByteToHex conversion" otherwise.
char NibbleToHex(int nibble);

TBytes StringToBytes(const ByteString& text);
// `count` < 0 means to the end; the trim switches remove leading/trailing blanks.
ByteString BytesToString(const TBytes& bytes, std::size_t start = 0, long count = -1,
                         bool trimLeft = false, bool trimRight = false);
// The text cut at its first NUL byte.
ByteString TextUpToNul(const ByteString& text);

// Splits an answer body into fields, one tokenizer per parse: Take() returns
// the text before the next delimiter and keeps the rest; without a delimiter
// it returns everything left. Taking from an empty remainder yields "".
class FieldTokenizer {
 public:
  FieldTokenizer() = default;
  explicit FieldTokenizer(ByteString text) : text_(std::move(text)) {}
  // Starts a new parse on `text`, as a call with a text does.
  void Reset(ByteString text) {
    text_ = std::move(text);
    pos_ = 0;
  }
  ByteString Take(const ByteString& delimiter);
  ByteString Take(char delimiter);
  // Take() parsed as a decimal integer; nothing when it is not one.
  std::optional<long long> TakeInt(char delimiter);
  // What is left, not yet taken.
  ByteString Rest() const { return text_.substr(pos_); }
  bool Empty() const { return pos_ >= text_.size(); }

 private:
  // The text stays whole and a position moves along it, so a parse of n
  // fields costs one pass over the text rather than n copies of its rest.
  ByteString text_;
  std::size_t pos_ = 0;
};

}  // namespace kestra::protocol
