// Copyright (c) 2026 Kestra workbench developers.
// The main window: actions, tool bar, menus, port menu, status area and the beep gesture.
#include "app/main_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/about_box.h"
#include "app/help_window.h"
#include "app/translator.h"
#include "controller/controller_errors.h"
#include "controller/kx400.h"
#include "controller/kx400_settings.h"
#include "controller/user_prompts.h"
#include "documents/invoice_form.h"
#include "documents/pharm_receipt_form.h"
#include "documents/receipt_form.h"
#include "documents/receipt_generator_form.h"
#include "frames/media_commercial_form.h"
#include "link/comm_config_editor.h"
#include "link/communication_logger.h"
#include "link/log_actions.h"
#include "link/port_names.h"
#include "monitor/monitor_form.h"
#include "protocol/errors.h"
#include "protocol/packet.h"
#include "sequences/sequence_forms.h"
#include "workspace/operations_dlg.h"

namespace kestra::app {

namespace {

// Followed in the window title by the executable's version text.
constexpr const char* kCaption = "Diagnostyka drukarek fiskalnych HALVERN. Wersja ";
// Replaces the settings action's one-line hint with this list after translation. The constructor
// sets it after Translate, so the translated caption does not overwrite it.
constexpr const char* kSettingsHint =
    "Ustawienia programu:   \n · Komunikacja   \n · Obsługa błędów   \n · Paragon   \n"
    " · Dane opcjonalne   \n · Protokoły   ";

// A failure of the main window's own checks, with its Polish text.
KESTRA_DECLARE_ERROR(EMainFormError, protocol::EKestraError);

// Takes the controller's strings as UTF-8.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The tool bar's 20 x 20 pictures: a coloured tile with a short sign, painted
// at whatever size is asked for when it is first shown (not at start-up).
class TGlyphEngine : public QIconEngine {
 public:
  TGlyphEngine(const QColor& color, const QString& sign) : color_(color), sign_(sign) {}

  // Drawn on a 20-unit grid scaled by k, so a 40-pixel icon has k = 2 and its tile spans 3 to 37
  // pixels. Disabled icons are grey. The painter state is saved and restored, so the caller's pen,
  // brush and transform come back unchanged.
  void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    const qreal k = rect.width() / 20.0;
    const QColor fill = mode == QIcon::Disabled ? QColor(170, 170, 170) : color_;
    p->translate(rect.topLeft());
    p->setPen(QPen(fill.darker(135), k));
    p->setBrush(fill);
    p->drawRoundedRect(QRectF(1.5 * k, 1.5 * k, 17 * k, 17 * k), 3.5 * k, 3.5 * k);
    QFont font = QApplication::font();
    font.setBold(true);
    // Two-character signs use a smaller font. At k = 1, "ZK" gets 9 pixels (8.5 rounded) and "Z"
    // gets 12. The size is at least 1 pixel, so tiny icons still get a valid font.
    font.setPixelSize(
        std::max(1, static_cast<int>(std::lround((sign_.size() > 1 ? 8.5 : 12) * k))));
    p->setFont(font);
    p->setPen(Qt::white);
    p->drawText(QRectF(0, 0, rect.width(), rect.height()), Qt::AlignCenter, sign_);
    p->restore();
  }

  // A transparent fill keeps the corners outside the rounded tile see-through.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  // Qt copies icons through their engine, so each copy needs its own engine with the same colour
  // and sign.
  QIconEngine* clone() const override { return new TGlyphEngine(color_, sign_); }

 private:
  QColor color_;
  QString sign_;
};

// An editor's child window: the editor scrolls inside it rather than being
// squeezed below its size (tiled windows), and closing the window asks the
// editor first, so a changed document can still say so.
class TEditorScroller : public QScrollArea {
 public:
  // With a resizable widget the editor fills the area, and scroll bars appear only when the area
  // is smaller than the editor's minimum size.
  explicit TEditorScroller(QWidget* editor) {
    setObjectName("EditorScroller");
    setWidget(editor);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
  }

 protected:
  // If the editor refuses to close, for example because a changed document was not saved, the
  // event is ignored. The MDI window around the scroller then stays open too.
  void closeEvent(QCloseEvent* event) override {
    if (widget() && !widget()->close()) {
      event->ignore();
      return;
    }
    QScrollArea::closeEvent(event);
  }
};

// The icon owns the engine it is given.
QIcon Glyph(const QColor& color, const QString& sign) {
  return QIcon(new TGlyphEngine(color, sign));
}

}  // namespace

// The order matters. Actions must exist before menus and the tool bar look them up by name, and
// Translate runs once everything is built. Texts set after it (settings hint, caption) are
// translated one by one.
TMainForm::TMainForm(const QString& executable, QWidget* parent)
    : QMainWindow(parent), executable_(executable) {
  setObjectName("MainForm");
  // No transmission logger in the workbench (its log actions stay silent).
  link::InstallLogger(nullptr);
  // The viewport's filter lets a double-click on the empty background open the link settings
  // editor (see eventFilter).
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName("ClientArea");
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->viewport()->installEventFilter(this);
  setCentralWidget(mdi_);
  comMenu_ = new QMenu(this);
  comMenu_->setObjectName("COMMenu");
  // The timer repeats, but its handler stops it first, so each start of the beep gesture gives one
  // round of beeps, two seconds later.
  beepTimer_ = new QTimer(this);
  beepTimer_->setObjectName("BeepTimer");
  beepTimer_->setInterval(2000);
  beepTimer_->setSingleShot(false);
  connect(beepTimer_, &QTimer::timeout, this, [this] { BeepTimerTimer(); });
  // Lists the serial ports each time the port menu is built.
  ports_ = DefaultPortLister();

  BuildActions();
  BuildMenus();
  BuildToolBar();
  BuildStatusArea();
  Translator().Translate(this);
  beepMark_ = false;
  Action("ActionSettings")->setToolTip(Translator().TranslateText(kSettingsHint));
  Action("ActionSettings")->setStatusTip(Translator().TranslateText("Ustawienia..."));
  versionText_ = VersionText(executable_);
  setWindowTitle(Translator().TranslateText(kCaption) + versionText_);
  // The workbench's own picture on its windows, the editors' included.
  QApplication::setWindowIcon(Glyph(QColor(0x1f, 0x4e, 0x79), "K"));
  LoadSettings();
  // Save, send and the other editor actions are enabled only while a document editor is the active
  // window.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { UpdateDocumentActions(); });
  UpdateDocumentActions();
  // A help cursor must not outlive the application's focus.
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            // When the application loses focus, help mode ends, so the override cursor and the
            // application-wide filter do not stay behind.
            if (state != Qt::ApplicationActive && helpMode_) {
              EndHelpMode();
            }
          });
  // Placement is read last, so a stored geometry overrides any size set while building.
  ReadPlacement();
}

// Ending help mode here pops the override cursor and removes the application-wide filter before
// the window is gone.
TMainForm::~TMainForm() {
  if (helpMode_) {
    EndHelpMode();
  }
  link::InstallLogger(nullptr);
}

QStatusBar* TMainForm::StatusBar() const {
  return statusBar();
}

// Finds only actions parented directly to the window, which is what MakeAction does. Any other
// name gives null.
QAction* TMainForm::Action(const char* name) const {
  return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

// The hints drop the '&' mnemonic markers, so "&Nowy" becomes the tooltip and status tip "Nowy".
QAction* TMainForm::MakeAction(const char* name, const QString& caption, const QIcon& icon) {
  auto* action = new QAction(icon, caption, this);
  action->setObjectName(name);
  QString hint = caption;
  hint.remove('&');
  action->setToolTip(hint);
  action->setStatusTip(hint);
  return action;
}

// Every action's work goes through here. A standard exception becomes an error dialog, unless no
// prompts object is set or the error was already shown (SendChecked marks printer errors). Either
// way it does not leave the handler.
void TMainForm::RunAction(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    if (prompts_ && !protocol::AlreadyShown(e)) {
      prompts_->ShowError(e.what());
    }
  }
}

