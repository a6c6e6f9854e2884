// Copyright (c) 2026 Kestra workbench developers.
// The page classes of the printout header pages: the structured header page
// with its line editor, wizard, device detector and files, and the text
// header page with the rich text editor.
#pragma once

#include <QDialog>

#include <array>
#include <map>
#include <string>

#include "frames/declared_frame.h"
#include "frames/headers_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kestra::frames {

class TRTFEditorFrame;

// "Kreator nagłówka dla urządzeń online": the values persist in the settings
// file beside the program, section "PrintoutHeaderWizard".
class THeaderWizardDlg : public QDialog {
  Q_OBJECT

 public:
  explicit THeaderWizardDlg(QWidget* parent = nullptr);
  THeaderWizardValues Values() const;
  void SetValues(const THeaderWizardValues& values);
  void LoadSettings();
  void SaveSettings() const;
  QLineEdit* Edit(const char* name) const;
  // The settings file: "<program>.ini" (tests point it elsewhere).
  static QString SettingsFile;
  // "<program>.ini" beside the program when its folder can be written,
  // otherwise (an installed program in /usr/bin) in `fallbackFolder`.
  static QString SettingsFileFor(const QString& programPath, const QString& fallbackFolder);

 private:
  std::map<std::string, QLineEdit*> edits_;
};

// "Wykryj": recognises the printing device and selects its entry in `types`.
class TPrintingDeviceDetectorFrame : public QWidget {
  Q_OBJECT

 public:
  TPrintingDeviceDetectorFrame(QComboBox* types, QWidget* parent = nullptr);
  // False (with the unknown-mechanism message) when the device is not one
  // with a structured header.
  bool Detect(controller::TKX400& kx);
  QPushButton* ButtonDetect() const { return button_; }
  // The model the last detection read (empty before one).
  const std::string& Model() const { return model_; }

 private:
  std::string model_;
  QComboBox* types_;
  QPushButton* button_;
};

// Page 145 "Nagłówek wydruku".
class TPrintoutHeaderFrame : public TDeclaredSendOrReadFrame {
  Q_OBJECT

 public:
  TPrintoutHeaderFrame(const TPageSpec& spec, QWidget* parent);

  const TPrintoutHeader& Header() const { return header_; }
  void SetHeader(const TPrintoutHeader& header);
  // Puts line `line` (from 0) in edit mode: the toolbar and the field table show it.
  void EditLine(int line);
  int EditedLine() const { return editedLine_; }
  // The field table's row: kind (0 none) and text.
  void SetField(int row, int kind, const std::string& text);
  // The toolbar: alignment and the attribute check boxes (editor bits).
  QComboBox* AlignmentBox() const { return alignment_; }
  QCheckBox* AttributeBox(int editorBit) const;
  QLabel* Preview(int line) const { return previews_[line]; }
  QPushButton* EditButton(int line) const { return editButtons_[line]; }
  QPushButton* WizardButton() const { return wizard_; }
  QTableWidget* FieldTable() const { return fields_; }
  TPrintingDeviceDetectorFrame* Detector() const { return detector_; }

  // The wizard's values applied as its OK does.
  void ApplyWizard(const THeaderWizardValues& values);
  // "Przykład" without its information window (returned as text).
  std::string LoadExample();
  void ClearHeader();
  // The file forms; a failure shows its message and returns false.
  bool SaveHeaderToFile(const QString& fileName);
  bool LoadHeaderFromFile(const QString& fileName);

  void BuildSendPackets(TPackets& packets) override;
  void ProcessAnswer(const ByteString& answer) override;
  void ClearInputs() override;
  void LoadFromIni(QSettings& file) override;
  // When the dialog shows the page again.
  void RefreshView();

 private:
  void Store();  // header_ into the declared values
  void ShowFields();
  void ShowToolbar();
  void ShowPreview(int line);
  void ShowLineRows();
  void FieldsEdited();
  void AttributesEdited(int editorBit);
  const TPrintingDeviceType& Device() const;

  TPrintoutHeader header_;
  int editedLine_ = 0;
  bool updating_ = false;
  std::array<QLabel*, kHeaderLines> previews_{};
  std::array<QPushButton*, kHeaderLines> editButtons_{};
  std::array<QWidget*, kHeaderLines> rows_{};
  QComboBox* alignment_;
  std::map<int, QCheckBox*> attributes_;
  QTableWidget* fields_;
  QPushButton* wizard_;
  TPrintingDeviceDetectorFrame* detector_;
};

// Page 161 "Programowanie nagłówka": the header text in the rich text editor.
class TTextHeaderFrame : public TDeclaredSendOrReadFrame {
  Q_OBJECT

 public:
  TTextHeaderFrame(const TPageSpec& spec, QWidget* parent);
  TRTFEditorFrame* Editor() const { return editor_; }
  void SetController(controller::TKX400* controller) override;
  void ProcessAnswer(const ByteString& answer) override;
  void ClearInputs() override;
  void LoadFromIni(QSettings& file) override;

 private:
  TRTFEditorFrame* editor_;
  bool loading_ = false;
};

}  // namespace kestra::frames
