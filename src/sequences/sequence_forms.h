// Copyright (c) 2026 Kestra workbench developers.
// The recorder's windows: the recorded operations, the recording mode question,
// the sequence window and its confirmation box.
#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>

#include "sequences/sequence.h"
#include "sequences/sequence_list.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace kestra::controller {
class TKX400;
}

namespace kestra::sequences {

// How the recorder's windows ask the person: standard dialogs by default,
// tests put answers in their place.
struct TSequencePrompts {
  // A file to open or to save; empty when cancelled. `filter` in Qt's form.
  static std::function<QString(QWidget*, const QString& title, const QString& filter,
                               const QString& suffix, bool save)>
      ChooseFile;
  // A text typed into a one-line box; nothing when cancelled.
  static std::function<std::optional<QString>(QWidget*, const QString& caption,
                                              const QString& label, const QString& start)>
      AskText;
  // QMessageBox::StandardButton of the answer to a question with `buttons`.
  static std::function<int(QWidget*, const QString& caption, const QString& text, int buttons)> Ask;
  static std::function<void(QWidget*, const QString& caption, const QString& text)> ShowError;
};

// "Zarejestrowane operacje": a copy of a recorded list, edited in a grid.
class TSequencesForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSequencesForm(QWidget* parent = nullptr);

  void SetOperations(const TSequences& operations);
  const TSequences& Operations() const { return operations_; }
  // Which of OK and "Anuluj" are offered; OK takes Cancel's place when alone.
  void ShowButtons(bool ok, bool cancel);

  // Edits one operation in its own page (the operations dialog's edit
  // window); true when it was accepted.
  std::function<bool(TSequence& operation)> EditOperation;
  // Chooses an operation's page; nothing when cancelled. The result carries
  // the name, page number and snapshot.
  std::function<std::optional<TSequence>()> PickOperation;

  QTableWidget* Grid() const { return grid_; }
  QPushButton* Button(const char* name) const;
  QWidget* ToolBar() const { return toolBar_; }

  void InsertLine(bool after);
  void DeleteLine();
  void EditLine();
  void SetIntervals();
  // The grid as a printer test script ("tdf"); false when it cannot be written.
  bool ExportTestScript(const QString& fileName) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fill();
  void CellChanged(int row, int column);
  int CurrentRow() const;

  TSequences operations_;
  QTableWidget* grid_;
  QWidget* toolBar_;
  QPushButton* ok_;
  QPushButton* cancel_;
  bool filling_ = false;
};

// "Rejestrowanie operacji": start anew or append to what is recorded.
class TSeqRegModeForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSeqRegModeForm(QWidget* parent = nullptr);
  // 0 start anew, 1 append.
  int Mode() const;
  QRadioButton* Choice(int mode) const { return mode == 0 ? anew_ : append_; }

 private:
  QRadioButton* anew_;
  QRadioButton* append_;
};

// "Wiadomość": a message of a sequence run, closed once confirmed.
class TMsgDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TMsgDlg(QWidget* parent = nullptr);
  QLabel* Label1() const { return label_; }
  QCheckBox* ConfirmChb() const { return confirm_; }
  QPushButton* OKBT() const { return ok_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* label_;
  QCheckBox* confirm_;
  QPushButton* ok_;
};

// "Sekwencje": messages and operation files strung into a test run.
class TSequetionForm : public QWidget {
  Q_OBJECT

 public:
  explicit TSequetionForm(controller::TKX400& kx, QWidget* parent = nullptr);

  const TSteps& Steps() const { return steps_; }
  const QString& FileName() const { return fileName_; }
  bool Saved() const { return saved_; }
  QToolButton* Tool(const char* name) const;
  QPushButton* Button(const char* name) const;
  QComboBox* TypeCB() const { return typeCB_; }
  QCheckBox* AllowEditChb() const { return allowEdit_; }
  QCheckBox* RepeatChb() const { return repeat_; }
  QPlainTextEdit* MsgMM() const { return message_; }
  QTableWidget* Grid() const { return grid_; }
  TMsgDlg* MsgDlg() const { return msgDlg_; }

  void NewList();
  bool LoadList(const QString& fileName);
  bool AppendList(const QString& fileName);
  bool SaveList(const QString& fileName);
  void AddStep(bool insert);
  void ChangeStep();
  void DeleteStep();
  void ShowDetails();
  void Play();
  void Stop();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Fill();
  int CurrentRow() const;
  void AllowEditChanged(bool on);
  void RowClicked();
  std::optional<TStrObject> NewStep();
  bool AskToSave();
  // One operation file of a run; false when the run is to end.
  bool PlayOperationFile(const TStrObject& step);
  bool WaitForMessage(const QString& text);

  controller::TKX400& kx_;
  TSteps steps_;
  QString fileName_;
  bool saved_ = true;
  bool stop_ = false;
  bool playing_ = false;
  QComboBox* typeCB_;
  QCheckBox* allowEdit_;
  QCheckBox* repeat_;
  QPlainTextEdit* message_;
  QTableWidget* grid_;
  TMsgDlg* msgDlg_;
};

}  // namespace kestra::sequences
