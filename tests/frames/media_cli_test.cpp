// Copyright (c) 2026 Kestra workbench developers.
// The customer display pages from a terminal: kestra-cli "page 3" and "page 117" as a process
// against its in-process emulator, a dry run of an upload, and a picture the terminal refuses.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>

#include "support/program_run.h"

namespace {

using kestra::testing::Cli;
using kestra::testing::TRun;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(MediaCli, PagesRunFromATerminal) {
  QTemporaryDir dir;
  const QString file = dir.filePath("logo.gif");
  {
    std::ofstream out(file.toStdString(), std::ios::binary);
    out << std::string(30000, 'a');
  }
  const struct {
    QStringList args;
    int code;
    std::vector<std::string> out;
  } cases[] = {
      {{"page", "3", "--dry-run", "--set", "Plik=" + file},
       0,
       {"-> 20;0@A0/0/<CR><CR>", "-> 0;1@A30000/31744/logo.gif<CR>",
        "-> 1;1@A30000/8256/logo.gif<CR>", "-> 20;0@A0/0/logo.gif<CR><CR>"}},
      {{"--emulator", "page", "3", "--set", "Operacja=Pobierz listę animacji"},
       0,
       {"-> 30;0@A0/0/<CR><CR>", "<- <ESC>P@A<CR>"}},
      {{"--emulator", "page", "117", "--set", "Linia 1=Witamy", "--set",
        "Pierwsza linia w negatywie=tak"},
       0,
       {"-> 200;1$dWitamy<CR>Druga linia<CR>Trzecia linia<CR>Czwarta linia<CR>"}},
      {{"--emulator", "page", "117", "--set", "Operacja=2", "--set", "Plik=" + file}, 2, {}},
  };
  for (const auto& c : cases) {
    const TRun run = Cli(c.args);
    EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString() << "\n" << run.err;
    for (const auto& line : c.out)
      EXPECT_TRUE(Has(run.out, line))
          << c.args.join(' ').toStdString() << ": no " << line << " in\n"
          << run.out.substr(0, 2000);
  }
}

}  // namespace