namespace {

// Runs `work` on the document editor `w` is, whichever of the four it is;
// false when it is none of them.
template <class F>
bool VisitEditor(QWidget* w, F&& work) {
  // The generic work is instantiated for all four editor types, so whatever it calls must exist on
  // each of them. A widget that is none of them, or null, gives false and runs nothing.
  if (auto* e = qobject_cast<documents::TReceiptForm*>(w)) {
    work(*e);
  } else if (auto* e = qobject_cast<documents::TPharmReceiptForm*>(w)) {
    work(*e);
  } else if (auto* e = qobject_cast<documents::TInvoiceForm*>(w)) {
    work(*e);
  } else if (auto* e = qobject_cast<documents::TReceiptGeneratorForm*>(w)) {
    work(*e);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void TMainForm::BuildActions() {
  // The work is copied into the connection, so temporaries passed here outlive this function.
  auto onTrigger = [this](QAction* action, std::function<void()> work) {
    connect(action, &QAction::triggered, this, [this, work] { RunAction(work); });
  };
  // Throwing lets RunAction report a missing controller as an ordinary error.
  auto needKx = [this] {
    if (!kx_) {
      throw EMainFormError("Sterownik drukarki nie jest gotowy.");
    }
    return kx_;
  };

  // Documents. Only editors that exist are offered; the generator entry is
  // hidden and disabled as at every start.
  onTrigger(MakeAction("ActionFileNew", "&Nowy", Glyph(QColor(0x2e, 0x86, 0xc1), "+")), [this] {
    // 0 means no dialog was set or no choice was made, so nothing is created. Type 4 (the
    // generator) is not offered here.
    switch (AskDocumentType()) {
      case 1:
        NewReceiptEditor();
        break;
      case 2:
        NewPharmacyEditor();
        break;
      case 3:
        NewInvoiceEditor();
        break;
      default:
        break;
    }
  });
  onTrigger(MakeAction("ActionFileNewReceipt", "&Paragon"), [this] { NewReceiptEditor(); });
  onTrigger(MakeAction("ActionFileNewPharmReceipt", "Paragon &apteczny"),
            [this] { NewPharmacyEditor(); });
  onTrigger(MakeAction("ActionFileNewInvoice", "&Faktura"), [this] { NewInvoiceEditor(); });
  onTrigger(MakeAction("ActionFileOpen", "&Otwórz", Glyph(QColor(0xd4, 0xac, 0x0d), "↗")),
            [this] { ActionFileOpenExecute(); });
  onTrigger(MakeAction("ActionFileSave", "&Zapisz", Glyph(QColor(0x1a, 0x52, 0x76), "↓")), [this] {
    VisitEditor(ActiveDocumentEditor(),
                [](auto& editor) { editor.SaveToFile(editor.ChooseFileName(false)); });
  });
  onTrigger(MakeAction("ActionFileSaveAs", "Z&apisz jako..."), [this] {
    // A cancelled dialog saves under the current name, unless there is none yet.
    VisitEditor(ActiveDocumentEditor(),
                [](auto& editor) { editor.SaveToFile(editor.ChooseFileName(true)); });
  });
  onTrigger(
      MakeAction("ActionFileSend", "&Wyślij do drukarki", Glyph(QColor(0x23, 0x9b, 0x56), "➜")),
      [this] { VisitEditor(ActiveDocumentEditor(), [](auto& editor) { editor.SendDocument(); }); });
  onTrigger(MakeAction("ActionDatabaseTest", "Kontrola bazy &danych"), [this] {
    VisitEditor(ActiveDocumentEditor(), [](auto& editor) { editor.CheckDatabase(); });
  });
  Action("ActionFileNew")->setShortcut(QKeySequence::New);
  Action("ActionFileOpen")->setShortcut(QKeySequence::Open);
  Action("ActionFileSave")->setShortcut(QKeySequence::Save);
  Action("ActionFileSend")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  QAction* generator = MakeAction("ActionFileNewReceiptGenerator", "&Generator");
  onTrigger(generator, [this] { NewGeneratorEditor(); });
  // Hidden and disabled as at every start: ".pgr" files still open in the generator.
  generator->setVisible(false);
  // Hidden and disabled, it is still created so that OpenDocument can make a generator editor for
  // ".pgr" files.
  generator->setEnabled(false);
  QAction* exit = MakeAction("ActionFileExit", "&Koniec");
  exit->setShortcut(QKeySequence("Alt+F4"));
  connect(exit, &QAction::triggered, this, &QWidget::close);

  onTrigger(MakeAction("ActionCancel", "Anuluj transakcję", Glyph(QColor(0xc0, 0x39, 0x2b), "✕")),
            [=, this] { SendChecked(controller::CancelTransaction(needKx()->Options())); });
  QAction* settings =
      MakeAction("ActionSettings", "Ustawienia...", Glyph(QColor(0x5d, 0x6d, 0x7e), "⚙"));
  onTrigger(settings, [this] {
    if (options_) {
      options_->ShowPage("Komunikacja");
      options_->ShowSettings();
    }
  });

  QAction* open = MakeAction("ActionCOMOpen", "Otwórz port", Glyph(QColor(0x27, 0xae, 0x60), "▶"));
  open->setCheckable(true);
  // Checkable actions toggle their check mark on click. The buttons are redrawn from the
  // controller's state even when opening fails, so the mark shows the real port state before the
  // error is rethrown.
  onTrigger(open, [=, this] {
    try {
      needKx()->OpenPort();
    } catch (...) {
      ApplyPortButtons(kx_->PortButtons());
      throw;
    }
    ApplyPortButtons(kx_->PortButtons());
  });
  QAction* select =
      MakeAction("ActionCOMSelect", "Wybierz port...", Glyph(QColor(0x29, 0x80, 0xb9), "▾"));
  onTrigger(select, [this] { ActionCOMSelectExecute(); });
  QAction* close =
      MakeAction("ActionCOMClose", "Zamknij port", Glyph(QColor(0x7f, 0x8c, 0x8d), "■"));
  // Same as the open button: on failure the check mark is reset from the controller's state before
  // the error is rethrown.
  close->setCheckable(true);
  onTrigger(close, [=, this] {
    try {
      needKx()->ClosePort();
    } catch (...) {
      ApplyPortButtons(kx_->PortButtons());
      throw;
    }
    ApplyPortButtons(kx_->PortButtons());
  });
  onTrigger(
      MakeAction("ActionCOMReset", "Wyzeruj komunikację", Glyph(QColor(0xe6, 0x7e, 0x22), "↺")),
      [=, this] { needKx()->ClearInput(); });
  onTrigger(MakeAction("ActionPrinetrOperations", "Sterowanie drukarką...",
                       Glyph(QColor(0x1f, 0x4e, 0x79), "☰")),
            [this] {
              if (openOperations_) {
                openOperations_();
              }
            });
  onTrigger(MakeAction("ActionDailyReportWithoutConfirmation",
                       "Raport dobowy bez potwierdzania z klawiatury drukarki",
                       Glyph(QColor(0x16, 0xa0, 0x85), "Z")),
            [this] { DailyReportWithoutConfirmation(); });
  onTrigger(MakeAction("ActionDailyReportWithConfirmation",
                       "Raport dobowy z potwierdzeniem z klawiatury drukarki",
                       Glyph(QColor(0x0e, 0x6e, 0x5c), "ZK")),
            [=, this] { SendChecked(controller::DailyReport(needKx()->Options())); });
  onTrigger(MakeAction("ActionResetCash", "Wyzerowanie stanu gotówki w kasie",
                       Glyph(QColor(0x8e, 0x44, 0xad), "0")),
            [this] { ResetCash(); });
  onTrigger(
      MakeAction("ActionOpenDrawer", "Otwarcie szuflady", Glyph(QColor(0x6d, 0x4c, 0x41), "S")),
      [=, this] { SendChecked(controller::OpenDrawer()); });

  // The protocol number is both the value cast to the printer protocol and the index into the
  // names shown in the protocol panel (0, 1, 2).
  struct ProtocolAction {
    const char* name;
    const char* caption;
    const char* hint;
    const char* sign;
    int protocol;
  };
  const ProtocolAction protocols[] = {
      {"SetHalvernZgodnyProtocolInPrinter", "HALVERN ZGODNY",
       "Ustaw w drukarce protokół HALVERN ZGODNY", "HZ", 0},
      {"SetHalvernProtocolInPrinter", "HALVERN", "Ustaw w drukarce protokół HALVERN", "H", 1},
      {"SetXMLProtocolInPrinter", "XML", "Ustaw w drukarce protokół XML", "X", 2},
  };
  for (const ProtocolAction& p : protocols) {
    QAction* action = MakeAction(p.name, p.caption, Glyph(QColor(0x34, 0x49, 0x5e), p.sign));
    // The full sentence replaces the short hint MakeAction derived from the caption.
    action->setToolTip(p.hint);
    action->setStatusTip(p.hint);
    const int protocol = p.protocol;
    onTrigger(action, [this, protocol] { SetProtocolInPrinter(protocol); });
  }

  // The group is exclusive, so checking one version unchecks the other.
  auto* versions = new QActionGroup(this);
  QAction* plk = MakeAction("SelectPLK", "&Polska");
  plk->setToolTip("Wybór polskiej wersji drukarki fiskalnej");
  plk->setStatusTip(plk->toolTip());
  QAction* mki = MakeAction("SelectMKI", "&Macedońska");
  mki->setToolTip("Wybór macedońskiej wersji drukarki fiskalnej");
  mki->setStatusTip(mki->toolTip());
  for (QAction* a : {plk, mki}) {
    a->setCheckable(true);
    versions->addAction(a);
  }
  plk->setChecked(true);
  // The Macedonian entry is hidden from the menu but can still be checked by SetController when
  // the controller reports version 1.
  mki->setVisible(false);
  onTrigger(plk, [this] { SelectPrinterVersion(0); });
  onTrigger(mki, [this] { SelectPrinterVersion(1); });

  onTrigger(MakeAction("Seqac", "Sekwencje", Glyph(QColor(0x2e, 0x86, 0xc1), "≡")),
            [this] { NewSequencesWindow(); });
  onTrigger(MakeAction("AdvEditor", "Edytor reklam"), [this] {
    CommercialEditor()->show();
    CommercialEditor()->raise();
  });
  onTrigger(MakeAction("ActionTrafficMonitor", "Monitor transmisji"),
            [this] { ShowTrafficMonitor(); });
  onTrigger(MakeAction("ActionCheckUpdates", "Sprawdź dostępność aktualizacji"),
            [this] { CheckForUpdates(); });
  onTrigger(MakeAction("ActionHelpContents", "&Zawartość"), [this] {
    HelpForm()->ShowTopic(kHelpContents);
    HelpForm()->show();
    HelpForm()->raise();
  });
  QAction* helpOn =
      MakeAction("ActionHelpOn", "&Na temat...", Glyph(QColor(0xf3, 0x9c, 0x12), "?"));
  helpOn->setShortcut(QKeySequence("Shift+F1"));
  onTrigger(helpOn, [this] { ActionHelpOnExecute(); });
  onTrigger(MakeAction("ActionHelpAbout", "&O programie..."), [this] {
    TAboutBox about(executable_, this);
    about.exec();
  });

  onTrigger(MakeAction("ActionWindowTileHorizontal", "Sąsiadująco w p&oziomie"),
            [this] { TileHorizontal(); });
  onTrigger(MakeAction("ActionWindowTileVertical", "Sąsiadująco w p&ionie"),
            [this] { TileVertical(); });
  onTrigger(MakeAction("ActionWindowCascade", "&Kaskada"), [this] { mdi_->cascadeSubWindows(); });
  onTrigger(MakeAction("ActionWindowArrange", "&Uporządkuj ikony"), [this] { ArrangeIcons(); });
  onTrigger(MakeAction("ActionWindowMinimizeAll", "Minimalizuj wszystkie okna"), [this] {
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
      w->showMinimized();
    }
  });

  for (int n = 1; n <= 6; ++n) {
    // For n = 3 this makes the action "SelectCOM3", which selects port "COM3". The number is
    // captured by value in each handler.
    const QByteArray name = "SelectCOM" + QByteArray::number(n);
    QAction* action = MakeAction(name.constData(), QString("COM &%1").arg(n));
    addAction(action);  // reachable by its shortcut owner only, as in no menu
    onTrigger(action, [=, this] { needKx()->SelectPort("COM" + std::to_string(n)); });
  }
}

// Relies on BuildActions having run, since every entry is looked up by its action's name.
void TMainForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");
  QMenu* file = bar->addMenu("&Plik");
  file->setObjectName("FileMenu");
  QMenu* fileNew = file->addMenu("&Nowy...");
  fileNew->setObjectName("FileNewMenu");
  fileNew->addAction(Action("ActionFileNewReceipt"));
  fileNew->addAction(Action("ActionFileNewPharmReceipt"));
  fileNew->addAction(Action("ActionFileNewInvoice"));
  fileNew->addAction(Action("ActionFileNewReceiptGenerator"));
  file->addAction(Action("ActionFileOpen"));
  // The active editor's own actions, within reach of the keyboard as well as
  // the tool bar.
  file->addSeparator();
  file->addAction(Action("ActionFileSave"));
  file->addAction(Action("ActionFileSaveAs"));
  file->addAction(Action("ActionFileSend"));
  file->addAction(Action("ActionDatabaseTest"));
  file->addSeparator();
  file->addAction(Action("ActionFileExit"));

  QMenu* tools = bar->addMenu("&Narzędzia");
  tools->setObjectName("ToolsMenu");
  tools->addAction(Action("ActionSettings"));
  tools->addAction(Action("ActionPrinetrOperations"));
  tools->addAction(Action("Seqac"));
  tools->addAction(Action("AdvEditor"));
  tools->addAction(Action("ActionTrafficMonitor"));
  tools->addSeparator();
  QMenu* protocol = tools->addMenu("Ustaw protokół w drukarce");
  protocol->setObjectName("ProtocolMenu");
  protocol->addAction(Action("SetHalvernZgodnyProtocolInPrinter"));
  protocol->addAction(Action("SetHalvernProtocolInPrinter"));
  protocol->addAction(Action("SetXMLProtocolInPrinter"));
  tools->addSeparator();
  tools->addAction(Action("ActionCheckUpdates"));

  QMenu* options = bar->addMenu("Op&cje");
  options->setObjectName("OptionsMenu");
  QMenu* version = options->addMenu("&Wersja urządzenia");
  version->setObjectName("DeviceVersionMenu");
  version->addAction(Action("SelectPLK"));
  version->addAction(Action("SelectMKI"));

  windowMenu_ = bar->addMenu("&Okno");
  windowMenu_->setObjectName("WindowMenu");
  // The separator marks where the list of open windows ends. RebuildWindowMenu removes everything
  // above it and inserts the current windows there.
  windowListEnd_ = windowMenu_->addSeparator();
  windowMenu_->addAction(Action("ActionWindowTileHorizontal"));
  windowMenu_->addAction(Action("ActionWindowTileVertical"));
  windowMenu_->addAction(Action("ActionWindowCascade"));
  windowMenu_->addAction(Action("ActionWindowArrange"));
  windowMenu_->addAction(Action("ActionWindowMinimizeAll"));
  connect(windowMenu_, &QMenu::aboutToShow, this, [this] { RebuildWindowMenu(); });

  QMenu* help = bar->addMenu("Po&moc");
  help->setObjectName("HelpMenu");
  help->addAction(Action("ActionHelpContents"));
  help->addAction(Action("ActionHelpOn"));
  help->addSeparator();
  help->addAction(Action("ActionHelpAbout"));
}

void TMainForm::BuildToolBar() {
  // The filter gives ToolBar1MouseDown every press on the bar itself, which is what the beep
  // gesture uses.
  toolBar_ = addToolBar("Pasek narzędzi");
  toolBar_->setObjectName("ToolBar1");
  toolBar_->setIconSize(QSize(20, 20));
  toolBar_->setMovable(false);
  toolBar_->installEventFilter(this);
  // widgetForAction works only after addAction. The names given here are what findChild looks up
  // below and in ActionCOMSelectExecute and ToolBar1MouseDown.
  auto add = [this](const char* action, const char* button = nullptr) {
    toolBar_->addAction(Action(action));
    if (button) {
      toolBar_->widgetForAction(Action(action))->setObjectName(button);
    }
  };
  add("ActionFileNew");
  add("ActionFileOpen");
  add("ActionFileSave");
  toolBar_->addSeparator();
  add("ActionFileSend");
  add("ActionCancel");
  toolBar_->addSeparator();
  add("ActionSettings", "SettingsTB");
  toolBar_->addSeparator();
  add("ActionCOMOpen", "OpenPortTB");
  add("ActionCOMSelect", "SelectPortTB");
  add("ActionCOMClose", "ClosePortTB");
  add("ActionCOMReset", "ResetPortTB");
  toolBar_->addSeparator();
  add("ActionPrinetrOperations");
  // The way into every printer operation: the one button that names itself.
  if (auto* ops = qobject_cast<QToolButton*>(
          toolBar_->widgetForAction(Action("ActionPrinetrOperations")))) {
    ops->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  toolBar_->addSeparator();
  add("ActionDailyReportWithoutConfirmation");
  add("ActionDailyReportWithConfirmation");
  add("ActionResetCash");
  add("ActionOpenDrawer");
  toolBar_->addSeparator();
  add("SetHalvernZgodnyProtocolInPrinter");
  add("SetHalvernProtocolInPrinter");
  add("SetXMLProtocolInPrinter");
  toolBar_->addSeparator();
  add("ActionHelpOn", "HelpOnTB");
  // Context help numbers of the tool bar's groups.
  for (const char* name : {"OpenPortTB", "SelectPortTB", "ClosePortTB", "ResetPortTB"}) {
    // HelpOnClick reads these numbers, walking up from the clicked widget. The bar and the MDI
    // area carry the main window's topic for everything without its own.
    toolBar_->findChild<QWidget*>(name)->setProperty("helpContext", kHelpPorts);
  }
  toolBar_->findChild<QWidget*>("SettingsTB")->setProperty("helpContext", kHelpSettings);
  for (const char* name :
       {"ActionDailyReportWithoutConfirmation", "ActionDailyReportWithConfirmation",
        "ActionResetCash", "ActionOpenDrawer"}) {
    toolBar_->widgetForAction(Action(name))->setProperty("helpContext", kHelpReports);
  }
  for (const char* name : {"SetHalvernZgodnyProtocolInPrinter", "SetHalvernProtocolInPrinter",
                           "SetXMLProtocolInPrinter"}) {
    toolBar_->widgetForAction(Action(name))->setProperty("helpContext", kHelpProtocols);
  }
  toolBar_->setProperty("helpContext", kHelpMainWindow);
  mdi_->setProperty("helpContext", kHelpMainWindow);
}

// Permanent widgets line up in the order they are added: error label, error type, protocol, port
// state, then progress.
void TMainForm::BuildStatusArea() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar");
  statusPanel_ = new QLabel(bar);
  statusPanel_->setObjectName("StatusPanel");
  statusPanel_->setMinimumWidth(180);
  statusPanel_->setFrameShape(QFrame::StyledPanel);
  statusPanel_->setFrameShadow(QFrame::Sunken);
  // Stays in the status bar (unlike a message, which the next hint replaces)
  // for as long as the printer is missing.
  portNotice_ = new QLabel(bar);
  portNotice_->setObjectName("PortNotice");
  portNotice_->setWordWrap(false);
  portNotice_->setVisible(false);
  bar->addWidget(portNotice_, 1);
  // The error-handling type decides whether a refusal shows in this window at
  // all (type 0 shows it only on the printer's display), so it is always in
  // sight and can be switched here.
  auto* errorLabel = new QLabel(QStringLiteral("Obsługa błędów:"), bar);
  errorLabel->setObjectName("ErrorTypeLabel");
  errorTypeCB_ = new QComboBox(bar);
  errorTypeCB_->setObjectName("ErrorTypeCB");
  // One entry per error-handling mode, 0 to 5, each shown as its number and label, such as "0 – "
  // followed by that mode's label.
  for (int i = 0; i < 6; ++i) {
    errorTypeCB_->addItem(
        QString("%1 – %2").arg(i).arg(Q(controller::kErrorHandlingModeLabels[i])));
  }
  errorTypeCB_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  errorTypeCB_->setToolTip(
      QStringLiteral("Typ obsługi błędów drukarki. W typie 0 drukarka pokazuje odmowę tylko na "
                     "swoim wyświetlaczu; pozostałe typy odczytują status po każdym poleceniu."));
  errorLabel->setBuddy(errorTypeCB_);
  // activated fires only on a user choice, not on setCurrentIndex, so ShowErrorHandlingType does
  // not trigger this again. Both after a failure and after success, the combo box shows the mode
  // the controller actually holds, and the hook receives that mode.
  connect(errorTypeCB_, &QComboBox::activated, this, [this](int type) {
    RunAction([this, type] {
      if (!kx_) {
        return;
      }
      try {
        kx_->SetErrorHandlingMode(type);
      } catch (...) {
        ShowErrorHandlingType(kx_->ErrorHandlingMode());
        throw;
      }
      ShowErrorHandlingType(kx_->ErrorHandlingMode());
      if (ErrorHandlingTypeChosen) {
        ErrorHandlingTypeChosen(kx_->ErrorHandlingMode());
      }
    });
  });
  bar->addPermanentWidget(errorLabel);
  bar->addPermanentWidget(errorTypeCB_);
  protocolPanel_ = new QLabel(QStringLiteral("Protokół: nieustawiony"), bar);
  protocolPanel_->setObjectName("ProtocolPanel");
  protocolPanel_->setFrameShape(QFrame::StyledPanel);
  protocolPanel_->setFrameShadow(QFrame::Sunken);
  protocolPanel_->setToolTip(
      QStringLiteral("Protokół ustawiony w drukarce przyciskami protokołów w tym programie"));
  bar->addPermanentWidget(protocolPanel_);
  bar->addPermanentWidget(statusPanel_);
  progressBar_ = new QProgressBar(bar);
  progressBar_->setObjectName("ProgressBar");
  progressBar_->setMaximumWidth(160);
  progressBar_->setMaximumHeight(16);
  progressBar_->setTextVisible(false);
  progressBar_->setVisible(false);
  bar->addPermanentWidget(progressBar_);
}

// A stored folder that no longer exists is replaced by the documents folder. If that is unknown
// too, the home folder is used.
void TMainForm::LoadSettings() {
  const QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
  // The folder used last; the first time the user's documents, never the
  // folder the program happens to be built or installed in.
  currDir_ = ini.value("Configuration/CurrDir").toString();
  if (currDir_.isEmpty() || !QFileInfo(currDir_).isDir()) {
    currDir_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (currDir_.isEmpty()) {
      currDir_ = QDir::homePath();
    }
  }
}

// Out-of-range numbers leave the current selection unchanged.
void TMainForm::ShowErrorHandlingType(int type) {
  if (errorTypeCB_ && type >= 0 && type < errorTypeCB_->count()) {
    errorTypeCB_->setCurrentIndex(type);
  }
}

void TMainForm::ShowStatus(const QString& text) {
  statusBar()->showMessage(text);
}

// Builds the dock only once; later calls do nothing.
void TMainForm::EnableEmulatorDisplay() {
  if (displayDock_) {
    return;
  }
  displayDock_ = new QDockWidget(QStringLiteral("Wyświetlacz emulatora drukarki"), this);
  displayDock_->setObjectName("EmulatorDisplayDock");
  displayDock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  displayView_ = new QPlainTextEdit(displayDock_);
  displayView_->setObjectName("EmulatorDisplay");
  displayView_->setReadOnly(true);
  displayView_->setLineWrapMode(QPlainTextEdit::NoWrap);
  displayView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  displayView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSizeF(mono.pointSizeF() * 1.3);
  displayView_->setFont(mono);
  QPalette lcd = displayView_->palette();
  lcd.setColor(QPalette::Base, QColor(0x10, 0x30, 0x20));
  lcd.setColor(QPalette::Text, QColor(0x7c, 0xff, 0xa8));
  displayView_->setPalette(lcd);
  const QFontMetrics metrics(mono);
  // Fits two text lines. With a line spacing of 17 and a frame width of 1 this gives 17 * 2 + 2 +
  // 10 = 46 pixels.
  displayView_->setFixedHeight(metrics.lineSpacing() * 2 + 2 * displayView_->frameWidth() + 10);
  // The display as the printer has it, and beside it what it is for: in the
  // first error-handling type a refusal shows nowhere else.
  auto* panel = new QWidget(displayDock_);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(6, 2, 6, 2);
  displayView_->setParent(panel);
  // Wide enough for 21 'M' characters of the fixed font plus frame and padding.
  displayView_->setFixedWidth(metrics.horizontalAdvance(QString(21, QLatin1Char('M'))) +
                              2 * displayView_->frameWidth() + 12);
  row->addWidget(displayView_);
  auto* note = new QLabel(
      QStringLiteral("Wyświetlacz wbudowanego emulatora drukarki. W typie obsługi błędów 0 "
                     "(„Wyświetlanie komunikatów na wyświetlaczu”) drukarka pokazuje "
                     "odmowę wykonania polecenia tylko tutaj; inne typy odczytują status i "
                     "zgłaszają błąd w programie."),
      panel);
  note->setObjectName("EmulatorDisplayNote");
  note->setWordWrap(true);
  row->addWidget(note, 1);
  displayDock_->setWidget(panel);
  addDockWidget(Qt::BottomDockWidgetArea, displayDock_);
}

// Does nothing until EnableEmulatorDisplay has built the view. Each row of the display becomes one
// line of text.
void TMainForm::ShowEmulatorDisplay(const std::vector<std::string>& rows) {
  if (!displayView_) {
    return;
  }
  QStringList lines;
  for (const std::string& row : rows) {
    lines << Q(row);
  }
  displayView_->setPlainText(lines.join(QLatin1Char('\n')));
}

void TMainForm::CheckForUpdates() {
  // No update source is defined for this program: say so instead of doing nothing.
  if (prompts_) {
    prompts_->ShowMessage(
        "Sprawdzanie aktualizacji nie jest dostępne: program nie ma skąd pobrać informacji o "
        "nowszych wersjach. Zainstalowana wersja: " +
        (versionText_.isEmpty() ? std::string("nieznana") : versionText_.toStdString()) + ".");
  }
}

void TMainForm::OpenLinkSettingsEditor() {
  // The link settings editor for a new, empty setting; its result is not used.
  link::TCommConfigEditor editor(this);
  // Its log buttons act on the transmission log; the workbench keeps none,
  // so they say so rather than do nothing.
  const struct {
    // Each button gets its log action and an optional status message to show once the action
    // succeeds.
    const char* name;
    std::function<bool()> run;
    const char* done;
  } logButtons[] = {
      {"ShowLog", [] { return link::ShowLog(); }, nullptr},
      {"SendLog", [&editor] { return link::SendLog(&editor); }, nullptr},
      {"ClearLog", [] { return link::ClearLog(); }, "Log transmisji wyczyszczono."},
      {"DeleteLogs", [] { return link::DeleteOldLogs(); }, "Stare logi transmisji usunięto."},
  };
  for (const auto& b : logButtons) {
    auto* button = editor.findChild<QPushButton*>(b.name);
    if (!button) {
      continue;
    }
    // Only the editor's own handlers on the button are removed, and the handler below replaces
    // them.
    disconnect(button, &QPushButton::clicked, &editor, nullptr);
    const std::function<bool()> run = b.run;
    const char* done = b.done;
    connect(button, &QPushButton::clicked, &editor, [this, &editor, run, done] {
      // The constructor installs no logger, so normally this message is what the buttons show.
      if (!link::Logger()) {
        QMessageBox::information(
            &editor, QApplication::applicationDisplayName(),
            QStringLiteral("Log transmisji nie jest prowadzony: ten program nie zapisuje "
                           "przebiegu transmisji do pliku, więc nie ma czego pokazać, wysłać "
                           "ani wyczyścić."));
        return;
      }
      if (!run()) {
        QMessageBox::warning(&editor, QApplication::applicationDisplayName(),
                             QStringLiteral("Nie udało się otworzyć logu transmisji %1: brak "
                                            "programu, który by go pokazał.")
                                 .arg(Q(link::Logger()->FileName())));
        return;
      }
      if (done) {
        ShowStatus(QString::fromUtf8(done));
      }
    });
  }
  // The editor starts from an empty setting string.
  std::string config;
  if (LinkSettingsEditorShown) {
    // The hook is queued on a zero timer, so it runs from the event loop rather than before
    // EditConfigString is called. It receives the editor living on this stack frame.
    QTimer::singleShot(0, &editor, [this, &editor] { LinkSettingsEditorShown(&editor); });
  }
  editor.EditConfigString(config, true);
}

// Stored in the user settings under "Halvern/KestraPL", separate from the program's ini file.
// Without a stored geometry, or if it cannot be restored, the window is 1024 by 700 and centred on
// the primary screen.
void TMainForm::ReadPlacement() {
  const QSettings placement("Halvern", "KestraPL");
  const QByteArray geometry = placement.value("MainForm/Geometry").toByteArray();
  if (geometry.isEmpty() || !restoreGeometry(geometry)) {
    resize(1024, 700);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
  }
}

void TMainForm::WritePlacement() const {
  QSettings placement("Halvern", "KestraPL");
  placement.setValue("MainForm/Geometry", saveGeometry());
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Every changed document asks first; "Anuluj" (or a save that did not
  // happen) keeps the workbench open with everything as it was.
  for (QMdiSubWindow* window : mdi_->subWindowList()) {
    // Each window is activated before being asked to close, so the user sees which document is
    // asking. The first refusal stops the loop, and nothing is saved then.
    mdi_->setActiveSubWindow(window);
    if (!window->close()) {
      event->ignore();
      return;
    }
  }
  // The last folder is written only once every window has agreed to close.
  QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
  ini.setValue("Configuration/CurrDir", currDir_);
  ini.sync();
  WritePlacement();
  if (helpMode_) {
    EndHelpMode();
  }
  if (help_) {
    help_->close();
  }
  event->accept();
}

// A null controller leaves the controller-dependent actions reporting "not ready" when used.
// Otherwise the port buttons, port notice, error type and version are shown from its current state
// and kept in step with its signals.
void TMainForm::SetController(controller::TKX400* kx, controller::IUserPrompts* prompts) {
  kx_ = kx;
  prompts_ = prompts;
  if (!kx_) {
    return;
  }
  connect(kx_, &controller::TKX400::portButtonsChanged, this,
          [this](const controller::TPortButtons& b) { ApplyPortButtons(b); });
  ApplyPortButtons(kx_->PortButtons());
  // Empty text hides the notice without translating it; any other text is translated and also set
  // as the tooltip.
  const auto showNotice = [this](const QString& text) {
    const QString shown = text.isEmpty() ? text : Translator().TranslateText(text);
    portNotice_->setText(shown);
    portNotice_->setToolTip(shown);
    portNotice_->setVisible(!shown.isEmpty());
  };
  connect(kx_, &controller::TKX400::portNoticeChanged, this, showNotice);
  showNotice(Q(kx_->PortNotice()));
  ShowErrorHandlingType(kx_->ErrorHandlingMode());
  Action(kx_->PrinterVersion() == 1 ? "SelectMKI" : "SelectPLK")->setChecked(true);
}

void TMainForm::SetOperationsDialogOpener(std::function<void()> opener) {
  openOperations_ = std::move(opener);
}

// The port state panel shows the hint of whichever button is pressed: the open hint while open,
// the close hint otherwise.
void TMainForm::ApplyPortButtons(const controller::TPortButtons& b) {
  QAction* open = Action("ActionCOMOpen");
  QAction* close = Action("ActionCOMClose");
  open->setChecked(b.openPressed);
  open->setToolTip(Translator().TranslateText(Q(b.openHint)));
  open->setStatusTip(open->toolTip());
  close->setChecked(b.closePressed);
  close->setToolTip(Translator().TranslateText(Q(b.closeHint)));
  close->setStatusTip(close->toolTip());
  Action("ActionCOMReset")->setEnabled(b.resetEnabled);
  statusPanel_->setText(b.openPressed ? open->toolTip() : close->toolTip());
}

// Rebuilt from a fresh scan each time the menu opens. The items are exclusive, and each one
// selects its port through RunAction, so errors are reported.
QMenu* TMainForm::BuildPortMenu() {
  comMenu_->clear();
  std::vector<std::string> ports =
      link::OrderPortNames(ports_ ? ports_() : std::vector<std::string>{});
  const std::string current = kx_ ? kx_->PortName() : std::string();
  // The port in use stays in the menu, marked, even when the scan does not
  // find it (a pseudo-terminal, a path typed by hand).
  const bool serialCurrent = kx_ && !kx_->UseTCP() && link::ParsePortName(current).has_value();
  // Only a serial port in use is added, and only when the scan did not already list it under an
  // equivalent name.
  if (serialCurrent && std::none_of(ports.begin(), ports.end(), [&current](const std::string& p) {
        return link::SamePort(p, current);
      })) {
    ports.push_back(current);
  }
  auto* group = new QActionGroup(comMenu_);
  for (const link::TSerialPortEntry& entry : link::DescribeSerialPorts(ports)) {
    const std::string& name = entry.name;
    QAction* item = comMenu_->addAction(Q(entry.label));
    item->setCheckable(true);
    group->addAction(item);
    // A classic COMn entry stands for port n; a device path for itself.
    std::string port = name;
    // "COM07" is stored with the number 7 and selects "COM7". A "COM" name whose rest is empty, is
    // not digits or has more than 3 digits throws, and the menu is not shown.
    if (name.rfind("COM", 0) == 0) {
      const std::string number = name.substr(3);
      const bool digits = !number.empty() && number.size() <= 3 &&
                          std::all_of(number.begin(), number.end(),
                                      [](unsigned char c) { return std::isdigit(c); });
      if (!digits) {
        throw EMainFormError("'" + number + "' nie jest poprawną liczbą całkowitą.");
      }
      item->setData(std::stoi(number));
      port = "COM" + std::to_string(std::stoi(number));
    }
    item->setChecked(serialCurrent && link::SamePort(name, current));
    item->setToolTip(Q(name));
    connect(item, &QAction::triggered, this, [this, port] {
      RunAction([this, port] {
        if (kx_) {
          kx_->SelectPort(port);
          ApplyPortButtons(kx_->PortButtons());
        }
      });
    });
  }
  if (ports.empty()) {
    QAction* none = comMenu_->addAction(QStringLiteral("Nie znaleziono portów szeregowych"));
    none->setEnabled(false);
  }
  comMenu_->addSeparator();
  QAction* typed = comMenu_->addAction(QStringLiteral("Inne urządzenie..."));
  typed->setObjectName("PortPathItem");
  connect(typed, &QAction::triggered, this, [this] { RunAction([this] { ChoosePortPath(); }); });
  return comMenu_;
}

// With TCP in use the prompt starts from "/dev/" instead of a network address. The
// ChoosePortPathText hook, when set, replaces the input dialog. A cancelled or blank entry changes
// nothing.
void TMainForm::ChoosePortPath() {
  if (!kx_) {
    return;
  }
  bool ok = false;
  const QString current = kx_->UseTCP() ? QStringLiteral("/dev/") : Q(kx_->PortName());
  const QString path =
      (ChoosePortPathText ? ChoosePortPathText(current, &ok)
                          : QInputDialog::getText(this, QStringLiteral("Wybierz port"),
                                                  QStringLiteral("Ścieżka urządzenia (np. "
                                                                 "/dev/ttyUSB0) albo COMn:"),
                                                  QLineEdit::Normal, current, &ok))
          .trimmed();
  if (!ok || path.isEmpty()) {
    return;
  }
  // Names that the port parser rejects are refused before the controller sees them.
  if (!link::ParsePortName(path.toStdString())) {
    throw EMainFormError("„" + path.toStdString() +
                         "” nie jest nazwą portu: podaj ścieżkę urządzenia albo COMn.");
  }
  kx_->SelectPort(path.toStdString());
  ApplyPortButtons(kx_->PortButtons());
}

// The button is held down while the menu is open. The menu opens 4 pixels below the button, or at
// the cursor when the button cannot be found.
void TMainForm::ActionCOMSelectExecute() {
  auto* button = qobject_cast<QToolButton*>(toolBar_->findChild<QWidget*>("SelectPortTB"));
  QMenu* menu = BuildPortMenu();
  if (button) {
    button->setDown(true);
  }
  const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height() + 4)) : QCursor::pos();
  menu->exec(at);
  if (button) {
    button->setDown(false);
  }
}

