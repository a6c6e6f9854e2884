// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli's "params": the printer's configuration parameters read, programmed,
// saved to and loaded from "cfg" files, through the parameter page's own code.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kestra::controller {
class TKX400;
}

namespace kestra::cli {

class TParamsCommand {
 public:
  // Adds "params" with its subcommands "get", "set", "save" and "load" to `app`.
  explicit TParamsCommand(CLI::App& app);

  // After parsing: the exit code when the input is refused before a printer is
  // needed; nothing otherwise.
  std::optional<int> RunWithoutPrinter();
  bool WantsPrinter() const;
  // The work on the connected printer; the exit code (2 bad input, 3 the
  // printer refused, 1 the link failed).
  int Run(controller::TKX400& kx);

 private:
  int Get(controller::TKX400& kx);
  int Set(controller::TKX400& kx);
  int Save(controller::TKX400& kx);
  int Load(controller::TKX400& kx);

  CLI::App* params_;
  CLI::App* get_;
  CLI::App* set_;
  CLI::App* save_;
  CLI::App* load_;
  std::vector<std::string> range_;
  std::vector<std::string> assignments_;
  std::string file_;
  bool trace_ = false;
};

}  // namespace kestra::cli
