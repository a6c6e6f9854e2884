// Copyright (c) 2026 Kestra workbench developers.
// Routines the pages share: input checks, NIP, grid layout, grid and INI files.
#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QSettings;
class QTableWidget;
class QWidget;

namespace kestra::frames {

// Shows or hides and enables a control; edits get the window colour when
// enabled and their parent's when not; `focus` moves the focus to it.
void SetControlState(QWidget* control, bool enabled, bool visible, bool focus = false);

// Upper-casing, allowed characters and emptiness of an edit (see the pages'
// inputs); true when the text was acceptable as it stood.
bool CheckEditChars(QLineEdit* edit, bool emptyAllowed, const QString& allowedChars,
                    bool forceUpper, bool showMessage, const QColor& errorColour);

// The NIP check digit of the first nine digits; nothing when they are not digits.
std::optional<int> NipCheckDigit(const std::string& nip);
// Ten characters with a valid check digit; with `ask` the doubtful cases are
// put to the user, who may accept them.
bool IsValidNip(const std::string& nip, bool ask, QWidget* window = nullptr);
// A NIP edit ("123-456-32-18"): allowed characters, ten digits, IsValidNip.
bool CheckNipEdit(QLineEdit* edit, const QColor& errorColour, bool showMessage);

// Equal columns across `pageWidth`: the width and the left positions.
struct TColumnLayout {
  int width = 0;
  std::vector<int> lefts;
};
TColumnLayout ColumnLayout(int count, int pageWidth);
// A cell's text ("" when the cell has no item) and setting it (making the item).
QString CellText(const QTableWidget* grid, int row, int column);
void SetCell(QTableWidget* grid, int row, int column, const QString& text);
// The cells of `column` are picked from `items` in a drop-down list.
void SetColumnItems(QTableWidget* grid, int column, const std::vector<std::string>& items);
void FitColumns(QTableWidget* grid);
// The highest data row with a non-empty cell; 0 when none has one.
int LastUsedRow(const QTableWidget* grid);
void ClearGrid(QTableWidget* grid);

// Grid files: section "Column_<c>" with keys "Row_<r>". Written atomically;
// false when the file could not be written or read.
bool SaveGridToFile(const QTableWidget* grid, const QString& fileName);
bool LoadGridFromFile(QTableWidget* grid, const QString& fileName);
// The same with a file dialog; `failure` is shown when the file operation fails.
void SaveGridWithDialog(QTableWidget* grid, const QString& defaultExt, const QString& filter,
                        const QString& title, const std::string& failure);
void LoadGridWithDialog(QTableWidget* grid, const QString& defaultExt, const QString& filter,
                        const QString& title, const std::string& failure);

// The controls under `root`, keyed by their object names, in the section named
// after `root` (erased first when saving). Missing keys keep current values.
void SaveControlsToIni(QWidget* root, QSettings& file);
void LoadControlsFromIni(QWidget* root, QSettings& file);

}  // namespace kestra::frames
