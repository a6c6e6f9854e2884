// Copyright (c) 2026 Kestra workbench developers.
// The customer display pages from a terminal: kestra-cli "page 3" and "page 117" as a process
// against its in-process emulator, a dry run of an upload, and the display's pictures read from
// files.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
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
      // Not a GIF inside: refused with the reason.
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

TEST(MediaCli, DisplayPicturesFromAFile) {
  QTemporaryDir dir;
  // 126 x 32, the left half black, on a transparent right half (which shows white).
  QImage image(126, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 63; ++x)
      image.setPixel(x, y, qRgb(0, 0, 0));
  const QString png = dir.filePath("display.png");
  ASSERT_TRUE(image.save(png));
  // Column by column, four bytes a column, a bit set for each white dot.
  QByteArray bytes(63 * 4, '\0');
  bytes.append(QByteArray(63 * 4, '\xFF'));
  const std::string hex = "-> 99$d" + bytes.toHex().toUpper().toStdString() + "<CR>";
  const std::string base64 = "-> 98$d" + bytes.toBase64().toStdString() + "<CR>";
  const struct {
    QString operation;
    QString file;
    int code;
    std::string sent;
  } cases[] = {
      {"2", png, 0, hex},
      {"3", png, 0, base64},
      {"2", dir.filePath("none.png"), 2, ""},
      {"2", dir.filePath("display.xyz"), 2, ""},
  };
  for (const auto& c : cases) {
    const TRun run = Cli({"--emulator", "page", "117", "--set", "Operacja=" + c.operation, "--set",
                          "FileName=" + c.file});
    EXPECT_EQ(run.code, c.code) << c.file.toStdString() << "\n" << run.err;
    if (c.code != 0) {
      EXPECT_FALSE(Has(run.out, "$d")) << run.out;
      EXPECT_FALSE(run.err.empty());
      continue;
    }
    EXPECT_TRUE(Has(run.out, c.sent)) << run.out.substr(0, 3000);
  }
}

}  // namespace
