// Copyright (c) 2026 Kestra workbench developers.
// Picture files through Qt's image I/O: each of the four formats read by its extension to the same
// dots, written back, and the files that must be refused: unreadable, another format under the
// extension, and pictures too large to decode whole.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <string>

#include "graphics/picture_codec_qt.h"
#include "graphics/picture_file.h"

namespace kestra::graphics {
namespace {

class PictureFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallQtPictureCodec();
    ASSERT_TRUE(dir_.isValid());
  }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  // 8 x 4: the left half black, the right half white.
  static QImage Halves() {
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 0, 4, 4, Qt::black);
    return image;
  }
  QTemporaryDir dir_;
};

TEST_F(PictureFilesTest, EachFormatByItsExtension) {
  struct Case {
    const char* name;
    const char* writeAs;
  };
  const Case cases[] = {
      {"a.png", "png"}, {"a.BMP", "bmp"}, {"a.gif", nullptr}, {"a.jpg", "jpeg"}, {"a.JPEG", "jpeg"},
  };
  for (const auto& c : cases) {
    const std::string path = Path(c.name);
    if (c.writeAs != nullptr) {
      ASSERT_TRUE(Halves().save(QString::fromStdString(path), c.writeAs)) << c.name;
    } else {
      // Qt writes no GIF: a 2 x 1 GIF (black, white), written out by hand from the format.
      const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 2,   0,    1,    0, 0x80, 0,
                                   0,   0,   0,   0,   255, 255, 255, ',',  0,    0, 0,    0,
                                   2,   0,   1,   0,   0,   2,   2,   0x44, 0x0A, 0, ';'};
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(gif), sizeof gif);
    }
    TPicture picture;
    std::string error;
    ASSERT_TRUE(LoadPicture(picture, path, &error)) << c.name << ": " << error;
    const bool gif = c.writeAs == nullptr;
    EXPECT_EQ(picture.image.width, gif ? 2 : 8) << c.name;
    // JPEG blurs the edge a little; the halves stay dark and light.
    EXPECT_LT(picture.image.Dot(0, 0)[0], 40) << c.name;
    EXPECT_GT(picture.image.Dot(picture.image.width - 1, 0)[2], 215) << c.name;
  }
}

TEST_F(PictureFilesTest, OneBitPicturesAreKnownAsSuch) {
  const std::string path = Path("mono.bmp");
  ASSERT_TRUE(Halves().convertToFormat(QImage::Format_Mono).save(QString::fromStdString(path)));
  TPicture picture;
  ASSERT_TRUE(LoadPicture(picture, path));
  EXPECT_TRUE(picture.monochrome);
  ASSERT_TRUE(Halves().save(Path("colour.bmp").c_str()));
  ASSERT_TRUE(LoadPicture(picture, Path("colour.bmp")));
  EXPECT_FALSE(picture.monochrome);
}

TEST_F(PictureFilesTest, TransparentDotsAreWhitePaper) {
  QImage logo(4, 1, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);  // transparent black
  logo.setPixel(0, 0, qRgba(0, 0, 0, 255));
  logo.setPixel(1, 0, qRgba(0, 0, 0, 128));
  ASSERT_TRUE(logo.save(Path("clear.png").c_str()));
  TPicture picture;
  ASSERT_TRUE(LoadPicture(picture, Path("clear.png")));
  EXPECT_EQ(picture.image.Dot(0, 0)[0], 0);
  EXPECT_EQ(picture.image.Dot(1, 0)[1], 127);
  EXPECT_EQ(picture.image.Dot(3, 0)[2], 255);
}

TEST_F(PictureFilesTest, SavedAndReadAgain) {
  TRgbImage image(3, 2);
  image.Set(1, 1, 10, 20, 30);
  for (const char* name : {"s.png", "s.bmp"}) {
    std::string error;
    ASSERT_TRUE(SavePicture(image, Path(name), &error)) << error;
    TPicture back;
    ASSERT_TRUE(LoadPicture(back, Path(name)));
    EXPECT_EQ(back.image, image) << name;
  }
  std::string error;
  EXPECT_FALSE(SavePicture(image, Path("s.tif"), &error));
  EXPECT_FALSE(SavePicture(image, Path("no/such/folder/s.png"), &error));
  EXPECT_NE(error.find("Nie można zapisać"), std::string::npos) << error;
}

TEST_F(PictureFilesTest, RefusedFiles) {
  std::ofstream(Path("text.png")) << "not a picture at all";
  ASSERT_TRUE(Halves().save(Path("png-inside.bmp").c_str(), "png"));
  // A bitmap header announcing 20,000 x 20,000 dots of 24 bits and no rows after it.
  std::string bmp(54, '\0');
  const auto put32 = [&bmp](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, 54 + 1'200'000'000u);
  put32(10, 54);
  put32(14, 40);
  put32(18, 20000);
  put32(22, 20000);
  bmp[26] = 1;
  bmp[28] = 24;
  std::ofstream(Path("huge.bmp"), std::ios::binary) << bmp;
  {
    // 20,000 x 20,000 one-bit dots take 50 MB here; decoded to 24 bits they would take 1.2 GB.
    QImage huge(20000, 20000, QImage::Format_Mono);
    huge.fill(1);
    ASSERT_TRUE(huge.save(Path("huge.png").c_str(), "png"));
  }

  struct Case {
    const char* name;
    const char* messageStart;
  };
  const Case cases[] = {
      {"missing.png", "Nie można odczytać obrazu z pliku "},
      {"text.png", "Nie można odczytać obrazu z pliku "},
      {"png-inside.bmp", "Nie można odczytać obrazu z pliku "},
      // Refused before its rows are decoded (Qt gives no size for it: its allocation limit stops
      // it).
      {"huge.bmp", "Nie można odczytać obrazu z pliku "},
      {"huge.png", "Obraz z pliku "},
      {"picture.webp", "Nieobsługiwany format pliku "},
  };
  for (const auto& c : cases) {
    TPicture picture;
    picture.image = TRgbImage(1, 1);
    std::string error;
    EXPECT_FALSE(LoadPicture(picture, Path(c.name), &error)) << c.name;
    EXPECT_EQ(error.rfind(c.messageStart, 0), 0u) << c.name << ": " << error;
    // A failed read leaves the picture as it was.
    EXPECT_EQ(picture.image.width, 1) << c.name;
  }
}

TEST_F(PictureFilesTest, AHugeJpegIsDecodedScaledDown) {
  // 6000 x 5000 dots is more than a picture may take whole; JPEG decodes it smaller.
  QImage big(6000, 5000, QImage::Format_Grayscale8);
  big.fill(0);
  const std::string path = Path("big.jpg");
  ASSERT_TRUE(big.save(QString::fromStdString(path), "jpeg", 30));
  big = QImage();
  TPicture picture;
  std::string error;
  ASSERT_TRUE(LoadPicture(picture, path, &error)) << error;
  EXPECT_LE(static_cast<long long>(picture.image.width) * picture.image.height, kMaxPictureDots);
  EXPECT_EQ(picture.image.width, 3000);
  EXPECT_EQ(picture.image.height, 2500);
}

}  // namespace
}  // namespace kestra::graphics
