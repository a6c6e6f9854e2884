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
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>

#include "app/about_box.h"
#include "app/help_window.h"
#include "app/main_form.h"
#include "app/options_dlg.h"
#include "app/translator.h"
#include "app/workbench.h"
#include "controller/command_builders.h"
#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "controller/kx400_error_dlg.h"
#include "documents/receipt_form.h"
#include "documents/receipt_generator_form.h"
#include "emulator/emulator_server.h"
#include "frames/frame_base.h"
#include "link/mpx_comm_device.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "workspace/operations_dlg.h"

namespace kestra::app {
namespace {

// Returns a folder made on the first call and kept for the whole run: the pointer is never
// deleted, so QTemporaryDir never removes it, and the config path that App() hands to Qt stays
// valid until the process exits.
QTemporaryDir& Home() {
  static QTemporaryDir* dir = new QTemporaryDir();
  return *dir;
}

// Makes the one QApplication on the first call and returns it on every later call; each test calls
// this before touching widgets. argc and argv are static because the data they refer to must stay
// valid for the whole lifetime of the QApplication.
QApplication& App() {
  static int argc = 1;
  static char name[] = "app_test";
  static char* argv[] = {name, nullptr};
  // The immediately invoked lambda runs once, and C++ makes that static initialisation
  // thread-safe. It also lets the environment be set up before the application object exists.
  static QApplication* app = [] {
    // Window placement (native settings) goes to a folder of the test's own.
    qputenv("XDG_CONFIG_HOME", Home().filePath("config").toUtf8());
    // Never destroyed: tearing Qt down among static destructors crashes.
    auto* a = new QApplication(argc, argv);
    // Set once, right after construction, so every per-application path Qt derives from the name
    // is the same for every test in the run.
    QApplication::setApplicationName("KestraPL");
    return a;
  }();
  return *app;
}

// Window prompts whose boxes are recorded instead of shown modally.
class TRecordedWidgetPrompts : public controller::TWidgetPrompts {
 public:
  using TWidgetPrompts::TWidgetPrompts;
  // Records the box instead of showing it. With a caption the entry reads "caption|text", so a
  // test that compares the whole string also checks that no caption was given.
  void ShowError(const std::string& text, const std::string& caption) override {
    errors.push_back(caption.empty() ? text : caption + "|" + text);
  }
  // Warnings and plain messages go into the same list as errors, so a test's errors.empty() check
  // also means no warning or message would have appeared.
  void ShowWarning(const std::string& text) override { errors.push_back(text); }
  void ShowMessage(const std::string& text) override { errors.push_back(text); }
  // Every question is recorded. The answer is false unless realQuestions is set; only then does
  // the base class show a real box and return its answer. The && short-circuit keeps the base from
  // being called at all when realQuestions is off.
  bool AskYesNo(const std::string& question) override {
    questions.push_back(question);
    return realQuestions && TWidgetPrompts::AskYesNo(question);
  }
  // The dialog's two lists are dropped: only the fact that the dialog would have appeared is kept,
  // as one fixed entry.
  void ShowPrinterError(const std::vector<std::string>&, const std::vector<std::string>&) override {
    errors.push_back("printer error dialog");
  }
  std::vector<std::string> errors;
  std::vector<std::string> questions;
  // Questions as real message boxes, answered through their windows.
  bool realQuestions = false;
};

// "Wersja ...X (64bit)" on the build's word size.
QString WordSize() {
  // sizeof(void*) is 8 on a 64-bit build, giving "X (64bit)", and 4 on a 32-bit build, giving "X
  // (32bit)". The title and about-box checks append this to the version text.
  return QString("X (%1bit)").arg(sizeof(void*) * 8);
}

// CRC-32 computed bit by bit, apart from zlib.
std::uint32_t BitwiseCrc32(const QByteArray& data) {
  // This is the standard reflected CRC-32: polynomial 0xEDB88320, all-ones start and all-ones
  // final XOR. Its well-known check value for the text "123456789" is CBF43926. It gives an
  // independent result to compare with FileChecksum.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : data) {
    // Each byte enters the low 8 bits. The unsigned char cast stops a negative char from
    // sign-extending into the upper 24 bits.
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) {
      // This step has no branch. 0u - (crc & 1) is all ones when the low bit is 1 and zero
      // otherwise, so the polynomial is XORed in only when a 1 bit is shifted out.
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  // The final inversion means an empty input gives ~0xFFFFFFFF = 0, which Hex8 prints as
  // "00000000".
  return ~crc;
}

// The emulator's log shows packets in the short notation.
std::string N(const std::string& bytes) {
  // Expected packets go through the same short notation the emulator log uses, so both sides of
  // every comparison are in one form.
  return protocol::ToNotation(bytes, protocol::NotationTable::Short);
}

// Gives eight upper-case hex digits, zero-padded on the left; for example 0x1A2B becomes
// "00001A2B".
QString Hex8(std::uint32_t v) {
  return QString("%1").arg(v, 8, 16, QChar('0')).toUpper();
}

// A workbench on the built-in emulator, with its own settings folder, no
// serial ports and recorded prompts.
class WorkbenchTest : public ::testing::Test {
 protected:
  // Runs before each test. It ensures the QApplication exists and points the settings-folder
  // variable at this fixture's own fresh temporary folder, so no test reads an INI file left by
  // another. The ASSERT stops the test if the folder could not be made.
  void SetUp() override {
    App();
    ASSERT_TRUE(settingsDir_.isValid());
    qputenv("KESTRA_SETTINGS_DIR", settingsDir_.path().toUtf8());
    // A changed document asks before its window closes: recorded, and dropped
    // unless a test answers otherwise.
    documents::TReceiptForm::AskSaveChanges = [this](QWidget*, const QString& title) {
      // AskSaveChanges is a static hook. Each asked title is kept, and the current saveAnswer_ is
      // returned, so a test can change the answer between two close attempts.
      saveQuestions_.push_back(title);
      return saveAnswer_;
    };
  }

  // Builds and starts a workbench. With no settings string it runs on the built-in emulator; with
  // one, the string picks the printer and options.emulator is false. The port lister returns the
  // given names instead of scanning the machine, and every prompts object the workbench makes is a
  // recording one.
  void StartWorkbench(std::vector<std::string> ports = {},
                      std::optional<std::string> settingsString = std::nullopt) {
    TStartOptions options;
    options.emulator = !settingsString;
    options.settingsString = settingsString;
    if (settingsString) {
      // The stored second port must not be a serial device this machine lacks.
      QSettings ini(settingsDir_.filePath("KX400Dg.Ini"), QSettings::IniFormat);
      // The QSettings object goes out of scope at the end of the if block, which writes this value
      // to the file before the workbench reads it.
      ini.setValue("Configuration/CurrPC2Port", "Brak");
    }
    bench_ = std::make_unique<TWorkbench>(QApplication::applicationFilePath(), options);
    // The names are captured by value, so the lister stays valid after StartWorkbench returns.
    bench_->SetPortLister([ports] { return ports; });
    bench_->SetPromptsFactory([this](QWidget* parent) {
      auto p = std::make_unique<TRecordedWidgetPrompts>(parent);
      // prompts_ points at the newest prompts object. The workbench owns it through the
      // unique_ptr, so prompts_ is usable only while bench_ lives.
      prompts_ = p.get();
      return p;
    });
    // Adjusts the emulator's options before it starts. The log callback is called from the
    // emulator's thread, hence the mutex around log_ here and in Received().
    bench_->ConfigureEmulator = [this](emulator::TEmulatorOptions& o) {
      o.log = [this](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex_);
        log_.push_back(line);
      };
      // When a test pins clock_, the emulator's clock returns that one instant on every call, so
      // packets that carry the date are predictable.
      if (clock_) {
        const std::time_t pinned = *clock_;
        o.now = [pinned] { return pinned; };
      }
    };
    // Called last, after every hook is in place, because start-up already opens the port and talks
    // to the printer.
    bench_->Start();
  }

