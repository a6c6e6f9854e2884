// Copyright (c) 2026 Kestra workbench developers.
// Command builders and answer parsers of the operation pages.
#include "frames/page_builders.h"

#include <algorithm>
#include <cstdio>

#include "frames/answer_checks.h"
#include "protocol/text.h"

namespace kestra::frames {

namespace {

// Only digits, at most six, so stoi cannot overflow: "007" gives 7, while "", "-1" or " 1" give
// nullopt.
std::optional<int> Number(const std::string& text) {
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoi(text);
}

}  // namespace

std::string GridKey(const std::string& name, int row, int column) {
  return name + "." + std::to_string(row) + "." + std::to_string(column);
}

// Keys are "<name>.<row>.<column>", with rows from 1 and columns from 0 (as PutGrid writes them);
// malformed keys are skipped. For example, only "G.2.1"="x" gives a 2×2 grid in which only [1][1]
// holds "x".
TGrid GridValue(const TValues& values, const std::string& name) {
  // The keys of one grid are contiguous in the map's order: "<name>." sorts them together.
  const std::string prefix = name + ".";
  TGrid grid;
  for (auto it = values.lower_bound(prefix); it != values.end(); ++it) {
    const std::string& key = it->first;
    if (key.compare(0, prefix.size(), prefix) != 0) {
      break;
    }
    const std::string rest = key.substr(prefix.size());
    const size_t dot = rest.find('.');
    if (dot == std::string::npos) {
      continue;
    }
    const auto row = Number(rest.substr(0, dot));
    const auto column = Number(rest.substr(dot + 1));
    if (!row || !column || *row < 1) {
      continue;
    }
    // Rows and cells grow on demand, so keys may come in any numeric order ("G.10.0" sorts before
    // "G.2.0").
    if (grid.size() < static_cast<size_t>(*row)) {
      grid.resize(*row);
    }
    auto& cells = grid[*row - 1];
    if (cells.size() <= static_cast<size_t>(*column)) {
      cells.resize(*column + 1);
    }
    cells[*column] = it->second;
  }
  // Every row is padded with empty strings to the widest row, so the grid is rectangular.
  size_t width = 0;
  for (const auto& row : grid) {
    width = std::max(width, row.size());
  }
  for (auto& row : grid) {
    row.resize(width);
  }
  return grid;
}

// Only writes: keys of the name that lie outside this grid keep their old values.
void PutGrid(TValues& values, const std::string& name, const TGrid& grid) {
  for (size_t r = 0; r < grid.size(); ++r) {
    for (size_t c = 0; c < grid[r].size(); ++c) {
      values[GridKey(name, static_cast<int>(r) + 1, static_cast<int>(c))] = grid[r][c];
    }
  }
}

// Splits at LF and strips one trailing CR from each line: "a\r\n\nb\n" gives "a", "" and "b"; a
// final newline adds no empty line, and an empty value gives no lines.
std::vector<std::string> MemoLines(const std::string& value) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < value.size()) {
    size_t end = value.find('\n', start);
    if (end == std::string::npos) {
      end = value.size();
    }
    std::string line = value.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool IsValidDateTime(const TDateTime& t) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59 ||
      t.hour < 0 || t.minute < 0 || t.second < 0) {
    return false;
  }
  // Gregorian leap rule: 2000-02-29 passes, 1900-02-29 fails; the year itself is not
  // range-checked.
  const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  return t.day <= days[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
}

std::optional<TDateTime> ParseDateTimeValue(const std::string& value) {
  TDateTime t;
  char tail = 0;
  // The trailing %c makes sscanf return 7 when anything follows the seconds, so only exactly six
  // fields are accepted.
  if (std::sscanf(value.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                  &t.minute, &t.second, &tail) != 6 ||
      !IsValidDateTime(t)) {
    return std::nullopt;
  }
  return t;
}

std::string DateTimeValue(const TDateTime& t) {
  char buffer[32];
  // The modulo keeps each field within its printed width, e.g. year 12345 prints as 2345.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year % 10000,
                t.month % 100, t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return buffer;
}

ByteString SetClockCommand(const TDateTime& t, const controller::TDocumentOptions& o) {
  return controller::SetClock(o, {t.year, t.month, t.day, t.hour, t.minute, t.second}).body;
}

// Items 1 and 2 both map to mode 1, and any item outside 0–5 maps to mode 0; item 5 gives mode 4.
ByteString ErrorHandlingCommand(int item) {
  // The page's items and the printer's modes: unlike the settings' mode 5,
  // the last item asks for mode 4.
  static const int kPrinterMode[6] = {0, 1, 1, 2, 3, 4};
  return controller::PrinterErrorMode(kPrinterMode[item < 0 || item > 5 ? 0 : item]).body;
}

// After "#C" come six ";"-separated numbers, the year in two digits: "#C24;3;15;10;30;5" gives
// 2024-03-15 10:30:05.
std::optional<TDateTime> ParseClockAnswer(const ByteString& body) {
  const auto at = body.find("#C");
  if (at == ByteString::npos) {
    return std::nullopt;
  }
  // The seconds run up to ESC; a checked body still carries its two
  // checksum characters after them, which are not part of the clock.
  ByteString text = body.substr(at + 2);
  const auto esc = text.find('\x1b');
  if (esc != ByteString::npos) {
    text.erase(esc);
  } else if (VerifyChecksum(body) && text.size() >= 2) {
    // Two characters are cut only when the whole body passes VerifyChecksum and there is no ESC.
    text.erase(text.size() - 2);
  }
  protocol::FieldTokenizer fields(text);
  int v[6];
  for (int i = 0; i < 6; ++i) {
    const auto n = Number(i < 5 ? fields.Take(';') : fields.Rest());
    if (!n) {
      return std::nullopt;
    }
    v[i] = *n;
  }
  TDateTime t{2000 + v[0], v[1], v[2], v[3], v[4], v[5]};
  // A year field above 99 is refused, because the parser adds 2000 to it.
  if (v[0] > 99 || !IsValidDateTime(t)) {
    return std::nullopt;
  }
  return t;
}

// The code is the text after the first 'E' up to ETX (protocol 2) or ESC (otherwise), or to the
// end when neither follows; with no 'E' the result stays empty, and the description is filled only
// when LastErrorCode finds a code.
TLastError ParseLastErrorAnswer(const ByteString& answer, int protocolVersion) {
  TLastError out;
  const auto e = answer.find('E');
  if (e == ByteString::npos) {
    return out;
  }
  const char end = protocolVersion == 2 ? '\x03' : '\x1b';
  const auto stop = answer.find(end, e + 1);
  out.code = answer.substr(e + 1, stop == ByteString::npos ? ByteString::npos : stop - e - 1);
  if (const auto code = LastErrorCode(answer, protocolVersion)) {
    out.description = ErrorText(*code);
  }
  return out;
}

// Bits 3 and 7 must be clear and bits 4–6 set, with bits 0–2 free: 0x70 to 0x77 pass, 0x78 does
// not.
bool IsValidDleAnswer(unsigned char s) {
  return (s & 0x88) == 0 && (s & 0x70) == 0x70;
}

// Bits 4 and 7 must be clear and bits 5–6 set, with bits 0–3 free: 0x60 to 0x6F pass.
bool IsValidEnqAnswer(unsigned char s) {
  return (s & 0x90) == 0 && (s & 0x60) == 0x60;
}

}  // namespace kestra::frames
