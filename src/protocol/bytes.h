// Copyright (c) 2026 Kestra workbench developers.
// Byte strings and control bytes shared by every layer that talks to a printer.
#pragma once

#include <string>
#include <vector>

namespace kestra::protocol {

// An 8-bit string: packets, answers and texts in the printer's character set.
using ByteString = std::string;

// An ordered list of command bodies or packets.
using TPackets = std::vector<ByteString>;

namespace ctl {
inline constexpr char NUL = 0x00;
inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char ENQ = 0x05;
inline constexpr char BEL = 0x07;
inline constexpr char LF = 0x0A;
inline constexpr char CR = 0x0D;
inline constexpr char DLE = 0x10;
inline constexpr char ETB = 0x17;
inline constexpr char ESC = 0x1B;
}  // namespace ctl

}  // namespace kestra::protocol
