// Copyright (c) 2026 Kestra workbench developers.
// The workbench's start-up, main window actions, settings dialog and about box,
// with real windows offscreen and the emulated printer in the process.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdint>
#include <ctime>
#include <mutex>

#include "app/about_box.h"
#include "app/help_window.h"
#include "app/main_form.h"
#include "app/options_dlg.h"
#include "app/translator.h"
#include "app/workbench.h"
#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "controller/kx400_error_dlg.h"
#include "documents/receipt_form.h"
#include "emulator/emulator_server.h"
#include "frames/frame_base.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "workspace/operations_dlg.h"

namespace kestra::app {
namespace {

QTemporaryDir& Home() {
  static QTemporaryDir* dir = new QTemporaryDir();
  return *dir;
}

QApplication& App() {
  static int argc = 1;
  static char name[] = "app_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Window placement (native settings) goes to a folder of the test's own.
    qputenv("XDG_CONFIG_HOME", Home().filePath("config").toUtf8());
    // Never destroyed: tearing Qt down among static destructors crashes.
    auto* a = new QApplication(argc, argv);
    QApplication::setApplicationName("KestraPL");
    return a;
  }();
  return *app;
}

// Window prompts whose boxes are recorded instead of shown modally.
class TRecordedWidgetPrompts : public controller::TWidgetPrompts {
 public:
  using TWidgetPrompts::TWidgetPrompts;
  void ShowError(const std::string& text, const std::string& caption) override {
    errors.push_back(caption.empty() ? text : caption + "|" + text);
  }
  void ShowWarning(const std::string& text) override { errors.push_back(text); }
  void ShowMessage(const std::string& text) override { errors.push_back(text); }
  bool AskYesNo(const std::string&) override { return false; }
  void ShowPrinterError(const std::vector<std::string>&, const std::vector<std::string>&) override {
    errors.push_back("printer error dialog");
  }
  std::vector<std::string> errors;
};

// CRC-32 computed bit by bit, apart from zlib.
std::uint32_t BitwiseCrc32(const QByteArray& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : data) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

// The emulator's log shows packets in the short notation.
std::string N(const std::string& bytes) {
  return protocol::ToNotation(bytes, protocol::NotationTable::Short);
}

QString Hex8(std::uint32_t v) {
  return QString("%1").arg(v, 8, 16, QChar('0')).toUpper();
}

// A workbench on the built-in emulator, with its own settings folder, no
// serial ports and recorded prompts.
class WorkbenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(settingsDir_.isValid());
    qputenv("KESTRA_SETTINGS_DIR", settingsDir_.path().toUtf8());
  }

  void StartWorkbench(std::vector<std::string> ports = {}) {
    TStartOptions options;
    options.emulator = true;
    bench_ = std::make_unique<TWorkbench>(QApplication::applicationFilePath(), options);
    bench_->SetPortLister([ports] { return ports; });
    bench_->SetPromptsFactory([this](QWidget* parent) {
      auto p = std::make_unique<TRecordedWidgetPrompts>(parent);
      prompts_ = p.get();
      return p;
    });
    bench_->ConfigureEmulator = [this](emulator::TEmulatorOptions& o) {
      o.log = [this](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex_);
        log_.push_back(line);
      };
      if (clock_) {
        const std::time_t pinned = *clock_;
        o.now = [pinned] { return pinned; };
      }
    };
    bench_->Start();
  }

  // Everything the printer received since the last call, in notation.
  std::string Received() {
    std::lock_guard<std::mutex> lock(logMutex_);
    std::string joined;
    for (const std::string& line : log_) {
      const auto at = line.find(" -> ");
      if (at != std::string::npos) {
        joined += line.substr(at + 4);
      }
    }
    log_.clear();
    return joined;
  }
  // Waits (bounded) until the printer has received `count` bytes' worth of text.
  std::string ReceivedSettled() {
    std::string all;
    for (int i = 0; i < 50; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      std::string more = Received();
      if (more.empty() && !all.empty()) {
        break;
      }
      all += more;
      QThread::msleep(10);
    }
    return all;
  }

  TMainForm& Main() { return *bench_->MainForm(); }
  controller::TKX400& Kx() { return *bench_->Controller(); }
  void Trigger(const char* action) { Main().Action(action)->trigger(); }

  // The workbench (and its emulator thread, which writes the log) goes first.
  void TearDown() override { bench_.reset(); }

  QTemporaryDir settingsDir_;
  std::optional<std::time_t> clock_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
  TRecordedWidgetPrompts* prompts_ = nullptr;
  std::unique_ptr<TWorkbench> bench_;
};

