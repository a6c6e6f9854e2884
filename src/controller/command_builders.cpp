// Copyright (c) 2026 Kestra workbench developers.
// Bodies of the controller's ready-made commands.
#include "controller/command_builders.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "controller/decimal_separator.h"

namespace kestra::controller {

namespace {

// Text fields and the names trailer end with this byte; amount fields end with "/" instead.
constexpr char CR = '\r';
using protocol::kAddFrame;
using protocol::kSendNormal;

// Plain decimal text of the value, used for every numeric parameter.
std::string Num(long long value) {
  return std::to_string(value);
}
std::string Flag(bool value) {
  return value ? "1" : "0";
}
// Each typed amount goes through DecimalSeparator::Amount before it is sent.
std::string Amt(const std::string& typed) {
  return DecimalSeparator::Amount(typed);
}

// How many of `lines` are actually sent: with 12 lines and a limit of 10 this is 10. It must use
// the same limit as AddLines, so the count parameter matches the fields that follow it.
std::size_t Capped(const std::vector<std::string>& lines, std::size_t limit) {
  return std::min(lines.size(), limit);
}

// "0" and the quantity without its "-" when the line is a negative quantity.
std::pair<std::string, std::string> NumberAndQuantity(int lineNumber, const std::string& qty) {
  if (!qty.empty() && qty.front() == '-') {
    return {"0", qty.substr(1)};
  }
  return {Num(lineNumber), qty};
}

// Builds every body as the parameters joined by ";" with none after the last, then the mnemonic,
// then the fields in order. For example, {"1","5"}, "$h" and Text("A") give "1;5$hA\r". With no
// parameters the body starts with the mnemonic itself.
ByteString Body(const TDocumentOptions& o, const TParameters& p, std::string_view mnemonic,
                const TFields& f) {
  ByteString body;
  for (std::size_t i = 0; i < p.size(); ++i) {
    body += (i ? ";" : "") + p[i];
  }
  body += mnemonic;
  for (const TField& field : f) {
    switch (field.kind) {
      case TField::Kind::Text:
        // Only text fields use the options' character set. Callers that pass default options
        // therefore pass no text fields.
        body += o.Convert(field.value) + CR;
        break;
      case TField::Kind::Amount:
        body += Amt(field.value) + "/";
        break;
      // Raw bytes get no terminator, so the caller includes any "/" or CR the command needs.
      case TField::Kind::Raw:
        body += field.value;
        break;
    }
  }
  return body;
}

// The first `limit` lines as text fields.
void AddLines(TFields& f, const std::vector<std::string>& lines, std::size_t limit) {
  for (std::size_t i = 0; i < lines.size() && i < limit; ++i) {
    f.push_back(TField::Text(lines[i]));
  }
}

// Keeps the last two digits, zero-padded: 2031 gives "31" and 5 gives "05". The double modulo
// keeps the result non-negative, so -7 gives "93".
std::string Two(int v) {
  const int n = ((v % 100) + 100) % 100;
  return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

ByteString ReceiptOpenBody(const TDocumentOptions& o, const TParameters& p, const TFields& f) {
  return Body(o, p, "$h", f);
}

ByteString KenyanReceiptOpenBody(const TDocumentOptions& o, const TParameters& p,
                                 const TFields& f) {
  return Body(o, p, "$hk", f);
}

ByteString PharmacyOpenBody(const TDocumentOptions& o, const TParameters& p, const TFields& f) {
  return Body(o, p, "$s", f);
}

ByteString ReceiptLineBody(const TDocumentOptions& o, TLineMnemonic m, const TParameters& p,
                           const TFields& f) {
  // Plain, and any value outside the enum, fall through to "$l".
  switch (m) {
    case TLineMnemonic::Extended:
      return Body(o, p, "^l", f);
    case TLineMnemonic::Ticket:
      return Body(o, p, "@L1", f);
    case TLineMnemonic::ExtendedTicket:
      return Body(o, p, "@L2", f);
    case TLineMnemonic::Plain:
      break;
  }
  return Body(o, p, "$l", f);
}

ByteString CloseBody(const TDocumentOptions& o, const TParameters& p, const TFields& f) {
  return Body(o, p, "$e", f);
}

ByteString ClosePaymentFormsBody(const TDocumentOptions& o, const TParameters& p,
                                 const TFields& f) {
  return Body(o, p, "$x", f);
}

ByteString ClosePaymentRowsBody(const TDocumentOptions& o, const TParameters& p, const TFields& f) {
  return Body(o, p, "$y", f);
}

ByteString PaymentFormBody(const TDocumentOptions& o, const TParameters& p, const TFields& f) {
  return Body(o, p, "$b", f);
}

ByteString TunnelBody(const TDocumentOptions& o, const TParameters& p, const TFields& f) {
  return Body(o, p, "^x", f);
}

// Each of the six clock values is cut to two digits by Two. No fields follow the mnemonic, and the
// names trailer is appended after the whole body.
TCommand SetClock(const TDocumentOptions& o, const TClockTime& t) {
  return {Body(o,
               {Two(t.year), Two(t.month), Two(t.day), Two(t.hour), Two(t.minute), Two(t.second)},
               "$c", {}) +
          o.NamesTrailer()};
}

// Default options are enough because there are no text fields: mode 2 gives "2#e" with the default
// send flags.
TCommand PrinterErrorMode(int printerMode) {
  return {Body({}, {Num(printerMode)}, "#e", {})};
}

ByteString TDocumentOptions::Convert(const std::string& text) const {
  return protocol::ConvertText(text, characterSet);
}

// Empty only when both names are empty. Otherwise both are sent, so a register name "K1" with no
// cashier gives "K1\r\r".
ByteString TDocumentOptions::NamesTrailer() const {
  if (cashRegisterName.empty() && cashierName.empty()) {
    return {};
  }
  return Convert(cashRegisterName) + CR + Convert(cashierName) + CR;
}

TCommand BeginTransaction(const TDocumentOptions& o, int lines,
                          const std::optional<std::vector<std::string>>& extraLines,
                          const std::string& additionalText, int additionalFields, bool isReturn) {
  // With 12 extra lines, lines = 3 and additionalFields = 2, the parameters are "3;10;0;2". The
  // fields are ten lines followed by the additional text. When additionalFields is 0 or less,
  // neither the "0;f" pair nor the additional text is sent.
  if (extraLines) {
    TParameters p = {Num(lines), Num(static_cast<long long>(Capped(*extraLines, 10)))};
    TFields f;
    AddLines(f, *extraLines, 10);
    if (additionalFields > 0) {
      p.insert(p.end(), {"0", Num(additionalFields)});
      f.push_back(TField::Text(additionalText));
    }
    return {ReceiptOpenBody(o, p, f)};
  }
  // isReturn only reaches the printer here, in the Macedonian form without extra lines.
  if (o.macedonian) {
    return {ReceiptOpenBody(o, {Num(lines), "0", Flag(isReturn)}, {})};
  }
  return {ReceiptOpenBody(o, {Num(lines)}, {})};
}

TCommand SendReceiptLine(const TDocumentOptions& o, const TReceiptLine& line) {
  // A deposit line takes its kind from the digits after "P": "P7" gives 7. A bare "P", or anything
  // that is not wholly digits such as "P7x", keeps kind 6. The line number, negative quantity and
  // discount play no part in this form.
  if (!line.ptu.empty() && line.ptu.front() == 'P') {
    int kind = 6;
    const std::string digits = line.ptu.substr(1);
    int parsed = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (!digits.empty() && ec == std::errc() && ptr == digits.data() + digits.size()) {
      kind = parsed;
    }
    return {ReceiptLineBody(
        o, TLineMnemonic::Plain, {Num(kind)},
        {TField::Text(line.name), TField::Text(Amt(line.quantity)), TField::Raw("P/"),
         TField::Amount(line.price), TField::Amount(line.gross)})};
  }
  // A negative quantity replaces the line number with "0", and the quantity is then sent without
  // its sign.
  const auto [number, quantity] = NumberAndQuantity(line.lineNumber, line.quantity);
  TParameters p = {number};
  TFields f = {TField::Text(line.name), TField::Text(Amt(quantity)), TField::Raw(line.ptu + "/"),
               TField::Amount(line.price), TField::Amount(line.gross)};
  // The discount kind starts at 1, a leading "-" (markup) adds 2 and a trailing "%" adds 1. So
  // "10" gives 1, "3%" gives 2, "-2" gives 3 and "-5%" gives 4 with value "5".
  if (!line.discount.empty()) {
    std::string discountValue = line.discount;
    int kind = 1;
    if (discountValue.front() == '-') {
      kind += 2;
      discountValue.erase(0, 1);
    }
    // Erasing the "-" may leave the string empty, so it is checked again before back() is read.
    if (!discountValue.empty() && discountValue.back() == '%') {
      kind += 1;
      discountValue.pop_back();
    }
    p.push_back(Num(kind));
    f.push_back(TField::Amount(discountValue));
  }
  return {ReceiptLineBody(o, TLineMnemonic::Plain, p, f)};
}

TCommand SendDeposit(const TDocumentOptions& o, DepositKind kind, const std::string& value,
                     const std::string& number, const std::string& quantity) {
  // Written directly rather than through Body: Taken becomes "6$d" followed by the amount and "/".
  ByteString body = Num(static_cast<int>(kind)) + "$d" + Amt(value) + "/";
  // The fields are positional, so a number field (empty, just CR) is still sent whenever a
  // quantity follows.
  if (!number.empty() || !quantity.empty()) {
    body += o.Convert(number) + CR;
  }
  if (!quantity.empty()) {
    body += o.Convert(quantity) + CR;
  }
  return {body};
}

TCommand CancelTransaction(const TDocumentOptions& o, const std::string& number,
                           const std::string& text) {
  // The parameters are "0", then the number when there is a number or a text, with an empty number
  // sent as "0", then "1" when there is a text. Text "X" alone gives "0;0;1$e", the trailer, then
  // "X\r".
  TParameters p = {"0"};
  if (!number.empty() || !text.empty()) {
    p.push_back(number.empty() ? std::string("0") : number);
  }
  // The names trailer always comes first among the fields, as raw bytes that are already converted
  // and CR-ended.
  TFields f = {TField::Raw(o.NamesTrailer())};
  if (!text.empty()) {
    p.push_back("1");
    f.push_back(TField::Text(text));
  }
  return {CloseBody(o, p, f)};
}

TCommand CloseTransaction(const TDocumentOptions& o, const TCloseTransaction& c) {
  // The footer count is capped at 10, matching the AddLines calls below.
  const std::string k = Num(static_cast<long long>(Capped(c.footerLines, 10)));
  TFields f = {TField::Text(c.cashierCode)};
  // The full form is chosen by a non-zero discount sign together with the short-summary flag
  // (Polish) or a second cash amount (Macedonian). In the Macedonian case its last parameter is
  // empty, so the body reads like "1;0;2;0;1;$e".
  const bool fullForm = o.macedonian ? (c.discountSign != 0 || c.secondCash.has_value())
                                     : (c.discountSign != 0 || c.shortSummary);
  if (fullForm) {
    // The Macedonian form leaves the short summary's place empty.
    const TParameters p = {"1",
                           "0",
                           k,
                           Num(c.endingPosition),
                           Num(c.discountSign),
                           o.macedonian ? std::string() : Flag(c.shortSummary)};
    AddLines(f, c.footerLines, 10);
    f.insert(f.end(),
             {TField::Amount(c.cash), TField::Amount(c.total), TField::Amount(c.discount)});
    if (o.macedonian && c.secondCash) {
      f.push_back(TField::Amount(*c.secondCash));
    }
    return {CloseBody(o, p, f)};
  }
  // In the short form the discount travels as a parameter, not as a field.
  TParameters p = {"1", Amt(c.discount)};
  // The footer count and ending position are added only when either is non-zero, as a compared
  // string here. The footer lines are sent only then.
  if (k != "0" || c.endingPosition != 0) {
    p.insert(p.end(), {k, Num(c.endingPosition)});
    AddLines(f, c.footerLines, 10);
  }
  f.insert(f.end(), {TField::Amount(c.cash), TField::Amount(c.total)});
  return {CloseBody(o, p, f)};
}

TCommand ClosePayments1(const TDocumentOptions& o, const TClosePayments1& c) {
  std::vector<std::string> footer = c.footerLines;
  if (!o.macedonian) {
    // Polish printers always get exactly five footer lines. Fewer are padded with empty lines and
    // more are cut to the first five. Macedonian printers get every line, with no cap.
    footer.resize(5);
  }
  TParameters p = {Num(static_cast<long long>(footer.size())), Num(c.endingPosition),
                   Flag(c.shortSummary), Num(c.discountSign)};
  for (bool used :
       {c.cash, c.card, c.cheque, c.voucher, c.depositsTaken, c.depositsReturned, c.changeUsed}) {
    p.push_back(Flag(used));
  }
  TFields f = {TField::Text(c.cashier)};
  // Uses the full size, so every line in `footer` is sent.
  AddLines(f, footer, footer.size());
  for (const std::string* name : {&c.cardName, &c.chequeName, &c.voucherName}) {
    f.push_back(TField::Text(*name));
  }
  for (const std::string* a :
       {&c.total, &c.discount, &c.cashAmount, &c.cardAmount, &c.chequeAmount, &c.voucherAmount,
        &c.depositsTakenAmount, &c.depositsReturnedAmount, &c.change}) {
    f.push_back(TField::Amount(*a));
  }
  // The Macedonian extras build up cumulatively. With only a cheque, the printer gets the second
  // cash (defaulting to "0"), then the card currency, then the cheque currency.
  if (o.macedonian) {
    const bool other = c.card || c.cheque || c.voucher;
    if (other || c.secondCash) {
      f.push_back(TField::Amount(c.secondCash.value_or("0")));
    }
    if (other) {
      f.push_back(TField::Text(c.cardCurrency));
    }
    if (c.cheque || c.voucher) {
      f.push_back(TField::Text(c.chequeCurrency));
    }
    if (c.voucher) {
      f.push_back(TField::Text(c.voucherCurrency));
    }
  }
  return {ClosePaymentFormsBody(o, p, f)};
}

TCommand ClosePayments2(const TDocumentOptions& o, const TClosePayments2& c) {
  // Deposits are capped at 30 per group and payments at 32. The same counts drive both the
  // parameters and every field loop below.
  const std::size_t dt = std::min<std::size_t>(c.depositsTaken.size(), 30);
  const std::size_t dr = std::min<std::size_t>(c.depositsReturned.size(), 30);
  const std::size_t n = std::min<std::size_t>(c.payments.size(), 32);
  // The negative flag comes from the displayed amount's leading "-". The displayed amount is still
  // sent as typed.
  const bool negative = !c.displayed.empty() && c.displayed.front() == '-';
  TParameters p = {Num(static_cast<long long>(Capped(c.footerLines, 10))),
                   Num(c.endingPosition),
                   Flag(c.shortSummary),
                   Flag(negative),
                   Num(c.discountSign),
                   Num(static_cast<long long>(dt)),
                   Num(static_cast<long long>(dr)),
                   Flag(!c.systemNumber.empty()),
                   Num(static_cast<long long>(n)),
                   Flag(c.changeFlag),
                   Flag(c.cashFlag)};
  for (std::size_t i = 0; i < n; ++i) {
    p.push_back(Num(c.payments[i].form));
  }
  p.push_back(Flag(c.discountDescription.has_value()));
  // The system number field is always sent, even when empty. Its presence flag is the eighth
  // parameter.
  TFields f = {TField::Text(c.cashDesk), TField::Text(c.cashier), TField::Text(c.systemNumber)};
  AddLines(f, c.footerLines, 10);
  for (std::size_t i = 0; i < n; ++i) {
    f.push_back(TField::Text(c.payments[i].name));
  }
  // Writes all numbers of a group before all its quantities: two rows give n1, n2, q1, q2.
  auto depositTexts = [&f](const std::vector<TDepositRow>& rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      f.push_back(TField::Text(rows[i].number));
    }
    for (std::size_t i = 0; i < count; ++i) {
      f.push_back(TField::Text(rows[i].quantity));
    }
  };
  depositTexts(c.depositsTaken, dt);
  depositTexts(c.depositsReturned, dr);
  if (c.discountDescription) {
    f.push_back(TField::Text(*c.discountDescription));
  }
  for (const std::string* a : {&c.total, &c.displayed, &c.discountValue, &c.cash}) {
    f.push_back(TField::Amount(*a));
  }
  for (std::size_t i = 0; i < n; ++i) {
    f.push_back(TField::Amount(c.payments[i].amount));
  }
  f.push_back(TField::Amount(c.change));
  for (std::size_t i = 0; i < dt; ++i) {
    f.push_back(TField::Amount(c.depositsTaken[i].amount));
  }
  for (std::size_t i = 0; i < dr; ++i) {
    f.push_back(TField::Amount(c.depositsReturned[i].amount));
  }
  return {ClosePaymentRowsBody(o, p, f)};
}

TCommand PharmacyBegin(const TDocumentOptions& o, int lines,
                       const std::optional<std::vector<std::string>>& extraLines) {
  const std::vector<std::string> none;
  // Missing extra lines count as an empty list, so the body starts "n;0$s".
  const auto& list = extraLines ? *extraLines : none;
  TFields f;
  AddLines(f, list, 3);
  return {PharmacyOpenBody(o, {Num(lines), Num(static_cast<long long>(Capped(list, 3)))}, f)};
}

TCommand PharmacyLine(const TDocumentOptions& o, const TPharmacyLine& line) {
  const auto [number, quantity] = NumberAndQuantity(line.lineNumber, line.quantity);
  const bool extended = line.secondName || line.reimbursement;
  // Written directly: the line number, or "0" for a negative quantity, is placed straight before
  // "$a". The mnemonic becomes "^a" when a second name or a reimbursement is present.
  ByteString body = number + (extended ? "^a" : "$a") + o.Convert(line.name) + CR;
  if (line.secondName) {
    body += o.Convert(*line.secondName) + CR;
  } else if (line.reimbursement) {
    // With a reimbursement but no second name, an empty CR keeps the second name's place.
    body += CR;
  }
  // The quantity goes through Amt and is then converted. The PTU, price, value and payment are raw
  // and "/"-ended.
  body += o.Convert(Amt(quantity)) + CR + o.Convert(line.prescription) + CR + line.ptu + "/" +
          Amt(line.price) + "/" + Amt(line.value) + "/" + Amt(line.payment) + "/";
  if (line.reimbursement) {
    body += o.Convert(*line.reimbursement) + CR;
  }
  return {body};
}

TCommand PharmacyClose(const TDocumentOptions& o, const std::string& cashier,
                       const std::optional<std::vector<std::string>>& footerLines,
                       const std::string& cash, const std::string& total,
                       const std::optional<std::string>& third) {
  TParameters p = {"1"};
  TFields f = {TField::Text(cashier)};
  // Only with footer lines do "0" and their count (at most 3) follow the leading "1".
  if (footerLines) {
    p.insert(p.end(), {"0", Num(static_cast<long long>(Capped(*footerLines, 3)))});
    AddLines(f, *footerLines, 3);
  }
  f.insert(f.end(), {TField::Amount(cash), TField::Amount(total)});
  if (third) {
    f.push_back(TField::Amount(*third));
  }
  return {CloseBody(o, p, f)};
}

TCommand OpenDrawer() {
  // A fixed body, sent with kAddFrame rather than the default flags.
  return {"1$d ", kAddFrame};
}

TCommand Beep() {
  // A single BEL byte, with flags 0 instead of the default.
  return {ByteString(1, protocol::ctl::BEL), 0};
}

TCommand CashWithdrawal(const TDocumentOptions& o, const std::string& amount,
                        const std::optional<std::string>& text) {
  // The ignored parameter sits directly before "#d", with no ";". When a text is given, the amount
  // is repeated before it.
  ByteString body = o.ignoredParameter + "#d" + Amt(amount) + "/" + o.NamesTrailer();
  if (text) {
    body += Amt(amount) + "/" + o.Convert(*text) + CR;
  }
  return {body};
}

TCommand DailyReport(const TDocumentOptions& o, const std::optional<TReportDate>& date) {
  ByteString body;
  if (date) {
    // A given date gives "1;YY;MM;DD#r". Without one, the ignored parameter is used. The names
    // trailer follows in both cases.
    body = "1;" + Two(date->year) + ";" + Two(date->month) + ";" + Two(date->day) + "#r";
  } else {
    body = o.ignoredParameter + "#r";
  }
  return {body + o.NamesTrailer()};
}

TCommand SetErrorHandlingMode(int mode) {
  // The settings' six modes and the printer's mode each stands for.
  static constexpr int kPrinterMode[6] = {0, 1, 1, 2, 3, 1};
  // Out-of-range modes are clamped first: -1 sends the entry for 0 and 9 sends the entry for 5.
  // Mode 3 sends "2#e".
  return PrinterErrorMode(kPrinterMode[std::clamp(mode, 0, 5)]);
}

TCommand DatabaseCheckStart() {
  return {"0#b"};
}

TCommand DatabaseCheckItem(const TDocumentOptions& o, const std::string& name,
                           const std::string& rate) {
  // The name is converted and CR-ended. The rate is passed as given and ended with "/".
  return {"1#b" + o.Convert(name) + CR + rate + "/"};
}

TCommand DatabaseCheckEnd(const TDocumentOptions& o) {
  return {"2#b" + o.NamesTrailer()};
}

TCommand DatabaseCheckReport() {
  return {"4#b"};
}

TCommand TunnelOpen(int port, int length) {
  // Tunnel bodies carry only raw fields, so default options are enough. Port 2 and length 8 give
  // "1;2;8^x0/\r".
  return {TunnelBody({}, {"1", Num(port), Num(length)}, {TField::Raw("0/"), TField::Raw("\r")})};
}

TCommand TunnelRead(int port, int length) {
  return {
      TunnelBody({}, {"2", Num(port), "1"}, {TField::Raw(Num(length) + "/"), TField::Raw("\r")})};
}

TCommand TunnelWrite(int port, int length, const std::string& hexData) {
  // The hex data is placed as given, with no conversion, between the "/" and the CR.
  return {TunnelBody({}, {"3", Num(port), "2"}, {TField::Raw(Num(length) + "/" + hexData + CR)})};
}

TCommand TunnelClose(int port, int count) {
  return {TunnelBody({}, {"0", Num(port), Num(count)}, {TField::Raw("0//"), TField::Raw("\r")})};
}

TCommand NonFiscalBegin(int printout) {
  return {Body({}, {"0", Num(printout), "0"}, "$w", {})};
}

TCommand NonFiscalLine(int printout, const std::vector<ByteString>& texts) {
  TFields f;
  for (const ByteString& text : texts) {
    // The texts are appended raw, so text the caller has already converted is not converted twice.
    f.push_back(TField::Raw(text + CR));
  }
  return {Body({}, {Num(printout), "0", "0", "0", "0", "0", "0"}, "$w", f)};
}

TCommand NonFiscalEnd(int printout) {
  return {Body({}, {"1", Num(printout), "0", "0"}, "$w", {})};
}

TCommand BuyerIdentifier(const TDocumentOptions& o, int type, const std::string& identifier) {
  // Type 3 sends only "101". Any other type sends "100" and type + 1, so type 0 gives "100;1".
  const TParameters p = type == 3 ? TParameters{"101"} : TParameters{"100", Num(type + 1)};
  return {Body(o, p, "$z", {TField::Text(identifier)})};
}

TCommand TransactionIdentifier(const std::string& identifier) {
  // With no parameters, the body starts with "@e".
  return {Body({}, {}, "@e", {TField::Raw(identifier + CR)})};
}

TCommand NotificationsEnable(long long mask) {
  // Mask 5 gives "1^e5/0/\r". The second value is always 0 here.
  return {Body({}, {"1"}, "^e", {TField::Raw(Num(mask) + "/0/"), TField::Raw("\r")})};
}

TCommand NotificationsPoll() {
  return {Body({}, {"9"}, "^e", {TField::Raw("//")})};
}

// Every status query goes out with kAddFrame. Standard, and any value outside the enum, send the
// ignored parameter with "#s".
TCommand StatusQueryCommand(const TDocumentOptions& o, StatusQuery kind) {
  switch (kind) {
    case StatusQuery::Variant22:
      return {"22#s", kAddFrame};
    case StatusQuery::Variant23:
      return {"23#s", kAddFrame};
    case StatusQuery::Extended:
      return {o.ignoredParameter + "#u", kAddFrame};
    case StatusQuery::Standard:
      break;
  }
  return {o.ignoredParameter + "#s", kAddFrame};
}

TCommand ClockQuery(const TDocumentOptions& o) {
  return {o.ignoredParameter + "#c", kAddFrame};
}

TCommand VersionQuery(bool extended) {
  // The two versions differ in both body and flags.
  return extended ? TCommand{"1$v", kSendNormal} : TCommand{"#v", kAddFrame};
}

TCommand InfoQuery(int number) {
  return {Num(number) + "$i", kSendNormal};
}

// Uses the default send flags, unlike the other queries in this group.
TCommand LastErrorQuery(const std::string& ignoredParameter) {
  return {ignoredParameter + "#n"};
}

}  // namespace kestra::controller
