// Copyright (c) 2026 Kestra workbench developers.
// Tests of the export module: PNG/JPEG/BMP files, the PDF column layout and its poppler rendering,
// the settings file.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "render_test_util.h"
#include "rendering/fonts.h"
#include "rendering/image_writers.h"
#include "rendering/pdf_export.h"
#include "rendering/printout_export.h"
#include "rendering/rasterizer.h"
#include "streamgen/streamgen.h"

namespace kestra::rendering {
namespace {

using testing::RunCommand;
using testing::TTempDir;

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TPrintoutCanvas Receipt(const TPaperFormat& paper = TPaperFormat::Wide(), int lines = 0) {
  return RasterizeRecords(streamgen::Receipt(paper, lines), paper.bodyLength);
}

class ImageFilesTest : public ::testing::Test {
 protected:
  TTempDir dir_;
};

TEST_F(ImageFilesTest, PngReadsBackDotForDotWithLibpngAndPassesPngcheck) {
  // Odd width (396 dots) so the last byte of each row is partly padding.
  const auto paper = TPaperFormat{82, 44, lfWidth396};
  const TPrintoutCanvas canvas = Receipt(paper);
  ASSERT_EQ(canvas.Width(), 396);
  const auto file = dir_ / "wydruk.png";
  ASSERT_EQ(ExportPrintout(canvas, file.string()), TExportResult::kWritten);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str())) << image.message;
  image.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> gray(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, gray.data(), 0, nullptr));
  ASSERT_EQ(static_cast<int>(image.width), canvas.Width());
  ASSERT_EQ(static_cast<int>(image.height), canvas.Height());
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x)
      ASSERT_EQ(gray[static_cast<std::size_t>(y) * canvas.Width() + x] < 128, canvas.Pixel(x, y));
  if (RunCommand("pngcheck -h").status == -1)
    GTEST_SKIP();
  const auto check = RunCommand("pngcheck -v " + file.string());
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("1-bit palette"), std::string::npos) << check.output;
}

// The workbench saves the PNG it got from the library through the export module.
TEST_F(ImageFilesTest, PngDecodesBackIntoTheSameCanvas) {
  const TPrintoutCanvas canvas = Receipt(TPaperFormat::Narrow());
  const TMallocBlock png = EncodePng(canvas);
  const TPrintoutCanvas back = DecodePng(std::span(png.data.get(), png.size));
  ASSERT_EQ(back.Width(), canvas.Width());
  ASSERT_EQ(back.Height(), canvas.Height());
  for (int y = 0; y < canvas.Height(); ++y) {
    ASSERT_EQ(0, std::memcmp(back.Row(y), canvas.Row(y), canvas.Stride())) << y;
  }
  const std::uint8_t garbage[] = {'G', 'I', 'F', '8', '9', 'a'};
  EXPECT_THROW(DecodePng(garbage), ERenderingError);
}

// A picture from elsewhere (8-bit grey) becomes ink where
// it is darker than mid-grey.
TEST_F(ImageFilesTest, GreyPngDecodesToInkBelowMidGrey) {
  const int width = 11, height = 5;
  std::vector<std::uint8_t> grey(width * height);
  for (int i = 0; i < width * height; ++i)
    grey[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 37 % 256);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, grey.data(), 0, nullptr));
  std::vector<std::uint8_t> file(size);
  ASSERT_TRUE(png_image_write_to_memory(&image, file.data(), &size, 0, grey.data(), 0, nullptr));
  file.resize(size);
  const TPrintoutCanvas canvas = DecodePng(file);
  ASSERT_EQ(canvas.Width(), width);
  ASSERT_EQ(canvas.Height(), height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      EXPECT_EQ(canvas.Pixel(x, y), grey[static_cast<std::size_t>(y * width + x)] < 128) << x << y;
  file.resize(file.size() / 2);
  EXPECT_THROW(DecodePng(file), ERenderingError);
}

