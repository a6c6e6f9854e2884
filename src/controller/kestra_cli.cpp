// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli: the printer controller without a window, for scripts and CI.
#include <CLI/CLI.hpp>
#include <QCoreApplication>

#include <ctime>
#include <iostream>
#include <memory>
#include <optional>

#include "controller/cli_pages.h"
#include "controller/kx400.h"
#include "emulator/emulator_server.h"
#include "protocol/code_page.h"
#include "protocol/notation.h"
#include "protocol/printer_errors.h"
#include "protocol/status.h"

using namespace kestra;
using controller::TKX400;

namespace {

std::string Shown(const std::string& bytes) {
  return protocol::ToNotation(bytes, protocol::NotationTable::Short);
}

void PrintLines(const std::vector<std::string>& lines) {
  for (const auto& l : lines) {
    std::cout << l << '\n';
  }
}

// The command line is UTF-8, the printer's texts start from Windows-1250 as
// they do in the workbench: notation typed with national letters is turned
// into those bytes before it is decoded. A character Windows-1250 lacks (or a
// byte that is not UTF-8) stops the run: a "?" sent in its place would print
// a wrong document without a word.
std::optional<std::string> CommandLineNotation(const std::string& utf8) {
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
  QCoreApplication app(argc, argv);
  CLI::App cli{
      "kestra-cli: talk to a HALVERN fiscal printer without the workbench window.\n"
      "The link is chosen with the same settings string as the workbench's command line,\n"
      "e.g. \"PortName=TCP/IP;Host=192.168.1.50;Port=6001\" or "
      "\"PortName=/dev/ttyUSB0;Speed=9600\"."};
  cli.require_subcommand(1);
  std::string settings;
  std::string pty;
  bool useEmulator = false;
  int timeoutMs = 0;
  cli.add_option("-s,--settings", settings, "Settings string: Host, Port, Speed, PortName");
  cli.add_option("--pty", pty, "Serial device path of the printer (same as PortName=PATH)");
  cli.add_flag("--emulator", useEmulator, "Run against an in-process printer emulator");
  cli.add_option("--timeout", timeoutMs, "Answer time-out in ms (default: the link's)");

  auto* send = cli.add_subcommand("send", "Send a command body and optionally read the answer");
  std::string body;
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
  mode->add_option("mode", modeNumber, "Mode 0 to 5")->required()->check(CLI::Range(0, 5));

  kestra::cli::TPagesCommand pagesCommand(cli);

  CLI11_PARSE(cli, argc, argv);
  if (const auto code = pagesCommand.RunWithoutPrinter()) {
    return *code;
  }

  std::optional<std::string> notation;
  if (*send || *raw) {
    notation = CommandLineNotation(*send ? body : rawText);
    if (!notation) {
      return 2;
    }
  }

  std::unique_ptr<emulator::TEmulatorServer> emu;
  try {
    if (useEmulator) {
      emulator::TEmulatorOptions options;
      options.tcp = true;
      emu = std::make_unique<emulator::TEmulatorServer>(options);
      emu->Start();
      settings = "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(emu->TcpPort());
    } else if (!pty.empty()) {
      settings = "PortName=" + pty + ";" + settings;
    }
    if (settings.empty()) {
      std::cerr << "Podaj połączenie z drukarką: --settings, --pty lub --emulator.\n";
      return 2;
    }

    controller::TConsolePrompts prompts;
    TKX400 kx(prompts);
    controller::TKX400Settings base;
    base.currPC2Port = "Brak";
    kx.Start(base, settings);
    kx.RequirePort();
    if (!kx.PortOpen()) {
      std::cerr << "Nie można połączyć się z drukarką.\n";
      return 1;
    }
    if (timeoutMs > 0) {
      kx.SetAnswerTimeout(timeoutMs);
    }

    if (pagesCommand.WantsPrinter()) {
      const int code = pagesCommand.Run(kx);
      kx.Shutdown();
      return code;
    }
    if (*send) {
      const std::string bytes = protocol::FromNotation(*notation, protocol::NotationTable::Short);
      kx.SendCommand(bytes, static_cast<protocol::SendFlags>(flags));
      if (read) {
        std::cout << Shown(kx.ReceiveAnswer("\\", 65536)) << '\n';
      }
    } else if (*raw) {
      kx.SendRaw(protocol::FromNotation(*notation, protocol::NotationTable::Short));
    } else if (*status) {
      PrintLines(kx.ReadPrinterStatus().lines);
      if (kx.LastStatusHadError()) {
        return 3;
      }
    } else if (*clock) {
      if (*clockSet) {
        std::tm t{};
        if (when == "now") {
          const std::time_t now = std::time(nullptr);
          localtime_r(&now, &t);
        } else if (!strptime(when.c_str(), "%Y-%m-%d %H:%M:%S", &t)) {
          std::cerr << "Błędny czas \"" << when << "\": podaj now lub RRRR-MM-DD GG:MM:SS.\n";
          return 2;
        }
        kx.Send(controller::SetClock(kx.Options(), {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                                    t.tm_hour, t.tm_min, t.tm_sec}));
        if (protocol::DecodeEnq(kx.QueryStatusByte(protocol::ctl::ENQ)).lastCommandOk) {
          std::cout << kx.ReadPrinterClock() << '\n';
        } else {
          std::cerr << "Drukarka nie przyjęła ustawienia zegara.\n";
          return 3;
        }
      } else {
        const std::string now = kx.ReadPrinterClock();
        if (now.empty()) {
          std::cerr << "Drukarka nie odesłała czasu.\n";
          return 1;
        }
        std::cout << now << '\n';
      }
    } else if (*version) {
      std::cout << kx.ReadVersion() << '\n';
    } else if (*info) {
      PrintLines(kx.ReadInfo(infoNumber));
    } else if (*enq || *dle) {
      const bool isEnq = enq->parsed();
      const unsigned char b = kx.QueryStatusByte(isEnq ? protocol::ctl::ENQ : protocol::ctl::DLE);
      const bool valid = isEnq ? protocol::IsValidEnq(b) : protocol::IsValidDle(b);
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", b);
      std::cout << (isEnq ? "ENQ" : "DLE") << " = " << hex << '\n';
      if (!valid) {
        std::cerr << (isEnq ? protocol::messages::kNoEnqAnswer : protocol::messages::kNoDleAnswer)
                  << '\n';
        return 1;
      }
      if (isEnq) {
        const auto s = protocol::DecodeEnq(b);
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
      if (!protocol::IsValidEnq(b)) {
        std::cerr << protocol::messages::kNoEnqAnswer << '\n';
        return 1;
      }
      if (!protocol::DecodeEnq(b).lastCommandOk) {
        kx.Send(controller::LastErrorQuery());
        const auto code = protocol::ParseLastErrorAnswer(kx.ReceiveAnswer("\\", 1024));
        std::cerr << "Urządzenie zgłosiło błąd: " << protocol::ErrorText(code.value_or(0)) << " ("
                  << code.value_or(0) << ")\n";
        return 3;
      }
    }
    kx.Shutdown();
  } catch (const protocol::EKestraError& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