TEST_F(WorkbenchTest, StartsEveryWindowInOrderOnTheEmulatorAndClosesCleanly) {
  StartWorkbench();
  const std::vector<QString> order = bench_->CreationOrder();
  ASSERT_EQ(order.size(), 8u);
  EXPECT_EQ(order[0], "SplashForm");
  EXPECT_EQ(order[1], "MainForm");
  EXPECT_EQ(order[2], "KX400");
  EXPECT_EQ(order[3], "ReceiptForm");
  EXPECT_EQ(order[4], "Kx400ErrorDlg");
  EXPECT_EQ(order[5], bench_->DocTypesDlg()->objectName());
  EXPECT_EQ(order[6], bench_->OperationsDlg()->objectName());
  EXPECT_EQ(order[7], "OptionsDlg");
  ASSERT_NE(bench_->FirstReceiptEditor(), nullptr);
  EXPECT_EQ(Main().ActiveReceiptEditor(), bench_->FirstReceiptEditor());
  EXPECT_TRUE(Main().isVisible());
  EXPECT_EQ(Main().windowTitle(),
            "Diagnostyka drukarek fiskalnych HALVERN. Wersja 0.1.0.0X (32bit)");
  EXPECT_TRUE(Kx().PortOpen());
  EXPECT_EQ(Kx().PortName(), "TCP/IP");
  EXPECT_EQ(bench_->EmulatorSettingsString(),
            "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(bench_->Emulator()->TcpPort()));
  // The settings dialog fixed the start-up settings: Mazovia, mode 0 sent to the printer.
  EXPECT_EQ(Kx().CharacterSet(), protocol::CharacterSet::Mazovia);
  EXPECT_EQ(ReceivedSettled(), N(protocol::BuildPacket("0#e")));
  EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();
  // Actions whose windows do not exist yet are not offered.
  EXPECT_NE(Main().Action("ActionFileNewReceipt"), nullptr);
  EXPECT_EQ(Main().Action("ActionFileNewInvoice"), nullptr);
  EXPECT_EQ(Main().Action("ActionFileNewPharmReceipt"), nullptr);
  EXPECT_FALSE(Main().Action("ActionFileNewReceiptGenerator")->isVisible());
  EXPECT_FALSE(Main().Action("SelectMKI")->isVisible());
  EXPECT_TRUE(Main().Action("SelectPLK")->isChecked());
  EXPECT_EQ(Main().Action("ActionSettings")->toolTip(),
            "Ustawienia programu:   \n · Komunikacja   \n · Obsługa błędów   \n · Paragon   \n"
            " · Dane opcjonalne   \n · Protokoły   ");
  EXPECT_EQ(Main().Action("ActionSettings")->statusTip(), "Ustawienia...");

  // Pictures of the windows for a person to look at.
  const QString shots = qEnvironmentVariable("KESTRA_APP_SCREENSHOTS");
  if (!shots.isEmpty()) {
    Main().resize(1000, 640);
    Main().grab().save(shots + "/main_form.png");
    bench_->OperationsDlg()->show();
    for (int page : {1, 7, 8, 10, 11, 46}) {
      bench_->OperationsDlg()->SelectOperation(page);
      QCoreApplication::processEvents();
      bench_->OperationsDlg()->grab().save(shots + QString("/operations_dlg_%1.png").arg(page));
    }
    bench_->OperationsDlg()->hide();
    bench_->OptionsDlg()->show();
    QCoreApplication::processEvents();
    bench_->OptionsDlg()->grab().save(shots + "/options_dlg.png");
    bench_->OptionsDlg()->Pages()->setCurrentIndex(2);
    bench_->OptionsDlg()->grab().save(shots + "/options_dlg_receipt.png");
    bench_->OptionsDlg()->hide();
    TAboutBox about(QApplication::applicationFilePath());
    about.grab().save(shots + "/about_box.png");
    Main().HelpForm()->ShowTopic(kHelpContents);
    Main().HelpForm()->grab().save(shots + "/help.png");
  }
  Main().close();
  bench_->Shutdown();
  EXPECT_FALSE(Kx().PortOpen());
  // The emulator session leaves the stored main port as it was.
  const QSettings ini(settingsDir_.filePath("KX400Dg.Ini"), QSettings::IniFormat);
  EXPECT_EQ(ini.value("Configuration/CurrPort").toString(), "COM1");
  EXPECT_EQ(ini.value("Configuration/CurrPC2Port").toString(), "Brak");
  EXPECT_FALSE(ini.value("Configuration/CurrDir").toString().isEmpty());
  bench_.reset();
}

TEST_F(WorkbenchTest, PortButtonsFollowTheController) {
  int master = 0, slave = 0;
  char slaveName[256] = {};
  ASSERT_EQ(openpty(&master, &slave, slaveName, nullptr, nullptr), 0);
  const std::string pty = slaveName;
  StartWorkbench({pty});
  QAction* open = Main().Action("ActionCOMOpen");
  QAction* close = Main().Action("ActionCOMClose");
  QAction* reset = Main().Action("ActionCOMReset");
  struct Expect {
    bool openPressed;
    const char* openHint;
    bool closePressed;
    const char* closeHint;
    bool resetEnabled;
  };
  auto check = [&](const Expect& e, const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(open->isChecked(), e.openPressed);
    EXPECT_EQ(open->toolTip().toStdString(), std::string(e.openHint));
    EXPECT_EQ(close->isChecked(), e.closePressed);
    EXPECT_EQ(close->toolTip().toStdString(), std::string(e.closeHint));
    EXPECT_EQ(reset->isEnabled(), e.resetEnabled);
  };
  check({true, "Połączenie z TCP/IP jest otwarte", false, "Zamknięcie połączenia z TCP/IP", true},
        "TCP open");
  Trigger("ActionCOMClose");
  check({false, "Otwarcie portu TCP/IP", true, "Port TCP/IP jest zamknięty", false}, "TCP closed");
  Trigger("ActionCOMOpen");
  check({true, "Połączenie z TCP/IP jest otwarte", false, "Zamknięcie połączenia z TCP/IP", true},
        "TCP reopened");

  // The port menu: with the main port on TCP/IP no entry is ticked.
  QMenu* menu = Main().BuildPortMenu();
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), pty);
  EXPECT_FALSE(menu->actions()[0]->isChecked());
  menu->actions()[0]->trigger();
  EXPECT_EQ(Kx().PortName(), pty);
  const std::string openHint = "Port " + pty + " jest otwarty";
  const std::string closeHint = "Zamknięcie portu " + pty;
  check({true, openHint.c_str(), false, closeHint.c_str(), true}, "pty open");
  menu = Main().BuildPortMenu();
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  Trigger("ActionCOMClose");
  const std::string openPortHint = "Otwarcie portu " + pty;
  const std::string closedHint = "Port " + pty + " jest zamknięty";
  check({false, openPortHint.c_str(), true, closedHint.c_str(), false}, "pty closed");
  EXPECT_TRUE(prompts_->errors.empty());
  bench_.reset();
  ::close(master);
  ::close(slave);
}

