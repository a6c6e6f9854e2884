// Copyright (c) 2026 Kestra workbench developers.
// The specialised families' answers decoded, and their grid files.
#include "frames/special_answers.h"

#include <fmt/format.h>

#include <charconv>

#include "protocol/text.h"

namespace kestra::frames::special {

namespace {

// The printer never lists more than this many concessions or groups in one answer.
constexpr int kMaxListed = 1000;

// Takes the text up to `end` (dropped); nothing when `end` is not there.
std::optional<std::string> Take(std::string& rest, char end) {
  // Consumes `rest` up to and including the first `end`, e.g. "12;5/" with ';' yields "12" and
  // leaves "5/". When `end` is absent, `rest` is left untouched so the caller can still read the
  // unterminated tail.
  const auto pos = rest.find(end);
  if (pos == std::string::npos) {
    return std::nullopt;
  }
  std::string field = rest.substr(0, pos);
  rest.erase(0, pos + 1);
  return field;
}

// Accepts only a whole trimmed decimal from 0 to kMaxListed: " 7 " gives 7, while "", "7x", "-1"
// and "1001" give nothing, so a decoded count never drives a negative or oversized loop.
std::optional<int> Count(const std::string& text) {
  const auto t = protocol::TrimBlanks(text);
  int n = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || n < 0 || n > kMaxListed) {
    return std::nullopt;
  }
  return n;
}

}  // namespace

std::optional<std::string> AnswerText(const ByteString& body, const std::string& mnemonic,
                                      bool withChecksum) {
  // The last two bytes are cut as the checksum before the search, and a body shorter than two
  // bytes is searched whole. The first occurrence of the mnemonic wins and everything after it is
  // returned.
  const ByteString text = withChecksum && body.size() >= 2 ? body.substr(0, body.size() - 2) : body;
  const auto pos = text.find(mnemonic);
  if (pos == std::string::npos) {
    return std::nullopt;
  }
  return text.substr(pos + mnemonic.size());
}

std::optional<std::vector<std::string>> DecodeConcessionIndexes(const std::string& text) {
  std::string rest = text;
  // The count ends at ';', then exactly that many "/"-ended indexes are read and trimmed: "2;5/
  // 7/" gives {"5","7"}. A missing or blank index fails the whole answer, and text after the last
  // counted index is ignored.
  const auto countText = Take(rest, ';');
  const auto count = countText ? Count(*countText) : std::nullopt;
  if (!count) {
    return std::nullopt;
  }
  std::vector<std::string> out;
  for (int i = 0; i < *count; ++i) {
    auto index = Take(rest, '/');
    if (!index || protocol::TrimBlanks(*index).empty()) {
      return std::nullopt;
    }
    out.emplace_back(protocol::TrimBlanks(*index));
  }
  return out;
}

std::optional<TConcessionRecord> DecodeConcession(const std::string& text) {
  std::string rest = text;
  TConcessionRecord r;
  // All six fields are taken in order before any is checked. For example,
  // "3/1/10$/4/40.00/Senior\r" gives index 3, group 1, value "10" with `amount` set by the
  // stripped '$', sold 4, granted "40.00" and name "Senior".
  auto index = Take(rest, '/');
  auto group = Take(rest, '/');
  auto value = Take(rest, '/');
  auto sold = Take(rest, '/');
  auto granted = Take(rest, '/');
  auto name = Take(rest, '\r');
  if (!index || !group || !value || !sold || !granted) {
    return std::nullopt;
  }
  r.index = *index;
  r.group = *group;
  r.value = *value;
  if (!r.value.empty() && r.value.back() == '$') {
    r.value.pop_back();
    r.amount = true;
  }
  r.sold = *sold;
  r.granted = *granted;
  // A name without its CR is taken as it stands: the answer ended early, not wrongly.
  r.name = name ? *name : rest;
  return r;
}

std::optional<std::vector<TGroupRecord>> DecodeConcessionGroups(const std::string& text) {
  std::string rest = text;
  const auto countText = Take(rest, ';');
  const auto count = countText ? Count(*countText) : std::nullopt;
  if (!count) {
    return std::nullopt;
  }
  std::vector<TGroupRecord> out;
  for (int i = 0; i < *count; ++i) {
    // Each group needs its number ended by '/' and its name ended by CR, so a name without its CR
    // fails the whole answer here, unlike in DecodeConcession.
    auto group = Take(rest, '/');
    auto name = Take(rest, '\r');
    if (!group || !name) {
      return std::nullopt;
    }
    out.push_back({*group, *name});
  }
  return out;
}

std::optional<TReportConcessions> DecodeReportConcessions(const std::string& text) {
  std::string rest = text;
  // The report is taken before the count, and both must be present. Each concession then needs all
  // three "/"-ended fields, so "12;1;3/4/" fails for lack of the value.
  auto report = Take(rest, ';');
  const auto countText = Take(rest, ';');
  const auto count = countText ? Count(*countText) : std::nullopt;
  if (!report || !count) {
    return std::nullopt;
  }
  TReportConcessions out;
  out.report = *report;
  for (int i = 0; i < *count; ++i) {
    auto index = Take(rest, '/');
    auto tickets = Take(rest, '/');
    auto value = Take(rest, '/');
    if (!index || !tickets || !value) {
      return std::nullopt;
    }
    out.concessions.push_back({*index, *tickets, *value});
  }
  return out;
}

