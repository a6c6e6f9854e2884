// Copyright (c) 2026 Kestra workbench developers.
// The page classes of the sales pages (receipt): grids with their helpers, linked pages.
#include "frames/sales_receipt_frames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "frames/frame_tools.h"

namespace kestra::frames {

namespace {

// Builders return UTF-8 std::string values, and fromStdString reads them as UTF-8, so Polish
// captions and headers come through intact.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The caption is UTF-8 because the texts are Polish; the object name is a fixed Latin-1 identifier
// that does not change with the caption.
QPushButton* Button(const char* caption, const char* name) {
  auto* b = new QPushButton(QString::fromUtf8(caption));
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

// A cell editor that hands every keystroke to the grid, so that a payment row
// is worked out while the user types, not only when the cell is left.
class TLiveEditDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // textEdited fires only on the user's typing, not on setText, so filling the editor with the
  // cell's text does not commit. Each keystroke goes through commitData into the model, which
  // raises the table's cellChanged. The const_cast is needed because createEditor is const but the
  // delegate must act as the connection's context and sender. Using it as context drops the
  // connection when the delegate goes away.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto* edit = new QLineEdit(parent);
    auto* self = const_cast<TLiveEditDelegate*>(this);
    QObject::connect(edit, &QLineEdit::textEdited, self,
                     [self, edit] { emit self->commitData(edit); });
    return edit;
  }
};

// Files the page reads are small; anything bigger is not one of them.
constexpr qint64 kLinesFileLimit = 16 * 1024 * 1024;

// The whole content of an ordinary file of at most kLinesFileLimit bytes;
// nothing for anything else (a device would never end).
std::optional<QByteArray> ReadSmallFile(const QString& fileName) {
  // isFile turns away directories and missing paths, and isSequential turns away pipes and
  // sockets, whose reads might never reach an end.
  QFile file(fileName);
  if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly) || file.isSequential()) {
    return std::nullopt;
  }
  // Reading one byte past the limit tells a file of exactly kLinesFileLimit bytes (accepted) from
  // a bigger one (rejected) without reading the whole of a huge file.
  QByteArray data = file.read(kLinesFileLimit + 1);
  // A read error can still hand back a short array, so the device's error state is checked as well
  // as the size.
  if (data.size() > kLinesFileLimit || file.error() != QFileDevice::NoError) {
    return std::nullopt;
  }
  return data;
}

// The message the "Kaucje..." button shows; each CRLF puts a deposit kind on its own line.
const char* const kDepositList =
    "P6 - kaucja pobrana\r\n"
    "P7 - anulowanie kaucji pobranej\r\n"
    "P10 - kaucja wydana\r\n"
    "P11 - anulowanie kaucji wydanej";

// Qt filter syntax: ";;" separates the entries, and the first entry is the one selected by
// default.
const char* const kLinesFilter = "Pliki linii paragonów (*.lpr);;Wszystkie pliki (*.*)";
const char* const kLinesSaveFailed = "Zapis linii paragonu nie powiódł się...";
const char* const kLinesLoadFailed = "Odczyt linii paragonu nie powiódł się...";

}  // namespace

// --- Lines pages ---------------------------------------------------------------------

TLinesPage::TLinesPage(const TPageSpec& spec, QWidget* parent) : TDeclaredSendFrame(spec, parent) {
  // Row 0 puts the label above every declared control. It reads "brak informacji" until an opening
  // page reports a document through SetOpenDocument.
  documentLabel_ = new QLabel(this);
  documentLabel_->setObjectName(QStringLiteral("OpenDocument"));
  Form()->insertRow(0, documentLabel_);
  SetOpenDocument(TOpenDocument::None);
}

// qobject_cast yields null when the control named "Lines" is missing or is not a table.
QTableWidget* TLinesPage::Grid() const {
  return qobject_cast<QTableWidget*>(Control("Lines"));
}

// The layout's parent is the row, so adding the buttons reparents them into it. The stretch keeps
// them packed to the left, and the row goes at the bottom of the form.
void TLinesPage::AddButtonRow(const std::vector<QWidget*>& buttons) {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* b : buttons) {
    layout->addWidget(b);
  }
  layout->addStretch();
  Form()->addRow(row);
}

