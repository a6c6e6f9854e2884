// Copyright (c) 2026 Kestra workbench developers.
// The pharmacy receipt's totals, checks and commands as tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/decimal_separator.h"
#include "documents/pharm_receipt_form_plan.h"

namespace kestra::documents {
namespace {

// Checks the pharmacy receipt plan as tables: totals and payment sums, the exact command bodies of
// one receipt, and the check that refuses input that cannot be sent. Receipt pads the rows to
// kPharmacyLineRows. Bodies builds the send plan with '.' as the decimal separator and
// Windows-1250 text, and keeps only the command bodies. Amounts are integers with four decimal
// places, so 17.99 is 179900.
TPharmacyDocument Receipt(const std::vector<TPharmacyRow>& rows) {
  TPharmacyDocument d;
  d.lines = rows;
  d.lines.resize(kPharmacyLineRows);
  return d;
}

std::vector<std::string> Bodies(const TPharmacyDocument& d) {
  controller::ScopedDecimalPoint point;
  controller::TDocumentOptions o;
  o.characterSet = protocol::CharacterSet::Windows1250;
  std::vector<std::string> out;
  for (const TSendStep& s : BuildPharmacySendPlan(d, '.', o)) {
    // ClearInput steps are left out, so the indexes in the tests count only command steps.
    if (s.kind != TSendStep::Kind::ClearInput) {
      out.push_back(s.command.body);
    }
  }
  return out;
}

TEST(PharmacyTotals, AccumulatorsAndPayments) {
  struct Case {
    const char* name;
    std::vector<TPharmacyRow> rows;
    TAmount total;
    TAmount payments;
  };
  // Traced results: 2 × 5 + 7.99 = 17.99. A void row gives 10 − 5 = 5.00, with payments 3 − 3.50 =
  // −0.50. A lower-case rate drops the row's value, but its payment of 1 still counts. A row with
  // an unreadable quantity or payment adds nothing at all. An empty name ends the lines. The rate
  // A sum 0.333 × 0.015 + 0.005 = 0.009995 comes out as 0.01.
  const Case cases[] = {
      {"two rates",
       {{"Apap", "2", "A", "5", "3", ""}, {"Wit", "1", "B", "7.99", "0", ""}},
       179900,
       30000},
      {"void line subtracts its payment",
       {{"Apap", "2", "A", "5", "3", ""}, {"Apap", "-1", "A", "5", "3.50", ""}},
       50000,
       -5000},
      {"lower-case VAT adds nothing to the total",
       {{"Apap", "1", "a", "5", "1", ""}, {"Wit", "1", "Z", "2", "0", ""}},
       20000,
       10000},
      {"unreadable numbers are left out",
       {{"Apap", "x", "A", "5", "1", ""}, {"Wit", "1", "A", "2", "0,5,", ""}},
       0,
       0},
      {"rows after an empty name are not lines",
       {{"Apap", "1", "A", "1", "0", ""}, {"", "", "", "", "", ""}, {"Wit", "1", "A", "9", "", ""}},
       10000,
       0},
      {"per-rate rounding",
       {{"a", "0.333", "A", "0.015", "", ""}, {"b", "1", "A", "0.005", "", ""}},
       100,
       0},
  };
  for (const Case& c : cases) {
    // Totals are taken from the padded rows, with '.' as the separator.
    const TPharmacyTotals t = PharmacyTotals(Receipt(c.rows).lines, '.');
    EXPECT_EQ(t.total, c.total) << c.name;
    EXPECT_EQ(t.payments, c.payments) << c.name;
  }
}

TEST(PharmacyPlan, CommandsOfOneReceipt) {
  TPharmacyDocument d = Receipt({{"Apap", "2", "A", "5", "3", "Rp 1"},
                                 {"Apap", "-1", "A", "5", "3.50", "Rp 1"},
                                 {"Witamina", "1.5", "B", "7.99", "", ""},
                                 {"Syrop", "1", "Z", "4", "4", ""},
                                 {"Maść", "1", "A", "2", "0", ""}});
  d.online = false;
  d.cash = "20";
  d.footerLines = {"Jeden", "Dwa", "Trzy", "Cztery"};
  const auto b = Bodies(d);
  // The plan is one leading body, then a start, five lines and an end for each copy, so 1 + 7 = 8.
  ASSERT_EQ(b.size(), 8u);
  EXPECT_EQ(b[0], "0$e");
  EXPECT_EQ(b[1], "5;0$s");
  // A line body ends in rate/price/value/payment: 2 × 5 gives 10.00, and the payment is 3.00.
  EXPECT_EQ(b[2], "1$aApap\r2\rRp 1\rA/5.00/10.00/3.00/");
  // A void line: number 0 and the quantity without its minus.
  EXPECT_EQ(b[3], "0$aApap\r1\rRp 1\rA/5.00/5.00/3.50/");
  // 1.5 × 7.99 = 11.985 is sent as 11.99, and an empty payment is sent as 0.00.
  EXPECT_EQ(b[4], "3$aWitamina\r1.5\r\rB/7.99/11.99/0.00/");
  // b[5] (Syrop) is not checked. Lines are numbered by position, so this fifth line is 5, and its
  // name is sent in the Windows-1250 set chosen in Bodies.
  EXPECT_EQ(b[6], "5$aMa\x9C\xE6\r1\r\rA/2.00/2.00/0.00/");
  // Only the first three footer lines; cash, total and the payments sum.
  EXPECT_EQ(b[7], "1;0;3$e00A\rJeden\rDwa\rTrzy\r20.00/22.99/3.50/");
  d.online = true;
  d.copyCount = "2";
  const auto two = Bodies(d);
  // Two copies online give 1 + 2 × 7 = 15 bodies. Each copy opens with the same start body, found
  // at indexes 1 and 8.
  ASSERT_EQ(two.size(), 15u);
  EXPECT_EQ(two[1], "0;0$s");
  EXPECT_EQ(two[8], "0;0$s");
}

TEST(PharmacyPlan, InputThatCannotBeSent) {
  struct Case {
    const char* name;
    void (*spoil)(TPharmacyDocument&);
    const char* message;
  };
  const Case cases[] = {
      {"copies", [](TPharmacyDocument& d) { d.copyCount = "x"; }, "Ilość kopii"},
      {"cashier", [](TPharmacyDocument& d) { d.cashier = "0A"; }, "Kod kasjera"},
      {"cash", [](TPharmacyDocument& d) { d.cash = "dużo"; }, "Wpłata"},
      {"no lines", [](TPharmacyDocument& d) { d.lines[0][0] = ""; }, "żadnej linii"},
      {"quantity", [](TPharmacyDocument& d) { d.lines[1][1] = "2 op."; }, "Linia 2: ilość"},
      {"fourth decimal", [](TPharmacyDocument& d) { d.lines[0][1] = "1.0005"; }, "Linia 1: ilość"},
      {"zero quantity", [](TPharmacyDocument& d) { d.lines[0][1] = "0"; }, "Linia 1: ilość"},
      {"price", [](TPharmacyDocument& d) { d.lines[0][3] = "0"; }, "Linia 1: cena"},
      {"VAT", [](TPharmacyDocument& d) { d.lines[1][2] = "a"; }, "Linia 2: stawka PTU"},
      {"payment", [](TPharmacyDocument& d) { d.lines[0][4] = "-1"; }, "Linia 1: opłata"},
      {"payment above the value", [](TPharmacyDocument& d) { d.lines[1][4] = "8"; },
       "większa od wartości"},
  };
  // Each case first confirms that the unspoiled two-line receipt passes, so the one change is what
  // causes the refusal.
  for (const Case& c : cases) {
    TPharmacyDocument d =
        Receipt({{"Apap", "2", "A", "5", "3", "Rp 1"}, {"Wit", "1", "B", "7.99", "", ""}});
    EXPECT_FALSE(ValidatePharmacySend(d, '.')) << c.name;
    c.spoil(d);
    // A quantity of 1.0005 is refused, as are zero quantity and zero price. A payment of 8 exceeds
    // the second line's value of 7.99.
    const auto problem = ValidatePharmacySend(d, '.');
    ASSERT_TRUE(problem) << c.name;
    EXPECT_NE(problem->find(c.message), std::string::npos) << c.name << ": " << *problem;
  }
}

}  // namespace
}  // namespace kestra::documents
