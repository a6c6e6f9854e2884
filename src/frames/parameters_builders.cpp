// Copyright (c) 2026 Kestra workbench developers.
// The printer parameter page without its window.
#include "frames/parameters_builders.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "protocol/charset_column.h"
#include "protocol/code_page.h"
#include "protocol/text.h"

namespace kestra::frames {

namespace {

// A file bigger than this is no parameter file (a full one is about 20 KB).
constexpr std::uintmax_t kMaxParametersFile = 4u << 20;
// How many numbers a message lists before it only counts them.
constexpr std::size_t kListedNumbers = 20;

// A missing key yields `fallback`, which is empty unless given. A key that is present with an
// empty value returns empty.
std::string Get(const TValues& v, const std::string& key, const std::string& fallback = {}) {
  const auto it = v.find(key);
  return it == v.end() ? fallback : it->second;
}

// A plain decimal number that fits an int; nothing else.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  // At most nine digits always fit an int, and the first-character test turns away a minus sign,
  // so only non-negative values come back. Leading zeros pass, so "007" gives 7.
  if (text.empty() || text.size() > 9 || text[0] < '0' || text[0] > '9')
    return std::nullopt;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Any trailing text, as in "12a", fails the whole number.
  if (ec != std::errc() || ptr != text.data() + text.size())
    return std::nullopt;
  return value;
}

// The bytes go from the printer's character-set column to Windows-1250 first, then to UTF-8 for
// the grid.
std::string FromPrinter(const ByteString& bytes, protocol::CharacterSet set) {
  return protocol::Windows1250ToUtf8(protocol::ConvertCharset(
      bytes, protocol::ColumnOf(set), protocol::CharsetColumn::Windows1250));
}

std::string JoinNumbers(const std::vector<int>& numbers) {
  std::string out;
  // Only the first kListedNumbers entries are written. For 25 numbers the text ends with the 20th,
  // then " … (razem 25)".
  for (std::size_t i = 0; i < numbers.size() && i < kListedNumbers; ++i)
    out += (i ? ", " : "") + std::to_string(numbers[i]);
  if (numbers.size() > kListedNumbers)
    out += fmt::format(" … (razem {})", numbers.size());
  return out;
}

}  // namespace

TParameterRows DefaultParameterRows() {
  TParameterRows rows;
  for (const TParameter& p : ParameterCatalogue()) {
    // Entries with an empty name are left out, so row indexes differ from catalogue positions.
    if (p.Named())
      rows.push_back({&p, false, DefaultShownValue(p)});
  }
  return rows;
}

int ParameterRowIndex(int number) {
  int row = 0;
  // Named entries are counted in the same order DefaultParameterRows adds them, so the result
  // indexes those rows. An unnamed or absent number scans the whole catalogue and gives -1.
  for (const TParameter& p : ParameterCatalogue()) {
    if (!p.Named())
      continue;
    if (p.number == number)
      return row;
    ++row;
  }
  return -1;
}

std::string DefaultShownValue(const TParameter& p) {
  if (p.kind != TParameterKind::ComboBox)
    return p.defaultValue;
  const auto items = ParameterItems(p);
  const auto index = Number(p.defaultValue);
  // A default that is no number, or lies past the last item, shows as an empty string.
  return index && *index < static_cast<int>(items.size()) ? items[*index] : std::string();
}

std::string WireValue(const TParameter& p, const std::string& shown) {
  if (p.kind != TParameterKind::ComboBox)
    return shown;
  const auto items = ParameterItems(p);
  const auto it = std::find(items.begin(), items.end(), shown);
  // The item's position becomes the wire text: items {"A","B","C"} with "B" send "1". An unknown
  // text sends the catalogue default unchanged.
  return it != items.end() ? std::to_string(it - items.begin()) : p.defaultValue;
}

std::string ShownValue(const TParameter& p, const std::string& wire, bool& outOfRange) {
  outOfRange = false;
  // Only ComboBox values are decoded; CheckedComboBox masks and edit texts are shown as sent.
  if (p.kind != TParameterKind::ComboBox)
    return wire;
  const auto items = ParameterItems(p);
  const auto index = Number(wire);
  if (index && *index < static_cast<int>(items.size()))
    return items[*index];
  // A non-number, or an index past the list such as "7" with three items, shows as "7" followed by
  // kOutOfRange.
  outOfRange = true;
  return wire + kOutOfRange;
}

