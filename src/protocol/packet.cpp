// Copyright (c) 2026 Kestra workbench developers.
// Compatible packet framing, checksum tests, splitters, XML and cash-register frames.
#include "protocol/packet.h"

#include <cstdio>

#include "protocol/errors.h"
#include "protocol/notation.h"
#include "protocol/text.h"

namespace kestra::protocol {

namespace {

constexpr std::string_view kStart = "\x1bP";
constexpr std::string_view kEnd = "\x1b\\";
// Received texts of this many bytes or more are shortened in checksum-error messages.
constexpr std::size_t kLongPacket = 1024;
// The number of bytes shown from each end of a shortened text.
constexpr std::size_t kShownEdge = 100;

bool EqualsIgnoringCase(char a, char b) {
  // Only ASCII a-z is folded, which is all the hex-digit comparisons need.
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  return up(a) == up(b);
}

// What a packet error message shows of the received text: all of it in full
// notation, or for a long text its two ends and its size.
std::string ShownText(const ByteString& text) {
  // For example, a 1500-byte text shows its first 100 and last 100 bytes around "...", then its
  // size.
  if (text.size() < kLongPacket) {
    return ToNotation(text, NotationTable::Full);
  }
  std::string shown = "\r\n\r\n";
  shown += ToNotation(text.substr(0, kShownEdge), NotationTable::Full);
  shown += "\r\n...\r\n";
  shown += ToNotation(text.substr(text.size() - kShownEdge), NotationTable::Full);
  shown += "\r\n\r\no rozmiarze " + FormatThousands(text.size()) + " bajtów";
  return shown;
}

}  // namespace

ByteString PacketChecksum(const ByteString& body) {
  // Example: for body "AB" (0x41, 0x42), 0xFF^0x41 is 0xBE and ^0x42 is 0xFC, giving "FC". An
  // empty body gives "FF".
  unsigned char sum = 0xFF;
  for (char ch : body) {
    sum ^= static_cast<unsigned char>(ch);
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[sum >> 4], kDigits[sum & 0x0F]};
}

ByteString BuildPacket(const ByteString& body, SendFlags flags) {
  ByteString packet;
  packet.reserve(body.size() + 6);
  if (flags & kAddFrame) {
    packet.append(kStart);
  }
  packet.append(body);
  if (flags & kAppendChecksum) {
    // The checksum covers the body only, never the frame bytes.
    packet.append(PacketChecksum(body));
  }
  if (flags & kAddFrame) {
    packet.append(kEnd);
  }
  return packet;
}

bool IsFramedPacket(const ByteString& text) {
  // Four bytes is the empty frame ESC P ESC \.
  if (text.size() < 4 || text.compare(0, 2, kStart) != 0) {
    return false;
  }
  // Two packets back to back are not one framed packet: the first frame end
  // must be the one that closes the text.
  return text.find(kEnd) == text.size() - 2;
}

ByteString StripFrame(const ByteString& text) {
  if (!IsFramedPacket(text)) {
    return text;
  }
  // Drops the two frame bytes at each end.
  return text.substr(2, text.size() - 4);
}

bool HasValidChecksum(const ByteString& text) {
  // An unframed text is read as a body followed by two checksum digits, so fewer than 2 inner
  // bytes, such as an empty frame, always fail.
  ByteString inner = IsFramedPacket(text) ? text.substr(2, text.size() - 4) : text;
  if (inner.size() < 2) {
    return false;
  }
  const ByteString body = inner.substr(0, inner.size() - 2);
  const ByteString expected = PacketChecksum(body);
  return EqualsIgnoringCase(inner[inner.size() - 2], expected[0]) &&
         EqualsIgnoringCase(inner[inner.size() - 1], expected[1]);
}

// The frame message always shows the whole text, while the checksum message below shortens long
// texts through ShownText.
std::string InvalidFrameMessage(const ByteString& text) {
  return "Odebrany pakiet " + ToNotation(text, NotationTable::Full) + " ma nieprawidłową ramkę.";
}

std::string InvalidChecksumMessage(const ByteString& text) {
  return "Odebrany pakiet " + ShownText(text) + " ma nieprawidłową sumę kontrolną.";
}

void CheckPacket(const ByteString& text) {
  // The frame is tested first, so an unframed text raises only the frame error, never the checksum
  // one.
  if (!IsFramedPacket(text)) {
    throw EInvalidPacketFrame(InvalidFrameMessage(text));
  }
  if (!HasValidChecksum(text)) {
    throw EInvalidPacketCRC(InvalidChecksumMessage(text));
  }
}

TPackets SplitPackets(const ByteString& text) {
  // Cutting after every ESC \ and at every CR LF, then keeping the framed
  // pieces, drops whatever stands between packets (line ends, noise).
  TPackets packets;
  std::size_t lineStart = 0;
  auto keep = [&](std::size_t from, std::size_t to) {
    ByteString line = text.substr(from, to - from);
    if (IsFramedPacket(line)) {
      packets.push_back(std::move(line));
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '\\') {
      keep(lineStart, i + 2);
      lineStart = i + 2;
      // Skips the second byte of the pair just cut at, in both branches.
      ++i;
    } else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      keep(lineStart, i);
      lineStart = i + 2;
      ++i;
    }
  }
  if (lineStart < text.size()) {
    keep(lineStart, text.size());
  }
  return packets;
}

