// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli's "play": an operation file or a sequence list against the printer.
#include "controller/cli_play.h"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "controller/kx400.h"
#include "protocol/text.h"
#include "sequences/operation_file.h"
#include "sequences/player.h"

namespace kestra::cli {

namespace {

// No link-failure code is defined here; exceptions from the player leave Run uncaught.
constexpr int kExitBadInput = 2;
constexpr int kExitPrinterError = 3;

constexpr const char* kGeneratorNotAvailable =
    "Kroki generatora paragonów nie są jeszcze dostępne.";

// The extension is compared case-insensitively, so "A.LPR" is a list. Any other path, including
// one without an extension, is read as an operation file.
bool IsListFile(const std::string& path) {
  return protocol::SameTextNoCase(std::filesystem::path(path).extension().string(), ".lpr");
}

long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

}  // namespace

TPlayCommand::TPlayCommand(CLI::App& app) {
  play_ = app.add_subcommand(
      "play",
      "Play an operation file (.opr) as the operations dialog does, or a sequence list (.lpr)");
  play_->add_option("file", file_, "FILE.opr or LIST.lpr")->required();
  // --repeat and --no-delays affect only operation files. A list plays each step once, without
  // delays, and always checks status, so --check does not apply to it.
  play_->add_option("--repeat", repeat_, "Play the operation file this many times")
      ->check(CLI::Range(1, 1000000));
  play_->add_flag("--no-delays", noDelays_, "Ignore the recorded intervals");
  play_->add_flag("--check", check_,
                  "Read the printer's status after every operation; stop at the first error");
  play_->add_flag("--yes", yes_, "Sequence list: do not wait for Enter after a message");
}

bool TPlayCommand::WantsPrinter() const {
  return play_->parsed();
}

std::optional<int> TPlayCommand::RunWithoutPrinter() {
  if (!play_->parsed()) {
    return std::nullopt;
  }
  // Run depends on isList_, operations_ and steps_ being set here, so this must run before Run.
  isList_ = IsListFile(file_);
  // Everything is read before the printer hears a byte: a fiscal printer
  // must not get half a list.
  if (!isList_) {
    sequences::TOperationsRead read = sequences::ReadOperationFile(file_);
    if (!read.complete) {
      std::cerr << sequences::kReadOperationsFailed << " (" << file_ << ")\n";
      return kExitBadInput;
    }
    operations_ = std::move(read.operations);
    return std::nullopt;
  }
  try {
    // Operation-file steps are resolved relative to the list and fully read. Message steps are
    // kept with no operations. A generator step or an unknown kind rejects the whole list with
    // exit 2 before the printer is touched.
    for (sequences::TStrObject& step : sequences::ReadSequenceList(file_)) {
      TListStep entry{step, {}};
      if (step.Kind == sequences::skOperationFile) {
        const auto path = sequences::ResolveFromList(file_, step.Data);
        sequences::TOperationsRead read = sequences::ReadOperationFile(path);
        if (!read.complete) {
          std::cerr << sequences::kReadOperationsFailed << " (" << path.string() << ")\n";
          return kExitBadInput;
        }
        entry.operations = std::move(read.operations);
      } else if (step.Kind == sequences::skGeneratorFile) {
        std::cerr << kGeneratorNotAvailable << " (" << step.Data << ")\n";
        return kExitBadInput;
      } else if (step.Kind != sequences::skMessage) {
        std::cerr << fmt::format("Nieznany rodzaj kroku listy: {}.\n", step.Kind);
        return kExitBadInput;
      }
      // A step is stored only after its checks pass.
      steps_.push_back(std::move(entry));
    }
  } catch (const sequences::ESequenceFileError& e) {
    std::cerr << e.what() << " (" << file_ << ")\n";
    return kExitBadInput;
  }
  return std::nullopt;
}

int TPlayCommand::Run(controller::TKX400& kx) {
  return isList_ ? PlayList(kx) : PlayOperations(kx);
}

int TPlayCommand::PlayOperations(controller::TKX400& kx) {
  sequences::TSequencePlayer player(kx);
  // The timeout object lives until the method returns, so it spans the whole playback.
  sequences::TSequencePlayer::TReadTimeout timeout(kx);
  std::optional<std::string> failure;
  std::size_t failedAt = 0;
  std::size_t played = 0;
  sequences::TPlayHooks hooks;
  // Counts each operation the player reports. With --check it reads the printer's error after each
  // one and returns Stop at the first error, keeping the index for the message.
  hooks.afterOperation = [&](const sequences::TSequence&, std::size_t index) {
    ++played;
    if (!check_) {
      return sequences::TAfterOperation::Next;
    }
    failure = player.PrinterError();
    failedAt = index;
    return failure ? sequences::TAfterOperation::Stop : sequences::TAfterOperation::Next;
  };
  const auto start = std::chrono::steady_clock::now();
  player.Play(operations_, {repeat_, !noDelays_}, hooks);
  if (failure) {
    const sequences::TSequence& op = operations_[failedAt];
    // The operation is numbered from 1 in the message, looked up by the index the hook received.
    std::cerr << fmt::format("Operacja {} ({}): {}\n", failedAt + 1, op.SequenceName, *failure);
    return kExitPrinterError;
  }
  if (!check_) {
    // Only without --check does the play end with FinishWithEnq. With --check, PrinterError has
    // already queried after the last operation.
    player.FinishWithEnq();
  }
  std::cout << fmt::format("Odtworzono {} operacji w {} ms.\n", played, MillisecondsSince(start));
  return 0;
}

bool TPlayCommand::Confirm(const std::string& question) {
  // --yes answers no without asking, so a repeatable step plays once. End of input also means no.
  // Only "t", "T" or "tak", after trimming blanks, mean yes.
  if (yes_) {
    return false;
  }
  std::cout << question << " [t/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) {
    return false;
  }
  const std::string_view a = protocol::TrimBlanks(answer);
  return a == "t" || a == "T" || a == "tak";
}

