// Copyright (c) 2026 Kestra workbench developers.
// Tests of the rasteriser: widths, body lengths, text cells, rules, strips, blocks and growth.
#include "rendering/rasterizer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "render_test_util.h"
#include "rendering/fonts.h"
#include "rendering/qr_block.h"

namespace kestra::rendering {
namespace {

using testing::BarcodeBody;
using testing::Concat;
using testing::InkCount;
using testing::QrBody;
using testing::Record;

// Shorthand for PrinterFonts(). The tests below take glyphs, the underline pattern and the strip
// bitmaps from it and derive every expected dot from those, so the checks follow the font data
// rather than fixed pictures.
const TPrinterFonts& Fonts() {
  return PrinterFonts();
}

// Each row pairs a flag set with the font SelectFont must return. The table fixes precedence:
// lfTinyFont beats the width and height bits and gives a 07x19 kind (the thin one with lfSmallFont
// or lfThinFont), lfWideFont beats lfTallFont, lfLargeFont beats lfSmallFont, and lfSmallFont with
// lfThinFont picks the same fonts as lfSmallFont alone.
TEST(SelectFontTest, FollowsTheFamilyAndVariantTable) {
  struct Case {
    std::uint32_t flags;
    FontKind expected;
  };
  const Case cases[] = {
      {0, FontKind::kFont09x28},
      {lfTinyFont, FontKind::kFont07x19},
      {lfWideFont, FontKind::kFont18x28},
      {lfTallFont, FontKind::kFont18x42},
      {lfTinyFont | lfWideFont | lfTallFont, FontKind::kFont07x19},
      {lfWideFont | lfTallFont, FontKind::kFont18x28},
      {lfLargeFont, FontKind::kFont13x28},
      {lfLargeFont | lfTinyFont, FontKind::kFont07x19},
      {lfLargeFont | lfWideFont, FontKind::kFont26x28},
      {lfLargeFont | lfTallFont, FontKind::kFont26x42},
      {lfLargeFont | lfSmallFont, FontKind::kFont13x28},
      {lfSmallFont, FontKind::kFont08x28},
      {lfSmallFont | lfTinyFont, FontKind::kThin07x19},
      {lfSmallFont | lfWideFont, FontKind::kFont16x28},
      {lfSmallFont | lfTallFont, FontKind::kFont16x42},
      {lfThinFont, FontKind::kThin09x28},
      {lfThinFont | lfTinyFont, FontKind::kThin07x19},
      {lfThinFont | lfWideFont, FontKind::kThin18x28},
      {lfThinFont | lfTallFont, FontKind::kThin18x42},
      {lfThinFont | lfLargeFont, FontKind::kThin13x28},
      {lfThinFont | lfLargeFont | lfTinyFont, FontKind::kThin07x19},
      {lfThinFont | lfLargeFont | lfWideFont, FontKind::kThin26x28},
      {lfThinFont | lfLargeFont | lfTallFont, FontKind::kThin26x42},
      {lfThinFont | lfSmallFont, FontKind::kFont08x28},
      {lfThinFont | lfSmallFont | lfTinyFont, FontKind::kThin07x19},
      {lfThinFont | lfSmallFont | lfWideFont, FontKind::kFont16x28},
      {lfThinFont | lfSmallFont | lfTallFont, FontKind::kFont16x42},
  };
  // Both sides are cast to int so a failure prints the kinds as numbers, and the streamed flags
  // name the failing row.
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(SelectFont(c.flags)), static_cast<int>(c.expected))
        << "flags 0x" << std::hex << c.flags;
  }
}