  // Everything the printer received since the last call, in notation.
  std::string Received() {
    std::lock_guard<std::mutex> lock(logMutex_);
    std::string joined;
    for (const std::string& line : log_) {
      const auto at = line.find(" -> ");
      if (at != std::string::npos) {
        // at + 4 skips the four characters of " -> ".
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
      // An empty round after some data counts as the end of the burst. Traffic that arrives after
      // a longer pause is left for the next call.
      if (more.empty() && !all.empty()) {
        break;
      }
      all += more;
      QThread::msleep(10);
    }
    return all;
  }

  TMainForm& Main() { return *bench_->MainForm(); }
  // The main window and controller belong to bench_, so these references are valid only between
  // StartWorkbench and bench_.reset().
  controller::TKX400& Kx() { return *bench_->Controller(); }
  void Trigger(const char* action) { Main().Action(action)->trigger(); }

  // The workbench (and its emulator thread, which writes the log) goes first.
  void TearDown() override { bench_.reset(); }

  // Each fixture gets its own settings folder, which is removed with the fixture.
  QTemporaryDir settingsDir_;
  // While unset, the emulator keeps its own clock.
  std::optional<std::time_t> clock_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
  TRecordedWidgetPrompts* prompts_ = nullptr;
  std::vector<QString> saveQuestions_;
  // The default answer to the close question is to discard, so documents a test has edited do not
  // hold up the window closing at tear-down.
  documents::TReceiptForm::TCloseAnswer saveAnswer_ =
      documents::TReceiptForm::TCloseAnswer::Discard;
  // Declared last so it is destroyed first among the members, before log_ and logMutex_, which the
  // emulator thread writes to. TearDown also resets it earlier.
  std::unique_ptr<TWorkbench> bench_;
};

// Checks a normal start on the emulator: the creation order of the eight windows, the title, a
// TCP/IP connection to the emulator's port, the single start-up packet, and the stored ports after
// shutdown.
TEST_F(WorkbenchTest, StartsEveryWindowInOrderOnTheEmulatorAndClosesCleanly) {
  StartWorkbench();
  const std::vector<QString> order = bench_->CreationOrder();
  // ASSERT rather than EXPECT, so the indexing below never reads past the end of the vector.
  ASSERT_EQ(order.size(), 8u);
  EXPECT_EQ(order[0], "SplashForm");
  EXPECT_EQ(order[1], "MainForm");
  EXPECT_EQ(order[2], "KX400");
  EXPECT_EQ(order[3], "ReceiptForm");
  EXPECT_EQ(order[4], "Kx400ErrorDlg");
  // The two workspace dialogs are matched by their own objectName rather than a fixed string.
  EXPECT_EQ(order[5], bench_->DocTypesDlg()->objectName());
  EXPECT_EQ(order[6], bench_->OperationsDlg()->objectName());
  EXPECT_EQ(order[7], "OptionsDlg");
  ASSERT_NE(bench_->FirstReceiptEditor(), nullptr);
  EXPECT_EQ(Main().ActiveReceiptEditor(), bench_->FirstReceiptEditor());
  EXPECT_TRUE(Main().isVisible());
  EXPECT_EQ(Main().windowTitle(),
            "Diagnostyka drukarek fiskalnych HALVERN. Wersja 0.1.0.0" + WordSize());
  EXPECT_TRUE(Kx().PortOpen());
  EXPECT_EQ(Kx().PortName(), "TCP/IP");
  // The emulator's TCP port is whatever it bound to, so the expected settings string reads the
  // port back instead of fixing it.
  EXPECT_EQ(bench_->EmulatorSettingsString(),
            "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(bench_->Emulator()->TcpPort()));
  // The settings dialog fixed the start-up settings: Mazovia, mode 0 sent to the printer.
  EXPECT_EQ(Kx().CharacterSet(), protocol::CharacterSet::Mazovia);
  // Equality, not a search: ReceivedSettled returns the whole start-up burst, so any packet
  // besides this one fails the check.
  EXPECT_EQ(ReceivedSettled(), N(protocol::BuildPacket("0#e")));
  // gtest evaluates the streamed message only when the check fails, so errors.front() is read only
  // when the list is not empty.
  EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();
  // Every document editor is offered; the generator entry is hidden at start.
  EXPECT_NE(Main().Action("ActionFileNewReceipt"), nullptr);
  EXPECT_NE(Main().Action("ActionFileNewInvoice"), nullptr);
  EXPECT_NE(Main().Action("ActionFileNewPharmReceipt"), nullptr);
  EXPECT_FALSE(Main().Action("ActionFileNewReceiptGenerator")->isVisible());
  EXPECT_FALSE(Main().Action("SelectMKI")->isVisible());
  EXPECT_TRUE(Main().Action("SelectPLK")->isChecked());
  EXPECT_EQ(Main().Action("ActionSettings")->toolTip(),
            "Ustawienia programu:   \n · Komunikacja   \n · Obsługa błędów   \n · Paragon   \n"
            " · Dane opcjonalne   \n · Protokoły   ");
  EXPECT_EQ(Main().Action("ActionSettings")->statusTip(), "Ustawienia...");

  // Pictures of the windows for a person to look at.
  const QString shots = qEnvironmentVariable("KESTRA_APP_SCREENSHOTS");
  // Pictures are taken only when the environment variable names a folder; otherwise this whole
  // block is skipped and only behaviour is checked.
  if (!shots.isEmpty()) {
    Main().resize(1000, 640);
    Main().grab().save(shots + "/main_form.png");
    // Two editors side by side and one above the other.
    documents::TReceiptForm* second = Main().NewReceiptEditor();
    for (const char* tile : {"ActionWindowTileVertical", "ActionWindowTileHorizontal"}) {
      Trigger(tile);
      QCoreApplication::processEvents();
      Main().grab().save(shots + "/" + tile + ".png");
    }
    // Closing the second editor's sub-window leaves one editor, as at start, before the dialog
    // pictures are taken.
    second->parentWidget()->close();
    QCoreApplication::processEvents();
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
  // The port must be closed after the main window closes and Shutdown runs.
  EXPECT_FALSE(Kx().PortOpen());
  // The emulator session leaves the stored main port as it was.
  const QSettings ini(settingsDir_.filePath("KX400Dg.Ini"), QSettings::IniFormat);
  // Read after Shutdown, where the test expects the stored values. The emulator session must not
  // overwrite the main port, which stays COM1 in a fresh settings folder.
  EXPECT_EQ(ini.value("Configuration/CurrPort").toString(), "COM1");
  EXPECT_EQ(ini.value("Configuration/CurrPC2Port").toString(), "Brak");
  EXPECT_FALSE(ini.value("Configuration/CurrDir").toString().isEmpty());
  // The explicit reset checks that destruction after Shutdown goes through; TearDown then resets
  // an empty pointer.
  bench_.reset();
}

TEST_F(WorkbenchTest, PortButtonsFollowTheController) {
  int master = 0, slave = 0;
  char slaveName[256] = {};
  // openpty gives a real terminal device with a path, so the workbench can open it as a serial
  // port on any machine.
  ASSERT_EQ(openpty(&master, &slave, slaveName, nullptr, nullptr), 0);
  const std::string pty = slaveName;
  StartWorkbench({pty});
  QAction* open = Main().Action("ActionCOMOpen");
  QAction* close = Main().Action("ActionCOMClose");
  QAction* reset = Main().Action("ActionCOMReset");
  // Holds the expected state of the two checkable port actions and the reset action for one step.
  // Open and close always show opposite states in the cases below.
  struct Expect {
    bool openPressed;
    const char* openHint;
    bool closePressed;
    const char* closeHint;
    bool resetEnabled;
  };
  // SCOPED_TRACE tags any failure inside the lambda with the step's name.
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

  // The port menu: with the main port on TCP/IP no entry is ticked; below
  // the ports, a path can be typed.
  QMenu* menu = Main().BuildPortMenu();
  // With one listed port, the menu is that port's entry (its tooltip is the port name), then a
  // separator, then the item for typing a path: exactly three actions.
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[0]->toolTip().toStdString(), pty);
  EXPECT_FALSE(menu->actions()[0]->isChecked());
  EXPECT_TRUE(menu->actions()[1]->isSeparator());
  EXPECT_EQ(menu->actions()[2]->objectName(), "PortPathItem");
  // Triggering a port entry switches the main port to that device and opens it, which the checks
  // below expect.
  menu->actions()[0]->trigger();
  EXPECT_EQ(Kx().PortName(), pty);
  const std::string openHint = "Port " + pty + " jest otwarty";
  const std::string closeHint = "Zamknięcie portu " + pty;
  check({true, openHint.c_str(), false, closeHint.c_str(), true}, "pty open");
  // A newly built menu is needed to see the tick for the port that is now current.
  menu = Main().BuildPortMenu();
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  Trigger("ActionCOMClose");
  const std::string openPortHint = "Otwarcie portu " + pty;
  const std::string closedHint = "Port " + pty + " jest zamknięty";
  check({false, openPortHint.c_str(), true, closedHint.c_str(), false}, "pty closed");
  EXPECT_TRUE(prompts_->errors.empty());
  // The workbench goes first, so the port is released while the pseudo-terminal descriptors still
  // exist.
  bench_.reset();
  ::close(master);
  ::close(slave);
}

TEST_F(WorkbenchTest, PortMenuRefusesAComNameThatIsNoNumber) {
  StartWorkbench({"COM2", "COMX"});
  // "COMX" has no number after "COM", so building the menu throws. Run through RunAction, the same
  // failure becomes exactly one recorded error carrying the exception's message.
  EXPECT_THROW(Main().BuildPortMenu(), protocol::EKestraError);
  prompts_->errors.clear();
  Main().RunAction([this] { Main().BuildPortMenu(); });
  ASSERT_EQ(prompts_->errors.size(), 1u);
  EXPECT_EQ(prompts_->errors[0], "'X' nie jest poprawną liczbą całkowitą.");
}

// Each protocol action must send exactly its bytes. The first two send an XML configuration packet
// before the framed one; the third sends only the framed packet.
TEST_F(WorkbenchTest, ProtocolSwitchingSendsItsExactPackets) {
  StartWorkbench();
  // Drains the start-up traffic so each case compares only its own bytes.
  ReceivedSettled();
  const std::string xml0 =
      "<pakiet><konfiguracja akcja=\"ustaw\"><ustaw identyfikator=\"5\">0</ustaw></konfiguracja>"
      "</pakiet>";
  const std::string xml1 =
      "<pakiet><konfiguracja akcja=\"ustaw\"><ustaw identyfikator=\"5\">1</ustaw></konfiguracja>"
      "</pakiet>";
  // The framed body ends in the value 0, 1 or 2, and for the first two cases it matches the value
  // in the XML packet that precedes it.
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
  // tm_year counts from 1900 and tm_mon from 0, so these fields give the third month. tm_isdst =
  // -1 lets mktime decide daylight saving for the local zone.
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
  // The report body carries the pinned clock's year (two digits), month and day. A search rather
  // than equality is used because other traffic, such as reading the clock, comes in the same
  // burst.
  EXPECT_NE(sent.find(N(protocol::BuildPacket("1;24;03;01#r"))), std::string::npos) << sent;
  EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();

  Trigger("ActionDailyReportWithConfirmation");
  // The confirmed report is the bare "#r" with no date, and nothing else is sent with it.
  EXPECT_EQ(ReceivedSettled(), N(protocol::BuildPacket("#r")));
  Trigger("ActionOpenDrawer");
  // The drawer packet is built with kAddFrame, and the expectation must be built the same way to
  // match.
  EXPECT_EQ(ReceivedSettled(), N(protocol::BuildPacket("1$d ", protocol::kAddFrame)));
  Trigger("ActionCancel");
  EXPECT_EQ(ReceivedSettled(), N(protocol::BuildPacket("0$e")));
}

TEST_F(WorkbenchTest, AFailedActionIsShownAndTheWindowStaysUsable) {
  StartWorkbench();
  // With the emulator stopped, the reopen below must fail.
  bench_->Emulator()->Stop();  // the printer goes away
  prompts_->errors.clear();
  Trigger("ActionCOMOpen");
  // The error text is searched rather than compared, since the recorded entry may carry more than
  // the connection message.
  ASSERT_FALSE(prompts_->errors.empty());
  EXPECT_NE(prompts_->errors.back().find("Nie można nawiązać połączenia TCP/IP."),
            std::string::npos)
      << prompts_->errors.back();
  // After the failure the buttons must show the port as closed, while the window stays visible and
  // actions stay enabled.
  EXPECT_FALSE(Main().Action("ActionCOMOpen")->isChecked());
  EXPECT_TRUE(Main().Action("ActionCOMClose")->isChecked());
  EXPECT_TRUE(Main().isVisible());
  EXPECT_TRUE(Main().Action("ActionDailyReportWithConfirmation")->isEnabled());
}

TEST_F(WorkbenchTest, ResetCashWithdrawsTheAmountInTheDrawer) {
  StartWorkbench();
  // The cash amount is read first and reused in the expected packet, so the test holds for
  // whatever amount the emulator starts with. Draining afterwards keeps the read's own traffic out
  // of the comparison.
  const std::string cash = Kx().ReadCashState();
  ASSERT_FALSE(cash.empty());
  ReceivedSettled();
  Trigger("ActionResetCash");
  const std::string sent = ReceivedSettled();
  EXPECT_NE(sent.find(N(protocol::BuildPacket("#d" + cash + "/"))), std::string::npos) << sent;
  EXPECT_TRUE(prompts_->errors.empty());
}

// Two Shift+Ctrl clicks inside the help button never arm the gesture, and a Shift-only click to
// its right does nothing. The first Shift+Ctrl click to its right sets the mark; the second starts
// a 2000 ms timer. Running the timer slot then sends three BELs and clears both the mark and the
// timer.
TEST_F(WorkbenchTest, BeepGestureNeedsTwoShiftCtrlPressesRightOfHelp) {
  StartWorkbench();
  ReceivedSettled();
  QWidget* help = Main().ToolBar1()->findChild<QWidget*>("HelpOnTB");
  ASSERT_NE(help, nullptr);
  // geometry().right() is the last pixel column inside the button, so right - 2 lands on it and
  // right + 5 lands just to its right.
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
  // Lowered before the timer slot is called directly, rather than waiting the timer's 2000 ms
  // interval.
  Main().BeepPauseMs = 20;
  Main().BeepTimerTimer();
  EXPECT_FALSE(Main().BeepTimer()->isActive());
  EXPECT_FALSE(Main().BeepMark());
  EXPECT_EQ(ReceivedSettled(), "<BEL><BEL><BEL>");
}

// Checks the settings dialog both ways: its fields start from the controller, and OK carries
// edited fields back. The port list puts COM names in numeric order (COM2 before COM10) between
// "Brak" and TCP/IP.
TEST_F(WorkbenchTest, SettingsRoundTripThroughTheDialog) {
  StartWorkbench({"COM10", "COM2"});
  TOptionsDlg& dlg = *bench_->OptionsDlg();
  dlg.FormShow();
  EXPECT_EQ(dlg.windowTitle(), "Ustawienia programu");
  // In this configuration the second tab and the ignored-parameter edit are hidden, and only one
  // protocol is offered.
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

  // Index 3 of the character-set list reads back as Cp852, and the same 3 is what the INI holds
  // after shutdown.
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
  // Unchecking optional data disables the name edits. On OK, both names are cleared in the
  // controller even though the edits still hold their text.
  dlg.UseOptionalDataCB()->setChecked(false);
  EXPECT_FALSE(dlg.CashNameED()->isEnabled());
  dlg.accept();
  EXPECT_EQ(Kx().Options().cashRegisterName, "");
  EXPECT_EQ(Kx().Options().cashierName, "");
  EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();

  bench_->Shutdown();
  // A fresh load of the INI after Shutdown shows that index 3 was written.
  EXPECT_EQ(controller::TKX400Settings::Load(settingsDir_.filePath("KX400Dg.Ini")).characterSet, 3);
}

TEST_F(WorkbenchTest, SettingsStringOnTheCommandLineChoosesTheMainPort) {
  // A separate TCP emulator plays the printer. The settings string names it, so the workbench
  // starts no emulator of its own (Emulator() is null) and connects to that port.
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
  // A printer chosen through a settings string is stored as the main port, with its TCP port
  // number.
  EXPECT_EQ(ini.value("Configuration/CurrPort").toString(), "TCP/IP");
  EXPECT_EQ(ini.value("Configuration/TCPPort").toInt(), printer.TcpPort());
  // Reset while the local server still runs, so the connection is closed before the server object
  // is destroyed.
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
  // HelpOnClick takes a screen point, so the button's centre is mapped from its own coordinates to
  // global ones. The click must also end help mode and restore the cursor.
  Main().HelpOnClick(openButton->mapToGlobal(openButton->rect().center()));
  EXPECT_FALSE(Main().HelpMode());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Main().HelpForm()->isVisible());
  EXPECT_EQ(Main().HelpForm()->CurrentTopic(), kHelpPorts);
  // Contents from the Help menu.
  Trigger("ActionHelpContents");
  EXPECT_EQ(Main().HelpForm()->CurrentTopic(), kHelpContents);
}

// setItem takes ownership of the new item and deletes any item already in that cell, so repeated
// calls on one cell leak nothing.
void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
  grid->setItem(row, column, new QTableWidgetItem(text));
}

TEST_F(WorkbenchTest, AmountsFollowTheDesktopsDecimalSeparator) {
  // The current default locale is kept so it can be restored and does not reach later tests.
  const QLocale before;
  // Polish uses ',' as its decimal separator. It is made the default before the workbench starts,
  // and the controller then reports that separator.
  QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
  StartWorkbench();
  EXPECT_EQ(controller::DecimalSeparator::LocaleSeparator(), ',');
  {
    // While ScopedDecimalPoint lives, Amount turns the locale's comma into a point: "12,50"
    // becomes "12.50".
    controller::ScopedDecimalPoint point;
    EXPECT_EQ(controller::DecimalSeparator::Amount("12,50"), "12.50");
  }
  QLocale::setDefault(before);
  bench_.reset();
  StartWorkbench();
  // A restart after restoring the locale must report the restored separator. Indexing
  // decimalPoint() takes its first character as a Latin-1 char.
  EXPECT_EQ(controller::DecimalSeparator::LocaleSeparator(), before.decimalPoint()[0].toLatin1());
}

TEST_F(WorkbenchTest, DocumentActionsFollowTheActiveEditor) {
  StartWorkbench();
  EXPECT_TRUE(Main().Action("ActionFileSave")->isEnabled());
  EXPECT_TRUE(Main().Action("ActionFileSend")->isEnabled());
  // With every sub-window closed there is no editor, so save, save-as, send and database test must
  // all be disabled.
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

  // The other editors take the document actions as well.
  for (const auto& [action, title] :
       {std::pair{"ActionFileNewInvoice", "Nowa faktura"},
        std::pair{"ActionFileNewPharmReceipt", "Nowy paragon apteczny"}}) {
    // Invoice and pharmacy receipt editors count as document editors but not as receipt editors,
    // yet they still enable send.
    Trigger(action);
    ASSERT_NE(Main().ActiveDocumentEditor(), nullptr) << action;
    EXPECT_EQ(Main().ActiveReceiptEditor(), nullptr) << action;
    EXPECT_EQ(Main().MdiArea()->activeSubWindow()->windowTitle(), title);
    EXPECT_TRUE(Main().Action("ActionFileSend")->isEnabled()) << action;
  }
  QTemporaryDir dir;
  documents::TReceiptGeneratorForm* generator = Main().NewGeneratorEditor();
  // One cell of the generator's grid is filled before saving.
  generator->BaseGridSG()->setItem(0, 1, new QTableWidgetItem("Chleb"));
  const QString file = dir.filePath("g.pgr");
  ASSERT_TRUE(generator->SaveToFile(file));
  // Opened with document type 4, which the test expects to show the file name as the title and
  // enable the database test action.
  ASSERT_TRUE(Main().OpenDocument(file, 4));
  EXPECT_EQ(Main().MdiArea()->activeSubWindow()->windowTitle(), "g.pgr");
  EXPECT_TRUE(Main().Action("ActionDatabaseTest")->isEnabled());
}

TEST_F(WorkbenchTest, OpeningAsksTheTypeOnlyForAllFiles) {
  // The editor's own message boxes, recorded.
  std::vector<std::string> editorBoxes;
  // These static hooks are replaced here and set back to no-ops at the end, because the lambdas
  // capture this test's local vector.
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
  // The second member marks which filter was picked. With false (all files) the types dialog is
  // asked; with true (the receipt filter) a receipt editor opens directly.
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
  // The current folder follows the folder of the file just opened.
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
  // Back to no-ops, so later tests never call lambdas holding references to this test's locals.
  frames::TFramePrompts::ShowError = [](QWidget*, const std::string&) {};
  frames::TFramePrompts::ShowMessage = [](QWidget*, const std::string&) {};
}

// Presses a message box's button through the box's own window, as a window
// system delivers a click: to the top-level window first.
void ClickThroughWindow(QMessageBox* box, QMessageBox::StandardButton which) {
  // ASSERT_NE inside a void helper returns from the helper early when the box lacks that button.
  QAbstractButton* button = box->button(which);
  ASSERT_NE(button, nullptr);
  // The point is mapped into the box because the click goes to the box's window, which routes it
  // to the button under that point.
  QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                    button->mapTo(box, button->rect().center()));
}

