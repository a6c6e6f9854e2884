// Copyright (c) 2026 Kestra workbench developers.
// Tests of the private-profile document: lookups, key writes and the atomic save (the code
// page itself is tested with the protocol core).
#include "documents/ini_document.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <random>

#include "documents/document_file_test_util.h"

namespace kestra::documents {
namespace {

using testing::ScratchDirTest;

// Reading: one file, many lookups.
TEST(IniDocumentReadTest, LookupsFollowTheProfileRules) {
  TIniDocument ini;
  // One buffer covers stray keys, duplicates, blanks, comments, mixed line ends and code-page
  // text. Every lookup in the table below runs against it.
  ini.LoadFromBytes(
      "stray=before any section\r\n"
      "[Ending]\r\n"
      "Cash=12.50\r\n"
      "cash=99\r\n"            // duplicate key: the first wins
      "  Cashier  =00B\r\n"    // blanks around the key
      "Note= two  words \r\n"  // the value as it stands
      "no equals sign here\r\n"
      "; Comment=not special\n"  // LF only
      "[ \xAF\xF3\xB3w ]\r"      // lone CR; "Żółw" in Windows-1250
      "Imi\xEA=\xA3\xF3"
      "d\x9F\r\n"
      "[ENDING]\r\n"  // duplicate section: the first wins
      "Cash=1\r\n"
      "Extra=in the second copy\r\n"
      "[Empty]\r\n");
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  // Section and key lookups ignore case, including Polish letters, and keys are trimmed while
  // values are not. A ';' line is an ordinary key, and a line without '=' is not a key. Only the
  // first copy of a duplicate section is searched, and keys before any section cannot be reached.
  const Case cases[] = {
      {"Ending", "Cash", "12.50"},
      {"ending", "CASH", "12.50"},
      {"Ending", "Cashier", "00B"},
      {"Ending", "Note", " two  words "},
      {"Ending", "; Comment", "not special"},
      {"Ending", "no equals sign here", std::nullopt},
      {"Ending", "Extra", std::nullopt},
      {"żÓŁW", "IMIĘ", "Łódź"},
      {"Żółw", "imię", "Łódź"},
      {"Empty", "x", std::nullopt},
      {"Missing", "Cash", std::nullopt},
      {"", "stray", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ini.Find(c.section, c.key), c.value) << c.section << "/" << c.key;
  }
  // A missing key returns the caller's default unchanged.
  EXPECT_EQ(ini.ReadString("Missing", "x", "¨"), "¨");
  // Names are listed trimmed, in file order, once each; the empty section is listed too.
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Ending", "Żółw", "Empty"}));
  const auto values = ini.SectionValues("ending");
  // Five entries: Cash, cash, Cashier, Note and "; Comment". Duplicates stay in the list even
  // though lookups take the first, and the second [ENDING] adds nothing.
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[1], (std::pair<std::string, std::string>{"cash", "99"}));
}

TEST(IniDocumentReadTest, NumbersAndBooleans) {
  struct Case {
    const char* value;
    int asInt;    // read with default 42
    bool asBool;  // read with default true
  };
  // Blanks and a leading '+' are accepted. Trailing text, a decimal point, an empty value or a
  // number too large for int fall back to 42. Only "0" reads false; with a default of true, these
  // rows do not show whether non-numbers take the default or count as true.
  const Case cases[] = {
      {"0", 0, false},
      {"1", 1, true},
      {"2", 2, true},
      {"-1", -1, true},
      {" 7 ", 7, true},
      {"+3", 3, true},
      {"abc", 42, true},
      {"", 42, true},
      {"12abc", 42, true},
      {"1.5", 42, true},
      {"99999999999", 42, true},
  };
  for (const auto& c : cases) {
    TIniDocument ini;
    ini.LoadFromBytes(std::string("[S]\r\nK=") + c.value + "\r\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", 42), c.asInt) << c.value;
    EXPECT_EQ(ini.ReadBool("S", "K", true), c.asBool) << c.value;
  }
  TIniDocument ini;
  // With nothing loaded, both reads return their defaults.
  EXPECT_EQ(ini.ReadInteger("S", "K", 5), 5);
  EXPECT_FALSE(ini.ReadBool("S", "K", false));
}