void TMainForm::DailyReportWithoutConfirmation() {
  if (!kx_) {
    return;
  }
  // The year is read from characters 0–3, the month from 5–6 and the day from 8–9. A clock text
  // with non-digits there makes stoi throw, which RunAction reports.
  const std::string clock = kx_->ReadPrinterClock();
  // "YYYY-MM-DD HH:NN": the report goes out with the printer's own date.
  if (clock.size() < 10 || clock[4] != '-' || clock[7] != '-') {
    throw EMainFormError("Nie udało się odczytać daty z zegara drukarki.");
  }
  const controller::TReportDate date{std::stoi(clock.substr(0, 4)), std::stoi(clock.substr(5, 2)),
                                     std::stoi(clock.substr(8, 2))};
  SendChecked(controller::DailyReport(kx_->Options(), date));
}

// Each command is followed by a status check. A controller error from it is marked as shown, so
// RunAction does not show a second dialog. Other exceptions pass on unmarked.
void TMainForm::SendChecked(const controller::TCommand& command) {
  if (!kx_) {
    throw EMainFormError("Sterownik drukarki nie jest gotowy.");
  }
  kx_->Send(command);
  // The status-reading types ask the printer how the command went, so a
  // refusal is shown here too (the first type leaves it to the printer's display).
  try {
    kx_->CheckStatus();
  } catch (controller::EKX400Error& e) {
    e.MarkShown();  // the printer error dialog has shown it in full
    throw;
  }
}

