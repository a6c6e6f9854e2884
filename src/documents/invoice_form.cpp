// Copyright (c) 2026 Kestra workbench developers.
// The invoice editor window: the items page of the receipt editor, the invoice data, the invoice
// options page, the ".fv" file and the send.
#include "documents/invoice_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controller/command_builders_documents.h"
#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "frames/frame_base.h"
#include "frames/page_declaration.h"
#include "frames/page_definition.h"
#include "frames/rtf_editor.h"
#include "frames/sales_receipt_builders.h"
#include "frames/sales_receipt_frames.h"
#include "protocol/sales_kinds.h"

namespace kestra::documents {

namespace {

using K = TControlKind;

// Identifier of the registered page that the constructor looks up with FindPage and creates as the
// options frame; it is used as an id only.
constexpr int kOptionsPage = 96;
// Question that RunPlan shows when the printer reports an error during the send; the answer
// decides whether the rest of the plan is dropped.
constexpr const char* kBreakQuestion = "Drukarka zgłosiła błąd! Czy przerwać transmisję?";

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

char Separator() {
  return controller::DecimalSeparator::LocaleSeparator();
}

// Removes only '-' and ' ', so "123-456 78 90" becomes "1234567890", while "PL1234567890" keeps
// its letters and later fails the digits check in SendPlan.
std::string Digits(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != '-' && c != ' ') {
      out.push_back(c);
    }
  }
  return out;
}

// Tells the grids apart by object name, which the constructor sets: the payment grid has one fixed
// column, so WriteControl never overwrites its first column from a file, and every other grid has
// none.
int FixedColumns(const QWidget* grid) {
  return grid->objectName() == QLatin1String("PaymentFormsGrid") ? 1 : 0;
}

// Turns one control into the file's value for its kind; a null widget or a widget of another class
// than the kind expects yields a default TControlValue.
TControlValue ReadControl(const QWidget* w, TControlKind kind) {
  TControlValue v;
  if (!w) {
    return v;
  }
  switch (kind) {
    case K::Edit:
      if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        v.text = e->text().toStdString();
      }
      break;
    case K::CheckBox:
      if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        v.checked = b->isChecked();
      }
      break;
    case K::List:
      if (const auto* c = qobject_cast<const QComboBox*>(w)) {
        // currentIndex is -1 when nothing is selected; clamping stores position 0 so the file
        // never holds a negative index.
        v.position = std::max(0, c->currentIndex());
      }
      break;
    case K::DateTime:
      if (const auto* d = qobject_cast<const QDateTimeEdit*>(w)) {
        const QDateTime t = d->dateTime();
        // The date is kept as text in the file's date format, so WriteControl must parse it back
        // with ParseInvoiceDateTime.
        v.text = FormatInvoiceDateTime({t.date().year(), t.date().month(), t.date().day(),
                                        t.time().hour(), t.time().minute(), t.time().second()});
      }
      break;
    case K::Memo:
    case K::RichText:
      if (const auto* m = qobject_cast<const QPlainTextEdit*>(w)) {
        // Memo and RichText are both read from a plain text box and split with SplitFooter; for
        // the RTF key, Values replaces this result with the editor's lines.
        v.lines = SplitFooter(m->toPlainText().toStdString());
      }
      break;
    case K::CheckList:
      if (const auto* l = qobject_cast<const QListWidget*>(w)) {
        for (int i = 0; i < l->count(); ++i) {
          v.checks.push_back(l->item(i)->checkState() == Qt::Checked);
        }
      }
      break;
    case K::Grid:
      if (const auto* g = qobject_cast<const QTableWidget*>(w)) {
        v.fixedColumns = FixedColumns(g);
        // Row 0 holds the header texts and grid row r goes to cells[r + 1]; a 3-row, 2-column grid
        // gives 4 rows of 2 cells.
        v.cells.assign(g->rowCount() + 1, std::vector<std::string>(g->columnCount()));
        for (int c = 0; c < g->columnCount(); ++c) {
          const QTableWidgetItem* h = g->horizontalHeaderItem(c);
          // Header and body cells that were never created are stored as empty strings.
          v.cells[0][c] = h ? h->text().toStdString() : std::string();
          for (int r = 0; r < g->rowCount(); ++r) {
            const QTableWidgetItem* item = g->item(r, c);
            v.cells[r + 1][c] = item ? item->text().toStdString() : std::string();
          }
        }
      }
      break;
    case K::Section:
      break;
  }
  return v;
}

