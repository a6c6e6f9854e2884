// Copyright (c) 2026 Kestra workbench developers.
// State of the decimal separator override.
#include "controller/decimal_separator.h"

#include <atomic>
#include <clocale>

namespace kestra::controller {

namespace {

// Runs during static initialization, before main, so it sees the C locale current at that moment.
// It falls back to '.' when localeconv gives no decimal point or an empty one. SetLocaleSeparator
// replaces the value later.
char InitialSeparator() {
  const std::lconv* conv = std::localeconv();
  return (conv && conv->decimal_point && conv->decimal_point[0]) ? conv->decimal_point[0] : '.';
}

std::atomic<char> gLocaleSeparator{InitialSeparator()};
std::atomic<bool> gOverride{false};

}  // namespace

void DecimalSeparator::SetLocaleSeparator(char separator) {
  gLocaleSeparator = separator;
}
char DecimalSeparator::LocaleSeparator() {
  return gLocaleSeparator;
}
void DecimalSeparator::SetOverride(bool on) {
  gOverride = on;
}
bool DecimalSeparator::Override() {
  return gOverride;
}

std::string DecimalSeparator::Amount(const std::string& typed) {
  // Amounts pass through untouched when the override is off or the separator is already '.'.
  // Otherwise every occurrence of the locale separator becomes '.': with ',' the input "12,50"
  // gives "12.50". A '.' already in the text is left as it is.
  if (!gOverride || gLocaleSeparator == '.') {
    return typed;
  }
  std::string out = typed;
  for (char& c : out) {
    if (c == gLocaleSeparator) {
      c = '.';
    }
  }
  return out;
}

}  // namespace kestra::controller
