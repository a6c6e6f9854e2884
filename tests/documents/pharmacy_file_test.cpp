// Copyright (c) 2026 Kestra workbench developers.
// Tests of the pharmacy receipt file: exact keys, reading back, defaults.
#include "documents/pharmacy_file.h"

#include "documents/document_file_test_util.h"

namespace kestra::documents {
namespace {

// Tests the pharmacy receipt file writer and reader in a scratch directory. They check the exact
// bytes written for a sample document, how rewriting an existing file treats its sections, and the
// defaults and warnings for missing or bad values. Keys in Receipt lines are the row number from 1
// followed by a column digit, six columns per row. So 13 is row 1's price and 25 is row 2's last
// column, written even when empty.
class PharmacyFileTest : public testing::ScratchDirTest {};

TPharmacyDocument Sample() {
  TPharmacyDocument p;
  p.online = false;
  p.footerLines = {"Zdrowia!"};
  p.lines = {{"Apap", "2", "B", "9.99", "3.00", "R 100%"}, {"Witamina C", "1", "A", "5", "5", ""}};
  p.cash = "20.00";
  p.cashier = "02C";
  p.copyCount = "3";
  return p;
}

TEST_F(PharmacyFileTest, WritesExactlyTheseKeysAndReadsThemBack) {
  const auto path = Path("p.apt");
  WritePharmacyFile(path, Sample());
  EXPECT_EQ(ReadRaw(path),
            "[Type]\r\nONLINE=0\r\n[Extra lines]\r\n0=Zdrowia!\r\n"
            "[Receipt lines]\r\n10=Apap\r\n11=2\r\n12=B\r\n13=9.99\r\n14=3.00\r\n15=R 100%\r\n"
            "20=Witamina C\r\n21=1\r\n22=A\r\n23=5\r\n24=5\r\n25=\r\n"
            "[Ending]\r\nCash=20.00\r\nCashier=02C\r\nCopyCount=3\r\n");
  const auto read = ReadPharmacyFile(path);
  TPharmacyDocument expected = Sample();
  // A read returns the grid padded to kPharmacyLineRows rows, so the expected document is padded
  // the same way.
  expected.lines.resize(kPharmacyLineRows);
  EXPECT_EQ(read.document, expected);
  EXPECT_TRUE(read.warnings.empty());
}

TEST_F(PharmacyFileTest, ListSectionsAreErasedAndOtherSectionsKept) {
  const auto path = Path("old.apt");
  WriteRaw(path,
           "[Receipt lines]\r\n10=Stary\r\n20=Stary 2\r\n30=Stary 3\r\n"
           "[Extra lines]\r\n0=a\r\n1=b\r\n[Notes]\r\nkeep=yes\r\n");
  TPharmacyDocument p;
  p.lines = {{"Nowy", "1", "A", "1", "1", ""}};
  WritePharmacyFile(path, p);
  TIniDocument ini;
  ASSERT_TRUE(ini.LoadFromFile(path));
  // The one new row of six columns replaces the three old rows. The footer list is emptied because
  // the new document has none. The unrelated Notes section survives and is read back with names in
  // a different case.
  EXPECT_EQ(ini.SectionValues("Receipt lines").size(), 6u);
  EXPECT_FALSE(ini.KeyExists("Receipt lines", "20"));
  EXPECT_TRUE(ini.SectionValues("Extra lines").empty());
  EXPECT_EQ(ini.ReadString("notes", "KEEP", ""), "yes");
}

TEST_F(PharmacyFileTest, DefaultsMarkersAndBadValues) {
  const auto path = Path("d.apt");
  // Section names in lower and upper case are still found. 0xA8 reads as an empty cell, column 6
  // is past the row, and CopyCount is negative.
  WriteRaw(path,
           "[receipt lines]\r\n10=Lek\r\n15=\xA8\r\n16=seventh column\r\n"
           "[ENDING]\r\nCopyCount=-1\r\n");
  const auto read = ReadPharmacyFile(path);
  const TPharmacyDocument& d = read.document;
  EXPECT_TRUE(d.online);
  EXPECT_EQ(d.lines[0], (TPharmacyRow{"Lek", "", "", "", "", ""}));
  EXPECT_EQ(d.cash, "0");
  EXPECT_EQ(d.cashier, "00A");
  EXPECT_EQ(d.copyCount, "1");
  // The first warning names key 16, and the second names CopyCount, which falls back to 1.
  ASSERT_EQ(read.warnings.size(), 2u);
  EXPECT_NE(read.warnings[0].find("16"), std::string::npos);
  EXPECT_NE(read.warnings[1].find("CopyCount"), std::string::npos);
}

}  // namespace
}  // namespace kestra::documents
