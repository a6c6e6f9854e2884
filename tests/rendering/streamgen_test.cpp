// Copyright (c) 2026 Kestra workbench developers.
// Tests of the record stream generator: its streams must read back as what they claim to be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rendering/record_stream.h"
#include "streamgen/streamgen.h"

namespace kr = kestra::rendering;
namespace sg = kestra::streamgen;

namespace {

// What a stream holds, as the reader sees it with the workbench's stated 82.
struct TSummary {
  // Body length the reader settled on by the end of the stream; the paper tests compare it with 82
  // for wide paper and 54 for narrow paper.
  int bodyLength = 0;
  // Settled only from the record with index 0, from that record's flags and columns together with
  // the reader's body length.
  int width = 0;
  int textLines = 0;
  int qrCodes = 0;
  int barcodes = 0;
  // Bitwise OR of the flags of every record, so a test can see whether a flag appeared on at least
  // one record.
  uint32_t flagsSeen = 0;
  // Starts true and is cleared by the first record without lfNonFiscal; an empty stream leaves it
  // true.
  bool everyPrintLineNonFiscal = true;
  std::vector<std::string> qrData;
  std::vector<std::string> texts;
};

// Reads the whole stream record by record and counts each body kind. It adds a test failure for an
// unknown kind and for bytes left after the last whole record.
TSummary Summarise(const std::vector<uint8_t>& s) {
  TSummary out;
  // 82 is passed whatever the paper is. The narrow papers still expect 54 back from BodyLength, so
  // that figure comes from the stream.
  kr::TRecordReader reader(s, 82);
  kr::TRecord r;
  while (reader.Next(r)) {
    if (r.index == 0)
      out.width = kr::SettlePageWidth(r.flags, r.columns, reader.BodyLength());
    out.flagsSeen |= r.flags;
    if (!r.Has(kr::lfNonFiscal))
      out.everyPrintLineNonFiscal = false;
    switch (r.kind) {
      case kr::BodyKind::kQRCode:
        ++out.qrCodes;
        out.qrData.push_back(reader.ReadQRCode(r).data);
        break;
      case kr::BodyKind::kBarcode:
        ++out.barcodes;
        // Barcode bodies are only checked to parse; their content is not kept.
        EXPECT_NO_THROW(kr::ParseBarcode(r.body));
        break;
      case kr::BodyKind::kText:
        ++out.textLines;
        out.texts.emplace_back(r.body.begin(), r.body.end());
        break;
      default:
        ADD_FAILURE() << "unexpected record kind";
    }
  }
  // Position equals the size only when the records cover the stream exactly, so a partial record
  // at the end fails here.
  EXPECT_EQ(reader.Position(), s.size()) << "stream has a tail";
  out.bodyLength = reader.BodyLength();
  return out;
}

}  // namespace

TEST(StreamGen, EveryKindOnEveryPaperReadsBackWhole) {
  struct PaperCase {
    const char* name;
    int bodyLength;
    int width;
  };
  const PaperCase papers[] = {
      {"wide", 82, 576},         {"narrow", 54, 384}, {"wide-plain", 82, 576},
      {"narrow-plain", 54, 384}, {"w396", 82, 396},
  };
  for (const PaperCase& pc : papers) {
    sg::TPaperFormat paper;
    ASSERT_TRUE(sg::PaperByName(pc.name, paper));
    for (const std::string& kind : sg::KindNames()) {
      SCOPED_TRACE(std::string(pc.name) + " " + kind);
      // The same 0 and 7 go to every kind and paper, so a failure shows up again for the paper and
      // kind named in the trace.
      const std::vector<uint8_t> s = sg::ByKind(kind, paper, 0, 7);
      ASSERT_FALSE(s.empty());
      // Each record is 6 bytes plus its body; for example 20 narrow records make 20 * (6 + 54) =
      // 1200 bytes, and any remainder means a cut record.
      EXPECT_EQ(s.size() % (6 + pc.bodyLength), 0u);
      const TSummary sum = Summarise(s);
      EXPECT_EQ(sum.bodyLength, pc.bodyLength);
      EXPECT_EQ(sum.width, pc.width);
      EXPECT_GT(sum.textLines, 10);
    }
  }
  sg::TPaperFormat paper;
  // A name that is not among the known papers returns false.
  EXPECT_FALSE(sg::PaperByName("a4", paper));
}

