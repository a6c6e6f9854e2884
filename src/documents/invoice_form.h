// Copyright (c) 2026 Kestra workbench developers.
// TInvoiceForm: the invoice editor window (a document window of the main window).
#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "documents/document_editor.h"
#include "documents/invoice_file.h"
#include "documents/receipt_form.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;

namespace kestra::frames {
class TInvoiceOptionsFrame;
class TRTFEditorFrame;
}  // namespace kestra::frames

namespace kestra::documents {

inline constexpr const char* kNewInvoiceName = "Nowa faktura";

// A VAT invoice: the receipt editor's items, payments and ending on the first
// page ("Pozycje faktury"), the buyer, numbers and printout form on "Dane
// faktury" and the invoice options page on "Opcje faktury". Sent with the
// invoice header and options commands instead of the receipt's opening; kept
// in an ".fv" file. The contracts of the calls are those of the receipt editor.
class TInvoiceForm : public TDocumentEditorOf<TInvoiceValues> {
  Q_OBJECT

 public:
  explicit TInvoiceForm(controller::TKX400& kx, QWidget* parent = nullptr);

  void SendDocument() override;
  void CheckDatabase() override;
  void Recalculate();

  // Every control the file keeps, by (section, control name).
  TInvoiceValues Values() const;
  // The whole send as it would go out now (after the checks), or the reason it cannot.
  std::vector<TSendStep> SendPlan(std::string& problem) const;

  // The save dialog (the chosen file, or empty when cancelled); tests replace it.
  static TSaveFileHook ChooseSaveFile;

  // --- Controls ----------------------------------------------------------------
  QTabWidget* Pages() const { return tabs_; }
  // The items page: the receipt editor's grid, payments and ending.
  TReceiptForm* Items() const { return items_; }
  QTableWidget* InvoiceItemsGrid() const;
  QTableWidget* PaymentFormsGrid() const;
  QPlainTextEdit* AdditionalLines() const { return additionalLines_; }
  QComboBox* InvoiceType() const { return invoiceType_; }
  QLineEdit* Number() const { return number_; }
  QCheckBox* AddMargin() const { return margin_; }
  QCheckBox* AddPlaceForSigns() const { return signs_; }
  QLineEdit* AdditionalCopyCount() const { return copies_; }
  QLineEdit* Buyer() const { return buyer_; }
  QLineEdit* NIP() const { return nip_; }
  QLineEdit* PaymentType() const { return paymentType_; }
  QCheckBox* UsePaymentDate() const { return usePaymentDate_; }
  QDateTimeEdit* PaymentDate() const { return paymentDate_; }
  QLineEdit* Customer() const { return customer_; }
  QLineEdit* Seller() const { return seller_; }
  QComboBox* Description() const { return description_; }
  QLineEdit* SystemNumber() const { return systemNumber_; }
  QComboBox* FormType() const { return formType_; }
  QCheckBox* PLInNIP() const { return plInNip_; }
  frames::TInvoiceOptionsFrame* OptionsFrame() const { return options_; }
  frames::TRTFEditorFrame* AdditionalInfo() const { return info_; }

 protected:
  std::optional<std::vector<std::string>> ReadDocument(const QString& fileName) override;
  void WriteDocument(const QString& fileName) override;
  TInvoiceValues Snapshot() const override { return Values(); }
  // An invoice is always sent in the Polish layout.
  controller::TDocumentOptions DocumentOptions() const override;

 private:
  QWidget* FindControl(const std::string& section, const std::string& name) const;
  void ApplyValues(const TInvoiceValues& values);

  QTabWidget* tabs_;
  TReceiptForm* items_;
  QWidget* data_;
  QPlainTextEdit* additionalLines_;
  QComboBox* invoiceType_;
  QLineEdit* number_;
  QCheckBox* margin_;
  QCheckBox* signs_;
  QLineEdit* copies_;
  QLineEdit* buyer_;
  QLineEdit* nip_;
  QLineEdit* paymentType_;
  QCheckBox* usePaymentDate_;
  QDateTimeEdit* paymentDate_;
  QLineEdit* customer_;
  QLineEdit* seller_;
  QComboBox* description_;
  QLineEdit* systemNumber_;
  QComboBox* formType_;
  QCheckBox* plInNip_;
  frames::TInvoiceOptionsFrame* options_;
  frames::TRTFEditorFrame* info_;
};

}  // namespace kestra::documents
