// Copyright (c) 2026 Kestra workbench developers.
// The non-fiscal printout's files: the ".dwn" file (INI sections per control, Windows-1250) and
// the XML export.
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frames/reports_builders.h"
#include "protocol/code_page.h"
#include "protocol/text.h"

namespace kestra::frames {

namespace {

// Each flag section holds one "Checked" key. The section name is also the control's key in the
// values map, so one string names the control, its value and its section in the file.
const char* const kFlagSections[] = {"SendHeader",
                                     "SendLines",
                                     "SendFooter",
                                     "MarginFlag",
                                     "SaveToCopyOnlyFlag",
                                     "WithoutPrintoutHeaderFlag",
                                     "WithoutNonfiscalStripesFlag",
                                     "NonFiscalReportIndependentCB"};
// Each text section holds one "Text" key. It is UTF-8 in the values map and Windows-1250 in the
// file.
const char* const kTextSections[] = {
    "NonFiscalReportTypeIDED",          "NonFiscalReportHeaderIDED",
    "NonFiscalReportSystemNumberED",    "NonFiscalReportAdditionalLine1ED",
    "NonFiscalReportAdditionalLine2ED", "NonFiscalReportAdditionalLine3ED"};
// Both list sections hold an "ItemIndex" key, where -1 means that no entry is chosen.
constexpr const char* kTypeList = "NonFiscalReportTypeCB";
constexpr const char* kHeaderList = "NonFiscalReportHeaderIndexCB";

// A file larger than this is no printout file.
constexpr std::uintmax_t kMaxFileSize = 4 * 1024 * 1024;
// A damaged file does not flood the message with every line it skipped.
constexpr std::size_t kMaxSkippedShown = 20;

// Two uppercase hex digits of the low byte, so 26 gives "1A". Bits above the eighth are dropped,
// so 256 gives "00".
std::string Hex2(int value) {
  static const char kHex[] = "0123456789ABCDEF";
  return {kHex[(value >> 4) & 15], kHex[value & 15]};
}

// A missing key reads as an empty string and is not inserted, which lets a const map be read.
std::string Get(const TValues& v, const std::string& key) {
  const auto it = v.find(key);
  return it == v.end() ? std::string() : it->second;
}

// One section in file order. Its keys keep their order and any duplicates, and their values are
// the raw bytes of the file.
struct TIniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;  // Windows-1250
};

// Writes to path plus ".tmp", then renames that over the target, so a failed write leaves an
// existing file as it was. On any failure the temporary file is removed and EReportInputError is
// thrown.
void WriteAtomically(const std::string& path, const std::string& bytes) {
  const std::filesystem::path target(path);
  const std::filesystem::path temp = target.string() + ".tmp";
  {
    // The inner scope closes the stream before the rename. The flush and the state check catch
    // write errors before the file is moved into place.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw EReportInputError("Nie można zapisać pliku " + path + ".");
    }
  }
  std::error_code ec;
  // std::filesystem::rename replaces an existing regular file, so saving over an old printout file
  // needs no separate delete.
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    throw EReportInputError("Nie można zapisać pliku " + path + ".");
  }
}

// Reads the file as raw bytes and checks its size before reading. For example, a 5 MiB file is
// over the 4 MiB limit and throws without being read. A missing file already fails in file_size.
std::string ReadWhole(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    throw EReportInputError("Nie można otworzyć pliku " + path + ".");
  }
  if (size > kMaxFileSize) {
    throw EReportInputError("Plik " + path + " jest za duży na plik z wydrukiem.");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw EReportInputError("Nie można otworzyć pliku " + path + ".");
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sections of an INI text; lines that are neither a section nor a key are
// reported in `skipped`.
std::vector<TIniSection> ParseIni(const std::string& text, std::vector<std::string>* skipped) {
  std::vector<TIniSection> sections;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Every line is counted, blank and comment lines too, so a skipped line's message gives its true
  // line in the file.
  while (std::getline(in, line)) {
    ++number;
    // getline removes only '\n'. CRLF files would otherwise leave '\r' at the end of each value.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    const std::string trimmed(protocol::TrimBlanks(line));
    // Blank lines and ';' comments are ignored without being reported.
    if (trimmed.empty() || trimmed[0] == ';') {
      continue;
    }
    // "[x]" opens a section, while "[]" has size 2, falls through and is reported. The name is not
    // trimmed inside the brackets, so "[ A ]" gives " A ".
    if (trimmed.front() == '[' && trimmed.back() == ']' && trimmed.size() > 2) {
      sections.push_back({trimmed.substr(1, trimmed.size() - 2), {}});
      continue;
    }
    // The '=' is searched in the untrimmed line. The key is trimmed, but the value keeps
    // everything after the first '=' as it is, so "  Text= a=b" gives key "Text" and value " a=b".
    // Keys that come before any section are reported.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0 || sections.empty()) {
      if (skipped) {
        skipped->push_back("linia " + std::to_string(number) +
                           ": nie jest ani sekcją, ani kluczem");
      }
      continue;
    }
    sections.back().keys.emplace_back(std::string(protocol::TrimBlanks(line.substr(0, eq))),
                                      line.substr(eq + 1));
  }
  return sections;
}

