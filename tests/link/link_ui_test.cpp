// Copyright (c) 2026 Kestra workbench developers.
// The settings editor driven through real widgets offscreen, the log actions
// through the desktop's URL handlers, and the user-interface wait of the
// serial device over a pty.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "link/comm_config_editor.h"
#include "link/comm_setup_dlg.h"
#include "link/communication_logger.h"
#include "link/log_actions.h"
#include "link/mpx_comm_device.h"
#include "link/mpx_comm_ui_wait.h"
#include "link/port_names.h"
#include "link/pty_peer.h"
#include "link/tcp_options_dlg.h"

namespace kestra::link {
namespace {

namespace fs = std::filesystem;

// Answers the next modal message box (after `ms`) and keeps its text.
class ModalAnswer {
 public:
  // The first poll is scheduled on a timer, so it runs inside whatever event loop is active when
  // the box opens. The object therefore has to be created before the call that opens the box,
  // because QMessageBox::exec blocks that call until the box is answered.
  explicit ModalAnswer(int ms = 0) {
    // The lambda captures `this`, so the object has to stay alive until a box has been answered.
    QTimer::singleShot(ms, [this] { Poll(); });
  }
  // Text of the answered box. It stays empty until a box has been found.
  QString text;

 private:
  // Checks every 10 ms until a QMessageBox is the active modal widget, then records its text and
  // accepts it. After that no more timers are scheduled, so one object answers exactly one box.
  void Poll() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      text = box->text();
      box->accept();
      return;
    }
    QTimer::singleShot(10, [this] { Poll(); });
  }
};

// Fixed port list handed to the editor in place of a system scan. The detect test expects exactly
// this list back from the editor.
const std::vector<std::string> kPorts = {"COM1", "COM2", "COM10", "/dev/ttyUSB0"};

// Builds a fresh editor for each test, using the fixed port list.
class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the editor's remembered fields from QSettings first, so values stored by an earlier
    // test (see RemembersTcpAndHubFields) cannot leak into the form defaults.
    QSettings().remove("TCommConfigEditor");
    editor = std::make_unique<TCommConfigEditor>();
    editor->SetPortLister([] { return kPorts; });
    // Called after the lister is set, so the port menu is filled from kPorts; the defaults test
    // relies on COM1 being first.
    editor->RefillPorts();
  }
  template <class W>
  W* Field(const char* name) {
    W* w = editor->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Object name of the visible page of the connection-type stack, such as "RS232" or "TCPIP".
  QString Page() { return Field<QStackedWidget>("Pages")->currentWidget()->objectName(); }
  std::unique_ptr<TCommConfigEditor> editor;
};

// Shared tail of every round-trip string: the logging and storage fields, which the builder writes
// after the connection-specific items.
const std::string kCommon =
    "CreateLog=1;LogFolderName=/tmp/logi/;DecreaseLogSize=0;ShowLogOnException=1;"
    "StorageFolderName=/tmp/dane/;CheckUpdates=0;";

// The built string lists the serial items first, then the common fields, each ended by ";". The
// form defaults are COM1 (first of kPorts), 57600 8N1 without flow control, timeouts of 10000, 500
// and 500, and logging off.
TEST_F(Editor, FormDefaultsBuildTheSerialExample) {
  EXPECT_EQ(editor->windowTitle(), "Edytor ustawień");
  EXPECT_EQ(Page(), "RS232");
  EXPECT_EQ(editor->BuildConfigString(),
            "PortName=COM1;DataBits=8;Speed=57600;Parity=N;StopBits=1;FlowControl=N;"
            "ReadTimeout=10000;WriteTimeout=500;DetectionTimeout=500;CreateLog=0;LogFolderName=;"
            "DecreaseLogSize=0;ShowLogOnException=0;StorageFolderName=;CheckUpdates=0;");
}