// The amount read back is passed unchanged as the amount to withdraw.
void TMainForm::ResetCash() {
  if (!kx_) {
    return;
  }
  const std::string cash = kx_->ReadCashState();
  // Without the amount in the drawer there is nothing sound to withdraw.
  if (cash.empty()) {
    throw EMainFormError("Nie udało się odczytać stanu gotówki w kasie.");
  }
  SendChecked(controller::CashWithdrawal(kx_->Options(), cash));
}

void TMainForm::SetProtocolInPrinter(int protocol) {
  if (!kx_) {
    return;
  }
  // All packets of the switch sequence are sent in order without reading any answer.
  for (const protocol::FlaggedPacket& packet :
       protocol::ProtocolSwitchSequence(static_cast<protocol::PrinterProtocol>(protocol))) {
    kx_->SendCommand(packet.bytes, packet.flags);
  }
  // No answer is read, so this is what was sent last, not what the printer confirmed.
  static const char* const kNames[] = {"HALVERN ZGODNY", "HALVERN", "XML"};
  // The clamp keeps the name lookup within the three names for any number.
  protocolPanel_->setText(QStringLiteral("Protokół: %1").arg(kNames[std::clamp(protocol, 0, 2)]));
}

// The menu check marks follow the choice even when no controller is set.
void TMainForm::SelectPrinterVersion(int version) {
  if (kx_) {
    kx_->SetPrinterVersion(version);
  }
  Action("SelectPLK")->setChecked(version == 0);
  Action("SelectMKI")->setChecked(version == 1);
}

