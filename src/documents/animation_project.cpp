// Copyright (c) 2026 Kestra workbench developers.
// Reading and writing the display animation project folder.
#include "documents/animation_project.h"

#include <optional>

#include "documents/ini_document.h"
#include "documents/xml_document.h"

namespace kestra::documents {
namespace {

// Attribute stems and the process field each one holds.
struct Field {
  const char* stem;
  int TAnimationProcess::*member;
};
constexpr Field kFields[] = {
    {"ShowTime", &TAnimationProcess::showTime},   {"HideTime", &TAnimationProcess::hideTime},
    {"Repeats", &TAnimationProcess::repeats},     {"PauseTime", &TAnimationProcess::pauseTime},
    {"ZOrder", &TAnimationProcess::zOrder},       {"StartPosX", &TAnimationProcess::startPosX},
    {"StartPosY", &TAnimationProcess::startPosY}, {"EndPosX", &TAnimationProcess::endPosX},
    {"EndPosY", &TAnimationProcess::endPosY},     {"StepCount", &TAnimationProcess::stepCount},
    {"Attrib", &TAnimationProcess::attrib},
};

// Far more than a 132 × 64 bitmap needs; a larger file is not a picture of ours.
constexpr std::size_t kMaxPictureBytes = 16u * 1024u * 1024u;

// Whether a regular file of that name exists in the folder.
bool IsFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::filesystem::path AnimationProcessFile(const std::filesystem::path& folder, int slot) {
  return folder / ("Process" + std::to_string(slot) + ".xml");
}

std::filesystem::path AnimationPictureFile(const std::filesystem::path& folder, int slot) {
  return folder / ("Picture" + std::to_string(slot) + ".BMP");
}

void StoreAnimationObject(TXML& xml, const TAnimationObject& object) {
  xml.SetAttribute("ProcessCount", object.processCount);
  for (const Field& field : kFields) {
    for (int k = 0; k < kProcessesPerObject; ++k) {
      xml.SetAttribute(std::string(field.stem) + std::to_string(k + 1),
                       object.processes[static_cast<std::size_t>(k)].*field.member);
    }
  }
}

TAnimationObject LoadAnimationObject(const TXML& xml) {
  TAnimationObject object;
  object.processCount = xml.GetAttribute("ProcessCount", 0);
  for (const Field& field : kFields) {
    for (int k = 0; k < kProcessesPerObject; ++k) {
      object.processes[static_cast<std::size_t>(k)].*field.member =
          xml.GetAttribute(std::string(field.stem) + std::to_string(k + 1), 0);
    }
  }
  return object;
}

std::vector<TAnimationObject> ReadAnimationProject(const std::filesystem::path& folder) {
  std::vector<TAnimationObject> objects;
  try {
    for (int slot = 1; slot <= kAnimationSlots; ++slot) {
      const auto picture = AnimationPictureFile(folder, slot);
      if (!IsFile(picture))
        break;
      TXML xml(kAnimationRoot);
      const bool read = xml.LoadFromFile(AnimationProcessFile(folder, slot));
      TAnimationObject object = LoadAnimationObject(xml);
      object.processFileRead = read;
      object.picturePath = picture;
      objects.push_back(std::move(object));
    }
  } catch (...) {
    // Only allocation can fail here; what was read so far is the project.
  }
  return objects;
}

bool WriteAnimationProject(const std::filesystem::path& folder,
                           const std::vector<TAnimationObject>& objects) {
  if (objects.size() > static_cast<std::size_t>(kAnimationSlots))
    return false;
  try {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
      return false;
    bool ok = true;
    // Every picture is taken before any is written: a picture may come from a
    // slot file of this same folder that the save is about to replace.
    std::vector<std::optional<std::string>> pictures;
    for (const TAnimationObject& object : objects) {
      if (!object.pictureBytes.empty()) {
        pictures.emplace_back(object.pictureBytes);
      } else {
        bool truncated = false;
        auto bytes = ReadDocumentBytes(object.picturePath, kMaxPictureBytes, &truncated);
        if (truncated)
          bytes.reset();
        pictures.push_back(std::move(bytes));
      }
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const int slot = static_cast<int>(i) + 1;
      TXML xml(kAnimationRoot);
      StoreAnimationObject(xml, objects[i]);
      ok = xml.SaveToFile(AnimationProcessFile(folder, slot)) && ok;
      if (!pictures[i]) {
        ok = false;
        continue;
      }
      try {
        SaveBytesAtomically(AnimationPictureFile(folder, slot), *pictures[i]);
      } catch (const EDocumentFileError&) {
        ok = false;
      }
    }
    for (int slot = static_cast<int>(objects.size()) + 1; slot <= kAnimationSlots; ++slot) {
      std::filesystem::remove(AnimationPictureFile(folder, slot), ec);
      std::filesystem::remove(AnimationProcessFile(folder, slot), ec);
    }
    return ok;
  } catch (...) {
    return false;
  }
}

}  // namespace kestra::documents
