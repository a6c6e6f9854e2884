// Copyright (c) 2026 Kestra workbench developers.
// The receipt editor window: grids, inputs, files and the send loop.
#include "documents/receipt_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "frames/frame_base.h"
#include "frames/frame_tools.h"

namespace kestra::documents {

namespace {

// A vertical header of plain row numbers whose size comes from the widest
// number instead of from measuring every section.
class TRowNumberHeader : public QHeaderView {
 public:
  // The header is installed on the lines grid before its 299 rows exist.
  explicit TRowNumberHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}
  QSize sizeHint() const override {
    // The widest label is taken to be the row count itself, for example "299"; an empty header is
    // sized as if it had one row.
    const QString widest = QString::number(std::max(1, count()));
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.text = widest;
    // The option describes the last section, whose label is the widest.
    option.section = count() - 1;
    const QSize text = fontMetrics().size(0, widest);
    const QSize section = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, text, this);
    // The width comes from the style's size for a header section holding the widest number. The
    // height is the default section size times the row count, with no per-row measuring.
    return {section.width(), defaultSectionSize() * std::max(1, count())};
  }
};

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

const char* const kLineHeaders[kReceiptColumns] = {"Nazwa Towaru", "Ilość", "PTU", "Cena", "Rabat"};
const char* const kPaymentHeaders[4] = {"Płatność:", "Kwota zł", "Nazwa", "Waluta"};
// Six labels in the order of the payments array, from cash to credit. The Macedonian list has
// five, with no credit row.
const char* const kPolishPayments[6] = {"Gotówką", "Kartą",          "Czekiem",
                                        "Bonem",   "W innej formie", "Kredytem"};
const char* const kMacedonianPayments[5] = {"Gotówką", "Kartą", "Czekiem", "Bonem",
                                            "Gotówką w innej walucie"};
const char* const kEndTypes[3] = {"Zakończenie normalne", "Zakończenie bez odcięcia",
                                  "Wejście w specjalny tryb blokowy"};
constexpr const char* kBreakQuestion = "Drukarka zgłosiła błąd! Czy przerwać transmisję?";
// The suffix appended to the font family to select its Cyrillic face.
const QString kRussian = QStringLiteral(" Russian");
// Background colour handed to CheckNipEdit for a NIP it rejects.
const QColor kNipErrorColour(0xFF, 0xC8, 0xC8);

// Characters of the document's texts that the receipt file's code page cannot hold.
std::size_t UnstorableCharacters(const TReceiptDocument& d) {
  // Adds up the characters Utf8ToWindows1250 reports as replaced, across every text
  // WriteReceiptFile stores, so the user can be told how many became "?".
  std::size_t lost = 0;
  const auto count = [&lost](const std::string& text) {
    std::size_t replaced = 0;
    Utf8ToWindows1250(text, &replaced);
    lost += replaced;
  };
  for (const std::string& line : d.footerLines) {
    count(line);
  }
  for (const TReceiptRow& row : ReceiptLines(d.lines)) {
    for (const std::string& cell : row) {
      count(cell);
    }
  }
  for (const TReceiptPaymentRow& p : d.payments) {
    count(p.name);
    count(p.amount);
    count(p.currency);
  }
  // Absent metadata counts as an empty text.
  for (const std::string* text : {&d.bonus, &d.cashier, &d.copyCount}) {
    count(*text);
  }
  count(d.customerIdentifier.value_or(""));
  count(d.transactionId.value_or(""));
  return lost;
}

}  // namespace

// Built once for the class; ReadDocument and WriteDocument reach it through the pointer given to
// the base class, so a test can swap it.
TDocumentEditor::TSaveFileHook TReceiptForm::ChooseSaveFile =
    SaveFileDialog("Zapisz paragon", kReceiptFileExtension, "Pliki paragonów (*.par)");

