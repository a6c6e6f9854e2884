// Copyright (c) 2026 Kestra workbench developers.
// The answer checks every page shares: frame, checksum and the printer's error
// answer. Plain code: the pages, the page runner and kestra-cli use them alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/bytes.h"

namespace kestra::frames {

using protocol::ByteString;
using TPackets = std::vector<ByteString>;

bool IsFramed(const ByteString& text);
ByteString StripFrame(const ByteString& text);
ByteString PacketChecksum(const ByteString& text);
bool VerifyChecksum(const ByteString& text);
ByteString StripChecksum(const ByteString& text);
TPackets SplitPackets(const ByteString& data);
ByteString LastPacket(const ByteString& data);
// The frame and checksum checks of an answer; returns the body followed by its
// two checksum characters.
ByteString CheckedAnswer(const ByteString& answer);
// The printer error code of a "#n" answer ("1#E<code>"): the text after the
// first "E" up to ESC (ETX with protocol version 2); nothing when not a number.
std::optional<int> LastErrorCode(const ByteString& answer, int protocolVersion);
// "Urządzenie zgłosiło błąd:\r\n\r\n%s (%d)".
std::string DeviceErrorMessage(const ByteString& answer, int protocolVersion);
// The description of a printer error code.
std::string ErrorText(int code);
// "Komenda: %s\r\nKod błędu: %d\r\nOpis błędu: %s".
std::string CommandErrorText(const std::string& command, int code);

}  // namespace kestra::frames
