// Copyright (c) 2026 Kestra workbench developers.
// The receipt arithmetic, deposit rows, input checks and send plans as tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/decimal_separator.h"
#include "documents/receipt_model.h"

namespace kestra::documents {
namespace {

using K = TSendStep::Kind;

// Converts units to TAmount at 10000 per unit, rounding half away from zero before truncation. For
// example, 8.99 times 10000 plus 0.5 truncates to 89900, and -1.5 gives -15000 - 0.5, which
// truncates to -15000.
constexpr TAmount Amt(double units) {
  return static_cast<TAmount>(units * 10000 + (units < 0 ? -0.5 : 0.5));
}

// Only the separator, discount method and macedonian flag are set; every other setting keeps its
// default.
TReceiptSettings Settings(char separator = '.', int discountMethod = 0, bool macedonian = false) {
  TReceiptSettings s;
  s.separator = separator;
  s.discountMethod = discountMethod;
  s.macedonian = macedonian;
  return s;
}

// Switches the desktop's decimal separator for one test.
class ScopedLocaleSeparator {
 public:
  // Remembers the current locale separator before replacing it. The destructor puts it back even
  // when an ASSERT leaves the test early.
  explicit ScopedLocaleSeparator(char c) : saved_(controller::DecimalSeparator::LocaleSeparator()) {
    controller::DecimalSeparator::SetLocaleSeparator(c);
  }
  ~ScopedLocaleSeparator() { controller::DecimalSeparator::SetLocaleSeparator(saved_); }

 private:
  char saved_;
};

// --- Numbers ------------------------------------------------------------------------------

TEST(ReceiptNumbers, ParseDecimal) {
  struct Case {
    const char* text;
    char separator;
    bool acceptDot;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"12", ',', false, 120000},
      {"-3,5", ',', false, -35000},
      {" 0.125 ", ',', true, 1250},
      {"+7", '.', false, 70000},
      {"1,23456", ',', false, 12346},  // fifth decimal rounds half away from zero
      {"-1,23455", ',', false, -12346},
      {"1,23454", ',', false, 12345},
      {",5", ',', false, 5000},
      {"2.5", ',', false, std::nullopt},  // the dot only where accepted
      {"1.2.3", '.', true, std::nullopt},
      {"1,2.3", ',', true, std::nullopt},
      {"abc", '.', true, std::nullopt},
      {"12a", '.', true, std::nullopt},
      {"", '.', true, std::nullopt},
      {"-", '.', true, std::nullopt},
      {"1234567890123456", '.', true, std::nullopt},
  };
  // The final argument asks for four decimals, so "12" becomes 120000 and ",5" becomes 5000. The
  // 16-digit case scaled by 10^4 is about 1.2e19, beyond int64's limit of about 9.2e18, and is
  // rejected.
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDecimal(c.text, c.separator, c.acceptDot, 4), c.expected) << c.text;
  }
}

// Values are in ten-thousandths, and Round2 works on the integers, so every result is a multiple
// of 100.
TEST(ReceiptNumbers, Round2IsHalfAwayFromZeroOnExactDecimals) {
  struct Case {
    TAmount in, out;
  } cases[] = {
      {50, 100},                       // 0.005 -> 0.01
      {-50, -100},                     // -0.005 -> -0.01
      {49, 0},                         // 0.0049 -> 0
      {-49, 0},                        // -0.0049 -> 0
      {26750, 26800},                  // 2.675 -> 2.68 (binary doubles give 2.67)
      {10050, 10100},                  // 1.005 -> 1.01
      {0, 0},         {89910, 89900},  // 8.991 -> 8.99
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Round2(c.in), c.out) << c.in;
  }
}

// The second case shows the epsilon only shifts values lying within it of the half: 0.3 x 0.015 =
// 0.0045 still rounds to 0.
TEST(ReceiptNumbers, EpsilonLiftsAValueJustBelowHalfACent) {
  // 0.333333 x 0.015 = 0.004999995: the added 0.00000001 makes it 0.01.
  EXPECT_EQ(SentLineValue({"X", "0.333333", "A", "0.015", ""}, '.'), 100);
  // Well below the half stays down.
  EXPECT_EQ(SentLineValue({"X", "0.3", "A", "0.015", ""}, '.'), 0);
}

