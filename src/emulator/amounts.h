// Copyright (c) 2026 Kestra workbench developers.
// Money and quantity fields of printer commands as exact integers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "emulator/printer_limits.h"

namespace kestra::emulator {

// Parses a decimal text ("12", "12.5", "12,50") into an integer scaled by
// 10^decimals; more fractional digits than `decimals` are refused, as are
// signs, blanks and empty texts.
std::optional<std::int64_t> ParseScaled(const std::string& text, int decimals);
// Amounts are kept in grosze (1/100), quantities in thousandths; a field
// beyond what the printer holds (limits::kMaxAmount, kMaxQuantity) is as
// unreadable as a malformed one, so every sum of them stays far from overflow.
inline std::optional<std::int64_t> ParseAmount(const std::string& text) {
  auto v = ParseScaled(text, 2);
  if (v && *v > limits::kMaxAmount)
    return std::nullopt;
  return v;
}
inline std::optional<std::int64_t> ParseQuantity(const std::string& text) {
  auto v = ParseScaled(text, 3);
  if (v && *v > limits::kMaxQuantity)
    return std::nullopt;
  return v;
}
// "1234.50" (dot) for answers; `separator` selects the decimal mark.
std::string FormatScaled(std::int64_t value, int decimals, char separator = '.');
inline std::string FormatAmount(std::int64_t grosze, char separator = '.') {
  return FormatScaled(grosze, 2, separator);
}
// A quantity without trailing zero decimals: 1000 -> "1", 2500 -> "2.5".
std::string FormatQuantity(std::int64_t thousandths, char separator = ',');
// Grosze rounded to half units (Macedonian receipts): a fraction below 0.25
// goes down, 0.75 or more up, anything between to .50.
std::int64_t RoundToHalfUnit(std::int64_t grosze);
// value * numerator / denominator rounded half away from zero.
std::int64_t MulDivRound(std::int64_t value, std::int64_t numerator, std::int64_t denominator);

}  // namespace kestra::emulator
