// Copyright (c) 2026 Kestra workbench developers.
// Receipt arithmetic on exact decimals, deposit rows, checks and the send plan.
#include "documents/receipt_model.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "controller/decimal_separator.h"
#include "protocol/code_page.h"

namespace kestra::documents {

namespace {

// Products of a quantity (six decimals) and a price (four decimals) need ten
// decimals and more than 64 bits.
__extension__ typedef __int128 TWide;

// Multiplying an amount by this gives the same value in 1e-10 units, so 1.2345 (12345) becomes
// 12345000000. A quantity (1e-6) times a price (1e-4) is already in 1e-10 units and needs no
// scaling.
constexpr TWide kE10PerAmount = 1000000;  // one amount unit (1e-4) in 1e-10 units
constexpr char CR = '\r';

// Strips only spaces and tabs from both ends; newlines stay. The result views the caller's buffer,
// so that text must outlive it.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

TWide Abs(TWide v) {
  return v < 0 ? -v : v;
}

// round2 of an exact value given in units of 1e-10; the result in amount units.
TAmount Round2Wide(TWide e10) {
  // The epsilon keeps values a hair below a half cent (binary remainders in
  // the arithmetic this mirrors) on the side the user expects.
  constexpr TWide kEpsilon = 100;     // 0.00000001
  constexpr TWide kCent = 100000000;  // 0.01
  // Moving x away from zero before adding the half cent makes the rounding half away from zero and
  // the same for negatives. For 1.005 (10050000000): x is 10050000100, cents = 10100000100 /
  // 100000000 = 101, result 1.01.
  const TWide x = e10 > 0 ? e10 + kEpsilon : e10 - kEpsilon;
  const TWide cents = (Abs(x) + kCent / 2) / kCent;
  // One cent is 100 amount units, so this turns the cent count back into the 1e-4 scale.
  const TWide amount = cents * 100;
  return static_cast<TAmount>(x < 0 ? -amount : amount);
}

TAmount AbsAmount(TAmount v) {
  return v < 0 ? -v : v;
}

// A percentage discount applied to a value with the chosen method.
TAmount ApplyPercent(TAmount value, TAmount percent, int method) {
  // percent is in amount units, so 10% is 100000, and kE10PerAmount - percent is (1 - p/100) in
  // 1e-6 units. The two methods can differ: 12.35 at 10% gives round2(11.115) = 11.12 here, but
  // 12.35 - round2(1.235) = 11.11 below.
  if (method == 1) {
    // round2(value × (1 - p/100)); p/100 has six decimals.
    return Round2Wide(static_cast<TWide>(value) * (kE10PerAmount - percent));
  }
  // value - round2(value × p/100)
  return value - Round2Wide(static_cast<TWide>(value) * percent);
}

// The parsed cells of one row.
struct TRowValues {
  // Unreadable cells become zero here; ValidateForSend reports them before any send.
  TQuantity quantity = 0;
  TAmount price = 0;
};

// Column 1 is the quantity and column 3 the price. A cell that does not parse counts as 0, so the
// row adds nothing to a total.
TRowValues Values(const TReceiptRow& row, char separator) {
  return {ParseQuantity(row[1], separator).value_or(0), ParsePrice(row[3], separator).value_or(0)};
}

// For example, 2.5 × 3.99 is 2500000 × 39900 = 99750000000, which is 9.975 and rounds to 9.98.
TWide Product(const TRowValues& v) {
  return static_cast<TWide>(v.quantity) * v.price;  // 1e-10 units
}

std::string Text(const std::string& utf8, bool macedonian) {
  return ToCodePage(utf8, macedonian);
}

std::string Row(int row) {
  return std::to_string(row);
}

}  // namespace

// --- Numbers --------------------------------------------------------------------------

std::optional<std::int64_t> ParseDecimal(std::string_view text, char separator, bool acceptDot,
                                         int decimals) {
  // The value is scaled by 10^decimals, so "1,5" with four decimals gives 15000. A leading sign is
  // allowed. Empty text, a lone sign or a lone separator give nullopt.
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::int64_t whole = 0;
  std::int64_t fraction = 0;
  int fractionDigits = 0;
  int wholeDigits = 0;
  bool separatorSeen = false;
  bool roundUp = false;
  bool anyDigit = false;
  for (char c : text) {
    // Only one separator is allowed. "5," gives 5 and ",5" gives 0.5.
    if (c == separator || (acceptDot && c == '.')) {
      if (separatorSeen) {
        return std::nullopt;
      }
      separatorSeen = true;
      continue;
    }
    if (!IsDigit(c)) {
      return std::nullopt;
    }
    anyDigit = true;
    if (!separatorSeen) {
      // More than 15 digits before the separator are rejected.
      if (++wholeDigits > 15) {
        return std::nullopt;
      }
      whole = whole * 10 + (c - '0');
    } else if (fractionDigits < decimals) {
      fraction = fraction * 10 + (c - '0');
      ++fractionDigits;
    } else if (fractionDigits == decimals) {
      roundUp = c >= '5';
      ++fractionDigits;  // later digits cannot change a half-away rounding
    }
  }
  // Text made only of separators has no digits and is refused.
  if (!anyDigit) {
    return std::nullopt;
  }
  std::int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) {
    scale *= 10;
  }
  // This pads short fractions to full width, so "1,2" with four decimals has fraction 2000, not 2.
  for (int i = std::min(fractionDigits, decimals); i < decimals; ++i) {
    fraction *= 10;
  }
  std::int64_t value = whole * scale + fraction + (roundUp ? 1 : 0);
  return negative ? -value : value;
}