TReceiptForm::TReceiptForm(controller::TKX400& kx, QWidget* parent)
    : TDocumentEditorOf(kx, {kNewReceiptName, kReceiptFileExtension, &ChooseSaveFile}, parent) {
  setObjectName(QStringLiteral("ReceiptForm"));

  // --- Top: type, line buttons, total --------------------------------------------
  const TReceiptTopRow top = MakeReceiptTopRow(this);
  receiptType_ = top.receiptType;
  insertButton_ = top.insertButton;
  deleteButton_ = top.deleteButton;
  calculateButton_ = top.calculateButton;
  totalLabel_ = top.totalLabel;

  // --- Lines grid -----------------------------------------------------------------
  // The row numbers 1 … 299 all fit the width of the widest; measuring each
  // of them, as the stock header would, costs more than the rest of the
  // window. The header goes in before the rows do.
  lines_ = new QTableWidget(this);
  lines_->setVerticalHeader(new TRowNumberHeader(lines_));
  lines_->setRowCount(kReceiptLineRows);
  lines_->setColumnCount(kReceiptColumns);
  lines_->setObjectName(QStringLiteral("ReceiptLinesSG"));
  QStringList headers;
  for (const char* h : kLineHeaders) {
    headers << QString::fromUtf8(h);
  }
  lines_->setHorizontalHeaderLabels(headers);
  lines_->horizontalHeader()->setStretchLastSection(false);
  // The viewport filter serves the Ctrl+Alt+Shift click that fills a character test, and the
  // resize that re-stretches the name column.
  lines_->viewport()->installEventFilter(this);

  // --- Payments and ending --------------------------------------------------------
  payments_ = new QTableWidget(this);
  payments_->setObjectName(QStringLiteral("PaymentFormSG"));
  payments_->verticalHeader()->setVisible(false);
  payments_->viewport()->installEventFilter(this);

  totalDiscount_ = new QLineEdit(QStringLiteral("0"), this);
  totalDiscount_->setObjectName(QStringLiteral("TotalDiscountED"));
  cashier_ = NamedEdit(this, "ParUnitCodeEd", "00A");
  // The edits are capped at 3 characters; checking their contents is left to the validation before
  // sending.
  cashier_->setMaxLength(3);
  copies_ = NamedEdit(this, "CopiesEd", "1");
  copies_->setMaxLength(3);
  shortEnd_ = new QCheckBox(QStringLiteral("Podsumowanie skrócone"), this);
  shortEnd_->setObjectName(QStringLiteral("ShortEndCB"));
  shortEnd_->setChecked(true);
  endType_ = new QComboBox(this);
  endType_->setObjectName(QStringLiteral("EndTypeCO"));
  for (const char* e : kEndTypes) {
    endType_->addItem(QString::fromUtf8(e));
  }
  closing_ = new QComboBox(this);
  closing_->setObjectName(QStringLiteral("ReceiptCloseCO"));
  printNip_ = new QCheckBox(QStringLiteral("NIP nabywcy"), this);
  printNip_->setObjectName(QStringLiteral("PrintCustomerIdentifier"));
  nip_ = new QLineEdit(QStringLiteral("123-456-78-90"), this);
  nip_->setObjectName(QStringLiteral("CustomerIdentifier"));
  sendKid_ = new QCheckBox(QStringLiteral("KID (e-paragon)"), this);
  sendKid_->setObjectName(QStringLiteral("SendTransactionID"));
  kid_ = new QLineEdit(QStringLiteral("882231900000038"), this);
  kid_->setObjectName(QStringLiteral("TransactionID"));
  // Wide enough for a whole identifier, with room for the frame.
  kid_->setMinimumWidth(kid_->fontMetrics().horizontalAdvance(QStringLiteral("8822319000000388")));
  footer_ = new QPlainTextEdit(this);
  footer_->setObjectName(QStringLiteral("FooterStringsME"));

  // Each labelled input takes a caption in column 0 and the input in column 1; checkboxes and
  // combos span both columns.
  auto* options = new QGridLayout;
  int row = 0;
  options->addWidget(Caption(QStringLiteral("Rabat (do całości) %"), totalDiscount_, this), row, 0);
  options->addWidget(totalDiscount_, row++, 1);
  options->addWidget(Caption(QStringLiteral("Kasjer"), cashier_, this), row, 0);
  options->addWidget(cashier_, row++, 1);
  options->addWidget(Caption(QStringLiteral("Ilość kopii"), copies_, this), row, 0);
  options->addWidget(copies_, row++, 1);
  options->addWidget(shortEnd_, row++, 0, 1, 2);
  options->addWidget(endType_, row++, 0, 1, 2);
  options->addWidget(closing_, row++, 0, 1, 2);
  options->addWidget(printNip_, row, 0);
  options->addWidget(nip_, row++, 1);
  options->addWidget(sendKid_, row, 0);
  options->addWidget(kid_, row++, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(payments_, 3);
  bottom->addLayout(options, 2);
  bottom->addLayout(FooterBox(this, footer_), 2);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top.layout);
  layout->addWidget(lines_, 3);
  layout->addLayout(bottom, 2);

  // --- Pop-up menu ----------------------------------------------------------------
  cancelAction_ = AddCancelReceiptAction(this, lines_);

  // The buttons call the same methods that tests and menus can call directly.
  connect(insertButton_, &QPushButton::clicked, this, [this] { InsertLine(); });
  connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteLine(); });
  connect(calculateButton_, &QPushButton::clicked, this, [this] { Recalculate(); });
  // A typed value wider than its column widens the column rather than being cut.
  for (QTableWidget* grid : {lines_, payments_}) {
    // The stretched column (the name in the lines grid, column 2 in the payments) is skipped,
    // because StretchColumn sizes it from what the others leave. Any other column widens to its
    // text plus two blanks on each side.
    connect(grid, &QTableWidget::itemChanged, this, [this, grid](QTableWidgetItem* item) {
      const int stretched = grid == lines_ ? 0 : 2;
      if (item->column() == stretched) {
        return;
      }
      const int wanted =
          QFontMetrics(grid->font())
              .horizontalAdvance(QStringLiteral("  ") + item->text() + QStringLiteral("  "));
      if (wanted > grid->columnWidth(item->column())) {
        grid->setColumnWidth(item->column(), wanted);
        // After a column widens, the stretched column gives up the difference. StretchColumn
        // changes only widths, not items, so it does not trigger itemChanged again.
        StretchColumn(grid, stretched);
      }
    });
  }
  // textEdited fires only on typing, so the setText calls in ReadDocument do not run the NIP
  // check.
  connect(nip_, &QLineEdit::textEdited, this,
          [this] { frames::CheckNipEdit(nip_, kNipErrorColour, true); });

  // A new editor takes the printer version the controller has now.
  AdaptToPrinterVersion(kx_.PrinterVersion());
  // The freshly built window counts as unchanged, so closing it asks nothing.
  MarkSaved();
}