// The first record settles the body length and the width; two text lines
// written with the expected length must then read back as two 28-row lines.
TEST(RasterizeRecordsTest, FirstRecordSettlesBodyLengthAndWidth) {
  // stated is the length handed to RasterizeRecords, expectedLength the one the first record must
  // settle, and expectedWidth the canvas width in dots.
  struct Case {
    std::uint32_t flags;
    std::uint8_t columns;
    int stated;
    BodyLengthRule rule;
    int expectedLength;
    int expectedWidth;
  };
  const auto M = BodyLengthRule::kMemory;
  const auto F = BodyLengthRule::kFile;
  // At 82 bytes the widths equal Columns × 9 dots, or × 13 with lfLargeFont: 64 → 576, 44 → 396,
  // 48 → 432, 40 × 13 = 520, and 30 × 13 = 390 even under lfWidth396. lfWidth396 alone gives 396
  // whatever the columns, and rows that settle 54 give 384 unless lfWidth396 is set.
  const Case cases[] = {
      {lfNarrowPaper, 64, 82, M, 54, 384},
      {lfNarrowPaper | lfWidePaper, 64, 82, M, 54, 384},
      {lfWidePaper, 42, 54, M, 82, 378},
      {0, 64, 54, M, 82, 576},
      {0, 42, 82, M, 54, 384},
      {0, 44, 54, M, 82, 396},
      {0, 48, 82, M, 82, 432},
      {0, 30, 54, M, 54, 384},
      {lfLargeFont, 40, 82, M, 82, 520},
      {lfWidth396, 64, 82, M, 82, 396},
      {lfWidth396 | lfLargeFont, 30, 82, M, 82, 390},
      {lfWidth396, 42, 54, M, 54, 396},
      // The file path applies only "82 with Columns 42 becomes 54".
      {0, 42, 82, F, 54, 384},
      {0, 64, 54, F, 54, 384},
      {lfNarrowPaper, 64, 82, F, 82, 576},
      {0, 44, 54, F, 54, 384},
  };
  // Both records are written at the expected length, so if the rasteriser settled another length
  // the second header would be read from the wrong offset; the height and width checks are there
  // to catch that.
  for (const Case& c : cases) {
    const auto stream = Concat({Record(c.flags, c.columns, "AB", c.expectedLength),
                                Record(0, c.columns, "CD", c.expectedLength)});
    const TPrintoutCanvas canvas = RasterizeRecords(stream, c.stated, c.rule);
    EXPECT_EQ(canvas.Width(), c.expectedWidth)
        << "flags 0x" << std::hex << c.flags << std::dec << " columns " << int(c.columns);
    // The first line is as tall as the selected font's cell, and the second record, with flags 0,
    // adds 28 rows.
    const int lineHeight = FontKindInfo(SelectFont(c.flags)).cellHeight;
    EXPECT_EQ(canvas.Height(), lineHeight + 28) << "columns " << int(c.columns);
  }
}

// Both values are refused with ERenderingError even though the 88-byte record is whole.
TEST(RasterizeRecordsTest, RefusesBodyLengthsOtherThan54And82) {
  const auto stream = Record(0, 64, "A");
  EXPECT_THROW(RasterizeRecords(stream, 60), ERenderingError);
  EXPECT_THROW(RasterizeRecords(stream, -1), ERenderingError);
}

// 5 bytes is shorter than the 6-byte header, and 50 bytes holds a header but only 44 body bytes.
// Neither yields a record, so both give an empty canvas, like the empty stream.
TEST(RasterizeRecordsTest, EmptyOrIncompleteStreamGivesEmptyCanvas) {
  EXPECT_TRUE(RasterizeRecords({}, 82).Empty());
  const auto record = Record(0, 64, "A");
  EXPECT_TRUE(RasterizeRecords(std::span(record).first(5), 82).Empty());
  EXPECT_TRUE(RasterizeRecords(std::span(record).first(50), 82).Empty());
}

// Each tail is 1 to 87 bytes of an 88-byte record (6 header + 82 body), so the third record never
// completes, and the canvas must match the two-record rendering row for row.
TEST(RasterizeRecordsTest, TruncatedTailIsIgnored) {
  const auto whole = Concat({Record(0, 64, "PIERWSZA"), Record(lfDoubleWidth, 64, "DRUGA")});
  const TPrintoutCanvas expected = RasterizeRecords(whole, 82);
  for (std::size_t tail : {1u, 5u, 6u, 40u, 87u}) {
    auto stream = whole;
    const auto extra = Record(0, 64, "TRZECIA");
    stream.insert(stream.end(), extra.begin(), extra.begin() + static_cast<long>(tail));
    const TPrintoutCanvas canvas = RasterizeRecords(stream, 82);
    ASSERT_EQ(canvas.Height(), expected.Height()) << "tail " << tail;
    for (int y = 0; y < canvas.Height(); ++y) {
      // memcmp covers each row's full stride of bytes, not only the dots inside the visible width.
      ASSERT_EQ(0, std::memcmp(canvas.Row(y), expected.Row(y), canvas.Stride())) << "row " << y;
    }
  }
}

