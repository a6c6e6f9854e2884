// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of the setting-up pages: clock, tax rates, currency, fiscalization, display,
// printing, network and online-service settings.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>
#include <cmath>
#include <optional>
#include <string_view>

#include "controller/kx400_settings.h"
#include "frames/declared_frame.h"
#include "frames/frame_tools.h"
#include "frames/qr_code_form.h"
#include "frames/rtf_editor.h"
#include "frames/setup_builders.h"
#include "frames/setup_pages.h"
#include "frames/setup_tax_offices.h"

// The tax office list is a resource of this static library: its registration has to be
// pulled in by name.
static void InitSetupData() {
  // Q_INIT_RESOURCE cannot be used inside a namespace, so the registration sits in this global
  // function. TaxOfficeList calls it before opening the resource.
  Q_INIT_RESOURCE(setup_data);
}

namespace kestra::frames {

namespace {

const QColor kErrorColour(0xFF, 0xC8, 0xC8);

// qobject_cast gives null both for a missing control and for one of another widget type, so every
// caller checks the result.
template <class W>
W* Find(TDeclaredPage& page, const char* name) {
  return qobject_cast<W*>(page.Control(name));
}

// A missing list reads as -1, the same as a list with nothing chosen, so the rules treat both
// alike.
int ComboIndex(TDeclaredPage& page, const char* name) {
  auto* c = Find<QComboBox>(page, name);
  return c ? c->currentIndex() : -1;
}

// Shows or hides an input with its caption.
void ShowInput(TDeclaredPage& page, const char* name, bool visible) {
  // Inputs moved onto another form, as on the fiscalization tabs, are no longer in the page's own
  // form. Their label is then looked up in the form of the widget's parent; otherwise the caption
  // would stay visible beside a hidden input.
  QWidget* w = page.Control(name);
  if (!w) {
    return;
  }
  w->setVisible(visible);
  QWidget* label = page.Form()->labelForField(w);
  if (!label && w->parentWidget()) {
    if (auto* form = qobject_cast<QFormLayout*>(w->parentWidget()->layout())) {
      label = form->labelForField(w);
    }
  }
  if (label) {
    label->setVisible(visible);
  }
}

void EnableInput(TDeclaredPage& page, const char* name, bool enabled) {
  if (QWidget* w = page.Control(name)) {
    w->setEnabled(enabled);
  }
}

// Runs `update` now and whenever one of the lists or ticks named changes.
void OnChanges(TDeclaredPage& page, std::initializer_list<const char*> names,
               const std::function<void()>& update) {
  // Only lists and ticks are wired; other named widgets are skipped without notice. Each
  // connection uses the widget as its context, so it ends with the widget. update runs once at the
  // end so the page starts in the state its current values call for.
  for (const char* name : names) {
    QWidget* w = page.Control(name);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      QObject::connect(combo, &QComboBox::currentIndexChanged, combo, update);
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
      QObject::connect(check, &QCheckBox::toggled, check, update);
    }
  }
  update();
}

// --- Tax rates --------------------------------------------------------------------

void TaxRatesRules(TDeclaredPage& page) {
  // With TaxRatesSent returning 5, A to E are shown and F and G hidden. Changing RateCount or
  // CommandType can change that count, which is why both are watched.
  OnChanges(page, {"ProtocolVersion", "CommandType", "RateCount", "ConfirmationMode"}, [&page] {
    const int version = ComboIndex(page, "ProtocolVersion");
    const int variant = ComboIndex(page, "CommandType");
    const int sent = TaxRatesSent(page.Values());
    static const char* const kRates[] = {"RateA", "RateB", "RateC", "RateD",
                                         "RateE", "RateF", "RateG"};
    for (int i = 0; i < 7; ++i) {
      ShowInput(page, kRates[i], i < sent);
    }
    // RateCount is editable for variant 3, and for variant 2 unless the version is trvHalvern.
    // Precision is shown only for trvKosovo and editable there only with variant 2. Date is
    // editable only for the second confirmation mode.
    EnableInput(page, "RateCount", variant == 3 || (variant == 2 && version != trvHalvern));
    ShowInput(page, "Precision", version == trvKosovo);
    EnableInput(page, "Precision", version == trvKosovo && variant == 2);
    EnableInput(page, "Date", ComboIndex(page, "ConfirmationMode") == 1);
  });
}

// --- Fiscalization ------------------------------------------------------------------

const std::vector<TTaxOffice>& TaxOfficeList() {
  // The list is built once per run, on first use, and kept in a function-local static. If the
  // resource cannot be opened, the list stays empty for the whole run. The count of skipped lines
  // is not asked for.
  static const std::vector<TTaxOffice> offices = [] {
    InitSetupData();
    QFile file(":/data/tax-offices.csv");
    if (!file.open(QIODevice::ReadOnly)) {
      return std::vector<TTaxOffice>{};
    }
    return ParseTaxOffices(file.readAll().toStdString());
  }();
  return offices;
}

// The serviceman's data in the settings file: key, then the page's input.
struct TRememberedInput {
  const char* key;
  const char* input;
};
// Load and save both walk this table, so a row added here is remembered in both directions. Its
// input must be one of the page's declared inputs, since SaveSettings reads it with at, which
// throws for a missing key.
const TRememberedInput kServicemanKeys[] = {
    {"ServicemanRTFText", "ServicePointAddress"},
    {"ServicemanName", "ServicemanName"},
    {"ServicemanSurname", "ServicemanSurname"},
    {"ServicePointTaxPayerID", "ServicePointTaxPayerID"},
    {"ServicemanIdentifierNumber", "ServicemanIdentifierNumber"},
    {"ServicemanIdentifierDate", "ServicemanIdentifierDate"},
    {"ApplyIdentifierPatch", "ApplyIdentifierPatch"},
};
constexpr const char* kServicemanTypeKey = "ServicemanRTFPrinterType";
// Where earlier versions of the program kept the address and its printer type.
constexpr const char* kOldAddressKey = "ServicePointAddress";
constexpr const char* kOldTypeKey = "PrinterType";

class TFiscalizationFrame : public TDeclaredSendFrame {
 public:
  // The constructor builds three tabs and moves the declared inputs onto them in order. Tab order
  // matters, because VersionRules hides tabs 1 and 2 by index.
  TFiscalizationFrame(const TPageSpec& spec, QWidget* parent) : TDeclaredSendFrame(spec, parent) {
    tabs_ = new QTabWidget(Body());
    tabs_->setObjectName("Tabs");
    QFormLayout* basic = AddTab("Podstawowe dane");
    QFormLayout* office = AddTab("Urząd skarbowy");
    QFormLayout* service = AddTab("Punkt serwisowy i serwisant");
    for (const char* name : {"ProtocolVersion", "Mode", "NIP1", "NIP2", "CRN", "PricePrecision",
                             "Category", "Numbering", "UseMode", "Ownership", "FileNumber"}) {
      Move(name, basic);
    }
    // The filter line and the office list are created here rather than declared. The chosen office
    // reaches the page's values only through TaxOfficeCode, which the list's handler fills.
    filter_ = new QLineEdit(tabs_);
    filter_->setObjectName("TaxOfficeFilter");
    auto* filterButton = new QPushButton("Filtruj", tabs_);
    filterButton->setObjectName("ButtonFilter");
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filter_);
    filterRow->addWidget(filterButton);
    office->addRow("Szukaj", filterRow);
    offices_ = new QComboBox(tabs_);
    offices_->setObjectName("TaxOffice");
    office->addRow("Urząd skarbowy", offices_);
    Move("TaxOfficeCode", office);
    // The two address memos are replaced on the tabs by rich-text editors; Embed keeps each memo
    // as the hidden source of the text.
    officeEditor_ = Embed("TaxOfficeAddress", office);
    serviceEditor_ = Embed("ServicePointAddress", service);
    for (const char* name : {"ServicemanName", "ServicemanSurname", "ServicemanIdentifierNumber",
                             "ServicemanIdentifierDate", "ServicePointTaxPayerID"}) {
      Move(name, service);
    }
    auto* qr = new QPushButton("Kod QR...", tabs_);
    qr->setObjectName("ButtonQRCode");
    service->addRow(QString(), qr);
    Move("ApplyIdentifierPatch", service);
    Form()->addRow(tabs_);

