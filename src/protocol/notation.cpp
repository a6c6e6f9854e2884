// Copyright (c) 2026 Kestra workbench developers.
// The short and full control-character tables and the notation conversions.
#include "protocol/notation.h"

#include <array>
#include <cstdio>

namespace kestra::protocol {

namespace {

constexpr std::array<TControlChar, 23> kShort = {{
    {1, "<SOH>"},  {2, "<STX>"},  {3, "<ETX>"},  {4, "<EOT>"},  {5, "<ENQ>"},  {6, "<ACK>"},
    {7, "<BEL>"},  {8, "<BS>"},   {9, "<WCK>"},  {10, "<LF>"},  {12, "<FF>"},  {13, "<CR>"},
    {14, "<SO>"},  {16, "<DLE>"}, {17, "<DC1>"}, {19, "<DC3>"}, {20, "<DC4>"}, {21, "<NAK>"},
    {23, "<ETB>"}, {24, "<CAN>"}, {26, "<SUB>"}, {27, "<ESC>"}, {28, "<FS>"},
}};

constexpr std::array<TControlChar, 33> kFull = {{
    {0, "<NUL>"},  {1, "<SOH>"},  {2, "<STX>"},  {3, "<ETX>"},  {4, "<EOT>"},  {5, "<ENQ>"},
    {6, "<ACK>"},  {7, "<BEL>"},  {8, "<BS>"},   {9, "<WCK>"},  {10, "<LF>"},  {11, "<VT>"},
    {12, "<FF>"},  {13, "<CR>"},  {14, "<SO>"},  {15, "<SI>"},  {16, "<DLE>"}, {17, "<DC1>"},
    {18, "<DC2>"}, {19, "<DC3>"}, {20, "<DC4>"}, {21, "<NAK>"}, {22, "<SYN>"}, {23, "<ETB>"},
    {24, "<CAN>"}, {25, "<EM>"},  {26, "<SUB>"}, {27, "<ESC>"}, {28, "<FS>"},  {29, "<GS>"},
    {30, "<RS>"},  {31, "<US>"},  {64, "<RVI>"},
}};

// Name lookup by byte, built once per table.
struct NameIndex {
  std::array<std::string_view, 256> names{};
  explicit NameIndex(std::span<const TControlChar> table) {
    for (const auto& c : table) {
      names[c.code] = c.name;
    }
  }
};

const NameIndex& IndexFor(NotationTable table) {
  static const NameIndex shortIndex(kShort);
  static const NameIndex fullIndex(kFull);
  return table == NotationTable::Short ? shortIndex : fullIndex;
}

void ReplaceAll(ByteString& text, std::string_view from, char to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != ByteString::npos) {
    text.replace(pos, from.size(), 1, to);
    ++pos;
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

std::span<const TControlChar> ControlChars(NotationTable table) {
  if (table == NotationTable::Short) {
    return kShort;
  }
  return kFull;
}

ByteString ToNotation(const ByteString& bytes, NotationTable table) {
  const NameIndex& index = IndexFor(table);
  ByteString out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b <= 0x7A) {
      out.push_back(ch);
    } else if (!index.names[b].empty()) {
      out.append(index.names[b]);
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      out.append("<#$");
      out.push_back(kDigits[b >> 4]);
      out.push_back(kDigits[b & 0x0F]);
      out.push_back('>');
    }
  }
  return out;
}

ByteString FromNotation(const ByteString& text, NotationTable table) {
  ByteString out = text;
  for (const auto& c : ControlChars(table)) {
    ReplaceAll(out, c.name, static_cast<char>(c.code));
  }
  // Numbered groups: "<#$" hex digits ">" becomes one byte. Every group is
  // read from its own digits, and a group with bad digits vanishes.
  std::size_t pos = 0;
  while ((pos = out.find("<#$", pos)) != ByteString::npos) {
    const std::size_t digitsStart = pos + 3;
    const std::size_t close = out.find('>', digitsStart);
    if (close == ByteString::npos) {
      out.erase(pos);
      break;
    }
    // Up to eight digits make a number; a longer run does not convert.
    bool valid = close > digitsStart && close - digitsStart <= 8;
    unsigned value = 0;
    for (std::size_t i = digitsStart; i < close; ++i) {
      const int v = HexValue(out[i]);
      if (v < 0) {
        valid = false;
        break;
      }
      value = (value << 4) | static_cast<unsigned>(v);
    }
    if (valid) {
      out.replace(pos, close - pos + 1, 1, static_cast<char>(value & 0xFF));
    } else {
      out.erase(pos, close - pos + 1);
    }
    // A decoded byte may complete a new "<#$" with the two characters before
    // it; the text is searched again from there, as long as any group is left.
    pos = pos >= 2 ? pos - 2 : 0;
  }
  return out;
}

}  // namespace kestra::protocol
