// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli "generate" as a process against its in-process emulator: long runs with the
// calculation check, the same receipts from the same seed, a refused receipt, bad files.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <regex>
#include <string>

#include "documents/generator_file.h"
#include "support/program_run.h"

namespace kestra::documents {
namespace {

using testing::Cli;
using testing::TRun;

// Plain substring test; failure messages print the whole output, so only the boolean is returned.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// "Suma A = 1.00" and "Totalizer A = 1.00" lines of the summary by letter.
std::map<std::string, std::string> Lines(const std::string& out, const char* label) {
  // Filled from summary lines such as "Suma A = 1.00", giving m["A"] = "1.00". A letter reported
  // twice keeps its last amount, because each match overwrites the entry.
  std::map<std::string, std::string> m;
  // The label must start a line, or the whole output, so text that merely ends in "Suma" cannot
  // match. Only one capital letter and an amount of digits and dots are accepted.
  const std::regex line(std::string("(^|\n)") + label + " ([A-Z]) = ([0-9.]+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
       ++it) {
    // Group 2 is the rate letter and group 3 the amount, kept as text so both sides are compared
    // exactly as printed.
    m[(*it)[2]] = (*it)[3];
  }
  return m;
}

class GeneratorCli : public ::testing::Test {
 protected:
  QString Write(const char* name, const TGeneratorDocument& d) {
    const QString path = dir_.filePath(name);
    WriteGeneratorFile(path.toStdString(), d);
    return path;
  }
  // Seven items spread over exactly four rate letters, A to D, so a run produces four per-rate
  // sums. Fixed lines and quantities keep receipts comparable across runs.
  static TGeneratorDocument Shop() {
    TGeneratorDocument d;
    d.settings.linesOption = 1;
    d.settings.lines = "6";
    d.settings.quantitiesOption = 1;
    d.settings.quantity = "4";
    d.settings.copies = "3";
    d.items = {{"Chleb", "A", "3.49"},  {"Mleko", "B", "2.99"}, {"Masło", "A", "7.15"},
               {"Jajka", "C", "0.87"},  {"Woda", "D", "1.20"},  {"Lek", "B", "12.05"},
               {"Zapałki", "A", "0.35"}};
    return d;
  }
  // Each test writes its generator files here; QTemporaryDir removes the folder with the fixture.
  QTemporaryDir dir_;
};

TEST_F(GeneratorCli, LongRunsKeepThePrintersTotalsEqualToTheSums) {
  const QString file = Write("sklep.pgr", Shop());
  // The same file and seed are run once plainly and once with --pharmacy. Both modes must keep the
  // totals equal.
  for (const bool pharmacy : {false, true}) {
    QStringList args = {"--emulator", "generate", file, "--receipts",
                        "200",        "--seed",   "7",  "--check"};
    if (pharmacy) {
      args << "--pharmacy";
    }
    const TRun run = Cli(args);
    // ASSERT rather than EXPECT: a failed run has no summary worth parsing, and the streamed text
    // shows why it failed.
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "Paragony: 200 z 200")) << run.out;
    EXPECT_TRUE(Has(run.out, "Błędy obliczeniowe: 0")) << run.out;
    const auto sums = Lines(run.out, "Suma");
    const auto printer = Lines(run.out, "Totalizer");
    // Four, because Shop uses the letters A, B, C and D.
    EXPECT_EQ(sums.size(), 4u) << run.out;
    for (const auto& [letter, amount] : sums) {
      // at() throws if the printer reported no totalizer for a letter that has a sum, which also
      // fails the test.
      EXPECT_EQ(printer.at(letter), amount) << letter;
    }
  }
}

TEST_F(GeneratorCli, TheSameSeedGivesTheSameReceipts) {
  TGeneratorDocument d = Shop();
  // Random names and the section setting make the receipts depend on the seed. Otherwise different
  // seeds could print the same sums, and the EXPECT_NE below would say nothing.
  d.settings.randomNames = 1;
  d.settings.randomNameCharacters = "abcdefgh0123";
  d.settings.sectionOption = 2;
  d.settings.items = "5";
  const QString file = Write("losowy.pgr", d);
  auto sums = [&](const char* seed) {
    const TRun run = Cli({"--emulator", "generate", file, "--receipts", "30", "--seed", seed});
    EXPECT_EQ(run.code, 0) << run.err;
    return Lines(run.out, "Suma");
  };
  // Whole maps are compared, so every letter and every amount must repeat for the same seed.
  EXPECT_EQ(sums("123"), sums("123"));
  EXPECT_NE(sums("123"), sums("124"));
}

TEST_F(GeneratorCli, FailuresEndWithTheirCode) {
  TGeneratorDocument refused = Shop();
  // Rows are {name, rate, price}, so index 1 is the rate of the second item.
  refused.items[1][1] = "G";  // a rate the printer does not use
  TGeneratorDocument badPrice = Shop();
  // Index 2 is the price of the fourth item; commas are not a valid price here.
  badPrice.items[3][2] = "0,8,7";
  const struct {
    const char* name;
    QString file;
    int code;
    const char* err;
  } cases[] = {
      {"refused receipt", Write("g.pgr", refused), 3, "odrzuciła"},
      {"bad price", Write("cena.pgr", badPrice), 2, "Wiersz 4 tabeli: cena"},
      {"missing file", dir_.filePath("brak.pgr"), 2, "Nie można odczytać pliku"},
  };
  // Every case runs the same short command; only the file differs, so the exit code and stderr
  // text identify the failure.
  for (const auto& c : cases) {
    const TRun run = Cli({"--emulator", "generate", c.file, "--receipts", "5", "--seed", "1"});
    EXPECT_EQ(run.code, c.code) << c.name << "\n" << run.out << run.err;
    EXPECT_TRUE(Has(run.err, c.err)) << c.name << "\n" << run.err;
  }
}

}  // namespace
}  // namespace kestra::documents