// Rounds a four-decimal amount to whole cents, staying in amount units: 1.2350 (12350) becomes
// 12400.
TAmount Round2(TAmount value) {
  return Round2Wide(static_cast<TWide>(value) * kE10PerAmount);
}

// decimals 0 rounds to whole units. Any other value gives exactly two decimals.
std::string FormatAmount(TAmount value, int decimals, char separator) {
  const TAmount unit = decimals == 0 ? kAmountOne : 100;
  // This rounds the magnitude half up with no epsilon. For 12.345 (123450), (123450 + 50) / 100 =
  // 1235, which is printed as "12,35" with ',' as separator.
  const TAmount magnitude = (AbsAmount(value) + unit / 2) / unit;
  std::string text;
  if (decimals == 0) {
    text = std::to_string(magnitude);
  } else {
    std::string cents = std::to_string(magnitude % 100);
    // Pads the cents to two digits, so 1205 prints as "12,05" and not "12,5".
    text = std::to_string(magnitude / 100) + separator + (cents.size() < 2 ? "0" : "") + cents;
  }
  // The minus is dropped when the rounded magnitude is zero, so -0.004 prints as "0,00".
  return (value < 0 && magnitude != 0 ? "-" : "") + text;
}

// Trailing non-digit characters are cut first, so "2,5kg" parses as 2.5 and "2," as 2. The result
// has six decimals, and '.' is always accepted.
std::optional<TQuantity> ParseQuantity(std::string_view cell, char separator) {
  std::string_view text = Trim(cell);
  while (!text.empty() && !IsDigit(text.back())) {
    text.remove_suffix(1);
  }
  return ParseDecimal(text, separator, true, 6);
}

// Prices and money both have four decimals and accept '.' as well as the desktop separator.
std::optional<TAmount> ParsePrice(std::string_view cell, char separator) {
  return ParseDecimal(cell, separator, true, 4);
}

std::optional<TAmount> ParseMoney(std::string_view text, char separator) {
  return ParseDecimal(text, separator, true, 4);
}

// A trailing '%' makes the discount a percentage; anything else is an amount. Here '.' is accepted
// only when the separator itself is '.'. So with ',' as separator, "2.50" is unreadable, even
// though a price of "2.50" would parse.
TLineDiscount ParseLineDiscount(std::string_view cell, char separator) {
  TLineDiscount d;
  std::string_view text = Trim(cell);
  if (text.empty()) {
    return d;
  }
  d.kind = TLineDiscount::Kind::Amount;
  if (text.back() == '%') {
    d.kind = TLineDiscount::Kind::Percent;
    text.remove_suffix(1);
  }
  const auto value = ParseDecimal(text, separator, separator == '.', 4);
  d.readable = value.has_value();
  d.value = value.value_or(0);
  return d;
}

// --- Rows -------------------------------------------------------------------------------

std::optional<int> VatGroup(std::string_view cell) {
  if (cell.empty()) {
    return std::nullopt;
  }
  // Only the first character counts, so "A23" is group 0. Invalid UTF-8 becomes U+FFFD and falls
  // through to nullopt.
  const protocol::TUtf8Char first = protocol::DecodeUtf8(cell, 0);
  const char32_t c = first.valid ? first.codePoint : U'\uFFFD';
  // Latin A-G map to groups 0-6. Cyrillic А-Д map to 0-4, Ѓ to 5, and Е, 'Z' or a space to 6.
  if (c >= U'A' && c <= U'G') {
    return static_cast<int>(c - U'A');
  }
  switch (c) {
    case U'\u0410':  // А
    case U'\u0411':  // Б
    case U'\u0412':  // В
    case U'\u0413':  // Г
    case U'\u0414':  // Д
      return static_cast<int>(c - U'\u0410');
    case U'\u0403':  // Ѓ
      return 5;
    case U'\u0415':  // Е
    case U'Z':
    case U' ':
      return 6;
    default:
      return std::nullopt;
  }
}

// A row is a deposit when its trimmed name is "(kaucja)" or starts with '#'.
bool IsDepositName(std::string_view name) {
  const std::string_view t = Trim(name);
  return t == "(kaucja)" || (!t.empty() && t.front() == '#');
}