// Each string is loaded and built back unchanged, one per connection type, which also pins the
// order in which the builder writes items.
TEST_F(Editor, RoundTripsEveryKindOfString) {
  const std::string strings[] = {
      "PortName=COM10;DataBits=7;Speed=38400;Parity=E;StopBits=2;FlowControl=H;"
      "ReadTimeout=1500;WriteTimeout=300;DetectionTimeout=250;" +
          kCommon,
      "PortName=/dev/ttyUSB0;DataBits=8;Speed=115200;Parity=M;StopBits=1;FlowControl=X;"
      "ReadTimeout=60000;WriteTimeout=500;DetectionTimeout=500;" +
          kCommon,
      "PortName=TCP/IP;Host=192.0.2.7;Port=6001;ConnectionTimeout=2000;TCPIPTimeout=3000;"
      "TCPIPDetectionTimeout=400;" +
          kCommon,
      "PortName=VantorCommHub;HubChannelID=4;HubChannelName=Drukarka;HubLinkName=Serwis;"
      "VantorCommHubTimeout=700;VantorCommHubDetectionTimeout=600;ConnectToHubAsMaster=0;" +
          kCommon,
  };
  for (const auto& s : strings) {
    editor->LoadFromString(s);
    EXPECT_EQ(editor->BuildConfigString(), s);
  }
}

// Loading fills absent items with defaults rather than keeping earlier form values. TCP/IP gives
// port 5002, both timeouts 30000 and an empty host.
TEST_F(Editor, LoadRulesAndDefaults) {
  editor->LoadFromString("PortName=TCP/IP;");
  EXPECT_EQ(Page(), "TCPIP");
  EXPECT_EQ(Field<QLineEdit>("TCPIPPort")->text(), "5002");
  EXPECT_EQ(Field<QLineEdit>("TCPIPConnectionTimeout")->text(), "30000");
  EXPECT_EQ(Field<QLineEdit>("TCPIPTimeout")->text(), "30000");
  EXPECT_EQ(Field<QLineEdit>("TCPIPHost")->text(), "");

  // Values outside the menus are replaced, not added: speed 12345 shows as 115200 and 3 data bits
  // show as 8. Word forms such as Even and Hardware are accepted and shown by their menu text.
  editor->LoadFromString("PortName=COM2;Parity=Even;Speed=12345;DataBits=3;FlowControl=Hardware;");
  EXPECT_EQ(Page(), "RS232");
  EXPECT_EQ(Field<QComboBox>("SerialPortName")->currentText(), "COM2");
  EXPECT_EQ(Field<QComboBox>("SerialPortParity")->currentText(), "Even");
  EXPECT_EQ(Field<QComboBox>("SerialPortSpeed")->currentText(), "115200");
  EXPECT_EQ(Field<QComboBox>("SerialPortDataBits")->currentText(), "8");
  EXPECT_EQ(Field<QComboBox>("SerialPortFlowControl")->currentText(), "RTS / CTS");
  // A loaded serial string without ReadTimeout takes 60000, while the fresh form shows 10000.
  EXPECT_EQ(Field<QLineEdit>("SerialPortReadTimeout")->text(), "60000");

  editor->LoadFromString("Speed=9600;");  // no PortName: serial, first port
  EXPECT_EQ(Page(), "RS232");
  EXPECT_EQ(Field<QComboBox>("SerialPortName")->currentText(), "COM1");
  EXPECT_EQ(Field<QComboBox>("SerialPortFlowControl")->currentText(), "None");
  EXPECT_TRUE(Field<QCheckBox>("LogTransmission")->isChecked());  // CreateLog defaults to "1"
  // An absent LogFolderName becomes DefaultLogFolder(), not the empty field of the fresh form.
  EXPECT_EQ(Field<QLineEdit>("LogFolderName")->text().toStdString(), DefaultLogFolder());

  // Absent hub items give channel 1, a 30000 ms timeout and master mode on.
  editor->LoadFromString("PortName=VantorCommHub;");
  EXPECT_EQ(Page(), "VantorCommHub");
  EXPECT_EQ(Field<QLineEdit>("VantorCommHubChannelID")->text(), "1");
  EXPECT_EQ(Field<QLineEdit>("VantorCommHubTimeOut")->text(), "30000");
  EXPECT_TRUE(Field<QCheckBox>("VantorCommHubConnectToHubAsMaster")->isChecked());
}

TEST_F(Editor, ChoosingTheTypeShowsItsPageAndHiddenDetailsShortenTheString) {
  Field<QComboBox>("ConnectionType")->setCurrentText("TCP/IP");
  EXPECT_EQ(Page(), "TCPIP");
  Field<QLineEdit>("TCPIPPort")->setText("6001");
  editor->SetTcpDetailsVisible(false);
  const std::string built = editor->BuildConfigString();
  // rfind(prefix, 0) == 0 is a starts-with test. With details hidden the string goes from Port
  // straight to CreateLog, leaving out the host and the timeouts.
  EXPECT_EQ(built.rfind("PortName=TCP/IP;Port=6001;CreateLog=", 0), 0u) << built;
  editor->SetTcpDetailsVisible(true);
  EXPECT_EQ(editor->BuildConfigString().rfind("PortName=TCP/IP;Host=127.0.0.1;Port=6001;", 0), 0u);
}

