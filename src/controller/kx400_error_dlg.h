// Copyright (c) 2026 Kestra workbench developers.
// The printer error dialog and the message boxes of the controller in a window.
#pragma once

#include <QDialog>

#include <functional>

#include "controller/user_prompts.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace kestra::controller {

class TKX400;

// "Błąd KX400": the packets sent before a printer error and the status lines
// the printer gave; the packets can be saved as a sequence file.
class TKx400ErrorDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TKx400ErrorDlg(QWidget* parent = nullptr);

  void SetContents(const std::vector<std::string>& sequences,
                   const std::vector<std::string>& statusLines);
  // Opens the operations dialog; the button is hidden until one is set.
  void SetOperationsDialogOpener(std::function<void()> opener);
  // Writes the traced sequences to `fileName` (atomically); false on failure.
  bool SaveSequences(const QString& fileName);

  QPlainTextEdit* SequencesMem() const { return sequencesMem_; }
  QPlainTextEdit* CRInfoMem() const { return crInfoMem_; }
  QPushButton* AbortBt() const { return abortBt_; }
  QPushButton* ControlBt() const { return controlBt_; }
  QPushButton* SaveOperationsBT() const { return saveOperationsBt_; }

 private:
  void SaveOperationsBTClick();
  void ControlBtClick();

  QPlainTextEdit* sequencesMem_;
  QPlainTextEdit* crInfoMem_;
  QPushButton* abortBt_;
  QPushButton* controlBt_;
  QPushButton* saveOperationsBt_;
  std::function<void()> openOperations_;
};

// The hub properties: the channel's fixed names and the two answer time-outs.
class THubPropertiesDlg : public QDialog {
  Q_OBJECT

 public:
  explicit THubPropertiesDlg(QWidget* parent = nullptr);
  // Loads the controller's time-outs; on accept() they are stored back.
  void Load(const TKX400& kx);
  void Store(TKX400& kx) const;
  QLineEdit* StandardTimeout() const { return standard_; }
  QLineEdit* TestTimeout() const { return test_; }

 private:
  QLineEdit* standard_;
  QLineEdit* test_;
};

// The properties of a channel's port: the hub dialog for a hub link, else the
// serial device's configuration dialog. True when the user confirmed.
bool ShowPortProperties(TKX400& kx, int channel, QWidget* parent = nullptr);

// The controller's prompts as message boxes and the printer error dialog.
class TWidgetPrompts : public IUserPrompts {
 public:
  explicit TWidgetPrompts(QWidget* parent = nullptr) : parent_(parent) {}
  ~TWidgetPrompts() override;
  // Called when Esc is pressed while the controller waits (the controller's
  // SetEscPressed).
  std::function<void()> OnEscape;
  void ShowError(const std::string& text, const std::string& caption = {}) override;
  void ShowWarning(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& question) override;
  void ShowPrinterError(const std::vector<std::string>& sequences,
                        const std::vector<std::string>& statusLines) override;
  void Pump() override;
  void BeginBusy() override;
  void EndBusy() override;
  TKx400ErrorDlg& ErrorDialog();

 private:
  class InputSwallower;
  QWidget* parent_;
  TKx400ErrorDlg* dialog_ = nullptr;
  InputSwallower* swallower_ = nullptr;
};

}  // namespace kestra::controller