TEST_F(ImageFilesTest, JpegAndBmpOpenInImageMagickWithTheRightSize) {
  const TPrintoutCanvas canvas = Receipt(TPaperFormat::Narrow());
  for (const char* name : {"wydruk.jpg", "wydruk.bmp", "WYDRUK.PRN"}) {
    const auto file = dir_ / name;
    ASSERT_EQ(ExportPrintout(canvas, file.string()), TExportResult::kWritten) << name;
    const auto identify = RunCommand("identify -format '%m %w %h' '" + file.string() + "'");
    ASSERT_EQ(identify.status, 0) << name;
    const std::string format = std::string(name).ends_with(".jpg")   ? "JPEG"
                               : std::string(name).ends_with(".bmp") ? "BMP3"
                                                                     : "PNG";
    EXPECT_EQ(identify.output, format + " 384 " + std::to_string(canvas.Height())) << name;
  }
  // The bitmap is the same 1-bit picture.
  const std::string bmp = ReadText(dir_ / "wydruk.bmp");
  const TMonoBitmap decoded =
      DecodeMonoBmp(std::span(reinterpret_cast<const std::uint8_t*>(bmp.data()), bmp.size()));
  ASSERT_EQ(decoded.Width(), canvas.Width());
  ASSERT_EQ(decoded.Height(), canvas.Height());
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x)
      ASSERT_EQ(decoded.Ink(x, y), canvas.Pixel(x, y));
}

TEST_F(ImageFilesTest, UnknownExtensionWritesNothing) {
  const TPrintoutCanvas canvas = Receipt();
  for (const char* name : {"wydruk.gif", "wydruk", "wydruk.jpeg"}) {
    EXPECT_EQ(ExportPrintout(canvas, (dir_ / name).string()), TExportResult::kUnsupported);
    EXPECT_FALSE(std::filesystem::exists(dir_ / name)) << name;
  }
}

TEST_F(ImageFilesTest, FailedWriteLeavesNoFile) {
  const TPrintoutCanvas canvas = Receipt();
  EXPECT_THROW(ExportPrintout(canvas, (dir_ / "brak" / "wydruk.png").string()), ERenderingError);
  EXPECT_THROW(ExportPrintout(TPrintoutCanvas(), (dir_ / "pusty.png").string()), ERenderingError);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

// A printout taller than any JPEG is refused with a message that names the
// limit and the formats that hold it; PNG takes a million rows and more.
TEST_F(ImageFilesTest, TallPrintoutGoesToPngAndBmpButJpegSaysToUsePdfOrPng) {
  TPrintoutCanvas tall(384, 1'000'100);
  tall.Fill(0, tall.Height() - 1, 384, 1, true);
  const auto png = dir_ / "rolka.png";
  ASSERT_EQ(ExportPrintout(tall, png.string()), TExportResult::kWritten);
  const std::string bytes = ReadText(png);
  const TPrintoutCanvas back =
      DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_EQ(back.Height(), tall.Height());
  EXPECT_TRUE(back.Pixel(383, tall.Height() - 1));
  EXPECT_FALSE(back.Pixel(383, tall.Height() - 2));

  struct Case {
    int height;
    bool fits;
  };
  for (const Case c : {Case{kJpegMaxDots, true}, Case{kJpegMaxDots + 1, false}}) {
    const auto jpg = dir_ / ("rolka-" + std::to_string(c.height) + ".jpg");
    const TPrintoutCanvas canvas(384, c.height);
    if (c.fits) {
      EXPECT_EQ(ExportPrintout(canvas, jpg.string()), TExportResult::kWritten);
      continue;
    }
    try {
      ExportPrintout(canvas, jpg.string());
      ADD_FAILURE() << "a JPEG of " << c.height << " rows was written";
    } catch (const ERenderingError& error) {
      const std::string text = error.what();
      EXPECT_NE(text.find(std::to_string(c.height)), std::string::npos) << text;
      EXPECT_NE(text.find("65500"), std::string::npos) << text;
      EXPECT_NE(text.find("PDF albo PNG"), std::string::npos) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(jpg));
  }
}

// Streams whose rows cross the bands of RenderRecordsAsPng in every way: the
// generator's printouts on every paper (non-fiscal strips run across band
// edges), QR codes and barcodes taller than a band, and a stream that ends
// inside a record.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> BandCases() {
  using testing::BarcodeBody;
  using testing::Concat;
  using testing::QrBody;
  using testing::Record;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases;
  for (const std::string& kind : streamgen::KindNames()) {
    for (const char* paperName : {"wide", "narrow", "w396"}) {
      TPaperFormat paper;
      streamgen::PaperByName(paperName, paper);
      cases.emplace_back(kind + "/" + paperName, streamgen::ByKind(kind, paper, 400, 3));
    }
  }
  std::vector<std::uint8_t> tall;
  for (int i = 0; i < 9; ++i) {
    const auto line = Record(lfNonFiscal, 64, "WIERSZ " + std::to_string(i));
    tall.insert(tall.end(), line.begin(), line.end());
  }
  const auto blocks = Concat({Record(lfNonFiscal, 64, QrBody(12, 10, "KESTRA-BANDY")),
                              Record(lfSmallFont, 64, BarcodeBody(999, 12, "ABC123")),
                              Record(lfRule | lfNonFiscal, 64, ""), Record(0, 64, "KONIEC")});
  tall.insert(tall.end(), blocks.begin(), blocks.end());
  cases.emplace_back("tall blocks", tall);
  tall.resize(tall.size() - 10);
  cases.emplace_back("cut last record", tall);
  return cases;
}

