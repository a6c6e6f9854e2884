// Copyright (c) 2026 Kestra workbench developers.
// Hex helpers, digit grouping, byte arrays and the field tokenizer.
#include <gtest/gtest.h>

#include <functional>

#include "protocol/errors.h"
#include "protocol/text.h"

namespace kestra::protocol {
namespace {

// Digits are grouped in threes from the right with a plain space, and values under 1000 stay
// ungrouped.
TEST(FormatThousands, GroupsOfThree) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1024, "1 024"}, {123456, "123 456"}, {1234567, "1 234 567"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(FormatThousands(value), text) << value;
  }
}

// Output is two uppercase digits per byte; input may mix cases, and an empty string gives no
// bytes.
TEST(Hex, BytesRoundTripAnyCase) {
  EXPECT_EQ(BytesToHex("\x1bP\xff"), "1B50FF");
  EXPECT_EQ(HexToBytes("1b50Ff"), "\x1bP\xff");
  EXPECT_EQ(HexToBytes(""), "");
}

// A leading minus negates the value, and the full positive int64 range is accepted.
TEST(Hex, NumbersWithSign) {
  EXPECT_EQ(HexToInt64("ff"), 255);
  EXPECT_EQ(HexToInt64("-10"), -16);
  EXPECT_EQ(HexToInt64("7FFFFFFFFFFFFFFF"), INT64_MAX);
}

// The expected texts are exact, including whether a space precedes the parenthesis; the bad
// character is given by its decimal code, 103 for 'g'. Odd-length byte strings and nibbles above
// 15 are rejected as well.
TEST(Hex, ExactMessages) {
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {[] { HexToInt64("1G"); }, "Invalid hex string (1G)"},
      {[] { HexToInt64(""); }, "Invalid hex string ()"},
      {[] { HexToBytes("1G"); }, "Invalid hex string(1G)"},
      {[] { HexToBytes("123"); }, "Invalid hex string(123)"},
      {[] { HexDigitValue('g'); }, "Invalid hex char(#103)"},
      {[] { NibbleToHex(16); }, "Invalid ByteToHex conversion"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// After the bytes come start, count (-1 meaning to the end) and two trim switches: the first drops
// leading blanks, the second then trailing ones too. A start past the end, or all blanks trimmed,
// gives an empty string.
TEST(ByteArrays, SliceAndTrim) {
  const TBytes bytes = StringToBytes("  ab c  ");
  EXPECT_EQ(BytesToString(bytes), "  ab c  ");
  EXPECT_EQ(BytesToString(bytes, 2, 2), "ab");
  EXPECT_EQ(BytesToString(bytes, 0, -1, true, true), "ab c");
  EXPECT_EQ(BytesToString(bytes, 0, -1, true, false), "ab c  ");
  EXPECT_EQ(BytesToString(bytes, 100), "");
  EXPECT_EQ(BytesToString(StringToBytes("   "), 0, -1, true, true), "");
  // The length is passed so the NUL and the bytes after it belong to the string; only "ab" before
  // it is returned.
  EXPECT_EQ(TextUpToNul(ByteString("ab\0cd", 5)), "ab");
}

// Take returns text up to the separator and consumes it, and returns empty once nothing is left.
// An empty field between two separators comes back empty, and TakeInt gives nullopt when the field
// is not a number.
TEST(FieldTokenizer, SameSequenceAsTheSplitter) {
  FieldTokenizer t("12;34");
  EXPECT_EQ(t.Take(';'), "12");
  EXPECT_EQ(t.Take(';'), "34");
  EXPECT_EQ(t.Take(';'), "");
  t.Reset("1;;x\r7/");
  EXPECT_EQ(t.TakeInt(';'), 1);
  EXPECT_EQ(t.Take(';'), "");
  EXPECT_EQ(t.Take('\r'), "x");
  EXPECT_EQ(t.TakeInt('/'), 7);
  EXPECT_TRUE(t.Empty());
  t.Reset("a;");
  EXPECT_EQ(t.TakeInt(';'), std::nullopt);
}

}  // namespace
}  // namespace kestra::protocol

namespace kestra::protocol {
namespace {

// Trimming removes space, tab, CR, LF, vertical tab and form feed at both ends but leaves bytes
// above 0x7F.
TEST(AsciiText, TrimUpperAndCompare) {
  struct Case {
    std::string_view in, trimmed;
  };
  const Case cases[] = {
      {"", ""}, {"  \t", ""}, {" COM1\r\n", "COM1"}, {"\vA B\f", "A B"}, {"\xA5\xB9 ", "\xA5\xB9"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TrimBlanks(c.in), c.trimmed) << c.in;
  }
  // Code-page letters (Windows-1250 "ą" 0xB9) are not touched by upper-casing.
  EXPECT_EQ(AsciiUpper("tcp/ip \xB9z"), "TCP/IP \xB9Z");
  EXPECT_TRUE(SameTextNoCase("VantorCommHub", "VANTORCOMMHUB"));
  EXPECT_FALSE(SameTextNoCase("COM1", "COM10"));
  // Case folding is ASCII only, so the code-page pair 0xB9 and 0xA5 compares unequal, and COM1
  // against COM10 is no match despite the shared prefix.
  EXPECT_FALSE(SameTextNoCase("\xB9", "\xA5"));
}

}  // namespace
}  // namespace kestra::protocol
