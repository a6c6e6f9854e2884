// Copyright (c) 2026 Kestra workbench developers.
// Tests of the protected-memory document catalogue and file-name rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "rendering/pm_info.h"

namespace kr = kestra::rendering;

namespace {

// Every test reads the catalogue through this reference.
const kr::TPMInfo& Info() {
  return kr::PMInfo();
}

// A scratch folder removed after the test.
class TempDir {
 public:
  // The name joins the process id with a per-process counter, so parallel test processes and
  // several TempDirs in one test do not collide. A leftover folder of the same name is removed
  // before the folder is created.
  TempDir() {
    path_ = std::filesystem::temp_directory_path() /
            ("rcore-pm-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }
  // Writes one byte so the name exists as a regular file; the temporary stream closes at the end
  // of the statement.
  void Touch(const std::string& name) const { std::ofstream(path_ / name) << "x"; }

 private:
  // Shared by all instances and incremented on each construction.
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

}  // namespace

// Index and Type are equal in each row. From index 1 on, the mask is 1 << (index - 1), so index 6
// gives 0x20, while the unknown-type row 0 has mask 0. Every lookup of a row must return the same
// entry pointer.
TEST(PMInfo, CatalogueRows) {
  struct Row {
    int index;
    const char* ext;
    const char* content;
    const char* name;
    uint32_t mask;
  };
  const Row rows[] = {
      {0, ".JPK", "nieWiadomo", "Nieznany typ dokumentu", 0x00},
      {1, ".RF", "rapFisk", "Raport fiskalny", 0x01},
      {2, ".PR", "paragon", "Paragon", 0x02},
      {3, ".PA", "paragAnul", "Paragon anulowany", 0x04},
      {4, ".FK", "faktura", "Faktura", 0x08},
      {5, ".FA", "faAnul", "Faktura anulowana", 0x10},
      {6, ".RD", "rapDob", "Raport dobowy", 0x20},
      {7, ".WN", "wydrNiefisk", "Wydruk niefiskalny", 0x40},
      {8, ".ZE", "zdarzenie", "Zdarzenie", 0x80},
  };
  // Exactly nine entries, indices 0 to 8.
  ASSERT_EQ(Info().Items().size(), 9u);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ext);
    const kr::TPMDocumentInfo* byExt = Info().GetByFileExt(r.ext);
    ASSERT_NE(byExt, nullptr);
    EXPECT_EQ(byExt->Index(), r.index);
    EXPECT_EQ(byExt->Type(), r.index);
    EXPECT_EQ(byExt->IntType(), r.mask);
    EXPECT_EQ(Info().GetByContentName(r.content), byExt);
    EXPECT_EQ(Info().GetByType(static_cast<uint8_t>(r.index)), byExt);
    EXPECT_EQ(Info().GetByIntType(r.mask), byExt);
    EXPECT_EQ(Info().GetIntTypeByFileExt(r.ext), r.mask);
    EXPECT_EQ(Info().GetIntTypeByContentName(r.content), r.mask);
    EXPECT_EQ(Info().GetNameByFileExt(r.ext), r.name);
    EXPECT_EQ(Info().GetNameByIntType(r.mask), r.name);
    EXPECT_EQ(Info().GetFileExtByIntType(r.mask), r.ext);
    EXPECT_EQ(Info().GetFileExtByType(static_cast<uint8_t>(r.index)), r.ext);
    EXPECT_EQ(Info().GetContentNameByType(static_cast<uint8_t>(r.index)), r.content);
    // IntTypeToType and TypeToIntType undo each other on every catalogue row.
    EXPECT_EQ(Info().IntTypeToType(r.mask), r.index);
    EXPECT_EQ(Info().TypeToIntType(static_cast<uint8_t>(r.index)), r.mask);
  }
}

// Misses answer nullptr, 0 or an empty string rather than throwing. 0x03 sets two bits, so it
// matches no single entry.
TEST(PMInfo, LookupsThatFindNothing) {
  EXPECT_EQ(Info().GetByFileExt(".XYZ"), nullptr);
  EXPECT_EQ(Info().GetByFileExt("PR"), nullptr);           // the dot belongs to the extension
  EXPECT_EQ(Info().GetByContentName("Paragon"), nullptr);  // content names match exactly
  EXPECT_EQ(Info().GetByIntType(0x03), nullptr);
  EXPECT_EQ(Info().GetByType(9), nullptr);
  EXPECT_EQ(Info().GetIntTypeByFileExt(".XYZ"), 0u);
  EXPECT_EQ(Info().GetNameByFileExt(".XYZ"), "");
  EXPECT_EQ(Info().GetNameByIntType(0x100), "");
  EXPECT_EQ(Info().GetFileExtByType(200), "");
  EXPECT_EQ(Info().GetContentNameByType(9), "");
  // A miss here returns the same 0 as the unknown-type row, so the two cannot be told apart.
  EXPECT_EQ(Info().IntTypeToType(0x300), 0);
  EXPECT_EQ(Info().TypeToIntType(42), 0u);
  // Extensions compare without regard to case.
  EXPECT_EQ(Info().GetIntTypeByFileExt(".pr"), 0x02u);
}

// The all mask covers bits 0 to 7 and the sale mask 0x1E covers bits 1 to 4. IntMaskToTypes moves
// mask bit k to type bit k + 1, because type 0 has no mask bit: 0x1E becomes 0x003C (types 2 to 5)
// and 0xFF becomes 0x01FE.
TEST(PMInfo, Masks) {
  EXPECT_EQ(kr::TPMInfo::GetIntMaskForAll(), 0xFFu);
  EXPECT_EQ(kr::TPMInfo::GetIntMaskForSale(), 0x1Eu);
  struct Case {
    uint32_t mask;
    uint16_t types;
  };
  const Case cases[] = {
      {0x00, 0x0000}, {0x01, 0x0002}, {0x1E, 0x003C},
      {0xFF, 0x01FE}, {0x80, 0x0100}, {0xF00, 0x0000},  // bits beyond the catalogue name no type
  };
  for (const Case& c : cases)
    EXPECT_EQ(Info().IntMaskToTypes(c.mask), c.types) << c.mask;
}

// Indices 0 to 9 are accepted; 10 and -1 throw std::logic_error.
TEST(PMInfo, IndexAboveNineIsAProgrammingError) {
  EXPECT_NO_THROW(kr::TPMDocumentInfo(9, ".X", "x", "X"));
  EXPECT_THROW(kr::TPMDocumentInfo(10, ".X", "x", "X"), std::logic_error);
  EXPECT_THROW(kr::TPMDocumentInfo(-1, ".X", "x", "X"), std::logic_error);
}

// A name holds an eight-digit number, a date, a time with milliseconds and an extension. The
// expected stamp is the day count from EncodeDate plus the day fraction from EncodeTime.
TEST(PMInfo, ParsePMDocFileName) {
  double date = 0, time = 0;
  ASSERT_TRUE(kr::EncodeDate(2026, 12, 14, date));
  ASSERT_TRUE(kr::EncodeTime(13, 5, 7, 123, time));
  double dateOnly = 0;
  ASSERT_TRUE(kr::EncodeDate(2024, 2, 29, dateOnly));
  double timeOnly = 0;
  ASSERT_TRUE(kr::EncodeTime(23, 59, 59, 999, timeOnly));
  struct Case {
    std::string name;
    uint64_t number;
    double stamp;
    uint8_t type;
  };
  // Each part fails on its own. A bad number gives 0, an impossible time keeps only the date, an
  // impossible date keeps only the time, and an unknown or missing extension gives type 0.
  // Directory parts, letter case and the separator characters do not matter.
  const Case cases[] = {
      {"00001234_2026-12-14_13-05-07.123.PR", 1234, date + time, 2},
      {"/karta/DATA/00001234_2026-12-14_13-05-07.123.pr", 1234, date + time, 2},  // path, case
      {"C:\\karta\\00000007 2026.12.14 13:05:07,123.RD", 7, date + time, 6},  // separators ignored
      {"ABCD1234_2026-12-14_13-05-07.123.PR", 0, date + time, 2},             // number not numeric
      {"00000001_2024-02-29_25-00-00.000.FK", 1, dateOnly, 4},                // hour 25: time 0
      {"00000001_2023-02-29_23-59-59.999.FA", 1, timeOnly, 5},                // no 29 Feb: date 0
      {"00000001_2026-1x-14_13-05-07.123.ZE", 1, time, 8},                    // month not numeric
      {"00000002.JPK", 2, 0, 0},
      {"00000002_2026-12-14_13-05-07.123.XYZ", 2, date + time, 0},
      {"", 0, 0, 0},
      {"1.PR", 0, 0, 2},  // "1.PR" as characters 1..8 is not a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kr::TPMDocFileName parsed = Info().ParsePMDocFileName(c.name);
    EXPECT_EQ(parsed.number, c.number);
    EXPECT_DOUBLE_EQ(parsed.timeStamp, c.stamp);
    EXPECT_EQ(parsed.type, c.type);
  }
  // DecodeDateTime reverses the encoding down to the millisecond.
  const kr::TDateTimeParts p = kr::DecodeDateTime(date + time);
  EXPECT_EQ(p.year, 2026);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.day, 14);
  EXPECT_EQ(p.hour, 13);
  EXPECT_EQ(p.minute, 5);
  EXPECT_EQ(p.second, 7);
  EXPECT_EQ(p.millisecond, 123);
  // Day 0 is 1899-12-30, day 2 1900-01-01.
  double d0 = -1;
  ASSERT_TRUE(kr::EncodeDate(1899, 12, 30, d0));
  EXPECT_EQ(d0, 0.0);
  ASSERT_TRUE(kr::EncodeDate(1900, 1, 1, d0));
  EXPECT_EQ(d0, 2.0);
}