TEST_F(Editor, DetectButtonHandsOverTheListsAndSelectsTheFind) {
  auto* button = Field<QPushButton>("DetectDevice");
  EXPECT_EQ(button->text(), "Wykryj urządzenie");
  // isVisible only reports true once the editor itself is shown, so the editor is shown before the
  // button is checked.
  editor->show();
  EXPECT_TRUE(button->isVisible());  // the editor comes with device detection
  // A null handler hides the button, and setting a handler shows it again.
  editor->SetDetectHandler(nullptr);
  EXPECT_FALSE(button->isVisible());
  std::vector<std::string> seenPorts, seenSpeeds;
  // The handler receives the port and speed menus as lists and writes its find into the two
  // out-strings. Returning true makes the editor select them.
  editor->SetDetectHandler([&](const std::vector<std::string>& ports,
                               const std::vector<std::string>& speeds, std::string& port,
                               std::string& speed) {
    seenPorts = ports;
    seenSpeeds = speeds;
    port = "COM10";
    speed = "19200";
    return true;
  });
  EXPECT_TRUE(button->isVisible());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(seenPorts, kPorts);
  // The speeds handed over are the menu's five rates, lowest first.
  EXPECT_EQ(seenSpeeds, (std::vector<std::string>{"9600", "19200", "38400", "57600", "115200"}));
  EXPECT_EQ(Field<QComboBox>("SerialPortName")->currentText(), "COM10");
  EXPECT_EQ(Field<QComboBox>("SerialPortSpeed")->currentText(), "19200");
}

TEST_F(Editor, CopyPutsTheQuotedStringOnTheClipboard) {
  editor->show();
  // Created before the click because the confirmation box is modal, and the click does not return
  // until the box is answered.
  ModalAnswer answer;
  QTest::mouseClick(Field<QPushButton>("CopyConfigStringToClipboard"), Qt::LeftButton);
  EXPECT_EQ(answer.text, "Konfiguracja komunikacji została skopiowana do schowka.");
  // The clipboard holds the built string wrapped as ConfigString="...".
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "ConfigString=\"" + editor->BuildConfigString() + "\"");
}

// Closing with reject still stores the TCP and hub fields, so a second editor built afterwards
// starts with them. The serial speed is not stored and falls back to 57600.
TEST_F(Editor, RemembersTcpAndHubFields) {
  Field<QLineEdit>("TCPIPHost")->setText("10.1.2.3");
  Field<QLineEdit>("TCPIPPort")->setText("7000");
  Field<QLineEdit>("VantorCommHubChannelName")->setText("Kanał A");
  Field<QCheckBox>("VantorCommHubConnectToHubAsMaster")->setChecked(true);
  Field<QComboBox>("SerialPortSpeed")->setCurrentText("9600");  // not remembered
  editor->reject();
  // A second editor without SetPortLister; only the remembered fields are checked, not the port
  // menu.
  TCommConfigEditor again;
  EXPECT_EQ(again.findChild<QLineEdit*>("TCPIPHost")->text(), "10.1.2.3");
  EXPECT_EQ(again.findChild<QLineEdit*>("TCPIPPort")->text(), "7000");
  EXPECT_EQ(again.findChild<QLineEdit*>("VantorCommHubChannelName")->text(), "Kanał A");
  EXPECT_TRUE(again.findChild<QCheckBox*>("VantorCommHubConnectToHubAsMaster")->isChecked());
  EXPECT_EQ(again.findChild<QComboBox*>("SerialPortSpeed")->currentText(), "57600");
}

