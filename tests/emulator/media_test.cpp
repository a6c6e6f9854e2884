// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's animations, advert pictures and processes, play lists and graphic
// customer display, fed the workbench's own command bodies.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "controller/command_builders_media.h"
#include "emulator/emulator_server.h"
#include "emulator/line_client.h"
#include "emulator/printer_model.h"
#include "protocol/packet.h"

namespace kestra::emulator {
namespace {

using protocol::BuildPacket;
using protocol::kSendNormal;
namespace c = controller;

// Fixture that drives one printer model directly, with no server or line between; every helper
// below builds a normal packet, feeds it whole and works on the concatenated answer bytes.
class MediaModelTest : public ::testing::Test {
 public:
  // The model's clock lambda reads this member on every call, so a test can move the printer's
  // time by assigning to it.
  std::time_t now = 1800000000;
  TPrinterModel model{[this] { return now; }};
  // Immediately invoked lambda, so the member starts with Windows-1250 rather than the default
  // character set; upload, list and display bodies are all built with these options.
  c::TDocumentOptions options = [] {
    c::TDocumentOptions o;
    o.characterSet = protocol::CharacterSet::Windows1250;
    return o;
  }();

  std::string Send(const std::string& body) {
    // Concatenates the bytes of every answer the packet produced, in order; the result is empty
    // when the model answers nothing.
    std::string out;
    for (const auto& a : model.Feed(BuildPacket(body, kSendNormal)))
      out += a.bytes;
    return out;
  }
  // The answer body without frame and checksum.
  std::string Body(const std::string& body) {
    const std::string a = Send(body);
    // Drops two leading and four trailing bytes: a 10-byte answer yields its middle four bytes.
    // Anything shorter than six bytes comes back unchanged.
    return a.size() >= 6 ? a.substr(2, a.size() - 6) : a;
  }
  int LastError() {
    // Asks with a raw "#n" and reads the decimal digits after the first 'E' of the answer; atoi
    // stops at the first non-digit.
    const std::string a = Send("#n");
    return std::atoi(a.substr(a.find('E') + 1).c_str());
  }
  int Upload(const std::string& name, const std::string& file) {
    // Each block is checked on its own, so the first refused block ends the upload and its code is
    // returned; later blocks are never sent.
    for (const auto& block : c::AnimationUpload(options, name, file)) {
      Send(block.body);
      if (const int e = LastError())
        return e;
    }
    return 0;
  }
  // The answer body lists the stored names joined by ';' and ended by "\r", or just "@A\r" when
  // none is stored.
  std::string List() { return Body(c::AnimationCommand(options, c::TAnimationAction::List).body); }
};

// The list keeps upload order, and deleting the active animation leaves the active-animation query
// answering with an empty name.
TEST_F(MediaModelTest, AnimationsUploadedListedActivatedAndDeleted) {
  const std::string big(30000, 'x');
  ASSERT_EQ(Upload("big.gif", big), 0);
  ASSERT_EQ(Upload("small.gif", "GIF89a"), 0);
  EXPECT_EQ(List(), "@Abig.gif;small.gif\r");
  // The 30000 bytes must be stored exactly, whether the upload took one block or several.
  ASSERT_EQ(model.State().animations.at(0).data, big);
  // The CRC-32 of "GIF89a", as zlib computes it.
  EXPECT_EQ(Body(c::AnimationCommand(options, c::TAnimationAction::Crc, "small.gif").body),
            "@A564ACEF2/");
  Send(c::AnimationCommand(options, c::TAnimationAction::Activate, "big.gif").body);
  EXPECT_EQ(Body(c::ActiveAnimationQuery().body), "@Abig.gif/");
  Send(c::AnimationCommand(options, c::TAnimationAction::Delete, "big.gif").body);
  EXPECT_EQ(List(), "@Asmall.gif\r");
  EXPECT_EQ(Body(c::ActiveAnimationQuery().body), "@A/");
  Send(c::AnimationCommand(options, c::TAnimationAction::DeleteAll).body);
  EXPECT_EQ(List(), "@A\r");
}

// Every case must leave an error code and store nothing, so the list must still be empty after it.
TEST_F(MediaModelTest, AnimationRefusals) {
  struct Case {
    const char* name;
    std::function<void(MediaModelTest&)> run;
    int error;
  } cases[] = {
      {"activate an unknown name",
       [](MediaModelTest& t) {
         t.Send(c::AnimationCommand(t.options, c::TAnimationAction::Activate, "none").body);
       },
       1005},
      {"a later block with no first",
       [](MediaModelTest& t) {
         // Declared size 10, data "abc", and the flag false, so this block claims to continue an
         // upload that was never begun.
         t.Send(c::AnimationUploadBlock(t.options, "a.gif", 10, "abc", false).body);
       },
       1005},
      {"more than the block said",
       [](MediaModelTest& t) {
         // The first block declares two bytes but carries three.
         t.Send(c::AnimationUploadBlock(t.options, "a.gif", 2, "abc", true).body);
       },
       1005},
      {"a file beyond the memory",
       [](MediaModelTest& t) {
         // Declares one byte past the model's limit while sending only three bytes, so the size
         // alone is refused.
         t.Send(c::AnimationUploadBlock(t.options, "a.gif", TPrinterModel::kMaxAnimationBytes + 1,
                                        "abc", true)
                    .body);
       },
       1079},
      {"damaged base64", [](MediaModelTest& t) { t.Send("0;1@A3/4/a.gif\rY*Jj\r"); }, 2},
  };
  // All cases run in turn on the same model, so each one also checks that no earlier refusal left
  // a half-stored file behind.
  for (const Case& k : cases) {
    MediaModelTest& t = *this;
    k.run(t);
    EXPECT_EQ(LastError(), k.error) << k.name;
    EXPECT_EQ(List(), "@A\r") << k.name;
  }
}

TEST_F(MediaModelTest, AdvertPictureAndProcessesStored) {
  // A 40 x 20 picture with every pixel set.
  c::TMonoPicture picture{40, 20, std::vector<bool>(40 * 20, true)};
  const std::string text = c::AdvertPictureText(picture);
  for (const auto& block : c::AdvertPictureUpload(3, text))
    Send(block.body);
  ASSERT_EQ(LastError(), 0);
  // The picture is stored under object 3 as exactly the text that was uploaded.
  EXPECT_EQ(model.State().advertPictures.at(3), text);
  c::TAdvertProcess p;
  p.object = 3;
  p.clip = 1;
  p.showTime = 5;
  p.startX = 2;
  p.endX = 90;
  Send(c::AdvertProcess(p).body);
  ASSERT_EQ(LastError(), 0);
  ASSERT_EQ(model.State().advertProcesses.size(), 1u);
  EXPECT_EQ(model.State().advertProcesses[0].values[6], 2000);
  EXPECT_EQ(model.State().advertProcesses[0].values[8], 90000);
  // A process of an object without a picture, and a picture whose size its text belies.
  p.object = 4;
  // Object 4 has no picture, so its process is refused with 1005.
  Send(c::AdvertProcess(p).body);
  EXPECT_EQ(LastError(), 1005);
  Send(c::AdvertPictureBlock(5, 6, 0, "FF01ff").body);
  EXPECT_EQ(LastError(), 1005);
  Send(c::RemoveAdvertProcesses().body);
  EXPECT_TRUE(model.State().advertProcesses.empty());
}

TEST_F(MediaModelTest, PlayListKeptAndStateFileRestoresEverything) {
  c::TPlayListEntry e;
  e.clip = 2;
  // 65 is 64 + 1, bits 0 and 6 of the mask.
  e.dayMask = 65;
  Send(c::PlayListEntry(0, e).body);
  Send(c::PlayListEntry(1, e).body);
  c::TPlayListSettings s;
  s.active = true;
  Send(c::PlayListSettings(s).body);
  ASSERT_EQ(LastError(), 0);
  // Indexes 0 and 1 were taken, and an index equal to the limit lies one past the last slot, so it
  // is refused with 1080.
  Send(c::PlayListEntry(TPrinterModel::kMaxPlayListEntries, e).body);
  EXPECT_EQ(LastError(), 1080);
  // The explicit length 3 is needed because the literal starts with a NUL; the round trip must
  // then keep NUL and 0xFF bytes.
  ASSERT_EQ(Upload("a.gif", std::string("\0\x01\xFF", 3)), 0);
  Send(c::AnimationCommand(options, c::TAnimationAction::Activate, "a.gif").body);
  for (const auto& block : c::AdvertPictureUpload(0, "0101ff"))
    Send(block.body);

  // Fresh model on the same clock; it is filled only from the first model's saved state.
  TPrinterModel other{[this] { return now; }};
  other.LoadStateJson(model.SaveStateJson());
  EXPECT_EQ(other.State().playList.size(), 2u);
  // The day mask of entry 1 comes back at values[13].
  EXPECT_EQ(other.State().playList.at(1).values[13], 65);
  EXPECT_TRUE(other.State().playListSettings->active);
  EXPECT_EQ(other.State().animations.at(0).data, std::string("\0\x01\xFF", 3));
  EXPECT_EQ(other.State().activeAnimation, "a.gif");
  EXPECT_EQ(other.State().advertPictures.at(0), "0101ff");

  // Sent to the original model; the restored copy is not touched.
  Send(c::RemovePlayListEntries().body);
  EXPECT_TRUE(model.State().playList.empty());
}

TEST_F(MediaModelTest, CustomerDisplayFollowsTheGraphicDisplayCommands) {
  // Drains changes from earlier commands, so the count below covers only these four.
  model.TakeCustomerDisplayChanges();
  // Mask 0b0010 marks the second line, which is printed with "(negatyw)"; the two lines not given
  // come out as "".
  Send(c::GraphicDisplayText(options, 0b0010, {"Jeden", "Dwa"}).body);
  // A 1 x 1 picture with its one pixel set is reported at the display's 126 x 32 size with one
  // black point.
  Send(c::GraphicDisplayPicture(c::GraphicDisplayBytes({1, 1, {true}}), false).body);
  Send(c::GraphicDisplayPicture("short", true).body);  // a damaged picture changes nothing
  Send(c::GraphicDisplayCashMode().body);
  // Four commands give three changes because the damaged picture records none.
  const auto changes = model.TakeCustomerDisplayChanges();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0], "tekst: \"Jeden\" \"Dwa\" (negatyw) \"\" \"\"");
  EXPECT_EQ(changes[1], "grafika 126x32, czarnych punktów: 1");
  // Only the mode's 11-character prefix is compared.
  EXPECT_EQ(changes[2].substr(0, 11), "tryb kasowy");
}

