// Copyright (c) 2026 Kestra workbench developers.
// The arithmetic of closing a receipt: discounts, deposits, payments, change. No state, no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kestra::emulator {

inline constexpr int kRateCount = 7;

// A discount or markup as the commands number it (0 none).
enum class TDiscountKind : int {
  None = 0,
  DiscountPercent = 1,
  MarkupPercent = 2,
  DiscountAmount = 3,
  MarkupAmount = 4,
};

// A deposit (returnable packaging) as "$d", the "P" lines and the closings number it.
enum class TDepositKind : int {
  Taken = 6,
  TakenStorno = 7,
  Returned = 10,
  ReturnedStorno = 11,
};

// A sale line's own discount or markup ("$l" with the kind after the line
// number), numbered otherwise than the receipt's.
enum class TLineAdjustment : int {
  None = 0,
  DiscountAmount = 1,
  DiscountPercent = 2,
  MarkupAmount = 3,
  MarkupPercent = 4,
};

// A payment form as the commands number it; Euro cash (99) only in cash movements.
enum class TPaymentForm : int {
  Cash = 0,
  Card = 1,
  Cheque = 2,
  Coupon = 3,
  Other = 4,
  Credit = 5,
  CustomerAccount = 6,
  Currency = 7,
  Transfer = 8,
  Mobile = 9,
  Voucher = 10,
  EuroCash = 99,
};

// The customer identifier of an opening ("$h", "$hk", "$s"): its kind as the commands number it.
enum class TCustomerId : int { None = 0, Nip = 1, Regon = 2, Pesel = 3 };

// The kind of a number from a command; nothing for a number no kind has.
std::optional<TCustomerId> CustomerIdOf(int number);

// The rest of the tree (and its tests) speaks of deposit kinds by the numbers
// the commands carry: a kind equals its number.
constexpr bool operator==(TDepositKind kind, int number) {
  return static_cast<int>(kind) == number;
}

// The kind of a number from a command; nothing for a number no kind has.
std::optional<TDiscountKind> DiscountKindOf(int number);
std::optional<TDepositKind> DepositKindOf(int number);
std::optional<TLineAdjustment> LineAdjustmentOf(int number);
inline bool IsPercent(TDiscountKind k) {
  return k == TDiscountKind::DiscountPercent || k == TDiscountKind::MarkupPercent;
}
inline bool IsMarkup(TDiscountKind k) {
  return k == TDiscountKind::MarkupPercent || k == TDiscountKind::MarkupAmount;
}
// Taken (and its cancellation) rather than returned.
inline bool IsTaken(TDepositKind k) {
  return k == TDepositKind::Taken || k == TDepositKind::TakenStorno;
}
// A cancellation counts against its direction.
inline bool IsStorno(TDepositKind k) {
  return k == TDepositKind::TakenStorno || k == TDepositKind::ReturnedStorno;
}

namespace rules {

// The largest percentage a discount or markup may carry, in hundredths.
inline constexpr std::int64_t kMaxPercent = 999'999;  // 9 999,99 %

// What a closing is checked and reckoned from.
struct TClosingTerms {
  std::array<std::int64_t, kRateCount> byRate{};  // the sales per rate, in grosze
  TDiscountKind discount = TDiscountKind::None;
  std::int64_t discountValue = 0;  // hundredths of a percent or grosze
  // The closing carries the discount itself: the total it names is the sum
  // before it. A discount given earlier is part of the named total.
  bool discountOwn = false;
  // Totals named and paid in half units (the Macedonian receipt).
  bool halfUnits = false;
  std::int64_t namedTotal = 0;
  std::int64_t depositsTaken = 0;     // net of their cancellations
  std::int64_t depositsReturned = 0;  // net of their cancellations
  bool anyPayment = false;            // payments given; none means exact cash
  std::int64_t paid = 0;              // all payments
  std::int64_t cashPaid = 0;          // the cash among them
  std::optional<std::int64_t> statedChange;
  std::int64_t drawer = 0;  // the cash in the drawer before the receipt
};

// The receipt's sums, or the error that refuses the closing.
struct TClosingSums {
  int error = 0;
  std::array<std::int64_t, kRateCount> after{};  // the sales per rate after the discount
  std::int64_t subtotal = 0;
  std::int64_t adjustment = 0;  // the discount (negative) or markup
  std::int64_t total = 0;       // subtotal + adjustment
  std::int64_t payable = 0;     // the total the buyer pays (half units when so named)
  std::int64_t toPay = 0;       // payable with the deposits
  bool exactCash = false;       // no payment given: toPay paid in cash
  std::int64_t paid = 0;
  std::int64_t cashPaid = 0;
  std::int64_t change = 0;
  std::int64_t payout = 0;  // deposits returned beyond the sale, paid out of the drawer
  // What the drawer takes (negative: gives).
  std::int64_t CashIn() const { return cashPaid - change - payout; }
};

// Checks and reckons a closing: a percentage works on each rate's sales,
// rounded per rate; an amount is spread over the rates in proportion, the
// last rate taking the rest.
TClosingSums ReckonClosing(const TClosingTerms& terms);

}  // namespace rules
}  // namespace kestra::emulator
