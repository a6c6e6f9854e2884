// Copyright (c) 2026 Kestra workbench developers.
// Tunnelling, the modem lines and the second-port application, and the further online readouts.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "controller/kx400.h"
#include "frames/answer_checks.h"
#include "frames/page_runner.h"
#include "frames/special_answers.h"
#include "frames/special_pages.h"
#include "protocol/code_page.h"
#include "protocol/errors.h"
#include "protocol/text.h"

namespace kestra::frames::special {

namespace {

using controller::TChannel;
using controller::TCommand;
using controller::TDocumentOptions;

// Raised when a tunnel, modem or readout answer lacks its mnemonic or has malformed fields.
[[noreturn]] void BadAnswer() {
  throw protocol::EKestraError("Odebrano niepoprawne dane");
}

// The channel a tunnelling page talks on.
TChannel ChannelOf(const TValues& v) {
  // Every page that uses Ask offers the UsePC2 tick box. Ticking it moves both the command and its
  // answer to the PC2 channel.
  return Ticked(v, "UsePC2") ? TChannel::PC2 : TChannel::Main;
}

// One command sent on `channel` and its answer, read up to "\" and checked.
ByteString Ask(TPageRunner& runner, const TCommand& c, TChannel channel) {
  // The query and the answer read use the same channel. The read stops at the backslash
  // terminator, is given 1024 as its size bound, and its result goes through CheckedAnswer before
  // being returned.
  runner.SendQuery(c.body, c.flags, channel);
  return CheckedAnswer(runner.ReadAnswer(channel, {"\\", 1024}));
}

int Port(const TValues& v) {
  // The port may be 0 or any larger number; the same check serves every page in this file.
  return RequiredNumber(v, "Port", 0, "Port musi być liczbą bez znaku.");
}

// --- Tunnel (75) -------------------------------------------------------------------------------

TCommand TunnelCommandOf(const TValues& v, const TDocumentOptions& o) {
  // The Function combo is clamped to 0..3 and cast to TTunnelFunction, and the connection type is
  // clamped to 0..2, so an out-of-range selection still maps to a valid value.
  const auto function =
      static_cast<controller::TTunnelFunction>(std::clamp(Number(v, "Function"), 0, 3));
  const int queue = RequiredNumber(v, "Queue", 0, "Kolejka musi być liczbą bez znaku.");
  const int count = RequiredNumber(v, "Count", 0, "Ilość bajtów musi być liczbą bez znaku.");
  // A single read may request at most 256 bytes; larger counts are refused before any command is
  // built.
  if (count > 256) {
    throw protocol::EKestraError("Ilość bajtów: najwyżej 256 w jednym odczycie.");
  }
  // Data is converted with the document options before the size check, so the 1 to 256 limit
  // counts converted bytes, not typed characters. Only a Write needs data.
  const ByteString data = o.Convert(Cp1250(v, "Data"));
  if (function == controller::TTunnelFunction::Write && (data.empty() || data.size() > 256)) {
    throw protocol::EKestraError("Dane do zapisu: od 1 do 256 bajtów.");
  }
  return controller::TransmissionTunnel(
      function, Port(v), queue, std::clamp(Number(v, "ConnectionType"), 0, 2),
      std::string(protocol::TrimBlanks(Value(v, "Address"))), count, data);
}

// "<kind>;<channel>^x<count>/[<hex>/]": the count and, for a read, the bytes as text.
std::string TunnelAnswerText(const ByteString& body, protocol::CharacterSet set) {
  // The first field is the byte count. A non-empty second field must be even-length hex, so "0A1"
  // fails the length check and "0G" fails the digit check. Valid hex is decoded to bytes and shown
  // through PrinterText in the printer's character set.
  const auto text = AnswerText(body, "^x");
  const auto fields = text ? FieldLines(*text) : std::vector<std::string>{};
  if (fields.empty()) {
    BadAnswer();
  }
  std::string shown = "Ilość bajtów: " + fields[0];
  if (fields.size() > 1 && !fields[1].empty()) {
    if (fields[1].size() % 2 != 0 || std::any_of(fields[1].begin(), fields[1].end(), [](char c) {
          return protocol::AnyCaseHexDigit(c) < 0;
        })) {
      BadAnswer();
    }
    shown += "\nDane: " + PrinterText(protocol::HexToBytes(fields[1]), set);
  }
  return shown;
}

// Page 75 shows the command as its query packet and runs it through Ask on the selected channel
// when read.
TPageSpec Tunnel() {
  TPageSpec p = DeclarePage(75, "TS075TunelowanieTransmisji", "TTransmissionTunnelingFrame",
                            "Tunelowanie transmisji", pmDisabled);
  p.kind = TPageKind::Query;
  p.inputs = {
      Combo("Function", "Funkcja", {"Zamknięcie", "Otwarcie", "Odczyt", "Zapis"}, "1"),
      Edit("Port", "Port", "98"),
      Edit("Queue", "Kolejka", "0"),
      Combo("ConnectionType", "Typ połączenia", {"Port szeregowy", "TCP klient", "TCP serwer"}),
      Edit("Data", "Dane"),
      Edit("Address", "Adres IP i port"),
      Edit("Count", "Ilość bajtów", "0"),
      Check("UsePC2", "Komunikacja za pomocą PC2"),
      Memo("Answer", "Odpowiedź")};
  p.query = [](const TValues& v, const TDocumentOptions& o) -> TPackets {
    return {TunnelCommandOf(v, o).body};
  };
  p.read = [](TPageRunner& runner, controller::TKX400& kx, const TValues& v) -> TValues {
    const ByteString body = Ask(runner, TunnelCommandOf(v, kx.Options()), ChannelOf(v));
    return {{"Answer", TunnelAnswerText(body, kx.Options().characterSet)}};
  };
  return p;
}

// --- Tunnel tests (79) ---------------------------------------------------------------------------

constexpr int kMaxTestRepeats = 1000;
// These limits are checked together in TunnelTest and quoted in its single error message.
constexpr int kMaxTestSize = 256;
constexpr int kMaxInterval = 5000;
// Reads of one echo before the test gives the piece up.
constexpr int kMaxEchoReads = 20;

// Each repeat shifts the pattern, so one piece never equals the next. In mode 0 with size 3 and
// repeat 1 the result is "BCD"; in mode 1 with repeat 0 the first bytes are 0, 7 and 14.
ByteString TestPattern(int mode, int size, int repeat) {
  ByteString data;
  for (int i = 0; i < size; ++i) {
    // "Stałe" is printable text; "Zmienne" walks through every byte value.
    data += mode == 0 ? static_cast<char>('A' + (i + repeat) % 26)
                      : static_cast<char>((i * 7 + repeat * 13) & 0xFF);
  }
  return data;
}

// Opens the tunnel once, runs `repeats` exchanges, and closes it afterwards. Writes go to queue 2
// and reads to queue 1, each through Ask on the selected channel. Results are collected as text
// lines for the Result memo.
TValues TunnelTest(TPageRunner& runner, controller::TKX400&, const TValues& v) {
  const int port = Port(v);
  const int kind = std::clamp(Number(v, "Kind"), 0, 2);  // echo, write only, read only
  const int mode = std::clamp(Number(v, "Mode"), 0, 1);
  const bool log = Ticked(v, "Log");
  const int size = RequiredNumber(v, "Size", 1, "Rozmiar: od 1 do 256 bajtów.");
  const int repeats = RequiredNumber(v, "Repeats", 1, "Ilość powtórzeń: co najmniej 1.");
  const int interval = RequiredNumber(v, "Interval", 0, "Odstęp musi być liczbą milisekund.");
  // Size is at least 1 and repeats at least 1 from RequiredNumber, so the ranges are 1..256 bytes,
  // 1..1000 repeats and 0..5000 ms.
  if (size > kMaxTestSize || repeats > kMaxTestRepeats || interval > kMaxInterval) {
    throw protocol::EKestraError(
        fmt::format("Rozmiar najwyżej {} bajtów, najwyżej {} powtórzeń, odstęp najwyżej {} ms.",
                    kMaxTestSize, kMaxTestRepeats, kMaxInterval));
  }
  const TChannel channel = ChannelOf(v);
  std::vector<std::string> lines;
  int good = 0;
  Ask(runner,
      controller::TransmissionTunnel(controller::TTunnelFunction::Open, port, 0, 0, "", 0, {}),
      channel);
  for (int r = 0; r < repeats; ++r) {
    // The pause falls only between repeats, so a single repeat never waits.
    if (r > 0 && interval > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(interval));
    }
    const ByteString sent = TestPattern(mode, size, r);
    if (kind != 2) {
      Ask(runner,
          controller::TransmissionTunnel(controller::TTunnelFunction::Write, port, 2, 0, "", 0,
                                         sent),
          channel);
    }
    ByteString got;
    if (kind != 1) {
      // Each read asks only for the bytes still missing. With size 32, a first read returning 20
      // bytes makes the next read ask for 12, and at most 20 reads are made per repeat.
      for (int i = 0; i < kMaxEchoReads && static_cast<int>(got.size()) < size; ++i) {
        const auto text = AnswerText(
            Ask(runner,
                controller::TransmissionTunnel(controller::TTunnelFunction::Read, port, 1, 0, "",
                                               size - static_cast<int>(got.size()), {}),
                channel),
            "^x");
        const auto f = text ? FieldLines(*text) : std::vector<std::string>{};
        // Every read answer must carry a count and an even-length hex field. An empty hex field
        // means no more data, so the remaining reads for this repeat are skipped.
        if (f.size() < 2 || f[1].size() % 2 != 0) {
          BadAnswer();
        }
        if (f[1].empty()) {
          break;
        }
        got += protocol::HexToBytes(f[1]);
      }
    }
    // Write-only always counts as correct. Echo needs the bytes back exactly as sent, and
    // read-only only needs some bytes.
    const bool ok = kind == 1 || (kind == 0 ? got == sent : !got.empty());
    good += ok ? 1 : 0;
    if (log || !ok) {
      // A failed exchange is always listed, even with Log unticked. The sent size shows 0 for
      // read-only, since nothing is written.
      lines.push_back(fmt::format("{}: wysłano {}, odebrano {} – {}", r + 1, kind == 2 ? 0 : size,
                                  got.size(), ok ? "OK" : "BŁĄD"));
    }
  }
  Ask(runner,
      controller::TransmissionTunnel(controller::TTunnelFunction::Close, port, 0, 0, "", 0, {}),
      channel);
  lines.push_back(fmt::format("Poprawnych wymian: {} z {}", good, repeats));
  return {{"Result", JoinLines(lines)}};
}

TPageSpec TunnelTests() {
  TPageSpec p = DeclarePage(79, "TS079TestyTunelowania", "TTransmissionTunnelingTestFrame",
                            "Testy tunelowania", pmDisabled);
  p.kind = TPageKind::Query;
  p.inputs = {Edit("Port", "Port", "98"),
              Combo("Kind", "Typ", {"Zapis i odczyt (echo)", "Tylko zapis", "Tylko odczyt"}),
              Combo("Mode", "Tryb", {"Dane stałe", "Dane zmienne"}),
              Check("Log", "Log"),
              Edit("Size", "Rozmiar", "32"),
              Edit("Repeats", "Ilość powtórzeń", "3"),
              Edit("Interval", "Odstęp", "0"),
              Check("UsePC2", "Komunikacja za pomocą PC2"),
              Memo("Result", "Wynik")};
  // The query packet shows only the Open command, because the whole test runs in TunnelTest.
  p.query = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    return {
        controller::TransmissionTunnel(controller::TTunnelFunction::Open, Port(v), 0, 0, "", 0, {})
            .body};
  };
  p.read = TunnelTest;
  return p;
}

