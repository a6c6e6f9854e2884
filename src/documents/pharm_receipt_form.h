// Copyright (c) 2026 Kestra workbench developers.
// TPharmReceiptForm: the pharmacy receipt editor window (a document window of the main window).
#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "documents/document_editor.h"
#include "documents/pharm_receipt_form_plan.h"
#include "documents/pharmacy_file.h"

class QAction;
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

// A pharmacy receipt: drug lines with the patient's payment and the
// prescription, kept in an ".apt" file and sent with the pharmacy commands.
// The contracts of the calls are those of the receipt editor.
class TPharmReceiptForm : public TDocumentEditorOf<TPharmacyDocument> {
  Q_OBJECT

 public:
  explicit TPharmReceiptForm(controller::TKX400& kx, QWidget* parent = nullptr);

  void SendDocument() override;
  void CheckDatabase() override;

  // "Podlicz": the total into the label, the payments sum into "Wpłata [zł]".
  void Recalculate();
  void InsertLine();
  void DeleteLine();
  TPharmacyDocument Document() const;

  // The save dialog (the chosen file, or empty when cancelled); tests replace it.
  static TSaveFileHook ChooseSaveFile;

  QTableWidget* ReceiptLinesSG() const { return lines_; }
  QComboBox* ReceiptTypeCO() const { return receiptType_; }
  QLineEdit* ParUnitCodeEd() const { return cashier_; }
  QLineEdit* CopiesEd() const { return copies_; }
  QLineEdit* CashED() const { return cash_; }
  QPlainTextEdit* FooterStringsME() const { return footer_; }
  QLabel* TotalLB() const { return totalLabel_; }
  QAction* CancelReceiptAction() const { return cancelAction_; }

 protected:
  std::optional<std::vector<std::string>> ReadDocument(const QString& fileName) override;
  void WriteDocument(const QString& fileName) override;
  TPharmacyDocument Snapshot() const override { return Document(); }

 private:
  // Whether the commands may be collected and sent at once.
  bool BatchAllowed() const;

  QTableWidget* lines_;
  QComboBox* receiptType_;
  QLineEdit* cashier_;
  QLineEdit* copies_;
  QLineEdit* cash_;
  QPlainTextEdit* footer_;
  QLabel* totalLabel_;
  QPushButton* insertButton_;
  QPushButton* deleteButton_;
  QPushButton* calculateButton_;
  QAction* cancelAction_;
};

}  // namespace kestra::documents