// Every dot of a text line against the glyph it comes from: scale factors
// repeat dots as blocks, inverse swaps ink and paper, cells past the right
// edge are not drawn at all.
TEST(TextLineTest, CellsCopyTheGlyphsDotForDot) {
  // expectedCells is how many body bytes fit as whole cells. The loop recomputes that number and
  // asserts it, so the table also records the fit for each flag set.
  struct Case {
    std::uint32_t flags;
    int expectedCells;
  };
  // Traces: the default 9-dot cell fits 64 cells. lfDoubleWidth makes it 18 dots, and 576 / 18 =
  // 32. lfQuadWidth makes 36 dots and 16 cells, and quad also wins when both are set. lfWideFont |
  // lfQuadWidth gives 72 dots and 8 cells. lfLargeFont | lfQuadWidth gives 832 / 52 = 16.
  // lfSmallFont starts at 64, and (576 − 64) / 8 = 64. lfTinyFont's 7-dot cells fit 82, exactly
  // the body length.
  const Case cases[] = {
      {0, 64},
      {lfInverse, 64},
      {lfDoubleWidth, 32},
      {lfQuadWidth, 16},
      {lfQuadWidth | lfDoubleWidth, 16},
      {lfDoubleHeight | lfInverse, 64},
      {lfQuadHeight | lfDoubleWidth, 32},
      {lfWideFont, 32},
      {lfWideFont | lfQuadWidth | lfInverse, 8},
      {lfLargeFont | lfQuadWidth, 16},
      {lfThinFont | lfTallFont | lfDoubleWidth, 16},
      {lfSmallFont, 64},
      {lfTinyFont | lfInverse, 82},
  };
  // The 82 bytes cycle through eight different characters, so neighbouring cells differ and a cell
  // drawn one place off shows up as mismatches.
  std::string body;
  for (int i = 0; i < 82; ++i)
    body += "AbQ9@W|g"[i % 8];
  body[5] = static_cast<char>(0xA5);  // Ą
  body[7] = static_cast<char>(0xB3);  // ł
  body[9] = static_cast<char>(0x00);  // blank cell
  for (const Case& c : cases) {
    const auto stream = Concat({Record(c.flags, 64, body)});
    const TPrintoutCanvas canvas = RasterizeRecords(stream, 82);
    const TPrinterFont& font = Fonts().Get(SelectFont(c.flags), 0);
    // lfQuadWidth is checked first, so it overrides lfDoubleWidth, as the {lfQuadWidth |
    // lfDoubleWidth, 16} row expects. The height factors follow the same order.
    const int fw = (c.flags & lfQuadWidth) ? 4 : (c.flags & lfDoubleWidth) ? 2 : 1;
    const int fh = (c.flags & lfQuadHeight) ? 4 : (c.flags & lfDoubleHeight) ? 2 : 1;
    const int cellW = font.CellWidth() * fw;
    const int xoff = (c.flags & lfSmallFont) ? 64 : 0;
    const int width = (c.flags & lfLargeFont) ? 64 * 13 : 576;
    ASSERT_EQ(canvas.Width(), width);
    ASSERT_EQ(canvas.Height(), font.CellHeight() * fh);
    // Only whole cells are drawn, at most one per body byte. Whatever lies right of the last whole
    // cell stays paper.
    const int drawn = std::min<int>(82, (width - xoff) / cellW);
    EXPECT_EQ(drawn, c.expectedCells) << "flags 0x" << std::hex << c.flags;
    const bool inverse = c.flags & lfInverse;
    int mismatches = 0;
    for (int y = 0; y < canvas.Height(); ++y) {
      for (int x = 0; x < width; ++x) {
        bool expected = false;
        // Dots in the left offset or past the last drawn cell stay expected white even with
        // lfInverse, so inversion applies inside drawn cells only.
        const int cell = (x - xoff) / cellW;
        if (x >= xoff && cell < drawn) {
          const auto code = static_cast<std::uint8_t>(body[static_cast<std::size_t>(cell)]);
          // Each glyph dot is repeated fw × fh times. For example, with lfDoubleWidth (cellW 18),
          // x − xoff = 21 lies in cell 1 at glyph column (21 % 18) / 2 = 1. Comparing with !=
          // inverse flips the expected dot when lfInverse is set.
          expected = font.Ink(code, ((x - xoff) % cellW) / fw, y / fh) != inverse;
        }
        // Mismatches are counted rather than asserted dot by dot, so a wrong cell produces one
        // failure with a count instead of thousands.
        mismatches += canvas.Pixel(x, y) != expected;
      }
    }
    EXPECT_EQ(mismatches, 0) << "flags 0x" << std::hex << c.flags;
  }
}