// "(kaucja)", "#" and "#+..." are collected deposits, "#-..." are returned deposits, and any other
// "#..." name is DepositNoKind, which sends nothing. A negative quantity picks the void variant,
// so "#-12" with quantity -1 is DepositReturnedVoid.
TRowKind ClassifyRow(std::string_view name, TQuantity quantity) {
  const std::string_view t = Trim(name);
  if (!IsDepositName(t)) {
    return TRowKind::Item;
  }
  const bool isVoid = quantity < 0;
  if (t == "(kaucja)" || t == "#" || t.substr(0, 2) == "#+") {
    return isVoid ? TRowKind::DepositCollectedVoid : TRowKind::DepositCollected;
  }
  if (t.substr(0, 2) == "#-") {
    return isVoid ? TRowKind::DepositReturnedVoid : TRowKind::DepositReturned;
  }
  return TRowKind::DepositNoKind;
}

// Takes the first run of digits: "#+12a3" gives "12". "(kaucja)" or a name without digits gives an
// empty number.
std::string DepositNumber(std::string_view name) {
  const std::string_view t = Trim(name);
  if (t == "(kaucja)") {
    return {};
  }
  std::size_t i = 0;
  while (i < t.size() && !IsDigit(t[i])) {
    ++i;
  }
  std::size_t j = i;
  while (j < t.size() && IsDigit(t[j])) {
    ++j;
  }
  return std::string(t.substr(i, j - i));
}

// Method 1 always sends "1". Otherwise the cell goes out without its sign: a void deposit of "-2"
// sends "2", because the void is carried by the deposit kind.
std::string DepositQuantity(std::string_view quantityCell, int depositMethod) {
  if (depositMethod == 1) {
    return "1";
  }
  std::string_view q = Trim(quantityCell);
  if (!q.empty() && (q.front() == '+' || q.front() == '-')) {
    q.remove_prefix(1);
  }
  return std::string(q);
}

// Stops at the first row with an empty name; rows after such a gap are never sent or totalled.
std::vector<TReceiptRow> ReceiptLines(const std::vector<TReceiptRow>& grid) {
  std::vector<TReceiptRow> lines;
  for (const TReceiptRow& row : grid) {
    if (row[0].empty()) {
      break;
    }
    lines.push_back(row);
  }
  return lines;
}

// --- Totals -----------------------------------------------------------------------------

TAmount SentLineValue(const TReceiptRow& row, char separator) {
  // The magnitude of the rounded quantity × price, with no line discount. It is the gross sent for
  // item lines and the value of deposits.
  return AbsAmount(Round2Wide(Product(Values(row, separator))));
}

// An unreadable discount makes the whole line worth 0.
TAmount ItemLineValue(const TReceiptRow& row, const TReceiptSettings& settings) {
  const TRowValues v = Values(row, settings.separator);
  TAmount value = Round2Wide(Product(v));
  const TLineDiscount d = ParseLineDiscount(row[4], settings.separator);
  if (!d.readable) {
    return 0;
  }
  switch (d.kind) {
    case TLineDiscount::Kind::None:
      return value;
    case TLineDiscount::Kind::Percent:
      value = ApplyPercent(value, d.value, settings.discountMethod);
      break;
    case TLineDiscount::Kind::Amount:
      // An amount discount shrinks the line's magnitude in both directions: quantity -1 at 10.00
      // with a discount of 2 gives -10 + 2 = -8.
      value = v.quantity > 0 ? value - d.value : value + d.value;
      break;
  }
  // Rounding again is needed because an amount discount may have four decimals.
  return Round2(value);
}

// Rounds to the nearest half unit by magnitude, with 2500 and 7500 amount units (0.25 and 0.75) as
// thresholds. 12.30 becomes 12.50, 12.80 becomes 13.00 and 12.20 becomes 12.00, with negatives
// mirrored.
TAmount RoundToHalfUnit(TAmount value) {
  const TAmount magnitude = AbsAmount(value);
  const TAmount units = magnitude / kAmountOne;
  const TAmount fraction = magnitude % kAmountOne;
  TAmount rounded = units * kAmountOne;
  if (fraction >= 7500) {
    rounded += kAmountOne;
  } else if (fraction >= 2500) {
    rounded += kAmountOne / 2;
  }
  return value < 0 ? -rounded : rounded;
}