    // The first Filter call runs with an empty filter, so it fills the list with every built-in
    // office.
    Filter();
    connect(filterButton, &QPushButton::clicked, this, [this] { Filter(); });
    connect(filter_, &QLineEdit::returnPressed, this, [this] { Filter(); });
    // shown_ matches the list entry for entry, so index i picks shown_[i]. An index of -1, given
    // when the list is cleared or nothing is chosen, fails the bounds check and leaves the code as
    // it is.
    connect(offices_, &QComboBox::currentIndexChanged, this, [this](int i) {
      if (i >= 0 && i < static_cast<int>(shown_.size())) {
        if (auto* code = Find<QLineEdit>(*this, "TaxOfficeCode")) {
          code->setText(QString::fromStdString(shown_[i].code));
        }
      }
    });
    connect(qr, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { QrCode(); }); });
    // textEdited fires only on typing, not on setText, so values restored by SetValues or the QR
    // form are not checked here.
    for (const char* nip : {"NIP1", "NIP2", "ServicePointTaxPayerID"}) {
      if (auto* edit = Find<QLineEdit>(*this, nip)) {
        connect(edit, &QLineEdit::textEdited, edit,
                [edit] { CheckNipEdit(edit, kErrorColour, false); });
      }
    }
    if (auto* id = Find<QLineEdit>(*this, "ServicemanIdentifierNumber")) {
      // The identifier is limited to 12 characters drawn from the upper-case letters including Ł,
      // the digits, the hyphen and the slash.
      id->setMaxLength(12);
      connect(id, &QLineEdit::textEdited, id, [id] {
        CheckEditChars(id, false, "ABCDEFGHIJKLŁMNOPQRSTUVWXYZ0123456789-/", true, false,
                       kErrorColour);
      });
    }
    OnChanges(*this, {"ProtocolVersion"}, [this] { VersionRules(); });
  }

  // The tax offices the list shows now.
  const std::vector<TTaxOffice>& ShownOffices() const { return shown_; }

  // The two editors get the same controller as the page.
  void SetController(controller::TKX400* controller) override {
    TDeclaredSendFrame::SetController(controller);
    officeEditor_->SetController(controller);
    serviceEditor_->SetController(controller);
  }

  // For each remembered input, the new key is tried first and then the old one, which only the
  // address has. Keys missing from the file are left out of v.
  void LoadSettings() override {
    QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
    ini.beginGroup("FiscalizationFrame");
    auto value = [&ini](const char* key, const char* oldKey) -> std::optional<std::string> {
      for (const char* k : {key, oldKey}) {
        if (k && ini.contains(k)) {
          return ini.value(k).toString().toStdString();
        }
      }
      return std::nullopt;
    };
    TValues v;
    for (const auto& r : kServicemanKeys) {
      const bool address = std::string_view(r.input) == "ServicePointAddress";
      if (const auto text = value(r.key, address ? kOldAddressKey : nullptr)) {
        v[r.input] = *text;
      }
    }
    // The type first: it lays the box out for the line the remembered address was made for.
    if (const auto type = value(kServicemanTypeKey, kOldTypeKey)) {
      serviceEditor_->SetPrinterType(*type);
    }
    SetValues(v);
  }
  // Every row of the table is written each time, together with the current text of the service
  // editor's printer-type list.
  void SaveSettings() override {
    QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
    ini.beginGroup("FiscalizationFrame");
    const TValues v = Values();
    for (const auto& r : kServicemanKeys) {
      ini.setValue(r.key, QString::fromStdString(v.at(r.input)));
    }
    ini.setValue(kServicemanTypeKey, serviceEditor_->PrinterTypeBox()->currentText());
  }
  // Settings are saved only after the base Execute returns; if it throws, nothing is saved.
  void Execute() override {
    TDeclaredSendFrame::Execute();
    SaveSettings();
  }

 private:
  QFormLayout* AddTab(const QString& caption) {
    auto* page = new QWidget(tabs_);
    auto* form = new QFormLayout(page);
    tabs_->addTab(page, caption);
    return form;
  }
  // The office's and the service point's addresses are edited in the rich text editor, as
  // wide as the printer's line. The declared text input stays, hidden, holding the editor's
  // escape-coded text: the command, the settings and a restored recording all see the same
  // text, and whatever sets the input shows in the editor.
  TRTFEditorFrame* Embed(const char* name, QFormLayout* to) {
    // takeRow removes the memo's row from the form. The old label and both layout items are
    // deleted, while the memo itself stays, hidden, as the declared input.
    auto* memo = Find<QPlainTextEdit>(*this, name);
    const QFormLayout::TakeRowResult row = Form()->takeRow(memo);
    auto* label = row.labelItem ? qobject_cast<QLabel*>(row.labelItem->widget()) : nullptr;
    const QString caption = label ? label->text() : QString();
    delete label;
    delete row.labelItem;
    delete row.fieldItem;
    memo->hide();
    auto* editor = new TRTFEditorFrame(tabs_);
    editor->setObjectName(QString(name) + "Editor");
    // A recorded operation keeps the hidden input: the box itself stays out of it (its plain
    // text would lose the formatting, and both boxes would answer to one name), and the type
    // list gets a name of its own.
    editor->Editor()->setObjectName(QString());
    editor->PrinterTypeBox()->setObjectName(QString(name) + "PrinterType");
    to->addRow(caption, editor);
    // syncing_ stops the two handlers from echoing into each other. The editor's change sets the
    // memo text, and the memo's textChanged would otherwise write the same text back into the
    // editor. One flag serves both embedded editors.
    connect(editor, &TRTFEditorFrame::changed, memo, [this, memo, editor] {
      if (syncing_) {
        return;
      }
      syncing_ = true;
      memo->setPlainText(QString::fromStdString(editor->GetRTFText()));
      syncing_ = false;
    });
    connect(memo, &QPlainTextEdit::textChanged, editor, [this, memo, editor] {
      if (syncing_) {
        return;
      }
      syncing_ = true;
      editor->SetRTFText(memo->toPlainText().toStdString());
      syncing_ = false;
    });
    // The editor starts from whatever text the memo already holds.
    editor->SetRTFText(memo->toPlainText().toStdString());
    return editor;
  }
  // Moves a declared input with its caption from the page's form onto a tab.
  void Move(const char* name, QFormLayout* to) {
    // A missing control is left alone. The taken row's label widget is reused on the new form and
    // only the layout items are deleted; addRow then places both widgets in the new form.
    QWidget* field = Control(name);
    if (!field) {
      return;
    }
    const QFormLayout::TakeRowResult row = Form()->takeRow(field);
    QWidget* label = row.labelItem ? row.labelItem->widget() : nullptr;
    delete row.labelItem;
    delete row.fieldItem;
    if (label) {
      to->addRow(label, field);
    } else {
      to->addRow(field);
    }
  }
  void Filter() {
    // The list is refilled with signals blocked, so clearing and filling do not run the index
    // handler and overwrite TaxOfficeCode.
    shown_ = FilterTaxOffices(TaxOfficeList(), filter_->text().toStdString());
    QSignalBlocker block(offices_);
    offices_->clear();
    for (const auto& o : shown_) {
      offices_->addItem(QString::fromStdString(TaxOfficeCaption(o)));
    }
    // The office already chosen stays chosen when the filter keeps it.
    const auto* code = Find<QLineEdit>(*this, "TaxOfficeCode");
    int current = -1;
    // The entry whose code equals the code edit's text is chosen. With two such entries the later
    // one wins; with none, the list shows no choice and the code edit keeps its text.
    for (std::size_t i = 0; code && i < shown_.size(); ++i) {
      if (QString::fromStdString(shown_[i].code) == code->text()) {
        current = static_cast<int>(i);
      }
    }
    offices_->setCurrentIndex(current);
  }
  void VersionRules() {
    // NIP2 shows only for fvMacedonian, CRN and PricePrecision only for fvKosovo, and FileNumber
    // only for fvOnlineAfterExchange. The four register lists and the office and service tabs show
    // only for online versions.
    const int version = ComboIndex(*this, "ProtocolVersion");
    const bool online = IsOnlineFiscalVersion(version);
    ShowInput(*this, "NIP2", version == fvMacedonian);
    ShowInput(*this, "CRN", version == fvKosovo);
    ShowInput(*this, "PricePrecision", version == fvKosovo);
    for (const char* name : {"Category", "Numbering", "UseMode", "Ownership"}) {
      ShowInput(*this, name, online);
    }
    ShowInput(*this, "FileNumber", version == fvOnlineAfterExchange);
    tabs_->setTabVisible(1, online);
    tabs_->setTabVisible(2, online);
  }
  void QrCode() {
    // An identifier date that ParseDateTimeValue rejects leaves identifierDate as TServicemanData
    // sets it by default.
    TValues v = Values();
    TServicemanData d;
    d.printerType = serviceEditor_->PrinterTypeBox()->currentText().toStdString();
    d.address = serviceEditor_->GetRTFText();
    d.firstName = v["ServicemanName"];
    d.surname = v["ServicemanSurname"];
    d.identifier = v["ServicemanIdentifierNumber"];
    if (const auto t = ParseDateTimeValue(v["ServicemanIdentifierDate"])) {
      d.identifierDate = {t->year, t->month, t->day};
    }
    d.taxPayerId = v["ServicePointTaxPayerID"];
    // When the form returns false, nothing on the page changes.
    if (!ShowQRCodeForm(this, d)) {
      return;
    }
    // The returned type lays the editor out for its line before the address goes in.
    serviceEditor_->SetPrinterType(d.printerType);
    serviceEditor_->SetRTFText(d.address);
    // The identifier date goes back with its time part set to zero. The settings are saved at
    // once, so the form's data is kept even if the page is never sent.
    SetValues(
        {{"ServicemanName", d.firstName},
         {"ServicemanSurname", d.surname},
         {"ServicemanIdentifierNumber", d.identifier},
         {"ServicemanIdentifierDate", DateTimeValue({d.identifierDate.year, d.identifierDate.month,
                                                     d.identifierDate.day, 0, 0, 0})},
         {"ServicePointTaxPayerID", d.taxPayerId}});
    SaveSettings();
  }

  QTabWidget* tabs_;
  QLineEdit* filter_;
  QComboBox* offices_;
  // Holds the offices the list shows, in the same order as its entries.
  std::vector<TTaxOffice> shown_;
  TRTFEditorFrame* officeEditor_;
  TRTFEditorFrame* serviceEditor_;
  // Set while one of the editor and memo handlers is copying text.
  bool syncing_ = false;
};

