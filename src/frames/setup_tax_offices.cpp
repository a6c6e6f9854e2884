// Copyright (c) 2026 Kestra workbench developers.
#include "frames/setup_tax_offices.h"

#include <algorithm>

#include "protocol/code_page.h"
#include "protocol/text.h"

namespace kestra::frames {

namespace {

// Upper case in Windows-1250, where every Polish letter is one byte.
std::string Folded(const std::string& utf8) {
  // AsciiUpper handles only A to Z. The switch then maps each of the nine commented Polish
  // lower-case bytes to its upper-case byte, and every other byte passes through. A filter and a
  // caption therefore compare alike whatever the case of their Polish letters.
  std::string text = protocol::AsciiUpper(protocol::Utf8ToWindows1250(utf8));
  for (char& c : text) {
    switch (static_cast<unsigned char>(c)) {
      case 0xB9:
        c = '\xA5';
        break;  // ą
      case 0xE6:
        c = '\xC6';
        break;  // ć
      case 0xEA:
        c = '\xCA';
        break;  // ę
      case 0xB3:
        c = '\xA3';
        break;  // ł
      case 0xF1:
        c = '\xD1';
        break;  // ń
      case 0xF3:
        c = '\xD3';
        break;  // ó
      case 0x9C:
        c = '\x8C';
        break;  // ś
      case 0x9F:
        c = '\x8F';
        break;  // ź
      case 0xBF:
        c = '\xAF';
        break;  // ż
      default:
        break;
    }
  }
  return text;
}

}  // namespace

// Lines are split on newline and a trailing carriage return is dropped, so CRLF and LF files read
// the same. A last line without a newline is still read. The first line is skipped as the header
// whatever it holds, and blank lines are skipped without being counted.
std::vector<TTaxOffice> ParseTaxOffices(const std::string& csv, int* skipped) {
  std::vector<TTaxOffice> offices;
  int bad = 0;
  std::size_t from = 0;
  bool header = true;
  while (from < csv.size()) {
    auto end = csv.find('\n', from);
    std::string line = csv.substr(from, end == std::string::npos ? std::string::npos : end - from);
    from = end == std::string::npos ? csv.size() : end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (header) {
      header = false;
      continue;
    }
    if (std::string(protocol::TrimBlanks(line)).empty()) {
      continue;
    }
    // A line needs exactly two semicolons, so "a;b" and "a;b;c;d" are both counted as bad. The
    // fields map in order to code, name and voivodeship, each trimmed.
    const auto first = line.find(';');
    const auto second = first == std::string::npos ? first : line.find(';', first + 1);
    if (second == std::string::npos || line.find(';', second + 1) != std::string::npos) {
      ++bad;
      continue;
    }
    TTaxOffice o{std::string(protocol::TrimBlanks(line.substr(0, first))),
                 std::string(protocol::TrimBlanks(line.substr(first + 1, second - first - 1))),
                 std::string(protocol::TrimBlanks(line.substr(second + 1)))};
    // The code must be exactly four digits, the name 1 to 200 bytes and the voivodeship at most
    // 100 bytes, which may be empty. Sizes count bytes of the UTF-8 text, so a Polish letter
    // counts twice.
    if (o.code.size() != 4 || o.code.find_first_not_of("0123456789") != std::string::npos ||
        o.name.empty() || o.name.size() > 200 || o.voivodeship.size() > 100) {
      ++bad;
      continue;
    }
    offices.push_back(std::move(o));
  }
  // skipped is written only when given. An empty text gives no offices and 0 bad lines.
  if (skipped) {
    *skipped = bad;
  }
  return offices;
}

std::string TaxOfficeCaption(const TTaxOffice& office) {
  return office.name + " (" + office.code + ")";
}

std::vector<TTaxOffice> FilterTaxOffices(const std::vector<TTaxOffice>& offices,
                                         const std::string& filter) {
  // The filter is trimmed and folded once, while each office's caption and voivodeship are folded
  // on every call. An empty filter matches everything, since finding an empty string returns 0.
  // The caption holds the code, so typing a code also finds its office. The input order is kept.
  const std::string wanted = Folded(std::string(protocol::TrimBlanks(filter)));
  std::vector<TTaxOffice> out;
  std::copy_if(offices.begin(), offices.end(), std::back_inserter(out),
               [&wanted](const TTaxOffice& o) {
                 return Folded(TaxOfficeCaption(o)).find(wanted) != std::string::npos ||
                        Folded(o.voivodeship).find(wanted) != std::string::npos;
               });
  return out;
}

}  // namespace kestra::frames