// Qt::Vertical stacks the windows top to bottom, each as wide as the area.
void TMainForm::TileHorizontal() {
  Tile(Qt::Vertical);
}

void TMainForm::TileVertical() {
  Tile(Qt::Horizontal);
}

// Lays the windows that are not minimised out one after another along
// `direction`, each taking an equal share of the area.
void TMainForm::Tile(Qt::Orientation direction) {
  // Integer shares: three windows in a 601-pixel-high area get 200 pixels each, and the last pixel
  // stays empty. Minimised windows are left where they are.
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : mdi_->subWindowList()) {
    if (!w->isMinimized()) {
      windows << w;
    }
  }
  if (windows.isEmpty()) {
    return;
  }
  const QRect area = mdi_->viewport()->rect();
  const int n = static_cast<int>(windows.size());
  const bool stacked = direction == Qt::Vertical;
  const int share = (stacked ? area.height() : area.width()) / n;
  for (int i = 0; i < n; ++i) {
    windows[i]->showNormal();
    if (stacked) {
      windows[i]->setGeometry(0, i * share, area.width(), share);
    } else {
      windows[i]->setGeometry(i * share, 0, share, area.height());
    }
  }
}

// Minimised windows are placed left to right along the bottom, starting a new row above when the
// next one would overflow. With windows 160 wide in a 400-wide area, the third moves up to a new
// row.
void TMainForm::ArrangeIcons() {
  const QRect area = mdi_->viewport()->rect();
  int x = 0;
  int y = area.bottom();
  for (QMdiSubWindow* w : mdi_->subWindowList()) {
    if (!w->isMinimized()) {
      continue;
    }
    const QSize size = w->size();
    if (x + size.width() > area.width() && x > 0) {
      x = 0;
      y -= size.height();
    }
    w->move(x, y - size.height() + 1);
    x += size.width();
  }
}