// --- End of fiscal mode -------------------------------------------------------------

class TEndFiscalModeFrame : public TDeclaredSendFrame {
 public:
  TEndFiscalModeFrame(const TPageSpec& spec, QWidget* parent) : TDeclaredSendFrame(spec, parent) {
    // The report inputs are enabled only for a Mode index above 0; the first entry and no choice
    // both disable them.
    OnChanges(*this, {"Mode"}, [this] {
      const bool report = ComboIndex(*this, "Mode") > 0;
      for (const char* name : {"ReportType", "From", "To"}) {
        EnableInput(*this, name, report);
      }
    });
  }
  void Execute() override {
    // Nothing goes out unless the person confirms what cannot be undone.
    if (!TFramePrompts::AskYesNo(this, kEndFiscalModeWarning, "UWAGA!")) {
      return;
    }
    TDeclaredSendFrame::Execute();
  }
};

// --- Display ---------------------------------------------------------------------

struct TSliderInput {
  const char* edit;
  // A pointer to member picks which range of a TDisplayDevice belongs to the edit, so one loop
  // handles all four sliders.
  TSliderRange TDisplayDevice::*range;
};
const TSliderInput kSliders[] = {
    {"ServiceContrast", &TDisplayDevice::serviceContrast},
    {"ServiceBacklight", &TDisplayDevice::serviceBacklight},
    {"CustomerContrast", &TDisplayDevice::customerContrast},
    {"KeyboardBacklight", &TDisplayDevice::keyboardBacklight},
};

