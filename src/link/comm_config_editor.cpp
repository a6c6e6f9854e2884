// Copyright (c) 2026 Kestra workbench developers.
// The communication settings editor: pages, load and build rules, remembered
// fields and window state, clipboard copy and the log buttons.
#include "link/comm_config_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "link/communication_logger.h"
#include "link/config_string.h"
#include "link/log_actions.h"
#include "link/port_names.h"
#include "link/progress_info_form.h"
#include "protocol/errors.h"

namespace kestra::link {

namespace {

// Converts a std::string to a QString, treating the bytes as UTF-8.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
std::string S(const QString& s) {
  return s.toStdString();
}

// The translator returns texts unchanged; comparisons use the same text.
QString Tr(const char* text) {
  return QString::fromUtf8(text);
}

// These texts are shown in the connection combo and written as PortName for TCP and hub.
// ShowPageOfType and LoadFromString compare against them through Tr.
const char* const kTypeTcp = "TCP/IP";
const char* const kTypeSerial = "Port szeregowy";
const char* const kTypeHub = "VantorCommHub";

// The object names set by these helpers also serve as the QSettings keys in RestoreState and
// StoreState.
QLineEdit* Edit(const char* name, const char* text) {
  auto* e = new QLineEdit(QString::fromUtf8(text));
  e->setObjectName(name);
  return e;
}

// In this non-editable combo, a `current` that matches no item leaves the first item selected.
QComboBox* Combo(const char* name, std::initializer_list<const char*> items, const char* current) {
  auto* c = new QComboBox;
  c->setObjectName(name);
  for (const char* i : items)
    c->addItem(Tr(i));
  c->setCurrentText(Tr(current));
  return c;
}

QCheckBox* Check(const char* name, const QString& caption) {
  auto* c = new QCheckBox(caption);
  c->setObjectName(name);
  return c;
}

// Selects the item equal to `value`, else the one equal to `def`, else the first.
void SelectItem(QComboBox* box, const std::string& value, const std::string& def) {
  int i = box->findText(Q(value));
  if (i < 0 && !def.empty())
    i = box->findText(Q(def));
  // For example, if value "230400" is missing but def "115200" is present, that item is chosen. If
  // both are missing, index 0 is chosen, or -1 when the box is empty.
  box->setCurrentIndex(i < 0 ? (box->count() ? 0 : -1) : i);
}

// Parity is stored by this letter, so "Even" becomes "E"; an empty box gives an empty string.
std::string FirstLetter(const QComboBox* box) {
  const QString t = box->currentText();
  return t.isEmpty() ? std::string() : S(t.left(1));
}

}  // namespace

// The order matters. BuildUi creates every widget that the later steps touch, RefillPorts lists
// the system ports, and RestoreState then lays remembered fields over the built-in defaults. The
// default detect handler makes the Detect button visible.
TCommConfigEditor::TCommConfigEditor(QWidget* parent)
    : QDialog(parent), portLister_([] { return SystemSerialPorts(); }) {
  setObjectName("TCommConfigEditor");
  setWindowTitle(Tr("Edytor ustawień"));
  BuildUi();
  RefillPorts();
  RestoreState();
  SetDetectHandler([this](const std::vector<std::string>& ports,
                          const std::vector<std::string>& speeds, std::string& port,
                          std::string& speed) {
    return DetectDeviceWithProgress(this, ports, speeds, port, speed);
  });
}

TCommConfigEditor::~TCommConfigEditor() = default;

void TCommConfigEditor::BuildUi() {
  auto* root = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(Tr("Połączenie")));
  connectionType_ = Combo("ConnectionType", {kTypeTcp, kTypeSerial, kTypeHub}, kTypeSerial);
  top->addWidget(connectionType_, 1);
  auto* copy = new QPushButton(Tr("Skopiuj ustawienia"));
  copy->setObjectName("CopyConfigStringToClipboard");
  top->addWidget(copy);
  root->addLayout(top);

  // Pages are added in the order TCP (0), serial (1), hub (2). ShowPageOfType relies on these
  // indices.
  pages_ = new QStackedWidget;
  pages_->setObjectName("Pages");