// Removes the old window entries above the separator. deleteLater is used because they may still
// be in use while the menu is handling an event. New entries are numbered from &1 as mnemonics,
// and the active window is checked.
void TMainForm::RebuildWindowMenu() {
  for (QAction* a : windowMenu_->actions()) {
    if (a == windowListEnd_) {
      break;
    }
    windowMenu_->removeAction(a);
    a->deleteLater();
  }
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
  windowListEnd_->setVisible(!windows.isEmpty());
  int n = 1;
  for (QMdiSubWindow* w : windows) {
    auto* item = new QAction(QString("&%1 %2").arg(n++).arg(w->windowTitle()), windowMenu_);
    item->setCheckable(true);
    item->setChecked(w == mdi_->activeSubWindow());
    connect(item, &QAction::triggered, this, [this, w] { mdi_->setActiveSubWindow(w); });
    windowMenu_->insertAction(windowListEnd_, item);
  }
}

// Created on first use and kept for the rest of the session.
THelpForm* TMainForm::HelpForm() {
  if (!help_) {
    help_ = new THelpForm(this);
  }
  return help_;
}

// The application-wide filter sends the next mouse press anywhere to HelpOnClick, and Escape
// cancels.
void TMainForm::ActionHelpOnExecute() {
  if (helpMode_) {
    return;
  }
  helpMode_ = true;
  QApplication::setOverrideCursor(Qt::WhatsThisCursor);
  qApp->installEventFilter(this);
}