// Item values are summed per VAT group, and deposit rows and rows with no known group are skipped.
// Each group gets the whole-receipt percentage and its own rounding before the groups are added
// up.
TAmount ReceiptTotal(const std::vector<TReceiptRow>& lines, TAmount wholeDiscount,
                     const TReceiptSettings& settings) {
  std::array<TAmount, 7> groups{};
  for (const TReceiptRow& row : lines) {
    if (IsDepositName(row[0])) {
      continue;
    }
    const auto group = VatGroup(row[2]);
    if (!group) {
      continue;
    }
    groups[*group] += ItemLineValue(row, settings);
  }
  TAmount total = 0;
  for (TAmount& g : groups) {
    // Because the discount is applied per group, the results can differ from discounting the sum.
    // Groups A and B of 10.05 each at 50% (method 0) give 5.02 + 5.02 = 10.04, not 20.10 - 10.05 =
    // 10.05.
    if (wholeDiscount != 0) {
      g = ApplyPercent(g, wholeDiscount, settings.discountMethod);
    }
    total += Round2(g);
  }
  // Only Macedonian receipts round the total to half units.
  return settings.macedonian ? RoundToHalfUnit(total) : total;
}

// Void deposits have negative quantities, so their negative values reduce the collected or
// returned sum. Items and DepositNoKind rows are ignored.
TDepositTotals DepositTotals(const std::vector<TReceiptRow>& lines, char separator) {
  TDepositTotals totals;
  for (const TReceiptRow& row : lines) {
    const TRowValues v = Values(row, separator);
    const TAmount value = Round2Wide(Product(v));
    switch (ClassifyRow(row[0], v.quantity)) {
      case TRowKind::DepositCollected:
      case TRowKind::DepositCollectedVoid:
        totals.collected += value;
        break;
      case TRowKind::DepositReturned:
      case TRowKind::DepositReturnedVoid:
        totals.returned += value;
        break;
      default:
        break;
    }
  }
  return totals;
}

// An unreadable whole-receipt discount counts as 0 here. The grand total is the discounted items
// plus the deposit balance.
TRecalculation Recalculate(const TReceiptDocument& receipt, const TReceiptSettings& settings) {
  const std::vector<TReceiptRow> lines = ReceiptLines(receipt.lines);
  const TAmount discount = ParseMoney(receipt.bonus, settings.separator).value_or(0);
  TRecalculation r;
  r.grand =
      ReceiptTotal(lines, discount, settings) + DepositTotals(lines, settings.separator).Balance();
  // A negative grand total shows a bare "0" with no currency. The cash amount still carries the
  // negative value.
  r.totalLabel = r.grand < 0 ? "0" : FormatAmount(r.grand, 2, settings.separator) + " zł";
  r.cashAmount = FormatAmount(r.grand, 2, settings.separator);
  return r;
}

// Only positive payment amounts count, and unreadable ones are 0. The change never drops below
// zero: 50.00 paid against 42.37 gives 7.63.
TAmount Change(const TReceiptDocument& receipt, TAmount grand, const TReceiptSettings& settings) {
  TAmount paid = 0;
  for (const TReceiptPaymentRow& p : receipt.payments) {
    const TAmount amount = ParseMoney(p.amount, settings.separator).value_or(0);
    if (amount > 0) {
      paid += amount;
    }
  }
  return std::max<TAmount>(0, Round2(paid) - grand);
}

// Counting stops at the first deposit row as well as at an empty name, so items listed after a
// deposit are not announced.
int AnnouncedLineCount(const std::vector<TReceiptRow>& grid) {
  int count = 0;
  for (const TReceiptRow& row : grid) {
    if (row[0].empty() || IsDepositName(row[0])) {
      break;
    }
    ++count;
  }
  return count;
}

// --- Checks before sending ---------------------------------------------------------

