// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli's "fiscal-memory".
#include "controller/cli_fiscal.h"

#include <iostream>

#include "controller/kx400.h"
#include "frames/page_runner.h"
#include "protocol/notation.h"
#include "protocol/text.h"

namespace kestra::cli {

namespace {

// Raised for an unusable --version; it derives from EKestraError, so both RunWithoutPrinter and
// Run catch it and return exit 2.
KESTRA_DECLARE_ERROR(EFiscalOption, protocol::EKestraError);

constexpr int kExitLinkFailure = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitPrinterError = 3;

// "Wersja" by its text or its position from 0.
int VersionItem(const std::string& typed) {
  // An item matches by its text, case ignored, or by a single digit equal to its position:
  // "podstawowa" and "0" both give 0.
  const auto& items = frames::fiscal::kVersionItems;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (protocol::SameTextNoCase(items[i], typed) ||
        (typed.size() == 1 && typed[0] == static_cast<char>('0' + i))) {
      return static_cast<int>(i);
    }
  }
  // No match: the message lists every item with its number, one per line, as the option accepts
  // them.
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    list += "\n  " + std::to_string(i) + " " + items[i];
  }
  throw EFiscalOption("Opcja --version przyjmuje pozycję listy albo jej numer:" + list);
}

}  // namespace

TFiscalMemoryCommand::TFiscalMemoryCommand(CLI::App& app) {
  command_ = app.add_subcommand(
      "fiscal-memory", "Read the fiscal memory record by record (page 62) and print its lines");
  command_->add_option("--version", version_,
                       "\"Wersja\": the item's text or number (0 \"Podstawowa\", default)");
  auto* number = command_->add_option("--from-number", fromNumber_,
                                      "Start at this record number (default 0: every record)");
  auto* from = command_->add_option("--from", from_,
                                    "Start at the first record written at or after "
                                    "\"YYYY-MM-DD HH:MM:SS\"");
  // --from-number and --from exclude each other, so Choice sees at most one range.
  number->excludes(from);
  command_->add_flag("--hex", hex_, "\"Format heksadecymalny\": the raw records");
  command_->add_flag("--dry-run", dryRun_,
                     "Print the start and reading commands without a printer");
  // With fallthrough, options this subcommand does not know are passed on to the parent
  // application.
  command_->fallthrough();
}

frames::fiscal::TReadoutChoice TFiscalMemoryCommand::Choice() const {
  // Version is handed on as the item's position in text, HexadecimalFormat as "1" or "0".
  frames::TValues values = {{"Version", std::to_string(VersionItem(version_))},
                            {"HexadecimalFormat", hex_ ? "1" : "0"}};
  // A --from date selects range type 0; otherwise range type 1 from the record number, an empty
  // --from-number becoming "0", which reads every record.
  if (!from_.empty()) {
    values["RangeType"] = "0";
    values["FromDateAndTime"] = from_;
  } else {
    values["RangeType"] = "1";
    values["FromNumber"] = fromNumber_.empty() ? "0" : fromNumber_;
  }
  return frames::fiscal::ChoiceFromValues(values);
}

bool TFiscalMemoryCommand::WantsPrinter() const {
  // True only after parsing and without --dry-run.
  return command_->parsed() && !dryRun_;
}

std::optional<int> TFiscalMemoryCommand::RunWithoutPrinter() {
  if (!command_->parsed()) {
    return std::nullopt;
  }
  try {
    // The choice is built even without --dry-run, so a bad --version ends with exit 2 before any
    // printer is opened; nothing is returned then to send the run to the printer.
    const auto choice = Choice();
    if (dryRun_) {
      for (const auto& c :
           {frames::fiscal::StartCommand(choice), frames::fiscal::ReadingCommand(choice)}) {
        std::cout << "-> " << protocol::ToNotation(c.body, protocol::NotationTable::Short) << '\n';
      }
      return 0;
    }
  } catch (const protocol::EKestraError& e) {
    std::cerr << e.what() << '\n';
    return kExitBadInput;
  }
  return std::nullopt;
}

int TFiscalMemoryCommand::Run(controller::TKX400& kx) {
  frames::fiscal::TReadoutChoice choice;
  try {
    // Built again here, as RunWithoutPrinter keeps no choice.
    choice = Choice();
  } catch (const protocol::EKestraError& e) {
    std::cerr << e.what() << '\n';
    return kExitBadInput;
  }
  frames::TPageRunner runner(kx);
  try {
    // Each batch of lines is printed and flushed at once, so records appear while the readout
    // continues.
    frames::fiscal::RunReadout(runner, kx, choice, [](const std::vector<std::string>& lines, int) {
      for (const auto& line : lines) {
        std::cout << line << '\n';
      }
      std::cout.flush();
    });
  } catch (const controller::EKX400CommError& e) {
    // A printer that refused the readout leaves it unanswered; it says why when asked.
    try {
      // Asking the status turns a refusal into EPrinterRefused (exit 3); any other error from that
      // query is ignored and the first link error is reported with exit 1.
      runner.CheckPrinterStatus();
    } catch (const frames::EPrinterRefused& refused) {
      std::string text = refused.what();
      // ":\r\n\r\n" is five characters; "Błąd:\r\n\r\nPowód" becomes "Błąd: Powód", one line.
      const auto gap = text.find(":\r\n\r\n");
      if (gap != std::string::npos) {
        text.replace(gap, 5, ": ");
      }
      std::cerr << text << '\n';
      return kExitPrinterError;
    } catch (const protocol::EKestraError&) {
    }
    std::cerr << e.what() << '\n';
    return kExitLinkFailure;
  } catch (const protocol::EKestraError& e) {
    // Any other Kestra error, including an answer that is not a record, is exit 1.
    std::cerr << e.what() << '\n';
    return kExitLinkFailure;
  }
  return 0;
}

}  // namespace kestra::cli