TEST(BandRenderingTest, GivesTheSamePngAsTheWholePicture) {
  for (const auto& [name, stream] : BandCases()) {
    const TPrintoutCanvas whole = RasterizeRecords(stream, 82);
    const TPrintoutSize measured = MeasureRecords(stream, 82);
    EXPECT_EQ(measured.width, whole.Width()) << name;
    EXPECT_EQ(measured.height, whole.Height()) << name;
    TPrintoutSize size;
    const TMallocBlock banded = RenderRecordsAsPng(stream, 82, BodyLengthRule::kMemory, &size);
    EXPECT_EQ(size.height, whole.Height()) << name;
    const TMallocBlock reference = EncodePng(whole);
    ASSERT_EQ(banded.size, reference.size) << name;
    EXPECT_EQ(0, std::memcmp(banded.data.get(), reference.data.get(), banded.size)) << name;
  }
}

// However long the printout, the rows in memory at once stay a few lines (or
// the tallest block), and they arrive in order, each once.
TEST(BandRenderingTest, HoldsOnlyABandOfRowsAtATime) {
  const auto report = streamgen::DailyReport(TPaperFormat::Wide(), 3000);
  int next = 0;
  int tallest = 0;
  const TPrintoutSize size = RasterizeRecordsInBands(
      report, 82, BodyLengthRule::kMemory, [&](const TPrintoutCanvas& band, int first, int count) {
        EXPECT_EQ(first, 0);
        tallest = std::max(tallest, band.Height());
        next += count;
      });
  EXPECT_EQ(next, size.height);
  EXPECT_GT(size.height, 50'000);
  EXPECT_LE(tallest, 2 * TPrintoutCanvas::kGrowthRows);
}

TEST(BandRenderingTest, EmptyStreamGivesNoFileAndFaultsStillRaise) {
  TPrintoutSize size{1, 1};
  EXPECT_EQ(RenderRecordsAsPng({}, 82, BodyLengthRule::kMemory, &size).size, 0u);
  EXPECT_TRUE(size.Empty());
  const auto hidden = testing::Record(lfHidden, 64, "UKRYTA");
  EXPECT_EQ(RenderRecordsAsPng(hidden, 82, BodyLengthRule::kMemory).size, 0u);
  const auto badBarcode =
      testing::Concat({testing::Record(0, 64, "A"), testing::Record(0, 64,
                                                                    "\xBD"
                                                                    "EAN 0x0 04 ABC")});
  EXPECT_THROW(RenderRecordsAsPng(badBarcode, 82, BodyLengthRule::kMemory), EConvertError);
}

TEST(PdfLayoutTest, ColumnWidthCountAndGapFollowThePaperWidth) {
  struct Case {
    int width, columnWidth, columns, gap;
  };
  const Case cases[] = {{576, 1888, 2, 395}, {384, 1321, 3, 249}, {396, 1357, 3, 222}};
  for (const Case& c : cases) {
    const TPdfLayout layout = PlanPdfLayout(TPrintoutCanvas(c.width, 100));
    EXPECT_EQ(layout.columnWidth, c.columnWidth) << c.width;
    EXPECT_EQ(layout.columns, c.columns) << c.width;
    EXPECT_EQ(layout.gap, c.gap) << c.width;
    ASSERT_EQ(layout.pieces.size(), 1u);
    const TPdfPiece& piece = layout.pieces[0];
    EXPECT_EQ(piece.x, c.gap);
    EXPECT_EQ(piece.y, kPdfMargin);
    EXPECT_EQ(piece.height, 2 * kPdfMargin + 295);  // trunc(100 * 2.9528)
    EXPECT_TRUE(piece.top && piece.bottom);
  }
}

// A long printout is cut into parts in blank gaps, column after column and
// page after page; the parts together hold every row once.
TEST(PdfLayoutTest, LongPrintoutIsCutAtBlankRowsIntoColumnsAndPages) {
  const TPrintoutCanvas canvas =
      RasterizeRecords(streamgen::DailyReport(TPaperFormat::Wide(), 900), 82);
  const TPdfLayout layout = PlanPdfLayout(canvas);
  ASSERT_GT(layout.pieces.size(), 4u);
  const int fit = static_cast<int>((kPdfPageHeight - 4 * kPdfMargin) / kPdfDotScale);
  int next = 0;
  for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
    const TPdfPiece& piece = layout.pieces[i];
    EXPECT_EQ(piece.firstRow, next);
    next += piece.rowCount;
    EXPECT_EQ(piece.page, static_cast<int>(i / 2));
    EXPECT_EQ(piece.x, i % 2 == 0 ? 395 : 395 + 1888 + 395);
    EXPECT_EQ(piece.y, kPdfMargin);
    EXPECT_LE(piece.y + piece.height, kPdfPageHeight);
    EXPECT_EQ(piece.top, i == 0);
    EXPECT_EQ(piece.bottom, i + 1 == layout.pieces.size());
    if (i + 1 < layout.pieces.size()) {
      EXPECT_LE(piece.rowCount, fit);
      EXPECT_GT(piece.rowCount, fit - 60);  // cut near the column end, not anywhere
      // The cut lies in a run of blank rows: no printed line is cut through.
      const int cut = piece.firstRow + piece.rowCount;
      EXPECT_TRUE(canvas.RowBlank(cut - 1, 15, canvas.Width() - 15)) << cut;
      EXPECT_TRUE(canvas.RowBlank(cut, 15, canvas.Width() - 15)) << cut;
    }
  }
  EXPECT_EQ(next, canvas.Height());
  EXPECT_EQ(layout.pages, static_cast<int>((layout.pieces.size() + 1) / 2));
}

