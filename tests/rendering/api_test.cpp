// Copyright (c) 2026 Kestra workbench developers.
// Tests of the shared library's exports: result codes, messages, ownership, files and threads.
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <thread>

#include "TRXPrintoutRendering.h"
#include "render_test_util.h"
#include "rendering/image_writers.h"
#include "rendering/rasterizer.h"
#include "rendering/utf16.h"
#include "streamgen/streamgen.h"

namespace kestra::rendering {
namespace {

using testing::Concat;
using testing::QrBody;
using testing::Record;
using testing::TTempDir;

// A PNG decoded with libpng into one byte per dot (1 = black).
struct TDecodedPng {
  // bitDepth and colorType come from the raw IHDR bytes, not from libpng's converted image.
  int width = 0, height = 0, bitDepth = 0, colorType = 0;
  std::vector<std::uint8_t> dots;
  // Row-major index; true when the dot is black.
  bool Ink(int x, int y) const { return dots[static_cast<std::size_t>(y) * width + x]; }
};

// The simplified libpng reader converts the PNG to 8-bit gray and values below 128 count as ink,
// so the check does not depend on the file's palette order.
TDecodedPng DecodePng(const std::uint8_t* data, std::size_t size) {
  TDecodedPng out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, data, size)) << image.message;
  image.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> gray(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, gray.data(), 0, nullptr)) << image.message;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  for (std::uint8_t g : gray)
    out.dots.push_back(g < 128);
  // The header fields straight from the file: IHDR follows the signature.
  out.bitDepth = data[24];
  out.colorType = data[25];
  return out;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The path's narrow string is taken as UTF-8 before conversion to the UTF-16 the exports take.
std::u16string U16(const std::filesystem::path& path) {
  return Utf8ToUtf16(path.string());
}

std::string Message(const char16_t* text) {
  return Utf16ToUtf8(text);
}

// The PNG must be 1-bit palette and match RasterizeRecords dot for dot at the same body length 82;
// FreeAndNilOutput must null the caller's pointer and tolerate a second call and a null argument.
TEST(RenderPNGTest, RendersTheGeneratorsReceiptAsA1BitPalettePng) {
  const auto stream = streamgen::Receipt(TPaperFormat::Wide());
  uint8_t* output = nullptr;
  int32_t size = 0;
  // One extra unit for the terminator after the longest message.
  char16_t message[TRX_RENDER_MESSAGE_MAX + 1] = {};
  ASSERT_EQ(
      RenderPNG(stream.data(), static_cast<int32_t>(stream.size()), &output, &size, 82, message),
      TRX_RENDER_OK)
      << Message(message);
  ASSERT_NE(output, nullptr);
  ASSERT_GT(size, 8);
  const TDecodedPng png = DecodePng(output, static_cast<std::size_t>(size));
  EXPECT_EQ(png.bitDepth, 1);
  EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_PALETTE);
  const TPrintoutCanvas canvas = RasterizeRecords(stream, 82);
  ASSERT_EQ(png.width, canvas.Width());
  ASSERT_EQ(png.height, canvas.Height());
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x)
      ASSERT_EQ(png.Ink(x, y), canvas.Pixel(x, y)) << x << "," << y;
  FreeAndNilOutput(&output);
  EXPECT_EQ(output, nullptr);
  FreeAndNilOutput(&output);  // twice is harmless
  FreeAndNilOutput(nullptr);
  EXPECT_EQ(output, nullptr);
}

// The narrow paper format in the stream wins over the 82 passed in: width 384 and height equal to
// rasterizing at 54.
TEST(RenderPNGTest, NarrowPaperFlagOverridesTheCallersBodyLength) {
  const auto stream = streamgen::Receipt(TPaperFormat::Narrow());
  uint8_t* output = nullptr;
  int32_t size = 0;
  ASSERT_EQ(
      RenderPNG(stream.data(), static_cast<int32_t>(stream.size()), &output, &size, 82, nullptr),
      TRX_RENDER_OK);
  const TDecodedPng png = DecodePng(output, static_cast<std::size_t>(size));
  EXPECT_EQ(png.width, 384);
  EXPECT_EQ(png.height, RasterizeRecords(stream, 54).Height());
  FreeAndNilOutput(&output);
}

