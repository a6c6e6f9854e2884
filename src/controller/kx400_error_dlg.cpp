// Copyright (c) 2026 Kestra workbench developers.
// The printer error dialog and message boxes.
#include "controller/kx400_error_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>

#include "controller/kx400.h"
#include "link/comm_setup_dlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace kestra::controller {

namespace {
// Converts through QString::fromStdString, which reads the bytes as UTF-8, so every text shown in
// a box or a pane must arrive in that encoding.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
}  // namespace

// The object names set here let the widgets be found by name, and the public getters give direct
// access to them. The abort button only rejects the dialog, and the control button stays hidden
// until SetOperationsDialogOpener gets a callable.
TKx400ErrorDlg::TKx400ErrorDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("Kx400ErrorDlg");
  setWindowTitle("Błąd KX400");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Wysłane sekwencje sterujące :", this));
  sequencesMem_ = new QPlainTextEdit(this);
  sequencesMem_->setObjectName("SequencesMem");
  sequencesMem_->setReadOnly(true);
  layout->addWidget(sequencesMem_);
  layout->addWidget(new QLabel("Odebrane informacje kasowe :", this));
  crInfoMem_ = new QPlainTextEdit(this);
  crInfoMem_->setObjectName("CRInfoMem");
  crInfoMem_->setReadOnly(true);
  layout->addWidget(crInfoMem_);
  auto* buttons = new QHBoxLayout();
  saveOperationsBt_ = new QPushButton("Zapisz...", this);
  saveOperationsBt_->setObjectName("SaveOperationsBT");
  saveOperationsBt_->setToolTip("Zapisz zarejestrowane operacje do pliku...");
  controlBt_ = new QPushButton("Sterowanie", this);
  controlBt_->setObjectName("ControlBt");
  controlBt_->setVisible(false);
  abortBt_ = new QPushButton("Anuluj", this);
  abortBt_->setObjectName("AbortBt");
  buttons->addWidget(saveOperationsBt_);
  buttons->addStretch();
  buttons->addWidget(controlBt_);
  buttons->addWidget(abortBt_);
  layout->addLayout(buttons);
  connect(abortBt_, &QPushButton::clicked, this, &QDialog::reject);
  connect(controlBt_, &QPushButton::clicked, this, [this] { ControlBtClick(); });
  connect(saveOperationsBt_, &QPushButton::clicked, this, [this] { SaveOperationsBTClick(); });
  resize(560, 420);
}

// Replaces both panes outright, one vector entry per line, so nothing from an earlier error stays.
// Empty vectors leave a pane blank.
void TKx400ErrorDlg::SetContents(const std::vector<std::string>& sequences,
                                 const std::vector<std::string>& statusLines) {
  QStringList seq;
  for (const auto& s : sequences)
    seq << Q(s);
  QStringList info;
  for (const auto& l : statusLines)
    info << Q(l);
  sequencesMem_->setPlainText(seq.join('\n'));
  crInfoMem_->setPlainText(info.join('\n'));
}

void TKx400ErrorDlg::SetOperationsDialogOpener(std::function<void()> opener) {
  openOperations_ = std::move(opener);
  controlBt_->setVisible(static_cast<bool>(openOperations_));
}

// QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed write
// leaves any old file untouched. False comes back when either open or commit fails.
bool TKx400ErrorDlg::SaveSequences(const QString& fileName) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  QString text = sequencesMem_->toPlainText();
  // The missing final newline is added before the replacement so that it also becomes CRLF. For
  // example, "A\nB" becomes "A\nB\n" and is written as "A\r\nB\r\n" in UTF-8. An empty pane gives
  // an empty file.
  if (!text.isEmpty() && !text.endsWith('\n')) {
    text += '\n';
  }
  text.replace("\n", "\r\n");
  file.write(text.toUtf8());
  return file.commit();
}

void TKx400ErrorDlg::SaveOperationsBTClick() {
  const QString name =
      QFileDialog::getSaveFileName(this, "Zapisz wysłane sekwencje sterujące", QString(),
                                   "Pliki sekwencji (*.ssq);;Wszystkie pliki (*.*)");
  // An empty name means the user cancelled the file dialog, so nothing is written and no error is
  // shown.
  if (name.isEmpty()) {
    return;
  }
  if (!SaveSequences(name)) {
    QMessageBox::critical(this, windowTitle(), "Nie można zapisać pliku " + name + ".");
  }
}

void TKx400ErrorDlg::ControlBtClick() {
  if (!openOperations_) {
    return;
  }
  // An exception from the opener is shown in a box so that it never leaves the Qt slot. The error
  // dialog stays open either way.
  try {
    openOperations_();
  } catch (const std::exception& e) {
    QMessageBox::critical(this, windowTitle(), QString::fromStdString(e.what()));
  }
}