TEST_F(WorkbenchTest, PortMenuRefusesAComNameThatIsNoNumber) {
  StartWorkbench({"COM2", "COMX"});
  EXPECT_THROW(Main().BuildPortMenu(), protocol::EKestraError);
  prompts_->errors.clear();
  Main().RunAction([this] { Main().BuildPortMenu(); });
  ASSERT_EQ(prompts_->errors.size(), 1u);
  EXPECT_EQ(prompts_->errors[0], "'X' nie jest poprawną liczbą całkowitą.");
}

TEST_F(WorkbenchTest, ProtocolSwitchingSendsItsExactPackets) {
  StartWorkbench();
  ReceivedSettled();
  const std::string xml0 =
      "<pakiet><konfiguracja akcja=\"ustaw\"><ustaw identyfikator=\"5\">0</ustaw></konfiguracja>"
      "</pakiet>";
  const std::string xml1 =
      "<pakiet><konfiguracja akcja=\"ustaw\"><ustaw identyfikator=\"5\">1</ustaw></konfiguracja>"
      "</pakiet>";
  const struct {
    const char* action;
    std::string expected;
  } cases[] = {
      {"SetHalvernZgodnyProtocolInPrinter", xml0 + protocol::BuildPacket("1^c5\r0\r")},
      {"SetHalvernProtocolInPrinter", xml1 + protocol::BuildPacket("1^c5\r1\r")},
      {"SetXMLProtocolInPrinter", protocol::BuildPacket("1^c5\r2\r")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    Trigger(c.action);
    EXPECT_EQ(ReceivedSettled(), N(c.expected));
  }
  EXPECT_TRUE(prompts_->errors.empty());
}

TEST_F(WorkbenchTest, DailyReportGoesOutWithThePrintersDate) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 1;
  t.tm_hour = 12;
  t.tm_min = 30;
  t.tm_isdst = -1;
  clock_ = std::mktime(&t);
  StartWorkbench();
  ReceivedSettled();
  Trigger("ActionDailyReportWithoutConfirmation");
  const std::string sent = ReceivedSettled();
  EXPECT_NE(sent.find(N(protocol::BuildPacket("1;24;03;01#r"))), std::string::npos) << sent;
  EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();

  Trigger("ActionDailyReportWithConfirmation");
  EXPECT_EQ(ReceivedSettled(), N(protocol::BuildPacket("#r")));
  Trigger("ActionOpenDrawer");
  EXPECT_EQ(ReceivedSettled(), N(protocol::BuildPacket("1$d ", protocol::kAddFrame)));
  Trigger("ActionCancel");
  EXPECT_EQ(ReceivedSettled(), N(protocol::BuildPacket("0$e")));
}

