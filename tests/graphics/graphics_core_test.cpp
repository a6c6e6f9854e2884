// Copyright (c) 2026 Kestra workbench developers.
// The image pipeline, the graphic text, the checks before programming, the printer types and the
// graphic command bodies, against small pictures whose dots are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controller/command_builders_graphics.h"
#include "graphics/graphic_text.h"
#include "graphics/image_processing.h"
#include "graphics/picture_file.h"
#include "graphics/printer_types.h"

namespace kestra::graphics {
namespace {

// Builds an RGB picture with three equal channels from a function of the dot position. Values are
// cast to 8 bits, so the function must stay within 0..255, which is why the gradient below uses %
// 256.
TRgbImage Gray(int width, int height, int (*value)(int x, int y)) {
  TRgbImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<std::uint8_t>(value(x, y));
      image.Set(x, y, v, v, v);
    }
  return image;
}

// Builds a monochrome picture from text rows, with '#' black and any other character white. The
// width comes from the first row, so rows must be non-empty and equally long.
TMonoImage FromRows(const std::vector<std::string>& rows) {
  TMonoImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.SetBlack(x, y, rows[y][x] == '#');
  return image;
}

// Looks up a graphic printer type by name or caption and records a failure naming it when none is
// found.
TPrinterType Type(const std::string& name) {
  auto t = FindGraphicType(name);
  EXPECT_TRUE(t.has_value()) << name;
  return *t;
}

// --- The graphic text --------------------------------------------------------

TEST(GraphicText, EncodesKnownGraphics) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    const char* text;
  };
  const Case cases[] = {
      {"8 x 2, one full byte per row",
       {"#.#.#.#.", "########"},
       "0008000255"
       "00"},
      {"10 x 2, left half black: spare bits white",
       {"#####.....", "#####....."},
       "000A000207FF07FF"},
      {"1 x 1 white", {"."}, "00010001FF"},
      {"9 x 1, last dot black", {"........#"}, "00090001FF7F"},
  };
  // Each case checks both directions: the encoded text, then that decoding it gives back the same
  // dots.
  for (const auto& c : cases) {
    const TMonoImage image = FromRows(c.rows);
    EXPECT_EQ(EncodeGraphicText(image), c.text) << c.what;
    const auto back = DecodeGraphicText(c.text);
    ASSERT_TRUE(back.has_value()) << c.what;
    EXPECT_EQ(*back, image) << c.what;
  }
}

TEST(GraphicText, DecodingFromADevice) {
  // Missing pairs leave white dots; lower-case hex is read as well.
  const auto partial = DecodeGraphicText("0008000200");
  ASSERT_TRUE(partial.has_value());
  EXPECT_EQ(*partial, FromRows({"########", "........"}));
  EXPECT_EQ(*DecodeGraphicText("00080001ff"), FromRows({"........"}));
  // A number that is not programmed answers an empty graphic.
  EXPECT_FALSE(DecodeGraphicText("00000000").has_value());
  EXPECT_FALSE(DecodeGraphicText("00100000").has_value());

  struct Bad {
    const char* text;
    const char* message;
  };
  // Every header fault shares one message; only bad hex after a valid header gives the data
  // message.
  const Bad bad[] = {
      {"", "Nieprawidłowy nagłówek grafiki odczytanej z urządzenia."},
      {"0008000", "Nieprawidłowy nagłówek grafiki odczytanej z urządzenia."},
      {"00G80001FF", "Nieprawidłowy nagłówek grafiki odczytanej z urządzenia."},
      // 65535 x 65535 dots would take gigabytes: a damaged header, not a graphic.
      {"FFFFFFFF", "Nieprawidłowy nagłówek grafiki odczytanej z urządzenia."},
      {"00080002FFZZ", "Nieprawidłowe dane grafiki odczytanej z urządzenia."},
  };
  for (const auto& b : bad) {
    // Each bad text must throw. Returning normally, even with no value, is recorded as a failure.
    try {
      DecodeGraphicText(b.text);
      ADD_FAILURE() << "accepted " << b.text;
    } catch (const EGraphicError& e) {
      EXPECT_STREQ(e.what(), b.message) << b.text;
    }
  }
}

// --- Fitting and resampling --------------------------------------------------