// With 0 decimals, 10.5 prints as "11". A value that rounds to zero prints "0.00" without its
// minus sign.
TEST(ReceiptNumbers, FormatAmount) {
  struct Case {
    TAmount value;
    int decimals;
    char separator;
    const char* text;
  } cases[] = {
      {Amt(8.99), 2, '.', "8.99"},  {Amt(8.99), 2, ',', "8,99"},   {Amt(-1.5), 2, '.', "-1.50"},
      {Amt(0.05), 2, '.', "0.05"},  {Amt(10.5), 0, '.', "11"},     {Amt(10), 0, ',', "10"},
      {Amt(0.004), 2, '.', "0.00"}, {Amt(-0.004), 2, '.', "0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatAmount(c.value, c.decimals, c.separator), c.text) << c.value;
  }
}

// Quantities are scaled by kQuantityOne, and text after the number, as in "2 kg", is ignored. A
// dot is accepted when the separator is a comma, but not the other way round. Prices keep four
// decimals, so "3.3333" is 33333.
TEST(ReceiptNumbers, QuantityPriceAndDiscountCells) {
  EXPECT_EQ(ParseQuantity("2 kg", ','), 2 * kQuantityOne);
  EXPECT_EQ(ParseQuantity(" 1.5 ", ','), kQuantityOne * 3 / 2);  // "." read as the separator
  EXPECT_EQ(ParseQuantity("1,5", ','), kQuantityOne * 3 / 2);
  EXPECT_EQ(ParseQuantity("1,5", '.'), std::nullopt);
  EXPECT_EQ(ParseQuantity("-2", '.'), -2 * kQuantityOne);
  EXPECT_EQ(ParseQuantity("szt", '.'), std::nullopt);
  EXPECT_EQ(ParseQuantity("", '.'), std::nullopt);
  EXPECT_EQ(ParsePrice("3.3333", ','), 33333);
  EXPECT_EQ(ParsePrice("x", ','), std::nullopt);

  struct Case {
    const char* cell;
    char separator;
    TLineDiscount::Kind kind;
    bool readable;
    TAmount value;
  } cases[] = {
      {"", ',', TLineDiscount::Kind::None, true, 0},
      {"10%", ',', TLineDiscount::Kind::Percent, true, Amt(10)},
      {"-5%", ',', TLineDiscount::Kind::Percent, true, Amt(-5)},
      {"2,50", ',', TLineDiscount::Kind::Amount, true, Amt(2.5)},
      // Only the locale's separator: a dot makes the number unreadable.
      {"2.50", ',', TLineDiscount::Kind::Amount, false, 0},
      {"2.50", '.', TLineDiscount::Kind::Amount, true, Amt(2.5)},
      {"abc%", '.', TLineDiscount::Kind::Percent, false, 0},
  };
  // A trailing "%" selects Percent, any other text selects Amount, and an empty cell selects None.
  // An unreadable cell keeps its kind but has readable false and value 0. Unlike quantities, an
  // amount discount accepts only the separator given.
  for (const Case& c : cases) {
    const TLineDiscount d = ParseLineDiscount(c.cell, c.separator);
    EXPECT_EQ(d.kind, c.kind) << c.cell;
    EXPECT_EQ(d.readable, c.readable) << c.cell;
    EXPECT_EQ(d.value, c.value) << c.cell;
  }
}

// --- Rows ------------------------------------------------------------------------------------

TEST(ReceiptRows, VatLetters) {
  // Only the first character decides: "B 8%" is group 1. The table shows "Z" and a space also
  // giving group 6, while "H" and lowercase "a" give no group.
  struct Case {
    const char* cell;
    std::optional<int> group;
  } cases[] = {
      {"A", 0},
      {"G", 6},
      {"B 8%", 1},
      {"H", std::nullopt},
      {"a", std::nullopt},
      {"", std::nullopt},
      {"Z", 6},
      {" ", 6},
      {"\u0410", 0},             // Cyrillic А
      {"\u0411", 1},             // Б
      {"\u0412", 2},             // В
      {"\u0413", 3},             // Г
      {"\u0414", 4},             // Д
      {"\u0403", 5},             // Ѓ
      {"\u0415", 6},             // Е
      {"\u0416", std::nullopt},  // Ж
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VatGroup(c.cell), c.group) << c.cell;
  }
}

