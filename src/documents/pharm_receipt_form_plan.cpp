// Copyright (c) 2026 Kestra workbench developers.
// Pharmacy receipt arithmetic, checks and send plan.
#include "documents/pharm_receipt_form_plan.h"

#include <fmt/format.h>

#include <array>

#include "protocol/text.h"

namespace kestra::documents {

namespace {

// Column indices into a TPharmacyRow, in the order kPharmacyColumns lists them: name, quantity,
// VAT, price, payment, prescription.
enum TColumn { kName = 0, kQuantity = 1, kVat = 2, kPrice = 3, kPayment = 4, kPrescription = 5 };

// A letter's position in this string is its accumulator index, so "A" is 0, "G" is 6 and "Z" is 7;
// PharmacyTotals keeps exactly eight accumulators.
constexpr const char* kVatLetters = "ABCDEFGZ";

std::string Trimmed(const std::string& cell) {
  return std::string(protocol::TrimBlanks(cell));
}

// The VAT accumulator of a cell that is exactly one of the letters; nothing otherwise.
std::optional<int> Accumulator(const std::string& cell) {
  if (cell.size() != 1) {
    return std::nullopt;
  }
  // Only the eight letters are searched, so the terminating null never matches; "C" gives 2, while
  // a lowercase "c" or a blank gives nothing.
  const char* at = std::char_traits<char>::find(kVatLetters, 8, cell[0]);
  return at ? std::optional<int>(static_cast<int>(at - kVatLetters)) : std::nullopt;
}

// round2(quantity × price) with the sign of the quantity, from the exact product.
TAmount LineValue(TQuantity quantity, TAmount price) {
  // The product is formed in a 128-bit integer, not in TAmount, so that multiplying two large
  // values does not overflow before rounding.
  __extension__ typedef __int128 TWide;
  const TWide e10 = static_cast<TWide>(quantity) * price;  // six decimals times four
  // Rounds half away from zero, from ten decimals to cents. Example: quantity 1.5 (1500000) ×
  // price 2.3333 (23333) = 34999500000; adding 50000000 and dividing by 10^8 gives 350 cents.
  const TWide cents = ((e10 < 0 ? -e10 : e10) + 50000000) / 100000000;
  // Multiplying cents by 100 returns to four decimals: 350 cents become 35000, which is 3.50, and
  // the sign is then restored.
  const auto amount = static_cast<TAmount>(cents * 100);
  return e10 < 0 ? -amount : amount;
}

struct TLineNumbers {
  TQuantity quantity = 0;
  TAmount price = 0;
  TAmount payment = 0;
};

// An empty payment cell counts as 0. A payment that is present but unreadable makes the whole row
// unreadable, just as a bad quantity or price does.
std::optional<TLineNumbers> Numbers(const TPharmacyRow& row, char separator) {
  const auto quantity = ParseQuantity(row[kQuantity], separator);
  const auto price = ParsePrice(row[kPrice], separator);
  const std::string payment = Trimmed(row[kPayment]);
  const auto paid = payment.empty() ? std::optional<TAmount>(0) : ParseMoney(payment, separator);
  if (!quantity || !price || !paid) {
    return std::nullopt;
  }
  return TLineNumbers{*quantity, *price, *paid};
}

// Amounts always go out with ".", whatever separator the user typed with.
std::string Two(TAmount value) {
  return FormatAmount(value, 2, '.');
}

}  // namespace

// Any rows after the first empty name are ignored even if they hold text. The name is not trimmed
// here, so a name made only of blanks still counts as a line.
std::vector<TPharmacyRow> PharmacyLines(const std::vector<TPharmacyRow>& grid) {
  std::vector<TPharmacyRow> lines;
  for (const TPharmacyRow& row : grid) {
    if (row[kName].empty()) {
      break;
    }
    lines.push_back(row);
  }
  return lines;
}

TPharmacyTotals PharmacyTotals(const std::vector<TPharmacyRow>& grid, char separator) {
  std::array<TAmount, 8> accumulators{};
  TPharmacyTotals t;
  for (const TPharmacyRow& row : PharmacyLines(grid)) {
    const auto n = Numbers(row, separator);
    if (!n) {
      continue;
    }
    // The sign of the payment is ignored and the quantity decides it. With payment 2.50 and
    // quantity -1, 2.50 is subtracted. A zero quantity also subtracts, but validation rejects a
    // zero quantity before sending.
    const TAmount paid = Round2(n->payment < 0 ? -n->payment : n->payment);
    t.payments += n->quantity > 0 ? paid : -paid;
    // A line whose VAT cell is not one of the letters still counts toward the payments sum, but
    // not toward the total.
    if (const auto a = Accumulator(row[kVat])) {
      accumulators[*a] += LineValue(n->quantity, n->price);
    }
  }
  // Each accumulator is rounded on its own before the eight are added together.
  for (const TAmount a : accumulators) {
    t.total += Round2(a);
  }
  return t;
}

std::optional<std::string> ValidatePharmacySend(const TPharmacyDocument& receipt, char separator) {
  // One or two digits only, so the range is "0" to "99". "0" passes, and the plan then holds no
  // receipt at all.
  const std::string copies = Trimmed(receipt.copyCount);
  if (copies.empty() || copies.size() > 2 ||
      copies.find_first_not_of("0123456789") != std::string::npos) {
    return "Ilość kopii musi być liczbą od 0 do 99.";
  }
  // The cashier is counted after trimming: " 00A " passes, "0A" does not.
  if (Trimmed(receipt.cashier).size() != 3) {
    return "Kod kasjera musi mieć dokładnie 3 znaki.";
  }
  if (!ParseMoney(Trimmed(receipt.cash), separator)) {
    return fmt::format("Wpłata „{}” nie jest kwotą.", receipt.cash);
  }
  const auto lines = PharmacyLines(receipt.lines);
  if (lines.empty()) {
    return "Paragon nie ma żadnej linii.";
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TPharmacyRow& row = lines[i];
    const std::size_t r = i + 1;
    const std::string quantity = Trimmed(row[kQuantity]);
    // The printer takes a plain number of at most three decimals (no unit).
    const auto q = ParseDecimal(quantity, separator, true, 6);
    if (!q || *q == 0 || *q % 1000 != 0) {
      return fmt::format(
          "Linia {}: ilość „{}” nie jest liczbą różną od zera o najwyżej trzech miejscach po "
          "przecinku.",
          r, row[kQuantity]);
    }
    const auto price = ParsePrice(row[kPrice], separator);
    // A zero or negative price is rejected, so only the quantity can carry a void's minus sign.
    if (!price || *price <= 0) {
      return fmt::format("Linia {}: cena „{}” nie jest kwotą większą od zera.", r, row[kPrice]);
    }
    if (!Accumulator(row[kVat])) {
      return fmt::format("Linia {}: stawka PTU „{}” nie jest jedną z liter A … G ani Z.", r,
                         row[kVat]);
    }
    const auto n = Numbers(row, separator);
    // A negative payment is refused here, although PharmacyTotals would take its absolute value.
    if (!n || n->payment < 0) {
      return fmt::format("Linia {}: opłata „{}” nie jest kwotą.", r, row[kPayment]);
    }
    const TAmount value = LineValue(*q, *price);
    // The payment may not exceed the line's absolute value. With quantity -2 and price 1.25 the
    // value is 2.50, so a payment of 3.00 is rejected.
    if (Round2(n->payment) > (value < 0 ? -value : value)) {
      return fmt::format("Linia {}: opłata {} jest większa od wartości linii {}.", r,
                         Two(n->payment), Two(value < 0 ? -value : value));
    }
  }
  return std::nullopt;
}

std::vector<TSendStep> BuildPharmacySendPlan(const TPharmacyDocument& receipt, char separator,
                                             const controller::TDocumentOptions& options) {
  using K = TSendStep::Kind;
  std::vector<TSendStep> plan;
  // ClearInput and the cancel go out once, before every copy.
  plan.push_back({K::ClearInput, {}, false, 0, 0});
  plan.push_back({K::Cancel, controller::CancelTransaction(options), false, 0, 0});
  const auto lines = PharmacyLines(receipt.lines);
  const TPharmacyTotals totals = PharmacyTotals(receipt.lines, separator);
  // This relies on the validation, which guarantees one or two digits.
  const int copies = std::stoi(Trimmed(receipt.copyCount));
  std::vector<std::string> footer;
  for (const std::string& l : receipt.footerLines) {
    footer.push_back(ToCodePage(l, false));
  }
  // Every copy repeats the whole receipt; only the copy number in each step differs.
  for (int copy = 1; copy <= copies; ++copy) {
    // Off-line, the start announces how many lines follow; on-line it announces 0.
    const int announced = receipt.online ? 0 : static_cast<int>(lines.size());
    plan.push_back({K::Begin, controller::PharmacyBegin(options, announced), true, copy, 0});
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const TPharmacyRow& row = lines[i];
      // This relies on ValidatePharmacySend having accepted every line, so Numbers yields a value
      // here.
      const auto n = Numbers(row, separator);
      const TAmount value = LineValue(n->quantity, n->price);
      controller::TPharmacyLine line;
      line.lineNumber = static_cast<int>(i + 1);
      line.name = ToCodePage(Trimmed(row[kName]), false);
      // The quantity goes out as typed, only trimmed. The name is trimmed and converted to the
      // code page. The prescription is converted but not trimmed.
      line.quantity = Trimmed(row[kQuantity]);
      line.prescription = ToCodePage(row[kPrescription], false);
      line.ptu = row[kVat];
      line.price = Two(n->price);
      // The value is sent without its sign, as is the payment after rounding.
      line.value = Two(value < 0 ? -value : value);
      line.payment = Two(Round2(n->payment));
      plan.push_back(
          {K::Line, controller::PharmacyLine(options, line), true, copy, static_cast<int>(i + 1)});
    }
    // The cash was checked by the validation, so the fallback to 0 applies only if this is called
    // without it.
    const std::string cash = Two(ParseMoney(Trimmed(receipt.cash), separator).value_or(0));
    plan.push_back({K::Close,
                    controller::PharmacyClose(options, Trimmed(receipt.cashier), footer, cash,
                                              Two(totals.total), Two(totals.payments)),
                    true, copy, 0});
  }
  return plan;
}

std::vector<controller::TCommand> BuildPharmacyDatabaseCheck(
    const std::vector<TPharmacyRow>& grid, const controller::TDocumentOptions& options) {
  // This stops earlier than PharmacyLines: it also stops at the first row whose VAT cell is empty,
  // so later rows are never checked.
  std::vector<controller::TCommand> commands{controller::DatabaseCheckStart()};
  for (const TPharmacyRow& row : grid) {
    if (row[kName].empty() || row[kVat].empty()) {
      break;
    }
    commands.push_back(controller::DatabaseCheckItem(options, ToCodePage(row[kName], false),
                                                     ToCodePage(row[kVat], false)));
  }
  commands.push_back(controller::DatabaseCheckEnd(options));
  return commands;
}

}  // namespace kestra::documents