void ContrastRules(TDeclaredPage& page) {
  // frame is null when the page is not a TBasicFrame, and autoSend then never sends. Otherwise
  // autoSend runs Execute only while AutoUpdate is ticked and a controller is set.
  auto* frame = dynamic_cast<TBasicFrame*>(&page);
  auto* caption = new QLabel(page.Form()->parentWidget());
  caption->setObjectName("DisplayCaption");
  // The caption goes in as the form's third row, just above the first contrast input.
  page.Form()->insertRow(2, caption);
  auto autoSend = [&page, frame] {
    auto* tick = Find<QCheckBox>(page, "AutoUpdate");
    if (frame && tick && tick->isChecked() && frame->Controller()) {
      RunGuarded(frame, [frame] { frame->Execute(); });
    }
  };
  for (const auto& s : kSliders) {
    auto* edit = Find<QLineEdit>(page, s.edit);
    if (!edit) {
      continue;
    }
    // Each slider is inserted on the row just below its edit.
    auto* slider = new QSlider(Qt::Horizontal, edit->parentWidget());
    slider->setObjectName(QString(s.edit) + "Slider");
    int row = 0;
    QFormLayout::ItemRole role;
    page.Form()->getWidgetPosition(edit, &row, &role);
    page.Form()->insertRow(row + 1, QString(), slider);
    QObject::connect(slider, &QSlider::valueChanged, edit,
                     [edit](int value) { edit->setText(QString::number(value)); });
    // A send follows the release of the slider, not each value during a drag, so a drag sends
    // once.
    QObject::connect(slider, &QSlider::sliderReleased, slider, autoSend);
    QObject::connect(edit, &QLineEdit::textEdited, slider, [slider, edit, autoSend] {
      bool number = false;
      const int value = edit->text().toInt(&number);
      // A value the slider cannot take is left as typed and not sent.
      if (number && value >= slider->minimum() && value <= slider->maximum()) {
        // The blocker keeps valueChanged from rewriting the text being typed.
        QSignalBlocker block(slider);
        slider->setValue(value);
        autoSend();
      }
    });
  }
  OnChanges(page, {"Device"}, [&page, caption] {
    const int item = ComboIndex(page, "Device");
    // An index outside the device table, -1 included, leaves everything as it is.
    if (item < 0 || item >= static_cast<int>(DisplayDevices().size())) {
      return;
    }
    const TDisplayDevice& device = DisplayDevices()[item];
    caption->setText(device.twoDisplays ? " Wyświetlacz obsługi " : " Wyświetlacz ");
    for (const auto& s : kSliders) {
      auto* slider = page.Form()->parentWidget()->findChild<QSlider*>(QString(s.edit) + "Slider");
      auto* edit = Find<QLineEdit>(page, s.edit);
      if (!slider || !edit) {
        continue;
      }
      const TSliderRange& r = device.*(s.range);
      QSignalBlocker block(slider);
      if (r.Enabled()) {
        slider->setRange(r.min, r.max);
        // The step is a twentieth of the range, rounded, and at least 1. A range of 0 to 255 gives
        // 12.75, rounded to 13; a range of 0 to 10 gives 0.5, which lround takes to 1.
        slider->setSingleStep(std::max(1, static_cast<int>(std::lround((r.max - r.min) / 20.0))));
        slider->setPageStep(slider->singleStep());
        slider->setValue(r.start);
      } else {
        // A disabled range gets a neutral 0 to 100 scale set at 0, and both the slider and the
        // edit are disabled below.
        slider->setRange(0, 100);
        slider->setSingleStep(5);
        slider->setPageStep(5);
        slider->setValue(0);
      }
      slider->setEnabled(r.Enabled());
      edit->setEnabled(r.Enabled());
      // With the slider blocked, valueChanged does not reach the edit, so its text is set here. It
      // shows the slider's value, which setValue keeps within the range.
      edit->setText(QString::number(slider->value()));
    }
    const bool customer = device.twoDisplays;
    // ShowInput hides the edit and its caption; the slider sits on its own row and is hidden
    // separately.
    ShowInput(page, "CustomerContrast", customer);
    if (auto* slider = page.Form()->parentWidget()->findChild<QSlider*>("CustomerContrastSlider")) {
      slider->setVisible(customer);
    }
  });
}

