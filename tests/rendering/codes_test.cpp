// Copyright (c) 2026 Kestra workbench developers.
// Tests of the Code 128 and QR blocks against independent encoders and decoders (zint, zbarimg).
#include <gtest/gtest.h>
#include <zint.h>

#include <fstream>
#include <memory>

#include "render_test_util.h"
#include "rendering/code128.h"
#include "rendering/image_writers.h"
#include "rendering/qr_block.h"
#include "rendering/rasterizer.h"
#include "streamgen/streamgen.h"

namespace kestra::rendering {
namespace {

using testing::BarcodeBody;
using testing::Concat;
using testing::QrBody;
using testing::Record;
using testing::RunCommand;
using testing::TTempDir;

// zint's modules for the same text in code set B, without quiet zones.
std::vector<std::uint8_t> ZintCode128B(const std::string& text) {
  // The deleter travels with the pointer, so the zint symbol is freed on every return, including
  // after a failed EXPECT below.
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
  symbol->symbology = BARCODE_CODE128B;
  // DATA_MODE makes zint take the bytes as given instead of converting them, so both encoders see
  // the same input.
  symbol->input_mode = DATA_MODE;
  const int status =
      ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
  // Status codes below ZINT_ERROR are success or warnings; on failure the loop still runs and the
  // comparison reports the difference.
  EXPECT_LT(status, ZINT_ERROR) << symbol->errtxt;
  std::vector<std::uint8_t> modules;
  for (int x = 0; x < symbol->width; ++x) {
    // zint packs row 0 as bits, low bit first: module x sits in byte x >> 3 at bit x & 7, so
    // module 10 is bit 2 of byte 1.
    modules.push_back((symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1);
  }
  return modules;
}

TEST(Code128Test, BarsEqualZintsForTheSameText) {
  const std::string texts[] = {"ABC",
                               "a",
                               "Hello, World!",
                               "0123456789",
                               "~}|{`_^]\\[",
                               " spaces inside ",
                               "PL1234567890123",
                               "x!y\"z#%&'()*+,-./:;<=>?@"};
  for (const std::string& text : texts) {
    const std::vector<std::uint8_t> ours = EncodeCode128B(text);
    // Each character takes 11 modules, and start (11), check (11) and stop (13) add 35; "ABC"
    // gives 33 + 35 = 68, the count checked in the block test.
    EXPECT_EQ(ours.size(), 11 * text.size() + 35) << text;
    EXPECT_EQ(ours, ZintCode128B(text)) << text;
  }
}

TEST(Code128Test, CharactersOutsideCodeSetBBecomeSpaces) {
  // The literal is split so that \x01 does not swallow the B as a further hex digit, and the
  // explicit length 4 keeps the \xA5 byte.
  EXPECT_EQ(EncodeCode128B(std::string("A\x01"
                                       "B\xA5",
                                       4)),
            EncodeCode128B("A B "));
  // DEL (0x7F) is in code set B: value 95.
  EXPECT_EQ(Code128BValues("\x7F")[1], 95);
}

TEST(Code128Test, BarcodeBlockHasTheSymbolWidthPlusEight) {
  const TPrintoutCanvas block = BuildBarcodeBlock("ABC", 40, 4);
  EXPECT_EQ(block.Width(), 76);
  EXPECT_EQ(block.Height(), 48);
  const std::vector<std::uint8_t> modules = EncodeCode128B("ABC");
  ASSERT_EQ(modules.size(), 68u);
  // The block is the 68 modules at one dot each inside a 4-dot blank border: bars cover x 4..71
  // and y 4..43, giving 68 + 8 = 76 by 40 + 8 = 48.
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 76; ++x) {
      const bool bar =
          x >= 4 && x < 72 && y >= 4 && y < 44 && modules[static_cast<std::size_t>(x - 4)];
      ASSERT_EQ(block.Pixel(x, y), bar) << x << "," << y;
    }
  }
}

TEST(QrTest, ModuleSizeIsLimitedByTheCanvasWidth) {
  struct Case {
    int requested, symbol, width, expected;
  };
  // Each case is requested size, symbol modules, canvas width, expected size; small requests pass
  // through, zero stays zero, and large ones shrink to fit the width.
  const Case cases[] = {{10, 21, 384, 10}, {10, 57, 576, 7}, {3, 21, 576, 3},
                        {20, 21, 576, 15}, {0, 21, 576, 0},  {5, 177, 384, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(QrModuleSize(c.requested, c.symbol, c.width), c.expected);
  }
}

TEST(QrTest, SmallestVersionAtLevelLWithAutomaticModes) {
  // Version 1-L holds 41 digits, 25 alphanumerics or 17 bytes.
  EXPECT_EQ(EncodeQr(std::string(41, '7')).size, 21);
  // One digit over the version 1 capacity moves to version 2, which is 4 modules larger per side.
  EXPECT_EQ(EncodeQr(std::string(42, '7')).size, 25);
  EXPECT_EQ(EncodeQr(std::string(25, 'A')).size, 21);
  EXPECT_EQ(EncodeQr(std::string(17, 'a')).size, 21);
  EXPECT_EQ(EncodeQr(std::string(18, 'a')).size, 25);
  // A NUL byte is data too.
  EXPECT_EQ(EncodeQr(std::string("a\0b", 3)).size, 21);
  // 3000 bytes exceed what even version 40 holds at level L, so encoding has to fail with
  // ERenderingError.
  EXPECT_THROW(EncodeQr(std::string(3000, 'a')), ERenderingError);
}

// Renders a stream to a PNG file and reads back every symbol with zbarimg.
class DecodeTest : public ::testing::Test {
 protected:
  // 82 is the default body length, the same value the other tests pass to the record reader.
  std::vector<std::string> Decode(const std::vector<std::uint8_t>& stream, int bodyLength = 82) {
    const TPrintoutCanvas canvas = RasterizeRecords(stream, bodyLength);
    const TMallocBlock png = EncodePng(canvas);
    const auto file = dir_ / "codes.png";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data.get()),
               static_cast<std::streamsize>(png.size));
    const auto result = RunCommand("zbarimg --quiet --raw " + file.string());
    std::vector<std::string> symbols;
    std::string output = result.output;
    // --raw: one symbol per line, each ended by a newline.
    std::size_t start = 0;
    // Only text ended by a newline becomes a symbol; a trailing piece without one is dropped.
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
      symbols.push_back(output.substr(start, end - start));
    }
    return symbols;
  }
  TTempDir dir_;
};

