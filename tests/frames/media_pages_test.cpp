// Copyright (c) 2026 Kestra workbench developers.
// The animation and graphic display pages run by the page runner against the in-process
// emulator over real TCP, no window: uploads around the block size with their progress, the
// stored animations list and its row operations, refusals, and the customer display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frames/media_pages.h"
#include "frames/page_runner.h"
#include "protocol/bytes.h"

// The shared fixture names ByteString without its namespace.
namespace kestra::testing {
using protocol::ByteString;
}

#include "support/emulator_page_fixture.h"

namespace kestra::frames {
namespace {

class MediaPagesTest : public testing::TEmulatorPageFixture {
 protected:
  // The base SetUp runs first so the emulator exists. The folder name carries the process id so
  // that test processes running side by side do not share files.
  void SetUp() override {
    TEmulatorPageFixture::SetUp();
    dir_ =
        std::filesystem::temp_directory_path() / ("media_pages_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  // The picture loader is reset to nullptr so a loader set by one test cannot reach the next one,
  // and the base TearDown runs last.
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    SetMonoPictureLoader(nullptr);
    TEmulatorPageFixture::TearDown();
  }
  // Writes `size` bytes of the pattern i * 13 (truncated to char) so the contents are not uniform,
  // and returns the file's path.
  std::string File(const std::string& name, std::size_t size) {
    const auto path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i)
      out.put(static_cast<char>(i * 13));
    return path.string();
  }
  // Uses a fresh runner for each operation, starting from the animation page's start values plus
  // `changes`. The shared observer_ records every body sent into sent_.
  TValues Run(const TValues& changes, const TAnimationProgress& progress = {}) {
    TPageRunner runner(*kx_, observer_);
    return RunAnimationOperation(runner, *kx_, StartValues(kAnimationPage, changes), progress);
  }
  std::filesystem::path dir_;
};

// From these cases, 23808 bytes still fit in one upload command and 23809 need a second one.
TEST_F(MediaPagesTest, UploadBlocksAroundTheBlockSize) {
  const struct {
    std::size_t size;
    std::vector<std::string> heads;
  } cases[] = {
      {23807, {"0;1@A23807/31744/a.gif\r"}},
      {23808, {"0;1@A23808/31744/a.gif\r"}},
      {23809, {"0;1@A23809/31744/a.gif\r", "1;1@A23809/4/a.gif\r"}},
      {30000, {"0;1@A30000/31744/a.gif\r", "1;1@A30000/8256/a.gif\r"}},
  };
  for (const auto& c : cases) {
    // Only sent_ is cleared between cases; the emulator keeps one animation after each case
    // because every upload uses the name a.gif.
    sent_.clear();
    std::vector<std::string> stages;
    std::vector<std::size_t> positions;
    TAnimationProgress progress;
    progress.stage = [&stages](const std::string& s) { stages.push_back(s); };
    progress.sent = [&positions, &c](std::size_t sent, std::size_t total) {
      EXPECT_EQ(total, c.size);
      positions.push_back(sent);
    };
    Run({{"ActionType", "1"}, {"FileName", File("a.gif", c.size)}}, progress);
    std::vector<std::string> uploads;
    // Keeps only the upload commands and cuts each at its first \r, so that only their heads are
    // compared.
    for (const auto& body : sent_)
      if (body.find(";1@A") != std::string::npos)
        uploads.push_back(body.substr(0, body.find('\r') + 1));
    EXPECT_EQ(uploads, c.heads) << c.size;
    // The same "20;0" command opens the sequence with an empty name and, near the end, carries the
    // file's name.
    EXPECT_EQ(sent_.front(), "20;0@A0/0/\r\r");
    // Activated last, and each command's status asked before the next.
    ASSERT_GE(sent_.size(), 2u);
    EXPECT_EQ(sent_[sent_.size() - 2], "20;0@A0/0/a.gif\r\r");
    // The final byte sent is the status query for that last command.
    EXPECT_EQ(sent_.back(), "\x05");
    // The last stage is an empty string, which clears the stage text that was shown.
    EXPECT_EQ(stages,
              (std::vector<std::string>{"Przygotowywanie danych...", "Wysyłanie danych...", ""}));
    // The last progress report covers the whole file.
    EXPECT_EQ(positions.back(), c.size);
    const auto state = emu_->State();
    ASSERT_EQ(state.animations.size(), 1u);
    EXPECT_EQ(state.animations[0].data.size(), c.size);
    EXPECT_EQ(state.activeAnimation, "a.gif");
  }
}

TEST_F(MediaPagesTest, ListAndTheListedAnimationsOperations) {
  Run({{"ActionType", "0"}, {"FileName", File("pierwsza.gif", 100)}});
  Run({{"ActionType", "0"}, {"FileName", File("druga.gif", 5)}});
  // ActionType 5 fills the AnimationList grid in upload order, starting at row 1.
  TValues shown = Run({{"ActionType", "5"}});
  EXPECT_EQ(shown.at(GridKey("AnimationList", 1, 0)), "pierwsza.gif");
  EXPECT_EQ(shown.at(GridKey("AnimationList", 2, 0)), "druga.gif");
  // Rows past the stored animations are present but empty.
  EXPECT_EQ(shown.at(GridKey("AnimationList", 3, 0)), "");

  // The CRC run starts from the listed values, so its result lands in the grid row of the named
  // animation, row 2.
  TValues listed = shown;
  listed["ActionType"] = "7";
  listed["ListName"] = "druga.gif";
  TPageRunner runner(*kx_, observer_);
  const TValues crc = RunAnimationOperation(runner, *kx_, listed);
  EXPECT_EQ(crc.at("Crc").size(), 8u);
  EXPECT_EQ(crc.at(GridKey("AnimationList", 2, 1)), crc.at("Crc"));

  Run({{"ActionType", "6"}, {"ListName", "druga.gif"}});
  // After ActionType 6 with druga.gif, ActionType 9 reports that name as active.
  EXPECT_EQ(Run({{"ActionType", "9"}}).at("ActiveName"), "druga.gif");
  const TValues after = Run({{"ActionType", "8"}, {"ListName", "pierwsza.gif"}});
  // Deleting the first animation moves druga.gif up to row 1 and empties row 2.
  EXPECT_EQ(after.at(GridKey("AnimationList", 1, 0)), "druga.gif");
  EXPECT_EQ(after.at(GridKey("AnimationList", 2, 0)), "");
  Run({{"ActionType", "10"}});
  // After ActionType 10, no active name is reported.
  EXPECT_EQ(Run({{"ActionType", "9"}}).at("ActiveName"), "");
  Run({{"ActionType", "11"}});
  EXPECT_TRUE(emu_->State().animations.empty());
}

// Messages are matched as substrings, so the device's error may carry more text than the expected
// part.
TEST_F(MediaPagesTest, RefusalsSayWhy) {
  const struct {
    const char* name;
    TValues values;
    const char* message;
  } cases[] = {
      {"no file chosen", {{"ActionType", "0"}}, "Nie wybrano pliku animacji."},
      {"a missing file",
       {{"ActionType", "0"}, {"FileName", "/nie/ma/pliku.gif"}},
       "Nie można otworzyć pliku /nie/ma/pliku.gif."},
      {"no listed name", {{"ActionType", "6"}}, "Nie wybrano animacji z listy."},
      {"an unknown name",
       {{"ActionType", "6"}, {"ListName", "brak.gif"}},
       "Urządzenie zgłosiło błąd"},
  };
  for (const auto& c : cases) {
    try {
      Run(c.values);
      ADD_FAILURE() << c.name;
    } catch (const protocol::EKestraError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
  // None of the refused operations left an animation stored in the emulator.
  EXPECT_TRUE(emu_->State().animations.empty());
}

TEST_F(MediaPagesTest, GraphicDisplayPageDrivesTheCustomerDisplay) {
  std::vector<std::string> states;
  // Discards display changes made before the test, so `latest` reflects only what this test sends.
  emu_->WithModel([](emulator::TPrinterModel& m) { m.TakeCustomerDisplayChanges(); });
  auto latest = [this] {
    return emu_->WithModel([](emulator::TPrinterModel& m) { return m.CustomerDisplayText(); });
  };
  Send(kGraphicDisplayPage, {{"Inverse2", "1"}, {"Line4", "Koniec"}});
  // Lines not set keep their default texts. Setting Inverse2 puts 2 after "200;" and marks the
  // second line "(negatyw)" on the display.
  EXPECT_EQ(sent_.front(), "200;2$dPierwsza linia\rDruga linia\rTrzecia linia\rKoniec\r");
  EXPECT_EQ(latest(),
            "tekst: \"Pierwsza linia\" \"Druga linia\" (negatyw) \"Trzecia linia\" \"Koniec\"");

  // Without the window's picture decoders the picture is refused before anything is sent.
  sent_.clear();
  // Without a picture loader, EMediaError is thrown before anything reaches the printer.
  EXPECT_THROW(Send(kGraphicDisplayPage, {{"ActionType", "2"}, {"FileName", "a.bmp"}}),
               EMediaError);
  EXPECT_TRUE(sent_.empty());
  // A stub loader that returns a 2x1 picture with both dots set.
  SetMonoPictureLoader([](const std::string&) {
    return controller::TMonoPicture{2, 1, {true, true}};
  });
  for (const char* action : {"2", "3"}) {
    Send(kGraphicDisplayPage, {{"ActionType", action}, {"FileName", "a.bmp"}});
    // Both actions 2 and 3 give the same result: the display reports its own 126x32 size and a
    // count of 2, matching the stub's two set dots.
    EXPECT_EQ(latest(), "grafika 126x32, czarnych punktów: 2") << action;
  }
  // Action 1 switches the display to the mode whose text begins with "tryb kasowy".
  Send(kGraphicDisplayPage, {{"ActionType", "1"}});
  EXPECT_EQ(latest().substr(0, 11), "tryb kasowy");
}

}  // namespace
}  // namespace kestra::frames