TEST(ImagePipeline, FitSize) {
  struct Case {
    int w, h, maxW, maxH, wantW, wantH;
  };
  // FitSize keeps the aspect ratio and truncates the other side. For 1000 x 100 into 576 x 256 the
  // scale is 576/1000, so the height 57.6 is cut to 57; 4000 x 3000 is limited by height, and 4000
  // x 256 / 3000 = 341.3 is cut to 341.
  const Case cases[] = {
      {1152, 512, 576, 256, 576, 256},  // twice too large both ways
      {300, 100, 576, 256, 300, 100},   // fits: unchanged
      {576, 256, 576, 256, 576, 256},   // exactly the limits
      {1000, 100, 576, 256, 576, 57},   // too wide: the height truncated
      {100, 1000, 576, 256, 25, 256},   // too tall
      {4000, 3000, 576, 256, 341, 256},
  };
  for (const auto& c : cases) {
    const auto [w, h] = FitSize(c.w, c.h, c.maxW, c.maxH);
    EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h;
  }
}

TEST(ImagePipeline, ResamplesThreeByThreeToFiveByFive) {
  const int source[3][3] = {{0, 100, 200}, {50, 150, 250}, {10, 20, 30}};
  TRgbImage from(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      from.Set(x, y, static_cast<std::uint8_t>(source[y][x]), 7, 255);
  TRgbImage to(5, 5);
  // The target's own size decides the output. The expected values are exact integers, so any
  // change in how the weights round shows up here.
  ResampleBilinear(from, to);
  const int want[5][5] = {{0, 39, 79, 119, 159},
                          {19, 59, 99, 139, 179},
                          {39, 79, 119, 159, 199},
                          {42, 74, 107, 140, 173},
                          {26, 44, 62, 81, 99}};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(to.Dot(x, y)[0], want[y][x]) << x << "," << y;
      // A flat channel loses at most the truncation of the weights.
      EXPECT_NEAR(to.Dot(x, y)[1], 7, 1);
      EXPECT_NEAR(to.Dot(x, y)[2], 255, 1);
    }
}

TEST(ImagePipeline, ResamplingAPictureSqueezedOneWayStaysInside) {
  // One step for both directions comes from the width: a wide, low picture would step below its
  // last row. The result must come from the picture's own rows.
  TRgbImage from = Gray(100, 2, [](int, int y) { return y == 0 ? 0 : 200; });
  // For 100 x 2 into 10 x 10, a width-based step of 10 source dots per target row would put the
  // last target row near source row 90, far past row 1.
  TRgbImage to(10, 10);
  ResampleBilinear(from, to);
  // The bottom row must equal the second source row, 200.
  EXPECT_EQ(to.Dot(0, 9)[0], 200);
}

// --- Tone -------------------------------------------------------------------

TEST(ImagePipeline, ToneTablesAtTheirEnds) {
  struct Case {
    const char* what;
    int brightness, contrast;
    std::vector<std::pair<int, int>> values;  // channel in, channel out
  };
  // Worked case for contrast 0 and brightness 255: input 128 gives (255 x 128 + 1) div 256 = 32641
  // div 256 = 127, and input 255 gives 65026 div 256 = 254. With brightness 512, outputs clip at
  // 255 from input 128 upward.
  const Case cases[] = {
      {"contrast 0, brightness 255: (255 v + 1) div 256",
       255,
       0,
       {{0, 0}, {1, 1}, {128, 127}, {254, 253}, {255, 254}}},
      {"brightness 0: everything from entry 1", 0, 0, {{0, 1}, {128, 1}, {255, 1}}},
      {"brightness 512: doubled", 512, 0, {{0, 0}, {1, 1}, {100, 199}, {128, 255}, {255, 255}}},
      {"contrast 100 works as 99: a step at 170",
       256,
       100,
       {{0, 0}, {168, 43}, {169, 106}, {170, 170}, {171, 234}, {255, 255}}},
      {"contrast -100: everything grey 170", 256, -100, {{0, 170}, {255, 170}}},
  };
  for (const auto& c : cases) {
    for (const auto& [in, out] : c.values) {
      TRgbImage image(1, 1);
      // All three channels are set alike. The last argument of AdjustTone is 255 here, against 0
      // in the saturation test below.
      image.Set(0, 0, static_cast<std::uint8_t>(in), static_cast<std::uint8_t>(in),
                static_cast<std::uint8_t>(in));
      AdjustTone(image, c.brightness, c.contrast, 255);
      EXPECT_EQ(image.Dot(0, 0)[0], out) << c.what << ": " << in;
      EXPECT_EQ(image.Dot(0, 0)[2], out) << c.what << ": " << in;
    }
  }
}

