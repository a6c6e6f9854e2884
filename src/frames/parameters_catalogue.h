// Copyright (c) 2026 Kestra workbench developers.
// The printer's configuration parameters: one fixed table of number, editor
// kind, Polish name, item list or hint, default and the values a printer takes.
// Plain code with no dependency at all: the parameter page, kestra-cli and the
// emulator read the same table.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::frames {

// The editor a parameter's value cell opens.
enum class TParameterKind : unsigned char { ComboBox, Edit, CheckedComboBox, WlanSsidComboBox };

// One catalogue entry. Texts are UTF-8.
struct TParameter {
  int number = 0;
  TParameterKind kind = TParameterKind::Edit;
  // Empty for a reserved entry, which the grid never shows.
  const char* name = "";
  // ComboBox and CheckedComboBox: the items, CR LF between them; the other
  // kinds: the hint shown over the editor (possibly empty).
  const char* items = "";
  // ComboBox: the default item's index; CheckedComboBox: the default bit
  // mask; otherwise the default text.
  const char* defaultValue = "";
  // A numeric Edit: the range a printer accepts; minimum > maximum: any text.
  int minimum = 1;
  int maximum = 0;

  bool Named() const { return name[0] != '\0'; }
  bool IsList() const {
    return kind == TParameterKind::ComboBox || kind == TParameterKind::CheckedComboBox;
  }
  bool HasRange() const { return minimum <= maximum; }
};

// Every entry, by ascending number (362 of them, 0 to 368).
std::span<const TParameter> ParameterCatalogue();
// Nothing for a number the catalogue lacks (109, 110, ... or beyond 368).
const TParameter* FindParameter(int number);
// The highest number, the default upper bound of a range read.
inline constexpr int kLastParameterNumber = 368;

// "TComboBox", "TEdit", "TCheckedComboBox", "TWLANSSIDComboBox".
const char* ParameterKindName(TParameterKind kind);
// The items of a list parameter; empty for the other kinds.
std::vector<std::string> ParameterItems(const TParameter& p);
// The hint of an edit parameter; empty for lists.
std::string ParameterHint(const TParameter& p);
// "%d: %s", as the grid's first column shows it.
std::string ParameterTitle(const TParameter& p);

// Whether a printer keeps `wire` (the value as sent: an item number, a bit
// mask or a text) for `p`: item numbers within the list, masks within its bits,
// numbers within the range of a numeric edit. Text length is the printer's
// own limit and is not checked here.
bool ParameterValueAllowed(const TParameter& p, std::string_view wire);

}  // namespace kestra::frames
