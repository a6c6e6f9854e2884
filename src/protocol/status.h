// Copyright (c) 2026 Kestra workbench developers.
// Status bytes (ENQ, DLE), the last-error and error-code answers, the XML status.
#pragma once

#include <optional>
#include <string>

#include "protocol/bytes.h"

namespace kestra::protocol {

struct DleStatus {
  bool online = false;
  bool paperOut = false;
  bool deviceError = false;
};

struct EnqStatus {
  bool fiscalMode = false;
  bool lastCommandOk = false;
  bool transactionOpen = false;
  bool lastTransactionOk = false;
};

// Valid DLE answers lie in 0x70..0x77 (bit 3 checked). The device detector
// ignores bit 3, so 0x78..0x7F pass with `ignoreBit3`.
bool IsValidDle(unsigned char b, bool ignoreBit3 = false);
// Valid ENQ answers lie in 0x60..0x6F.
bool IsValidEnq(unsigned char b);
DleStatus DecodeDle(unsigned char b);
EnqStatus DecodeEnq(unsigned char b);
// The status byte a printer in this state answers.
unsigned char EncodeDle(const DleStatus& s);
unsigned char EncodeEnq(const EnqStatus& s);

// Labels the status readouts show for each bit, indexed by bit number 0..3.
extern const char* const kDleBitLabels[3];
extern const char* const kEnqBitLabels[4];

// Last error: request body "#n" (flags 3), answer body "1#E" + number.
inline constexpr const char* kLastErrorQuery = "#n";
// The error number of a last-error answer packet (framed or not); nothing
// when the text after "1#E" is not a number.
std::optional<int> ParseLastErrorAnswer(const ByteString& packet);

// Error-code answer in the error modes that send one: ESC P number "#Z" text ESC \.
struct ErrorCodeAnswer {
  int code = 0;
  ByteString command;  // text between "#Z" and the closing ESC \.
};
std::optional<ErrorCodeAnswer> ParseErrorCodeAnswer(const ByteString& packet);
// "Komenda: %s\r\nKod błędu: %d\r\nOpis błędu: %s".
std::string ErrorCodeMessage(const std::string& command, int code, const std::string& description);

// XML status: flags found by plain text search in the answer.
struct XmlStatus {
  bool online = false;
  bool paperOut = false;
  bool deviceError = false;
};
XmlStatus ParseXmlStatus(const ByteString& answer);

}  // namespace kestra::protocol
