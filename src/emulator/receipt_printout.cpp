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

// Checks the printer can print, turns the open transaction and this closing into terms for
// rules::ReckonClosing, then counts the sale and prints it. It returns 0 or an error code. Any
// error met before CountSale leaves the counters, the paper and tx_ untouched.
int TModelCore::CloseReceipt(TClose close) {
  if (int e = CanPrint())
    return e;
  rules::TClosingTerms terms;
  terms.byRate = SubtotalByRate();
  // The closing's total is the sum before the discount the closing itself
  // carries: the printer works that discount out and prints it. A discount
  // given earlier ("$n", "$Y") is already part of the total the closing names.
  terms.discountOwn = close.discountKind != TDiscountKind::None;
  // The transaction discount ("$n") applies when the closing gives none.
  if (close.discountKind == TDiscountKind::None && tx_.discountKind != TDiscountKind::None) {
    // close is taken by value, so copying the transaction's discount here changes only this
    // closing. PrintReceipt later reads this copy for its discount line. discountOwn was set
    // beforehand, so a discount taken over this way still counts as already part of the named
    // total.
    close.discountKind = tx_.discountKind;
    close.discountValue = tx_.discountValue;
    if (close.discountName.empty())
      close.discountName = tx_.discountName;
  }
  terms.discount = close.discountKind;
  terms.discountValue = close.discountValue;
  // A Macedonian receipt names its totals rounded to half units, and the
  // buyer pays the rounded amount; the sales stay exact.
  terms.halfUnits = tx_.macedonian;
  terms.namedTotal = close.total;
  // Index 0 holds deposits taken and index 1 deposits returned, each net of its stornos.
  const auto deposits = NetDeposits();
  terms.depositsTaken = deposits[0];
  terms.depositsReturned = deposits[1];
  // Payments declared earlier come first and this closing's follow. The merged list is both what
  // gets reckoned and what gets printed.
  std::vector<TPayment> payments = tx_.declaredPayments;
  for (auto& p : close.payments)
    payments.push_back(p);
  for (const auto& p : payments) {
    terms.paid += p.amount;
    if (p.form == TPaymentForm::Cash)
      terms.cashPaid += p.amount;
  }
  terms.anyPayment = !payments.empty();
  terms.statedChange = close.change;
  terms.drawer = state_.cash;
  const rules::TClosingSums sums = rules::ReckonClosing(terms);
  if (sums.error != 0)
    return sums.error;
  // With no payment given, ReckonClosing has already counted toPay as cash paid. This line only
  // adds the matching cash line to the printout.
  if (sums.exactCash)
    payments.push_back({TPaymentForm::Cash, PaymentFormName(TPaymentForm::Cash), sums.toPay});
  // The fit check comes before CountSale, so a refused sale counts nothing.
  if (int e = SaleFits(sums.after, sums.CashIn()))
    return e;
  CountSale(sums.after, sums.CashIn());
  // Printing ends in FinishReceiptPrintout, which clears tx_, so it must come after every use of
  // the transaction.
  PrintReceipt(close, sums, payments);
  return 0;
}

// Sums the separate deposit entries and the deposit sale lines, and a storno kind subtracts.
// Example: Taken 500, TakenStorno 200, Returned 300 gives {300, 300}. A net can come out negative,
// and ReckonClosing refuses that.
std::array<std::int64_t, 2> TModelCore::NetDeposits() const {
  std::array<std::int64_t, 2> net{};  // taken, returned
  auto count = [&net](TDepositKind kind, std::int64_t value) {
    net[IsTaken(kind) ? 0 : 1] += IsStorno(kind) ? -value : value;
  };
  for (const auto& d : tx_.deposits)
    count(d.kind, d.value);
  for (const auto& l : tx_.lines)
    if (l.depositLine)
      count(l.depositKind, l.gross);
  return net;
}

