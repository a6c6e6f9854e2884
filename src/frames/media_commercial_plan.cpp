// Copyright (c) 2026 Kestra workbench developers.
// The display advert editor's plain parts.
#include "frames/media_commercial_plan.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "frames/media_pages.h"
#include "protocol/text.h"

namespace kestra::frames {

// Rounds to the nearest multiple of kAdvertScale, with a half going up. The remainder is made
// non-negative first, so negative positions round the same way: 5 gives rest 1 and becomes 4, 6
// gives rest 2 and becomes 8, and -1 gives rest 3 and becomes 0.
int SnapToDot(int units) {
  const int rest = ((units % kAdvertScale) + kAdvertScale) % kAdvertScale;
  return rest * 2 < kAdvertScale ? units - rest : units - rest + kAdvertScale;
}

std::string AdvertPositionText(int unitsX, int unitsY) {
  return fmt::format("({},{})", AdvertDots(unitsX), AdvertDots(unitsY));
}

// The whole trimmed text must be a number. "12a", an empty field and a value too large for int all
// give 0, the same as a typed 0.
int AdvertFieldNumber(const std::string& text) {
  const std::string t(protocol::TrimBlanks(text));
  int value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  return ec == std::errc() && end == t.data() + t.size() ? value : 0;
}

// Counts from process 1 and stops at the first process whose showTime is not positive, so a
// process after such a gap is never played or sent.
int PlayingProcesses(const documents::TAnimationObject& object) {
  int n = 0;
  while (n < documents::kProcessesPerObject &&
         object.processes[static_cast<std::size_t>(n)].showTime > 0)
    ++n;
  return n;
}

TAdvertPlace AdvertPlaceAt(const documents::TAnimationObject& object, int tick) {
  TAdvertPlace place;
  // The latest process that has started and not yet stopped decides.
  for (int k = PlayingProcesses(object) - 1; k >= 0; --k) {
    const auto& p = object.processes[static_cast<std::size_t>(k)];
    const bool stopped = p.hideTime > p.showTime && tick >= p.hideTime;
    if (tick < p.showTime || stopped)
      continue;
    const int steps = std::max(0, p.stepCount);
    // One cycle is the moves, then the pause, plus one tick. With stepCount 4 and pauseTime 2 the
    // cycle is 7; at elapsed 9 the step is 9 % 7 = 2, unless repeats is 1, which leaves the object
    // at step 4.
    const int cycle = steps + std::max(0, p.pauseTime) + 1;
    const int elapsed = tick - p.showTime;
    int step = steps;
    if (p.repeats <= 0 || elapsed / cycle < p.repeats)
      step = std::min(steps, elapsed % cycle);
    place.visible = true;
    place.zOrder = p.zOrder;
    if (steps == 0) {
      place.x = p.startPosX;
      place.y = p.startPosY;
    } else {
      // Integer arithmetic truncates toward zero. From 0 to 40 in 4 steps, step 2 gives 20.
      place.x = p.startPosX + (p.endPosX - p.startPosX) * step / steps;
      place.y = p.startPosY + (p.endPosY - p.startPosY) * step / steps;
    }
    return place;
  }
  // No process covers the tick, so the place stays invisible at (0,0).
  return place;
}

std::vector<controller::TCommand> AdvertSendPlan(const std::vector<TAdvertObject>& objects,
                                                 int clip) {
  std::vector<controller::TCommand> plan;
  int number = 0;
  // Objects past kAdvertObjects are dropped. The slot comes from the position in the list, so a
  // skipped text object still uses up its object number.
  const int count = std::min<int>(static_cast<int>(objects.size()), kAdvertObjects);
  for (int slot = 1; slot <= count; ++slot) {
    const TAdvertObject& object = objects[static_cast<std::size_t>(slot - 1)];
    if (!object.picture)
      continue;
    const std::string text = controller::AdvertPictureText(*object.picture);
    // An empty picture text from AdvertPictureText is taken to mean the picture does not fit the
    // display.
    if (text.empty())
      throw EMediaError("Maksymalne wymiary to 132x64");
    for (auto& block : controller::AdvertPictureUpload(slot - 1, text))
      plan.push_back(std::move(block));
    for (int k = 0; k < PlayingProcesses(object.animation); ++k) {
      const auto& p = object.animation.processes[static_cast<std::size_t>(k)];
      controller::TAdvertProcess process;
      // Process numbers run on across objects, so they are not reset for each picture.
      process.number = number++;
      process.clip = clip;
      process.showTime = p.showTime;
      process.hideTime = p.hideTime;
      process.pauseTime = p.pauseTime;
      process.repeats = p.repeats;
      // Positions go out in dots, using the same truncating division as the editor's display.
      process.startX = AdvertDots(p.startPosX);
      process.startY = AdvertDots(p.startPosY);
      process.endX = AdvertDots(p.endPosX);
      process.endY = AdvertDots(p.endPosY);
      process.stepCount = p.stepCount;
      process.object = slot - 1;
      process.attrib = p.attrib;
      plan.push_back(controller::AdvertProcess(process));
    }
  }
  return plan;
}

}  // namespace kestra::frames