// Waits (bounded, in the event loop) for a modal message box and hands it to `answer`.
void WhenBoxShows(std::function<void(QMessageBox*)> answer, int triesLeft = 300) {
  // Checks for a visible modal message box every 10 ms, for up to 300 retries (about 3 s). Each
  // retry is a new single-shot timer, so the event loop the box runs in is never blocked. When the
  // tries run out it gives up silently, and the caller's later checks fail.
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box && box->isVisible()) {
    answer(box);
    return;
  }
  if (triesLeft > 0) {
    QTimer::singleShot(10, [answer, triesLeft] { WhenBoxShows(answer, triesLeft - 1); });
  }
}

TEST_F(WorkbenchTest, TheBreakQuestionOfASerialTransferCanBeAnswered) {
  // A pseudo-terminal emulator that answers after 1200 ms keeps the transfer waiting, so Esc at
  // 300 ms arrives mid-transfer. "Nie" lets the report go out; "Tak" breaks the transfer with one
  // error.
  emulator::TEmulatorOptions o;
  o.pty = true;
  o.answerDelayMs = 1200;
  o.log = [this](const std::string& line) {
    std::lock_guard<std::mutex> lock(logMutex_);
    log_.push_back(line);
  };
  emulator::TEmulatorServer printer(o);
  printer.Start();
  StartWorkbench({}, "PortName=" + printer.PtyPath() + ";Speed=9600");
  // Makes AskYesNo show a real box, which the timers below answer with a click.
  prompts_->realQuestions = true;
  ASSERT_TRUE(Kx().PortOpen());
  ReceivedSettled();
  const std::string report = "#r";

  struct Round {
    QMessageBox::StandardButton answer;
    bool reportSent;
  };
  for (const Round& round : {Round{QMessageBox::No, true}, Round{QMessageBox::Yes, false}}) {
    SCOPED_TRACE(round.answer == QMessageBox::No ? "Nie" : "Tak");
    prompts_->questions.clear();
    prompts_->errors.clear();
    QString question;
    // Esc while the clock is being read, on the main window as a person presses it.
    QTimer::singleShot(300, [this] { QTest::keyClick(Main().windowHandle(), Qt::Key_Escape); });
    // Starts looking for the box 50 ms after the Esc key.
    QTimer::singleShot(350, [&question, &round] {
      WhenBoxShows([&question, &round](QMessageBox* box) {
        question = box->text();
        ClickThroughWindow(box, round.answer);
      });
    });
    QElapsedTimer took;
    took.start();
    Trigger("ActionDailyReportWithoutConfirmation");
    // An answer that never arrives shows here as a run that took too long.
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_EQ(question, "Czy rzeczywiście chcesz przerwać transmisję?");
    EXPECT_EQ(prompts_->questions.size(), 1u);
    // No modal box may remain open once the action returns.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const std::string sent = ReceivedSettled();
    // With "Nie" the report body reaches the printer; with "Tak" it never does.
    EXPECT_EQ(sent.find(report) != std::string::npos, round.reportSent) << sent;
    if (round.reportSent) {
      EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();
    } else {
      ASSERT_EQ(prompts_->errors.size(), 1u);
      EXPECT_EQ(prompts_->errors[0], "Komunikacja została przerwana przez użytkownika.");
    }
  }
  // Afterwards the window takes input again: a key reaches the main window.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Reset before the local emulator is destroyed, so the port closes while its device still
  // exists.
  bench_.reset();
}