std::string CheckedMask(const std::vector<bool>& ticked) {
  unsigned long long mask = 0;
  // Bits stop at 62, so items 63 and later never enter the mask. {true,false,true} gives "5".
  for (std::size_t i = 0; i < ticked.size() && i < 63; ++i) {
    if (ticked[i])
      mask |= 1ULL << i;
  }
  return std::to_string(mask);
}

std::vector<bool> TickedItems(const std::string& shown, std::size_t count) {
  std::vector<bool> ticked(count, false);
  unsigned long long mask = 0;
  const std::string_view text = protocol::TrimBlanks(shown);
  // from_chars rejects a sign and any value beyond unsigned long long, so such texts tick nothing.
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), mask);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
    return ticked;
  // Mask 5 with count 3 gives {true,false,true}. Bits from 63 up and items past `count` are
  // ignored.
  for (std::size_t i = 0; i < count && i < 63; ++i)
    ticked[i] = (mask >> i) & 1U;
  return ticked;
}

TParameterRows RowsFromValues(const TValues& values) {
  TParameterRows rows = DefaultParameterRows();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Grid rows in the values are numbered from 1, so vector row r is grid row r + 1.
    const int row = static_cast<int>(r) + 1;
    const auto mark = values.find(GridKey(kParametersGrid, row, 1));
    if (mark != values.end())
      rows[r].marked = protocol::TrimBlanks(mark->second) == "1";
    const auto value = values.find(GridKey(kParametersGrid, row, 2));
    if (value != values.end())
      rows[r].shown = value->second;
  }
  return rows;
}

void PutRows(TValues& values, const TParameterRows& rows) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const int row = static_cast<int>(r) + 1;
    // Column 0 carries the title, which RowsFromValues never reads back. All three cells of every
    // row are overwritten.
    values[GridKey(kParametersGrid, row, 0)] = ParameterTitle(*rows[r].parameter);
    values[GridKey(kParametersGrid, row, 1)] = rows[r].marked ? "1" : "0";
    values[GridKey(kParametersGrid, row, 2)] = rows[r].shown;
  }
}

TPackets ParametersQueryPackets(const TValues& values) {
  // Anything but "1", including a missing key, asks for all parameters.
  if (Get(values, "CommandVersion", "0") != "1")
    return {controller::ParametersRead().body};
  // A missing range end is sent as an empty text.
  return {controller::ParametersReadRange(protocol::Utf8ToWindows1250(Get(values, "FromParameter")),
                                          protocol::Utf8ToWindows1250(Get(values, "ToParameter")))
              .body};
}

std::vector<controller::TParameterValue> MarkedParameterValues(
    const TParameterRows& rows, const controller::TDocumentOptions& options) {
  std::vector<controller::TParameterValue> out;
  for (const TParameterRow& row : rows) {
    if (row.marked) {
      // Each marked row's wire form is converted to Windows-1250 and then passed through
      // options.Convert. The pairs keep the rows' order.
      out.emplace_back(
          row.parameter->number,
          options.Convert(protocol::Utf8ToWindows1250(WireValue(*row.parameter, row.shown))));
    }
  }
  if (out.empty())
    throw ENothingToSend("Nie zaznaczono żadnych parametrów do wysłania.");
  return out;
}

TPackets ParametersProgramPackets(const TParameterRows& rows,
                                  const controller::TDocumentOptions& options) {
  return {controller::ParametersProgram(MarkedParameterValues(rows, options)).body};
}

std::vector<TParameterPair> ParameterAnswerPairs(const ByteString& answer) {
  std::vector<TParameterPair> pairs;
  // Only the first "^c" counts; an answer without one gives no pairs.
  const auto start = answer.find("^c");
  if (start == ByteString::npos)
    return pairs;
  ByteString text = answer.substr(start + 2);
  const auto end = text.find("\x1b\\");
  if (end != ByteString::npos)
    text.resize(end);
  std::vector<ByteString> lines;
  std::size_t pos = 0;
  while (true) {
    const auto cr = text.find('\r', pos);
    if (cr == ByteString::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, cr - pos));
    pos = cr + 1;
    // An LF right after a CR is skipped, so CR and CR LF both end a line. A lone LF stays inside
    // its line.
    if (pos < text.size() && text[pos] == '\n')
      ++pos;
  }
  // Lines pair up in order and an odd last line is dropped. "1\r\nA\r\n2\r\nB\r\nXX" gives (1,A)
  // and (2,B), with XX left out. A text ending in CR adds an empty last line.
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
    pairs.push_back({lines[i], lines[i + 1]});
  return pairs;
}