TEST_F(WorkbenchTest, AFailedActionIsShownAndTheWindowStaysUsable) {
  StartWorkbench();
  bench_->Emulator()->Stop();  // the printer goes away
  prompts_->errors.clear();
  Trigger("ActionCOMOpen");
  ASSERT_FALSE(prompts_->errors.empty());
  EXPECT_NE(prompts_->errors.back().find("Nie można nawiązać połączenia TCP/IP."),
            std::string::npos)
      << prompts_->errors.back();
  EXPECT_FALSE(Main().Action("ActionCOMOpen")->isChecked());
  EXPECT_TRUE(Main().Action("ActionCOMClose")->isChecked());
  EXPECT_TRUE(Main().isVisible());
  EXPECT_TRUE(Main().Action("ActionDailyReportWithConfirmation")->isEnabled());
}

TEST_F(WorkbenchTest, ResetCashWithdrawsTheAmountInTheDrawer) {
  StartWorkbench();
  const std::string cash = Kx().ReadCashState();
  ASSERT_FALSE(cash.empty());
  ReceivedSettled();
  Trigger("ActionResetCash");
  const std::string sent = ReceivedSettled();
  EXPECT_NE(sent.find(N(protocol::BuildPacket("#d" + cash + "/"))), std::string::npos) << sent;
  EXPECT_TRUE(prompts_->errors.empty());
}