// The guard keeps the cursor restore paired with the single setOverrideCursor, so a second call
// cannot pop another cursor.
void TMainForm::EndHelpMode() {
  if (!helpMode_) {
    return;
  }
  helpMode_ = false;
  qApp->removeEventFilter(this);
  QApplication::restoreOverrideCursor();
}

// Help mode ends before the lookup. The first non-zero helpContext on the way up from the clicked
// widget decides the topic. Numbers below 100 open the help window, and larger numbers show the
// topic's HTML as a What's This popup at the click.
void TMainForm::HelpOnClick(const QPoint& globalPos) {
  EndHelpMode();
  QWidget* target = QApplication::widgetAt(globalPos);
  int context = 0;
  for (QWidget* w = target; w && context == 0; w = w->parentWidget()) {
    context = w->property("helpContext").toInt();
  }
  if (!target || context == 0) {
    return;
  }
  if (context < 100) {
    HelpForm()->ShowTopic(context);
    HelpForm()->show();
    HelpForm()->raise();
  } else {
    QWhatsThis::showText(globalPos, HelpTopic(context), target);
  }
}

// The gesture is two Shift+Ctrl presses on the bar to the right of the help button. The first
// press only sets the mark, the second starts the timer, and presses are ignored while the timer
// runs. The position is in tool bar coordinates, the same as the button's geometry.
void TMainForm::ToolBar1MouseDown(const QPoint& pos, Qt::KeyboardModifiers modifiers) {
  if (beepTimer_->isActive()) {
    return;
  }
  QWidget* helpButton = toolBar_->findChild<QWidget*>("HelpOnTB");
  if (!helpButton || pos.x() <= helpButton->geometry().right()) {
    return;
  }
  if ((modifiers & Qt::ShiftModifier) && (modifiers & Qt::ControlModifier)) {
    if (!beepMark_) {
      beepMark_ = true;
    } else {
      beepTimer_->start();
    }
  }
}