TEST(IniDocumentReadTest, ByteOrderMarkMeansUtf8) {
  TIniDocument ini;
  // The byte order mark switches decoding to UTF-8 line by line; the last line holds a byte that
  // is not valid UTF-8.
  ini.LoadFromBytes("\xEF\xBB\xBF[Typ]\nNazwa=Zażółć\nZły=\xB3\n");
  EXPECT_EQ(ini.ReadString("typ", "nazwa", ""), "Zażółć");
  EXPECT_EQ(ini.ReadString("Typ", "Zły", ""), "ł");  // not UTF-8: read as Windows-1250
  // ToBytes drops the mark, turns LF into CRLF and writes the text in the single-byte code page,
  // so a loaded UTF-8 file is saved converted.
  EXPECT_EQ(ini.ToBytes(), "[Typ]\r\nNazwa=Za\xBF\xF3\xB3\xE6\r\nZ\xB3y=\xB3\r\n");
}

// Writing: in place, appended, erased, everything else kept byte for byte.
TEST(IniDocumentWriteTest, KeysGoInPlaceOrAtTheSectionEndAndTheRestStays) {
  TIniDocument ini;
  ini.LoadFromBytes(
      "; header comment\r\n"
      "[A]\r\n"
      "One = 1\r\n"
      "Two=2\r\n"
      "garbage line\r\n"
      "\r\n"
      "[List]\r\n"
      "0=x\r\n"
      "1=y\r\n"
      "[B]\r\n"
      "Keep=\xB1\r\n");
  // The existing key is matched without regard to case, and only its value changes; "Two" keeps
  // its spelling.
  ini.WriteString("a", "TWO", "zwei");
  // A new key goes after the last key of its section, before the garbage and blank lines that
  // follow it.
  ini.WriteString("A", "Three", "3");
  // An unknown section is appended at the end of the file.
  ini.WriteInteger("New", "Count", -12);
  ini.WriteBool("New", "Flag", true);
  ini.WriteBool("New", "Off", false);
  ini.EraseSection("LIST");
  // EraseSection removes the header and all keys of [List]; writing to it again creates a new
  // section after [New].
  ini.WriteString("List", "0", "fresh");
  // "One = 1", the comment and the garbage line come out exactly as they were loaded.
  EXPECT_EQ(ini.ToBytes(),
            "; header comment\r\n"
            "[A]\r\n"
            "One = 1\r\n"
            "Two=zwei\r\n"
            "Three=3\r\n"
            "garbage line\r\n"
            "\r\n"
            "[B]\r\n"
            "Keep=\xB1\r\n"
            "[New]\r\n"
            "Count=-12\r\n"
            "Flag=1\r\n"
            "Off=0\r\n"
            "[List]\r\n"
            "0=fresh\r\n");
  ini.DeleteKey("a", "one");
  EXPECT_FALSE(ini.KeyExists("A", "One"));
  EXPECT_TRUE(ini.KeyExists("A", "Two"));
}

TEST(IniDocumentWriteTest, ValuesThatWouldBreakTheLayoutAreMadeSafe) {
  TIniDocument ini;
  // CRLF becomes two spaces and a lone LF one, so no value can start a new line.
  ini.WriteString("S", "Multi", "line one\r\nline two\nthree");
  ini.WriteString("S", "Chinese", "名前 ok");
  ini.WriteString("S", "Nul", std::string("a\0b", 3));
  // Two matches the two characters that had no code-page byte and became '?'.
  EXPECT_EQ(ini.ReplacedCharacters(), 2u);
  // NUL is written as a space.
  EXPECT_EQ(ini.ToBytes(), "[S]\r\nMulti=line one  line two three\r\nChinese=?? ok\r\nNul=a b\r\n");
  // What the document says is what the file will hold.
  EXPECT_EQ(ini.ReadString("S", "Chinese", ""), "?? ok");
}

class IniDocumentFileTest : public ScratchDirTest {};

