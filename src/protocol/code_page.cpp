// Copyright (c) 2026 Kestra workbench developers.
// The Windows-1250 and Windows-1251 tables and the UTF-8 decoding they rest on.
#include "protocol/code_page.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kestra::protocol {

namespace {

using TUpperHalf = std::array<char16_t, 128>;

// Unicode code points of the bytes 0x80 … 0xFF. An unassigned byte maps to
// the C1 control of the same number, as the Windows conversion routines do,
// so that a file holding one reads and writes back unchanged.
constexpr TUpperHalf kWindows1250 = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// The same for Windows-1251 (Cyrillic, the Macedonian printers' code page).
constexpr TUpperHalf kWindows1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Code point -> byte, sorted by code point, made once at compile time so
// that encoding a long text is a binary search per character, not a scan.
using TReverse = std::array<std::pair<char16_t, unsigned char>, 128>;

constexpr TReverse Reverse(const TUpperHalf& upper) {
  TReverse out{};
  for (std::size_t i = 0; i < upper.size(); ++i) {
    out[i] = {upper[i], static_cast<unsigned char>(0x80 + i)};
  }
  std::sort(out.begin(), out.end());
  return out;
}

constexpr TReverse kWindows1250Reverse = Reverse(kWindows1250);
constexpr TReverse kWindows1251Reverse = Reverse(kWindows1251);

// Each code point may stand in its table once, or the way back is ambiguous.
constexpr bool Unique(const TReverse& reverse) {
  for (std::size_t i = 1; i < reverse.size(); ++i) {
    if (reverse[i - 1].first == reverse[i].first) {
      return false;
    }
  }
  return true;
}
static_assert(Unique(kWindows1250Reverse) && Unique(kWindows1251Reverse));

// The byte for `codePoint`, or -1 when the code page has none.
int Encode(const TReverse& reverse, char32_t codePoint) {
  if (codePoint < 0x80) {
    return static_cast<int>(codePoint);
  }
  if (codePoint > 0xFFFF) {
    return -1;
  }
  const auto key = static_cast<char16_t>(codePoint);
  const auto it = std::lower_bound(reverse.begin(), reverse.end(), key,
                                   [](const auto& entry, char16_t k) { return entry.first < k; });
  return it != reverse.end() && it->first == key ? it->second : -1;
}

std::string ToUtf8(const TUpperHalf& upper, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      AppendUtf8(out, upper[b - 0x80]);
    }
  }
  return out;
}

std::string FromUtf8(const TReverse& reverse, std::string_view utf8, std::size_t* replaced) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t misses = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const TUtf8Char c = DecodeUtf8(utf8, pos);
    const int byte = c.valid ? Encode(reverse, c.codePoint) : -1;
    if (byte < 0) {
      out += '?';
      ++misses;
    } else {
      out += static_cast<char>(byte);
    }
    pos += c.length;
  }
  if (replaced) {
    *replaced += misses;
  }
  return out;
}

}  // namespace

TUtf8Char DecodeUtf8(std::string_view text, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    return {b0, 1, true};
  }
  std::size_t need = 0;
  char32_t cp = 0;
  // The range allowed for the second byte; the lead bytes E0, ED, F0 and F4
  // narrow it to rule out overlong forms, surrogates and values past U+10FFFF.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) {
      lo = 0xA0;
    } else if (b0 == 0xED) {
      hi = 0x9F;
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) {
      lo = 0x90;
    } else if (b0 == 0xF4) {
      hi = 0x8F;
    }
  } else {
    return {0, 1, false};  // a continuation byte, C0, C1 or F5..FF
  }
  std::size_t length = 1;
  for (std::size_t i = 0; i < need; ++i) {
    if (pos + length >= text.size()) {
      return {0, length, false};
    }
    const auto b = static_cast<unsigned char>(text[pos + length]);
    if (b < lo || b > hi) {
      return {0, length, false};
    }
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    ++length;
  }
  return {cp, length, true};
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const TUtf8Char c = DecodeUtf8(text, pos);
    if (!c.valid) {
      return false;
    }
    pos += c.length;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  const auto add = [&out](char32_t bits) { out += static_cast<char>(bits); };
  if (codePoint < 0x80) {
    add(codePoint);
  } else if (codePoint < 0x800) {
    add(0xC0 | (codePoint >> 6));
    add(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    add(0xE0 | (codePoint >> 12));
    add(0x80 | ((codePoint >> 6) & 0x3F));
    add(0x80 | (codePoint & 0x3F));
  } else {
    add(0xF0 | (codePoint >> 18));
    add(0x80 | ((codePoint >> 12) & 0x3F));
    add(0x80 | ((codePoint >> 6) & 0x3F));
    add(0x80 | (codePoint & 0x3F));
  }
}

std::string Windows1250ToUtf8(std::string_view bytes) {
  return ToUtf8(kWindows1250, bytes);
}

std::string Utf8ToWindows1250(std::string_view utf8, std::size_t* replaced) {
  return FromUtf8(kWindows1250Reverse, utf8, replaced);
}

std::string Windows1251ToUtf8(std::string_view bytes) {
  return ToUtf8(kWindows1251, bytes);
}

std::string Utf8ToWindows1251(std::string_view utf8, std::size_t* replaced) {
  return FromUtf8(kWindows1251Reverse, utf8, replaced);
}

}  // namespace kestra::protocol
