// Copyright (c) 2026 Kestra workbench developers.
// Field readers and money helpers shared by the emulator's command handlers.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "emulator/amounts.h"
#include "emulator/error_codes.h"
#include "emulator/printer_model.h"
#include "protocol/packet.h"

namespace kestra::emulator::detail {

// CR-ended texts and "/"-ended amounts of a command, taken in order.
class TFields {
 public:
  explicit TFields(std::string text) : rest_(std::move(text)) {}
  std::optional<std::string> Take(char delimiter) {
    auto pos = rest_.find(delimiter);
    if (pos == std::string::npos)
      return std::nullopt;
    std::string field = rest_.substr(0, pos);
    rest_.erase(0, pos + 1);
    return field;
  }
  std::optional<std::string> Line() { return Take('\r'); }
  // `count` CR-ended lines appended to `out` (empty ones left out when
  // `skipEmpty`); false when one is missing.
  bool Lines(int count, std::vector<std::string>& out, bool skipEmpty = false) {
    for (int i = 0; i < count; ++i) {
      auto line = Line();
      if (!line)
        return false;
      if (!skipEmpty || !line->empty())
        out.push_back(*line);
    }
    return true;
  }
  // The description CR that follows a discount whose description number is
  // above 15 (an empty text for the lower numbers); nothing when it is
  // missing.
  std::optional<std::string> Description(int number) {
    if (number <= 15)
      return std::string();
    return Line();
  }
  std::optional<std::string> Value() { return Take('/'); }
  std::optional<std::int64_t> Amount() {
    auto v = Value();
    if (!v)
      return std::nullopt;
    return ParseAmount(*v);
  }
  const std::string& Rest() const { return rest_; }

 private:
  std::string rest_;
};

// A decimal number of at most nine digits, nothing otherwise.
inline std::optional<int> ToInt(const std::string& text) {
  if (text.empty() || text.size() > 9)
    return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Numeric parameter i: `fallback` when missing, -1 when not a number.
inline int Param(const std::vector<std::string>& params, std::size_t i, int fallback = 0) {
  if (i >= params.size())
    return fallback;
  return ToInt(params[i]).value_or(-1);
}

// The rate slot (0..6 = A..G) of a PTU symbol as the sale commands carry it:
// the Latin letters, and the Macedonian keyboard's Cyrillic letters in
// Windows-1251 (А Б В Г Д = A..E, Ѓ = F, Е = G); "Z" and a blank also name G.
// Nothing for any other symbol.
inline std::optional<int> RateOfSymbol(const std::string& symbol) {
  if (symbol.size() != 1)
    return std::nullopt;
  const auto b = static_cast<unsigned char>(symbol[0]);
  if (b >= 'A' && b <= 'G')
    return b - 'A';
  if (b >= 0xC0 && b <= 0xC4)
    return b - 0xC0;
  if (b == 0x81)
    return 5;
  if (b == 0xC5 || b == 'Z' || b == ' ')
    return 6;
  return std::nullopt;
}

// The longest unit a quantity may carry ("kg", "szt.", "opak.").
inline constexpr std::size_t kMaxUnitLength = 10;

// A quantity field as the receipt editor sends its cell: a number, then
// optionally a unit ("2 kg", "1.5kg"). Gives the thousandths and the unit
// (printer character set), nothing when the number is unreadable or the unit
// is too long or holds control bytes.
struct TQuantity {
  std::int64_t thousandths = 0;
  std::string unit;
};
inline std::optional<TQuantity> ParseQuantityWithUnit(const std::string& text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos)
    return std::nullopt;
  std::size_t end = start;
  while (end < text.size() &&
         ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' || text[end] == ','))
    ++end;
  auto number = ParseQuantity(text.substr(start, end - start));
  if (!number)
    return std::nullopt;
  std::size_t unitStart = text.find_first_not_of(' ', end);
  std::size_t unitEnd = text.find_last_not_of(' ');
  std::string unit = unitStart == std::string::npos
                         ? std::string()
                         : text.substr(unitStart, unitEnd + 1 - unitStart);
  // A second number is no unit ("2 3"): the quantity is unreadable.
  if (unit.size() > kMaxUnitLength ||
      (!unit.empty() && ((unit[0] >= '0' && unit[0] <= '9') || unit[0] == '.' || unit[0] == ',' ||
                         unit[0] == '-' || unit[0] == '+')))
    return std::nullopt;
  for (char ch : unit)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == '/')
      return std::nullopt;
  return TQuantity{*number, unit};
}

// An answer packet, with its checksum or (the answers the workbench reads up
// to ESC) without.
inline ByteString AnswerPacket(const std::string& body, bool checksum) {
  return protocol::BuildPacket(body, checksum ? protocol::kSendNormal : protocol::kAddFrame);
}

// "23,00" for 2300 hundredths of a percent.
inline std::string PercentText(std::int64_t hundredths) {
  return FormatScaled(hundredths, 2, ',');
}

// The payment of the Macedonian closings' second cash amount.
inline constexpr const char* kSecondCash = "Gotówka w innej walucie";

inline std::string Money(std::int64_t grosze) {
  return FormatAmount(grosze, ',');
}

// The VAT in a gross amount at a percentage rate.
inline std::int64_t VatOf(std::int64_t gross, const TTaxRate& rate) {
  if (rate.kind != TTaxRate::Kind::Percent)
    return 0;
  return MulDivRound(gross, rate.hundredths, 10000 + rate.hundredths);
}

// The printed name of a payment form; "Inna" for a number no form has.
inline const char* PaymentFormName(TPaymentForm paymentForm) {
  const int form = static_cast<int>(paymentForm);
  static const char* const kNames[] = {"Gotówka", "Karta",   "Czek",          "Bon",
                                       "Inna",    "Kredyt",  "Konto klienta", "Waluta",
                                       "Przelew", "Mobilna", "Voucher"};
  if (form >= 0 && form < static_cast<int>(std::size(kNames)))
    return kNames[form];
  return "Inna";
}

// The label printed before a customer identifier of that kind.
inline const char* CustomerIdLabel(TCustomerId kind) {
  switch (kind) {
    case TCustomerId::Nip:
      return "NIP nabywcy: ";
    case TCustomerId::Regon:
      return "REGON nabywcy: ";
    case TCustomerId::Pesel:
      return "PESEL nabywcy: ";
    case TCustomerId::None:
      break;
  }
  return "Nabywca: ";
}

// A discount or markup as the discount commands ("$L", "^d", "$Y") and the
// closings give it: kind 1 discount %, 2 markup %, 3 discount amount, 4 markup
// amount (0 none); the value in hundredths of a percent or in grosze.
struct TDiscount {
  TDiscountKind kind = TDiscountKind::None;
  std::int64_t value = 0;