// --- Currency, methods, servers, certificates, MAC --------------------------------------------

void ConversionModeRules(TDeclaredPage& page) {
  OnChanges(page, {"Mode"}, [&page] {
    // Currency and Rate are editable only for the fourth mode, index 3.
    const bool defined = ComboIndex(page, "Mode") == 3;
    EnableInput(page, "Currency", defined);
    EnableInput(page, "Rate", defined);
  });
}

void ConcessionRules(TDeclaredPage& page) {
  // Send and Read are looked up by object name; on a page without them only Method changes.
  auto* frame = dynamic_cast<QWidget*>(&page);
  OnChanges(page, {"Task"}, [&page, frame] {
    // Task index 0 programs: Send and Method are enabled, Read is disabled and Method is reset to
    // its first entry. Any other task reads, so Method is disabled and left with no choice.
    const bool program = ComboIndex(page, "Task") == 0;
    if (frame) {
      if (auto* send = frame->findChild<QPushButton*>("ButtonSend")) {
        send->setEnabled(program);
      }
      if (auto* read = frame->findChild<QPushButton*>("ButtonRead")) {
        read->setEnabled(!program);
      }
    }
    EnableInput(page, "Method", program);
    if (auto* method = Find<QComboBox>(page, "Method")) {
      method->setCurrentIndex(program ? 0 : -1);
    }
  });
}