// A rule record ignores its body and draws 8 rows of the font set's underline pattern, repeated
// every 8 dots from the left offset to the right edge. 44 columns give 396 dots.
TEST(TextLineTest, RuleTilesTheUnderlinePatternFromTheLeftOffset) {
  const TMonoBitmap& pattern = Fonts().Underline();
  for (std::uint32_t flags : {0u, static_cast<std::uint32_t>(lfSmallFont)}) {
    const auto stream = Concat({Record(lfRule | flags, 44, "body is ignored")});
    const TPrintoutCanvas canvas = RasterizeRecords(stream, 82);
    ASSERT_EQ(canvas.Width(), 396);
    ASSERT_EQ(canvas.Height(), 8);
    const int xoff = flags ? 64 : 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < canvas.Width(); ++x) {
        // Dots left of the offset stay white. From the offset the pattern column restarts at 0, so
        // the tiling is anchored at xoff, not at the canvas edge.
        const bool expected = x >= xoff && pattern.Ink((x - xoff) % 8, y);
        ASSERT_EQ(canvas.Pixel(x, y), expected) << x << "," << y;
      }
    }
  }
}

// Of the four records only "A" and "D" take height, 2 × 28 = 56. The hidden record flagged
// lfNonFiscal draws no strip either, so the left 14 columns hold the same ink as the plain
// two-line rendering.
TEST(TextLineTest, HiddenLineTakesNoHeightEvenWithStrips) {
  const auto stream = Concat({Record(0, 64, "A"), Record(lfHidden | lfNonFiscal, 64, "B"),
                              Record(lfHidden, 64, "C"), Record(0, 64, "D")});
  const TPrintoutCanvas canvas = RasterizeRecords(stream, 82);
  EXPECT_EQ(canvas.Height(), 56);
  // The strip would have started at the left edge of row 28.
  EXPECT_EQ(InkCount(canvas, 0, 0, 14, 56),
            InkCount(RasterizeRecords(Concat({Record(0, 64, "A"), Record(0, 64, "D")}), 82), 0, 0,
                     14, 56));
}

// Checks the strip dots of canvas rows [y, y + n) against strip rows [phase, phase + n).
void ExpectStrips(const TPrintoutCanvas& canvas, int y, int n, int phase, int xoff = 0) {
  const TMonoBitmap& left = Fonts().Strip(StripSide::kLeft);
  const TMonoBitmap& right = Fonts().Strip(StripSide::kRight);
  // Strip rows are read at (phase + i) % kStripHeight, so the bitmaps tile vertically. The left
  // strip starts at xoff, while the right strip always ends at the canvas's right edge.
  for (int i = 0; i < n; ++i) {
    for (int x = 0; x < kStripWidth; ++x) {
      ASSERT_EQ(canvas.Pixel(xoff + x, y + i), left.Ink(x, (phase + i) % kStripHeight))
          << "left row " << y + i;
      ASSERT_EQ(canvas.Pixel(canvas.Width() - kStripWidth + x, y + i),
                right.Ink(x, (phase + i) % kStripHeight))
          << "right row " << y + i;
    }
  }
}

// A rule is 8 rows high, and with lfNonFiscal the strips cover exactly those rows, starting at
// phase 0.
TEST(MarginStripTest, RuleWithNonFiscalGetsStripsOverItsEightRows) {
  const TPrintoutCanvas canvas =
      RasterizeRecords(Concat({Record(lfRule | lfNonFiscal, 64, "")}), 82);
  ASSERT_EQ(canvas.Height(), 8);
  ExpectStrips(canvas, 0, 8, 0);
}

