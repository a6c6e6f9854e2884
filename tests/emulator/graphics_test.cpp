// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's graphic store: graphics kept by number within the type's limits, pieces
// that do not follow each other refused, read-back and checksum from what is stored, shown and
// hidden graphics on receipts, the graphic header, and the state file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "controller/command_builders_graphics.h"
#include "emulator/printer_model.h"
#include "graphics/graphic_text.h"
#include "protocol/packet.h"
#include "protocol/status.h"
#include "rendering/fonts.h"
#include "rendering/record_stream.h"

namespace kestra::emulator {
namespace {

namespace ctl = kestra::controller;
using protocol::BuildPacket;

std::string Join(const std::vector<TAnswer>& answers) {
  std::string out;
  for (const auto& a : answers)
    out += a.bytes;
  return out;
}

// A graphic of `width` x `height` with a black left half.
std::string Graphic(int width, int height) {
  graphics::TMonoImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width / 2; ++x)
      image.SetBlack(x, y, true);
  return graphics::EncodeGraphicText(image);
}

// A one-bit Windows bitmap of `width` x `height`, black where `black` says.
template <typename Black>
std::string MonoBmp(int width, int height, Black black) {
  rendering::TMonoBitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetInk(x, y, black(x, y));
  const auto bytes = rendering::EncodeMonoBmp(bitmap);
  return std::string(bytes.begin(), bytes.end());
}

// Black dots of row y of a canvas between x0 and x1.
int InkInRow(const rendering::TPrintoutCanvas& c, int y, int x0, int x1) {
  int n = 0;
  for (int x = x0; x < x1; ++x)
    n += c.Pixel(x, y) ? 1 : 0;
  return n;
}

class TGraphicStoreTest : public ::testing::Test {
 public:
  TPrinterModel model{[] { return std::time_t{1800000000}; }};
  std::string SendBody(const std::string& body) { return Join(model.Feed(BuildPacket(body))); }
  int LastError() { return protocol::ParseLastErrorAnswer(SendBody("#n")).value_or(-1); }
  // Every piece sent; the error of the last.
  int Program(int number, const std::string& text) {
    for (const auto& c : ctl::ProgramGraphic(number, text))
      SendBody(c.body);
    return LastError();
  }
  std::string ReadBack(int number) {
    std::string text;
    for (int guard = 0; guard < 1000; ++guard) {
      const auto a =
          ctl::ParseGraphicAnswer(SendBody(ctl::ReadGraphicPiece(number, text.size()).body));
      if (!a || a->pieceLength < 1)
        break;
      text += a->piece;
    }
    return text;
  }
  std::vector<std::string> Listed() {
    return ctl::ParseProgrammedGraphics(SendBody("?f").substr(2));
  }
  const TPrintedDocument& Receipt() {
    ctl::TDocumentOptions opts;
    SendBody("0$h");
    SendBody(ctl::SendReceiptLine(opts, {1, "Chleb", "", "4.50", "4.50", "A", "1"}).body);
    ctl::TCloseTransaction c;
    c.cashierCode = "00A";
    c.total = "4.50";
    SendBody(ctl::CloseTransaction(opts, c).body);
    EXPECT_EQ(LastError(), 0);
    return model.Roll().back();
  }
  const TPrintedDocument& DailyReport() {
    SendBody(ctl::DailyReport(ctl::TDocumentOptions{}).body);
    EXPECT_EQ(LastError(), 0);
    return model.Roll().back();
  }
  int ProgramHeader(const std::string& file, int alignment) {
    for (const auto& c : ctl::ProgramGraphicHeader(file, alignment))
      SendBody(c.body);
    return LastError();
  }
};

TEST_F(TGraphicStoreTest, ProgrammedReadBackListedAndDeleted) {
  const std::string logo = Graphic(576, 64);
  EXPECT_EQ(Program(0, logo), 0);
  EXPECT_EQ(Program(1023, Graphic(10, 2)), 0);  // the second form
  EXPECT_EQ(ReadBack(0), logo);
  EXPECT_EQ(ReadBack(1023), Graphic(10, 2));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"0", "1023"}));
  const auto sum = ctl::ParseGraphicAnswer(SendBody(ctl::GraphicChecksumQuery(0).body));
  ASSERT_TRUE(sum.has_value());
  EXPECT_EQ(sum->piece, graphics::GraphicChecksum(logo));
  SendBody(ctl::DeleteGraphic(0).body);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"1023"}));
  // A free number reads as an empty graphic.
  EXPECT_EQ(ReadBack(0), "00000000");
}