// --- Version and layout ---------------------------------------------------------------------

namespace {
int FittedWidth(const QTableWidget* grid, int column);
}  // namespace

void TReceiptForm::AdaptToPrinterVersion(int version) {
  // Any version other than 1 is treated as Polish (0).
  version_ = version == 1 ? 1 : 0;
  const bool mk = version_ == 1;

  // The Macedonian version types Cyrillic: the window font's Cyrillic face.
  QFont f = font();
  QString family = f.family();
  // The suffix is removed first, so repeated switches never double it and switching back to Polish
  // drops it.
  if (family.endsWith(kRussian)) {
    family.chop(kRussian.size());
  }
  if (mk) {
    family += kRussian;
  }
  f.setFamily(family);
  setFont(f);

  QStringList lineHeaders;
  for (const char* h : kLineHeaders) {
    lineHeaders << QString::fromUtf8(h);
  }
  lines_->setHorizontalHeaderLabels(lineHeaders);

  // clear() drops every payment cell and header, so switching versions loses typed payments;
  // ReadDocument fills them again afterwards.
  payments_->clear();
  // Macedonian: 4 columns (with currency) and 5 rows. Polish: 3 columns and 6 rows. The header
  // list is cut to the column count.
  payments_->setColumnCount(mk ? 4 : 3);
  payments_->setRowCount(mk ? 5 : 6);
  QStringList paymentHeaders;
  for (int c = 0; c < payments_->columnCount(); ++c) {
    paymentHeaders << QString::fromUtf8(kPaymentHeaders[c]);
  }
  payments_->setHorizontalHeaderLabels(paymentHeaders);
  for (int r = 0; r < payments_->rowCount(); ++r) {
    auto* label =
        new QTableWidgetItem(QString::fromUtf8(mk ? kMacedonianPayments[r] : kPolishPayments[r]));
    // Only the enabled flag is set, so the payment names can be neither edited nor selected.
    label->setFlags(Qt::ItemIsEnabled);
    payments_->setItem(r, 0, label);
  }

  // Index 0 is on-line sale and 1 is off-line sale; 2 and 3, the returns, exist only in
  // Macedonian. ReadDocument builds the index by the same rule.
  receiptType_->clear();
  receiptType_->addItems({QStringLiteral("Sprzedaż On-Line"), QStringLiteral("Sprzedaż Off-Line")});
  if (mk) {
    receiptType_->addItems({QStringLiteral("Zwrot On-Line"), QStringLiteral("Zwrot Off-Line")});
  }
  receiptType_->setCurrentIndex(0);
  // Three closings in Polish, two in Macedonian. A file's CloseEx2 of 2 is therefore out of the
  // list in Macedonian, and ReadDocument warns about it.
  closing_->clear();
  closing_->addItems({QStringLiteral("Akceptacja bez form płatności"),
                      QStringLiteral("Akceptacja z formami płatności (1)")});
  if (!mk) {
    closing_->addItem(QStringLiteral("Akceptacja z formami płatności (2)"));
  }
  closing_->setCurrentIndex(0);
  totalDiscount_->setEnabled(true);
  footer_->setEnabled(true);

  FitColumns(lines_);
  FitColumns(payments_);
  StretchColumn(lines_, 0);
  StretchColumn(payments_, 2);
  // Every payment row stays in sight however small the window gets (tiled
  // editors): the lines grid above scrolls, this one must not.
  payments_->setMinimumHeight(payments_->horizontalHeader()->sizeHint().height() +
                              payments_->verticalHeader()->defaultSectionSize() *
                                  payments_->rowCount() +
                              2 * payments_->frameWidth() + 2);
  lines_->setMinimumHeight(lines_->horizontalHeader()->sizeHint().height() +
                           3 * lines_->verticalHeader()->defaultSectionSize());
  // Nor is a column of the payments cut: the texts beside it give way first.
  int paymentsWidth = 2 * payments_->frameWidth() + 4;
  for (int c = 0; c < payments_->columnCount(); ++c) {
    paymentsWidth += c == 2 ? FittedWidth(payments_, c) : payments_->columnWidth(c);
  }
  payments_->setMinimumWidth(paymentsWidth);
}