// Three close attempts. Cancel keeps both windows. Save with the file chooser returning no name
// keeps them too. Save with a name writes the file and closes everything. Only the changed editor
// is ever asked, once per attempt, which gives three questions.
TEST_F(WorkbenchTest, ClosingAsksForEveryChangedDocument) {
  using TCloseAnswer = documents::TReceiptForm::TCloseAnswer;
  StartWorkbench();
  QTemporaryDir dir;
  documents::TReceiptForm* changed = Main().ActiveReceiptEditor();
  SetCell(changed->ReceiptLinesSG(), 0, 0, "Chleb");
  documents::TReceiptForm* untouched = Main().NewReceiptEditor();
  ASSERT_TRUE(changed->IsModified());
  ASSERT_FALSE(untouched->IsModified());

  // "Anuluj": the workbench stays, with both documents.
  saveAnswer_ = TCloseAnswer::Cancel;
  EXPECT_FALSE(Main().close());
  EXPECT_TRUE(Main().isVisible());
  EXPECT_EQ(Main().MdiArea()->subWindowList().size(), 2);
  EXPECT_EQ(saveQuestions_, std::vector<QString>{"Nowy paragon"});

  // "Zapisz" with the save dialog cancelled: nothing is lost either.
  saveAnswer_ = TCloseAnswer::Save;
  // The previous chooser hook is saved here and restored at the end.
  const auto chooser = documents::TReceiptForm::ChooseSaveFile;
  QString offered;
  QString chosen;
  documents::TReceiptForm::ChooseSaveFile = [&](QWidget*, const QString& initial) {
    offered = initial;
    return chosen;
  };
  EXPECT_FALSE(Main().close());
  EXPECT_EQ(Main().MdiArea()->subWindowList().size(), 2);
  // The save dialog starts in the documents' folder, not the program's.
  EXPECT_EQ(QFileInfo(offered).absolutePath(), QFileInfo(Main().CurrDir()).absoluteFilePath());

  // "Zapisz" with a name: saved, then everything closes.
  chosen = dir.filePath("chleb.par");
  EXPECT_TRUE(Main().close());
  EXPECT_TRUE(QFileInfo::exists(chosen));
  EXPECT_EQ(Main().MdiArea()->subWindowList().size(), 0);
  // Saving moves the current folder to where the file was written.
  EXPECT_EQ(Main().CurrDir(), dir.path());
  documents::TReceiptForm::ChooseSaveFile = chooser;
  EXPECT_EQ(saveQuestions_.size(), 3u);  // the untouched document never asked
}