TEST(StreamGen, ReceiptCarriesQRCodeBarcodeAndPolishText) {
  const TSummary sum = Summarise(sg::Receipt(sg::TPaperFormat::Narrow()));
  ASSERT_EQ(sum.qrCodes, 1);
  EXPECT_EQ(sum.barcodes, 1);
  // rfind starting at position 0 matches only at the very start, so this checks a prefix and lets
  // the number after it vary.
  EXPECT_EQ(sum.qrData[0].rfind("https://e-paragon.example.invalid/weryfikacja?nr=", 0), 0u);
  // "PARAGON FISKALNY" and Windows-1250 Polish letters ("Gotówka": ó = 0xF3).
  bool title = false, gotowka = false;
  for (const std::string& t : sum.texts) {
    title = title || t.find("PARAGON FISKALNY") != std::string::npos;
    gotowka = gotowka || t.find("Got\xF3wka") != std::string::npos;
  }
  EXPECT_TRUE(title);
  EXPECT_TRUE(gotowka);
}

TEST(StreamGen, LineCountFollowsTheRequest) {
  // The tolerance is a twentieth of the request: 500 allows 475 to 525, and 5000 allows 4750 to
  // 5250.
  for (int lines : {500, 5000}) {
    const TSummary receipt = Summarise(sg::Receipt(sg::TPaperFormat::Wide(), lines));
    EXPECT_NEAR(receipt.textLines, lines, lines / 20) << "receipt " << lines;
    const TSummary report = Summarise(sg::DailyReport(sg::TPaperFormat::Wide(), lines));
    EXPECT_NEAR(report.textLines, lines, lines / 20) << "report " << lines;
  }
}

TEST(StreamGen, NonFiscalPrintoutFlagsEveryLine) {
  const TSummary sum = Summarise(sg::NonFiscal(sg::TPaperFormat::Wide(), 300));
  EXPECT_TRUE(sum.everyPrintLineNonFiscal);
  // This check uses a fixed margin of 10 lines rather than a proportion.
  EXPECT_NEAR(sum.textLines, 300, 10);
  // Rule and hidden records also count toward everyPrintLineNonFiscal, so they must carry
  // lfNonFiscal as well.
  EXPECT_TRUE(sum.flagsSeen & kr::lfRule);
  EXPECT_TRUE(sum.flagsSeen & kr::lfHidden);
}

TEST(StreamGen, FontShowcaseUsesEveryFontFlag) {
  const TSummary sum = Summarise(sg::FontShowcase(sg::TPaperFormat::Wide()));
  for (uint32_t flag :
       {kr::lfRule, kr::lfInverse, kr::lfDoubleHeight, kr::lfDoubleWidth, kr::lfNonFiscal,
        kr::lfTallFont, kr::lfThinFont, kr::lfHidden, kr::lfLargeFont, kr::lfQuadHeight,
        kr::lfSmallFont, kr::lfQuadWidth, kr::lfWideFont, kr::lfTinyFont}) {
    // Printed in hex so that a missing flag shows as its bit value.
    EXPECT_TRUE(sum.flagsSeen & flag) << std::hex << flag;
  }
}

TEST(StreamGen, SameSeedSameStreamOtherSeedOtherStream) {
  // Paper, line count and seed are all equal here; in the next check only the seed differs.
  EXPECT_EQ(sg::Receipt(sg::TPaperFormat::Wide(), 0, 5),
            sg::Receipt(sg::TPaperFormat::Wide(), 0, 5));
  EXPECT_NE(sg::Receipt(sg::TPaperFormat::Wide(), 0, 5),
            sg::Receipt(sg::TPaperFormat::Wide(), 0, 6));
}

TEST(StreamGen, Cp1250Conversion) {
  // Each Polish letter becomes exactly one byte, so the output has as many bytes as the input has
  // characters.
  EXPECT_EQ(sg::ToCp1250("Zażółć gęślą jaźń"), "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1");
  EXPECT_EQ(sg::ToCp1250("ĄĆĘŁŃÓŚŹŻ"), "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF");
  // A character the code page lacks becomes one question mark, while spaces and ASCII pass through
  // unchanged.
  EXPECT_EQ(sg::ToCp1250("€ → x"), "\x80 ? x");
  EXPECT_EQ(sg::ToCp1250("ab\xC5"), "ab?");  // a cut sequence does not read past the end
}
