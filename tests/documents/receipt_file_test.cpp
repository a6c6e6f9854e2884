// Copyright (c) 2026 Kestra workbench developers.
// Tests of the receipt file: the exact keys written, reading back, defaults and damaged files.
#include "documents/receipt_file.h"

#include "documents/document_file_test_util.h"

namespace kestra::documents {
namespace {

// Tests the receipt file writer and reader: the exact keys of a Polish receipt, the Macedonian
// extras, round trips in both printer versions, three-digit keys, and rewriting an existing file.
// They also cover defaults, cell addressing, the Cash2 rule, warnings for bad values, and damaged
// or missing files. SmallReceipt builds one document per version, and AsRead turns it into what a
// read returns, so written and read documents compare as wholes. The Ending keys show the payment
// rows in order: cash, card, cheque, voucher, other, credit.
class ReceiptFileTest : public testing::ScratchDirTest {
 protected:
  static TReceiptDocument SmallReceipt(int version) {
    TReceiptDocument r;
    r.online = false;
    // Only the Macedonian sample is a return, so RETURN differs between the two files.
    r.isReturn = version == kPrinterVersionMacedonian;
    r.printerVersion = version;
    r.footerLines = {"Dziękujemy", "Zapraszamy"};
    r.printCustomerIdentifier = true;
    r.customerIdentifier = "123-456-78-90";
    r.sendTransactionId = false;
    r.transactionId = "882231900000038";
    r.lines = {{"Mąka", "2 kg", "A", "3.50", "10%"}, {"#+1", "1", "A", "0.50", ""}};
    // Row 0 is cash and takes an amount only. Row 4 has no name, so OtherName is written empty.
    r.payments[0].amount = "7.00";
    r.payments[1] = {"Visa", "1.00", "EUR"};
    r.payments[4] = {"", "2.00", "MKD"};
    r.payments[5] = {"Kredyt", "0", "USD"};
    r.bonus = "-5";
    r.cashier = "01B";
    r.copyCount = "2";
    r.shortEnd = false;
    r.endType = 1;
    r.closeEx2 = 2;
    return r;
  }
  // What a read gives back for a written receipt: the grid is always full size.
  static TReceiptDocument AsRead(TReceiptDocument r) {
    r.lines.resize(kReceiptLineRows);
    // Currencies come back only for the Macedonian version, because the Polish file has no
    // currency keys.
    if (r.printerVersion != kPrinterVersionMacedonian) {
      for (auto& p : r.payments)
        p.currency.clear();
    }
    // Cash has no name key, so its name never comes back.
    r.payments[0].name.clear();
    return r;
  }
};

TEST_F(ReceiptFileTest, PolishReceiptWritesExactlyTheseKeys) {
  const auto path = Path("r.par");
  WriteReceiptFile(path, SmallReceipt(kPrinterVersionPolish));
  // Every line ends in CR LF, and the keys appear in this fixed order. Empty fields such as
  // ChequeName and the empty fifth cell 24 are still written.
  EXPECT_EQ(ReadRaw(path),
            "[Type]\r\nONLINE=0\r\nRETURN=0\r\nPRINTERVERSION=0\r\n"
            "[Extra lines]\r\n0=Dzi\xEAkujemy\r\n1=Zapraszamy\r\n"
            "[Metadata]\r\nPrintCustomerIdentifier=1\r\nCustomerIdentifier=123-456-78-90\r\n"
            "SendTransactionID=0\r\nTransactionID=882231900000038\r\n"
            "[Bill lines]\r\n10=M\xB9ka\r\n11=2 kg\r\n12=A\r\n13=3.50\r\n14=10%\r\n"
            "20=#+1\r\n21=1\r\n22=A\r\n23=0.50\r\n24=\r\n"
            "[Ending]\r\nCash=7.00\r\nCardName=Visa\r\nCard=1.00\r\nChequeName=\r\nCheque=\r\n"
            "VoucherName=\r\nVoucher=\r\nOtherName=\r\nOther=2.00\r\nCreditName=Kredyt\r\n"
            "Credit=0\r\nBonus=-5\r\nCashier=01B\r\nCopyCount=2\r\nShortEnd=0\r\nEndType=1\r\n"
            "CloseEx2=2\r\n");
}

TEST_F(ReceiptFileTest, MacedonianReceiptAddsCash2AndCurrencies) {
  const auto path = Path("mk.par");
  WriteReceiptFile(path, SmallReceipt(kPrinterVersionMacedonian));
  TIniDocument ini;
  ASSERT_TRUE(ini.LoadFromFile(path));
  EXPECT_EQ(ini.ReadString("Type", "RETURN", ""), "1");
  EXPECT_EQ(ini.ReadString("Type", "PRINTERVERSION", ""), "1");
  EXPECT_EQ(ini.ReadString("Ending", "Other", ""), "2.00");
  // Cash2 repeats the Other amount, 2.00. Each non-cash row gets a currency key, which is empty
  // where none was set.
  EXPECT_EQ(ini.ReadString("Ending", "Cash2", ""), "2.00");
  const std::pair<const char*, const char*> currencies[] = {{"CardCurrency", "EUR"},
                                                            {"ChequeCurrency", ""},
                                                            {"VoucherCurrency", ""},
                                                            {"OtherCurrency", "MKD"},
                                                            {"CreditCurrency", "USD"}};
  for (const auto& [key, value] : currencies)
    EXPECT_EQ(ini.Find("Ending", key), value) << key;
}

TEST_F(ReceiptFileTest, WrittenReceiptsReadBackIdentical) {
  for (const int version : {kPrinterVersionPolish, kPrinterVersionMacedonian}) {
    SCOPED_TRACE(version);
    const auto path = Path("back.par");
    const TReceiptDocument written = SmallReceipt(version);
    WriteReceiptFile(path, written);
    // The current version is the other one: the file's version wins.
    const TReceiptFileRead read = ReadReceiptFile(path, 1 - version);
    EXPECT_TRUE(read.fileFound);
    EXPECT_TRUE(read.warnings.empty());
    // AsRead applies the padding and the per-version clearing before the comparison.
    EXPECT_EQ(read.document, AsRead(written));
  }
}

TEST_F(ReceiptFileTest, TwelveLinesUseThreeDigitKeys) {
  TReceiptDocument r;
  // Keys are the row number followed by a column digit, so rows 10 to 12 give three-digit keys.
  // 100 is row 10's name, 123 is row 12's price, and 124 is its empty fifth column.
  for (int i = 1; i <= 12; ++i) {
    r.lines.push_back({"Towar " + std::to_string(i), "1", "A", std::to_string(i), ""});
  }
  r.lines.push_back({"", "9", "B", "9", ""});         // the first empty name ends the lines
  r.lines.push_back({"ignored", "1", "A", "1", ""});  // so this one is not written
  const auto path = Path("twelve.par");
  WriteReceiptFile(path, r);
  TIniDocument ini;
  ASSERT_TRUE(ini.LoadFromFile(path));
  // 12 rows × 5 columns gives 60 values.
  EXPECT_EQ(ini.SectionValues("Bill lines").size(), 60u);
  EXPECT_EQ(ini.Find("Bill lines", "100"), "Towar 10");
  EXPECT_EQ(ini.Find("Bill lines", "124"), "");
  EXPECT_EQ(ini.Find("Bill lines", "123"), "12");
  EXPECT_FALSE(ini.KeyExists("Bill lines", "130"));
  EXPECT_FALSE(ini.KeyExists("Bill lines", "140"));

  const auto read = ReadReceiptFile(path, 0);
  ASSERT_EQ(read.document.lines.size(), static_cast<std::size_t>(kReceiptLineRows));
  for (int i = 1; i <= 12; ++i)
    EXPECT_EQ(read.document.lines[i - 1], r.lines[i - 1]) << i;
  // Rows after the twelfth read back as empty rows.
  EXPECT_EQ(read.document.lines[12], TReceiptRow{});
}

TEST_F(ReceiptFileTest, WritingKeepsOtherSectionsAndErasesTheListSections) {
  const auto path = Path("existing.par");
  std::string old = "[Own]\r\nx=1\r\n[Extra lines]\r\n";
  for (int i = 0; i < 5; ++i)
    old += std::to_string(i) + "=old footer\r\n";
  old += "[Bill lines]\r\n";
  for (int row = 1; row <= 20; ++row)
    old += std::to_string(row) + "0=old\r\n";
  old += "[Ending]\r\nForeign=kept\r\nCash=99\r\n";
  WriteRaw(path, old);

  TReceiptDocument r;
  r.footerLines = {"nowa"};
  r.lines = {{"A", "1", "A", "1", ""}};
  // The new document has one footer line and one row. A fresh document supplies the Ending values.
  WriteReceiptFile(path, r);
  TIniDocument ini;
  ASSERT_TRUE(ini.LoadFromFile(path));
  // The Own section and the unknown Ending key Foreign survive, while Cash is rewritten and no
  // longer reads 99.
  EXPECT_EQ(ini.ReadString("Own", "x", ""), "1");
  EXPECT_EQ(ini.ReadString("Ending", "Foreign", ""), "kept");
  EXPECT_EQ(ini.ReadString("Ending", "Cash", ""), "");
  EXPECT_EQ(ini.SectionValues("Extra lines"),
            (std::vector<std::pair<std::string, std::string>>{{"0", "nowa"}}));
  EXPECT_EQ(ini.SectionValues("Bill lines").size(), 5u);
  EXPECT_FALSE(ini.KeyExists("Bill lines", "20"));
}

TEST_F(ReceiptFileTest, MissingKeysTakeTheirDefaults) {
  for (const int current : {kPrinterVersionPolish, kPrinterVersionMacedonian}) {
    const auto path = Path("bare.par");
    // The file holds a single cell and is read under each current version.
    WriteRaw(path, "[Bill lines]\r\n10=Chleb\r\n");
    const auto read = ReadReceiptFile(path, current);
    const TReceiptDocument& d = read.document;
    EXPECT_TRUE(d.online);
    EXPECT_FALSE(d.isReturn);
    // With no PRINTERVERSION key, the caller's current version is used.
    EXPECT_EQ(d.printerVersion, current);
    // The metadata fields are optional and stay unset when their keys are missing.
    EXPECT_FALSE(d.printCustomerIdentifier.has_value());
    EXPECT_FALSE(d.customerIdentifier.has_value());
    EXPECT_FALSE(d.sendTransactionId.has_value());
    EXPECT_FALSE(d.transactionId.has_value());
    EXPECT_EQ(d.lines[0], (TReceiptRow{"Chleb", "", "", "", ""}));
    // Missing amounts read as "0", and missing names and currencies read as empty.
    EXPECT_EQ(d.payments[0].amount, "0");
    EXPECT_EQ(d.payments[1], (TReceiptPaymentRow{"", "0", ""}));
    // Everything else is as in a fresh document.
    TReceiptDocument fresh;
    fresh.printerVersion = current;
    fresh.lines = d.lines;
    for (auto& p : fresh.payments)
      p.amount = "0";
    // Comparing with a fresh document, adjusted the same way, checks that every other field kept
    // its default.
    EXPECT_EQ(d, fresh);
    EXPECT_TRUE(read.warnings.empty());
  }
}

TEST_F(ReceiptFileTest, CellsAreReadFromEveryRowAndColumnWithTheMarkerAsEmpty) {
  const auto path = Path("cells.par");
  // Row 2 is empty, yet rows 3 and 299 are still read; "¨" (0xA8) is an empty cell.
  WriteRaw(path,
           "[bill LINES]\r\n10=Jeden\r\n11=\xA8\r\n14=5%\r\n30=Trzy\r\n2990=Ostatni\r\n"
           "2994=x\r\n10=duplicate\r\n");
  // Rows count from 1, so 2990 and 2994 are row 299's name and fifth column, landing in
  // lines[298]. The duplicate key 10 does not replace "Jeden".
  const auto d = ReadReceiptFile(path, 0).document;
  EXPECT_EQ(d.lines[0], (TReceiptRow{"Jeden", "", "", "", "5%"}));
  EXPECT_EQ(d.lines[1], TReceiptRow{});
  EXPECT_EQ(d.lines[2][0], "Trzy");
  EXPECT_EQ(d.lines[298], (TReceiptRow{"Ostatni", "", "", "", "x"}));
}

TEST_F(ReceiptFileTest, MacedonianCash2WinsButItsAbsenceKeepsOther) {
  struct Case {
    const char* ending;
    const char* row5;
  };
  const Case cases[] = {
      {"Other=3.00\r\nCash2=4.00\r\n", "4.00"},
      {"Other=3.00\r\n", "3.00"},
      {"", "0"},
  };
  for (const auto& c : cases) {
    const auto path = Path("mk.par");
    // The file's PRINTERVERSION decides here. A Macedonian file takes row 5 from Cash2 if present,
    // otherwise from Other, otherwise "0".
    WriteRaw(path, std::string("[Type]\r\nPRINTERVERSION=1\r\n[Ending]\r\n") + c.ending);
    EXPECT_EQ(ReadReceiptFile(path, 0).document.payments[4].amount, c.row5) << c.ending;
    // The Polish version never looks at Cash2.
    WriteRaw(path, std::string("[Type]\r\nPRINTERVERSION=0\r\n[Ending]\r\n") + c.ending +
                       "CardCurrency=EUR\r\n");
    // Read with current version 1, the Polish file still drops CardCurrency, and row 5 is Other or
    // "0".
    const auto polish = ReadReceiptFile(path, 1).document;
    EXPECT_EQ(polish.payments[4].amount,
              std::string(c.ending).find("Other") != std::string::npos ? "3.00" : "0");
    EXPECT_EQ(polish.payments[1].currency, "");
  }
}

TEST_F(ReceiptFileTest, BadValuesAreReportedAndReplacedByDefaults) {
  struct Case {
    const char* name;
    std::string file;
    std::string warningPart;
  };
  const Case cases[] = {
      {"copies", "[Ending]\r\nCopyCount=dwie\r\n", "CopyCount"},
      {"end type", "[Ending]\r\nEndType=7\r\n", "EndType"},
      {"closing", "[Ending]\r\nCloseEx2=x\r\n", "CloseEx2"},
      {"version", "[Type]\r\nPRINTERVERSION=5\r\n", "PRINTERVERSION"},
      {"online", "[Type]\r\nONLINE=tak\r\n", "ONLINE"},
      {"switch", "[Metadata]\r\nSendTransactionID=?\r\n", "SendTransactionID"},
      {"wide row", "[Bill lines]\r\n10=A\r\n15=extra column\r\n", "15"},
      {"long grid", "[Bill lines]\r\n10=A\r\n3000=row 300\r\n", "3000"},
  };
  // Each file holds one bad value or one cell outside the grid, and must give exactly one warning
  // naming that key.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = Path("bad.par");
    WriteRaw(path, c.file);
    // Key 15 is a sixth column in a five-column row, and 3000 is row 300, past the grid. Both are
    // reported instead of stored.
    const auto read = ReadReceiptFile(path, 0);
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_NE(read.warnings[0].find(c.warningPart), std::string::npos) << read.warnings[0];
    const TReceiptDocument& d = read.document;
    // Whatever the bad key, every checked field keeps its default: one copy, end type and closing
    // 0, version 0, online, and no transaction-ID switch.
    EXPECT_EQ(d.copyCount, "1");
    EXPECT_EQ(d.endType, 0);
    EXPECT_EQ(d.closeEx2, 0);
    EXPECT_EQ(d.printerVersion, 0);
    EXPECT_TRUE(d.online);
    EXPECT_FALSE(d.sendTransactionId.has_value());
  }
}

TEST_F(ReceiptFileTest, DamagedOrMissingFilesLoadWithoutThrowing) {
  std::string binary;
  // 5000 bytes made by stepping 131 modulo 256, with no sections or key lines to find.
  for (int i = 0; i < 5000; ++i)
    binary += static_cast<char>((i * 131) % 256);
  struct Case {
    const char* name;
    std::string bytes;
    std::string firstName;
  };
  const Case cases[] = {
      {"truncated", "[Type]\r\nONLINE=0\r\n[Bill lines]\r\n10=Mleko\r\n11=1\r\n12", "Mleko"},
      {"binary", binary, ""},
      {"no sections", "10=Mleko\r\nONLINE=0\r\n", ""},
      {"huge line", "[Bill lines]\r\n" + std::string(1 << 20, 'x') + "\r\n10=Ser\r\n", "Ser"},
  };
  // Every case must load with the file found and the grid at full size. A truncated last key is
  // dropped, keys before any section are ignored, and a 1 MiB line does not stop the cell after it
  // from being read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = Path("damaged.par");
    WriteRaw(path, c.bytes);
    const auto read = ReadReceiptFile(path, 0);
    EXPECT_TRUE(read.fileFound);
    EXPECT_EQ(read.document.lines.size(), static_cast<std::size_t>(kReceiptLineRows));
    EXPECT_EQ(read.document.lines[0][0], c.firstName);
  }
  // A missing file does not throw: fileFound is false, the caller's version 1 is kept, and a
  // single warning names the path.
  const auto missing = ReadReceiptFile(Path("none.par"), 1);
  EXPECT_FALSE(missing.fileFound);
  EXPECT_EQ(missing.document.printerVersion, 1);
  ASSERT_EQ(missing.warnings.size(), 1u);
  EXPECT_EQ(missing.warnings[0], "Nie można odczytać pliku " + Path("none.par").string() + ".");
}

}  // namespace
}  // namespace kestra::documents