namespace {

// What a column must show whole before anyone types: a quantity, a price or a
// discount as long as they usually get (the header alone would cut "1299.99"
// to "12…").
QString WidthSample(const QTableWidget* grid, int column) {
  // The two grids are told apart by object name; the lines grid has its own samples per column.
  if (grid->objectName() == QLatin1String("ReceiptLinesSG")) {
    switch (column) {
      case 1:
        return QStringLiteral("-9999,999");
      case 2:
        return QStringLiteral("PTU");
      case 3:
        return QStringLiteral("999999,99");
      case 4:
        return QStringLiteral("-999,99%");
      default:
        return {};
    }
  }
  // For the payments, column 1 (amount) and column 3 (currency, Macedonian only) get a money
  // sample; the name column gets none.
  return column == 1 || column == 3 ? QStringLiteral("999999,99") : QString();
}

// The width of a column's widest text (header, sample or cell) with a blank on each side.
int FittedWidth(const QTableWidget* grid, int column) {
  const QFontMetrics metrics(grid->font());
  const QTableWidgetItem* header = grid->horizontalHeaderItem(column);
  // The header and cells are padded with one blank on each side, the sample with two.
  int widest = metrics.horizontalAdvance(QLatin1Char(' ') + (header ? header->text() : QString()) +
                                         QLatin1Char(' '));
  widest =
      std::max(widest, metrics.horizontalAdvance(QStringLiteral("  ") + WidthSample(grid, column) +
                                                 QStringLiteral("  ")));
  // Every row is scanned, all 299 in the lines grid, so each fit costs one pass over the column.
  for (int r = 0; r < grid->rowCount(); ++r) {
    const QTableWidgetItem* item = grid->item(r, column);
    if (item && !item->text().isEmpty()) {
      widest = std::max(
          widest, metrics.horizontalAdvance(QLatin1Char(' ') + item->text() + QLatin1Char(' ')));
    }
  }
  return widest;
}

}  // namespace

