// Copyright (c) 2026 Kestra workbench developers.
// The pharmacy receipt editor window: the grid, the inputs, the file and the send.
#include "documents/pharm_receipt_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controller/controller_errors.h"
#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "documents/document_files.h"
#include "frames/frame_base.h"
#include "frames/frame_tools.h"

namespace kestra::documents {

namespace {

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

const char* const kHeaders[kPharmacyColumns] = {"Nazwa Towaru", "Ilość",  "PTU",
                                                "Cena",         "Opłata", "Recepta"};
constexpr const char* kBreakQuestion = "Drukarka zgłosiła błąd! Czy zakończyć generację?";

char Separator() {
  return controller::DecimalSeparator::LocaleSeparator();
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

std::function<QString(QWidget*, const QString&)> TPharmReceiptForm::ChooseSaveFile =
    [](QWidget* window, const QString& initialName) {
      QFileDialog dialog(window, QStringLiteral("Zapisz paragon apteczny"));
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setDefaultSuffix(QString::fromLatin1(kPharmacyFileExtension));
      dialog.setNameFilters({QStringLiteral("Pliki paragonów aptecznych (*.apt)"),
                             QStringLiteral("Wszystkie pliki (*.*)")});
      dialog.selectFile(initialName);
      return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                 ? dialog.selectedFiles().front()
                 : QString();
    };

TPharmReceiptForm::TPharmReceiptForm(controller::TKX400& kx, QWidget* parent)
    : QWidget(parent), kx_(kx) {
  setObjectName(QStringLiteral("PharmReceiptForm"));
  SetDocumentName(Q(kNewPharmacyReceiptName));

  receiptType_ = new QComboBox(this);
  receiptType_->setObjectName(QStringLiteral("ReceiptTypeCO"));
  receiptType_->addItems({QStringLiteral("Sprzedaż On-Line"), QStringLiteral("Sprzedaż Off-Line")});
  insertButton_ = new QPushButton(QStringLiteral("Wstaw linię"), this);
  insertButton_->setObjectName(QStringLiteral("InsertLineBt"));
  deleteButton_ = new QPushButton(QStringLiteral("Usuń linię"), this);
  deleteButton_->setObjectName(QStringLiteral("DeleteLineBt"));
  calculateButton_ = new QPushButton(QStringLiteral("Podlicz"), this);
  calculateButton_->setObjectName(QStringLiteral("CalculateBt"));
  totalLabel_ = new QLabel(Q(FormatAmount(0, 2, Separator()) + " zł"), this);
  totalLabel_->setObjectName(QStringLiteral("TotalLB"));
  QFont big = totalLabel_->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.4);
  totalLabel_->setFont(big);
  auto* top = new QHBoxLayout;
  top->addWidget(receiptType_);
  top->addWidget(insertButton_);
  top->addWidget(deleteButton_);
  top->addWidget(calculateButton_);
  top->addStretch(1);
  top->addWidget(totalLabel_);

  lines_ = new QTableWidget(kPharmacyLineRows, kPharmacyColumns, this);
  lines_->setObjectName(QStringLiteral("ReceiptLinesSG"));
  QStringList headers;
  for (const char* h : kHeaders) {
    headers << QString::fromUtf8(h);
  }
  lines_->setHorizontalHeaderLabels(headers);
  lines_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

  cashier_ = new QLineEdit(QStringLiteral("00A"), this);
  cashier_->setObjectName(QStringLiteral("ParUnitCodeEd"));
  cashier_->setMaxLength(3);
  copies_ = new QLineEdit(QStringLiteral("1"), this);
  copies_->setObjectName(QStringLiteral("CopiesEd"));
  copies_->setMaxLength(2);
  cash_ = new QLineEdit(QStringLiteral("0"), this);
  cash_->setObjectName(QStringLiteral("CashED"));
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
  auto* footerBox = new QVBoxLayout;
  footerBox->addWidget(Caption(QStringLiteral("Linie dodatkowe :"), footer_, this));
  footerBox->addWidget(footer_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(options, 1);
  bottom->addLayout(footerBox, 2);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(lines_, 3);
  layout->addLayout(bottom, 1);

  cancelAction_ = new QAction(QStringLiteral("Anuluj paragon"), this);
  cancelAction_->setObjectName(QStringLiteral("CancelReceiptAction"));
  addAction(cancelAction_);
  lines_->addAction(cancelAction_);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  lines_->setContextMenuPolicy(Qt::ActionsContextMenu);

  connect(insertButton_, &QPushButton::clicked, this, [this] { InsertLine(); });
  connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteLine(); });
  connect(calculateButton_, &QPushButton::clicked, this, [this] { Recalculate(); });
  connect(cancelAction_, &QAction::triggered, this, [this] { CancelOpenTransaction(); });
  MarkSaved();
}

TPharmReceiptForm::~TPharmReceiptForm() {
  qApp->removeEventFilter(this);
}

void TPharmReceiptForm::MarkSaved() {
  saved_ = Document();
}

bool TPharmReceiptForm::IsModified() const {
  return Document() != saved_;
}

QString TPharmReceiptForm::Cell(int row, int column) const {
  const QTableWidgetItem* item = lines_->item(row, column);
  return item ? item->text() : QString();
}

void TPharmReceiptForm::SetCell(int row, int column, const QString& text) {
  if (QTableWidgetItem* item = lines_->item(row, column)) {
    item->setText(text);
  } else if (!text.isEmpty()) {
    lines_->setItem(row, column, new QTableWidgetItem(text));
  }
}

void TPharmReceiptForm::InsertLine() {
  const int current = std::max(0, lines_->currentRow());
  for (int r = lines_->rowCount() - 1; r > current; --r) {
    for (int c = 0; c < kPharmacyColumns; ++c) {
      SetCell(r, c, Cell(r - 1, c));
    }
  }
  for (int c = 0; c < kPharmacyColumns; ++c) {
    SetCell(current, c, QString());
  }
  lines_->setFocus();
}

void TPharmReceiptForm::DeleteLine() {
  const int current = std::max(0, lines_->currentRow());
  const int last = lines_->rowCount() - 1;
  for (int r = current; r < last; ++r) {
    for (int c = 0; c < kPharmacyColumns; ++c) {
      SetCell(r, c, Cell(r + 1, c));
    }
  }
  for (int c = 0; c < kPharmacyColumns; ++c) {
    SetCell(last, c, QString());
  }
  lines_->setFocus();
}

TPharmacyDocument TPharmReceiptForm::Document() const {
  TPharmacyDocument d;
  d.online = receiptType_->currentIndex() != 1;
  d.footerLines = SplitFooter(footer_->toPlainText().toStdString());
  d.lines.resize(kPharmacyLineRows);
  for (int r = 0; r < kPharmacyLineRows && r < lines_->rowCount(); ++r) {
    for (int c = 0; c < kPharmacyColumns; ++c) {
      d.lines[r][c] = Cell(r, c).toStdString();
    }
  }
  d.cash = cash_->text().toStdString();
  d.cashier = cashier_->text().toStdString();
  d.copyCount = copies_->text().toStdString();
  return d;
}

void TPharmReceiptForm::Recalculate() {
  const TPharmacyTotals t = PharmacyTotals(Document().lines, Separator());
  totalLabel_->setText(Q(FormatAmount(t.total, 2, Separator()) + " zł"));
  cash_->setText(Q(FormatAmount(t.payments, 2, Separator())));
}

// --- Files ---------------------------------------------------------------------------------

void TPharmReceiptForm::SetDocumentName(const QString& name) {
  name_ = name;
  setWindowTitle(name == QString::fromUtf8(kNewPharmacyReceiptName) ? name
                                                                    : QFileInfo(name).fileName());
  emit documentNameChanged(name_);
}

bool TPharmReceiptForm::LoadFromFile(const QString& fileName) {
  if (sending_) {
    return false;
  }
  const TPharmacyFileRead read = ReadPharmacyFile(fileName.toStdString());
  if (!read.fileFound) {
    frames::TFramePrompts::ShowError(window(),
                                     "Nie można otworzyć pliku " + fileName.toStdString() + ".");
    return false;
  }
  const TPharmacyDocument& d = read.document;
  receiptType_->setCurrentIndex(d.online ? 0 : 1);
  QStringList footer;
  for (const std::string& line : d.footerLines) {
    footer << Q(line);
  }
  footer_->setPlainText(footer.join(QLatin1Char('\n')));
  for (int r = 0; r < lines_->rowCount(); ++r) {
    for (int c = 0; c < kPharmacyColumns; ++c) {
      SetCell(r, c, r < static_cast<int>(d.lines.size()) ? Q(d.lines[r][c]) : QString());
    }
  }
  Recalculate();
  // The file's payment amount wins over the recalculated one.
  cash_->setText(Q(d.cash));
  cashier_->setText(Q(d.cashier));
  copies_->setText(Q(d.copyCount));
  SetDocumentName(QFileInfo(fileName).absoluteFilePath());
  MarkSaved();
  if (const std::string text = LoadWarningsText(fileName, read.warnings); !text.empty()) {
    frames::TFramePrompts::ShowMessage(window(), text);
  }
  return true;
}

QString TPharmReceiptForm::ChooseFileName(bool saveAs) {
  const QString chosen =
      ChooseDocumentFile(this,
                         {name_, QString::fromUtf8(kNewPharmacyReceiptName), kPharmacyFileExtension,
                          ChooseSaveFile, StartFolder, FolderUsed},
                         saveAs);
  if (!chosen.isEmpty()) {
    SetDocumentName(chosen);
  }
  return name_;
}

bool TPharmReceiptForm::SaveToFile(const QString& fileName) {
  if (fileName.isEmpty() || fileName == QString::fromUtf8(kNewPharmacyReceiptName)) {
    return false;
  }
  try {
    WritePharmacyFile(fileName.toStdString(), Document());
    if (fileName == name_) {
      MarkSaved();
    }
    return true;
  } catch (const std::exception& e) {
    frames::TFramePrompts::ShowError(window(), e.what());
    return false;
  }
}

// --- Printer -------------------------------------------------------------------------------

bool TPharmReceiptForm::eventFilter(QObject* watched, QEvent* event) {
  if (sending_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    loop_.stopRequested = true;
    kx_.SetEscPressed(true);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TPharmReceiptForm::closeEvent(QCloseEvent* event) {
  if (sending_) {
    loop_.stopRequested = true;
    kx_.SetEscPressed(true);
    event->ignore();
    return;
  }
  if (IsModified()) {
    switch (TReceiptForm::AskSaveChanges(window(), windowTitle())) {
      case TReceiptForm::TCloseAnswer::Save:
        if (!SaveToFile(ChooseFileName(false))) {
          event->ignore();
          return;
        }
        break;
      case TReceiptForm::TCloseAnswer::Discard:
        break;
      case TReceiptForm::TCloseAnswer::Cancel:
        event->ignore();
        return;
    }
  }
  QWidget::closeEvent(event);
}

void TPharmReceiptForm::SendDocument() {
  if (sending_) {
    return;
  }
  const TPharmacyDocument d = Document();
  if (const auto problem = ValidatePharmacySend(d, Separator())) {
    frames::TFramePrompts::ShowError(window(), *problem + "\r\nParagon nie został wysłany.");
    return;
  }
  if (!frames::RunGuarded(this, [this] { kx_.RequirePort(); })) {
    return;
  }
  const std::vector<TSendStep> plan = BuildPharmacySendPlan(d, Separator(), kx_.Options());
  sending_ = true;
  loop_ = {};
  kx_.SetEscPressed(false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{insertButton_, deleteButton_, calculateButton_}) {
    w->setEnabled(false);
  }
  qApp->installEventFilter(this);
  QElapsedTimer timer;
  timer.start();
  bool completed = false;
  {
    controller::ScopedDecimalPoint point;
    kx_.BeginErrorTrace();
    // Collecting the commands and sending them at once is refused where the
    // printer's answer must be read after each command: in the status-check
    // mode and with protocol versions 1 and 3. Either rule alone would send a
    // batch a printer of the other kind cannot take.
    const int protocolVersion = kx_.ProtocolVersion();
    if (protocolVersion != 1 && protocolVersion != 3) {
      kx_.BeginBatch();
    }
    completed =
        RunSendSteps(kx_, plan, window(), kBreakQuestion, TReceiptForm::AskBreakTransfer, loop_);
    if (completed) {
      completed = frames::RunGuarded(this, [this] { kx_.FlushBatch(); });
    }
    kx_.CancelBatch();
    kx_.EndErrorTrace();
  }
  qApp->removeEventFilter(this);
  kx_.SetEscPressed(false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{insertButton_, deleteButton_, calculateButton_}) {
    w->setEnabled(true);
  }
  sending_ = false;
  emit statusMessage(completed ? QStringLiteral("Paragon apteczny: wysłano.")
                               : QStringLiteral("Paragon apteczny: nie został wysłany w całości."));
  if (completed && kx_.Options().measurePrintTime) {
    const qint64 hundredths = (timer.elapsed() + 5) / 10;
    frames::TFramePrompts::ShowMessage(
        window(), "Czas: " + std::to_string(hundredths / 100) + Separator() +
                      (hundredths % 100 < 10 ? "0" : "") + std::to_string(hundredths % 100) + " s");
  }
}

void TPharmReceiptForm::CheckDatabase() {
  if (sending_) {
    return;
  }
  const TPharmacyDocument d = Document();
  frames::RunGuarded(this, [&] {
    kx_.RequirePort();
    const int protocolVersion = kx_.ProtocolVersion();
    if (protocolVersion != 1 && protocolVersion != 3) {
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

void TPharmReceiptForm::CancelOpenTransaction() {
  if (sending_) {
    return;
  }
  frames::RunGuarded(this, [this] {
    kx_.RequirePort();
    kx_.ClearInput();
    kx_.Send(controller::CancelTransaction(kx_.Options()));
  });
}

}  // namespace kestra::documents
