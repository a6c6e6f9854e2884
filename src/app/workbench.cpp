// Copyright (c) 2026 Kestra workbench developers.
// Start-up order, the in-process emulator, and writing the settings at exit.
#include "app/workbench.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QStatusBar>

#include <QApplication>
#include <QPainter>
#include <QSplashScreen>
#include <QThread>
#include <QTimer>

#include "app/main_form.h"
#include "app/translator.h"
#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "controller/kx400_error_dlg.h"
#include "documents/receipt_form.h"
#include "emulator/emulator_server.h"
#include "hub/hub_client.h"
#include "link/mpx_comm_device.h"
#include "link/mpx_comm_ui_wait.h"
#include "workspace/operations_dlg.h"

namespace kestra::app {

namespace {

QPixmap SplashPicture() {
  QPixmap pixmap(420, 200);
  pixmap.fill(QColor(0x1f, 0x4e, 0x79));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(QPen(QColor(255, 255, 255, 90), 2));
  p.drawRect(pixmap.rect().adjusted(6, 6, -7, -7));
  // The regular face, spaced out: a bold one would be loaded from its own file
  // just for this picture, which costs start-up more than the rest of it.
  QFont title = QApplication::font();
  title.setPixelSize(46);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 6);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 40, 420, 60), Qt::AlignCenter, "KESTRA");
  QFont sub = QApplication::font();
  sub.setPixelSize(15);
  p.setFont(sub);
  p.drawText(QRect(0, 110, 420, 30), Qt::AlignCenter, "Diagnostyka drukarek fiskalnych HALVERN");
  return pixmap;
}

}  // namespace

TStartOptions ParseArguments(const QStringList& arguments) {
  TStartOptions options;
  for (const QString& arg : arguments) {
    if (arg == "--emulator") {
      options.emulator = true;
    } else if (arg == "--all-pages") {
      options.allPages = true;
    } else if (arg == "--exit-when-idle") {
      options.exitWhenIdle = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg.startsWith("--")) {
      options.errors << QString("Nieznana opcja %1.").arg(arg);
    } else if (!options.settingsString) {
      options.settingsString = arg.toStdString();
    }
  }
  return options;
}

QString UsageText() {
  return "Użycie: KestraPL [--emulator] [\"PortName=...;Host=...;Port=...;Speed=...\"]\n"
         "  --emulator  uruchamia wbudowany emulator drukarki i łączy się z nim przez TCP/IP\n"
         "  --list-pages  wypisuje strony operacji (numer, tytuł, visible/hidden) bez okna\n"
         "  --all-pages  drzewo operacji pokazuje także strony ukryte (serwis)\n"
         "  ustawienia  port główny: PortName (COMn, ścieżka urządzenia albo TCP/IP), Host, Port, "
         "Speed\n";
}

TWorkbench::TWorkbench(const QString& executable, TStartOptions options)
    : executable_(executable), startOptions_(std::move(options)), ports_(DefaultPortLister()) {
  promptsFactory_ = [](QWidget* parent) {
    return std::make_unique<controller::TWidgetPrompts>(parent);
  };
}

TWorkbench::~TWorkbench() {
  Shutdown();
  delete options_;
  delete operations_;
  delete docTypes_;
  // The controller may still tell its prompts something while it closes.
  kx_.reset();
  link::SetHubProvider(nullptr);
  prompts_.reset();
  delete main_;
  main_ = nullptr;
  if (wait_) {
    link::TMPXCommDevice::SetDefaultWaitHook(nullptr);
  }
  if (emulator_) {
    emulator_->Stop();
  }
}

void TWorkbench::StartEmulator() {
  emulator::TEmulatorOptions options;
  options.tcp = true;
  options.tcpAddress = "127.0.0.1";
  options.tcpPort = 0;
  // Every change of the emulated printer's display goes to the main window's
  // panel, on this thread.
  displayRelay_ = std::make_unique<QObject>();
  QObject* relay = displayRelay_.get();
  options.displayChanged = [this, relay](const std::vector<std::string>& rows) {
    QMetaObject::invokeMethod(
        relay,
        [this, rows] {
          if (main_) {
            main_->ShowEmulatorDisplay(rows);
          }
        },
        Qt::QueuedConnection);
  };
  if (ConfigureEmulator) {
    ConfigureEmulator(options);
  }
  emulator_ = std::make_unique<emulator::TEmulatorServer>(options);
  emulator_->Start();
  emulatorSettings_ = "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(emulator_->TcpPort());
}

