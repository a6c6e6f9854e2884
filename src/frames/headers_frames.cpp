// Copyright (c) 2026 Kestra workbench developers.
#include "frames/headers_frames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controller/kx400.h"
#include "controller/kx400_settings.h"
#include "frames/answer_checks.h"
#include "frames/headers_pages.h"
#include "frames/headers_rtf.h"
#include "frames/rtf_editor.h"

namespace kestra::frames {

namespace {

// Shorthand used throughout for turning a std::string into a QString; fromStdString reads the
// bytes as UTF-8.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The declared control `name` and its caption row hidden: the page shows it
// through its own widgets.
void HideRow(TDeclaredPage& page, const std::string& name) {
  QWidget* w = page.Control(name);
  // getWidgetPosition sets row to -1 when the control is not in this form, so a page without the
  // named control is left untouched.
  int row = -1;
  QFormLayout::ItemRole role;
  page.Form()->getWidgetPosition(w, &row, &role);
  if (row < 0)
    return;
  page.Form()->setRowVisible(row, false);
  // A grid's caption is a row of its own above it.
  if (row > 0) {
    // Only a label spanning the row above is hidden with it; any other widget in that row stays
    // visible.
    if (auto* item = page.Form()->itemAt(row - 1, QFormLayout::SpanningRole)) {
      if (qobject_cast<QLabel*>(item->widget()))
        page.Form()->setRowVisible(row - 1, false);
    }
  }
}

// The wizard keeps a straight double quote as the byte 0x94 of Windows-1250
// (a closing quote) in its settings file.
constexpr char16_t kStoredQuote = u'\u201D';

// Keys of the PrintoutHeaderWizard group in the settings file. They match the object names given
// to the wizard's edits, so LoadSettings and SaveSettings reach each edit through Edit(key), and
// every key here must have been added by the constructor.
const char* const kWizardKeys[] = {"TaxPayerName", "Street", "Building",  "Flat",
                                   "PostalCode",   "City",   "Additional"};

}  // namespace

// --- THeaderWizardDlg ----------------------------------------------------------

QString THeaderWizardDlg::SettingsFile;

THeaderWizardDlg::THeaderWizardDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("PrintoutHeaderWizard");
  setWindowTitle(tr("Kreator nagłówka dla urządzeń online"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // Each edit is registered in edits_ under its object name. Edit, Values, SetValues and the
  // settings code look edits up only by these names.
  auto add = [&](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    edits_[name] = e;
    return e;
  };
  form->addRow(tr("Nazwa podatnika"), add("TaxPayerName"));
  auto* street = new QHBoxLayout;
  // Stretch factors 3, 1 and 1 give the street field three times the width of the building and
  // flat fields; the city row below does the same with 1 and 3.
  street->addWidget(add("Street"), 3);
  street->addWidget(new QLabel(tr("Numer"), this));
  street->addWidget(add("Building"), 1);
  street->addWidget(new QLabel(tr(" / "), this));
  street->addWidget(add("Flat"), 1);
  form->addRow(tr("Ulica"), street);
  auto* city = new QHBoxLayout;
  city->addWidget(add("PostalCode"), 1);
  city->addWidget(new QLabel(tr("Miejscowość"), this));
  city->addWidget(add("City"), 3);
  form->addRow(tr("Kod pocztowy"), city);
  form->addRow(tr("Dodatkowe informacje"), add("Additional"));
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName("ButtonOK");
  buttons->addButton(tr("Anuluj"), QDialogButtonBox::RejectRole)->setObjectName("ButtonCancel");
  auto* clear = buttons->addButton(tr("Wyczyść"), QDialogButtonBox::ResetRole);
  clear->setObjectName("ButtonClear");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Clearing empties the edits only; the settings file keeps its values until the dialog is
  // accepted and the caller runs SaveSettings.
  connect(clear, &QPushButton::clicked, this, [this] {
    for (auto& [name, e] : edits_)
      e->clear();
  });
  // The edits start with whatever the wizard's settings file last held.
  LoadSettings();
}

QLineEdit* THeaderWizardDlg::Edit(const char* name) const {
  // Returns nullptr for a name that was never added, so callers must use only the names registered
  // in the constructor.
  auto it = edits_.find(name);
  return it == edits_.end() ? nullptr : it->second;
}

THeaderWizardValues THeaderWizardDlg::Values() const {
  // The texts are taken in the same order SetValues writes them back: name, street, building,
  // flat, postal code, city, additional information.
  auto t = [this](const char* n) { return Edit(n)->text().toStdString(); };
  return {t("TaxPayerName"), t("Street"), t("Building"),  t("Flat"),
          t("PostalCode"),   t("City"),   t("Additional")};
}

void THeaderWizardDlg::SetValues(const THeaderWizardValues& v) {
  Edit("TaxPayerName")->setText(Q(v.taxPayerName));
  Edit("Street")->setText(Q(v.street));
  Edit("Building")->setText(Q(v.building));
  Edit("Flat")->setText(Q(v.flat));
  Edit("PostalCode")->setText(Q(v.postalCode));
  Edit("City")->setText(Q(v.city));
  Edit("Additional")->setText(Q(v.additional));
}

// The file is named after the program with its last extension replaced: "/opt/kx/workbench.exe"
// gives "workbench.ini". It goes in the program's folder when that folder exists and is writable,
// otherwise in fallbackFolder.
QString THeaderWizardDlg::SettingsFileFor(const QString& programPath,
                                          const QString& fallbackFolder) {
  const QFileInfo program(programPath);
  const QString name = program.completeBaseName() + ".ini";
  const QFileInfo folder(program.absolutePath());
  if (folder.isDir() && folder.isWritable())
    return program.absolutePath() + "/" + name;
  return fallbackFolder + "/" + name;
}

// A non-empty SettingsFile overrides the computed location, so every load and save then uses that
// one file.
static QString WizardFile() {
  if (!THeaderWizardDlg::SettingsFile.isEmpty())
    return THeaderWizardDlg::SettingsFile;
  // Installed, the program's folder is the system's: the file goes with the
  // controller's settings file instead.
  return THeaderWizardDlg::SettingsFileFor(QCoreApplication::applicationFilePath(),
                                           kestra::controller::SettingsFolder());
}

// Only keys present in the file are set, so an edit keeps its current text for a missing key. Each
// stored closing quote is turned back into a straight double quote.
void THeaderWizardDlg::LoadSettings() {
  QSettings s(WizardFile(), QSettings::IniFormat);
  s.beginGroup("PrintoutHeaderWizard");
  for (const char* key : kWizardKeys) {
    if (s.contains(key))
      Edit(key)->setText(s.value(key).toString().replace(QChar(kStoredQuote), QChar('"')));
  }
}

// Every key is written, empty ones included, with straight quotes turned into the stored closing
// quote so LoadSettings can restore them. QSettings writes the file out at the latest when s is
// destroyed at the end of the method.
void THeaderWizardDlg::SaveSettings() const {
  QSettings s(WizardFile(), QSettings::IniFormat);
  s.beginGroup("PrintoutHeaderWizard");
  for (const char* key : kWizardKeys)
    s.setValue(key, Edit(key)->text().replace(QChar('"'), QChar(kStoredQuote)));
}

// --- TPrintingDeviceDetectorFrame -------------------------------------------------

TPrintingDeviceDetectorFrame::TPrintingDeviceDetectorFrame(QComboBox* types, QWidget* parent)
    : QWidget(parent), types_(types) {
  setObjectName("PrintingDeviceDetectorFrame");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  button_ = new QPushButton(tr("Wykryj"), this);
  button_->setObjectName("ButtonDetect");
  layout->addWidget(button_);
  layout->addStretch(1);
}

// Info record 0 gives the model and line width. Record 3 is read for the paper width only when the
// line width is 44 or unknown (0); otherwise paper stays 0 when the type is chosen.
bool TPrintingDeviceDetectorFrame::Detect(controller::TKX400& kx) {
  kx.RequirePort();
  const TDeviceIdentity device = DeviceIdentityFromInfo(kx.ReadInfo(0));
  // The model is kept even when no type is found; the header page later reads it to decide whether
  // a read header needs character conversion.
  model_ = device.model;
  int paper = 0;
  if (device.lineWidth == 44 || device.lineWidth == 0)
    paper = PaperWidthFromInfo(kx.ReadInfo(3));
  const auto type = DetectPrintingDeviceType(device, paper);
  if (!type) {
    TFramePrompts::ShowMessage(window(), kUnknownMechanism);
    return false;
  }
  // On success the type box moves to the detected type; when that differs from its current index,
  // the box's change signal runs as if the person had chosen it.
  types_->setCurrentIndex(*type);
  return true;
}

// --- TPrintoutHeaderFrame ---------------------------------------------------------

TPrintoutHeaderFrame::TPrintoutHeaderFrame(const TPageSpec& spec, QWidget* parent)
    : TDeclaredSendOrReadFrame(spec, parent) {
  // The lines grid and the printout value stay declared controls, so Values and SetValues still
  // carry them, while the person works with the previews and the field table instead.
  HideRow(*this, kHeaderLinesGrid);
  HideRow(*this, "Printout");  // the previews show it
  auto* deviceBox = qobject_cast<QComboBox*>(Control("DeviceType"));
  auto* linesBox = qobject_cast<QComboBox*>(Control("PossibleLinesCount"));
  detector_ = new TPrintingDeviceDetectorFrame(deviceBox, Body());
  Form()->addRow(detector_);

  // The toolbar of the line in edit mode.
  auto* toolbar = new QWidget(Body());
  auto* bar = new QHBoxLayout(toolbar);
  bar->setContentsMargins(0, 0, 0, 0);
  alignment_ = new QComboBox(toolbar);
  alignment_->setObjectName("Alignment");
  alignment_->addItems({tr("Do lewej"), tr("Do środka"), tr("Do prawej")});
  bar->addWidget(alignment_);
  // The numbers are the editor's attribute bits, which EditorAttributes and PrinterAttributes
  // translate to and from the printer's; names[] runs parallel to boxes[] and gives each box its
  // object name.
  const std::pair<int, const char*> boxes[] = {
      {2, "Pogrubienie"}, {4, "Podwójna wysokość"}, {8, "Podwójna szerokość"}, {16, "Negatyw"}};
  const char* names[] = {"Bold", "DoubleHeight", "DoubleWidth", "Inverse"};
  int n = 0;
  for (const auto& [bit, caption] : boxes) {
    auto* c = new QCheckBox(tr(caption), toolbar);
    c->setObjectName(names[n++]);
    attributes_[bit] = c;
    bar->addWidget(c);
    // bit = bit copies the structured binding into the lambda, since C++17 cannot capture a
    // structured binding directly.
    connect(c, &QCheckBox::toggled, this, [this, bit = bit] { AttributesEdited(bit); });
  }
  bar->addStretch(1);
  Form()->addRow(toolbar);

  // The lines: a preview and "Edytuj linię" each.
  auto* lines = new QWidget(Body());
  auto* grid = new QGridLayout(lines);
  grid->setContentsMargins(0, 0, 0, 0);
  QFont mono("Courier New", 9);
  mono.setStyleHint(QFont::TypeWriter);
  for (int i = 0; i < kHeaderLines; ++i) {
    auto* number = new QLabel(QString::number(i + 1), lines);
    previews_[i] = new QLabel(lines);
    previews_[i]->setObjectName(QString("LinePreview%1").arg(i + 1));
    previews_[i]->setFont(mono);
    previews_[i]->setFrameShape(QFrame::StyledPanel);
    previews_[i]->setTextFormat(Qt::PlainText);
    editButtons_[i] = new QPushButton(tr("Edytuj linię"), lines);
    editButtons_[i]->setObjectName(QString("EditLine%1").arg(i + 1));
    // The buttons are checkable so the edited line can show as pressed; EditLine sets every
    // button's checked state itself.
    editButtons_[i]->setCheckable(true);
    grid->addWidget(number, i, 0);
    grid->addWidget(previews_[i], i, 1);
    grid->addWidget(editButtons_[i], i, 2);
    rows_[i] = number;
    connect(editButtons_[i], &QPushButton::clicked, this, [this, i] { EditLine(i); });
  }
  grid->setColumnStretch(1, 1);
  Form()->addRow(lines);

  // The fields of the line in edit mode.
  fields_ = new QTableWidget(kMaxFieldsPerLine, 2, Body());
  fields_->setObjectName("LineFields");
  fields_->setHorizontalHeaderLabels({tr("Rodzaj"), tr("Tekst")});
  fields_->horizontalHeader()->setStretchLastSection(true);
  fields_->setColumnWidth(0, 200);
  for (int r = 0; r < kMaxFieldsPerLine; ++r) {
    auto* kind = new QComboBox(fields_);
    // Index 0 is an empty kind meaning the row holds no field; indexes 1 to kHeaderFieldKinds are
    // the kind numbers FieldsEdited passes to AddField.
    kind->addItem(QString());
    for (int k = 1; k <= kHeaderFieldKinds; ++k)
      kind->addItem(Q(HeaderFieldKindName(k)));
    fields_->setCellWidget(r, 0, kind);
    fields_->setItem(r, 1, new QTableWidgetItem);
    connect(kind, &QComboBox::currentIndexChanged, this, [this] { FieldsEdited(); });
  }
  // itemChanged also fires when ShowFields or SetField write a cell, which is why FieldsEdited
  // returns early while updating_ is set.
  connect(fields_, &QTableWidget::itemChanged, this, [this] { FieldsEdited(); });
  Form()->addRow(fields_);

  // The page's own buttons.
  auto* buttons = new QWidget(Body());
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, buttons);
    b->setObjectName(name);
    row->addWidget(b);
    return b;
  };
  wizard_ = button("ButtonWizard", tr("Kreator..."));
  auto* example = button("ButtonExample", tr("Przykład"));
  auto* clear = button("ButtonClear", tr("Wyczyść"));
  auto* save = button("ButtonSaveFile", tr("Zapisz naglówek do pliku..."));
  auto* open = button("ButtonOpenFile", tr("Otwórz plik z naglówkiem..."));
  row->addStretch(1);
  Form()->addRow(buttons);

