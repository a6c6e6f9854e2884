// Copyright (c) 2026 Kestra workbench developers.
// Shared pieces of the document readers: checked values with warnings and grid sections.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/ini_document.h"

namespace kestra::documents {

// Reads typed values and, instead of failing, notes in Polish every value it
// could not use and the default it took instead.
class TIniReader {
 public:
  TIniReader(const TIniDocument& ini, std::vector<std::string>& warnings)
      : ini_(ini), warnings_(warnings) {}

  // Any non-zero number is true; a value that is no number gives the default.
  bool Bool(std::string_view section, std::string_view key, bool defaultValue);
  // Nothing when absent; a value that is no number is reported and absent.
  std::optional<bool> OptionalBool(std::string_view section, std::string_view key);
  int Int(std::string_view section, std::string_view key, int defaultValue);
  // An integer from `min` to `max` (a list position); anything else gives the default.
  int Choice(std::string_view section, std::string_view key, int defaultValue, int min, int max);
  // A text that must be a whole number of at least 0 (a count typed in an edit
  // field); kept as text, the default when it is not such a number.
  std::string Count(std::string_view section, std::string_view key, std::string_view defaultValue);

  void Warn(std::string text);

 private:
  void Bad(std::string_view section, std::string_view key, std::string_view value,
           std::string_view taken);

  const TIniDocument& ini_;
  std::vector<std::string>& warnings_;
};

// The cell text a grid shows for a stored value: the absent-cell marker reads as empty.
std::string CellFromFile(std::string value);

// Notes a file that could not be read, or was read only in part.
void AddLoadWarnings(const TIniDocument& ini, const std::filesystem::path& path, bool found,
                     std::vector<std::string>& warnings);

// Reports keys of a grid section that name a row or column outside the grid
// (a row is the key without its last digit, the column its last digit).
void CheckGridKeys(const TIniDocument& ini, std::string_view section, int rows, int firstColumn,
                   int columns, std::vector<std::string>& warnings);

// Every cell of rows 1 … `rows`, columns firstColumn … firstColumn + N - 1 of a
// grid section (cell key: row number followed by column number). With
// `checkKeys`, keys outside the grid are reported in `warnings`.
template <std::size_t N>
std::vector<std::array<std::string, N>> ReadGridSection(const TIniDocument& ini,
                                                        std::string_view section, int rows,
                                                        int firstColumn,
                                                        std::vector<std::string>& warnings,
                                                        bool checkKeys = true) {
  std::vector<std::array<std::string, N>> grid(static_cast<std::size_t>(rows > 0 ? rows : 0));
  if (ini.SectionExists(section)) {
    // One pass over the section rather than a lookup per cell: a full grid is
    // thousands of keys. The first of duplicate keys wins, as in a lookup.
    std::vector<std::array<bool, N>> seen(grid.size());
    for (auto& [key, value] : ini.SectionValues(section)) {
      if (key.size() < 2 || key.find_first_not_of("0123456789") != std::string::npos)
        continue;
      if (key.front() == '0' || key.size() > 9)
        continue;
      const int row = std::stoi(key.substr(0, key.size() - 1));
      const int column = key.back() - '0' - firstColumn;
      if (row < 1 || row > rows || column < 0 || column >= static_cast<int>(N))
        continue;
      auto r = static_cast<std::size_t>(row - 1);
      auto c = static_cast<std::size_t>(column);
      if (seen[r][c])
        continue;
      seen[r][c] = true;
      grid[r][c] = CellFromFile(value);
    }
    if (checkKeys)
      CheckGridKeys(ini, section, rows, firstColumn, static_cast<int>(N), warnings);
  }
  return grid;
}

// Erases the section (when asked) and writes the rows from row 1 up to, not
// including, the first row whose first cell is empty, at most `maxRows` rows.
// Returns the number of rows written.
template <std::size_t N>
int WriteGridSection(TIniDocument& ini, std::string_view section,
                     const std::vector<std::array<std::string, N>>& grid, int maxRows,
                     int firstColumn, bool erase = true) {
  if (erase)
    ini.EraseSection(section);
  int written = 0;
  for (std::size_t r = 0; r < grid.size() && static_cast<int>(r) < maxRows; ++r) {
    if (grid[r][0].empty())
      break;
    for (std::size_t c = 0; c < N; ++c) {
      ini.WriteString(section,
                      std::to_string(r + 1) + std::to_string(firstColumn + static_cast<int>(c)),
                      grid[r][c]);
    }
    ++written;
  }
  return written;
}

}  // namespace kestra::documents