TEST_F(WorkbenchTest, BeepGestureNeedsTwoShiftCtrlPressesRightOfHelp) {
  StartWorkbench();
  ReceivedSettled();
  QWidget* help = Main().ToolBar1()->findChild<QWidget*>("HelpOnTB");
  ASSERT_NE(help, nullptr);
  const int right = help->geometry().right();
  const auto both = Qt::ShiftModifier | Qt::ControlModifier;
  Main().ToolBar1MouseDown(QPoint(right - 2, 5), both);
  Main().ToolBar1MouseDown(QPoint(right - 2, 5), both);
  EXPECT_FALSE(Main().BeepMark());
  EXPECT_FALSE(Main().BeepTimer()->isActive());
  Main().ToolBar1MouseDown(QPoint(right + 5, 5), Qt::ShiftModifier);
  EXPECT_FALSE(Main().BeepMark());
  Main().ToolBar1MouseDown(QPoint(right + 5, 5), both);
  EXPECT_TRUE(Main().BeepMark());
  EXPECT_FALSE(Main().BeepTimer()->isActive());
  Main().ToolBar1MouseDown(QPoint(right + 5, 5), both);
  EXPECT_TRUE(Main().BeepTimer()->isActive());
  EXPECT_EQ(Main().BeepTimer()->interval(), 2000);
  Main().BeepPauseMs = 20;
  Main().BeepTimerTimer();
  EXPECT_FALSE(Main().BeepTimer()->isActive());
  EXPECT_FALSE(Main().BeepMark());
  EXPECT_EQ(ReceivedSettled(), "<BEL><BEL><BEL>");
}

TEST_F(WorkbenchTest, SettingsRoundTripThroughTheDialog) {
  StartWorkbench({"COM10", "COM2"});
  TOptionsDlg& dlg = *bench_->OptionsDlg();
  dlg.FormShow();
  EXPECT_EQ(dlg.windowTitle(), "Ustawienia programu");
  EXPECT_FALSE(dlg.Pages()->isTabVisible(1));
  EXPECT_TRUE(dlg.IgnoredParamEd()->isHidden());
  EXPECT_EQ(dlg.ProtocolComboBox()->count(), 1);
  QStringList entries;
  for (int i = 0; i < dlg.PortNameCB()->count(); ++i) {
    entries << dlg.PortNameCB()->itemText(i);
  }
  EXPECT_EQ(entries.join(","), "Brak,COM2,COM10,TCP/IP");
  EXPECT_EQ(dlg.PortNameCB()->currentText(), "TCP/IP");
  EXPECT_EQ(dlg.CharacterSetComboBox()->currentText(), "MAZOVIA");

  dlg.CharacterSetComboBox()->setCurrentIndex(3);
  dlg.UseOptionalDataCB()->setChecked(true);
  dlg.CashNameED()->setText("Kasa 7");
  dlg.CashierNameED()->setText("Ewa");
  dlg.DiscountCalculationCO()->setCurrentIndex(1);
  dlg.CalculateReceiptPrintTimeCB()->setChecked(true);
  dlg.accept();
  EXPECT_EQ(Kx().CharacterSet(), protocol::CharacterSet::Cp852);
  EXPECT_EQ(Kx().Options().cashRegisterName, "Kasa 7");
  EXPECT_EQ(Kx().Options().cashierName, "Ewa");
  EXPECT_EQ(dlg.ReceiptSettings().discountCalculation, 1);
  EXPECT_TRUE(dlg.ReceiptSettings().measurePrintTime);
  EXPECT_TRUE(Kx().PortOpen());

  dlg.FormShow();
  EXPECT_EQ(dlg.CharacterSetComboBox()->currentText(), "CP852");
  dlg.UseOptionalDataCB()->setChecked(false);
  EXPECT_FALSE(dlg.CashNameED()->isEnabled());
  dlg.accept();
  EXPECT_EQ(Kx().Options().cashRegisterName, "");
  EXPECT_EQ(Kx().Options().cashierName, "");
  EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();

  bench_->Shutdown();
  EXPECT_EQ(controller::TKX400Settings::Load(settingsDir_.filePath("KX400Dg.Ini")).characterSet, 3);
}