  // The wizard's settings are saved, and the header replaced, only when the dialog is accepted;
  // cancelling changes neither.
  connect(wizard_, &QPushButton::clicked, this, [this] {
    THeaderWizardDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
      return;
    dlg.SaveSettings();
    ApplyWizard(dlg.Values());
  });
  // The example header replaces the page's header before its explanation is shown.
  connect(example, &QPushButton::clicked, this, [this] {
    const std::string info = LoadExample();
    TRTFInfoForm form(Q(info), this);
    form.exec();
  });
  connect(clear, &QPushButton::clicked, this, [this] { ClearHeader(); });
  connect(save, &QPushButton::clicked, this, [this] {
    const QString name = QFileDialog::getSaveFileName(
        this, QString(), QString(), tr("Pliki tekstowe (*.txt);;Wszystkie pliki (*.*)"));
    if (!name.isEmpty())
      SaveHeaderToFile(name);
  });
  connect(open, &QPushButton::clicked, this, [this] {
    const QString name = QFileDialog::getOpenFileName(
        this, QString(), QString(), tr("Pliki tekstowe (*.txt);;Wszystkie pliki (*.*)"));
    if (!name.isEmpty())
      LoadHeaderFromFile(name);
  });
  // Detection runs through RunGuarded, as the other actions that talk to the printer do.
  connect(detector_->ButtonDetect(), &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { detector_->Detect(RequireController()); }); });
  // updating_ stops this handler when the page sets the box itself; a choice by the person gives
  // the header the new device, stores it in the declared values and rebuilds the view.
  connect(deviceBox, &QComboBox::currentIndexChanged, this, [this] {
    if (updating_)
      return;
    header_.SetDevice(Device());
    Store();
    RefreshView();
  });
  connect(linesBox, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (updating_)
      return;
    // Index 1 of the lines box means ten lines; any other index means not.
    header_.tenLines = index == 1;
    Store();
    RefreshView();
  });
  connect(alignment_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (updating_ || index < 0)
      return;
    // A negative index comes when the box has no selection and is ignored; a real alignment is
    // stored on the line being edited and only that preview is redrawn.
    header_.lines[editedLine_].alignment = index;
    Store();
    ShowPreview(editedLine_);
  });
  // The first view is built from the declared values, which RefreshView reads back into header_.
  RefreshView();
}