TEST(MarginStripTest, PhaseCarriesOverLinesAndGaps) {
  // Line 1 (0..27) phase 0; line 2 (28..55) phase 28; a plain line (56..83);
  // line 4 (84..111) phase 56; line 5 (112..139) wraps to phase 0.
  const auto stream =
      Concat({Record(lfNonFiscal, 64, "  JEDEN"), Record(lfNonFiscal, 64, "  DWA"),
              Record(0, 64, "  BEZ PASKA"), Record(lfNonFiscal, 64, "  CZTERY"),
              Record(lfNonFiscal, 64, "  PIEC"), Record(lfNonFiscal | lfSmallFont, 64, "SZESC")});
  const TPrintoutCanvas canvas = RasterizeRecords(stream, 82);
  ASSERT_EQ(canvas.Height(), 6 * 28);
  ExpectStrips(canvas, 0, 28, 0);
  ExpectStrips(canvas, 28, 28, 28);
  ExpectStrips(canvas, 84, 28, 56);
  ExpectStrips(canvas, 112, 28, 0);
  ExpectStrips(canvas, 140, 28, 28, 64);
  // The plain line has no strip dots in the right margin.
  EXPECT_EQ(InkCount(canvas, canvas.Width() - kStripWidth, 56, kStripWidth, 28), 0);
}

// The record is 54 bytes long and flagged lfNarrowPaper, so the stated 82 is overruled and the
// width is 384. The code has 21 modules, and with 8 quiet modules per side it is 37 × 10 = 370
// dots, centred at (384 − 370) / 2 = 7.
TEST(BlockTest, QrModuleSizeTenOnNarrowPaperIsCentredWithSevenDotsLeft) {
  const auto stream = Concat({Record(lfNarrowPaper, 42, QrBody(5, 10, "HELLO"), 54)});
  const TPrintoutCanvas canvas = RasterizeRecords(stream, 82);
  ASSERT_EQ(canvas.Width(), 384);
  ASSERT_EQ(canvas.Height(), 370);
  // Quiet zone 8 modules: the finder pattern's corner is at (7 + 80, 80).
  EXPECT_EQ(InkCount(canvas, 0, 0, 87, 370), 0);
  EXPECT_EQ(InkCount(canvas, 0, 0, 384, 80), 0);
  EXPECT_EQ(InkCount(canvas, 87, 80, 10, 10), 100);
  // 87 + 210 = 297 is where the 21 modules end, and everything from there to the right edge is
  // white. 287 = 297 − 10 is the last module column of the top-right finder.
  EXPECT_EQ(InkCount(canvas, 87 + 210, 0, 384 - 297, 370), 0);
  EXPECT_EQ(InkCount(canvas, 287, 80, 10, 10), 100);  // top-right finder corner
}

// At the requested size 10, the 57 + 16 = 73 modules would need 730 dots, more than the 576
// available. The expected height 73 × 7 = 511 matches 576 / 73 rounded down.
TEST(BlockTest, QrVersionTenOnWidePaperGetsModuleSizeSeven) {
  const std::string data(250, 'q');  // byte mode: 250 bytes need version 10-L
  ASSERT_EQ(EncodeQr(data).size, 57);
  // The first record holds 63 bytes of data after QrBody's 19-byte field prefix (82 − 19). The
  // rest follows in full 82-byte bodies.
  std::string first = data.substr(0, 63);
  auto stream = Concat({Record(0, 64, QrBody(data.size(), 10, first))});
  // at takes the values 63, 145 and 227, so three data records follow, and the last holds the
  // final 23 bytes.
  for (std::size_t at = 63; at < data.size(); at += 82) {
    const auto more = Record(lfNonFiscal, 64, data.substr(at, 82));
    stream.insert(stream.end(), more.begin(), more.end());
  }
  const TPrintoutCanvas canvas = RasterizeRecords(stream, 82);
  EXPECT_EQ(canvas.Height(), 73 * 7);
  // Data records carry no flags of their own: no strips.
  EXPECT_EQ(InkCount(canvas, 0, 0, 14, canvas.Height()), 0);
}