// An empty stream, one with only a hidden line and a three-byte stream all give
// TRX_RENDER_NO_OUTPUT; the sentinel and -7 prove output and size are overwritten with null and 0
// in this case.
TEST(RenderPNGTest, StreamWithoutLinesGivesCodeThreeAndNoOutput) {
  const auto hidden = Record(lfHidden, 64, "UKRYTA");
  const std::vector<std::vector<std::uint8_t>> streams = {{}, hidden, {1, 2, 3}};
  for (const auto& stream : streams) {
    uint8_t sentinel = 0;
    uint8_t* output = &sentinel;
    int32_t size = -7;
    EXPECT_EQ(
        RenderPNG(stream.data(), static_cast<int32_t>(stream.size()), &output, &size, 82, nullptr),
        TRX_RENDER_NO_OUTPUT);
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(size, 0);
  }
}

// Every failure: code 2, a message, and neither output argument written.
TEST(RenderPNGTest, FailuresReturnCodeTwoWithMessageAndWriteNoOutput) {
  const auto good = Record(0, 64, "A");
  // Replacing one character of the QR body with 'x' puts a letter where an integer is expected,
  // which the message must report.
  const auto badQr =
      Concat({Record(0, 64, "A"), Record(0, 64, QrBody(5, 4, "HELLO").replace(5, 1, "x"))});
  const auto tooLong = Concat({Record(0, 64, QrBody(3000, 4, std::string(63, 'a')))});
  auto tooLongStream = tooLong;
  for (int i = 0; i < 40; ++i) {
    const auto more = Record(0, 64, std::string(82, 'b'));
    tooLongStream.insert(tooLongStream.end(), more.begin(), more.end());
  }
  // The sentinel is only compared, never dereferenced.
  uint8_t* sentinelOutput = reinterpret_cast<uint8_t*>(0x1234);
  int32_t sentinelSize = 4321;
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* data;
    int32_t dataSize;
    bool nullOutput, nullSize;
    int32_t bodyLength;
    const char* expectedPart;
  };
  // Each case breaks one input: a negative size, a null output or size pointer, a malformed
  // record, an uncodable QR code, or a body length other than 54 or 82.
  const Case cases[] = {
      {"negative size", &good, -1, false, false, 82, "rozmiar"},
      {"null output", &good, 88, true, false, 82, "NULL"},
      {"null size", &good, 88, false, true, 82, "NULL"},
      {"bad numeric field", &badQr, static_cast<int32_t>(badQr.size()), false, false, 82,
       "nie jest poprawną liczbą całkowitą"},
      {"uncodable QR", &tooLongStream, static_cast<int32_t>(tooLongStream.size()), false, false, 82,
       "QR"},
      {"body length", &good, 88, false, false, 60, "54 lub 82"},
  };
  for (const Case& c : cases) {
    uint8_t* output = sentinelOutput;
    int32_t size = sentinelSize;
    // Seven spare units past the terminator slot, all preset to '#', show whether anything is
    // written beyond index MAX.
    char16_t message[TRX_RENDER_MESSAGE_MAX + 8];
    std::fill(std::begin(message), std::end(message), u'#');
    EXPECT_EQ(RenderPNG(c.data->data(), c.dataSize, c.nullOutput ? nullptr : &output,
                        c.nullSize ? nullptr : &size, c.bodyLength, message),
              TRX_RENDER_ERROR)
        << c.name;
    EXPECT_EQ(output, sentinelOutput) << c.name;
    EXPECT_EQ(size, sentinelSize) << c.name;
    const std::u16string text(message);
    EXPECT_LE(text.size(), static_cast<std::size_t>(TRX_RENDER_MESSAGE_MAX));
    EXPECT_NE(Message(message).find(c.expectedPart), std::string::npos)
        << c.name << ": " << Message(message);
    // The unit right after the terminator position must still hold '#', so a message writes at
    // most MAX units plus its terminator.
    EXPECT_EQ(message[TRX_RENDER_MESSAGE_MAX + 1], u'#') << c.name;
    // The same failure without a message buffer does not crash.
    EXPECT_EQ(RenderPNG(c.data->data(), c.dataSize, c.nullOutput ? nullptr : &output,
                        c.nullSize ? nullptr : &size, c.bodyLength, nullptr),
              TRX_RENDER_ERROR);
  }
}

