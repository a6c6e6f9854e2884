// Copyright (c) 2026 Kestra workbench developers.
// Control-character notation in both tables and its reverse.
#include <gtest/gtest.h>

#include "protocol/notation.h"

namespace kestra::protocol {
namespace {

// One byte string and its text in one table. The test checks both directions.
struct NotationCase {
  const char* name;
  ByteString bytes;
  NotationTable table;
  ByteString text;
};

class ToNotationTest : public ::testing::TestWithParam<NotationCase> {};

TEST_P(ToNotationTest, RendersAndReadsBack) {
  const auto& c = GetParam();
  EXPECT_EQ(ToNotation(c.bytes, c.table), c.text);
  EXPECT_EQ(FromNotation(c.text, c.table), c.bytes);
}

// The Short table has no names for some controls, e.g. NUL and 0x1F, so they fall back to "<#$"
// with two upper-case hex digits and ">". Full names them. "{" and bytes above 0x7F are written as
// hex groups in either table, while "@" stays as itself in Short.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToNotationTest,
    ::testing::Values(
        NotationCase{"PacketShort", "\x1bP0#e89\x1b\\", NotationTable::Short, "<ESC>P0#e89<ESC>\\"},
        NotationCase{"PacketFull", "\x1bP0#e89\x1b\\", NotationTable::Full, "<ESC>P0#e89<ESC>\\"},
        NotationCase{"TabIsWck", "\t", NotationTable::Short, "<WCK>"},
        NotationCase{"NulFull", ByteString(1, '\0'), NotationTable::Full, "<NUL>"},
        NotationCase{"NulShort", ByteString(1, '\0'), NotationTable::Short, "<#$00>"},
        NotationCase{"BraceIsNumbered", "{", NotationTable::Short, "<#$7B>"},
        NotationCase{"NationalLetter", "\xB9", NotationTable::Full, "<#$B9>"},
        NotationCase{"AtIsPrintable", "@", NotationTable::Short, "@"},
        NotationCase{"UnitSeparatorShort", "\x1f", NotationTable::Short, "<#$1F>"},
        NotationCase{"UnitSeparatorFull", "\x1f", NotationTable::Full, "<US>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text whose reading is checked in one direction only, because it is not what ToNotation would
// write.
struct FromCase {
  const char* name;
  ByteString text;
  NotationTable table;
  ByteString bytes;
};

class FromNotationTest : public ::testing::TestWithParam<FromCase> {};

TEST_P(FromNotationTest, Decodes) {
  EXPECT_EQ(FromNotation(GetParam().text, GetParam().table), GetParam().bytes);
}

// Malformed groups vanish: bad digits, empty digits, and a missing ">", which also drops the rest
// of the text. Hex may be one digit or lower case. More than two digits keep the low eight bits,
// so 0x141 gives "A". A name the table lacks, such as "<RVI>" in Short, stays as text. A decoded
// 0x3C opens a new group, so "<#$3C>#$41>" reads as "A".
INSTANTIATE_TEST_SUITE_P(
    Cases, FromNotationTest,
    ::testing::Values(FromCase{"SingleDigits", "<#$9><#$A>", NotationTable::Short, "\x09\x0A"},
                      FromCase{"BadDigitsVanish", "<#$ZZ>x", NotationTable::Short, "x"},
                      FromCase{"NoClosingBracket", "ab<#$41", NotationTable::Short, "ab"},
                      FromCase{"RviFull", "a<RVI>b", NotationTable::Full, "a@b"},
                      FromCase{"RviShortUnknown", "<RVI>", NotationTable::Short, "<RVI>"},
                      FromCase{"LowEightBits", "<#$141>", NotationTable::Short, "A"},
                      FromCase{"EmptyDigits", "a<#$>b", NotationTable::Short, "ab"},
                      FromCase{"DecodedByteStartsGroup", "<#$3C>#$41>", NotationTable::Short, "A"},
                      FromCase{"LowerCaseHex", "<#$1b>", NotationTable::Short, "\x1b"}),
    [](const auto& info) { return std::string(info.param.name); });

// Full lists codes 0 to 31 in order and then 64, the "@" that "<RVI>" stands for in the Full case.
// Short has 23 entries.
TEST(NotationTables, SizesAndOrder) {
  EXPECT_EQ(ControlChars(NotationTable::Short).size(), 23u);
  const auto full = ControlChars(NotationTable::Full);
  ASSERT_EQ(full.size(), 33u);
  for (unsigned i = 0; i < 32; ++i) {
    EXPECT_EQ(full[i].code, i);
  }
  EXPECT_EQ(full[32].code, 64);
}

// For each table, rendering the 255 bytes other than "<" and reading the text back must give the
// same bytes.
TEST(Notation, RoundTripOfEveryByteWithoutAngleBracket) {
  ByteString all;
  for (int b = 0; b < 256; ++b) {
    if (b != '<') {
      all.push_back(static_cast<char>(b));
    }
  }
  for (auto table : {NotationTable::Short, NotationTable::Full}) {
    EXPECT_EQ(FromNotation(ToNotation(all, table), table), all);
  }
}

}  // namespace
}  // namespace kestra::protocol