// --- Modem lines (78), the second-port application (81, 82), printout data (86) ----------------

int LineMask(const TValues& v, const std::string& name) {
  // The check-list value is a string of '0'/'1' characters, and character i sets bit i, up to
  // eight bits. "10" gives 1 (DTR) and "01" gives 2 (RTS).
  const std::string ticks = Value(v, name);
  int mask = 0;
  for (std::size_t i = 0; i < ticks.size() && i < 8; ++i) {
    if (ticks[i] == '1') {
      mask |= 1 << i;
    }
  }
  return mask;
}

// The position in kModemLines is the bit used by LineMask, and the position in kModemStates is the
// bit read from the "^m" answer.
const std::vector<std::string> kModemLines = {"DTR", "RTS"};
const std::vector<std::string> kModemStates = {"DTR", "RTS", "CTS", "DSR", "DCD", "RI"};

TPageSpec ModemLines() {
  TPageSpec p = DeclarePage(78, "TS078LinieModemowe", "TModemLinesControlFrame",
                            "Sterowanie liniami modemowymi", pmDisabled);
  p.kind = TPageKind::Query;
  p.inputs = {Edit("Port", "Port", "98"),
              {TInputKind::CheckList, "SetLines", "Linie do ustawienia", "00", kModemLines},
              {TInputKind::CheckList, "ResetLines", "Linie do wyzerowania", "00", kModemLines},
              Check("UsePC2", "Komunikacja za pomocą PC2"),
              Memo("Lines", "Stan linii")};
  const auto command = [](const TValues& v) {
    return controller::ModemLines(Port(v), LineMask(v, "SetLines"), LineMask(v, "ResetLines"));
  };
  p.query = [command](const TValues& v, const TDocumentOptions&) -> TPackets {
    return {command(v).body};
  };
  p.read = [command](TPageRunner& runner, controller::TKX400&, const TValues& v) -> TValues {
    const auto text = AnswerText(Ask(runner, command(v), ChannelOf(v)), "^m");
    const auto f = text ? FieldLines(*text) : std::vector<std::string>{};
    // The first "^m" field is parsed as the line state, with -1 when it is missing. Any negative
    // result is rejected.
    const int lines = f.empty() ? -1 : device::Number({{"n", f[0]}}, "n", -1);
    if (lines < 0) {
      BadAnswer();
    }
    std::vector<std::string> shown;
    // Each of the six lines is shown from its bit; a state of 5 shows DTR = 1, RTS = 0, CTS = 1
    // and the rest 0.
    for (std::size_t i = 0; i < kModemStates.size(); ++i) {
      shown.push_back(kModemStates[i] + (lines & (1 << i) ? " = 1" : " = 0"));
    }
    return {{"Lines", JoinLines(shown)}};
  };
  return p;
}