// A module size of 0 adds no rows, leaving only the "A" line's 28. Because the line is still
// drawn, the QR record consumed no following record.
TEST(BlockTest, QrModuleSizeZeroDrawsNothing) {
  const auto stream = Concat({Record(0, 64, QrBody(5, 0, "HELLO")), Record(0, 64, "A")});
  EXPECT_EQ(RasterizeRecords(stream, 82).Height(), 28);
}

// An announced length of 0 with an empty first piece also draws nothing and leaves the next record
// a text line.
TEST(BlockTest, QrWithoutDataDrawsNothing) {
  const auto stream = Concat({Record(0, 64, QrBody(0, 4, "")), Record(0, 64, "A")});
  EXPECT_EQ(RasterizeRecords(stream, 82).Height(), 28);
}

// With lfRule or lfHidden set, the record still draws the 21-module code: (21 + 16) × 4 = 148
// rows, neither the 8 rule rows nor 0.
TEST(BlockTest, QrBodyWinsOverRuleAndHiddenFlags) {
  for (std::uint32_t flags :
       {static_cast<std::uint32_t>(lfRule), static_cast<std::uint32_t>(lfHidden)}) {
    const auto stream = Concat({Record(flags, 64, QrBody(5, 4, "HELLO"))});
    EXPECT_EQ(RasterizeRecords(stream, 82).Height(), 37 * 4);
  }
}

TEST(BlockTest, QrDataRecordsAreConsumedOnlyUpToTheAnnouncedLength) {
  // Announced length reached by the first body: the next record is a line.
  const auto complete = Concat({Record(0, 64, QrBody(5, 4, "HELLO")), Record(0, 64, "LINIA")});
  // 148 rows of code plus 28 for the line.
  EXPECT_EQ(RasterizeRecords(complete, 82).Height(), 37 * 4 + 28);
  // Announced length never reached: every following record is data.
  const auto shortData = Concat(
      {Record(0, 64, QrBody(500, 4, "HELLO")), Record(0, 64, "LINIA"), Record(0, 64, "DRUGA")});
  const int side = RasterizeRecords(shortData, 82).Height();
  // The announced 500 is never reached, so "LINIA" and "DRUGA" become data, trimmed and joined to
  // "HELLO". No text line is drawn, so the height is the code's side alone.
  EXPECT_EQ(side, (EncodeQr("HELLOLINIADRUGA").size + 16) * 4);
}

// The image header announces 73 bytes. The first body carries 63 after the 19-byte prefix, so 10
// more come from the next record, which is consumed whole. The image draws nothing, leaving only
// "LINIA". The graphic reference records also draw nothing and consume nothing, so the "A" line
// still gives 28.
TEST(BlockTest, ImageRecordConsumesItsDataAndDrawsNothing) {
  const auto stream = Concat({Record(0, 64, "IMH0000073         " + std::string(63, 'x')),
                              Record(0, 64, "not a line"), Record(0, 64, "LINIA")});
  EXPECT_EQ(RasterizeRecords(stream, 82).Height(), 28);
  const auto graphic = Concat({Record(0, 64,
                                      "\xBE"
                                      "001"),
                               Record(0, 64, "\xF7 002"), Record(0, 64, "A")});
  EXPECT_EQ(RasterizeRecords(graphic, 82).Height(), 28);
}

// 58 rows are 50 bar rows plus 4 above and 4 below. The block is 68 dots of bars plus 4 on each
// side, 76 wide, centred at (576 − 76) / 2 = 250. The first and last bars are 2 dots wide over the
// 50 bar rows, 100 dots each.
TEST(BlockTest, BarcodeBlockIsCentredWithItsMargin) {
  const TPrintoutCanvas canvas =
      RasterizeRecords(Concat({Record(0, 64, BarcodeBody(50, 4, "ABC"))}), 82);
  ASSERT_EQ(canvas.Height(), 58);
  const int left = (576 - 76) / 2;
  EXPECT_EQ(InkCount(canvas, 0, 0, left + 4, 58), 0);
  EXPECT_EQ(InkCount(canvas, 0, 0, 576, 4), 0);
  EXPECT_EQ(InkCount(canvas, 0, 54, 576, 4), 0);
  EXPECT_EQ(InkCount(canvas, left + 4 + 68, 0, 576, 58), 0);
  EXPECT_EQ(InkCount(canvas, left + 4, 4, 2, 50), 100);       // start character's first bar
  EXPECT_EQ(InkCount(canvas, left + 4 + 66, 4, 2, 50), 100);  // stop pattern's last bar
}