class TServerAddressFrame : public TDeclaredSendOrReadFrame {
 public:
  using TDeclaredSendOrReadFrame::TDeclaredSendOrReadFrame;
  // Only keys present in the file are passed to SetValues. Both methods use this frame's own group
  // of the settings file.
  void LoadSettings() override {
    QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
    ini.beginGroup("ServerAddressFrame");
    TValues v;
    for (const char* key : {"Kind", "Address"}) {
      if (ini.contains(key)) {
        v[key] = ini.value(key).toString().toStdString();
      }
    }
    SetValues(v);
  }
  void SaveSettings() override {
    QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
    ini.beginGroup("ServerAddressFrame");
    const TValues v = Values();
    ini.setValue("Kind", QString::fromStdString(v.at("Kind")));
    ini.setValue("Address", QString::fromStdString(v.at("Address")));
  }
};

void CertificatesRules(TDeclaredPage& page) {
  // The clear button is added only when the certificate memo exists.
  auto* memo = Find<QPlainTextEdit>(page, "Certificate");
  if (memo) {
    auto* clear = new QPushButton("Wyczyść", memo->parentWidget());
    clear->setObjectName("ButtonClear");
    page.Form()->addRow(QString(), clear);
    QObject::connect(clear, &QPushButton::clicked, memo, &QPlainTextEdit::clear);
  }
  OnChanges(page, {"SendDateTime"}, [&page] {
    auto* tick = Find<QCheckBox>(page, "SendDateTime");
    EnableInput(page, "DateAndTime", tick && tick->isChecked());
  });
}