// Turns a declared page into a query whose answer is shown in the "Response" memo; pages 81 and 82
// both declare that input. An answer without `answerMnemonic` raises BadAnswer.
TPageSpec WithResponse(TPageSpec p, const std::string& answerMnemonic,
                       std::function<TCommand(const TValues&, const TDocumentOptions&)> command) {
  p.kind = TPageKind::Query;
  p.query = [command](const TValues& v, const TDocumentOptions& o) -> TPackets {
    return {command(v, o).body};
  };
  p.parse = [answerMnemonic](const ByteString& body, int) -> TValues {
    const auto text = AnswerText(body, answerMnemonic);
    if (!text) {
      BadAnswer();
    }
    return {{"Response", PrinterText(JoinLines(FieldLines(*text)))}};
  };
  return p;
}

TPageSpec Pc2Application() {
  TPageSpec p = DeclarePage(81, "TS081AplikacjaPC2", "TPC2ApplicationControlFrame",
                            "Sterowanie aplikacją PC2 z PC i odbiór statusu", pmDisabled);
  p.inputs = {Combo("Function", "Funkcja", {"Odczyt statusu", "Start transakcji", "Anulowanie"}),
              Combo("TransactionType", "Typ transakcji", {"Sprzedaż", "Zwrot", "Anulowanie"}),
              Check("ReturnsData", "Transakcja zwraca dane (pole 9)"),
              Edit("Data", "Dane transakcji"),
              Memo("Response", "Odpowiedź"),
              Edit("Amount", "Kwota transakcji", "0.00")};
  // All three combo indexes are clamped to 0..2. The amount is passed as the raw text of the
  // field.
  return WithResponse(p, "^s", [](const TValues& v, const TDocumentOptions& o) {
    return controller::Pc2ApplicationControl(
        o, std::clamp(Number(v, "Function"), 0, 2), std::clamp(Number(v, "TransactionType"), 0, 2),
        Ticked(v, "ReturnsData"), Cp1250(v, "Data"), Value(v, "Amount"));
  });
}