TEST_F(TGraphicStoreTest, RefusedWithinTheTypesLimits) {
  // The emulator is a "KORAL [80 mm]": 1024 graphics of at most 576 x 256 dots.
  const std::string good = Graphic(16, 2);
  const std::string piece = "0;0;7^f0/" + std::to_string(good.size()) + "/";
  struct Case {
    const char* what;
    std::vector<std::string> bodies;
  };
  const Case cases[] = {
      {"number beyond the type", {ctl::ProgramGraphic(1024, good).front().body}},
      {"too wide for the type", {ctl::ProgramGraphic(7, Graphic(584, 1)).front().body}},
      {"too tall for the type", {ctl::ProgramGraphic(7, Graphic(8, 257)).front().body}},
      {"a piece that does not follow", {piece + "4/4/" + good.substr(4, 4) + "\r"}},
      {"a piece past the total",
       {piece + "0/40/" + good + std::string(40 - good.size(), 'F') + "\r"}},
      {"a length that is not the piece's", {piece + "0/5/" + good.substr(0, 4) + "\r"}},
      {"text not matching its header", {"0;0;7^f0/12/0/12/00100002FFFF\r"}},
      {"not a number", {"0;0;x^f0/8/0/8/00010001\r"}},
      {"show an empty number", {ctl::ShowGraphic(7, true).body}},
  };
  for (const auto& c : cases) {
    for (const auto& b : c.bodies)
      SendBody(b);
    EXPECT_NE(LastError(), 0) << c.what;
    EXPECT_TRUE(Listed().empty()) << c.what;
  }
  // Interrupted by another graphic's first piece, the first one is dropped.
  const std::string big = Graphic(576, 4);
  SendBody(ctl::ProgramGraphic(5, big)[0].body);
  EXPECT_EQ(Program(6, good), 0);
  SendBody(ctl::ProgramGraphic(5, big)[1].body);
  EXPECT_EQ(LastError(), 4);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"6"}));
}

TEST_F(TGraphicStoreTest, ShownGraphicsPrintOnReceipts) {
  ctl::TDocumentOptions opts;
  const auto receipt = [&] {
    SendBody("0$h");
    SendBody(ctl::SendReceiptLine(opts, {1, "Chleb", "", "4.50", "4.50", "A", "1"}).body);
    ctl::TCloseTransaction c;
    c.cashierCode = "00A";
    c.total = "4.50";
    SendBody(ctl::CloseTransaction(opts, c).body);
    EXPECT_EQ(LastError(), 0);
    return model.Roll().back().PlainText();
  };
  ASSERT_EQ(Program(2, Graphic(576, 48)), 0);
  const std::string with = receipt();
  // 48 rows of 576 dots, the left half black: two lines of 32 dark cells, above the header.
  EXPECT_EQ(with.find(std::string(32, '#')), with.find_first_not_of(" \n")) << with;
  SendBody(ctl::ShowGraphic(2, false).body);
  EXPECT_EQ(receipt().find('#'), std::string::npos);
  SendBody(ctl::ShowGraphic(2, true).body);
  EXPECT_NE(receipt().find(std::string(32, '#')), std::string::npos);
}

TEST_F(TGraphicStoreTest, TheRenderedRollDrawsThePrintedGraphic) {
  ASSERT_EQ(Program(2, Graphic(576, 48)), 0);
  const TPrintedDocument doc = Receipt();
  // The stream carries a numbered reference at the top, nothing of the dots.
  const auto stream = DocumentToRecordStream(doc, true);
  const std::string firstBody(stream.begin() + rendering::kRecordHeaderSize,
                              stream.begin() + rendering::kRecordHeaderSize + 5);
  EXPECT_EQ(firstBody,
            "\xF7\x20"
            "002");
  // Drawn with the document's graphics: 48 rows, the left half black, above the text.
  const auto canvas = RenderDocument(doc);
  ASSERT_EQ(canvas.Width(), 576);
  for (int y = 0; y < 48; ++y) {
    ASSERT_EQ(InkInRow(canvas, y, 0, 288), 288) << y;
    ASSERT_EQ(InkInRow(canvas, y, 288, 576), 0) << y;
  }
  // What the library draws (no graphics) is the same document without those rows.
  const auto plain = rendering::RasterizeRecords(stream, rendering::kWideBodyLength);
  EXPECT_EQ(canvas.Height(), plain.Height() + 48);

  // Paper already printed keeps its graphic when the stored one changes.
  SendBody(ctl::DeleteGraphic(2).body);
  EXPECT_EQ(RenderDocument(doc).Height(), canvas.Height());
  EXPECT_EQ(RenderDocument(Receipt()).Height(), plain.Height());
}

