// Copyright (c) 2026 Kestra workbench developers.
// The display advert editor's plain parts: editor units and display dots, the numbers typed
// into a process, where a process puts its object at a moment of the preview, and the plan of
// commands that sends the adverts' pictures and processes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "controller/command_builders_media.h"
#include "documents/animation_project.h"

namespace kestra::frames {

// The editor shows the display four times its size: four editor units a dot.
inline constexpr int kAdvertScale = 4;
inline constexpr int kAdvertObjects = documents::kAnimationSlots;
// The preview plays the processes in ticks of this many milliseconds (the unit of the start,
// stop and pause times).
inline constexpr int kAdvertTickMs = 100;

// Editor units to display dots (integer division).
inline int AdvertDots(int units) {
  return units / kAdvertScale;
}
// A dragged start image lands on a whole dot.
int SnapToDot(int units);
// "(" x "," y ")" in display dots.
std::string AdvertPositionText(int unitsX, int unitsY);
// A typed process field: its number, 0 when it is not one.
int AdvertFieldNumber(const std::string& text);

// One object of the editor: a picture (sent) or a text (shown only), and its processes.
struct TAdvertObject {
  std::optional<controller::TMonoPicture> picture;
  std::string text;  // UTF-8, for a text object
  documents::TAnimationObject animation;
};

// The processes that play and are sent: 1 … 4 in order, up to the first whose start time is
// not positive.
int PlayingProcesses(const documents::TAnimationObject& object);

// Where a process puts its object at `tick` of the preview. A process shows from its start
// time to its stop time (a stop time not after the start: to the end of the play); inside
// that span it moves from the start to the end position in `stepCount` ticks, waits `pause`
// ticks and starts over, `repeats` times (0: without end), then stays at the end.
struct TAdvertPlace {
  bool visible = false;
  int x = 0;  // editor units
  int y = 0;
  int zOrder = 0;
};
TAdvertPlace AdvertPlaceAt(const documents::TAnimationObject& object, int tick);

// "Wyślij": for each picture object (slot n from 1), its picture uploaded with object number
// n − 1, then its playing processes as "@AP" with the clip number, numbered from 0 across the
// whole send. Text objects are not sent. Raises EMediaError for a picture the display cannot
// take.
std::vector<controller::TCommand> AdvertSendPlan(const std::vector<TAdvertObject>& objects,
                                                 int clip);

}  // namespace kestra::frames