  auto* tcp = new QWidget;
  tcp->setObjectName("TCPIP");
  auto* tcpForm = new QFormLayout(tcp);
  tcpHost_ = Edit("TCPIPHost", "127.0.0.1");
  tcpPort_ = Edit("TCPIPPort", "5000");
  tcpConnTimeout_ = Edit("TCPIPConnectionTimeout", "10000");
  tcpTimeout_ = Edit("TCPIPTimeout", "10000");
  tcpDetectTimeout_ = Edit("TCPIPDetectionTimeout", "500");
  tcpHostLabel_ = new QLabel(Tr("Host "));
  tcpConnTimeoutLabel_ = new QLabel(Tr("Timeout nawiązania połączenia [ms]"));
  tcpTimeoutLabel_ = new QLabel(Tr("Timeout "));
  tcpForm->addRow(tcpHostLabel_, tcpHost_);
  tcpForm->addRow(Tr("Port "), tcpPort_);
  tcpForm->addRow(tcpConnTimeoutLabel_, tcpConnTimeout_);
  tcpForm->addRow(tcpTimeoutLabel_, tcpTimeout_);
  tcpForm->addRow(Tr("Timeout wykrywania protokołu [ms]"), tcpDetectTimeout_);
  pages_->addWidget(tcp);

  auto* rs = new QWidget;
  rs->setObjectName("RS232");
  auto* rsForm = new QFormLayout(rs);
  serialPort_ = new QComboBox;
  serialPort_->setObjectName("SerialPortName");
  serialDataBits_ = Combo("SerialPortDataBits", {"4", "5", "6", "7", "8"}, "8");
  serialSpeed_ = Combo("SerialPortSpeed", {"9600", "19200", "38400", "57600", "115200"}, "57600");
  serialParity_ = Combo("SerialPortParity", {"None", "Odd", "Even", "Space", "Mark"}, "None");
  serialStopBits_ = Combo("SerialPortStopBits", {"1", "2"}, "1");
  serialFlow_ = Combo("SerialPortFlowControl", {"Xon / Xoff", "RTS / CTS", "None"}, "None");
  serialReadTimeout_ = Edit("SerialPortReadTimeout", "10000");
  serialWriteTimeout_ = Edit("SerialPortWriteTimeout", "500");
  serialDetectTimeout_ = Edit("SerialPortDetectionTimeout", "500");
  rsForm->addRow(Tr("Port"), serialPort_);
  rsForm->addRow(Tr("Bity danych"), serialDataBits_);
  rsForm->addRow(Tr("Prędkość [bit/s]"), serialSpeed_);
  rsForm->addRow(Tr("Parzystość"), serialParity_);
  rsForm->addRow(Tr("Bity stopu"), serialStopBits_);
  rsForm->addRow(Tr("Kontrola przepływu"), serialFlow_);
  rsForm->addRow(Tr("Timeout odczytu [ms]"), serialReadTimeout_);
  rsForm->addRow(Tr("Timeout zapisu [ms]"), serialWriteTimeout_);
  rsForm->addRow(Tr("Timeout wykrywania protokołu [ms]"), serialDetectTimeout_);
  detectDevice_ = new QPushButton(Tr("Wykryj urządzenie"));
  detectDevice_->setObjectName("DetectDevice");
  // Stays hidden until SetDetectHandler installs a non-empty handler.
  detectDevice_->setVisible(false);
  rsForm->addRow(detectDevice_);
  pages_->addWidget(rs);

  auto* hub = new QWidget;
  hub->setObjectName("VantorCommHub");
  auto* hubForm = new QFormLayout(hub);
  hubChannelId_ = Edit("VantorCommHubChannelID", "");
  hubChannelName_ = Edit("VantorCommHubChannelName", "");
  hubLinkName_ = Edit("VantorCommHubLinkName", "");
  hubTimeout_ = Edit("VantorCommHubTimeOut", "");
  hubMaster_ = Check("VantorCommHubConnectToHubAsMaster", Tr("Podłącz do serwera jako master"));
  hubDetectTimeout_ = Edit("VantorCommHubDetectionTimeOut", "500");
  hubForm->addRow(Tr("ID kanału"), hubChannelId_);
  hubForm->addRow(Tr("Nazwa kanału"), hubChannelName_);
  hubForm->addRow(Tr("Nazwa połączenia"), hubLinkName_);
  hubForm->addRow(Tr("Timeout [ms]"), hubTimeout_);
  hubForm->addRow(hubMaster_);
  hubForm->addRow(Tr("Timeout wykrywania protokołu [ms]"), hubDetectTimeout_);
  pages_->addWidget(hub);
  root->addWidget(pages_);