std::vector<std::string> ReportConcessionLines(const TReportConcessions& r) {
  std::vector<std::string> lines;
  lines.push_back("Raport dobowy nr " + r.report);
  if (r.concessions.empty()) {
    lines.emplace_back("  brak biletów z ulgami");
  }
  for (const auto& c : r.concessions) {
    lines.push_back(
        fmt::format("  ulga {}: biletów {}, wartość ulg {}", c.index, c.tickets, c.value));
  }
  return lines;
}

std::vector<std::string> FieldLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  // '/' and CR each close a field, so empty fields between separators stay as empty lines, and LF
  // is dropped: "A//B\r\n" gives {"A","","B"}. An unclosed last field is kept only when it is not
  // empty.
  for (char c : text) {
    if (c == '/' || c == '\r') {
      lines.push_back(current);
      current.clear();
    } else if (c != '\n') {
      current += c;
    }
  }
  if (!current.empty()) {
    lines.push_back(current);
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    // The newline depends on `out` still being empty, so leading empty lines add nothing: {"",
    // "a"} gives "a".
    out += (out.empty() ? "" : "\n") + l;
  }
  return out;
}

TGridFile ParseGridFile(const std::string& text, int columns) {
  TGridFile out;
  // Holds each column's next free row. Rows are filled in the order their lines appear in the
  // column's section, and the number in the "Row_<r>" key is never read.
  std::vector<int> rowOf(static_cast<std::size_t>(std::max(columns, 0)), 0);
  enum class TSection { None, Column, BadColumn, Other } section = TSection::None;
  int column = -1;
  int lineNumber = 0;
  std::size_t start = 0;
  const auto skip = [&out, &lineNumber](const std::string& why) {
    out.skipped.push_back(fmt::format("linia {}: {}", lineNumber, why));
  };
  // Lines are split on LF and numbered from 1, blank ones included, so the numbers in `skipped`
  // match the file. The loop stops after the last line whether or not the text ends with LF.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    const std::string trimmed(protocol::TrimBlanks(line));
    if (trimmed.empty()) {
      if (end == text.size()) {
        break;
      }
      continue;
    }
    if (trimmed.front() == '[') {
      column = -1;
      section = TSection::Other;
      // Any bracketed line ends the previous section. Only "[Column_<c>]" with a whole
      // non-negative number below `columns` opens one that is read; with `columns` 5, "[Column_7]"
      // is named once and its lines are ignored.
      if (trimmed.rfind("[Column_", 0) == 0) {
        const auto close = trimmed.find(']');
        const std::string number =
            close == std::string::npos ? std::string() : trimmed.substr(8, close - 8);
        int c = -1;
        const auto r = std::from_chars(number.data(), number.data() + number.size(), c);
        if (number.empty() || r.ec != std::errc() || r.ptr != number.data() + number.size() ||
            c < 0) {
          section = TSection::BadColumn;
          skip("nieprawidłowy nagłówek sekcji " + trimmed);
        } else if (c >= columns) {
          section = TSection::BadColumn;
          skip(fmt::format("kolumna {} poza tabelą", c));
        } else {
          section = TSection::Column;
          column = c;
        }
      }
    } else if (section == TSection::Other) {
      // Sections of other columns or other programs are kept by saving; not damage.
    } else if (section == TSection::BadColumn) {
      // Already named with its section.
    } else if (section == TSection::None) {
      skip("dane poza sekcją");
    } else if (line.find('=') == std::string::npos) {
      skip("brak znaku \"=\"");
    } else if (rowOf[column] >= kMaxGridFileRows) {
      skip("za dużo wierszy");
    } else {
      // Each new row gets `columns` empty cells, and the value is everything after the first '='
      // of the untrimmed line. For example, "[Column_1]" followed by "Row_0=a" and "Row_5=b" fills
      // rows 0 and 1 of column 1.
      const int row = rowOf[column]++;
      if (static_cast<int>(out.grid.size()) <= row) {
        out.grid.resize(row + 1, std::vector<std::string>(columns));
      }
      out.grid[row][column] = line.substr(line.find('=') + 1);
    }
    if (end == text.size()) {
      break;
    }
  }
  return out;
}

std::string GridFileText(const TGrid& grid, int columns) {
  // `last` is one past the last row holding a non-empty cell. Three rows with only row 1 filled
  // write Row_0 and Row_1 under each column.
  int last = 0;
  for (int r = 0; r < static_cast<int>(grid.size()); ++r) {
    for (const auto& cell : grid[r]) {
      if (!cell.empty()) {
        last = r + 1;
      }
    }
  }
  std::string out;
  // Every column gets a section even when it has no rows. Rows go out in order with CRLF, and
  // cells that a short row lacks are written empty, so ParseGridFile places each value back in the
  // same row.
  for (int c = 0; c < columns; ++c) {
    out += fmt::format("[Column_{}]\r\n", c);
    for (int r = 0; r < last; ++r) {
      const auto& row = grid[r];
      out += fmt::format("Row_{}={}\r\n", r, c < static_cast<int>(row.size()) ? row[c] : "");
    }
  }
  return out;
}

std::string SkippedLinesMessage(const std::vector<std::string>& skipped) {
  if (skipped.empty()) {
    return {};
  }
  constexpr std::size_t kShown = 10;
  std::string out = fmt::format(
      "Plik jest uszkodzony: wczytano to, co się dało. Pominięte wpisy ({}):", skipped.size());
  for (std::size_t i = 0; i < skipped.size() && i < kShown; ++i) {
    out += "\r\n" + skipped[i];
  }
  if (skipped.size() > kShown) {
    out += "\r\n...";
  }
  return out;
}

}  // namespace kestra::frames::special
