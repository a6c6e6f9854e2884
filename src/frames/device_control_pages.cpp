// Copyright (c) 2026 Kestra workbench developers.
// The pages that drive the printer's devices: display, drawer, paper, sound,
// menu, self-tests, restart, notifications and the device's transmission log.
#include <fmt/format.h>

#include "controller/command_builders_device.h"
#include "frames/device_answers.h"
#include "frames/device_page_tools.h"
#include "protocol/code_page.h"
#include "protocol/text.h"

namespace kestra::frames::device {

namespace {

using controller::TCommand;
using controller::TDocumentOptions;

// --- Display (26) ------------------------------------------------------------------

// The display modes of "Opcje": the line the text starts on and whether a
// form feed clears the display first.
struct TDisplayMode {
  // The combo entry shown for this mode; the array order gives the combo index.
  const char* text;
  int line;
  bool formFeed;
};
// Indexed by the "Options" combo value, so the order of entries must match the combo items built
// in Display().
constexpr TDisplayMode kDisplayModes[] = {
    {"Tekst od pierwszej linii", 0, false},
    {"Wyczyść wyświetlacz i pokaż tekst od pierwszej linii", 0, true},
    {"Tekst w drugiej linii", 2, false},
    {"Wyczyść wyświetlacz i pokaż tekst w drugiej linii", 2, true},
};

std::vector<TCommand> DisplayCommands(const TValues& v, const TDocumentOptions& o) {
  // The clamp keeps the index inside the four entries, so any number picks a mode and the array is
  // never read out of bounds.
  const auto& mode = kDisplayModes[std::clamp(Number(v, "Options"), 0,
                                              static_cast<int>(std::size(kDisplayModes)) - 1)];
  std::vector<std::string> lines = MemoLines(Value(v, "Text"));
  for (auto& l : lines) {
    // The command builders get Windows-1250 text, so each UTF-8 memo line is converted before any
    // command is made.
    l = protocol::Utf8ToWindows1250(l);
  }
  std::vector<TCommand> out = {controller::DisplayFirstLine(
      o, mode.line, lines.empty() ? std::string() : lines.front(), mode.formFeed)};
  if (lines.size() > 1) {
    out.push_back(
        controller::DisplayNextLines(o, mode.line == 0 ? 2 : mode.line + 1,
                                     std::vector<std::string>(lines.begin() + 1, lines.end())));
  }
  return out;
}

// Preview (build) and sending both go through DisplayCommands, so the packets shown are the ones
// sent.
TPageSpec Display() {
  TPageSpec p = DeclarePage(26, "TS026Wyswietlacz", "TDisplayFrame", "Wyświetlacz");
  std::vector<std::string> modes;
  for (const auto& m : kDisplayModes) {
    modes.emplace_back(m.text);
  }
  p.inputs = {Combo("Options", "Opcje", modes), {TInputKind::Text, "Text", "Tekst", "Kestra"}};
  // Only the bodies are shown here; the per-command flags matter just when sending.
  p.build = [](const TValues& v, const TDocumentOptions& o) -> TPackets {
    TPackets out;
    for (const auto& c : DisplayCommands(v, o)) {
      out.push_back(c.body);
    }
    return out;
  };
  // The first line goes framed without a checksum, the next ones with it.
  p.send = [](TPageRunner& runner, controller::TKX400& kx, const TValues& v) -> TValues {
    // Each command goes in its own SendAll call with that command's own flags, so the two commands
    // keep their different framing.
    for (const auto& c : DisplayCommands(v, kx.Options())) {
      runner.SendAll({c.body}, c.flags, false);
    }
    return {};
  };
  return p;
}

// --- Drawer (27), paper (42), sound (43), menu (98), restart (48) ------------------------

std::vector<TPageSpec> SimpleControls() {
  // Each of these pages sends a single fixed or parameterised command through SendOne.
  std::vector<TPageSpec> out;
  out.push_back(
      SendOne(DeclarePage(27, "TS027Szuflada", "TDrawerFrame", "Szuflada"),
              [](const TValues&, const TDocumentOptions&) { return controller::OpenDrawer(); }));

  TPageSpec feed = DeclarePage(42, "TS042WysuwPapieru", "TPaperFeedFrame", "Wysuw papieru");
  feed.inputs = {Edit("Lines", "Ilość linii papieru do wysunięcia", "1"),
                 Check("Cut", "Obetnij po wysunięciu")};
  out.push_back(SendOne(feed, [](const TValues& v, const TDocumentOptions&) {
    // The -1 default makes a missing or non-numeric entry fall into the rejected range, like any
    // value outside 0 to 255.
    const int lines = Number(v, "Lines", -1);
    if (lines < 0 || lines > 255) {
      throw protocol::EKestraError("Ilość linii papieru musi być liczbą od 0 do 255.");
    }
    return controller::PaperFeed(lines, Ticked(v, "Cut"));
  }));

  out.push_back(
      SendOne(DeclarePage(43, "TS043Dzwiek", "TSoundFrame", "Dźwięk"),
              [](const TValues&, const TDocumentOptions&) { return controller::Beep(); }));
  out.push_back(
      SendOne(DeclarePage(98, "TS098Menu", "TMenuFrame", "Wejście do menu"),
              [](const TValues&, const TDocumentOptions&) { return controller::EnterMenu(); }));
  out.push_back(SendOne(
      DeclarePage(48, "TS048Restart", "TRestartFrame", "Restart drukarki"),
      [](const TValues&, const TDocumentOptions&) { return controller::RestartPrinter(); }));
  return out;
}

// --- Self-tests (99) -----------------------------------------------------------------

struct TSelfTest {
  const char* entry;
  int number;
  const char* label;
};
constexpr TSelfTest kSelfTests[] = {
    {"Moduł fiskalny - ROM", 1, "ROM fiskalnego - "},
    {"Moduł fiskalny - RAM", 20, "RAM fiskalnego (szybki) - "},
    {"Moduł fiskalny - RAM (wolny - TERNA)", 6, "RAM fiskalnego (wolny) - "},
    {"Moduł fiskalny - zegar", 5, "Zegar czasu rzeczywistego - "},
    {"Moduł fiskalny - pamięć fiskalna", 7, "Pamięć fiskalna - "},
    {"Moduł fiskalny - mechanizm drukujący", 4, "Mechanizm drukujący - "},
    {"Moduł fiskalny - akumulator", 2, "Akumulator - "},
    {"Moduł fiskalny - wyświetlacz klienta", 3, "Wyświetlacz klienta - "},
    {"Moduł aplikacyjny - ROM", 10, "ROM aplikacyjnego - "},
    {"Moduł aplikacyjny - RAM", 9, "RAM aplikacyjnego - "},
    {"Moduł aplikacyjny - wyświetlacz", 11, "Wyświetlacz LCD - "},
    {"Moduł aplikacyjny - klawiatura", 12, "Klawiatura - "},
    {"Moduł aplikacyjny - czujnik zwijania", 37, "Czujnik zwijania - "},
    {"Moduł aplikacyjny - głośniczek", 13, "Głośniczek - "},
    {"Moduł aplikacyjny - diody świecące", 14, "Diody świecące - "},
    {"Moduł aplikacyjny - szuflada", 15, "Szuflada - "},
    {"Moduł aplikacyjny - zworki", 18, "Zworki - "},
    {"Moduł aplikacyjny - sygnały modemowe", 19, "Sygnały modemowe - "},
    {"Moduł aplikacyjny - pokrywa (TERNA)", 16, "Pokrywa - "},
    {"Moduł aplikacyjny - stacyjka (TERNA)", 17, "Stacyjka - "},
    {"Moduł aplikacyjny - EEPROM", 41, "EEPROM - "},
    {"Moduł aplikacyjny - RS232 - COM1", 35, "RS232 - COM1 - "},
    {"Moduł aplikacyjny - RS232 - COM2", 31, "RS232 - COM2 - "},
    {"Moduł aplikacyjny - RS232 - COM3", 50, "RS232 - COM3 - "},
    {"Moduł aplikacyjny - RS232 - COM4", 51, "RS232 - COM4 - "},
    {"Moduł aplikacyjny - podśw. wyśw. obsługi", 38, "Podświetlenie wyświetlacza obsługi - "},
    {"Moduł aplikacyjny - podśw. wyśw. klienta", 39, "Podświetlenie wyświetlacza klienta - "},
};

// The checkbox input name comes from the test number, e.g. number 20 gives "Test20". The inputs,
// query and read all use this name, so they always refer to the same checkbox.
std::string TestName(const TSelfTest& t) {
  return fmt::format("Test{}", t.number);
}

// Only the ticked tests are run, in table order, and their labelled results go into the "Results"
// memo.
TPageSpec SelfTests() {
  TPageSpec p = DeclarePage(99, "TS099TestyDrukarki", "TTestsFrame", "Testy drukarki");
  p.kind = TPageKind::Query;
  for (const auto& t : kSelfTests) {
    p.inputs.push_back(Check(TestName(t), t.entry));
  }
  p.inputs.push_back(Memo("Results", "Wyniki testów"));
  // The preview lists one SelfTest packet for each ticked test, in the same order that read sends
  // them.
  p.query = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    TPackets out;
    for (const auto& t : kSelfTests) {
      if (Ticked(v, TestName(t))) {
        out.push_back(controller::SelfTest(t.number).body);
      }
    }
    return out;
  };
  // Exchanges the tests one at a time, so each answer can be labelled with its own test.
  p.read = [](TPageRunner& runner, controller::TKX400& kx, const TValues& v) -> TValues {
    // The answer timeout is raised to 60000 ms while this scope lives, because a self-test answers
    // only when it has finished.
    TAnswerTimeoutScope timeout(kx, 60000);
    TLines results;
    for (const auto& t : kSelfTests) {
      if (!Ticked(v, TestName(t))) {
        continue;
      }
      const ByteString answer = Exchange(runner, controller::SelfTest(t.number));
      // Only the frame is checked; a framed answer goes whole to SelfTestResult, which expects it
      // framed.
      if (!IsFramed(answer)) {
        CheckedAnswer(answer);  // raises the frame error
      }
      // Gives a line such as "ROM fiskalnego - OK".
      results.push_back(t.label + SelfTestResult(answer));
    }
    return {{"Results", JoinLines(results)}};
  };
  return p;
}

// --- Notifications (80), device transmission log (176) ------------------------------------

TPageSpec Notifications() {
  // The flag mask is programmed with build, and the latest notification flags are read with query
  // and parse.
  TPageSpec p = DeclarePage(80, "TS080Powiadomienia", "TNotificationsFrame", "Powiadomienia");
  p.kind = TPageKind::SendOrRead;
  p.inputs = {Edit("Flags", "Flagi powiadomień", "0"),
              Check("BlockAfterReceipt", "Blokuj port PC na 5 sekund po zakończeniu paragonu"),
              Check("BlockAfterPrintout",
                    "Blokuj port PC na 5 sekund po zakończeniu wydruku (innego niż paragon)"),
              Check("AutoReceive", "Odbieraj informacje automatycznie"),
              Memo("Received", "Odebrane powiadomienia")};
  p.build = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    // The flags are accepted only as 1 to 10 decimal digits, so stoll cannot overflow. The value
    // must also be at most 4294967295; for example, "4294967296" passes the length test but fails
    // here. The assignment inside the condition runs only once the earlier tests have passed.
    const std::string flags(protocol::TrimBlanks(Value(v, "Flags")));
    long long mask = 0;
    if (flags.empty() || flags.size() > 10 ||
        flags.find_first_not_of("0123456789") != std::string::npos ||
        (mask = std::stoll(flags)) > 0xFFFFFFFFll) {
      throw protocol::EKestraError("Flagi powiadomień muszą być liczbą od 0 do 4294967295.");
    }
    return {controller::NotificationsProgram(mask, Ticked(v, "BlockAfterReceipt"),
                                             Ticked(v, "BlockAfterPrintout"))
                .body};
  };
  p.query = [](const TValues&, const TDocumentOptions&) -> TPackets {
    return {controller::NotificationsPoll().body};
  };
  // With no "^e" in the answer the memo is left empty; otherwise the first field after "^e" is
  // shown behind a fixed caption.
  p.parse = [](const ByteString& body, int) -> TValues {
    const std::string flags = FieldAfter(body, "^e");
    return {{"Received", body.find("^e") == ByteString::npos
                             ? std::string()
                             : "Odebrane flagi powiadomień: " + flags}};
  };
  return p;
}

