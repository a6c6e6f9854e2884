// Copyright (c) 2026 Kestra workbench developers.
// The animation, advert, play list and graphic display commands: exact bodies, the upload
// blocks around their size, and the picture texts of small known pictures.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controller/command_builders_media.h"
#include "protocol/online_codecs.h"

namespace kestra::controller {
namespace {

// With Windows-1250 selected, names pass without conversion: the delete row keeps 0xB9 in
// "\xB9.gif".
TDocumentOptions Options() {
  TDocumentOptions o;
  o.characterSet = protocol::CharacterSet::Windows1250;
  return o;
}

// A picture whose dot (x, y) is black when `black` says so.
TMonoPicture Picture(int width, int height, const std::function<bool(int, int)>& black) {
  // Dots are pushed row by row, so dot (x, y) sits at index y * width + x.
  TMonoPicture p;
  p.width = width;
  p.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.dots.push_back(black(x, y));
  return p;
}

struct MediaCase {
  const char* name;
  std::function<TCommand()> build;
  ByteString body;
};

class MediaBuilderTest : public ::testing::TestWithParam<MediaCase> {};

// Calls build twice per row, so every builder must return the same command on repeated calls; all
// media commands expect kSendNormal.
TEST_P(MediaBuilderTest, Body) {
  EXPECT_EQ(GetParam().build().body, GetParam().body) << GetParam().name;
  EXPECT_EQ(GetParam().build().flags, protocol::kSendNormal) << GetParam().name;
}

// The first and seventh day flags give 1 + 64 = 65 in the expected body. Years are sent as their
// last two digits (2026 as 26).
TPlayListEntry MondayAndSunday() {
  TPlayListEntry e;
  e.active = true;
  e.clip = 3;
  e.start = {2026, 1, 5, 8, 0, 0};
  e.end = {2027, 12, 31, 23, 59, 9};
  e.dayMask = PlayListDayMask({true, false, false, false, false, false, true});
  e.repeats = 2;
  return e;
}

// The "4" in the upload block rows is the length of the base64 text ("abc" becomes "YWJj"). The
// first block starts with "0;1" and a later one with "1;1".
const MediaCase kCases[] = {
    {"stop", [] { return StopAnimations(); }, "20;0@A0/0/\r\r"},
    {"activate", [] { return AnimationCommand(Options(), TAnimationAction::Activate, "a.gif"); },
     "20;0@A0/0/a.gif\r\r"},
    {"crc", [] { return AnimationCommand(Options(), TAnimationAction::Crc, "a.gif"); },
     "10;0@A0/0/a.gif\r\r"},
    {"delete", [] { return AnimationCommand(Options(), TAnimationAction::Delete, "\xB9.gif"); },
     "9;0@A0/0/\xB9.gif\r\r"},
    {"list", [] { return AnimationCommand(Options(), TAnimationAction::List); }, "30;0@A0/0/\r\r"},
    {"delete all", [] { return AnimationCommand(Options(), TAnimationAction::DeleteAll); },
     "99;0@A0/0/\r\r"},
    {"active name", [] { return ActiveAnimationQuery(); }, "21;0@A0/0/0\r\r"},
    {"first block", [] { return AnimationUploadBlock(Options(), "x.gif", 3, "abc", true); },
     "0;1@A3/4/x.gif\rYWJj\r"},
    {"later block", [] { return AnimationUploadBlock(Options(), "x.gif", 30000, "ab", false); },
     "1;1@A30000/4/x.gif\rYWI=\r"},
    {"process",
     [] {
       // Coordinates go out multiplied by 1000: startX 1 becomes 1000 and endX 131 becomes 131000.
       TAdvertProcess p;
       p.number = 2;
       p.clip = 7;
       p.showTime = 10;
       p.hideTime = 90;
       p.pauseTime = 5;
       p.repeats = 3;
       p.startX = 1;
       p.startY = 2;
       p.endX = 131;
       p.endY = 63;
       p.stepCount = 20;
       p.object = 4;
       p.attrib = 1;
       return AdvertProcess(p);
     },
     "0@AP2/7/10/90/5/3/1000/2000/131000/63000/20/4/1/"},
    {"picture block", [] { return AdvertPictureBlock(5, 300, 256, "0a0b"); },
     "0;5@AO0/300/256/4/0a0b\r"},
    {"remove processes", [] { return RemoveAdvertProcesses(); }, "1@AC"},
    {"fourth tool button", [] { return AdvertShowGraphic(); }, "2^f0/0/0/0/\r"},
    {"play list entry: Monday and Sunday", [] { return PlayListEntry(0, MondayAndSunday()); },
     "1@ALI0/3/26/1/5/8/0/0/27/12/31/23/59/9/65/2/0/"},
    {"inactive entry",
     [] {
       // An inactive entry leads with 0 instead of 1, and a cleared mask is sent as 0.
       TPlayListEntry e = MondayAndSunday();
       e.active = false;
       e.dayMask = 0;
       return PlayListEntry(4, e);
     },
     "0@ALI4/3/26/1/5/8/0/0/27/12/31/23/59/9/0/2/0/"},
    {"play list settings",
     [] {
       // The years are sent as two digits, 26 and 30, in the body that follows "1@AL15/".
       TPlayListSettings s;
       s.active = true;
       s.waitAfterReceipt = 15;
       s.from = {2026, 3, 1, 6, 30, 0};
       s.to = {2030, 12, 31, 22, 0, 0};
       return PlayListSettings(s);
     },
     "1@AL15/26/3/1/6/30/0/30/12/31/22/0/0/1/50/0/"},
    {"remove entries", [] { return RemovePlayListEntries(); }, "2@AC"},
    {"four lines, the second and fourth inverted",
     [] {
       // The inverted-line mask 0b1010 is sent as the decimal 10 in "200;10$d". The next row shows
       // that lines not given are still sent as a bare CR, four lines in all.
       return GraphicDisplayText(Options(), 0b1010, {"A", "B", "C", "D"});
     },
     "200;10$dA\rB\rC\rD\r"},
    {"missing lines send CR alone", [] { return GraphicDisplayText(Options(), 0, {"Jeden"}); },
     "200;0$dJeden\r\r\r\r"},
    {"cash mode", [] { return GraphicDisplayCashMode(); }, "4$d"},
    {"hex picture", [] { return GraphicDisplayPicture("\x01\xAB", false); }, "99$d01AB\r"},
    {"base64 picture", [] { return GraphicDisplayPicture("abc", true); }, "98$dYWJj\r"},
};

INSTANTIATE_TEST_SUITE_P(Media, MediaBuilderTest, ::testing::ValuesIn(kCases));

// The blocks of an upload around the block size: how many, their flags, and every byte of the
// file once, in order.
TEST(AnimationUpload, BlocksAroundTheBlockSize) {
  // The file size, and the decoded length that each block is expected to carry.
  struct Case {
    std::size_t size;
    std::vector<std::size_t> blocks;
  } cases[] = {
      {0, {0}},
      {kAnimationBlockBytes - 1, {kAnimationBlockBytes - 1}},
      {kAnimationBlockBytes, {kAnimationBlockBytes}},
      {kAnimationBlockBytes + 1, {kAnimationBlockBytes, 1}},
      {30000, {23808, 6192}},
  };
  // The sizes probe an empty file, which still gives one empty block, then one byte below, at and
  // above kAnimationBlockBytes. A 30000-byte file splits into 23808 and 6192 bytes. The bytes are
  // i * 7 truncated to char, so a reordered or repeated block changes the joined result.
  for (const Case& c : cases) {
    ByteString file;
    for (std::size_t i = 0; i < c.size; ++i)
      file += static_cast<char>(i * 7);
    const auto blocks = AnimationUpload(Options(), "f.gif", file);
    ASSERT_EQ(blocks.size(), c.blocks.size()) << c.size;
    ByteString joined;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      // Every block carries the whole file's size, not its own, after the "0;1@A" or "1;1@A" head.
      const std::string head =
          std::string(i == 0 ? "0" : "1") + ";1@A" + std::to_string(c.size) + "/";
      const ByteString& body = blocks[i].body;
      ASSERT_EQ(body.substr(0, head.size()), head) << c.size << " block " << i;
      const auto nameEnd = body.find('\r');
      // Takes the text between the first CR, which ends the name, and the final CR: size - nameEnd
      // - 2 leaves out both.
      const std::string encoded = body.substr(nameEnd + 1, body.size() - nameEnd - 2);
      EXPECT_EQ(body.substr(head.size(), nameEnd - head.size()),
                std::to_string(encoded.size()) + "/f.gif");
      EXPECT_EQ(encoded.find('\n'), std::string::npos);
      const auto decoded = protocol::Base64Decode(encoded);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->size(), c.blocks[i]);
      joined += *decoded;
    }
    EXPECT_EQ(joined, file) << c.size;
  }
}

