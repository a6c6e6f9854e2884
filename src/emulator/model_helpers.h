// Copyright (c) 2026 Kestra workbench developers.
// Field readers and money helpers shared by the emulator's command handlers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulator/amounts.h"
#include "emulator/printer_model.h"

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

inline std::string Money(std::int64_t grosze) {
  return FormatAmount(grosze, ',');
}

// The VAT in a gross amount at a percentage rate.
inline std::int64_t VatOf(std::int64_t gross, const TTaxRate& rate) {
  if (rate.kind != TTaxRate::Kind::Percent)
    return 0;
  return MulDivRound(gross, rate.hundredths, 10000 + rate.hundredths);
}

}  // namespace kestra::emulator::detail