TEST(ImagePipeline, SaturationZeroTurnsColoursGrey) {
  TRgbImage image(1, 1);
  image.Set(0, 0, 30, 60, 90);  // grey value 60
  // Neutral brightness 256 and contrast 0 isolate saturation, so setting it to 0 makes all three
  // channels equal to the grey value.
  AdjustTone(image, 256, 0, 0);
  EXPECT_EQ(image.Dot(0, 0)[0], 60);
  EXPECT_EQ(image.Dot(0, 0)[1], 60);
  EXPECT_EQ(image.Dot(0, 0)[2], 60);
}

// --- Dithering ----------------------------------------------------------------

TEST(ImagePipeline, EveryKernelOnAGradient) {
  // The list follows the TDithering order: name k belongs to the kernel whose expected text is
  // want[k], and kDefaultDithering indexes the Atkinson entry.
  const auto names = ListDitheringAlgorithms();
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kDitheringCount));
  EXPECT_EQ(names.front(), "Algorytm Floyd'a Steinberg'a");
  EXPECT_EQ(names[static_cast<int>(kDefaultDithering)], "Algorytm Atkinson'a");
  EXPECT_EQ(names.back(), "Algorytm Shiau-Fan'a (5-komórkowy)");
  // A diagonal gradient: every kernel gives its own dots.
  const TRgbImage gradient = Gray(16, 6, [](int x, int y) { return (x * 13 + y * 29) % 256; });
  const char* want[kDitheringCount] = {
      "001000060157155D4AFF2BB8BEE0D782", "0010000600B70B7F2B6F5BF8B7E0DF80",
      "0010000600B70B5F2DFF56F8B7E0DF80", "0010000600B70DAF257F5BF8B7E06F81",
      "00100006015714BD4B6F2DF8B7E0DD82", "0010000600B70B6F2B7F6DF85FE0DB80",
      "0010000601370DBF256F6EF85BE0DF81", "00100006025712BB4ADF2DF8B7E0BE82",
      "0010000600B706DF337F2DF8DFE0DF80", "001000060257156F4ADF55F8AF607782",
      "001000060257156F4ADF2BB8B7E06E82",
  };
  for (int k = 0; k < kDitheringCount; ++k) {
    const TMonoImage dots = DitherToMonochrome(static_cast<TDithering>(k), gradient);
    EXPECT_EQ(EncodeGraphicText(dots), want[k]) << names[k];
  }
}

TEST(ImagePipeline, DitheringKeepsFlatBlackAndWhiteAndBreaksTiesToBlack) {
  // Every kernel must keep a flat 0 fully black, all 27 dots of 9 x 3, and a flat 255 fully white,
  // so error diffusion adds no stray dots.
  for (int k = 0; k < kDitheringCount; ++k) {
    const auto algorithm = static_cast<TDithering>(k);
    const TMonoImage black = DitherToMonochrome(algorithm, Gray(9, 3, [](int, int) { return 0; }));
    const TMonoImage white =
        DitherToMonochrome(algorithm, Gray(9, 3, [](int, int) { return 255; }));
    EXPECT_EQ(std::count(black.black.begin(), black.black.end(), true), 27) << k;
    EXPECT_EQ(std::count(white.black.begin(), white.black.end(), true), 0) << k;
  }
  // Grey 127.5 cannot occur; 127 is nearer black, 128 nearer white.
  EXPECT_TRUE(DitherToMonochrome(TDithering::Atkinson, Gray(1, 1, [](int, int) { return 127; }))
                  .Black(0, 0));
  EXPECT_FALSE(DitherToMonochrome(TDithering::Atkinson, Gray(1, 1, [](int, int) { return 128; }))
                   .Black(0, 0));
}

