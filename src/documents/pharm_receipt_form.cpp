// Copyright (c) 2026 Kestra workbench developers.
// The pharmacy receipt editor window: the grid, the inputs, the file and the send.
#include "documents/pharm_receipt_form.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "frames/frame_base.h"
#include "frames/frame_tools.h"

namespace kestra::documents {

namespace {

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

// Column order of the grid; Document reads cells by these indexes, so the order must match the
// pharmacy file and send plan.
const char* const kHeaders[kPharmacyColumns] = {"Nazwa Towaru", "Ilość",  "PTU",
                                                "Cena",         "Opłata", "Recepta"};
// Question shown by RunPlan when the printer reports an error; the answer decides whether the rest
// of the plan is dropped.
constexpr const char* kBreakQuestion = "Drukarka zgłosiła błąd! Czy zakończyć generację?";

char Separator() {
  return controller::DecimalSeparator::LocaleSeparator();
}

}  // namespace

// Static so tests can replace the save dialog; its address goes to the base editor.
TDocumentEditor::TSaveFileHook TPharmReceiptForm::ChooseSaveFile = SaveFileDialog(
    "Zapisz paragon apteczny", kPharmacyFileExtension, "Pliki paragonów aptecznych (*.apt)");

TPharmReceiptForm::TPharmReceiptForm(controller::TKX400& kx, QWidget* parent)
    : TDocumentEditorOf(kx, {kNewPharmacyReceiptName, kPharmacyFileExtension, &ChooseSaveFile},
                        parent) {
  setObjectName(QStringLiteral("PharmReceiptForm"));

  // The shared top row supplies the type list, the three buttons and the total label; only the
  // list entries are specific to pharmacy receipts.
  const TReceiptTopRow top = MakeReceiptTopRow(this);
  receiptType_ = top.receiptType;
  // Index 0 is online and 1 offline; Document treats every index except 1 as online, so an empty
  // selection (-1) also counts as online.
  receiptType_->addItems({QStringLiteral("Sprzedaż On-Line"), QStringLiteral("Sprzedaż Off-Line")});
  insertButton_ = top.insertButton;
  deleteButton_ = top.deleteButton;
  calculateButton_ = top.calculateButton;
  totalLabel_ = top.totalLabel;

  lines_ = new QTableWidget(kPharmacyLineRows, kPharmacyColumns, this);
  lines_->setObjectName(QStringLiteral("ReceiptLinesSG"));
  QStringList headers;
  for (const char* h : kHeaders) {
    headers << QString::fromUtf8(h);
  }
  lines_->setHorizontalHeaderLabels(headers);
  lines_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

  // The cashier code is limited to three characters and the copy count to two.
  cashier_ = NamedEdit(this, "ParUnitCodeEd", "00A");
  cashier_->setMaxLength(3);
  copies_ = NamedEdit(this, "CopiesEd", "1");
  copies_->setMaxLength(2);
  cash_ = NamedEdit(this, "CashED", "0");
  footer_ = new QPlainTextEdit(this);
  footer_->setObjectName(QStringLiteral("FooterStringsME"));

  auto* options = new QGridLayout;
  options->addWidget(Caption(QStringLiteral("Kasjer"), cashier_, this), 0, 0);
  options->addWidget(cashier_, 0, 1);
  options->addWidget(Caption(QStringLiteral("Ilość kopii"), copies_, this), 1, 0);
  options->addWidget(copies_, 1, 1);
  options->addWidget(Caption(QStringLiteral("Wpłata [zł]"), cash_, this), 2, 0);
  options->addWidget(cash_, 2, 1);
  options->setRowStretch(3, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(options, 1);
  bottom->addLayout(FooterBox(this, footer_), 2);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top.layout);
  layout->addWidget(lines_, 3);
  layout->addLayout(bottom, 1);

  // The cancel action works on the lines grid.
  cancelAction_ = AddCancelReceiptAction(this, lines_);

  connect(insertButton_, &QPushButton::clicked, this, [this] { InsertLine(); });
  connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteLine(); });
  connect(calculateButton_, &QPushButton::clicked, this, [this] { Recalculate(); });
  MarkSaved();
}

void TPharmReceiptForm::InsertLine() {
  // With no current row (-1), the new row goes in at the top.
  InsertGridRow(lines_, std::max(0, lines_->currentRow()), kPharmacyColumns);
  lines_->setFocus();
}

void TPharmReceiptForm::DeleteLine() {
  DeleteGridRow(lines_, std::max(0, lines_->currentRow()), kPharmacyColumns);
  lines_->setFocus();
}

// lines always holds kPharmacyLineRows rows; rows the grid lacks stay default.
TPharmacyDocument TPharmReceiptForm::Document() const {
  TPharmacyDocument d;
  d.online = receiptType_->currentIndex() != 1;
  d.footerLines = SplitFooter(footer_->toPlainText().toStdString());
  d.lines.resize(kPharmacyLineRows);
  for (int r = 0; r < kPharmacyLineRows && r < lines_->rowCount(); ++r) {
    for (int c = 0; c < kPharmacyColumns; ++c) {
      d.lines[r][c] = frames::CellText(lines_, r, c).toStdString();
    }
  }
  d.cash = cash_->text().toStdString();
  d.cashier = cashier_->text().toStdString();
  d.copyCount = copies_->text().toStdString();
  return d;
}