// Matches section and key without regard to case. Among sections of the same name, the first one
// that has the key wins. The pointer points into `ini` and is valid only while it lives.
const std::string* Find(const std::vector<TIniSection>& ini, const std::string& section,
                        const std::string& key) {
  for (const TIniSection& s : ini) {
    if (protocol::SameTextNoCase(s.name, section)) {
      for (const auto& [k, value] : s.keys) {
        if (protocol::SameTextNoCase(k, key)) {
          return &value;
        }
      }
    }
  }
  return nullptr;
}

// These are the sections SavePrintoutFile writes itself. Only sections outside this set survive
// from an old file.
bool IsOurSection(const std::string& name) {
  for (const char* s : kFlagSections) {
    if (protocol::SameTextNoCase(name, s))
      return true;
  }
  for (const char* s : kTextSections) {
    if (protocol::SameTextNoCase(name, s))
      return true;
  }
  return protocol::SameTextNoCase(name, kTypeList) || protocol::SameTextNoCase(name, kHeaderList) ||
         protocol::SameTextNoCase(name, kLinesGrid);
}

// The header variants of the printout at list position `index`.
const std::vector<const char*>& HeadersOf(int index) {
  // `index` must already be within the catalogue, and the caller checks that.
  return PrintoutCatalogue()[static_cast<std::size_t>(index)].headers;
}

}  // namespace

// Builds the whole file in memory with CRLF line ends: this page's sections in a fixed order, then
// the kept foreign sections. The result is written atomically.
void SavePrintoutFile(const std::string& path, const TValues& v) {
  // Other sections of a file written over stay as they were.
  std::vector<TIniSection> kept;
  std::error_code ec;
  // An error while checking counts as "no file", so nothing is kept.
  if (std::filesystem::exists(path, ec)) {
    try {
      // Lines skipped in the old file are ignored here because no list is passed.
      for (TIniSection& s : ParseIni(ReadWhole(path), nullptr)) {
        if (!IsOurSection(s.name)) {
          kept.push_back(std::move(s));
        }
      }
    } catch (const EReportInputError&) {
      // An unreadable old file is simply replaced.
    }
  }
  std::string out;
  auto section = [&out](const std::string& name) { out += "[" + name + "]\r\n"; };
  auto key = [&out](const std::string& name, const std::string& value) {
    out += name + "=" + value + "\r\n";
  };
  for (const char* s : kFlagSections) {
    section(s);
    // Any value other than "1" is saved as "0".
    key("Checked", Get(v, s) == "1" ? "1" : "0");
  }
  section(kTypeList);
  // An empty index is saved as -1; any other value is written unchanged.
  key("ItemIndex", Get(v, kTypeList).empty() ? "-1" : Get(v, kTypeList));
  section(kHeaderList);
  key("ItemIndex", Get(v, kHeaderList).empty() ? "-1" : Get(v, kHeaderList));
  for (const char* s : kTextSections) {
    section(s);
    // Only this page's text is converted to Windows-1250. The kept sections go back out as the raw
    // bytes that were read.
    key("Text", protocol::Utf8ToWindows1250(Get(v, s)));
  }
  section(kLinesGrid);
  const TGrid grid = GridValue(v, kLinesGrid);
  // Only non-empty cells are written, as "Cells_CC_RR" with a zero-based column and a one-based
  // row. Row index 0, column 3 gives "Cells_03_01", which is the layout LoadPrintoutFile parses.
  for (std::size_t r = 0; r < grid.size(); ++r) {
    for (std::size_t c = 0; c < grid[r].size(); ++c) {
      if (!grid[r][c].empty()) {
        key("Cells_" + Hex2(static_cast<int>(c)) + "_" + Hex2(static_cast<int>(r + 1)),
            protocol::Utf8ToWindows1250(grid[r][c]));
      }
    }
  }
  // Foreign sections are appended after this page's own, keeping their keys and order.
  for (const TIniSection& s : kept) {
    section(s.name);
    for (const auto& [k, value] : s.keys) {
      key(k, value);
    }
  }
  WriteAtomically(path, out);
}

