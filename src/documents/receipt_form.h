// Copyright (c) 2026 Kestra workbench developers.
// TReceiptForm: the receipt editor window (a document window of the main window).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "documents/receipt_model.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kestra::controller {
class TKX400;
}

namespace kestra::documents {

// The send loop the document editors share. A link failure is shown and ends
// the send; a printer error on a line asks `breakQuestion` through `ask` (true
// ends the send, false goes on with the next step), on any other step it is
// shown and ends the send. `stopRequested` is read before every command (Esc
// sets it while the loop lets the window paint between commands); `refused`
// is set when the printer refused anything. True when every step went out.
struct TSendLoopState {
  bool stopRequested = false;
  bool refused = false;
};
bool RunSendSteps(controller::TKX400& kx, const std::vector<TSendStep>& plan, QWidget* window,
                  const char* breakQuestion,
                  const std::function<bool(QWidget*, const std::string&)>& ask,
                  TSendLoopState& state);

// One whole fiscal receipt: composed, totalled, kept in a ".par" file and
// sent to the printer through the controller in as many copies as asked.
class TReceiptForm : public QWidget {
  Q_OBJECT

 public:
  explicit TReceiptForm(controller::TKX400& kx, QWidget* parent = nullptr);
  ~TReceiptForm() override;

  // --- What the main window calls -------------------------------------------
  // Fills the window from a receipt file and names the document after it.
  // A file that cannot be read is reported and leaves the window as it was
  // (false). What the file held that could not be used is shown afterwards.
  bool LoadFromFile(const QString& fileName);
  // The save dialog when asked for Save As or when the document is still
  // "Nowy paragon"; returns the document's name (unchanged when cancelled).
  QString ChooseFileName(bool saveAs);
  // Writes the receipt file atomically. Never raises: a failure is shown in a
  // message box and gives false (the old file stays as it was). The name
  // "Nowy paragon" (a cancelled first save) writes nothing and gives false.
  bool SaveToFile(const QString& fileName);
  // Sends the receipt; every failure is shown here, nothing propagates.
  void SendDocument();
  // "Kontrola bazy danych".
  void CheckDatabase();
  // "Anuluj paragon": cancels a transaction left open in the printer.
  void CancelOpenTransaction();
  QString DocumentName() const { return name_; }
  // Whether the window holds what was last loaded or saved (a new editor: its
  // empty form); a changed document asks before its window closes.
  bool IsModified() const;

  // --- The window's own actions ----------------------------------------------
  // "Podlicz".
  void Recalculate();
  // "Wstaw linię" / "Usun linię" at the current row.
  void InsertLine();
  void DeleteLine();
  // Rebuilds the version-dependent lists and grids (0 Polish, 1 Macedonian).
  void AdaptToPrinterVersion(int version);
  int PrinterVersion() const { return version_; }
  bool Sending() const { return sending_; }

  // The receipt as the window shows it: what is saved and sent.
  TReceiptDocument Document() const;
  int ReceiptType() const;

  // --- Hooks tests replace ---------------------------------------------------
  // The save dialog: the chosen file, or an empty text when cancelled.
  static std::function<QString(QWidget* window, const QString& initialName)> ChooseSaveFile;
  // "Drukarka zgłosiła błąd! Czy przerwać transmisję?" with OK (true) and No.
  static std::function<bool(QWidget* window, const std::string& text)> AskBreakTransfer;
  // Closing a changed document: save it, drop the changes, or keep the window.
  enum class TCloseAnswer { Save, Discard, Cancel };
  static std::function<TCloseAnswer(QWidget* window, const QString& documentTitle)> AskSaveChanges;

  // The folder the save dialog starts in for a document not saved yet, and
  // where to report the folder a document was saved to (the main window
  // remembers it); unset: the current folder and nothing reported.
  std::function<QString()> StartFolder;
  std::function<void(const QString& folder)> FolderUsed;

  // --- Controls ----------------------------------------------------------------
  QTableWidget* ReceiptLinesSG() const { return lines_; }
  QTableWidget* PaymentFormSG() const { return payments_; }
  QComboBox* ReceiptTypeCO() const { return receiptType_; }
  QLineEdit* TotalDiscountED() const { return totalDiscount_; }
  QPlainTextEdit* FooterStringsME() const { return footer_; }
  QCheckBox* PrintCustomerIdentifier() const { return printNip_; }
  QLineEdit* CustomerIdentifier() const { return nip_; }
  QCheckBox* SendTransactionID() const { return sendKid_; }
  QLineEdit* TransactionID() const { return kid_; }
  QLineEdit* ParUnitCodeEd() const { return cashier_; }
  QLineEdit* CopiesEd() const { return copies_; }
  QCheckBox* ShortEndCB() const { return shortEnd_; }
  QComboBox* EndTypeCO() const { return endType_; }
  QComboBox* ReceiptCloseCO() const { return closing_; }
  QLabel* TotalLB() const { return totalLabel_; }
  QAction* CancelReceiptAction() const { return cancelAction_; }

 signals:
  void documentNameChanged(const QString& name);
  // One line for the main window's status bar: how a send ended and whether
  // the printer's answer was checked.
  void statusMessage(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TReceiptSettings Settings() const;
  controller::TDocumentOptions Options() const;
  void SetDocumentName(const QString& name);
  void FitColumns(QTableWidget* grid);
  void StretchColumn(QTableWidget* grid, int column);
  void FillCharacterTest();
  bool RunPlan(const std::vector<TSendStep>& plan);
  void MarkSaved();
  void ShowError(const std::string& text);
  void ShowMessage(const std::string& text);
  QString Cell(const QTableWidget* grid, int row, int column) const;
  void SetCell(QTableWidget* grid, int row, int column, const QString& text);

  controller::TKX400& kx_;
  int version_ = 0;
  QString name_;
  bool sending_ = false;
  TSendLoopState loop_;
  TReceiptDocument saved_;

  QTableWidget* lines_;
  QTableWidget* payments_;
  QComboBox* receiptType_;
  QLineEdit* totalDiscount_;
  QPlainTextEdit* footer_;
  QCheckBox* printNip_;
  QLineEdit* nip_;
  QCheckBox* sendKid_;
  QLineEdit* kid_;
  QLineEdit* cashier_;
  QLineEdit* copies_;
  QCheckBox* shortEnd_;
  QComboBox* endType_;
  QComboBox* closing_;
  QLabel* totalLabel_;
  QPushButton* insertButton_;
  QPushButton* deleteButton_;
  QPushButton* calculateButton_;
  QAction* cancelAction_;
};

}  // namespace kestra::documents
