// Copyright (c) 2026 Kestra workbench developers.
// Operation pages from a terminal: kestra-cli "pages" and "page N" as a
// process, and KestraPL --list-pages without a display.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <string>

#include "support/program_run.h"

namespace {

using kestra::testing::Cli;
using kestra::testing::TRun;

TEST(CliPages, ListsThePagesAsTheWorkbenchDoesWithoutADisplay) {
  QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
  noDisplay.remove("DISPLAY");
  noDisplay.remove("WAYLAND_DISPLAY");
  // A platform that does not exist: creating the application would abort.
  noDisplay.insert("QT_QPA_PLATFORM", "kestra-no-such-platform");
  const TRun workbench =
      kestra::testing::RunProgram("src/app/KestraPL", {"--list-pages"}, noDisplay);
  // ASSERT stops the test on a failed run, because the output checks below would only add noise;
  // stderr is printed to show why it failed.
  ASSERT_EQ(workbench.code, 0) << workbench.err;
  // rfind(x, 0) == 0 is the starts-with idiom: the search may only begin at position 0, so the
  // listing must open with page 1. Each line is the number, a tab, the caption, a tab and the
  // visibility.
  EXPECT_EQ(workbench.out.rfind("1\tUstawienie daty i czasu\tvisible\n", 0), 0u);
  // The leading newline anchors page 90 to the start of a line, so a number such as 190 cannot
  // match. Hidden pages are listed too.
  EXPECT_NE(workbench.out.find("\n90\tRabat / narzut do pozycji paragonu\thidden\n"),
            std::string::npos);
  // The terminal tool needs no display variables. Whole-output equality then requires both
  // programs to produce the same listing, byte for byte.
  const TRun cli = Cli({"pages"});
  EXPECT_EQ(cli.code, 0);
  EXPECT_EQ(cli.out, workbench.out);
}

// Each case builds bodies without a printer. Fields are named by caption or by a second name
// ("Lines" and "Linie paragonu" address one grid; "Version" and "Wersja rozkazu" one field). Grid
// cells are written as name.row.column, and list items are given by text or by index. Two filled
// grid rows give two "-> " lines.
TEST(CliPages, DryRunPrintsTheBodiesTheDeclarationBuilds) {
  const struct {
    const char* name;
    QStringList args;
    std::string out;
  } cases[] = {
      {"clock",
       {"page", "1", "--set", "Data i czas=2026-03-04 05:06:07"},
       "-> 26;03;04;05;06;07$c\n"},
      {"sales line by caption and grid cells",
       {"page",  "8",
        "--set", "Nr linii=3",
        "--set", "Linie paragonu.1.0=Chleb",
        "--set", "Lines.1.1=2",
        "--set", "Lines.1.2=A",
        "--set", "Lines.1.3=3.50",
        "--set", "Lines.1.4=7.00",
        "--set", "Lines.2.0=Mleko",
        "--set", "Lines.2.1=-1",
        "--set", "Lines.2.2=B",
        "--set", "Lines.2.3=2",
        "--set", "Lines.2.4=2"},
       "-> 3$lChleb<CR>2<CR>A/3.50/7.00/\n-> 0$lMleko<CR>1<CR>B/2/2/\n"},
      {"closing, list item by its text",
       {"page", "10", "--set", "Wersja rozkazu=2, 3, 4", "--set", "Rodzaj rabatu=Rabat %", "--set",
        "Rabat=5", "--set", "Razem=12.50", "--set", "Wpłata=20"},
       "-> 1;0;0;0;1;0$e00A<CR>20/12.50/5/\n"},
      {"closing, list item by its index",
       {"page", "10", "--set", "Version=1", "--set", "DiscountKind=1", "--set", "Discount=5"},
       "-> 1;0;0;0;1;0$e00A<CR>0/0/5/\n"},
      {"a list whose items follow the protocol",
       {"page", "7", "--set", "Rodzaj paragonu=Credit Note OFF-LINE - całość", "--set",
        "Wersja protokołu=Kenijska"},
       "-> 1;0;0;0;0;2$hk\n"},
      {"a check list by item text and index",
       {"page", "96", "--set", "Data sprzedaży=2026-03-04 05:06:07", "--set",
        "Opcje wydruku=Pogrubiony nr NIP sprzedawcy, 0"},
       "-> 1;0;0;0;26;03;04;33;0;0;0@c<CR><CR><CR><CR><CR><CR>\n"},
      {"a check list as ticks",
       {"page", "96", "--set", "Data sprzedaży=2026-03-04 05:06:07", "--set",
        "Opcje wydruku=0000000000000000001"},
       "-> 1;0;0;0;26;03;04;0;0;0;16@c<CR><CR><CR><CR><CR><CR>\n"},
      {"a fixed packet", {"page", "166"}, "-> @tc\n"},
      {"a query", {"page", "45", "--read"}, "-> #n\n"},
  };
  for (const auto& c : cases) {
    QStringList args = c.args;
    // --dry-run is added to every case, so nothing is sent and only the built bodies reach stdout.
    args << "--dry-run";
    const TRun run = Cli(args);
    EXPECT_EQ(run.code, 0) << c.name << ": " << run.err;
    // Full equality: an extra body or a missing trailing newline fails the case. The case name
    // labels the failure.
    EXPECT_EQ(run.out, c.out) << c.name;
  }
}

// --emulator runs against the in-process emulator. The output interleaves "-> " sent and "<- "
// received lines, with control bytes spelled out by name, before the decoded field values.
TEST(CliPages, ReadsTheClockAndTheLastErrorFromTheEmulator) {
  const TRun clock = Cli({"--emulator", "page", "23", "--read"});
  ASSERT_EQ(clock.code, 0) << clock.err;
  EXPECT_EQ(clock.out.rfind("-> #c\n<- <ESC>P1#C", 0), 0u) << clock.out;
  // The emulator's clock value is not fixed, so only its "20" prefix is located.
  const auto result = clock.out.find("\nData i czas = 20");
  ASSERT_NE(result, std::string::npos) << clock.out;
  // The size check requires the output to end right after one timestamp. For example, with the
  // match at p, the length must be p + 35: 15 for "\nData i czas = ", 19 for the timestamp and 1
  // for the newline.
  EXPECT_EQ(clock.out.size(), result + std::string("\nData i czas = 2026-01-01 00:00:00\n").size());

  // No --read is given here, yet page 45 still sends its query and prints the decoded answer.
  const TRun error = Cli({"--emulator", "page", "45"});
  ASSERT_EQ(error.code, 0) << error.err;
  EXPECT_EQ(error.out, "-> #n\n<- <ESC>P1#E0<ESC>\\\nOdesłany kod błędu = 0\nOpis = Brak błędu\n");
}

TEST(CliPages, AsksTheStatusBytesAsTheStatusPageDoes) {
  // Page 44 sends the one-byte DLE and ENQ requests, prints each one-byte answer and then its
  // decoded lines.
  const TRun both = Cli({"--emulator", "page", "44"});
  ASSERT_EQ(both.code, 0) << both.err;
  // An idle emulator: on-line, fiscal, last command and transaction fine.
  EXPECT_EQ(both.out.rfind("-> <DLE>\n<- t\n-> <ENQ>\n<- m\nOdebrany status DLE = 0x74\n", 0), 0u)
      << both.out;
  // The decoded lines are only checked for presence, not order. Each one is anchored by newlines
  // so a partial line cannot match.
  for (const char* line :
       {"\nStan DLE = On-Line\n", "\nKomunikat DLE = \n", "\nOdebrany status ENQ = 0x6D\n",
        "\nStan ENQ = Urządzenie jest w trybie fiskalnym\nOstatni rozkaz "
        "został wykonany poprawnie\nOstatnia transakcja została sfinalizowana "
        "poprawnie\n"}) {
    EXPECT_NE(both.out.find(line), std::string::npos) << line << " in\n" << both.out;
  }
  // Setting the DLE field to 0 leaves the DLE request out: the output starts with ENQ and holds no
  // "DLE =" line.
  const TRun enqOnly = Cli({"--emulator", "page", "44", "--set", "DLE=0"});
  ASSERT_EQ(enqOnly.code, 0) << enqOnly.err;
  EXPECT_EQ(enqOnly.out.rfind("-> <ENQ>\n<- m\n", 0), 0u) << enqOnly.out;
  EXPECT_EQ(enqOnly.out.find("DLE ="), std::string::npos) << enqOnly.out;
  const TRun dry = Cli({"page", "44", "--dry-run"});
  // In a dry run only the two requests are printed, with no answers.
  EXPECT_EQ(dry.out, "-> <DLE>\n-> <ENQ>\n");
}

// Input faults exit with 2 and the printer's refusal with 3. Only the start of stderr is compared,
// because some messages go on to list the allowed items.
TEST(CliPages, InputErrorsAndRefusalsHaveTheirExitCodes) {
  const struct {
    const char* name;
    QStringList args;
    int code;
    std::string message;
  } cases[] = {
      {"unknown input",
       {"page", "23", "--set", "Nic=1", "--dry-run"},
       2,
       "Strona 23 nie ma pola „Nic”.\n"},
      {"list item",
       {"page", "22", "--set", "Typ obsługi=9", "--dry-run"},
       2,
       "Pole „Typ obsługi” przyjmuje pozycję listy albo jej numer od 0: "},
      {"the page's own message",
       {"page", "8", "--set", "Nr linii=x", "--set", "Lines.1.0=a"},
       2,
       "Pole „Nr linii” musi zawierać liczbę całkowitą nieujemną.\n"},
      {"grid outside its rows",
       {"page", "8", "--set", "Lines.101.0=a", "--dry-run"},
       2,
       "Tabela „Linie paragonu” ma wiersze 1–100 i kolumny 0–9.\n"},
      {"a page working in its window",
       {"page", "61", "--dry-run"},
       2,
       "Strona 61 „Wysłanie pliku tekstowego” nie wysyła ani nie odczytuje danych z "
       "deklaracji"},
      {"read of a send page",
       {"page", "1", "--read", "--dry-run"},
       2,
       "Strona 1 „Ustawienie daty i czasu” tylko wysyła (--send).\n"},
      {"no such page", {"page", "4242", "--dry-run"}, 2, "Nie ma strony 4242"},
      {"an item the protocol does not offer",
       {"page", "7", "--set", "Rodzaj paragonu=Debit Note ON-LINE", "--dry-run"},
       2,
       "Pole „Rodzaj paragonu” przyjmuje pozycję listy albo jej numer od 0: „Paragon ON-LINE”, "
       "„Paragon OFF-LINE”.\n"},
      {"a check list item",
       {"page", "96", "--set", "Opcje wydruku=19", "--dry-run"},
       2,
       "Pole „Opcje wydruku” przyjmuje pozycje listy"},
      {"printer refusal",
       {"--emulator", "page", "10", "--set", "Razem=1"},
       3,
       "Urządzenie zgłosiło błąd: Próba zakończenia nie rozpoczętego paragonu (29)\n"},
  };
  for (const auto& c : cases) {
    const TRun run = Cli(c.args);
    EXPECT_EQ(run.code, c.code) << c.name << ": " << run.err;
    // Starts-with check on stderr. In the "page's own message" case no --dry-run is given, yet the
    // code is 2, so the field check fails before anything is sent.
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.name << ": " << run.err;
  }
  // The refused body and the status check are shown before the error.
  const TRun refused = Cli({"--emulator", "page", "10", "--set", "Razem=1"});
  // Only the start of stdout is pinned; the ENQ answer and the lines after it are not.
  EXPECT_EQ(refused.out.rfind("-> 1;0$e00A<CR>0/1/\n-> <ENQ>\n", 0), 0u) << refused.out;
}

}  // namespace