void TPharmReceiptForm::Recalculate() {
  // The payment field is overwritten with the computed payments, so any amount typed there is lost
  // on each recalculation.
  const TPharmacyTotals t = PharmacyTotals(Document().lines, Separator());
  totalLabel_->setText(Q(FormatAmount(t.total, 2, Separator()) + " zł"));
  cash_->setText(Q(FormatAmount(t.payments, 2, Separator())));
}

// --- Files ---------------------------------------------------------------------------------

std::optional<std::vector<std::string>> TPharmReceiptForm::ReadDocument(const QString& fileName) {
  const TPharmacyFileRead read = ReadPharmacyFile(fileName.toStdString());
  if (!read.fileFound) {
    return std::nullopt;
  }
  const TPharmacyDocument& d = read.document;
  // Online maps back to index 0 and offline to 1, the inverse of Document.
  receiptType_->setCurrentIndex(d.online ? 0 : 1);
  QStringList footer;
  for (const std::string& line : d.footerLines) {
    footer << Q(line);
  }
  footer_->setPlainText(footer.join(QLatin1Char('\n')));
  // Grid rows beyond the file's lines are cleared, so nothing from a previous document remains.
  for (int r = 0; r < lines_->rowCount(); ++r) {
    for (int c = 0; c < kPharmacyColumns; ++c) {
      SetGridCell(lines_, r, c,
                  r < static_cast<int>(d.lines.size()) ? Q(d.lines[r][c]) : QString());
    }
  }
  Recalculate();
  // The file's payment amount wins over the recalculated one.
  cash_->setText(Q(d.cash));
  cashier_->setText(Q(d.cashier));
  copies_->setText(Q(d.copyCount));
  return read.warnings;
}

void TPharmReceiptForm::WriteDocument(const QString& fileName) {
  WritePharmacyFile(fileName.toStdString(), Document());
}

// --- Printer -------------------------------------------------------------------------------

bool TPharmReceiptForm::BatchAllowed() const {
  // Collecting the commands and sending them at once is refused where the
  // printer's answer must be read after each command: in the status-check
  // mode and with protocol versions 1 and 3. Either rule alone would send a
  // batch a printer of the other kind cannot take.
  const int protocolVersion = kx_.ProtocolVersion();
  return protocolVersion != 1 && protocolVersion != 3;
}

void TPharmReceiptForm::SendDocument() {
  if (Sending()) {
    return;
  }
  // The document is validated before the port is required, so errors are shown without touching
  // the printer.
  const TPharmacyDocument d = Document();
  if (const auto problem = ValidatePharmacySend(d, Separator())) {
    ShowError(*problem + "\r\nParagon nie został wysłany.");
    return;
  }
  if (!frames::RunGuarded(this, [this] { kx_.RequirePort(); })) {
    return;
  }
  // The plan is built once, before RunSend; the three editing buttons are passed to RunSend with
  // it.
  const std::vector<TSendStep> plan = BuildPharmacySendPlan(d, Separator(), kx_.Options());
  RunSend(
      {insertButton_, deleteButton_, calculateButton_},
      [&] {
        // Queued commands go out only if the whole plan completed, and a failed flush counts as
        // not completed; CancelBatch then runs in every case to drop what is left, and the error
        // trace is always closed.
        kx_.BeginErrorTrace();
        if (BatchAllowed()) {
          kx_.BeginBatch();
        }
        bool completed = RunPlan(plan, kBreakQuestion);
        if (completed) {
          completed = frames::RunGuarded(this, [this] { kx_.FlushBatch(); });
        }
        kx_.CancelBatch();
        kx_.EndErrorTrace();
        return completed;
      },
      [](bool completed) {
        return completed ? QStringLiteral("Paragon apteczny: wysłano.")
                         : QStringLiteral("Paragon apteczny: nie został wysłany w całości.");
      });
}

void TPharmReceiptForm::CheckDatabase() {
  if (Sending()) {
    return;
  }
  const TPharmacyDocument d = Document();
  // The whole check runs under RunGuarded; a failing send cancels the queued batch and rethrows so
  // RunGuarded handles the error, and the batch is flushed only after every command was sent.
  frames::RunGuarded(this, [&] {
    kx_.RequirePort();
    if (BatchAllowed()) {
      kx_.BeginBatch();
    }
    try {
      for (const controller::TCommand& c : BuildPharmacyDatabaseCheck(d.lines, kx_.Options())) {
        kx_.Send(c);
      }
    } catch (...) {
      kx_.CancelBatch();
      throw;
    }
    kx_.FlushBatch();
  });
}

}  // namespace kestra::documents