// An out-of-range index leaves the values untouched. Otherwise it stores the list position and the
// printout's number. The header list becomes 0 when the printout has variants and -1 when it has
// none, and the header ID is "0" in both cases.
void SelectPrintout(TValues& v, int index) {
  const auto& catalogue = PrintoutCatalogue();
  if (index < 0 || index >= static_cast<int>(catalogue.size())) {
    return;
  }
  v[kTypeList] = std::to_string(index);
  v["NonFiscalReportTypeIDED"] = std::to_string(catalogue[index].number);
  const bool any = !catalogue[index].headers.empty();
  v[kHeaderList] = any ? "0" : "-1";
  v["NonFiscalReportHeaderIDED"] = "0";
}

// The list position is stored as given, but the ID is clamped, so -1 stores "-1" and ID "0".
void SelectHeader(TValues& v, int position) {
  v[kHeaderList] = std::to_string(position);
  v["NonFiscalReportHeaderIDED"] = std::to_string(std::max(position, 0));
}

// Fills `v` from the file and returns a message for each entry that could not be used. Sections
// missing from the file leave their values as they were, except the grid, which is always cleared.
// An unreadable file throws from ReadWhole.
std::vector<std::string> LoadPrintoutFile(const std::string& path, TValues& v) {
  std::vector<std::string> skipped;
  const std::vector<TIniSection> ini = ParseIni(ReadWhole(path), &skipped);
  // Accepts an optional '-' and one to six digits, so atoi cannot overflow. " -1 " gives -1, while
  // "+2" and "1234567" are reported. A missing key returns false without a message.
  auto readInt = [&](const char* section, int& out) {
    const std::string* text = Find(ini, section, "ItemIndex");
    if (!text) {
      return false;
    }
    const std::string t(protocol::TrimBlanks(*text));
    const bool negative = !t.empty() && t[0] == '-';
    const std::string digits = negative ? t.substr(1) : t;
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      skipped.push_back(std::string(section) + ": \"" + protocol::Windows1250ToUtf8(t) +
                        "\" nie jest pozycją listy");
      return false;
    }
    out = negative ? -std::atoi(digits.c_str()) : std::atoi(digits.c_str());
    return true;
  };
  for (const char* s : kFlagSections) {
    if (const std::string* text = Find(ini, s, "Checked")) {
      // "1", "TRUE", "0" and "FALSE" are accepted in any case. Any other value is reported and
      // leaves the flag unchanged.
      const std::string t = protocol::AsciiUpper(std::string(protocol::TrimBlanks(*text)));
      if (t == "1" || t == "TRUE") {
        v[s] = "1";
      } else if (t == "0" || t == "FALSE") {
        v[s] = "0";
      } else {
        skipped.push_back(std::string(s) + ": \"" + protocol::Windows1250ToUtf8(*text) +
                          "\" nie jest wartością logiczną");
      }
    }
  }
  // The printout first: choosing it refills the header list.
  int index = 0;
  // -1 is taken silently as "no printout" and leaves the current choice as it is.
  if (readInt(kTypeList, index)) {
    if (index >= 0 && index < static_cast<int>(PrintoutCatalogue().size())) {
      SelectPrintout(v, index);
    } else if (index != -1) {
      skipped.push_back(std::string(kTypeList) + ": nie ma wydruku na pozycji " +
                        std::to_string(index));
    }
  }
  // The header index is checked against the printout now in `v`. If the file gave no usable type,
  // that is the one chosen before the load.
  if (readInt(kHeaderList, index)) {
    const std::string& type = Get(v, kTypeList);
    const int printout = type.empty() ? -1 : std::atoi(type.c_str());
    const int variants = printout >= 0 && printout < static_cast<int>(PrintoutCatalogue().size())
                             ? static_cast<int>(HeadersOf(printout).size())
                             : 0;
    if (index >= 0 && index < variants) {
      SelectHeader(v, index);
    } else if (index != -1) {
      skipped.push_back(std::string(kHeaderList) + ": nie ma wariantu nagłówka na pozycji " +
                        std::to_string(index));
    }
  }
  // The texts come after the list selections, so the ID texts in the file override the IDs that
  // SelectPrintout and SelectHeader wrote.
  for (const char* s : kTextSections) {
    if (const std::string* text = Find(ini, s, "Text")) {
      v[s] = protocol::Windows1250ToUtf8(*text);
    }
  }
  // The grid: emptied, then every readable cell key.
  const int columns = static_cast<int>(LinesGridColumns().size());
  // Cell keys of every row are erased first, so cells absent from the file end up empty rather
  // than keeping earlier content.
  for (int r = 1; r <= kLinesGridRows; ++r) {
    for (int c = 0; c < columns; ++c) {
      v.erase(GridKey(kLinesGrid, r, c));
    }
  }
  v[kLinesGrid] = "";
  // Every section with the grid's name is read, so when names repeat, later keys overwrite earlier
  // cells.
  for (const TIniSection& s : ini) {
    if (!protocol::SameTextNoCase(s.name, kLinesGrid)) {
      continue;
    }
    for (const auto& [k, value] : s.keys) {
      // "Cells_CC_RR"
      int c = -1, r = -1;
      // The key must be exactly 11 characters, with the prefix in any case and hex digits in any
      // case. "cells_0a_02" gives column 10 and row 2.
      if (k.size() == 11 && protocol::SameTextNoCase(k.substr(0, 6), "Cells_") && k[8] == '_') {
        const int c1 = protocol::AnyCaseHexDigit(k[6]), c2 = protocol::AnyCaseHexDigit(k[7]);
        const int r1 = protocol::AnyCaseHexDigit(k[9]), r2 = protocol::AnyCaseHexDigit(k[10]);
        if (c1 >= 0 && c2 >= 0 && r1 >= 0 && r2 >= 0) {
          c = c1 * 16 + c2;
          r = r1 * 16 + r2;
        }
      }
      // The column is zero-based and the row one-based, matching the r + 1 of SavePrintoutFile.
      // Row 0 and columns past LinesGridColumns are reported.
      if (c < 0 || c >= columns || r < 1 || r > kLinesGridRows) {
        skipped.push_back(std::string(kLinesGrid) + ": klucz \"" + protocol::Windows1250ToUtf8(k) +
                          "\" nie wskazuje komórki tabeli");
        continue;
      }
      v[GridKey(kLinesGrid, r, c)] = protocol::Windows1250ToUtf8(value);
    }
  }
  // The list is capped with a summary line. For example, 25 messages keep the first 20 and add "i
  // 5 innych".
  if (skipped.size() > kMaxSkippedShown) {
    const std::size_t more = skipped.size() - kMaxSkippedShown;
    skipped.resize(kMaxSkippedShown);
    skipped.push_back("i " + std::to_string(more) + " innych");
  }
  return skipped;
}

