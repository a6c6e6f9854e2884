// Copyright (c) 2026 Kestra workbench developers.
// The 128-row conversion table and the charset conversions built on it.
#include "protocol/charset.h"
#include "protocol/charset_column.h"

#include <array>

namespace kestra::protocol {

namespace {

using Row = std::array<unsigned char, 4>;

constexpr std::array<Row, 128> kTable = {{
#include "protocol/charset_table.inc"
}};

}  // namespace

const char* CharacterSetName(CharacterSet set) {
  switch (set) {
    case CharacterSet::Windows1250:
      return "WINDOWS";
    case CharacterSet::Iso88592:
      return "ISO 8859-2 (ISO LATIN2)";
    case CharacterSet::Mazovia:
      return "MAZOVIA";
    case CharacterSet::Cp852:
      return "CP852";
  }
  return "WINDOWS";
}

unsigned char CharsetTableCell(int row, CharsetColumn column) {
  return kTable.at(static_cast<std::size_t>(row))[static_cast<std::size_t>(column)];
}

ByteString ConvertCharset(const ByteString& bytes, CharsetColumn source, CharsetColumn target) {
  const auto s = static_cast<std::size_t>(source);
  const auto t = static_cast<std::size_t>(target);
  // One lookup table per call instead of a row search per byte: the first
  // row whose source column holds the byte wins, unmatched bytes stay.
  std::array<unsigned char, 128> map{};
  std::array<bool, 128> mapped{};
  for (const Row& row : kTable) {
    const unsigned char from = row[s];
    if (from >= 0x80 && !mapped[from - 0x80]) {
      mapped[from - 0x80] = true;
      map[from - 0x80] = row[t];
    }
  }
  ByteString out = bytes;
  for (char& ch : out) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 && mapped[b - 0x80]) {
      ch = static_cast<char>(map[b - 0x80]);
    }
  }
  return out;
}

CharsetColumn ColumnOf(CharacterSet set) {
  switch (set) {
    case CharacterSet::Windows1250:
      return CharsetColumn::Windows1250;
    case CharacterSet::Iso88592:
      return CharsetColumn::Iso88592;
    case CharacterSet::Mazovia:
      return CharsetColumn::Mazovia;
    case CharacterSet::Cp852:
      return CharsetColumn::Cp852;
  }
  return CharsetColumn::Windows1250;
}

ByteString ConvertText(const ByteString& windows1250, CharacterSet printerSet) {
  if (printerSet == CharacterSet::Windows1250) {
    return windows1250;
  }
  return ConvertCharset(windows1250, CharsetColumn::Windows1250, ColumnOf(printerSet));
}

}  // namespace kestra::protocol
