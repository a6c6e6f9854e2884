// Copyright (c) 2026 Kestra workbench developers.
// UTF-8 decoding and the Windows-1250/1251 conversions, checked against the system's iconv.
#include "protocol/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

namespace kestra::protocol {
namespace {

// The system's own converter, an independent reference for the tables.
// Nothing when iconv refuses the input (a byte or character the target lacks).
std::optional<std::string> Iconv(const char* to, const char* from, const std::string& text) {
  // iconv_open fails only when it does not know the pair of encodings. That is reported as a test
  // failure, unlike a refused input, which just yields nothing.
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv cannot convert " << from << " to " << to;
    return std::nullopt;
  }
  std::string in = text;
  // The output buffer allows four bytes per input byte plus 16. None of the conversions used here
  // writes more than that: UTF-32LE to UTF-8 never grows, and a single code-page byte becomes at
  // most three UTF-8 bytes.
  std::string out(in.size() * 4 + 16, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t srcLeft = in.size();
  std::size_t dstLeft = out.size();
  // One call converts the whole input. If any character is refused, the call returns (size_t)-1
  // and the whole result is discarded, so partial output is never compared.
  const std::size_t rc = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  ::iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  // dstLeft is the unused tail of the buffer, and it is cut off here.
  out.resize(out.size() - dstLeft);
  return out;
}

std::string Byte(int b) {
  return std::string(1, static_cast<char>(b));
}

// One code page and its pair of conversions.
struct CodePage {
  // The encoding name passed to iconv_open.
  const char* name;  // iconv's name
  std::string (*toUtf8)(std::string_view);
  std::string (*fromUtf8)(std::string_view, std::size_t*);
  // Held as a string of bytes, so that a find on a one-byte string tests membership.
  std::string unassigned;  // bytes the code page leaves without a character
};

// The five bytes for CP1250 and the one for CP1251 are the bytes whose expected result the tests
// take from the C1 rule instead of from iconv.
const CodePage kCodePages[] = {
    {"CP1250", Windows1250ToUtf8, Utf8ToWindows1250, "\x81\x83\x88\x90\x98"},
    {"CP1251", Windows1251ToUtf8, Utf8ToWindows1251, "\x98"},
};

// Every byte must decode as iconv decodes it, and iconv must encode that result back to the same
// byte. An unassigned byte instead decodes to the code point of the same number: byte 0x81 becomes
// U+0081. In both cases fromUtf8 must return the original byte with nothing replaced.
TEST(CodePageTest, EveryUpperByteMatchesIconvBothWays) {
  for (const CodePage& page : kCodePages) {
    for (int b = 0x00; b <= 0xFF; ++b) {
      const std::string one = Byte(b);
      const std::string utf8 = page.toUtf8(one);
      if (page.unassigned.find(one) != std::string::npos) {
        // No character: the C1 control of the same number keeps the byte.
        std::string c1;
        AppendUtf8(c1, static_cast<char32_t>(b));
        EXPECT_EQ(utf8, c1) << page.name << " byte " << b;
      } else {
        EXPECT_EQ(utf8, Iconv("UTF-8", page.name, one)) << page.name << " byte " << b;
        EXPECT_EQ(Iconv(page.name, "UTF-8", utf8), one) << page.name << " byte " << b;
      }
      std::size_t replaced = 0;
      EXPECT_EQ(page.fromUtf8(utf8, &replaced), one) << page.name << " byte " << b;
      EXPECT_EQ(replaced, 0u) << page.name << " byte " << b;
    }
  }
}

TEST(CodePageTest, EveryCharacterOfTheBasicPlaneEncodesAsIconvDoes) {
  // A character iconv cannot put into the code page must become "?", and no
  // character may land on a byte that stands for another one.
  for (const CodePage& page : kCodePages) {
    // Surrogates are skipped, since they are not scalar values and have no valid UTF-8 form.
    for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) {
        continue;
      }
      std::string utf8;
      AppendUtf8(utf8, cp);
      // A code point below 0x100 that matches an unassigned byte of the page must map straight
      // back to that byte, as the first test requires. iconv's answer is not consulted for it.
      const bool c1 =
          cp < 0x100 && page.unassigned.find(Byte(static_cast<int>(cp))) != std::string::npos;
      const std::string expected =
          c1 ? Byte(static_cast<int>(cp)) : Iconv(page.name, "UTF-8", utf8).value_or("?");
      std::size_t replaced = 0;
      ASSERT_EQ(page.fromUtf8(utf8, &replaced), expected)
          << page.name << " U+" << std::hex << static_cast<unsigned>(cp);
      // Exactly one replacement is counted for each "?", and none otherwise. "?" itself is below
      // 0x80 and is never fed in here.
      ASSERT_EQ(replaced, expected == "?" ? 1u : 0u);
    }
  }
}