// The properties dialogs for TCP/IP and serial ports change nothing until the settings dialog's
// OK. "Anuluj" keeps the port, the TCP port and the baud rate. Only with OK do port and rate
// change together.
TEST_F(WorkbenchTest, PortPropertiesWaitForOkAndAnulujKeepsTheConnection) {
  int master = 0, slave = 0;
  char slaveName[256] = {};
  ASSERT_EQ(openpty(&master, &slave, slaveName, nullptr, nullptr), 0);
  const std::string pty = slaveName;
  StartWorkbench({pty});
  TOptionsDlg& dlg = *bench_->OptionsDlg();
  const int printerPort = Kx().TcpPort();
  const auto baud = Kx().Device(controller::TChannel::Main).BaudRate();

  // TCP/IP properties: a new port typed and confirmed, the settings left with "Anuluj".
  dlg.FormShow();
  ASSERT_EQ(dlg.PortNameCB()->currentText(), "TCP/IP");
  // click() below blocks in the modal properties dialog, so the dialog is filled and accepted from
  // a zero-delay timer; the second line edit holds the port number.
  QTimer::singleShot(0, [] {
    QDialog* tcp = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(tcp, nullptr);
    const auto edits = tcp->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 2);
    // Any port different from the printer's would do: after "Anuluj" the old port must still be in
    // use.
    edits[1]->setText("6999");
    tcp->accept();
  });
  dlg.CommSetBt()->click();
  EXPECT_TRUE(Kx().PortOpen());
  EXPECT_EQ(Kx().TcpPort(), printerPort);
  dlg.reject();
  EXPECT_TRUE(Kx().PortOpen());
  EXPECT_EQ(Kx().TcpPort(), printerPort);
  EXPECT_EQ(Kx().PortName(), "TCP/IP");

  // Serial properties of another port: nothing changes before OK either.
  dlg.FormShow();
  // Choosing the pty in the combo makes the properties button open the serial dialog for it.
  dlg.PortNameCB()->setCurrentText(QString::fromStdString(pty));
  QTimer::singleShot(0, [] {
    QDialog* serial = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(serial, nullptr);
    // Found by object name, so the serial dialog's combos must keep the names "BaudRate" and
    // "Parity".
    auto* rate = serial->findChild<QComboBox*>("BaudRate");
    ASSERT_NE(rate, nullptr);
    rate->setCurrentText("19200");
    // The parity list speaks Polish.
    EXPECT_EQ(serial->findChild<QComboBox*>("Parity")->itemText(0), "Brak");
    serial->accept();
  });
  dlg.CommSetBt()->click();
  EXPECT_TRUE(Kx().PortOpen());
  EXPECT_EQ(Kx().PortName(), "TCP/IP");
  EXPECT_EQ(Kx().Device(controller::TChannel::Main).BaudRate(), baud);
  dlg.reject();
  EXPECT_EQ(Kx().PortName(), "TCP/IP");
  EXPECT_TRUE(Kx().PortOpen());
  EXPECT_EQ(Kx().Device(controller::TChannel::Main).BaudRate(), baud);

  // The same with OK: the port and its rate change together.
  dlg.FormShow();
  dlg.PortNameCB()->setCurrentText(QString::fromStdString(pty));
  QTimer::singleShot(0, [] {
    QDialog* serial = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(serial, nullptr);
    serial->findChild<QComboBox*>("BaudRate")->setCurrentText("19200");
    serial->accept();
  });
  dlg.CommSetBt()->click();
  dlg.accept();
  EXPECT_EQ(Kx().PortName(), pty);
  EXPECT_TRUE(Kx().PortOpen());
  // BaudRateValue turns the device's rate setting into a plain number for comparison.
  EXPECT_EQ(link::BaudRateValue(Kx().Device(controller::TChannel::Main).BaudRate()), 19200);
  EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();
  bench_.reset();
  ::close(master);
  ::close(slave);
}

