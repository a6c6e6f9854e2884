// Copyright (c) 2026 Kestra workbench developers.
// Command builders of the sales pages (closing).
#include "frames/sales_closing_builders.h"

#include <algorithm>
#include <cstdint>

#include "controller/decimal_separator.h"
#include "protocol/code_page.h"
#include "protocol/errors.h"

namespace kestra::frames {

// Combo lists shared by the closing pages. The builders below mostly read a combo back as its
// position through Index, so the order of the entries is what decides the number sent.
const std::vector<std::string> kDiscountKindItems = {"Brak", "Rabat %", "Dopłata %", "Rabat zł",
                                                     "Dopłata zł"};
const std::vector<std::string> kGroupDiscountItems = {"Rabat procentowy", "Narzut procentowy",
                                                      "Rabat kwotowy", "Narzut kwotowy"};
const std::vector<std::string> kEndTypeItems = {"Normalne", "Bez odciecia", "Tryb blokowy"};
const std::vector<std::string> kPaymentFormItems = {"Gotówka", "Karta",   "Czek",          "Bon",
                                                    "Inna",    "Kredyt",  "Konto klienta", "Waluta",
                                                    "Przelew", "Mobilna", "Voucher"};
// These are the payment forms with an empty first entry. TransactionEnd3Packets looks up a grid
// row's kind text here and sends its position, so "Karta" goes out as 1 and a blank kind as 0.
const std::vector<std::string> kPaymentKindItems = {"",        "Karta",   "Czek",          "Bon",
                                                    "Inna",    "Kredyt",  "Konto klienta", "Waluta",
                                                    "Przelew", "Mobilna", "Voucher"};
// These are indexed by the rate position. Both users clamp that position to 6 first, so the letter
// taken is always one of these seven.
const std::vector<std::string> kRateLetterItems = {"A", "B", "C", "D", "E", "F", "G"};
const std::vector<std::string> kTransactionEnd1Items = {"1, 2, 3, 4", "2, 3, 4", "Apteczna",
                                                        "Macedońska", "Faktura"};

namespace {

// Ends every text field and some amounts in the command bodies.
constexpr char CR = '\r';

// A missing key gives the empty string, so every check below treats an absent value like a blank
// one.
std::string Get(const TValues& v, const std::string& key) {
  const auto it = v.find(key);
  return it == v.end() ? std::string() : it->second;
}

// Only the exact text "1" counts as ticked; "true" or " 1" read as unticked.
bool Ticked(const TValues& v, const std::string& key) {
  return Get(v, key) == "1";
}

// Blank and non-numeric text give 0 and negatives are clamped to 0. atoi stops at the first
// non-digit, so "2x" gives 2 and "-3" gives 0.
int Index(const TValues& v, const std::string& key) {
  const std::string s = Get(v, key);
  return s.empty() ? 0 : std::max(0, std::atoi(s.c_str()));
}

// A text field: converted to the printer's character set. The pages hold
// UTF-8 texts; the controller's conversion starts from Windows-1250.
ByteString Text(const controller::TDocumentOptions& o, const std::string& utf8) {
  // Two steps in a fixed order: UTF-8 to Windows-1250 here, then the options' own conversion to
  // the printer's set.
  return o.Convert(protocol::Utf8ToWindows1250(utf8));
}

// A text field ended by CR.
ByteString Field(const controller::TDocumentOptions& o, const std::string& utf8) {
  return Text(o, utf8) + CR;
}

// An amount as typed, through the decimal separator override; `empty` stands
// for a blank input where the command needs a value.
std::string Amt(const std::string& typed, const std::string& empty = "0") {
  // A blank input is replaced by `empty` before the separator override, so by default a blank
  // amount becomes "0".
  return controller::DecimalSeparator::Amount(typed.empty() ? empty : typed);
}

bool IsDigits(const std::string& s) {
  // An empty string fails, and so does anything with a sign, space or separator; only ASCII 0 to 9
  // pass.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A numeric parameter: a decimal number without sign, else a clear error
// before anything goes to the printer.
std::string Number(const std::string& text, const std::string& caption) {
  // Throws before any packet is built and names the page's caption. Valid text is returned
  // unchanged, so "007" stays "007".
  if (!IsDigits(text)) {
    throw protocol::EKestraError("Pole \"" + caption +
                                 "\" musi zawierać liczbę całkowitą bez znaku.");
  }
  return text;
}

// A numeric parameter that may carry a fraction (a percentage discount).
std::string Decimal(const std::string& text, const std::string& caption) {
  // Checked after Amt, so a blank discount becomes "0" and passes.
  const std::string t = Amt(text);
  const auto sep = t.find_first_of(".,");
  // At most one '.' or ',' with digits on both sides: "12,5" passes, while "1.2.3", ".5" and "5."
  // throw.
  const bool ok = sep == std::string::npos
                      ? IsDigits(t)
                      : IsDigits(t.substr(0, sep)) && IsDigits(t.substr(sep + 1)) &&
                            t.find_first_of(".,", sep + 1) == std::string::npos;
  if (!ok) {
    throw protocol::EKestraError("Pole \"" + caption + "\" musi zawierać liczbę bez znaku.");
  }
  return t;
}

// The lines of an editable memo, at most `cap` of them.
std::vector<std::string> Lines(const std::string& memo, std::size_t cap) {
  // Keeps the first `cap` lines and drops the rest without an error.
  auto lines = MemoLines(memo);
  if (lines.size() > cap) {
    lines.resize(cap);
  }
  return lines;
}

ByteString LinesText(const controller::TDocumentOptions& o, const std::vector<std::string>& lines) {
  // Every line is CR-ended, empty lines included; an empty list gives an empty text.
  ByteString out;
  for (const auto& l : lines) {
    out += Field(o, l);
  }
  return out;
}

std::string Flag(bool b) {
  return b ? "1" : "0";
}

// The description that follows a discount whose description number is above 15.
ByteString DiscountDescription(const TValues& v, const controller::TDocumentOptions& o,
                               const std::string& number) {
  // `number` is all digits, having passed Number, so stoll on its first nine digits cannot throw.
  // Longer numbers always count as above 15. "16" adds the description, "15" does not, and
  // "0000000016" does because of its length.
  return std::stoll(number.substr(0, 9)) > 15 || number.size() > 9 ? Field(o, Get(v, "Description"))
                                                                   : ByteString();
}

using controller::TField;
using controller::TFields;
using controller::TParameters;

// A text field of the page (UTF-8) for the controller's builders.
TField T(const std::string& utf8) {
  // Unlike Text, no o.Convert is applied here; only the Windows-1250 step is done.
  return TField::Text(protocol::Utf8ToWindows1250(utf8));
}

// An amount field; a blank one goes out as "0".
TField A(const std::string& typed) {
  // Unlike Amt, the typed amount does not pass through the decimal separator override; a blank one
  // just becomes "0".
  return TField::Amount(typed.empty() ? std::string("0") : typed);
}

void AddTexts(TFields& f, const std::vector<std::string>& lines) {
  for (const auto& l : lines) {
    f.push_back(T(l));
  }
}

}  // namespace

TPackets DiscountInTransactionPackets(const TValues& v, const controller::TDocumentOptions& o) {
  // The kind position goes out as is, not shifted up by one as on the tax group and item pages.
  return {std::to_string(Index(v, "Kind")) + "$n" + Field(o, Get(v, "Name")) +
          Amt(Get(v, "Value")) + "/"};
}

TPackets DiscountInTaxGroupPackets(const TValues& v, const controller::TDocumentOptions& o) {
  // The description number is validated first, so a bad number throws before any other field is
  // read.
  const std::string number = Number(Get(v, "DescriptionNumber"), "Numer opisu");
  // The rate position is sent unshifted while the kind is sent one up, so the first kind entry
  // goes out as 1.
  return {std::to_string(Index(v, "Rate")) + ";" + std::to_string(Index(v, "Kind") + 1) + ";" +
          number + "$L" + Amt(Get(v, "Total")) + "/" + Amt(Get(v, "Value")) + "/" +
          DiscountDescription(v, o, number)};
}

TPackets SubtotalDiscountPackets(const TValues& v, const controller::TDocumentOptions& o) {
  const std::string number = Number(Get(v, "DescriptionNumber"), "Numer opisu");
  // Here the kind is sent unshifted, unlike the tax group and item discounts.
  return {std::to_string(Index(v, "Kind")) + ";" + number + "$Y" + Amt(Get(v, "Subtotal")) + "/" +
          Amt(Get(v, "Value")) + "/" + DiscountDescription(v, o, number)};
}

TPackets ItemDiscountPackets(const TValues& v, const controller::TDocumentOptions& o) {
  // The number check comes before the item name check, so with both wrong the number's error is
  // the one shown.
  const std::string number = Number(Get(v, "DescriptionNumber"), "Numer opisu");
  if (Get(v, "ItemName").empty()) {
    throw protocol::EKestraError("Podaj nazwę towaru, którego dotyczy rabat.");
  }
  return {std::to_string(Index(v, "Kind") + 1) + ";" + number + "^d" +
          Field(o, Get(v, "ItemName")) + Amt(Get(v, "ItemValue")) + "/" + Amt(Get(v, "Value")) +
          "/" + DiscountDescription(v, o, number)};
}

TPackets TransactionEnd1Packets(const TValues& v, const controller::TDocumentOptions& o) {
  const int version = Index(v, "Version");
  // Versions follow kTransactionEnd1Items. "Apteczna" (2) and "Faktura" (4) allow three additional
  // lines, the others ten. The lines count only when their tick box is set, otherwise k is "0".
  const std::size_t cap = version == 2 || version == 4 ? 3 : 10;
  const auto lines = Ticked(v, "AdditionalLinesUsed") ? Lines(Get(v, "AdditionalLines"), cap)
                                                      : std::vector<std::string>();
  const std::string k = std::to_string(lines.size());
  const std::string end = std::to_string(Index(v, "EndType"));
  const int kind = Index(v, "DiscountKind");
  const TField cashier = T(Get(v, "CashierCode"));
  const bool shortSummary = Ticked(v, "ShortSummary");
  // The cashier, the lines and then `tail`, closed by the cash and the total.
  auto fields = [&](const std::vector<std::string>& texts, const TFields& tail = {}) {
    TFields f = {cashier};
    AddTexts(f, texts);
    f.insert(f.end(), tail.begin(), tail.end());
    // Cash and total always close the field list, after any tail; blank ones go out as "0".
    f.insert(f.end(), {A(Get(v, "Cash")), A(Get(v, "Total"))});
    return f;
  };

  auto plain = [&]() -> ByteString {
    const std::string discount = Decimal(Get(v, "Discount"), "Rabat");
    // With no lines and end type "0" the short parameter form is used and the line count and end
    // type are left out. With two lines and end type 1 the parameters are "1", discount, "2", "1".
    if (lines.empty() && end == "0") {
      return controller::CloseBody(o, {"1", discount}, fields({}));
    }
    return controller::CloseBody(o, {"1", discount, k, end}, fields(lines));
  };

  switch (version) {
    case 1:    // "2, 3, 4"
    case 3: {  // "Macedońska"
      // Without a discount kind and without a short summary, versions 1 and 3 take the plain form
      // of the first version.
      if (kind == 0 && !shortSummary) {
        return {plain()};
      }
      // The printer reads the end type, then the discount kind, then (in the
      // Polish versions) the short summary flag: the order of the controller's
      // closing, whose Macedonian form leaves that last place empty.
      TParameters p = {"1", "0", k, end, std::to_string(kind)};
      // Only version 1 carries the short summary flag, so Macedonian parameters end at the
      // discount kind.
      if (version == 1) {
        p.push_back(Flag(shortSummary));
      }
      TFields f = fields(lines);
      // The discount follows the total as an amount field; a blank one goes out as "0".
      f.push_back(A(Get(v, "Discount")));
      // The second cash amount goes only to the Macedonian version, and only when typed.
      if (version == 3 && !Get(v, "Cash2").empty()) {
        f.push_back(A(Get(v, "Cash2")));
      }
      return {controller::CloseBody(o, p, f)};
    }
    case 2: {  // "Apteczna"
      TFields f = fields(lines);
      // The charge is appended only when typed. Without lines the parameters are just "1"; with
      // lines the end type's place is sent empty.
      if (!Get(v, "Charge").empty()) {
        f.push_back(A(Get(v, "Charge")));
      }
      return {controller::CloseBody(
          o, lines.empty() ? TParameters{"1"} : TParameters{"1", "0", k, ""}, f)};
    }
    case 4: {  // "Faktura"
      const std::string discount = Decimal(Get(v, "Discount"), "Rabat");
      // The first ticked box wins. A block gives 0, name and block gives 1, and neither gives 2;
      // the seller is worked out the same way.
      const int buyer = Ticked(v, "BuyerBlock") ? 0 : Ticked(v, "BuyerNameAndBlock") ? 1 : 2;
      const int seller = Ticked(v, "SellerBlock") ? 0 : Ticked(v, "SellerNameAndBlock") ? 1 : 2;
      // Two bits: the short summary adds 1 and an omitted amount in words adds 2, so both give 3.
      const int summary = (shortSummary ? 1 : 0) + (Ticked(v, "AmountInWordsOmitted") ? 2 : 0);
      // A blank paid text sets its flag parameter to "1". The text itself is still sent, empty, as
      // the first tail field.
      const std::string paid = Get(v, "Paid");
      return {controller::CloseBody(
          o,
          {"1", discount, k, "0", "0", "0", paid.empty() ? "1" : "0", std::to_string(buyer),
           std::to_string(seller), "0", "0", "0", "0", "0", std::to_string(summary)},
          fields(lines, {T(paid), T(Get(v, "Buyer")), T(Get(v, "Seller"))}))};
    }
    default:
      return {plain()};
  }
}

TPackets TransactionEnd2Packets(const TValues& v, const controller::TDocumentOptions& o) {
  const int version = Index(v, "Version");
  auto lines = MemoLines(Get(v, "AdditionalLines"));
  // Version 0 always sends five line texts, padding or truncating. Version 1 keeps at most three
  // lines, and the others at most ten.
  if (version == 0) {
    lines.resize(5);  // always five, the missing ones empty
  } else if (lines.size() > (version == 1 ? 3u : 10u)) {
    lines.resize(version == 1 ? 3 : 10);
  }
  // The order drives both loops: the "<form>Used" flags among the parameters and the
  // "<form>Amount" fields. A form added here appears in both places, in the same position.
  static const char* const kForms[] = {
      "Cash", "Card", "Cheque", "Voucher", "DepositsTaken", "DepositsReturned", "Change"};
  // The count is taken after padding, so version 0 always sends "5".
  TParameters p = {std::to_string(lines.size()), std::to_string(Index(v, "EndType")),
                   Flag(Ticked(v, "ShortSummary")), std::to_string(Index(v, "DiscountKind"))};
  for (const char* form : kForms) {
    p.push_back(Flag(Ticked(v, std::string(form) + "Used")));
  }
  TFields f = {T(Get(v, "Cashier"))};
  AddTexts(f, lines);
  f.insert(f.end(), {T(Get(v, "CardName")), T(Get(v, "ChequeName")), T(Get(v, "VoucherName")),
                     A(Get(v, "Total")), A(Get(v, "Discount"))});
  for (const char* form : kForms) {
    f.push_back(A(Get(v, std::string(form) + "Amount")));
  }
  // Version 2 extras come after the form amounts: the second cash if typed, then the currency of
  // each used form among card, cheque and voucher, in that order.
  if (version == 2) {
    if (!Get(v, "Cash2").empty()) {
      f.push_back(A(Get(v, "Cash2")));
    }
    for (const char* form : {"Card", "Cheque", "Voucher"}) {
      if (Ticked(v, std::string(form) + "Used")) {
        f.push_back(T(Get(v, std::string(form) + "Currency")));
      }
    }
  }
  return {controller::ClosePaymentFormsBody(o, p, f)};
}

TPackets TransactionEnd3Packets(const TValues& v, const controller::TDocumentOptions& o) {
  // Texts get only the Windows-1250 step here, with no o.Convert.
  auto w = [](const std::string& utf8) { return protocol::Utf8ToWindows1250(utf8); };
  auto amount = [](const std::string& typed) { return Amt(typed); };
  controller::TClosePayments2 c;
  if (Ticked(v, "FooterUsed")) {
    // Footer lines count only when ticked, at most ten.
    for (const auto& line : Lines(Get(v, "Footer"), 10)) {
      c.footerLines.push_back(w(line));
    }
  }
  for (const auto& row : GridValue(v, "Payments")) {
    const std::string typed = row.size() > 1 ? row[1] : std::string();
    // A row whose amount is blank or only spaces is skipped before its kind is checked, so an
    // unknown kind there raises no error. Past 32 payments, further rows are skipped without an
    // error.
    if (typed.find_first_not_of(' ') == std::string::npos || c.payments.size() == 32) {
      continue;
    }
    const std::string kind = row.empty() ? std::string() : row[0];
    const auto it = std::find(kPaymentKindItems.begin(), kPaymentKindItems.end(), kind);
    if (it == kPaymentKindItems.end()) {
      throw protocol::EKestraError("Nieznany rodzaj płatności \"" + kind + "\".");
    }
    // Each row becomes the kind's position in kPaymentKindItems, its third cell as text, and its
    // amount.
    c.payments.push_back({static_cast<int>(it - kPaymentKindItems.begin()),
                          w(row.size() > 2 ? row[2] : std::string()), amount(typed)});
  }
  // Deposit rows ("Kwota", "Nr", "Ilość") count when their amount is filled.
  auto deposits = [&](const std::string& grid) {
    std::vector<controller::TDepositRow> rows;
    // Each row is copied, so resize(3) pads short rows without touching the grid. Only rows with a
    // filled amount count, at most 30 per grid. The amount in cell 0 is sent last.
    for (auto row : GridValue(v, grid)) {
      if (!row.empty() && !row[0].empty() && rows.size() < 30) {
        row.resize(3);
        rows.push_back({w(row[1]), w(row[2]), amount(row[0])});
      }
    }
    return rows;
  };
  c.depositsTaken = deposits("DepositsTaken");
  c.depositsReturned = deposits("DepositsReturned");
  c.endingPosition = Index(v, "EndType");
  c.shortSummary = Ticked(v, "ShortSummary");
  c.discountSign = Index(v, "DiscountKind");
  c.cashDesk = w(Get(v, "CashDesk"));
  c.cashier = w(Get(v, "Cashier"));
  c.systemNumber = w(Get(v, "SystemNumber"));
  c.changeFlag = Ticked(v, "ChangeUsed");
  c.cashFlag = Ticked(v, "CashUsed");
  // The discount description stays at the structure's default unless its box is ticked.
  if (Ticked(v, "DiscountDescriptionUsed")) {
    c.discountDescription = w(Get(v, "DiscountDescription"));
  }
  // Blank amounts become "0" through Amt.
  c.total = Amt(Get(v, "Total"));
  c.displayed = Amt(Get(v, "Displayed"));
  c.discountValue = Amt(Get(v, "DiscountValue"));
  c.cash = Amt(Get(v, "Cash"));
  c.change = Amt(Get(v, "Change"));
  return {controller::ClosePayments2(o, c).body};
}

TPackets ReceiptCancelPackets(const TValues& v, const controller::TDocumentOptions& o) {
  // The first end mode is the one the printer takes when none is given.
  const int mode = Index(v, "EndMode");
  // A mode of 0 is sent as an empty string, so the parameter is left out; mode 2 goes out as "2".
  return {controller::CancelTransaction(o, mode != 0 ? std::to_string(mode) : std::string(),
                                        protocol::Utf8ToWindows1250(Get(v, "SystemNumber")))
              .body};
}

TPackets DepositReturnPackets(const TValues& v, const controller::TDocumentOptions& o) {
  // The options supply the value placed before "#w".
  return {o.ignoredParameter + "#w" + Amt(Get(v, "DepositValue")) + CR};
}

TPackets ArticleReturnPackets(const TValues& v, const controller::TDocumentOptions&) {
  // No text field here, so the options are not needed.
  return {"#z" + Amt(Get(v, "Amount")) + "/"};
}

TPackets EftReceiptPackets(const TValues& v, const controller::TDocumentOptions& o, bool refund) {
  // Two flags, then "#h" for a refund or "#g" for a sale.
  ByteString body =
      Flag(Ticked(v, "NoInformation")) + ";" + Flag(Ticked(v, "Copy")) + (refund ? "#h" : "#g");
  // All ten fields are always sent CR-ended in this order, blank or missing ones as empty fields,
  // so the printer's positions never shift.
  for (const char* key : {"CashDesk", "Cashier", "Receipt", "Customer", "Terminal", "CardName",
                          "CardNumber", "Month", "Year", "AuthorizationCode"}) {
    body += Field(o, Get(v, key));
  }
  return {body + Amt(Get(v, "Amount")) + "/"};
}

TPackets SingleLineReceiptPackets(const TValues& v, const controller::TDocumentOptions& o) {
  // Index is already at least 0 and the clamp caps it at 6, so the lookup stays in range: position
  // 9 gives "G".
  const int rate = std::min(Index(v, "Rate"), 6);
  return {std::to_string(Index(v, "PaymentForm")) + ">f" + Field(o, Get(v, "Name")) +
          kRateLetterItems[rate] + CR + Amt(Get(v, "Quantity")) + "/" + Amt(Get(v, "Price")) + "/" +
          Amt(Get(v, "Amount")) + "/" + Amt(Get(v, "Payment")) + "/" +
          Field(o, Get(v, "PaymentDescription"))};
}

namespace {

// The "/"-ended fields of an answer body after its marker; the last two
// characters are the checksum.
std::vector<std::string> AnswerFields(const ByteString& body, const std::string& marker) {
  std::vector<std::string> fields;
  // Only the first occurrence of the marker counts; without it the list is empty and the callers
  // throw.
  const auto at = body.find(marker);
  if (at == std::string::npos) {
    return fields;
  }
  std::string rest = body.substr(at + marker.size());
  std::size_t slash;
  // Only "/"-ended pieces are kept, so the trailing checksum is dropped: ">F123/4.50/" followed by
  // the checksum gives "123" and "4.50".
  while ((slash = rest.find('/')) != std::string::npos) {
    fields.push_back(rest.substr(0, slash));
    rest.erase(0, slash + 1);
  }
  return fields;
}

}  // namespace

TValues ParseSingleLineReceiptAnswer(const ByteString& body) {
  const auto f = AnswerFields(body, ">F");
  if (f.size() < 2) {
    throw protocol::EKestraError("Odpowiedź drukarki nie zawiera numeru paragonu.");
  }
  return {{"ReceiptNumber", f[0]}, {"Change", f[1]}};
}

TPackets AdditionalLinesPackets(const TValues& v, const controller::TDocumentOptions& o) {
  // At most ten lines, and an empty memo throws instead of sending a zero count.
  const auto lines = Lines(Get(v, "Lines"), 10);
  if (lines.empty()) {
    throw protocol::EKestraError("Wpisz co najmniej jedną linię dodatkową.");
  }
  return {std::to_string(lines.size()) + "^t" + LinesText(o, lines)};
}

TPackets InvoiceVerificationPackets(const TValues& v, const controller::TDocumentOptions& o) {
  ByteString body = "0$j";
  for (const auto& row : GridValue(v, "Lines")) {
    // Rows after the first one without a name are ignored even when filled.
    if (row.empty() || row[0].empty()) {
      break;  // the rows end at the first one without a name
    }
    // The name is CR-ended and the quantity goes through Amt and CR. The PTU cell goes out as
    // typed, with no Amt and no conversion.
    body += Field(o, row[0]) + Amt(row[1]) + CR + row[2] + "/" + Amt(row[3]) + "/";
  }
  return {body};
}

TValues ParseInvoiceVerificationAnswer(const ByteString& body) {
  const auto f = AnswerFields(body, "$J");
  if (f.size() < 3) {
    throw protocol::EKestraError("Odpowiedź drukarki nie zawiera wyniku weryfikacji.");
  }
  std::string result;
  // Status "0" means the invoice agrees. Anything else reports the third field as the first
  // differing line.
  if (f[0] == "0") {
    result = "Faktura zgodna z pozycjami";
  } else {
    result = "Niezgodna pozycja nr " + f[2];
  }
  return {{"Result", result}, {"CheckedLines", f[1]}};
}

TPackets TaxiOpenPackets(const TValues& v, const controller::TDocumentOptions& o) {
  // The tariff position is sent one up, so the first entry goes out as 1.
  return {std::to_string(Index(v, "Tariff") + 1) + "@th" + Field(o, Get(v, "RegistrationNumber")) +
          Field(o, Get(v, "Driver"))};
}

TPackets TaxiLinePackets(const TValues& v, const controller::TDocumentOptions& o) {
  const std::string line = Number(Get(v, "LineNumber"), "Nr linii");
  const int rate = std::min(Index(v, "Rate"), 6);
  // Unlike the single-line receipt, the quantity and CR come before the rate letter, and the
  // letter is closed by "/".
  return {line + "@tl" + Field(o, Get(v, "Name")) + Amt(Get(v, "Quantity")) + CR +
          kRateLetterItems[rate] + "/" + Amt(Get(v, "Price")) + "/" + Amt(Get(v, "Gross")) + "/"};
}

TPackets TaxiClosePackets(const TValues& v, const controller::TDocumentOptions& o) {
  return {"@te" + Field(o, Get(v, "Driver")) + Amt(Get(v, "Cash")) + "/" + Amt(Get(v, "Total")) +
          "/"};
}

TPackets TaxiCancelPackets(const TValues&, const controller::TDocumentOptions& o) {
  // No page values are used; the options supply the trailer.
  return {"@tc" + o.NamesTrailer()};
}

}  // namespace kestra::frames