// Three beeps, with a BeepPauseMs pause only between them. The local loop keeps out user input, so
// clicks during the pauses cannot start anything else.
void TMainForm::BeepTimerTimer() {
  beepTimer_->stop();
  beepMark_ = false;
  RunAction([this] {
    if (!kx_) {
      return;
    }
    for (int i = 0; i < 3; ++i) {
      if (i > 0) {
        QEventLoop pause;
        QTimer::singleShot(BeepPauseMs, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
      }
      kx_->Send(controller::Beep());
    }
  });
}

// Help mode is checked first because the application-wide filter sees events for every object, and
// it consumes the press or Escape. A press on the tool bar is passed on, so the button under it
// still works.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (helpMode_ && event->type() == QEvent::MouseButtonPress) {
    HelpOnClick(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    return true;
  }
  if (helpMode_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    EndHelpMode();
    return true;
  }
  if (watched == toolBar_ && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    ToolBar1MouseDown(mouse->position().toPoint(), mouse->modifiers());
  }
  // A double-click on the empty MDI background opens the link settings editor and is consumed.
  if (watched == mdi_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    OpenLinkSettingsEditor();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::SetDocTypesDialog(workspace::TDocTypesDlg* dialog) {
  docTypes_ = dialog;
  if (docTypes_) {
    // The dialog offers only receipt, pharmacy receipt and invoice; generator files are recognised
    // by their extension instead.
    docTypes_->SetAvailableTypes({1, 2, 3});
  }
}

int TMainForm::AskDocumentType() {
  if (!docTypes_) {
    return 0;
  }
  docTypes_->exec();
  lastDocumentType_ = docTypes_->Result();
  return lastDocumentType_;
}

// The editor is deleted when closed, and it reads and updates the shared current folder through
// the two callbacks. It is wrapped in TEditorScroller so closing the window asks the editor first.
// Its window title follows the document name.
template <class TEditor>
TEditor* TMainForm::AddEditor() {
  if (!kx_) {
    throw EMainFormError("Sterownik drukarki nie jest gotowy.");
  }
  auto* editor = new TEditor(*kx_);
  editor->setAttribute(Qt::WA_DeleteOnClose);
  editor->StartFolder = [this] { return currDir_; };
  editor->FolderUsed = [this](const QString& folder) { currDir_ = folder; };
  connect(editor, &TEditor::statusMessage, this, &TMainForm::ShowStatus);
  Translator().Translate(editor);
  QMdiSubWindow* window = mdi_->addSubWindow(new TEditorScroller(editor));
  window->setWindowTitle(editor->windowTitle());
  connect(editor, &TEditor::documentNameChanged, window,
          [window, editor] { window->setWindowTitle(editor->windowTitle()); });
  window->show();
  mdi_->setActiveSubWindow(window);
  UpdateDocumentActions();
  return editor;
}

documents::TReceiptForm* TMainForm::NewReceiptEditor() {
  return AddEditor<documents::TReceiptForm>();
}

documents::TPharmReceiptForm* TMainForm::NewPharmacyEditor() {
  return AddEditor<documents::TPharmReceiptForm>();
}

documents::TInvoiceForm* TMainForm::NewInvoiceEditor() {
  return AddEditor<documents::TInvoiceForm>();
}

documents::TReceiptGeneratorForm* TMainForm::NewGeneratorEditor() {
  return AddEditor<documents::TReceiptGeneratorForm>();
}

// Not wrapped in a scroller, so it is not counted as a document editor.
sequences::TSequetionForm* TMainForm::NewSequencesWindow() {
  if (!kx_) {
    throw EMainFormError("Sterownik drukarki nie jest gotowy.");
  }
  auto* form = new sequences::TSequetionForm(*kx_);
  Translator().Translate(form);
  QMdiSubWindow* window = mdi_->addSubWindow(form);
  window->show();
  mdi_->setActiveSubWindow(window);
  return form;
}

frames::TCommercialEditorForm* TMainForm::CommercialEditor() {
  if (!commercialEditor_) {
    commercialEditor_ = new frames::TCommercialEditorForm(kx_, this);
    Translator().Translate(commercialEditor_);
  }
  return commercialEditor_;
}

// Created once; later calls bring the same window to the front.
monitor::TMonitorForm* TMainForm::ShowTrafficMonitor() {
  if (!kx_) {
    throw EMainFormError("Sterownik drukarki nie jest gotowy.");
  }
  if (!monitor_) {
    monitor_ = new monitor::TMonitorForm(*kx_, this);
    Translator().Translate(monitor_);
  }
  monitor_->show();
  monitor_->raise();
  monitor_->activateWindow();
  return monitor_;
}

documents::TReceiptForm* TMainForm::ActiveReceiptEditor() const {
  return qobject_cast<documents::TReceiptForm*>(ActiveDocumentEditor());
}

// Unwraps the active window's scroller to reach the editor. Anything that is not one of the four
// editor types, such as the sequences window, gives null.
QWidget* TMainForm::ActiveDocumentEditor() const {
  QMdiSubWindow* window = mdi_->activeSubWindow();
  auto* scroller = window ? qobject_cast<QScrollArea*>(window->widget()) : nullptr;
  QWidget* editor = scroller ? scroller->widget() : nullptr;
  return VisitEditor(editor, [](auto&) {}) ? editor : nullptr;
}

bool TMainForm::OpenDocument(const QString& fileName, int type) {
  QWidget* editor = nullptr;
  switch (type) {
    case 1:
      editor = NewReceiptEditor();
      break;
    case 2:
      editor = NewPharmacyEditor();
      break;
    case 3:
      editor = NewInvoiceEditor();
      break;
    case 4:
      editor = NewGeneratorEditor();
      break;
    default:
      return false;
  }
  bool loaded = false;
  VisitEditor(editor, [&](auto& e) { loaded = e.LoadFromFile(fileName); });
  if (!loaded) {
    // The editor said why; an empty window named after nothing is no use.
    for (QWidget* w = editor->parentWidget(); w; w = w->parentWidget()) {
      // The editor's parents are walked up to its MDI window, which is closed so that no empty
      // editor remains.
      if (auto* window = qobject_cast<QMdiSubWindow*>(w)) {
        window->close();
        break;
      }
    }
    return false;
  }
  // A successful open makes the file's folder the next starting folder.
  currDir_ = QFileInfo(fileName).absolutePath();
  return true;
}

void TMainForm::ActionFileOpenExecute() {
  std::optional<TOpenChoice> choice;
  if (ChooseOpenFile) {
    choice = ChooseOpenFile(this, currDir_);
  } else {
    const QString receipts = QStringLiteral("Pliki paragonów(*.par)");
    QString filter = receipts;
    const QString name =
        QFileDialog::getOpenFileName(this, Translator().TranslateText("Otwórz"), currDir_,
                                     receipts + QStringLiteral(";;Wszystkie pliki(*.*)"), &filter);
    if (!name.isEmpty()) {
      choice = TOpenChoice{name, filter == receipts};
    }
  }
  if (!choice || choice->fileName.isEmpty()) {
    return;
  }
  // The document types dialog offers the three document kinds; a generator
  // file is known by its extension.
  const bool generator =
      QFileInfo(choice->fileName).suffix().compare(QLatin1String("pgr"), Qt::CaseInsensitive) == 0;
  // The receipt filter means a receipt. Any ".pgr" extension, in any letter case, means the
  // generator. Otherwise the user is asked, and 0 (no choice) opens nothing.
  const int type = choice->receiptFilter ? 1 : generator ? 4 : AskDocumentType();
  if (type != 0) {
    OpenDocument(choice->fileName, type);
  }
}

// Save, save as, send and database check follow whether the active window holds a document editor.
void TMainForm::UpdateDocumentActions() {
  const bool editor = ActiveDocumentEditor() != nullptr;
  for (const char* name :
       {"ActionFileSave", "ActionFileSaveAs", "ActionFileSend", "ActionDatabaseTest"}) {
    Action(name)->setEnabled(editor);
  }
}

}  // namespace kestra::app