  auto* logs = new QGroupBox;
  auto* logLayout = new QVBoxLayout(logs);
  logTransmission_ =
      Check("LogTransmission", Tr("Pliki z logami transmisji z urządzeniem twórz w folderze:"));
  logLayout->addWidget(logTransmission_);
  // The browse button appends "/" to the chosen folder. LogFileName adds a slash only when one is
  // missing.
  auto folderRow = [this, logLayout](QLineEdit* edit) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    auto* browse = new QToolButton;
    browse->setText("...");
    connect(browse, &QToolButton::clicked, this, [this, edit] {
      const QString dir = QFileDialog::getExistingDirectory(this, QString(), edit->text());
      if (!dir.isEmpty())
        edit->setText(dir + "/");
    });
    row->addWidget(browse);
    logLayout->addLayout(row);
  };
  logFolder_ = Edit("LogFolderName", "");
  folderRow(logFolder_);
  // Where the log goes (or that none is written), so that the user finds it.
  logFileInfo_ = new QLabel;
  logFileInfo_->setObjectName("LogFileInfo");
  logFileInfo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  logLayout->addWidget(logFileInfo_);
  // Uses clicked rather than toggled, so the setChecked in LoadFromString does not count as the
  // user's choice.
  connect(logTransmission_, &QCheckBox::clicked, this, [this] {
    logChosen_ = true;
    ShowLogFile();
  });
  // textEdited fires only on the user's typing, so the label follows manual edits while loads
  // refresh it through their own ShowLogFile call.
  connect(logFolder_, &QLineEdit::textEdited, this, [this] { ShowLogFile(); });
  decreaseLogSize_ =
      Check("DecreaseLogSize", Tr("Podczas logowania skracaj pakiety dłuższe niż %1b").arg(1024));
  showLogOnException_ =
      Check("ShowLogOnException", Tr("Automatycznie pokaż log po wystąpieniu błędu"));
  logLayout->addWidget(decreaseLogSize_);
  logLayout->addWidget(showLogOnException_);
  auto* buttons = new QHBoxLayout;
  const std::pair<const char*, const char*> logButtons[] = {{"ShowLog", "Pokaż log..."},
                                                            {"SendLog", "Wyślij log..."},
                                                            {"ClearLog", "Wyczyść log"},
                                                            {"DeleteLogs", "Usuń stare logi"}};
  // The connects below address these buttons by index, so their order must stay the same as
  // logButtons.
  QPushButton* made[4];
  for (int i = 0; i < 4; ++i) {
    made[i] = new QPushButton(Tr(logButtons[i].second));
    made[i]->setObjectName(logButtons[i].first);
    buttons->addWidget(made[i]);
  }
  logLayout->addLayout(buttons);
  logLayout->addWidget(new QLabel(Tr("Odczytane dane zapisuj w podfolderach folderu:")));
  storageFolder_ = Edit("StorageFolderName", "");
  folderRow(storageFolder_);
  checkUpdates_ = Check("AutomaticallyCheckUpdates",
                        Tr("Automatycznie sprawdzaj dostępność aktualizacji programu"));
  logLayout->addWidget(checkUpdates_);
  root->addWidget(logs);

  auto* bottom = new QHBoxLayout;
  auto* ok = new QPushButton(Tr("   OK"));
  ok->setObjectName("OK");
  ok->setDefault(true);
  auto* cancel = new QPushButton(Tr("   Anuluj"));
  cancel->setObjectName("Cancel");
  bottom->addStretch(1);  // the pair stays centred whatever the width
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  bottom->addStretch(1);
  root->addLayout(bottom);

  // Switching the type switches the visible page. The other pages keep their texts.
  connect(connectionType_, &QComboBox::currentIndexChanged, this, [this] { ShowPageOfType(); });
  connect(copy, &QPushButton::clicked, this, &TCommConfigEditor::CopyConfigStringToClipboardClick);
  connect(made[0], &QPushButton::clicked, this, &TCommConfigEditor::ShowLogClick);
  connect(made[1], &QPushButton::clicked, this, &TCommConfigEditor::SendLogClick);
  connect(made[2], &QPushButton::clicked, this, &TCommConfigEditor::ClearLogClick);
  connect(made[3], &QPushButton::clicked, this, &TCommConfigEditor::DeleteLogsClick);
  connect(detectDevice_, &QPushButton::clicked, this, &TCommConfigEditor::DetectDeviceClick);
  connect(ok, &QPushButton::clicked, this, &TCommConfigEditor::accept);
  connect(cancel, &QPushButton::clicked, this, &TCommConfigEditor::reject);
  // Shows the page and log label that match the default serial type before any string is loaded.
  ShowPageOfType();
  ShowLogFile();
}