// The type index is read from the declared values, so it follows the DeviceType box; it must be a
// valid index into PrintingDeviceTypes.
const TPrintingDeviceType& TPrintoutHeaderFrame::Device() const {
  return PrintingDeviceTypes()[DeviceTypeOf(Values())];
}

QCheckBox* TPrintoutHeaderFrame::AttributeBox(int editorBit) const {
  auto it = attributes_.find(editorBit);
  return it == attributes_.end() ? nullptr : it->second;
}

// The selected device is applied to any header given here, whether from the wizard, a file, the
// example or the printer, before it is stored and shown.
void TPrintoutHeaderFrame::SetHeader(const TPrintoutHeader& header) {
  header_ = header;
  header_.SetDevice(Device());
  Store();
  RefreshView();
}

// updating_ is set around SetValues so the lines, device and alignment handlers do not treat the
// page's own write as an edit. It is cleared afterwards, not restored to an earlier value.
void TPrintoutHeaderFrame::Store() {
  updating_ = true;
  SetValues(HeaderToValues(header_, DeviceTypeOf(Values())));
  updating_ = false;
}

void TPrintoutHeaderFrame::RefreshView() {
  // The declared values are the page's header: a restored recording or the player may have set
  // them while the sheet was away. Values that describe no header leave an empty one.
  try {
    header_ = HeaderFromValues(Values());
  } catch (const EPrintoutHeaderFormat&) {
    header_ = TPrintoutHeader{};
    header_.SetDevice(Device());
    Store();
  }
  ShowLineRows();
  for (int i = 0; i < kHeaderLines; ++i)
    ShowPreview(i);
  // When the edited line is no longer among the shown lines, after switching off ten lines for
  // example, editing falls back to the first line.
  if (editedLine_ >= header_.ShownLines())
    editedLine_ = 0;
  EditLine(editedLine_);
}

