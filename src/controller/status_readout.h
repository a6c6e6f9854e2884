// Copyright (c) 2026 Kestra workbench developers.
// Decoders of the controller's query answers: status, clock, version, info.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/bytes.h"

namespace kestra::controller {

using protocol::ByteString;

// The decoded "#s" / "#u" answer.
struct TStatusReadout {
  std::vector<std::string> lines;  // labels and values, in answer order
  bool lastStatusHadError = false;
  // "Błędna suma kontrolna (jest XX a powinno być YY)." when a checksummed
  // answer (first parameter 2) does not match; the lines are produced anyway.
  std::optional<std::string> checksumMessage;
};

// Rate markers differ between the two status answers.
enum class StatusAnswerKind { Status, Extended };

// Decodes a status answer (framed or not) into its readout lines.
TStatusReadout DecodePrinterStatus(const ByteString& answer,
                                   StatusAnswerKind kind = StatusAnswerKind::Status);

// "Totalizer" lines without the word, trailing non-digits removed, "." replaced
// by `decimalSeparator`.
std::vector<std::string> TotalizersFromReadout(const std::vector<std::string>& lines,
                                               char decimalSeparator);
// The text after "Gotówka w kasie = ".
std::string CashFromReadout(const std::vector<std::string>& lines);
// The letters of the rates in use, joined ("ABD").
std::string ActiveRatesFromReadout(const std::vector<std::string>& lines);

// "#c" answer: "YYYY-MM-DD HH:NN", nothing when the answer holds no "#C" fields.
std::optional<std::string> DecodePrinterClock(const ByteString& answer);

// "#v" answer: the text between "#R" and the closing ESC.
std::string DecodeVersion(const ByteString& answer);
// "1$v" answer: the text between "#V" and the closing ESC and its first two "/" fields.
struct TExtendedVersion {
  std::string text;
  std::string field1;
  std::string field2;
};
TExtendedVersion DecodeExtendedVersion(const ByteString& answer);

// A tunnelling answer: the text after "^x" up to the closing ESC.
std::string DecodeTunnelAnswer(const ByteString& answer);

// "$i" answer: the text after "$I" split at CR.
std::vector<std::string> DecodeInfo(const ByteString& answer);

}  // namespace kestra::controller
