// Copyright (c) 2026 Kestra workbench developers.
// Checked value reads with Polish warnings, and the checks of grid sections.
#include "documents/ini_document_grid.h"

#include <charconv>
#include <climits>

namespace kestra::documents {
namespace {

// Caps the messages that one CheckGridKeys call lists; any further problems in the same section
// are only counted and then reported in one summary line.
constexpr std::size_t kMaxGridWarnings = 10;

// A value as it is quoted in a warning: short, on one line, whole characters.
std::string Quote(std::string_view value) {
  std::size_t cut = value.size();
  if (cut > 40) {
    cut = 40;
    // Steps back over UTF-8 continuation bytes (10xxxxxx), so the cut never splits a multi-byte
    // character. value[40] exists because the size is above 40 here.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
      --cut;
  }
  std::string shown(value.substr(0, cut));
  // Control characters such as tabs and line breaks become blanks, so the warning stays on one
  // line.
  for (char& ch : shown) {
    if (static_cast<unsigned char>(ch) < 0x20)
      ch = ' ';
  }
  if (cut < value.size())
    shown += "…";
  return "„" + shown + "”";
}

// Parses a whole signed integer after trimming blanks and tabs and one leading '+'. An empty text,
// any leftover character or a number outside long long gives nothing. For example, " +12\t" gives
// 12, while "12a" and "1.5" give nothing.
std::optional<long long> Number(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return std::nullopt;
  const auto last = text.find_last_not_of(" \t");
  text = text.substr(first, last - first + 1);
  // from_chars rejects '+', so it is dropped here. A text of just "+" then becomes empty, and
  // from_chars fails on it.
  if (text.front() == '+')
    text.remove_prefix(1);
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

}  // namespace

// Appends to the caller's vector, which is held by reference, so the reader must not outlive it.
void TIniReader::Warn(std::string text) {
  warnings_.push_back(std::move(text));
}

void TIniReader::Bad(std::string_view section, std::string_view key, std::string_view value,
                     std::string_view taken) {
  Warn("Nieprawidłowa wartość " + Quote(value) + " klucza " + std::string(key) + " w sekcji [" +
       std::string(section) + "] – przyjęto " + std::string(taken) + ".");
}

// An absent key gives the default with no warning. Only a present value that is not a number is
// reported. For example, "2" reads as true, while "yes" is reported and gives the default.
bool TIniReader::Bool(std::string_view section, std::string_view key, bool defaultValue) {
  const auto value = ini_.Find(section, key);
  if (!value)
    return defaultValue;
  const auto number = Number(*value);
  if (!number) {
    Bad(section, key, *value, defaultValue ? "1" : "0");
    return defaultValue;
  }
  return *number != 0;
}

// Unlike Bool, a bad value gives nothing, so the caller keeps the current state that the warning
// names.
std::optional<bool> TIniReader::OptionalBool(std::string_view section, std::string_view key) {
  const auto value = ini_.Find(section, key);
  if (!value)
    return std::nullopt;
  const auto number = Number(*value);
  if (!number) {
    Bad(section, key, *value, "stan bieżący");
    return std::nullopt;
  }
  return *number != 0;
}

// A number that fits long long but not int, such as 3000000000, fails the range check in Choice
// and gives the default with a warning.
int TIniReader::Int(std::string_view section, std::string_view key, int defaultValue) {
  return Choice(section, key, defaultValue, INT_MIN, INT_MAX);
}

// Both bounds are inclusive. The range test runs on the long long value before the narrowing cast,
// so the cast cannot overflow.
int TIniReader::Choice(std::string_view section, std::string_view key, int defaultValue, int min,
                       int max) {
  const auto value = ini_.Find(section, key);
  if (!value)
    return defaultValue;
  const auto number = Number(*value);
  if (!number || *number < min || *number > max) {
    Bad(section, key, *value, std::to_string(defaultValue));
    return defaultValue;
  }
  return static_cast<int>(*number);
}

// Returns the stored text itself, not the parsed number, so a value such as "+5" that Number
// accepts is kept as written.
std::string TIniReader::Count(std::string_view section, std::string_view key,
                              std::string_view defaultValue) {
  const auto value = ini_.Find(section, key);
  if (!value)
    return std::string(defaultValue);
  const auto number = Number(*value);
  if (!number || *number < 0) {
    Bad(section, key, *value, std::string(defaultValue));
    return std::string(defaultValue);
  }
  return *value;
}

// A stored value equal to kMissingCell becomes empty; any other text is kept as it is.
std::string CellFromFile(std::string value) {
  if (value == kMissingCell)
    value.clear();
  return value;
}

void AddLoadWarnings(const TIniDocument& ini, const std::filesystem::path& path, bool found,
                     std::vector<std::string>& warnings) {
  // Gives at most one message: a truncation warning is added only when the file was read.
  if (!found) {
    warnings.push_back("Nie można odczytać pliku " + path.string() + ".");
  } else if (ini.Truncated()) {
    warnings.push_back("Plik " + path.string() + " jest zbyt duży – wczytano tylko jego początek.");
  }
}

void CheckGridKeys(const TIniDocument& ini, std::string_view section, int rows, int firstColumn,
                   int columns, std::vector<std::string>& warnings) {
  std::size_t reported = 0;
  std::size_t more = 0;
  for (auto& [key, value] : ini.SectionValues(section)) {
    // Keys shorter than two characters or containing a non-digit are not cell keys and are
    // ignored.
    if (key.size() < 2 || key.find_first_not_of("0123456789") != std::string::npos)
      continue;
    // The row is every digit but the last, and the column is the last digit (0 to 9). For example,
    // key "123" is row 12, column 3.
    const std::string rowText = key.substr(0, key.size() - 1);
    const int column = key.back() - '0';
    const bool rowInside =
        rowText.size() <= 9 && std::stoi(rowText) >= 1 && std::stoi(rowText) <= rows;
    std::string problem;
    if (!rowInside) {
      problem = "Wiersz " + rowText + " (klucz " + key + ") w sekcji [" + std::string(section) +
                "] leży poza tabelą (" + std::to_string(rows) + " wierszy) – pominięto.";
    } else if (column < firstColumn || column >= firstColumn + columns) {
      problem = "Komórka " + key + " w sekcji [" + std::string(section) +
                "] leży poza kolumnami tabeli – pominięto.";
    } else {
      continue;
    }
    // The first kMaxGridWarnings problems are listed in the order SectionValues yields them; the
    // rest only feed the summary line.
    if (reported < kMaxGridWarnings) {
      warnings.push_back(std::move(problem));
      ++reported;
    } else {
      ++more;
    }
  }
  if (more > 0) {
    warnings.push_back("… oraz " + std::to_string(more) +
                       " dalszych kluczy poza tabelą w sekcji [" + std::string(section) + "].");
  }
}

}  // namespace kestra::documents
