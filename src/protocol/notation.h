// Copyright (c) 2026 Kestra workbench developers.
// The control-character notation: "<ESC>P#n B2<ESC>\" style printable renderings.
#pragma once

#include <span>
#include <string_view>

#include "protocol/bytes.h"

namespace kestra::protocol {

// One named control byte.
struct TControlChar {
  unsigned char code;
  std::string_view name;
};

// Short: logs, packet displays and sequence files. Full: answer displays and
// packet error messages (names NUL and the other C0 bytes, and "@" as <RVI>).
enum class NotationTable { Short, Full };

std::span<const TControlChar> ControlChars(NotationTable table);
ByteString ToNotation(const ByteString& bytes, NotationTable table);
ByteString FromNotation(const ByteString& text, NotationTable table);

}  // namespace kestra::protocol