// Inverse of ReadControl; a null widget or one of an unexpected class is left unchanged.
void WriteControl(QWidget* w, TControlKind kind, const TControlValue& v) {
  if (!w) {
    return;
  }
  switch (kind) {
    case K::Edit:
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(Q(v.text));
      }
      break;
    case K::CheckBox:
      if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setChecked(v.checked);
      }
      break;
    case K::List:
      if (auto* c = qobject_cast<QComboBox*>(w)) {
        // An index outside the list falls back to the first entry: position 7 in the four-entry
        // invoice type list selects entry 0.
        c->setCurrentIndex(v.position >= 0 && v.position < c->count() ? v.position : 0);
      }
      break;
    case K::DateTime:
      if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
        // Text that does not parse leaves the control's current date and time as they are.
        if (const auto t = ParseInvoiceDateTime(v.text)) {
          d->setDateTime(
              QDateTime(QDate(t->year, t->month, t->day), QTime(t->hour, t->minute, t->second)));
        }
      }
      break;
    case K::Memo:
    case K::RichText:
      if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        QStringList lines;
        for (const std::string& l : v.lines) {
          lines << Q(l);
        }
        m->setPlainText(lines.join(QLatin1Char('\n')));
      }
      break;
    case K::CheckList:
      if (auto* l = qobject_cast<QListWidget*>(w)) {
        // Stops at the shorter of the list and the stored flags; items beyond the stored flags
        // keep their current state.
        for (int i = 0; i < l->count() && i < static_cast<int>(v.checks.size()); ++i) {
          l->item(i)->setCheckState(v.checks[i] ? Qt::Checked : Qt::Unchecked);
        }
      }
      break;
    case K::Grid:
      if (auto* g = qobject_cast<QTableWidget*>(w)) {
        const int fixed = FixedColumns(g);
        // cells[0], the stored header row, is never written back; grid row r takes cells[r + 1],
        // and cells the file lacks are cleared to empty.
        for (int r = 0; r < g->rowCount(); ++r) {
          for (int c = fixed; c < g->columnCount(); ++c) {
            const bool has = r + 1 < static_cast<int>(v.cells.size()) &&
                             c < static_cast<int>(v.cells[r + 1].size());
            SetGridCell(g, r, c, has ? Q(v.cells[r + 1][c]) : QString());
          }
        }
      }
      break;
    case K::Section:
      break;
  }
}

}  // namespace

// Static so tests can replace it before the form is built; the constructor passes its address to
// the base editor.
TDocumentEditor::TSaveFileHook TInvoiceForm::ChooseSaveFile =
    SaveFileDialog("Zapisz fakturę", kInvoiceFileExtension, "Pliki faktur (*.fv)");

