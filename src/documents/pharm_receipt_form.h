// Copyright (c) 2026 Kestra workbench developers.
// TPharmReceiptForm: the pharmacy receipt editor window (a document window of the main window).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

#include "documents/pharm_receipt_form_plan.h"
#include "documents/receipt_form.h"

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
class TPharmReceiptForm : public QWidget {
  Q_OBJECT

 public:
  explicit TPharmReceiptForm(controller::TKX400& kx, QWidget* parent = nullptr);
  ~TPharmReceiptForm() override;

  bool LoadFromFile(const QString& fileName);
  QString ChooseFileName(bool saveAs);
  bool SaveToFile(const QString& fileName);
  void SendDocument();
  void CheckDatabase();
  void CancelOpenTransaction();
  QString DocumentName() const { return name_; }
  bool IsModified() const;

  // "Podlicz": the total into the label, the payments sum into "Wpłata [zł]".
  void Recalculate();
  void InsertLine();
  void DeleteLine();
  bool Sending() const { return sending_; }
  TPharmacyDocument Document() const;

  // The save dialog (the chosen file, or empty when cancelled); tests replace it.
  static std::function<QString(QWidget* window, const QString& initialName)> ChooseSaveFile;
  std::function<QString()> StartFolder;
  std::function<void(const QString& folder)> FolderUsed;

  QTableWidget* ReceiptLinesSG() const { return lines_; }
  QComboBox* ReceiptTypeCO() const { return receiptType_; }
  QLineEdit* ParUnitCodeEd() const { return cashier_; }
  QLineEdit* CopiesEd() const { return copies_; }
  QLineEdit* CashED() const { return cash_; }
  QPlainTextEdit* FooterStringsME() const { return footer_; }
  QLabel* TotalLB() const { return totalLabel_; }
  QAction* CancelReceiptAction() const { return cancelAction_; }

 signals:
  void documentNameChanged(const QString& name);
  void statusMessage(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetDocumentName(const QString& name);
  void MarkSaved();
  QString Cell(int row, int column) const;
  void SetCell(int row, int column, const QString& text);

  controller::TKX400& kx_;
  QString name_;
  bool sending_ = false;
  TSendLoopState loop_;
  TPharmacyDocument saved_;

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