TEST_F(DecodeTest, ZbarReadsBackEveryQrCodeAndBarcode) {
  if (RunCommand("zbarimg --version").status != 0)
    GTEST_SKIP() << "zbarimg missing";
  const std::string longData =
      "https://e-paragon.example.invalid/v?nip=1234567890&nr=00012345&kwota=123.45&data=2026-12-14";
  // The QR record announces the full data length but carries only the first 63 characters; the
  // rest follows as the next plain record, so rendering must join the two before encoding.
  auto stream = Concat({Record(0, 64, "PARAGON"),
                        Record(0, 64, QrBody(longData.size(), 5, longData.substr(0, 63)))});
  const auto rest = Record(0, 64, longData.substr(63));
  stream.insert(stream.end(), rest.begin(), rest.end());
  for (const auto& part :
       {Record(0, 64, BarcodeBody(60, 4, "ABC-123 xyz")),
        Record(0, 64, QrBody(20, 4, "01234567890123456789")),
        Record(0, 64, BarcodeBody(80, 4, "PL/2026/12/14-0001")), Record(0, 64, "KONIEC")}) {
    stream.insert(stream.end(), part.begin(), part.end());
  }
  const std::vector<std::string> symbols = Decode(stream);
  const std::vector<std::string> expected = {longData, "ABC-123 xyz", "01234567890123456789",
                                             "PL/2026/12/14-0001"};
  // Equal counts rule out extra or duplicate symbols, while the search below does not assume
  // zbarimg's output order.
  ASSERT_EQ(symbols.size(), expected.size());
  for (const std::string& text : expected) {
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), text), symbols.end()) << text;
  }
}

TEST_F(DecodeTest, ZbarReadsQrOnNarrowPaperAtTheLimitedModuleSize) {
  if (RunCommand("zbarimg --version").status != 0)
    GTEST_SKIP() << "zbarimg missing";
  // A requested module size of 40 is too wide for narrow paper, so this checks that the size
  // QrModuleSize falls back to still decodes.
  const auto stream = Concat({Record(lfNarrowPaper, 42, QrBody(11, 40, "KESTRA 2026"), 54)});
  const std::vector<std::string> symbols = Decode(stream);
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0], "KESTRA 2026");
}

// Every QR code and barcode of the generator's printouts, on every paper,
// reads back with the data its record carries.
TEST_F(DecodeTest, ZbarReadsEveryCodeOfTheGeneratorsPrintouts) {
  if (RunCommand("zbarimg --version").status != 0)
    GTEST_SKIP() << "zbarimg missing";
  for (const char* paperName : {"wide", "narrow", "w396", "narrow-plain"}) {
    TPaperFormat paper;
    ASSERT_TRUE(streamgen::PaperByName(paperName, paper));
    for (const char* kind : {"receipt", "report"}) {
      const auto stream = streamgen::ByKind(kind, paper, 0, 7);
      std::vector<std::string> expected;
      // The expected data comes from reading the records themselves, not from the rasterizer, so
      // both sides are derived independently.
      TRecordReader reader(stream, 82);
      TRecord record;
      while (reader.Next(record)) {
        if (record.kind == BodyKind::kQRCode)
          expected.push_back(reader.ReadQRCode(record).data);
        if (record.kind == BodyKind::kBarcode)
          expected.push_back(ParseBarcode(record.body).text);
      }
      if (std::string(kind) == "receipt") {
        // Receipts must carry exactly two codes, so an empty expected list cannot make the
        // comparison pass trivially.
        ASSERT_EQ(expected.size(), 2u) << paperName;
      }
      std::vector<std::string> symbols = Decode(stream);
      // Both lists are sorted because zbarimg reports symbols in its own order.
      std::sort(symbols.begin(), symbols.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(symbols, expected) << kind << " on " << paperName;
    }
  }
}

}  // namespace
}  // namespace kestra::rendering
