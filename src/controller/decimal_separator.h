// Copyright (c) 2026 Kestra workbench developers.
// The process-wide decimal separator override used while documents are sent.
#pragma once

#include <string>

namespace kestra::controller {

// Amounts are sent as the user typed them, with the locale's decimal
// separator. Printers want ".", so while a document is being sent the
// override turns the locale's separator into "." in every amount.
class DecimalSeparator {
 public:
  // The separator the user types amounts with (the desktop locale's).
  static void SetLocaleSeparator(char separator);
  static char LocaleSeparator();
  static void SetOverride(bool on);
  static bool Override();
  // The amount as it goes into a command.
  static std::string Amount(const std::string& typed);
};

// Switches the override on for a scope and restores it, also on failure.
class ScopedDecimalPoint {
 public:
  ScopedDecimalPoint() : previous_(DecimalSeparator::Override()) {
    DecimalSeparator::SetOverride(true);
  }
  ~ScopedDecimalPoint() { DecimalSeparator::SetOverride(previous_); }
  ScopedDecimalPoint(const ScopedDecimalPoint&) = delete;
  ScopedDecimalPoint& operator=(const ScopedDecimalPoint&) = delete;

 private:
  bool previous_;
};

}  // namespace kestra::controller