TPageSpec ApplicationState() {
  TPageSpec p = DeclarePage(82, "TS082StatusAplikacji", "TApplicationStateControlFrame",
                            "Sterowanie statusem aplikacji ", pmDisabled);
  p.inputs = {Combo("Function", "Funkcja", {"Odczyt statusu", "Ustawienie statusu"}),
              Combo("TransactionType", "Typ transakcji", {"Sprzedaż", "Zwrot", "Anulowanie"}),
              Edit("Options", "Opcje", "0"),
              Edit("Status", "Status", "0"),
              Combo("ValueType", "Typ wartości", {"Brak", "Kwota", "Tekst"}),
              Edit("Data", "Dane transakcji"),
              Memo("Response", "Odpowiedź"),
              Edit("Amount", "Kwota transakcji", "0.00")};
  // The combos are clamped to their option counts, options and status must be non-negative
  // numbers, and the data is converted to Windows-1250.
  return WithResponse(p, "^r", [](const TValues& v, const TDocumentOptions& o) {
    controller::TApplicationState s;
    s.function = std::clamp(Number(v, "Function"), 0, 1);
    s.type = std::clamp(Number(v, "TransactionType"), 0, 2);
    s.options = RequiredNumber(v, "Options", 0, "Opcje muszą być liczbą bez znaku.");
    s.status = RequiredNumber(v, "Status", 0, "Status musi być liczbą bez znaku.");
    s.valueType = std::clamp(Number(v, "ValueType"), 0, 2);
    s.data = Cp1250(v, "Data");
    s.amount = Value(v, "Amount");
    return controller::ApplicationStateControl(o, s);
  });
}

