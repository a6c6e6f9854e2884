// Copyright (c) 2026 Kestra workbench developers.
// Bodies of the report, cash, cashier and article database commands.
#include "controller/command_builders_reports.h"

#include <fmt/format.h>

#include <algorithm>

#include "controller/decimal_separator.h"

namespace kestra::controller {

namespace {

constexpr char CR = '\r';

// An empty typed amount goes out as "0", so a blank field never leaves nothing before its "/"; any
// other text passes the decimal separator override as typed.
std::string Amt(const std::string& typed) {
  return DecimalSeparator::Amount(typed.empty() ? "0" : typed);
}

// The year keeps only its last two digits, and adding 100 before the second modulo keeps it in
// 0..99 for a negative year too. For example, 2026-03-07 gives "26;03;07", and year -1 gives -1 +
// 100 = 99, so "99".
std::string Short(const TShortDate& d) {
  return fmt::format("{:02};{:02};{:02}", ((d.year % 100) + 100) % 100, d.month, d.day);
}

std::string Long(const TShortDate& d) {
  return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
}

std::string Long(const TLongDateTime& t) {
  return fmt::format("{:04}-{:02}-{:02}", t.year, t.month, t.day);
}

// The long date and then " hh:mm:ss", for example "2026-03-07 09:05:00".
std::string LongTime(const TLongDateTime& t) {
  return Long(t) + fmt::format(" {:02}:{:02}:{:02}", t.hour, t.minute, t.second);
}

}  // namespace

TCommand CashMovement(const TDocumentOptions& o, const TCashMovement& m) {
  const char* mnemonic = m.in ? "#i" : "#d";
  // The Macedonian form always sends the register name, cashier, second amount and second
  // currency, even when they are empty. The form number, signature space, receipt number and
  // person name are not used here.
  if (m.macedonian) {
    return {o.ignoredParameter + mnemonic + Amt(m.amount1) + "/" + o.Convert(o.cashRegisterName) +
            CR + o.Convert(o.cashierName) + CR + Amt(m.amount2) + "/" + o.Convert(m.currency2) +
            CR};
  }
  // An out-of-range form is clamped into 0..11, and the last form is sent as "99" instead of its
  // index. For example, form 15 becomes 11 and is sent as "99", while form 3 is sent as "3".
  const int form = std::clamp(m.form, 0, kCashFormCount - 1);
  std::string body = form == kCashFormCount - 1 ? "99" : std::to_string(form);
  if (m.signatureSpace) {
    body += ";1";
  }
  body += mnemonic + Amt(m.amount1) + "/";
  // The tail's fields stand in a fixed order: one left out before a given one
  // goes out as an empty line, the missing ones at the end are not sent.
  std::vector<std::optional<ByteString>> tail = {
      o.cashRegisterName.empty() ? std::nullopt : std::optional(o.Convert(o.cashRegisterName)),
      o.cashierName.empty() ? std::nullopt : std::optional(o.Convert(o.cashierName)),
      m.receiptNumber && !m.receiptNumber->empty() ? std::optional(o.Convert(*m.receiptNumber))
                                                   : std::nullopt,
      m.personName && !m.personName->empty() ? std::optional(o.Convert(*m.personName))
                                             : std::nullopt,
      form == kCashCurrencyForm ? std::optional(ByteString(m.currency1)) : std::nullopt,
  };
  // Only the trailing absent fields are dropped. For example, with a register name and a person
  // name only, the tail [reg, –, –, person, –] is sent as reg CR, CR, CR, person CR. At form 7 the
  // currency field is always present, even when empty, so every earlier field goes out, empty ones
  // as bare CRs.
  while (!tail.empty() && !tail.back()) {
    tail.pop_back();
  }
  for (const auto& field : tail) {
    body += field.value_or(ByteString()) + CR;
  }
  return {body};
}

TCommand CashStateReport(const TDocumentOptions& o, int type) {
  return {std::to_string(type) + "#t" + o.NamesTrailer()};
}

TCommand ShiftReport(const TDocumentOptions& o, bool zeroing, const std::string& shift,
                     const std::string& cashier) {
  // A zeroing report is prefixed "0" and any other "23". The register name is appended only when
  // it is set, with no empty line in its place.
  ByteString body =
      (zeroing ? "0" : "23") + std::string("#k") + o.Convert(shift) + CR + o.Convert(cashier) + CR;
  if (!o.cashRegisterName.empty()) {
    body += o.Convert(o.cashRegisterName) + CR;
  }
  return {body};
}

TCommand ShiftReportForms1(const TDocumentOptions& o, const TShiftFormsReport& r) {
  // Version 0 sends no leading parameter, so the body starts with "#f".
  ByteString body = r.version != 0 ? std::to_string(r.version) : std::string();
  body += "#f";
  // The texts go in the order shift, cashier, start, end. The cash desk is not part of this form.
  for (const std::string* text : {&r.shift, &r.cashier, &r.start, &r.end}) {
    body += o.Convert(*text) + CR;
  }
  for (const std::string* amount : {&r.income, &r.cards, &r.vouchers, &r.cheques}) {
    body += Amt(*amount) + "/";
  }
  return {body};
}

TCommand ShiftReportForms2(const TDocumentOptions& o, const TShiftFormsReport& r) {
  // Forms beyond kMaxShiftForms are dropped, and the same k leads the body and bounds both loops.
  // The names and the amounts therefore stay paired by position, and the count always matches what
  // is sent.
  const std::size_t k = std::min(r.forms.size(), kMaxShiftForms);
  ByteString body = std::to_string(k) + "#m";
  for (const std::string* text : {&r.shift, &r.cashDesk, &r.cashier, &r.start, &r.end}) {
    body += o.Convert(*text) + CR;
  }
  for (std::size_t i = 0; i < k; ++i) {
    body += o.Convert(r.forms[i].name) + CR;
  }
  for (const std::string* amount : {&r.income, &r.outgo, &r.cashState}) {
    body += Amt(*amount) + "/";
  }
  // The form amounts follow the three totals in the same order as the names above.
  for (std::size_t i = 0; i < k; ++i) {
    body += Amt(r.forms[i].amount) + "/";
  }
  return {body};
}

TCommand PeriodicReportByDates(const TDocumentOptions& o, int kind, const TShortDate& from,
                               const TShortDate& to) {
  // For example, kind 2 from 2026-01-01 to 2026-01-31 gives "26;01;01;26;01;31;2#o" and then the
  // names trailer.
  return {Short(from) + ";" + Short(to) + ";" + std::to_string(kind) + "#o" + o.NamesTrailer()};
}

TCommand PeriodicReportByNumbers(const TDocumentOptions& o, int kind, long long from,
                                 long long to) {
  return {fmt::format("{}#o{}/{}/", kind, from, to) + o.NamesTrailer()};
}

TCommand MonthlyReport(const TShortDate& from) {
  // The first five characters of "YY;MM;DD" are "YY;MM", so the day is dropped. For example,
  // "26;03;15" becomes "26;03@y".
  return {Short(from).substr(0, 5) + "@y"};
}

TCommand SettlementReport(const TShortDate& from, const TShortDate& to) {
  return {Short(from) + ";" + Short(to) + "@b"};
}

TCommand EventsReport(const TEventsReport& r) {
  ByteString body = std::to_string(r.code) + "$o";
  // Only the fields of the chosen range are written, and the from and to fields of the other
  // ranges are ignored.
  switch (r.range) {
    case TEventRange::Numbers:
      body += fmt::format("{}/{}/", r.fromNumber, r.toNumber);
      break;
    case TEventRange::Dates:
      body += Long(r.from) + CR + Long(r.to) + CR;
      break;
    case TEventRange::Times:
      body += LongTime(r.from) + CR + LongTime(r.to) + CR;
      break;
  }
  // A selection that is present but empty still adds a lone "/".
  if (r.selection) {
    body += *r.selection + "/";
  }
  return {body};
}

TCommand ServiceInspectionConfirmation(const TDocumentOptions& o, const TServiceInspection& s) {
  // The next inspection date goes in the long "YYYY-MM-DD" form. The extended form adds the first
  // name and surname after the phone.
  ByteString body = (s.extended ? "20$o" : "2$o") + Long(s.next) + CR + o.Convert(s.servicemanId) +
                    CR + o.Convert(s.phone) + CR;
  if (s.extended) {
    body += o.Convert(s.firstName) + CR + o.Convert(s.surname) + CR;
  }
  return {body};
}

TCommand ServiceInspectionRecord(const TDocumentOptions& o, int result,
                                 const std::string& recommendations, const std::string& service,
                                 const std::string& serviceman, const std::string& servicemanId) {
  return {"3;" + std::to_string(result) + "$o" + o.Convert(recommendations) + CR +
          o.Convert(service) + CR + o.Convert(serviceman) + CR + o.Convert(servicemanId) + CR};
}

TCommand DescriptorsReport() {
  return {"1@d"};
}

TCommand DescriptorsReportQuery() {
  return {"#j"};
}

TCommand NonResettingDailyReport(const TDocumentOptions& o) {
  return {"$kX" + o.NamesTrailer()};
}

TCommand CashierLogin(const TDocumentOptions& o, const std::string& cashier,
                      const std::string& cashDesk, const std::optional<std::string>& password) {
  // The password goes out unconverted, and the login with a password uses the fixed "6" in place
  // of the ignored parameter.
  if (password) {
    return {"6#p" + o.Convert(cashier) + CR + o.Convert(cashDesk) + CR + *password + CR};
  }
  return {o.ignoredParameter + "#p" + o.Convert(cashier) + CR + o.Convert(cashDesk) + CR};
}

TCommand CashierLogout(const TDocumentOptions& o, const std::string& cashier,
                       const std::string& cashDesk) {
  return {o.ignoredParameter + "#q" + o.Convert(cashier) + CR + o.Convert(cashDesk) + CR};
}

TCommand CashierStatusQuery() {
  return {"1#p"};
}

TCommand CashierPasswordChange(const TDocumentOptions& o, const std::string& oldPassword,
                               const std::string& newPassword) {
  return {"5#p" + o.Convert(oldPassword) + CR + o.Convert(newPassword) + CR};
}

TCommand CashierAdd(const TDocumentOptions& o, const std::string& cashier,
                    const std::string& password) {
  return {"2#p" + o.Convert(cashier) + CR + o.Convert(password) + CR};
}

TCommand CashierRemove(const TDocumentOptions& o, const std::string& cashier) {
  return {"3#p" + o.Convert(cashier) + CR};
}

TCommand CashierListClear() {
  return {"4#p"};
}

TCommand CashierListQuery(bool first) {
  return {first ? "7;0#p" : "7;1#p"};
}

TCommand ArticleDatabaseQuery(bool first) {
  return {first ? "1?db" : "2?db"};
}

TCommand ArticleDatabaseClear() {
  return {"1@db"};
}

TCommand ConfigurationChangesQuery(long long from, long long to) {
  return {fmt::format("0;{};{}?rc", from, to)};
}

TCommand ConfigurationChangesNext() {
  return {"1?rc"};
}

TCommand TestAllNonFiscalPrintouts() {
  return {"^d0/0/"};
}

TCommand NonFiscalOpening(const TNonFiscalOpening& n) {
  // The kid flag is sent as 1 or 0 in the header, and the transaction identifier follows only when
  // that flag is set. The identifier is not converted.
  ByteString body =
      fmt::format("0;{};{};{};{};{}$w", n.printout, n.header, n.options, n.kid ? 1 : 0, n.protocol);
  if (n.kid) {
    body += n.transactionId + CR;
  }
  return {body};
}

TCommand NonFiscalPrintoutLine(int printout, int line, const std::string& format,
                               const std::vector<ByteString>& arguments) {
  // The format text is placed straight after the line number with no separator, then "$w". The
  // arguments are sent raw, each ending with CR.
  ByteString body = fmt::format("{};{}{}$w", printout, line, format);
  for (const ByteString& argument : arguments) {
    body += argument + CR;
  }
  return {body};
}

TCommand NonFiscalClosing(const TDocumentOptions& o, int printout, bool independent,
                          const std::string& systemNumber,
                          const std::vector<std::string>& additionalLines) {
  // An independent closing sends 255 in place of the printout number. The system flag is 1 only
  // when a system number is given, and every additional line is counted and sent, with no cap.
  ByteString body = fmt::format("1;{};{};{}$w", independent ? 255 : printout,
                                systemNumber.empty() ? 0 : 1, additionalLines.size());
  if (!systemNumber.empty()) {
    body += o.Convert(systemNumber) + CR;
  }
  for (const std::string& line : additionalLines) {
    body += o.Convert(line) + CR;
  }
  return {body};
}

TCommand BarcodeLine(const TDocumentOptions& o, int direction, const std::string& code) {
  // Direction 0 sends "254$w", and any other direction sends "254;<direction>$w".
  return {(direction != 0 ? "254;" + std::to_string(direction) : std::string("254")) + "$w" +
          o.Convert(code) + CR};
}

TCommand BarcodeEnd() {
  return {"253$w"};
}

}  // namespace kestra::controller
