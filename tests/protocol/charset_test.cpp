// Copyright (c) 2026 Kestra workbench developers.
// Character-set conversions through the 128-row table.
#include <gtest/gtest.h>

#include <utility>

#include "protocol/charset.h"
#include "protocol/charset_column.h"

namespace kestra::protocol {
namespace {

using C = CharsetColumn;

// One byte, the column it is read in, the column it is converted to, and the byte expected.
struct ConvertCase {
  const char* name;
  unsigned char in;
  C from;
  C to;
  unsigned char out;
};

class ConvertCharsetTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertCharsetTest, ConvertsOneByte) {
  const auto& c = GetParam();
  // The byte sits between "a" and "\r", so each case also checks that ASCII neighbours pass
  // through unchanged and that the length stays three.
  const ByteString in = "a" + ByteString(1, static_cast<char>(c.in)) + "\r";
  const ByteString expected = "a" + ByteString(1, static_cast<char>(c.out)) + "\r";
  EXPECT_EQ(ConvertCharset(in, c.from, c.to), expected);
}

// The parameter names serve as test names. The cases include a byte unknown in the source column
// staying as it is, bytes with no counterpart in ISO becoming a space (0x20), and a reverse lookup
// from Cp852 where the first matching row decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertCharsetTest,
    ::testing::Values(ConvertCase{"aOgonekToMazovia", 0xB9, C::Windows1250, C::Mazovia, 0x86},
                      ConvertCase{"aOgonekToIso", 0xB9, C::Windows1250, C::Iso88592, 0xB1},
                      ConvertCase{"aOgonekToCp852", 0xB9, C::Windows1250, C::Cp852, 0xA5},
                      ConvertCase{"CapitalAOgonekToCp852", 0xA5, C::Windows1250, C::Cp852, 0xA4},
                      ConvertCase{"MazoviaBack", 0x86, C::Mazovia, C::Windows1250, 0xB9},
                      ConvertCase{"MazoviaUnknownStays", 0xE0, C::Mazovia, C::Iso88592, 0xE0},
                      ConvertCase{"EuroToIsoBlank", 0x80, C::Windows1250, C::Iso88592, 0x20},
                      ConvertCase{"BulletToIso", 0x95, C::Windows1250, C::Iso88592, 0xF9},
                      ConvertCase{"SoftHyphenToIso", 0xAD, C::Windows1250, C::Iso88592, 0x20},
                      ConvertCase{"EuroKeptInCp852", 0x80, C::Windows1250, C::Cp852, 0x80},
                      ConvertCase{"MazoviaToIso", 0x86, C::Mazovia, C::Iso88592, 0xB1},
                      ConvertCase{"ZdotToMazovia", 0xBF, C::Windows1250, C::Mazovia, 0xA7},
                      ConvertCase{"Cp852ReverseFirstRowWins", 0x86, C::Cp852, C::Windows1250,
                                  0x86}),
    [](const auto& info) { return std::string(info.param.name); });

// CP852 is left out: its table keeps unmatched Windows bytes, so a reverse
// lookup can meet such a row first; only Mazovia is ever converted back.
TEST(ConvertCharset, PolishLettersRoundTripThroughMazoviaAndIso) {
  // The Windows-1250 bytes of the Polish letters. Each must come back unchanged after a trip out
  // to the other set and back.
  const ByteString polish =
      "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF";
  // Only Mazovia and ISO are tried, so each reverse lookup here must find the one row the forward
  // lookup used.
  for (C set : {C::Mazovia, C::Iso88592}) {
    const ByteString there = ConvertCharset(polish, C::Windows1250, set);
    EXPECT_EQ(ConvertCharset(there, set, C::Windows1250), polish);
  }
}

// ConvertText picks the column from the printer's CharacterSet setting. With Windows1250 as the
// target, the byte is returned as it is.
TEST(ConvertText, FollowsThePrinterSetting) {
  EXPECT_EQ(ConvertText("\xB9", CharacterSet::Windows1250), "\xB9");
  EXPECT_EQ(ConvertText("\xB9", CharacterSet::Iso88592), "\xB1");
  EXPECT_EQ(ConvertText("\xB9", CharacterSet::Mazovia), "\x86");
  EXPECT_EQ(ConvertText("\xB9", CharacterSet::Cp852), "\xA5");
  EXPECT_STREQ(CharacterSetName(CharacterSet::Iso88592), "ISO 8859-2 (ISO LATIN2)");
}

// The settings number the sets in another order than the table's columns.
TEST(ColumnOf, EverySetHasItsOwnColumn) {
  // One pair per set, each naming the column ColumnOf must return. A mapping by numeric value
  // would fail these checks.
  const std::pair<CharacterSet, CharsetColumn> cases[] = {
      {CharacterSet::Windows1250, CharsetColumn::Windows1250},
      {CharacterSet::Iso88592, CharsetColumn::Iso88592},
      {CharacterSet::Mazovia, CharsetColumn::Mazovia},
      {CharacterSet::Cp852, CharsetColumn::Cp852},
  };
  for (const auto& [set, column] : cases) {
    EXPECT_EQ(ColumnOf(set), column) << CharacterSetName(set);
  }
}

}  // namespace
}  // namespace kestra::protocol