TEST_F(WorkbenchTest, SettingsStringOnTheCommandLineChoosesTheMainPort) {
  emulator::TEmulatorOptions options;
  options.tcp = true;
  emulator::TEmulatorServer printer(options);
  printer.Start();
  TStartOptions start;
  start.settingsString = "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(printer.TcpPort());
  bench_ = std::make_unique<TWorkbench>(QApplication::applicationFilePath(), start);
  bench_->SetPortLister([] { return std::vector<std::string>{}; });
  bench_->SetPromptsFactory([this](QWidget* parent) {
    auto p = std::make_unique<TRecordedWidgetPrompts>(parent);
    prompts_ = p.get();
    return p;
  });
  {
    // The stored second port must not be a serial device this machine lacks.
    QSettings ini(settingsDir_.filePath("KX400Dg.Ini"), QSettings::IniFormat);
    ini.setValue("Configuration/CurrPC2Port", "Brak");
  }
  bench_->Start();
  EXPECT_EQ(bench_->Emulator(), nullptr);
  EXPECT_TRUE(Kx().PortOpen());
  EXPECT_EQ(Kx().TcpPort(), printer.TcpPort());
  EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();
  bench_->Shutdown();
  // A real printer chosen on the command line is remembered.
  const QSettings ini(settingsDir_.filePath("KX400Dg.Ini"), QSettings::IniFormat);
  EXPECT_EQ(ini.value("Configuration/CurrPort").toString(), "TCP/IP");
  EXPECT_EQ(ini.value("Configuration/TCPPort").toInt(), printer.TcpPort());
  bench_.reset();
}

TEST_F(WorkbenchTest, ContextHelpOpensTheTopicOfTheControlClicked) {
  StartWorkbench();
  // Wholly on the (offscreen) screen, where the window under a point is found.
  Main().setGeometry(0, 0, 760, 500);
  QCoreApplication::processEvents();
  QWidget* openButton = Main().ToolBar1()->findChild<QWidget*>("OpenPortTB");
  ASSERT_NE(openButton, nullptr);
  Trigger("ActionHelpOn");
  EXPECT_TRUE(Main().HelpMode());
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
  Main().HelpOnClick(openButton->mapToGlobal(openButton->rect().center()));
  EXPECT_FALSE(Main().HelpMode());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Main().HelpForm()->isVisible());
  EXPECT_EQ(Main().HelpForm()->CurrentTopic(), kHelpPorts);
  // Contents from the Help menu.
  Trigger("ActionHelpContents");
  EXPECT_EQ(Main().HelpForm()->CurrentTopic(), kHelpContents);
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
  grid->setItem(row, column, new QTableWidgetItem(text));
}

TEST_F(WorkbenchTest, AmountsFollowTheDesktopsDecimalSeparator) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  StartWorkbench();
  EXPECT_EQ(controller::DecimalSeparator::LocaleSeparator(), ',');
  {
    controller::ScopedDecimalPoint point;
    EXPECT_EQ(controller::DecimalSeparator::Amount("12,50"), "12.50");
  }
  QLocale::setDefault(before);
  bench_.reset();
  StartWorkbench();
  EXPECT_EQ(controller::DecimalSeparator::LocaleSeparator(), before.decimalPoint()[0].toLatin1());
}

TEST_F(WorkbenchTest, DocumentActionsFollowTheActiveEditor) {
  StartWorkbench();
  EXPECT_TRUE(Main().Action("ActionFileSave")->isEnabled());
  EXPECT_TRUE(Main().Action("ActionFileSend")->isEnabled());
  Main().MdiArea()->closeAllSubWindows();
  QCoreApplication::processEvents();
  EXPECT_EQ(bench_->FirstReceiptEditor(), nullptr);
  EXPECT_EQ(Main().ActiveReceiptEditor(), nullptr);
  for (const char* name :
       {"ActionFileSave", "ActionFileSaveAs", "ActionFileSend", "ActionDatabaseTest"}) {
    EXPECT_FALSE(Main().Action(name)->isEnabled()) << name;
  }
  // "&Zapisz" with no editor does nothing, even when reached another way.
  Main().RunAction([] {});
  Main().Action("ActionFileSave")->setEnabled(true);
  Trigger("ActionFileSave");
  EXPECT_TRUE(prompts_->errors.empty());

  Trigger("ActionFileNewReceipt");
  documents::TReceiptForm* editor = Main().ActiveReceiptEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Main().MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(Main().MdiArea()->activeSubWindow()->windowTitle(), "Nowy paragon");
  EXPECT_TRUE(Main().Action("ActionFileSend")->isEnabled());
}

