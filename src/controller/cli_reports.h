// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli's "report daily|shift|periodic" and "cash in|out AMOUNT": the report and cash pages
// from a terminal, with the pages' options, through their declarations and the page runner.
#pragma once

#include <CLI/CLI.hpp>

#include <map>
#include <optional>
#include <string>

namespace kestra::controller {
class TKX400;
}
namespace kestra::frames {
struct TPageSpec;
}

namespace kestra::cli {

class TReportsCommand {
 public:
  // Adds the subcommands "report" and "cash" to `app`.
  explicit TReportsCommand(CLI::App& app);

  // After parsing: the exit code when no printer is wanted (a dry run, an input the page
  // refuses); nothing when the command goes to the printer.
  std::optional<int> RunWithoutPrinter();
  bool WantsPrinter() const;
  // The command on the connected printer: 0, 3 when the printer refuses (its error text on
  // stderr), 1 for a link failure.
  int Run(controller::TKX400& kx);

 private:
  // The page the options stand for, its values and what to say when the printer took it.
  struct TJob {
    const frames::TPageSpec* spec = nullptr;
    std::map<std::string, std::string> values;
    std::string done;
  };
  TJob MakeJob() const;

  CLI::App* report_;
  CLI::App* daily_;
  CLI::App* shift_;
  CLI::App* periodic_;
  CLI::App* cash_;
  CLI::App* cashIn_;
  CLI::App* cashOut_;
  bool dryRun_ = false;
  // report daily
  std::string date_;
  // report shift
  bool nonZeroing_ = false;
  std::string shift_id_ = "01";
  std::string cashier_ = "003";
  // report periodic
  std::string version_ = "PosNet";
  std::string kind_ = "0";
  std::string from_;
  std::string to_;
  std::string fromNumber_;
  std::string toNumber_;
  // cash in|out
  std::string amount_;
  std::string form_ = "0";
  bool signature_ = false;
  std::string receiptNumber_;
  std::string person_;
  std::string currency_ = "EUR";
  bool macedonian_ = false;
  std::string amount2_ = "0";
  std::string currency2_ = "EUR";
};

}  // namespace kestra::cli