TEST(ImagePipeline, NegativeAndTheWholeFlow) {
  TMonoImage image = FromRows({"##........", "..########"});
  // Inversion swaps every dot within the picture's width.
  InvertMonochrome(image);
  EXPECT_EQ(image, FromRows({"..########", "##........"}));
  // The spare bits stay white in the text whatever the negative did.
  EXPECT_EQ(EncodeGraphicText(image), "000A0002C03F3FFF");

  // A page's flow: a 1152 x 512 picture on a 576 x 256 type is resampled before dithering.
  const TRgbImage picture = Gray(1152, 512, [](int x, int) { return x < 576 ? 0 : 255; });
  // The reduction is exactly half both ways, so the black left half becomes the columns below 288:
  // dot (0,0) is black and dot (575,255) is white.
  const TRgbImage kept = FitAndResample(picture, 576, 256);
  EXPECT_EQ(kept.width, 576);
  EXPECT_EQ(kept.height, 256);
  // Default settings are used first; switching negative on turns the top-left dot white.
  TGraphicSettings settings;
  const TMonoImage graphic = RenderGraphic(kept, settings);
  EXPECT_TRUE(graphic.Black(0, 0));
  EXPECT_FALSE(graphic.Black(575, 255));
  settings.negative = true;
  EXPECT_FALSE(RenderGraphic(kept, settings).Black(0, 0));
  EXPECT_EQ(Crop(graphic, 384, 256).width, 384);
}

// --- Checks before programming --------------------------------------------------

TEST(GraphicChecks, NumbersAndPictures) {
  const TPrinterType zarvic = Type("ZARVICE 3.01 [80 mm]");  // 256 graphics, 576 x 256
  struct Case {
    const char* typed;
    const char* message;  // empty: accepted
  };
  // Surrounding spaces are accepted. Text that does not parse as a whole int, including empty text
  // and a value too large for int, gets the integer message rather than the range message.
  const Case numbers[] = {
      {"0", ""},
      {" 255 ", ""},
      {"256", "Numer grafiki nie może być większy niż 255."},
      {"-1", "Numer grafiki nie może być ujemny."},
      {"1.5", "Numer grafiki musi być liczbą całkowitą."},
      {"", "Numer grafiki musi być liczbą całkowitą."},
      {"99999999999", "Numer grafiki musi być liczbą całkowitą."},
  };
  for (const auto& c : numbers) {
    try {
      CheckGraphicNumber(c.typed, zarvic);
      EXPECT_STREQ(c.message, "") << c.typed;
    } catch (const EGraphicError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.typed;
    }
  }
  // The range limit comes from the type: ZARVICE, with 256 graphics, stops at 255, while KORAL,
  // with 1024, accepts 1023 and returns it.
  EXPECT_EQ(CheckGraphicNumber("1023", Type("KORAL [80 mm]")), 1023);

  // A default-constructed picture counts as not loaded. The size limits are inclusive, so 576 x
  // 256 passes, and one dot more in either direction fails with its own message.
  const struct {
    TMonoImage image;
    const char* message;
  } pictures[] = {
      {TMonoImage(), "Przed operacjami z grafiką należy wcześniej wczytać ją z pliku."},
      {TMonoImage(577, 10), "Szerokość grafiki nie może być większa niż 576."},
      {TMonoImage(576, 257), "Wysokość grafiki nie może być większa niż 256."},
      {TMonoImage(576, 256), ""},
  };
  for (const auto& p : pictures) {
    try {
      CheckGraphicForProgramming(p.image, zarvic);
      EXPECT_STREQ(p.message, "");
    } catch (const EGraphicError& e) {
      EXPECT_STREQ(e.what(), p.message);
    }
  }
}

// --- Printer types and detection ----------------------------------------------

TEST(PrinterTypes, TheTableAndItsCaptions) {
  // The table holds 32 types, 24 of them with graphics. GraphicPrinterTypes keeps only those 24,
  // so FindGraphicType does not find TERNA.
  EXPECT_EQ(PrinterTypes().size(), 32u);
  const auto types = GraphicPrinterTypes();
  EXPECT_EQ(types.size(), 24u);
  // A caption is the name followed by the size and the number of graphics, with a double space
  // before the last word.
  EXPECT_EQ(TypeCaption(types.front()), "SENKA E 4.03 (396 x 256 - 10  grafik)");
  EXPECT_EQ(TypeCaption(Type("KORAL [80 mm]")), "KORAL [80 mm] (576 x 256 - 1024  grafiki)");
  // The last type with the default flag is preselected.
  EXPECT_STREQ(types[DefaultGraphicTypeIndex()].name, "VELTA [80 mm]");
  // FindGraphicType accepts a caption as well as a bare name, and both resolve to the same entry.
  EXPECT_EQ(FindGraphicType(TypeCaption(types[3]))->name, types[3].name);
  EXPECT_FALSE(FindGraphicType("TERNA").has_value());  // no graphics
}