TEST_F(WorkbenchTest, OpeningAsksTheTypeOnlyForAllFiles) {
  // The editor's own message boxes, recorded.
  std::vector<std::string> editorBoxes;
  frames::TFramePrompts::ShowError = [&](QWidget*, const std::string& t) {
    editorBoxes.push_back(t);
  };
  frames::TFramePrompts::ShowMessage = [&](QWidget*, const std::string& t) {
    editorBoxes.push_back(t);
  };
  StartWorkbench();
  QTemporaryDir dir;
  const QString file = dir.filePath("chleb.par");
  {
    documents::TReceiptForm* first = Main().ActiveReceiptEditor();
    SetCell(first->ReceiptLinesSG(), 0, 0, "Chleb");
    SetCell(first->ReceiptLinesSG(), 0, 1, "2");
    SetCell(first->ReceiptLinesSG(), 0, 2, "A");
    SetCell(first->ReceiptLinesSG(), 0, 3, "3.50");
    ASSERT_TRUE(first->SaveToFile(file));
  }
  std::optional<TMainForm::TOpenChoice> choice = TMainForm::TOpenChoice{file, false};
  Main().ChooseOpenFile = [&](QWidget*, const QString&) { return choice; };

  // "Wszystkie pliki": the types dialog asks; "Anuluj" opens nothing.
  QTimer::singleShot(0, [this] { bench_->DocTypesDlg()->reject(); });
  Trigger("ActionFileOpen");
  EXPECT_EQ(Main().MdiArea()->subWindowList().size(), 1);

  // The receipt filter opens a receipt editor at once, named after the file.
  choice = TMainForm::TOpenChoice{file, true};
  Trigger("ActionFileOpen");
  ASSERT_EQ(Main().MdiArea()->subWindowList().size(), 2);
  documents::TReceiptForm* opened = Main().ActiveReceiptEditor();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->DocumentName(), file);
  EXPECT_EQ(Main().MdiArea()->activeSubWindow()->windowTitle(), "chleb.par");
  ASSERT_NE(opened->ReceiptLinesSG()->item(0, 0), nullptr);
  EXPECT_EQ(opened->ReceiptLinesSG()->item(0, 0)->text(), "Chleb");
  EXPECT_EQ(Main().CurrDir(), dir.path());

  // Sent from the main window: the emulator prints the receipt.
  const int before = bench_->Emulator()->State().receiptNumber;
  Trigger("ActionFileSend");
  // The emulator works on its own thread: the last command may still be on its way.
  QElapsedTimer waited;
  waited.start();
  while (bench_->Emulator()->State().receiptNumber != before + 1 && waited.elapsed() < 3000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  EXPECT_EQ(bench_->Emulator()->State().receiptNumber, before + 1);
  EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();
  EXPECT_TRUE(editorBoxes.empty()) << editorBoxes.front();

  // A file that is not there leaves no empty editor behind.
  choice = TMainForm::TOpenChoice{dir.filePath("brak.par"), true};
  const auto windows = Main().MdiArea()->subWindowList().size();
  Trigger("ActionFileOpen");
  QCoreApplication::processEvents();
  EXPECT_EQ(Main().MdiArea()->subWindowList().size(), windows);
  ASSERT_EQ(editorBoxes.size(), 1u);
  EXPECT_NE(editorBoxes[0].find("brak.par"), std::string::npos) << editorBoxes[0];
  frames::TFramePrompts::ShowError = [](QWidget*, const std::string&) {};
  frames::TFramePrompts::ShowMessage = [](QWidget*, const std::string&) {};
}