TPageSpec PrintoutTransmission() {
  TPageSpec p = DeclarePage(86, "TS086TransmisjaWydruku", "TPrintoutTransmissionFrame",
                            "Transmisja danych wydruku", pmDisabled);
  p.inputs = {Edit("Function", "Funkcja", "1"), Edit("Printout", "Numer wydruku", "1"),
              Edit("FirstLine", "Od linii", "1"), Edit("LineCount", "Ilość linii", "1"),
              Edit("Data", "Dane")};
  // Function, printout number, first line and line count must all be numbers of at least 0 and
  // share one error message. The page sends the command without parsing an answer.
  return device::SendOne(p, [](const TValues& v, const TDocumentOptions& o) {
    const auto n = [&v](const char* name) {
      return RequiredNumber(v, name, 0, "Funkcja, numer wydruku i linie muszą być liczbami.");
    };
    return controller::PrintoutTransmission(o, n("Function"), n("Printout"), n("FirstLine"),
                                            n("LineCount"), Cp1250(v, "Data"));
  });
}

// --- Further online readouts (142 - 154) -------------------------------------------------------

TPageSpec Readout(int number, const char* sheet, const char* className, const char* title,
                  TPageMarks marks, std::vector<TInputSpec> inputs, const std::string& output,
                  const std::string& answerMnemonic,
                  std::function<TCommand(const TValues&, const TDocumentOptions&)> command) {
  // Like Lines in the service pages, but it splits the answer at each '\r' itself. Empty pieces
  // between two CRs become empty lines, so "a\r\rb" gives three lines. Text after the last CR is
  // kept only when non-empty.
  TPageSpec p = DeclarePage(number, sheet, className, title, marks);
  p.inputs = std::move(inputs);
  p.kind = TPageKind::Query;
  p.query = [command](const TValues& v, const TDocumentOptions& o) -> TPackets {
    return {command(v, o).body};
  };
  p.parse = [output, answerMnemonic](const ByteString& body, int) -> TValues {
    const auto text = AnswerText(body, answerMnemonic);
    if (!text) {
      BadAnswer();
    }
    std::vector<std::string> lines;
    std::string line;
    for (char c : *text) {
      if (c == '\r') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) {
      lines.push_back(line);
    }
    return {{output, PrinterText(JoinLines(lines))}};
  };
  return p;
}