int TPlayCommand::PlayList(controller::TKX400& kx) {
  sequences::TSequencePlayer player(kx);
  sequences::TSequencePlayer::TReadTimeout timeout(kx);
  // Clears the printer's input before the first step.
  kx.ClearInput();
  for (std::size_t s = 0; s < steps_.size(); ++s) {
    const TListStep& entry = steps_[s];
    if (entry.step.Kind == sequences::skMessage) {
      std::cout << "Wiadomość: " << entry.step.Data << '\n';
      // Without --yes, each message waits for Enter. End of input aborts the list with exit 2
      // before any later step runs.
      if (!yes_) {
        std::cout << "Potwierdź wykonanie klawiszem Enter." << std::endl;
        std::string line;
        if (!std::getline(std::cin, line)) {
          std::cerr << "Brak potwierdzenia: odtwarzanie przerwane.\n";
          return kExitBadInput;
        }
      }
      continue;
    }
    // Each step plays at least once. It is offered again only when its Repeat is set and Confirm
    // returns yes.
    do {
      std::optional<std::string> failure;
      std::size_t failedAt = 0;
      sequences::TPlayHooks hooks;
      hooks.afterOperation = [&](const sequences::TSequence&, std::size_t index) {
        failure = player.PrinterError();
        failedAt = index;
        return failure ? sequences::TAfterOperation::Stop : sequences::TAfterOperation::Next;
      };
      // The sequence window checks each operation instead of keeping time.
      player.Play(entry.operations, {1, false}, hooks);
      if (failure) {
        std::cerr << fmt::format("Krok {} ({}), operacja {}: {}\n", s + 1, entry.step.Data,
                                 failedAt + 1, *failure);
        return kExitPrinterError;
      }
      std::cout << fmt::format("Krok {}: odtworzono {}.\n", s + 1, entry.step.Data);
    } while (entry.step.Repeat && Confirm("Czy powtórzyć komunikację ?"));
  }
  return 0;
}

}  // namespace kestra::cli
