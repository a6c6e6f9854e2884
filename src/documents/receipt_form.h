// Copyright (c) 2026 Kestra workbench developers.
// TReceiptForm: the receipt editor window (a document window of the main window).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "documents/document_editor.h"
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

// One whole fiscal receipt: composed, totalled, kept in a ".par" file and
// sent to the printer through the controller in as many copies as asked.
class TReceiptForm : public TDocumentEditorOf<TReceiptDocument> {
  Q_OBJECT

 public:
  explicit TReceiptForm(controller::TKX400& kx, QWidget* parent = nullptr);

  void SendDocument() override;
  void CheckDatabase() override;

  // --- The window's own actions ----------------------------------------------
  // "Podlicz".
  void Recalculate();
  // "Wstaw linię" / "Usun linię" at the current row.
  void InsertLine();
  void DeleteLine();
  // Rebuilds the version-dependent lists and grids (0 Polish, 1 Macedonian).
  void AdaptToPrinterVersion(int version);
  int PrinterVersion() const { return version_; }

  // The receipt as the window shows it: what is saved and sent.
  TReceiptDocument Document() const;
  int ReceiptType() const;

  // The save dialog: the chosen file, or an empty text when cancelled; tests replace it.
  static TSaveFileHook ChooseSaveFile;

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

 protected:
  std::optional<std::vector<std::string>> ReadDocument(const QString& fileName) override;
  void WriteDocument(const QString& fileName) override;
  TReceiptDocument Snapshot() const override { return Document(); }
  controller::TDocumentOptions DocumentOptions() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TReceiptSettings Settings() const;
  void FitColumns(QTableWidget* grid);
  void StretchColumn(QTableWidget* grid, int column);
  void FillCharacterTest();

  int version_ = 0;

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