void AppendOnlinePages(std::vector<TPageSpec>& pages) {
  // Page 142 is declared with no marks, while the other pages here use pmDisabled.
  pages.push_back(Readout(
      142, "TS142KluczePubliczne", "TReadPublicKeysFrame", "Odczyt kluczy publicznych TPM", 0,
      {Memo("Keys", "Klucze publiczne")}, "Keys", "@GKEY",
      [](const TValues&, const TDocumentOptions&) { return controller::PublicKeysQuery(); }));
  pages.push_back(
      Readout(143, "TS143LogiProcesow", "TReadLogsFrame", "Odczyt logów procesów", pmDisabled,
              {Combo("Level", "Poziom", {"Wszystkie", "Informacje", "Ostrzeżenia", "Błędy"}),
               Combo("Module", "Moduł", {"Wszystkie", "Fiskalny", "e-paragon", "Komunikacja"}),
               Date("FromDate", "Od daty i czasu"), Date("ToDate", "Do daty i czasu"),
               Memo("Logs", "Odebrane dane")},
              "Logs", "@LOG", [](const TValues& v, const TDocumentOptions&) {
                // Level and module are combo indexes clamped to 0..3, and both dates come from the
                // date inputs.
                return controller::ProcessLogsQuery(std::clamp(Number(v, "Level"), 0, 3),
                                                    std::clamp(Number(v, "Module"), 0, 3),
                                                    DateOf(v, "FromDate"), DateOf(v, "ToDate"));
              }));
  pages.push_back(Readout(
      144, "TS144LogiAktualizacji", "TReadUpgradeLogsFrame", "Odczyt logów aktualizacji",
      pmDisabled, {Memo("Logs", "Odebrane dane")}, "Logs", "#LOG",
      [](const TValues&, const TDocumentOptions&) { return controller::UpgradeLogsQuery(); }));
  TPageSpec init = DeclarePage(151, "TS151InicjalizacjaDanych", "TDataInitializationFrame",
                               "Inicjalizacja danych początkowych", pmDisabled);
  init.inputs = {Edit("UniqueNumber", "Numer unikatowy"), Edit("SerialNumber", "Numer seryjny"),
                 Edit("Mac", "Numer MAC")};
  pages.push_back(device::SendOne(init, [](const TValues& v, const TDocumentOptions& o) {
    // All three identifiers must be non-blank after trimming before any of them is converted and
    // sent.
    for (const char* name : {"UniqueNumber", "SerialNumber", "Mac"}) {
      if (protocol::TrimBlanks(Value(v, name)).empty()) {
        throw protocol::EKestraError("Podaj numer unikatowy, numer seryjny i numer MAC.");
      }
    }
    return controller::DataInitialization(o, Cp1250(v, "UniqueNumber"), Cp1250(v, "SerialNumber"),
                                          Cp1250(v, "Mac"));
  }));
  pages.push_back(Readout(152, "TS152StanAktualizacji", "TReadActualizationStateFrame",
                          "Odczyt informacji o stanie aktualizacji", pmDisabled,
                          {Memo("State", "Stan aktualizacji")}, "State", "$FWUPD",
                          [](const TValues&, const TDocumentOptions&) {
                            return controller::ActualizationStateQuery();
                          }));
  TPageSpec control = DeclarePage(153, "TS153SterowanieAktualizacja", "TActualizationControlFrame",
                                  "Sterowanie procesem aktualizacji", pmDisabled);
  control.inputs = {Combo("Command", "Polecenie",
                          {"Sprawdź dostępność aktualizacji", "Pobierz aktualizację",
                           "Zainstaluj aktualizację", "Anuluj aktualizację"})};
  pages.push_back(device::SendOne(control, [](const TValues& v, const TDocumentOptions&) {
    // The selected command index, clamped to 0..3, is passed to ActualizationControl.
    return controller::ActualizationControl(std::clamp(Number(v, "Command"), 0, 3));
  }));
  pages.push_back(Readout(154, "TS154WysylkiDoRepozytorium", "TRepositoryInformationsFrame",
                          "Pobranie informacji o wysyłkach do repozytorium ", pmDisabled,
                          {Memo("Informations", "Informacje")}, "Informations", "$PROC",
                          [](const TValues&, const TDocumentOptions&) {
                            return controller::RepositoryInformationQuery();
                          }));
}

}  // namespace

// Appends pages 75, 79, 78, 81, 82 and 86 in that order, followed by the online readout pages 142
// to 154.
void AppendTunnelPages(std::vector<TPageSpec>& pages) {
  pages.push_back(Tunnel());
  pages.push_back(TunnelTests());
  pages.push_back(ModemLines());
  pages.push_back(Pc2Application());
  pages.push_back(ApplicationState());
  pages.push_back(PrintoutTransmission());
  AppendOnlinePages(pages);
}

}  // namespace kestra::frames::special