TEST_F(TGraphicStoreTest, TheAlignmentOfAProgrammedGraphicPlacesIt) {
  struct Case {
    int alignment;
    int left;
  };
  const Case cases[] = {{0, (576 - 80) / 2}, {1, 0}, {2, 576 - 80}};
  graphics::TMonoImage block(80, 8);
  block.black.assign(block.black.size(), true);
  for (const auto& c : cases) {
    for (const auto& piece :
         ctl::ProgramGraphic(5, graphics::EncodeGraphicText(block), c.alignment))
      SendBody(piece.body);
    ASSERT_EQ(LastError(), 0);
    const auto canvas = RenderDocument(Receipt());
    EXPECT_EQ(InkInRow(canvas, 4, c.left, c.left + 80), 80) << c.alignment;
    EXPECT_EQ(InkInRow(canvas, 4, 0, 576), 80) << c.alignment;
  }
  // Kept with the graphic in the state file.
  TPrinterModel restored{[] { return std::time_t{1800000000}; }};
  restored.LoadStateJson(model.SaveStateJson());
  EXPECT_EQ(restored.State().graphicPlaces, (std::map<int, int>{{5, 2}}));
}

TEST_F(TGraphicStoreTest, TheGraphicHeaderPrintsAtTheTopOfDocuments) {
  // 100 x 10, a black frame column at the left edge and a black top row.
  const std::string bmp = MonoBmp(100, 10, [](int x, int y) { return x == 0 || y == 0; });
  ASSERT_EQ(ProgramHeader(bmp, 2), 0);
  ASSERT_EQ(Program(3, Graphic(16, 4)), 0);
  const TPrintedDocument receipt = Receipt();
  ASSERT_FALSE(receipt.lines.empty());
  EXPECT_EQ(receipt.lines[0].kind, TPrintLine::Kind::Graphic);
  EXPECT_FALSE(receipt.lines[0].numbered);
  EXPECT_EQ(receipt.lines[1].kind, TPrintLine::Kind::Graphic);  // then the programmed one
  auto canvas = RenderDocument(receipt);
  // At the right edge ("Do prawej"), the header above the graphic.
  EXPECT_EQ(InkInRow(canvas, 0, 476, 576), 100);
  EXPECT_EQ(InkInRow(canvas, 5, 0, 576), 1);
  EXPECT_TRUE(canvas.Pixel(476, 5));
  EXPECT_EQ(InkInRow(canvas, 10, 280, 288), 8);  // the graphic's left half

  // Printed on other documents too, unless the header options leave them out.
  EXPECT_EQ(InkInRow(RenderDocument(DailyReport()), 0, 476, 576), 100);
  model.MutableState().config[141] = "3";  // receipts and invoices only
  EXPECT_EQ(DailyReport().lines.front().kind, TPrintLine::Kind::Text);
  EXPECT_EQ(Receipt().lines.front().kind, TPrintLine::Kind::Graphic);
  model.MutableState().config[141] = "4";
  EXPECT_FALSE(Receipt().lines.front().kind == TPrintLine::Kind::Graphic &&
               !Receipt().lines.front().numbered);

  // A file that is no one-bit bitmap is kept but prints nothing; deleted, nothing prints.
  model.MutableState().config.erase(141);
  ASSERT_EQ(ProgramHeader("BM\x01\x02", 0), 0);
  EXPECT_TRUE(Receipt().lines.front().numbered);
  ASSERT_EQ(ProgramHeader(bmp, 0), 0);
  SendBody("1^f0/0/0/0/\r");
  EXPECT_TRUE(Receipt().lines.front().numbered);
}

TEST_F(TGraphicStoreTest, KeptInTheStateFile) {
  ASSERT_EQ(Program(300, Graphic(40, 8)), 0);
  SendBody(ctl::ShowGraphic(300, false).body);
  for (const auto& c : ctl::ProgramGraphicHeader("BM\x01\x02", 1))
    SendBody(c.body);
  EXPECT_EQ(LastError(), 0);
  const std::string saved = model.SaveStateJson();

  TPrinterModel restored{[] { return std::time_t{1800000000}; }};
  restored.LoadStateJson(saved);
  EXPECT_EQ(restored.State().graphics, model.State().graphics);
  EXPECT_EQ(restored.State().hiddenGraphics, std::set<int>{300});
  EXPECT_EQ(restored.State().graphicHeader, "BM\x01\x02");
  EXPECT_EQ(restored.State().graphicHeaderAlignment, 1);

  // A damaged graphics section is refused and the state stays as it was.
  std::string damaged = saved;
  const auto at = damaged.find("\"300\"");
  ASSERT_NE(at, std::string::npos);
  damaged.replace(at, 5, "\"5000\"");
  EXPECT_THROW(restored.LoadStateJson(damaged), std::runtime_error);
  EXPECT_EQ(restored.State().graphics.count(300), 1u);
}

}  // namespace
}  // namespace kestra::emulator