void TModelCore::PrintReceipt(const TClose& close, const rules::TClosingSums& sums,
                              const std::vector<TPayment>& payments) {
  const bool invoice = tx_.kind == TTransaction::Kind::Invoice;
  const std::int64_t adjustment = sums.adjustment;
  TDocumentBuilder b = ReceiptPrintout();
  for (const auto& l : tx_.lines) {
    std::string name = FromPrinter(l.name);
    // A deposit line has no rate, so two spaces replace the space and rate letter, keeping its
    // amount aligned with the taxed lines.
    std::string amount =
        Money(l.gross) + (l.depositLine ? "  " : std::string(" ") + RateLetter(l.rate));
    std::string qty = FormatQuantity(l.quantity) +
                      (l.unit.empty() ? std::string() : " " + FromPrinter(l.unit)) + " x " +
                      Money(l.price);
    if (l.depositLine)
      name = (IsTaken(l.depositKind) ? "Opak. pobrane " : "Opak. zwrócone ") + name;
    // A storno line gets "STORNO" on a line of its own above it, and its amount gets a minus sign.
    if (l.storno) {
      b.Left("STORNO");
      amount = "-" + amount;
    }
    b.Columns(name, qty + "  " + amount);
    // A line with its own discount or markup prints that adjustment under it, then the value after
    // it. The rate letter is left off that value when the line is a storno.
    if (l.adjustment != 0) {
      b.Columns("  " + l.adjustmentText, Money(l.adjustment) + "  ");
      b.Columns("", Money(l.gross + l.adjustment) +
                        (l.storno ? "" : std::string(" ") + RateLetter(l.rate)));
    }
  }
  for (const auto& l : tx_.additionalLines)
    b.Left(FromPrinter(l));
  b.Rule();
  // The subtotal and discount lines appear only when the closing reckoned an adjustment. A
  // negative adjustment is printed as "Rabat", a positive one as "Narzut".
  if (adjustment != 0) {
    b.Columns("Podsuma", Money(sums.subtotal));
    std::string what = adjustment < 0 ? "Rabat" : "Narzut";
    if (IsPercent(close.discountKind))
      what += " " + PercentText(close.discountValue) + "%";
    if (!close.discountName.empty())
      what += " " + FromPrinter(close.discountName);
    b.Columns(what, Money(adjustment));
  }
  // The summary uses sums.after, the per-rate sales with the closing's adjustment already spread
  // over the rates.
  PrintTaxSummary(b, sums.after);
  b.Columns("SUMA PLN", Money(sums.total), kStyleDoubleWidth);
  // A rounding line appears only when half-unit rounding moved the total. It shows payable minus
  // total.
  if (sums.payable != sums.total)
    b.Columns("Zaokrąglenie", Money(sums.payable - sums.total));
  // This is true when either net is nonzero. The lines below print only tx_.deposits entries;
  // deposit sale lines were already printed among the sales.
  const bool withDeposits = NetDeposits() != std::array<std::int64_t, 2>{};
  if (withDeposits) {
    for (const auto& d : tx_.deposits) {
      const char* what = d.kind == TDepositKind::Taken         ? "Kaucja pobrana"
                         : d.kind == TDepositKind::TakenStorno ? "Storno kaucji pobranej"
                         : d.kind == TDepositKind::Returned    ? "Kaucja zwrócona"
                                                               : "Storno kaucji zwróconej";
      std::string text = what;
      if (!d.number.empty())
        text += " nr " + FromPrinter(d.number);
      // A storno of a deposit taken and a deposit returned both lower what the buyer pays, so only
      // these two print with a minus.
      bool minus = d.kind == TDepositKind::TakenStorno || d.kind == TDepositKind::Returned;
      b.Columns(text, (minus ? "-" : "") + Money(d.value));
    }
  }
  if (withDeposits || sums.payable != sums.total)
    b.Columns("Do zapłaty", Money(sums.toPay));
  b.Rule();
  for (const auto& p : payments)
    b.Columns(p.name, Money(p.amount));
  if (sums.change > 0)
    b.Columns("Reszta", Money(sums.change));
  if (sums.payout > 0)
    b.Columns("Wypłata kaucji", Money(sums.payout));
  b.Rule();
  for (const auto& l : close.footer)
    b.Left(FromPrinter(l));
  if (!close.systemNumber.empty())
    b.Left("Nr sys.: " + FromPrinter(close.systemNumber));
  // An invoice shows its own number, and any other receipt shows the printer's receipt counter.
  b.Columns(invoice ? "Faktura nr " + FromPrinter(tx_.invoiceNumber)
                    : "Paragon nr " + std::to_string(state_.receiptNumber),
            "Kasjer " + FromPrinter(close.cashier));
  FinishReceiptPrintout(b, sums.total);
}