// Rows past ShownLines are hidden together: number, preview and edit button.
void TPrintoutHeaderFrame::ShowLineRows() {
  for (int i = 0; i < kHeaderLines; ++i) {
    const bool shown = i < header_.ShownLines();
    rows_[i]->setVisible(shown);
    previews_[i]->setVisible(shown);
    editButtons_[i]->setVisible(shown);
  }
}

// Spaces imitate alignment within the line width: with width 40 and a 10-character text, centre
// gives 15 spaces and right gives 30. A text at least as long as the width gets no padding.
void TPrintoutHeaderFrame::ShowPreview(int i) {
  const auto& line = header_.lines[i];
  const std::string text = line.PrintedText();
  const int width = line.lineWidth;
  const int length = TextLength(text);
  int pad = 0;
  if (line.alignment == haCentre)
    pad = std::max(0, (width - length) / 2);
  else if (line.alignment == haRight)
    pad = std::max(0, width - length);
  previews_[i]->setText(QString(pad, ' ') + Q(text));
  QFont f = previews_[i]->font();
  // The font imitates the printed attributes: bold, 200 percent stretch for double width, 14
  // instead of 9 points for double height, and white on black for inverse.
  f.setBold(line.attributes & haBold);
  f.setStretch(line.attributes & haDoubleWidth ? 200 : 100);
  f.setPointSize(line.attributes & haDoubleHeight ? 14 : 9);
  previews_[i]->setFont(f);
  previews_[i]->setStyleSheet(line.attributes & haInverse ? "color: white; background: black;"
                                                          : QString());
  // The tooltip warns only when the text is longer than the limit for this width and these
  // attributes; otherwise it is cleared.
  previews_[i]->setToolTip(length > MaxHeaderLineLength(width, line.attributes)
                               ? tr("Linia %1 jest zbyt długa (długość: %2, maksymalnie: %3)")
                                     .arg(i + 1)
                                     .arg(length)
                                     .arg(MaxHeaderLineLength(width, line.attributes))
                               : QString());
}