void TCommConfigEditor::ShowPageOfType() {
  const QString t = connectionType_->currentText();
  // Any text other than TCP or hub, including an empty one, shows the serial page.
  pages_->setCurrentIndex(t == Tr(kTypeTcp) ? 0 : t == Tr(kTypeHub) ? 2 : 1);
}

// Keeps the previous port if it is still listed. Otherwise the first port added stays selected, or
// none when no port exists.
void TCommConfigEditor::RefillPorts() {
  const QString current = serialPort_->currentText();
  serialPort_->clear();
  for (const auto& p : portLister_())
    serialPort_->addItem(Q(p));
  const int i = serialPort_->findText(current);
  if (i >= 0)
    serialPort_->setCurrentIndex(i);
}

// Only the host and the two timeouts, with their labels, are hidden; the port and the detection
// timeout stay. tcpDetails_ also decides which keys BuildConfigString writes.
void TCommConfigEditor::SetTcpDetailsVisible(bool visible) {
  tcpDetails_ = visible;
  for (QWidget* w :
       std::initializer_list<QWidget*>{tcpHost_, tcpHostLabel_, tcpConnTimeout_,
                                       tcpConnTimeoutLabel_, tcpTimeout_, tcpTimeoutLabel_})
    w->setVisible(visible);
}