// A block taller than a column below the top margin but not taller than the
// page is cut like a long one instead of being moved to the next column,
// where its bottom side would run off the page and the first column stay empty.
TEST(PdfLayoutTest, BlockJustShorterThanThePageIsCutNotPushedOffThePage) {
  TPrintoutCanvas canvas(576, 2300);
  for (int y = 0; y < 2300; y += 28)
    canvas.Fill(20, y + 4, 500, 18, true);
  const TPdfLayout layout = PlanPdfLayout(canvas);
  ASSERT_EQ(layout.pieces.size(), 2u);
  EXPECT_EQ(layout.pieces[0].x, 395);
  EXPECT_EQ(layout.pieces[0].y, kPdfMargin);
  for (const TPdfPiece& piece : layout.pieces)
    EXPECT_LE(piece.y + piece.height, kPdfPageHeight);
  // Cut between two bars: rows 22..31 of a 28-row line are blank.
  EXPECT_EQ((layout.pieces[0].firstRow + layout.pieces[0].rowCount) % 28, 27);
}

TEST(PdfLayoutTest, TooWideForOneColumnIsScaledToThePageWidth) {
  const TPdfLayout layout = PlanPdfLayout(TPrintoutCanvas(3315, 500));
  EXPECT_EQ(layout.columns, 1);
  EXPECT_EQ(layout.columnWidth, kPdfPageWidth);
  EXPECT_LT(layout.scale, kPdfDotScale);
  EXPECT_EQ(layout.pieces[0].x + layout.pieces[0].width, kPdfPageWidth);
}

// Gray level of a PGM (P5) file at (x, y).
struct TPgm {
  int width = 0, height = 0;
  std::string pixels;
  int At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
      return 255;
    return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]);
  }
};

TPgm ReadPgm(const std::filesystem::path& path) {
  TPgm pgm;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> pgm.width >> pgm.height >> maxValue;
  in.get();
  pgm.pixels.resize(static_cast<std::size_t>(pgm.width) * pgm.height);
  in.read(pgm.pixels.data(), static_cast<std::streamsize>(pgm.pixels.size()));
  return pgm;
}

