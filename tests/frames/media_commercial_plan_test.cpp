// Copyright (c) 2026 Kestra workbench developers.
// The advert editor's plain parts: snapping and positions, typed numbers, where the preview
// puts an object at a tick, and the commands that send the adverts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames/media_commercial_plan.h"
#include "frames/media_pages.h"

namespace kestra::frames {
namespace {

// Returns an all-false picture of the given size; the cast to size_t before multiplying keeps the
// product out of int arithmetic.
controller::TMonoPicture Blank(int width, int height) {
  return {width, height, std::vector<bool>(static_cast<std::size_t>(width) * height, false)};
}

// Builds a process with the given times that moves from (0,0) to (40,80); fields not set here keep
// their defaults.
documents::TAnimationProcess Move(int show, int hide, int steps, int pause, int repeats) {
  documents::TAnimationProcess p;
  p.showTime = show;
  p.hideTime = hide;
  p.stepCount = steps;
  p.pauseTime = pause;
  p.repeats = repeats;
  p.startPosX = 0;
  p.startPosY = 0;
  p.endPosX = 40;
  p.endPosY = 80;
  return p;
}

TEST(AdvertUnits, SnappingPositionsAndTypedNumbers) {
  // SnapToDot rounds to a multiple of 4: 1 goes down to 0, 2 and 3 go up to 4, 5 goes down to 4,
  // and negatives mirror this, so -3 becomes -4.
  const std::pair<int, int> snaps[] = {{0, 0}, {1, 0}, {2, 4}, {3, 4}, {5, 4}, {-1, 0}, {-3, -4}};
  for (const auto& [in, out] : snaps)
    EXPECT_EQ(SnapToDot(in), out) << in;
  // Positions are shown in dots of 4: 9 / 4 = 2 and 255 / 4 = 63, both rounded down.
  EXPECT_EQ(AdvertPositionText(9, 255), "(2,63)");
  // Spaces around a number and a leading minus are accepted, while any text that is not wholly a
  // number, including "", gives 0.
  const std::pair<const char*, int> numbers[] = {{"12", 12}, {" 7 ", 7}, {"x", 0},
                                                 {"", 0},    {"3a", 0},  {"-2", -2}};
  for (const auto& [text, value] : numbers)
    EXPECT_EQ(AdvertFieldNumber(text), value) << text;
}

// The object `once` starts at tick 10 and covers (40,80) in 4 steps, so at tick 12 it is half way
// at (20,40) and it ends at tick 14. With repeats 0 and a pause of 2 it holds at the end through
// tick 16 and restarts at 17. A hide time of 15 hides the object at tick 15.
TEST(AdvertPreview, PlaceAtEachTick) {
  documents::TAnimationObject once;
  once.processes[0] = Move(10, 0, 4, 2, 1);
  documents::TAnimationObject looping;
  looping.processes[0] = Move(10, 0, 4, 2, 0);
  documents::TAnimationObject stopping;
  stopping.processes[0] = Move(10, 15, 4, 0, 0);
  documents::TAnimationObject twoProcesses;
  twoProcesses.processes[0] = Move(10, 0, 4, 0, 1);
  twoProcesses.processes[1] = Move(20, 0, 0, 0, 1);
  twoProcesses.processes[1].startPosX = 100;
  documents::TAnimationObject unstarted;  // a start time of 0 never plays
  unstarted.processes[0] = Move(0, 0, 4, 0, 1);
  unstarted.processes[1] = Move(5, 0, 4, 0, 1);
  const struct {
    const char* name;
    const documents::TAnimationObject& object;
    int tick;
    TAdvertPlace place;
  } cases[] = {
      {"before its start", once, 9, {false, 0, 0, 0}},
      {"at its start", once, 10, {true, 0, 0, 0}},
      {"half way", once, 12, {true, 20, 40, 0}},
      {"at the end", once, 14, {true, 40, 80, 0}},
      {"after its one repetition", once, 30, {true, 40, 80, 0}},
      {"looping: pausing at the end", looping, 16, {true, 40, 80, 0}},
      {"looping: the next round", looping, 17, {true, 0, 0, 0}},
      {"shown up to its stop", stopping, 14, {true, 40, 80, 0}},
      {"hidden at its stop", stopping, 15, {false, 0, 0, 0}},
      {"the first process", twoProcesses, 19, {true, 40, 80, 0}},
      {"the second takes over", twoProcesses, 20, {true, 100, 0, 0}},
      {"behind an unstarted process", unstarted, 6, {false, 0, 0, 0}},
  };
  // Positions are compared only when the object is visible; a hidden place's x and y are not
  // checked.
  for (const auto& c : cases) {
    const TAdvertPlace p = AdvertPlaceAt(c.object, c.tick);
    EXPECT_EQ(p.visible, c.place.visible) << c.name;
    if (p.visible) {
      EXPECT_EQ(p.x, c.place.x) << c.name;
      EXPECT_EQ(p.y, c.place.y) << c.name;
    }
  }
}

// The clip number 7 appears in each process command. Positions go to dots and then are multiplied
// by 1000: 7 / 4 = 1 gives 1000, 527 / 4 = 131 gives 131000, and 80 / 4 = 20 gives 20000.
TEST(AdvertSendPlan, PicturesThenTheirPlayingProcessesNumberedAcrossTheSend) {
  TAdvertObject first;
  first.picture = Blank(10, 12);
  first.animation.processes[0] = Move(5, 50, 10, 1, 2);
  first.animation.processes[0].startPosX = 7;  // 1 dot
  first.animation.processes[0].endPosX = 131 * 4 + 3;
  first.animation.processes[2] = Move(60, 0, 1, 0, 1);  // behind an unstarted one: not sent
  TAdvertObject text;
  text.text = "Promocja";
  text.animation.processes[0] = Move(5, 0, 1, 0, 1);
  TAdvertObject third;
  third.picture = Blank(1, 1);
  third.animation.processes[0] = Move(1, 0, 0, 0, 0);
  third.animation.processes[1] = Move(2, 0, 0, 0, 0);

  std::vector<std::string> bodies;
  // Only the command bodies are compared, in the order of the plan.
  for (const auto& c : AdvertSendPlan({first, text, third}, 7))
    bodies.push_back(c.body);
  // Each picture is followed by its processes, and the processes are numbered 0, 1, 2 across the
  // whole send. The text object sends nothing, yet the third picture is still labelled 2, its
  // place in the list.
  const std::vector<std::string> expected = {
      "0;0@AO0/44/0/44/0A0C" + std::string(40, '0') + "\r",
      "0@AP0/7/5/50/1/2/1000/0/131000/20000/10/0/0/",
      "0;2@AO0/6/0/6/010100\r",
      "0@AP1/7/1/0/0/0/0/0/10000/20000/0/2/0/",
      "0@AP2/7/2/0/0/0/0/0/10000/20000/0/2/0/",
  };
  EXPECT_EQ(bodies, expected);

  TAdvertObject tooWide;
  tooWide.picture = Blank(133, 1);
  // A picture 133 dots wide makes the whole plan throw EMediaError.
  EXPECT_THROW(AdvertSendPlan({tooWide}, 1), EMediaError);
}

}  // namespace
}  // namespace kestra::frames