// Every button's checked state is set here, so clicking the already edited line's button, which
// unchecks it, checks it again.
void TPrintoutHeaderFrame::EditLine(int line) {
  editedLine_ = line;
  for (int i = 0; i < kHeaderLines; ++i)
    editButtons_[i]->setChecked(i == line);
  ShowToolbar();
  ShowFields();
}

// The toolbar shows the edited line's printer attributes converted to editor bits; updating_ keeps
// these writes from reaching AttributesEdited and the alignment handler.
void TPrintoutHeaderFrame::ShowToolbar() {
  updating_ = true;
  const auto& line = header_.lines[editedLine_];
  alignment_->setCurrentIndex(line.alignment);
  const int editorBits = EditorAttributes(line.attributes);
  for (auto& [bit, box] : attributes_)
    box->setChecked(editorBits & bit);
  updating_ = false;
}

// Rows beyond the line's fields are reset to the empty kind and an empty text, so no field of a
// previously edited line remains.
void TPrintoutHeaderFrame::ShowFields() {
  updating_ = true;
  const auto& line = header_.lines[editedLine_];
  for (int r = 0; r < kMaxFieldsPerLine; ++r) {
    auto* kind = qobject_cast<QComboBox*>(fields_->cellWidget(r, 0));
    const bool has = r < static_cast<int>(line.fields.size());
    kind->setCurrentIndex(has ? line.fields[r].kind : 0);
    fields_->item(r, 1)->setText(has ? Q(line.fields[r].text) : QString());
  }
  updating_ = false;
}