TInvoiceForm::TInvoiceForm(controller::TKX400& kx, QWidget* parent)
    : TDocumentEditorOf(kx, {kNewInvoiceName, kInvoiceFileExtension, &ChooseSaveFile}, parent) {
  setObjectName(QStringLiteral("InvoiceForm"));
  tabs_ = new QTabWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);

  // --- "Pozycje faktury": the receipt editor's page, in its Polish layout ---------
  items_ = new TReceiptForm(kx_, tabs_);
  // Printer version 0 matches the printerVersion that SendPlan forces on the receipt, so the page
  // and the send use the same layout.
  items_->AdaptToPrinterVersion(0);
  // These object names are load-bearing: FixedColumns keys on "PaymentFormsGrid", and FindControl
  // finds grids in the "InvoiceItems" section by name.
  items_->ReceiptLinesSG()->setObjectName(QStringLiteral("InvoiceItemsGrid"));
  items_->PaymentFormSG()->setObjectName(QStringLiteral("PaymentFormsGrid"));
  // An invoice opens with its own header: no receipt type, and the buyer's
  // tax number travels in the header rather than in "$z".
  items_->ReceiptTypeCO()->hide();
  items_->PrintCustomerIdentifier()->hide();
  items_->CustomerIdentifier()->hide();
  items_->SendTransactionID()->setText(QStringLiteral("KID (e-dokument)"));
  tabs_->addTab(items_, QStringLiteral("Pozycje faktury"));

  // --- "Dane faktury" ------------------------------------------------------------------
  data_ = new QWidget(tabs_);
  data_->setObjectName(QStringLiteral("InvoiceData"));
  auto* form = new QFormLayout(data_);
  additionalLines_ = new QPlainTextEdit(data_);
  additionalLines_->setObjectName(QStringLiteral("AdditionalLines"));
  // The object names given here are the control names that FindControl looks up in the
  // "InvoiceData" section.
  invoiceType_ = NamedCombo(data_, "InvoiceType",
                            {"Faktura VAT (offline)", "Faktura VAT (online)",
                             "Apteczna faktura VAT (offline)", "Apteczna faktura VAT (online)"});
  number_ = NamedEdit(data_, "Number");
  margin_ = NamedCheck(data_, "AddMargin", "Margines");
  signs_ = NamedCheck(data_, "AddPlaceForSigns", "Miejsce na podpisy");
  copies_ = NamedEdit(data_, "AdditionalCopyCount", "1");
  buyer_ = NamedEdit(data_, "Buyer");
  nip_ = NamedEdit(data_, "NIP");
  paymentType_ = NamedEdit(data_, "PaymentType");
  usePaymentDate_ = NamedCheck(data_, "UsePaymentDate", "Termin płatności");
  // Starts at the current date; it is read only when the UsePaymentDate box is ticked.
  paymentDate_ = new QDateTimeEdit(QDateTime::currentDateTime(), data_);
  paymentDate_->setObjectName(QStringLiteral("PaymentDate"));
  paymentDate_->setCalendarPopup(true);
  paymentDate_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  customer_ = NamedEdit(data_, "Customer");
  seller_ = NamedEdit(data_, "Seller");
  description_ = NamedCombo(data_, "Description", {"Brak", "Oryginal", "Oryginal i kopia"});
  systemNumber_ = NamedEdit(data_, "SystemNumber");
  formType_ = NamedCombo(data_, "FormType",
                         {"0. Wydruk na SLIPIE - długi", "1. Wydruk na SLIPIE - krótki",
                          "2. Wydruk na rolce kasowej", "3. Wydruk na rolce kasowej - skrócony"});
  plInNip_ = NamedCheck(data_, "PLInNIP", "NIP sprzedawcy ma być poprzedzony literami PL");
  form->addRow(QStringLiteral("Linie danych adresowych nabywcy"), additionalLines_);
  form->addRow(QStringLiteral("Typ faktury"), invoiceType_);
  form->addRow(QStringLiteral("Numer"), number_);
  form->addRow(margin_);
  form->addRow(signs_);
  form->addRow(QStringLiteral("Ilość dodatkowych kopii"), copies_);
  form->addRow(QStringLiteral("Nabywca"), buyer_);
  form->addRow(QStringLiteral("NIP"), nip_);
  form->addRow(QStringLiteral("Forma płatności"), paymentType_);
  form->addRow(usePaymentDate_, paymentDate_);
  form->addRow(QStringLiteral("Odbiorca"), customer_);
  form->addRow(QStringLiteral("Wystawiajacy"), seller_);
  form->addRow(QStringLiteral("Opis"), description_);
  form->addRow(QStringLiteral("Nr systemowy"), systemNumber_);
  form->addRow(QStringLiteral("Typ formatki"), formType_);
  form->addRow(plInNip_);
  tabs_->addTab(data_, QStringLiteral("Dane faktury"));

  // --- "Opcje faktury": the invoice options page with the rich text editor --------
  auto* scroll = new QScrollArea(tabs_);
  scroll->setWidgetResizable(true);
  auto* optionsPage = new QWidget(scroll);
  auto* optionsLayout = new QVBoxLayout(optionsPage);
  // FindPage's result is dereferenced and the cast result used directly, so the page registered
  // under kOptionsPage must exist and be a TInvoiceOptionsFrame.
  options_ = dynamic_cast<frames::TInvoiceOptionsFrame*>(
      frames::CreatePage(*frames::FindPage(kOptionsPage), optionsPage));
  options_->SetController(&kx_);
  // The page's own title and protocol choice are not shown here; the
  // protocol still decides the command. Its plain text box gives way to the
  // rich text editor.
  options_->Title()->hide();
  options_->Form()->setRowVisible(options_->Control("Protocol"), false);
  if (auto* plain = options_->findChild<QWidget*>(QStringLiteral("AdditionalInfoFrame"))) {
    options_->Form()->setRowVisible(plain, false);
  }
  // The page's Send and other buttons belong to the operations dialog.
  for (QAbstractButton* b : options_->findChildren<QAbstractButton*>()) {
    if (qobject_cast<QPushButton*>(b)) {
      b->hide();
    }
  }
  options_->ClearInputs();
  info_ = new frames::TRTFEditorFrame(optionsPage);
  info_->setObjectName(QStringLiteral("AdditionalInfoEditor"));
  info_->SetController(&kx_);
  optionsLayout->addWidget(options_);
  optionsLayout->addWidget(new QLabel(QStringLiteral("Dodatkowe informacje"), optionsPage));
  optionsLayout->addWidget(info_, 1);
  scroll->setWidget(optionsPage);
  tabs_->addTab(scroll, QStringLiteral("Opcje faktury"));

  // The date box is enabled only while the check box is ticked; because this follows the toggled
  // signal, ApplyValues also updates it when a file sets the box.
  connect(usePaymentDate_, &QCheckBox::toggled, paymentDate_, &QWidget::setEnabled);
  // Matches the check box's initial unticked state, which does not emit toggled.
  paymentDate_->setEnabled(false);
  // Called last, once every control has its starting value.
  MarkSaved();
}