void TWorkbench::Start() {
  // 1. The splash window, painted before anything slow happens.
  std::unique_ptr<QSplashScreen> splash;
  if (showSplash_) {
    splash = std::make_unique<QSplashScreen>(SplashPicture());
    splash->setObjectName("SplashForm");
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();
    created_.push_back(splash->objectName());
  }
  // Amounts are typed with the desktop's decimal separator; the documents'
  // override turns it into "." on the way out.
  const QString point = QLocale().decimalPoint();
  if (point.size() == 1 && point[0].unicode() < 0x80) {
    controller::DecimalSeparator::SetLocaleSeparator(point[0].toLatin1());
  }
  // 2. The help file the context numbers refer to.
  qApp->setProperty("helpFile", "KestraPL.HLP");
  if (startOptions_.emulator) {
    StartEmulator();
  }

  // 3. The windows, in order.
  main_ = new TMainForm(executable_);
  main_->SetPortLister(ports_);
  if (emulator_) {
    main_->EnableEmulatorDisplay();
    main_->ShowEmulatorDisplay(emulator_->DisplayRows());
  }
  created_.push_back(main_->objectName());

  wait_ = std::make_unique<link::TMPXCommUiWait>();
  wait_->SetStatusBar(main_->StatusBar());
  link::TMPXCommDevice::SetDefaultWaitHook(wait_.get());

  prompts_ = promptsFactory_(main_);
  // Hub port names go through kestra-hub; why a link was refused is told
  // before the controller's own "cannot open" box (a box only from this thread).
  hub::InstallHubClient([this](const std::string& text) {
    if (QThread::currentThread() == qApp->thread()) {
      prompts_->ShowWarning(text);
    } else {
      qWarning("%s", text.c_str());
    }
  });
  kx_ = std::make_unique<controller::TKX400>(*prompts_);
  kx_->setObjectName("KX400");
  controller::TKX400* kx = kx_.get();
  prompts_->OnEscape = [kx] { kx->SetEscPressed(); };
  created_.push_back(kx_->objectName());
  main_->SetController(kx, prompts_.get());
  stored_ = controller::TKX400Settings::Load(controller::SettingsFileName());
  controller::TKX400Settings startSettings = stored_;
  std::optional<std::string> commandLine = startOptions_.settingsString;
  if (emulator_) {
    commandLine = emulatorSettings_;
    // The emulated printer needs no second port; the stored one is kept for next time.
    startSettings.currPC2Port = "Brak";
  }
  kx_->Start(startSettings, commandLine);

  // A first receipt editor, ready for a document.
  receipt_ = main_->NewReceiptEditor();
  created_.push_back(receipt_->objectName());

  controller::TKx400ErrorDlg& errorDlg = prompts_->ErrorDialog();
  created_.push_back(errorDlg.objectName());

  docTypes_ = new workspace::TDocTypesDlg(main_);
  if (docTypes_->objectName().isEmpty()) {
    docTypes_->setObjectName("DocTypesDlg");
  }
  created_.push_back(docTypes_->objectName());
  main_->SetDocTypesDialog(docTypes_);
  workspace::TOperationsDlg::SetShowHiddenPagesOption(startOptions_.allPages);
  operations_ = new workspace::TOperationsDlg(*kx_, main_);
  if (operations_->objectName().isEmpty()) {
    operations_->setObjectName("OperationsDlg");
  }
  created_.push_back(operations_->objectName());
  TMainForm* mainForm = main_;
  // A page ("Obsługa błędów") may switch the error-handling type; the status
  // bar and the settings dialog show what holds afterwards.
  const auto openOperations = [this] {
    operations_->exec();
    main_->ShowErrorHandlingType(kx_->ErrorHandlingMode());
    if (options_) {
      options_->SetErrorHandlingType(kx_->ErrorHandlingMode());
    }
  };
  main_->SetOperationsDialogOpener(openOperations);
  errorDlg.SetOperationsDialogOpener(openOperations);
  TMainForm* main = main_;
  kx_->ClearProgressDisplay = [main] {
    main->ProgressBar()->setValue(main->ProgressBar()->minimum());
    main->StatusPanel()->clear();
    main->statusBar()->clearMessage();
  };

  operations_->SetPageTranslator([](QWidget* page) { Translator().Translate(page); });

  options_ = new TOptionsDlg(*kx_, ports_, main_);
  controller::TWidgetPrompts* prompts = prompts_.get();
  options_->ShowError = [prompts](const std::string& text) { prompts->ShowError(text); };
  main_->SetOptionsDialog(options_);
  options_->ErrorHandlingTypeChanged = [mainForm](int type) {
    mainForm->ShowErrorHandlingType(type);
  };
  main_->ErrorHandlingTypeChosen = [settings = options_](int type) {
    settings->SetErrorHandlingType(type);
  };
  TOptionsDlg* settings = options_;
  operations_->SetConfigureHandler([settings] {
    settings->ShowPage("Komunikacja");
    settings->ShowSettings();
  });
  created_.push_back(options_->objectName());

  // Every window passes its texts through the translator (the main window,
  // the settings dialog, the about box and the help window do so themselves).
  for (QWidget* window : std::initializer_list<QWidget*>{&errorDlg, docTypes_, operations_}) {
    Translator().Translate(window);
  }

  // 4. The printer version stored last time.
  kx_->SetPrinterVersion(stored_.printerVersion);
  main_->SetController(nullptr, nullptr);
  main_->SetController(kx, prompts);

  // 5. Away with the splash; the main window takes over.
  main_->show();
  // Closed at once rather than with finish(), which waits for the window
  // system to report the main window exposed.
  if (splash) {
    splash->close();
  }
  started_ = true;
}

documents::TReceiptForm* TWorkbench::FirstReceiptEditor() const {
  return receipt_;
}

int TWorkbench::Run() {
  if (startOptions_.exitWhenIdle) {
    // A zero timer fires once every event already queued has been handled.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  }
  const int rc = QApplication::exec();
  Shutdown();
  return rc;
}

void TWorkbench::Shutdown() {
  if (!started_ || shutDown_) {
    return;
  }
  shutDown_ = true;
  if (main_ && main_->isVisible()) {
    main_->close();
  }
  controller::TKX400Settings current = kx_->CurrentSettings();
  // A session on the built-in emulator leaves the real printer's settings as they were.
  if (emulator_ && current.currPort == "TCP/IP" && current.ip == "127.0.0.1" &&
      current.tcpPort == emulator_->TcpPort()) {
    current.currPort = stored_.currPort;
    current.ip = stored_.ip;
    current.tcpPort = stored_.tcpPort;
    current.currPortBaudRate = stored_.currPortBaudRate;
  }
  if (emulator_ && current.currPC2Port == "Brak") {
    current.currPC2Port = stored_.currPC2Port;
  }
  current.Save(controller::SettingsFileName());
  kx_->Shutdown();
}

}  // namespace kestra::app
