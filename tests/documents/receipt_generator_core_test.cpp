// Copyright (c) 2026 Kestra workbench developers.
// The receipt generator's choices with fixed seeds, its input checks and the commands of a
// generated receipt, as tables.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "controller/decimal_separator.h"
#include "documents/receipt_generator_core.h"

namespace kestra::documents {
namespace {

TGeneratorDocument Table(int items, TGeneratorSettings s = {}) {
  TGeneratorDocument d;
  d.settings = s;
  d.settings.randomNameCharacters = "";
  for (int i = 1; i <= items; ++i) {
    d.items.push_back({"Towar " + std::to_string(i), "A", "1.50"});
  }
  return d;
}

// Checks the table with the comma as separator and without the pharmacy mode, and returns the
// config or throws the problem text.
TGeneratorConfig Config(const TGeneratorDocument& d, bool pharmacy = false) {
  auto c = MakeGeneratorConfig(d, pharmacy, ',');
  if (auto* problem = std::get_if<std::string>(&c)) {
    // An exception ends the test with the reason instead of running on an empty table.
    throw std::runtime_error(*problem);
  }
  return std::get<TGeneratorConfig>(c);
}

// Walks the generator's row choices from a seeded generator. When FirstRow finds no row, the list
// starts at -1.
std::vector<int> Rows(const TGeneratorConfig& c, int count, std::uint64_t seed = 1) {
  TGeneratorRandom random(seed);
  std::vector<int> rows;
  int row = FirstRow(c, random).value_or(-1);
  for (int i = 0; i < count; ++i) {
    rows.push_back(row);
    row = NextRow(c, row, random);
  }
  return rows;
}

TEST(GeneratorChoices, RowsInOrderAndInRanges) {
  struct Case {
    const char* name;
    int items;
    int option;
    const char* begin;
    const char* end;
    std::vector<int> rows;
  };
  // Section option 0 walks all rows, option 1 a range. A range end past the table stops at row 10,
  // and a begin of 0 is read as 1.
  const Case cases[] = {
      {"all rows cycle", 3, 0, "1", "1", {1, 2, 3, 1, 2}},
      {"range cycles", 10, 1, "3", "5", {3, 4, 5, 3, 4, 5, 3}},
      {"range past the table stops at the last row", 10, 1, "8", "20", {8, 9, 10, 8}},
      {"range begin 0 counts as 1", 4, 1, "0", "2", {1, 2, 1}},
  };
  for (const Case& k : cases) {
    TGeneratorSettings s;
    s.sectionOption = k.option;
    s.sectionBegin = k.begin;
    s.sectionEnd = k.end;
    EXPECT_EQ(Rows(Config(Table(k.items, s)), static_cast<int>(k.rows.size())), k.rows) << k.name;
  }
}

TEST(GeneratorChoices, RandomRowsStayInThePoolAndSkipEmptyRows) {
  TGeneratorSettings s;
  // Option 2 draws rows at random from the first "items" rows.
  s.sectionOption = 2;
  s.items = "4";
  TGeneratorDocument d = Table(10, s);
  d.items[1][0] = "";  // row 2 has no name
  const auto rows = Rows(Config(d), 400);
  const std::set<int> seen(rows.begin(), rows.end());
  // With row 2 empty, the pool of four rows gives only rows 1, 3 and 4.
  EXPECT_EQ(seen, (std::set<int>{1, 3, 4}));
  // The same seed gives the same rows, another seed others.
  EXPECT_EQ(Rows(Config(d), 50, 9), Rows(Config(d), 50, 9));
  EXPECT_NE(Rows(Config(d), 50, 9), Rows(Config(d), 50, 10));
}

TEST(GeneratorChoices, LineCountsAndQuantities) {
  TGeneratorSettings s;
  s.lines = "4";
  // Quantities count in ten-thousandths: "2,5" gives 25000.
  s.quantity = "2,5";
  const TGeneratorConfig fixed = Config(Table(1, s));
  s.linesOption = 1;
  s.quantitiesOption = 1;
  const TGeneratorConfig random = Config(Table(1, s));
  TGeneratorRandom r(3);
  std::set<int> counts;
  std::int64_t low = 1 << 30, high = 0;
  for (int i = 0; i < 2000; ++i) {
    EXPECT_EQ(LineCount(fixed, r), 4);
    EXPECT_EQ(LineQuantity(fixed, r), 25000);
    counts.insert(LineCount(random, r));
    const std::int64_t q = LineQuantity(random, r);
    EXPECT_EQ(q % 10, 0) << "a fourth decimal the printer would refuse";
    low = std::min(low, q);
    high = std::max(high, q);
  }
  // A random line count goes from 1 up to the set 4, and every value shows up in 2000 draws.
  EXPECT_EQ(counts, (std::set<int>{1, 2, 3, 4}));
  // 1 + r / 10000 with r below Q × 10000: 1.000 … 3.499 for Q = 2.5.
  EXPECT_EQ(low, 10000);
  EXPECT_EQ(high, 34990);
}

TEST(GeneratorChoices, RandomNamesAndTheirVatLetters) {
  TGeneratorSettings s;
  s.randomNames = 1;
  s.randomNameMinLength = "2";
  s.randomNameMaxLength = "5";
  TGeneratorDocument d = Table(1, s);
  // Set after Table, which clears the field.
  d.settings.randomNameCharacters = "x7";
  const TGeneratorConfig c = Config(d);
  TGeneratorRandom r(11);
  std::set<std::size_t> lengths;
  for (int i = 0; i < 500; ++i) {
    const std::string name = RandomName(c, r);
    lengths.insert(name.size());
    EXPECT_EQ(name.find_first_not_of("x7"), std::string::npos) << name;
    // "x" is no letter in use, "7" stands for "H", which is not active.
    EXPECT_EQ(NameVatLetter(name, "ABCD"), "A") << name;
  }
  // A minimum of 2 and a maximum of 5 give lengths 2 to 4, so the maximum itself is never reached.
  EXPECT_EQ(lengths, (std::set<std::size_t>{2, 3, 4}));

  struct Case {
    const char* name;
    const char* active;
    const char* letter;
  };
  // Each name gives its first character that stands for an active VAT letter: in "xbxa" x is
  // skipped and b gives B; in "93" 9 gives nothing and 3 gives D. Names without such a character,
  // empty or Polish letters only, give A.
  const Case cases[] = {
      {"xbxa", "ABCD", "B"},   {"zeta", "ABCDEFG", "E"}, {"93", "ABCD", "D"},
      {"x7", "ABCDEFGH", "H"}, {"", "ABCD", "A"},        {"ąźż", "ABCD", "A"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(NameVatLetter(k.name, k.active), k.letter) << k.name << " " << k.active;
  }
  // An empty character field draws letters "a" … "y".
  d.settings.randomNameCharacters = "";
  const TGeneratorConfig plain = Config(d);
  for (int i = 0; i < 300; ++i) {
    const std::string name = RandomName(plain, r);
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxy"), std::string::npos) << name;
  }
  // A maximum below the minimum gives names of the minimum length.
  d.settings.randomNameCharacters = "q";
  d.settings.randomNameMinLength = "6";
  d.settings.randomNameMaxLength = "2";
  EXPECT_EQ(RandomName(Config(d), r), "qqqqqq");
}

TEST(GeneratorChoices, DailyReportsDue) {
  // Asks the composer, after each of the given number of receipts, whether a daily report is due,
  // and lists the receipt numbers where it was.
  auto reportsAfter = [](int option, const char* every, int receipts, std::uint64_t seed) {
    TGeneratorSettings s;
    s.dailyReportOption = option;
    s.receiptCount = every;
    const TGeneratorDocument d = Table(1, s);
    const TGeneratorConfig c = Config(d);
    TReceiptComposer composer(c, seed, "A");
    std::vector<int> after;
    for (int i = 1; i <= receipts; ++i) {
      if (composer.DailyReportDue(i)) {
        after.push_back(i);
      }
    }
    return after;
  };
  // Option 1 reports after every third receipt, option 0 never.
  EXPECT_EQ(reportsAfter(1, "3", 7, 1), (std::vector<int>{3, 6}));
  EXPECT_EQ(reportsAfter(0, "3", 7, 1), std::vector<int>{});
  // At random, never more than N receipts apart, and reports keep coming.
  const auto random = reportsAfter(2, "4", 400, 5);
  ASSERT_GE(random.size(), 100u);
  EXPECT_LE(random.front(), 4);
  for (std::size_t i = 1; i < random.size(); ++i) {
    EXPECT_GE(random[i] - random[i - 1], 1);
    EXPECT_LE(random[i] - random[i - 1], 4);
  }
  // The random intervals also follow the seed: a second run with seed 5 gives the same list.
  EXPECT_EQ(reportsAfter(2, "4", 400, 5), random);
}

TEST(GeneratorChoices, ReceiptsFromOneSeedRepeat) {
  TGeneratorSettings s;
  s.linesOption = 1;
  s.lines = "6";
  s.quantitiesOption = 1;
  s.quantity = "3";
  s.randomNames = 1;
  TGeneratorDocument d = Table(5, s);
  d.settings.randomNameCharacters = "abc123";
  const TGeneratorConfig c = Config(d);
  // Collects name, VAT and quantity of every line from 30 receipts, to compare whole runs of the
  // generator by seed.
  auto run = [&c](std::uint64_t seed) {
    TReceiptComposer composer(c, seed, "ABC");
    std::vector<std::string> out;
    for (int i = 0; i < 30; ++i) {
      for (const TGeneratedLine& l : composer.Next().lines) {
        out.push_back(l.name + "/" + l.vat + "/" + std::to_string(l.quantity));
      }
    }
    return out;
  };
  EXPECT_EQ(run(42), run(42));
  EXPECT_NE(run(42), run(43));
}

TEST(GeneratorChoices, LineValuesAndTotals) {
  struct Case {
    const char* price;
    const char* quantity;
    std::int64_t value;
  };
  // Values are in grosze, rounded half away from zero, with one grosz as the least: 3.49 × 3 =
  // 10.47; 2.99 × 1.625 = 4.85875, which rounds to 4.86.
  const Case cases[] = {
      {"0.01", "0.4", 1},  // 0.004, below a grosz: the printer is given 0.01
      {"3.49", "3", 1047}, {"2,99", "1.625", 486},  // 4.85875 rounds up
      {"0.01", "0.5", 1},                           // 0.005: half away from zero
      {"0.0151", "1", 2},
  };
  for (const Case& k : cases) {
    TGeneratorSettings s;
    s.quantity = k.quantity;
    TGeneratorDocument d = Table(1, s);
    d.items[0][2] = k.price;
    const TGeneratorConfig c = Config(d);
    TReceiptComposer composer(c, 1, "A");
    const TGeneratedReceipt r = composer.Next();
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].value, k.value) << k.price << " x " << k.quantity;
    // With a single line the receipt total equals that line's value.
    EXPECT_EQ(r.total, k.value);
  }
}

TEST(GeneratorChecks, BadInputIsCaughtBeforeSending) {
  struct Case {
    const char* name;
    void (*edit)(TGeneratorDocument&);
    // Settings and rows that MakeGeneratorConfig must reject with a message. Each case edits a
    // valid three-item table.
    const char* message;  // a part of it
  };
  const Case cases[] = {
      {"receipts", [](TGeneratorDocument& d) { d.settings.copies = "12a"; }, "liczba paragonów"},
      {"too many receipts", [](TGeneratorDocument& d) { d.settings.copies = "100000"; },
       "od 0 do 99999"},
      {"no lines", [](TGeneratorDocument& d) { d.settings.lines = "0"; }, "liczba linii"},
      {"quantity", [](TGeneratorDocument& d) { d.settings.quantity = "x"; }, "ilością towaru"},
      {"fourth decimal", [](TGeneratorDocument& d) { d.settings.quantity = "1.2345"; },
       "trzy miejsca"},
      {"price", [](TGeneratorDocument& d) { d.items[1][2] = "1,2,3"; }, "Wiersz 2 tabeli: cena"},
      {"zero price", [](TGeneratorDocument& d) { d.items[0][2] = "0"; }, "Wiersz 1 tabeli"},
      {"price below a grosz", [](TGeneratorDocument& d) { d.items[0][2] = "0,004"; },
       "Wiersz 1 tabeli"},
      {"no VAT", [](TGeneratorDocument& d) { d.items[2][1] = " "; }, "brak stawki PTU"},
      {"empty first row", [](TGeneratorDocument& d) { d.items[0][0] = ""; }, "nie zawiera towaru"},
      {"range on empty rows",
       [](TGeneratorDocument& d) {
         d.settings.sectionOption = 1;
         d.settings.sectionBegin = "7";
         d.settings.sectionEnd = "9";
       },
       "nie zawiera towaru"},
      {"pool without names",
       [](TGeneratorDocument& d) {
         d.settings.sectionOption = 2;
         d.settings.items = "2";
         d.items[0][0] = d.items[1][0] = "";
       },
       "nie zawiera towaru"},
      {"daily report interval",
       [](TGeneratorDocument& d) {
         d.settings.dailyReportOption = 1;
         d.settings.receiptCount = "0";
       },
       "raport dobowy"},
      {"results file without a name", [](TGeneratorDocument& d) { d.settings.saveResults = true; },
       "pliku wyników"},
  };
  for (const Case& k : cases) {
    TGeneratorDocument d = Table(3);
    k.edit(d);
    const auto c = MakeGeneratorConfig(d, false, ',');
    const auto* problem = std::get_if<std::string>(&c);
    ASSERT_NE(problem, nullptr) << k.name;
    EXPECT_NE(problem->find(k.message), std::string::npos) << k.name << ": " << *problem;
  }
}

TEST(GeneratorChecks, TotalizersCompared) {
  // Totalizer lines as read from the printer; lines that are not totalizers, such as the receipt
  // count, are ignored.
  const std::vector<std::string> printer = {"Ilość paragonów: 3", "Totalizer A = 10.50",
                                            "Totalizer B = 0.00", "Totalizer Z = 1.01"};
  EXPECT_TRUE(CompareTotalizers(printer, {{'A', 1050}, {'Z', 101}}).empty());
  // Only totalizers with different values are listed: A differs by a grosz, and B is 0.00 on the
  // printer against 5 grosze computed, while Z matches.
  EXPECT_EQ(CompareTotalizers(printer, {{'A', 1049}, {'Z', 101}, {'B', 5}}),
            (std::vector<std::string>{"Totalizer drukarki: A = 10.50, komputera: 10.49",
                                      "Totalizer drukarki: B = 0.00, komputera: 0.05"}));
}

TEST(GeneratorCommands, PlainAndPharmacyReceipts) {
  // Holds the decimal point for this scope, so the command bodies carry dots.
  controller::ScopedDecimalPoint point;
  TGeneratedReceipt r;
  // 2.000 × 7.15 = 14.30. The quantity 20000 is in ten-thousandths and the value 1430 in grosze.
  r.lines.push_back({1, "Masło", "A", "7,15", "7.15", 20000, 1430});
  r.total = 1430;
  controller::TDocumentOptions o;
  o.characterSet = protocol::CharacterSet::Windows1250;
  auto bodies = [&](bool pharmacy) {
    std::vector<std::string> out;
    for (const auto& c : ReceiptCommands(r, pharmacy, o)) {
      out.push_back(c.body);
    }
    return out;
  };
  const auto plain = bodies(false);
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[0].substr(0, 4), "0$h");
  // The name goes out in Windows-1250, where ł is byte B3. Fields are split by carriage returns,
  // with VAT, price and value after them.
  EXPECT_EQ(plain[1], "1$lMas\xB3o\r2.000\rA/7.15/14.30/");
  EXPECT_EQ(plain[2].substr(0, plain[2].find('$') + 2), "1;0$e");
  // The closing carries the cashier code and the total twice.
  EXPECT_NE(plain[2].find("00A\r14.30/14.30/"), std::string::npos) << plain[2];
  const auto pharmacy = bodies(true);
  ASSERT_EQ(pharmacy.size(), 3u);
  // The pharmacy mode uses other commands: its line adds a refund field and a third amount, and
  // its closing carries the total three times.
  EXPECT_EQ(pharmacy[0].substr(0, 5), "0;0$s");
  EXPECT_EQ(pharmacy[1], "1$aMas\xB3o\r2.000\rR 100%\rA/7.15/14.30/14.30/");
  EXPECT_NE(pharmacy[2].find("00A\r14.30/14.30/14.30/"), std::string::npos) << pharmacy[2];
}

}  // namespace
}  // namespace kestra::documents