std::optional<std::string> ValidateForSend(const TSendInput& input) {
  // Checks run in a fixed order and the first failure is returned as a message for the user;
  // nullopt means the receipt can be sent.
  const TReceiptDocument& r = input.receipt;
  const char sep = input.settings.separator;
  const std::string copies(Trim(r.copyCount));
  // One to three digits are needed. "0" passes, and the plan then holds no transaction.
  if (copies.empty() || copies.size() > 3 || !std::all_of(copies.begin(), copies.end(), IsDigit)) {
    return "Ilość kopii musi być liczbą od 0 do 999.";
  }
  std::size_t cashierLength = 0;
  // Counts UTF-8 characters, not bytes, so a code with a two-byte letter such as "01Ą" still has
  // length 3.
  for (std::size_t pos = 0; pos < r.cashier.size(); ++cashierLength) {
    pos += protocol::DecodeUtf8(r.cashier, pos).length;
  }
  if (cashierLength != 3) {
    return "Kod kasjera musi mieć dokładnie 3 znaki: 2 cyfry numeru kasy i literę kasjera "
           "(np. 00A).";
  }
  // An empty whole-receipt discount does not parse, so it is refused; "0" has to be typed.
  if (!ParseMoney(r.bonus, sep)) {
    return "Rabat (do całości) \"" + r.bonus + "\" nie jest liczbą.";
  }
  static const char* const kPaymentNames[kPaymentRows] = {"Gotówką", "Kartą",          "Czekiem",
                                                          "Bonem",   "W innej formie", "Kredytem"};
  // Empty payment cells are allowed; a non-empty one must parse.
  for (int i = 0; i < kPaymentRows; ++i) {
    const std::string& amount = r.payments[i].amount;
    if (!Trim(amount).empty() && !ParseMoney(amount, sep)) {
      const std::string label =
          input.settings.macedonian && i == 4 ? "Gotówką w innej walucie" : kPaymentNames[i];
      return "Kwota płatności \"" + label + "\" (" + amount + ") nie jest prawidłową kwotą.";
    }
  }
  // An amount in a row the chosen closing does not carry would silently not
  // be paid; the printer then refuses the closing and the receipt stays open.
  static const char* const kClosingNames[] = {"Akceptacja bez form płatności",
                                              "Akceptacja z formami płatności (1)",
                                              "Akceptacja z formami płatności (2)"};
  // Out-of-range closings are checked as the nearest of 0-2, which also keeps kClosingNames in
  // range.
  const int closing = std::clamp(r.closeEx2, 0, 2);
  for (int i = 0; i < kPaymentRows; ++i) {
    // Polish closing 0 carries only row 0, closing 1 rows 0-3 and closing 2 every row. Macedonian
    // closing 0 carries rows 0 and 4, and the others rows 0-4, so row 5 is never carried there. A
    // zero amount in an uncarried row passes.
    const bool carried = input.settings.macedonian ? (closing == 0 ? i == 0 || i == 4 : i <= 4)
                                                   : (closing == 0   ? i == 0
                                                      : closing == 1 ? i <= 3
                                                                     : true);
    const auto amount = ParseMoney(r.payments[i].amount, sep);
    if (!carried && amount && *amount != 0) {
      const std::string label =
          input.settings.macedonian && i == 4 ? "Gotówką w innej walucie" : kPaymentNames[i];
      return "Zamknięcie \"" + std::string(kClosingNames[closing]) +
             "\" nie przesyła płatności \"" + label + "\" (" + r.payments[i].amount +
             "). Wybierz inne zamknięcie albo usuń tę kwotę.";
    }
  }
  // Hyphens anywhere are dropped, and exactly ten digits must remain.
  if (r.printCustomerIdentifier.value_or(false)) {
    std::string digits;
    for (char c : r.customerIdentifier.value_or("")) {
      if (c != '-') {
        digits += c;
      }
    }
    if (digits.size() != 10 || !std::all_of(digits.begin(), digits.end(), IsDigit)) {
      return "NIP nabywcy musi składać się z 10 cyfr (np. 123-456-32-18).";
    }
  }
  if (r.sendTransactionId.value_or(false) && Trim(r.transactionId.value_or("")).empty()) {
    return "Podaj identyfikator KID (e-paragon) albo odznacz to pole.";
  }
  const std::vector<TReceiptRow> lines = ReceiptLines(r.lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TReceiptRow& row = lines[i];
    const std::string where = " w linii " + Row(static_cast<int>(i) + 1);
    const auto quantity = ParseQuantity(row[1], sep);
    // An unreadable quantity is classified as 0, so it never picks a void deposit kind.
    const TRowKind kind = ClassifyRow(row[0], quantity.value_or(0));
    // This check comes before the quantity check, so DepositNoKind rows may hold any quantity.
    if (kind == TRowKind::DepositNoKind) {
      continue;  // sends nothing
    }
    if (!quantity) {
      return "Ilość" + where + " (\"" + row[1] + "\") nie jest liczbą.";
    }
    if (*quantity == 0) {
      return "Ilość" + where + " nie może być zerowa.";
    }
    if (!ParsePrice(row[3], sep)) {
      return "Cena" + where + " (\"" + row[3] + "\") nie jest prawidłową kwotą.";
    }
    // The discount cell is checked only for items; deposits never send it.
    if (kind == TRowKind::Item && !ParseLineDiscount(row[4], sep).readable) {
      return "Rabat" + where + " (\"" + row[4] + "\") nie jest prawidłową kwotą ani procentem " +
             "(np. 2" + sep + "50 lub 10%).";
    }
    // This uses the raw closeEx2, unlike the clamped value above.
    if (input.receipt.closeEx2 == 2 &&
        (kind == TRowKind::DepositCollectedVoid || kind == TRowKind::DepositReturnedVoid)) {
      return "Kaucji anulowanej (ujemna ilość" + where +
             ") nie można przesłać w akceptacji z formami płatności (2).";
    }
  }
  return std::nullopt;
}

// --- The send plan ---------------------------------------------------------------------

