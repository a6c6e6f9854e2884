// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's sales documents beyond the plain receipt, adjusted and ended: closings of
// invoices and pharmacy receipts, payments, whole-receipt and rate discounts, single-line
// receipts, advances, card slips, cash returns, the printout after a receipt, taxi receipts.
#include <algorithm>

#include "emulator/amounts.h"
#include "emulator/error_codes.h"
#include "emulator/printer_model.h"

#include "emulator/model_helpers.h"
#include "protocol/charset.h"
#include "protocol/packet.h"

namespace kestra::emulator {

namespace {}  // namespace

// ---------------------------------------------------------------- closings

TModelCore::TResult TModelCore::EndSales(const TCommand& c) {
  // "0$e" cancels any document; a pharmacy receipt and the invoice's own
  // closing form take their own fields, everything else closes as a receipt.
  return AfterClose([&] {
    if (tx_.open && Param(c.params, 0) == 1) {
      if (tx_.kind == TTransaction::Kind::Pharmacy)
        return EndPharmacy(c);
      if (tx_.kind == TTransaction::Kind::Invoice && c.params.size() == 15)
        return EndInvoice(c);
    }
    return EndOrCancel(c);
  });
}

TModelCore::TResult TModelCore::EndWithForms(const TCommand& c, int variant) {
  return AfterClose([&] { return variant == 1 ? EndWithForms1(c) : EndWithForms2(c); });
}

TModelCore::TResult TModelCore::AfterClose(const std::function<TResult()>& close) {
  const int receiptsBefore = state_.receiptNumber;
  const std::int64_t cashback = tx_.cashback;
  TResult r = close();
  if (r.error != 0 || state_.receiptNumber == receiptsBefore)
    return r;  // refused, or a cancellation
  state_.cash -= cashback;
  if (!afterReceipt_.empty()) {
    TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
    PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
    for (const auto& line : afterReceipt_)
      b.Left(FromPrinter(line), kStyleNonFiscal);
    b.Center("NIEFISKALNY", kStyleNonFiscal);
    Print(b.Take());
  }
  return r;
}

TModelCore::TResult TModelCore::EndInvoice(const TCommand& c) {
  // 1;R;k;0;0;0;<paid flag>;<buyer block>;<seller block>;0;0;0;0;0;<summary>$e
  // cashier CR, k lines, paid CR, buyer CR, seller CR, cash/total/.
  for (std::size_t i = 2; i < c.params.size(); ++i)
    if (Param(c.params, i) < 0)
      return {err::kParameter, {}};
  int k = Param(c.params, 2);
  if (k > 3)
    return {err::kLineCount, {}};
  if (Param(c.params, 7) > 2 || Param(c.params, 8) > 2 || Param(c.params, 14) > 3)
    return {err::kParameter, {}};
  auto r = detail::ClosingPercent(c.params[1]);
  if (!r)
    return {err::kDiscount, {}};
  TFields f(c.rest);
  TClose close;
  close.discountKind = *r > 0 ? TDiscountKind::DiscountPercent : TDiscountKind::None;
  close.discountValue = *r;
  if (int e = detail::TakeCashierAndFooter(f, k, close.cashier, close.footer))
    return {e, {}};
  auto paid = f.Line();
  auto buyer = f.Line();
  auto seller = f.Line();
  if (!paid || !buyer || !seller)
    return {err::kReceiptText, {}};
  bool paidGiven = Param(c.params, 6) == 0;
  if (paidGiven && !paid->empty())
    close.footer.push_back(ToPrinter("Zapłacono: ") + *paid);
  if (!buyer->empty())
    close.footer.push_back(ToPrinter("Odebrał: ") + *buyer);
  if (!seller->empty())
    close.footer.push_back(ToPrinter("Wystawił: ") + *seller);
  std::int64_t cash = 0;
  if (int e = detail::TakeCashAndTotal(f, cash, close.total))
    return {e, {}};
  if (cash > 0)
    close.payments.push_back({TPaymentForm::Cash, PaymentFormName(TPaymentForm::Cash), cash});
  return {CloseReceipt(std::move(close)), {}};
}

TModelCore::TResult TModelCore::EndPharmacy(const TCommand& c) {
  // "1$e", "1;0;k$e" or "1;0;k;$e": cashier CR, k lines (at most 3), cash/total/, and the
  // patients' payments sum/ when given. The total is the full value of the
  // drugs (taxed as such); the patient pays the payments sum, the rest is
  // reimbursed.
  // The operation page sends "1;0;k;$e": an empty fourth parameter.
  std::size_t n = c.params.size();
  if (n == 4 && c.params[3].empty())
    n = 3;
  if (n != 1 && n != 3)
    return {err::kParameterCount, {}};
  int k = n == 3 ? Param(c.params, 2) : 0;
  if (n == 3 && Param(c.params, 1) != 0)
    return {err::kParameter, {}};
  if (k < 0 || k > 3)
    return {err::kLineCount, {}};
  TFields f(c.rest);
  std::string cashier;
  std::vector<std::string> footer;
  if (int e = detail::TakeCashierAndFooter(f, k, cashier, footer))
    return {e, {}};
  std::int64_t cash = 0, total = 0;
  if (int e = detail::TakeCashAndTotal(f, cash, total))
    return {e, {}};
  std::optional<std::int64_t> declared;
  if (!f.Rest().empty()) {
    declared = f.Amount();
    if (!declared)
      return {err::kPaymentValue, {}};
  }
  if (int e = CanPrint())
    return {e, {}};

  auto byRate = SubtotalByRate();
  std::int64_t sum = 0;
  for (auto v : byRate) {
    if (v < 0)
      return {err::kStorno, {}};
    sum += v;
  }
  std::int64_t patient = 0;
  for (const auto& l : tx_.lines)
    patient += l.storno ? -l.payment : l.payment;
  if (sum == 0)
    return {err::kZeroSale, {}};
  if (total != sum)
    return {err::kTotalOrDiscount, {}};
  if (patient < 0 || (declared && *declared != patient))
    return {err::kPaymentValue, {}};
  std::int64_t paid = cash == 0 ? patient : cash;  // no payment given: exact cash
  if (paid < patient)
    return {err::kPaymentAmount, {}};
  std::int64_t change = paid - patient;
  if (int e = SaleFits(byRate, patient))
    return {e, {}};
  CountSale(byRate, patient);

  TDocumentBuilder b = ReceiptPrintout();
  for (const auto& l : tx_.lines) {
    if (l.storno)
      b.Left("STORNO");
    std::string sign = l.storno ? "-" : "";
    b.Columns(FromPrinter(l.name), FormatQuantity(l.quantity) + " x " + Money(l.price) + "  " +
                                       sign + Money(l.gross) + " " + RateLetter(l.rate));
    if (!l.secondName.empty())
      b.Left("  " + FromPrinter(l.secondName));
    if (!l.prescription.empty())
      b.Left("  Recepta: " + FromPrinter(l.prescription));
    b.Columns("  Odpłatność", sign + Money(l.payment) + "  ");
    if (!l.reimbursement.empty())
      b.Left("  " + FromPrinter(l.reimbursement));
  }
  b.Rule();
  PrintTaxSummary(b, byRate);
  b.Columns("SUMA PLN", Money(sum), kStyleDoubleWidth);
  b.Columns("Refundacja", Money(sum - patient));
  b.Columns("Do zapłaty", Money(patient));
  b.Rule();
  b.Columns("Gotówka", Money(paid));
  if (change > 0)
    b.Columns("Reszta", Money(change));
  b.Rule();
  for (const auto& l : footer)
    b.Left(FromPrinter(l));
  b.Columns("Paragon nr " + std::to_string(state_.receiptNumber), "Kasjer " + FromPrinter(cashier));
  FinishReceiptPrintout(b, sum);
  return {};
}

// ---------------------------------------------------------------- payments

TModelCore::TResult TModelCore::Payment(const TCommand& c) {
  // The form with authorization (op;form;0;0;flags...$b amount/name CR currency
  // CR currency amount/cashback/) has three "/" fields; the currency form
  // (1;form;0;0;change;precision$b rate/name CR currency amount CR amount/) two.
  int op = Param(c.params, 0);
  auto slashes = std::count(c.rest.begin(), c.rest.end(), '/');
  if (c.params.size() >= 4 && (op == 0 || slashes == 3))
    return PaymentWithAuthorization(c);
  return PaymentForm(c);
}

TModelCore::TResult TModelCore::PaymentWithAuthorization(const TCommand& c) {
  if (!tx_.open)
    return {err::kReceiptNotStarted, {}};
  for (std::size_t i = 0; i < c.params.size(); ++i)
    if (Param(c.params, i) < 0)
      return {err::kParameter, {}};
  int op = Param(c.params, 0);
  const int number = Param(c.params, 1);
  if ((op != 0 && op != 2) || number > 10)
    return {err::kParameter, {}};
  const auto form = static_cast<TPaymentForm>(number);
  TFields f(c.rest);
  auto amount = f.Amount();
  auto name = f.Line();
  auto currency = f.Line();
  auto currencyAmount = f.Value();
  auto cashbackText = f.Value();
  if (!amount || *amount <= 0 || !name || !currency || !currencyAmount || !cashbackText)
    return {err::kPaymentValue, {}};
  std::int64_t cashback = 0;
  if (!cashbackText->empty()) {
    auto v = ParseAmount(*cashbackText);
    if (!v)
      return {err::kPaymentValue, {}};
    cashback = *v;
  }
  std::string shown = PaymentName(form, *name);
  if (!currency->empty() && !currencyAmount->empty())
    shown += " (" + FromPrinter(*currencyAmount) + " " + FromPrinter(*currency) + ")";
  if (cashback > 0)
    shown += " cashback " + Money(cashback);
  if (op == 0) {
    if (cashback > 0 && form == TPaymentForm::Cash)
      return {err::kParameter, {}};  // cashback comes with a card, not with cash
    if (tx_.cashback + cashback > state_.cash)
      return {err::kNotEnoughCash, {}};
    tx_.declaredPayments.push_back({form, shown, *amount});
    tx_.cashback += cashback;
    return {};
  }
  auto it = std::find_if(tx_.declaredPayments.begin(), tx_.declaredPayments.end(),
                         [&](const TPayment& p) { return p.form == form && p.name == shown; });
  if (it == tx_.declaredPayments.end() || it->amount != *amount)
    return {err::kPaymentValue, {}};
  tx_.declaredPayments.erase(it);
  tx_.cashback -= cashback;
  return {};
}

// ---------------------------------------------------------------- around the receipt

TModelCore::TResult TModelCore::SubtotalDiscount(const TCommand& c) {
  // <kind>;<description number>$Y subtotal/value/ [description CR when the
  // number is above 15]: a discount or markup of the whole receipt, checked
  // against the subtotal the printer holds; the closing applies it. Kinds as
  // in the closings: 1 discount %, 2 markup %, 3 discount amount, 4 markup
  // amount; 0 takes an earlier one back.
  if (int e = OpenSaleError(false))
    return {e, {}};
  detail::TDiscountParams given;
  if (int e = detail::TakeDiscountParams(c.params, 2, 0, given))
    return {e, {}};
  TFields f(c.rest);
  auto subtotal = f.Amount();
  auto value = f.Amount();
  if (!subtotal || !value)
    return {err::kDiscount, {}};
  auto name = f.Description(given.description);
  if (!name)
    return {err::kReceiptText, {}};
  auto byRate = SubtotalByRate();
  std::int64_t sum = 0;
  for (auto v : byRate)
    sum += v;
  if (*subtotal != sum)
    return {err::kTotalOrDiscount, {}};
  const TDiscount discount{given.kind, *value};
  if (discount.Lowers() && discount.AmountOn(sum) >= sum)
    return {err::kDiscount, {}};
  tx_.discountKind = given.kind;
  tx_.discountValue = given.kind == TDiscountKind::None ? 0 : *value;
  tx_.discountName = *name;
  return {};
}

TModelCore::TResult TModelCore::RateGroupDiscount(const TCommand& c) {
  // <rate 0..6 = A..G>;<kind 1..4>;<description number>$L total/value/
  // [description CR when the number is above 15]: a discount or markup of
  // one rate's sales, checked against that rate's subtotal. It is printed and
  // counted as a line of its own at that rate.
  if (int e = OpenSaleError(true))
    return {e, {}};
  detail::TDiscountParams given;
  if (int e = detail::TakeDiscountParams(c.params, 3, 1, given))
    return {e, {}};
  int rate = Param(c.params, 0);
  if (rate < 0 || rate >= kRateCount)
    return {err::kParameter, {}};
  TFields f(c.rest);
  auto total = f.Amount();
  auto value = f.Amount();
  if (!total || !value || *value <= 0)
    return {err::kDiscount, {}};
  auto text = f.Description(given.description);
  if (!text)
    return {err::kReceiptText, {}};
  std::int64_t sum = SubtotalByRate()[rate];
  if (sum <= 0 || *total != sum)
    return {err::kTotalOrDiscount, {}};
  const TDiscount discount{given.kind, *value};
  auto change = discount.ChangeOf(sum);
  if (!change)
    return {err::kDiscount, {}};
  TSaleLine line;
  line.name = ToPrinter(std::string(discount.Markup() ? "Narzut" : "Rabat") + " w grupie " +
                        RateLetter(rate) + discount.PercentSuffix());
  if (!text->empty())
    line.name += " " + *text;
  line.quantity = 1000;
  line.rate = rate;
  line.price = line.gross = *change;
  tx_.lines.push_back(std::move(line));
  return {};
}

TModelCore::TResult TModelCore::SingleLineReceipt(const TCommand& c) {
  // <payment form>>f name CR rate CR quantity/price/amount/payment/payment
  // description CR: a whole receipt of one line paid in one form. The
  // workbench reads an answer: 1>F<receipt number>/<change>/ with a checksum.
  if (tx_.open)
    return {err::kAlreadyStarted, {}};
  if (c.params.size() != 1)
    return {err::kParameterCount, {}};
  const int number = Param(c.params, 0);
  if (number < 0 || number > 10)
    return {err::kParameter, {}};
  const auto form = static_cast<TPaymentForm>(number);
  TFields f(c.rest);
  auto name = f.Line();
  auto rate = f.Line();
  auto quantity = f.Value();
  auto price = f.Value();
  auto amount = f.Value();
  auto payment = f.Amount();
  auto description = f.Line();
  if (!name || !rate)
    return {err::kItemName, {}};
  if (!quantity || !price || !amount)
    return {err::kItemValue, {}};
  if (!payment || !description)
    return {err::kPaymentValue, {}};
  auto total = ParseAmount(*amount);
  if (!total)
    return {err::kItemValue, {}};
  TCommand open;
  open.params = {"0"};
  TResult r = BeginReceipt(open);
  if (r.error != 0)
    return r;
  TCommand line;
  line.mnemonic = "$l";
  line.params = {"1"};
  line.rest = *name + '\r' + *quantity + '\r' + *rate + '/' + *price + '/' + *amount + '/';
  r = ReceiptLine(line);
  if (r.error != 0) {
    tx_ = TTransaction{};  // nothing was printed yet: the receipt never started
    return r;
  }
  TClose close;
  close.total = *total;
  const std::string shown = PaymentName(form, *description);
  if (*payment > 0)
    close.payments.push_back({form, shown, *payment});
  std::int64_t change = *payment > *total ? *payment - *total : 0;
  if (int e = CloseReceipt(std::move(close))) {
    tx_ = TTransaction{};
    return {e, {}};
  }
  std::string body =
      "1>F" + std::to_string(state_.receiptNumber) + "/" + FormatAmount(change) + "/";
  return {0, protocol::BuildPacket(body, protocol::kSendNormal)};
}

TModelCore::TResult TModelCore::Advance(const TCommand& c) {
  // <action>@z article CR rate CR amount/extra charge/; actions 0 an advance
  // taken, 1 an advance settled (deducted from this sale), 2 the storno of an
  // advance, 3 the storno of a settlement. Each is a line of the receipt at
  // its rate, so the totals by rate carry it.
  if (int e = OpenSaleError(true))
    return {e, {}};
  if (c.params.size() != 1)
    return {err::kParameterCount, {}};
  int action = Param(c.params, 0);
  if (action < 0 || action > 3)
    return {err::kParameter, {}};
  TFields f(c.rest);
  auto name = f.Line();
  if (!name || name->empty() || name->size() > 80)
    return {err::kItemName, {}};
  auto rateText = f.Line();
  if (!rateText || rateText->size() != 1 || (*rateText)[0] < 'A' || (*rateText)[0] > 'G')
    return {err::kRateSymbol, {}};
  int rate = (*rateText)[0] - 'A';
  if (state_.rates[rate].kind == TTaxRate::Kind::Unused)
    return {err::kItemRate, {}};
  auto amount = f.Amount();
  if (!amount || *amount <= 0)
    return {err::kItemValue, {}};
  auto extraText = f.Value();
  std::int64_t extra = 0;
  if (extraText && !extraText->empty()) {
    auto v = ParseAmount(*extraText);
    if (!v)
      return {err::kItemValue, {}};
    extra = *v;
  }
  static const char* const kWhat[] = {"Zaliczka ", "Rozliczenie zaliczki ", "Zaliczka ",
                                      "Rozliczenie zaliczki "};
  TSaleLine line;
  line.name = ToPrinter(kWhat[action]) + *name;
  if (extra > 0)
    line.name += ToPrinter(" dopłata " + Money(extra));
  line.quantity = 1000;
  line.rate = rate;
  bool settlement = action == 1 || action == 3;
  std::int64_t signedAmount = settlement ? -*amount : *amount;
  if (action >= 2) {
    // A storno undoes an earlier line of this receipt with the same article,
    // rate and amount that no storno has undone yet.
    std::string reversal =
        action == 2 ? line.name : ToPrinter("Storno rozliczenia zaliczki ") + *name;
    if (extra > 0 && action == 3)
      reversal += ToPrinter(" dopłata " + Money(extra));
    auto count = [&](const std::string& what, std::int64_t gross, bool storno) {
      return std::count_if(tx_.lines.begin(), tx_.lines.end(), [&](const TSaleLine& l) {
        return l.storno == storno && l.rate == rate && l.gross == gross && l.name == what;
      });
    };
    auto originals = count(line.name, signedAmount, false);
    auto undone = action == 2 ? count(line.name, *amount, true) : count(reversal, *amount, false);
    if (originals <= undone)
      return {err::kStorno, {}};
    if (action == 2) {
      line.storno = true;  // printed "STORNO", counted negative
    } else {
      signedAmount = *amount;  // the deduction comes back
      line.name = reversal;
    }
  }
  line.price = action == 2 ? *amount : signedAmount;
  line.gross = line.price;
  tx_.lines.push_back(std::move(line));
  return {};
}

TModelCore::TResult TModelCore::InvoiceKid(const TCommand& c) {
  // "@e" identifier CR: the transaction identifier (KID) of the open receipt
  // or invoice, for its electronic copy; printed under the header. The
  // receipt editor sends it right after opening the receipt.
  if (!tx_.open)
    return {err::kReceiptNotStarted, {}};
  // "<protocol>;2@e" and "<protocol>;<mode>;3@e" also set how the e-receipt is sent.
  if (c.params.size() > 3)
    return {err::kParameterCount, {}};
  TFields f(c.rest);
  auto id = f.Line();
  if (!id || id->empty() || !f.Rest().empty())
    return {err::kReceiptText, {}};
  tx_.extraLines.push_back(ToPrinter("KID: ") + *id);
  return {};
}

TModelCore::TResult TModelCore::EftSlip(const TCommand& c, bool refund) {
  // <no information>;<copy>#g (or #h) cash desk CR cashier CR receipt CR
  // customer CR terminal CR card name CR card number CR month CR year CR
  // authorization code CR amount/: the card terminal's slip, non-fiscal.
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (c.params.size() != 2)
    return {err::kParameterCount, {}};
  int noInfo = Param(c.params, 0), copy = Param(c.params, 1);
  if (noInfo < 0 || noInfo > 1 || copy < 0 || copy > 1)
    return {err::kParameter, {}};
  TFields f(c.rest);
  std::string v[10];
  for (auto& field : v) {
    auto line = f.Line();
    if (!line)
      return {err::kReceiptText, {}};
    field = FromPrinter(*line);
  }
  auto amount = f.Amount();
  if (!amount || *amount <= 0)
    return {err::kAmount, {}};
  if (int e = CanPrint())
    return {e, {}};
  // The slip shows the card number's last four digits only.
  std::string card = v[6];
  if (card.size() > 4)
    card = std::string(card.size() - 4, '*') + card.substr(card.size() - 4);
  for (int n = 0; n <= copy; ++n) {
    TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
    PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
    b.Center(refund ? "ZWROT NA KARTĘ" : "SPRZEDAŻ KARTĄ", kStyleDoubleWidth | kStyleNonFiscal);
    b.Columns("Kasa " + v[0], "Kasjer " + v[1], kStyleNonFiscal);
    b.Columns("Paragon", v[2], kStyleNonFiscal);
    if (!v[3].empty())
      b.Columns("Klient", v[3], kStyleNonFiscal);
    b.Columns("Terminal", v[4], kStyleNonFiscal);
    b.Columns(v[5], card, kStyleNonFiscal);
    b.Columns("Ważna do", v[7] + "/" + v[8], kStyleNonFiscal);
    b.Columns("Kod autoryzacji", v[9], kStyleNonFiscal);
    b.Columns("KWOTA PLN", Money(*amount), kStyleDoubleWidth | kStyleNonFiscal);
    if (noInfo == 0)
      b.Left(refund ? "Proszę uznać moje konto" : "Proszę obciążyć moje konto", kStyleNonFiscal);
    if (n > 0)
      b.Center("KOPIA", kStyleNonFiscal);
    b.Center("NIEFISKALNY", kStyleNonFiscal);
    Print(b.Take());
  }
  return {};
}

TModelCore::TResult TModelCore::CashReturn(const TCommand& c, bool deposit) {
  // "#w" deposit value CR (its leading parameters are ignored) and "#z"
  // amount/: money handed back at the counter, out of the drawer.
  if (tx_.open)
    return {err::kInTransaction, {}};
  TFields f(c.rest);
  auto text = deposit ? f.Line() : f.Value();
  auto amount = text ? ParseAmount(*text) : std::nullopt;
  if (!amount || *amount <= 0)
    return {deposit ? err::kDepositValue : err::kAmount, {}};
  if (*amount > state_.cash)
    return {err::kNotEnoughCash, {}};
  if (int e = CanPrint())
    return {e, {}};
  state_.cash -= *amount;
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
  b.Center(deposit ? "ZWROT KAUCJI" : "ZWROT TOWARU", kStyleDoubleWidth | kStyleNonFiscal);
  b.Columns("Wypłata", Money(*amount), kStyleNonFiscal);
  b.Columns("Stan kasy", Money(state_.cash), kStyleNonFiscal);
  b.Center("NIEFISKALNY", kStyleNonFiscal);
  Print(b.Take());
  return {};
}

TModelCore::TResult TModelCore::PrintoutAfterReceipt(const TCommand& c) {
  // "1@ws" starts a definition, "2@ws" row CR text CR adds a row, "3@ws"
  // makes it the printout after every receipt; "4@ws" alone deletes it (and
  // starts a new definition when rows follow).
  if (c.params.size() != 1)
    return {err::kParameterCount, {}};
  int action = Param(c.params, 0);
  TFields f(c.rest);
  switch (action) {
    case 1:
    case 4:
      if (action == 4)
        afterReceipt_.clear();
      afterReceiptDraft_.emplace();
      return {};
    case 2: {
      if (!afterReceiptDraft_)
        return {err::kNotAllowedInState, {}};
      auto row = f.Line();
      auto text = f.Line();
      auto number = row ? Param({*row}, 0) : -1;
      if (number < 1 || number > 20)
        return {err::kParameter, {}};
      if (!text || text->size() > static_cast<std::size_t>(kRollColumns))
        return {err::kReceiptText, {}};
      (*afterReceiptDraft_)[number] = *text;
      return {};
    }
    case 3: {
      if (!afterReceiptDraft_)
        return {err::kNotAllowedInState, {}};
      afterReceipt_.clear();
      for (const auto& [number, text] : *afterReceiptDraft_)
        afterReceipt_.push_back(text);
      afterReceiptDraft_.reset();
      return {};
    }
    default:
      return {err::kParameter, {}};
  }
}

// ---------------------------------------------------------------- lines and checks in a receipt

namespace {

// Error numbers of the commands below.
constexpr int kNoRegistrationNumber = 1507;   // "Brak nr rejestracyjnego auta"
constexpr int kAdditionalLineTooLong = 1513;  // "Zbyt długi tekst linii dodatkowych"
constexpr int kMaxAdditionalLines = 10;

}  // namespace

TModelCore::TResult TModelCore::AdditionalLines(const TCommand& c) {
  // <k>^t and k CR-ended lines (1 to 10): free text printed in the open
  // receipt under its sale lines.
  if (!tx_.open)
    return {err::kReceiptNotStarted, {}};
  if (c.params.size() != 1)
    return {err::kParameterCount, {}};
  int k = Param(c.params, 0);
  if (k < 1 || k > kMaxAdditionalLines ||
      tx_.additionalLines.size() + static_cast<std::size_t>(k) > 2 * kMaxAdditionalLines)
    return {err::kLineCount, {}};
  TFields f(c.rest);
  std::vector<std::string> lines;
  if (!f.Lines(k, lines) || !f.Rest().empty())
    return {err::kReceiptText, {}};
  for (const auto& l : lines)
    if (l.size() > static_cast<std::size_t>(kRollColumns))
      return {kAdditionalLineTooLong, {}};
  tx_.additionalLines.insert(tx_.additionalLines.end(), lines.begin(), lines.end());
  return {};
}

TModelCore::TResult TModelCore::ItemDiscount(const TCommand& c) {
  // <kind 1..4>;<description number>^d name CR item value/discount value/
  // [description CR when the number is above 15]: a discount or markup of one
  // sale line of the open receipt, found by its name and value (the latest
  // such line that has none yet). Kinds as in
  // "$L": 1 discount %, 2 markup %, 3 discount amount, 4 markup amount.
  if (int e = OpenSaleError(true))
    return {e, {}};
  detail::TDiscountParams given;
  if (int e = detail::TakeDiscountParams(c.params, 2, 1, given))
    return {e, {}};
  TFields f(c.rest);
  auto name = f.Line();
  if (!name || name->empty())
    return {err::kItemName, {}};
  auto gross = f.Amount();
  if (!gross)
    return {err::kItemValue, {}};
  auto value = f.Amount();
  if (!value || *value <= 0)
    return {err::kDiscount, {}};
  auto text = f.Description(given.description);
  if (!text)
    return {err::kReceiptText, {}};
  TSaleLine* target = nullptr;
  bool sameName = false;
  for (auto it = tx_.lines.rbegin(); it != tx_.lines.rend(); ++it) {
    if (it->storno || it->depositLine || it->name != *name)
      continue;
    sameName = true;
    if (it->gross == *gross && it->adjustment == 0) {
      target = &*it;
      break;
    }
  }
  if (!target)
    return {sameName ? err::kItemValue : err::kItemName, {}};
  const TDiscount discount{given.kind, *value};
  auto change = discount.ChangeOf(*gross);
  if (!change)
    return {err::kDiscount, {}};
  target->adjustment = *change;
  target->adjustmentText =
      std::string(discount.Markup() ? "narzut" : "rabat") + discount.PercentSuffix();
  if (const std::string shown = text->empty() ? std::string() : FromPrinter(*text); !shown.empty())
    target->adjustmentText += " " + shown;
  return {};
}

TModelCore::TResult TModelCore::VerifyInvoice(const TCommand& c) {
  // "0$j" and, for every line to check, name CR quantity CR PTU/gross/: the
  // lines are compared in order with the sale lines of the open invoice
  // (storno pairs and deposits left out). Answer 1$J<status>/<lines
  // checked>/<first differing line>/ with a checksum: status 0 when every
  // line and the count agree, else 1 and the number of the first line that
  // differs (the invoice's line count + 1 when only lines are missing).
  if (Param(c.params, 0, -1) != 0 || c.params.size() != 1)
    return {err::kParameter, {}};
  if (!tx_.open || tx_.kind != TTransaction::Kind::Invoice)
    return {err::kReceiptNotStarted, {}};
  std::vector<const TSaleLine*> sold;
  for (const auto& l : tx_.lines) {
    if (l.depositLine)
      continue;
    if (l.storno) {
      auto it = std::find_if(sold.rbegin(), sold.rend(), [&](const TSaleLine* s) {
        return s->name == l.name && s->rate == l.rate;
      });
      if (it != sold.rend())
        sold.erase(std::next(it).base());
      continue;
    }
    sold.push_back(&l);
  }
  TFields f(c.rest);
  int checked = 0;
  int differs = 0;
  while (!f.Rest().empty()) {
    auto name = f.Line();
    auto quantityText = f.Line();
    auto rate = f.Value();
    auto gross = f.Amount();
    if (!name || !quantityText || !rate || !gross)
      return {err::kInvalidData, {}};
    auto quantity = ParseQuantity(*quantityText);
    if (!quantity)
      return {err::kItemQuantity, {}};
    ++checked;
    if (differs != 0)
      continue;
    const TSaleLine* s =
        static_cast<std::size_t>(checked) <= sold.size() ? sold[checked - 1] : nullptr;
    bool same = s && s->name == *name && s->quantity == *quantity && rate->size() == 1 &&
                (*rate)[0] == RateLetter(s->rate) && s->gross + s->adjustment == *gross;
    if (!same)
      differs = checked;
  }
  if (differs == 0 && static_cast<std::size_t>(checked) != sold.size())
    differs = checked + 1;
  std::string body = "1$J" + std::string(differs == 0 ? "0" : "1") + "/" + std::to_string(checked) +
                     "/" + std::to_string(differs) + "/";
  return {0, protocol::BuildPacket(body, protocol::kSendNormal)};
}

// ---------------------------------------------------------------- taxi receipt

TModelCore::TResult TModelCore::Taxi(const TCommand& c) {
  // <tariff 1..4>@th registration number CR driver CR opens a taxi receipt;
  // <line>@tl has the fields of a "$l" line; @te driver CR cash/total/ closes
  // it as a receipt; @tc [names] cancels it.
  const std::string& m = c.mnemonic;
  const bool taxiOpen = tx_.open && tx_.kind == TTransaction::Kind::Taxi;
  if (m == "@th") {
    if (tx_.open)
      return {err::kAlreadyStarted, {}};
    if (c.params.size() != 1)
      return {err::kParameterCount, {}};
    int tariff = Param(c.params, 0);
    if (tariff < 1 || tariff > 4)
      return {err::kParameter, {}};
    TFields f(c.rest);
    auto registration = f.Line();
    auto driver = f.Line();
    if (!registration || registration->empty())
      return {kNoRegistrationNumber, {}};
    if (!driver || !f.Rest().empty())
      return {err::kReceiptText, {}};
    TCommand open;
    open.params = {"0"};
    TResult r = BeginReceipt(open);
    if (r.error != 0)
      return r;
    tx_.kind = TTransaction::Kind::Taxi;
    tx_.extraLines.push_back(ToPrinter("TAXI, taryfa " + std::to_string(tariff)));
    tx_.extraLines.push_back(ToPrinter("Nr rej.: ") + *registration);
    if (!driver->empty())
      tx_.extraLines.push_back(ToPrinter("Kierowca: ") + *driver);
    return {};
  }
  if (m == "@tc") {
    // The optional cash desk and cashier names, as after "0$e".
    TFields f(c.rest);
    std::vector<std::string> names;
    while (auto line = f.Line())
      names.push_back(*line);
    if (!f.Rest().empty() || (!names.empty() && names.size() != 2))
      return {err::kReceiptText, {}};
    if (!tx_.open)
      return {};  // nothing open: a cancel is harmless, as with "0$e"
    if (!taxiOpen)
      return {err::kNotAllowedInState, {}};
    TCancel cancel;
    if (names.size() == 2) {
      cancel.cashRegister = names[0];
      cancel.cashier = names[1];
    }
    return {CancelReceipt(cancel), {}};
  }
  if (!tx_.open)
    return {m == "@te" ? err::kEndNotStarted : err::kReceiptNotStarted, {}};
  if (!taxiOpen)
    return {err::kNotAllowedInState, {}};
  if (m == "@tl")
    return ReceiptLine(c);
  // "@te"
  if (!c.params.empty())
    return {err::kParameterCount, {}};
  TFields f(c.rest);
  TClose close;
  std::int64_t cash = 0;
  std::vector<std::string> noFooter;
  if (int e = detail::TakeCashierAndFooter(f, 0, close.cashier, noFooter))
    return {e, {}};
  if (int e = detail::TakeCashAndTotal(f, cash, close.total))
    return {e, {}};
  if (cash > 0)
    close.payments.push_back({TPaymentForm::Cash, PaymentFormName(TPaymentForm::Cash), cash});
  return AfterClose([&] { return TResult{CloseReceipt(std::move(close)), {}}; });
}

}  // namespace kestra::emulator