// Reads the device's own log of transmissions, starting from the "From" value, with the three tick
// options.
TPageSpec DeviceLog() {
  TPageSpec p = DeclarePage(176, "TS176TransmisjaZalogowana", "TTransmissionLogFrame",
                            "Transmisja zalogowana przez urządzenie");
  p.inputs = {Edit("From", "Log z", "0"), Check("OverPC2", "Odczyt po PC2"),
              Check("WritesOnly", "Tylko zapis"), Check("NoIntervals", "Pomiń odstępy czasowe"),
              Memo("Log", "Zalogowana transmisja")};
  p.kind = TPageKind::Query;
  p.query = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    return {controller::TransmissionLogQuery(std::string(protocol::TrimBlanks(Value(v, "From"))),
                                             Ticked(v, "OverPC2"), Ticked(v, "WritesOnly"),
                                             Ticked(v, "NoIntervals"))
                .body};
  };
  p.parse = [](const ByteString& body, int) -> TValues {
    const auto at = body.find("?m");
    if (at == ByteString::npos) {
      return {{"Log", ""}};
    }
    // Skips the two-character "?m" and leaves out the body's last two characters.
    std::string text = body.substr(at + 2, body.size() - at - 4);
    TLines lines;
    std::size_t start = 0;
    // Splits on CR LF, converting each line from Windows-1250. A trailing CR LF adds no empty
    // line: "a\r\nb\r\n" gives "a" and "b".
    while (start < text.size()) {
      auto end = text.find("\r\n", start);
      if (end == std::string::npos) {
        end = text.size();
      }
      lines.push_back(protocol::Windows1250ToUtf8(text.substr(start, end - start)));
      start = end + 2;
    }
    return {{"Log", JoinLines(lines)}};
  };
  return p;
}

}  // namespace

// The simple controls come first, then the display, self-test, notification and log pages, in that
// order.
void AppendControlPages(std::vector<TPageSpec>& pages) {
  for (auto& p : SimpleControls()) {
    pages.push_back(std::move(p));
  }
  for (auto make : {Display, SelfTests, Notifications, DeviceLog}) {
    pages.push_back(make());
  }
}

}  // namespace kestra::frames::device