// The root carries the ID and header ID texts, followed by SystemNo, one LINE per numbered grid
// row, and always three AdditionLines elements.
std::string PrintoutXml(const TValues& v) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto root = doc.append_child("Printout");
  root.append_attribute("ID") = Get(v, "NonFiscalReportTypeIDED").c_str();
  root.append_attribute("HeaderID") = Get(v, "NonFiscalReportHeaderIDED").c_str();
  root.append_child("SystemNo").append_attribute("value") =
      Get(v, "NonFiscalReportSystemNumberED").c_str();
  const TGrid grid = GridValue(v, kLinesGrid);
  for (const auto& row : grid) {
    // Rows whose first cell, after trimming, is not 1 to 9 digits give no LINE, so empty rows are
    // left out.
    const std::string number(protocol::TrimBlanks(row.empty() ? "" : row[0]));
    if (number.empty() || number.size() > 9 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    auto line = root.append_child("LINE");
    line.append_attribute("no") = number.c_str();
    // Starts at column 1, so the number is not repeated as a param.
    for (std::size_t c = 1; c < row.size(); ++c) {
      const std::string text(protocol::TrimBlanks(row[c]));
      // An empty mark box is no parameter.
      if (text.empty() || text.rfind(kMarkOff, 0) == 0 || text[0] == '\xA8') {
        continue;
      }
      // The param keeps the untrimmed cell text; the trimming above is only for the check.
      line.append_child("param").text().set(row[c].c_str());
    }
  }
  // All three elements are always present; an empty text gives an empty element.
  for (int i = 1; i <= 3; ++i) {
    auto extra = root.append_child("AdditionLines");
    extra.append_attribute("no") = i;
    const std::string text = Get(v, "NonFiscalReportAdditionalLine" + std::to_string(i) + "ED");
    if (!text.empty()) {
      extra.text().set(text.c_str());
    }
  }
  std::ostringstream out;
  // Saved with two-space indentation, including the UTF-8 declaration added above.
  doc.save(out, "  ");
  return out.str();
}

void SavePrintoutXml(const std::string& path, const TValues& v) {
  // Uses the same temp-file-and-rename write as the ".dwn" file.
  WriteAtomically(path, PrintoutXml(v));
}

}  // namespace kestra::frames
