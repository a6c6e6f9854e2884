// Copyright (c) 2026 Kestra workbench developers.
// The arithmetic of closing a receipt, case by case: discounts, deposits, payments, change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "emulator/receipt_rules.h"

namespace kestra::emulator::rules {
namespace {

using Rates = std::array<std::int64_t, kRateCount>;

// Amounts are in hundredths, as 738 stands for 7,38 in the printout. The rate arrays list rates in
// order, and any rate not written is zero.
struct TCase {
  const char* what;
  TClosingTerms terms;
  // 0 means the closing passes. Any other value is the printer error that ReckonClosing must
  // return.
  int error;
  Rates after;         // checked when the closing passes
  std::int64_t toPay;  // checked when the closing passes
  std::int64_t change;
  std::int64_t cashIn;
};

// Only the per-rate sums and the named total are set. Every other term keeps its TClosingTerms
// default.
TClosingTerms Terms(Rates byRate, std::int64_t named) {
  TClosingTerms t;
  t.byRate = byRate;
  t.namedTotal = named;
  return t;
}

// Works on a copy, so the table can adjust a few fields of a base case inline without sharing
// state between cases.
TClosingTerms With(TClosingTerms t, const std::function<void(TClosingTerms&)>& change) {
  change(t);
  return t;
}

TEST(TReceiptRulesTest, Closings) {
  const std::vector<TCase> cases = {
      {"exact cash when no payment is given", Terms({1000}, 1000), 0, {1000}, 1000, 0, 1000},
      {"cash with change",
       With(Terms({1000}, 1000),
            [](auto& t) {
              t.anyPayment = true;
              // A cash payment of 2000 against 1000 gives change 1000. Cash in the drawer rises
              // only by the 1000 that stays.
              t.paid = t.cashPaid = 2000;
            }),
       0,
       {1000},
       1000,
       1000,
       1000},
      {"a closing's own percentage, rounded per rate",
       With(Terms({450, 288}, 738),
            [](auto& t) {
              // discountValue 1000 is 10,00%. Each rate is cut and rounded on its own: 450 becomes
              // 405, and 288 becomes 259 (from 259,2). The total is therefore 664, not 0,9 × 738 =
              // 664,2.
              t.discount = TDiscountKind::DiscountPercent;
              t.discountValue = 1000;
              t.discountOwn = true;
            }),
       0,
       {405, 259},
       664,
       0,
       664},
      {"an earlier discount is in the named total",
       With(Terms({450, 288}, 664),
            [](auto& t) {
              // Without discountOwn, the discount is taken as already applied, so the named total
              // of 664 must equal the result and not the 738 before it.
              t.discount = TDiscountKind::DiscountPercent;
              t.discountValue = 1000;
            }),
       0,
       {405, 259},
       664,
       0,
       664},
      {"an amount spread over the rates, the last taking the rest",
       With(Terms({300, 100}, 400),
            [](auto& t) {
              // The 100 is split by share. The first rate, with 3/4 of the sale, gives 75 and
              // keeps 225. The last rate takes the remaining 25 and keeps 75.
              t.discount = TDiscountKind::DiscountAmount;
              t.discountValue = 100;
              t.discountOwn = true;
            }),
       0,
       {225, 75},
       300,
       0,
       300},
      {"a markup amount",
       With(Terms({300}, 300),
            [](auto& t) {
              t.discount = TDiscountKind::MarkupAmount;
              t.discountValue = 50;
              t.discountOwn = true;
            }),
       0,
       {350},
       350,
       0,
       350},
      {"half units named and paid",
       With(Terms({1234}, 1250), [](auto& t) { t.halfUnits = true; }),
       0,
       {1234},
       1250,
       0,
       1250},
      {"deposits returned beyond the sale are paid out",
       With(Terms({100}, 100),
            [](auto& t) {
              // The sale of 100, plus 100 taken, minus 300 returned, comes to -100. This is paid
              // out of the drawer's 500, so cash in is -100.
              t.depositsTaken = 100;
              t.depositsReturned = 300;
              t.drawer = 500;
            }),
       0,
       {100},
       -100,
       0,
       -100},
      {"a total other than the printer's", Terms({1000}, 999), 27, {}, 0, 0, 0},
      {"a discount that eats the sale",
       With(Terms({300}, 300),
            [](auto& t) {
              // Taking off the whole sale is refused with 1004, as is a markup percentage above
              // kMaxPercent.
              t.discount = TDiscountKind::DiscountAmount;
              t.discountValue = 300;
              t.discountOwn = true;
            }),
       1004,
       {},
       0,
       0,
       0},
      {"a markup percentage beyond any printer's",
       With(Terms({300}, 300),
            [](auto& t) {
              t.discount = TDiscountKind::MarkupPercent;
              t.discountValue = kMaxPercent + 1;
              t.discountOwn = true;
            }),
       1004,
       {},
       0,
       0,
       0},
      {"a storno below zero at a rate", Terms({500, -1}, 499), 22, {}, 0, 0, 0},
      {"nothing sold and no deposits", Terms({0}, 0), 35, {}, 0, 0, 0},
      {"deposits cancelled beyond those taken",
       With(Terms({100}, 100), [](auto& t) { t.depositsTaken = -1; }),
       83,
       {},
       0,
       0,
       0},
      {"payments short of the total",
       With(Terms({1000}, 1000),
            [](auto& t) {
              t.anyPayment = true;
              // 999 paid against 1000 is short, which gives 26.
              t.paid = t.cashPaid = 999;
            }),
       26,
       {},
       0,
       0,
       0},
      {"a stated change that does not fit",
       With(Terms({1000}, 1000),
            [](auto& t) {
              t.anyPayment = true;
              t.paid = t.cashPaid = 1500;
              // The actual change is 500, so a stated change of 400 is refused with 30.
              t.statedChange = 400;
            }),
       30,
       {},
       0,
       0,
       0},
      {"change beyond the cash paid",
       With(Terms({1000}, 1000),
            [](auto& t) {
              t.anyPayment = true;
              // No cash is paid here, so the 500 of change cannot come from cash, which also gives
              // 30.
              t.paid = 1500;  // by card
            }),
       30,
       {},
       0,
       0,
       0},
      {"a payout the drawer cannot give",
       With(Terms({100}, 100),
            [](auto& t) {
              // The payout is 100 - 300 = -200. The drawer holds only 150, which gives 1140.
              t.depositsReturned = 300;
              t.drawer = 150;
            }),
       1140,
       {},
       0,
       0,
       0},
  };
  for (const auto& c : cases) {
    const TClosingSums sums = ReckonClosing(c.terms);
    EXPECT_EQ(sums.error, c.error) << c.what;
    // The sums are checked only when both the expected and the actual error are 0. A wrong error
    // shows up only through the check above.
    if (c.error != 0 || sums.error != 0)
      continue;
    EXPECT_EQ(sums.after, c.after) << c.what;
    EXPECT_EQ(sums.toPay, c.toPay) << c.what;
    EXPECT_EQ(sums.change, c.change) << c.what;
    EXPECT_EQ(sums.CashIn(), c.cashIn) << c.what;
  }
}

TEST(TReceiptRulesTest, KindsFromTheirNumbers) {
  // The result converts to false for a number with no kind, as 5 and -1 for discounts and 8 for
  // deposits show.
  EXPECT_EQ(DiscountKindOf(3), TDiscountKind::DiscountAmount);
  EXPECT_FALSE(DiscountKindOf(5));
  EXPECT_FALSE(DiscountKindOf(-1));
  EXPECT_EQ(DepositKindOf(11), TDepositKind::ReturnedStorno);
  EXPECT_FALSE(DepositKindOf(8));
  EXPECT_TRUE(IsTaken(TDepositKind::TakenStorno));
  EXPECT_TRUE(IsStorno(TDepositKind::ReturnedStorno));
  EXPECT_FALSE(IsStorno(TDepositKind::Returned));
}

}  // namespace
}  // namespace kestra::emulator::rules
