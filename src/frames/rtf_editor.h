// Copyright (c) 2026 Kestra workbench developers.
// The rich text header editor: lines with bold and alignment in a box exactly
// as wide as the printer's line, turned into the printer's escape-coded text
// and back. A widget any page can embed (see docs/headers.md).
#pragma once

#include <QDialog>
#include <QWidget>

#include <string>
#include <vector>

#include "frames/headers_rtf.h"

class QComboBox;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace kestra::controller {
class TKX400;
}

namespace kestra::frames {

class TRTFEditorFrame : public QWidget {
  Q_OBJECT

 public:
  explicit TRTFEditorFrame(QWidget* parent = nullptr);

  // The printer's escape-coded text of the box (UTF-8; the page converts it
  // for the printer) and the reverse.
  std::string GetRTFText() const;
  void SetRTFText(const std::string& text);
  std::vector<TRtfLine> Lines() const;
  void SetLines(const std::vector<TRtfLine>& lines);
  // The lines without codes (what a page keeps in its settings).
  std::vector<std::string> PlainLines() const;

  // The printer type: an entry of the list or a typed text.
  void SetPrinterType(const std::string& typed);
  TRtfPrinterType PrinterType() const;
  // "Odbierz": the type read from the printer's information; false (and the
  // unknown-mechanism message) when the device is not recognised.
  bool DetectPrinterType();
  void SetController(controller::TKX400* kx) { kx_ = kx; }

  // ".vhd" files: the box as a rich text document.
  bool SaveToFile(const QString& fileName);
  bool LoadFromFile(const QString& fileName);

  QTextEdit* Editor() const { return editor_; }
  QComboBox* PrinterTypeBox() const { return printerType_; }
  QToolButton* BoldButton() const { return bold_; }
  // Alignment of the line with the caret (0 left, 1 centre, 2 right).
  void SetCurrentAlignment(int alignment);
  void SetCurrentBold(bool bold);
  // The width in pixels the box was given for its line.
  int BoxWidth() const;

 signals:
  void changed();

 private:
  void ApplyGeometry();
  void ShowCaretFormat();
  void FormatBlock(int blockNumber, bool bold, int alignment);

  controller::TKX400* kx_ = nullptr;
  QComboBox* printerType_;
  QTextEdit* editor_;
  QToolButton* bold_;
  QToolButton* left_;
  QToolButton* centre_;
  QToolButton* right_;
  QPushButton* detect_;
  QPushButton* openFile_;  // ".vhd" files
  QPushButton* saveFile_;
  bool updating_ = false;
};

// " Informacja": one read-only rich text box.
class TRTFInfoForm : public QDialog {
  Q_OBJECT

 public:
  explicit TRTFInfoForm(const QString& text, QWidget* parent = nullptr);
  QTextEdit* Info() const { return info_; }

 private:
  QTextEdit* info_;
};

}  // namespace kestra::frames
