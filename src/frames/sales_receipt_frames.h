// Copyright (c) 2026 Kestra workbench developers.
// The page classes of the sales pages (receipt) that add widgets or behaviour to a declaration.
#pragma once

#include <QPointer>

#include <optional>

#include "frames/declared_frame.h"
#include "frames/sales_receipt_builders.h"

class QLabel;
class QListWidget;
class QTableWidget;

namespace kestra::frames {

// What an opening page last opened, as the lines pages remember and show it.
enum class TOpenDocument { None, Receipt, PharmacyReceipt, Invoice };

// The part the two receipt lines pages share: the grid "Lines", "Nr linii"
// that moves on by one per row sent, "Skasuj linie po wysłaniu", "Wyczyść", and
// the document the opening pages say is open.
class TLinesPage : public TDeclaredSendFrame {
 public:
  TLinesPage(const TPageSpec& spec, QWidget* parent);
  void BuildPackets(TPackets& packets) override;
  // Sends; only when every row went out does "Nr linii" move on and, when
  // ticked, the grid empty itself.
  void Execute() override;
  void ClearInputs() override;

  // Told by the receipt and invoice opening pages (LinkReceiptPages).
  void SetOpenDocument(TOpenDocument document);
  TOpenDocument OpenDocument() const { return document_; }
  bool InvoiceOpen() const { return document_ == TOpenDocument::Invoice; }

  QTableWidget* Grid() const;
  void ClearLines();

 protected:
  virtual TLinesCommands Commands(const TValues& values,
                                  const controller::TDocumentOptions& options) const = 0;
  // A row of buttons under the grid.
  void AddButtonRow(const std::vector<QWidget*>& buttons);

 private:
  std::optional<long long> pendingLineNumber_;
  TOpenDocument document_ = TOpenDocument::None;
  QLabel* documentLabel_;
};

// Page 8: receipt lines of every protocol version, deposit rows and lines files.
class TReceiptLinesFrame : public TLinesPage {
 public:
  TReceiptLinesFrame(const TPageSpec& spec, QWidget* parent);
  // The header of a version; the columns beyond its set hidden.
  void ApplyVersion(int version);
  // "Zapisz linie paragonu do pliku..." / "Odczytaj ..." without their dialogs;
  // a failure shows its message and returns false.
  bool SaveLinesToFile(const QString& fileName);
  bool LoadLinesFromFile(const QString& fileName);

 protected:
  TLinesCommands Commands(const TValues& values,
                          const controller::TDocumentOptions& options) const override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitVersionColumns();
};

// Page 139: pharmacy receipt lines ("$a", "^a" with a description).
class TPharmacyReceiptLinesFrame : public TLinesPage {
 public:
  TPharmacyReceiptLinesFrame(const TPageSpec& spec, QWidget* parent);

 protected:
  TLinesCommands Commands(const TValues& values,
                          const controller::TDocumentOptions& options) const override;
};

// The lines pages an opening page informs.
class TOpeningPage : public TDeclaredSendFrame {
 public:
  using TDeclaredSendFrame::TDeclaredSendFrame;
  void SetLinesPages(TLinesPage* receiptLines, TLinesPage* pharmacyLines);

 protected:
  void TellLinesPages(TOpenDocument document);

 private:
  QPointer<TLinesPage> receiptLines_;
  QPointer<TLinesPage> pharmacyLines_;
};

// Page 7: the receipt types follow the protocol; tells the lines pages.
class TReceiptOpenFrame : public TOpeningPage {
 public:
  TReceiptOpenFrame(const TPageSpec& spec, QWidget* parent);
  void BuildPackets(TPackets& packets) override;
};

// Page 95: tells the lines pages an invoice is open; keeps its inputs in a
// document file's section "InvoiceOpen".
class TInvoiceOpenFrame : public TOpeningPage {
 public:
  TInvoiceOpenFrame(const TPageSpec& spec, QWidget* parent);
  void BuildPackets(TPackets& packets) override;
  void SaveToIni(QSettings& file) override;
  void LoadFromIni(QSettings& file) override;
};

// Page 29: the kind column offers "Pobrana" / "Zwrócona".
class TDepositsFrame : public TDeclaredSendFrame {
 public:
  TDepositsFrame(const TPageSpec& spec, QWidget* parent);
  void ClearInputs() override;

 private:
  void FillKinds();
};

// Page 46: the form column offers the payment forms; amount, currency
// amount and rate are worked out from one another as they are typed.
class TPaymentFormsFrame : public TDeclaredSendFrame {
 public:
  TPaymentFormsFrame(const TPageSpec& spec, QWidget* parent);

 private:
  void CellChanged(int row, int column);
  bool recomputing_ = false;
};

// Page 96: the printing options check list and the additional information;
// stores its inputs for the invoice editor.
class TInvoiceOptionsFrame : public TDeclaredSendFrame {
 public:
  TInvoiceOptionsFrame(const TPageSpec& spec, QWidget* parent);
  void BuildPackets(TPackets& packets) override;
  void ClearInputs() override;
  // The page's values with the additional information.
  TValues AllValues() const;
  QListWidget* PrintingOptions() const;
};

// Page 92: the rows of the printout, kept in grid files as well.
class TPrintouAfterReceiptFrame : public TDeclaredSendFrame {
 public:
  TPrintouAfterReceiptFrame(const TPageSpec& spec, QWidget* parent);
};

// The operations dialog links the opening pages to the lines pages: after
// building its commands, the receipt opening page tells both lines pages that
// a receipt (a pharmacy receipt with the "Apteczna" protocol) is open, the
// invoice opening page that an invoice is. The lines pages show it above
// their grid; what they send does not change. Pages of other classes, and
// null pointers, are left alone.
void LinkReceiptPages(TBasicFrame* receiptOpen, TBasicFrame* invoiceOpen, TBasicFrame* receiptLines,
                      TBasicFrame* pharmacyLines);

}  // namespace kestra::frames
