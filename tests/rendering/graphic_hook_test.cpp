// Copyright (c) 2026 Kestra workbench developers.
// The rasteriser's graphic hook: without a source references draw nothing (the library's
// behaviour); with one, the graphic it answers is placed below the line where its alignment says,
// in every drawing mode alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render_test_util.h"
#include "rendering/rasterizer.h"

namespace kestra::rendering {
namespace {

using testing::Concat;
using testing::Record;

// A 40 x 3 graphic: the top row black, a single dot in the middle row at x 5, the last row white.
TPrintoutCanvas SmallGraphic() {
  // Row 0 is fully inked so the placement tests can find the graphic's left edge, and the single
  // dot at x 5 fixes its orientation. The white bottom row still counts toward the height of 3.
  TPrintoutCanvas c(40, 3);
  c.Fill(0, 0, 40, 1, true);
  c.SetPixel(5, 1, true);
  return c;
}

// A text line, a reference and a text line.
std::vector<std::uint8_t> Stream(const std::string& reference, std::uint32_t flags = 0) {
  // Only the middle record takes the caller's flags, so a flag such as lfSmallFont affects only
  // the reference line.
  return Concat({Record(lfWidePaper, 64, "A"), Record(flags, 64, reference), Record(0, 64, "B")});
}

// Answers every request with the same stored graphic and logs each request in asked, so a test can
// count the calls and check the parsed number. The lambda captures this, so the TFixedSource must
// outlive any rasterising call that uses Source().
struct TFixedSource {
  TStoredGraphic graphic;
  std::vector<TGraphicRequest> asked;
  TGraphicSource Source() {
    return [this](const TGraphicRequest& r) -> const TStoredGraphic* {
      asked.push_back(r);
      return &graphic;
    };
  }
};

// Compares dot by dot against a stream without the reference record. Neither marker form may
// change the height or any dot when no source is passed, so the reference record takes no line of
// its own.
TEST(GraphicHookTest, WithoutASourceReferencesDrawNothing) {
  const TPrintoutCanvas plain =
      RasterizeRecords(Concat({Record(lfWidePaper, 64, "A"), Record(0, 64, "B")}), 82);
  for (const std::string& ref : {std::string("\xBE"
                                             "000"),
                                 std::string("\xF7\x20"
                                             "007")}) {
    const TPrintoutCanvas canvas = RasterizeRecords(Stream(ref), 82);
    ASSERT_EQ(canvas.Height(), plain.Height());
    for (int y = 0; y < plain.Height(); ++y)
      for (int x = 0; x < plain.Width(); ++x)
        ASSERT_EQ(canvas.Pixel(x, y), plain.Pixel(x, y)) << x << "," << y;
  }
}

// Each case gets a fresh source. When no number can be read, the source is never asked and the
// canvas keeps the 56 rows of the two 28-row text lines. Otherwise the source is asked exactly
// once and the 3-row graphic is added.
TEST(GraphicHookTest, TheNumberIsTheDigitsAfterTheMarker) {
  struct Case {
    std::string body;
    std::optional<int> number;
    bool numbered;
  };
  // \xBE followed by 000 gives number 0 with numbered false. The other marker needs digits right
  // after it, stops at the first non-digit ("12x" gives 12), keeps at most nine digits, and reads
  // nothing from " 5".
  const Case cases[] = {
      {"\xBE"
       "000",
       0, false},
      {"\xF7\x20"
       "007",
       7, true},
      {"\xF7\x20"
       "1023",
       1023, true},
      {"\xF7\x20"
       "12x",
       12, true},
      {"\xF7\x20"
       " 5",
       std::nullopt, true},  // no digits right after the marker
      {"\xBE", std::nullopt, false},
      {"\xF7\x20"
       "9999999999",
       999999999, true},  // nine digits at most
  };
  for (const auto& c : cases) {
    TFixedSource source;
    source.graphic.picture = SmallGraphic();
    const TPrintoutCanvas canvas =
        RasterizeRecords(Stream(c.body), 82, BodyLengthRule::kMemory, source.Source());
    if (!c.number) {
      EXPECT_TRUE(source.asked.empty()) << c.body;
      EXPECT_EQ(canvas.Height(), 56) << c.body;
      continue;
    }
    ASSERT_EQ(source.asked.size(), 1u) << c.body;
    EXPECT_EQ(source.asked[0].number, *c.number) << c.body;
    EXPECT_EQ(source.asked[0].numbered, c.numbered) << c.body;
    EXPECT_EQ(canvas.Height(), 56 + 3) << c.body;
  }
}

TEST(GraphicHookTest, PlacedBelowTheLineByItsAlignment) {
  struct Case {
    TGraphicAlignment alignment;
    std::uint32_t flags;
    int left;
  };
  // Expected left edges on a 576-dot line: centre is (576 - 40) / 2 = 268 and right is 536. With
  // lfSmallFont the usable span starts at 64, so centre becomes 64 + (512 - 40) / 2 = 300.
  const Case cases[] = {
      {TGraphicAlignment::kCentre, 0, (576 - 40) / 2},
      {TGraphicAlignment::kLeft, 0, 0},
      {TGraphicAlignment::kRight, 0, 576 - 40},
      {TGraphicAlignment::kLeft, lfSmallFont, 64},
      {TGraphicAlignment::kCentre, lfSmallFont, 64 + (576 - 64 - 40) / 2},
  };
  for (const auto& c : cases) {
    TFixedSource source;
    source.graphic.picture = SmallGraphic();
    source.graphic.alignment = c.alignment;
    const TPrintoutCanvas canvas = RasterizeRecords(Stream("\xF7\x20"
                                                           "001",
                                                           c.flags),
                                                    82, BodyLengthRule::kMemory, source.Source());
    // The graphic's row 0 must be inked exactly over its 40 columns, row 1 only at left + 5, and
    // row 2 nowhere.
    const int top = 28;  // below the first text line
    ASSERT_EQ(canvas.Height(), 28 + 3 + 28);
    for (int x = 0; x < 576; ++x) {
      const bool inside = x >= c.left && x < c.left + 40;
      ASSERT_EQ(canvas.Pixel(x, top), inside) << static_cast<int>(c.alignment) << " x " << x;
      ASSERT_EQ(canvas.Pixel(x, top + 1), x == c.left + 5) << x;
      ASSERT_FALSE(canvas.Pixel(x, top + 2)) << x;
    }
  }
}

// The fixed source answers both references with the 700-row black graphic. Full rasterising,
// measuring and banded output must therefore all agree on 2 * (56 + 700) = 1512 rows.
TEST(GraphicHookTest, MeasuredAndBandedAsDrawn) {
  TFixedSource source;
  source.graphic.picture = TPrintoutCanvas(576, 700);  // taller than a band
  source.graphic.picture.Fill(0, 0, 576, 700, true);
  std::vector<std::uint8_t> stream = Stream(
      "\xF7\x20"
      "002");
  stream = Concat({stream, Stream("\xBE"
                                  "000")});
  const TPrintoutCanvas whole =
      RasterizeRecords(stream, 82, BodyLengthRule::kMemory, source.Source());
  EXPECT_EQ(whole.Height(), 2 * (56 + 700));
  const TPrintoutSize measured =
      MeasureRecords(stream, 82, BodyLengthRule::kMemory, source.Source());
  EXPECT_EQ(measured.height, whole.Height());
  TPrintoutCanvas banded(576, whole.Height());
  int at = 0;  // the bands come in order, rows `first` on of each
  const TPrintoutSize drawn = RasterizeRecordsInBands(
      stream, 82, BodyLengthRule::kMemory,
      [&](const TPrintoutCanvas& band, int first, int count) {
        // Each band's rows from first on are appended at the running offset. This depends on the
        // bands arriving in order and each only once.
        banded.CopyRect(band, 0, first, band.Width(), count, 0, at);
        at += count;
      },
      source.Source());
  EXPECT_EQ(drawn.height, whole.Height());
  // Samples every 7th row and every 13th column rather than every dot.
  for (int y = 0; y < whole.Height(); y += 7)
    for (int x = 0; x < 576; x += 13)
      ASSERT_EQ(banded.Pixel(x, y), whole.Pixel(x, y)) << x << "," << y;
}

// A source that answers nullptr is treated like no graphic at all, so only the 56 text rows
// remain.
TEST(GraphicHookTest, ASourceWithoutTheGraphicLeavesTheLineAlone) {
  const TGraphicSource none = [](const TGraphicRequest&) -> const TStoredGraphic* {
    return nullptr;
  };
  EXPECT_EQ(RasterizeRecords(Stream("\xF7\x20"
                                    "003"),
                             82, BodyLengthRule::kMemory, none)
                .Height(),
            56);
}

}  // namespace
}  // namespace kestra::rendering