QTableWidget* TInvoiceForm::InvoiceItemsGrid() const {
  return items_->ReceiptLinesSG();
}

QTableWidget* TInvoiceForm::PaymentFormsGrid() const {
  return items_->PaymentFormSG();
}

void TInvoiceForm::Recalculate() {
  items_->Recalculate();
}

// --- Values and files --------------------------------------------------------------------

QWidget* TInvoiceForm::FindControl(const std::string& section, const std::string& name) const {
  // Maps a file section to the container holding its controls; unknown sections, and
  // AdditionalInfoFrame keys other than PrinterType, give null, which ReadControl turns into a
  // default value and WriteControl ignores.
  const QString n = Q(name);
  if (section == "InvoiceItems") {
    // findChild searches all descendants recursively, so any control inside the receipt page with
    // this object name matches.
    return items_->findChild<QWidget*>(n);
  }
  if (section == "InvoiceData") {
    return data_->findChild<QWidget*>(n);
  }
  if (section == "InvoiceOptionsFrame") {
    return options_->Control(name);
  }
  if (section == "AdditionalInfoFrame" && name == "PrinterType") {
    return info_->PrinterTypeBox();
  }
  return nullptr;
}

TInvoiceValues TInvoiceForm::Values() const {
  // One entry per non-section key of InvoiceFileLayout, keyed by (section name, key name);
  // Snapshot returns this same map.
  TInvoiceValues values;
  for (const TInvoiceSection& section : InvoiceFileLayout()) {
    for (const TInvoiceKey& key : section.keys) {
      if (key.kind == K::Section) {
        continue;
      }
      TControlValue v = ReadControl(FindControl(section.name, key.name), key.kind);
      // FindControl has no control for the RTF key, so the value is taken from the rich text
      // editor's plain lines instead.
      if (std::string(section.name) == "AdditionalInfoFrame" && std::string(key.name) == "RTF") {
        v.lines = info_->PlainLines();
      }
      values[{section.name, key.name}] = std::move(v);
    }
  }
  return values;
}

void TInvoiceForm::ApplyValues(const TInvoiceValues& values) {
  // Keys missing from values are skipped, so a file that lacks a key leaves that control as it
  // was.
  for (const TInvoiceSection& section : InvoiceFileLayout()) {
    for (const TInvoiceKey& key : section.keys) {
      const auto it = values.find({section.name, key.name});
      if (key.kind == K::Section || it == values.end()) {
        continue;
      }
      if (std::string(section.name) == "AdditionalInfoFrame" && std::string(key.name) == "RTF") {
        std::vector<frames::TRtfLine> lines;
        for (const std::string& l : it->second.lines) {
          // Only the text comes back from the file; every line is rebuilt with the same fixed
          // false and 0 fields.
          lines.push_back({l, false, 0});
        }
        info_->SetLines(lines);
        continue;
      }
      WriteControl(FindControl(section.name, key.name), key.kind, it->second);
    }
  }
}