void TReceiptForm::FitColumns(QTableWidget* grid) {
  for (int c = 0; c < grid->columnCount(); ++c) {
    grid->setColumnWidth(c, FittedWidth(grid, c));
  }
}

void TReceiptForm::StretchColumn(QTableWidget* grid, int column) {
  // Guards against a column that does not exist in the grid's current column count.
  if (column >= grid->columnCount()) {
    return;
  }
  int others = 0;
  for (int c = 0; c < grid->columnCount(); ++c) {
    if (c != column) {
      others += grid->columnWidth(c);
    }
  }
  // The rest of the width, both ways, but never narrower than the column's text.
  grid->setColumnWidth(column,
                       std::max(FittedWidth(grid, column), grid->viewport()->width() - others));
}

bool TReceiptForm::eventFilter(QObject* watched, QEvent* event) {
  // The test fill needs all three modifiers together and an empty first name cell, so a receipt
  // already typed is never overwritten.
  if (watched == lines_->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto mods = static_cast<QMouseEvent*>(event)->modifiers();
    const auto all = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
    if ((mods & all) == all && frames::CellText(lines_, 0, 0).isEmpty()) {
      FillCharacterTest();
    }
  }
  if (event->type() == QEvent::Resize) {
    if (watched == lines_->viewport()) {
      StretchColumn(lines_, 0);
    } else if (watched == payments_->viewport()) {
      StretchColumn(payments_, 2);
    }
  }
  // The event is always passed on; this filter never consumes it.
  return TDocumentEditorOf::eventFilter(watched, event);
}

void TReceiptForm::FillCharacterTest() {
  const auto rows = CharacterTestRows(version_ == 1);
  // The rows are written from grid row 0 down, one row per entry of CharacterTestRows.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < kReceiptColumns; ++c) {
      SetGridCell(lines_, static_cast<int>(r), c, Q(rows[r][c]));
    }
  }
}

void TReceiptForm::InsertLine() {
  // With no current row (-1), the row is inserted at the top.
  InsertGridRow(lines_, std::max(0, lines_->currentRow()), kReceiptColumns);
  lines_->setFocus();
}

void TReceiptForm::DeleteLine() {
  DeleteGridRow(lines_, std::max(0, lines_->currentRow()), kReceiptColumns);
  lines_->setFocus();
}

// --- The receipt --------------------------------------------------------------------------------

TReceiptSettings TReceiptForm::Settings() const {
  TReceiptSettings s;
  s.macedonian = version_ == 1;
  // The discount and deposit methods come from the controller's options; the separator comes from
  // the system locale.
  s.discountMethod = kx_.Options().discountCalculation;
  s.depositMethod = kx_.Options().depositCalculation;
  s.separator = controller::DecimalSeparator::LocaleSeparator();
  return s;
}

controller::TDocumentOptions TReceiptForm::DocumentOptions() const {
  controller::TDocumentOptions o = kx_.Options();
  // A copy of the controller's options in which the Macedonian flag follows this editor's version,
  // not the controller's.
  o.macedonian = version_ == 1;
  return o;
}

int TReceiptForm::ReceiptType() const {
  // An empty combo (-1) is read as type 0.
  return std::max(0, receiptType_->currentIndex());
}

TReceiptDocument TReceiptForm::Document() const {
  TReceiptDocument d;
  const int type = ReceiptType();
  d.online = !IsOfflineType(type);
  d.isReturn = IsReturnType(type);
  d.printerVersion = version_;
  d.footerLines = SplitFooter(footer_->toPlainText().toStdString());
  d.printCustomerIdentifier = printNip_->isChecked();
  d.customerIdentifier = nip_->text().toStdString();
  d.sendTransactionId = sendKid_->isChecked();
  d.transactionId = kid_->text().toStdString();
  // Always kReceiptLineRows entries; rows beyond the grid stay empty.
  d.lines.resize(kReceiptLineRows);
  for (int r = 0; r < kReceiptLineRows && r < lines_->rowCount(); ++r) {
    for (int c = 0; c < kReceiptColumns; ++c) {
      d.lines[r][c] = frames::CellText(lines_, r, c).toStdString();
    }
  }
  // Row 0 has no name cell to read, and currency is read only in the Macedonian version. There the
  // grid has 5 rows, so payments[5] stays empty.
  for (int r = 0; r < payments_->rowCount() && r < kPaymentRows; ++r) {
    d.payments[r].amount = frames::CellText(payments_, r, 1).toStdString();
    if (r > 0) {
      d.payments[r].name = frames::CellText(payments_, r, 2).toStdString();
    }
    if (version_ == 1) {
      d.payments[r].currency = frames::CellText(payments_, r, 3).toStdString();
    }
  }
  d.bonus = totalDiscount_->text().toStdString();
  d.cashier = cashier_->text().toStdString();
  d.copyCount = copies_->text().toStdString();
  d.shortEnd = shortEnd_->isChecked();
  d.endType = std::max(0, endType_->currentIndex());
  d.closeEx2 = std::max(0, closing_->currentIndex());
  return d;
}

