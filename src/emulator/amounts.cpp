// Copyright (c) 2026 Kestra workbench developers.
// Money and quantity fields of printer commands as exact integers.
#include "emulator/amounts.h"

#include <cstdlib>
#include <limits>

namespace kestra::emulator {

std::optional<std::int64_t> ParseScaled(const std::string& text, int decimals) {
  if (text.empty())
    return std::nullopt;
  std::int64_t whole = 0;
  std::int64_t fraction = 0;
  int fractionDigits = 0;
  bool seenSeparator = false;
  bool seenDigit = false;
  for (char c : text) {
    // Either "." or "," is the decimal mark, but only one may appear.
    if (c == '.' || c == ',') {
      if (seenSeparator)
        return std::nullopt;
      seenSeparator = true;
      continue;
    }
    if (c < '0' || c > '9')
      return std::nullopt;
    seenDigit = true;
    if (seenSeparator) {
      if (++fractionDigits > decimals)
        return std::nullopt;
      fraction = fraction * 10 + (c - '0');
    } else {
      if (whole > std::numeric_limits<std::int64_t>::max() / 1000000)
        return std::nullopt;
      whole = whole * 10 + (c - '0');
    }
  }
  if (!seenDigit)
    return std::nullopt;
  // The fraction is padded to `decimals` digits. With 2 decimals, "12,5" gives whole 12 and
  // fraction 5, which becomes 50, so the result is 12 * 100 + 50 = 1250. A lone "." has no digit
  // and is refused.
  for (int i = fractionDigits; i < decimals; ++i)
    fraction *= 10;
  std::int64_t scale = 1;
  for (int i = 0; i < decimals; ++i)
    scale *= 10;
  return whole * scale + fraction;
}

std::string FormatScaled(std::int64_t value, int decimals, char separator) {
  bool negative = value < 0;
  // The value is negated in unsigned arithmetic, so even the most negative int64 has a magnitude.
  std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(value) : value;
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i)
    scale *= 10;
  std::string whole = std::to_string(v / scale);
  std::string out = negative ? "-" + whole : whole;
  if (decimals > 0) {
    std::string frac = std::to_string(v % scale);
    out += separator;
    // The fraction is left-padded with zeros: -5 at 2 decimals gives "-0" plus ".05", that is
    // "-0.05".
    out += std::string(decimals - frac.size(), '0') + frac;
  }
  return out;
}

std::string FormatQuantity(std::int64_t thousandths, char separator) {
  std::string text = FormatScaled(thousandths, 3, separator);
  // Trailing fraction zeros go first, then a bare separator: 1000 gives "1,000", then "1,", then
  // "1". The separator stops the loop before any zeros of the whole part.
  while (text.back() == '0')
    text.pop_back();
  if (text.back() == separator)
    text.pop_back();
  return text;
}

namespace {
__extension__ typedef __int128 TWide;
}  // namespace

std::int64_t MulDivRound(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
  // The product is taken in 128 bits, so value * numerator cannot overflow before the division.
  TWide product = static_cast<TWide>(value) * numerator;
  TWide half = denominator / 2;
  // Half the denominator is added away from zero, then division truncates. So 5 * 1 / 2 gives (5 +
  // 1) / 2 = 3, and -5 gives (-5 - 1) / 2 = -3.
  TWide result = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
  return static_cast<std::int64_t>(result);
}

std::int64_t RoundToHalfUnit(std::int64_t grosze) {
  const std::int64_t magnitude = grosze < 0 ? -grosze : grosze;
  // Rounding works on the magnitude, so negatives round symmetrically. 1224 gives 1200, 1225 gives
  // 1250, 1275 gives 1300, and -1275 gives -1300.
  std::int64_t rounded = magnitude / 100 * 100;
  const std::int64_t fraction = magnitude % 100;
  if (fraction >= 75)
    rounded += 100;
  else if (fraction >= 25)
    rounded += 50;
  return grosze < 0 ? -rounded : rounded;
}

}  // namespace kestra::emulator
