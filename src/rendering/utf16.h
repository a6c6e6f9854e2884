// Copyright (c) 2026 Kestra workbench developers.
// UTF-8 and UTF-16 conversion for the library's C interface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestra::rendering {

// UTF-16 text of a UTF-8 string, at most `maxUnits` code units long; a cut
// never splits a surrogate pair. Malformed UTF-8 becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text, std::size_t maxUnits = std::u16string::npos);
// UTF-8 text of a NUL-terminated UTF-16 string; lone surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* text);

}  // namespace kestra::rendering
