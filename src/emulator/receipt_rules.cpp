// Copyright (c) 2026 Kestra workbench developers.
// The arithmetic of closing a receipt: discounts, deposits, payments, change. No state, no I/O.
#include "emulator/receipt_rules.h"

#include "emulator/amounts.h"
#include "emulator/error_codes.h"

namespace kestra::emulator {

std::optional<TCustomerId> CustomerIdOf(int number) {
  if (number < 0 || number > 3)
    return std::nullopt;
  return static_cast<TCustomerId>(number);
}

std::optional<TDiscountKind> DiscountKindOf(int number) {
  if (number < 0 || number > 4)
    return std::nullopt;
  return static_cast<TDiscountKind>(number);
}

std::optional<TLineAdjustment> LineAdjustmentOf(int number) {
  if (number < 0 || number > 4)
    return std::nullopt;
  return static_cast<TLineAdjustment>(number);
}

// Only the four numbers the deposit kinds carry are accepted. Every other number yields nothing.
std::optional<TDepositKind> DepositKindOf(int number) {
  switch (number) {
    case 6:
    case 7:
    case 10:
    case 11:
      return static_cast<TDepositKind>(number);
    default:
      return std::nullopt;
  }
}

namespace rules {

// Checks run in a fixed order, so the first failing check decides which error is reported.
// Example: A=1000, B=3000 with an amount discount of 400 gives subtotal 4000, adjustment -400 and
// total 3600. A takes -100, and B, the last rate, takes the remaining -300.
TClosingSums ReckonClosing(const TClosingTerms& t) {
  TClosingSums r;
  auto refuse = [&r](int error) {
    r.error = error;
    return r;
  };
  for (auto v : t.byRate) {
    if (v < 0)
      return refuse(err::kStorno);
    r.subtotal += v;
  }
  // A percentage is in hundredths: 1000 means 10 %, and values from 0 to kMaxPercent pass.
  if (IsPercent(t.discount) && (t.discountValue < 0 || t.discountValue > kMaxPercent))
    return refuse(err::kDiscount);
  r.after = t.byRate;
  if (IsPercent(t.discount)) {
    for (int i = 0; i < kRateCount; ++i) {
      if (t.byRate[i] <= 0)
        continue;
      // The percentage works on each rate separately. Example: 2000 grosze at 1000 hundredths
      // gives 200, subtracted for a discount.
      std::int64_t part = MulDivRound(t.byRate[i], t.discountValue, 10000);
      if (!IsMarkup(t.discount))
        part = -part;
      r.after[i] += part;
      r.adjustment += part;
    }
  } else if (t.discount == TDiscountKind::DiscountAmount) {
    r.adjustment = -t.discountValue;
  } else if (t.discount == TDiscountKind::MarkupAmount) {
    r.adjustment = t.discountValue;
  }
  // A discount that reaches the subtotal is refused. A markup passes any size.
  if (-r.adjustment >= r.subtotal && r.adjustment != 0)
    return refuse(err::kDiscount);
  r.total = r.subtotal + r.adjustment;
  // A closing that carries its own discount names the subtotal before it. Example: subtotal 4000
  // with its own 400 discount must be named 4000, not 3600.
  std::int64_t named = t.discountOwn ? r.subtotal : r.total;
  r.payable = r.total;
  if (t.halfUnits) {
    named = RoundToHalfUnit(named);
    r.payable = RoundToHalfUnit(r.total);
  }
  if (t.namedTotal != named)
    return refuse(err::kTotalOrDiscount);
  if (t.depositsTaken < 0 || t.depositsReturned < 0)
    return refuse(err::kDepositValue);
  // A zero sale is refused only when no deposits move either.
  if (r.total == 0 && t.depositsTaken == 0 && t.depositsReturned == 0)
    return refuse(err::kZeroSale);
  // toPay turns negative when returned deposits exceed the payable amount. The rest is then paid
  // out of the drawer as the payout.
  r.toPay = r.payable + t.depositsTaken - t.depositsReturned;
  r.paid = t.paid;
  r.cashPaid = t.cashPaid;
  if (!t.anyPayment && r.toPay > 0) {
    r.exactCash = true;
    r.paid = r.cashPaid = r.toPay;
  }
  // A payment shortfall is checked only when the buyer owes something.
  if (r.toPay >= 0 && r.paid < r.toPay)
    return refuse(err::kPaymentAmount);
  r.change = r.toPay >= 0 ? r.paid - r.toPay : 0;
  if (t.statedChange && *t.statedChange != r.change)
    return refuse(err::kPaymentValue);
  // Change is given in cash only. Example: a card paying 5000 for 3600 leaves change of 1400
  // against 0 cash paid, which is refused.
  if (r.change > r.cashPaid)
    return refuse(err::kPaymentValue);
  r.payout = r.toPay < 0 ? -r.toPay : 0;
  if (t.drawer + r.CashIn() < 0)
    return refuse(err::kNotEnoughCash);
  // An amount adjustment is spread in proportion over the rates with sales. The last such rate
  // takes the remainder, so the parts sum exactly to the adjustment.
  if (!IsPercent(t.discount) && r.adjustment != 0 && r.subtotal > 0) {
    std::int64_t spread = 0;
    int last = -1;
    for (int i = 0; i < kRateCount; ++i)
      if (t.byRate[i] > 0)
        last = i;
    for (int i = 0; i < kRateCount; ++i) {
      if (t.byRate[i] <= 0)
        continue;
      const std::int64_t part =
          i == last ? r.adjustment - spread : MulDivRound(r.adjustment, t.byRate[i], r.subtotal);
      spread += part;
      r.after[i] += part;
    }
  }
  return r;
}

}  // namespace rules
}  // namespace kestra::emulator
