// Copyright (c) 2026 Kestra workbench developers.
// The printer error dialog and the window-side prompts, with real widgets offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include "controller/kx400.h"
#include "controller/kx400_error_dlg.h"
#include "emulator/emulator_server.h"
#include "protocol/bytes.h"

namespace kestra::controller {
namespace {

// Builds the single QApplication on the first call and hands it back; each test calls it before
// making widgets. argc and argv are static because Qt keeps using them for as long as the
// application lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "kx400_error_dlg_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among static destructors crashes.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The dialog's captions are fixed texts. SaveSequences writes each traced packet on its own
// CRLF-ended line and returns false when the file cannot be created. The control button stays
// hidden until an opener is set, then runs it on click.
TEST(TKx400ErrorDlg, ShowsTracedPacketsAndSavesThem) {
  App();
  TKx400ErrorDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "Błąd KX400");
  EXPECT_EQ(dlg.AbortBt()->text(), "Anuluj");
  EXPECT_EQ(dlg.SaveOperationsBT()->text(), "Zapisz...");
  EXPECT_EQ(dlg.SaveOperationsBT()->toolTip(), "Zapisz zarejestrowane operacje do pliku...");
  EXPECT_TRUE(dlg.ControlBt()->isHidden());
  dlg.SetContents({"<ESC>P0$hFF<ESC>\\", "<ESC>P#nB2<ESC>\\"}, {"Ostatni błąd = Błąd zegara"});
  EXPECT_EQ(dlg.CRInfoMem()->toPlainText(), "Ostatni błąd = Błąd zegara");
  QTemporaryDir dir;
  const QString file = dir.filePath("trace.ssq");
  ASSERT_TRUE(dlg.SaveSequences(file));
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll(), QByteArray("<ESC>P0$hFF<ESC>\\\r\n<ESC>P#nB2<ESC>\\\r\n"));
  // The folder under the temporary directory was never made, so creating the file fails.
  EXPECT_FALSE(dlg.SaveSequences(dir.filePath("no/such/folder/x.ssq")));

  bool opened = false;
  dlg.SetOperationsDialogOpener([&] { opened = true; });
  EXPECT_FALSE(dlg.ControlBt()->isHidden());
  EXPECT_EQ(dlg.ControlBt()->text(), "Sterowanie");
  dlg.ControlBt()->click();
  EXPECT_TRUE(opened);
}

// Store parses each field and puts the default back for anything that is not a number. The empty
// test field leaves 60000, and emptying the standard field turns the stored 2500 back into 10000.
TEST(THubPropertiesDlg, StoresTimeoutsWithDefaultsForNonNumbers) {
  App();
  TConsolePrompts prompts(true);
  TKX400 kx(prompts);
  THubPropertiesDlg dlg;
  dlg.Load(kx);
  EXPECT_EQ(dlg.StandardTimeout()->text(), "10000");
  EXPECT_EQ(dlg.TestTimeout()->text(), "60000");
  dlg.StandardTimeout()->setText("2500");
  dlg.TestTimeout()->setText("");
  dlg.Store(kx);
  EXPECT_EQ(kx.HubStandardTimeout(), 2500);
  EXPECT_EQ(kx.HubTestTimeout(), 60000);
  dlg.StandardTimeout()->setText("");
  dlg.Store(kx);
  EXPECT_EQ(kx.HubStandardTimeout(), 10000);
  EXPECT_EQ(dlg.StandardTimeout()->maxLength(), 6);
}

// Window prompts whose boxes are recorded instead of shown modally.
class TRecordedWidgetPrompts : public TWidgetPrompts {
 public:
  using TWidgetPrompts::TWidgetPrompts;
  // Records the box as "caption|text" instead of showing it, so the test can check it as one
  // string without a modal loop.
  void ShowError(const std::string& text, const std::string& caption) override {
    errors.push_back(caption + "|" + text);
  }
  std::vector<std::string> errors;
};

// Both events are queued before the read, so they reach the widgets only while the controller
// pumps events during its wait. The Esc must break the read, the mouse press must be swallowed
// rather than click the button, and the error must be shown exactly once.
TEST(TWidgetPrompts, EscBreaksATcpReadAndInputIsSwallowed) {
  App();
  emulator::TEmulatorOptions options;
  options.tcp = true;
  emulator::TEmulatorServer emu(options);
  emu.Start();
  QWidget window;
  window.show();
  TRecordedWidgetPrompts prompts(&window);
  TKX400 kx(prompts);
  // Routes the window's Esc to the controller's Esc flag.
  prompts.OnEscape = [&] { kx.SetEscPressed(); };
  TKX400Settings base;
  base.currPC2Port = "Brak";
  kx.Start(base, "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(emu.TcpPort()));
  ASSERT_TRUE(kx.PortOpen());
  // With no answer coming, the Esc is what ends the read.
  emu.InjectFault(emulator::TFault::NoAnswer);

  int clicks = 0;
  QPushButton button("Wyślij", &window);
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // postEvent takes ownership of a heap event, so a clone is posted rather than the stack object.
  QCoreApplication::postEvent(&button, press.clone());
  QCoreApplication::postEvent(&window,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  try {
    kx.ReadPrinterStatus();
    ADD_FAILURE() << "the read was not broken";
  } catch (const ECommError& e) {
    // Shown once by the controller; the window catching it must not repeat it.
    EXPECT_TRUE(e.AlreadyShown());
  }
  ASSERT_EQ(prompts.errors.size(), 1u);
  EXPECT_EQ(
      prompts.errors[0],
      "Błąd komunikacji z drukarką|Błędna komunikacja z drukarką przerwana przez użytkownika");
  EXPECT_EQ(clicks, 0);
  // The flag is cleared once the break has been handled.
  EXPECT_FALSE(kx.EscPressed());
}

}  // namespace
}  // namespace kestra::controller