namespace {

using protocol::TPaymentForm;
constexpr std::size_t kCard = PaymentRow(TPaymentForm::Card);
constexpr std::size_t kCheque = PaymentRow(TPaymentForm::Cheque);
constexpr std::size_t kCoupon = PaymentRow(TPaymentForm::Coupon);

// Amounts of the closing, worked out once per send.
struct TClosingValues {
  std::string cashier;  // code page bytes
  std::vector<std::string> footer;
  TAmount total = 0;  // without the whole-receipt discount
  TAmount discount = 0;
  // 1 means a positive whole-receipt discount, 2 a negative one (a markup), and 0 none.
  int discountSign = 0;
  // True when the typed discount contains the separator or a dot, even in "10,00". Closing uses it
  // to choose the short form.
  bool discountHasSeparator = false;
  TAmount cash = 0;
  TAmount change = 0;
  TDepositTotals deposits;
  std::array<TAmount, kPaymentRows> amounts{};
};

// The total is computed without the whole-receipt discount. The change uses the discounted total
// plus the deposit balance, as Recalculate does. Unreadable payments are 0, and negative ones are
// kept, unlike in Change.
TClosingValues ClosingValues(const TSendInput& in, const std::vector<TReceiptRow>& lines) {
  const TReceiptDocument& r = in.receipt;
  const TReceiptSettings& s = in.settings;
  const bool mk = s.macedonian;
  TClosingValues v;
  v.cashier = Text(r.cashier, mk);
  for (const std::string& line : r.footerLines) {
    v.footer.push_back(Text(line, mk));
  }
  const TAmount whole = ParseMoney(r.bonus, s.separator).value_or(0);
  v.discount = AbsAmount(whole);
  v.discountSign = whole > 0 ? 1 : whole < 0 ? 2 : 0;
  v.discountHasSeparator =
      r.bonus.find(s.separator) != std::string::npos || r.bonus.find('.') != std::string::npos;
  v.total = ReceiptTotal(lines, 0, s);
  for (int i = 0; i < kPaymentRows; ++i) {
    v.amounts[i] = ParseMoney(r.payments[i].amount, s.separator).value_or(0);
  }
  v.cash = v.amounts[PaymentRow(TPaymentForm::Cash)];
  v.deposits = DepositTotals(lines, s.separator);
  const TAmount grand = ReceiptTotal(lines, whole, s) + v.deposits.Balance();
  v.change = Change(r, grand, s);
  return v;
}

// closeEx2 1 builds TClosePayments1 and 2 builds TClosePayments2 for Polish receipts only. Every
// other case, including 2 for Macedonian receipts and out-of-range values, falls back to
// CloseTransaction.
controller::TCommand Closing(const TSendInput& in, const std::vector<TReceiptRow>& lines,
                             const controller::TDocumentOptions& o) {
  const TReceiptDocument& r = in.receipt;
  const bool mk = in.settings.macedonian;
  const char sep = in.settings.separator;
  const TClosingValues v = ClosingValues(in, lines);
  const auto money = [sep](TAmount a) { return FormatAmount(a, 2, sep); };

  if (r.closeEx2 == 1) {
    controller::TClosePayments1 c;
    c.footerLines = v.footer;
    c.endingPosition = r.endType;
    c.shortSummary = r.shortEnd;
    c.discountSign = v.discountSign;
    c.cashier = v.cashier;
    c.total = money(v.total);
    c.discount = money(v.discount);
    // Each flag follows a positive amount, but the amounts are formatted and set even when their
    // flag is false.
    c.changeUsed = v.change > 0;
    c.change = money(v.change);
    c.depositsReturned = v.deposits.returned > 0;
    c.depositsReturnedAmount = money(v.deposits.returned);
    c.depositsTaken = v.deposits.collected > 0;
    c.depositsTakenAmount = money(v.deposits.collected);
    c.cash = v.cash > 0;
    c.cashAmount = money(v.cash);
    c.card = v.amounts[kCard] > 0;
    c.cardName = Text(r.payments[kCard].name, mk);
    c.cardAmount = money(v.amounts[kCard]);
    c.cheque = v.amounts[kCheque] > 0;
    c.chequeName = Text(r.payments[kCheque].name, mk);
    c.chequeAmount = money(v.amounts[kCheque]);
    c.voucher = v.amounts[kCoupon] > 0;
    c.voucherName = Text(r.payments[kCoupon].name, mk);
    c.voucherAmount = money(v.amounts[kCoupon]);
    if (mk) {
      // The second cash amount is sent only when its cell is not empty; a typed "0" still goes out
      // as zero.
      if (!Trim(r.payments[kSecondCashRow].amount).empty()) {
        c.secondCash = money(v.amounts[kSecondCashRow]);
      }
      c.cardCurrency = Text(r.payments[kCard].currency, mk);
      c.chequeCurrency = Text(r.payments[kCheque].currency, mk);
      c.voucherCurrency = Text(r.payments[kCoupon].currency, mk);
    }
    return controller::ClosePayments1(o, c);
  }

  if (r.closeEx2 == 2 && !mk) {
    controller::TClosePayments2 c;
    // Characters 1-2 of the code are the cash desk, character 3 the cashier.
    c.cashDesk = v.cashier.substr(0, 2);
    c.cashier = v.cashier.size() > 2 ? v.cashier.substr(2, 1) : std::string();
    c.systemNumber = "123456";
    c.shortSummary = r.shortEnd;
    c.endingPosition = r.endType;
    c.footerLines = v.footer;
    c.discountSign = v.discountSign;
    c.discountValue = money(v.discount);
    // Only non-void deposits are listed. ValidateForSend refuses void deposits with this closing,
    // and BuildSendPlan does not send them as lines.
    for (const TReceiptRow& row : lines) {
      const auto q = ParseQuantity(row[1], sep).value_or(0);
      const TRowKind kind = ClassifyRow(row[0], q);
      if (kind != TRowKind::DepositCollected && kind != TRowKind::DepositReturned) {
        continue;
      }
      controller::TDepositRow d{Text(DepositNumber(row[0]), mk),
                                Text(DepositQuantity(row[1], in.settings.depositMethod), mk),
                                money(SentLineValue(row, sep))};
      (kind == TRowKind::DepositCollected ? c.depositsTaken : c.depositsReturned).push_back(d);
    }
    c.changeFlag = v.change > 0;
    c.change = money(v.change);
    // Row 0 is cash and goes through cashFlag below, so the list starts at row 1 and holds only
    // positive amounts.
    for (int i = 1; i < kPaymentRows; ++i) {
      if (v.amounts[i] > 0) {
        // Row i is payment form i.
        c.payments.push_back({i, Text(r.payments[i].name, mk), money(v.amounts[i])});
      }
    }
    c.cashFlag = v.cash > 0;
    c.cash = money(v.cash);
    c.displayed = FormatAmount(0, 2, sep);
    c.total = money(v.total);
    return controller::ClosePayments2(o, c);
  }

  controller::TCloseTransaction c;
  c.cashierCode = v.cashier;
  c.cash = money(v.cash);
  c.total = money(v.total);
  if (mk) {
    // Macedonian closings always send the discount as a rounded whole number.
    c.discount = FormatAmount(v.discount, 0, sep);
    if (!Trim(r.payments[kSecondCashRow].amount).empty()) {
      c.secondCash = money(v.amounts[kSecondCashRow]);
    }
    c.shortSummary = r.shortEnd;
    c.discountSign = v.discountSign;
    c.endingPosition = r.endType;
    c.footerLines = v.footer;
    return controller::CloseTransaction(o, c);
  }
  // The short form carries a bare percentage: only a whole-number discount
  // (a markup needs its sign, so it never takes this form).
  const bool shortForm = !v.discountHasSeparator && v.footer.empty() && r.endType == 0 &&
                         !r.shortEnd && v.discountSign != 2;
  // For example, a discount of "10" with no footer, endType 0 and no short summary goes out as
  // "10". "10,5" or a footer line take the long form.
  if (shortForm) {
    c.discount = FormatAmount(v.discount, 0, sep);
    return controller::CloseTransaction(o, c);
  }
  // The long form sends the discount with two decimals, together with its sign and the ending
  // fields.
  c.discount = money(v.discount);
  c.shortSummary = r.shortEnd;
  c.discountSign = v.discountSign;
  c.endingPosition = r.endType;
  c.footerLines = v.footer;
  return controller::CloseTransaction(o, c);
}

}  // namespace