TParametersAnswer ApplyParametersAnswer(TParameterRows& rows, const ByteString& answer,
                                        protocol::CharacterSet set) {
  TParametersAnswer result;
  for (const TParameterPair& pair : ParameterAnswerPairs(answer)) {
    // The row whose title begins with the number and a colon.
    const auto number = Number(pair.number);
    // The round trip skips numbers in any other spelling: "07" parses to 7, but "7" differs from
    // "07", so that pair is skipped.
    if (!number || std::to_string(*number) != pair.number)
      continue;
    // Unnamed catalogue numbers give -1 here and are skipped like unknown ones.
    const int index = ParameterRowIndex(*number);
    if (index < 0 || index >= static_cast<int>(rows.size()))
      continue;
    bool beyond = false;
    rows[index].shown = ShownValue(*rows[index].parameter, FromPrinter(pair.value, set), beyond);
    // A number repeated in the answer sets its row again, with the later value winning, and the
    // row index appears twice.
    result.rows.push_back(index);
    if (beyond)
      result.outOfRange.push_back(*number);
  }
  return result;
}

std::string OutOfRangeWarning(const std::vector<int>& numbers) {
  if (numbers.empty())
    return {};
  if (numbers.size() == 1)
    return fmt::format("Parametr {} ma wartość poza zakresem.", numbers[0]);
  std::string list;
  // Unlike JoinNumbers, this lists every number however many there are.
  for (std::size_t i = 0; i < numbers.size(); ++i)
    list += (i ? ", " : "") + std::to_string(numbers[i]);
  return fmt::format("Parametry {} mają wartości poza zakresem.", list);
}

void SaveParametersFile(const std::string& path, const TParameterRows& rows) {
  std::string text;
  for (const TParameterRow& row : rows) {
    // Every row is saved, marked or not. The shown text goes to disk in Windows-1250, and lines
    // end with CR LF.
    text += fmt::format("[{}]\r\nCHECKED={}\r\nVALUE={}\r\n\r\n", row.parameter->number,
                        row.marked ? "true" : "false", protocol::Utf8ToWindows1250(row.shown));
  }
  namespace fs = std::filesystem;
  const fs::path target(path);
  fs::path temp = target;
  temp += ".tmp";
  // This always throws. The partly written temporary file is removed first, and any error from the
  // removal is ignored.
  const auto fail = [&](const std::string& why) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw EParametersFile("Zapis parametrów pracy drukarki nie powiódł się...\r\n" + path + ": " +
                          why);
  };
  {
    // The inner block closes the stream before the rename, so the temporary file is complete when
    // it replaces the target.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out)
      fail(std::strerror(errno));
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    // A failed write or flush leaves the stream failed, which is caught here before any rename.
    if (!out)
      fail(std::strerror(errno));
  }
  std::error_code ec;
  // The target is replaced only after the whole text was written and the stream closed.
  fs::rename(temp, target, ec);
  if (ec)
    fail(ec.message());
}

