// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli "params" as a process against kestra-emu on a pseudo-terminal:
// reading, programming, saving and loading whole sets, and the exit codes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <string>

#include "support/program_run.h"

namespace {

using kestra::testing::TRun;

// Builds a path under the directory named by KESTRA_BINARY_DIR, so that variable must point at the
// build tree for any process here to start.
QString Binary(const char* relative) {
  return qEnvironmentVariable("KESTRA_BINARY_DIR") + "/" + relative;
}

// kestra-emu on a pty link: one printer for every run of a test.
class TParamsCli : public ::testing::Test {
 protected:
  // Each test gets its own fixture, so it also gets its own emulator and temporary directory, and
  // values programmed by one test never reach another.
  void SetUp() override {
    kestra::testing::ProcessApp();
    link_ = dir_.filePath("printer");
    // The emulator creates the link file only after it has started, so waitForStarted alone does
    // not prove the link can be opened.
    emu_.start(Binary("src/emulator/kestra-emu"), {"--pty-link", link_});
    ASSERT_TRUE(emu_.waitForStarted(5000));
    // Polls at most 100 times at 50 ms, about 5 s, for the link to appear; the assertion below
    // fails the test if it never does.
    for (int i = 0; i < 100 && !QFileInfo::exists(link_); ++i)
      QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(link_));
  }
  // Stops this test's emulator so that a later test starts from the emulator's initial parameter
  // values.
  void TearDown() override {
    emu_.terminate();
    emu_.waitForFinished(5000);
  }
  // Prefixes every call with "--pty <link> params", so the subcommand and its arguments are all a
  // test has to give.
  TRun Cli(const QStringList& args) { return Run(QStringList{"--pty", link_, "params"} + args); }
  // Runs the controller binary with the caller's environment and a 60000 ms limit; the page tests
  // call it directly because they pass "--pty" themselves, or leave it out for a dry run.
  TRun Run(const QStringList& args) {
    return kestra::testing::RunProgram("src/controller/kestra-cli", args,
                                       QProcessEnvironment::systemEnvironment(), 60000);
  }
  // Files made here live in the temporary directory and are removed with the fixture.
  QString File(const char* name) { return dir_.filePath(name); }

  QTemporaryDir dir_;
  QString link_;
  QProcess emu_;
};

TEST_F(TParamsCli, GetSetSaveAndLoad) {
  // "get FROM TO" reads an inclusive range: 63 to 66 gives four lines, each showing the list item
  // that matches the printer's index.
  const TRun range = Cli({"get", "63", "66"});
  ASSERT_EQ(range.code, 0) << range.err;
  EXPECT_EQ(range.out,
            "63: Serwer HTTP = 0 – Wyłączone\n"
            "64: Szerokość wydruku = 1 – 80 mm\n"
            "65: Czcionka = 0 – Standardowa\n"
            "66: Tryb pracy obcinacza = 2 – Częściowe obcięcie\n");

  // A list parameter takes its index ("64=0"), while text and masks go as typed; the report names
  // the numbers in argument order, not sorted.
  const TRun set = Cli({"set", "64=0", "151=Sieć łąka", "141=5"});
  ASSERT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(set.out, "Zaprogramowano parametry: 64, 151, 141.\n");
  const TRun all = Cli({"get"});
  ASSERT_EQ(all.code, 0) << all.err;
  // One line per parameter row: 356, the same count as DefaultParameterRows in the core tests.
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 356);
  for (const char* line :
       {"0: Autowyłączanie = 999\n", "64: Szerokość wydruku = 0 – 57 mm\n",
        "141: Opcje wydruku nagłówka graficznego = 5\n", "151: SSID WLAN = Sieć łąka\n"})
    EXPECT_NE(all.out.find(line), std::string::npos) << line;

  // A whole set moves through a file: saved, changed on the printer, loaded back.
  const TRun save = Cli({"save", File("zestaw.cfg")});
  // Saved before the next step changes 64 and 151, so the load below has something to restore.
  ASSERT_EQ(save.code, 0) << save.err;
  ASSERT_EQ(Cli({"set", "64=1", "151=Inna"}).code, 0);
  // Every saved section is programmed again, 356 in all, and the empty error output shows that no
  // section was missing.
  const TRun load = Cli({"load", File("zestaw.cfg")});
  ASSERT_EQ(load.code, 0) << load.err;
  EXPECT_EQ(load.out, "Zaprogramowano 356 parametrów.\n");
  EXPECT_EQ(load.err, "");
  const TRun back = Cli({"get", "151", "151"});
  EXPECT_EQ(back.out, "151: SSID WLAN = Sieć łąka\n");
  EXPECT_EQ(Cli({"get", "64", "64"}).out, "64: Szerokość wydruku = 0 – 57 mm\n");

  // A file with one marked section: only that one is programmed, and the
  // sections it lacks are named.
  QFile part(File("czesc.cfg"));
  // Written with LF line ends and UTF-8 text, unlike a saved file, to show that the loader still
  // reads such a file.
  ASSERT_TRUE(part.open(QIODevice::WriteOnly));
  part.write("[64]\nCHECKED=true\nVALUE=1 – 80 mm\n");
  part.close();
  const TRun partial = Cli({"load", File("czesc.cfg")});
  // A partial file is not an error: the exit code stays 0 and the sections the file lacks go to
  // standard error.
  EXPECT_EQ(partial.code, 0) << partial.err;
  EXPECT_EQ(partial.out, "Zaprogramowano parametry: 64.\n");
  EXPECT_NE(partial.err.find("Plik nie zawiera parametrów (bez zmian): 0, 1, 2,"),
            std::string::npos)
      << partial.err;
  // The printer now holds the single value from the partial file.
  EXPECT_EQ(Cli({"get", "64", "64"}).out, "64: Szerokość wydruku = 1 – 80 mm\n");
}