TEST(PrinterTypes, Detection) {
  struct Case {
    const char* version;  // the "#v" answer
    const char* info;     // the "3$i" answer when needed
    const char* want;     // the type selected; empty: not recognised
  };
  // The version answer matches with or without the trailing escape and in lower case. ZARVICE,
  // KORAL and VELTA need the info answer to settle the paper width; ELK and TALMO E do not. In the
  // older info form the third field is the paper width, so 110 matches nothing. In the form
  // starting "1.0" the printable width 72 or 48 maps to 80 or 57 mm paper, and a non-numeric width
  // leaves no candidate.
  const Case cases[] = {
      {"1#RHALVERN ZARVIC/3.01\x1b\\", "3$I0\r1\r80\r", "ZARVICE 3.01 [80 mm]"},
      {"1#RHALVERN ZARVIC/3.01\x1b\\", "3$I0\r1\r57\r", "ZARVICE 3.01 [57 mm]"},
      {"1#Rhalvern zarvic/1.06", "3$I0\r1\r80\r", "ZARVICE 1.06 [80 mm]"},
      {"1#RHALVERN ELK/1.00", "", "ELK"},
      {"1#RHALVERN KORAL/2.00", "3$I0\r1\r57\r", "KORAL [57 mm]"},
      {"1#RHALVERN TALMO E/4.00", "", "TALMO E 4.00"},
      {"1#RHALVERN EMU/1.00", "", ""},
      {"1#RHALVERN KORAL/2.00", "3$I0\r1\r110\r", ""},
      // The printable width on the paper: 72 mm on 80 mm paper, 48 mm on 57 mm.
      {"1#RHALVERN KORAL/2.00", "3$I1.0\r64\r72\r0\r", "KORAL [80 mm]"},
      {"1#RHALVERN VELTA/2.00", "3$I1.0\r42\r48\r0\r", "VELTA [57 mm]"},
      {"1#RHALVERN VELTA/2.00", "3$I1.0\r42\rxx\r0\r", ""},
  };
  const auto types = GraphicPrinterTypes();
  for (const auto& c : cases) {
    // Narrowing runs only when the version leaves the paper width open. The first remaining
    // candidate is the chosen type, and an empty list means the device was not recognised.
    TDetection d = DetectFromVersion(c.version);
    if (d.NeedsPaperWidth())
      NarrowByPaperWidth(d, c.info);
    const std::string found = d.candidates.empty() ? "" : types[d.candidates.front()].name;
    EXPECT_EQ(found, c.want) << c.version;
  }
  const TDetection none = DetectFromVersion("1#RHALVERN EMU/1.00\x1b\\");
  // The message reports the device name and version parsed from the answer.
  EXPECT_EQ(NotRecognisedMessage(none),
            "Odczytane dane\r\n(urządzenie: EMU, wersja: 1.00)\r\nnie zostały rozpoznane.\r\n"
            "Proszę ręcznie wybrać urządzenie z listy.");
}

// --- Picture file names -----------------------------------------------------------

TEST(PictureFiles, FormatByExtension) {
  // The format comes from the extension alone, in any case, with jpg and jpeg both giving JPEG. A
  // tiff file and a name with no dot give an empty string.
  EXPECT_EQ(PictureFormatOf("logo.png"), "PNG");
  EXPECT_EQ(PictureFormatOf("C:/x/LOGO.JpEg"), "JPEG");
  EXPECT_EQ(PictureFormatOf("a.jpg"), "JPEG");
  EXPECT_EQ(PictureFormatOf("a.gif"), "GIF");
  EXPECT_EQ(PictureFormatOf("a.Bmp"), "BMP");
  EXPECT_EQ(PictureFormatOf("a.tiff"), "");
  EXPECT_EQ(PictureFormatOf("png"), "");
  TPicture picture;
  std::string error;
  // An unsupported extension fails the load with a message naming the file and the allowed
  // formats.
  EXPECT_FALSE(LoadPicture(picture, "obraz.tiff", &error));
  EXPECT_EQ(
      error,
      "Nieobsługiwany format pliku obraz.tiff. Dozwolone są pliki BMP, JPG, JPEG, GIF i PNG.");
}

}  // namespace
}  // namespace kestra::graphics

// --- The command bodies -----------------------------------------------------------

