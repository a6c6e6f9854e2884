// Copyright (c) 2026 Kestra workbench developers.
// Bodies of the controller's ready-made commands.
#include "controller/command_builders.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "controller/decimal_separator.h"

namespace kestra::controller {

namespace {

constexpr char CR = '\r';
using protocol::kAddFrame;
using protocol::kSendNormal;

std::string Num(long long value) {
  return std::to_string(value);
}
std::string Flag(bool value) {
  return value ? "1" : "0";
}
std::string Amt(const std::string& typed) {
  return DecimalSeparator::Amount(typed);
}

// The first `limit` lines, each converted and CR-ended.
ByteString Lines(const TDocumentOptions& o, const std::vector<std::string>& lines,
                 std::size_t limit) {
  ByteString out;
  for (std::size_t i = 0; i < lines.size() && i < limit; ++i) {
    out += o.Convert(lines[i]) + CR;
  }
  return out;
}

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

}  // namespace

ByteString TDocumentOptions::Convert(const std::string& text) const {
  return protocol::ConvertText(text, characterSet);
}

ByteString TDocumentOptions::NamesTrailer() const {
  if (cashRegisterName.empty() && cashierName.empty()) {
    return {};
  }
  return Convert(cashRegisterName) + CR + Convert(cashierName) + CR;
}

TCommand BeginTransaction(const TDocumentOptions& o, int lines,
                          const std::optional<std::vector<std::string>>& extraLines,
                          const std::string& additionalText, int additionalFields, bool isReturn) {
  if (extraLines) {
    const std::size_t k = Capped(*extraLines, 10);
    ByteString body = Num(lines) + ";" + Num(static_cast<long long>(k));
    if (additionalFields > 0) {
      body += ";0;" + Num(additionalFields);
    }
    body += "$h" + Lines(o, *extraLines, 10);
    if (additionalFields > 0) {
      body += o.Convert(additionalText) + CR;
    }
    return {body};
  }
  if (o.macedonian) {
    return {Num(lines) + ";0;" + Flag(isReturn) + "$h"};
  }
  return {Num(lines) + "$h"};
}

TCommand SendReceiptLine(const TDocumentOptions& o, const TReceiptLine& line) {
  if (!line.ptu.empty() && line.ptu.front() == 'P') {
    int kind = 6;
    const std::string digits = line.ptu.substr(1);
    int parsed = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (!digits.empty() && ec == std::errc() && ptr == digits.data() + digits.size()) {
      kind = parsed;
    }
    return {Num(kind) + "$l" + o.Convert(line.name) + CR + o.Convert(Amt(line.quantity)) + CR +
            "P/" + Amt(line.price) + "/" + Amt(line.gross) + "/"};
  }
  const auto [number, quantity] = NumberAndQuantity(line.lineNumber, line.quantity);
  ByteString body = number;
  std::string discountValue;
  if (!line.discount.empty()) {
    discountValue = line.discount;
    int kind = 1;
    if (discountValue.front() == '-') {
      kind += 2;
      discountValue.erase(0, 1);
    }
    if (!discountValue.empty() && discountValue.back() == '%') {
      kind += 1;
      discountValue.pop_back();
    }
    body += ";" + Num(kind);
  }
  body += "$l" + o.Convert(line.name) + CR + o.Convert(Amt(quantity)) + CR + line.ptu + "/" +
          Amt(line.price) + "/" + Amt(line.gross) + "/";
  if (!line.discount.empty()) {
    body += Amt(discountValue) + "/";
  }
  return {body};
}

TCommand SendDeposit(const TDocumentOptions& o, DepositKind kind, const std::string& value,
                     const std::string& number, const std::string& quantity) {
  ByteString body = Num(static_cast<int>(kind)) + "$d" + Amt(value) + "/";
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
  ByteString body = "0";
  if (!number.empty() || !text.empty()) {
    body += ";" + (number.empty() ? std::string("0") : number);
  }
  body += text.empty() ? "$e" : ";1$e";
  body += o.NamesTrailer();
  if (!text.empty()) {
    body += o.Convert(text) + CR;
  }
  return {body};
}

TCommand CloseTransaction(const TDocumentOptions& o, const TCloseTransaction& c) {
  const std::size_t k = Capped(c.footerLines, 10);
  const ByteString cashier = o.Convert(c.cashierCode) + CR;
  const ByteString lines = Lines(o, c.footerLines, 10);
  const ByteString cashTotal = Amt(c.cash) + "/" + Amt(c.total) + "/";
  const bool fullForm = o.macedonian ? (c.discountSign != 0 || c.secondCash.has_value())
                                     : (c.discountSign != 0 || c.shortSummary);
  if (fullForm) {
    ByteString body = "1;0;" + Num(static_cast<long long>(k)) + ";" + Num(c.endingPosition) + ";" +
                      Num(c.discountSign) + ";";
    if (!o.macedonian) {
      body += Flag(c.shortSummary);
    }
    body += "$e" + cashier + lines + cashTotal + Amt(c.discount) + "/";
    if (o.macedonian && c.secondCash) {
      body += Amt(*c.secondCash) + "/";
    }
    return {body};
  }
  if (k > 0 || c.endingPosition != 0) {
    return {"1;" + Amt(c.discount) + ";" + Num(static_cast<long long>(k)) + ";" +
            Num(c.endingPosition) + "$e" + cashier + lines + cashTotal};
  }
  return {"1;" + Amt(c.discount) + "$e" + cashier + cashTotal};
}

TCommand ClosePayments1(const TDocumentOptions& o, const TClosePayments1& c) {
  std::vector<std::string> footer = c.footerLines;
  if (!o.macedonian) {
    footer.resize(5);
  }
  const std::size_t k = footer.size();
  ByteString body = Num(static_cast<long long>(k)) + ";" + Num(c.endingPosition) + ";" +
                    Flag(c.shortSummary) + ";" + Num(c.discountSign);
  for (bool f :
       {c.cash, c.card, c.cheque, c.voucher, c.depositsTaken, c.depositsReturned, c.changeUsed}) {
    body += ";" + Flag(f);
  }
  body += "$x" + o.Convert(c.cashier) + CR + Lines(o, footer, footer.size());
  body += o.Convert(c.cardName) + CR + o.Convert(c.chequeName) + CR + o.Convert(c.voucherName) + CR;
  for (const std::string* a :
       {&c.total, &c.discount, &c.cashAmount, &c.cardAmount, &c.chequeAmount, &c.voucherAmount,
        &c.depositsTakenAmount, &c.depositsReturnedAmount, &c.change}) {
    body += Amt(*a) + "/";
  }
  if (o.macedonian) {
    const bool other = c.card || c.cheque || c.voucher;
    if (other || c.secondCash) {
      body += Amt(c.secondCash.value_or("0")) + "/";
    }
    if (other) {
      body += o.Convert(c.cardCurrency) + CR;
    }
    if (c.cheque || c.voucher) {
      body += o.Convert(c.chequeCurrency) + CR;
    }
    if (c.voucher) {
      body += o.Convert(c.voucherCurrency) + CR;
    }
  }
  return {body};
}

TCommand ClosePayments2(const TDocumentOptions& o, const TClosePayments2& c) {
  const std::size_t k = Capped(c.footerLines, 10);
  const std::size_t dt = std::min<std::size_t>(c.depositsTaken.size(), 30);
  const std::size_t dr = std::min<std::size_t>(c.depositsReturned.size(), 30);
  const std::size_t p = std::min<std::size_t>(c.payments.size(), 32);
  const bool negative = !c.displayed.empty() && c.displayed.front() == '-';
  ByteString body = Num(static_cast<long long>(k)) + ";" + Num(c.endingPosition) + ";" +
                    Flag(c.shortSummary) + ";" + Flag(negative) + ";" + Num(c.discountSign) + ";" +
                    Num(static_cast<long long>(dt)) + ";" + Num(static_cast<long long>(dr)) + ";" +
                    Flag(!c.systemNumber.empty()) + ";" + Num(static_cast<long long>(p)) + ";" +
                    Flag(c.changeFlag) + ";" + Flag(c.cashFlag);
  for (std::size_t i = 0; i < p; ++i) {
    body += ";" + Num(c.payments[i].form);
  }
  body += ";" + Flag(c.discountDescription.has_value()) + "$y";
  body += o.Convert(c.cashDesk) + CR + o.Convert(c.cashier) + CR + o.Convert(c.systemNumber) + CR;
  body += Lines(o, c.footerLines, 10);
  for (std::size_t i = 0; i < p; ++i) {
    body += o.Convert(c.payments[i].name) + CR;
  }
  auto depositTexts = [&](const std::vector<TDepositRow>& rows, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      body += o.Convert(rows[i].number) + CR;
    for (std::size_t i = 0; i < n; ++i)
      body += o.Convert(rows[i].quantity) + CR;
  };
  depositTexts(c.depositsTaken, dt);
  depositTexts(c.depositsReturned, dr);
  if (c.discountDescription) {
    body += o.Convert(*c.discountDescription) + CR;
  }
  for (const std::string* a : {&c.total, &c.displayed, &c.discountValue, &c.cash}) {
    body += Amt(*a) + "/";
  }
  for (std::size_t i = 0; i < p; ++i)
    body += Amt(c.payments[i].amount) + "/";
  body += Amt(c.change) + "/";
  for (std::size_t i = 0; i < dt; ++i)
    body += Amt(c.depositsTaken[i].amount) + "/";
  for (std::size_t i = 0; i < dr; ++i)
    body += Amt(c.depositsReturned[i].amount) + "/";
  return {body};
}

TCommand PharmacyBegin(const TDocumentOptions& o, int lines,
                       const std::optional<std::vector<std::string>>& extraLines) {
  const std::vector<std::string> none;
  const auto& list = extraLines ? *extraLines : none;
  return {Num(lines) + ";" + Num(static_cast<long long>(Capped(list, 3))) + "$s" +
          Lines(o, list, 3)};
}

TCommand PharmacyLine(const TDocumentOptions& o, const TPharmacyLine& line) {
  const auto [number, quantity] = NumberAndQuantity(line.lineNumber, line.quantity);
  const bool extended = line.secondName || line.reimbursement;
  ByteString body = number + (extended ? "^a" : "$a") + o.Convert(line.name) + CR;
  if (line.secondName) {
    body += o.Convert(*line.secondName) + CR;
  } else if (line.reimbursement) {
    body += CR;
  }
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
  ByteString body;
  if (footerLines) {
    body = "1;0;" + Num(static_cast<long long>(Capped(*footerLines, 3))) + "$e" +
           o.Convert(cashier) + CR + Lines(o, *footerLines, 3);
  } else {
    body = "1$e" + o.Convert(cashier) + CR;
  }
  body += Amt(cash) + "/" + Amt(total) + "/";
  if (third) {
    body += Amt(*third) + "/";
  }
  return {body};
}

TCommand OpenDrawer() {
  return {"1$d ", kAddFrame};
}

TCommand Beep() {
  return {ByteString(1, protocol::ctl::BEL), 0};
}

TCommand CashWithdrawal(const TDocumentOptions& o, const std::string& amount,
                        const std::optional<std::string>& text) {
  ByteString body = o.ignoredParameter + "#d" + Amt(amount) + "/" + o.NamesTrailer();
  if (text) {
    body += Amt(amount) + "/" + o.Convert(*text) + CR;
  }
  return {body};
}

TCommand DailyReport(const TDocumentOptions& o, const std::optional<TReportDate>& date) {
  ByteString body;
  if (date) {
    char fields[16];
    std::snprintf(fields, sizeof fields, "%02d;%02d;%02d", ((date->year % 100) + 100) % 100,
                  date->month, date->day);
    body = "1;" + std::string(fields) + "#r";
  } else {
    body = o.ignoredParameter + "#r";
  }
  return {body + o.NamesTrailer()};
}

TCommand SetErrorHandlingMode(int mode) {
  static constexpr char kDigit[6] = {'0', '1', '1', '2', '3', '1'};
  const int index = std::clamp(mode, 0, 5);
  return {std::string(1, kDigit[index]) + "#e"};
}

TCommand DatabaseCheckStart() {
  return {"0#b"};
}

TCommand DatabaseCheckItem(const TDocumentOptions& o, const std::string& name,
                           const std::string& rate) {
  return {"1#b" + o.Convert(name) + CR + rate + "/"};
}

TCommand DatabaseCheckEnd(const TDocumentOptions& o) {
  return {"2#b" + o.NamesTrailer()};
}

TCommand DatabaseCheckReport() {
  return {"4#b"};
}

TCommand TunnelOpen(int port, int length) {
  return {"1;" + Num(port) + ";" + Num(length) + "^x0/" + CR};
}

TCommand TunnelRead(int port, int length) {
  return {"2;" + Num(port) + ";1^x" + Num(length) + "/" + CR};
}

TCommand TunnelWrite(int port, int length, const std::string& hexData) {
  return {"3;" + Num(port) + ";2^x" + Num(length) + "/" + hexData + CR};
}

TCommand TunnelClose(int port, int count) {
  return {"0;" + Num(port) + ";" + Num(count) + "^x0//" + CR};
}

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
  return extended ? TCommand{"1$v", kSendNormal} : TCommand{"#v", kAddFrame};
}

TCommand InfoQuery(int number) {
  return {Num(number) + "$i", kSendNormal};
}

TCommand LastErrorQuery(const TDocumentOptions& o) {
  return {o.ignoredParameter + "#n"};
}

}  // namespace kestra::controller