void TReceiptForm::Recalculate() {
  // The amount and name columns of every payment row are emptied, then only the cash row gets the
  // computed amount. The currency column is left as it is.
  const TRecalculation r = documents::Recalculate(Document(), Settings());
  totalLabel_->setText(Q(r.totalLabel));
  for (int row = 0; row < payments_->rowCount(); ++row) {
    SetGridCell(payments_, row, 1, QString());
    SetGridCell(payments_, row, 2, QString());
  }
  SetGridCell(payments_, 0, 1, Q(r.cashAmount));
}

// --- Files --------------------------------------------------------------------------------------

std::optional<std::vector<std::string>> TReceiptForm::ReadDocument(const QString& fileName) {
  // No file found yields nullopt; otherwise the warnings are returned, possibly none.
  const TReceiptFileRead read = ReadReceiptFile(fileName.toStdString(), kx_.PrinterVersion());
  if (!read.fileFound) {
    return std::nullopt;
  }
  const TReceiptDocument& d = read.document;
  std::vector<std::string> warnings = read.warnings;

  // The version comes first: it decides the lists and grids the rest fills.
  kx_.SetPrinterVersion(d.printerVersion);
  if (d.printerVersion != version_) {
    AdaptToPrinterVersion(d.printerVersion);
  }
  const bool mk = version_ == 1;
  // A return read in the Polish version becomes a sale, with a warning.
  if (d.isReturn && !mk) {
    warnings.push_back(
        "Paragon w pliku jest zwrotem, którego wersja polska nie obsługuje: wczytano go jako "
        "sprzedaż.");
  }
  // Example: an off-line return in Macedonian gives 1 + 2 = 3.
  receiptType_->setCurrentIndex((d.online ? 0 : 1) + (d.isReturn && mk ? 2 : 0));

  QString footer;
  for (std::size_t i = 0; i < d.footerLines.size(); ++i) {
    // The footer lines are joined with "\n" and no trailing newline.
    footer += (i ? QStringLiteral("\n") : QString()) + Q(d.footerLines[i]);
  }
  footer_->setPlainText(footer);
  // Each metadata control changes only when its key was in the file.
  if (d.printCustomerIdentifier) {
    printNip_->setChecked(*d.printCustomerIdentifier);
  }
  if (d.customerIdentifier) {
    nip_->setText(Q(*d.customerIdentifier));
  }
  if (d.sendTransactionId) {
    sendKid_->setChecked(*d.sendTransactionId);
  }
  if (d.transactionId) {
    kid_->setText(Q(*d.transactionId));
  }
  // Rows the document lacks are emptied, so nothing from the previous receipt remains.
  for (int r = 0; r < lines_->rowCount(); ++r) {
    for (int c = 0; c < kReceiptColumns; ++c) {
      SetGridCell(lines_, r, c,
                  r < static_cast<int>(d.lines.size()) ? Q(d.lines[r][c]) : QString());
    }
  }
  totalDiscount_->setText(Q(d.bonus));

  // The total goes into the cash cell; the file's payment cells then win.
  Recalculate();
  // Recalculate emptied the names too, so the loop restores amount, name and, in Macedonian,
  // currency from the file.
  for (int r = 0; r < payments_->rowCount() && r < kPaymentRows; ++r) {
    SetGridCell(payments_, r, 1, Q(d.payments[r].amount));
    if (r > 0) {
      SetGridCell(payments_, r, 2, Q(d.payments[r].name));
    }
    if (mk) {
      SetGridCell(payments_, r, 3, Q(d.payments[r].currency));
    }
  }
  cashier_->setText(Q(d.cashier));
  copies_->setText(Q(d.copyCount));
  shortEnd_->setChecked(d.shortEnd);
  // A position outside the combo's list is reported with its key and replaced by the first entry.
  // Example: CloseEx2 = 2 in Macedonian, where the list has two items.
  const auto select = [&warnings](QComboBox* box, int position, const char* key) {
    if (position < 0 || position >= box->count()) {
      warnings.push_back(std::string("Klucz ") + key + " = " + std::to_string(position) +
                         " jest poza listą: wybrano pierwszą pozycję.");
      position = 0;
    }
    box->setCurrentIndex(position);
  };
  select(endType_, d.endType, "EndType");
  select(closing_, d.closeEx2, "CloseEx2");
  // The columns are refitted after filling, so loaded texts show whole.
  FitColumns(lines_);
  FitColumns(payments_);
  StretchColumn(lines_, 0);
  StretchColumn(payments_, 2);
  return warnings;
}

