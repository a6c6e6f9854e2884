// Copyright (c) 2026 Kestra workbench developers.
// The editor's "Wykryj urządzenie" button through real widgets offscreen:
// the progress window over a real search against the emulator on
// pseudo-terminals, its Esc and cancel question, and the TANGO question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include <unistd.h>

#include "emulator/emulator_server.h"
#include "link/comm_config_editor.h"
#include "link/fiscal_printer_detector.h"
#include "link/progress_info_form.h"
#include "link/pty_peer.h"
#include "support/emulator_line.h"

namespace kestra::link {
namespace {

namespace fs = std::filesystem;
using emulator::TEmulatorOptions;
using emulator::TEmulatorServer;
using emulator::TLineProtocol;
using testing::PtyPeer;

// Plays the user: every modal window that comes up is handed to `act`
// (polled on the event loop, as a user would see it appear).
class User {
 public:
  // Polling starts at once and reschedules itself every 10 ms through QTimer. The timers also fire
  // inside a modal window's nested event loop, which is how act reaches windows opened during the
  // click.
  explicit User(std::function<void(QWidget*)> act) : act_(std::move(act)) { Poll(); }
  ~User() { stopped_ = true; }

 private:
  void Poll() {
    if (stopped_)
      return;
    // A window goes to act only when it differs from the last one seen, so each appearance is
    // handled once. A window that comes back after another one is handed over again.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != last_) {
      last_ = modal;
      act_(modal);
    }
    QTimer::singleShot(10, [this] { Poll(); });
  }
  std::function<void(QWidget*)> act_;
  QWidget* last_ = nullptr;
  bool stopped_ = false;
};

// Message boxes show text in the form ShownMessage makes, so the expectations go through it too.
QString Shown(const std::string& text) {
  return ShownMessage(text);
}

using kestra::testing::EmulatorLine;

class DetectButton : public ::testing::Test {
 protected:
  void Open(std::vector<std::string> ports) {
    // Clearing the saved editor settings keeps a previous run's choices from leaking in.
    QSettings().remove("TCommConfigEditor");
    editor = std::make_unique<TCommConfigEditor>();
    editor->SetPortLister([ports] { return ports; });
    // The first port at 38400 is the earlier choice that a stopped or fruitless search must leave
    // in place.
    editor->LoadFromString("PortName=" + ports.front() + ";Speed=38400;");
    editor->show();
  }
  QComboBox* Combo(const char* name) { return editor->findChild<QComboBox*>(name); }
  void Click() {
    QTest::mouseClick(editor->findChild<QPushButton*>("DetectDevice"), Qt::LeftButton);
  }
  std::unique_ptr<TCommConfigEditor> editor;
};

// The progress form is inspected from inside the message box handler, so its last step count and
// text are read just as the outcome is shown.
TEST_F(DetectButton, FindsThePrinterWithTheProgressWindowAndSelectsIt) {
  PtyPeer silent;
  EmulatorLine printer(TLineProtocol::Halvern, 19200);
  Open({silent.Path(), printer.Path()});
  QStringList boxes;
  int steps = 0;
  QString lastText;
  User user([&](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      boxes << box->text();
      if (auto* form = editor->findChild<TProgressInfoForm*>()) {
        steps = form->Steps();
        lastText = form->MainText();
        EXPECT_FALSE(form->isVisible());  // gone before the outcome is told
      }
      box->button(QMessageBox::Ok)->click();
    }
  });
  Click();
  EXPECT_EQ(boxes, QStringList{Shown(messages::PrinterFound(printer.Path(), "19200"))});
  EXPECT_EQ(steps, 10);  // 2 ports x 5 speeds
  EXPECT_EQ(lastText.toStdString(), messages::DetectPass1Text(printer.Path(), "19200"));
  EXPECT_EQ(Combo("SerialPortName")->currentText().toStdString(), printer.Path());
  EXPECT_EQ(Combo("SerialPortSpeed")->currentText(), "19200");
}

// No is clicked when the box offers it, Ok otherwise. Only the TANGO question appears, and the
// port with 9600 still goes into the combos.
TEST_F(DetectButton, NoToTheTangoQuestionStillSelectsThePort) {
  PtyPeer silent;
  EmulatorLine register_(TLineProtocol::CashRegister, 9600);
  Open({silent.Path(), register_.Path()});
  QStringList boxes;
  User user([&](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      boxes << box->text();
      box->button(box->button(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok)->click();
    }
  });
  Click();
  EXPECT_EQ(boxes, QStringList{Shown(messages::TangoFound(register_.Path()))});
  EXPECT_EQ(Combo("SerialPortName")->currentText().toStdString(), register_.Path());
  EXPECT_EQ(Combo("SerialPortSpeed")->currentText(), "9600");
}

// The progress form gets Esc and the cancel question gets Yes. After the stop the combos keep b
// and 38400, which were set before the search.
TEST_F(DetectButton, EscAndYesStopTheSearchAndKeepThePreviousChoice) {
  PtyPeer a, b, c;
  Open({a.Path(), b.Path(), c.Path()});
  Combo("SerialPortName")->setCurrentText(QString::fromStdString(b.Path()));
  QStringList boxes;
  bool escSent = false;
  User user([&](QWidget* w) {
    if (auto* form = qobject_cast<TProgressInfoForm*>(w)) {
      // The user sees the search going and presses Esc.
      QTest::keyClick(form, Qt::Key_Escape);
      escSent = true;
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      boxes << box->text();
      box->button(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
    }
  });
  Click();
  EXPECT_TRUE(escSent);
  // Asked, and nothing else said: no advice after a stop.
  EXPECT_EQ(boxes, QStringList{QString::fromUtf8(messages::kCancelQuestion)});
  EXPECT_EQ(Combo("SerialPortName")->currentText().toStdString(), b.Path());
  EXPECT_EQ(Combo("SerialPortSpeed")->currentText(), "38400");
  auto* form = editor->findChild<TProgressInfoForm*>();
  // The progress form may have been destroyed or merely hidden.
  EXPECT_TRUE(form == nullptr || !form->isVisible());
}

// The form becomes the active modal window again once the question closes, so escSent limits Esc
// to a single press. No lets every pass run to the nothing-found advice.
TEST_F(DetectButton, EscAnsweredNoLetsTheSearchGoOnToItsEnd) {
  PtyPeer silent;
  Open({silent.Path()});
  QStringList boxes;
  bool escSent = false;
  User user([&](QWidget* w) {
    if (auto* form = qobject_cast<TProgressInfoForm*>(w)) {
      if (!escSent)
        QTest::keyClick(form, Qt::Key_Escape);
      escSent = true;
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      boxes << box->text();
      box->button(box->button(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok)->click();
    }
  });
  Click();
  // All three passes ran: the advice closes the search.
  EXPECT_EQ(boxes, (QStringList{QString::fromUtf8(messages::kCancelQuestion),
                                Shown(messages::kNothingFound)}));
  EXPECT_EQ(Combo("SerialPortName")->currentText().toStdString(), silent.Path());
  EXPECT_EQ(Combo("SerialPortSpeed")->currentText(), "38400");
}

}  // namespace
}  // namespace kestra::link