std::optional<std::vector<std::string>> TInvoiceForm::ReadDocument(const QString& fileName) {
  // The form's current values are passed to ReadInvoiceFile together with the file name; a missing
  // file gives nullopt and nothing is applied.
  const TInvoiceFileRead read = ReadInvoiceFile(fileName.toStdString(), Values());
  if (!read.fileFound) {
    return std::nullopt;
  }
  ApplyValues(read.values);
  // The total is worked out again; the file's payment cells then win.
  items_->Recalculate();
  const auto payments = read.values.find({"InvoiceItems", "PaymentFormsGrid"});
  if (payments != read.values.end()) {
    WriteControl(PaymentFormsGrid(), K::Grid, payments->second);
  }
  // Non-fatal problems found while reading are returned for the caller to show.
  return read.warnings;
}

void TInvoiceForm::WriteDocument(const QString& fileName) {
  WriteInvoiceFile(fileName.toStdString(), Values());
}

// --- Printer -------------------------------------------------------------------------------

std::vector<TSendStep> TInvoiceForm::SendPlan(std::string& problem) const {
  // Checks run in this order: receipt validation, invoice number, copy count, buyer identifier;
  // the first failure fills problem and returns an empty plan.
  TSendInput input;
  input.receipt = items_->Document();
  // The receipt's own customer identifier is switched off because the buyer's tax number travels
  // in the invoice header.
  input.receipt.printCustomerIdentifier = false;
  input.receipt.printerVersion = 0;
  input.receiptType = 0;
  input.settings.macedonian = false;
  input.settings.discountMethod = kx_.Options().discountCalculation;
  input.settings.depositMethod = kx_.Options().depositCalculation;
  input.settings.separator = Separator();
  input.options = DocumentOptions();
  if (const auto p = ValidateForSend(input)) {
    problem = *p;
    return {};
  }
  if (number_->text().trimmed().isEmpty()) {
    problem = "Podaj numer faktury.";
    return {};
  }
  const QString copies = copies_->text().trimmed();
  bool copiesOk = false;
  const int copyCount = copies.toInt(&copiesOk);
  // toInt accepts "+5", so the sign is refused explicitly; " 7 " passes after trimming, while "",
  // "100" and "-1" are rejected.
  if (!copiesOk || copyCount < 0 || copyCount > 99 || copies.startsWith(QLatin1Char('+'))) {
    problem = "Ilość dodatkowych kopii musi być liczbą od 0 do 99.";
    return {};
  }
  // Only the digits copy is checked; the header still sends the identifier as typed.
  const std::string nip = Digits(nip_->text().toStdString());
  if (!nip.empty()) {
    // The identifier type comes from the options page's IdentifierType list; an index with no
    // matching type falls back to Nip.
    const protocol::TCustomerIdType type =
        protocol::CustomerIdTypeFromInvoicePosition(
            qobject_cast<QComboBox*>(options_->Control("IdentifierType"))->currentIndex())
            .value_or(protocol::TCustomerIdType::Nip);
    const bool digits = nip.find_first_not_of("0123456789") == std::string::npos;
    // An empty identifier skips this check entirely; otherwise it must be all digits and of a
    // length the chosen type allows.
    if (!digits || !protocol::IdentifierLengthFits(type, nip.size())) {
      problem = std::string(protocol::CustomerIdTypeName(type)) + " nabywcy „" +
                nip_->text().toStdString() + "” ma niewłaściwą liczbę cyfr.";
      return {};
    }
  }

  const controller::TDocumentOptions& o = input.options;
  controller::TInvoiceHeader h;
  h.invoiceType = std::max(0, invoiceType_->currentIndex());
  // Buyer address lines are split like a footer and each converted with ToCodePage.
  for (const std::string& l : SplitFooter(additionalLines_->toPlainText().toStdString())) {
    h.buyerLines.push_back(ToCodePage(l, false));
  }
  h.description = std::max(0, description_->currentIndex());
  h.margin = margin_->isChecked();
  h.formType = std::max(0, formType_->currentIndex());
  // Copies are sent as the trimmed text already validated above, not as the parsed number.
  h.additionalCopies = copies.toStdString();
  h.placeForSignatures = signs_->isChecked();
  h.plInNip = plInNip_->isChecked();
  h.number = ToCodePage(number_->text().trimmed().toStdString(), false);
  h.nip = ToCodePage(nip_->text().toStdString(), false);
  // Without the tick, paymentDate is left at its default and no payment date is sent.
  if (usePaymentDate_->isChecked()) {
    const QDate d = paymentDate_->date();
    h.paymentDate = controller::TReportDate{d.year(), d.month(), d.day()};
  }
  h.paymentType = ToCodePage(paymentType_->text().toStdString(), false);
  h.customer = ToCodePage(customer_->text().toStdString(), false);
  h.seller = ToCodePage(seller_->text().toStdString(), false);
  h.systemNumber = ToCodePage(systemNumber_->text().toStdString(), false);
  h.buyer = ToCodePage(buyer_->text().toStdString(), false);

  controller::TCommand optionsCommand;
  // Errors while building the options command come back as exception messages; they become the
  // problem and no plan is returned.
  try {
    frames::TInvoiceOptions io = frames::InvoiceOptionsFromValues(options_->AllValues());
    // The copy count from the data page and the lines from the rich text editor override the
    // options frame's own values.
    io.additionalCopyCount = copies.toStdString();
    io.additionalInfoLines = info_->PlainLines();
    optionsCommand.body = frames::InvoiceOptionsCommand(io, o);
  } catch (const std::exception& e) {
    problem = e.what();
    return {};
  }

  std::vector<TSendStep> plan;
  // The receipt plan is rewritten: each Begin becomes the invoice header followed by the options
  // command, with the copy number kept; CustomerId steps are dropped; other steps pass through
  // unchanged.
  for (TSendStep& step : BuildSendPlan(input)) {
    switch (step.kind) {
      case TSendStep::Kind::Begin:
        plan.push_back(
            {TSendStep::Kind::Begin, controller::InvoiceHeader(o, h), true, step.copy, 0});
        plan.push_back({TSendStep::Kind::Begin, optionsCommand, true, step.copy, 0});
        break;
      case TSendStep::Kind::CustomerId:
        break;
      case TSendStep::Kind::Line: {
        // Deposit rows print nothing on an invoice; their amounts stay in the closing.
        const TReceiptRow& row = input.receipt.lines[step.row - 1];
        // A quantity that does not parse counts as 0 when the row is classified.
        const auto quantity = ParseQuantity(row[1], Separator()).value_or(0);
        if (ClassifyRow(row[0], quantity) == TRowKind::Item) {
          plan.push_back(std::move(step));
        }
        break;
      }
      default:
        plan.push_back(std::move(step));
    }
  }
  return plan;
}

