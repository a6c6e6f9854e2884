// Copyright (c) 2026 Kestra workbench developers.
// The pages' command builders, answer parsers and shared checks, without windows.
#include <gtest/gtest.h>

#include "controller/command_builders.h"
#include "frames/frame_base.h"
#include "frames/frame_tools.h"
#include "frames/page_builders.h"
#include "protocol/packet.h"

namespace kestra::frames {
namespace {

TEST(PageBuilders, ClockCommandWithAndWithoutNames) {
  controller::TDocumentOptions o;
  const TDateTime t{2026, 3, 4, 5, 6, 7};
  // The year is written as its last two digits and each field as two digits, followed by "$c"; the
  // register and cashier names are appended, each ending in CR, only when they are set.
  EXPECT_EQ(SetClockCommand(t, o), "26;03;04;05;06;07$c");
  o.cashRegisterName = "KASA1";
  o.cashierName = "JAN";
  EXPECT_EQ(SetClockCommand(t, o), "26;03;04;05;06;07$cKASA1\rJAN\r");
}

TEST(PageBuilders, ErrorHandlingItemsAndTheControllerModes) {
  // Items 1 and 2 both give "1#e", so item n above 1 maps to n-1.
  const char* expected[] = {"0#e", "1#e", "1#e", "2#e", "3#e", "4#e"};
  for (int item = 0; item < 6; ++item) {
    EXPECT_EQ(ErrorHandlingCommand(item), expected[item]) << item;
  }
  // Items 0 to 4 are sent through the controller's own modes: same packets.
  for (int item = 0; item < 5; ++item) {
    // Only the body of the controller's command is compared, not its framing.
    EXPECT_EQ(controller::SetErrorHandlingMode(item).body, ErrorHandlingCommand(item)) << item;
  }
}

TEST(PageBuilders, ClockAnswers) {
  const std::string body = "1#C26;3;4;5;6;7";
  // The answers are bare bodies followed by either a computed checksum or just the closing ESC
  // backslash; both forms must parse to the same time, with the year 26 read as 2026.
  const struct {
    std::string answer;
    std::optional<TDateTime> expected;
  } cases[] = {
      {body + protocol::PacketChecksum(body), TDateTime{2026, 3, 4, 5, 6, 7}},
      {"1#C26;3;4;5;6;7\x1b\\", TDateTime{2026, 3, 4, 5, 6, 7}},
      {"1#C24;2;29;23;59;59\x1b\\", TDateTime{2024, 2, 29, 23, 59, 59}},
      {"1#C25;2;29;23;59;59\x1b\\", std::nullopt},  // no leap day in 2025
      {"1#C26;13;4;5;6;7\x1b\\", std::nullopt},
      {"1#C26;3;4;5;x;7\x1b\\", std::nullopt},
      {"1#X26;3;4;5;6;7\x1b\\", std::nullopt},
      {"1#C26;3;4\x1b\\", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseClockAnswer(c.answer), c.expected) << c.answer;
  }
}

TEST(PageBuilders, LastErrorAnswers) {
  EXPECT_EQ(ParseLastErrorAnswer("\x1bP1#E45\x1b\\", 0).code, "45");
  EXPECT_EQ(ParseLastErrorAnswer("\x1bP1#E45\x1b\\", 0).description, "Błąd pola Terminal");
  // An unknown code gets a generic description that includes the number.
  EXPECT_EQ(ParseLastErrorAnswer("\x1bP1#E77\x1b\\", 0).description, "Nieznany błąd o kodzie 77");
  EXPECT_EQ(ParseLastErrorAnswer("\x02"
                                 "1#E1037\x03",
                                 2)
                .description,
            "Brak papieru");
  // A code that is not numeric gives an empty description.
  EXPECT_EQ(ParseLastErrorAnswer("\x1bP1#Eabc\x1b\\", 0).description, "");
  // The message puts a heading, a blank line (CRLF twice), and then the description with the code
  // in parentheses.
  EXPECT_EQ(DeviceErrorMessage("\x1bP1#E1030\x1b\\", 0),
            "Urządzenie zgłosiło błąd:\r\n\r\nBłąd mapy pamięci fiskalnej (1030)");
  EXPECT_EQ(ErrorText(60), "Błąd pola <refundator>");
}

TEST(AnswerChecks, FrameAndChecksum) {
  const std::string good = protocol::BuildPacket("1#C26;3;4;5;6;7");
  // The result is the packet without its two-byte opener, ESC P, and its two-byte closer, ESC
  // backslash, hence substr(2, size - 4).
  EXPECT_EQ(CheckedAnswer(good), good.substr(2, good.size() - 4));
  std::string lower = good;
  // Lowercasing the two checksum characters before the closer must not break the check, so the hex
  // digits are compared without regard to case.
  for (std::size_t i = lower.size() - 4; i < lower.size() - 2; ++i) {
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
  }
  EXPECT_NO_THROW(CheckedAnswer(lower));
  try {
    CheckedAnswer(good + good);
    FAIL() << "glued packets accepted";
  } catch (const protocol::EInvalidPacketFrame& e) {
    EXPECT_NE(std::string(e.what()).find("ma nieprawidłową ramkę."), std::string::npos);
  }
  try {
    // The error message quotes the packet body without its frame.
    CheckedAnswer("\x1bP#nB3\x1b\\");
    FAIL() << "bad checksum accepted";
  } catch (const protocol::EInvalidPacketCRC& e) {
    EXPECT_EQ(std::string(e.what()), "Odebrany pakiet #nB3 ma nieprawidłową sumę kontrolną.");
  }
  // The two checksum characters are removed, whether they sit before the closer or end a bare
  // body.
  EXPECT_EQ(StripChecksum("\x1bP#nB2\x1b\\"), "\x1bP#n\x1b\\");
  EXPECT_EQ(StripChecksum("#nB2"), "#n");
  EXPECT_EQ(LastPacket("\x1bP1\x1b\\\x1bP2\x1b\\"), "\x1bP2\x1b\\");
  // Bytes before a packet make its line unframed.
  EXPECT_EQ(LastPacket("x\x1bP1\x1b\\"), "");
}

TEST(StatusBytes, DleAndEnqAnswers) {
  // 0x74 passes, while 0x7C and 0xF4 each differ from it in one bit (bit 3 and bit 7) and fail.
  EXPECT_TRUE(IsValidDleAnswer(0x74));
  EXPECT_FALSE(IsValidDleAnswer(0x7C));
  EXPECT_FALSE(IsValidDleAnswer(0xF4));
  // Likewise 0x6C passes, while 0x7C (bit 4 set) and 0x4C (bit 5 cleared) fail.
  EXPECT_TRUE(IsValidEnqAnswer(0x6C));
  EXPECT_FALSE(IsValidEnqAnswer(0x7C));
  EXPECT_FALSE(IsValidEnqAnswer(0x4C));
}

// With the NIP weights 6,5,7,2,3,4,5,6,7, the first nine digits of 1234563218 sum to 118, and 118
// mod 11 = 8, the tenth digit; a changed last digit, a length other than ten, or a non-digit
// fails.
TEST(Nip, CheckDigit) {
  const struct {
    const char* nip;
    bool valid;
  } cases[] = {
      {"1234563218", true}, {"1234563219", false},  {"1000000160", true},  {"1000000161", false},
      {"123456321", false}, {"12345632180", false}, {"12345x3218", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidNip(c.nip, false), c.valid) << c.nip;
  }
}

TEST(PageValues, GridCellsTravelByRowAndColumn) {
  // Row 0 is skipped and rows 1 to 10 fill g[0] to g[9], so the size follows the highest row, not
  // LinesCount; the row "x" is ignored, and missing cells are empty strings.
  TValues v{{"Other", "x"},      {"Lines.2.1", "b"},   {"Lines.1.0", "a"},     {"Lines.10.0", "j"},
            {"LinesCount", "3"}, {"Lines.x.0", "bad"}, {"Lines.0.0", "header"}};
  const TGrid g = GridValue(v, "Lines");
  ASSERT_EQ(g.size(), 10u);
  EXPECT_EQ(g[0], (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(g[1], (std::vector<std::string>{"", "b"}));
  EXPECT_EQ(g[9], (std::vector<std::string>{"j", ""}));
  // The prefix must match up to the dot, so "Line" finds none of the "Lines." keys.
  EXPECT_TRUE(GridValue(v, "Line").empty());
  TValues out;
  // PutGrid numbers rows from 1, matching the rows GridValue reads back.
  PutGrid(out, "G", {{"1", "2"}, {"3", "4"}});
  EXPECT_EQ(out, (TValues{{"G.1.0", "1"}, {"G.1.1", "2"}, {"G.2.0", "3"}, {"G.2.1", "4"}}));
  EXPECT_EQ(GridValue(out, "G"), (TGrid{{"1", "2"}, {"3", "4"}}));
}

TEST(PageValues, MemoLines) {
  const struct {
    const char* value;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\n\nthree", {"one", "", "three"}},
  };
  // Lines are split on LF with a CR before it dropped; a trailing newline adds no empty line, and
  // an empty value gives no lines.
  for (const auto& c : cases) {
    EXPECT_EQ(MemoLines(c.value), c.lines) << c.value;
  }
}

TEST(GridLayout, EqualColumns) {
  // 400 pixels hold three columns of 128 and four gaps of 4 (384 + 16), so the columns start 132
  // apart from a margin of 4.
  const TColumnLayout layout = ColumnLayout(3, 400);
  EXPECT_EQ(layout.width, 128);
  EXPECT_EQ(layout.lefts, (std::vector<int>{4, 136, 268}));
  EXPECT_TRUE(ColumnLayout(0, 400).lefts.empty());
}

}  // namespace
}  // namespace kestra::frames