TEST_F(WorkbenchTest, ReceiptPageOfTheSettingsReachesTheEditorAndIsRemembered) {
  StartWorkbench();
  documents::TReceiptForm* editor = Main().ActiveReceiptEditor();
  // 0.15 less 50 %: the two ways of rounding give 0.07 and 0.08.
  SetCell(editor->ReceiptLinesSG(), 0, 0, "Guma");
  SetCell(editor->ReceiptLinesSG(), 0, 1, "1");
  SetCell(editor->ReceiptLinesSG(), 0, 2, "A");
  SetCell(editor->ReceiptLinesSG(), 0, 3, "0.15");
  SetCell(editor->ReceiptLinesSG(), 0, 4, "50%");
  editor->Recalculate();
  // Taken with rounding setting 0, before the settings dialog changes it.
  const QString first = editor->TotalLB()->text();

  TOptionsDlg& dlg = *bench_->OptionsDlg();
  dlg.FormShow();
  EXPECT_EQ(dlg.DiscountCalculationCO()->currentIndex(), 0);
  dlg.DiscountCalculationCO()->setCurrentIndex(1);
  dlg.DepositCalculationCO()->setCurrentIndex(1);
  dlg.CalculateReceiptPrintTimeCB()->setChecked(true);
  dlg.accept();
  editor->Recalculate();
  const QString second = editor->TotalLB()->text();
  // Only the leading digit and the two decimals are checked, so the label's separator and any
  // currency text do not matter.
  EXPECT_TRUE(first.startsWith("0") && first.contains("07")) << first.toStdString();
  EXPECT_TRUE(second.startsWith("0") && second.contains("08")) << second.toStdString();
  EXPECT_EQ(Kx().Options().depositCalculation, 1);
  EXPECT_TRUE(Kx().Options().measurePrintTime);

  // "Anuluj" leaves them; the next start has them again.
  dlg.FormShow();
  // Set back to 0 but cancelled: the controller must keep the accepted 1.
  dlg.DiscountCalculationCO()->setCurrentIndex(0);
  dlg.reject();
  EXPECT_EQ(Kx().Options().discountCalculation, 1);
  bench_.reset();
  // A new workbench on the same settings folder reads all three values back, and the dialog opens
  // on index 1.
  StartWorkbench();
  EXPECT_EQ(Kx().Options().discountCalculation, 1);
  EXPECT_EQ(Kx().Options().depositCalculation, 1);
  EXPECT_TRUE(Kx().Options().measurePrintTime);
  EXPECT_EQ(bench_->OptionsDlg()->DiscountCalculationCO()->currentIndex(), 1);
}

// Mode 0 sends without reading the status and mode 2 reads it, so the send message differs. The
// status-bar combo and the settings dialog's radio group follow each other both ways.
TEST_F(WorkbenchTest, ErrorHandlingTypeIsShownAndSwitchedInTheStatusBar) {
  StartWorkbench();
  ReceivedSettled();
  QComboBox* type = Main().ErrorTypeCB();
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->isVisible());
  EXPECT_EQ(type->currentIndex(), 0);
  EXPECT_TRUE(type->currentText().contains("Wyświetlanie komunikatów na wyświetlaczu"));

  // The receipt editor says whether anything was checked.
  documents::TReceiptForm* editor = Main().ActiveReceiptEditor();
  SetCell(editor->ReceiptLinesSG(), 0, 0, "Chleb");
  SetCell(editor->ReceiptLinesSG(), 0, 1, "1");
  SetCell(editor->ReceiptLinesSG(), 0, 2, "A");
  SetCell(editor->ReceiptLinesSG(), 0, 3, "3.50");
  editor->Recalculate();
  Trigger("ActionFileSend");
  EXPECT_EQ(Main().StatusBar()->currentMessage(), "Paragon: wysłano, bez sprawdzenia statusu.");

  // Switched in the status bar: sent to the printer, and the settings dialog follows.
  ReceivedSettled();
  type->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's choice
  // from the list would emit it.
  emit type->activated(2);
  EXPECT_EQ(Kx().ErrorHandlingMode(), 2);
  EXPECT_EQ(ReceivedSettled(), N(protocol::BuildPacket(controller::SetErrorHandlingMode(2).body)));
  EXPECT_EQ(bench_->OptionsDlg()->SErMRG()->checkedId(), 2);
  Trigger("ActionFileSend");
  EXPECT_EQ(Main().StatusBar()->currentMessage(), "Paragon: wysłano, drukarka potwierdziła.");

  // And the other way: the settings dialog's OK shows in the status bar.
  bench_->OptionsDlg()->SErMRG()->button(4)->setChecked(true);
  bench_->OptionsDlg()->accept();
  EXPECT_EQ(type->currentIndex(), 4);
  EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();
}