TEST_F(IniDocumentFileTest, SavedFileHoldsWindows1250AndLoadsBack) {
  TIniDocument ini;
  ini.WriteString("Extra lines", "0", "Dziękujemy – zapraszamy ponownie");
  const auto path = Path("doc.par");
  ini.SaveToFile(path);
  // The en dash and "ę" each become one code-page byte, and lines end with CRLF.
  EXPECT_EQ(ReadRaw(path), "[Extra lines]\r\n0=Dzi\xEAkujemy \x96 zapraszamy ponownie\r\n");
  TIniDocument back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.ReadString("extra LINES", "0", ""), "Dziękujemy – zapraszamy ponownie");
  // Only the target is left, so the save leaves no temporary file behind.
  EXPECT_EQ(Entries(), std::vector<std::string>{"doc.par"});
}

TEST_F(IniDocumentFileTest, LongestFileNameStillSaves) {
  // 251 + 4 = 255 bytes. The save must still succeed and leave no temporary name behind.
  const std::string name = std::string(251, 'p') + ".par";  // 255 bytes, the most a name may have
  TIniDocument ini;
  ini.WriteString("S", "K", "v");
  ini.SaveToFile(Path(name));
  EXPECT_EQ(ReadRaw(Path(name)), "[S]\r\nK=v\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{name});
}

TEST_F(IniDocumentFileTest, SaveKeepsThePermissionsOfTheFileItReplaces) {
  const auto path = Path("doc.ini");
  WriteRaw(path, "[S]\r\nK=1\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  TIniDocument ini;
  ASSERT_TRUE(ini.LoadFromFile(path));
  ini.WriteString("S", "K", "2");
  ini.SaveToFile(path);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The file is replaced, yet its mode bits stay 0640 instead of taking a new file's defaults.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadRaw(path), "[S]\r\nK=2\r\n");
}

// A failed save leaves the old file byte for byte and no temporary file.
TEST_F(IniDocumentFileTest, FailedSaveLeavesTheOldFileIntact) {
  const std::string old = "[Old]\r\nKey=old value \xB1\r\n";
  TIniDocument ini;
  // 200000 bytes of value exceed the 64 KiB limit used in the second case.
  ini.WriteString("New", "Big", std::string(200000, 'x'));

  enum class Failure { Rename, WriteTooLarge };
  for (const Failure failure : {Failure::Rename, Failure::WriteTooLarge}) {
    SCOPED_TRACE(static_cast<int>(failure));
    const auto path = Path("doc.par");
    WriteRaw(path, old);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    if (failure == Failure::Rename) {
      // The temporary file is complete; only the final step is refused.
      TIniDocument::FailNextRenameForTesting(true);
    } else {
      // The system refuses to let the temporary file grow past 64 KiB.
      rlimit small = saved;
      // 64 × 1024 = 65536 bytes, well below the 200000-byte value, so the temporary file's write
      // fails.
      small.rlim_cur = 64 * 1024;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    try {
      ini.SaveToFile(path);
      ADD_FAILURE() << "the save reported success";
    } catch (const EDocumentFileError& e) {
      // The error names the target path, not the temporary file.
      EXPECT_EQ(std::string(e.what()), "Nie można zapisać pliku " + path.string() + ".");
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    TIniDocument::FailNextRenameForTesting(false);
    // Both failures must leave the old bytes, including the code-page byte, and only doc.par in
    // the folder.
    EXPECT_EQ(ReadRaw(path), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"doc.par"});
  }
}

TEST_F(IniDocumentFileTest, SaveOntoAFolderOrIntoAMissingFolderFails) {
  std::filesystem::create_directory(Path("taken.par"));
  WriteRaw(Path("taken.par") / "inside.txt", "keep");
  TIniDocument ini;
  ini.WriteString("S", "K", "v");
  // A directory cannot be replaced; the save throws and leaves the folder's contents alone.
  EXPECT_THROW(ini.SaveToFile(Path("taken.par")), EDocumentFileError);
  EXPECT_EQ(ReadRaw(Path("taken.par") / "inside.txt"), "keep");
  EXPECT_THROW(ini.SaveToFile(Path("no such folder") / "x.par"), EDocumentFileError);
  // Only the folder remains, so neither failure left a temporary file.
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken.par"});
}

TEST_F(IniDocumentFileTest, MissingUnreadableAndSpecialFilesLoadAsEmpty) {
  // Opening a FIFO for reading would normally wait for a writer; the load must not block on it.
  ASSERT_EQ(::mkfifo(Path("pipe.par").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder.par"));
  for (const char* name : {"missing.par", "pipe.par", "folder.par"}) {
    TIniDocument ini;
    // Content from an earlier load must be cleared even when the new load fails.
    ini.LoadFromBytes("[S]\r\nK=left over\r\n");
    EXPECT_FALSE(ini.LoadFromFile(Path(name))) << name;  // returns at once, also for a FIFO
    EXPECT_TRUE(ini.Sections().empty()) << name;
    EXPECT_EQ(ini.ReadString("S", "K", "default"), "default") << name;
  }
}

// Damaged files: everything readable is read, nothing crashes, memory stays bounded.
TEST_F(IniDocumentFileTest, DamagedFilesLoadWhatTheyCan) {
  // A fixed seed makes the random bytes the same on every run.
  std::mt19937 random(1234);
  std::string binary(100000, '\0');
  for (char& ch : binary)
    ch = static_cast<char>(random());
  const std::string hugeLine(TIniDocument::kMaxLineBytes * 4, 'q');

  struct Case {
    const char* name;
    std::string bytes;
    std::string expectedK;  // [S] K, "default" when it cannot be read
    bool truncated;
  };
  // Keys before any section are unreachable, and a line cut off by the file's end is ignored. A
  // line longer than kMaxLineBytes is skipped, and the next line still reads. A value line is cut
  // to kMaxLineBytes, which leaves kMaxLineBytes − 2 bytes after "K=". Passing kMaxFileBytes or
  // kMaxLines stops reading and sets Truncated, so [S2] is never reached.
  const std::vector<Case> cases = {
      {"no sections", "K=1\r\nJ=2\r\n", "default", false},
      {"cut in a key", "[S]\r\nK=ok\r\nLon", "ok", false},
      {"cut in a header", "[S]\r\nK=ok\r\n[Oth", "ok", false},
      {"binary", binary, "default", false},
      {"binary then text", binary + "\n[S]\nK=after\n", "after", false},
      {"huge line", "[S]\r\n" + hugeLine + "\r\nK=after\r\n", "after", false},
      {"huge value", "[S]\r\nK=" + hugeLine + "\r\n",
       std::string(TIniDocument::kMaxLineBytes - 2, 'q'), false},
      {"too large",
       "[S]\r\nK=start\r\n" + std::string(TIniDocument::kMaxFileBytes, 'z') + "\r\n[S2]\r\nX=1\r\n",
       "start", true},
      {"too many lines",
       "[S]\r\nK=start\r\n" + std::string(TIniDocument::kMaxLines, '\n') + "[S2]\r\nX=1\r\n",
       "start", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = Path("damaged.par");
    WriteRaw(path, c.bytes);
    TIniDocument ini;
    // Damaged files still load; true means the file was read, not that all of it was understood.
    ASSERT_TRUE(ini.LoadFromFile(path));
    EXPECT_EQ(ini.ReadString("S", "K", "default"), c.expectedK);
    EXPECT_EQ(ini.Truncated(), c.truncated);
    EXPECT_FALSE(ini.KeyExists("S2", "X"));
    // Writing into the damaged file works and the key reads back.
    ini.WriteString("S", "New", "value");
    ini.SaveToFile(path);
    TIniDocument back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(back.ReadString("S", "New", ""), "value");
  }
}

TEST_F(IniDocumentFileTest, UntouchedBinaryLinesSurviveASave) {
  std::string line;
  // Every byte value except CR and LF, so the line cannot split; it must pass through a save
  // untouched.
  for (int b = 0; b < 256; ++b) {
    if (b != '\r' && b != '\n')
      line += static_cast<char>(b);
  }
  const auto path = Path("bytes.ini");
  WriteRaw(path, "[S]\r\n" + line + "\r\n");
  TIniDocument ini;
  ASSERT_TRUE(ini.LoadFromFile(path));
  ini.WriteString("T", "K", "1");
  ini.SaveToFile(path);
  EXPECT_EQ(ReadRaw(path), "[S]\r\n" + line + "\r\n[T]\r\nK=1\r\n");
}

}  // namespace
}  // namespace kestra::documents
