// Copyright (c) 2026 Kestra workbench developers.
// The receipt on paper: a closed receipt's printout, the cancelled receipt, headers and the tax
// summary.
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

using detail::AnswerPacket;
using detail::Money;
using detail::Param;
using detail::PaymentFormName;
using detail::PercentText;
using detail::TFields;
using detail::ToInt;
using detail::VatOf;

int TPrinterModel::CloseReceipt(TClose close) {
  if (int e = CanPrint())
    return e;
  auto byRate = SubtotalByRate();
  std::int64_t subtotal = 0;
  for (auto v : byRate)
    subtotal += v;
  for (auto v : byRate)
    if (v < 0)
      return err::kStorno;
  // The closing's total is the sum before the discount the closing itself
  // carries: the printer works that discount out and prints it. A discount
  // given earlier ("$n", "$Y") is already part of the total the closing names.
  const bool ownDiscount = close.discountKind != 0;
  // The transaction discount ("$n") applies when the closing gives none.
  if (close.discountKind == 0 && tx_.discountKind != 0) {
    close.discountKind = tx_.discountKind;
    close.discountValue = tx_.discountValue;
    if (close.discountName.empty())
      close.discountName = tx_.discountName;
  }
  // A percentage works on each rate's sales, rounded per rate (as the
  // receipt editor reckons it); an amount is spread over the rates below.
  std::array<std::int64_t, kRateCount> after = byRate;
  std::int64_t adjustment = 0;  // negative for a discount
  const bool percentDiscount = close.discountKind == 1 || close.discountKind == 2;
  if (percentDiscount) {
    for (int i = 0; i < kRateCount; ++i) {
      if (byRate[i] <= 0)
        continue;
      std::int64_t part = MulDivRound(byRate[i], close.discountValue, 10000);
      if (close.discountKind == 1)
        part = -part;
      after[i] += part;
      adjustment += part;
    }
  } else if (close.discountKind == 3) {
    adjustment = -close.discountValue;
  } else if (close.discountKind == 4) {
    adjustment = close.discountValue;
  }
  if (-adjustment >= subtotal && adjustment != 0)
    return err::kDiscount;
  std::int64_t total = subtotal + adjustment;
  // A Macedonian receipt names its totals rounded to half units, and the
  // buyer pays the rounded amount; the sales stay exact.
  std::int64_t named = ownDiscount ? subtotal : total;
  std::int64_t payable = total;
  if (tx_.macedonian) {
    named = RoundToHalfUnit(named);
    payable = RoundToHalfUnit(total);
  }
  if (close.total != named)
    return err::kTotalOrDiscount;
  std::int64_t depositsTaken = 0, depositsReturned = 0;
  for (const auto& d : tx_.deposits) {
    if (d.kind == 6)
      depositsTaken += d.value;
    if (d.kind == 7)
      depositsTaken -= d.value;
    if (d.kind == 10)
      depositsReturned += d.value;
    if (d.kind == 11)
      depositsReturned -= d.value;
  }
  for (const auto& l : tx_.lines) {
    if (!l.depositLine)
      continue;
    std::int64_t v = l.gross;
    if (l.depositKind == 6)
      depositsTaken += v;
    if (l.depositKind == 7)
      depositsTaken -= v;
    if (l.depositKind == 10)
      depositsReturned += v;
    if (l.depositKind == 11)
      depositsReturned -= v;
  }
  if (depositsTaken < 0 || depositsReturned < 0)
    return err::kDepositValue;
  if (total == 0 && depositsTaken == 0 && depositsReturned == 0)
    return err::kZeroSale;
  std::int64_t toPay = payable + depositsTaken - depositsReturned;
  std::vector<TPayment> payments = tx_.declaredPayments;
  for (auto& p : close.payments)
    payments.push_back(p);
  std::int64_t paid = 0, cashPaid = 0;
  for (const auto& p : payments) {
    paid += p.amount;
    if (p.form == 0)
      cashPaid += p.amount;
  }
  if (payments.empty() && toPay > 0) {
    // No payment given: the buyer paid the exact amount in cash.
    payments.push_back({0, PaymentFormName(0), toPay});
    paid = cashPaid = toPay;
  }
  if (toPay >= 0 && paid < toPay)
    return err::kPaymentAmount;
  std::int64_t change = toPay >= 0 ? paid - toPay : 0;
  if (close.change && *close.change != change)
    return err::kPaymentValue;
  if (change > cashPaid)
    return err::kPaymentValue;
  std::int64_t payout = toPay < 0 ? -toPay : 0;  // deposits returned beyond the sale
  if (state_.cash + cashPaid - change - payout < 0)
    return err::kNotEnoughCash;

  // Spread an amount discount over the rates in proportion, the last rate taking the rest.
  if (!percentDiscount && adjustment != 0 && subtotal > 0) {
    std::int64_t spread = 0;
    int last = -1;
    for (int i = 0; i < kRateCount; ++i)
      if (byRate[i] > 0)
        last = i;
    for (int i = 0; i < kRateCount; ++i) {
      if (byRate[i] <= 0)
        continue;
      std::int64_t part =
          i == last ? adjustment - spread : MulDivRound(adjustment, byRate[i], subtotal);
      spread += part;
      after[i] += part;
    }
  }

  const bool invoice = tx_.kind == TTransaction::Kind::Invoice;
  if (int e = SaleFits(after, cashPaid - change - payout))
    return e;
  CountSale(after, cashPaid - change - payout);

  TDocumentBuilder b = ReceiptPrintout();
  for (const auto& l : tx_.lines) {
    std::string name = FromPrinter(l.name);
    std::string amount =
        Money(l.gross) + (l.depositLine ? "  " : std::string(" ") + RateLetter(l.rate));
    std::string qty = FormatQuantity(l.quantity) +
                      (l.unit.empty() ? std::string() : " " + FromPrinter(l.unit)) + " x " +
                      Money(l.price);
    if (l.depositLine)
      name =
          (l.depositKind == 6 || l.depositKind == 7 ? "Opak. pobrane " : "Opak. zwrócone ") + name;
    if (l.storno) {
      b.Left("STORNO");
      amount = "-" + amount;
    }
    b.Columns(name, qty + "  " + amount);
    if (l.adjustment != 0) {
      b.Columns("  " + l.adjustmentText, Money(l.adjustment) + "  ");
      b.Columns("", Money(l.gross + l.adjustment) +
                        (l.storno ? "" : std::string(" ") + RateLetter(l.rate)));
    }
  }
  for (const auto& l : tx_.additionalLines)
    b.Left(FromPrinter(l));
  b.Rule();
  if (adjustment != 0) {
    b.Columns("Podsuma", Money(subtotal));
    std::string what = adjustment < 0 ? "Rabat" : "Narzut";
    if (close.discountKind == 1 || close.discountKind == 2)
      what += " " + PercentText(static_cast<int>(close.discountValue)) + "%";
    if (!close.discountName.empty())
      what += " " + FromPrinter(close.discountName);
    b.Columns(what, Money(adjustment));
  }
  PrintTaxSummary(b, after);
  b.Columns("SUMA PLN", Money(total), kStyleDoubleWidth);
  if (payable != total)
    b.Columns("Zaokrąglenie", Money(payable - total));
  if (depositsTaken != 0 || depositsReturned != 0) {
    for (const auto& d : tx_.deposits) {
      const char* what = d.kind == 6    ? "Kaucja pobrana"
                         : d.kind == 7  ? "Storno kaucji pobranej"
                         : d.kind == 10 ? "Kaucja zwrócona"
                                        : "Storno kaucji zwróconej";
      std::string text = what;
      if (!d.number.empty())
        text += " nr " + FromPrinter(d.number);
      bool minus = d.kind == 7 || d.kind == 10;
      b.Columns(text, (minus ? "-" : "") + Money(d.value));
    }
  }
  if (depositsTaken != 0 || depositsReturned != 0 || payable != total)
    b.Columns("Do zapłaty", Money(toPay));
  b.Rule();
  for (const auto& p : payments)
    b.Columns(p.name, Money(p.amount));
  if (change > 0)
    b.Columns("Reszta", Money(change));
  if (payout > 0)
    b.Columns("Wypłata kaucji", Money(payout));
  b.Rule();
  for (const auto& l : close.footer)
    b.Left(FromPrinter(l));
  if (!close.systemNumber.empty())
    b.Left("Nr sys.: " + FromPrinter(close.systemNumber));
  b.Columns(invoice ? "Faktura nr " + FromPrinter(tx_.invoiceNumber)
                    : "Paragon nr " + std::to_string(state_.receiptNumber),
            "Kasjer " + FromPrinter(close.cashier));
  FinishReceiptPrintout(b, total);
  return 0;
}