TEST_F(Editor, OkRebuildsTheStringAndRefusesItemBreakingCharacters) {
  // The folder is named by process id so parallel runs do not share it. It is removed first in
  // case an earlier run left it behind.
  const fs::path dir = fs::temp_directory_path() / ("kestra-ui-log-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // The input holds a stray item "b" without "=" and no Port, so the rebuilt string gets the
  // default port 5002.
  std::string config = "PortName=TCP/IP;Host=a;b;CreateLog=1;LogFolderName=" + dir.string() + ";";
  QString warning;
  // EditConfigString runs the editor modally and does not return until it closes. The clicks are
  // therefore queued on a zero timer that fires inside its event loop.
  QTimer::singleShot(0, [&] {
    // First OK: the host holds ";" and is refused; then a clean host passes.
    editor->findChild<QLineEdit*>("TCPIPHost")->setText("host;x");
    // Kept on the heap so it can be deleted once the refused click has returned. By then the
    // warning box has been answered and its text kept.
    ModalAnswer* refused = new ModalAnswer;
    QTest::mouseClick(editor->findChild<QPushButton*>("OK"), Qt::LeftButton);
    warning = refused->text;
    delete refused;
    editor->findChild<QLineEdit*>("TCPIPHost")->setText("printer.local");
    // The accepted OK closes the editor, so EditConfigString returns true and writes the rebuilt
    // string back into config.
    QTest::mouseClick(editor->findChild<QPushButton*>("OK"), Qt::LeftButton);
  });
  ASSERT_TRUE(editor->EditConfigString(config, true));
  EXPECT_NE(warning.indexOf("nie może zawierać"), -1);
  EXPECT_EQ(config.rfind("PortName=TCP/IP;Host=printer.local;Port=5002;", 0), 0u) << config;
  // Logging was switched on in that folder, and goes off with CreateLog=0.
  ASSERT_NE(Logger(), nullptr);
  // The logger's file lies directly in the folder named by LogFolderName.
  EXPECT_EQ(fs::path(Logger()->FileName()).parent_path(), dir);
  // Applying a string with CreateLog=0 removes the installed logger.
  ApplyLogSettings("CreateLog=0;");
  EXPECT_EQ(Logger(), nullptr);
  fs::remove_all(dir);
}

// SystemCommSetup shows a modal port dialog; the queued lambda fills it in and clicks OK from
// inside that dialog's loop.
TEST(CommSetup, ChosenValuesGoBackIntoTheDevice) {
  TMPXCommDevice dev;
  dev.SetPortName("COM4");
  int setupErrors = 0;
  dev.OnSetupError = [&](TMPXCommDevice&) { ++setupErrors; };
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    // The title carries the device's port name, and the baud menu opens on 9600.
    EXPECT_EQ(dlg->windowTitle(), "Ustawienia portu COM4");
    EXPECT_EQ(dlg->findChild<QComboBox*>("BaudRate")->currentText(), "9600");
    dlg->findChild<QComboBox*>("BaudRate")->setCurrentText("115200");
    dlg->findChild<QComboBox*>("Parity")->setCurrentText("Even");
    dlg->findChild<QComboBox*>("StopBits")->setCurrentText("2");
    dlg->findChild<QComboBox*>("DataBits")->setCurrentText("7");
    QTest::mouseClick(dlg->findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  });
  ASSERT_TRUE(SystemCommSetup(dev));
  // Each menu choice is stored as the matching enum value, while data bits stay a plain number.
  EXPECT_EQ(dev.BaudRate(), TMPXCommBaudRate::cbr115200);
  EXPECT_EQ(dev.Parity(), TMPXCommParity::cprEven);
  EXPECT_EQ(dev.StopBits(), TMPXCommStopBits::csb2);
  EXPECT_EQ(dev.DataBits(), 7);
  EXPECT_EQ(setupErrors, 0);  // closed port: stored, applied on open
}

TEST(TcpOptions, FilledFromTheControllerAndReadBack) {
  TTCPOptionsDlgs dlg;
  EXPECT_EQ(dlg.windowTitle(), "Ustawienia TCP/IP");
  // The port field already shows 6001 before Execute is given any values.
  EXPECT_EQ(dlg.findChild<QLineEdit*>("TCPPortEd")->text(), "6001");
  std::string host = "192.0.2.1";
  int port = 6001;
  // Execute is modal, so the edits run from a zero timer inside it. The host field shows the value
  // passed to Execute.
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(dlg.findChild<QLineEdit*>("TCPHostEd")->text(), "192.0.2.1");
    dlg.findChild<QLineEdit*>("TCPHostEd")->setText("drukarka.lan");
    dlg.findChild<QLineEdit*>("TCPPortEd")->setText("60x1");
    QTest::mouseClick(dlg.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  });
  ASSERT_TRUE(dlg.Execute(host, port));
  EXPECT_EQ(host, "drukarka.lan");
  // The text "60x1" does not parse as a number, so Execute writes 0 into port.
  EXPECT_EQ(port, 0);  // not a number
}