THubPropertiesDlg::THubPropertiesDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("HubPropertiesDlg");
  setWindowTitle("Właściwości połączenia z VantorCommHub");
  auto* form = new QFormLayout(this);
  // These three fields show constant text. They are not read from the controller and are never
  // stored back.
  auto fixed = [this](const char* name, const QString& text) {
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
  };
  form->addRow("Numer kanału", fixed("ChannelNumber", "1"));
  form->addRow("Nazwa kanału", fixed("ChannelName", "Channel 1"));
  form->addRow("Nazwa klienta", fixed("ClientName", "Kestra Pl"));
  // Each time-out field takes at most six digits in the range 0 to 999999, but the validator still
  // lets an empty field through.
  auto timeout = [this](const char* name, const QString& text) {
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(name);
    edit->setMaxLength(6);
    edit->setValidator(new QIntValidator(0, 999999, edit));
    return edit;
  };
  standard_ = timeout("StandardTimeout", "10000");
  test_ = timeout("TestTimeout", "60000");
  form->addRow("Standardowy", standard_);
  form->addRow("Podczas testów", test_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void THubPropertiesDlg::Load(const TKX400& kx) {
  standard_->setText(QString::number(kx.HubStandardTimeout()));
  test_->setText(QString::number(kx.HubTestTimeout()));
}

// Text that does not parse, such as an empty field, falls back to 10000 or 60000 for that field
// alone. Through SetHubTimeouts the standard value also becomes the current hub time-out.
void THubPropertiesDlg::Store(TKX400& kx) const {
  bool ok = false;
  int standard = standard_->text().toInt(&ok);
  if (!ok) {
    standard = 10000;
  }
  int test = test_->text().toInt(&ok);
  if (!ok) {
    test = 60000;
  }
  kx.SetHubTimeouts(standard, test);
}

// The channel number is cast straight to TChannel, where 0 is Main and 1 is PC2. The hub dialog is
// chosen when the channel already runs on the hub or when its port name is a hub name, so a hub
// port that is not open yet also gets it. Cancelling the dialog returns false and stores nothing.
bool ShowPortProperties(TKX400& kx, int channel, QWidget* parent) {
  const auto ch = static_cast<TChannel>(channel);
  if (kx.OnHub(ch) || IsHubPortName(kx.PortName(ch))) {
    THubPropertiesDlg dlg(parent);
    dlg.Load(kx);
    if (dlg.exec() != QDialog::Accepted) {
      return false;
    }
    dlg.Store(kx);
    return true;
  }
  return link::SystemCommSetup(kx.Device(ch), parent);
}

// An empty caption falls back to the application's name.
void TWidgetPrompts::ShowError(const std::string& text, const std::string& caption) {
  QMessageBox::critical(parent_, caption.empty() ? QApplication::applicationName() : Q(caption),
                        Q(text));
}

void TWidgetPrompts::ShowWarning(const std::string& text) {
  QMessageBox::warning(parent_, QApplication::applicationName(), Q(text));
}

void TWidgetPrompts::ShowMessage(const std::string& text) {
  QMessageBox::information(parent_, QApplication::applicationName(), Q(text));
}

bool TWidgetPrompts::AskYesNo(const std::string& question) {
  return QMessageBox::question(parent_, QApplication::applicationName(), Q(question),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// The dialog is created on the first call with parent_ as its Qt parent and is reused afterwards.
// Its panes and buttons therefore persist between errors until SetContents replaces the text.
TKx400ErrorDlg& TWidgetPrompts::ErrorDialog() {
  if (!dialog_) {
    dialog_ = new TKx400ErrorDlg(parent_);
  }
  return *dialog_;
}

void TWidgetPrompts::ShowPrinterError(const std::vector<std::string>& sequences,
                                      const std::vector<std::string>& statusLines) {
  TKx400ErrorDlg& dlg = ErrorDialog();
  dlg.SetContents(sequences, statusLines);
  // exec() is modal and returns only when the user closes the dialog.
  dlg.exec();
}

// While the controller waits, the window repaints but acts on no input: a
// click on "Wyślij" must not start a second exchange inside the first. Esc
// is the one key that counts: it breaks the wait.
class TWidgetPrompts::InputSwallower : public QObject {
 public:
  std::function<void()> onEscape;

 protected:
  // Returning true consumes the event. Esc runs onEscape, and every key, mouse button, wheel and
  // shortcut event is dropped, while paint, timer and other events pass on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && onEscape) {
          onEscape();
        }
        return true;
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ShortcutOverride:
        return true;
      default:
        return QObject::eventFilter(watched, event);
    }
  }
};

TWidgetPrompts::~TWidgetPrompts() {
  delete swallower_;
}

// The filter sits on the whole application only for this single processEvents call of at most 5 ms
// and is removed right after, so input outside a wait reaches the widgets as usual. onEscape is
// copied from OnEscape on each call so that a later assignment takes effect.
void TWidgetPrompts::Pump() {
  if (!swallower_) {
    swallower_ = new InputSwallower();
  }
  swallower_->onEscape = OnEscape;
  qApp->installEventFilter(swallower_);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  qApp->removeEventFilter(swallower_);
}

// This pushes onto Qt's override-cursor stack, so each BeginBusy needs a matching EndBusy, or the
// wait cursor stays.
void TWidgetPrompts::BeginBusy() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TWidgetPrompts::EndBusy() {
  QApplication::restoreOverrideCursor();
}

}  // namespace kestra::controller
