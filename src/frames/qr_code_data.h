// Copyright (c) 2026 Kestra workbench developers.
// The serviceman's data as the one-line text of the serviceman QR code: built from the
// fiscalization page's fields and read back from a scanned card. Plain code, no widgets.
#pragma once

#include <string>

namespace kestra::frames {

// A calendar date; 1899-12-30 is the zero date a text without a valid date gives.
struct TQrDate {
  int year = 1899, month = 12, day = 30;
  bool operator==(const TQrDate&) const = default;
};
inline constexpr TQrDate kZeroQrDate{};

// The serviceman's record. Texts are UTF-8; the address is the address editor's
// escape-coded text (lines joined by LF, ESC codes included).
struct TServicemanData {
  std::string printerType;
  std::string address;
  std::string firstName;
  std::string surname;
  std::string identifier;
  TQrDate identifierDate;
  std::string taxPayerId;
  bool operator==(const TServicemanData&) const = default;
};

// {"QRCodeData":{"Text":"...","ServiceManName":"...",...}} on one line, every value in the
// control-character notation of its Windows-1250 bytes: plain ASCII.
std::string BuildServicemanQrText(const TServicemanData& data);

// Reads a QR text into `data`. False, with `data` untouched, when the text does not hold the
// serviceman's data ({"QRCodeData":{ is missing); a key that is missing gives an empty value,
// a date that is not one the zero date. `printerType` is left as it is.
bool ParseServicemanQrText(const std::string& text, TServicemanData& data);

}  // namespace kestra::frames
