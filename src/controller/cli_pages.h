// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli's "pages" and "page N": every declared operation page from a
// terminal, through the declaration and the page runner the window uses.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kestra::controller {
class TKX400;
}

namespace kestra::cli {

class TPagesCommand {
 public:
  // Adds the subcommands "pages" and "page" to `app`.
  explicit TPagesCommand(CLI::App& app);

  // After parsing: the exit code when the work needs no printer ("pages", a
  // dry run, inputs the page refuses); nothing when a printer is wanted.
  std::optional<int> RunWithoutPrinter();
  // Whether "page" runs against the printer.
  bool WantsPrinter() const;
  // The page's work on the connected printer; the exit code.
  int Run(controller::TKX400& kx);

 private:
  CLI::App* pages_;
  CLI::App* page_;
  int number_ = 0;
  std::vector<std::string> sets_;
  bool send_ = false;
  bool read_ = false;
  bool sendAndRead_ = false;
  bool dryRun_ = false;
};

}  // namespace kestra::cli