// With margin 12 the block keeps 58 rows and 76 dots. The top 12 rows are white, the bars run down
// to the last row, 57, and nothing is drawn right of left + 76. So a margin above 8 takes rows
// from the bars instead of growing the block.
TEST(BlockTest, BarcodeMarginAboveEightCutsTheBars) {
  const TPrintoutCanvas canvas =
      RasterizeRecords(Concat({Record(0, 64, BarcodeBody(50, 12, "ABC"))}), 82);
  ASSERT_EQ(canvas.Height(), 58);
  const int left = (576 - 76) / 2;
  EXPECT_EQ(InkCount(canvas, 0, 0, 576, 12), 0);
  EXPECT_EQ(InkCount(canvas, left + 76, 0, 576, 58), 0);
  EXPECT_GT(InkCount(canvas, left + 12, 57, 64, 1), 0);  // bars run to the block's bottom
}

// Whatever part of the too-wide barcode is drawn, the first 64 columns stay white and the
// remaining 512 carry ink.
TEST(BlockTest, BlockWithLeftOffsetKeepsTheOffsetWhite) {
  // 600 modules of barcode are wider than the canvas; lfSmallFont gives xoff 64.
  const std::string text(60, 'W');
  const auto stream = Concat({Record(lfSmallFont, 64, BarcodeBody(20, 4, text))});
  const TPrintoutCanvas canvas = RasterizeRecords(stream, 82);
  EXPECT_EQ(InkCount(canvas, 0, 0, 64, canvas.Height()), 0);
  EXPECT_GT(InkCount(canvas, 64, 0, 512, canvas.Height()), 0);
}

TEST(BlockTest, BlockTallerThanAGrowthChunkIsDrawnWhole) {
  // 255 columns of 13 dots = 3315 dots wide; a version 1 QR code with
  // 89-dot modules is 3293 rows tall, more than 1000 below the first chunk.
  const auto stream = Concat({Record(lfLargeFont, 255, QrBody(5, 89, "HELLO"))});
  const TPrintoutCanvas canvas = RasterizeRecords(stream, 82);
  ASSERT_EQ(canvas.Width(), 3315);
  ASSERT_EQ(canvas.Height(), 37 * 89);
  // The code is centred with (3315 − 3293) / 2 = 11 dots on the left. In the check below, row (8 +
  // 20) × 89 starts module row 20 of 21, after the 8-module quiet zone, and the columns from
  // module 8 span the finder's 7 modules, all black.
  const int left = (3315 - 37 * 89) / 2;
  // The bottom-left finder pattern's bottom row of modules is black.
  EXPECT_EQ(InkCount(canvas, left + 8 * 89, (8 + 20) * 89, 7 * 89, 89), 7 * 89 * 89);
}

// Each bad body follows a valid "A" line, and EConvertError must leave RasterizeRecords instead of
// a canvas holding only that line. The cases break one field at a time in the same layouts the
// helpers build.
TEST(NumericFieldTest, MalformedFieldsEndTheRenderingWithAConversionError) {
  const std::string cases[] = {
      "QRT00x0005      004HELLO",  // total length
      "QRT0000005      0a4HELLO",  // module size
      "QRT0000005      -04HELLO",  // module size with a sign
      "\xBD"
      "EAN 05x 04 ABC",  // bar height
      "\xBD"
      "EAN 050 4x ABC",           // margin
      "IMH00000x5         data",  // image length
  };
  for (const std::string& body : cases) {
    const auto stream = Concat({Record(0, 64, "A"), Record(0, 64, body)});
    EXPECT_THROW(RasterizeRecords(stream, 82), EConvertError) << body;
  }
}

}  // namespace
}  // namespace kestra::rendering
