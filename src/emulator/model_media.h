// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's commands of the customer display pages: animations, adverts, play lists
// and the graphic display: their handlers, the rows they add to the command table and what they
// keep while the printer runs (model_media.cpp).
#pragma once

#include <span>

#include "emulator/model_core.h"

namespace kestra::emulator {

class TMediaCommands : protected virtual TModelCore {
 public:
  static constexpr std::size_t kMaxAnimations = 16;
  static constexpr std::size_t kMaxAnimationBytes = 4 * 1024 * 1024;  // all of them together
  static constexpr std::size_t kMaxAdvertProcesses = 40 * 4 * 8;
  static constexpr int kMaxPlayListEntries = 100;
  // The state of these pages as a JSON text, and back (std::runtime_error on a bad one).
  static std::string MediaStateJson(const TMediaState& s);
  static void LoadMediaStateJson(const std::string& json, TMediaState& s);
  // What the graphic customer display shows, in one line (UTF-8).
  std::string CustomerDisplayText() const;
  // Every customer display state since the last call, oldest first (the latest
  // kMaxDisplayChanges).
  std::vector<std::string> TakeCustomerDisplayChanges() {
    return std::exchange(customerDisplayChanges_, {});
  }

 protected:
  TResult Animation(const TCommand& c);
  TResult AnimationUpload(const TCommand& c);
  TResult AdvertPicture(const TCommand& c);
  TResult AdvertProcess(const TCommand& c);
  TResult AdvertClear(const TCommand& c);
  TResult PlayListEntry(const TCommand& c);
  TResult PlayListSettings(const TCommand& c);
  // "4$d", "98$d", "99$d" and "200;<mask>$d" on the customer display.
  void CustomerDisplayCommand(int kind, const TCommand& c) override;
  void NoteCustomerDisplay();
  // An upload under way: its name, declared size and the bytes so far.
  struct TPendingUpload {
    std::string name;
    std::size_t size = 0;
    std::string data;
  };
  std::optional<TPendingUpload> upload_;
  // A picture text under way, by object number.
  std::map<int, std::string> pictureDraft_;
  enum class TCustomerMode { Cash, Text, Picture };
  TCustomerMode customerMode_ = TCustomerMode::Cash;
  std::array<std::string, 4> customerLines_{};  // UTF-8
  unsigned customerInverse_ = 0;
  std::string customerShown_;
  std::vector<std::string> customerDisplayChanges_;

 protected:
  // The rows this family adds to the command table.
  static const TCommandEntry kRows[];
  static const std::span<const TCommandEntry> kCommands;
};

}  // namespace kestra::emulator
