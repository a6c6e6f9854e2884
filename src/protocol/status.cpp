// Copyright (c) 2026 Kestra workbench developers.
// Decoding and encoding of status bytes, the last-error and error-code answers.
#include "protocol/status.h"

#include <charconv>

#include "protocol/packet.h"

namespace kestra::protocol {

// Entry i labels bit i of a DLE byte as DecodeDle reads it: bit 0 is the device error, bit 1 is
// paper out and bit 2 is online.
const char* const kDleBitLabels[3] = {
    "Błąd mechanizmu / sterownika",
    "Brak papieru",
    "On-Line",
};

// Entry i labels bit i of an ENQ byte as DecodeEnq reads it: bit 0 is last transaction ok, bit 1
// is transaction open, bit 2 is last command ok and bit 3 is fiscal mode.
const char* const kEnqBitLabels[4] = {
    "Ostatnia transakcja została sfinalizowana poprawnie",
    "Urządzenie jest w trybie transakcji",
    "Ostatni rozkaz został wykonany poprawnie",
    "Urządzenie jest w trybie fiskalnym",
};

bool IsValidDle(unsigned char b, bool ignoreBit3) {
  // With bit 3 checked, the top five bits must be 01110, so 0x7C fails; with it ignored, only the
  // high nibble must be 7, so 0x7C passes.
  const unsigned char mask = ignoreBit3 ? 0xF0 : 0xF8;
  return (b & mask) == 0x70;
}

bool IsValidEnq(unsigned char b) {
  return (b & 0xF0) == 0x60;
}

DleStatus DecodeDle(unsigned char b) {
  // The values follow the order of the DleStatus fields, so 0x75 decodes to online and device
  // error, without paper out.
  return {(b & 0x04) != 0, (b & 0x02) != 0, (b & 0x01) != 0};
}

EnqStatus DecodeEnq(unsigned char b) {
  return {(b & 0x08) != 0, (b & 0x04) != 0, (b & 0x02) != 0, (b & 0x01) != 0};
}

unsigned char EncodeDle(const DleStatus& s) {
  // This is the inverse of DecodeDle, and the fixed 0x70 means the result always passes
  // IsValidDle.
  return static_cast<unsigned char>(0x70 | (s.online ? 0x04 : 0) | (s.paperOut ? 0x02 : 0) |
                                    (s.deviceError ? 0x01 : 0));
}

unsigned char EncodeEnq(const EnqStatus& s) {
  // With all four flags set the byte is 0x6F, and with none it is 0x60; both pass IsValidEnq.
  return static_cast<unsigned char>(0x60 | (s.fiscalMode ? 0x08 : 0) |
                                    (s.lastCommandOk ? 0x04 : 0) | (s.transactionOpen ? 0x02 : 0) |
                                    (s.lastTransactionOk ? 0x01 : 0));
}

namespace {

// An optional '+' is skipped, and from_chars must consume the whole rest, so "", "+", "12x" and
// values beyond int all give nothing.
std::optional<int> ParseDecimal(std::string_view text) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') {
    ++first;
  }
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (first == last || ec != std::errc() || ptr != last) {
    return std::nullopt;
  }
  return value;
}

// The text between the opening ESC P (if any) and the closing ESC (if any).
std::string_view Inner(const ByteString& packet) {
  std::string_view text = packet;
  // The prefix is removed only when both ESC and P are there, so an unframed body passes through
  // unchanged.
  if (text.substr(0, 2) == "\x1bP") {
    text.remove_prefix(2);
  }
  // With no closing ESC, find gives npos and substr keeps everything to the end;
  // "\x1bP1#E12\x1b\\" yields "1#E12".
  const std::size_t esc = text.find('\x1b');
  return text.substr(0, esc);
}

}  // namespace

std::optional<int> ParseLastErrorAnswer(const ByteString& packet) {
  std::string_view body = Inner(packet);
  if (body.substr(0, 3) != "1#E") {
    return std::nullopt;
  }
  body.remove_prefix(3);
  return ParseDecimal(body);
}

std::optional<ErrorCodeAnswer> ParseErrorCodeAnswer(const ByteString& packet) {
  const std::string_view body = Inner(packet);
  // The first "#Z" splits the body: the text before it must be the whole number and all after it
  // is kept, so "7#ZABC" gives code 7 and command "ABC".
  const std::size_t z = body.find("#Z");
  if (z == std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<int> code = ParseDecimal(body.substr(0, z));
  if (!code) {
    return std::nullopt;
  }
  return ErrorCodeAnswer{*code, ByteString(body.substr(z + 2))};
}

std::string ErrorCodeMessage(const std::string& command, int code, const std::string& description) {
  return "Komenda: " + command + "\r\nKod błędu: " + std::to_string(code) +
         "\r\nOpis błędu: " + description;
}

XmlStatus ParseXmlStatus(const ByteString& answer) {
  // Plain substring search ignores where the attributes are and what surrounds them; only the
  // exact text ="tak" in double quotes sets a flag.
  return {answer.find("online=\"tak\"") != ByteString::npos,
          answer.find("brak_papieru=\"tak\"") != ByteString::npos,
          answer.find("blad_urzadzenia=\"tak\"") != ByteString::npos};
}

}  // namespace kestra::protocol