// Both cells are written under updating_ and FieldsEdited is then called once, so the line is
// rebuilt once rather than on each signal.
void TPrintoutHeaderFrame::SetField(int row, int kind, const std::string& text) {
  updating_ = true;
  qobject_cast<QComboBox*>(fields_->cellWidget(row, 0))->setCurrentIndex(kind);
  fields_->item(row, 1)->setText(Q(text));
  updating_ = false;
  FieldsEdited();
}

// The line's fields are rebuilt from every table row, not just the changed one. Rows with the
// empty kind are skipped, so gaps close up: kinds in rows 1 and 3 become the line's first and
// second fields.
void TPrintoutHeaderFrame::FieldsEdited() {
  if (updating_)
    return;
  auto& line = header_.lines[editedLine_];
  line.fields.clear();
  TPrintoutHeader scratch;  // cuts each text to its kind's length
  for (int r = 0; r < kMaxFieldsPerLine; ++r) {
    const int kind = qobject_cast<QComboBox*>(fields_->cellWidget(r, 0))->currentIndex();
    if (kind > 0)
      scratch.AddField(0, kind, fields_->item(r, 1)->text().toStdString());
  }
  line.fields = scratch.lines[0].fields;
  Store();
  ShowPreview(editedLine_);
  // A text cut to its kind's length shows as cut.
  ShowFields();
}

