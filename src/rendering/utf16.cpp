// Copyright (c) 2026 Kestra workbench developers.
// UTF-8 and UTF-16 conversion for the library's C interface.
#include "rendering/utf16.h"

namespace kestra::rendering {

namespace {

// Decodes one code point at text[i], advancing i; U+FFFD for malformed input.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80)
    return lead;
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  // The lead's high bits give the number of continuation bytes and the smallest value that length
  // may encode; e.g. C3 A9 has lead C3, so extra = 1, cp = 0x03, and the loop makes (0x03 << 6) |
  // 0x29 = 0xE9.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    // A stray continuation byte or an F8 to FF lead becomes U+FFFD after consuming just that one
    // byte.
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    // On a bad continuation, i is left on it, so that byte is decoded again as a new lead.
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80)
      return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  // Overlong forms such as C0 80 (cp 0, below minimum 0x80), values past U+10FFFF and surrogate
  // code points all become U+FFFD.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0xFFFD;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text, std::size_t maxUnits) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = DecodeUtf8(text, i);
    // Code points above the BMP need a surrogate pair: U+1F600 gives v = 0xF600, so D83D then
    // DE00. Room for both units is checked first, so a cut never leaves half a pair.
    if (cp >= 0x10000) {
      if (out.size() + 2 > maxUnits)
        break;
      const char32_t v = cp - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      if (out.size() + 1 > maxUnits)
        break;
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(const char16_t* text) {
  std::string out;
  if (!text)
    return out;
  for (std::size_t i = 0; text[i]; ++i) {
    char32_t cp = text[i];
    // A high surrogate followed by a low one combines into one code point; text[i + 1] stays in
    // bounds because the current unit is non-zero, so at worst the next unit is the terminator.
    if (cp >= 0xD800 && cp <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace kestra::rendering