// A deposit row is a trimmed "(kaucja)" or a name starting with "#"; "+" marks collected, "-"
// returned and any other character no kind. A negative quantity turns these into the void
// variants, while a zero quantity does not. The number is the digits after the sign, up to a
// space.
TEST(ReceiptRows, DepositRowsAndNumbers) {
  struct Case {
    const char* name;
    TQuantity quantity;
    TRowKind kind;
    const char* number;
  } cases[] = {
      {"Mleko", kQuantityOne, TRowKind::Item, ""},
      {"(kaucja)", kQuantityOne, TRowKind::DepositCollected, ""},
      {" (kaucja) ", -kQuantityOne, TRowKind::DepositCollectedVoid, ""},
      {"#", 0, TRowKind::DepositCollected, ""},
      {"#+12", kQuantityOne, TRowKind::DepositCollected, "12"},
      {"#+12 butelka 3", -kQuantityOne, TRowKind::DepositCollectedVoid, "12"},
      {"#-3", kQuantityOne, TRowKind::DepositReturned, "3"},
      {"#-3", -kQuantityOne, TRowKind::DepositReturnedVoid, "3"},
      {"#x7", kQuantityOne, TRowKind::DepositNoKind, "7"},
      {"(kaucja) 2", kQuantityOne, TRowKind::Item, "2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyRow(c.name, c.quantity), c.kind) << c.name;
    if (c.kind != TRowKind::Item) {
      EXPECT_EQ(DepositNumber(c.name), c.number) << c.name;
    }
  }
  // DepositQuantity drops the sign. With a second argument of 1 it returns "1" whatever the cell
  // holds, which matches the depositMethod 1 plan below.
  EXPECT_EQ(DepositQuantity("+2", 0), "2");
  EXPECT_EQ(DepositQuantity("-3", 0), "3");
  EXPECT_EQ(DepositQuantity("2,5", 0), "2,5");
  EXPECT_EQ(DepositQuantity("-3", 1), "1");
}

// ReceiptLines keeps the 4 rows before the first empty name. AnnouncedLineCount counts only the 2
// items before the first deposit row, and gives 0 for an empty grid or one that starts with an
// empty name.
TEST(ReceiptRows, LinesEndAtTheFirstEmptyNameAndOffLineCountStopsAtADeposit) {
  const std::vector<TReceiptRow> grid = {
      {"A1", "1", "A", "1", ""}, {"A2", "1", "A", "1", ""}, {"#+1", "1", "A", "1", ""},
      {"A3", "1", "A", "1", ""}, {"", "9", "A", "9", ""},   {"Ignored", "1", "A", "1", ""}};
  EXPECT_EQ(ReceiptLines(grid).size(), 4u);
  EXPECT_EQ(AnnouncedLineCount(grid), 2);
  EXPECT_EQ(AnnouncedLineCount({}), 0);
  EXPECT_EQ(AnnouncedLineCount({{"", "1", "A", "1", ""}}), 0);
}

// --- Totals ----------------------------------------------------------------------------------

TEST(ReceiptTotals, LineValueWithEachDiscountKind) {
  struct Case {
    TReceiptRow row;
    char separator;
    int method;
    TAmount value;
  } cases[] = {
      {{"X", "3", "A", "3.33", "10%"}, '.', 0, Amt(8.99)},  // 9.99 - 1.00
      {{"X", "3", "A", "3.33", "10%"}, '.', 1, Amt(8.99)},  // round2(8.991)
      // The methods part where the discount is exactly half a grosz.
      {{"X", "1", "A", "0.15", "50%"}, '.', 0, Amt(0.07)},  // 0.15 - round2(0.075)
      {{"X", "1", "A", "0.15", "50%"}, '.', 1, Amt(0.08)},  // round2(0.075)
      {{"X", "2", "A", "5", "1,50"}, ',', 0, Amt(8.50)},
      {{"X", "-2", "A", "5", "1,50"}, ',', 0, Amt(-8.50)},  // a void line adds the amount back
      {{"X", "1", "A", "10", "-10%"}, '.', 0, Amt(11)},     // markup
      {{"X", "1", "A", "10", "-2.5"}, '.', 0, Amt(12.5)},
      {{"X", "2", "A", "5", "1.50"}, ',', 0, 0},  // unreadable discount: the line counts 0
      {{"X", "abc", "A", "5", ""}, '.', 0, 0},
      {{"X", "1.5 kg", "A", "4.99", ""}, ',', 0, Amt(7.49)},  // 7.485 -> 7.49
  };
  // A negative quantity gives a negative value with the discount taken off in magnitude, and a
  // negative discount adds a markup. An unreadable quantity or discount makes the whole line count
  // 0.
  for (const Case& c : cases) {
    EXPECT_EQ(ItemLineValue(c.row, Settings(c.separator, c.method)), c.value)
        << c.row[1] << " x " << c.row[3] << " " << c.row[4] << " method " << c.method;
  }
}

// The second argument is the whole-receipt discount in percent, as a TAmount (Amt(10) is 10%),
// applied per VAT group. With -10, each 3.33 gains 0.33 to give 3.66, and the two groups give
// 7.32.
TEST(ReceiptTotals, GroupsWholeDiscountAndMacedonianRounding) {
  const std::vector<TReceiptRow> lines = {
      {"Chleb", "1", "A", "3.33", ""},
      {"Woda", "1", "B", "3.33", ""},
      {"Obca stawka", "1", "H", "100", ""},  // sent, but in no total
      {"#+1", "1", "A", "0.50", ""},         // deposits are not sales
  };
  EXPECT_EQ(ReceiptTotal(lines, 0, Settings()), Amt(6.66));
  // 10% per group: each 3.33 - 0.33 = 3.00 (one discount on 6.66 would give 5.99).
  EXPECT_EQ(ReceiptTotal(lines, Amt(10), Settings()), Amt(6.00));
  EXPECT_EQ(ReceiptTotal(lines, Amt(10), Settings('.', 1)), Amt(6.00));
  EXPECT_EQ(ReceiptTotal(lines, Amt(-10), Settings()), Amt(7.32));

  struct Case {
    TAmount in, out;
  } halves[] = {{Amt(10.30), Amt(10.50)},  {Amt(10.20), Amt(10.00)}, {Amt(10.80), Amt(11.00)},
                {Amt(10.25), Amt(10.50)},  {Amt(10.75), Amt(11.00)}, {Amt(10.74), Amt(10.50)},
                {Amt(-10.30), Amt(-10.50)}};
  // Rounds to the nearest 0.50, with .25 and .75 going up. For example, 10.74 is 0.24 from 10.50
  // and 0.26 from 11.00, so it drops to 10.50. Negative values mirror positive ones.
  for (const Case& c : halves) {
    EXPECT_EQ(RoundToHalfUnit(c.in), c.out) << c.in;
  }
  // The same Cyrillic line is rounded to the half unit only when the macedonian setting is on.
  const std::vector<TReceiptRow> mk = {{"Hleb", "1", "\u0410", "10.30", ""}};
  EXPECT_EQ(ReceiptTotal(mk, 0, Settings('.', 0, true)), Amt(10.50));
  EXPECT_EQ(ReceiptTotal(mk, 0, Settings('.', 0, false)), Amt(10.30));
}

TEST(ReceiptTotals, DepositsRecalculateAndChange) {
  TReceiptDocument r;
  r.lines = {{"Piwo", "2", "A", "3,50", ""},
             {"#+1", "2", "A", "0,50", ""},        // collected 1.00
             {"(kaucja)", "-1", "A", "0,50", ""},  // void collected -0.50
             {"#-2", "1", "A", "0,30", ""},        // returned 0.30
             {"#-2", "-1", "A", "0,10", ""},       // void returned -0.10
             {"#x", "5", "A", "9", ""}};           // no kind: nothing
  // The void rows net against their kind: collected is 1.00 - 0.50 and returned is 0.30 - 0.10.
  // The "#x" row adds nothing.
  const TDepositTotals d = DepositTotals(ReceiptLines(r.lines), ',');
  EXPECT_EQ(d.collected, Amt(0.50));
  EXPECT_EQ(d.returned, Amt(0.20));
  EXPECT_EQ(d.Balance(), Amt(0.30));

  // The grand total is the 7.00 of items plus the 0.30 deposit balance. The label adds " zł" and
  // the cash payment is prefilled with the grand total.
  const TRecalculation calc = Recalculate(r, Settings(','));
  EXPECT_EQ(calc.grand, Amt(7.30));
  EXPECT_EQ(calc.totalLabel, "7,30 zł");
  EXPECT_EQ(calc.cashAmount, "7,30");

  r.payments[0].amount = "5";
  r.payments[1].amount = "3,005";
  r.payments[2].amount = "-4";  // not a payment: only amounts above 0 count
  r.payments[3].amount = "xyz";
  EXPECT_EQ(Change(r, calc.grand, Settings(',')), Amt(0.71));  // round2(8.005) - 7.30
  // Payments below the total give a change of 0, never a negative value.
  EXPECT_EQ(Change(r, Amt(100), Settings(',')), 0);

  TReceiptDocument back;
  back.lines = {{"#-1", "1", "A", "5", ""}};
  const TRecalculation negative = Recalculate(back, Settings());
  EXPECT_EQ(negative.grand, Amt(-5));
  // A negative grand total shows a label of "0", while the cash amount keeps "-5.00" in the
  // default '.' separator.
  EXPECT_EQ(negative.totalLabel, "0");
  EXPECT_EQ(negative.cashAmount, "-5.00");
}

// --- Send plans --------------------------------------------------------------------------------

TSendInput Input(std::vector<TReceiptRow> rows, int type = 0) {
  // Wraps rows in a TSendInput with default '.' settings. Receipt type 0 is the on-line form and 1
  // the off-line form, as the plan tests use them.
  TSendInput in;
  in.receipt.lines = std::move(rows);
  in.receiptType = type;
  in.settings = Settings();
  return in;
}

// Reduces a plan to its step kinds so the order of steps can be compared as a whole.
std::vector<K> Kinds(const std::vector<TSendStep>& plan) {
  std::vector<K> kinds;
  for (const TSendStep& s : plan) {
    kinds.push_back(s.kind);
  }
  return kinds;
}

// Collects the command bodies of one step kind, in plan order.
std::vector<std::string> Bodies(const std::vector<TSendStep>& plan, K kind) {
  std::vector<std::string> bodies;
  for (const TSendStep& s : plan) {
    if (s.kind == kind) {
      bodies.push_back(s.command.body);
    }
  }
  return bodies;
}

// Two items, one of them with a 10% discount, then a collected deposit of 2 x 0.50, then a third
// item. Only the two items before the deposit are announced off-line.
const std::vector<TReceiptRow> kMixed = {{"Chleb", "2", "A", "3.50", ""},
                                         {"Mleko", "1", "B", "2.99", "10%"},
                                         {"#+1", "2", "A", "0.50", ""},
                                         {"Ser", "1", "A", "12", ""}};

// With nothing to sell, a plan still clears, cancels, begins and closes with a 0.00 total. Only
// the begin and close steps check the status; the cancel step does not.
TEST(ReceiptSendPlan, EmptyGridSendsOpeningAndAZeroClosing) {
  TSendInput in = Input({});
  in.receipt.shortEnd = false;
  const auto plan = BuildSendPlan(in);
  EXPECT_EQ(Kinds(plan), (std::vector<K>{K::ClearInput, K::Cancel, K::Begin, K::Close}));
  EXPECT_EQ(plan[1].command.body, "0$e");
  EXPECT_EQ(plan[2].command.body, "0$h");
  EXPECT_TRUE(plan[2].checkStatus);
  EXPECT_EQ(plan[3].command.body, "1;0$e00A\r0.00/0.00/");
  EXPECT_TRUE(plan[3].checkStatus);
  EXPECT_FALSE(plan[1].checkStatus);
}

// Zero copies stops after the clear and cancel steps, so no receipt is begun.
TEST(ReceiptSendPlan, CopiesZeroOnlyClearsAndCancels) {
  TSendInput in = Input(kMixed);
  in.receipt.copyCount = "0";
  EXPECT_EQ(Kinds(BuildSendPlan(in)), (std::vector<K>{K::ClearInput, K::Cancel}));
}

TEST(ReceiptSendPlan, OffLineAnnouncesItemsBeforeTheFirstDepositAndSendsEveryLine) {
  const auto plan = BuildSendPlan(Input(kMixed, 1));
  EXPECT_EQ(Bodies(plan, K::Begin), (std::vector<std::string>{"2$h"}));
  EXPECT_EQ(Bodies(plan, K::Line), (std::vector<std::string>{
                                       "1$lChleb\r2\rA/3.50/7.00/",
                                       "2;2$lMleko\r1\rB/2.99/2.99/10/",
                                       "6$d1.00/1\r2\r",
                                       "4$lSer\r1\rA/12.00/12.00/",
                                   }));
  for (const TSendStep& s : plan) {
    if (s.kind == K::Line) {
      EXPECT_TRUE(s.checkStatus);
    }
  }
  // Short summary on (the default): the full closing form; total without deposits.
  EXPECT_EQ(Bodies(plan, K::Close),
            (std::vector<std::string>{"1;0;0;0;0;1$e00A\r0.00/21.69/0.00/"}));
  // On-line announces nothing.
  EXPECT_EQ(Bodies(BuildSendPlan(Input(kMixed, 0)), K::Begin), (std::vector<std::string>{"0$h"}));
}

TEST(ReceiptSendPlan, ClosingTwoCarriesTheDepositsInsteadOfDepositCommands) {
  TSendInput in = Input(kMixed);
  in.receipt.closeEx2 = 2;
  in.receipt.payments[0].amount = "25";
  in.receipt.payments[1] = {"Visa", "1.50", ""};
  // Closing 2 sends only the three item lines; the 1.00 deposit goes at the end of the closing
  // body instead.
  const auto plan = BuildSendPlan(in);
  for (const std::string& body : Bodies(plan, K::Line)) {
    EXPECT_EQ(body.find("$d"), std::string::npos) << body;
  }
  EXPECT_EQ(Bodies(plan, K::Line).size(), 3u);
  // grand 22.69; paid 26.50: change 3.81.
  EXPECT_EQ(Bodies(plan, K::Close),
            (std::vector<std::string>{"0;0;1;0;0;1;0;1;1;1;1;1;0$y00\rA\r123456\rVisa\r1\r2\r"
                                      "21.69/0.00/0.00/25.00/1.50/3.81/1.00/"}));
  // With the other closings the deposit goes out in line order.
  in.receipt.closeEx2 = 1;
  EXPECT_EQ(Bodies(BuildSendPlan(in), K::Line)[2], "6$d1.00/1\r2\r");
}

// One line, Ser 1 x 10, paid with 20 in cash. A non-integer bonus moves to the long closing form
// with its amount. A negative bonus keeps its own flag and prints unsigned. Payment forms add the
// card, so change is 20 + 3 - 10 = 13.00.
TEST(ReceiptSendPlan, ClosingForms) {
  struct Case {
    const char* what;
    std::string bonus;
    std::vector<std::string> footer;
    int endType;
    bool shortEnd;
    int closing;
    bool macedonian;
    std::string body;
  } cases[] = {
      {"short form", "10", {}, 0, false, 0, false, "1;10$e00A\r20.00/10.00/"},
      {"decimal discount", "2.5", {}, 0, false, 0, false, "1;0;0;0;1;0$e00A\r20.00/10.00/2.50/"},
      {"markup keeps its sign",
       "-5",
       {},
       0,
       false,
       0,
       false,
       "1;0;0;0;2;0$e00A\r20.00/10.00/5.00/"},
      {"footer and ending",
       "0",
       {"Dziekujemy"},
       1,
       false,
       0,
       false,
       "1;0.00;1;1$e00A\rDziekujemy\r20.00/10.00/"},
      {"macedonian", "0", {}, 0, true, 0, true, "1;0$e00A\r20.00/10.00/"},
      {"macedonian discount", "10", {}, 2, true, 0, true, "1;0;0;2;1;$e00A\r20.00/10.00/10/"},
      {"payment forms (1)",
       "0",
       {"Dziekujemy"},
       0,
       false,
       1,
       false,
       "5;0;0;0;1;1;0;0;0;0;1$x00A\rDziekujemy\r\r\r\r\rVisa\r\r\r"
       "10.00/0.00/20.00/3.00/0.00/0.00/0.00/0.00/13.00/"},
  };
  for (const Case& c : cases) {
    TSendInput in = Input({{"Ser", "1", c.macedonian ? "\u0410" : "A", "10", ""}});
    in.settings.macedonian = c.macedonian;
    in.receipt.bonus = c.bonus;
    in.receipt.footerLines = c.footer;
    in.receipt.endType = c.endType;
    in.receipt.shortEnd = c.shortEnd;
    in.receipt.closeEx2 = c.closing;
    in.receipt.payments[0].amount = "20";
    // The card name "Visa" is set in every case, but it has an amount only for closing 1.
    in.receipt.payments[1] = {"Visa", c.closing == 1 ? "3" : "", ""};
    EXPECT_EQ(Bodies(BuildSendPlan(in), K::Close), (std::vector<std::string>{c.body})) << c.what;
  }
}

TEST(ReceiptSendPlan, MacedonianPaymentFormsCarryTheOtherCurrency) {
  TSendInput in = Input({{"Ser", "1", "\u0410", "10", ""}});
  in.settings.macedonian = true;
  in.receipt.closeEx2 = 1;
  in.receipt.shortEnd = false;
  in.receipt.footerLines = {"Dziekujemy"};
  in.receipt.payments[0].amount = "20";
  // The currency in the third field goes at the end of the body, after the other-currency amount
  // of 2.00.
  in.receipt.payments[1] = {"Visa", "3", "EUR"};
  in.receipt.payments[4].amount = "2";  // "Gotówką w innej walucie"
  // Footer lines as they are (no five slots); change 25 - 10 = 15.
  EXPECT_EQ(
      Bodies(BuildSendPlan(in), K::Close),
      (std::vector<std::string>{"1;0;0;0;1;1;0;0;0;0;1$x00A\rDziekujemy\rVisa\r\r\r"
                                "10.00/0.00/20.00/3.00/0.00/0.00/0.00/0.00/15.00/2.00/EUR\r"}));
}

TEST(ReceiptSendPlan, IdentifiersCopiesReturnsAndVoidLines) {
  // A Macedonian type 3 receipt with two copies. After one clear and cancel, each copy repeats
  // begin, transaction id, customer id, line and close.
  TSendInput in = Input({{"Woda", "-2", "A", "1.25", ""}}, 3);
  in.settings.macedonian = true;
  in.receipt.copyCount = "2";
  in.receipt.sendTransactionId = true;
  in.receipt.transactionId = "882231900000038";
  in.receipt.printCustomerIdentifier = true;
  in.receipt.customerIdentifier = "123-456-32-18";
  in.options.cashRegisterName = "Kasa 1";
  in.options.cashierName = "Jan";
  const auto plan = BuildSendPlan(in);
  const std::vector<K> copy = {K::Begin, K::TransactionId, K::CustomerId, K::Line, K::Close};
  std::vector<K> expected = {K::ClearInput, K::Cancel};
  expected.insert(expected.end(), copy.begin(), copy.end());
  expected.insert(expected.end(), copy.begin(), copy.end());
  EXPECT_EQ(Kinds(plan), expected);
  // Only the cancel step carries the register and cashier names.
  EXPECT_EQ(plan[1].command.body, "0$eKasa 1\rJan\r");
  EXPECT_EQ(plan[2].command.body, "1;0;1$h");  // Macedonian off-line return
  EXPECT_EQ(plan[3].command.body, "@e882231900000038\r");
  EXPECT_EQ(plan[4].command.body, "100;1$z123-456-32-18\r");
  EXPECT_EQ(plan[5].command.body, "0$lWoda\r2\rA/1.25/2.50/");  // storno: line 0, no "-"
  // row is the 1-based grid row. plan[7] begins the second copy and is numbered 2.
  EXPECT_EQ(plan[5].row, 1);
  EXPECT_EQ(plan[7].copy, 2);
  // The closing carries no names.
  EXPECT_EQ(plan[6].command.body.find("Kasa"), std::string::npos);
}

TEST(ReceiptSendPlan, LocaleCommaGoesOutAsDotAndCyrillicAsWindows1251) {
  ScopedLocaleSeparator comma(',');
  // Under a comma locale, the quantity, price and discount still go out with dots. 1.5 x 3.33
  // gives 5.00 after rounding. The Cyrillic name and letter go out as single-byte codes even
  // though characterSet is Windows1250.
  TSendInput in = Input({{"\u0425\u043B\u0435\u0431", "1,5", "\u0410", "3,33", "2,5%"}});
  in.settings = Settings(',', 0, true);
  in.options.characterSet = protocol::CharacterSet::Windows1250;
  in.receipt.shortEnd = false;
  const auto plan = BuildSendPlan(in);
  // 1.5 x 3.33 = 4.995 -> 5.00.
  EXPECT_EQ(Bodies(plan, K::Line),
            (std::vector<std::string>{"1;2$l\xD5\xEB\xE5\xE1\r1.5\r\xC0/3.33/5.00/2.5/"}));
  // BuildSendPlan must restore the separator override it uses while building.
  EXPECT_FALSE(controller::DecimalSeparator::Override());  // switched back after building
}

TEST(ReceiptSendPlan, DepositKindsAndQuantityMethod) {
  TSendInput in = Input({{"(kaucja)", "2", "A", "0.50", ""},
                         {"#+4", "-1", "A", "0.50", ""},
                         {"#-7", "+3", "A", "0.20", ""},
                         {"#-7", "-1", "A", "0.20", ""},
                         {"#?", "1", "A", "9", ""}});
  // "(kaucja)" sends no number. "+3" goes out as 3, with 0.60 = 3 x 0.20. The "#?" row sends
  // nothing.
  EXPECT_EQ(Bodies(BuildSendPlan(in), K::Line), (std::vector<std::string>{
                                                    "6$d1.00/\r2\r",
                                                    "7$d0.50/4\r1\r",
                                                    "10$d0.60/7\r3\r",
                                                    "11$d0.20/7\r1\r",
                                                }));
  // depositMethod 1 changes only the sent quantity, to 1; the value stays 0.60.
  in.settings.depositMethod = 1;
  EXPECT_EQ(Bodies(BuildSendPlan(in), K::Line)[2], "10$d0.60/7\r1\r");
}

// ValidateForSend returns the first problem as a message, or nothing when the input can be sent.
// Line numbers in the messages are 1-based. In the base input, the discount "0.10" is readable
// only while the separator is '.'.
TEST(ReceiptSendPlan, InputThatCannotBeSentIsNamedBeforeSending) {
  struct Case {
    const char* what;
    void (*change)(TSendInput&);
    const char* message;  // a part of the message; nullptr: acceptable
  } cases[] = {
      {"valid", [](TSendInput&) {}, nullptr},
      {"copies empty", [](TSendInput& in) { in.receipt.copyCount = ""; }, "Ilość kopii"},
      {"copies text", [](TSendInput& in) { in.receipt.copyCount = "dwa"; }, "Ilość kopii"},
      {"copies four digits", [](TSendInput& in) { in.receipt.copyCount = "1000"; }, "Ilość kopii"},
      {"copies zero", [](TSendInput& in) { in.receipt.copyCount = "0"; }, nullptr},
      {"cashier short", [](TSendInput& in) { in.receipt.cashier = "0A"; }, "Kod kasjera"},
      {"cashier long", [](TSendInput& in) { in.receipt.cashier = "001A"; }, "Kod kasjera"},
      {"cashier Polish letter", [](TSendInput& in) { in.receipt.cashier = "01Ł"; }, nullptr},
      {"quantity text", [](TSendInput& in) { in.receipt.lines[1][1] = "dużo"; }, "Ilość w linii 2"},
      {"quantity zero", [](TSendInput& in) { in.receipt.lines[0][1] = "0"; }, "w linii 1"},
      {"quantity with unit", [](TSendInput& in) { in.receipt.lines[0][1] = "2 kg"; }, nullptr},
      {"price", [](TSendInput& in) { in.receipt.lines[3][3] = "12zł50"; }, "Cena w linii 4"},
      {"discount dot", [](TSendInput& in) { in.settings.separator = ','; }, "Rabat w linii 2"},
      {"no-kind deposit ignored",
       [](TSendInput& in) {
         // A no-kind deposit row is skipped even with empty quantity and price cells.
         in.receipt.lines[2] = {"#?", "", "", "", ""};
       },
       nullptr},
      {"whole discount", [](TSendInput& in) { in.receipt.bonus = "10 proc"; },
       "Rabat (do całości)"},
      {"payment", [](TSendInput& in) { in.receipt.payments[1].amount = "dziesięć"; }, "Kartą"},
      // Payments the chosen closing carries, and those it would drop.
      {"card without payment forms", [](TSendInput& in) { in.receipt.payments[1].amount = "5"; },
       "nie przesyła płatności \"Kartą\""},
      {"zero card without payment forms",
       [](TSendInput& in) { in.receipt.payments[1].amount = "0.00"; }, nullptr},
      {"card with payment forms (1)",
       [](TSendInput& in) {
         in.receipt.closeEx2 = 1;
         in.receipt.payments[1].amount = "5";
       },
       nullptr},
      {"credit with payment forms (1)",
       [](TSendInput& in) {
         in.receipt.closeEx2 = 1;
         in.receipt.payments[5].amount = "5";
       },
       "nie przesyła płatności \"Kredytem\""},
      {"credit with payment forms (2)",
       [](TSendInput& in) {
         in.receipt.closeEx2 = 2;
         in.receipt.payments[5].amount = "5";
       },
       nullptr},
      {"Macedonian other currency without payment forms",
       [](TSendInput& in) {
         in.settings.macedonian = true;
         in.receipt.payments[4].amount = "5";
       },
       nullptr},
      {"nip",
       [](TSendInput& in) {
         in.receipt.printCustomerIdentifier = true;
         in.receipt.customerIdentifier = "123-456";
       },
       "NIP"},
      {"kid empty",
       [](TSendInput& in) {
         in.receipt.sendTransactionId = true;
         in.receipt.transactionId = " ";
       },
       "KID"},
      {"void deposit in closing (2)",
       [](TSendInput& in) {
         in.receipt.closeEx2 = 2;
         in.receipt.lines[2][1] = "-1";
       },
       "Kaucji anulowanej"},
  };
  // Every case starts from an unchanged base input, so only its own change is tested.
  for (const Case& c : cases) {
    TSendInput in = Input({{"Chleb", "2", "A", "3.50", ""},
                           {"Mleko", "1", "B", "2.99", "0.10"},
                           {"#+1", "2", "A", "0.50", ""},
                           {"Ser", "1", "A", "12", ""}});
    c.change(in);
    const auto problem = ValidateForSend(in);
    if (!c.message) {
      EXPECT_FALSE(problem.has_value()) << c.what << ": " << problem.value_or("");
    } else {
      ASSERT_TRUE(problem.has_value()) << c.what;
      EXPECT_NE(problem->find(c.message), std::string::npos) << c.what << ": " << *problem;
    }
  }
}

// The check opens with "0#b", sends one command per row and ends with "2#b". It stops at Ser's
// empty VAT, so the Woda row after it is never sent.
TEST(ReceiptSendPlan, DatabaseCheckStopsAtAnEmptyNameOrVat) {
  const auto commands = BuildDatabaseCheck({{"Chleb", "1", "A", "1", ""},
                                            {"Mleko", "1", "B", "1", ""},
                                            {"Ser", "1", "", "1", ""},
                                            {"Woda", "1", "A", "1", ""}},
                                           {}, false);
  std::vector<std::string> bodies;
  for (const auto& c : commands) {
    bodies.push_back(c.body);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"0#b", "1#bChleb\rA/", "1#bMleko\rB/", "2#b"}));
}