// The editor bits are collected from every box, not only the one toggled.
void TPrintoutHeaderFrame::AttributesEdited(int editorBit) {
  if (updating_)
    return;
  int bits = 0;
  for (auto& [bit, box] : attributes_)
    bits |= box->isChecked() ? bit : 0;
  const int bold = EditorAttributes(haBold), doubleWidth = EditorAttributes(haDoubleWidth);
  if ((bits & bold) && (bits & doubleWidth)) {
    // The printer has no bold header font of double width.
    static_cast<void>(editorBit);
    TFramePrompts::ShowMessage(window(), kBoldDoubleWidthRefused);
    // Double width is removed both from the collected bits and from its box; the box is unchecked
    // under updating_ so this does not run again.
    bits &= ~doubleWidth;
    updating_ = true;
    attributes_[doubleWidth]->setChecked(false);
    updating_ = false;
  }
  // Quadruple sizes, which only a read header has, stay as they were.
  auto& line = header_.lines[editedLine_];
  line.attributes =
      (line.attributes & (haQuadrupleHeight | haQuadrupleWidth)) | PrinterAttributes(bits);
  Store();
  ShowPreview(editedLine_);
}

// The lines box is set first under updating_, so its handler does not store the old header with
// the new line count; SetHeader then stores the wizard's header.
void TPrintoutHeaderFrame::ApplyWizard(const THeaderWizardValues& values) {
  TPrintoutHeader h = WizardHeader(values, Device().lineWidth);
  updating_ = true;
  qobject_cast<QComboBox*>(Control("PossibleLinesCount"))->setCurrentIndex(h.tenLines ? 1 : 0);
  updating_ = false;
  SetHeader(h);
}

// The example is parsed as Windows-1250 and always shown with ten lines off; the returned text is
// its explanation for the caller to display.
std::string TPrintoutHeaderFrame::LoadExample() {
  TPrintoutHeader h =
      ParsePrintoutHeader(ExampleHeaderAnswer(), protocol::CharacterSet::Windows1250);
  h.tenLines = false;
  updating_ = true;
  qobject_cast<QComboBox*>(Control("PossibleLinesCount"))->setCurrentIndex(0);
  updating_ = false;
  SetHeader(h);
  return ExampleHeaderInformation();
}

void TPrintoutHeaderFrame::ClearHeader() {
  header_.Clear();
  Store();
  RefreshView();
}

// After the base clears the declared inputs, the header is read back from them so the previews
// match.
void TPrintoutHeaderFrame::ClearInputs() {
  TDeclaredSendOrReadFrame::ClearInputs();
  header_ = HeaderFromValues(Values());
  RefreshView();
}

void TPrintoutHeaderFrame::LoadFromIni(QSettings& file) {
  // The file also holds the line editor's own controls; loading them must not
  // edit the header the declared values are bringing in.
  updating_ = true;
  TDeclaredSendOrReadFrame::LoadFromIni(file);
  updating_ = false;
  try {
    header_ = HeaderFromValues(Values());
  } catch (const EPrintoutHeaderFormat&) {
    header_ = TPrintoutHeader{};  // a damaged section: the page starts empty
    header_.SetDevice(Device());
    Store();
  }
  // The view is rebuilt from the loaded values, including the edited line's toolbar and fields.
  RefreshView();
}

// The header is validated before anything is written, so an invalid header leaves the file
// untouched. QSaveFile replaces the target only on commit, so a failed write also leaves an
// existing file as it was.
bool TPrintoutHeaderFrame::SaveHeaderToFile(const QString& fileName) {
  return RunGuarded(this, [&] {
    ValidatePrintoutHeader(header_);
    const controller::TDocumentOptions o =
        Controller() ? Controller()->Options() : controller::TDocumentOptions{};
    QSaveFile file(fileName);
    const std::string line = PrintoutHeaderFileLine(header_, o) + "\r\n";
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(line.data(), static_cast<qint64>(line.size())) < 0 || !file.commit())
      throw protocol::EKestraError("Nie można zapisać pliku " + fileName.toStdString());
  });
}

