// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli: the printer controller without a window, for scripts and CI.
#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <QCoreApplication>

#include <ctime>
#include <iostream>
#include <memory>
#include <optional>

#include "controller/cli_detect.h"
#include "controller/cli_fiscal.h"
#include "controller/cli_generate.h"
#include "controller/cli_pages.h"
#include "controller/cli_params.h"
#include "controller/cli_play.h"
#include "controller/cli_reports.h"
#include "controller/kx400.h"
#include "emulator/emulator_server.h"
#include "graphics/picture_codec_qt.h"
#include "hub/hub_client.h"
#include "monitor/trace_observer.h"
#include "protocol/code_page.h"
#include "protocol/notation.h"
#include "protocol/printer_errors.h"
#include "protocol/status.h"

using namespace kestra;
using controller::TKX400;

namespace {

std::string Shown(const std::string& bytes) {
  // Answers are printed in the short control-character notation, so that control bytes show up as
  // readable names.
  return protocol::ToNotation(bytes, protocol::NotationTable::Short);
}

void PrintLines(const std::vector<std::string>& lines) {
  for (const auto& l : lines) {
    std::cout << l << '\n';
  }
}

// Messages carry CR LF line breaks for the workbench's boxes; a terminal
// wants LF alone.
std::string ForTerminal(std::string text) {
  // Drops only a CR that is directly followed by LF, so "a\r\nb" becomes "a\nb". A lone CR is
  // kept.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// Exit codes.
constexpr int kExitLinkFailure = 1;
// Code 2 covers bad command-line input: unsendable notation, a missing link setting, an unparsable
// time or no port chosen. Code 3 means the printer itself reported an error, and code 0 is
// returned on success.
constexpr int kExitBadInput = 2;
constexpr int kExitPrinterError = 3;

// True (with the printer's error on stderr) when the printer says that its
// last command failed; a printer that cannot say so gives false.
bool PrinterRefused(TKX400& kx) {
  try {
    // The ENQ byte comes first. An invalid byte, or one that says the last command succeeded, ends
    // the check with false. Only otherwise is the last-error query sent; its answer is read up to
    // "\" within 1024 bytes, and an unparsable answer is shown as error 0. Any EKestraError on the
    // way also yields false, so the caller falls back to reporting a link failure.
    const unsigned char b = kx.QueryStatusByte(protocol::ctl::ENQ);
    if (!protocol::IsValidEnq(b) || protocol::DecodeEnq(b).lastCommandOk) {
      return false;
    }
    kx.Send(controller::LastErrorQuery(kx.Options()));
    const auto code = protocol::ParseLastErrorAnswer(kx.ReceiveAnswer("\\", 1024));
    std::cerr << "Urządzenie zgłosiło błąd: " << protocol::ErrorText(code.value_or(0)) << " ("
              << code.value_or(0) << ")\n";
    return true;
  } catch (const protocol::EKestraError&) {
    return false;
  }
}

// A query answered with nothing useful: the printer's own verdict when it
// refused the query (printer error), else a link failure.
int ReportEmptyAnswer(TKX400& kx, const std::string& what) {
  // Asks the printer first, because a refused query also comes back empty. Only when it reports no
  // error is the silence blamed on the link.
  if (PrinterRefused(kx)) {
    return kExitPrinterError;
  }
  std::cerr << "Drukarka nie odesłała " << what << ".\n";
  return kExitLinkFailure;
}

// The command line is UTF-8, the printer's texts start from Windows-1250 as
// they do in the workbench: notation typed with national letters is turned
// into those bytes before it is decoded. A character Windows-1250 lacks (or a
// byte that is not UTF-8) stops the run: a "?" sent in its place would print
// a wrong document without a word.
std::optional<std::string> CommandLineNotation(const std::string& utf8) {
  // `replaced` counts characters that had no Windows-1250 byte, plus bytes that were not valid
  // UTF-8. Any nonzero count rejects the whole text.
  std::size_t replaced = 0;
  std::string windows1250 = protocol::Utf8ToWindows1250(utf8, &replaced);
  if (replaced > 0) {
    // The text is echoed with "?" where it cannot go, so the culprits show.
    std::cerr << "Nie można wysłać \"" << protocol::Windows1250ToUtf8(windows1250)
              << "\": " << replaced
              << " znak(ów) spoza strony kodowej Windows-1250 lub błędny zapis UTF-8; "
                 "wpisz je kodem <#$hh>.\n";
    return std::nullopt;
  }
  return windows1250;
}

}  // namespace

int main(int argc, char** argv) {
  // The Qt application object is created first; the Qt picture codec installed next relies on Qt's
  // image I/O.
  QCoreApplication app(argc, argv);
  // The graphic pages read and write picture files through Qt's image I/O.
  kestra::graphics::InstallQtPictureCodec();
  // Hub port names ("VantorCommHub ...") go through kestra-hub.
  hub::InstallHubClient([](const std::string& text) { std::cerr << text << '\n'; });
  CLI::App cli{
      "kestra-cli: talk to a HALVERN fiscal printer without the workbench window.\n"
      "The link is chosen with the same settings string as the workbench's command line,\n"
      "e.g. \"PortName=TCP/IP;Host=192.168.1.50;Port=6001\" or "
      "\"PortName=/dev/ttyUSB0;Speed=9600\"."};
  // Exactly one top-level subcommand must be chosen, or parsing fails.
  cli.require_subcommand(1);
  std::string settings;
  std::string pty;
  bool useEmulator = false;
  int timeoutMs = 0;
  cli.add_option("-s,--settings", settings, "Settings string: Host, Port, Speed, PortName");
  cli.add_option("--pty", pty, "Serial device path of the printer (same as PortName=PATH)");
  cli.add_flag("--emulator", useEmulator, "Run against an in-process printer emulator");
  cli.add_option("--timeout", timeoutMs, "Answer time-out in ms (default: the link's)");
  bool trace = false;
  cli.add_flag("--trace", trace, "Print each packet and status byte on the link to stderr");

  auto* send = cli.add_subcommand("send", "Send a command body and optionally read the answer");
  std::string body;
  // Default 3 sets both bits named in the help text: checksum (1) and frame (2).
  int flags = 3;
  bool read = false;
  send->add_option("body", body, "Command body in control-character notation")->required();
  send->add_option("--flags", flags, "Send flags: 1 checksum, 2 frame (default 3)");
  send->add_flag("--read", read, "Read the answer up to ESC \\ and print it");
  auto* raw =
      cli.add_subcommand("raw", "Send bytes given in control-character notation as they are");
  std::string rawText;
  raw->add_option("notation", rawText, "Packets in notation, e.g. \"<ESC>P#s<ESC>\\\"")->required();
  auto* status = cli.add_subcommand("status", "Print the printer's status readout (#s)");
  auto* clock = cli.add_subcommand("clock", "Read the printer's clock, or set it");
  auto* clockSet = clock->add_subcommand("set", "Set the clock: now, or \"YYYY-MM-DD HH:MM:SS\"");
  std::string when = "now";
  clockSet->add_option("when", when, "now or YYYY-MM-DD HH:MM:SS");
  auto* version = cli.add_subcommand("version", "Print the printer's version (#v)");
  auto* info = cli.add_subcommand("info", "Print device information ($i)");
  int infoNumber = 0;
  info->add_option("number", infoNumber, "Information number");
  auto* enq = cli.add_subcommand("enq", "Ask ENQ and decode the status byte");
  auto* dle = cli.add_subcommand("dle", "Ask DLE and decode the status byte");
  auto* cancel = cli.add_subcommand("cancel", "Cancel an open transaction");
  auto* daily = cli.add_subcommand("daily-report", "Print the daily report");
  auto* mode = cli.add_subcommand("mode", "Set the error-handling mode 0-5");
  int modeNumber = 0;
  // The range check also keeps modeNumber a valid index into kErrorHandlingModeLabels when the
  // result is printed.
  mode->add_option("mode", modeNumber, "Mode 0 to 5")->required()->check(CLI::Range(0, 5));

  // These helpers register their own subcommands on `cli`, so they must be built before
  // CLI11_PARSE runs.
  kestra::cli::TPagesCommand pagesCommand(cli);
  kestra::cli::TParamsCommand paramsCommand(cli);
  kestra::cli::TPlayCommand playCommand(cli);
  kestra::cli::TDetectCommand detectCommand(cli);
  kestra::cli::TReportsCommand reportsCommand(cli);
  kestra::cli::TGenerateCommand generateCommand(cli);
  kestra::cli::TFiscalMemoryCommand fiscalCommand(cli);

  // On a parse error or a help request, this macro returns from main with CLI11's exit code.
  CLI11_PARSE(cli, argc, argv);
  // Commands that can finish without the controller run first. A returned code ends the run; an
  // empty optional passes control on to the next check.
  if (const auto code = detectCommand.Run()) {
    return *code;
  }
  if (const auto code = pagesCommand.RunWithoutPrinter()) {
    return *code;
  }
  if (const auto code = paramsCommand.RunWithoutPrinter()) {
    return *code;
  }
  if (const auto code = playCommand.RunWithoutPrinter()) {
    return *code;
  }
  if (const auto code = reportsCommand.RunWithoutPrinter()) {
    return *code;
  }
  if (const auto code = generateCommand.RunWithoutPrinter()) {
    return *code;
  }
  if (const auto code = fiscalCommand.RunWithoutPrinter()) {
    return *code;
  }

  // Notation is checked before any link is opened, so a bad character ends with code 2 and the
  // printer is never touched.
  std::optional<std::string> notation;
  if (*send || *raw) {
    notation = CommandLineNotation(*send ? body : rawText);
    if (!notation) {
      return kExitBadInput;
    }
  }

  // Destruction runs in reverse order of declaration, so kxHolder is destroyed before tracer and
  // emu. The tracer and the emulator therefore outlive the controller that uses them.
  std::unique_ptr<emulator::TEmulatorServer> emu;
  controller::TConsolePrompts prompts;
  std::unique_ptr<monitor::TTraceObserver> tracer;  // outlives the controller it watches
  std::unique_ptr<TKX400> kxHolder;
  try {
    if (useEmulator) {
      emulator::TEmulatorOptions options;
      options.tcp = true;
      emu = std::make_unique<emulator::TEmulatorServer>(options);
      emu->Start();
      settings = "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(emu->TcpPort());
    } else if (!pty.empty()) {
      // --pty is put in front of the settings string as its PortName.
      settings = "PortName=" + pty + ";" + settings;
    }
    if (settings.empty()) {
      std::cerr << "Podaj połączenie z drukarką: --settings, --pty lub --emulator.\n";
      return kExitBadInput;
    }

    // The controller is kept in kxHolder so the catch blocks below can still reach it after an
    // exception.
    kxHolder = std::make_unique<TKX400>(prompts);
    TKX400& kx = *kxHolder;
    if (trace) {
      tracer = std::make_unique<monitor::TTraceObserver>(std::cerr);
      kx.SetLinkObserver(tracer.get());
    }
    controller::TKX400Settings base;
    base.currPC2Port = "Brak";
    kx.Start(base, settings);
    kx.RequirePort();
    // The link is checked here, so a port that failed to open ends with code 1 before any command
    // is sent.
    if (!kx.PortOpen()) {
      std::cerr << "Nie można połączyć się z drukarką.\n";
      return kExitLinkFailure;
    }
    // With 0 (the default) or a negative value, the link's own answer time-out is kept.
    if (timeoutMs > 0) {
      kx.SetAnswerTimeout(timeoutMs);
    }

    // Helper commands that need the printer run next. Each one shuts the controller down before
    // its code is returned.
    if (pagesCommand.WantsPrinter()) {
      const int code = pagesCommand.Run(kx);
      kx.Shutdown();
      return code;
    }
    if (paramsCommand.WantsPrinter()) {
      const int code = paramsCommand.Run(kx);
      kx.Shutdown();
      return code;
    }
    if (playCommand.WantsPrinter()) {
      const int code = playCommand.Run(kx);
      kx.Shutdown();
      return code;
    }
    if (reportsCommand.WantsPrinter()) {
      const int code = reportsCommand.Run(kx);
      kx.Shutdown();
      return code;
    }
    if (generateCommand.WantsPrinter()) {
      const int code = generateCommand.Run(kx);
      kx.Shutdown();
      return code;
    }
    if (fiscalCommand.WantsPrinter()) {
      const int code = fiscalCommand.Run(kx);
      kx.Shutdown();
      return code;
    }
    if (*send) {
      const std::string bytes = protocol::FromNotation(*notation, protocol::NotationTable::Short);
      // The flags value from the command line is cast straight to SendFlags, so it goes through
      // exactly as given.
      kx.SendCommand(bytes, static_cast<protocol::SendFlags>(flags));
      if (read) {
        // The answer is read up to "\" with a bound of 65536 bytes. An empty result means nothing
        // came back.
        const std::string answer = kx.ReceiveAnswer("\\", 65536);
        if (answer.empty()) {
          return ReportEmptyAnswer(kx, "odpowiedzi");
        }
        std::cout << Shown(answer) << '\n';
      }
    } else if (*raw) {
      kx.SendRaw(protocol::FromNotation(*notation, protocol::NotationTable::Short));
    } else if (*status) {
      const auto lines = kx.ReadPrinterStatus().lines;
      if (lines.empty()) {
        return ReportEmptyAnswer(kx, "statusu");
      }
      PrintLines(lines);
      // The status lines are printed even when the status carries an error; only the exit code
      // then reports it.
      if (kx.LastStatusHadError()) {
        return kExitPrinterError;
      }
    } else if (*clock) {
      if (*clockSet) {
        // The zero-initialized tm is filled either from local time or by strptime. tm_year counts
        // from 1900 and tm_mon from 0, which is why 1900 and 1 are added when the clock is set.
        std::tm t{};
        if (when == "now") {
          const std::time_t now = std::time(nullptr);
          localtime_r(&now, &t);
        } else if (!strptime(when.c_str(), "%Y-%m-%d %H:%M:%S", &t)) {
          std::cerr << "Błędny czas \"" << when << "\": podaj now lub RRRR-MM-DD GG:MM:SS.\n";
          return kExitBadInput;
        }
        kx.Send(controller::SetClock(kx.Options(), {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                                    t.tm_hour, t.tm_min, t.tm_sec}));
        // ENQ confirms that the printer took the setting. On success the clock is read back and
        // printed, so the output shows the printer's own value.
        if (protocol::DecodeEnq(kx.QueryStatusByte(protocol::ctl::ENQ)).lastCommandOk) {
          std::cout << kx.ReadPrinterClock() << '\n';
        } else {
          std::cerr << "Drukarka nie przyjęła ustawienia zegara.\n";
          return kExitPrinterError;
        }
      } else {
        const std::string now = kx.ReadPrinterClock();
        if (now.empty()) {
          return ReportEmptyAnswer(kx, "czasu");
        }
        std::cout << now << '\n';
      }
    } else if (*version) {
      const std::string text = kx.ReadVersion();
      if (text.empty()) {
        return ReportEmptyAnswer(kx, "wersji");
      }
      std::cout << "Wersja: " << text << '\n';
    } else if (*info) {
      const auto lines = kx.ReadInfo(infoNumber);
      if (lines.empty()) {
        return ReportEmptyAnswer(kx, fmt::format("informacji nr {}", infoNumber));
      }
      for (std::size_t i = 0; i < lines.size(); ++i) {
        std::cout << fmt::format("Informacja {}, wiersz {}: {}\n", infoNumber, i + 1, lines[i]);
      }
    } else if (*enq || *dle) {
      // Only one of the two subcommands can be chosen, so checking enq alone is enough to tell
      // them apart.
      const bool isEnq = enq->parsed();
      const unsigned char b = kx.QueryStatusByte(isEnq ? protocol::ctl::ENQ : protocol::ctl::DLE);
      const bool valid = isEnq ? protocol::IsValidEnq(b) : protocol::IsValidDle(b);
      // The raw byte is printed before the validity check, so even an invalid byte is shown.
      std::cout << fmt::format("{} = 0x{:02X}\n", isEnq ? "ENQ" : "DLE", b);
      if (!valid) {
        std::cerr << (isEnq ? protocol::messages::kNoEnqAnswer : protocol::messages::kNoDleAnswer)
                  << '\n';
        return kExitLinkFailure;
      }
      if (isEnq) {
        const auto s = protocol::DecodeEnq(b);
        // The array order matches the indices of kEnqBitLabels. Bits are printed from index 3 down
        // to 0; the DLE branch does the same with kDleBitLabels.
        const bool bits[4] = {s.lastTransactionOk, s.transactionOpen, s.lastCommandOk,
                              s.fiscalMode};
        for (int i = 3; i >= 0; --i) {
          std::cout << protocol::kEnqBitLabels[i] << " = " << (bits[i] ? "tak" : "nie") << '\n';
        }
      } else {
        const auto s = protocol::DecodeDle(b);
        const bool bits[3] = {s.deviceError, s.paperOut, s.online};
        for (int i = 2; i >= 0; --i) {
          std::cout << protocol::kDleBitLabels[i] << " = " << (bits[i] ? "tak" : "nie") << '\n';
        }
      }
    } else if (*cancel) {
      kx.Send(controller::CancelTransaction(kx.Options()));
    } else if (*daily) {
      kx.Send(controller::DailyReport(kx.Options()));
    } else if (*mode) {
      kx.SetErrorHandlingMode(modeNumber);
    }
    // Commands that print nothing report the printer's verdict.
    if (*cancel || *daily || *raw || (*send && !read)) {
      const unsigned char b = kx.QueryStatusByte(protocol::ctl::ENQ);
      // Unlike PrinterRefused, an invalid ENQ byte here counts as a link failure and ends with
      // code 1.
      if (!protocol::IsValidEnq(b)) {
        std::cerr << protocol::messages::kNoEnqAnswer << '\n';
        return kExitLinkFailure;
      }
      // A failed last command is explained through the last-error query, in the same way as in
      // PrinterRefused.
      if (!protocol::DecodeEnq(b).lastCommandOk) {
        kx.Send(controller::LastErrorQuery(kx.Options()));
        const auto code = protocol::ParseLastErrorAnswer(kx.ReceiveAnswer("\\", 1024));
        std::cerr << "Urządzenie zgłosiło błąd: " << protocol::ErrorText(code.value_or(0)) << " ("
                  << code.value_or(0) << ")\n";
        return kExitPrinterError;
      }
      // Silence is not news: say what was done.
      if (*cancel) {
        std::cout << "Transakcja anulowana.\n";
      } else if (*daily) {
        std::cout << "Raport dobowy wykonany.\n";
      } else {
        std::cout << "Drukarka przyjęła rozkaz.\n";
      }
    } else if (*mode) {
      // The Range(0, 5) check keeps this index inside the label table.
      std::cout << fmt::format("Tryb obsługi błędów: {} ({}).\n", modeNumber,
                               controller::kErrorHandlingModeLabels[modeNumber]);
    }
    kx.Shutdown();
  } catch (const controller::ENoPortSelected& e) {
    std::cerr << ForTerminal(e.what()) << '\n';
    return kExitBadInput;
  } catch (const controller::EKX400CommError& e) {
    // A query the printer refuses goes unanswered; it says why when asked.
    if (kxHolder && kxHolder->PortOpen() && !*mode && PrinterRefused(*kxHolder)) {
      return kExitPrinterError;
    }
    std::cerr << ForTerminal(e.what()) << '\n';
    return kExitLinkFailure;
  } catch (const controller::EKX400Error& e) {
    std::cerr << ForTerminal(e.what()) << '\n';
    return kExitPrinterError;
  } catch (const protocol::EKestraError& e) {
    std::cerr << ForTerminal(e.what()) << '\n';
    return kExitLinkFailure;
  }
  // This is reached only when the try block finished without an early return, after Shutdown has
  // run.
  return 0;
}
