// Copyright (c) 2026 Kestra workbench developers.
// The graphic page as the window shows it, driven through its widgets against the emulator: a logo
// loaded shows before and after, the negative redraws the graphic, "Wyślij" programs what is shown,
// the read-back puts the printer's graphic on the page, an empty number keeps it, a smaller type
// crops it, and an unreadable file leaves the page as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

#include "frames/frames_fixture.h"
#include "frames/graphics_device_detector.h"
#include "frames/graphics_page_tools.h"
#include "frames/page_declaration.h"
#include "graphics/graphic_text.h"
#include "graphics/picture_view.h"

namespace kestra::frames {
namespace {

using namespace graphics_pages;

class TGraphicWidgetsTest : public testing::TPrinterFixture {
 protected:
  std::unique_ptr<TBasicFrame> Page(int number) {
    std::unique_ptr<TBasicFrame> page(CreatePage(*FindPage(number)));
    page->SetController(kx_.get());
    return page;
  }
  // The graphic the page shows, as graphic text.
  static std::string Shown(TBasicFrame& page) {
    const QImage image = page.findChild<graphics::TPictureView*>("GraphicPicture")->Picture();
    graphics::TMonoImage mono(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        mono.SetBlack(x, y, qGray(image.pixel(x, y)) < 128);
    return graphics::EncodeGraphicText(mono);
  }
  static void Load(TBasicFrame& page, const QString& file) {
    auto* name = page.findChild<QLineEdit*>("FileName");
    name->setText(file);
    emit name->returnPressed();
  }
};

TEST_F(TGraphicWidgetsTest, LogoLoadedProgrammedReadBackAndCropped) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("logo.png"));
  QImage logo(1200, 300, QImage::Format_RGB32);
  logo.fill(QColor(230, 230, 230));
  QPainter(&logo).fillRect(0, 0, 500, 300, QColor(30, 30, 30));
  ASSERT_TRUE(logo.save(file));

  auto page = Page(kGraphicPage);
  auto* type = page->findChild<QComboBox*>("DeviceType");
  type->setCurrentIndex(7);  // ZARVICE 3.01 [80 mm]: 576 x 256
  page->findChild<QLineEdit*>("Contrast")->setText(QStringLiteral("40"));
  Load(*page, file);
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  // Loading starts the tone again.
  EXPECT_EQ(page->findChild<QLineEdit*>("Contrast")->text(), QStringLiteral("0"));
  EXPECT_EQ(page->findChild<QLabel*>("GraphicSize")->text(), QStringLiteral("576 x 144 punktów"));
  EXPECT_EQ(page->findChild<graphics::TPictureView*>("SourcePicture")->Picture().size(),
            QSize(576, 144));
  graphics::TPicture picture;
  ASSERT_TRUE(graphics::LoadPicture(picture, file.toStdString()));
  const auto zarvic = graphics::GraphicPrinterTypes()[7];
  graphics::TGraphicSettings settings;
  EXPECT_EQ(Shown(*page),
            graphics::EncodeGraphicText(GraphicFromPicture(picture, zarvic, settings)));
  page->findChild<QCheckBox*>("Negative")->setChecked(true);
  settings.negative = true;
  const std::string negative =
      graphics::EncodeGraphicText(GraphicFromPicture(picture, zarvic, settings));
  EXPECT_EQ(Shown(*page), negative);

  // "Wyślij" programs the graphic shown; the read-back shows the printer's graphic.
  page->findChild<QLineEdit*>("GraphicNumber")->setText(QStringLiteral("12"));
  page->findChild<QPushButton*>("ButtonSend")->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  page->findChild<QComboBox*>("Operation")->setCurrentIndex(3);
  page->findChild<QCheckBox*>("Negative")->setChecked(false);
  page->findChild<QPushButton*>("ButtonSend")->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(Shown(*page), negative);

  // An empty number says so and keeps the graphic.
  page->findChild<QLineEdit*>("GraphicNumber")->setText(QStringLiteral("13"));
  page->findChild<QPushButton*>("ButtonSend")->click();
  ASSERT_EQ(framePrompts_.messages.size(), 1u);
  EXPECT_EQ(framePrompts_.messages[0],
            "Grafika o indeksie 13 nie jest zaprogramowana w urządzeniu.");
  EXPECT_EQ(Shown(*page), negative);

  // A narrower type crops what is shown.
  type->setCurrentIndex(4);  // ZARVICE 1.06 [57 mm]: 384 x 256
  EXPECT_EQ(page->findChild<graphics::TPictureView*>("GraphicPicture")->Picture().width(), 384);

  // A file that cannot be read is reported and changes nothing.
  const std::string shown = Shown(*page);
  Load(*page, dir.filePath(QStringLiteral("missing.png")));
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_NE(framePrompts_.errors[0].find("Nie można odczytać obrazu z pliku"), std::string::npos);
  EXPECT_EQ(Shown(*page), shown);

  // Detection: the emulator's model is none of the types.
  page->findChild<QPushButton*>("DetectButton")->click();
  ASSERT_EQ(framePrompts_.messages.size(), 2u);
  EXPECT_NE(framePrompts_.messages[1].find("nie zostały rozpoznane"), std::string::npos);
}

TEST_F(TGraphicWidgetsTest, TheDeviceDetectorFrameSelectsThePrintersType) {
  struct Case {
    const char* model;
    const char* version;
    const char* type;  // what the list shows after "Wykryj"; empty: not recognised
  } const cases[] = {
      {"HALVERN KORAL", "1.00", "KORAL [80 mm]"},  // two widths: the printer's paper decides
      {"HALVERN ELK", "2.10", "ELK"},
      {"HALVERN TALMO E", "4.00", "TALMO E 4.00"},  // the type naming the version read
      {"HALVERN TALMO E", "1.00", "TALMO E"},
      {"HALVERN ZARVIC", "9.99", "ZARVIC ONLINE [80 mm]"},  // every ZARVICE names another
      {"HALVERN EMU", "1.00", ""},
  };
  for (int number : {kGraphicPage, kPrintoutGraphicPage}) {
    auto page = Page(number);
    auto* detector = page->findChild<TDeviceDetectorFrame*>("DeviceDetectorFrame");
    ASSERT_NE(detector, nullptr) << number;
    // The page's own list, in the detector's row.
    auto* types = page->findChild<QComboBox*>("DeviceType");
    ASSERT_EQ(detector->Types(), types);
    EXPECT_EQ(types->parentWidget(), detector);
    for (const auto& c : cases) {
      emu_->WithModel([&](emulator::TPrinterModel& m) {
        m.MutableState().modelName = c.model;
        m.MutableState().softwareVersion = c.version;
      });
      types->setCurrentIndex(0);
      framePrompts_.messages.clear();
      detector->ButtonDetect()->click();
      ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
      if (*c.type == '\0') {
        ASSERT_EQ(framePrompts_.messages.size(), 1u) << c.model;
        EXPECT_NE(framePrompts_.messages[0].find("nie zostały rozpoznane"), std::string::npos);
        EXPECT_EQ(types->currentIndex(), 0);
        continue;
      }
      EXPECT_TRUE(framePrompts_.messages.empty()) << c.model << ": " << framePrompts_.messages[0];
      EXPECT_TRUE(types->currentText().startsWith(QString(c.type) + " ("))
          << c.model << " " << c.version << ": " << types->currentText().toStdString();
    }
  }
}

}  // namespace
}  // namespace kestra::frames