TDocumentBuilder TPrinterModel::ReceiptPrintout() {
  TDocumentBuilder b(TDocumentKind::Receipt, state_.printoutNumber + 1);
  PrintHeader(b, ReceiptTitle(), kStyleDoubleWidth);
  for (const auto& l : tx_.extraLines)
    b.Left(FromPrinter(l));
  b.Rule();
  return b;
}

void TPrinterModel::FinishReceiptPrintout(TDocumentBuilder& b, std::int64_t total) {
  std::string qr = "KESTRA-EMU;" + state_.uniqueNumber + ";" +
                   std::to_string(state_.receiptNumber) + ";" + DateText(true).substr(0, 10) + ";" +
                   FormatAmount(total);
  std::replace(qr.begin(), qr.end(), ' ', '_');
  b.QRCode(qr, 4);
  b.Center(state_.uniqueNumber);
  tx_ = TTransaction{};
  Print(b.Take());
}

int TPrinterModel::CancelReceipt(const TCancel& cancel) {
  TDocumentBuilder b(TDocumentKind::CancelledReceipt, state_.printoutNumber + 1);
  PrintHeader(b, ReceiptTitle(), kStyleDoubleWidth);
  b.Rule();
  std::int64_t sum = 0;
  for (const auto& l : tx_.lines) {
    std::int64_t v = l.gross + l.adjustment;
    sum += l.storno ? -v : v;
    b.Columns(
        (l.storno ? "STORNO " : "") + FromPrinter(l.name),
        Money(l.storno ? -v : v) + (l.depositLine ? "  " : std::string(" ") + RateLetter(l.rate)));
  }
  b.Rule();
  b.Columns("ANULOWANO", Money(sum), kStyleDoubleWidth);
  b.Center(tx_.kind == TTransaction::Kind::Invoice ? "FAKTURA ANULOWANA" : "PARAGON ANULOWANY",
           kStyleDoubleWidth);
  if (!cancel.systemNumber.empty())
    b.Left("Nr sys.: " + FromPrinter(cancel.systemNumber));
  if (!cancel.cashRegister.empty() || !cancel.cashier.empty())
    b.Columns("Kasa " + FromPrinter(cancel.cashRegister), "Kasjer " + FromPrinter(cancel.cashier));
  b.Center(state_.uniqueNumber);
  if (cancel.endMode == 2) {
    // The end mode "print the header of a new receipt": the next receipt's
    // header follows at once, so the paper can be torn off above it.
    b.Rule();
    for (const auto& l : state_.header)
      b.Center(Cp1250ToUtf8(l));
    b.Center("NIP " + state_.nip);
  }
  ++state_.dailyCancelled;
  state_.lastTransactionOk = false;
  tx_ = TTransaction{};
  // A cancellation is printed whatever the paper says: the printer must leave the transaction.
  Print(b.Take());
  return 0;
}

