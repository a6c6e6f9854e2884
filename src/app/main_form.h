// Copyright (c) 2026 Kestra workbench developers.
// TMainForm: the workbench's main window with its tool bar, menus, status area and actions.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/options_dlg.h"

class QAction;
class QDialog;
class QComboBox;
class QDockWidget;
class QLabel;
class QPlainTextEdit;
class QMdiArea;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTimer;
class QToolBar;

namespace kestra::controller {
class TKX400;
class IUserPrompts;
struct TPortButtons;
struct TCommand;
}  // namespace kestra::controller

namespace kestra::documents {
class TReceiptForm;
class TPharmReceiptForm;
class TInvoiceForm;
class TReceiptGeneratorForm;
}  // namespace kestra::documents
namespace kestra::sequences {
class TSequetionForm;
}
namespace kestra::frames {
class TCommercialEditorForm;
}  // namespace kestra::frames
namespace kestra::monitor {
class TMonitorForm;
}
namespace kestra::workspace {
class TDocTypesDlg;
}

namespace kestra::app {

class THelpForm;

// The main window. Every action opens a window or calls one controller
// operation; failures are shown by the application's error display and
// leave the window as it was.
class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // `executable` gives the version text of the caption and the about box.
  explicit TMainForm(const QString& executable, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Binds the controller and the error display (the controller's prompts).
  void SetController(controller::TKX400* kx, controller::IUserPrompts* prompts);
  void SetOptionsDialog(TOptionsDlg* options) { options_ = options; }
  // Shows the operations dialog modally.
  void SetOperationsDialogOpener(std::function<void()> opener);
  void SetPortLister(TPortLister lister) { ports_ = std::move(lister); }
  // The document types dialog that "&Nowy" and "&Otwórz" ask.
  void SetDocTypesDialog(workspace::TDocTypesDlg* dialog);

  // --- Documents ---------------------------------------------------------------
  // A new receipt editor as a child window ("&Paragon"); needs the controller.
  documents::TReceiptForm* NewReceiptEditor();
  // "Paragon &apteczny", "&Faktura", "&Generator": the other document editors.
  documents::TPharmReceiptForm* NewPharmacyEditor();
  documents::TInvoiceForm* NewInvoiceEditor();
  documents::TReceiptGeneratorForm* NewGeneratorEditor();
  // The active child window when it is one of the four document editors, else none.
  QWidget* ActiveDocumentEditor() const;
  // "Sekwencje": a new sequence window among the child windows.
  sequences::TSequetionForm* NewSequencesWindow();
  // "Edytor reklam": the advertisement editor, one for the whole run.
  frames::TCommercialEditorForm* CommercialEditor();
  // "Monitor transmisji": made on first use, shown and raised after.
  monitor::TMonitorForm* ShowTrafficMonitor();
  // The active child window when it is a receipt editor, else none.
  documents::TReceiptForm* ActiveReceiptEditor() const;
  // Opens `fileName` as document type `type` (1 receipt, 2 pharmacy receipt,
  // 3 invoice, 4 receipt generator); false when nothing opened.
  bool OpenDocument(const QString& fileName, int type);
  // The open dialog: the chosen file and whether the receipt filter (true) or
  // "Wszystkie pliki" was chosen; nothing when cancelled. Tests replace it.
  struct TOpenChoice {
    QString fileName;
    bool receiptFilter = true;
  };
  std::function<std::optional<TOpenChoice>(QWidget* window, const QString& folder)> ChooseOpenFile;

  QAction* Action(const char* name) const;
  // Runs an action's work; an exception is shown and ends only the action.
  void RunAction(const std::function<void()>& work);

  // Rebuilds the port menu as ActionCOMSelect shows it.
  QMenu* BuildPortMenu();
  QMenu* COMMenu() const { return comMenu_; }
  void ApplyPortButtons(const controller::TPortButtons& buttons);
  // "Inne urządzenie...": the path typed for the port (tests answer it).
  std::function<QString(const QString& current, bool* ok)> ChoosePortPathText;

  // The beep gesture's parts (the tool bar's mouse press and the timer).
  void ToolBar1MouseDown(const QPoint& pos, Qt::KeyboardModifiers modifiers);
  void BeepTimerTimer();
  bool BeepMark() const { return beepMark_; }
  QTimer* BeepTimer() const { return beepTimer_; }
  // Pause between the three beeps (ms).
  int BeepPauseMs = 750;

  // Context help: the cursor becomes the help cursor until the next click,
  // which opens the help of the control under it.
  void ActionHelpOnExecute();
  bool HelpMode() const { return helpMode_; }
  void HelpOnClick(const QPoint& globalPos);
  THelpForm* HelpForm();

  // --- Status bar ----------------------------------------------------------------
  // The error-handling type in force; choosing another one sends it to the
  // printer at once ("n#e"), as the settings dialog's OK does.
  QComboBox* ErrorTypeCB() const { return errorTypeCB_; }
  void ShowErrorHandlingType(int type);
  // Told when the type is switched in the status bar (the settings dialog follows).
  std::function<void(int)> ErrorHandlingTypeChosen;
  // The protocol last set in the printer by the protocol buttons.
  QLabel* ProtocolPanel() const { return protocolPanel_; }
  // Shows a text in the status bar's message area.
  void ShowStatus(const QString& text);
  // Says that no printer is connected on the chosen port and how to choose
  // one (the controller's PortNotice); hidden when there is nothing to say.
  QLabel* PortNotice() const { return portNotice_; }

  // --- The emulated printer's display (only with the built-in emulator) ----------
  void EnableEmulatorDisplay();
  void ShowEmulatorDisplay(const std::vector<std::string>& rows);
  QDockWidget* DisplayDock() const { return displayDock_; }
  QPlainTextEdit* DisplayView() const { return displayView_; }

  // The link settings editor of a double-click on the empty area.
  void OpenLinkSettingsEditor();
  // Tests answer the editor instead of a person.
  std::function<void(QDialog* editor)> LinkSettingsEditorShown;

  QToolBar* ToolBar1() const { return toolBar_; }
  QMdiArea* MdiArea() const { return mdi_; }
  QLabel* StatusPanel() const { return statusPanel_; }
  QProgressBar* ProgressBar() const { return progressBar_; }
  QStatusBar* StatusBar() const;
  const QString& CurrDir() const { return currDir_; }
  const QString& VersionTextOfCaption() const { return versionText_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* MakeAction(const char* name, const QString& caption, const QIcon& icon = {});
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void BuildStatusArea();
  void LoadSettings();
  void WritePlacement() const;
  void ReadPlacement();

  void ActionCOMSelectExecute();
  void DailyReportWithoutConfirmation();
  void ResetCash();
  void SendChecked(const controller::TCommand& command);
  void SetProtocolInPrinter(int protocol);
  void SelectPrinterVersion(int version);
  void TileHorizontal();
  void TileVertical();
  void Tile(Qt::Orientation direction);
  void ArrangeIcons();
  void RebuildWindowMenu();
  void EndHelpMode();
  void ActionFileOpenExecute();
  void ChoosePortPath();
  void CheckForUpdates();
  int AskDocumentType();
  void UpdateDocumentActions();
  // Puts a new document editor into a child window.
  template <class TEditor>
  TEditor* AddEditor();

  QString executable_;
  QString versionText_;
  QString currDir_;
  controller::TKX400* kx_ = nullptr;
  controller::IUserPrompts* prompts_ = nullptr;
  QPointer<TOptionsDlg> options_;
  QPointer<monitor::TMonitorForm> monitor_;
  std::function<void()> openOperations_;
  TPortLister ports_;
  QMdiArea* mdi_;
  QToolBar* toolBar_ = nullptr;
  QMenu* comMenu_;
  QMenu* windowMenu_ = nullptr;
  QAction* windowListEnd_ = nullptr;
  QLabel* statusPanel_ = nullptr;
  QLabel* portNotice_ = nullptr;
  QComboBox* errorTypeCB_ = nullptr;
  QLabel* protocolPanel_ = nullptr;
  QDockWidget* displayDock_ = nullptr;
  QPlainTextEdit* displayView_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QTimer* beepTimer_;
  frames::TCommercialEditorForm* commercialEditor_ = nullptr;
  bool beepMark_ = false;
  bool helpMode_ = false;
  THelpForm* help_ = nullptr;
  workspace::TDocTypesDlg* docTypes_ = nullptr;
  int lastDocumentType_ = 0;
};

}  // namespace kestra::app
