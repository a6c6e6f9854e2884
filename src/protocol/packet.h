// Copyright (c) 2026 Kestra workbench developers.
// Compatible packets (ESC P body checksum ESC \), their tests and splitters,
// the XML packets and the cash-register frame. Pure functions on byte strings.
#pragma once

#include <cstdint>
#include <optional>

#include "protocol/bytes.h"

namespace kestra::protocol {

// Send flags travel with every send request: bit 1 appends the checksum,
// bit 2 adds the ESC P ... ESC \ frame. 3 is a normal command.
enum SendFlag : unsigned { kAppendChecksum = 1, kAddFrame = 2 };
using SendFlags = unsigned;
inline constexpr SendFlags kSendNormal = kAppendChecksum | kAddFrame;

inline constexpr const char* kFrameStart = "\x1bP";
inline constexpr const char* kFrameEnd = "\x1b\\";

// 0xFF XOR every body byte, as two upper-case hex digits.
ByteString PacketChecksum(const ByteString& body);
// The body with its checksum (flag 1) and then its frame (flag 2).
ByteString BuildPacket(const ByteString& body, SendFlags flags = kSendNormal);
// True when the text starts with ESC P and its first ESC \ ends it.
bool IsFramedPacket(const ByteString& text);
// The text without ESC P and ESC \ when framed; unchanged otherwise.
ByteString StripFrame(const ByteString& text);
// The checksum test: framed text, or an unframed body followed by its two
// checksum digits. Lower-case digits are accepted.
bool HasValidChecksum(const ByteString& text);
// Raises EInvalidPacketFrame or EInvalidPacketCRC with the shown messages.
void CheckPacket(const ByteString& text);
// The frame-error and checksum-error messages for a received text.
std::string InvalidFrameMessage(const ByteString& text);
std::string InvalidChecksumMessage(const ByteString& text);
// Receiving side: the framed packets of a stream, bytes between them dropped.
TPackets SplitPackets(const ByteString& text);
// Sending side: a concatenation of packets cut at each ESC P ... ESC \; any
// remainder without a complete frame becomes one last element.
TPackets SplitSentPackets(const ByteString& text);
// Re-frames a packet after its text changed (new checksum, CR LF -> CR).
ByteString ReframePacket(const ByteString& text);

// XML protocol.
inline constexpr const char* kXmlPacketEnd = "</pakiet>";
ByteString XmlStatusPacket();
// Configuration value 5 selects the protocol: 0 "HALVERN ZGODNY", 1 "HALVERN", 2 XML.
enum class PrinterProtocol : int { HalvernCompatible = 0, Halvern = 1, Xml = 2 };
// Body "1^c5\r" + digit + "\r", to be sent with flags 3.
ByteString ProtocolSelectBody(PrinterProtocol protocol);
// The same switch written as an XML packet (flags 0).
ByteString ProtocolSelectXmlPacket(PrinterProtocol protocol);
// The packets the main window sends to switch, in order, each with its flags.
struct FlaggedPacket {
  ByteString bytes;
  SendFlags flags;
};
std::vector<FlaggedPacket> ProtocolSwitchSequence(PrinterProtocol protocol);

// Cash-register frame: STX payload ETX checksum (four hex digits). The
// checksum covers the payload and the closing ETX (or ETB).
std::uint16_t CashRegisterChecksum(const ByteString& payloadWithEnd);
ByteString BuildCashRegisterFrame(const ByteString& payload);
// The payload of a complete cash-register frame that ends with ETX or ETB and
// carries a correct checksum; nothing otherwise.
std::optional<ByteString> ParseCashRegisterFrame(const ByteString& frame);

}  // namespace kestra::protocol
