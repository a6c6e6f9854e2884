// Copyright (c) 2026 Kestra workbench developers.
// The printout header pages.
#include "frames/headers_pages.h"

#include <string>

#include "controller/command_builders_headers.h"
#include "frames/answer_checks.h"
#include "frames/headers_rtf.h"
#include "frames/page_families.h"
#include "protocol/charset.h"
#include "protocol/code_page.h"
#include "protocol/text.h"

namespace kestra::frames {

namespace {

constexpr int kGridFixedColumns = 2;

// A number typed into the grid; empty counts as `fallback`.
int Number(const std::string& text, int fallback, int low, int high, const char* what) {
  // Blank text returns the fallback without the range check. Anything else must be plain digits
  // with no sign, within low ... high, or EPrintoutHeaderFormat names the field `what`.
  const std::string t(protocol::TrimBlanks(text));
  if (t.empty())
    return fallback;
  int value = 0;
  for (char c : t) {
    // Once the value passes 1000, any further character throws, so a long digit run fails before
    // value * 10 can overflow: with "12345", 1234 is already read and the fifth digit throws.
    if (c < '0' || c > '9' || value > 1000)
      throw EPrintoutHeaderFormat(std::string("Nieprawidłowa wartość w polu \"") + what +
                                  "\": " + t);
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high)
    throw EPrintoutHeaderFormat(std::string("Nieprawidłowa wartość w polu \"") + what + "\": " + t);
  return value;
}

// A missing name gives the fallback. A present but empty value is returned as it stands, and
// Number then maps it to its own fallback.
std::string Checked(const TValues& v, const std::string& name, const std::string& fallback) {
  auto it = v.find(name);
  return it == v.end() ? fallback : it->second;
}

}  // namespace

// HeaderFromValues and HeaderToValues index the columns in this order: the two fixed columns, then
// "Rodzaj i" / "Tekst i" pairs numbered from 1. Field f (from 0) has its kind in column 2 + 2f and
// its text in the next column, so field 1 uses columns 4 and 5.
std::vector<std::string> HeaderGridColumns() {
  std::vector<std::string> columns = {"Wyrównanie", "Atrybuty"};
  for (int i = 1; i <= kMaxFieldsPerLine; ++i) {
    columns.push_back("Rodzaj " + std::to_string(i));
    columns.push_back("Tekst " + std::to_string(i));
  }
  return columns;
}

int DeviceTypeOf(const TValues& values) {
  const int n = static_cast<int>(PrintingDeviceTypes().size());
  // A missing value reads as "0". The allowed range is the index range of PrintingDeviceTypes, so
  // the result can index that list directly.
  return Number(Checked(values, "DeviceType", "0"), 0, 0, n - 1, "Typ urządzenia");
}

TPrintoutHeader HeaderFromValues(const TValues& values) {
  TPrintoutHeader h;
  // Only the second combo item ("1") means ten lines; a missing value or any other value keeps
  // eight.
  h.tenLines = Checked(values, "PossibleLinesCount", "0") == "1";
  h.SetDevice(PrintingDeviceTypes()[DeviceTypeOf(values)]);
  const TGrid grid = GridValue(values, kHeaderLinesGrid);
  // Rows past kHeaderLines are ignored, and absent rows leave the header's default lines. A short
  // row reads its missing cells as empty, so they take the fallbacks below.
  for (int row = 0; row < static_cast<int>(grid.size()) && row < kHeaderLines; ++row) {
    const auto& cells = grid[row];
    auto cell = [&](int column) {
      return column < static_cast<int>(cells.size()) ? cells[column] : std::string();
    };
    auto& line = h.lines[row];
    // An empty alignment means centred and empty attributes mean none; attributes take 0 ... 63.
    line.alignment = Number(cell(0), haCentre, 0, 2, "Wyrównanie");
    line.attributes = Number(cell(1), 0, 0, 63, "Atrybuty");
    for (int f = 0; f < kMaxFieldsPerLine; ++f) {
      const int kindColumn = kGridFixedColumns + 2 * f;
      const std::string text = cell(kindColumn + 1);
      // Kind 0, or an empty kind cell, marks an unused pair. It does not end the line, so a later
      // pair with a kind is still added. Text left in an unused pair is an error reported with the
      // 1-based line number; the text of a used pair goes in untrimmed.
      const int kind = Number(cell(kindColumn), 0, 0, kHeaderFieldKinds, "Rodzaj");
      if (kind == 0) {
        if (!protocol::TrimBlanks(text).empty())
          throw EPrintoutHeaderFormat("Linia " + std::to_string(row + 1) +
                                      ": tekst pola bez rodzaju");
        continue;
      }
      h.AddField(row, kind, text);
    }
  }
  return h;
}

// Every one of the kHeaderLines rows is written with all its columns. Unused pairs stay empty,
// which HeaderFromValues reads back as kind 0, and fields beyond kMaxFieldsPerLine are dropped.
TValues HeaderToValues(const TPrintoutHeader& header, int deviceType) {
  TValues v;
  v["DeviceType"] = std::to_string(deviceType);
  v["PossibleLinesCount"] = header.tenLines ? "1" : "0";
  TGrid grid;
  for (int row = 0; row < kHeaderLines; ++row) {
    const auto& line = header.lines[row];
    std::vector<std::string> cells(kGridFixedColumns + 2 * kMaxFieldsPerLine);
    cells[0] = std::to_string(line.alignment);
    cells[1] = std::to_string(line.attributes);
    for (std::size_t f = 0; f < line.fields.size() && f < kMaxFieldsPerLine; ++f) {
      cells[kGridFixedColumns + 2 * f] = std::to_string(line.fields[f].kind);
      cells[kGridFixedColumns + 2 * f + 1] = line.fields[f].text;
    }
    grid.push_back(std::move(cells));
  }
  v[kHeaderLinesGrid] = "";  // a grid's own name empties it first
  PutGrid(v, kHeaderLinesGrid, grid);
  return v;
}

std::string HeaderPrintout(const TPrintoutHeader& header) {
  static const char* const kAlignments[] = {"do lewej", "do środka", "do prawej"};
  std::string out;
  // Only the shown lines are listed and lines without fields are skipped, but each line keeps its
  // own number, so the output may go from "1." to "3.".
  for (int i = 0; i < header.ShownLines(); ++i) {
    const auto& line = header.lines[i];
    if (line.fields.empty())
      continue;
    if (!out.empty())
      out += "\n";
    // The modulo keeps any alignment value inside the three-name table.
    out += std::to_string(i + 1) + ". [" + kAlignments[line.alignment % 3];
    static const std::pair<int, const char*> kNames[] = {{haBold, "pogrubienie"},
                                                         {haDoubleHeight, "podwójna wysokość"},
                                                         {haDoubleWidth, "podwójna szerokość"},
                                                         {haInverse, "negatyw"}};
    // Attribute names follow this fixed order; set bits that are not in the table print nothing.
    for (const auto& [bit, name] : kNames) {
      if (line.attributes & bit)
        out += std::string(", ") + name;
    }
    out += "] " + line.PrintedText();
  }
  return out;
}

std::vector<std::string> TextHeaderLanguages() {
  return {"Polski", "Angielski", "Niemiecki", "Nie wybrano"};
}

// The text runs from just after the first "#U" to the next ESC "\", or to the end when none
// follows. For "x#UAB\x1b\\", start is 1 and end is 5, so the length 5 - 1 - 2 = 2 gives "AB". The
// SetRtfText/GetRtfText round trip then turns CR and CR LF breaks into LF and drops a final break.
std::string ParseTextHeaderAnswer(const ByteString& answer) {
  const auto start = answer.find("#U");
  if (start == ByteString::npos)
    throw EPrintoutHeaderFormat("Odebrany pakiet nie zawiera nagłówka (brak \"#U\")");
  const auto end = answer.find("\x1b\\", start);
  const ByteString text = answer.substr(start + 2, end == ByteString::npos ? end : end - start - 2);
  const std::string cp1250 = protocol::ConvertCharset(text, protocol::CharsetColumn::Mazovia,
                                                      protocol::CharsetColumn::Windows1250);
  return GetRtfText(SetRtfText(protocol::Windows1250ToUtf8(cp1250)));
}

void AppendHeaderPages(std::vector<TPageSpec>& pages) {
  using K = TInputKind;

  TPageSpec structured = DeclarePage(kStructuredHeaderPage, "TS145NaglowekWydruku",
                                     "TPrintoutHeaderFrame", "Nagłówek wydruku");
  structured.kind = TPageKind::SendOrRead;
  std::vector<std::string> devices;
  // The combo lists the device names in PrintingDeviceTypes order, so its item index is the value
  // DeviceTypeOf reads.
  for (const auto& d : PrintingDeviceTypes())
    devices.push_back(d.name);
  structured.inputs = {
      TInputSpec(K::Combo, "DeviceType", "Typ urządzenia", "0", devices),
      TInputSpec(K::Combo, "PossibleLinesCount", "Liczba linii", "0", {"8 linii", "10 linii"}),
      TInputSpec::Grid(kHeaderLinesGrid, "Linie nagłówka", HeaderGridColumns(), kHeaderLines),
      TInputSpec(K::Memo, "Printout", "Nagłówek"),
  };
  structured.build = [](const TValues& v, const controller::TDocumentOptions& o) -> TPackets {
    const TPrintoutHeader h = HeaderFromValues(v);
    ValidatePrintoutHeader(h);
    return {PrintoutHeaderBody(h, o)};
  };
  structured.query = [](const TValues&, const controller::TDocumentOptions&) -> TPackets {
    return {controller::StructuredHeaderQuery()};
  };
  // The declaration reads in the workbench's default character set (Mazovia);
  // the page window reads in the controller's own.
  structured.parse = [](const ByteString& body, int) -> TValues {
    const TPrintoutHeader h = ParsePrintoutHeader(body, protocol::CharacterSet::Mazovia);
    ValidateReadPrintoutHeader(h);
    // DeviceType is erased so that a read leaves the page's device choice as it was; the memo gets
    // the readable listing.
    TValues v = HeaderToValues(h, 0);
    v.erase("DeviceType");
    v["Printout"] = HeaderPrintout(h);
    return v;
  };
  pages.push_back(structured);

  TPageSpec text = DeclarePage(kTextHeaderPage, "TS161ProgramowanieNaglowka", "TTextHeaderFrame",
                               "Programowanie nagłówka");
  text.kind = TPageKind::SendOrRead;
  text.check = TAnswerCheck::FrameOnly;  // "#U" comes without a checksum
  text.inputs = {
      TInputSpec(K::Combo, "Language", "Język", std::to_string(kNoLanguage), TextHeaderLanguages()),
      TInputSpec(K::Check, "Fiscal", "Fiskalny", "1"),
      TInputSpec(K::Text, "HeaderText", "Nagłówek"),
  };
  auto language = [](const TValues& v) -> std::optional<int> {
    // A missing value reads as item 3 and an empty one as kNoLanguage, so both send no language.
    // Items 0 ... 2 are sent as they are.
    const int item = Number(Checked(v, "Language", "3"), kNoLanguage, 0, kNoLanguage, "Język");
    return item == kNoLanguage ? std::nullopt : std::optional<int>(item);
  };
  text.build = [language](const TValues& v, const controller::TDocumentOptions& o) -> TPackets {
    // The round trip through SetRtfText and GetRtfText makes every line break LF and drops a final
    // one before the text goes to Windows-1250.
    const std::string utf8 = GetRtfText(SetRtfText(Checked(v, "HeaderText", "")));
    return {controller::TextHeaderBody(o, language(v), Checked(v, "Fiscal", "1") == "1",
                                       protocol::Utf8ToWindows1250(utf8))};
  };
  text.query = [language](const TValues& v, const controller::TDocumentOptions&) -> TPackets {
    // The query uses the same language and fiscal choice as the build. Fiscal is on only for "1",
    // which is also what a missing value reads as.
    return {controller::TextHeaderQuery(language(v), Checked(v, "Fiscal", "1") == "1")};
  };
  text.parse = [](const ByteString& answer, int) -> TValues {
    // The answer fills only HeaderText.
    return {{"HeaderText", ParseTextHeaderAnswer(answer)}};
  };
  pages.push_back(text);
}

}  // namespace kestra::frames