// Calls TSendFrame's BuildPackets rather than the direct base's, then adds one packet per row from
// the subclass's Commands. The following line number is only held here; Execute writes it to the
// page once the send has gone through.
void TLinesPage::BuildPackets(TPackets& packets) {
  TSendFrame::BuildPackets(packets);
  const TLinesCommands commands = Commands(Values(), RequireController().Options());
  for (const auto& p : commands.packets) {
    AddPacket(packets, p);
  }
  pendingLineNumber_ = commands.nextLineNumber;
}

// Cleared first so that a number from an earlier build can never be applied if this run builds
// nothing.
void TLinesPage::Execute() {
  pendingLineNumber_.reset();
  TDeclaredSendFrame::Execute();
  // Reached only when every row went out: a failure leaves the grid and its
  // numbering as they were, ready to be sent again.
  if (pendingLineNumber_) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control("LineNumber"))) {
      edit->setText(QString::number(*pendingLineNumber_));
    }
  }
  // Cleared again so the value cannot carry over into a later Execute.
  pendingLineNumber_.reset();
  if (auto* clear = qobject_cast<QCheckBox*>(Control("ClearLinesAfterSend"));
      clear && clear->isChecked()) {
    ClearLines();
  }
}

void TLinesPage::ClearInputs() {
  TDeclaredSendFrame::ClearInputs();
}

void TLinesPage::ClearLines() {
  if (QTableWidget* grid = Grid()) {
    ClearGrid(grid);
  }
}

// kTexts follows TOpenDocument's order: None, Receipt, PharmacyReceipt, Invoice. An enumerator
// added without a matching text would index past the array.
void TLinesPage::SetOpenDocument(TOpenDocument document) {
  document_ = document;
  static const char* const kTexts[] = {
      "Otwarty dokument: brak informacji", "Otwarty dokument: paragon",
      "Otwarty dokument: paragon apteczny", "Otwarty dokument: faktura"};
  documentLabel_->setText(QString::fromUtf8(kTexts[static_cast<int>(document)]));
}