TEST(BuildPortList, OrdersComPortsAndFramesTheList) {
  App();
  const std::vector<std::string> expected = {"Brak", "COM2", "COM10", "/dev/ttyUSB0", "TCP/IP"};
  EXPECT_EQ(BuildPortList({"COM10", "COM2", "/dev/ttyUSB0"}), expected);
  EXPECT_EQ(BuildPortList({}), (std::vector<std::string>{"Brak", "TCP/IP"}));
}

TEST(AboutBox, ShowsTheVersionAndTheExecutablesChecksum) {
  App();
  const QString exe = QApplication::applicationFilePath();
  QFile file(exe);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString crc = Hex8(BitwiseCrc32(file.readAll()));
  TAboutBox about(exe);
  EXPECT_EQ(about.windowTitle(), "O programie");
  EXPECT_EQ(about.CRC32Label()->text(), "Suma kontrolna " + crc);
  EXPECT_EQ(about.VersionLabel()->text(), "Wersja 0.1.0.0X (32bit)");
}

TEST(AboutBox, ChecksumAcrossBlockEdgesAndMissingFiles) {
  App();
  QTemporaryDir dir;
  for (int size : {0, 1, 65520, 65521, 65522, 3 * 65521 + 7}) {
    SCOPED_TRACE(size);
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i) {
      data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    }
    const QString path = dir.filePath(QString("f%1.bin").arg(size));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    EXPECT_EQ(FileChecksum(path), Hex8(BitwiseCrc32(data)));
    EXPECT_EQ(VersionText(path), "");  // no version information in it
  }
  EXPECT_EQ(FileChecksum(dir.filePath("missing.exe")), "00000000");
  EXPECT_EQ(VersionText(dir.filePath("missing.exe")), "");
}

TEST(Translator, IdentityUntilSwitchedOnThenByTheLists) {
  App();
  TTranslator t;
  t.SourceTexts = {"Otwórz port", "Zamknij port"};
  t.Translations = {"Open port", "Close port"};
  EXPECT_EQ(t.TranslateText("Otwórz port"), "Otwórz port");
  t.Enabled = true;
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Otwórz port", "Open port"},
      {"  Zamknij port ", "Close port"},
      {"Inny tekst", "Inny tekst"},
      {"Otwórz port\nInny\r\nZamknij port", "Open port\r\nInny\r\nClose port"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.TranslateText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  }
  t.Numbering = true;
  EXPECT_EQ(t.TranslateText("Zamknij port"), "5Close port");
  QLabel label("Otwórz port");
  QComboBox combo;
  combo.setParent(&label);
  combo.addItems({"Zamknij port", "Otwórz port"});
  combo.setCurrentIndex(1);
  t.Numbering = false;
  t.Translate(&label);
  EXPECT_EQ(label.text(), "Open port");
  EXPECT_EQ(combo.itemText(0), "Close port");
  EXPECT_EQ(combo.currentIndex(), 1);
}

TEST(HelpForm, ShowsTopicsByContextNumber) {
  App();
  THelpForm help;
  EXPECT_TRUE(help.ShowTopic(kHelpContents));
  EXPECT_TRUE(help.Browser()->toPlainText().contains("Spis treści"));
  EXPECT_TRUE(help.ShowTopic(kHelpPorts));
  EXPECT_TRUE(help.Browser()->toPlainText().contains("Wybierz port..."));
  EXPECT_FALSE(help.ShowTopic(4242));
  EXPECT_EQ(help.CurrentTopic(), kHelpContents);
}

TEST(ParseArguments, EmulatorFlagAndSettingsString) {
  const TStartOptions o = ParseArguments({"--emulator", "PortName=COM3;Speed=19200"});
  EXPECT_TRUE(o.emulator);
  EXPECT_EQ(o.settingsString.value_or(""), "PortName=COM3;Speed=19200");
  EXPECT_EQ(ParseArguments({"--bogus"}).errors.size(), 1);
  EXPECT_FALSE(ParseArguments({}).settingsString.has_value());
}

}  // namespace
}  // namespace kestra::app
