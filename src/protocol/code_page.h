// Copyright (c) 2026 Kestra workbench developers.
// UTF-8 texts of the workbench to and from the Windows-1250 and Windows-1251 code pages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestra::protocol {

// One step of a UTF-8 decode: a character, or a run of bytes that is not one.
struct TUtf8Char {
  char32_t codePoint = 0;  // valid only when `valid`
  std::size_t length = 1;  // bytes taken; for an invalid run, at least 1
  bool valid = false;
};

// Decodes the character starting at `pos` (which must lie inside `text`).
// Overlong forms, encoded surrogates, values above U+10FFFF, stray
// continuation bytes and sequences cut short are invalid; an invalid run is
// the longest start of a sequence that could still have been valid (at least
// one byte), so a cut character counts once and the byte that cut it is read
// afresh.
TUtf8Char DecodeUtf8(std::string_view text, std::size_t pos);

// True when the whole text is valid UTF-8.
bool IsValidUtf8(std::string_view text);

// Appends the UTF-8 form of `codePoint` (which must be a Unicode scalar value).
void AppendUtf8(std::string& out, char32_t codePoint);

// Windows-1250 bytes to UTF-8. Every byte maps to one character: the five
// bytes the code page leaves unassigned (0x81, 0x83, 0x88, 0x90, 0x98) become
// the C1 control of the same number, so any byte string survives the way
// there and back unchanged.
std::string Windows1250ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1250. A character the code page cannot hold, and every
// invalid run of bytes, becomes one "?"; `replaced` (when given) is increased
// by the number of them.
std::string Utf8ToWindows1250(std::string_view utf8, std::size_t* replaced = nullptr);

// The same pair for Windows-1251; its one unassigned byte is 0x98.
std::string Windows1251ToUtf8(std::string_view bytes);
std::string Utf8ToWindows1251(std::string_view utf8, std::size_t* replaced = nullptr);

}  // namespace kestra::protocol