// Poppler's picture of the PDF at the printout's own resolution (600 units
// = 203.2 dots per inch, so one printer dot is one pixel) must show every
// piece where the layout puts it, dot for dot up to the resampling at the
// piece edges, inside a frame.
TEST(PdfRenderingTest, PopplerShowsThePrintoutInItsFramesColumnByColumn) {
  if (RunCommand("pdfinfo -v").status == -1)
    GTEST_SKIP();
  TTempDir dir;
  const TPrintoutCanvas canvas =
      RasterizeRecords(streamgen::DailyReport(TPaperFormat::Wide(), 900), 82);
  const auto file = dir / "raport.pdf";
  ASSERT_EQ(ExportPrintout(canvas, file.string()), TExportResult::kWritten);
  const TPdfLayout layout = PlanPdfLayout(canvas);
  const auto info = RunCommand("pdfinfo '" + file.string() + "'");
  ASSERT_EQ(info.status, 0);
  EXPECT_NE(info.output.find("Pages:           " + std::to_string(layout.pages) + "\n"),
            std::string::npos)
      << info.output;
  EXPECT_NE(info.output.find("(A4)"), std::string::npos) << info.output;

  const double px = 203.2 / 600.0;  // pixels per unit
  for (int page = 0; page < layout.pages && page < 2; ++page) {
    const auto prefix = dir / ("strona" + std::to_string(page));
    ASSERT_EQ(RunCommand("pdftoppm -r 203.2 -gray -f " + std::to_string(page + 1) + " -l " +
                         std::to_string(page + 1) + " -singlefile '" + file.string() + "' '" +
                         prefix.string() + "'")
                  .status,
              0);
    const TPgm pgm = ReadPgm(prefix.string() + ".pgm");
    EXPECT_NEAR(pgm.width, 1680, 2);
    for (const TPdfPiece& piece : layout.pieces) {
      if (piece.page != page)
        continue;
      const double left = (piece.x + kPdfMargin) * px;
      const double top = (piece.y + kPdfMargin) * px;
      // The piece's width and height in pixels differ from the dot counts by
      // a fraction of a pixel, so poppler drops or doubles a row or column
      // here and there: a dot counts as wrong only when nothing within one
      // pixel of it agrees.
      const auto dark = [&](int gx, int gy) { return pgm.At(gx, gy) < 128; };
      const auto darkNear = [&](int gx, int gy) {
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (dark(gx + dx, gy + dy))
              return true;
        return false;
      };
      const auto inkNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (y + dy >= piece.firstRow && y + dy < piece.firstRow + piece.rowCount &&
                canvas.Pixel(x + dx, y + dy))
              return true;
        return false;
      };
      long ink = 0, mismatches = 0, shiftedMismatches = 0;
      for (int r = 0; r < piece.rowCount; ++r) {
        const int y = piece.firstRow + r;
        // Poppler starts the picture at the device pixel holding its corner.
        const int gy = static_cast<int>(top) + r;
        for (int x = 0; x < canvas.Width(); ++x) {
          const int gx = static_cast<int>(left) + x;
          const bool expected = canvas.Pixel(x, y);
          ink += expected;
          if (expected ? !darkNear(gx, gy) : (dark(gx, gy) && !inkNear(x, y)))
            ++mismatches;
          if (expected ? !darkNear(gx, gy + 14) : (dark(gx, gy + 14) && !inkNear(x, y)))
            ++shiftedMismatches;
        }
      }
      ASSERT_GT(ink, 1000);
      EXPECT_LT(mismatches, ink / 100) << "page " << page << " row " << piece.firstRow;
      EXPECT_GT(shiftedMismatches, ink / 2) << "the comparison must see a misplaced picture";
      // The frame's left side runs along the piece, the right side too.
      const int frameLeft = static_cast<int>(piece.x * px + 0.5);
      const int frameRight = static_cast<int>((piece.x + piece.width) * px + 0.5);
      const int middle = static_cast<int>((piece.y + piece.height / 2) * px);
      int leftDark = 0, rightDark = 0;
      for (int dx = -1; dx <= 1; ++dx) {
        leftDark += pgm.At(frameLeft + dx, middle) < 160;
        rightDark += pgm.At(frameRight + dx, middle) < 160;
      }
      EXPECT_GT(leftDark, 0);
      EXPECT_GT(rightDark, 0);
      // A torn-off edge has no side line near the page edge.
      const int tornY = static_cast<int>((piece.y + piece.height - kPdfMargin / 2) * px);
      if (!piece.bottom) {
        EXPECT_GT(pgm.At(frameLeft, tornY), 200);
      }
      const int topY = static_cast<int>(piece.y * px + 0.5);
      if (piece.top) {
        int darkest = 255;
        for (int dy = -1; dy <= 1; ++dy)
          darkest = std::min(darkest, pgm.At(frameLeft + 20, topY + dy));
        EXPECT_LT(darkest, 230);
      }
    }
  }
}