// Receives the URLs the log actions hand to the desktop.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // URLs in the order the desktop handlers were called.
  std::vector<QUrl> urls;
 public slots:
  // QDesktopServices calls the handler by method name through Qt's meta-object system. Open
  // therefore has to be a slot, and the class needs moc, which the .moc include at the end of the
  // file provides.
  void Open(const QUrl& url) { urls.push_back(url); }
};

TEST(LogActions, SendShowClearAndDelete) {
  // With no logger installed, SendLog and ShowLog do nothing and return false.
  EXPECT_FALSE(SendLog(nullptr));  // no logger: nothing happens
  EXPECT_FALSE(ShowLog());
  const fs::path dir = fs::temp_directory_path() / ("kestra-send-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // The logger is installed process-wide on a file in a folder unique to this process, and it is
  // removed again at the end.
  InstallLogger(std::make_unique<TCommunicationLogger>((dir / "KestraPL.log").string()));
  Log("-> <ENQ>");
  UrlRecorder recorder;
  // Handlers for the mailto and file schemes catch what the log actions open on the desktop, so
  // each URL is recorded instead of opened.
  QDesktopServices::setUrlHandler("mailto", &recorder, "Open");
  QDesktopServices::setUrlHandler("file", &recorder, "Open");
  // Answers the box that SendLog shows after opening the folder and the mail.
  ModalAnswer answer;
  // SendLog opens the log folder first, then a mail draft with an empty recipient whose subject is
  // the log file name.
  ASSERT_TRUE(SendLog(nullptr));
  ASSERT_EQ(recorder.urls.size(), 2u);
  EXPECT_EQ(recorder.urls[0].toLocalFile().toStdString(), dir.string());
  EXPECT_EQ(recorder.urls[1].scheme(), "mailto");
  EXPECT_EQ(recorder.urls[1].path(), "");
  EXPECT_NE(recorder.urls[1].query(QUrl::FullyDecoded).indexOf("subject=KestraPL.log"), -1);
  EXPECT_NE(recorder.urls[1].query(QUrl::FullyDecoded).indexOf("body=Spakowany plik w załączniku."),
            -1);
  // The box text is the one SendLogMessage builds for the folder.
  EXPECT_EQ(answer.text.toStdString(), SendLogMessage(dir.string()));
  // The log is packed next to itself as a .zip, and no tmp entry is left in the folder.
  EXPECT_TRUE(fs::exists(dir / "KestraPL.log.zip"));
  EXPECT_FALSE(fs::exists(dir / "tmp"));

  // ShowLog opens the log file itself through the file handler.
  ASSERT_TRUE(ShowLog());
  EXPECT_EQ(recorder.urls.back().toLocalFile().toStdString(), (dir / "KestraPL.log").string());
  // Another .log file in the same folder counts as an old log, and DeleteOldLogs removes it.
  std::ofstream(dir / "old.log") << "x";
  EXPECT_TRUE(DeleteOldLogs());
  EXPECT_FALSE(fs::exists(dir / "old.log"));
  // Clearing drops the logged line and leaves the header that ClearLogHeader returns.
  EXPECT_TRUE(ClearLog());
  std::ifstream in(dir / "KestraPL.log", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.find("-> <ENQ>"), std::string::npos);
  EXPECT_NE(text.find(ClearLogHeader()), std::string::npos);
  // Handlers and the logger are process-wide, so they are undone before the folder is removed.
  QDesktopServices::unsetUrlHandler("mailto");
  QDesktopServices::unsetUrlHandler("file");
  InstallLogger(nullptr);
  fs::remove_all(dir);
}

// The machine's serial ports, scanned in a folder made to look like /dev and
// /sys: by-id names stand for their devices, ttyS counts only with a UART.
TEST(PortScan, FakeDevRootListsWhatIsAPort) {
  const fs::path root =
      fs::temp_directory_path() / ("kestra-fake-dev-root-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path dev = root / "dev";
  const fs::path sys = root / "sys";
  fs::create_directories(dev / "serial" / "by-id");
  // One-byte plain files stand in for device nodes. tty5 and null are names the scan must leave
  // out.
  for (const char* n : {"ttyS0", "ttyS1", "ttyS2", "ttyUSB0", "ttyUSB1", "ttyACM0", "tty5", "null"})
    std::ofstream(dev / n).put('x');
  // ttyS0 and ttyS2 have a UART behind them, ttyS1 is an empty slot.
  for (const auto& [name, type] : {std::pair{"ttyS0", "4"}, {"ttyS1", "0"}, {"ttyS2", "4"}}) {
    fs::create_directories(sys / "class" / "tty" / name);
    // Each ttyS gets its own class folder with a type file, which decides whether it counts as a
    // port.
    std::ofstream(sys / "class" / "tty" / name / "type") << type << "\n";
  }
  const fs::path id = dev / "serial" / "by-id" / "usb-FTDI_FT232R_A1B2-if00-port0";
  // The by-id link points at ttyUSB1, so ttyUSB1 must be listed only under this name.
  fs::create_symlink(dev / "ttyUSB1", id);
  // The UART-backed ttyS0 and ttyS2 come first as COM1 and COM3. The remaining paths follow, with
  // the by-id link before ttyACM0 and ttyUSB0; ttyS1, tty5 and null are left out.
  const auto ports = SystemSerialPorts(dev.string(), sys.string());
  EXPECT_EQ(ports,
            (std::vector<std::string>{"COM1", "COM3", id.string(), (dev / "ttyACM0").string(),
                                      (dev / "ttyUSB0").string()}));
  // A menu shows the by-id name with the device it stands for.
  const auto entries = DescribeSerialPorts({id.string()});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, id.string());
  // The label is the link's file name followed by the canonical device it resolves to, in
  // parentheses.
  EXPECT_EQ(entries[0].label,
            "usb-FTDI_FT232R_A1B2-if00-port0 (" + fs::canonical(dev / "ttyUSB1").string() + ")");
  // SamePort follows links and ignores case for classic names; an empty name matches nothing.
  EXPECT_TRUE(SamePort(id.string(), (dev / "ttyUSB1").string()));
  EXPECT_FALSE(SamePort(id.string(), (dev / "ttyUSB0").string()));
  EXPECT_TRUE(SamePort("com1", "COM1"));
  EXPECT_FALSE(SamePort("", "COM1"));
  fs::remove_all(root);
}

// The serial device waiting in the user-interface thread over a real pty.
class UiWait : public ::testing::Test {
 protected:
  // Points the device at the pty slave with only dcbBinary, opens it and installs the
  // user-interface wait. The window is shown and made active so that keys sent to it reach the
  // application.
  void SetUp() override {
    ASSERT_TRUE(peer.Ok());
    dev.SetPortName(peer.Path());
    dev.SetDCBFlags({dcbBinary});
    dev.SetActive(true);
    dev.SetWaitHook(&hook);
    window.resize(200, 100);
    window.show();
    // The button is added after the window is shown, so it needs its own show to become visible
    // and clickable.
    button = new QPushButton("Wyślij", &window);
    button->show();
    QApplication::setActiveWindow(&window);
  }
  testing::PtyPeer peer;
  TMPXCommDevice dev;
  TMPXCommUiWait hook;
  QWidget window;
  QPushButton* button = nullptr;
};

// While ReadString waits for 2 bytes, the queued timer still runs, but its click is swallowed and
// a wait cursor is set. The reply arrives from another thread after 300 ms.
TEST_F(UiWait, EventsRunButInputIsSwallowed) {
  int timerRuns = 0, clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  QTimer::singleShot(50, [&] {
    ++timerRuns;
    QTest::mouseClick(button, Qt::LeftButton);
    // With no override cursor the check compares ArrowCursor and fails, so this requires the wait
    // cursor to be on during the transfer.
    EXPECT_EQ(
        QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
        Qt::WaitCursor);
  });
  std::thread answer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    peer.Write("OK");
  });
  std::string got;
  EXPECT_TRUE(dev.ReadString(got, 2));
  answer.join();
  EXPECT_EQ(got, "OK");
  // The timer ran once, but the click it sent was not counted.
  EXPECT_EQ(timerRuns, 1);
  EXPECT_EQ(clicks, 0);
  // The override cursor is removed when the transfer ends.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  QTest::mouseClick(button, Qt::LeftButton);  // after the transfer input works again
  EXPECT_EQ(clicks, 1);
}

