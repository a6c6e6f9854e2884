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