std::vector<TSendStep> BuildSendPlan(const TSendInput& input) {
  // Amounts go out with "." whatever the desktop's separator is.
  controller::ScopedDecimalPoint point;
  const TReceiptDocument& r = input.receipt;
  const TReceiptSettings& s = input.settings;
  const bool mk = s.macedonian;
  controller::TDocumentOptions o = input.options;
  o.macedonian = mk;
  using K = TSendStep::Kind;

  std::vector<TSendStep> plan;
  // Each plan starts by clearing input and cancelling any open transaction, once, before the
  // copies.
  plan.push_back({K::ClearInput, {}, false, 0, 0});
  plan.push_back({K::Cancel, controller::CancelTransaction(o), false, 0, 0});

  const std::vector<TReceiptRow> lines = ReceiptLines(r.lines);
  const std::string copiesText(Trim(r.copyCount));
  // ValidateForSend has already limited this to 0-999 digits, and an empty field counts as 0.
  const int copies = copiesText.empty() ? 0 : std::atoi(copiesText.c_str());
  // Only offline receipt types announce their line count at the beginning; others send 0.
  const int announced = IsOfflineType(input.receiptType) ? AnnouncedLineCount(lines) : 0;
  // The closing is built once and the same command ends every copy.
  const controller::TCommand closing = Closing(input, lines, o);

  for (int copy = 1; copy <= copies; ++copy) {
    plan.push_back({K::Begin,
                    controller::BeginTransaction(o, announced, std::nullopt, {}, 0,
                                                 mk && IsReturnType(input.receiptType)),
                    true, copy, 0});
    if (r.sendTransactionId.value_or(false)) {
      // The identifier goes as typed, without the printer's character set.
      plan.push_back({K::TransactionId,
                      controller::TransactionIdentifier(Text(r.transactionId.value_or(""), mk)),
                      false, copy, 0});
    }
    if (r.printCustomerIdentifier.value_or(false)) {
      plan.push_back(
          {K::CustomerId,
           controller::BuyerIdentifier(o, 0, Text(r.customerIdentifier.value_or(""), mk)), false,
           copy, 0});
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const TReceiptRow& row = lines[i];
      const int rowNumber = static_cast<int>(i) + 1;
      // An unreadable quantity becomes 0 here and classifies as a non-void row.
      const auto quantity = ParseQuantity(row[1], s.separator).value_or(0);
      const TRowKind kind = ClassifyRow(row[0], quantity);
      // The gross is the undiscounted magnitude; the item's discount travels separately as typed
      // text.
      const std::string value = FormatAmount(SentLineValue(row, s.separator), 2, s.separator);
      controller::TCommand command;
      switch (kind) {
        case TRowKind::Item: {
          controller::TReceiptLine line;
          line.lineNumber = rowNumber;
          line.name = Text(row[0], mk);
          // The quantity goes out as typed, suffix included, but in the printer's code page.
          line.quantity = Text(row[1], mk);
          line.ptu = Text(row[2], mk);
          // The price is rounded to cents before sending, so "3,999" goes out as "4,00".
          line.price =
              FormatAmount(Round2(ParsePrice(row[3], s.separator).value_or(0)), 2, s.separator);
          line.gross = value;
          line.discount = Text(std::string(Trim(row[4])), mk);
          command = controller::SendReceiptLine(o, line);
          break;
        }
        case TRowKind::DepositNoKind:
          continue;
        default: {
          if (r.closeEx2 == 2 && !mk) {
            continue;  // the deposits travel in the closing
          }
          const auto depositKind =
              kind == TRowKind::DepositCollected       ? controller::DepositKind::Taken
              : kind == TRowKind::DepositCollectedVoid ? controller::DepositKind::TakenCancel
              : kind == TRowKind::DepositReturned      ? controller::DepositKind::Returned
                                                       : controller::DepositKind::ReturnedCancel;
          command = controller::SendDeposit(o, depositKind, value, Text(DepositNumber(row[0]), mk),
                                            Text(DepositQuantity(row[1], s.depositMethod), mk));
          break;
        }
      }
      // rowNumber is the row's place in the table, so skipped deposit rows leave gaps in the
      // numbering.
      plan.push_back({K::Line, command, true, copy, rowNumber});
    }
    plan.push_back({K::Close, closing, true, copy, 0});
  }
  return plan;
}

