// Copyright (c) 2026 Kestra workbench developers.
// The settings dialog and the port list it offers.
#include "app/options_dlg.h"

#include "controller/kx400_error_dlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/translator.h"
#include "controller/kx400.h"
#include "controller/kx400_settings.h"
#include "link/comm_setup_dlg.h"
#include "link/port_names.h"
#include "link/tcp_options_dlg.h"
#include "workspace/operations_dlg.h"

namespace kestra::app {

namespace {

// The translated "Brak" entry always opens the port lists. "TCP/IP" always closes them, and
// CommSetBtClick and Apply compare a combo's text with it to tell the network choice from a serial
// one.
constexpr const char* kNone = "Brak";
constexpr const char* kTcp = "TCP/IP";
// Where the "Paragon" page is remembered in the settings file.
constexpr const char* kReceiptSection = "OptionsDlg";

// Converts a standard string to QString, reading it as UTF-8.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

// The lister scans the system each time it is called, so every FillPortLists sees the ports
// present at that moment.
TPortLister DefaultPortLister() {
  return [] { return link::SystemSerialPorts(); };
}

// Builds "Brak", then the system ports in link::OrderPortNames order, then "TCP/IP". With no
// system ports the list is just those two entries. SelectPortEntry relies on "TCP/IP" being last.
std::vector<std::string> BuildPortList(const std::vector<std::string>& systemPorts) {
  std::vector<std::string> list;
  list.push_back(Translator().TranslateText(kNone).toStdString());
  for (const std::string& port : link::OrderPortNames(systemPorts)) {
    list.push_back(port);
  }
  list.push_back(kTcp);
  return list;
}

// Construction order matters. FormShow runs while creating_ is true and skips the controller's
// document options. LoadReceiptSettings then fills the Paragon page from the settings file.
// Apply(true) pushes the starting choices into the controller without saving them back.
TOptionsDlg::TOptionsDlg(controller::TKX400& kx, TPortLister ports, QWidget* parent)
    : QDialog(parent), kx_(kx), ports_(std::move(ports)) {
  setObjectName("OptionsDlg");
  BuildUi();
  // The controller starts with the Mazovia character set, whatever it used last.
  kx_.SetCharacterSet(protocol::CharacterSet::Mazovia);
  // The ignored-parameter field stays hidden and disabled, yet Apply still copies its text into
  // Options().ignoredParameter.
  ignoredParamEd_->setVisible(false);
  ignoredParamEd_->setEnabled(false);
  ignoredParamLabel_->setVisible(false);
  ignoredParamLabel_->setEnabled(false);
  // Tab 1 is "Błędy", the second page BuildUi adds. Hiding it leaves its radio group working, and
  // Apply still reads the checked mode from it.
  pages_->setTabVisible(1, false);
  // Keeps only the first protocol entry, so the clamped ProtocolVersion index always comes out as
  // 0.
  while (protocolCB_->count() > 1) {
    protocolCB_->removeItem(protocolCB_->count() - 1);
  }
  protocolCB_->setCurrentIndex(0);
  FillPortLists();
  Translator().Translate(this);
  // Every combo box and check box runs its handler once with what it shows.
  PC2PortNameCBChange();
  UseOptionalDataCBClick();
  // Mode 0 is checked before Apply reads checkedId(). Apply would also map an unchecked group (-1)
  // to 0 through std::max.
  errorGroup_->button(0)->setChecked(true);
  // Selects the character set, protocol and both ports from the controller. Because creating_ is
  // still true here, the receipt options are left alone.
  FormShow();
  // Runs after FormShow so the stored Paragon values are the ones shown and then applied.
  LoadReceiptSettings();
  protocolCB_->setCurrentIndex(std::clamp(kx_.ProtocolVersion(), 0, protocolCB_->count() - 1));
  // A failure while applying the starting settings only reaches ShowError. The dialog is still
  // constructed, and with no ShowError the exception is dropped.
  Guard([this] { Apply(true); });
  creating_ = false;
}

// Builds five tabs in this order: Komunikacja, Błędy, Paragon, Dane opcjonalne, Protokoły. Their
// indices and the object names are what the rest of the class and findChild lookups rely on.
void TOptionsDlg::BuildUi() {
  setWindowTitle("Ustawienia programu");
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl");
  layout->addWidget(pages_);

  // Komunikacja
  auto* comm = new QWidget();
  comm->setObjectName("CommunicationTS");
  auto* commLayout = new QGridLayout(comm);
  auto* mainBox = new QGroupBox(" Drukarka ", comm);
  auto* mainGrid = new QGridLayout(mainBox);
  mainGrid->addWidget(new QLabel("Port:", mainBox), 0, 0);
  portNameCB_ = new QComboBox(mainBox);
  portNameCB_->setObjectName("PortNameCB");
  portNameCB_->setMinimumWidth(220);
  mainGrid->addWidget(portNameCB_, 0, 1);
  commSetBt_ = new QPushButton("Właściwości", mainBox);
  commSetBt_->setObjectName("CommSetBt");
  mainGrid->addWidget(commSetBt_, 0, 2);
  ignoredParamLabel_ = new QLabel("Parametr ignorowany", mainBox);
  ignoredParamLabel_->setObjectName("IgnoredParamLabel");
  mainGrid->addWidget(ignoredParamLabel_, 1, 0);
  ignoredParamEd_ = new QLineEdit(mainBox);
  ignoredParamEd_->setObjectName("IgnoredParamEd");
  mainGrid->addWidget(ignoredParamEd_, 1, 1);
  commLayout->addWidget(mainBox, 0, 0);
  auto* pc2Box = new QGroupBox(" Drugi port (PC2) ", comm);
  auto* pc2Grid = new QGridLayout(pc2Box);
  pc2Grid->addWidget(new QLabel("Port:", pc2Box), 0, 0);
  pc2PortNameCB_ = new QComboBox(pc2Box);
  pc2PortNameCB_->setObjectName("PC2PortNameCB");
  pc2PortNameCB_->setMinimumWidth(220);
  pc2Grid->addWidget(pc2PortNameCB_, 0, 1);
  pc2CommSetBt_ = new QPushButton("Właściwości", pc2Box);
  pc2CommSetBt_->setObjectName("PC2CommSetBt");
  pc2Grid->addWidget(pc2CommSetBt_, 0, 2);
  commLayout->addWidget(pc2Box, 1, 0);
  commLayout->setRowStretch(2, 1);
  pages_->addTab(comm, "Komunikacja");

  // Błędy
  auto* errors = new QWidget();
  errors->setObjectName("ErrorsTS");
  auto* errorsLayout = new QVBoxLayout(errors);
  errorBox_ = new QGroupBox(" Typ obsługi ", errors);
  errorBox_->setObjectName("SErMRG");
  auto* errorItems = new QVBoxLayout(errorBox_);
  errorGroup_ = new QButtonGroup(this);
  // Six radio buttons get ids 0–5. An id is the error-handling type that Apply sends to
  // SetErrorHandlingMode and that SetErrorHandlingType checks.
  for (int i = 0; i < 6; ++i) {
    auto* radio = new QRadioButton(controller::kErrorHandlingModeLabels[i], errorBox_);
    radio->setObjectName(QString("SErMRG%1").arg(i));
    errorGroup_->addButton(radio, i);
    errorItems->addWidget(radio);
  }
  errorsLayout->addWidget(errorBox_);
  errorsLayout->addStretch();
  pages_->addTab(errors, "Błędy");

  // Paragon
  auto* receipt = new QWidget();
  receipt->setObjectName("ReceiptTS");
  auto* receiptLayout = new QVBoxLayout(receipt);
  auto* discountBox = new QGroupBox(" Obliczanie rabatu procentowego ", receipt);
  auto* discountLayout = new QVBoxLayout(discountBox);
  discountCO_ = new QComboBox(discountBox);
  discountCO_->setObjectName("DiscountCalculationCO");
  // The item index (0 or 1) becomes discountCalculation in Apply and in the settings file.
  discountCO_->addItems({"Brutto = Brutto (do 1gr) – [(Rabat / 100) · Brutto (do 1gr)] (do 1gr)",
                         "Brutto = [(1 – Rabat / 100) · Brutto (do 1gr)] (do 1gr)"});
  discountLayout->addWidget(discountCO_);
  receiptLayout->addWidget(discountBox);
  auto* depositBox = new QGroupBox(" Obliczanie ceny opakowania zwrotnego ", receipt);
  auto* depositLayout = new QVBoxLayout(depositBox);
  depositCO_ = new QComboBox(depositBox);
  depositCO_->setObjectName("DepositCalculationCO");
  // The item index (0 or 1) becomes depositCalculation in the same way.
  depositCO_->addItems({"Zgodny z protokołem PosNet (Cena = Kwota / Ilość)",
                        "Zgodny z drukarkami PosNet (Cena = Kwota, Ilość = 1)"});
  depositLayout->addWidget(depositCO_);
  receiptLayout->addWidget(depositBox);
  printTimeCB_ = new QCheckBox("Pomiar czasu drukowania paragonu", receipt);
  printTimeCB_->setObjectName("CalculateReceiptPrintTimeCB");
  receiptLayout->addWidget(printTimeCB_);
  receiptLayout->addStretch();
  pages_->addTab(receipt, "Paragon");

  // Dane opcjonalne
  auto* optional = new QWidget();
  optional->setObjectName("OptionalDataTS");
  auto* optionalLayout = new QVBoxLayout(optional);
  useOptionalCB_ = new QCheckBox("Dane opcjonalne mają być użyte", optional);
  useOptionalCB_->setObjectName("UseOptionalDataCB");
  optionalLayout->addWidget(useOptionalCB_);
  auto* form = new QFormLayout();
  cashNameED_ = new QLineEdit("Kasa 1", optional);
  cashNameED_->setObjectName("CashNameED");
  cashierNameED_ = new QLineEdit(optional);
  cashierNameED_->setObjectName("CashierNameED");
  form->addRow("Nazwa kasy:", cashNameED_);
  form->addRow("Nazwa kasjera:", cashierNameED_);
  optionalLayout->addLayout(form);
  optionalLayout->addStretch();
  pages_->addTab(optional, "Dane opcjonalne");

  // Protokoły
  auto* protocols = new QWidget();
  protocols->setObjectName("ProtocolsTS");
  auto* protocolForm = new QFormLayout(protocols);
  protocolCB_ = new QComboBox(protocols);
  protocolCB_->setObjectName("ProtocolComboBox");
  protocolCB_->addItems({"HALVERN / HALVERN ZGODNY"});
  charsetCB_ = new QComboBox(protocols);
  charsetCB_->setObjectName("CharacterSetComboBox");
  charsetCB_->addItems({"WINDOWS", "ISO 8859-2 (ISO LATIN2)", "MAZOVIA", "CP852"});
  protocolForm->addRow("Protokół:", protocolCB_);
  protocolForm->addRow("Strona kodowa:", charsetCB_);
  // For a technician servicing a pharmacy, ticket or regional printer: its pages in the tree.
  hiddenPagesCB_ = new QCheckBox(
      "Pokazuj w drzewie operacji strony ukryte (apteczne, VRAD, Kosowo, SDF-3...)", protocols);
  hiddenPagesCB_->setObjectName("ShowHiddenPagesCB");
  hiddenPagesCB_->setToolTip("Zmiana obowiązuje od następnego otwarcia programu.");
  // The state is read directly from the settings file. The toggled handler writes it back at once,
  // so OK and Cancel do not affect it.
  hiddenPagesCB_->setChecked(QSettings(controller::SettingsFileName(), QSettings::IniFormat)
                                 .value(workspace::TOperationsDlg::kShowHiddenPagesKey, false)
                                 .toBool());
  protocolForm->addRow(hiddenPagesCB_);
  pages_->addTab(protocols, "Protokoły");

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
  buttons->button(QDialogButtonBox::Cancel)->setText("Anuluj");
  layout->addWidget(buttons);
  resize(620, 360);
  // OK goes to the overridden accept, which can keep the dialog open. Cancel reaches the
  // overridden reject through virtual dispatch, so pending edits are dropped.
  connect(buttons, &QDialogButtonBox::accepted, this, &TOptionsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Guard turns exceptions from the properties dialogs into ShowError messages instead of letting
  // them leave the slot.
  connect(commSetBt_, &QPushButton::clicked, this, [this] { Guard([this] { CommSetBtClick(); }); });
  connect(pc2CommSetBt_, &QPushButton::clicked, this,
          [this] { Guard([this] { PC2CommSetBtClick(); }); });
  // activated fires only on a user choice, not on setCurrentIndex. This is why the constructor and
  // FormShow call PC2PortNameCBChange themselves.
  connect(pc2PortNameCB_, &QComboBox::activated, this,
          [this] { Guard([this] { PC2PortNameCBChange(); }); });
  connect(useOptionalCB_, &QCheckBox::toggled, this, [this] { UseOptionalDataCBClick(); });
  // Writes and syncs the hidden-pages flag on every toggle.
  connect(hiddenPagesCB_, &QCheckBox::toggled, this, [](bool on) {
    QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
    ini.setValue(workspace::TOperationsDlg::kShowHiddenPagesKey, on);
    ini.sync();
  });
}

void TOptionsDlg::FillPortLists() {
  // A device the scan does not find (a pseudo-terminal, an adapter with an
  // unusual name) can be typed as its path.
  for (QComboBox* combo : {portNameCB_, pc2PortNameCB_}) {
    // The combo is editable with NoInsert, so typed text stays as the current text without
    // becoming a list item. Apply reads currentText(), so a typed path is what gets selected.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setToolTip(
        QStringLiteral("Port z listy albo wpisana ścieżka urządzenia (np. /dev/ttyUSB0)"));
  }
  const std::vector<std::string> list =
      BuildPortList(ports_ ? ports_() : std::vector<std::string>{});
  for (QComboBox* combo : {portNameCB_, pc2PortNameCB_}) {
    combo->clear();
    for (const std::string& name : list) {
      combo->addItem(Q(name));
    }
    // Shows the whole list without scrolling; the list always has at least two entries.
    combo->setMaxVisibleItems(std::max(1, combo->count()));
  }
}

// Selects the entry equal (ignoring case) to `name`. A port the list does
// not hold (a device path given on the command line, a port unplugged since)
// is added in front of "TCP/IP" rather than silently replaced by "Brak".
void TOptionsDlg::SelectPortEntry(QComboBox* combo, const std::string& name) {
  const QString wanted = Q(name);
  // MatchFixedString matches the whole text while ignoring case.
  int index = combo->findText(wanted, Qt::MatchFixedString);
  // Example: with [Brak, ttyS0, TCP/IP], the name "/dev/pts/4" is inserted at index 2 and "TCP/IP"
  // moves to 3. A later call with the same name finds it, so it is not added twice. An empty name
  // that is not found leaves the selection unchanged.
  if (index < 0 && !wanted.isEmpty()) {
    index = std::max(0, combo->count() - 1);
    combo->insertItem(index, wanted);
    combo->setMaxVisibleItems(combo->count());
  }
  if (index >= 0) {
    combo->setCurrentIndex(index);
  }
}

void TOptionsDlg::FormShow() {
  // The enum value is used directly as the item index, so the charset combo's order must follow
  // protocol::CharacterSet.
  charsetCB_->setCurrentIndex(static_cast<int>(kx_.CharacterSet()));
  protocolCB_->setCurrentIndex(std::clamp(kx_.ProtocolVersion(), 0, protocolCB_->count() - 1));
  SelectPortEntry(portNameCB_, kx_.PortName(controller::TChannel::Main));
  SelectPortEntry(pc2PortNameCB_, kx_.PortName(controller::TChannel::PC2));
  PC2PortNameCBChange();
  // After construction the receipt page follows the controller's options. During construction
  // LoadReceiptSettings supplies them instead.
  if (!creating_) {
    const controller::TDocumentOptions& o = kx_.Options();
    discountCO_->setCurrentIndex(std::clamp(o.discountCalculation, 0, discountCO_->count() - 1));
    depositCO_->setCurrentIndex(std::clamp(o.depositCalculation, 0, depositCO_->count() - 1));
    printTimeCB_->setChecked(o.measurePrintTime);
  }
  // Each showing starts from the controller's values, discarding property edits that were never
  // applied.
  DropPending();
}

// These hold the TCP and per-channel serial edits from the properties dialogs until Apply writes
// them.
void TOptionsDlg::DropPending() {
  pendingTcp_.reset();
  pendingSerial_[0].reset();
  pendingSerial_[1].reset();
}

void TOptionsDlg::LoadReceiptSettings() {
  QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
  ini.beginGroup(kReceiptSection);
  // Out-of-range stored values are clamped. For example, a stored 5 becomes index 1.
  discountCO_->setCurrentIndex(
      std::clamp(ini.value("DiscountCalculation", 0).toInt(), 0, discountCO_->count() - 1));
  depositCO_->setCurrentIndex(
      std::clamp(ini.value("DepositCalculation", 0).toInt(), 0, depositCO_->count() - 1));
  printTimeCB_->setChecked(ini.value("CalculateReceiptPrintTime", false).toBool());
}

// Writes receipt_, which Apply fills, rather than the combos, so it only saves what Apply has
// already taken.
void TOptionsDlg::SaveReceiptSettings() const {
  QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
  ini.beginGroup(kReceiptSection);
  ini.setValue("DiscountCalculation", receipt_.discountCalculation);
  ini.setValue("DepositCalculation", receipt_.depositCalculation);
  ini.setValue("CalculateReceiptPrintTime", receipt_.measurePrintTime);
  ini.endGroup();
  ini.sync();
}

// Refreshes the dialog from the controller before showing it modally. The result is true only when
// accept got past Apply without an exception.
bool TOptionsDlg::ShowSettings() {
  FormShow();
  return exec() == QDialog::Accepted;
}

// The caption is compared after translation, so callers pass the untranslated text. There is no
// break, so the last matching tab is the one selected.
void TOptionsDlg::ShowPage(const QString& caption) {
  for (int i = 0; i < pages_->count(); ++i) {
    if (pages_->tabText(i) == Translator().TranslateText(caption)) {
      pages_->setCurrentIndex(i);
    }
  }
}

// Only exceptions derived from std::exception are caught here; anything else propagates.
void TOptionsDlg::Guard(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    if (ShowError) {
      ShowError(e.what());
    }
  }
}

// The name fields are editable only while optional data is on. Apply ignores their text when it is
// off.
void TOptionsDlg::UseOptionalDataCBClick() {
  const bool on = useOptionalCB_->isChecked();
  cashNameED_->setEnabled(on);
  cashierNameED_->setEnabled(on);
}

void TOptionsDlg::PC2PortNameCBChange() {
  // The port itself is selected on OK, like the main one.
  const std::string name = pc2PortNameCB_->currentText().toStdString();
  const auto parsed = link::ParsePortName(name);
  // The PC2 properties button is enabled only for a name that parses as a COM port. "Brak",
  // "TCP/IP" and unparsable text disable it.
  pc2CommSetBt_->setEnabled(parsed && parsed->kind == link::TPortKind::Com);
}

TSerialParameters TOptionsDlg::CurrentSerialParameters(int channel) const {
  // Channel 0 is the main port and 1 is PC2, the same indexing as pendingSerial_.
  link::TMPXCommDevice& device = kx_.Device(static_cast<controller::TChannel>(channel));
  return {static_cast<int>(device.BaudRate()), static_cast<int>(device.Parity()),
          static_cast<int>(device.StopBits()), device.DataBits()};
}

// The serial settings dialog edits a device of its own that is never opened,
// so the channel's port keeps working with what it has until OK.
void TOptionsDlg::EditSerialParameters(int channel) {
  // A second edit before OK starts from the previous pending values instead of the device's.
  const TSerialParameters p = pendingSerial_[channel].value_or(CurrentSerialParameters(channel));
  link::TMPXCommDevice scratch;
  QComboBox* combo = channel == 0 ? portNameCB_ : pc2PortNameCB_;
  // The scratch device carries the combo's current text, so the dialog names the port that is
  // chosen but not yet selected.
  scratch.SetPortName(combo->currentText().toStdString());
  scratch.SetBaudRate(static_cast<link::TMPXCommBaudRate>(p.baudRate));
  scratch.SetParity(static_cast<link::TMPXCommParity>(p.parity));
  scratch.SetStopBits(static_cast<link::TMPXCommStopBits>(p.stopBits));
  scratch.SetDataBits(p.dataBits);
  link::TMPXCommSetupDlg dlg(scratch, this);
  // The parity list speaks Polish here; the items keep their order and so
  // their meaning.
  if (auto* parity = dlg.findChild<QComboBox*>("Parity"); parity && parity->count() == 5) {
    const char* const kParity[] = {"Brak", "Nieparzysta", "Parzysta", "Znacznik", "Odstęp"};
    for (int i = 0; i < 5; ++i) {
      parity->setItemText(i, QString::fromUtf8(kParity[i]));
    }
  }
  Translator().Translate(&dlg);
  // Cancelling leaves any earlier pending values untouched.
  if (dlg.exec() != QDialog::Accepted) {
    return;
  }
  // The dialog's choices are written into the scratch device and read back as the channel's
  // pending parameters.
  dlg.CopyTo(scratch);
  pendingSerial_[channel] =
      TSerialParameters{static_cast<int>(scratch.BaudRate()), static_cast<int>(scratch.Parity()),
                        static_cast<int>(scratch.StopBits()), scratch.DataBits()};
}

// There are three cases. TCP/IP edits a pending host and port. A hub port opens the controller's
// own properties dialog at once, with nothing kept pending. Anything else edits the main channel's
// serial parameters.
void TOptionsDlg::CommSetBtClick() {
  if (portNameCB_->currentText() == kTcp) {
    link::TTCPOptionsDlgs dlg(this);
    // Starts from the pending host and port when one was already edited, else from the controller.
    std::string host = pendingTcp_ ? pendingTcp_->first : kx_.TcpHost();
    int port = pendingTcp_ ? pendingTcp_->second : kx_.TcpPort();
    if (dlg.Execute(host, port)) {
      pendingTcp_ = std::make_pair(host, port);
    }
    return;
  }
  if (controller::IsHubPortName(portNameCB_->currentText().toStdString()) ||
      kx_.OnHub(controller::TChannel::Main)) {
    controller::ShowPortProperties(kx_, static_cast<int>(controller::TChannel::Main), this);
    return;
  }
  EditSerialParameters(0);
}

// PC2 has only the serial case; its button is enabled only for COM ports.
void TOptionsDlg::PC2CommSetBtClick() {
  EditSerialParameters(1);
}

void TOptionsDlg::Apply(bool atCreation) {
  using controller::TChannel;
  const std::string mainText = portNameCB_->currentText().toStdString();
  // At start the controller has just opened its port; selecting it again
  // would only repeat a failure the user has already seen. Later the port is
  // selected again when it changed, its properties changed or it is closed.
  bool selectMain =
      mainText != kx_.PortName(TChannel::Main) || (!atCreation && !kx_.PortOpen(TChannel::Main));
  // Only a real change of host or port is written. It forces the main port to be selected again
  // only when "TCP/IP" is the main choice.
  if (pendingTcp_ &&
      (pendingTcp_->first != kx_.TcpHost() || pendingTcp_->second != kx_.TcpPort())) {
    kx_.SetTcpHost(pendingTcp_->first);
    kx_.SetTcpPort(pendingTcp_->second);
    selectMain = selectMain || mainText == kTcp;
  }
  for (int channel : {0, 1}) {
    // Serial edits that are missing or equal to the device's values are skipped. The others are
    // set straight on the channel's device and do not set selectMain.
    if (!pendingSerial_[channel] || *pendingSerial_[channel] == CurrentSerialParameters(channel)) {
      continue;
    }
    const TSerialParameters& p = *pendingSerial_[channel];
    link::TMPXCommDevice& device = kx_.Device(static_cast<TChannel>(channel));
    device.SetBaudRate(static_cast<link::TMPXCommBaudRate>(p.baudRate));
    device.SetParity(static_cast<link::TMPXCommParity>(p.parity));
    device.SetStopBits(static_cast<link::TMPXCommStopBits>(p.stopBits));
    device.SetDataBits(p.dataBits);
  }
  // Pending edits are cleared before any SelectPort, so a throwing selection leaves none of them
  // to be applied again.
  DropPending();
  if (selectMain) {
    kx_.SelectPort(mainText, TChannel::Main);
  }
  const std::string pc2Text = pc2PortNameCB_->currentText().toStdString();
  // PC2 follows the same rule as the main port: selected again when its name changed, or when it
  // is closed outside construction.
  if (pc2Text != kx_.PortName(TChannel::PC2) || (!atCreation && !kx_.PortOpen(TChannel::PC2))) {
    kx_.SelectPort(pc2Text, TChannel::PC2);
  }
  // With no charset item selected (-1), character set 0 is used.
  kx_.SetCharacterSet(static_cast<protocol::CharacterSet>(std::max(0, charsetCB_->currentIndex())));
  // The protocol version is always 0, matching the single protocol entry.
  kx_.SetProtocolVersion(0);
  kx_.Options().ignoredParameter = ignoredParamEd_->text().toStdString();
  const int errorType = std::max(0, errorGroup_->checkedId());
  receipt_.measurePrintTime = printTimeCB_->isChecked();
  receipt_.discountCalculation = std::max(0, discountCO_->currentIndex());
  receipt_.depositCalculation = std::max(0, depositCO_->currentIndex());
  // The receipt editors read these from the controller when they total and send.
  kx_.Options().measurePrintTime = receipt_.measurePrintTime;
  kx_.Options().discountCalculation = receipt_.discountCalculation;
  kx_.Options().depositCalculation = receipt_.depositCalculation;
  // During construction the values came from the settings file, so they are not written back.
  if (!atCreation) {
    SaveReceiptSettings();
  }
  if (useOptionalCB_->isChecked()) {
    kx_.Options().cashRegisterName = cashNameED_->text().toStdString();
    kx_.Options().cashierName = cashierNameED_->text().toStdString();
  } else {
    kx_.Options().cashRegisterName.clear();
    kx_.Options().cashierName.clear();
  }
  // The mode is a command to the printer: it goes out only when there is a
  // printer to hear it (a closed port would only raise a box at every start;
  // the controller's flags for mode 0 are its defaults).
  if (kx_.PortOpen(controller::TChannel::Main)) {
    kx_.SetErrorHandlingMode(errorType);
  }
  // The listener hears the chosen type even when the closed port kept it from the printer.
  if (ErrorHandlingTypeChanged) {
    ErrorHandlingTypeChanged(errorType);
  }
  // When the controller reports a different main port name than the combo showed, the combo
  // follows it, adding the entry if needed. That name is then selected again so the combo and the
  // controller agree.
  const QString before = portNameCB_->currentText();
  SelectPortEntry(portNameCB_, kx_.PortName(controller::TChannel::Main));
  SelectPortEntry(pc2PortNameCB_, kx_.PortName(controller::TChannel::PC2));
  if (portNameCB_->currentText() != before) {
    kx_.SelectPort(portNameCB_->currentText().toStdString(), controller::TChannel::Main);
  }
}

void TOptionsDlg::OKClick() {
  Apply(false);
}

// When ShowError is not set the failure is silent, and the dialog still stays open.
void TOptionsDlg::accept() {
  try {
    OKClick();
  } catch (const std::exception& e) {
    if (ShowError) {
      ShowError(e.what());
    }
    return;  // the dialog stays open so the setting can be corrected
  }
  QDialog::accept();
}

// A type outside 0–5 has no button and is ignored. Checking a button sends nothing; the mode goes
// out at the next Apply.
void TOptionsDlg::SetErrorHandlingType(int type) {
  if (QAbstractButton* button = errorGroup_->button(type)) {
    button->setChecked(true);
  }
}

// Cancel discards pending port edits so a later OK does not apply them.
void TOptionsDlg::reject() {
  DropPending();
  QDialog::reject();
}

}  // namespace kestra::app
