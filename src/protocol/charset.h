// Copyright (c) 2026 Kestra workbench developers.
// Conversion of the upper half of Windows-1250 to and from the printer's code pages.
#pragma once

#include "protocol/bytes.h"

namespace kestra::protocol {

// The character set the controller is set to (as stored in its settings).
enum class CharacterSet : int { Windows1250 = 0, Iso88592 = 1, Mazovia = 2, Cp852 = 3 };

// Columns of the conversion table; ConvertCharset takes these numbers.
enum class CharsetColumn : int { Windows1250 = 0, Mazovia = 1, Iso88592 = 2, Cp852 = 3 };

// The name the settings show for a character set ("WINDOWS", "MAZOVIA", ...).
const char* CharacterSetName(CharacterSet set);

// Byte 0x80 + row, column 0..3 of the 128-row table.
unsigned char CharsetTableCell(int row, CharsetColumn column);

// Bytes 0x80..0xFF converted from column `source` to column `target`;
// bytes below 0x80 are copied.
ByteString ConvertCharset(const ByteString& bytes, CharsetColumn source, CharsetColumn target);

// What the controller does to every text field: Windows-1250 to the printer's set.
ByteString ConvertText(const ByteString& windows1250, CharacterSet printerSet);

}  // namespace kestra::protocol