// Each text starts with the width and height as two hex digits each ("0A0C" for 10 x 12), followed
// by the column bytes. In the first case row 0 sets bit 0 of each column's first byte (01), and
// row 11 sets bit 3 of its second byte (08). Pictures wider than 132 or taller than 64 dots give
// an empty text.
TEST(AdvertPicture, TextOfKnownPictures) {
  struct Case {
    const char* name;
    TMonoPicture picture;
    std::string text;
  } cases[] = {
      // 10 × 12: two bytes a column, the second holding rows 8 … 11 from bit 0.
      {"10 x 12, top row and bottom row",
       Picture(10, 12, [](int, int y) { return y == 0 || y == 11; }),
       "0A0C" +
           [] {
             // Ten identical columns, one for each of the picture's width.
             std::string s;
             for (int i = 0; i < 10; ++i)
               s += "0108";
             return s;
           }()},
      {"2 x 8 diagonal", Picture(2, 8, [](int x, int y) { return x == y; }), "02080102"},
      {"1 x 1 white", Picture(1, 1, [](int, int) { return false; }), "010100"},
      {"132 x 64 fits", Picture(132, 64, [](int, int) { return true; }),
       "8440" + std::string(132 * 8 * 2, 'f')},
      {"133 dots wide is refused", Picture(133, 1, [](int, int) { return true; }), ""},
      {"65 dots tall is refused", Picture(1, 65, [](int, int) { return true; }), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AdvertPictureText(c.picture), c.text) << c.name;
}

// 600 characters split as 256 + 256 + 88. Each body carries the total length, then the offset and
// the length of its own block.
TEST(AdvertPicture, UploadInBlocksOf256Characters) {
  const std::string text = std::string(600, 'a');
  const auto blocks = AdvertPictureUpload(2, text);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].body, "0;2@AO0/600/0/256/" + std::string(256, 'a') + "\r");
  EXPECT_EQ(blocks[1].body, "0;2@AO0/600/256/256/" + std::string(256, 'a') + "\r");
  EXPECT_EQ(blocks[2].body, "0;2@AO0/600/512/88/" + std::string(88, 'a') + "\r");
}

// Output is always 126 columns of 4 bytes. In column 0, row 0 clears bit 0 of byte 0 and row 8
// clears bit 0 of byte 1, giving FE FE FF FF; the white column 1 and the padding are all FF. A 200
// x 50 all-black picture is cut to the same size and comes out as all zero bytes.
TEST(GraphicDisplay, PictureBytesCutOrPadded) {
  // A black dot is 0, anything else (and the padding) 1; 4 bytes a column from the top.
  const TMonoPicture small =
      Picture(2, 9, [](int x, int y) { return x == 0 && (y == 0 || y == 8); });
  const ByteString bytes = GraphicDisplayBytes(small);
  ASSERT_EQ(bytes.size(), 126u * 4);
  EXPECT_EQ(bytes.substr(0, 8), ByteString("\xFE\xFE\xFF\xFF\xFF\xFF\xFF\xFF", 8));
  EXPECT_EQ(bytes.find_first_not_of('\xFF', 8), std::string::npos);
  const TMonoPicture large = Picture(200, 50, [](int, int) { return true; });
  EXPECT_EQ(GraphicDisplayBytes(large), ByteString(126 * 4, '\0'));
}

}  // namespace
}  // namespace kestra::controller