TPackets SplitSentPackets(const ByteString& text) {
  TPackets packets;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Bytes between `pos` and a frame start are skipped and appear in no element.
    const std::size_t start = text.find(kStart, pos);
    if (start == ByteString::npos) {
      break;
    }
    const std::size_t end = text.find(kEnd, start + 2);
    if (end == ByteString::npos) {
      break;
    }
    packets.push_back(text.substr(start, end + 2 - start));
    pos = end + 2;
  }
  if (pos < text.size()) {
    packets.push_back(text.substr(pos));
  }
  return packets;
}

ByteString ReframePacket(const ByteString& text) {
  ByteString body;
  body.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CR LF is reduced to CR before the old checksum is found, so the checksum is cut from the
    // collapsed text.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      body.push_back('\r');
      ++i;
    } else {
      body.push_back(text[i]);
    }
  }
  if (body.compare(0, 2, kStart) == 0) {
    body.erase(0, 2);
  }
  if (body.size() >= 2 && body.compare(body.size() - 2, 2, kEnd) == 0) {
    body.erase(body.size() - 2);
  }
  // Drops the two old checksum digits. A body of two bytes or fewer is kept whole and gets the new
  // checksum after it.
  if (body.size() > 2) {
    body.erase(body.size() - 2);
  }
  return BuildPacket(body, kSendNormal);
}

ByteString XmlStatusPacket() {
  return "<pakiet><dle_pl/></pakiet>";
}

ByteString ProtocolSelectBody(PrinterProtocol protocol) {
  // For example, Xml gives "1^c5\r2\r".
  return "1^c5\r" + std::to_string(static_cast<int>(protocol)) + "\r";
}

ByteString ProtocolSelectXmlPacket(PrinterProtocol protocol) {
  return "<pakiet><konfiguracja akcja=\"ustaw\"><ustaw identyfikator=\"5\">" +
         std::to_string(static_cast<int>(protocol)) + "</ustaw></konfiguracja></pakiet>";
}

std::vector<FlaggedPacket> ProtocolSwitchSequence(PrinterProtocol protocol) {
  // A printer may be in either protocol when the user switches, so the
  // switch away from XML is said in both languages.
  std::vector<FlaggedPacket> sequence;
  // When switching to XML, only the compatible body is sent. Otherwise the XML packet with flags 0
  // goes first and the compatible body with flags 3 follows.
  if (protocol != PrinterProtocol::Xml) {
    sequence.push_back({ProtocolSelectXmlPacket(protocol), 0});
  }
  sequence.push_back({ProtocolSelectBody(protocol), kSendNormal});
  return sequence;
}

std::uint16_t CashRegisterChecksum(const ByteString& payloadWithEnd) {
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < payloadWithEnd.size(); ++i) {
    const auto b = static_cast<std::uint16_t>(static_cast<unsigned char>(payloadWithEnd[i]));
    // Each byte is shifted left by its index mod 9, so by 0 to 8 places, which keeps it within 16
    // bits. For "A" ETX, this gives 0x41 ^ (0x03<<1) = 0x47.
    sum ^= static_cast<std::uint16_t>(b << (i % 9));
  }
  return sum;
}

ByteString BuildCashRegisterFrame(const ByteString& payload) {
  ByteString withEnd = payload + '\x03';
  char digits[5];
  // The buffer holds four upper-case hex digits plus the NUL that snprintf writes.
  std::snprintf(digits, sizeof digits, "%04X", CashRegisterChecksum(withEnd));
  return '\x02' + withEnd + digits;
}

std::optional<ByteString> ParseCashRegisterFrame(const ByteString& frame) {
  // Six bytes is the shortest frame: STX, the end byte and four digits, with an empty payload.
  if (frame.size() < 6 || frame[0] != '\x02') {
    return std::nullopt;
  }
  // The end byte sits just before the four checksum digits. For example, in STX "A" ETX "0047" it
  // is at index 2.
  const std::size_t endPos = frame.size() - 5;
  // ETB is accepted as an end byte as well as ETX, and the checksum covers whichever one is
  // present.
  if (frame[endPos] != '\x03' && frame[endPos] != '\x17') {
    return std::nullopt;
  }
  const ByteString withEnd = frame.substr(1, endPos);
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", CashRegisterChecksum(withEnd));
  for (int i = 0; i < 4; ++i) {
    // The comparison is case-insensitive, so lower-case digits pass.
    if (!EqualsIgnoringCase(frame[endPos + 1 + static_cast<std::size_t>(i)], digits[i])) {
      return std::nullopt;
    }
  }
  // Returns the bytes between STX and the end byte; in the example above that is "A".
  return frame.substr(1, endPos - 1);
}

}  // namespace kestra::protocol