std::string TPrinterModel::ReceiptTitle() const {
  if (tx_.kind == TTransaction::Kind::Invoice)
    return state_.fiscal ? "FAKTURA VAT" : "FAKTURA NIEFISKALNA";
  // A printer not yet made fiscal prints training receipts.
  return state_.fiscal ? "PARAGON FISKALNY" : "PARAGON NIEFISKALNY";
}

void TPrinterModel::PrintHeader(TDocumentBuilder& b, const std::string& title,
                                std::uint32_t titleStyle) {
  for (const auto& l : state_.header)
    b.Center(Cp1250ToUtf8(l));
  b.Center("NIP " + state_.nip);
  b.Columns(DateText(false), "wydr. " + std::to_string(state_.printoutNumber + 1));
  b.Center(title, titleStyle);
}

void TPrinterModel::Print(TPrintedDocument doc) {
  ++state_.printoutNumber;
  doc.number = state_.printoutNumber;
  // The roll in memory keeps the latest documents (the roll file keeps them
  // all): a printer that prints for days must not grow without end.
  if (roll_.size() >= 2 * kRollKept)
    roll_.erase(roll_.begin(), roll_.begin() + kRollKept);
  roll_.push_back(std::move(doc));
  if (printed_)
    printed_(roll_.back());
}

void TPrinterModel::PrintTaxSummary(TDocumentBuilder& b,
                                    const std::array<std::int64_t, kRateCount>& byRate) const {
  std::int64_t vatTotal = 0;
  for (int i = 0; i < kRateCount; ++i) {
    if (byRate[i] == 0)
      continue;
    const TTaxRate& r = state_.rates[i];
    if (r.kind == TTaxRate::Kind::Exempt) {
      b.Columns(std::string("Sprzed. zwolniona ") + RateLetter(i), Money(byRate[i]));
      continue;
    }
    const std::int64_t vat = VatOf(byRate[i], r);
    vatTotal += vat;
    b.Columns(std::string("Sprzed. opodatk. ") + RateLetter(i), Money(byRate[i]));
    b.Columns(std::string("Kwota PTU ") + RateLetter(i) + " " + PercentText(r.hundredths) + " %",
              Money(vat));
  }
  b.Columns("Suma PTU", Money(vatTotal));
}

}  // namespace kestra::emulator