void TCommConfigEditor::LoadFromString(const std::string& config) {
  // PortName holds either a type name or, for a serial line, the port itself. Any value that is
  // not TCP or hub, such as a device path, therefore means serial.
  const std::string type = ConfigValue(config, "PortName", S(Tr(kTypeSerial)));
  const QString kind = Q(type) == Tr(kTypeTcp)   ? Tr(kTypeTcp)
                       : Q(type) == Tr(kTypeHub) ? Tr(kTypeHub)
                                                 : Tr(kTypeSerial);
  connectionType_->setCurrentText(kind);
  ShowPageOfType();
  auto get = [&](const char* key, const char* def) { return Q(ConfigValue(config, key, def)); };
  // Only the page of the loaded type is overwritten, with defaults of this function (for example
  // port 5002) that differ from BuildUi's. The other pages keep their earlier or remembered texts.
  if (kind == Tr(kTypeTcp)) {
    tcpHost_->setText(get("Host", ""));
    tcpPort_->setText(get("Port", "5002"));
    tcpConnTimeout_->setText(get("ConnectionTimeout", "30000"));
    tcpTimeout_->setText(get("TCPIPTimeout", "30000"));
    tcpDetectTimeout_->setText(get("TCPIPDetectionTimeout", "500"));
  } else if (kind == Tr(kTypeSerial)) {
    // Refilling first lets a port plugged in since the last listing be found.
    RefillPorts();
    SelectItem(serialPort_, ConfigValue(config, "PortName"), "");
    SelectItem(serialDataBits_, ConfigValue(config, "DataBits", "8"), "8");
    SelectItem(serialSpeed_, ConfigValue(config, "Speed", "115200"), "115200");
    // Parity is matched on the first letter of the items.
    const std::string parity = ConfigValue(config, "Parity", "N");
    int pi = -1;
    // For example, "O" selects "Odd". A letter with no match falls back to index 0, which is
    // "None".
    for (int i = 0; i < serialParity_->count() && pi < 0; ++i)
      if (serialParity_->itemText(i).startsWith(Q(parity.substr(0, 1))))
        pi = i;
    serialParity_->setCurrentIndex(pi < 0 ? 0 : pi);
    SelectItem(serialStopBits_, ConfigValue(config, "StopBits", "1"), "1");
    const std::string flow = ConfigValue(config, "FlowControl", "N");
    // Reads the same letters that BuildConfigString writes, so a string built here loads back to
    // the same choice.
    serialFlow_->setCurrentText(flow[0] == 'H'   ? "RTS / CTS"
                                : flow[0] == 'X' ? "Xon / Xoff"
                                                 : "None");
    serialReadTimeout_->setText(get("ReadTimeout", "60000"));
    serialWriteTimeout_->setText(get("WriteTimeout", "500"));
    serialDetectTimeout_->setText(get("DetectionTimeout", "500"));
  } else {
    hubChannelId_->setText(get("HubChannelID", "1"));
    hubChannelName_->setText(get("HubChannelName", ""));
    hubLinkName_->setText(get("HubLinkName", ""));
    hubTimeout_->setText(get("VantorCommHubTimeout", "30000"));
    hubDetectTimeout_->setText(get("VantorCommHubDetectionTimeout", "500"));
    hubMaster_->setChecked(ConfigValue(config, "ConnectToHubAsMaster", "1") == "1");
  }
  // A missing CreateLog ticks the box.
  logTransmission_->setChecked(ConfigValue(config, "CreateLog", "1") == "1");
  // The box starts ticked for a string without the key; only a string that
  // says so, or the user's own click, turns logging on or off.
  logChosen_ = !ConfigValue(config, "CreateLog").empty();
  // When LogFolderName is missing, the default log folder is shown.
  logFolder_->setText(get("LogFolderName", DefaultLogFolder().c_str()));
  decreaseLogSize_->setChecked(ConfigValue(config, "DecreaseLogSize", "1") == "1");
  showLogOnException_->setChecked(ConfigValue(config, "ShowLogOnException", "1") == "1");
  storageFolder_->setText(get("StorageFolderName", DefaultStorageFolder().c_str()));
  checkUpdates_->setChecked(ConfigValue(config, "CheckUpdates", "1") == "1");
  ShowLogFile();
}

// Each item is written as "key=value;", with a trailing semicolon after the last one too. For
// example, a serial line on ttyS0 gives "PortName=ttyS0;DataBits=8;...". Values are written
// unescaped, which is why ValidateFields rejects ";" and "|".
std::string TCommConfigEditor::BuildConfigString() const {
  std::string s;
  auto item = [&s](const char* key, const QString& value) {
    s += std::string(key) + "=" + S(value) + ";";
  };
  auto flag = [](const QCheckBox* c) { return QString(c->isChecked() ? "1" : "0"); };
  const QString type = connectionType_->currentText();
  if (type == Tr(kTypeTcp)) {
    item("PortName", type);
    // Without details, only the port is written for TCP, because the host and timeouts were never
    // offered to the user.
    if (tcpDetails_) {
      item("Host", tcpHost_->text());
      item("Port", tcpPort_->text());
      item("ConnectionTimeout", tcpConnTimeout_->text());
      item("TCPIPTimeout", tcpTimeout_->text());
      item("TCPIPDetectionTimeout", tcpDetectTimeout_->text());
    } else {
      item("Port", tcpPort_->text());
    }
  } else if (type == Tr(kTypeHub)) {
    item("PortName", type);
    item("HubChannelID", hubChannelId_->text());
    item("HubChannelName", hubChannelName_->text());
    item("HubLinkName", hubLinkName_->text());
    item("VantorCommHubTimeout", hubTimeout_->text());
    item("VantorCommHubDetectionTimeout", hubDetectTimeout_->text());
    item("ConnectToHubAsMaster", flag(hubMaster_));
  } else {
    item("PortName", serialPort_->currentText());
    item("DataBits", serialDataBits_->currentText());
    item("Speed", serialSpeed_->currentText());
    // Parity is stored as its first letter, for example "Odd" as "O", which is what LoadFromString
    // matches on.
    item("Parity", Q(FirstLetter(serialParity_)));
    item("StopBits", serialStopBits_->currentText());
    const QString flow = serialFlow_->currentText();
    item("FlowControl", flow == "Xon / Xoff" ? "X" : flow == "RTS / CTS" ? "H" : "N");
    item("ReadTimeout", serialReadTimeout_->text());
    item("WriteTimeout", serialWriteTimeout_->text());
    item("DetectionTimeout", serialDetectTimeout_->text());
  }
  item("CreateLog", flag(logTransmission_));
  item("LogFolderName", logFolder_->text());
  item("DecreaseLogSize", flag(decreaseLogSize_));
  item("ShowLogOnException", flag(showLogOnException_));
  item("StorageFolderName", storageFolder_->text());
  item("CheckUpdates", flag(checkUpdates_));
  return s;
}

