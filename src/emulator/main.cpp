// Copyright (c) 2026 Kestra workbench developers.
// kestra-emu: one emulated HALVERN printer on TCP and/or a pseudo-terminal.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

#include "emulator/emulator_server.h"

using namespace kestra::emulator;

namespace {

// "ADDR:PORT", ":PORT" or "PORT" into its parts.
bool SplitAddress(const std::string& text, std::string& host, int& port) {
  std::string portText = text;
  auto colon = text.rfind(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    portText = text.substr(colon + 1);
  }
  if (host.empty())
    host = "127.0.0.1";
  // Allowing at most five digits, and only digits, means stoi can neither throw nor overflow. Five
  // digits still admit 99999, which the range check below refuses.
  if (portText.empty() || portText.size() > 5)
    return false;
  for (char c : portText)
    if (c < '0' || c > '9')
      return false;
  port = std::stoi(portText);
  return port <= 65535;
}

}  // namespace

// The steps run in this order: parse the options, fill TEmulatorOptions, block the stop signals,
// inject faults, start the server, adjust the model, print where it listens, wait for a signal,
// then stop. Exit code 2 means bad arguments, 1 means a runtime failure and 0 means a normal stop.
int main(int argc, char** argv) {
  CLI::App app{
      "kestra-emu: emulator drukarki fiskalnej HALVERN (protokół zgodny i XML) na porcie TCP "
      "i/lub pseudoterminalu.\nPrzykład: kestra-emu --tcp 127.0.0.1:0 --pty --roll rolka.trx"};
  std::string tcp;
  bool pty = false;
  std::string ptyLink, stateFile, rollFile, logFile;
  int answerDelay = 0, byteDelay = 0, lineRate = 0, forceError = 0;
  std::size_t hugeSize = 256 * 1024;
  std::vector<std::string> faults;
  bool paperOut = false, mechanismError = false, echo = false;
  // -1 means the option was not given; the code page is changed only when the value is 0..3.
  int charset = -1;
  bool nonFiscal = false;
  std::string consoleInput;
  std::string lineProtocol = "any";
  int lineSpeed = 0;

  app.add_option("--tcp", tcp, "Nasłuchuj na ADRES:PORT (port 0: dowolny wolny)")
      ->type_name("ADRES:PORT");
  app.add_flag("--pty", pty, "Utwórz pseudoterminal i podaj ścieżkę urządzenia");
  app.add_option("--pty-link", ptyLink,
                 "Dowiązanie symboliczne do urządzenia pseudoterminala (włącza --pty)")
      ->type_name("ŚCIEŻKA");
  app.add_option("--state", stateFile,
                 "Plik stanu: wczytany przy starcie, zapisany przy zakończeniu")
      ->type_name("PLIK");
  app.add_option("--roll", rollFile, "Rolka papieru jako strumień rekordów wydruku (do trx-render)")
      ->type_name("PLIK");
  app.add_option("--log", logFile,
                 "Dziennik pakietów w notacji znaków sterujących ('-': wyjście standardowe)")
      ->type_name("PLIK");
  app.add_flag("--echo", echo,
               "Wypisuj każdy wydrukowany dokument i zmiany wyświetlacza na wyjście standardowe");
  app.add_option("--answer-delay", answerDelay, "Opóźnienie przed każdą odpowiedzią [ms]")
      ->check(CLI::Range(0, 600000));
  app.add_option("--byte-delay", byteDelay, "Opóźnienie między bajtami odpowiedzi [µs]")
      ->check(CLI::Range(0, 10000000));
  app.add_option(
         "--line-rate", lineRate,
         "Tempo linii: wysyłaj odpowiedzi z prędkością N bit/s (10 bitów na bajt), np. 115200")
      ->check(CLI::Range(0, 100000000));
  app.add_option("--fault", faults,
                 "Błąd wstrzykiwany do odpowiedzi: NAZWA[:ILE] (ILE = liczba odpowiedzi, 'all' = "
                 "wszystkie). "
                 "Nazwy: no-answer, corrupt-checksum, garbage, glue, close-mid-answer, "
                 "invalid-status, huge-answer")
      ->type_name("NAZWA[:ILE]");
  app.add_option("--huge-size", hugeSize, "Rozmiar odpowiedzi huge-answer [bajty]");
  app.add_option("--charset", charset,
                 "Strona kodowa tekstów w rozkazach: 0 Windows-1250, 1 ISO 8859-2, 2 Mazovia "
                 "(domyślnie), 3 CP852")
      ->check(CLI::Range(0, 3));
  app.add_flag("--non-fiscal", nonFiscal,
               "Drukarka niefiskalna (przed fiskalizacją: ENQ bez bitu 3, paragony niefiskalne)");
  app.add_flag("--paper-out", paperOut, "Brak papieru od startu");
  app.add_flag("--mechanism-error", mechanismError, "Błąd mechanizmu od startu");
  app.add_option("--force-error", forceError, "Pierwszy rozkaz kończy się tym kodem błędu");
  app.add_option("--console-input", consoleInput,
                 "Tekst wpisany na klawiaturze konsoli drukarki zaraz po starcie (kanał 99, "
                 "czeka na odczyt rozkazem ^x; strona konsoli odbiera go jak naciśnięte "
                 "klawisze), np. --console-input $'1234\\r'")
      ->type_name("TEKST");
  app.add_option("--protocol", lineProtocol,
                 "Protokół linii (do wykrywania urządzenia): halvern - tylko protokół drukarki; "
                 "cash-register - kasa z protokołem TANGO (tylko wymiana konfiguracji, po zapisie "
                 "PC2 protokół drukarki); xml - drukarka w protokole XML (bez bajtów statusu, do "
                 "przełączenia); any - wszystko (domyślnie)")
      ->type_name("PROTOKÓŁ");
  app.add_option("--speed", lineSpeed,
                 "Pseudoterminal: odpowiadaj tylko, gdy linia ma ustawioną tę prędkość [bit/s]")
      ->check(CLI::Range(0, 4000000));
  std::string graphicType;
  app.add_option("--graphic-type", graphicType,
                 "Typ drukarki dla grafik (granice rozmiaru i liczby grafik), nazwa z listy stron "
                 "grafik, np. \"VELTA [57 mm]\" (domyślnie z pliku stanu albo \"KORAL [80 mm]\")")
      ->type_name("TYP")
      ->check([](const std::string& name) {
        // A CLI11 check accepts a value when it returns an empty string. ChangeGraphicType follows
        // the same rule and returns a refusal text, empty when the type is accepted. It runs on a
        // scratch state because the server does not exist yet at parse time.
        TPrinterState scratch;  // no graphics: only the name is checked here
        return TPrinterModel::ChangeGraphicType(scratch, name);
      });
  std::string family = "none";
  app.add_option("--family", family,
                 "Rodzina drukarki: pharmacy (apteczna), ticket (bileterka), vrad, kosowo, sdf3 "
                 "albo none (zwykła drukarka, domyślnie)")
      ->type_name("RODZINA")
      ->check([](const std::string& name) {
        return TPrinterModel::FamilyOfName(name) ? std::string()
                                                 : "Nieznana rodzina drukarki: " + name + ".";
      });
  // This returns from main on a parse error or on --help.
  CLI11_PARSE(app, argc, argv);

  TEmulatorOptions options;
  if (!tcp.empty()) {
    options.tcp = true;
    if (!SplitAddress(tcp, options.tcpAddress, options.tcpPort)) {
      std::cerr << "Nieprawidłowy adres TCP \"" << tcp << "\" (oczekiwano ADRES:PORT).\n";
      return 2;
    }
  }
  // Giving --pty-link turns on the pseudo-terminal even without --pty.
  options.pty = pty || !ptyLink.empty();
  options.ptyLink = ptyLink;
  // At least one transport is required; neither means a usage error.
  if (!options.tcp && !options.pty) {
    std::cerr << "Podaj --tcp ADRES:PORT i/lub --pty (pomoc: kestra-emu --help).\n";
    return 2;
  }
  options.stateFile = stateFile;
  options.rollFile = rollFile;
  options.answerDelayMs = answerDelay;
  options.byteDelayUs = byteDelay;
  options.lineRate = lineRate;
  options.hugeAnswerSize = hugeSize;
  if (const auto p = LineProtocolFromName(lineProtocol)) {
    options.lineProtocol = *p;
  } else {
    std::cerr << "Nieznany protokół \"" << lineProtocol
              << "\" (oczekiwano halvern, cash-register, xml lub any).\n";
    return 2;
  }
  options.lineSpeed = lineSpeed;
  // value_or falls back to the plain printer for any name FamilyOfName does not map. A --family
  // that was given has already passed its check.
  options.family = TPrinterModel::FamilyOfName(family).value_or(TPrinterModel::TFamily::None);

  // One lock serializes the packet log, the echo output and the start banner, so lines from the
  // server thread and from main never interleave.
  std::mutex outMutex;
  std::ofstream logStream;
  if (!logFile.empty()) {
    if (logFile != "-") {
      // Append mode keeps the log lines of earlier runs.
      logStream.open(logFile, std::ios::app);
      if (!logStream) {
        std::cerr << "Nie można otworzyć pliku dziennika " << logFile << ".\n";
        return 2;
      }
    }
    // The callbacks capture locals by reference. `server` is declared after them, so it is
    // destroyed first and the references outlive every call.
    options.log = [&](const std::string& line) {
      std::lock_guard<std::mutex> lock(outMutex);
      std::ostream& out = logFile == "-" ? std::cout : logStream;
      // endl flushes each line, so the log is readable while the emulator runs.
      out << line << std::endl;
    };
  }
  if (echo) {
    options.printed = [&](const TPrintedDocument& doc) {
      std::lock_guard<std::mutex> lock(outMutex);
      std::cout << "\n" << doc.PlainText() << std::endl;
    };
    // What the customer display shows, each time it changes.
    options.displayChanged = [&](const std::vector<std::string>& rows) {
      std::lock_guard<std::mutex> lock(outMutex);
      std::cout << "[wyświetlacz]";
      // Each row is quoted on one line, for example [wyświetlacz] "row 1" "row 2".
      for (const auto& row : rows)
        std::cout << " \"" << row << "\"";
      std::cout << std::endl;
    };
    options.customerDisplayChanged = [&](const std::string& state) {
      std::lock_guard<std::mutex> lock(outMutex);
      std::cout << "[wyświetlacz klienta] " << state << std::endl;
    };
  }

  // Signals are taken by sigwait below, not by handlers on the server thread.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // The mask is set before the server exists, so its thread inherits it and the three signals
  // reach only sigwait below. Without this, Ctrl+C would end the process by default, with no Stop
  // and no final state save.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  TEmulatorServer server(options);
  try {
    // "glue:3" affects three answers and "no-answer:all" affects every answer (count -1).
    // "garbage:0" or "garbage:abc" gives a count of 0 and is rejected. A plain name affects one
    // answer.
    for (const auto& f : faults) {
      std::string name = f;
      int count = 1;
      auto colon = f.find(':');
      if (colon != std::string::npos) {
        name = f.substr(0, colon);
        std::string n = f.substr(colon + 1);
        if (n == "all") {
          count = -1;
        } else {
          try {
            // stoi reads a leading number, so "3x" counts as 3.
            count = std::stoi(n);
          } catch (...) {
            count = 0;
          }
          if (count <= 0)
            throw EEmulatorError("Nieprawidłowa liczba odpowiedzi w --fault " + f + ".");
        }
      }
      auto fault = FaultFromName(name);
      if (!fault)
        throw EEmulatorError("Nieznany rodzaj błędu w --fault: " + name + ".");
      // Faults and device conditions are set before Start, so the very first answers are already
      // affected.
      server.InjectFault(*fault, count);
    }
    server.SetPaperOut(paperOut);
    server.SetMechanismError(mechanismError);
    if (forceError)
      server.ForceErrorOnNextCommand(forceError);
    // Start raises EEmulatorError on a busy port, a bad address or an unusable path; the catch
    // below turns this into exit code 1.
    server.Start();
    // These changes run after Start, through WithModel. They therefore apply on top of the state
    // Start loaded, under the server lock, and the display is refreshed afterwards.
    if (nonFiscal)
      server.WithModel([](TPrinterModel& m) { m.MutableState().fiscal = false; });
    if (charset >= 0)
      server.WithModel([charset](TPrinterModel& m) { m.MutableState().characterSet = charset; });
    if (!graphicType.empty()) {
      std::string refused;
      server.WithModel([&](TPrinterModel& m) {
        // The real state may refuse a type that the parse-time check accepted, because that
        // scratch state held no graphics.
        refused = TPrinterModel::ChangeGraphicType(m.MutableState(), graphicType);
      });
      if (!refused.empty())
        throw EEmulatorError(refused);
    }
    // Typed after the code page is set: the keys arrive in the printer's own set.
    if (!consoleInput.empty())
      server.WithModel([&consoleInput](TPrinterModel& m) { m.TypeOnConsole(consoleInput); });
  } catch (const std::exception& e) {
    std::cerr << "kestra-emu: " << e.what() << "\n";
    return 1;
  }

  {
    // Asked before taking the output lock: the server thread logs under its
    // own lock and then takes the output lock, never the other way round.
    const int port = server.TcpPort();
    const std::string tty = server.PtyPath();
    const std::string chosenType =
        server.WithModel([](TPrinterModel& m) { return m.State().graphicType; });
    std::lock_guard<std::mutex> lock(outMutex);
    std::cout << "Emulator drukarki HALVERN działa."
              << "\n";
    if (options.tcp)
      std::cout << "TCP: " << options.tcpAddress << ":" << port << "\n";
    if (options.pty) {
      std::cout << "PTY: " << tty;
      if (!ptyLink.empty())
        std::cout << " (dowiązanie " << ptyLink << ")";
      std::cout << "\n";
    }
    if (options.lineProtocol != TLineProtocol::Any)
      std::cout << "Protokół linii: " << LineProtocolName(options.lineProtocol) << "\n";
    if (options.lineSpeed > 0)
      std::cout << "Prędkość linii: " << options.lineSpeed << " b/s\n";
    if (!rollFile.empty())
      std::cout << "Rolka: " << rollFile << "\n";
    if (!graphicType.empty())
      std::cout << "Typ drukarki dla grafik: " << chosenType << "\n";
    if (!consoleInput.empty())
      std::cout << "Konsola: wpisany tekst czeka na odczyt (kanał 99).\n";
    std::cout << "Zakończenie: Ctrl+C." << std::endl;
  }

  int sig = 0;
  // This blocks until SIGINT, SIGTERM or SIGHUP arrives; all three stop the emulator the same way.
  sigwait(&signals, &sig);
  try {
    // Stop closes the transports and saves the state file; a failure there still exits with code
    // 1.
    server.Stop();
  } catch (const std::exception& e) {
    std::cerr << "kestra-emu: " << e.what() << "\n";
    return 1;
  }
  std::cout << "Emulator zatrzymany; wydrukowane dokumenty: " << server.Roll().size() << std::endl;
  return 0;
}
