// Copyright (c) 2026 Kestra workbench developers.
// The emulated HALVERN printer: its state and the answers it gives, no I/O.
#pragma once

#include <span>
#include <string>

#include "emulator/model_core.h"
#include "emulator/model_device.h"
#include "emulator/model_ecopy.h"
#include "emulator/model_fiscal.h"
#include "emulator/model_graphics.h"
#include "emulator/model_headers.h"
#include "emulator/model_media.h"
#include "emulator/model_reports.h"
#include "emulator/model_setup.h"
#include "emulator/model_special.h"

namespace kestra::emulator {

// The emulated printer. Feed it the bytes that arrive on the line, in pieces
// of any size; it returns the answers to send back, in order. Not thread-safe:
// the transport owns it and serialises calls. Each family of commands is a class of its own
// (model_<family>.h) on the shared core (model_core.h); this class joins them and holds the
// command table.
class TPrinterModel final : public virtual TModelCore,
                            public TSetupCommands,
                            public THeadersCommands,
                            public TReportsCommands,
                            public TSpecialCommands,
                            public TGraphicsCommands,
                            public TMediaCommands,
                            public TFiscalMemoryCommands,
                            public TEcopyCommands,
                            public TDeviceCommands {
 public:
  // `now` gives the computer's clock (seconds since the epoch); tests pass a
  // fixed one.
  explicit TPrinterModel(std::function<std::time_t()> now = nullptr) : TModelCore(std::move(now)) {}

  // State file: JSON text of TPrinterState. Load raises std::runtime_error
  // with a Polish message on a malformed text and leaves the state untouched.
  std::string SaveStateJson() const;
  void LoadStateJson(const std::string& json);

 private:
  // The rows of the core's commands, and of the mnemonics two families share.
  static const TCommandEntry kRows[];
  // Every table: the core's and each family's.
  static const std::span<const TCommandEntry> kTables[];
  const TCommandEntry* FindCommand(std::string_view body, std::size_t pos) const override;
  TResult Execute(const TCommand& c) override;
};

}  // namespace kestra::emulator
