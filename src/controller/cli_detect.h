// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli's "detect": device detection from a terminal, with the progress
// on standard error and the questions answered on standard input (or --yes).
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kestra::cli {

class TDetectCommand {
 public:
  // Adds the subcommand "detect" to `app`.
  explicit TDetectCommand(CLI::App& app);

  // After parsing: the exit code when "detect" was given (0 found, 1 nothing
  // found or stopped, 2 bad input), else nothing.
  std::optional<int> Run();

 private:
  CLI::App* detect_;
  std::vector<std::string> ports_;
  std::vector<std::string> speeds_;
  bool yes_ = false;
};

}  // namespace kestra::cli