// Returns the message for the first offending field in this order, or an empty string when all
// pass. Only these five free-text fields are checked.
std::string TCommConfigEditor::ValidateFields() const {
  // ";" and "|" end a value in a config string: such a text would come back
  // cut short, and the rest of it would be read as other keys.
  const std::pair<const QLineEdit*, const char*> fields[] = {
      {tcpHost_, "Host"},
      {hubChannelName_, "Nazwa kanału"},
      {hubLinkName_, "Nazwa połączenia"},
      {logFolder_, "Pliki z logami transmisji"},
      {storageFolder_, "Odczytane dane"}};
  for (const auto& [edit, caption] : fields)
    if (edit->text().contains(';') || edit->text().contains('|'))
      return std::string("Pole \"") + caption + "\" nie może zawierać znaków \";\" ani \"|\".";
  return {};
}

// On a problem the dialog stays open with the user's entries, so they can be corrected.
void TCommConfigEditor::accept() {
  const std::string problem = ValidateFields();
  if (!problem.empty()) {
    QMessageBox::warning(this, windowTitle(), Q(problem));
    return;
  }
  QDialog::accept();
}

// SetTcpDetailsVisible runs before the load so that BuildConfigString later writes the matching
// keys. `config` changes only on OK. The logger is reconfigured only when the string or the user
// chose logging, so a string without CreateLog leaves the running logger alone.
bool TCommConfigEditor::EditConfigString(std::string& config, bool showTcpDetails) {
  SetTcpDetailsVisible(showTcpDetails);
  LoadFromString(config);
  if (exec() != QDialog::Accepted)
    return false;
  config = BuildConfigString();
  if (logChosen_) {
    ApplyLogSettings(config);
  }
  return true;
}

// A running logger is reported first. The prospective file is shown only under the same condition
// in which EditConfigString would apply the log settings.
void TCommConfigEditor::ShowLogFile() {
  if (Logger()) {
    logFileInfo_->setText(
        Tr("Log transmisji jest zapisywany w pliku: %1").arg(Q(Logger()->FileName())));
  } else if (logTransmission_->isChecked() && logChosen_) {
    logFileInfo_->setText(Tr("Po zatwierdzeniu log transmisji będzie zapisywany w pliku: %1")
                              .arg(Q(LogFileName(logFolder_->text().toStdString()))));
  } else {
    logFileInfo_->setText(Tr("Log transmisji nie jest zapisywany."));
  }
}

// Runs the same check as OK, so no string that would load back cut short ever reaches the
// clipboard.
void TCommConfigEditor::CopyConfigStringToClipboardClick() {
  const std::string problem = ValidateFields();
  if (!problem.empty()) {
    QMessageBox::warning(this, windowTitle(), Q(problem));
    return;
  }
  // The copied text is wrapped as ConfigString="...".
  QGuiApplication::clipboard()->setText("ConfigString=\"" + Q(BuildConfigString()) + "\"");
  QMessageBox::information(this, windowTitle(),
                           Tr("Konfiguracja komunikacji została skopiowana do schowka."));
}

void TCommConfigEditor::ShowLogClick() {
  ShowLog();
}
void TCommConfigEditor::SendLogClick() {
  SendLog(this);
}
void TCommConfigEditor::ClearLogClick() {
  ClearLog();
}
void TCommConfigEditor::DeleteLogsClick() {
  DeleteOldLogs();
}

