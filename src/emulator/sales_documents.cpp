// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's sales documents beyond the plain receipt, opened and filled: invoices,
// pharmacy and customer receipts, their openings, coded and pharmacy lines, buyer identifiers.
#include <algorithm>

#include "emulator/amounts.h"
#include "emulator/error_codes.h"
#include "emulator/printer_model.h"

#include "emulator/model_helpers.h"
#include "protocol/charset.h"
#include "protocol/packet.h"

namespace kestra::emulator {

namespace {

const protocol::CharsetColumn kPrinterColumns[] = {
    protocol::CharsetColumn::Windows1250, protocol::CharsetColumn::Iso88592,
    protocol::CharsetColumn::Mazovia, protocol::CharsetColumn::Cp852};

// The invoice copy descriptions of the opening's fourth parameter.
const char* const kInvoiceDescriptions[] = {"", "ORYGINAŁ", "ORYGINAŁ I KOPIA"};

}  // namespace

std::string TModelCore::ToPrinter(const std::string& utf8) const {
  std::string cp1250 = Utf8ToCp1250(utf8);
  int set = state_.characterSet;
  if (set <= 0 || set > 3)
    return cp1250;
  return protocol::ConvertCharset(cp1250, protocol::CharsetColumn::Windows1250,
                                  kPrinterColumns[set]);
}

int TModelCore::OpenSaleError(bool beforePayments) const {
  if (!tx_.open)
    return err::kReceiptNotStarted;
  if (tx_.kind == TTransaction::Kind::Pharmacy)
    return err::kNotAllowedInState;
  if (beforePayments && !tx_.declaredPayments.empty())
    return err::kPaymentsSent;
  return 0;
}

// ---------------------------------------------------------------- openings

TModelCore::TResult TModelCore::BeginInvoice(const TCommand& c) {
  // X;k;T;description;margin;form;copies;0;0;signatures;PL $h number CR, k
  // buyer lines, [buyer NIP CR], payment date CR, payment type CR, customer CR,
  // seller CR, system number CR, buyer CR. The invoice editor sends the buyer
  // NIP after the lines, the operation page does not: seven trailing fields
  // carry it, six do not.
  if (tx_.open)
    return {err::kAlreadyStarted, {}};
  if (c.params.size() != 11)
    return {err::kParameterCount, {}};
  int k = Param(c.params, 1);
  if (k < 0 || k > 8)
    return {err::kLineCount, {}};
  for (std::size_t i : {0u, 2u, 3u, 4u, 5u, 6u, 9u, 10u})
    if (Param(c.params, i) < 0)
      return {err::kParameter, {}};
  int type = Param(c.params, 2);
  int description = Param(c.params, 3);
  if (type < 1 || type > 2 || description > 2 || Param(c.params, 0) > 1)
    return {err::kParameter, {}};
  TFields f(c.rest);
  auto number = f.Line();
  if (!number || number->empty())
    return {err::kReceiptText, {}};
  std::vector<std::string> buyer;
  if (!f.Lines(k, buyer))
    return {err::kReceiptText, {}};
  std::vector<std::string> trailing;
  while (auto line = f.Line())
    trailing.push_back(*line);
  if ((trailing.size() != 6 && trailing.size() != 7) || !f.Rest().empty())
    return {err::kReceiptText, {}};
  std::string nip = trailing.size() == 7 ? trailing[0] : std::string();
  std::size_t t = trailing.size() == 7 ? 1 : 0;
  const std::string& paymentDate = trailing[t];
  const std::string& paymentType = trailing[t + 1];
  const std::string& customer = trailing[t + 2];
  const std::string& seller = trailing[t + 3];
  const std::string& systemNumber = trailing[t + 4];
  const std::string& buyerName = trailing[t + 5];

  // The opening rules of a receipt (state, paper, rates) hold for an invoice too.
  TCommand open;
  open.params = {c.params[0]};
  TResult r = BeginReceipt(open);
  if (r.error != 0)
    return r;
  tx_.kind = TTransaction::Kind::Invoice;
  tx_.invoiceNumber = *number;
  auto& x = tx_.extraLines;
  x.push_back(ToPrinter("Faktura nr ") + *number);
  if (description > 0)
    x.push_back(ToPrinter(kInvoiceDescriptions[description]));
  x.push_back(ToPrinter("Nabywca:"));
  if (!buyerName.empty())
    x.push_back(buyerName);
  for (const auto& l : buyer)
    if (!l.empty())
      x.push_back(l);
  if (!nip.empty())
    x.push_back(ToPrinter(Param(c.params, 10) == 1 ? "NIP nabywcy: PL" : "NIP nabywcy: ") + nip);
  if (!paymentDate.empty())
    x.push_back(ToPrinter("Termin płatności: ") + paymentDate);
  if (!paymentType.empty())
    x.push_back(ToPrinter("Forma płatności: ") + paymentType);
  if (!customer.empty())
    x.push_back(ToPrinter("Odbiorca: ") + customer);
  if (!seller.empty())
    x.push_back(ToPrinter("Wystawca: ") + seller);
  if (!systemNumber.empty())
    x.push_back(ToPrinter("Nr systemowy: ") + systemNumber);
  return {};
}

TModelCore::TResult TModelCore::InvoiceOptions(const TCommand& c) {
  // copies;buyer;seller;paid;YY;MM;DD;word;word;identifier;word[;label] @c
  // payment date CR, payment form CR, customer CR, seller CR, paid CR, system
  // number CR [, additional information CR, buyer CR].
  if (!tx_.open || tx_.kind != TTransaction::Kind::Invoice)
    return {err::kReceiptNotStarted, {}};
  if (!tx_.lines.empty())
    return {err::kNotAllowedInState, {}};
  if (c.params.size() != 11 && c.params.size() != 12)
    return {err::kParameterCount, {}};
  for (std::size_t i = 0; i < c.params.size(); ++i)
    if (Param(c.params, i) < 0)
      return {err::kParameter, {}};
  int month = Param(c.params, 5), day = Param(c.params, 6);
  if (month < 1 || month > 12 || day < 1 || day > 31)
    return {err::kDate, {}};
  TFields f(c.rest);
  std::vector<std::string> fields;
  while (auto line = f.Line())
    fields.push_back(*line);
  std::size_t expected = c.params.size() == 12 ? 8 : 6;
  if (fields.size() != expected || !f.Rest().empty())
    return {err::kReceiptText, {}};
  auto& x = tx_.extraLines;
  x.push_back(ToPrinter("Data sprzedaży: 20") + c.params[4] + "-" + (month < 10 ? "0" : "") +
              std::to_string(month) + "-" + (day < 10 ? "0" : "") + std::to_string(day));
  static const char* const kLabels[] = {
      "Termin płatności: ", "Forma płatności: ", "Odbiorca: ",
      "Wystawca: ",         "Zapłacono: ",       "Nr systemowy: "};
  for (std::size_t i = 0; i < 6; ++i)
    if (!fields[i].empty())
      x.push_back(ToPrinter(kLabels[i]) + fields[i]);
  if (expected == 8) {
    if (!fields[6].empty())
      x.push_back(fields[6]);
    if (!fields[7].empty())
      x.push_back(ToPrinter("Nabywca: ") + fields[7]);
  }
  return {};
}

TModelCore::TResult TModelCore::BeginReceiptKenya(const TCommand& c) {
  // N;k;0;<type>;<PL>;<kind>$hk (or N;k;0;0;0;<kind>$hk), the k lines, then
  // the customer id CR (a lone CR when none) and the reference number CR.
  if (tx_.open)
    return {err::kAlreadyStarted, {}};
  if (c.params.size() != 6)
    return {err::kParameterCount, {}};
  for (std::size_t i = 0; i < 6; ++i)
    if (Param(c.params, i) < 0)
      return {err::kParameter, {}};
  int k = Param(c.params, 1);
  const auto customerId = CustomerIdOf(Param(c.params, 3));
  int kind = Param(c.params, 5);
  if (!customerId || kind > 4)
    return {err::kParameter, {}};
  if (k > 10)
    return {err::kLineCount, {}};
  TCommand open;
  open.params = {c.params[0], c.params[1]};
  TFields f(c.rest);
  std::string lines;
  for (int i = 0; i < k; ++i) {
    auto line = f.Line();
    if (!line)
      return {err::kReceiptText, {}};
    lines += *line + '\r';
  }
  open.rest = lines;
  std::string customer = f.Line().value_or("");
  std::string reference = f.Line().value_or("");
  if (*customerId != TCustomerId::None && customer.empty())
    return {err::kReceiptText, {}};
  TResult r = BeginReceipt(open);
  if (r.error != 0)
    return r;
  static const char* const kKinds[] = {"", "CREDIT NOTE - POZYCJA", "CREDIT NOTE - CAŁOŚĆ",
                                       "DEBIT NOTE", ""};
  if (kKinds[kind][0] != '\0')
    tx_.extraLines.push_back(ToPrinter(kKinds[kind]));
  if (!customer.empty()) {
    tx_.extraLines.push_back(ToPrinter(detail::CustomerIdLabel(*customerId)) + customer);
  }
  if (!reference.empty())
    tx_.extraLines.push_back(ToPrinter("Nr referencyjny: ") + reference);
  return {};
}

TModelCore::TResult TModelCore::BeginReceiptCustomer(const TCommand& c) {
  // N;k;0;<type>;<PL>$h, the k lines, the customer id CR when a type is chosen.
  if (tx_.open)
    return {err::kAlreadyStarted, {}};
  for (std::size_t i = 0; i < c.params.size(); ++i)
    if (Param(c.params, i) < 0)
      return {err::kParameter, {}};
  int k = Param(c.params, 1);
  const auto customerId = CustomerIdOf(Param(c.params, 3));
  if (!customerId || Param(c.params, 4) > 1)
    return {err::kParameter, {}};
  if (k > 10)
    return {err::kLineCount, {}};
  return BeginWithCustomer(c, k, *customerId, TTransaction::Kind::Receipt);
}

TModelCore::TResult TModelCore::BeginPharmacy(const TCommand& c) {
  // n;k[;0;<type>;<PL>]$s, the k lines (at most 3), the customer id CR when a
  // type is chosen.
  if (tx_.open)
    return {err::kAlreadyStarted, {}};
  std::size_t n = c.params.size();
  if (n != 1 && n != 2 && n != 5)
    return {err::kParameterCount, {}};
  for (std::size_t i = 0; i < n; ++i)
    if (Param(c.params, i) < 0)
      return {err::kParameter, {}};
  int k = Param(c.params, 1);
  const auto customerId = CustomerIdOf(Param(c.params, 3));
  if (k > 3)
    return {err::kLineCount, {}};
  if (!customerId)
    return {err::kParameter, {}};
  return BeginWithCustomer(c, k, *customerId, TTransaction::Kind::Pharmacy);
}

TModelCore::TResult TModelCore::BeginWithCustomer(const TCommand& c, int k, TCustomerId customerId,
                                                  TTransaction::Kind kind) {
  TFields f(c.rest);
  TCommand open;
  open.params = {c.params[0], std::to_string(k)};
  for (int i = 0; i < k; ++i) {
    auto line = f.Line();
    if (!line)
      return {err::kReceiptText, {}};
    open.rest += *line + '\r';
  }
  std::string customer;
  if (customerId != TCustomerId::None) {
    auto id = f.Line();
    if (!id || id->empty())
      return {err::kReceiptText, {}};
    customer = *id;
  }
  TResult r = BeginReceipt(open);
  if (r.error != 0)
    return r;
  tx_.kind = kind;
  if (!customer.empty()) {
    tx_.extraLines.push_back(ToPrinter(detail::CustomerIdLabel(customerId)) + customer);
  }
  return {};
}

// ---------------------------------------------------------------- lines

TModelCore::TResult TModelCore::PharmacyLine(const TCommand& c) {
  // <line>$a name CR quantity CR prescription CR PTU/price/value/payment/;
  // "^a" adds the second name line after the name and may end with the
  // reimbursement text CR.
  if (!tx_.open)
    return {err::kReceiptNotStarted, {}};
  if (tx_.kind != TTransaction::Kind::Pharmacy)
    return {err::kNotAllowedInState, {}};
  if (c.params.size() != 1)
    return {err::kParameterCount, {}};
  int lineNumber = Param(c.params, 0);
  if (lineNumber < 0)
    return {err::kParameter, {}};
  bool extended = c.mnemonic == "^a";
  TFields f(c.rest);
  auto name = f.Line();
  if (!name || name->empty() || name->size() > 80)
    return {err::kItemName, {}};
  TSaleLine line;
  line.pharmacy = true;
  line.name = *name;
  if (extended) {
    auto second = f.Line();
    if (!second)
      return {err::kItemName, {}};
    line.secondName = *second;
  }
  auto qtyText = f.Line();
  auto quantity = qtyText ? ParseQuantity(*qtyText) : std::nullopt;
  if (!quantity || *quantity <= 0)
    return {err::kItemQuantity, {}};
  line.quantity = *quantity;
  auto prescription = f.Line();
  if (!prescription)
    return {err::kReceiptText, {}};
  line.prescription = *prescription;
  auto rateText = f.Value();
  if (!rateText || rateText->size() != 1)
    return {err::kRateSymbol, {}};
  char letter = (*rateText)[0];
  if (letter == 'Z') {
    // The pharmacy software's "Z" is the exempt sale: the rate slot marked exempt.
    auto it = std::find_if(state_.rates.begin(), state_.rates.end(),
                           [](const TTaxRate& r) { return r.kind == TTaxRate::Kind::Exempt; });
    if (it == state_.rates.end())
      return {err::kItemRate, {}};
    line.rate = static_cast<int>(it - state_.rates.begin());
  } else if (letter >= 'A' && letter <= 'G') {
    line.rate = letter - 'A';
    if (state_.rates[line.rate].kind == TTaxRate::Kind::Unused)
      return {err::kItemRate, {}};
  } else {
    return {err::kRateSymbol, {}};
  }
  auto price = f.Amount();
  if (!price || *price <= 0)
    return {err::kItemPrice, {}};
  auto value = f.Amount();
  if (!value || *value <= 0)
    return {err::kItemValue, {}};
  auto payment = f.Amount();
  if (!payment || *payment > *value)
    return {err::kPaymentValue, {}};
  if (extended) {
    if (auto text = f.Line())
      line.reimbursement = *text;
  }
  if (!f.Rest().empty())
    return {err::kInvalidData, {}};
  // The pharmacy software prices to four places and sends the price rounded to
  // two: the value may differ from quantity x price by half a grosz a unit.
  std::int64_t exact = MulDivRound(*price, *quantity, 1000);
  std::int64_t slack = MulDivRound(*quantity, 1, 2000) + 1;
  if (*value < exact - slack || *value > exact + slack)
    return {err::kItemValue, {}};
  line.price = *price;
  line.gross = *value;
  line.payment = *payment;
  // A void of an earlier line: same drug, rate, prescription, value and payment at least.
  return AddSaleLine(
      std::move(line), lineNumber == 0, [](const TSaleLine& l, const TSaleLine& undo) {
        return l.name == undo.name && l.rate == undo.rate && l.prescription == undo.prescription &&
               l.gross >= undo.gross && l.payment >= undo.payment;
      });
}

TModelCore::TResult TModelCore::SaleLine(const TCommand& c) {
  // "$l" and "@L1" (the same line for the ticket printer) carry one layout;
  // a pharmacy receipt takes only pharmacy lines.
  if (tx_.open && tx_.kind == TTransaction::Kind::Pharmacy)
    return {err::kNotAllowedInState, {}};
  // The Kosovo layout puts the article index before the name and two more
  // name lines after it: five CR-ended fields before the PTU instead of two.
  auto slash = c.rest.find('/');
  if (slash != std::string::npos &&
      std::count(c.rest.begin(), c.rest.begin() + static_cast<long>(slash), '\r') == 5) {
    TFields f(c.rest);
    f.Line();  // index
    auto name = f.Line();
    auto second = f.Line();
    auto third = f.Line();
    TCommand plain = c;
    plain.rest = *name;
    for (const auto* more : {&second, &third})
      if (!(*more)->empty())
        plain.rest += " " + **more;
    plain.rest += '\r' + f.Rest();
    // No deposit lines in this layout: a PTU "P6" is a rate symbol like any
    // other, and no rate has it.
    return ReceiptLine(plain, false);
  }
  return ReceiptLine(c);
}

TModelCore::TResult TModelCore::SaleLineCoded(const TCommand& c) {
  // "^l" / "@L2": <line>;<kind>;<description number> name CR code CR quantity
  // CR PTU/price/gross/value/ description CR; a deposit line is <kind>^l name
  // CR [code CR] quantity CR P/price/gross/.
  if (int e = OpenSaleError(false))
    return {e, {}};
  TFields f(c.rest);
  TCommand plain;
  plain.mnemonic = "$l";
  if (c.params.size() == 1) {
    auto slash = c.rest.find('/');
    if (slash == std::string::npos)
      return {err::kItemRate, {}};
    auto crs = std::count(c.rest.begin(), c.rest.begin() + static_cast<long>(slash), '\r');
    auto name = f.Line();
    if (crs == 3)
      f.Line();  // the article code
    else if (crs != 2)
      return {err::kInvalidData, {}};
    auto qty = f.Line();
    if (!name || !qty)
      return {err::kItemName, {}};
    plain.params = c.params;
    plain.rest = *name + '\r' + *qty + '\r' + f.Rest();
    if (plain.rest.find("\rP/") == std::string::npos)
      return {err::kItemRate, {}};
    return ReceiptLine(plain);
  }
  if (c.params.size() != 3)
    return {err::kParameterCount, {}};
  int kind = Param(c.params, 1);
  // The receipt lines page sends its "Nr opisu rab." cell as typed: an empty
  // one means no description.
  int descriptionNumber = c.params[2].empty() ? 0 : Param(c.params, 2);
  if (kind < 0 || kind > 4 || descriptionNumber < 0)
    return {err::kParameter, {}};
  auto name = f.Line();
  auto code = f.Line();
  auto qty = f.Line();
  if (!name || !code || !qty)
    return {err::kItemName, {}};
  auto ptu = f.Value();
  auto price = f.Value();
  auto gross = f.Value();
  auto value = f.Value();
  if (!ptu || !price || !gross || !value)
    return {err::kItemValue, {}};
  auto description = f.Line();
  if (!description)
    return {err::kReceiptText, {}};
  if (!f.Rest().empty())
    return {err::kInvalidData, {}};
  if (kind != 0 && value->empty())
    return {err::kDiscount, {}};
  plain.params = {c.params[0], c.params[1]};
  plain.rest = *name + '\r' + *qty + '\r' + *ptu + '/' + *price + '/' + *gross + '/';
  if (kind != 0)
    plain.rest += *value + '/';
  TResult r = ReceiptLine(plain);
  if (r.error == 0 && kind != 0 && !description->empty())
    tx_.lines.back().adjustmentText += " " + FromPrinter(*description);
  return r;
}

TModelCore::TResult TModelCore::BuyerIdentifier(const TCommand& c) {
  // "100;<type>$z" NIP / REGON / PESEL, or "101$z" the purchase identifier (IDZ).
  if (!tx_.open)
    return {err::kReceiptNotStarted, {}};
  int which = Param(c.params, 0, -1);
  int type = Param(c.params, 1, -1);
  std::string label;
  if (which == 100 && c.params.size() == 2 && type >= 1 && type <= 3)
    label = type == 1 ? "NIP nabywcy: " : type == 2 ? "REGON nabywcy: " : "PESEL nabywcy: ";
  else if (which == 101 && c.params.size() == 1)
    label = "IDZ: ";
  else if (c.params.empty() || c.params.size() > 2)
    return {err::kParameterCount, {}};
  else
    return {err::kParameter, {}};
  TFields f(c.rest);
  auto id = f.Line();
  if (!id || id->empty() || id->size() > 40 || !f.Rest().empty())
    return {err::kReceiptText, {}};
  tx_.extraLines.push_back(ToPrinter(label) + *id);
  return {};
}
}  // namespace kestra::emulator