TDocumentBuilder TModelCore::ReceiptPrintout() {
  // Print raises printoutNumber before stamping the document, so printoutNumber + 1 is the number
  // this document will get.
  TDocumentBuilder b(TDocumentKind::Receipt, state_.printoutNumber + 1);
  PrintGraphics(b);
  PrintHeader(b, ReceiptTitle(), kStyleDoubleWidth);
  for (const auto& l : tx_.extraLines)
    b.Left(FromPrinter(l));
  b.Rule();
  return b;
}

void TModelCore::FinishReceiptPrintout(TDocumentBuilder& b, std::int64_t total) {
  // The QR text joins the unique number, receipt number, the first ten characters of the date text
  // and the total, separated by ";".
  std::string qr = "KESTRA-EMU;" + state_.uniqueNumber + ";" +
                   std::to_string(state_.receiptNumber) + ";" + DateText(true).substr(0, 10) + ";" +
                   FormatAmount(total);
  std::replace(qr.begin(), qr.end(), ' ', '_');
  b.QRCode(qr, 4);
  b.Center(state_.uniqueNumber);
  RememberLastReceipt(2, total);
  // The transaction is cleared before the document goes out, so no open receipt is left once Print
  // runs.
  tx_ = TTransaction{};
  Print(b.Take());
}

// Builds and prints the cancelled receipt without a CanPrint check, counts it and clears the
// transaction. It always returns 0.
int TModelCore::CancelReceipt(const TCancel& cancel) {
  TDocumentBuilder b(TDocumentKind::CancelledReceipt, state_.printoutNumber + 1);
  PrintHeader(b, ReceiptTitle(), kStyleDoubleWidth);
  b.Rule();
  std::int64_t sum = 0;
  for (const auto& l : tx_.lines) {
    // Each line's value includes its own adjustment, and a storno line counts negative. Example:
    // gross 1000 with adjustment -100 on a storno line adds -900.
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
    PrintHeaderLines(b);
    b.Center("NIP " + state_.nip);
  }
  ++state_.dailyCancelled;
  state_.lastTransactionOk = false;
  RememberLastReceipt(3, sum);
  tx_ = TTransaction{};
  // A cancellation is printed whatever the paper says: the printer must leave the transaction.
  Print(b.Take());
  return 0;
}

std::string TModelCore::ReceiptTitle() const {
  if (tx_.kind == TTransaction::Kind::Invoice)
    return state_.fiscal ? "FAKTURA VAT" : "FAKTURA NIEFISKALNA";
  // A printer not yet made fiscal prints training receipts.
  return state_.fiscal ? "PARAGON FISKALNY" : "PARAGON NIEFISKALNY";
}

void TModelCore::PrintHeader(TDocumentBuilder& b, const std::string& title,
                             std::uint32_t titleStyle) {
  PrintHeaderLines(b);
  b.Center("NIP " + state_.nip);
  // The header shows the number Print will assign, which holds only if this document is the next
  // one printed.
  b.Columns(DateText(false), "wydr. " + std::to_string(state_.printoutNumber + 1));
  b.Center(title, titleStyle);
}

void TModelCore::Print(TPrintedDocument doc) {
  ++state_.printoutNumber;
  doc.number = state_.printoutNumber;
  PrintGraphicHeader(doc);
  // The roll in memory keeps the latest documents (the roll file keeps them
  // all): a printer that prints for days must not grow without end.
  if (roll_.size() >= 2 * kRollKept)
    roll_.erase(roll_.begin(), roll_.begin() + kRollKept);
  roll_.push_back(std::move(doc));
  // The document was moved into the roll, so everything after this reads it through roll_.back().
  KeepInProtectedMemory(roll_.back());
  if (printed_)
    printed_(roll_.back());
}

// Rates with zero sales are skipped. An exempt rate prints its sales without a VAT line and adds
// nothing to "Suma PTU". A nonzero negative value is still printed.
void TModelCore::PrintTaxSummary(TDocumentBuilder& b,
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