// No bytes arrive and no time-outs are set, so only a break ends the read.
TEST_F(UiWait, EscapeOffersTheBreakOnRelease) {
  int offers = 0;
  bool answerYes = false;
  dev.OnReadUserBreak = [&](TMPXCommDevice&, TMPXCommOperation&, bool& cancel) {
    ++offers;
    cancel = answerYes;
  };
  // First press: the handler says "go on"; second press: it agrees to break.
  QTimer::singleShot(100, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
  QTimer::singleShot(400, [&] {
    answerYes = true;
    // Pressed at 400 ms but released only at 500 ms. The read lasting at least 450 ms shows that
    // the break is offered on release, not on press.
    QTest::keyPress(&window, Qt::Key_Escape);
  });
  QTimer::singleShot(500, [&] { QTest::keyRelease(&window, Qt::Key_Escape); });
  std::string got;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(dev.ReadString(got, 5));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  // Two offers, one per release; the second was accepted.
  EXPECT_EQ(offers, 2);
  EXPECT_EQ(dev.LastResult(), crUserBreak);
  EXPECT_GE(ms, 450);
  EXPECT_LT(ms, 2000);
}

// The break question is a modal box opened inside the transfer. Its input
// goes, as a window system delivers it, to its own top-level window first;
// the wait's filter must let that through, by key and by mouse.
TEST_F(UiWait, TheBreakQuestionCanBeAnsweredThroughItsWindow) {
  std::vector<QMessageBox::StandardButton> answers;
  // The handler runs a real modal question parented to the main window inside the transfer. Its
  // exec starts a nested loop, and its result decides cancel.
  dev.OnReadUserBreak = [&](TMPXCommDevice&, TMPXCommOperation&, bool& cancel) {
    QMessageBox box(QMessageBox::Question, "KestraPL",
                    "Czy rzeczywiście chcesz przerwać transmisję?",
                    QMessageBox::Yes | QMessageBox::No, &window);
    // With Yes and No buttons, QMessageBox uses No as the escape answer, so Esc and the close
    // button both give No, while Return gives the default Yes.
    box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    answers.push_back(static_cast<QMessageBox::StandardButton>(answer));
    cancel = answer == QMessageBox::Yes;
  };
  // How the answer is given, once the box is up: a click on "Nie", Esc, the
  // window's close button, and Return on the default "Tak".
  std::vector<std::function<void(QMessageBox*)>> press = {
      [](QMessageBox* box) {
        // The click goes to the box's QWindow at the centre of No, mapped into box coordinates, so
        // it travels the window-system path that the wait's filter must let pass.
        QAbstractButton* no = box->button(QMessageBox::No);
        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                          no->mapTo(box, no->rect().center()));
      },
      [](QMessageBox* box) { QTest::keyClick(box->windowHandle(), Qt::Key_Escape); },
      [](QMessageBox* box) { box->windowHandle()->close(); },
      [](QMessageBox* box) { QTest::keyClick(box->windowHandle(), Qt::Key_Return); },
  };
  // Index of the next answer in press.
  std::size_t next = 0;
  // Polls every 20 ms until the question box is up and visible, then gives the next answer. It
  // then schedules another Esc on the main window at 100 ms to raise the next question and polls
  // again at 200 ms. After the fourth answer nothing more is scheduled.
  std::function<void()> answerWhenUp = [&] {
    if (next >= press.size()) {
      return;
    }
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
      // singleShot takes a copy of the std::function, which still reaches answerWhenUp, press and
      // next by reference, so they must outlive the read.
      QTimer::singleShot(20, answerWhenUp);
      return;
    }
    press[next++](box);
    if (next < press.size()) {
      QTimer::singleShot(100, [&] { QTest::keyClick(window.windowHandle(), Qt::Key_Escape); });
      QTimer::singleShot(200, answerWhenUp);
    }
  };
  // The first Esc at 100 ms raises the first question, which is polled for from 150 ms.
  QTimer::singleShot(100, [&] { QTest::keyClick(window.windowHandle(), Qt::Key_Escape); });
  QTimer::singleShot(150, answerWhenUp);
  std::string got;
  EXPECT_FALSE(dev.ReadString(got, 5));  // the last answer breaks the read
  // Three No answers let the read continue, and the fourth, Yes, breaks it.
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0], QMessageBox::No);
  EXPECT_EQ(answers[1], QMessageBox::No);
  EXPECT_EQ(answers[2], QMessageBox::No);
  EXPECT_EQ(answers[3], QMessageBox::Yes);
  EXPECT_EQ(dev.LastResult(), crUserBreak);
  // No box is left open once the read returns.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace kestra::link

#include "link_ui_test.moc"
