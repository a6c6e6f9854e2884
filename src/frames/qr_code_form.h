// Copyright (c) 2026 Kestra workbench developers.
// The serviceman QR code window: the serviceman's data as a one-line text and its QR code,
// saved as a bitmap, printed on a desktop printer at a chosen size, and read back from a
// scanned card.
#pragma once

#include <QDialog>
#include <QImage>

#include "frames/qr_code_data.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPrinter;

namespace kestra::frames {

class TRTFEditorFrame;

class TQRCodeForm : public QDialog {
  Q_OBJECT

 public:
  explicit TQRCodeForm(QWidget* parent = nullptr);

  // The fields; SetData also selects the address editor's printer type: the list entry equal
  // to the text, or the text as typed (which the editor reads as a character count).
  void SetData(const TServicemanData& data);
  TServicemanData Data() const;

  // "Generuj": the text from the fields, through the data edit's change rule.
  void GenerateClick();
  // "Analizuj": the data edit read into the fields.
  void ParseClick();
  // The shown code as a 1-bit bitmap; null when there is none.
  const QImage& CodeImage() const { return image_; }
  // Writes the shown code as a Windows bitmap; false when there is none or the file failed.
  bool SaveBitmap(const QString& fileName) const;
  // Prints the shown code `sizeMm` millimetres wide (quiet zone included) at the top-left
  // corner of the page; false when there is nothing to print.
  bool PrintCode(QPrinter& printer, int sizeMm) const;
  // The message under the data edit (a scanned text that holds no serviceman's data).
  QString Notice() const;

  // The service company's address: the rich text editor, whose printer type list is the
  // window's printer type.
  TRTFEditorFrame* AddressEditor() const { return editor_; }

 private:
  void JsonChanged();
  void ShowCode(const std::string& text);
  void SaveClick();
  void PrintClick();
  void PreviewClick();
  int AskSize();

  TRTFEditorFrame* editor_;
  QLineEdit* name_;
  QLineEdit* surname_;
  QLineEdit* identifier_;
  QDateEdit* date_;
  QLineEdit* taxId_;
  QLineEdit* json_;
  QLabel* picture_;
  QLabel* notice_;
  QImage image_;
  bool inChange_ = false;
};

// Opens the window modally with the caller's values; true when it was closed with "OK", and
// then `data` holds the values of the window.
bool ShowQRCodeForm(QWidget* parent, TServicemanData& data);

}  // namespace kestra::frames
