// Copyright (c) 2026 Kestra workbench developers.
// The display animation project: a folder of "Process<n>.xml" and "Picture<n>.BMP" files.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace kestra::documents {

inline constexpr int kAnimationSlots = 40;     // animation objects 1 … 40
inline constexpr int kProcessesPerObject = 4;  // processes 1 … 4 of an object
inline constexpr const char* kAnimationRoot = "Data";

// One movement process of an animation object (positions in editor units,
// four per display pixel).
struct TAnimationProcess {
  int showTime = 0;
  int hideTime = 0;
  int repeats = 0;
  int pauseTime = 0;
  int zOrder = 0;
  int startPosX = 0;
  int startPosY = 0;
  int endPosX = 0;
  int endPosY = 0;
  int stepCount = 0;
  int attrib = 0;
  bool operator==(const TAnimationProcess&) const = default;
};

// One animation object: its processes and its picture (a Windows bitmap file,
// kept as bytes; it is not decoded here).
struct TAnimationObject {
  int processCount = 1;
  std::array<TAnimationProcess, kProcessesPerObject> processes{};
  // Reading: the picture file in the project folder. Writing: copied from here
  // when `pictureBytes` is empty.
  std::filesystem::path picturePath;
  std::string pictureBytes;
  // Reading: whether the process file was there and could be parsed (when not,
  // every value is 0).
  bool processFileRead = false;
};

// "Process" + n + ".xml" and "Picture" + n + ".BMP" of slot n (1 … 40).
std::filesystem::path AnimationProcessFile(const std::filesystem::path& folder, int slot);
std::filesystem::path AnimationPictureFile(const std::filesystem::path& folder, int slot);

// Object n's values as the process file holds them, and back. A missing
// attribute reads as 0.
class TXML;
void StoreAnimationObject(TXML& xml, const TAnimationObject& object);
TAnimationObject LoadAnimationObject(const TXML& xml);

// Reads slots 1, 2, … until the first slot without a picture file. The
// pictures' bytes are not read (see picturePath). Never throws.
std::vector<TAnimationObject> ReadAnimationProject(const std::filesystem::path& folder);

// Writes the objects to slots 1 … objects.size() (so that reading finds all of
// them) and removes the process and picture files of the higher slots left by
// an earlier save, which reading would otherwise take as objects of this
// project. Returns false when any file could not be written (or more than 40
// objects were given); never throws.
bool WriteAnimationProject(const std::filesystem::path& folder,
                           const std::vector<TAnimationObject>& objects);

}  // namespace kestra::documents
