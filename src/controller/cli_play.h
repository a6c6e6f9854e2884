// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli's "play": an operation file or a sequence list against the printer.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "sequences/sequence.h"
#include "sequences/sequence_list.h"

namespace kestra::controller {
class TKX400;
}

namespace kestra::cli {

class TPlayCommand {
 public:
  // Adds the subcommand "play" to `app`.
  explicit TPlayCommand(CLI::App& app);

  // After parsing: reads the file (and every operation file of a list) before
  // any printer is touched; the exit code when it cannot be played.
  std::optional<int> RunWithoutPrinter();
  bool WantsPrinter() const;
  // Plays on the connected printer; the exit code.
  int Run(controller::TKX400& kx);

 private:
  struct TListStep {
    sequences::TStrObject step;
    sequences::TSequences operations;  // of an operation-file step
  };
  int PlayOperations(controller::TKX400& kx);
  int PlayList(controller::TKX400& kx);
  bool Confirm(const std::string& question);

  CLI::App* play_;
  std::string file_;
  int repeat_ = 1;
  bool noDelays_ = false;
  bool check_ = false;
  bool yes_ = false;
  bool isList_ = false;
  sequences::TSequences operations_;
  std::vector<TListStep> steps_;
};

}  // namespace kestra::cli
