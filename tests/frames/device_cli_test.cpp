// Copyright (c) 2026 Kestra workbench developers.
// The device pages from a terminal: kestra-cli "page N" as a process against
// its in-process emulator, readouts and the certificate's placeholder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <string>

#include "support/program_run.h"

namespace {

using kestra::testing::Cli;
using kestra::testing::TRun;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(DeviceCli, PagesReadTheEmulator) {
  const struct {
    QStringList args;
    std::vector<std::string> out;
  } cases[] = {
      {{"--emulator", "page", "126", "--set", "Rodzaj informacji=Typ wyświetlacza"},
       {"-> 21$i", "Informacje = Typ wyświetlacza:\n  Wbudowany"}},
      {{"--emulator", "page", "21", "--set", "RequestType=10"},
       {"-> 51#s", "Zerowe totalizery drukarki: TAK"}},
      {{"--emulator", "page", "76"}, {"-> 0;0?l", "-> 1;0?l", "-> 8;0?l", "Podsumowanie = "}},
      {{"--emulator", "page", "196", "--set", "Numer=999"},
       {"-> 4!e0/1/999/3/", "Wynik = Brak danych"}},
      {{"--emulator", "page", "178"}, {"-> 0?if", "-> 1?if", "Interfejs: eth0"}},
  };
  for (const auto& c : cases) {
    const TRun run = Cli(c.args);
    EXPECT_EQ(run.code, 0) << c.args.join(' ').toStdString() << "\n" << run.err;
    for (const auto& line : c.out) {
      EXPECT_TRUE(Has(run.out, line))
          << c.args.join(' ').toStdString() << ": no " << line << " in\n"
          << run.out;
    }
  }
}

TEST(DeviceCli, BadInputIsThePagesOwnMessage) {
  const TRun events =
      Cli({"--emulator", "page", "124", "--set", "Zakres=0", "--set", "Od=wczoraj"});
  EXPECT_NE(events.code, 0);
  EXPECT_TRUE(Has(events.err, "RRRR-MM-DD")) << events.err;
  // Without the key read in the same run the certificate is not sent, and says why.
  const TRun certificate = Cli(
      {"--emulator", "page", "202", "--send", "--set", "Plik certyfikatu PFX=/nie/ma/pliku.pfx"});
  EXPECT_NE(certificate.code, 0);
  EXPECT_TRUE(Has(certificate.err, "Nie znaleziono pliku \"/nie/ma/pliku.pfx\"."))
      << certificate.err;
  EXPECT_FALSE(Has(certificate.out, "@NASCP")) << certificate.out;
}

}  // namespace
