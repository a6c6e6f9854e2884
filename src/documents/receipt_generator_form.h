// Copyright (c) 2026 Kestra workbench developers.
// TReceiptGeneratorForm: the receipt generator window (a document window of the main window).
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "documents/document_editor.h"
#include "documents/receipt_generator_core.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kestra::controller {
class TKX400;
}

namespace kestra::documents {

// Drives a printer through a long run of generated receipts from a table of
// items, with the settings of its three pages, and keeps them in a ".pgr"
// file. A run keeps the window alive: it paints between commands, shows its
// progress and ends after the current receipt when Stop is pressed.
class TReceiptGeneratorForm : public TDocumentEditorOf<TGeneratorDocument> {
  Q_OBJECT

 public:
  explicit TReceiptGeneratorForm(controller::TKX400& kx, QWidget* parent = nullptr);

  // The run; every failure is shown here.
  void SendDocument() override;
  void CheckDatabase() override;
  // "&Importuj paragon...": the table from a receipt file, the settings back to their defaults.
  bool ImportReceipt(const QString& fileName);
  // "Sprawdzenie &nazw".
  void CheckNames();
  // Ends a run after the receipt being sent.
  void Stop();
  bool Running() const { return Sending(); }
  // The seed of the next run (the window draws one per run from the seed it
  // got when it was made).
  void SetSeed(std::uint64_t seed) { seeds_.seed(seed); }
  // The settings and the table as the window shows them; "Wersja apteczna" is not part of it.
  TGeneratorDocument Document() const;
  const TGeneratorOutcome& LastOutcome() const { return outcome_; }

  // The save dialog (the chosen file, or empty when cancelled); tests replace it.
  static TSaveFileHook ChooseSaveFile;
  // The receipt file "&Importuj paragon..." reads; empty when cancelled.
  static std::function<QString(QWidget* window)> ChooseReceiptFile;
  // Called after every receipt of a run (tests stop a run from here).
  std::function<void(const TGeneratorProgress&)> OnProgress;

  // --- Controls ----------------------------------------------------------------
  QTableWidget* BaseGridSG() const { return grid_; }
  QComboBox* SectionCO() const { return section_; }
  QLineEdit* SecBegEd() const { return secBeg_; }
  QLineEdit* SecEndEd() const { return secEnd_; }
  QLineEdit* ItemsEd() const { return items_; }
  QComboBox* BillLinesCO() const { return billLines_; }
  QLineEdit* LinesEd() const { return lines_; }
  QComboBox* QuantitiesCO() const { return quantities_; }
  QLineEdit* QuantityEd() const { return quantity_; }
  QLineEdit* ReceiptsEd() const { return receipts_; }
  QComboBox* FrequencyCO() const { return frequency_; }
  QLineEdit* FrequencyEd() const { return frequencyEd_; }
  QComboBox* DailyReportCO() const { return dailyReport_; }
  QLineEdit* ReceiptCountEd() const { return receiptCount_; }
  QCheckBox* ENQStatusCB() const { return enq_; }
  QCheckBox* DLEStatusCB() const { return dle_; }
  QCheckBox* CashInfoCB() const { return cashInfo_; }
  QComboBox* FstRqProtocolCO() const { return protocol_; }
  QCheckBox* CheckCalculationCB() const { return checkCalculation_; }
  QComboBox* RandomNamesCO() const { return randomNames_; }
  QLineEdit* RandomNameMinLengthEd() const { return minLength_; }
  QLineEdit* RandomNameMaxLengthEd() const { return maxLength_; }
  QLineEdit* RandomNameCharactersED() const { return characters_; }
  QCheckBox* SaveToFileCB() const { return saveToFile_; }
  QLineEdit* FilenameEd() const { return fileName_; }
  QCheckBox* PharmacyChb() const { return pharmacy_; }
  QLabel* ProgressLb() const { return progressLabel_; }
  QProgressBar* ProgressPb() const { return progressBar_; }
  QLabel* RateLb() const { return rateLabel_; }
  QPushButton* StopBt() const { return stopButton_; }

 protected:
  std::optional<std::vector<std::string>> ReadDocument(const QString& fileName) override;
  void WriteDocument(const QString& fileName) override;
  TGeneratorDocument Snapshot() const override { return Document(); }
  // Closing the window during a run ends it after the current receipt.
  void RequestStop() override { Stop(); }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyEnableRules();
  void ApplyDocument(const TGeneratorDocument& d);
  void SetTable(const std::vector<TGeneratorItem>& items);
  void ShowProgress(const TGeneratorProgress& p);

  bool stop_ = false;
  std::mt19937_64 seeds_;
  TGeneratorOutcome outcome_;
  TGeneratorDocument saved_;

  QTabWidget* tabs_;
  QTableWidget* grid_;
  QComboBox* section_;
  QLineEdit* secBeg_;
  QLineEdit* secEnd_;
  QLineEdit* items_;
  QComboBox* billLines_;
  QLineEdit* lines_;
  QComboBox* quantities_;
  QLineEdit* quantity_;
  QLineEdit* receipts_;
  QComboBox* frequency_;
  QLineEdit* frequencyEd_;
  QComboBox* dailyReport_;
  QLineEdit* receiptCount_;
  QCheckBox* enq_;
  QCheckBox* dle_;
  QCheckBox* cashInfo_;
  QComboBox* protocol_;
  QCheckBox* checkCalculation_;
  QComboBox* randomNames_;
  QLineEdit* minLength_;
  QLineEdit* maxLength_;
  QLineEdit* characters_;
  QCheckBox* saveToFile_;
  QLineEdit* fileName_;
  QCheckBox* pharmacy_;
  QLabel* progressLabel_;
  QProgressBar* progressBar_;
  QLabel* rateLabel_;
  QPushButton* stopButton_;
};

}  // namespace kestra::documents