namespace kestra::controller {
namespace {

TEST(GraphicBuilders, Bodies) {
  struct Case {
    const char* what;
    TCommand command;
    const char* body;
  };
  // Numbers up to 255 use the short form "code;0;number^f...", and larger ones use "^F" with the
  // number after the carriage return, as 5 against 256, 255 against 1023 and 3 against 300 show.
  // Show and hide differ only in code 2 or 4, and ReadGraphicPiece's later arguments fill the
  // third and fourth slash fields.
  const Case cases[] = {
      {"delete", DeleteGraphic(5), "1;0;5^f0/0/0/0/\r"},
      {"delete, second form", DeleteGraphic(256), "1^F0/0/0/0/\r256/"},
      {"show", ShowGraphic(7, true), "2;0;7^f0/0/0/0/\r"},
      {"hide", ShowGraphic(7, false), "4;0;7^f0/0/0/0/\r"},
      {"checksum", GraphicChecksumQuery(255), "10;0;255^f0/0/0/0/\r"},
      {"checksum, second form", GraphicChecksumQuery(1023), "10^F0/0/0/0/\r1023/"},
      {"read", ReadGraphicPiece(3, 0), "11;0;3^f0/0/0/0/\r"},
      {"read on", ReadGraphicPiece(3, 128, 128), "11;0;3^f0/0/128/128/\r"},
      {"read, second form", ReadGraphicPiece(300, 256), "11^F0/0/256/0/\r300/"},
      {"header delete", DeleteGraphicHeader(), "1^f0/0/0/0/\r"},
      {"programmed numbers", ProgrammedGraphicsQuery(), "?f"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.command.body, c.body) << c.what;
}

TEST(GraphicBuilders, ProgrammingInPiecesOf128) {
  // Eight zeros plus 250 F make 258 characters, split as 128 + 128 + 2. Each piece carries the
  // total 258, its offset and its length; the last piece is offset 256, length 2, "FF".
  const std::string text = std::string(8, '0') + std::string(250, 'F');  // 258 characters
  const auto pieces = ProgramGraphic(4, text);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].body, "0;0;4^f0/258/0/128/" + text.substr(0, 128) + "\r");
  EXPECT_EQ(pieces[1].body, "0;0;4^f0/258/128/128/" + text.substr(128, 128) + "\r");
  EXPECT_EQ(pieces[2].body, "0;0;4^f0/258/256/2/FF\r");
  // Number 300 takes the "^F" form, and the third argument, 2, fills the first field. Empty text
  // produces no commands.
  EXPECT_EQ(ProgramGraphic(300, "00010001FF", 2).front().body, "0^F2/10/0/10/00010001FF\r300/");
  EXPECT_TRUE(ProgramGraphic(1, "").empty());

  // The header is 129 bytes of 0x42 and one 0xFF, sent as hex at two characters per byte in two
  // pieces. The first piece carries 128 bytes and the second the remaining "42FF", while the
  // second field holds the byte count 130.
  const std::string file = std::string(129, '\x42') + "\xff";  // 130 bytes
  const auto header = ProgramGraphicHeader(file, 1);
  ASSERT_EQ(header.size(), 2u);
  std::string hex;
  for (int i = 0; i < 128; ++i)
    hex += "42";
  EXPECT_EQ(header[0].body, "0^f1/130/128/128/" + hex + "\r");
  EXPECT_EQ(header[1].body, "0^f1/130/130/2/42FF\r");
}

TEST(GraphicBuilders, Answers) {
  // The piece runs up to the carriage return rather than being cut by its length field; the
  // checksum answer below has length 0 and still yields 04A1. A non-numeric field, or an answer
  // without the "^f" layout, gives no value.
  const auto a = ParseGraphicAnswer("11^f0/258/128/3/ABC\r5F");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->total, 258);
  EXPECT_EQ(a->offset, 128);
  EXPECT_EQ(a->pieceLength, 3);
  EXPECT_EQ(a->piece, "ABC");
  EXPECT_EQ(ParseGraphicAnswer("10^f0/10/0/0/04A1\r")->piece, "04A1");
  EXPECT_FALSE(ParseGraphicAnswer("11^f0/x/0/0/\r").has_value());
  EXPECT_FALSE(ParseGraphicAnswer("#X1/2/").has_value());
  // The fields between slashes after "?F" are returned as strings; the final field is not among
  // them, and with no slash the list is empty.
  EXPECT_EQ(ParseProgrammedGraphics("?F0/3/1023/7A"), (std::vector<std::string>{"0", "3", "1023"}));
  EXPECT_TRUE(ParseProgrammedGraphics("?F7A").empty());
}

}  // namespace
}  // namespace kestra::controller