class TMACFrame : public TDeclaredSendFrame {
 public:
  using TDeclaredSendFrame::TDeclaredSendFrame;
  // The MAC advances only after the base Execute returns, so a send that throws leaves it
  // unchanged. When NextMac gives no value, the MAC also stays as it is.
  void Execute() override {
    TDeclaredSendFrame::Execute();
    // Programming a row of printers: the next one gets the next number.
    const TValues v = Values();
    if (v.at("IncrementAfterProgramming") == "1") {
      if (const auto next = NextMac(v.at("MAC"))) {
        SetValues({{"MAC", *next}});
      }
    }
  }
};

// Hand replaces the page's frame with the given class through create. Customize keeps the declared
// frame and runs f on it. Each of the two fills only one of the fields.
template <class Frame>
TPageWidgets Hand() {
  TPageWidgets w;
  w.create = [](const TPageSpec& spec, QWidget* parent) -> TBasicFrame* {
    return new Frame(spec, parent);
  };
  return w;
}

TPageWidgets Customize(std::function<void(TDeclaredPage&)> f) {
  TPageWidgets w;
  w.customize = std::move(f);
  return w;
}

}  // namespace

// Returns an empty list for a page of any other class, and for null.
std::vector<std::string> FiscalizationTaxOfficeCaptions(TBasicFrame* page) {
  std::vector<std::string> captions;
  if (auto* f = dynamic_cast<TFiscalizationFrame*>(page)) {
    for (const auto& o : f->ShownOffices()) {
      captions.push_back(TaxOfficeCaption(o));
    }
  }
  return captions;
}

// The first call loads and parses the resource list.
std::size_t BuiltInTaxOfficeCount() {
  return TaxOfficeList().size();
}

// The keys are the numbers the setup pages are declared with. Entries are written only for the
// nine numbers listed, and the rest of the table is left as it is.
void AddSetupPageWidgets(TPageWidgetTable& table) {
  table[2] = Customize(TaxRatesRules);
  table[4] = Hand<TFiscalizationFrame>();
  table[37] = Hand<TEndFiscalModeFrame>();
  table[88] = Customize(ContrastRules);
  table[94] = Customize(ConversionModeRules);
  table[197] = Customize(ConcessionRules);
  table[140] = Hand<TServerAddressFrame>();
  table[141] = Customize(CertificatesRules);
  table[158] = Hand<TMACFrame>();
}

}  // namespace kestra::frames
