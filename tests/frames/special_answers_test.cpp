// Copyright (c) 2026 Kestra workbench developers.
// The specialised families' answers decoded and their grid files read, without a window or a
// printer: well-formed answers, the damaged ones refused, and grid files that load what they can.
#include <gtest/gtest.h>

#include "frames/special_answers.h"

namespace kestra::frames::special {
namespace {

// Each case pairs an answer text with the expected indexes, or with nullopt when decoding refuses
// it. The text is a count, a ';' and slash-terminated indexes.
TEST(SpecialAnswers, ConcessionIndexes) {
  struct TCase {
    const char* text;
    std::optional<std::vector<std::string>> indexes;
  } cases[] = {
      {"3;1/7/12/", std::vector<std::string>{"1", "7", "12"}},
      {"0;", std::vector<std::string>{}},
      {"2;1/", std::nullopt},    // fewer indexes than counted
      {"x;1/", std::nullopt},    // no count
      {"99999;", std::nullopt},  // more than a printer keeps
      {"1;/", std::nullopt},     // an empty index
  };
  for (const auto& c : cases) {
    // A count of 0 with nothing after it gives an empty list, not a refusal.
    EXPECT_EQ(DecodeConcessionIndexes(c.text), c.indexes) << c.text;
  }
}

TEST(SpecialAnswers, ConcessionRecord) {
  // Slash-separated fields. A '$' after the value sets the amount flag, which is false for the
  // plain percentage below.
  const auto amount = DecodeConcession("7/2/2.50$/4/10.00/Senior\r");
  ASSERT_TRUE(amount);
  EXPECT_EQ(amount->value, "2.50");
  EXPECT_TRUE(amount->amount);
  EXPECT_EQ(amount->sold, "4");
  EXPECT_EQ(amount->name, "Senior");
  const auto percent = DecodeConcession("3/1/37.00/0/0.00/Student");  // CR lost at the end
  ASSERT_TRUE(percent);
  EXPECT_FALSE(percent->amount);
  EXPECT_EQ(percent->name, "Student");
  // Only four fields are present, so the record is refused.
  EXPECT_FALSE(DecodeConcession("3/1/37.00/Student\r"));
}

TEST(SpecialAnswers, GroupsAndReports) {
  // A count, then CR-terminated records of index and name. Index 1 of the result is the second
  // group.
  const auto groups = DecodeConcessionGroups("2;1/Ustawowe\r2/Handlowe\r");
  ASSERT_TRUE(groups);
  EXPECT_EQ((*groups)[1].name, "Handlowe");
  // Two records are counted but only one is present, so it is refused.
  EXPECT_FALSE(DecodeConcessionGroups("2;1/Ustawowe\r"));
  // Report number, count, then groups of three: index 3, 2 tickets, 17.98 granted; and index 7, 1
  // ticket, 2.50.
  const auto report = DecodeReportConcessions("5;2;3/2/17.98/7/1/2.50/");
  ASSERT_TRUE(report);
  EXPECT_EQ(JoinLines(ReportConcessionLines(*report)),
            "Raport dobowy nr 5\n  ulga 3: biletów 2, wartość ulg 17.98\n"
            "  ulga 7: biletów 1, wartość ulg 2.50");
  // Two groups are counted but only one is present.
  EXPECT_FALSE(DecodeReportConcessions("5;2;3/2/17.98/"));
  // The matching prefix is removed, and so is the trailing A1. A different prefix gives nothing.
  EXPECT_EQ(AnswerText("113#X0;0;A1", "113#X"), "0;0;");
  EXPECT_FALSE(AnswerText("112#X1/1/1/0/0/A\rA1", "110#X"));
}

TEST(SpecialGridFiles, LoadWhatCanBePlaced) {
  struct TCase {
    const char* name;
    std::string text;
    TGrid grid;
    std::size_t skipped;
  } cases[] = {
      {"whole",
       "[Column_0]\r\nRow_0=1\r\nRow_1=2\r\n[Column_1]\r\nRow_0=a\r\nRow_1=b\r\n",
       {{"1", "a"}, {"2", "b"}},
       0},
      // Values go to rows in the order they stand, whatever their keys say.
      {"order, not keys", "[Column_0]\nRow_5=x\nRow_0=y\n", {{"x", ""}, {"y", ""}}, 0},
      {"other sections kept quiet", "[Inne]\nklucz=1\n[Column_1]\nRow_0=a\n", {{"", "a"}}, 0},
      {"value with equals sign", "[Column_0]\nRow_0=a=b\n", {{"a=b", ""}}, 0},
      {"damaged",
       "śmieci\n[Column_0]\nRow_0=1\nbez znaku\n[Column_x]\nRow_0=z\n[Column_7]\nRow_0=q\n",
       {{"1", ""}},
       4},
      {"cut off", "[Column_0]\nRow_0=1\nRow_1=", {{"1", ""}, {"", ""}}, 0},
      {"empty", "", {}, 0},
  };
  for (const auto& c : cases) {
    // Parsed with two columns. The expected counts show that one damaged file still yields its
    // placeable value while the skipped lines are reported.
    const TGridFile f = ParseGridFile(c.text, 2);
    EXPECT_EQ(f.grid, c.grid) << c.name;
    EXPECT_EQ(f.skipped.size(), c.skipped) << c.name;
  }
  // With no skipped lines there is nothing to report.
  EXPECT_TRUE(SkippedLinesMessage({}).empty());
}

TEST(SpecialGridFiles, RowsAreBounded) {
  std::string text = "[Column_0]\n";
  // Writes three rows past the limit.
  for (int i = 0; i < kMaxGridFileRows + 3; ++i) {
    text += "Row_" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  }
  const TGridFile f = ParseGridFile(text, 1);
  // The rows past the limit are dropped, and each is listed as skipped.
  EXPECT_EQ(f.grid.size(), static_cast<std::size_t>(kMaxGridFileRows));
  EXPECT_EQ(f.skipped.size(), 3u);
  const std::string message = SkippedLinesMessage(f.skipped);
  EXPECT_NE(message.find("Pominięte wpisy (3)"), std::string::npos) << message;
}

TEST(SpecialGridFiles, SavedTextReadsBack) {
  const TGrid grid = {
      {"3", "1", "37", "", "Student"}, {"", "", "", "", ""}, {"7", "2", "2.50", "1", "Senior"}};
  // A grid written and parsed back with the same column count returns unchanged, including the
  // all-empty middle row and empty cells.
  const TGridFile back = ParseGridFile(GridFileText(grid, 5), 5);
  EXPECT_EQ(back.grid, grid);
  EXPECT_TRUE(back.skipped.empty());
}

}  // namespace
}  // namespace kestra::frames::special
