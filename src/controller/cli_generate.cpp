// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli's "generate".
#include "controller/cli_generate.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <random>
#include <thread>

#include "controller/kx400.h"
#include "controller/status_readout.h"
#include "documents/ini_document.h"

namespace kestra::cli {

namespace {

constexpr int kExitLinkFailure = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitPrinterError = 3;

// Grosz as złoty with two decimals and the sign in front: -1205 gives "-12.05", 7 gives "0.07".
std::string Grosz(std::int64_t grosz) {
  const std::int64_t a = grosz < 0 ? -grosz : grosz;
  return fmt::format("{}{}.{:02}", grosz < 0 ? "-" : "", a / 100, a % 100);
}

std::string ProgressLine(const documents::TGeneratorProgress& p) {
  // The elapsed count is divided by 1000 and shown with one decimal as seconds: 12345 gives
  // "12.3".
  return fmt::format("{}, linii: {}, czas: {:.1f} s, paragonów na minutę: {:.0f}", p.Caption(),
                     p.lines, static_cast<double>(p.elapsed.count()) / 1000.0,
                     p.ReceiptsPerMinute());
}

}  // namespace

TGenerateCommand::TGenerateCommand(CLI::App& app) {
  generate_ = app.add_subcommand(
      "generate", "Run the receipt generator of a generator file (.pgr) on the printer");
  generate_->add_option("file", file_, "The generator file (.pgr)")->required();
  // The count must lie in 0..99999; CLI11 refuses other values at parsing.
  generate_->add_option("--receipts", receipts_, "Number of receipts (instead of the file's)")
      ->check(CLI::Range(0, 99999));
  generate_->add_option("--seed", seed_,
                        "Seed of the random choices; the same seed gives the same receipts");
  generate_->add_flag("--pharmacy", pharmacy_, "Pharmacy receipts (\"Wersja apteczna\")");
  generate_->add_flag(
      "--check", check_,
      "Check the printer's totalizers after every receipt (\"Kontroluj obliczenia\")");
  generate_->add_flag("--quiet", quiet_, "No progress line");
  // With fallthrough, options this subcommand does not know are passed on to the parent
  // application.
  generate_->fallthrough();
}

bool TGenerateCommand::WantsPrinter() const {
  // config_ is set only by a successful RunWithoutPrinter, so that must be called first; before
  // it, or after it failed, no printer is wanted.
  return generate_->parsed() && config_.has_value();
}

std::optional<int> TGenerateCommand::RunWithoutPrinter() {
  if (!generate_->parsed()) {
    return std::nullopt;
  }
  // A missing file is exit 2; warnings of a file that was read are printed and do not stop the
  // run.
  auto read = documents::ReadGeneratorFile(file_);
  if (!read.fileFound) {
    std::cerr << "Nie można odczytać pliku " << file_ << ".\n";
    return kExitBadInput;
  }
  for (const std::string& w : read.warnings) {
    std::cerr << w << '\n';
  }
  documents::TGeneratorDocument document = read.document;
  // An unset set of name characters is made the empty string before the configuration is built.
  if (!document.settings.randomNameCharacters) {
    document.settings.randomNameCharacters = "";
  }
  // --receipts replaces the file's count, kept as text like the file's own value.
  if (receipts_) {
    document.settings.copies = std::to_string(*receipts_);
  }
  // --check can only switch the check on; a file that asks for it keeps it without the flag.
  if (check_) {
    document.settings.checkCalculations = true;
  }
  // The terminal types amounts with ".", as the files of the workbench on a Polish desktop use ",":
  // both are read.
  auto config = documents::MakeGeneratorConfig(document, pharmacy_, ',');
  // The result holds either the problem's text or the configuration.
  if (auto* problem = std::get_if<std::string>(&config)) {
    std::cerr << *problem << '\n';
    return kExitBadInput;
  }
  config_ = std::get<documents::TGeneratorConfig>(std::move(config));
  // The seed used is printed in the summary, so a random run can be repeated with --seed.
  usedSeed_ = seed_ ? *seed_ : std::random_device{}();
  return std::nullopt;
}

int TGenerateCommand::Run(controller::TKX400& kx) {
  // Progress is drawn only when standard error is a terminal and --quiet is absent; redirected
  // output gets no carriage-return lines.
  const bool terminal = !quiet_ && isatty(STDERR_FILENO) == 1;
  auto lastShown = std::chrono::steady_clock::now();
  documents::TGeneratorHooks hooks;
  hooks.progress = [&](const documents::TGeneratorProgress& p) {
    const auto now = std::chrono::steady_clock::now();
    // At most one redraw per 200 ms, but the call that reaches the total is always drawn, so the
    // last line shows the final count.
    if (terminal && (now - lastShown > std::chrono::milliseconds(200) || p.receipts == p.total)) {
      // "\r" rewrites the same line; the three spaces cover the end of a longer previous line.
      std::cerr << '\r' << ProgressLine(p) << "   " << std::flush;
      lastShown = now;
    }
  };
  hooks.show = [terminal](const std::string& text) {
    // On a terminal a line feed first ends the progress line so the message does not overwrite it.
    std::cerr << (terminal ? "\n" : "") << text << '\n';
  };
  // A terminal has nobody to ask: a refused receipt ends the run.
  hooks.askEnd = [](const std::string&) { return true; };
  // A pause blocks this thread for the whole time; the run is synchronous.
  hooks.pause = [](int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); };

  documents::TGeneratorRun run(kx, *config_, usedSeed_, hooks);
  run.SetVerifyClosing(true);
  const documents::TGeneratorOutcome outcome = run.Run();
  // Ends the last progress line before the summary.
  if (terminal) {
    std::cerr << '\n';
  }

  // The summary goes to standard output; progress and messages stay on standard error.
  std::cout << "Ziarno: " << usedSeed_ << '\n';
  std::cout << "Paragony: " << outcome.progress.receipts << " z " << outcome.progress.total << '\n';
  std::cout << "Linie: " << outcome.progress.lines << '\n';
  std::cout << fmt::format("Czas: {:.3f} s, paragonów na minutę: {:.0f}\n",
                           static_cast<double>(outcome.progress.elapsed.count()) / 1000.0,
                           outcome.progress.ReceiptsPerMinute());
  std::cout << "Raporty dobowe: " << outcome.dailyReports << '\n';
  for (const auto& [letter, grosz] : outcome.sums) {
    std::cout << "Suma " << letter << " = " << Grosz(grosz) << '\n';
  }
  int code = 0;
  // The totalizers are read only when the link held; only status lines beginning with "Totalizer "
  // are printed.
  if (!outcome.linkError) {
    try {
      for (const std::string& line : kx.ReadPrinterStatus().lines) {
        if (line.rfind("Totalizer ", 0) == 0) {
          std::cout << line << '\n';
        }
      }
    } catch (const protocol::EKestraError& e) {
      std::cerr << e.what() << '\n';
      // A failed status read is exit 1 only if no other outcome below decides the code.
      code = kExitLinkFailure;
    }
  }
  // Each error was shown as it happened; the summary counts them.
  std::cout << "Błędy obliczeniowe: " << outcome.calculationErrors.size() << '\n';
  // Priority of the exit code: link error 1, refused receipt 3, calculation errors 3, then the
  // status read (0 or 1).
  if (outcome.linkError) {
    return kExitLinkFailure;
  }
  if (outcome.printerError) {
    std::cerr << "Drukarka odrzuciła paragon; generacja zakończona.\n";
    return kExitPrinterError;
  }
  if (!outcome.calculationErrors.empty()) {
    return kExitPrinterError;
  }
  return code;
}

}  // namespace kestra::cli
