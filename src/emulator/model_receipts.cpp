// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's plain receipt: opening, lines, deposits, payments, discounts, closings and
// cancellation.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "emulator/amounts.h"
#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "protocol/charset.h"
#include "protocol/packet.h"

namespace kestra::emulator {

// ---------------------------------------------------------------- receipts

int TModelCore::CanPrint() const {
  // The checks run in order: mechanism, then paper, then the printout counter. The first failure
  // found is the one returned.
  if (mechanismError_)
    return err::kNoMechanism;
  if (paperOut_)
    return err::kPaperOut;
  // The printout counter has room for the document and for a cancellation after it.
  if (state_.printoutNumber >= limits::kMaxCounter - 1)
    return err::kTotalizerOverflow;
  return 0;
}

TModelCore::TResult TModelCore::BeginReceipt(const TCommand& c) {
  if (tx_.open)
    return {err::kAlreadyStarted, {}};
  if (nonFiscal_)
    return {err::kNotAllowedInState, {}};
  if (int e = CanPrint())
    return {e, {}};
  // At least one rate must be in use, whether percent or exempt.
  bool anyRate = std::any_of(state_.rates.begin(), state_.rates.end(),
                             [](const TTaxRate& r) { return r.kind != TTaxRate::Kind::Unused; });
  if (!anyRate)
    return {err::kRatesNotSet, {}};
  if (c.params.empty())
    return {err::kParameterCount, {}};
  // The second parameter is the number of extra header lines, from 0 to 10.
  int k = c.params.size() >= 2 ? Param(c.params, 1) : 0;
  if (k < 0 || k > 10)
    return {err::kLineCount, {}};
  // Three parameters are the Macedonian opening: lines;0;<return>.
  const bool macedonian = c.params.size() == 3;
  // The Macedonian form needs 0 extra lines and a third parameter of 0 or 1.
  if (macedonian && (k != 0 || Param(c.params, 2) < 0 || Param(c.params, 2) > 1))
    return {err::kParameter, {}};
  TFields f(c.rest);
  TTransaction tx;
  // The receipt is built in a local transaction, so a failure here leaves tx_ untouched.
  if (!f.Lines(k, tx.extraLines))
    return {err::kReceiptText, {}};
  tx.open = true;
  tx.macedonian = macedonian;
  // tx_ is replaced whole, which clears the lines, payments, deposits and discount of any earlier
  // receipt.
  tx_ = std::move(tx);
  return {};
}

TModelCore::TResult TModelCore::ReceiptLine(const TCommand& c, bool depositRates) {
  if (!tx_.open)
    return {err::kReceiptNotStarted, {}};
  // Once a payment has been declared, no more lines are taken.
  if (!tx_.declaredPayments.empty())
    return {err::kPaymentsSent, {}};
  if (c.params.empty())
    return {err::kParameterCount, {}};
  int lineNumber = Param(c.params, 0);
  // The second parameter selects the line's discount or markup kind and defaults to 0.
  const auto kind = LineAdjustmentOf(c.params.size() >= 2 ? Param(c.params, 1) : 0);
  if (lineNumber < 0 || !kind)
    return {err::kParameter, {}};
  TFields f(c.rest);
  auto name = f.Line();
  if (!name || name->empty() || name->size() > 80)
    return {err::kItemName, {}};
  // The quantity may carry its unit ("2 kg"): the number counts, the unit is printed.
  auto qtyText = f.Line();
  auto quantity = qtyText ? detail::ParseQuantityWithUnit(*qtyText) : std::nullopt;
  // The quantity is counted in thousandths and must be above zero.
  if (!quantity || quantity->thousandths <= 0)
    return {err::kItemQuantity, {}};
  auto rateText = f.Value();
  if (!rateText)
    return {err::kItemRate, {}};
  TSaleLine line;
  line.name = *name;
  line.quantity = quantity->thousandths;
  line.unit = quantity->unit;
  // A rate text starting with "P" makes a deposit line, and then the line number selects the
  // deposit kind. Such a line has no tax rate.
  if (depositRates && !rateText->empty() && (*rateText)[0] == 'P') {
    line.depositLine = true;
    const auto depositKind = DepositKindOf(lineNumber);
    if (!depositKind)
      return {err::kDepositValue, {}};
    line.depositKind = *depositKind;
  } else {
    auto rate = detail::RateOfSymbol(*rateText);
    if (!rate)
      return {err::kRateSymbol, {}};
    line.rate = *rate;
    // The symbol must name a rate that is in use.
    if (state_.rates[line.rate].kind == TTaxRate::Kind::Unused)
      return {err::kItemRate, {}};
  }
  auto price = f.Amount();
  if (!price || *price <= 0)
    return {err::kItemPrice, {}};
  auto gross = f.Amount();
  if (!gross)
    return {err::kItemValue, {}};
  line.price = *price;
  line.gross = *gross;
  // The receipt editor prices to four places and sends the price rounded to
  // two, with the value worked out from the full price: the value may differ
  // from quantity x price by half a grosz a unit, and no more.
  const std::int64_t exact = MulDivRound(*price, line.quantity, 1000);
  // The slack is half a grosz a unit, rounded down. For example, price 150 and quantity 3000 give
  // exact 450 and slack (3000 + 1000) / 2000 = 2, so a value from 448 to 452 is accepted. A
  // quantity of 500 gives a slack of 0.
  const std::int64_t slack = (line.quantity + 1000) / 2000;
  if (*gross < exact - slack || *gross > exact + slack)
    return {err::kItemValue, {}};
  if (*kind != TLineAdjustment::None) {
    auto value = f.Amount();
    if (!value)
      return {err::kDiscount, {}};
    const bool markup =
        *kind == TLineAdjustment::MarkupAmount || *kind == TLineAdjustment::MarkupPercent;
    const bool percent =
        *kind == TLineAdjustment::DiscountPercent || *kind == TLineAdjustment::MarkupPercent;
    // A percent discount must stay below 100.00 %, and any percentage must be at most kMaxPercent.
    if (percent && ((*value >= 10000 && !markup) || *value > rules::kMaxPercent))
      return {err::kDiscount, {}};
    // The percentage is in hundredths: 1000 (10 %) of a value of 4500 gives 450.
    std::int64_t amount = percent ? MulDivRound(*gross, *value, 10000) : *value;
    // A discount must leave a positive value.
    if (!markup && amount >= *gross)
      return {err::kDiscount, {}};
    // The adjustment is signed: positive for a markup, negative for a discount.
    line.adjustment = markup ? amount : -amount;
    line.adjustmentText =
        std::string(markup ? "narzut" : "rabat") + (percent ? " " + PercentText(*value) + "%" : "");
  }
  // A cancellation (storno) undoes an earlier line with the same name, rate and value.
  const bool storno = lineNumber == 0 && !line.depositLine;
  return AddSaleLine(std::move(line), storno, [](const TSaleLine& l, const TSaleLine& undo) {
    return !l.depositLine && l.name == undo.name && l.rate == undo.rate &&
           l.gross + l.adjustment >= undo.gross + undo.adjustment;
  });
}

TModelCore::TResult TModelCore::AddSaleLine(
    TSaleLine line, bool storno,
    const std::function<bool(const TSaleLine& earlier, const TSaleLine& undo)>& undoes) {
  // A cancellation needs some earlier line that is not itself a cancellation and that matches. The
  // earlier line stays in the list, and the cancellation is appended and marked, so SubtotalByRate
  // subtracts it.
  if (storno) {
    if (std::none_of(tx_.lines.begin(), tx_.lines.end(),
                     [&](const TSaleLine& l) { return !l.storno && undoes(l, line); }))
      return {err::kStorno, {}};
    line.storno = true;
  }
  tx_.lines.push_back(std::move(line));
  return {};
}

TModelCore::TResult TModelCore::DepositOrDrawer(const TCommand& c) {
  // Parameter 0 decides the command. A deposit kind registers a deposit, and anything else goes to
  // DisplayCommand.
  if (const auto kind = DepositKindOf(Param(c.params, 0))) {
    if (!tx_.open)
      return {err::kReceiptNotStarted, {}};
    TFields f(c.rest);
    auto value = f.Amount();
    // The value must be positive. The number and quantity texts are optional and default to empty.
    if (!value || *value <= 0)
      return {err::kDepositValue, {}};
    TDeposit d;
    d.kind = *kind;
    d.value = *value;
    d.number = f.Line().value_or("");
    d.quantity = f.Line().value_or("");
    tx_.deposits.push_back(d);
    return {};
  }
  return DisplayCommand(c);
}

TModelCore::TResult TModelCore::PaymentForm(const TCommand& c) {
  if (!tx_.open)
    return {err::kReceiptNotStarted, {}};
  if (c.params.size() < 2)
    return {err::kParameterCount, {}};
  int action = Param(c.params, 0);
  const int number = Param(c.params, 1);
  // Action 1 declares a payment and action 2 withdraws one. Form numbers run from 0 to 10.
  if ((action != 1 && action != 2) || number < 0 || number > 10)
    return {err::kParameter, {}};
  TFields f(c.rest);
  std::optional<std::int64_t> amount;
  std::string name;
  const auto form = static_cast<TPaymentForm>(number);
  // With more than two parameters the rate field and the currency amount are skipped. The last
  // amount is the one kept.
  if (c.params.size() > 2) {  // currency form: rate / name CR currency amount CR amount /
    f.Value();
    name = f.Line().value_or("");
    f.Line();
    amount = f.Amount();
  } else {
    amount = f.Amount();
    name = f.Line().value_or("");
  }
  if (!amount || *amount <= 0)
    return {err::kPaymentValue, {}};
  std::string shown = PaymentName(form, name);
  if (action == 1) {
    tx_.declaredPayments.push_back({form, shown, *amount});
    return {};
  }
  // A withdrawal removes the first declaration of the same form and amount. Without such a
  // declaration it is refused.
  auto it = std::find_if(tx_.declaredPayments.begin(), tx_.declaredPayments.end(),
                         [&](const TPayment& p) { return p.form == form && p.amount == *amount; });
  if (it == tx_.declaredPayments.end())
    return {err::kPaymentValue, {}};
  tx_.declaredPayments.erase(it);
  return {};
}

TModelCore::TResult TModelCore::DiscountOrFiscalize(const TCommand& c) {
  TFields f(c.rest);
  if (tx_.open) {
    const auto kind = DiscountKindOf(Param(c.params, 0));
    if (!kind)
      return {err::kParameter, {}};
    auto name = f.Line();
    auto value = f.Amount();
    if (!name || !value)
      return {err::kDiscount, {}};
    // A later discount replaces the earlier one. Only the last one sent is kept.
    tx_.discountKind = *kind;
    tx_.discountValue = *value;
    tx_.discountName = *name;
    return {};
  }
  // Outside a receipt "$n" writes the NIP: the fiscalization (model_setup.cpp).
  return Fiscalize(c);
}

std::array<std::int64_t, kRateCount> TModelCore::SubtotalByRate() const {
  std::array<std::int64_t, kRateCount> sums{};
  for (const auto& l : tx_.lines) {
    // Deposit lines carry no tax rate and are left out. RegisteredDeposits counts them instead.
    if (l.depositLine)
      continue;
    std::int64_t v = l.gross + l.adjustment;
    // A cancellation is subtracted. A 1000 line and its 1000 cancellation at the same rate sum to
    // 0.
    sums[l.rate] += l.storno ? -v : v;
  }
  return sums;
}

TModelCore::TResult TModelCore::EndOrCancel(const TCommand& c) {
  int first = Param(c.params, 0);
  if (first == 0) {
    // "0$e", "0;M$e" or "0;M;1$e": M the end mode, the 1 announces the system
    // number. Then the optional cash desk and cashier names, then the system
    // number, each CR-ended.
    const std::size_t n = c.params.size();
    // The cancel takes at most three parameters.
    if (n > 3)
      return {err::kParameterCount, {}};
    TCancel cancel;
    cancel.endMode = n >= 2 ? Param(c.params, 1) : 0;
    const bool withSystemNumber = n == 3;
    if (cancel.endMode < 0 || cancel.endMode > 2 || (withSystemNumber && Param(c.params, 2) != 1))
      return {err::kParameter, {}};
    TFields f(c.rest);
    std::vector<std::string> fields;
    while (auto line = f.Line())
      fields.push_back(*line);
    const std::size_t base = withSystemNumber ? 1 : 0;
    // The fields must be the system number alone, or the cash desk and cashier first. For example,
    // "0;0;1$e" with "X\rY\rZ\r" gives desk X, cashier Y and system number Z.
    if (!f.Rest().empty() || (fields.size() != base && fields.size() != base + 2))
      return {err::kReceiptText, {}};
    if (fields.size() == base + 2) {
      cancel.cashRegister = fields[0];
      cancel.cashier = fields[1];
    }
    if (withSystemNumber)
      cancel.systemNumber = fields.back();
    // The fields are checked before this point, so a damaged cancel is refused even when no
    // receipt is open.
    if (!tx_.open)
      return {};  // nothing open: a cancel is harmless
    return {CancelReceipt(cancel), {}};
  }
  if (first != 1)
    return {err::kParameter, {}};
  if (!tx_.open)
    return {err::kEndNotStarted, {}};
  TFields f(c.rest);
  TClose close;
  std::size_t n = c.params.size();
  int k = 0;
  bool withDiscountField = false;
  // 1, 2 or 4 parameters give the percent form, and 5 or 6 give the amount form. Any other count,
  // 3 among them, is refused.
  if (n == 1 || n == 2 || n == 4) {
    // "1$e", "1;R$e" or "1;R;k;E$e": R is a percentage discount.
    auto r = n == 1 ? std::optional<std::int64_t>(0) : detail::ClosingPercent(c.params[1]);
    if (!r)
      return {err::kDiscount, {}};
    k = n == 4 ? Param(c.params, 2) : 0;
    close.discountKind = *r > 0 ? TDiscountKind::DiscountPercent : TDiscountKind::None;
    close.discountValue = *r;
  } else if (n == 5 || n == 6) {
    // "1;0;k;E;G;S$e" (and the Macedonian "1;0;k;E;G;$e"): amounts P/T/R/.
    k = Param(c.params, 2);
    const auto kind = DiscountKindOf(Param(c.params, 4));
    if (!kind)
      return {err::kParameter, {}};
    close.discountKind = *kind;
    withDiscountField = true;
  } else {
    return {err::kParameterCount, {}};
  }
  if (k < 0 || k > 10)
    return {err::kParameter, {}};
  std::int64_t paid = 0;
  // The cashier and footer come first, then the cash paid and the total.
  if (int e = detail::TakeCashierAndFooter(f, k, close.cashier, close.footer))
    return {e, {}};
  if (int e = detail::TakeCashAndTotal(f, paid, close.total))
    return {e, {}};
  if (withDiscountField) {
    auto value = f.Amount();
    // A discount amount is required only when the kind is not None.
    if (close.discountKind != TDiscountKind::None && !value)
      return {err::kDiscount, {}};
    close.discountValue = value.value_or(0);
  }
  // Cash paid becomes a cash payment only when it is positive.
  if (paid > 0)
    close.payments.push_back({TPaymentForm::Cash, PaymentFormName(TPaymentForm::Cash), paid});
  // The Macedonian form ends with the cash paid in the other currency (W),
  // reckoned in the receipt's own units.
  if (auto secondCash = f.Amount(); secondCash && *secondCash > 0)
    close.payments.push_back({TPaymentForm::Cash, detail::kSecondCash, *secondCash});
  return {CloseReceipt(std::move(close)), {}};
}

TModelCore::TResult TModelCore::EndWithForms1(const TCommand& c) {
  if (!tx_.open)
    return {err::kEndNotStarted, {}};
  // There must be exactly eleven parameters. Parameter 0 is the footer count, parameter 3 the
  // discount kind, and parameters 4 to 10 are seven 0/1 flags.
  if (c.params.size() != 11)
    return {err::kParameterCount, {}};
  int k = Param(c.params, 0);
  const auto discountKind = DiscountKindOf(Param(c.params, 3));
  if (k < 0 || k > 10 || !discountKind)
    return {err::kParameter, {}};
  bool used[7];
  // Flags 0 to 3 are the four payment forms, 4 and 5 are deposits taken and returned, and 6 is the
  // change.
  for (int i = 0; i < 7; ++i)
    used[i] = Param(c.params, 4 + i) == 1;
  TFields f(c.rest);
  TClose close;
  close.discountKind = *discountKind;
  if (int e = detail::TakeCashierAndFooter(f, k, close.cashier, close.footer, true))
    return {e, {}};
  // These are the names added to the card, cheque and coupon forms, so form i uses names[i - 1].
  std::string names[3];
  for (auto& name : names) {
    auto line = f.Line();
    if (!line)
      return {err::kReceiptText, {}};
    name = FromPrinter(*line);
  }
  // The nine amounts are: total, discount, the four forms, deposits taken, deposits returned and
  // change.
  std::int64_t amounts[9];
  for (auto& a : amounts) {
    auto v = f.Amount();
    if (!v)
      return {err::kPaymentValue, {}};
    a = *v;
  }
  close.total = amounts[0];
  close.discountValue = amounts[1];
  static const TPaymentForm kForms[4] = {TPaymentForm::Cash, TPaymentForm::Card,
                                         TPaymentForm::Cheque, TPaymentForm::Coupon};
  for (int i = 0; i < 4; ++i) {
    // A form whose flag is off, or whose amount is zero, adds no payment.
    if (!used[i] || amounts[2 + i] == 0)
      continue;
    std::string name = PaymentFormName(kForms[i]);
    if (i > 0 && !names[i - 1].empty())
      name += " " + names[i - 1];
    close.payments.push_back({kForms[i], name, amounts[2 + i]});
  }
  // The Macedonian version adds the cash paid in the other currency after the
  // nine amounts (then the currencies of the forms, CR-ended).
  if (auto secondCash = f.Amount(); secondCash && *secondCash > 0)
    close.payments.push_back({TPaymentForm::Cash, detail::kSecondCash, *secondCash});
  // The closing's deposit amounts describe the receipt's deposits. Those
  // already registered by "$d" commands or "P" lines are the same deposits,
  // so the amounts must agree with them; without any, the closing registers
  // its amounts.
  const std::size_t depositsBefore = tx_.deposits.size();
  for (int i = 0; i < 2; ++i) {
    if (!used[4 + i])
      continue;
    const bool taken = i == 0;
    const std::int64_t amount = amounts[6 + i];
    // When deposits of this side are already registered, the closing amount must equal their net.
    // Otherwise a positive amount is registered as a new deposit.
    if (auto registered = RegisteredDeposits(taken)) {
      if (*registered != amount) {
        tx_.deposits.resize(depositsBefore);
        return {err::kDepositValue, {}};
      }
    } else if (amount > 0) {
      tx_.deposits.push_back(
          {taken ? TDepositKind::Taken : TDepositKind::Returned, amount, "", ""});
    }
  }
  if (used[6])
    close.change = amounts[8];
  // CloseReceipt decides on the receipt with the deposits pushed above already in place.
  int e = CloseReceipt(std::move(close));
  if (e != 0)
    tx_.deposits.resize(depositsBefore);  // a refused closing registers nothing
  return {e, {}};
}

std::optional<std::int64_t> TModelCore::RegisteredDeposits(bool taken) const {
  bool any = false;
  std::int64_t net = 0;
  // Only deposits of the requested side count, and cancelled kinds are subtracted.
  auto count = [&](TDepositKind kind, std::int64_t value) {
    if (IsTaken(kind) == taken) {
      any = true;
      net += IsStorno(kind) ? -value : value;
    }
  };
  for (const auto& d : tx_.deposits)
    count(d.kind, d.value);
  // Deposit lines also count, with their value as the deposit amount.
  for (const auto& l : tx_.lines)
    if (l.depositLine)
      count(l.depositKind, l.gross);
  // No deposit of this side at all gives nullopt. This is distinct from a net of 0, which needs
  // the closing amount to be 0.
  if (!any)
    return std::nullopt;
  return net;
}

TModelCore::TResult TModelCore::EndWithForms2(const TCommand& c) {
  if (!tx_.open)
    return {err::kEndNotStarted, {}};
  // Parameter 0 is the footer count, 4 the discount kind, 5 and 6 the deposits taken and returned
  // (0 to 30 each), 7 the system number flag, 8 the form count p (0 to 32), and 9 and 10 the
  // change and cash flags. Then come the p forms and a description flag, 12 + p in all.
  if (c.params.size() < 12)
    return {err::kParameterCount, {}};
  int k = Param(c.params, 0);
  const auto discountKind = DiscountKindOf(Param(c.params, 4));
  int dt = Param(c.params, 5);
  int dr = Param(c.params, 6);
  bool hasSystemNumber = Param(c.params, 7) == 1;
  int p = Param(c.params, 8);
  bool changeUsed = Param(c.params, 9) == 1;
  bool cashUsed = Param(c.params, 10) == 1;
  if (k < 0 || k > 10 || !discountKind || dt < 0 || dt > 30 || dr < 0 || dr > 30 || p < 0 || p > 32)
    return {err::kParameter, {}};
  if (c.params.size() != static_cast<std::size_t>(12 + p))
    return {err::kParameterCount, {}};
  std::vector<TPaymentForm> forms;
  for (int i = 0; i < p; ++i) {
    int form = Param(c.params, 11 + i);
    if (form < 0 || form > 10)
      return {err::kParameter, {}};
    forms.push_back(static_cast<TPaymentForm>(form));
  }
  bool descriptionFlag = Param(c.params, 11 + p) == 1;
  TFields f(c.rest);
  TClose close;
  close.discountKind = *discountKind;
  // All three lines are always read. The system number is kept only when its flag is set.
  auto desk = f.Line();
  auto cashier = f.Line();
  auto system = f.Line();
  if (!desk || !cashier || !system)
    return {err::kCashierText, {}};
  close.cashier = *cashier;
  if (hasSystemNumber)
    close.systemNumber = *system;
  if (!f.Lines(k, close.footer))
    return {err::kReceiptText, {}};
  std::vector<std::string> names;
  for (int i = 0; i < p; ++i) {
    auto line = f.Line();
    if (!line)
      return {err::kReceiptText, {}};
    names.push_back(FromPrinter(*line));
  }
  std::vector<std::string> depositTexts;
  // The texts come as the numbers of the taken deposits, then their quantities, then the same two
  // groups for the returned deposits.
  for (int i = 0; i < 2 * (dt + dr); ++i) {
    auto line = f.Line();
    if (!line)
      return {err::kDepositValue, {}};
    depositTexts.push_back(*line);
  }
  if (descriptionFlag) {
    auto line = f.Line();
    if (!line)
      return {err::kReceiptText, {}};
    close.discountName = *line;
  }
  auto total = f.Amount();
  auto displayed = f.Amount();
  auto discount = f.Amount();
  auto cash = f.Amount();
  if (!total || !displayed || !discount || !cash)
    return {err::kTotalOrDiscount, {}};
  close.total = *total;
  close.discountValue = *discount;
  if (cashUsed && *cash > 0)
    close.payments.push_back({TPaymentForm::Cash, PaymentFormName(TPaymentForm::Cash), *cash});
  for (int i = 0; i < p; ++i) {
    auto amount = f.Amount();
    if (!amount)
      return {err::kPaymentValue, {}};
    std::string name = PaymentFormName(forms[i]);
    if (!names[i].empty())
      name += " " + names[i];
    close.payments.push_back({forms[i], name, *amount});
  }
  auto change = f.Amount();
  if (!change)
    return {err::kPaymentValue, {}};
  if (changeUsed)
    close.change = *change;
  const std::size_t depositsBefore = tx_.deposits.size();
  for (int i = 0; i < dt + dr; ++i) {
    auto amount = f.Amount();
    // Each deposit amount must be positive. The deposits already pushed by this command are
    // undone.
    if (!amount || *amount <= 0) {
      tx_.deposits.resize(depositsBefore);
      return {err::kDepositValue, {}};
    }
    bool taken = i < dt;
    int index = taken ? i : i - dt;
    // For example, with dt = 2 and dr = 1, i = 2 is the returned deposit at index 0 with base 4
    // and count 1, so it takes texts 4 and 5.
    int base = taken ? 0 : 2 * dt;
    int count = taken ? dt : dr;
    tx_.deposits.push_back({taken ? TDepositKind::Taken : TDepositKind::Returned, *amount,
                            depositTexts[base + index], depositTexts[base + count + index]});
  }
  int e = CloseReceipt(std::move(close));
  if (e != 0)
    tx_.deposits.resize(depositsBefore);  // a refused closing registers nothing
  return {e, {}};
}

int TModelCore::SaleFits(const std::array<std::int64_t, kRateCount>& byRate,
                         std::int64_t cashIn) const {
  // Nothing is changed here. The receipt's sum must fit kMaxAmount, each daily total must stay
  // within ±kMaxTotal, the receipt counters must have room unless it is an invoice, and the drawer
  // cash must stay within kMaxTotal.
  std::int64_t sum = 0;
  for (auto v : byRate)
    sum += v;
  if (sum > limits::kMaxAmount)
    return err::kSaleAmountOverflow;
  for (int i = 0; i < kRateCount; ++i) {
    const std::int64_t total = state_.dailyTotals[i] + byRate[i];
    if (total > limits::kMaxTotal || total < -limits::kMaxTotal)
      return err::kTotalizerOverflow;
  }
  if (tx_.kind != TTransaction::Kind::Invoice &&
      (state_.receiptNumber >= limits::kMaxCounter || state_.dailyReceipts >= limits::kMaxCounter))
    return err::kTotalizerOverflow;
  if (state_.cash + cashIn > limits::kMaxTotal)
    return err::kCashOverflow;
  return 0;
}

void TModelCore::CountSale(const std::array<std::int64_t, kRateCount>& byRate,
                           std::int64_t cashIn) {
  // An invoice carries its own number; the receipt counter counts receipts.
  if (tx_.kind != TTransaction::Kind::Invoice) {
    ++state_.receiptNumber;
    ++state_.dailyReceipts;
  }
  // The same per-rate sums and cash that SaleFits checks are added here.
  for (int i = 0; i < kRateCount; ++i)
    state_.dailyTotals[i] += byRate[i];
  state_.cash += cashIn;
  state_.lastTransactionOk = true;
}

}  // namespace kestra::emulator
