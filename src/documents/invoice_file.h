// Copyright (c) 2026 Kestra workbench developers.
// The invoice file (".fv"): keys named after the editor's controls, written by control kind.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/ini_document.h"

namespace kestra::documents {

inline constexpr const char* kInvoiceFileExtension = "fv";
inline constexpr const char* kInvoiceFileFilter =
    "Pliki faktur (*.fv)|*.fv|Wszystkie pliki (*.*)|*.*";

// How a control's value is stored.
enum class TControlKind {
  Edit,       // the text under the control's name
  CheckBox,   // "1" / "0"
  List,       // the selected position
  DateTime,   // date and time as text
  Memo,       // name_Lines, name_Line_<i>
  Grid,       // name_Rows, name_Cell_<column>_<row>
  CheckList,  // name_Checked_<i>
  RichText,   // as a memo, plain text lines only
  Section,    // not a control: the named section is written here, in the middle
};

// The cells of a grid, [row][column], row 0 and the first `fixedColumns`
// columns being the fixed (header) cells, which are never stored.
using TGridCells = std::vector<std::vector<std::string>>;

// The stored value of one control; the field that matters follows the kind.
struct TControlValue {
  std::string text;                // Edit, DateTime
  bool checked = false;            // CheckBox
  int position = 0;                // List
  std::vector<std::string> lines;  // Memo, RichText
  TGridCells cells;                // Grid (its size is the grid's size)
  int fixedColumns = 0;            // Grid
  std::vector<bool> checks;        // CheckList (its size is the item count)
  bool operator==(const TControlValue&) const = default;
};

// The key rules of each control kind, over plain values. Readers take the
// control's current value (the default of most kinds) and note in Polish,
// in `warnings`, any stored value they could not use.
class TControlReader {
 public:
  TControlReader(const TIniDocument& ini, std::vector<std::string>& warnings)
      : ini_(ini), warnings_(warnings) {}
  std::string Edit(std::string_view section, std::string_view name, const std::string& current);
  bool CheckBox(std::string_view section, std::string_view name, bool current);
  int List(std::string_view section, std::string_view name, int current);
  std::string DateTime(std::string_view section, std::string_view name, const std::string& current);
  // Emptied, then name_Lines lines (default 0) each defaulting to "".
  std::vector<std::string> Memo(std::string_view section, std::string_view name);
  // Rows 1 … name_Rows (default 0) read, each cell defaulting to ""; later
  // rows emptied; fixed cells as in `current`. A count beyond the grid is cut.
  TGridCells Grid(std::string_view section, std::string_view name, const TGridCells& current,
                  int fixedColumns);
  std::vector<bool> CheckList(std::string_view section, std::string_view name,
                              const std::vector<bool>& current);
  std::vector<std::string> RichText(std::string_view section, std::string_view name) {
    return Memo(section, name);
  }
  // Any kind, by the layout.
  TControlValue Read(std::string_view section, std::string_view name, TControlKind kind,
                     const TControlValue& current);

  // More memo lines than this are not read (the count is cut, with a warning).
  static constexpr int kMaxMemoLines = 10000;

 private:
  const TIniDocument& ini_;
  std::vector<std::string>& warnings_;
};

// Writers of each control kind.
void WriteEditValue(TIniDocument& ini, std::string_view section, std::string_view name,
                    std::string_view text);
void WriteCheckBoxValue(TIniDocument& ini, std::string_view section, std::string_view name,
                        bool checked);
void WriteListValue(TIniDocument& ini, std::string_view section, std::string_view name,
                    int position);
void WriteDateTimeValue(TIniDocument& ini, std::string_view section, std::string_view name,
                        std::string_view text);
void WriteMemoValue(TIniDocument& ini, std::string_view section, std::string_view name,
                    const std::vector<std::string>& lines);
// Nothing at all for a grid whose non-fixed cells are all empty.
void WriteGridValue(TIniDocument& ini, std::string_view section, std::string_view name,
                    const TGridCells& cells, int fixedColumns);
void WriteCheckListValue(TIniDocument& ini, std::string_view section, std::string_view name,
                         const std::vector<bool>& checks);
void WriteRichTextValue(TIniDocument& ini, std::string_view section, std::string_view name,
                        const std::vector<std::string>& lines);
void WriteControlValue(TIniDocument& ini, std::string_view section, std::string_view name,
                       TControlKind kind, const TControlValue& value);

// Date and time as the Polish workstation writes them: short date "dd.mm.yyyy"
// and long time "hh:mm:ss", separated by a blank.
struct TDateTimeValue {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const TDateTimeValue&) const = default;
};
std::string FormatInvoiceDateTime(const TDateTimeValue& value);
// Reads that form (the time may be missing or without seconds) and also
// "yyyy-mm-dd[ hh:mm[:ss]]"; nothing for any other text or an impossible date.
std::optional<TDateTimeValue> ParseInvoiceDateTime(std::string_view text);

// The file's layout: sections in writing order, each erased before it is
// written, with its keys in order.
struct TInvoiceKey {
  const char* name;
  TControlKind kind;
};
struct TInvoiceSection {
  const char* name;
  std::vector<TInvoiceKey> keys;
  // Written (and read) only where another section names it with kind Section.
  bool embedded = false;
};
const std::vector<TInvoiceSection>& InvoiceFileLayout();

// Values of the whole invoice by (section, control name).
using TInvoiceValues = std::map<std::pair<std::string, std::string>, TControlValue>;

struct TInvoiceFileRead {
  TInvoiceValues values;
  std::vector<std::string> warnings;
  bool fileFound = false;
};

// Reads every control of the layout in its order; `current` supplies the
// defaults (and the grid sizes and check list lengths). Never throws.
TInvoiceFileRead ReadInvoiceFile(const std::filesystem::path& path, const TInvoiceValues& current);
TInvoiceFileRead ReadInvoice(const TIniDocument& ini, const TInvoiceValues& current);
// Writes every control of the layout (a control missing from `values` is
// written as an empty value of its kind). Atomic; EDocumentFileError.
void WriteInvoiceFile(const std::filesystem::path& path, const TInvoiceValues& values);
void WriteInvoice(TIniDocument& ini, const TInvoiceValues& values);

}  // namespace kestra::documents