// A roll of some 1,500 receipts is more than a million rows tall, which
// libpng refuses by default; PNG itself allows 2^31 - 1.
TEST(RenderPNGTest, PrintoutTallerThanAMillionRowsRenders) {
  // Quadruple-height blank lines are 112 rows each and cost little to
  // compress; a word at the top and one at the very bottom.
  constexpr int kLines = 1'000'000 / 112 + 2;
  std::vector<std::uint8_t> stream;
  for (int i = 0; i < kLines; ++i) {
    // Only the first and last lines carry text, so ink is expected in the top and bottom bands and
    // none in the band just below the first line.
    const bool marked = i == 0 || i == kLines - 1;
    const auto record = Record(lfQuadHeight, 42, marked ? "KONIEC" : "", 54);
    stream.insert(stream.end(), record.begin(), record.end());
  }
  uint8_t* output = nullptr;
  int32_t size = 0;
  char16_t message[TRX_RENDER_MESSAGE_MAX + 1] = {};
  ASSERT_EQ(
      RenderPNG(stream.data(), static_cast<int32_t>(stream.size()), &output, &size, 54, message),
      TRX_RENDER_OK)
      << Message(message);
  // The library's own decoder is named with its namespace because the local DecodePng returns the
  // test's dot struct, not a canvas.
  const TPrintoutCanvas png =
      rendering::DecodePng(std::span(output, static_cast<std::size_t>(size)));
  FreeAndNilOutput(&output);
  EXPECT_EQ(png.Width(), 384);
  // kLines is 1,000,000 / 112 + 2 = 8,930, so the printout is 1,000,160 rows, just over a million.
  ASSERT_EQ(png.Height(), kLines * 112);
  EXPECT_GT(testing::InkCount(png, 0, 0, 200, 112), 0);
  EXPECT_GT(testing::InkCount(png, 0, png.Height() - 112, 200, 112), 0);
  EXPECT_EQ(testing::InkCount(png, 0, 112, 384, 112), 0);
}

// 3,000 ASCII letters are cut to 1,023 units. 1,022 'ą' take 1,022 units and the emoji after them
// needs a surrogate pair; 1,022 + 2 exceeds 1,023, so both halves are dropped rather than leaving
// a lone high surrogate.
TEST(MessageBoundTest, CutsAt1023UnitsWithoutSplittingASurrogatePair) {
  const std::string ascii(3000, 'x');
  EXPECT_EQ(Utf8ToUtf16(ascii, TRX_RENDER_MESSAGE_MAX).size(), 1023u);
  // 1022 units of Polish letters, then a character outside the BMP (2 units).
  std::string text;
  for (int i = 0; i < 1022; ++i)
    text += "ą";
  text += "\xF0\x9F\x98\x80 tail";
  const std::u16string cut = Utf8ToUtf16(text, TRX_RENDER_MESSAGE_MAX);
  EXPECT_EQ(cut.size(), 1022u);
  EXPECT_EQ(cut.back(), u'ą');
  // A character outside the BMP must survive the trip to UTF-16 and back.
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("Błąd \xF0\x9F\x98\x80").c_str()), "Błąd \xF0\x9F\x98\x80");
}