// Companion names append .JWS, .PRINTOUT or .METADATA to the whole document name. IsJPKFileName
// rejects a name ending in any of them regardless of case, looks only at the last path component,
// and accepts a name with no extension.
TEST(PMInfo, CompanionFileNames) {
  const std::string doc = "00001234_2026-12-14_13-05-07.123.PR";
  EXPECT_EQ(kr::TPMInfo::GetReceiptJWSFileName(doc), doc + ".JWS");
  EXPECT_EQ(kr::TPMInfo::GetPrintoutFileName(doc), doc + ".PRINTOUT");
  EXPECT_EQ(kr::TPMInfo::GetMetaDataFileName(doc), doc + ".METADATA");
  struct Case {
    const char* name;
    bool jpk;
  };
  const Case cases[] = {
      {"00001234.PR", true},           {"00001234.PR.JWS", false}, {"00001234.PR.printout", false},
      {"00001234.PR.METADATA", false}, {"noextension", true},      {"dir.JWS/00001234.PR", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kr::TPMInfo::IsJPKFileName(c.name), c.jpk) << c.name;
}

TEST(PMInfo, PreviousDocumentFile) {
  // Accepted documents are 3, 7 and 12. The companion, the type 8 and type 0 documents, the .txt
  // file and the name whose first eight characters are not all digits must never be chosen.
  TempDir dir;
  for (const char* name : {"00000003_2026-12-14_10-00-00.000.PR", "00000003_x.PR.JWS",
                           "00000005_2026-12-14_11-00-00.000.ZE",   // type 8: not accepted
                           "00000006_2026-12-14_11-00-00.000.JPK",  // type 0: not accepted
                           "00000007_2026-12-14_12-00-00.000.RD", "00000009_a.txt",
                           "0000010_short.PR", "00000012_2026-12-14_12-00-00.000.WN"}) {
    dir.Touch(name);
  }
  // This folder is named like a valid document 11, so only the regular-file check keeps it out.
  std::filesystem::create_directories(dir.Path() / "00000011_dir.PR");  // a folder, not a file
  struct Case {
    const char* from;
    const char* expected;
  };
  // The answer is the accepted file with the largest number strictly below the given one. From 12
  // it is 7, from 7 it is 3, from 3 or 1 nothing, and from 99999999 it is 12; a name without a
  // number finds nothing.
  const Case cases[] = {
      {"00000012_2026-12-14_13-00-00.000.FK", "00000007_2026-12-14_12-00-00.000.RD"},
      {"00000008_2026-12-14_13-00-00.000.FK", "00000007_2026-12-14_12-00-00.000.RD"},
      {"00000007_2026-12-14_13-00-00.000.FK", "00000003_2026-12-14_10-00-00.000.PR"},
      {"00000003_2026-12-14_13-00-00.000.FK", ""},
      {"00000001_2026-12-14_13-00-00.000.FK", ""},
      {"99999999_2026-12-14_13-00-00.000.FK", "00000012_2026-12-14_12-00-00.000.WN"},
      {"notanumber.FK", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const std::filesystem::path got = Info().GetPrevDocFileName(dir.Path() / c.from);
    if (*c.expected == 0) {
      EXPECT_TRUE(got.empty()) << got;
    } else {
      EXPECT_EQ(got, dir.Path() / c.expected);
    }
  }
  // A folder that does not exist yields an empty path.
  EXPECT_TRUE(Info().GetPrevDocFileName(dir.Path() / "missing" / "00000005.PR").empty());
}

// An empty or missing folder is no protected-memory directory. A folder of documents, their
// companions and a lowercase .jpk counts, and subfolders are ignored. A single other file such as
// notes.txt rejects the folder.
TEST(PMInfo, ProtectedMemoryDirectoryAndCard) {
  TempDir empty;
  EXPECT_FALSE(Info().IsProtectedMemoryDirectory(empty.Path()));
  EXPECT_FALSE(Info().IsProtectedMemoryDirectory(empty.Path() / "missing"));

  TempDir docs;
  docs.Touch("00000001_2026-12-14_10-00-00.000.PR");
  docs.Touch("00000001_2026-12-14_10-00-00.000.PR.JWS");
  docs.Touch("00000001_2026-12-14_10-00-00.000.PR.PRINTOUT");
  docs.Touch("00000001_2026-12-14_10-00-00.000.PR.METADATA");
  docs.Touch("00000002_2026-12-14_10-00-00.000.jpk");
  std::filesystem::create_directories(docs.Path() / "sub");  // folders do not count
  EXPECT_TRUE(Info().IsProtectedMemoryDirectory(docs.Path()));
  docs.Touch("notes.txt");
  EXPECT_FALSE(Info().IsProtectedMemoryDirectory(docs.Path()));

  // A card needs both PAR.TXT and a DATA folder; either one alone is not enough.
  TempDir card;
  EXPECT_FALSE(kr::TPMInfo::IsProtectedMemoryCard(card.Path()));
  card.Touch("PAR.TXT");
  EXPECT_FALSE(kr::TPMInfo::IsProtectedMemoryCard(card.Path()));
  std::filesystem::create_directories(card.Path() / "DATA");
  EXPECT_TRUE(kr::TPMInfo::IsProtectedMemoryCard(card.Path()));

  TempDir wrongKinds;  // DATA as a file and PAR.TXT as a folder is no card
  wrongKinds.Touch("DATA");
  std::filesystem::create_directories(wrongKinds.Path() / "PAR.TXT");
  EXPECT_FALSE(kr::TPMInfo::IsProtectedMemoryCard(wrongKinds.Path()));
}
