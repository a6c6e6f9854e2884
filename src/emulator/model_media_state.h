// Copyright (c) 2026 Kestra workbench developers.
// The printer state of the customer display pages: animations, adverts, play lists and the graphic
// display (model_media.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestra::emulator {

struct TMediaState {
  // Stored animations: the name as sent (printer code page) and the file's bytes.
  struct TAnimation {
    std::string name;
    std::string data;
  };
  std::vector<TAnimation> animations;
  std::string activeAnimation;  // empty: no animation is shown
  // Advert pictures by object number, as the "@AO" picture text came.
  std::map<int, std::string> advertPictures;
  // Advert processes in the order they came: type, then the thirteen numbers of "@AP".
  struct TAdvertProcess {
    int type = 0;
    std::array<std::int64_t, 13> values{};
  };
  std::vector<TAdvertProcess> advertProcesses;
  // Play list entries by index: active, then the sixteen numbers of "@ALI" after the index;
  // the settings of "@AL" the same way.
  struct TPlayListEntry {
    bool active = false;
    std::array<std::int64_t, 16> values{};
  };
  std::map<int, TPlayListEntry> playList;
  std::optional<TPlayListEntry> playListSettings;
};

}  // namespace kestra::emulator