class RenderPrintoutTest : public ::testing::Test {
 protected:
  // Each test starts with the wide receipt written to raport.bin in a fresh temporary folder.
  void SetUp() override {
    source_ = dir_ / "raport.bin";
    stream_ = streamgen::Receipt(TPaperFormat::Wide());
    std::ofstream(source_, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream_.data()),
               static_cast<std::streamsize>(stream_.size()));
  }
  // Paths are converted to UTF-16 because the export takes wide strings; bodyLength defaults to
  // the wide 82.
  int32_t Render(const std::filesystem::path& output, int32_t bodyLength = 82) {
    const std::u16string src = U16(source_), out = U16(output);
    return RenderPrintout(src.c_str(), out.c_str(), bodyLength);
  }
  TTempDir dir_;
  std::filesystem::path source_;
  std::vector<std::uint8_t> stream_;
};

// A missing file, a folder and a null path all give TRX_RENDER_NO_SOURCE, and the output file is
// never created.
TEST_F(RenderPrintoutTest, MissingSourceReturnsOneWithoutTouchingTheOutput) {
  const auto output = dir_ / "wynik.png";
  const std::u16string missing = U16(dir_ / "brak.bin"), out = U16(output);
  EXPECT_EQ(RenderPrintout(missing.c_str(), out.c_str(), 82), TRX_RENDER_NO_SOURCE);
  const std::u16string folder = U16(dir_.Path());
  EXPECT_EQ(RenderPrintout(folder.c_str(), out.c_str(), 82), TRX_RENDER_NO_SOURCE);
  EXPECT_EQ(RenderPrintout(nullptr, out.c_str(), 82), TRX_RENDER_NO_SOURCE);
  EXPECT_FALSE(std::filesystem::exists(output));
}

// The extension picks the writer without regard to case, and .prn writes PNG; both PNG outputs
// must equal RenderPNG's bytes, while other formats are checked only by their leading magic bytes.
TEST_F(RenderPrintoutTest, ExtensionChoosesTheFormat) {
  uint8_t* png = nullptr;
  int32_t pngSize = 0;
  ASSERT_EQ(
      RenderPNG(stream_.data(), static_cast<int32_t>(stream_.size()), &png, &pngSize, 82, nullptr),
      0);
  const std::vector<std::uint8_t> expectedPng(png, png + pngSize);
  FreeAndNilOutput(&png);
  struct Case {
    const char* name;
    std::string magic;
  };
  const Case cases[] = {{"wynik.png", "\x89PNG"},
                        {"WYNIK.PRN", "\x89PNG"},
                        {"wynik.pdf", "%PDF"},
                        {"wynik.jpg", "\xFF\xD8\xFF"},
                        {"wynik.bmp", "BM"}};
  for (const Case& c : cases) {
    ASSERT_EQ(Render(dir_ / c.name), TRX_RENDER_OK) << c.name;
    const auto bytes = ReadFile(dir_ / c.name);
    ASSERT_GE(bytes.size(), c.magic.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<long>(c.magic.size())),
              c.magic)
        << c.name;
    if (c.magic == "\x89PNG") {
      EXPECT_EQ(bytes, expectedPng) << c.name;
    }
  }
  // An unknown extension writes nothing and says so.
  EXPECT_EQ(Render(dir_ / "wynik.gif"), TRX_RENDER_ERROR);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "wynik.gif"));
  // A malformed stream writes nothing either.
  const auto bad = Record(0, 64,
                          "\xBD"
                          "EAN 0x0 04 ABC");
  // The source is overwritten so the next render reads the malformed record.
  std::ofstream(source_, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
  EXPECT_EQ(Render(dir_ / "zly.png"), TRX_RENDER_ERROR);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "zly.png"));
}