// Only the first line of the file is read, at most 1<<20 bytes. Without a controller the text is
// read as Mazovia.
bool TPrintoutHeaderFrame::LoadHeaderFromFile(const QString& fileName) {
  return RunGuarded(this, [&] {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
      throw protocol::EKestraError("Nie można otworzyć pliku " + fileName.toStdString());
    const std::string line = file.readLine(1 << 20).toStdString();
    const protocol::CharacterSet set =
        Controller() ? Controller()->Options().characterSet : protocol::CharacterSet::Mazovia;
    TPrintoutHeader h = ParsePrintoutHeaderFileLine(line, set, &Device());
    updating_ = true;
    qobject_cast<QComboBox*>(Control("PossibleLinesCount"))->setCurrentIndex(h.tenLines ? 1 : 0);
    updating_ = false;
    // The header is shown before it is validated, so a header that fails the check still appears
    // on the page while RunGuarded reports the error.
    SetHeader(h);
    ValidateReadPrintoutHeader(header_);
  });
}

// Store runs first so the declared values the base builds packets from match header_.
void TPrintoutHeaderFrame::BuildSendPackets(TPackets& packets) {
  Store();
  TDeclaredSendOrReadFrame::BuildSendPackets(packets);
}

// The answer is checked, then parsed, shown and validated, in the same order as a file load.
void TPrintoutHeaderFrame::ProcessAnswer(const ByteString& answer) {
  const ByteString body = CheckedAnswer(answer);
  controller::TKX400& kx = RequireController();
  // Printers that keep their header in Windows-1250 answer without conversion;
  // the model is known once "Wykryj" has read it.
  const std::string& model = detector_->Model();
  // Conversion is skipped only for models whose name contains either string; before detection the
  // model is empty, so the answer is converted.
  const bool convert =
      model.find("BRYN") == std::string::npos && model.find("ELK") == std::string::npos;
  TPrintoutHeader h = ParsePrintoutHeader(body, kx.Options().characterSet, convert, &Device());
  updating_ = true;
  qobject_cast<QComboBox*>(Control("PossibleLinesCount"))->setCurrentIndex(h.tenLines ? 1 : 0);
  updating_ = false;
  SetHeader(h);
  ValidateReadPrintoutHeader(header_);
}

// --- TTextHeaderFrame -----------------------------------------------------------

TTextHeaderFrame::TTextHeaderFrame(const TPageSpec& spec, QWidget* parent)
    : TDeclaredSendOrReadFrame(spec, parent) {
  // The declared HeaderText row is hidden and the rich text editor shown in its place.
  HideRow(*this, "HeaderText");
  editor_ = new TRTFEditorFrame(Body());
  Form()->addRow(tr("Nagłówek"), editor_);
  // The editor is what the person sees; the declared text follows it, so the
  // page's commands and its settings see the same header.
  connect(editor_, &TRTFEditorFrame::changed, this, [this] {
    // While a file is loading, editor changes are not copied back, so the text being loaded is not
    // overwritten.
    if (!loading_)
      SetValues({{"HeaderText", editor_->GetRTFText()}});
  });
}

// The editor gets the same controller as the page.
void TTextHeaderFrame::SetController(controller::TKX400* controller) {
  TDeclaredSendOrReadFrame::SetController(controller);
  editor_->SetController(controller);
}

// The base stores the answer in the declared values, and the editor is then filled from
// HeaderText, which must be a declared value or at() throws.
void TTextHeaderFrame::ProcessAnswer(const ByteString& answer) {
  TDeclaredSendOrReadFrame::ProcessAnswer(answer);
  editor_->SetRTFText(Values().at("HeaderText"));
}

// The editor is emptied along with the declared inputs so both show the same empty header.
void TTextHeaderFrame::ClearInputs() {
  TDeclaredSendOrReadFrame::ClearInputs();
  editor_->SetRTFText({});
}

void TTextHeaderFrame::LoadFromIni(QSettings& file) {
  // The editor's printer type comes from the file too; its change must not
  // put the old box's text over the text being loaded.
  loading_ = true;
  TDeclaredSendOrReadFrame::LoadFromIni(file);
  loading_ = false;
  // With loading finished, the editor takes the loaded text from the declared values.
  editor_->SetRTFText(Values().at("HeaderText"));
}

}  // namespace kestra::frames
