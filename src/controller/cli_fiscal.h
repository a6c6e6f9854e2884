// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli's "fiscal-memory": the fiscal memory readout page from a terminal, its lines
// printed as the page lists them, one record after another as they arrive.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "frames/fiscal_records.h"

namespace kestra::controller {
class TKX400;
}

namespace kestra::cli {

class TFiscalMemoryCommand {
 public:
  // Adds the subcommand "fiscal-memory" to `app`.
  explicit TFiscalMemoryCommand(CLI::App& app);

  // After parsing: the exit code when no printer is wanted (a dry run, an option the page
  // refuses); nothing when the readout goes to the printer.
  std::optional<int> RunWithoutPrinter();
  bool WantsPrinter() const;
  // The readout on the connected printer: 0 when it came to its end record; 3 when the printer
  // refused, 1 for a link failure or an answer that is not a record (the lines read before it
  // are printed, the reason goes to stderr).
  int Run(controller::TKX400& kx);

 private:
  frames::fiscal::TReadoutChoice Choice() const;

  CLI::App* command_;
  std::string version_ = "0";
  std::string fromNumber_;
  std::string from_;
  bool hex_ = false;
  bool dryRun_ = false;
};

}  // namespace kestra::cli
