// Copyright (c) 2026 Kestra workbench developers.
// The readout pages' plain code: report answers and their assembly, the decoded data, file
// names made from printer data, and the rendering library loaded at run time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ecopy/rendering_library.h"
#include "ecopy/report_chunks.h"
#include "ecopy/report_data.h"
#include "ecopy/safe_names.h"
#include "emulator/paper_roll.h"
#include "protocol/online_codecs.h"

namespace kestra::ecopy {
namespace {

namespace fs = std::filesystem;

TEST(ReportChunk, FieldsOfTheAnswer) {
  struct TCase {
    const char* body;
    TChunkStatus status;
    int format;
    long long total;
    long long position;
    const char* data;
  };
  const TCase cases[] = {
      {"!r0/1/12/0/0/QUJD\r", TChunkStatus::More, 1, 12, 0, "QUJD"},
      {"xx!r1/0/8/4/9/RUZH\rtail", TChunkStatus::Last, 0, 8, 4, "RUZH"},
      {"!r3/2/100/0/0/\r", TChunkStatus::Preparing, 2, 100, 0, ""},
      {"!r2/", TChunkStatus::Nothing, -1, 2147483647, 0, ""},
      {"!r4/0/0/0/0/\r", TChunkStatus::Nothing, 0, 0, 0, ""},
      {"!rX/0/0/0/0/\r", TChunkStatus::Nothing, 0, 0, 0, ""},
      // No "!r" at all: nothing is taken from the text.
      {"1/0/5/0/0/QUJD\r", TChunkStatus::Nothing, -1, 2147483647, 0, ""},
      // Fields that are not numbers take their defaults.
      {"!r0/a/b/c/0/QQ\r", TChunkStatus::More, -1, 2147483647, 0, "QQ"},
  };
  for (const auto& c : cases) {
    const TReportChunk chunk = ParseReportChunk(c.body);
    EXPECT_EQ(chunk.status, c.status) << c.body;
    EXPECT_EQ(chunk.format, c.format) << c.body;
    EXPECT_EQ(chunk.total, c.total) << c.body;
    EXPECT_EQ(chunk.position, c.position) << c.body;
    EXPECT_EQ(chunk.data, c.data) << c.body;
  }
}

TReportChunk Chunk(long long position, const std::string& data, long long total = 8) {
  TReportChunk c;
  c.status = TChunkStatus::More;
  c.format = 0;
  c.total = total;
  c.position = position;
  c.data = data;
  return c;
}

TEST(ReportAssembly, TakesChunksInOrderAndARepeatOnce) {
  TReportAssembly a;
  EXPECT_FALSE(a.Add(Chunk(0, "QUJD")));
  EXPECT_FALSE(a.Add(Chunk(0, "QUJD")));  // the same chunk sent again
  EXPECT_TRUE(a.CheckComplete());
  EXPECT_FALSE(a.Add(Chunk(4, "REVG")));
  EXPECT_EQ(a.Text(), "QUJDREVG");
  EXPECT_FALSE(a.CheckComplete());
}

TEST(ReportAssembly, RefusesWhatDoesNotFit) {
  struct TCase {
    const char* what;
    std::vector<TReportChunk> chunks;
  };
  const TCase cases[] = {
      {"a chunk from the future", {Chunk(0, "QUJD"), Chunk(8, "REVG")}},
      {"an earlier chunk with other data", {Chunk(0, "QUJD"), Chunk(4, "REVG"), Chunk(0, "QUJE")}},
      {"more than announced", {Chunk(0, "QUJDREVG"), Chunk(8, "SA")}},
      {"a total beyond the bound", {Chunk(0, "QQ", (64ll << 20) + 1)}},
      {"a negative position", {Chunk(-4, "QQ")}},
  };
  for (const auto& c : cases) {
    TReportAssembly a;
    std::optional<std::string> problem;
    for (const auto& chunk : c.chunks) {
      problem = a.Add(chunk);
      if (problem)
        break;
    }
    ASSERT_TRUE(problem) << c.what;
    EXPECT_FALSE(problem->empty()) << c.what;
  }
}

TEST(ReportData, Base64IsPaddedAndTruncatedTextRefused) {
  EXPECT_EQ(DecodeReportBase64("QUJD"), ByteString("ABC"));
  EXPECT_EQ(DecodeReportBase64("QUI"), ByteString("AB"));  // padding left off
  EXPECT_EQ(DecodeReportBase64("QQ"), ByteString("A"));
  EXPECT_FALSE(DecodeReportBase64("QUJDR"));  // cut off in the middle of a character
  EXPECT_FALSE(DecodeReportBase64("QU*D"));
}

TEST(ReportData, JsonLaidOutOrRefused) {
  const auto pretty = PrettyJson(R"({"raport":"Zażółć","n":[1,2]})");
  ASSERT_TRUE(pretty);
  EXPECT_NE(pretty->find("\n  \"n\": [\n    1,"), std::string::npos) << *pretty;
  EXPECT_NE(pretty->find("Zażółć"), std::string::npos);
  std::string error;
  EXPECT_FALSE(PrettyJson(R"({"raport": )", &error));
  EXPECT_EQ(error, "Dane raportu nie są poprawnym tekstem JSON.");
  // Nesting that would only exhaust the stack is refused before parsing.
  EXPECT_FALSE(PrettyJson(std::string(100000, '[') + std::string(100000, ']'), &error));
  EXPECT_EQ(error, "Dane JSON raportu są zagnieżdżone zbyt głęboko.");
  // Brackets inside strings do not count.
  EXPECT_TRUE(PrettyJson("\"" + std::string(1000, '[') + "\""));
}

TEST(SafeNames, HostileNamesStayOneFileName) {
  struct TCase {
    std::string text;
    std::string name;
  };
  const TCase cases[] = {
      {"JPK_123_1", "JPK_123_1"},
      {"../../x", "____x"},
      {"..", "_"},
      {".", "dokument"},
      {"a/b", "a_b"},
      {"a\\b", "a_b"},
      {"/etc/passwd", "_etc_passwd"},
      {"a..b", "a_b"},
      {"...hidden", "_hidden"},
      {".profile", "profile"},
      {std::string("a\nb\rc\x01"
                   "d\x7f",
                   8),
       "a_b_c_d_"},
      {std::string("x\0y", 3), "x_y"},
      {"C:raport?*", "C_raport__"},
      {"  spacja. ", "spacja"},
      {"", "dokument"},
      {"Paragon żółty", "Paragon żółty"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SafeFileName(c.text), c.name) << c.text;
  }
  // Very long: cut, and never inside a UTF-8 character.
  const std::string longName = SafeFileName(std::string(500, 'a'));
  EXPECT_EQ(longName.size(), kMaxSafeNameLength);
  const std::string polish = SafeFileName("a" + std::string(200, '\xC5') + "\x82");
  EXPECT_LE(polish.size(), kMaxSafeNameLength);
  std::string letters;
  for (int i = 0; i < 80; ++i)
    letters += "ż";
  const std::string cut = SafeFileName(letters);
  EXPECT_EQ(cut.size() % 2, 0u);
  EXPECT_EQ(cut, letters.substr(0, cut.size()));
}

TEST(SafeNames, FilesStayInTheChosenFolder) {
  const fs::path root = fs::temp_directory_path() / ("ecopy_names_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "chosen");
  for (const std::string hostile : {"../../x", "a/b", "..", "../chosen/../../y", "/tmp/z"}) {
    const fs::path file = FileInFolder(root / "chosen", hostile, ".txt");
    EXPECT_EQ(file.parent_path(), root / "chosen") << hostile;
    EXPECT_EQ(fs::weakly_canonical(file).parent_path(), fs::weakly_canonical(root / "chosen"));
  }
  // A link planted in the folder is not written through.
  fs::create_symlink(root / "outside.txt", root / "chosen" / "JPK_7.txt");
  EXPECT_THROW(FileInFolder(root / "chosen", "JPK_7", ".txt"), EUnsafeFileName);
  fs::remove_all(root);
}

TEST(RenderingLibrary, MissingLibraryIsNamedInPolish) {
  const fs::path nowhere = fs::temp_directory_path() / "ecopy_no_library" / kRenderingLibraryFile;
  const TRenderOutcome r = RenderRecordStream("abc", nowhere);
  EXPECT_EQ(r.kind, TRenderOutcome::Kind::Missing);
  EXPECT_EQ(r.message, "Brak biblioteki " + nowhere.string() + ".");
}

TEST(RenderingLibrary, LooksBesideTheProgramUnlessPointedElsewhere) {
  EXPECT_EQ(RenderingLibraryPath(), ProgramFolder() / kRenderingLibraryFile);
  SetRenderingLibraryFolder("/somewhere");
  EXPECT_EQ(RenderingLibraryPath(), fs::path("/somewhere") / kRenderingLibraryFile);
  SetRenderingLibraryFolder({});
  EXPECT_EQ(RenderingLibraryPath().parent_path(), ProgramFolder());
}

// Installed, the programs sit in bin/ and the library in lib/ beside it (a
// symbolic link chain ending in the versioned file); in the build tree and in
// a copied folder the library sits beside the program and wins.
TEST(RenderingLibrary, FoundBesideTheProgramOrInTheInstalledLibraryFolder) {
  const fs::path root = fs::temp_directory_path() / "ecopy_install_layout";
  fs::remove_all(root);
  const fs::path bin = root / "bin";
  const fs::path lib = (bin / KESTRA_LIBDIR_FROM_BINDIR).lexically_normal();
  fs::create_directories(bin);
  fs::create_directories(lib);
  const fs::path built = fs::path(KESTRA_RENDERING_LIBRARY_DIR) / kRenderingLibraryFile;
  const std::string versioned = std::string(kRenderingLibraryFile) + "." KESTRA_RENDERING_SOVERSION;

  // Nothing there: the place beside the program is named.
  EXPECT_EQ(FindRenderingLibrary(bin), bin / kRenderingLibraryFile);

  // Only the unversioned development link (a plain copy here) in lib/.
  fs::copy_file(built, lib / kRenderingLibraryFile);
  EXPECT_EQ(FindRenderingLibrary(bin), lib / kRenderingLibraryFile);

  // The versioned file of the run-time package comes first.
  fs::copy_file(built, lib / (versioned + ".1.0"));
  fs::create_symlink(versioned + ".1.0", lib / versioned);
  EXPECT_EQ(FindRenderingLibrary(bin), lib / versioned);

  // A copy beside the program wins over the installed one.
  fs::copy_file(built, bin / kRenderingLibraryFile);
  EXPECT_EQ(FindRenderingLibrary(bin), bin / kRenderingLibraryFile);
  fs::remove(bin / kRenderingLibraryFile);

  // The library found through the installed layout really renders.
  emulator::TDocumentBuilder b(emulator::TDocumentKind::NonFiscal, 1);
  b.Center("RAPORT OKRESOWY");
  const auto records = emulator::DocumentToRecordStream(b.Take(), true);
  const TRenderOutcome drawn =
      RenderRecordStream(ByteString(records.begin(), records.end()), FindRenderingLibrary(bin));
  EXPECT_EQ(drawn.kind, TRenderOutcome::Kind::Png) << drawn.message;
  fs::remove_all(root);
}

TEST(RenderingLibrary, RendersAPrintoutAndReportsWhatItCannot) {
  const fs::path library = fs::path(KESTRA_RENDERING_LIBRARY_DIR) / kRenderingLibraryFile;
  emulator::TDocumentBuilder b(emulator::TDocumentKind::NonFiscal, 1);
  b.Center("RAPORT OKRESOWY");
  b.Columns("Razem", "12,50");
  const auto records = emulator::DocumentToRecordStream(b.Take(), true);
  const TRenderOutcome drawn =
      RenderRecordStream(ByteString(records.begin(), records.end()), library);
  ASSERT_EQ(drawn.kind, TRenderOutcome::Kind::Png) << drawn.message;
  EXPECT_TRUE(IsPngFile(drawn.png));

  // An empty stream has no line to draw.
  const TRenderOutcome empty = RenderRecordStream("", library);
  EXPECT_EQ(empty.kind, TRenderOutcome::Kind::Empty);
  EXPECT_FALSE(empty.message.empty());
  // A file that is no library at all.
  const fs::path fake = fs::temp_directory_path() / ("ecopy_fake_" + std::to_string(getpid()));
  std::ofstream(fake) << "not a library";
  EXPECT_EQ(RenderRecordStream("abc", fake).kind, TRenderOutcome::Kind::Missing);
  fs::remove(fake);
  // A library without the two functions.
  for (const char* other :
       {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1"}) {
    if (fs::exists(other)) {
      EXPECT_EQ(RenderRecordStream("abc", other).kind, TRenderOutcome::Kind::NoFunctions);
      break;
    }
  }
}

}  // namespace
}  // namespace kestra::ecopy