// An empty handler hides the Detect button, and DetectDeviceClick then does nothing.
void TCommConfigEditor::SetDetectHandler(TDetectHandler handler) {
  detectHandler_ = std::move(handler);
  detectDevice_->setVisible(static_cast<bool>(detectHandler_));
}

void TCommConfigEditor::DetectDeviceClick() {
  if (!detectHandler_)
    return;
  // Paints the dialog at once, before the handler takes over.
  repaint();
  // Refills first so the search covers every port listed now, and the found port can be selected.
  RefillPorts();
  std::vector<std::string> ports, speeds;
  for (int i = 0; i < serialPort_->count(); ++i)
    ports.push_back(S(serialPort_->itemText(i)));
  for (int i = 0; i < serialSpeed_->count(); ++i)
    speeds.push_back(S(serialSpeed_->itemText(i)));
  std::string port, speed;
  try {
    // A cancelled or fruitless search leaves the choice the user had.
    if (!detectHandler_(ports, speeds, port, speed))
      return;
  } catch (const protocol::EKestraError& e) {
    QMessageBox::warning(this, windowTitle(), ShownMessage(e.what()));
    return;
  }
  // Passing the current text as the fallback keeps the user's selection when the found port or
  // speed is not in the list.
  SelectItem(serialPort_, port, S(serialPort_->currentText()));
  SelectItem(serialSpeed_, speed, S(serialSpeed_->currentText()));
}

// Both accept and reject end here, so window state and remembered fields are stored whether or not
// the user pressed OK.
void TCommConfigEditor::done(int result) {
  StoreState();
  QDialog::done(result);
}

// Stored under the group named after objectName(). Only the TCP and hub fields are remembered; the
// serial and log fields always come from the loaded string.
void TCommConfigEditor::RestoreState() {
  QSettings settings;
  settings.beginGroup(objectName());
  if (settings.contains("Geometry"))
    restoreGeometry(settings.value("Geometry").toByteArray());
  // LoadFromString later overwrites these fields for the loaded type, so the remembered texts show
  // only on the other pages.
  for (QLineEdit* e : {tcpHost_, tcpPort_, tcpConnTimeout_, tcpTimeout_, hubChannelId_,
                       hubChannelName_, hubLinkName_, hubTimeout_, hubDetectTimeout_})
    if (settings.contains(e->objectName()))
      e->setText(settings.value(e->objectName()).toString());
  if (settings.contains(hubMaster_->objectName()))
    hubMaster_->setChecked(settings.value(hubMaster_->objectName()).toBool());
}

void TCommConfigEditor::StoreState() const {
  QSettings settings;
  settings.beginGroup(objectName());
  settings.setValue("Geometry", saveGeometry());
  for (const QLineEdit* e : {tcpHost_, tcpPort_, tcpConnTimeout_, tcpTimeout_, hubChannelId_,
                             hubChannelName_, hubLinkName_, hubTimeout_, hubDetectTimeout_})
    settings.setValue(e->objectName(), e->text());
  settings.setValue(hubMaster_->objectName(), hubMaster_->isChecked());
}

// Builds the folder, the running program's name and ".log". For example, folder "logs" and program
// kestra give "logs/kestra.log". When /proc/self/exe cannot be read, "KestraPL.log" is used
// instead.
std::string LogFileName(std::string folder) {
  if (folder.empty())
    folder = DefaultLogFolder();
  if (folder.back() != '/')
    folder += '/';
  std::error_code ec;
  const std::string stem =
      std::filesystem::path(std::filesystem::read_symlink("/proc/self/exe", ec)).stem().string();
  return folder + (stem.empty() ? "KestraPL" : stem) + ".log";
}

void ApplyLogSettings(const std::string& config) {
  // Here a missing CreateLog means off, unlike LoadFromString, where a missing key ticks the box.
  if (ConfigValue(config, "CreateLog", "0") != "1") {
    InstallLogger(nullptr);
    return;
  }
  const std::string file = LogFileName(ConfigValue(config, "LogFolderName", DefaultLogFolder()));
  // The logger already writing to this file is kept rather than replaced.
  if (Logger() && Logger()->FileName() == file)
    return;
  InstallLogger(std::make_unique<TCommunicationLogger>(file));
}

}  // namespace kestra::link