// Exit code 3 means the printer refused the request; 2 means the CLI stopped on its arguments or a
// file before sending anything. Each expected message is matched as a substring of standard error.
TEST_F(TParamsCli, ExitCodes) {
  const struct {
    const char* what;
    QStringList args;
    int code;
    const char* err;
  } cases[] = {
      {"printer refuses a list value beyond its items",
       {"set", "2=12"},
       3,
       "Urządzenie zgłosiło błąd: "},
      {"printer refuses a number beyond its range",
       {"set", "0=1000"},
       3,
       "Urządzenie zgłosiło błąd: "},
      {"no such parameter", {"set", "109=1"}, 2, "NUMER=WARTOŚĆ"},
      {"no value", {"set", "64"}, 2, "NUMER=WARTOŚĆ"},
      {"a character the printer cannot take", {"set", "151=€uro✓"}, 2, "Windows-1250"},
      {"a range of one bound", {"get", "5"}, 2, "OD DO"},
      {"a range that is no number", {"get", "a", "5"}, 2, "OD DO"},
      {"a file that does not exist",
       {"load", "/nonexistent/x.cfg"},
       2,
       "Odczyt parametrów pracy drukarki nie powiódł się..."},
      {"a folder that does not exist",
       {"save", "/nonexistent/x.cfg"},
       2,
       "Zapis parametrów pracy drukarki nie powiódł się..."},
  };
  // All cases run one after another against the same emulator, which is why the check below can
  // show that the refused values left no trace.
  for (const auto& c : cases) {
    const TRun run = Cli(c.args);
    EXPECT_EQ(run.code, c.code) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.what << ": " << run.err;
  }
  // Nothing of the refused values reached the printer.
  EXPECT_EQ(
      Cli({"get", "0", "2"}).out,
      "0: Autowyłączanie = 999\n1: Autowygaszanie = 60\n2: Kontrast wydruku = 9 (maksymalny)\n");
  // An empty file marks nothing: nothing to send.
  QFile empty(File("pusty.cfg"));
  // A file with no sections marks no row at all.
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  const TRun nothing = Cli({"load", File("pusty.cfg")});
  // Loading such a file fails like "--send" with nothing marked: exit code 2, with the same
  // message.
  EXPECT_EQ(nothing.code, 2);
  EXPECT_NE(nothing.err.find("Nie zaznaczono żadnych parametrów do wysłania."), std::string::npos);
}

// The page itself from a terminal: grid cells by row (row 65 is parameter 64).
TEST_F(TParamsCli, PageSeventyFourReadsAndPrograms) {
  // Without "--pty" the dry run only prints the body it would send. Cells are keyed as
  // PREFIX.ROW.COLUMN, column 1 holding the mark and column 2 the value; both the "Parameters" and
  // "Parametry" prefixes are accepted.
  const TRun dry = Run({"page", "74", "--dry-run", "--set", "Parameters.65.1=1", "--set",
                        "Parametry.65.2=0 – 57 mm"});
  EXPECT_EQ(dry.code, 0) << dry.err;
  // The list item "0 – 57 mm" is sent as its index 0, and control bytes are shown by name, such as
  // <CR>.
  EXPECT_EQ(dry.out, "-> 1^c64<CR>0<CR>\n");
  const TRun send = Run({"--pty", link_, "page", "74", "--set", "Parameters.65.1=1", "--set",
                         "Parameters.65.2=0 – 57 mm"});
  EXPECT_EQ(send.code, 0) << send.err;
  // With command version 1 and the range 64 to 64, the page sends a range query and then prints
  // the printer's framed answer.
  const TRun read = Run({"--pty", link_, "page", "74", "--read", "--set", "Wersja=1", "--set",
                         "Od=64", "--set", "Do=64"});
  EXPECT_EQ(read.code, 0) << read.err;
  EXPECT_NE(read.out.find("-> 0;1^c64/64/\n<- <ESC>P^c64<CR>0<CR>"), std::string::npos) << read.out;
  // Nothing is marked on a fresh page, so sending fails with exit code 2 and only the one message.
  const TRun nothing = Run({"--pty", link_, "page", "74", "--send"});
  EXPECT_EQ(nothing.code, 2);
  EXPECT_EQ(nothing.err, "Nie zaznaczono żadnych parametrów do wysłania.\n");
}

}  // namespace
