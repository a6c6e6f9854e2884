// Copyright (c) 2026 Kestra workbench developers.
// Page 74, "Ustawianie parametrów pracy drukarki": the parameter grid with its
// marks, an inline editor per parameter kind, search and "cfg" files.
#pragma once

#include <QComboBox>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frames/declared_frame.h"
#include "frames/parameters_builders.h"

class QTableWidget;
class QStyledItemDelegate;

namespace kestra::frames {

// A drop-down of check boxes, one per item; its text is the decimal bit mask
// of the ticked items (item i is bit i).
class TCheckedComboBox : public QComboBox {
 public:
  TCheckedComboBox(const std::vector<std::string>& items, QWidget* parent = nullptr);
  std::string Mask() const;
  void SetMask(const std::string& mask);
  void SetTicked(int item, bool ticked);
  bool Ticked(int item) const;
  // Runs after every tick or untick.
  std::function<void()> OnChange;
  void hidePopup() override;

 private:
  void ShowMask();
  bool keepOpen_ = false;
};

// The page's questions, replaceable by tests: the search text, a file name
// (empty: cancelled) and a titled warning.
struct TParameterPagePrompts {
  static std::function<std::optional<std::string>(QWidget* window, const std::string& title,
                                                  const std::string& prompt,
                                                  const std::string& text)>
      AskText;
  static std::function<std::string(QWidget* window, bool save)> ChooseFile;
  static std::function<void(QWidget* window, const std::string& title, const std::string& text)>
      Warn;
};

// The names of the wireless networks offered for an SSID. Qt has no portable
// way to scan for them, so the list holds the networks the grid already names
// (its SSID and hidden-network rows); the combo stays editable for any other.
std::vector<std::string> WirelessNetworkNames(const TParameterRows& rows);

class TPrinterSettingsFrame : public TDeclaredSendOrReadFrame {
 public:
  TPrinterSettingsFrame(const TPageSpec& spec, QWidget* parent);

  QTableWidget* Grid() const { return grid_; }
  TParameterRows Rows() const;
  void SetRows(const TParameterRows& rows);
  // The grid row (from 0) of parameter `number`.
  static int RowOf(int number) { return ParameterRowIndex(number); }

  // "Wyszukaj...": asks for the text; "Następny" and F3: the same text again.
  void Search();
  void SearchNext();
  const QString& LastSearch() const { return lastSearch_; }
  // The file actions after their dialogs.
  void SaveToFile(const std::string& path);
  void LoadFromFile(const std::string& path);
  // The numbers whose last read value was out of range.
  const std::vector<int>& OutOfRange() const { return outOfRange_; }
  // The inline editor open over a value cell; nullptr when none is.
  QWidget* OpenEditor() const;
  // Whether the grid holds values read from the printer (not only the defaults).
  bool HasReadParameters() const { return hasRead_; }

  void ClearInputs() override;
  void ProcessAnswer(const ByteString& answer) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillDefaults();
  void OpenEditorAt(int row);
  void CloseEditor();
  void ToggleMark(int row);
  void ToggleAllMarks();
  void CommandVersionChanged(int index);

  QTableWidget* grid_ = nullptr;
  QStyledItemDelegate* delegate_ = nullptr;
  int editorRow_ = -1;
  bool allMarked_ = false;
  QString lastSearch_;
  std::vector<int> outOfRange_;
  bool hasRead_ = false;
};

}  // namespace kestra::frames