// --- Texts -------------------------------------------------------------------------------------

TEST(ReceiptTexts, CodePagesAndTheCharacterTest) {
  // The second argument selects the Cyrillic page. A character it lacks becomes "?", and
  // FromCodePage maps the bytes back.
  EXPECT_EQ(ToCodePage("Zażółć", false), "Za\xBF\xF3\xB3\xE6");
  EXPECT_EQ(ToCodePage("\u0410\u0403\u0415", true), "\xC0\x81\xC5");
  EXPECT_EQ(ToCodePage("ż", true), "?");
  EXPECT_EQ(FromCodePage("\xC0\x81\xC5", true), "\u0410\u0403\u0415");

  // For both pages, the 12 rows of quantity 1, VAT A and price 1 have names that encode every byte
  // from 32 to 255 exactly once and in order: 224 bytes in all. The last row holds the final 4.
  for (bool macedonian : {false, true}) {
    const auto rows = CharacterTestRows(macedonian);
    ASSERT_EQ(rows.size(), 12u);
    std::string all;
    for (const TReceiptRow& row : rows) {
      EXPECT_EQ(row[1], "1");
      EXPECT_EQ(row[2], "A");
      EXPECT_EQ(row[3], "1");
      all += ToCodePage(row[0], macedonian);
    }
    ASSERT_EQ(all.size(), 224u);
    for (int i = 0; i < 224; ++i) {
      EXPECT_EQ(static_cast<unsigned char>(all[i]), 32 + i) << macedonian;
    }
    EXPECT_EQ(ToCodePage(rows[11][0], macedonian).size(), 4u);
  }
  // SplitFooter breaks on "\n" and treats "\r\n" as one break. It drops a single trailing empty
  // part, keeps inner empty lines, and gives no lines for empty text.
  EXPECT_EQ(SplitFooter(""), std::vector<std::string>{});
  EXPECT_EQ(SplitFooter("a\nb\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitFooter("a\r\n\nb"), (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace
}  // namespace kestra::documents