TEST_F(WorkbenchTest, OperationsDialogTellsWhetherTheReceiptLinesWereChecked) {
  StartWorkbench();
  std::vector<std::string> pageErrors;
  frames::TFramePrompts::ShowError = [&pageErrors](QWidget*, const std::string& t) {
    pageErrors.push_back(t);
  };
  workspace::TOperationsDlg& ops = *bench_->OperationsDlg();
  // Pages are made on first use, so after SelectOperation the page of operation 8 exists; it holds
  // a "Lines" grid and a send button.
  ASSERT_TRUE(ops.SelectOperation(8));
  auto* page = ops.PageBySheetNumber(8);
  ASSERT_NE(page, nullptr);
  auto* grid = page->findChild<QTableWidget*>("Lines");
  ASSERT_NE(grid, nullptr);
  auto* send = page->findChild<QPushButton*>("ButtonSend");
  ASSERT_NE(send, nullptr);
  // No receipt is open: the printer refuses the line either way, but only the
  // status-reading types find out.
  const struct {
    int type;
    const char* said;
  } cases[] = {
      {0, "Pozycje paragonu: wysłano, bez sprawdzenia statusu"},
      {2, "Pozycje paragonu: polecenie nie zostało wykonane"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Set on the controller directly, not through the status bar.
    Kx().SetErrorHandlingMode(c.type);
    const QStringList line = {"Chleb", "1", "A", "3.50", "3.50"};
    for (int col = 0; col < line.size(); ++col) {
      SetCell(grid, 0, col, line[col]);
    }
    ops.StatusBar()->clearMessage();
    send->click();
    const QString said = ops.StatusBar()->currentMessage();
    // startsWith, because the message may add detail after its fixed part.
    EXPECT_TRUE(said.startsWith(c.said)) << said.toStdString();
  }
  frames::TFramePrompts::ShowError = [](QWidget*, const std::string&) {};
}

// A refused receipt, report and line: in the first error-handling type the
// emulated printer's display (the main window's panel) shows the error; in a
// status-reading type the workbench's own message does.
TEST_F(WorkbenchTest, RefusalsShowOnTheEmulatedDisplayOrInTheWorkbench) {
  StartWorkbench();
  ASSERT_NE(Main().DisplayDock(), nullptr);
  EXPECT_TRUE(Main().DisplayDock()->isVisible());
  std::vector<std::string> pageErrors;
  frames::TFramePrompts::ShowError = [&pageErrors](QWidget*, const std::string& t) {
    pageErrors.push_back(t);
  };
  // Break questions are answered yes without a box; the old hook is put back at the end.
  const auto askBreak = documents::TReceiptForm::AskBreakTransfer;
  documents::TReceiptForm::AskBreakTransfer = [](QWidget*, const std::string&) { return true; };
  QStringList shown;
  // Every text the display view takes is appended to shown, so displayed() can search from a given
  // index onward.
  QObject::connect(Main().DisplayView(), &QPlainTextEdit::textChanged,
                   [&shown, this] { shown << Main().DisplayView()->toPlainText(); });
  // Waits (bounded) for the display to have shown `text` since `from`.
  auto displayed = [&shown](qsizetype from, const QString& text, bool expected) {
    QElapsedTimer waited;
    waited.start();
    // What is expected is waited for; what is not gets a moment to turn up anyway.
    while (waited.elapsed() < (expected ? 3000 : 300)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      for (qsizetype i = from; i < shown.size(); ++i) {
        if (QString(shown[i]).replace('\n', ' ').contains(text)) {
          return true;
        }
      }
      QThread::msleep(5);
    }
    return false;
  };
  workspace::TOperationsDlg& ops = *bench_->OperationsDlg();
  auto* linesPage = ops.PageBySheetNumber(8);
  auto* grid = linesPage->findChild<QTableWidget*>("Lines");
  ASSERT_NE(grid, nullptr);
  const QStringList line = {"Chleb", "1", "A", "3.50", "3.50"};
  documents::TReceiptForm* editor = Main().ActiveReceiptEditor();
  // Sending this receipt is refused because of its rate, which is the last case in the loop.
  const QStringList receipt = {"Chleb", "1", "G", "3.50"};  // rate G is not in use
  for (int c = 0; c < receipt.size(); ++c) {
    SetCell(editor->ReceiptLinesSG(), 0, c, receipt[c]);
  }
  editor->Recalculate();

  for (int type : {0, 2}) {
    SCOPED_TRACE(type);
    Main().ErrorTypeCB()->setCurrentIndex(type);
    // activated is emitted by hand, because setCurrentIndex alone does not emit it.
    emit Main().ErrorTypeCB()->activated(type);
    ASSERT_EQ(Kx().ErrorHandlingMode(), type);
    const bool onDisplay = type == 0;

    // A line with no receipt open.
    prompts_->errors.clear();
    qsizetype from = shown.size();
    for (int c = 0; c < line.size(); ++c) {
      SetCell(grid, 0, c, line[c]);
    }
    linesPage->findChild<QPushButton*>("ButtonSend")->click();
    // In mode 0 the refusal appears on the display and nothing is recorded; in mode 2 it does not
    // appear there, and the workbench records one error instead.
    EXPECT_EQ(displayed(from, "Błąd 21", onDisplay), onDisplay) << shown.join(" / ").toStdString();
    const QString shots = qEnvironmentVariable("KESTRA_APP_SCREENSHOTS");
    if (onDisplay && !shots.isEmpty()) {
      Main().resize(1000, 640);
      Main().grab().save(shots + "/emulator_display.png");
    }
    EXPECT_EQ(prompts_->errors.size(), onDisplay ? 0u : 1u);

    // A report while a receipt is open.
    Kx().Send(controller::TCommand{"0$h"});
    prompts_->errors.clear();
    from = shown.size();
    Trigger("ActionDailyReportWithConfirmation");
    EXPECT_EQ(displayed(from, "Błąd 95", onDisplay), onDisplay) << shown.join(" / ").toStdString();
    EXPECT_EQ(prompts_->errors.size(), onDisplay ? 0u : 1u)
        << (prompts_->errors.empty() ? "" : prompts_->errors.back());
    // Cancel ends the open receipt before the next case starts.
    Trigger("ActionCancel");

    // A receipt whose line has a rate the printer does not use.
    prompts_->errors.clear();
    from = shown.size();
    Trigger("ActionFileSend");
    EXPECT_EQ(displayed(from, "Błąd 18", onDisplay), onDisplay) << shown.join(" / ").toStdString();
    // In mode 0 no error is recorded; in the status-reading mode at least one is.
    EXPECT_EQ(prompts_->errors.empty(), onDisplay);
    Trigger("ActionCancel");
  }
  documents::TReceiptForm::AskBreakTransfer = askBreak;
  frames::TFramePrompts::ShowError = [](QWidget*, const std::string&) {};
}

TEST_F(WorkbenchTest, DeadEndsSayWhyAndMenusHaveKeys) {
  StartWorkbench();
  prompts_->errors.clear();
  Trigger("ActionCheckUpdates");
  ASSERT_EQ(prompts_->errors.size(), 1u);
  EXPECT_NE(prompts_->errors[0].find("Sprawdzanie aktualizacji nie jest dostępne"),
            std::string::npos);

  // The link settings editor's log buttons say that no log is kept.
  QStringList said;
  // Runs while the editor is shown. For each log button the box poller is queued before click(),
  // since the box is modal and click() returns only after it closes.
  Main().LinkSettingsEditorShown = [&said](QDialog* editor) {
    for (const char* name : {"ShowLog", "ClearLog"}) {
      WhenBoxShows([&said](QMessageBox* box) {
        said << box->text();
        box->accept();
      });
      editor->findChild<QPushButton*>(name)->click();
    }
    editor->reject();
  };
  Main().OpenLinkSettingsEditor();
  ASSERT_EQ(said.size(), 2);
  for (const QString& text : said) {
    EXPECT_TRUE(text.contains("Log transmisji nie jest prowadzony")) << text.toStdString();
  }

  // Keys: the usual ones, and no menu with one accelerator letter twice.
  EXPECT_EQ(Main().Action("ActionFileNew")->shortcut(), QKeySequence(QKeySequence::New));
  EXPECT_EQ(Main().Action("ActionFileOpen")->shortcut(), QKeySequence(QKeySequence::Open));
  EXPECT_EQ(Main().Action("ActionFileSave")->shortcut(), QKeySequence(QKeySequence::Save));
  EXPECT_FALSE(Main().Action("ActionFileSend")->shortcut().isEmpty());
  // For each menu, the letter after the first '&' of every visible non-separator action must be
  // unique, ignoring case. Submenus are checked separately, each with its own map.
  std::function<void(QMenu*)> check = [&check](QMenu* menu) {
    std::map<QChar, QString> letters;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || !a->isVisible()) {
        continue;
      }
      const QString text = a->text();
      const int amp = text.indexOf('&');
      // Skips a trailing '&' that has no letter after it.
      if (amp >= 0 && amp + 1 < text.size()) {
        const QChar letter = text[amp + 1].toLower();
        EXPECT_EQ(letters.count(letter), 0u)
            << menu->title().toStdString() << ": " << text.toStdString() << " / "
            << letters[letter].toStdString();
        letters[letter] = text;
      }
      if (a->menu()) {
        check(a->menu());
      }
    }
  };
  for (QAction* top : Main().menuBar()->actions()) {
    if (top->menu()) {
      check(top->menu());
    }
  }
  // Captions with their Polish letters.
  EXPECT_EQ(Main().Action("ActionPrinetrOperations")->text(), "Sterowanie drukarką...");
  EXPECT_EQ(Main().Action("ActionCheckUpdates")->text(), "Sprawdź dostępność aktualizacji");
}

TEST_F(WorkbenchTest, OpenDialogStartsInTheLastFolderElseTheDocuments) {
  StartWorkbench();
  // With no stored folder, the current folder is the documents location, or home when Qt reports
  // none. After a file is opened, a fresh workbench on the same settings offers that file's
  // folder.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  EXPECT_EQ(Main().CurrDir(), documents.isEmpty() ? QDir::homePath() : documents);
  QString offered;
  Main().ChooseOpenFile = [&offered](QWidget*, const QString& folder) {
    offered = folder;
    return std::optional<TMainForm::TOpenChoice>();
  };
  Trigger("ActionFileOpen");
  EXPECT_EQ(offered, Main().CurrDir());
  QTemporaryDir dir;
  const QString file = dir.filePath("a.par");
  ASSERT_TRUE(Main().ActiveReceiptEditor()->SaveToFile(file));
  ASSERT_TRUE(Main().OpenDocument(file, 1));
  bench_.reset();
  StartWorkbench();
  Main().ChooseOpenFile = [&offered](QWidget*, const QString& folder) {
    offered = folder;
    return std::optional<TMainForm::TOpenChoice>();
  };
  Trigger("ActionFileOpen");
  EXPECT_EQ(offered, dir.path());
}

TEST_F(WorkbenchTest, APortPathCanBeTypedAndTheCurrentOneIsMarked) {
  int master = 0, slave = 0;
  char slaveName[256] = {};
  ASSERT_EQ(openpty(&master, &slave, slaveName, nullptr, nullptr), 0);
  const std::string pty = slaveName;
  StartWorkbench({"COM1"});
  // The text-entry hook reports OK with the pty path, so triggering the path item switches the
  // main port to it.
  Main().ChoosePortPathText = [&pty](const QString&, bool* ok) {
    *ok = true;
    return QString::fromStdString(pty);
  };
  for (QAction* a : Main().BuildPortMenu()->actions()) {
    if (a->objectName() == "PortPathItem") {
      a->trigger();
    }
  }
  EXPECT_EQ(Kx().PortName(), pty);
  EXPECT_TRUE(Kx().PortOpen());
  // Not found by the scan, still listed and ticked.
  QStringList ticked;
  // The pty was not among the listed ports (only COM1), yet it must appear in the menu and be the
  // only ticked entry.
  for (QAction* a : Main().BuildPortMenu()->actions()) {
    if (a->isChecked()) {
      ticked << a->toolTip();
    }
  }
  EXPECT_EQ(ticked, QStringList{QString::fromStdString(pty)});
  // A name that is no port is refused with a reason.
  Main().ChoosePortPathText = [](const QString&, bool* ok) {
    *ok = true;
    return QString("drukarka");
  };
  prompts_->errors.clear();
  for (QAction* a : Main().BuildPortMenu()->actions()) {
    if (a->objectName() == "PortPathItem") {
      a->trigger();
    }
  }
  // The refused name records one error with its reason, and the port stays on the pty.
  ASSERT_EQ(prompts_->errors.size(), 1u);
  EXPECT_NE(prompts_->errors[0].find("nie jest nazwą portu"), std::string::npos);
  EXPECT_EQ(Kx().PortName(), pty);
  bench_.reset();
  ::close(master);
  ::close(slave);
}

