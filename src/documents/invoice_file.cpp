// Copyright (c) 2026 Kestra workbench developers.
// The invoice file (".fv"): key rules per control kind and the layout of the sections.
#include "documents/invoice_file.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "documents/ini_document_grid.h"

namespace kestra::documents {
namespace {

// Joins a control name and a suffix; for example, "Notes" and "_Lines" give "Notes_Lines".
std::string Key(std::string_view name, std::string_view suffix) {
  return std::string(name) + std::string(suffix);
}

// Reads at most maxCount digits, moving pos past them. Fewer than minCount digits give -1, but pos
// still moves. With maxCount at most 4 the value fits in int. For example, "123-" read with 1 to 4
// gives 123 and leaves pos on the '-'.
int Digits(std::string_view text, std::size_t& pos, std::size_t minCount, std::size_t maxCount) {
  std::size_t count = 0;
  int value = 0;
  while (pos < text.size() && count < maxCount && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++count;
  }
  return count >= minCount ? value : -1;
}

// Consumes ch only when it is the next character; otherwise pos stays where it was.
bool Expect(std::string_view text, std::size_t& pos, char ch) {
  if (pos < text.size() && text[pos] == ch) {
    ++pos;
    return true;
  }
  return false;
}

// A -1 from Digits fails the range tests here. February has 29 days when the year divides by 4 but
// not by 100, or divides by 400, so year 1900 has 28 and year 2000 has 29.
bool ValidDate(int y, int m, int d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
    return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + ((m == 2 && leap) ? 1 : 0);
}

// Searches the layout by name. An unknown name gives nullptr, which both section walkers skip.
const TInvoiceSection* FindLayoutSection(std::string_view name) {
  for (const auto& section : InvoiceFileLayout()) {
    if (name == section.name)
      return &section;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Date and time

std::string FormatInvoiceDateTime(const TDateTimeValue& v) {
  char text[64];
  // Fields are zero-padded and written day first: day 5 becomes "05", and year 987 becomes "0987".
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", v.day, v.month, v.year, v.hour,
                v.minute, v.second);
  return text;
}

std::optional<TDateTimeValue> ParseInvoiceDateTime(std::string_view text) {
  // Only blanks are trimmed, not tabs.
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  TDateTimeValue v;
  std::size_t pos = 0;
  // The first number decides the form: followed by '-' it is the year, followed by '.' it is the
  // day, and anything else is rejected.
  const int first = Digits(text, pos, 1, 4);
  if (first < 0)
    return std::nullopt;
  if (Expect(text, pos, '-')) {  // yyyy-mm-dd
    v.year = first;
    v.month = Digits(text, pos, 1, 2);
    if (!Expect(text, pos, '-'))
      return std::nullopt;
    v.day = Digits(text, pos, 1, 2);
  } else if (Expect(text, pos, '.')) {  // dd.mm.yyyy
    v.day = first;
    v.month = Digits(text, pos, 1, 2);
    if (!Expect(text, pos, '.'))
      return std::nullopt;
    // The dotted form needs exactly four year digits, while the dashed form accepts one to four.
    v.year = Digits(text, pos, 4, 4);
  } else {
    return std::nullopt;
  }
  if (!ValidDate(v.year, v.month, v.day))
    return std::nullopt;
  // Text after the date must start with a blank. For example, "1.2.20245" reads year 2024 and then
  // fails on the '5'.
  if (pos < text.size()) {
    if (!Expect(text, pos, ' '))
      return std::nullopt;
    while (pos < text.size() && text[pos] == ' ')
      ++pos;
    v.hour = Digits(text, pos, 1, 2);
    if (!Expect(text, pos, ':'))
      return std::nullopt;
    // Minutes and seconds need exactly two digits and hours one or two. Without seconds, second
    // stays 0; without any time, hour, minute and second all stay 0.
    v.minute = Digits(text, pos, 2, 2);
    if (Expect(text, pos, ':'))
      v.second = Digits(text, pos, 2, 2);
    // The end test rejects trailing text, and the hour test also catches the -1 from missing hour
    // digits.
    if (pos != text.size() || v.hour < 0 || v.hour > 23 || v.minute < 0 || v.minute > 59 ||
        v.second < 0 || v.second > 59) {
      return std::nullopt;
    }
  }
  return v;
}

// ---------------------------------------------------------------------------
// Reading

std::string TControlReader::Edit(std::string_view section, std::string_view name,
                                 const std::string& current) {
  return ini_.ReadString(section, name, current);
}

// A stored value that is no number is reported and leaves `current`; any non-zero number checks
// the box.
bool TControlReader::CheckBox(std::string_view section, std::string_view name, bool current) {
  return TIniReader(ini_, warnings_).Bool(section, name, current);
}

// A position below 0 is reported and leaves `current`.
int TControlReader::List(std::string_view section, std::string_view name, int current) {
  return TIniReader(ini_, warnings_).Choice(section, name, current, 0, INT_MAX);
}

std::string TControlReader::DateTime(std::string_view section, std::string_view name,
                                     const std::string& current) {
  const auto value = ini_.Find(section, name);
  if (!value)
    return current;
  if (!ParseInvoiceDateTime(*value)) {
    // Quotes only the first 40 bytes of the value.
    warnings_.push_back("Nieprawidłowa data „" + value->substr(0, 40) + "” klucza " +
                        std::string(name) + " w sekcji [" + std::string(section) +
                        "] – pozostawiono bieżącą.");
    return current;
  }
  // The stored text is only validated, then returned unchanged, so a dashed-form date stays in
  // that form.
  return *value;
}

// The current lines are not used: an absent or bad count gives an empty list.
std::vector<std::string> TControlReader::Memo(std::string_view section, std::string_view name) {
  TIniReader in(ini_, warnings_);
  int count = in.Choice(section, Key(name, "_Lines"), 0, 0, INT_MAX);
  // For example, a count of 20000 reads 10000 lines with a warning, and the line keys past the cap
  // stay unread.
  if (count > kMaxMemoLines) {
    in.Warn("Zbyt wiele linii w " + std::string(name) + " (" + std::to_string(count) +
            ") – wczytano " + std::to_string(kMaxMemoLines) + ".");
    count = kMaxMemoLines;
  }
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // A missing line key reads as an empty line, so the list always has exactly the counted number
    // of lines.
    lines.push_back(ini_.ReadString(section, Key(name, "_Line_" + std::to_string(i)), ""));
  }
  return lines;
}

TGridCells TControlReader::Grid(std::string_view section, std::string_view name,
                                const TGridCells& current, int fixedColumns) {
  // Starts from a copy, so row 0 and the columns before fixedColumns keep current's text. The
  // grid's size comes from current, never from the file.
  TGridCells cells = current;
  const int rows = static_cast<int>(cells.size());
  TIniReader in(ini_, warnings_);
  int stored = in.Choice(section, Key(name, "_Rows"), 0, 0, INT_MAX);
  // Row 0 is the header, so only rows - 1 data rows fit. For example, if current has 5 rows and
  // the file says 7, the warning says 4 fit and file rows 5 to 7 are skipped.
  if (stored > rows - 1) {
    in.Warn("Tabela " + std::string(name) + " w pliku ma " + std::to_string(stored) +
            " wierszy, a mieści " + std::to_string(std::max(rows - 1, 0)) +
            " – dalsze wiersze pominięto.");
    stored = std::max(rows - 1, 0);
  }
  // Rows past the stored count are cleared rather than left as in current, so a shorter stored
  // grid leaves no old data behind.
  for (int r = 1; r < rows; ++r) {
    auto& row = cells[static_cast<std::size_t>(r)];
    for (int c = fixedColumns; c < static_cast<int>(row.size()); ++c) {
      // The key puts the column before the row: column 2 of row 3 of grid "G" is "G_Cell_2_3".
      row[static_cast<std::size_t>(c)] =
          r <= stored
              ? ini_.ReadString(
                    section, Key(name, "_Cell_" + std::to_string(c) + "_" + std::to_string(r)), "")
              : std::string();
    }
  }
  return cells;
}

std::vector<bool> TControlReader::CheckList(std::string_view section, std::string_view name,
                                            const std::vector<bool>& current) {
  // The item count comes from current. Stored items beyond it are never read, and a missing or bad
  // key keeps the current state.
  std::vector<bool> checks = current;
  TIniReader in(ini_, warnings_);
  for (std::size_t i = 0; i < checks.size(); ++i) {
    checks[i] = in.Bool(section, Key(name, "_Checked_" + std::to_string(i)), checks[i]);
  }
  return checks;
}

TControlValue TControlReader::Read(std::string_view section, std::string_view name,
                                   TControlKind kind, const TControlValue& current) {
  // Copies current and overwrites only the field of the kind, so fields such as fixedColumns pass
  // through. A Section kind returns current unchanged.
  TControlValue value = current;
  switch (kind) {
    case TControlKind::Edit:
      value.text = Edit(section, name, current.text);
      break;
    case TControlKind::CheckBox:
      value.checked = CheckBox(section, name, current.checked);
      break;
    case TControlKind::List:
      value.position = List(section, name, current.position);
      break;
    case TControlKind::DateTime:
      value.text = DateTime(section, name, current.text);
      break;
    case TControlKind::Memo:
      value.lines = Memo(section, name);
      break;
    case TControlKind::RichText:
      value.lines = RichText(section, name);
      break;
    case TControlKind::Grid:
      value.cells = Grid(section, name, current.cells, current.fixedColumns);
      break;
    case TControlKind::CheckList:
      value.checks = CheckList(section, name, current.checks);
      break;
    case TControlKind::Section:
      break;
  }
  return value;
}

// ---------------------------------------------------------------------------
// Writing

void WriteEditValue(TIniDocument& ini, std::string_view section, std::string_view name,
                    std::string_view text) {
  ini.WriteString(section, name, text);
}

void WriteCheckBoxValue(TIniDocument& ini, std::string_view section, std::string_view name,
                        bool checked) {
  ini.WriteBool(section, name, checked);
}

void WriteListValue(TIniDocument& ini, std::string_view section, std::string_view name,
                    int position) {
  ini.WriteInteger(section, name, position);
}

void WriteDateTimeValue(TIniDocument& ini, std::string_view section, std::string_view name,
                        std::string_view text) {
  ini.WriteString(section, name, text);
}

void WriteMemoValue(TIniDocument& ini, std::string_view section, std::string_view name,
                    const std::vector<std::string>& lines) {
  // The count comes before the lines; the reader takes the line count from this key alone.
  ini.WriteInteger(section, Key(name, "_Lines"), static_cast<long long>(lines.size()));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ini.WriteString(section, Key(name, "_Line_" + std::to_string(i)), lines[i]);
  }
}

void WriteGridValue(TIniDocument& ini, std::string_view section, std::string_view name,
                    const TGridCells& cells, int fixedColumns) {
  // last becomes the highest data row with a non-empty, non-fixed cell; header row 0 never counts.
  // A negative fixedColumns counts as 0.
  std::size_t last = 0;
  for (std::size_t r = 1; r < cells.size(); ++r) {
    for (std::size_t c = static_cast<std::size_t>(std::max(fixedColumns, 0)); c < cells[r].size();
         ++c) {
      if (!cells[r][c].empty())
        last = r;
    }
  }
  // With every data cell empty, no key is written. Reading back then finds no _Rows, takes 0 and
  // clears every data row.
  if (last == 0)
    return;
  // Every row up to last is written in full, including empty rows in between. For example, with
  // rows 1 and 3 filled, _Rows is 3 and all cells of rows 1 to 3 are written; trailing empty rows
  // are left out.
  ini.WriteInteger(section, Key(name, "_Rows"), static_cast<long long>(last));
  for (std::size_t r = 1; r <= last; ++r) {
    for (std::size_t c = static_cast<std::size_t>(std::max(fixedColumns, 0)); c < cells[r].size();
         ++c) {
      ini.WriteString(section, Key(name, "_Cell_" + std::to_string(c) + "_" + std::to_string(r)),
                      cells[r][c]);
    }
  }
}

void WriteCheckListValue(TIniDocument& ini, std::string_view section, std::string_view name,
                         const std::vector<bool>& checks) {
  for (std::size_t i = 0; i < checks.size(); ++i) {
    ini.WriteBool(section, Key(name, "_Checked_" + std::to_string(i)), checks[i]);
  }
}

// Uses the same keys as a memo, so RichText and Memo values read and write alike.
void WriteRichTextValue(TIniDocument& ini, std::string_view section, std::string_view name,
                        const std::vector<std::string>& lines) {
  WriteMemoValue(ini, section, name, lines);
}

void WriteControlValue(TIniDocument& ini, std::string_view section, std::string_view name,
                       TControlKind kind, const TControlValue& value) {
  switch (kind) {
    case TControlKind::Edit:
      WriteEditValue(ini, section, name, value.text);
      break;
    case TControlKind::CheckBox:
      WriteCheckBoxValue(ini, section, name, value.checked);
      break;
    case TControlKind::List:
      WriteListValue(ini, section, name, value.position);
      break;
    case TControlKind::DateTime:
      WriteDateTimeValue(ini, section, name, value.text);
      break;
    case TControlKind::Memo:
      WriteMemoValue(ini, section, name, value.lines);
      break;
    case TControlKind::RichText:
      WriteRichTextValue(ini, section, name, value.lines);
      break;
    case TControlKind::Grid:
      WriteGridValue(ini, section, name, value.cells, value.fixedColumns);
      break;
    case TControlKind::CheckList:
      WriteCheckListValue(ini, section, name, value.checks);
      break;
    case TControlKind::Section:
      break;
  }
}

// ---------------------------------------------------------------------------
// Layout

const std::vector<TInvoiceSection>& InvoiceFileLayout() {
  using K = TControlKind;
  // Built once, on the first call. List order is writing order, and a Section entry places the
  // embedded section at that point. Several control names (Buyer, Customer, Seller, PaymentDate,
  // SystemNumber, AdditionalCopyCount) occur in more than one section. They stay distinct because
  // values are keyed by section and name.
  static const std::vector<TInvoiceSection> layout = {
      {"InvoiceItems",
       {{"InvoiceItemsGrid", K::Grid},
        {"TotalDiscountED", K::Edit},
        {"PaymentFormsGrid", K::Grid},
        {"FooterStringsME", K::Memo},
        {"SendTransactionID", K::CheckBox},
        {"TransactionID", K::Edit},
        {"ParUnitCodeEd", K::Edit},
        {"CopiesEd", K::Edit},
        {"ShortEndCB", K::CheckBox},
        {"EndTypeCO", K::List},
        {"ReceiptCloseCO", K::List}}},
      {"InvoiceData",
       {{"AdditionalLines", K::Memo},
        {"InvoiceType", K::List},
        {"Number", K::Edit},
        {"AddMargin", K::CheckBox},
        {"AddPlaceForSigns", K::CheckBox},
        {"AdditionalCopyCount", K::Edit},
        {"Buyer", K::Edit},
        {"NIP", K::Edit},
        {"PaymentType", K::Edit},
        {"Customer", K::Edit},
        {"Seller", K::Edit},
        {"Description", K::List},
        {"SystemNumber", K::Edit},
        {"FormType", K::List},
        {"PLInNIP", K::CheckBox},
        {"PaymentDate", K::DateTime},
        {"UsePaymentDate", K::CheckBox}}},
      {"InvoiceOptionsFrame",
       {{"Protocol", K::List},
        {"IdentifierType", K::List},
        {"AdditionalCopyCount", K::Edit},
        {"BuyerOptions", K::List},
        {"PurchaserLabelOptions", K::List},
        {"SellerOptions", K::List},
        {"PaymentForm", K::Edit},
        {"Customer", K::Edit},
        {"Seller", K::Edit},
        {"Paid", K::Edit},
        {"SystemNumber", K::Edit},
        {"PrintingOptions", K::CheckList},
        {"AdditionalInfoFrame", K::Section},
        {"Buyer", K::Edit},
        {"SaleDate", K::DateTime},
        {"PaymentDate", K::DateTime},
        {"PaymentDateAndForm", K::CheckBox}}},
      {"AdditionalInfoFrame",
       {{"PrinterType", K::List}, {"Ruler", K::RichText}, {"RTF", K::RichText}},
       true},
  };
  return layout;
}

namespace {

void WriteSection(TIniDocument& ini, const TInvoiceSection& section, const TInvoiceValues& values) {
  // Erasing first means keys that are no longer produced, such as grid rows past the last filled
  // one or memo lines past the count, do not survive a rewrite.
  ini.EraseSection(section.name);
  static const TControlValue kEmpty;
  for (const TInvoiceKey& key : section.keys) {
    // The inner section is erased and written here, before the rest of the outer section's keys. A
    // name missing from the layout is silently skipped.
    if (key.kind == TControlKind::Section) {
      if (const TInvoiceSection* inner = FindLayoutSection(key.name)) {
        WriteSection(ini, *inner, values);
      }
      continue;
    }
    // A control missing from `values` is written from kEmpty: empty text, unchecked, position 0, a
    // memo with no lines, and nothing at all for a grid or check list.
    const auto it = values.find({section.name, key.name});
    WriteControlValue(ini, section.name, key.name, key.kind,
                      it != values.end() ? it->second : kEmpty);
  }
}

// Walks the keys in the same order as WriteSection. Each result is stored under the section the
// key belongs to, so an inner section's controls keep its own name.
void ReadSection(TControlReader& reader, const TInvoiceSection& section,
                 const TInvoiceValues& current, TInvoiceValues& out) {
  static const TControlValue kEmpty;
  for (const TInvoiceKey& key : section.keys) {
    if (key.kind == TControlKind::Section) {
      if (const TInvoiceSection* inner = FindLayoutSection(key.name)) {
        ReadSection(reader, *inner, current, out);
      }
      continue;
    }
    // A control missing from `current` is read against kEmpty, whose grid has no cells and check
    // list no items to fill.
    const auto it = current.find({section.name, key.name});
    out[{section.name, key.name}] =
        reader.Read(section.name, key.name, key.kind, it != current.end() ? it->second : kEmpty);
  }
}

}  // namespace

TInvoiceFileRead ReadInvoice(const TIniDocument& ini, const TInvoiceValues& current) {
  TInvoiceFileRead result;
  TControlReader reader(ini, result.warnings);
  for (const auto& section : InvoiceFileLayout()) {
    // An embedded section is skipped here and reached only through its Section key, so it is read
    // once and at its place in the order.
    if (!section.embedded)
      ReadSection(reader, section, current, result.values);
  }
  return result;
}

TInvoiceFileRead ReadInvoiceFile(const std::filesystem::path& path, const TInvoiceValues& current) {
  TIniDocument ini;
  const bool found = ini.LoadFromFile(path);
  // Reading runs even when loading failed, so every layout control still gets a value. Load
  // warnings follow any value warnings.
  TInvoiceFileRead result = ReadInvoice(ini, current);
  result.fileFound = found;
  AddLoadWarnings(ini, path, found, result.warnings);
  return result;
}

void WriteInvoice(TIniDocument& ini, const TInvoiceValues& values) {
  for (const auto& section : InvoiceFileLayout()) {
    if (!section.embedded)
      WriteSection(ini, section, values);
  }
}

void WriteInvoiceFile(const std::filesystem::path& path, const TInvoiceValues& values) {
  TIniDocument ini;
  // Loads the existing file first, so sections outside the layout survive the rewrite. A failed
  // load is not reported here.
  ini.LoadFromFile(path);
  WriteInvoice(ini, values);
  ini.SaveToFile(path);
}

}  // namespace kestra::documents