// Starts with one start command and ends with one end command. Rows are taken until the first
// empty name or empty VAT cell.
std::vector<controller::TCommand> BuildDatabaseCheck(const std::vector<TReceiptRow>& grid,
                                                     const controller::TDocumentOptions& options,
                                                     bool macedonian) {
  std::vector<controller::TCommand> commands{controller::DatabaseCheckStart()};
  for (const TReceiptRow& row : grid) {
    if (row[0].empty() || row[2].empty()) {
      break;
    }
    commands.push_back(
        controller::DatabaseCheckItem(options, Text(row[0], macedonian), Text(row[2], macedonian)));
  }
  commands.push_back(controller::DatabaseCheckEnd(options));
  return commands;
}

// --- Texts ---------------------------------------------------------------------------------

std::string ToCodePage(std::string_view utf8, bool macedonian) {
  // Macedonian texts use Windows-1251 (Cyrillic); all others use Windows-1250.
  return macedonian ? protocol::Utf8ToWindows1251(utf8) : protocol::Utf8ToWindows1250(utf8);
}

std::string FromCodePage(std::string_view bytes, bool macedonian) {
  return macedonian ? protocol::Windows1251ToUtf8(bytes) : protocol::Windows1250ToUtf8(bytes);
}

// Gives 12 rows of 20 byte values each from 32 to 255; the last row holds only 252-255. Each row
// is decoded so the table shows the characters, with quantity 1, group A, price 1 and no discount.
std::vector<TReceiptRow> CharacterTestRows(bool macedonian) {
  std::vector<TReceiptRow> rows;
  for (int first = 32; first <= 255; first += 20) {
    std::string bytes;
    for (int c = first; c < first + 20 && c <= 255; ++c) {
      bytes += static_cast<char>(c);
    }
    rows.push_back({FromCodePage(bytes, macedonian), "1", "A", "1", ""});
  }
  return rows;
}

// Splits on '\n' and drops one '\r' before it, so "a\r\nb\n" gives "a" and "b". Blank middle lines
// stay, as in "a\n\nb", and a final newline adds no empty line.
std::vector<std::string> SplitFooter(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) {
    return lines;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      if (start < text.size()) {
        lines.emplace_back(text.substr(start));
      }
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace kestra::documents
