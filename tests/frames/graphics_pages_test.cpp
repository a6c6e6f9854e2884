// Copyright (c) 2026 Kestra workbench developers.
// The graphic pages run by the page runner against the in-process emulator over real TCP: a PNG
// logo programmed in pieces, read back equal, its checksum and number listed, printed at the top of
// the next receipt (ink in the rendered roll) and hidden again; the checks that stop a page before
// anything is sent; the graphic header.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/paper_roll.h"
#include "frames/graphics_page_tools.h"
#include "graphics/graphic_text.h"
#include "graphics/picture_codec_qt.h"
#include "graphics/picture_file.h"
#include "protocol/bytes.h"
#include "rendering/rasterizer.h"
#include "rendering/record_stream.h"

// The shared fixture names ByteString unqualified.
namespace kestra::testing {
using protocol::ByteString;
}

#include "support/emulator_page_fixture.h"

namespace kestra::frames {
namespace {

using namespace graphics_pages;

class GraphicPagesTest : public testing::TEmulatorPageFixture {
 protected:
  void SetUp() override {
    TEmulatorPageFixture::SetUp();
    graphics::InstallQtPictureCodec();
    ASSERT_TRUE(dir_.isValid());
  }
  std::string Path(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
  }
  // A logo of 800 x 200: a black frame and bar on white, wider than the 576 dots of the type.
  std::string WriteLogo(const std::string& name) {
    QImage logo(800, 200, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.fillRect(0, 0, 800, 20, Qt::black);
    p.fillRect(0, 180, 800, 20, Qt::black);
    p.fillRect(100, 60, 600, 80, QColor(60, 60, 60));
    p.end();
    const std::string path = Path(name);
    EXPECT_TRUE(logo.save(QString::fromStdString(path)));
    return path;
  }
  // Sells one line and closes the receipt through the pages.
  const emulator::TPrintedDocument SellOne() {
    TPageRunner runner(*kx_);
    runner.Send(Page(7), Page(7).StartValues(""));
    TValues lines = Page(8).StartValues("");
    PutGrid(lines, "Lines", {{"Chleb", "1", "A", "3.50", "3.50"}});
    runner.Send(Page(8), lines);
    TValues close = Page(10).StartValues("");
    close["Total"] = "3.50";
    close["Cash"] = "5";
    runner.Send(Page(10), close);
    runner.CheckPrinterStatus();
    return emu_->Roll().back();
  }
  // Black dots of a printed document as the paper shows it, graphics included.
  static long long Ink(const emulator::TPrintedDocument& doc) {
    const auto canvas = emulator::RenderDocument(doc);
    long long ink = 0;
    for (int y = 0; y < canvas.Height(); ++y)
      for (int x = 0; x < canvas.Width(); ++x)
        ink += canvas.Pixel(x, y) ? 1 : 0;
    return ink;
  }

  QTemporaryDir dir_;
};

TEST_F(GraphicPagesTest, APngLogoIsProgrammedReadBackAndPrintedOnTheNextReceipt) {
  const std::string logo = WriteLogo("logo.png");
  // What the page makes of the file, locally: the text the printer must end up holding.
  const auto type = SelectedType(Page(kGraphicPage).StartValues(""));
  graphics::TPicture picture;
  ASSERT_TRUE(graphics::LoadPicture(picture, logo));
  const std::string text =
      graphics::EncodeGraphicText(GraphicFromPicture(picture, type, graphics::TGraphicSettings{}));
  EXPECT_EQ(text.substr(0, 8), "02400090");  // 576 x 144: fitted to the type's width

  sent_.clear();
  Send(kGraphicPage, {{"FileName", logo}, {"GraphicNumber", "3"}, {"Operation", "2"}});
  const std::size_t pieces = (text.size() + 127) / 128;
  ASSERT_GE(sent_.size(), pieces);
  const std::string first = "0;0;3^f0/" + std::to_string(text.size()) + "/0/128/";
  EXPECT_EQ(sent_.front().substr(0, first.size()), first);

  // Read back equal, with the picture saved where asked.
  const std::string saved = Path("back.png");
  const TValues back =
      Send(kGraphicPage, {{"GraphicNumber", "3"}, {"Operation", "3"}, {"SaveFileName", saved}});
  EXPECT_EQ(back.at(kReadGraphic), text);
  EXPECT_EQ(back.at("ReadGraphic"), "Odczytano grafikę 576 x 144 punktów.");
  graphics::TPicture reread;
  ASSERT_TRUE(graphics::LoadPicture(reread, saved));
  EXPECT_EQ(graphics::EncodeGraphicText(graphics::ThresholdMonochrome(reread.image)), text);

  // The same through page 101's read, in pieces of 128.
  EXPECT_EQ(
      Send(kPrintoutGraphicPage, {{"GraphicNumber", "3"}, {"ActionType", "5"}}).at(kReadGraphic),
      text);
  EXPECT_EQ(Send(kGraphicPage, {{"GraphicNumber", "3"}, {"Operation", "4"}}).at("Checksum"),
            graphics::GraphicChecksum(text));
  EXPECT_EQ(Read(kProgrammedGraphicsPage).at("Indexes"), "3");

  // The next receipt shows the logo above its header; hidden, it does not.
  const auto withLogo = SellOne();
  EXPECT_NE(withLogo.PlainText().find("#####"), std::string::npos) << withLogo.PlainText();
  Send(kPrintoutGraphicPage, {{"GraphicNumber", "3"}, {"ActionType", "3"}});
  const auto without = SellOne();
  EXPECT_EQ(without.PlainText().find("#####"), std::string::npos);
  EXPECT_GT(Ink(withLogo), Ink(without) + 5000);
  // The rendered receipt starts with the programmed logo, dot for dot.
  const auto paper = emulator::RenderDocument(withLogo);
  const auto logoDots = graphics::DecodeGraphicText(text);
  ASSERT_TRUE(logoDots.has_value());
  ASSERT_EQ(paper.Width(), logoDots->width);
  int differing = 0;
  for (int y = 0; y < logoDots->height; ++y)
    for (int x = 0; x < logoDots->width; ++x)
      differing += paper.Pixel(x, y) != logoDots->Black(x, y) ? 1 : 0;
  EXPECT_EQ(differing, 0);

  // Deleted: the list is empty and the read says so.
  Send(kGraphicPage, {{"GraphicNumber", "3"}, {"Operation", "5"}});
  EXPECT_EQ(Read(kProgrammedGraphicsPage).at("Indexes"), "");
  EXPECT_EQ(Send(kGraphicPage, {{"GraphicNumber", "3"}, {"Operation", "3"}}).at("ReadGraphic"),
            "Grafika o indeksie 3 nie jest zaprogramowana w urządzeniu.");
}

TEST_F(GraphicPagesTest, NumbersFromTwoHundredFiftySixUseTheSecondForm) {
  const std::string logo = WriteLogo("logo.bmp");
  sent_.clear();
  Send(kPrintoutGraphicPage, {{"FileName", logo}, {"GraphicNumber", "700"}, {"Alignment", "1"}});
  ASSERT_FALSE(sent_.empty());
  EXPECT_EQ(sent_.front().substr(0, 5), "0^F1/");
  EXPECT_NE(sent_.front().find("\r700/"), std::string::npos);
  EXPECT_EQ(Read(kProgrammedGraphicsPage).at("Indexes"), "700");
  EXPECT_EQ(Send(kGraphicPage, {{"GraphicNumber", "700"}, {"Operation", "3"}}).at("ReadGraphic"),
            "Odczytano grafikę 576 x 144 punktów.");
}

TEST_F(GraphicPagesTest, RefusedBeforeAnythingIsSent) {
  const std::string logo = WriteLogo("logo.png");
  const std::string zarvic = "ZARVICE 3.01 [80 mm]";  // 256 graphics
  std::ofstream(Path("broken.png")) << "not a picture";
  std::ofstream(Path("logo.tif")) << "II*";
  struct Case {
    const char* what;
    TValues values;
    std::string message;
  };
  const Case cases[] = {
      {"number beyond the type",
       {{"DeviceType", zarvic}, {"GraphicNumber", "256"}, {"FileName", logo}},
       "Numer grafiki nie może być większy niż 255."},
      {"negative number", {{"GraphicNumber", "-2"}}, "Numer grafiki nie może być ujemny."},
      {"not a number",
       {{"GraphicNumber", "x"}, {"Operation", "3"}},
       "Numer grafiki musi być liczbą całkowitą."},
      {"no picture", {}, "Przed operacjami z grafiką należy wcześniej wczytać ją z pliku."},
      {"unreadable picture",
       {{"FileName", Path("broken.png")}},
       "Nie można odczytać obrazu z pliku " + Path("broken.png") + "."},
      {"foreign format",
       {{"FileName", Path("logo.tif")}},
       "Nieobsługiwany format pliku " + Path("logo.tif") +
           ". Dozwolone są pliki BMP, JPG, JPEG, GIF i PNG."},
      {"daily report not printed without a picture",
       {{"Operation", "0"}},
       "Przed operacjami z grafiką należy wcześniej wczytać ją z pliku."},
  };
  for (const auto& c : cases) {
    sent_.clear();
    try {
      Send(kGraphicPage, c.values);
      ADD_FAILURE() << c.what;
    } catch (const protocol::EKestraError& e) {
      EXPECT_EQ(e.what(), c.message) << c.what;
    }
    EXPECT_TRUE(sent_.empty()) << c.what;
  }
  // A graphic the window shows that is too wide for the type.
  graphics::TMonoImage wide(600, 8);
  sent_.clear();
  EXPECT_THROW(Send(kPrintoutGraphicPage,
                    {{"DeviceType", zarvic}, {kShownGraphic, graphics::EncodeGraphicText(wide)}}),
               graphics::EBitmapWidthIsTooLarge);
  EXPECT_TRUE(sent_.empty());
}

TEST_F(GraphicPagesTest, GraphicHeader) {
  // Any bitmap file goes byte for byte; 300 bytes make three blocks.
  std::string bytes = "BM";
  for (int i = 0; i < 298; ++i)
    bytes += static_cast<char>(i);
  std::ofstream(Path("header.bmp"), std::ios::binary) << bytes;
  sent_.clear();
  Send(kGraphicHeaderPage, {{"FileName", Path("header.bmp")}, {"Alignment", "2"}});
  std::vector<ByteString> blocks;
  std::copy_if(sent_.begin(), sent_.end(), std::back_inserter(blocks),
               [](const ByteString& b) { return b.rfind("0^f", 0) == 0; });
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].substr(0, 25), "0^f2/300/128/128/424D0001");
  EXPECT_EQ(blocks[2].substr(0, 18), "0^f2/300/300/44/FE");
  Send(kGraphicHeaderPage, {{"Operation", "1"}});
  EXPECT_THROW(Send(kGraphicHeaderPage, {{"FileName", Path("none.bmp")}}), protocol::EKestraError);
}

}  // namespace
}  // namespace kestra::frames