// Every scalar value from 1 to U+10FFFF is written once in UTF-32LE, four bytes each with the
// lowest byte first. The same values also go through AppendUtf8, and the two UTF-8 texts are
// compared in one piece.
TEST(CodePageTest, EncodingAndDecodingAgreeWithIconvOverAllOfUnicode) {
  std::string utf32;  // little-endian, every scalar value in order
  std::string ours;
  for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      continue;
    }
    for (int shift = 0; shift < 32; shift += 8) {
      utf32 += static_cast<char>((cp >> shift) & 0xFF);
    }
    AppendUtf8(ours, cp);
  }
  const auto reference = Iconv("UTF-8", "UTF-32LE", utf32);
  ASSERT_TRUE(reference.has_value());
  ASSERT_EQ(ours.size(), reference->size());
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing both multi-megabyte
  // strings.
  EXPECT_TRUE(ours == *reference);
  EXPECT_TRUE(IsValidUtf8(ours));

  // Decoding walks the same text back, character by character.
  char32_t expected = 1;
  // DecodeUtf8 reads the text back and must return the values in order. After 0xD7FF the next
  // expected value is 0xE000, because surrogates were skipped. Ending at 0x110000 proves that
  // every value was read once.
  for (std::size_t pos = 0; pos < ours.size();) {
    const TUtf8Char c = DecodeUtf8(ours, pos);
    ASSERT_TRUE(c.valid) << "at byte " << pos;
    ASSERT_EQ(c.codePoint, expected);
    pos += c.length;
    expected = expected == 0xD7FF ? 0xE000 : expected + 1;
  }
  EXPECT_EQ(expected, 0x110000u);
}

TEST(CodePageTest, DecodeTakesOneCharacterOrTheLongestInvalidStart) {
  struct Case {
    const char* what;
    std::string text;
    bool valid;
    char32_t codePoint;
    std::size_t length;
  };
  // Invalid input reports a length of 1, except a truncated sequence, whose length covers its
  // valid prefix. "\xE2\x82" gives 2, and in "\xE2\x82\xC4\x85" the new lead byte ends the prefix,
  // also at 2.
  const Case cases[] = {
      {"ASCII", "A", true, U'A', 1},
      {"NUL", std::string(1, '\0'), true, 0, 1},
      {"two bytes", "\xC4\x85", true, U'ą', 2},
      {"last of two bytes", "\xDF\xBF", true, 0x7FF, 2},
      {"first of three", "\xE0\xA0\x80", true, 0x800, 3},
      {"euro", "\xE2\x82\xAC", true, 0x20AC, 3},
      {"last before surrogates", "\xED\x9F\xBF", true, 0xD7FF, 3},
      {"first of four", "\xF0\x90\x80\x80", true, 0x10000, 4},
      {"last of Unicode", "\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
      {"stray continuation", "\x80", false, 0, 1},
      {"overlong two bytes", "\xC0\xAF", false, 0, 1},
      {"overlong C1", "\xC1\xBF", false, 0, 1},
      {"overlong three bytes", "\xE0\x9F\xBF", false, 0, 1},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false, 0, 1},
      {"surrogate", "\xED\xA0\x80", false, 0, 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, 0, 1},
      {"lead byte F5", "\xF5\x80\x80\x80", false, 0, 1},
      {"byte FF", "\xFF", false, 0, 1},
      {"cut at the end after one", "\xE2\x82", false, 0, 2},
      {"cut at the end after two", "\xF0\x9F\x98", false, 0, 3},
      {"cut by ASCII",
       "\xC4"
       "a",
       false, 0, 1},
      {"cut by a new lead byte", "\xE2\x82\xC4\x85", false, 0, 2},
  };
  for (const Case& c : cases) {
    const TUtf8Char got = DecodeUtf8(c.text, 0);
    EXPECT_EQ(got.valid, c.valid) << c.what;
    EXPECT_EQ(got.length, c.length) << c.what;
    if (c.valid) {
      EXPECT_EQ(got.codePoint, c.codePoint) << c.what;
    }
    // IsValidUtf8 holds only when the first character is valid and spans the whole text.
    EXPECT_EQ(IsValidUtf8(c.text), c.valid && c.length == c.text.size()) << c.what;
  }
}