// Without a window the printout goes to the proposed name in the remembered
// folder, and the settings file is updated as if a dialog had been confirmed.
TEST_F(RenderPrintoutTest, EmptyOutputNameSavesToTheRememberedFolder) {
  // HOME and XDG_CONFIG_HOME point into the temporary folder so the settings file and documents
  // folder are the test's own; XDG_DOCUMENTS_DIR is cleared so that Documents under HOME is used.
  const auto config = dir_ / "config";
  const auto home = dir_ / "home";
  const auto remembered = dir_ / "zapisane";
  std::filesystem::create_directories(remembered);
  std::filesystem::create_directories(home / "Documents");
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_DOCUMENTS_DIR");
  const auto settingsFolder = config / "Halvern" / "render_api_test";
  std::filesystem::create_directories(settingsFolder);
  const auto ini = settingsFolder / "SavePrintoutToFileSettings.ini";
  // FilterIndex 4 selects BMP, as the written file's extension shows; the unrelated [Inne] section
  // checks that saving keeps the rest of the file.
  std::ofstream(ini) << "[Inne]\nKlucz=1\n\n[SavePrintoutToFileSettings]\nInitialDir="
                     << remembered.string() << "\nFilterIndex=4\n";
  const std::u16string src = U16(source_);
  // An empty name, like the null one below, means no output path was given.
  ASSERT_EQ(RenderPrintout(src.c_str(), u"", 82), TRX_RENDER_OK);
  std::vector<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::directory_iterator(remembered))
    written.push_back(entry.path());
  ASSERT_EQ(written.size(), 1u);
  const std::string name = written[0].filename().string();
  EXPECT_TRUE(name.starts_with("Printout ")) << name;
  EXPECT_TRUE(name.ends_with(".bmp")) << name;
  // Compared by length only, since the name holds the current time with milliseconds.
  EXPECT_EQ(name.size(), std::string("Printout 2026-12-14 13-00-00,000.bmp").size()) << name;
  std::ifstream in(ini);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Inne]\nKlucz=1"), std::string::npos) << text;
  EXPECT_NE(text.find("InitialDir=" + remembered.string() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("FilterIndex=4"), std::string::npos) << text;

  // Nothing remembered: the documents folder and the first type (PDF).
  std::filesystem::remove(ini);
  // With the settings file removed, the documents folder and the first filter, PDF, are used, and
  // the file is written afresh with FilterIndex=1.
  ASSERT_EQ(RenderPrintout(src.c_str(), nullptr, 82), TRX_RENDER_OK);
  int pdfs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home / "Documents"))
    pdfs += entry.path().extension() == ".pdf";
  EXPECT_EQ(pdfs, 1);
  std::ifstream again(ini);
  const std::string fresh((std::istreambuf_iterator<char>(again)),
                          std::istreambuf_iterator<char>());
  EXPECT_NE(fresh.find("InitialDir=" + (home / "Documents").string()), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("FilterIndex=1"), std::string::npos) << fresh;
}

// Reference bytes are made one call at a time first; then four threads run three rounds each,
// thread t taking stream (t + round) % 4, so each stream is rendered three times, by different
// threads running concurrently.
TEST(ThreadsTest, ConcurrentCallsGiveTheSameBytesAsOneAtATime) {
  const std::vector<std::vector<std::uint8_t>> streams = {
      streamgen::Receipt(TPaperFormat::Wide()), streamgen::DailyReport(TPaperFormat::Narrow()),
      streamgen::NonFiscal(TPaperFormat::Wide(), 80),
      streamgen::FontShowcase(TPaperFormat::Wide())};
  std::vector<std::vector<std::uint8_t>> expected;
  for (const auto& stream : streams) {
    uint8_t* output = nullptr;
    int32_t size = 0;
    ASSERT_EQ(
        RenderPNG(stream.data(), static_cast<int32_t>(stream.size()), &output, &size, 82, nullptr),
        0);
    expected.emplace_back(output, output + size);
    FreeAndNilOutput(&output);
  }
  // Atomic because the threads increment it concurrently; a nonzero code and differing bytes both
  // count as a mismatch.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        const std::size_t i = static_cast<std::size_t>(t + round) % streams.size();
        uint8_t* output = nullptr;
        int32_t size = 0;
        const int code = RenderPNG(streams[i].data(), static_cast<int32_t>(streams[i].size()),
                                   &output, &size, 82, nullptr);
        if (code != 0 || std::vector<std::uint8_t>(output, output + size) != expected[i])
          ++mismatches;
        FreeAndNilOutput(&output);
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace kestra::rendering