class SettingsTest : public ::testing::Test {
 protected:
  std::filesystem::path Ini() const { return dir_ / "SavePrintoutToFileSettings.ini"; }
  TTempDir dir_;
};

TEST_F(SettingsTest, LoadsDefaultsAndKeepsOtherLinesWhenSaving) {
  EXPECT_EQ(LoadExportSettings(Ini()).filterIndex, 1);
  EXPECT_EQ(LoadExportSettings(Ini()).initialDir, "");
  std::ofstream(Ini())
      << "; komentarz\n[SavePrintoutToFileSettings]\nfilterindex=9\nInne=x\n\n[Dalej]\nA=1\n";
  EXPECT_EQ(LoadExportSettings(Ini()).filterIndex, 1);  // out of range
  SaveExportSettings(Ini(), {"/tmp/raporty", 3});
  const TExportSettings loaded = LoadExportSettings(Ini());
  EXPECT_EQ(loaded.initialDir, "/tmp/raporty");
  EXPECT_EQ(loaded.filterIndex, 3);
  EXPECT_EQ(ReadText(Ini()),
            "; komentarz\n[SavePrintoutToFileSettings]\nFilterIndex=3\nInne=x\n"
            "InitialDir=/tmp/raporty\n\n[Dalej]\nA=1\n");
}

TEST_F(SettingsTest, DialogHookGetsTheRememberedChoiceAndTheTypeForcesTheExtension) {
  SaveExportSettings(Ini(), {dir_.Path().string(), 3});
  TSaveDialogRequest seen;
  const auto hook = [&](const TSaveDialogRequest& request) -> std::optional<TSaveDialogAnswer> {
    seen = request;
    return TSaveDialogAnswer{(dir_ / "sub.dir" / "moj wydruk.pdf").string(), 2};
  };
  std::filesystem::create_directories(dir_ / "sub.dir");
  std::string written;
  ASSERT_EQ(ExportPrintout(Receipt(), "", hook, Ini(), &written), TExportResult::kWritten);
  EXPECT_EQ(seen.initialDir, dir_.Path().string());
  EXPECT_EQ(seen.filterIndex, 3);
  EXPECT_STREQ(seen.filter, kExportDialogFilter);
  EXPECT_TRUE(std::regex_match(seen.proposedName,
                               std::regex(R"(Printout \d{4}-\d\d-\d\d \d\d-\d\d-\d\d,\d{3})")))
      << seen.proposedName;
  EXPECT_EQ(written, (dir_ / "sub.dir" / "moj wydruk.png").string());
  EXPECT_EQ(ReadText(written).substr(1, 3), "PNG");
  EXPECT_EQ(LoadExportSettings(Ini()).initialDir, (dir_ / "sub.dir").string());
  EXPECT_EQ(LoadExportSettings(Ini()).filterIndex, 2);
}

TEST_F(SettingsTest, ChoiceWithoutDialogNeverPicksAnExistingFile) {
  TSaveDialogRequest request;
  request.initialDir = dir_.Path().string();
  request.filterIndex = 2;
  request.proposedName = "Printout 2026-12-14 13-00-00,000";
  const auto first = ChooseWithoutDialog(request);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->fileName, (dir_ / "Printout 2026-12-14 13-00-00,000.png").string());
  std::ofstream(first->fileName) << "x";
  const auto second = ChooseWithoutDialog(request);
  EXPECT_EQ(second->fileName, (dir_ / "Printout 2026-12-14 13-00-00,000 (2).png").string());
  // A folder that is gone falls back to the documents folder.
  request.initialDir = (dir_ / "nie ma").string();
  EXPECT_NE(ChooseWithoutDialog(request)->fileName.find("Printout 2026"), std::string::npos);
  EXPECT_EQ(ChooseWithoutDialog(request)->fileName.find(request.initialDir), std::string::npos);
}

TEST_F(SettingsTest, CancelledDialogWritesNothingAndLeavesTheSettings) {
  SaveExportSettings(Ini(), {dir_.Path().string(), 4});
  const std::string before = ReadText(Ini());
  const auto cancel = [](const TSaveDialogRequest&) -> std::optional<TSaveDialogAnswer> {
    return std::nullopt;
  };
  EXPECT_EQ(ExportPrintout(Receipt(), "", cancel, Ini()), TExportResult::kCancelled);
  EXPECT_EQ(ReadText(Ini()), before);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
    ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace kestra::rendering