  bool Percent() const { return IsPercent(kind); }
  bool Markup() const { return IsMarkup(kind); }
  bool Lowers() const {
    return kind == TDiscountKind::DiscountPercent || kind == TDiscountKind::DiscountAmount;
  }
  // The size of the discount or markup on `base`, in grosze.
  std::int64_t AmountOn(std::int64_t base) const {
    return Percent() ? MulDivRound(base, value, 10000) : value;
  }
  // The signed change it makes to `base` (negative for a discount); nothing
  // when it comes to nothing or a discount would take all of `base`.
  std::optional<std::int64_t> ChangeOf(std::int64_t base) const {
    if (Percent() && ((!Markup() && value >= 10000) || value > rules::kMaxPercent))
      return std::nullopt;
    const std::int64_t amount = AmountOn(base);
    if (amount <= 0 || (!Markup() && amount >= base))
      return std::nullopt;
    return Markup() ? amount : -amount;
  }
  // " 10,00%" for a percentage, nothing for an amount.
  std::string PercentSuffix() const {
    return Percent() ? " " + FormatScaled(value, 2, ',') + "%" : std::string();
  }
};

// The "<kind>;<description number>" a discount command's parameters end with.
struct TDiscountParams {
  TDiscountKind kind = TDiscountKind::None;
  int description = 0;
};
// Reads them from exactly `count` parameters, kinds from `lowestKind` to 4. 0,
// or the error of a wrong count or a value out of range.
inline int TakeDiscountParams(const std::vector<std::string>& params, std::size_t count,
                              int lowestKind, TDiscountParams& given) {
  if (params.size() != count || count < 2)
    return err::kParameterCount;
  const int kind = Param(params, count - 2);
  given.description = Param(params, count - 1);
  if (kind < lowestKind || kind > 4 || given.description < 0)
    return err::kParameter;
  given.kind = static_cast<TDiscountKind>(kind);
  return 0;
}

// The percentage discount "R" of a closing's parameters, in hundredths;
// nothing when unreadable or 100 % or more.
inline std::optional<std::int64_t> ClosingPercent(const std::string& text) {
  auto r = ParseScaled(text, 2);
  if (!r || *r >= 10000)
    return std::nullopt;
  return r;
}

// What a closing's text begins with: the cashier CR and `k` footer lines CR
// (empty ones left out when `skipEmpty`). 0, or the error of what is missing.
inline int TakeCashierAndFooter(TFields& f, int k, std::string& cashier,
                                std::vector<std::string>& footer, bool skipEmpty = false) {
  auto line = f.Line();
  if (!line)
    return err::kCashierText;
  cashier = *line;
  if (!f.Lines(k, footer, skipEmpty))
    return err::kReceiptText;
  return 0;
}

// The cash paid/ and the total/ of a closing. 0, or the error of what is
// missing.
inline int TakeCashAndTotal(TFields& f, std::int64_t& cash, std::int64_t& total) {
  auto paid = f.Amount();
  if (!paid)
    return err::kPaymentAmount;
  auto sum = f.Amount();
  if (!sum)
    return err::kTotalOrDiscount;
  cash = *paid;
  total = *sum;
  return 0;
}

}  // namespace kestra::emulator::detail

// The helpers every file of the printer's commands uses, by their short names.
namespace kestra::emulator {
using detail::AnswerPacket;
using detail::Money;
using detail::Param;
using detail::PaymentFormName;
using detail::PercentText;
using detail::TDiscount;
using detail::TFields;
using detail::ToInt;
using detail::VatOf;
}  // namespace kestra::emulator
