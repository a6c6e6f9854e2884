// Copyright (c) 2026 Kestra workbench developers.
// The short and full control-character tables and the notation conversions.
#include "protocol/notation.h"

#include "protocol/text.h"

#include <array>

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
  std::span<const TControlChar> table;
  explicit NameIndex(std::span<const TControlChar> t) : table(t) {
    for (const auto& c : table) {
      names[c.code] = c.name;
    }
  }
  int CodeOf(std::string_view name) const {
    for (const auto& c : table) {
      if (c.name == name) {
        return c.code;
      }
    }
    return -1;
  }
};

const NameIndex& IndexFor(NotationTable table) {
  static const NameIndex shortIndex(kShort);
  static const NameIndex fullIndex(kFull);
  return table == NotationTable::Short ? shortIndex : fullIndex;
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
  // Names start with "<", end with ">" and hold neither in between, so no two
  // matches overlap and one left-to-right pass replaces them all, in the
  // same way as replacing the table's names one after another.
  ByteString named;
  named.reserve(text.size());
  const NameIndex& index = IndexFor(table);
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const std::size_t close = text.find('>', i + 1);
      if (close != ByteString::npos && close - i < 8) {
        const std::string_view candidate(text.data() + i, close - i + 1);
        const auto code = index.CodeOf(candidate);
        if (code >= 0) {
          named.push_back(static_cast<char>(code));
          i = close + 1;
          continue;
        }
      }
    }
    named.push_back(text[i++]);
  }

  // Numbered groups: "<#$" hex digits ">" becomes one byte, each group read
  // from its own digits; a group with bad digits vanishes, and an unclosed
  // one swallows the rest. A decoded byte may complete a new "<#$" with what
  // stands before it, which is then decoded in turn.
  ByteString out;
  out.reserve(named.size());
  auto endsWithGroupStart = [&out] {
    return out.size() >= 3 && out.compare(out.size() - 3, 3, "<#$") == 0;
  };
  std::size_t i = 0;
  while (i < named.size()) {
    out.push_back(named[i++]);
    while (endsWithGroupStart()) {
      out.resize(out.size() - 3);
      const std::size_t close = named.find('>', i);
      if (close == ByteString::npos) {
        return out;
      }
      // Up to eight digits make a number; a longer run does not convert.
      bool valid = close > i && close - i <= 8;
      unsigned value = 0;
      for (std::size_t d = i; valid && d < close; ++d) {
        const int v = AnyCaseHexDigit(named[d]);
        valid = v >= 0;
        value = (value << 4) | static_cast<unsigned>(v);
      }
      i = close + 1;
      if (valid) {
        out.push_back(static_cast<char>(value & 0xFF));
      }
    }
  }
  return out;
}

}  // namespace kestra::protocol