void TReceiptForm::WriteDocument(const QString& fileName) {
  const TReceiptDocument d = Document();
  // The file is written first and the warning comes afterwards; the window keeps its original
  // text.
  WriteReceiptFile(fileName.toStdString(), d);
  if (const std::size_t lost = UnstorableCharacters(d)) {
    ShowMessage(
        "Plik paragonu zapisuje teksty w stronie kodowej Windows-1250: " + std::to_string(lost) +
        " znak(ów) spoza niej zapisano jako \"?\". W oknie pozostały bez zmian.");
  }
}

// --- Printer
// --------------------------------------------------------------------------------------

void TReceiptForm::SendDocument() {
  // A second call while a send is running does nothing.
  if (Sending()) {
    return;
  }
  TSendInput input;
  input.receipt = Document();
  input.receiptType = ReceiptType();
  input.settings = Settings();
  input.options = DocumentOptions();
  // A failed check shows the reason and sends nothing, not even the port check.
  if (const auto problem = ValidateForSend(input)) {
    ShowError(*problem + "\r\nParagon nie został wysłany.");
    return;
  }
  // RunGuarded reports a RequirePort failure and returns false, and the send stops there.
  if (!frames::RunGuarded(this, [this] { kx_.RequirePort(); })) {
    return;
  }
  // The whole plan is built from the validated input before the first command goes out.
  const std::vector<TSendStep> plan = BuildSendPlan(input);
  RunSend(
      {insertButton_, deleteButton_, calculateButton_},
      [&] { return RunPlan(plan, kBreakQuestion); },
      [this](bool completed) {
        // Whether "sent" means anything: in the first error-handling type
        // nothing asks the printer how the commands went, and a refusal
        // shows only on its own display.
        const bool checked = kx_.StatusCheckMode() || kx_.ErrorCodeMode();
        // A completed send with refused items is reported before the plain success messages.
        if (completed && loop_.refused) {
          return QStringLiteral("Paragon: wysłano, drukarka odrzuciła część pozycji.");
        }
        if (completed) {
          return checked ? QStringLiteral("Paragon: wysłano, drukarka potwierdziła.")
                         : QStringLiteral("Paragon: wysłano, bez sprawdzenia statusu.");
        }
        if (loop_.stopRequested) {
          return QStringLiteral("Paragon: wysyłanie przerwano.");
        }
        if (loop_.refused) {
          return QStringLiteral("Paragon: drukarka zgłosiła błąd, paragon nie został wysłany.");
        }
        return QStringLiteral("Paragon: nie został wysłany.");
      });
}

void TReceiptForm::CheckDatabase() {
  if (Sending()) {
    return;
  }
  // The document is taken once; each database check command is sent in turn inside RunGuarded, so
  // a failure stops the remaining ones.
  const TReceiptDocument d = Document();
  frames::RunGuarded(this, [&] {
    kx_.RequirePort();
    for (const controller::TCommand& c :
         BuildDatabaseCheck(d.lines, DocumentOptions(), version_ == 1)) {
      kx_.Send(c);
    }
  });
}

}  // namespace kestra::documents