// The served printer hands each change of the customer display to its owner (what --echo
// prints), on its own thread.
TEST(MediaServerTest, CustomerDisplayChangesReachTheHook) {
  // The hook runs on the server's thread, so `seen` is guarded by `m` and the test waits on the
  // condition variable instead of polling.
  std::mutex m;
  std::condition_variable changed;
  std::vector<std::string> seen;
  TEmulatorOptions o;
  o.tcp = true;
  o.customerDisplayChanged = [&](const std::string& state) {
    std::lock_guard<std::mutex> lock(m);
    seen.push_back(state);
    changed.notify_all();
  };
  TEmulatorServer server(o);
  server.Start();
  testing::TLineClient client = testing::TLineClient::Tcp(server.TcpPort());
  // Four text lines for the display, then "4$d", which the hook reports as cash mode.
  client.Write(BuildPacket("200;0$dA\rB\rC\rD\r"));
  client.Write(BuildPacket("4$d"));
  std::unique_lock<std::mutex> lock(m);
  // wait_for with a predicate returns false on time-out; the ASSERT below then stops the test
  // before `seen` is indexed.
  EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return seen.size() >= 2; }));
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], "tekst: \"A\" \"B\" \"C\" \"D\"");
  EXPECT_EQ(seen[1].substr(0, 11), "tryb kasowy");
  // Released before Stop, so a hook call still in progress can take the mutex and finish rather
  // than wait on this thread while Stop runs.
  lock.unlock();
  server.Stop();
}

}  // namespace
}  // namespace kestra::emulator
