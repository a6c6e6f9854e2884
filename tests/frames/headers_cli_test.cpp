// Copyright (c) 2026 Kestra workbench developers.
// The header pages from a terminal: kestra-cli "page 145" and "page 161" as a
// process against its in-process emulator.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <string>

#include "support/program_run.h"

namespace {

using kestra::testing::Cli;
using kestra::testing::TRun;

// Three runs of the command-line program against its emulator: a plain read, a send followed by a
// read, and a send the checks refuse; each gives back its exit code and both output streams.
TEST(HeadersCli, StructuredHeaderReadProgrammedAndRefused) {
  // A read needs no header typed in: the empty page would not pass the checks.
  const TRun read = Cli({"--emulator", "page", "145", "--read"});
  ASSERT_EQ(read.code, 0) << read.err;
  EXPECT_NE(read.out.find("-> ^h\n"), std::string::npos) << read.out;
  EXPECT_NE(read.out.find("Nagłówek = 1. [do środka] KESTRA EMULATOR SP. Z O.O.\n"
                          "2. [do środka] ul. Drukarska 1\n3. [do środka] 00-950 Warszawa\n"),
            std::string::npos)
      << read.out;

  const TRun sent = Cli({"--emulator", "page",
                         "145",        "--send-and-read",
                         "--set",      "Lines.1.1=1",
                         "--set",      "Lines.1.2=1",
                         "--set",      "Lines.1.3=Firma",
                         "--set",      "Lines.2.0=2",
                         "--set",      "Lines.2.2=2",
                         "--set",      "Lines.2.3=00-001",
                         "--set",      "Lines.2.4=3",
                         "--set",      "Lines.2.5=Gdynia"});
  ASSERT_EQ(sent.code, 0) << sent.err;
  // The body opens with the line count and each line's field count: "2;1;2#a" is two lines,
  // holding one field and two fields.
  EXPECT_NE(sent.out.find("-> 2;1;2#a1/1/1/Firma<CR>2/0/2/3/00-001<CR>Gdynia<CR>\n"),
            std::string::npos)
      << sent.out;
  EXPECT_NE(sent.out.find("1. [do środka, pogrubienie] Firma\n2. [do prawej] 00-001 Gdynia"),
            std::string::npos)
      << sent.out;

  // Only a postal code is given and no taxpayer name, so the header fails its checks before
  // anything is sent.
  const TRun refused =
      Cli({"--emulator", "page", "145", "--set", "Lines.1.2=2", "--set", "Lines.1.3=00-001"});
  // Exit code 2 marks a refused header, with the check's message alone on the error stream and no
  // "-> " line, because nothing was sent.
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.err, "Brak nazwy podatnika\n");
  EXPECT_EQ(refused.out.find("->"), std::string::npos);
}

// Page 161 takes the header as one text carrying the printer's escape codes: ESC "|" before a
// centred line and ESC ">" before a right-aligned one.
TEST(HeadersCli, TextHeaderProgrammedAndReadBack) {
  const TRun run = Cli({"--emulator", "page", "161", "--send-and-read", "--set",
                        QString::fromUtf8("Nagłówek=\x1b|SKLEP ŁAN\n\x1b>Polna 2")});
  ASSERT_EQ(run.code, 0) << run.err;
  // The echoed command shows ESC and line feed in angle-bracket notation and each non-ASCII
  // character as a "<#$..>" byte, and it ends with a "<#$FF>" byte.
  EXPECT_NE(run.out.find("-> 0$f<ESC><#$7C>SKLEP <#$9C>AN<LF><ESC>>Polna 2<#$FF>\n"),
            std::string::npos)
      << run.out;
  // The read-back gives the same text that was set, escape codes and Polish letters included.
  EXPECT_NE(run.out.find("Nagłówek = \x1b|SKLEP ŁAN\n\x1b>Polna 2\n"), std::string::npos)
      << run.out;
}

}  // namespace