controller::TDocumentOptions TInvoiceForm::DocumentOptions() const {
  // Starts from the controller's options and clears only the Macedonian flag.
  controller::TDocumentOptions o = kx_.Options();
  o.macedonian = false;
  return o;
}

void TInvoiceForm::SendDocument() {
  // A second call while a send is running does nothing.
  if (Sending()) {
    return;
  }
  std::string problem;
  std::vector<TSendStep> plan;
  {
    // The amounts of the plan are built with "." whatever the desktop types.
    controller::ScopedDecimalPoint point;
    plan = SendPlan(problem);
  }
  // Validation problems are reported before the port is touched, so an invalid invoice never opens
  // the connection.
  if (!problem.empty()) {
    ShowError(problem + "\r\nFaktura nie została wysłana.");
    return;
  }
  // RunGuarded returning false means the port could not be made ready; nothing is sent.
  if (!frames::RunGuarded(this, [this] { kx_.RequirePort(); })) {
    return;
  }
  // No controls are passed to be disabled during the send; the plan is captured by reference and
  // stays alive for the length of this call.
  RunSend(
      {}, [&] { return RunPlan(plan, kBreakQuestion); },
      [](bool completed) {
        return completed ? QStringLiteral("Faktura: wysłano.")
                         : QStringLiteral("Faktura: nie została wysłana w całości.");
      });
}

void TInvoiceForm::CheckDatabase() {
  // The items page's database check is skipped while a send is running.
  if (!Sending()) {
    items_->CheckDatabase();
  }
}

}  // namespace kestra::documents