TEST(CodePageTest, UnrepresentableAndInvalidInputBecomesCountedQuestionMarks) {
  const CodePage& w1250 = kCodePages[0];
  const CodePage& w1251 = kCodePages[1];
  struct Case {
    const char* what;
    const CodePage& page;
    std::string utf8;
    std::string bytes;
    std::size_t replaced;
  };
  const Case cases[] = {
      {"Polish letters", w1250, "Zażółć gęślą jaźń ŁÓDŹ",
       "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 \xA3\xD3"
       "D\x8F",
       0},
      {"euro, diaeresis, dashes", w1250, "€ ¨ – —", "\x80 \xA8 \x96 \x97", 0},
      {"empty", w1250, "", "", 0},
      {"characters the page lacks", w1250, "日本", "??", 2},
      {"one character outside the plane", w1250,
       "a\xF0\x9F\x98\x80"
       "b",
       "a?b", 1},
      {"beyond the plane, low bits those of \"Ą\"", w1250, "\xF0\x90\x84\x84", "?", 1},
      {"C1 control that has a byte of its own", w1250, "\xC2\x80", "?", 1},
      {"cut sequence before ASCII", w1250, "x\xC3y", "x?y", 1},
      {"cut sequence at the end", w1250, "ok\xE2\x82", "ok?", 1},
      {"cut sequence before a letter", w1250, "\xE2\x82ą", "?\xB9", 1},
      {"encoded surrogate", w1250, "\xED\xA0\x80", "???", 3},
      {"overlong slash", w1250, "\xC0\xAF", "??", 2},
      {"Windows-1250 bytes taken for UTF-8", w1250, "\xB9\xE6", "??", 2},
      {"Macedonian letters", w1251, "Ѓорѓи Ќосе Љубљана Њујорк Ѕвезда Џамија",
       "\x81\xEE\xF0\x83\xE8 \x8D\xEE\xF1\xE5 \x8A\xF3\xE1\x9A\xE0\xED\xE0 "
       "\x8C\xF3\xBC\xEE\xF0\xEA \xBD\xE2\xE5\xE7\xE4\xE0 \x8F\xE0\xEC\xE8\xBC\xE0",
       0},
      {"euro and numero", w1251, "€ №", "\x88 \xB9", 0},
      {"Polish letters are not in 1251", w1251, "Łódź", "??d?", 3},
      {"invalid byte in 1251", w1251, "\xD0", "?", 1},
  };
  for (const Case& c : cases) {
    std::size_t replaced = 0;
    EXPECT_EQ(c.page.fromUtf8(c.utf8, &replaced), c.bytes) << c.what;
    EXPECT_EQ(replaced, c.replaced) << c.what;
    // A null counter must be accepted and must not change the output.
    EXPECT_EQ(c.page.fromUtf8(c.utf8, nullptr), c.bytes) << c.what << " (not counted)";
    // The way back through toUtf8 is checked only when nothing was replaced, since a "?" cannot
    // decode to what it replaced.
    if (c.replaced == 0) {
      EXPECT_EQ(c.page.toUtf8(c.bytes), c.utf8) << c.what;
    }
  }
}

// The count is added to, never reset: 5 to start, 1 for "日", 2 for "ą" and "ż" (neither is in
// 1251), and 0 for "Ж", which is, for a total of 8.
TEST(CodePageTest, ReplacementsAddUpOverCalls) {
  // A document counts what it lost since it was loaded, over many writes.
  std::size_t replaced = 5;
  Utf8ToWindows1250("日", &replaced);
  Utf8ToWindows1251("ą ż", &replaced);
  Utf8ToWindows1251("Ж", &replaced);
  EXPECT_EQ(replaced, 8u);
}

// All 256 bytes, including the unassigned ones carried as their C1 code points, give valid UTF-8
// and come back whole with no replacement.
TEST(CodePageTest, AnyByteStringSurvivesTheWayThereAndBack) {
  std::string all;
  for (int b = 0; b <= 0xFF; ++b) {
    all += Byte(b);
  }
  for (const CodePage& page : kCodePages) {
    const std::string utf8 = page.toUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8)) << page.name;
    std::size_t replaced = 0;
    EXPECT_EQ(page.fromUtf8(utf8, &replaced), all) << page.name;
    EXPECT_EQ(replaced, 0u) << page.name;
  }
}

}  // namespace
}  // namespace kestra::protocol
