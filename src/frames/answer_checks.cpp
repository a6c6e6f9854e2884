// Copyright (c) 2026 Kestra workbench developers.
// The answer checks every page shares.
#include "frames/answer_checks.h"

#include "protocol/errors.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "protocol/printer_errors.h"

namespace kestra::frames {

namespace {

constexpr char kEsc = '\x1b';

// Only the first "%s" is replaced; a pattern without one is returned unchanged.
std::string Format(const char* pattern, const std::string& text) {
  std::string out = pattern;
  const auto at = out.find("%s");
  if (at != std::string::npos) {
    out.replace(at, 2, text);
  }
  return out;
}

std::string Shown(const ByteString& bytes) {
  // Error messages show packets in the full notation table.
  return protocol::ToNotation(bytes, protocol::NotationTable::Full);
}

}  // namespace

bool IsFramed(const ByteString& text) {
  return protocol::IsFramedPacket(text);
}

ByteString StripFrame(const ByteString& text) {
  return protocol::StripFrame(text);
}

ByteString PacketChecksum(const ByteString& text) {
  return protocol::PacketChecksum(text);
}

bool VerifyChecksum(const ByteString& text) {
  return protocol::HasValidChecksum(text);
}

ByteString StripChecksum(const ByteString& text) {
  if (IsFramed(text)) {
    // A framed text loses its last four bytes, the two checksum characters and the closing ESC
    // "\\", and then gets ESC "\\" back. A framed text shorter than 6 bytes is returned unchanged.
    return text.size() >= 6 ? text.substr(0, text.size() - 4) + "\x1b\\" : text;
  }
  // An unframed text drops its last two characters. One shorter than 2 bytes becomes empty.
  return text.size() >= 2 ? text.substr(0, text.size() - 2) : ByteString();
}

TPackets SplitPackets(const ByteString& data) {
  return protocol::SplitPackets(data);
}

ByteString LastPacket(const ByteString& data) {
  const TPackets packets = SplitPackets(data);
  // Returns an empty string when the data holds no packet.
  return packets.empty() ? ByteString() : packets.back();
}

// The frame is checked first, so the checksum test runs on the body alone. The body is returned
// with its checksum still attached.
ByteString CheckedAnswer(const ByteString& answer) {
  if (!IsFramed(answer)) {
    throw protocol::EInvalidPacketFrame(
        Format("Odebrany pakiet %s ma nieprawidłową ramkę.", Shown(answer)));
  }
  const ByteString body = StripFrame(answer);
  if (!VerifyChecksum(body)) {
    throw protocol::EInvalidPacketCRC(
        Format("Odebrany pakiet %s ma nieprawidłową sumę kontrolną.", Shown(body)));
  }
  return body;
}

// For "1#E23" followed by ESC under protocol version 1, the digits are "23" and the result is 23.
// Without a terminator, everything after the E is taken.
std::optional<int> LastErrorCode(const ByteString& answer, int protocolVersion) {
  const auto e = answer.find('E');
  if (e == ByteString::npos) {
    return std::nullopt;
  }
  const char end = protocolVersion == 2 ? '\x03' : kEsc;
  const auto stop = answer.find(end, e + 1);
  const std::string digits =
      answer.substr(e + 1, stop == ByteString::npos ? ByteString::npos : stop - e - 1);
  // The nine-digit limit keeps std::stoi inside int's range.
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoi(digits);
}

std::string DeviceErrorMessage(const ByteString& answer, int protocolVersion) {
  const auto code = LastErrorCode(answer, protocolVersion);
  // When no code can be read, the description is empty and the number shown is 0.
  return "Urządzenie zgłosiło błąd:\r\n\r\n" + (code ? ErrorText(*code) : std::string()) + " (" +
         std::to_string(code.value_or(0)) + ")";
}

std::string ErrorText(int code) {
  return protocol::ErrorText(code);
}

std::string CommandErrorText(const std::string& command, int code) {
  return "Komenda: " + command + "\r\nKod błędu: " + std::to_string(code) +
         "\r\nOpis błędu: " + ErrorText(code);
}

}  // namespace kestra::frames