TParametersFileLoad LoadParametersFile(const std::string& path, TParameterRows& rows) {
  const auto fail = [&](const std::string& why) {
    throw EParametersFile("Odczyt parametrów pracy drukarki nie powiódł się...\r\n" + path + ": " +
                          why);
  };
  std::error_code ec;
  // A missing file fails here with the file-system message, before any open.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec)
    fail(ec.message());
  // The size limit is checked before the whole file is read into memory.
  if (size > kMaxParametersFile)
    fail("plik jest za duży na plik parametrów");
  std::ifstream in(path, std::ios::binary);
  if (!in)
    fail(std::strerror(errno));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Text that is not valid UTF-8 is taken as Windows-1250, the encoding SaveParametersFile writes.
  // Plain ASCII is left as it is.
  if (!protocol::IsValidUtf8(text))
    text = protocol::Windows1250ToUtf8(text);

  // Section name -> its keys; the first occurrence of a key counts.
  std::map<int, std::map<std::string, std::string>> sections;
  TParametersFileLoad load;
  std::map<std::string, std::string>* current = nullptr;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string_view l = protocol::TrimBlanks(line);
    if (l.empty() || l[0] == ';')
      continue;
    if (l.front() == '[') {
      // Each header resets the section first. Keys under an unknown or unnamed header are
      // therefore dropped instead of joining the previous section.
      current = nullptr;
      const auto close = l.find(']');
      // A header without ']' yields an empty name and is skipped; "[ 12 ]" yields "12".
      const std::string name(protocol::TrimBlanks(l.substr(1, close == l.npos ? 0 : close - 1)));
      const auto number = Number(name);
      // A number repeated in a later header reopens the same map, so its keys merge with those of
      // the first section.
      if (number && ParameterRowIndex(*number) >= 0)
        current = &sections[*number];
      else
        load.skipped.push_back(
            fmt::format("sekcja [{}]: nie ma takiego parametru", std::string(l.substr(0, 40))));
      continue;
    }
    const auto eq = l.find('=');
    // Lines without '=', and keys before any usable header, are ignored without a report.
    if (!current || eq == l.npos)
      continue;
    // Keys match regardless of ASCII case. The value keeps any blanks that follow the '='.
    const std::string key =
        protocol::AsciiUpper(std::string(protocol::TrimBlanks(l.substr(0, eq))));
    // emplace leaves an existing key alone, so the first CHECKED or VALUE of a section wins.
    current->emplace(key, std::string(l.substr(eq + 1)));
  }

  for (TParameterRow& row : rows) {
    const int number = row.parameter->number;
    const auto section = sections.find(number);
    // A row with no section keeps its mark and value and is listed as missing.
    if (section == sections.end()) {
      load.missing.push_back(number);
      continue;
    }
    const auto& keys = section->second;
    bool took = false;
    if (const auto checked = keys.find("CHECKED"); checked != keys.end()) {
      const std::string v =
          protocol::AsciiUpper(std::string(protocol::TrimBlanks(checked->second)));
      // TRUE, 1, FALSE and 0 are accepted in any ASCII case. Anything else keeps the mark and is
      // reported with at most 40 characters of the text.
      if (v == "TRUE" || v == "1") {
        row.marked = true;
        took = true;
      } else if (v == "FALSE" || v == "0") {
        row.marked = false;
        took = true;
      } else {
        load.skipped.push_back(fmt::format("[{}] CHECKED={}: oczekiwano true albo false", number,
                                           checked->second.substr(0, 40)));
      }
    }
    if (const auto value = keys.find("VALUE"); value != keys.end()) {
      const auto items = ParameterItems(*row.parameter);
      // Only ComboBox values are checked against the items; edit and CheckedComboBox texts are
      // taken as written.
      if (row.parameter->kind == TParameterKind::ComboBox &&
          std::find(items.begin(), items.end(), value->second) == items.end()) {
        // Sent as it stands, such a text would program the default in silence.
        load.skipped.push_back(fmt::format("[{}] VALUE={}: nie ma takiej pozycji listy", number,
                                           value->second.substr(0, 60)));
      } else {
        row.shown = value->second;
        took = true;
      }
    }
    // A row counts as loaded when either its mark or its value was taken.
    if (took)
      ++load.loaded;
  }
  return load;
}

std::string ParametersLoadReport(const TParametersFileLoad& load) {
  // A load that set every row without trouble reports nothing, however many rows it loaded.
  if (load.missing.empty() && load.skipped.empty())
    return {};
  std::string report = fmt::format("Wczytano parametry: {}.", load.loaded);
  if (!load.missing.empty())
    report += "\r\nPlik nie zawiera parametrów (bez zmian): " + JoinNumbers(load.missing) + ".";
  if (!load.skipped.empty()) {
    report += "\r\nPominięto:";
    // At most kListedNumbers skipped entries are listed, followed by the total.
    for (std::size_t i = 0; i < load.skipped.size() && i < kListedNumbers; ++i)
      report += "\r\n- " + load.skipped[i];
    if (load.skipped.size() > kListedNumbers)
      report += fmt::format("\r\n… (razem {})", load.skipped.size());
  }
  return report;
}

}  // namespace kestra::frames
