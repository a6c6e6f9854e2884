// Copyright (c) 2026 Kestra workbench developers.
// Recorded operations against the printer through the controller.
#pragma once

#include <optional>
#include <string>

#include "sequences/playback.h"

namespace kestra::controller {
class TKX400;
}

namespace kestra::sequences {

class TSequencePlayer {
 public:
  explicit TSequencePlayer(controller::TKX400& kx) : kx_(kx) {}

  // Plays as the operations dialog does: each complete packet through
  // SendRaw, answers not read. `hooks.send` is filled in here.
  TPlayEnd Play(const TSequences& operations, const TPlayOptions& options, TPlayHooks hooks);
  // The end of a playback: ENQ, one byte read (its value is not used).
  void FinishWithEnq();
  // Asks the status byte after an operation; nothing when the printer took
  // it, else the printer's error text. An answer the operation itself asked
  // for is skipped first, so it is not taken for the status.
  std::optional<std::string> PrinterError();
  // While it lives, a TCP link reads with a 5 s time-out; the old one comes back.
  class TReadTimeout {
   public:
    explicit TReadTimeout(controller::TKX400& kx);
    ~TReadTimeout();
    TReadTimeout(const TReadTimeout&) = delete;
    TReadTimeout& operator=(const TReadTimeout&) = delete;

   private:
    controller::TKX400& kx_;
    int saved_;
  };

 private:
  controller::TKX400& kx_;
};

}  // namespace kestra::sequences
