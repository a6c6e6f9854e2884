// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli "report" and "cash" as a process against the emulated printer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QProcess>

#include <string>

#include "support/program_run.h"

namespace {

using kestra::testing::Cli;
using kestra::testing::TRun;

// Uses substring search, so an empty part always counts as found.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each case runs the program once with --dry-run and compares the whole of stdout, so any extra
// output fails the case. The case with `--date 2026-03-04` shows the date going out as two-digit
// year, month and day after a leading 1: "1;26;03;04".
TEST(ReportsCli, DryRunPrintsThePagesBodies) {
  const struct {
    QStringList args;
    std::string out;
  } cases[] = {
      {{"report", "daily", "--dry-run"}, "-> #r\n"},
      {{"report", "daily", "--date", "2026-03-04", "--dry-run"}, "-> 1;26;03;04#r\n"},
      {{"report", "shift", "--non-zeroing", "--cashier", "Ewa", "--dry-run"},
       "-> 23#k01<CR>Ewa<CR>\n"},
      {{"report", "periodic", "--from-number", "0", "--to-number", "10000", "--dry-run"},
       "-> 16#o0/10000/\n"},
      {{"report", "periodic", "--from", "2025-01-01", "--to", "2025-12-31", "--kind",
        "Podsumowanie sprzedaży (niefiskalny)", "--dry-run"},
       "-> 25;01;01;25;12;31;1#o\n"},
      {{"report", "periodic", "--version", "HALVERN", "--kind", "3", "--from", "2026-02-01",
        "--dry-run"},
       "-> 26;02@y\n"},
      {{"cash", "in", "440", "--dry-run"}, "-> 0#i440/\n"},
      {{"cash", "out", "12.50", "--form", "11", "--signature", "--dry-run"}, "-> 99;1#d12.50/\n"},
      {{"cash", "in", "5", "--receipt-number", "P7", "--dry-run"}, "-> 0#i5/<CR><CR>P7<CR>\n"},
  };
  for (const auto& c : cases) {
    // Names the failing command line in the failure output, because every case shares one loop.
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const TRun run = Cli(c.args);
    // Streams stderr on failure, because that is where the program's complaint would be.
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

// Exit code 2 marks rejected input. The message fragment is looked for in stderr. Cases run with
// --emulator expect the same code, so the rejection must not depend on whether a printer is
// reached.
TEST(ReportsCli, BadInputExitsTwoWithAPolishMessage) {
  const struct {
    QStringList args;
    const char* message;
  } cases[] = {
      {{"cash", "in", "0", "--dry-run"}, "większą od zera"},
      {{"cash", "out", "abc", "--emulator"}, "kwotę"},
      {{"cash", "in", "1", "--form", "Bitcoin", "--dry-run"}, "--form"},
      {{"report", "daily", "--date", "2026-02-30", "--dry-run"}, "RRRR-MM-DD"},
      {{"report", "periodic", "--from-number", "9", "--to-number", "1", "--dry-run"},
       "nie może być większy"},
      {{"report", "periodic", "--from", "2026-05-01", "--to", "2026-04-01", "--dry-run"},
       "nie może być późniejsza"},
      {{"report", "periodic", "--kind", "3", "--from-number", "1", "--to-number", "2", "--dry-run"},
       "nie ma takiego raportu"},
      {{"report", "shift", "--cashier", "", "--emulator"}, "nie może być puste"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const TRun run = Cli(c.args);
    // Streams stdout here, because stderr is already checked by the next expectation.
    EXPECT_EQ(run.code, 2) << run.out;
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
  }
}

// Each --emulator run is a separate process. The expectations rely on every run starting a fresh
// printer: the 440 paid in by the earlier run does not cover the later cash out, and the earlier
// daily report is not there for the periodic one.
TEST(ReportsCli, PrinterVerdictDecidesTheExitCode) {
  TRun run = Cli({"--emulator", "report", "daily"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "-> #r\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "Raport dobowy wykonany.")) << run.out;

  run = Cli({"--emulator", "cash", "in", "440"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "Wpłata do kasy wykonana.")) << run.out;

  // A fresh printer's drawer is empty: it refuses and says why.
  run = Cli({"--emulator", "cash", "out", "10"});
  // Exit code 3 is what a printer refusal is expected to give, distinct from 2 for bad input and 1
  // for a link failure.
  EXPECT_EQ(run.code, 3);
  EXPECT_TRUE(Has(run.err, "Za mało gotówki w kasie (1140)")) << run.err;

  // No daily report yet: nothing to sum.
  run = Cli({"--emulator", "report", "periodic", "--from-number", "1", "--to-number", "5"});
  EXPECT_EQ(run.code, 3);
  EXPECT_TRUE(Has(run.err, "Brak danych raportu w podanym zakresie")) << run.err;

  run = Cli({"--emulator", "report", "shift"});
  EXPECT_EQ(run.code, 0) << run.err;

  // The confirming date must be the printer's own.
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  run = Cli({"--emulator", "report", "daily", "--date", today});
  EXPECT_EQ(run.code, 0) << run.err;
  run = Cli({"--emulator", "report", "daily", "--date", "2001-01-01"});
  EXPECT_EQ(run.code, 3);
  // Checks only the bracketed fragment of the refusal text.
  EXPECT_TRUE(Has(run.err, "(7)")) << run.err;
}

TEST(ReportsCli, LinkFailureExitsOne) {
  // Points the link at port 1 on the local host with a short timeout. The expected result is a
  // failed link, exiting with 1 without the printer ever answering.
  const TRun run = Cli({"--settings", "PortName=TCP/IP;Host=127.0.0.1;Port=1", "--timeout", "300",
                        "report", "daily"});
  // Streams both outputs, because a wrong code could come from either a rejection or a refusal.
  EXPECT_EQ(run.code, 1) << run.out << run.err;
}

}  // namespace
