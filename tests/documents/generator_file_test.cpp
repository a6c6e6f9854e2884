// Copyright (c) 2026 Kestra workbench developers.
// Tests of the generator file and of the results file a generator run writes.
#include "documents/generator_file.h"

#include <signal.h>
#include <sys/resource.h>

#include "documents/document_file_test_util.h"

namespace kestra::documents {
namespace {

// Gives each test a scratch folder with Path, ReadRaw and WriteRaw.
class GeneratorFileTest : public testing::ScratchDirTest {};

// Every field is moved off its default. A key that is not written or not read back then shows up
// as a mismatch in the round trip.
TGeneratorSettings NonDefaultSettings() {
  TGeneratorSettings s;
  s.sectionOption = 2;
  s.items = "25";
  s.sectionBegin = "3";
  s.sectionEnd = "5";
  s.linesOption = 1;
  s.lines = "4";
  s.quantitiesOption = 1;
  s.quantity = "2";
  s.copies = "100";
  s.frequencyOption = 1;
  s.frequency = "7";
  s.dailyReportOption = 1;
  s.receiptCount = "9";
  s.randomNames = 1;
  s.randomNameMinLength = "5";
  s.randomNameMaxLength = "12";
  // "ą" is stored as a single code-page byte, so the file holds three bytes for three characters.
  s.randomNameCharacters = "ąx7";
  s.saveResults = true;
  s.resultsFileName = "/tmp/wyniki.pgr";
  s.checkCalculations = true;
  s.protocol = 3;
  s.enqStatus = true;
  s.dleStatus = true;
  s.cashInfo = true;
  return s;
}

// The text is split before RandomNameCharacters: the generator file puts that line between the
// halves, while the results file leaves it out entirely.
const char* const kSettingsText =
    "[Section]\r\nOption=2\r\nItems=25\r\nBeg=3\r\nEnd=5\r\n"
    "[Lines]\r\nOption=1\r\nLines=4\r\n"
    "[Quantities]\r\nOption=1\r\nQuantity=2\r\n"
    "[Sending]\r\nCopies=100\r\nOption=1\r\nFrequency=7\r\n"
    "[DailyReport]\r\nOption=1\r\nReceiptCount=9\r\n"
    "[RandomNames]\r\nRandomNames=1\r\nRandomNameMinLength=5\r\nRandomNameMaxLength=12\r\n";
const char* const kSettingsTail =
    "[Results]\r\nSave=1\r\nFileName=/tmp/wyniki.pgr\r\n"
    "[Calculations]\r\nCheck=1\r\nProtocol=3\r\n"
    "[Status]\r\nENQ=1\r\nDLE=1\r\nCashInfo=1\r\n";

TEST_F(GeneratorFileTest, WritesExactlyTheseKeysAndReadsThemBack) {
  TGeneratorDocument g;
  g.settings = NonDefaultSettings();
  // The empty name in the third row ends the table. Only two rows are written and LinesCount is 2,
  // so "after gap" is lost.
  g.items = {{"Chleb", "A", "3.20"}, {"Żurek", "B", "7"}, {"", "C", "1"}, {"after gap", "A", "1"}};
  const auto path = Path("g.pgr");
  WriteGeneratorFile(path, g);
  // Item keys are the row number followed by the column digit: 11, 12, 13 are name, rate and price
  // of row 1, and 21 to 23 are row 2.
  EXPECT_EQ(ReadRaw(path), std::string(kSettingsText) + "RandomNameCharacters=\xB9x7\r\n" +
                               kSettingsTail +
                               "[Database]\r\n11=Chleb\r\n12=A\r\n13=3.20\r\n"
                               "21=\xAFurek\r\n22=B\r\n23=7\r\nLinesCount=2\r\n");
  const auto read = ReadGeneratorFile(path);
  TGeneratorDocument expected = g;
  // The read matches what was written, so rows from the gap onward are gone.
  expected.items.resize(2);
  EXPECT_EQ(read.document, expected);
  EXPECT_TRUE(read.warnings.empty());
}

TEST_F(GeneratorFileTest, ItemTableSizeFollowsLinesCount) {
  struct Case {
    const char* name;
    std::string database;
    std::size_t rows;
    std::string firstName;
    std::size_t warnings;
  };
  // Each case writes only a Database section. Settings must come back as defaults while the item
  // table follows the rows below.
  const Case cases[] = {
      {"no section", "", 1, "", 0},
      {"count 0", "[Database]\r\nLinesCount=0\r\n", 1, "", 0},
      // The table always has one item row, and every row of the table is read.
      {"count 0 with a row", "[Database]\r\nLinesCount=0\r\n11=one\r\n21=two\r\n", 1, "one", 0},
      {"count 2 of 3", "[Database]\r\nLinesCount=2\r\n11=a\r\n21=b\r\n31=c\r\n", 2, "a", 0},
      {"negative", "[Database]\r\nLinesCount=-4\r\n11=a\r\n", 1, "a", 1},
      {"absurd", "[Database]\r\nLinesCount=2000000000\r\n11=a\r\n12=A\r\n", 3, "a", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = Path("t.pgr");
    WriteRaw(path, c.database);
    const auto read = ReadGeneratorFile(path);
    ASSERT_EQ(read.document.items.size(), c.rows);
    EXPECT_EQ(read.document.items[0][0], c.firstName);
    EXPECT_EQ(read.warnings.size(), c.warnings);
    // Nothing but Database is stored, so every setting must stay at its default.
    EXPECT_EQ(read.document.settings, TGeneratorSettings{});
  }
}

TEST_F(GeneratorFileTest, ResultsFileHoldsSettingsAndEveryGeneratedLine) {
  const auto path = Path("wyniki.pgr");
  // A stale file at the path proves that Start replaces the file rather than merging into it.
  WriteRaw(path, "[Old]\r\nstale=1\r\n");
  TGeneratorResultsFile results;
  results.Start(path, NonDefaultSettings());
  // Right after Start the file holds all settings except RandomNameCharacters, plus an empty
  // Database with LinesCount=0. A run that stops at once still leaves a valid file.
  EXPECT_EQ(ReadRaw(path),
            std::string(kSettingsText) + kSettingsTail + "[Database]\r\nLinesCount=0\r\n");
  for (int n = 1; n <= 12; ++n) {
    // Odd n gets rate A and even n gets B; prices run 1.50 to 12.50.
    results.AddLine("Towar ż" + std::to_string(n), n % 2 ? "A" : "B", std::to_string(n) + ".50");
  }
  EXPECT_EQ(results.LinesWritten(), 12u);
  TIniDocument ini;
  ASSERT_TRUE(ini.LoadFromFile(path));
  EXPECT_FALSE(ini.SectionExists("Old"));
  EXPECT_FALSE(ini.KeyExists("RandomNames", "RandomNameCharacters"));
  EXPECT_EQ(ini.ReadString("Database", "LinesCount", ""), "12");
  // Key 101 is row 10, column 1 (the name); key 123 is row 12, column 3 (the price).
  EXPECT_EQ(ini.ReadString("Database", "101", ""), "Towar ż10");
  EXPECT_EQ(ini.ReadString("Database", "123", ""), "12.50");
  // 37 = 12 rows × 3 columns + the LinesCount key.
  EXPECT_EQ(ini.SectionValues("Database").size(), 37u);
  // The raw bytes show the name written in the single-byte code page, with the three keys of row 9
  // side by side.
  EXPECT_NE(ReadRaw(path).find("91=Towar \xBF"
                               "9\r\n92=A\r\n93=9.50\r\n"),
            std::string::npos);
  // A results file opens as a generator.
  const auto read = ReadGeneratorFile(path);
  ASSERT_EQ(read.document.items.size(), 12u);
  EXPECT_EQ(read.document.items[11], (TGeneratorItem{"Towar ż12", "B", "12.50"}));
  EXPECT_EQ(read.document.settings.copies, "100");
  // The results file has no RandomNameCharacters key, so the optional stays empty instead of
  // holding an empty string.
  EXPECT_FALSE(read.document.settings.randomNameCharacters.has_value());
}

TEST_F(GeneratorFileTest, ResultsLineThatCannotBeWrittenKeepsTheEarlierLines) {
  const auto path = Path("full.pgr");
  TGeneratorResultsFile results;
  results.Start(path, TGeneratorSettings{});
  results.AddLine("A", "A", "1");
  // The size after one line sets the file-size limit just below.
  const auto size = std::filesystem::file_size(path);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default kills the process. Ignoring it turns
  // the overflow into a failed write that AddLine must report.
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Ten more bytes cannot hold a 100-character name, so the write stops part way.
  small.rlim_cur = size + 10;  // room for part of the next line only
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Limits and the handler are restored right after, before any assertion can end the test early.
  EXPECT_THROW(results.AddLine(std::string(100, 'n'), "A", "2"), EDocumentFileError);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  const auto read = ReadGeneratorFile(path);
  // The cut-off line must not be counted or visible; the file still reads as one complete item.
  ASSERT_EQ(read.document.items.size(), 1u);
  EXPECT_EQ(read.document.items[0], (TGeneratorItem{"A", "A", "1"}));
  // The run can go on once there is room again.
  results.AddLine("B", "B", "2");
  EXPECT_EQ(ReadGeneratorFile(path).document.items.size(), 2u);
}

TEST_F(GeneratorFileTest, ResultsFileInAMissingFolderFails) {
  TGeneratorResultsFile results;
  // The folder does not exist, so Start cannot create the file.
  EXPECT_THROW(results.Start(Path("nowhere") / "r.pgr", TGeneratorSettings{}), EDocumentFileError);
  // After a failed Start, AddLine throws as well instead of writing somewhere else.
  EXPECT_THROW(results.AddLine("a", "A", "1"), EDocumentFileError);
}

}  // namespace
}  // namespace kestra::documents
