// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli's "generate FILE.pgr": the receipt generator without a window, with progress on the
// terminal and a summary at the end.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "documents/receipt_generator_core.h"

namespace kestra::controller {
class TKX400;
}

namespace kestra::cli {

class TGenerateCommand {
 public:
  // Adds the subcommand "generate" to `app`.
  explicit TGenerateCommand(CLI::App& app);

  // After parsing: the exit code when the file or the options cannot be run
  // (nothing is sent then); nothing when the run goes to the printer.
  std::optional<int> RunWithoutPrinter();
  bool WantsPrinter() const;
  // The run: 0, 3 for a calculation error or a receipt the printer refused, 1
  // for a link failure.
  int Run(controller::TKX400& kx);

 private:
  CLI::App* generate_;
  std::string file_;
  std::optional<int> receipts_;
  std::optional<std::uint64_t> seed_;
  bool pharmacy_ = false;
  bool check_ = false;
  bool quiet_ = false;
  std::optional<documents::TGeneratorConfig> config_;
  std::uint64_t usedSeed_ = 0;
};

}  // namespace kestra::cli