// A desk without the stored port (the default COM1 where the machine has
// none): the workbench starts without a box, and the status bar says that no
// printer is connected and how to choose one.
TEST_F(WorkbenchTest, AMissingStoredPortStartsWithoutABoxAndSaysHowToChooseOne) {
  const std::string path = settingsDir_.filePath("no-such-printer").toStdString();
  // Two rounds: a COM name the lister does not offer, and a path that does not exist. Each round
  // writes the INI, starts, checks, shuts down and resets.
  for (const std::string& port : {std::string("COM200"), path}) {
    SCOPED_TRACE(port);
    {
      QSettings ini(settingsDir_.filePath("KX400Dg.Ini"), QSettings::IniFormat);
      ini.setValue("Configuration/CurrPort", QString::fromStdString(port));
      ini.setValue("Configuration/CurrPC2Port", "COM201");
    }
    // With neither the emulator flag nor a settings string, the workbench uses the stored port.
    bench_ = std::make_unique<TWorkbench>(QApplication::applicationFilePath(), TStartOptions{});
    bench_->SetPortLister([] { return std::vector<std::string>{"COM2"}; });
    bench_->SetPromptsFactory([this](QWidget* parent) {
      auto p = std::make_unique<TRecordedWidgetPrompts>(parent);
      prompts_ = p.get();
      return p;
    });
    bench_->Start();
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();
    // No message box may be visible among the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible())
          << w->property("text").toString().toStdString();
    }
    EXPECT_FALSE(Kx().PortOpen());
    QLabel* notice = Main().PortNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->parentWidget(), Main().StatusBar());
    EXPECT_FALSE(notice->isHidden());
    const std::string text = notice->text().toStdString();
    // rfind(..., 0) == 0 is a starts-with test on the notice text.
    EXPECT_EQ(text.rfind("Drukarka nie jest podłączona: port " + port, 0), 0u) << text;
    EXPECT_NE(text.find("„Wybierz port...”"), std::string::npos) << text;
    EXPECT_FALSE(Main().Action("ActionCOMOpen")->isChecked());
    EXPECT_EQ(Main().Action("ActionCOMClose")->toolTip().toStdString(),
              "Port " + port + " jest zamknięty");
    bench_->Shutdown();
    // The stored port is kept for the day the device is plugged in.
    const QSettings ini(settingsDir_.filePath("KX400Dg.Ini"), QSettings::IniFormat);
    // Both stored ports must survive the failed start unchanged.
    EXPECT_EQ(ini.value("Configuration/CurrPort").toString().toStdString(), port);
    EXPECT_EQ(ini.value("Configuration/CurrPC2Port").toString().toStdString(), "COM201");
    bench_.reset();
  }
}

// The printer's pseudo-terminal goes away while the workbench idles (as a
// USB adapter pulled out): the port shows closed and the status bar says why,
// without a box; once it is back, the port button opens it again.
TEST_F(WorkbenchTest, APrinterGoneWhileIdleShowsThePortClosedAndTheButtonReopensIt) {
  emulator::TEmulatorOptions options;
  options.pty = true;
  // A fixed link path under the settings folder gives the pty a stable name, so the recreated
  // emulator is reached through the same port.
  options.ptyLink = settingsDir_.filePath("printer").toStdString();
  auto printer = std::make_unique<emulator::TEmulatorServer>(options);
  printer->Start();
  const std::string port = options.ptyLink.string();
  StartWorkbench({}, "PortName=" + port + ";Speed=115200");
  ASSERT_TRUE(Kx().PortOpen());
  QLabel* notice = Main().PortNotice();
  EXPECT_TRUE(notice->isHidden());

  // Destroying the emulator removes its pseudo-terminal while the port is open.
  printer.reset();
  // The controller looks at an idle link every second.
  for (int i = 0; i < 400 && Kx().PortOpen(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  EXPECT_FALSE(Kx().PortOpen());
  EXPECT_FALSE(Main().Action("ActionCOMOpen")->isChecked());
  EXPECT_EQ(Main().Action("ActionCOMClose")->toolTip().toStdString(),
            "Port " + port + " jest zamknięty");
  EXPECT_FALSE(notice->isHidden());
  EXPECT_NE(notice->text().toStdString().find("Brak połączenia z drukarką (" + port + ")"),
            std::string::npos);
  EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();

  printer = std::make_unique<emulator::TEmulatorServer>(options);
  printer->Start();
  // The same port name now reaches the new emulator, so the open succeeds and hides the notice.
  Trigger("ActionCOMOpen");
  EXPECT_TRUE(Kx().PortOpen());
  EXPECT_TRUE(Main().Action("ActionCOMOpen")->isChecked());
  EXPECT_TRUE(notice->isHidden());
  // A status read checks that the reopened link really answers.
  EXPECT_EQ(Kx().ReadPrinterStatus().lines.front(), "Ostatni błąd: 0");
  EXPECT_TRUE(prompts_->errors.empty()) << prompts_->errors.front();
  bench_.reset();
}

TEST(BuildPortList, OrdersComPortsAndFramesTheList) {
  App();
  const std::vector<std::string> expected = {"Brak", "COM2", "COM10", "/dev/ttyUSB0", "TCP/IP"};
  // COM names are sorted by their number and placed before other device paths, framed by "Brak"
  // and "TCP/IP"; an empty scan still gives the two framing entries.
  EXPECT_EQ(BuildPortList({"COM10", "COM2", "/dev/ttyUSB0"}), expected);
  EXPECT_EQ(BuildPortList({}), (std::vector<std::string>{"Brak", "TCP/IP"}));
}

TEST(AboutBox, ShowsTheVersionAndTheExecutablesChecksum) {
  App();
  const QString exe = QApplication::applicationFilePath();
  QFile file(exe);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The expected checksum is computed here from the executable's bytes, independently of
  // FileChecksum.
  const QString crc = Hex8(BitwiseCrc32(file.readAll()));
  TAboutBox about(exe);
  EXPECT_EQ(about.windowTitle(), "O programie");
  EXPECT_EQ(about.CRC32Label()->text(), "Suma kontrolna " + crc);
  EXPECT_EQ(about.VersionLabel()->text(), "Wersja 0.1.0.0" + WordSize());
  EXPECT_FALSE(about.findChild<QLabel*>("Copyright")->text().contains("developers"));
}

TEST(AboutBox, ChecksumAcrossBlockEdgesAndMissingFiles) {
  App();
  QTemporaryDir dir;
  // Sizes run from 0 and 1 to values on both sides of 65521 and to past three times it; an empty
  // file gives "00000000", the same as a missing one.
  for (int size : {0, 1, 65520, 65521, 65522, 3 * 65521 + 7}) {
    SCOPED_TRACE(size);
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i) {
      // The multiplier 131 is odd, so (i * 131 + 7) & 0xFF runs through all 256 byte values in
      // every 256 bytes.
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
  // Translation is off by default, so the text comes back unchanged.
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
  // Once enabled, each line is trimmed and looked up; an unknown line stays as it is, and lines
  // are rejoined with "\r\n".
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
  // Translating a widget also translates its children's items, here the combo's, and keeps the
  // combo's current index.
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
  // An unknown topic number returns false and leaves the current topic as it was.
  EXPECT_FALSE(help.ShowTopic(4242));
  EXPECT_EQ(help.CurrentTopic(), kHelpContents);
}

TEST(ParseArguments, EmulatorFlagAndSettingsString) {
  const TStartOptions o = ParseArguments({"--emulator", "PortName=COM3;Speed=19200"});
  EXPECT_TRUE(o.emulator);
  EXPECT_EQ(o.settingsString.value_or(""), "PortName=COM3;Speed=19200");
  // An unknown flag adds one error, and with no arguments there is no settings string.
  EXPECT_EQ(ParseArguments({"--bogus"}).errors.size(), 1);
  EXPECT_FALSE(ParseArguments({}).settingsString.has_value());
}

}  // namespace
}  // namespace kestra::app