TReceiptLinesFrame::TReceiptLinesFrame(const TPageSpec& spec, QWidget* parent)
    : TLinesPage(spec, parent) {
  // Without this the last visible column would take all the spare width that is meant for the name
  // column.
  QTableWidget* grid = Grid();
  grid->horizontalHeader()->setStretchLastSection(false);
  // The name column takes whatever the others leave, however the page is sized.
  grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  // A change of protocol version relabels and hides the grid's columns through ApplyVersion.
  auto* version = qobject_cast<QComboBox*>(Control("Protocol"));
  QObject::connect(version, &QComboBox::currentIndexChanged, this,
                   [this](int index) { ApplyVersion(index); });

  QPushButton* deposits = Button("Kaucje...", "ButtonDeposits");
  QObject::connect(deposits, &QPushButton::clicked, this,
                   [this] { TFramePrompts::ShowMessage(window(), kDepositList); });
  QPushButton* clear = Button("Wyczyść", "ButtonClear");
  QObject::connect(clear, &QPushButton::clicked, this, [this] { ClearLines(); });
  QPushButton* save = Button("Zapisz linie paragonu do pliku...", "ButtonSaveLines");
  QObject::connect(save, &QPushButton::clicked, this, [this] {
    // The default suffix is added only when the chosen name has none, so "linie" is saved as
    // "linie.lpr".
    QFileDialog dialog(window(), QStringLiteral("Do jakiego pliku zapisać linie paragonu?"),
                       QString(), QString::fromUtf8(kLinesFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("lpr"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      SaveLinesToFile(dialog.selectedFiles().front());
    }
  });
  QPushButton* load = Button("Odczytaj linie paragonu z pliku...", "ButtonLoadLines");
  QObject::connect(load, &QPushButton::clicked, this, [this] {
    QFileDialog dialog(window(), QStringLiteral("Z jakiego pliku odczytać linie paragonu?"),
                       QString(), QString::fromUtf8(kLinesFilter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile lets the user pick only a file that is already there.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("lpr"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      LoadLinesFromFile(dialog.selectedFiles().front());
    }
  });
  AddButtonRow({deposits, clear, save, load});
  // currentIndexChanged fires only on changes, so the initial version is applied here by hand.
  ApplyVersion(version->currentIndex());
}

TLinesCommands TReceiptLinesFrame::Commands(const TValues& values,
                                            const controller::TDocumentOptions& options) const {
  return ReceiptLinesCommands(values, options);
}

void TReceiptLinesFrame::ApplyVersion(int version) {
  QTableWidget* grid = Grid();
  // A combo box reports index -1 when it has no selection; the clamp maps that to the first
  // version.
  const auto columns = ReceiptLinesColumns(std::max(0, version));
  for (int c = 0; c < grid->columnCount(); ++c) {
    // Columns past the version's header list get a blank header and are hidden. In a 10-column
    // grid, a version with 6 headers shows columns 0 to 5 and hides 6 to 9.
    const bool used = c < static_cast<int>(columns.size());
    grid->setHorizontalHeaderItem(c, new QTableWidgetItem(used ? Q(columns[c]) : QString()));
    grid->setColumnHidden(c, !used);
  }
  FitVersionColumns();
}

void TReceiptLinesFrame::FitVersionColumns() {
  // Every visible column but the name as wide as its widest text with a
  // blank on each side; the name column stretches over the rest.
  QTableWidget* grid = Grid();
  const QFontMetrics metrics = grid->fontMetrics();
  // Each text is measured with a space on both sides plus 6 pixels for the cell's margins.
  const auto widthOf = [&](const QString& text) {
    return metrics.horizontalAdvance(QLatin1Char(' ') + text + QLatin1Char(' ')) + 6;
  };
  // Column 0 is skipped because it stretches. Every row is scanned, so each refit costs rows times
  // visible columns measurements.
  for (int c = 1; c < grid->columnCount(); ++c) {
    if (grid->isColumnHidden(c)) {
      continue;
    }
    const QTableWidgetItem* header = grid->horizontalHeaderItem(c);
    int width = widthOf(header ? header->text() : QString());
    for (int r = 0; r < grid->rowCount(); ++r) {
      width = std::max(width, widthOf(CellText(grid, r, c)));
    }
    grid->setColumnWidth(c, width);
  }
}

// A resize can change the stretched name column, so the fixed widths are fitted again afterwards.
void TReceiptLinesFrame::resizeEvent(QResizeEvent* event) {
  TLinesPage::resizeEvent(event);
  FitVersionColumns();
}

bool TReceiptLinesFrame::SaveLinesToFile(const QString& fileName) {
  // Shows the save error and returns false, so every failure path reports in the same way.
  const auto fail = [this] {
    TFramePrompts::ShowError(window(), kLinesSaveFailed);
    return false;
  };
  // The file's other sections stay as they are: only "Lines" is written anew.
  QByteArray existing;
  // An existing file that cannot be read, or is over the size limit, stops the save before
  // anything is written. Its other sections are therefore never lost.
  if (QFileInfo::exists(fileName)) {
    const auto old = ReadSmallFile(fileName);
    if (!old) {
      return fail();
    }
    existing = *old;
  }
  // LinesFileText keeps only the rows up to the first one without a name; later rows are not
  // saved.
  const std::string text = LinesFileText(existing.toStdString(), GridValue(Values(), "Lines"));
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a short write
  // or a failed commit leaves the old file as it was.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    return fail();
  }
  return true;
}

bool TReceiptLinesFrame::LoadLinesFromFile(const QString& fileName) {
  const auto text = ReadSmallFile(fileName);
  if (!text) {
    TFramePrompts::ShowError(window(), kLinesLoadFailed);
    return false;
  }
  QTableWidget* grid = Grid();
  // ParseLinesFile returns rows by columns cells, empty where a key is missing. Every cell is
  // overwritten, so rows the file lacks end up blank.
  const TGrid cells = ParseLinesFile(text->toStdString(), grid->rowCount(), grid->columnCount());
  for (int r = 0; r < grid->rowCount(); ++r) {
    for (int c = 0; c < grid->columnCount(); ++c) {
      SetCell(grid, r, c, Q(cells[r][c]));
    }
  }
  FitVersionColumns();
  return true;
}

TPharmacyReceiptLinesFrame::TPharmacyReceiptLinesFrame(const TPageSpec& spec, QWidget* parent)
    : TLinesPage(spec, parent) {
  // The pharmacy page offers only clearing; it has no file buttons and no version switch.
  QPushButton* clear = Button("Wyczyść", "ButtonClear");
  QObject::connect(clear, &QPushButton::clicked, this, [this] { ClearLines(); });
  AddButtonRow({clear});
}

TLinesCommands TPharmacyReceiptLinesFrame::Commands(
    const TValues& values, const controller::TDocumentOptions& options) const {
  return PharmacyLinesCommands(values, options);
}

// --- Opening pages ---------------------------------------------------------------------

void TOpeningPage::SetLinesPages(TLinesPage* receiptLines, TLinesPage* pharmacyLines) {
  // Either pointer may be null; TellLinesPages checks each one before using it.
  receiptLines_ = receiptLines;
  pharmacyLines_ = pharmacyLines;
}

void TOpeningPage::TellLinesPages(TOpenDocument document) {
  // Both lines pages get the same document, whichever of them is in use.
  for (TLinesPage* page : {receiptLines_.data(), pharmacyLines_.data()}) {
    if (page) {
      page->SetOpenDocument(document);
    }
  }
}

TReceiptOpenFrame::TReceiptOpenFrame(const TPageSpec& spec, QWidget* parent)
    : TOpeningPage(spec, parent) {}

// The document is announced when the packets are built. The pharmacy protocol index marks a
// pharmacy receipt, and every other protocol marks a plain receipt.
void TReceiptOpenFrame::BuildPackets(TPackets& packets) {
  TDeclaredSendFrame::BuildPackets(packets);
  const auto* protocol = qobject_cast<QComboBox*>(Control("Protocol"));
  TellLinesPages(protocol->currentIndex() == static_cast<int>(TReceiptOpenProtocol::Pharmacy)
                     ? TOpenDocument::PharmacyReceipt
                     : TOpenDocument::Receipt);
}

TInvoiceOpenFrame::TInvoiceOpenFrame(const TPageSpec& spec, QWidget* parent)
    : TOpeningPage(spec, parent) {
  // The payment date can be edited only while "UsePaymentDate" is ticked. The initial sync is
  // needed because toggled fires only on changes.
  auto* use = qobject_cast<QCheckBox*>(Control("UsePaymentDate"));
  QWidget* date = Control("PaymentDate");
  QObject::connect(use, &QCheckBox::toggled, date, &QWidget::setEnabled);
  date->setEnabled(use->isChecked());
}

void TInvoiceOpenFrame::BuildPackets(TPackets& packets) {
  TDeclaredSendFrame::BuildPackets(packets);
  TellLinesPages(TOpenDocument::Invoice);
}

// SaveControlsToIni takes the section from the object name, so the page is renamed "InvoiceOpen"
// for the call and then given its own name back.
void TInvoiceOpenFrame::SaveToIni(QSettings& file) {
  // Document files keep the invoice opening in their section "InvoiceOpen".
  const QString name = objectName();
  setObjectName(QStringLiteral("InvoiceOpen"));
  SaveControlsToIni(this, file);
  setObjectName(name);
}

// Mirrors SaveToIni: the controls are read from the "InvoiceOpen" section under the same temporary
// name.
void TInvoiceOpenFrame::LoadFromIni(QSettings& file) {
  const QString name = objectName();
  setObjectName(QStringLiteral("InvoiceOpen"));
  LoadControlsFromIni(this, file);
  setObjectName(name);
}

// --- Deposits and payment forms -----------------------------------------------------

TDepositsFrame::TDepositsFrame(const TPageSpec& spec, QWidget* parent)
    : TDeclaredSendFrame(spec, parent) {
  // The kind column becomes a drop-down of deposit kinds, and every empty row gets the first kind.
  auto* grid = qobject_cast<QTableWidget*>(Control("Deposits"));
  SetColumnItems(grid, 0, DepositKindItems());
  FillKinds();
}

// Clearing would leave kind cells blank, so the first kind is filled in again.
void TDepositsFrame::ClearInputs() {
  TDeclaredSendFrame::ClearInputs();
  FillKinds();
}

void TDepositsFrame::FillKinds() {
  auto* grid = qobject_cast<QTableWidget*>(Control("Deposits"));
  for (int r = 0; r < grid->rowCount(); ++r) {
    if (CellText(grid, r, 0).isEmpty()) {
      SetCell(grid, r, 0, Q(DepositKindItems().front()));
    }
  }
}

TPaymentFormsFrame::TPaymentFormsFrame(const TPageSpec& spec, QWidget* parent)
    : TDeclaredSendFrame(spec, parent) {
  auto* grid = qobject_cast<QTableWidget*>(Control("PaymentForms"));
  // The leading "" lets a row have no payment form at all.
  std::vector<std::string> forms = {""};
  for (const auto& f : PaymentFormNames()) {
    forms.push_back(f);
  }
  SetColumnItems(grid, pcKind, forms);
  // "Tak" and "" are the choices for the tick columns; IsTicked counts any text other than "", "0"
  // and "Nie" as ticked.
  SetColumnItems(grid, pcChange, {"", "Tak"});
  // Only the three columns that work one another out update live while the user types.
  for (int column : {pcAmount, pcCurrencyAmount, pcRate}) {
    grid->setItemDelegateForColumn(column, new TLiveEditDelegate(grid));
  }
  SetColumnItems(grid, pcPrecision, {"", "Tak"});
  QObject::connect(grid, &QTableWidget::cellChanged, this,
                   [this](int row, int column) { CellChanged(row, column); });
}

void TPaymentFormsFrame::CellChanged(int row, int column) {
  // SetCell below raises cellChanged itself; recomputing_ stops that from starting the recompute
  // again.
  if (recomputing_ || (column != pcAmount && column != pcCurrencyAmount && column != pcRate)) {
    return;
  }
  auto* grid = qobject_cast<QTableWidget*>(Control("PaymentForms"));
  std::vector<std::string> cells;
  for (int c = 0; c < grid->columnCount(); ++c) {
    cells.push_back(CellText(grid, row, c).toStdString());
  }
  // Results take the separator the user typed, else the desktop's.
  const QString typed = CellText(grid, row, column);
  // Typing "4,5" gives results with ',' and "4.5" gives '.'; a cell with neither uses the
  // desktop's separator.
  const char separator = typed.contains(QLatin1Char(',')) ? ','
                         : typed.contains(QLatin1Char('.'))
                             ? '.'
                             : controller::DecimalSeparator::LocaleSeparator();
  const auto result = RecomputePaymentRow(cells, column, separator);
  recomputing_ = true;
  for (int c = 0; c < grid->columnCount(); ++c) {
    // Only cells whose text differs are written, which leaves untouched cells, and usually the one
    // under the editor, alone.
    if (result[c] != cells[c]) {
      SetCell(grid, row, c, Q(result[c]));
    }
  }
  recomputing_ = false;
}

// --- Invoice options ---------------------------------------------------------------------

TInvoiceOptionsFrame::TInvoiceOptionsFrame(const TPageSpec& spec, QWidget* parent)
    : TDeclaredSendFrame(spec, parent) {
  // The additional information, as the rich text editor keeps it: plain
  // lines in its own section of a document file.
  auto* info = new QWidget(this);
  info->setObjectName(QStringLiteral("AdditionalInfoFrame"));
  auto* layout = new QVBoxLayout(info);
  layout->setContentsMargins(0, 0, 0, 0);
  // The editor is created here rather than from the page spec, so AllValues adds its text under
  // "AdditionalInfo" itself.
  auto* text = new QPlainTextEdit(info);
  text->setObjectName(QStringLiteral("RTF"));
  layout->addWidget(text);
  Form()->addRow(QStringLiteral("Dodatkowe informacje"), info);
  // The payment date can be edited only while "PaymentDateAndForm" is ticked, and it is synced
  // once at start.
  auto* use = qobject_cast<QCheckBox*>(Control("PaymentDateAndForm"));
  QWidget* date = Control("PaymentDate");
  QObject::connect(use, &QCheckBox::toggled, date, &QWidget::setEnabled);
  date->setEnabled(use->isChecked());
}

QListWidget* TInvoiceOptionsFrame::PrintingOptions() const {
  return qobject_cast<QListWidget*>(Control("PrintingOptions"));
}

TValues TInvoiceOptionsFrame::AllValues() const {
  TValues v = Values();
  // InvoiceOptionsFromValues reads the additional information from this key.
  v["AdditionalInfo"] =
      findChild<QPlainTextEdit*>(QStringLiteral("RTF"))->toPlainText().toStdString();
  return v;
}

void TInvoiceOptionsFrame::BuildPackets(TPackets& packets) {
  // As on the lines pages, TSendFrame's BuildPackets runs, followed by the single "@c" packet
  // built from the page's values.
  TSendFrame::BuildPackets(packets);
  AddPacket(packets, InvoiceOptionsCommand(InvoiceOptionsFromValues(AllValues()),
                                           RequireController().Options()));
}

void TInvoiceOptionsFrame::ClearInputs() {
  TDeclaredSendFrame::ClearInputs();
  // The base clearing does not reach the editor created in the constructor, so it is cleared here.
  findChild<QPlainTextEdit*>(QStringLiteral("RTF"))->clear();
}

// --- Printout after the receipt ------------------------------------------------------------

TPrintouAfterReceiptFrame::TPrintouAfterReceiptFrame(const TPageSpec& spec, QWidget* parent)
    : TDeclaredSendFrame(spec, parent) {
  auto* grid = qobject_cast<QTableWidget*>(Control("Lines"));
  const QString filter =
      QStringLiteral("Pliki wydruku po paragonie (*.wpp);;Wszystkie pliki (*.*)");
  QPushButton* save = Button("Zapisz do pliku...", "ButtonSaveLines");
  // The grid and the filter are captured by value; the grid is a child of the page and so lives as
  // long as the buttons.
  QObject::connect(save, &QPushButton::clicked, this, [grid, filter] {
    SaveGridWithDialog(grid, QStringLiteral("wpp"), filter,
                       QStringLiteral("Do jakiego pliku zapisać wydruk?"),
                       "Zapis wydruku po paragonie nie powiódł się...");
  });
  QPushButton* load = Button("Odczytaj z pliku...", "ButtonLoadLines");
  QObject::connect(load, &QPushButton::clicked, this, [grid, filter] {
    LoadGridWithDialog(grid, QStringLiteral("wpp"), filter,
                       QStringLiteral("Z jakiego pliku odczytać wydruk?"),
                       "Odczyt wydruku po paragonie nie powiódł się...");
  });
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(save);
  layout->addWidget(load);
  layout->addStretch();
  Form()->addRow(row);
}

// --- Linking ----------------------------------------------------------------------------------

void LinkReceiptPages(TBasicFrame* receiptOpen, TBasicFrame* invoiceOpen, TBasicFrame* receiptLines,
                      TBasicFrame* pharmacyLines) {
  // dynamic_cast gives null for a null frame or a frame of another class. A null lines page is
  // passed on and later skipped.
  auto* lines = dynamic_cast<TLinesPage*>(receiptLines);
  auto* pharmacy = dynamic_cast<TLinesPage*>(pharmacyLines);
  for (TBasicFrame* page : {receiptOpen, invoiceOpen}) {
    // Frames that are not opening pages are left alone.
    if (auto* opening = dynamic_cast<TOpeningPage*>(page)) {
      opening->SetLinesPages(lines, pharmacy);
    }
  }
}

namespace {

// The factory creates the page class for a spec; the empty braces leave the entry's second member
// default.
template <class Page>
TPageWidgets Make() {
  return {
      [](const TPageSpec& spec, QWidget* parent) -> TBasicFrame* { return new Page(spec, parent); },
      {}};
}

}  // namespace

// Keys are the page numbers named in the builders' header; each assignment replaces any earlier
// entry for that number.
void AddReceiptPageWidgets(TPageWidgetTable& table) {
  table[7] = Make<TReceiptOpenFrame>();
  table[95] = Make<TInvoiceOpenFrame>();
  table[8] = Make<TReceiptLinesFrame>();
  table[139] = Make<TPharmacyReceiptLinesFrame>();
  table[29] = Make<TDepositsFrame>();
  table[46] = Make<TPaymentFormsFrame>();
  table[96] = Make<TInvoiceOptionsFrame>();
  table[92] = Make<TPrintouAfterReceiptFrame>();
}

}  // namespace kestra::frames
