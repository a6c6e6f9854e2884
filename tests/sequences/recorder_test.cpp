// Copyright (c) 2026 Kestra workbench developers.
// The recorder and player of the operations dialog, the page snapshot and the
// sequence window, driven as a person would, against the emulator.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <mutex>

#include "controller/command_builders.h"
#include "frames/frame_base.h"
#include "frames/frames_fixture.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "sequences/operation_file.h"
#include "sequences/sequence_forms.h"
#include "sequences/snapshot.h"
#include "workspace/operations_dlg.h"

namespace kestra::sequences {
namespace {

std::string Shown(const std::string& bytes) {
  return protocol::ToNotation(bytes, protocol::NotationTable::Short);
}
// Builds the packet the clock page sends for this time, to compare with what the emulator received
// and with what the recorder stored.
std::string ClockPacket(int hour, int minute) {
  return protocol::BuildPacket(
      controller::SetClock(controller::TDocumentOptions{}, {2025, 3, 1, hour, minute, 0}).body,
      protocol::kSendNormal);
}

// Runs `act` on the next modal window to open (checked every 10 ms of the
// event loop, so it also catches a window opened by a click inside `act`).
void OnNextModal(std::function<void(QWidget*)> act) {
  // The modal that is already active when polling starts is remembered, so only a newer window
  // triggers act.
  QWidget* before = QApplication::activeModalWidget();
  // Each rescheduled timer copies the shared pointer and so keeps the poll alive. The function
  // itself holds only a weak pointer, so it does not keep itself alive.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [before, act, weak = std::weak_ptr<std::function<void()>>(poll)] {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w != before) {
      act(w);
      return;
    }
    // Once act has run, nothing is rescheduled, the last shared copy goes away and the poll is
    // freed.
    if (auto again = weak.lock()) {
      QTimer::singleShot(10, [again] { (*again)(); });
    }
  };
  // Runs from the event loop, so the first check happens only once the caller blocks in a modal
  // loop or processes events.
  QTimer::singleShot(0, [poll] { (*poll)(); });
}

// Finds a push button by object name; the result is null when there is none.
QPushButton* ButtonOf(QWidget* window, const char* name) {
  return window->findChild<QPushButton*>(QString::fromLatin1(name));
}

class TRecorderTest : public ::testing::Test {
 protected:
  // Connects a KX400 controller to a TCP emulator and opens the operations dialog. It replaces the
  // static TSequencePrompts hooks, so file choices, text input, errors and questions are answered
  // from fixture fields instead of dialogs.
  void SetUp() override {
    testing::GuiApp();
    emulator::TEmulatorOptions options;
    options.tcp = true;
    options.log = [this](const std::string& line) {
      const std::size_t at = line.find(" -> ");
      if (at != std::string::npos) {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(line.substr(at + 4));
      }
    };
    emu_ = std::make_unique<emulator::TEmulatorServer>(options);
    emu_->Start();
    kx_ = std::make_unique<controller::TKX400>(prompts_);
    controller::TKX400Settings base;
    base.currPC2Port = "Brak";
    kx_->Start(base, "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(emu_->TcpPort()));
    ASSERT_TRUE(kx_->PortOpen());
    kx_->SetAnswerTimeout(800);
    dlg_ = std::make_unique<workspace::TOperationsDlg>(*kx_);
    dlg_->show();
    TSequencePrompts::ChooseFile = [this](QWidget*, const QString&, const QString&, const QString&,
                                          bool) { return nextFile_; };
    TSequencePrompts::AskText = [this](QWidget*, const QString&, const QString&, const QString&) {
      return nextText_;
    };
    TSequencePrompts::ShowError = [this](QWidget*, const QString&, const QString& text) {
      errors_.push_back(text);
    };
    // Every question is recorded. Answers are used in order, and once none are left the answer is
    // No.
    TSequencePrompts::Ask = [this](QWidget*, const QString&, const QString& text, int) {
      questions_.push_back(text);
      const int answer = answers_.empty() ? int(QMessageBox::No) : answers_.front();
      if (!answers_.empty()) {
        answers_.erase(answers_.begin());
      }
      return answer;
    };
  }
  // Tears down in reverse order of creation: the dialog first, then the controller it was built
  // on, then the emulator.
  void TearDown() override {
    dlg_.reset();
    kx_.reset();
    emu_->Stop();
  }
  // Packets the emulator got since the last call.
  std::vector<std::string> TakeReceived() {
    // The emulator reads on its own thread: wait until it has taken every
    // byte and logged nothing new for a while.
    std::size_t seen = SIZE_MAX;
    // Ends after three quiet polls in a row, or after 200 polls of 10 ms at most.
    int quiet = 0;
    for (int i = 0; i < 200 && quiet < 3; ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(10);
      std::lock_guard<std::mutex> lock(mutex_);
      // A poll is quiet only if the log has not grown and the emulator holds no queued bytes; any
      // change resets the count. Because seen starts at SIZE_MAX, the first poll is never quiet.
      quiet = received_.size() == seen && emu_->QueuedBytes() == 0 ? quiet + 1 : 0;
      seen = received_.size();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    // Swapping empties the shared list, so the next call returns only later packets.
    out.swap(received_);
    return out;
  }
  // Drives the clock page through its own DateAndTime editor and send button, as a person would.
  void SendClock(int hour, int minute) {
    frames::TBasicFrame* page = dlg_->PageBySheetNumber(1);
    page->findChild<QDateTimeEdit*>("DateAndTime")
        ->setDateTime(QDateTime(QDate(2025, 3, 1), QTime(hour, minute)));
    page->findChild<QPushButton*>("ButtonSend")->click();
  }

  testing::TRecordedPrompts prompts_;
  testing::TRecordedFramePrompts framePrompts_;
  std::unique_ptr<emulator::TEmulatorServer> emu_;
  std::unique_ptr<controller::TKX400> kx_;
  std::unique_ptr<workspace::TOperationsDlg> dlg_;
  std::mutex mutex_;
  std::vector<std::string> received_;
  QTemporaryDir dir_;
  QString nextFile_;
  // nullopt makes the text prompt behave as cancelled.
  std::optional<QString> nextText_;
  std::vector<QString> errors_;
  std::vector<QString> questions_;
  std::vector<int> answers_;
};

TEST_F(TRecorderTest, RecordingSavedReloadedAndPlayedSendsTheSameBytes) {
  // Nothing is recorded yet, so Play starts disabled.
  EXPECT_FALSE(dlg_->Button("PlayBT")->isEnabled());
  dlg_->Button("RecordBT")->click();
  ASSERT_TRUE(dlg_->Recording());
  EXPECT_TRUE(dlg_->Button("StopBT")->isEnabled());
  // Loading a list is disabled while recording.
  EXPECT_FALSE(dlg_->Button("LoadOperationsBT")->isEnabled());
  ASSERT_TRUE(dlg_->SelectOperation(1));
  SendClock(12, 30);
  SendClock(12, 31);
  SendClock(12, 31);  // the same command again: the display does not change
  dlg_->Button("StopBT")->click();
  const std::vector<std::string> recorded = TakeReceived();
  ASSERT_EQ(recorded,
            (std::vector<std::string>{Shown(ClockPacket(12, 30)), Shown(ClockPacket(12, 31)),
                                      Shown(ClockPacket(12, 31))}));
  // Three packets went out but only two operations were stored; the third, equal to the second,
  // adds none.
  ASSERT_EQ(dlg_->Recorded().size(), 2u);
  const TSequence& first = dlg_->Recorded()[0];
  EXPECT_EQ(first.SequenceName, "Ustawienie zegara");
  EXPECT_EQ(first.PageNumber, 1);
  EXPECT_EQ(first.Sequence, ClockPacket(12, 30));
  // The stored operation carries a snapshot of the page's controls, including the DateAndTime
  // editor.
  EXPECT_TRUE(std::any_of(first.Controls.begin(), first.Controls.end(),
                          [](const TSequenceControl& c) { return c.Name == "DateAndTime"; }));
  EXPECT_TRUE(dlg_->Button("PlayBT")->isEnabled());

  // Saved: the list is shown first, with OK and Cancel.
  nextFile_ = dir_.filePath("clock.opr");
  // Set up before the click, because saving opens a modal list that blocks inside click().
  OnNextModal([](QWidget* w) {
    EXPECT_TRUE(ButtonOf(w, "CancelBT")->isVisibleTo(w));
    ButtonOf(w, "OKBT")->click();
  });
  dlg_->Button("SaveOperationsBT")->click();
  const TSequences saved = dlg_->Recorded();
  // The file read back equals the list held in the dialog.
  EXPECT_EQ(ReadOperationFile(nextFile_.toStdString()).operations, saved);

  // Reloaded into an empty recorder: shown with OK alone.
  dlg_->SetRecorded({});
  // Loading into an empty recorder shows the list without Cancel.
  OnNextModal([](QWidget* w) {
    EXPECT_FALSE(ButtonOf(w, "CancelBT")->isVisibleTo(w));
    ButtonOf(w, "OKBT")->click();
  });
  dlg_->Button("LoadOperationsBT")->click();
  EXPECT_EQ(dlg_->Recorded(), saved);

  dlg_->Button("PlayBT")->click();
  // Playback runs to its end inside click(), so it has stopped by the time click() returns.
  EXPECT_FALSE(dlg_->Playing());
  EXPECT_TRUE(dlg_->TimePanel()->text().startsWith("Czas wykonania: "));
  std::vector<std::string> played = TakeReceived();
  ASSERT_FALSE(played.empty());
  // Playback ends with one ENQ after the packets; it is removed before the comparison.
  EXPECT_EQ(played.back(), "<ENQ>");
  played.pop_back();
  // Only two packets are expected, because the saved list holds two operations.
  const std::vector<std::string> expected = {recorded[0], recorded[1]};
  EXPECT_EQ(played, expected);

  // kestra-cli plays the same file to the same bytes.
  QProcess cli;
  // The CLI plays the saved file against the same emulator.
  cli.start(qEnvironmentVariable("KESTRA_BINARY_DIR") + "/src/controller/kestra-cli",
            {"--settings", QString("PortName=TCP/IP;Host=127.0.0.1;Port=%1").arg(emu_->TcpPort()),
             "play", nextFile_});
  ASSERT_TRUE(cli.waitForFinished(30000));
  EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  played = TakeReceived();
  ASSERT_FALSE(played.empty());
  // The final ENQ is dropped, as with the dialog's playback above.
  played.pop_back();
  EXPECT_EQ(played, expected);

  // A damaged file leaves the list as it was and says why.
  QFile cut(dir_.filePath("cut.opr"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  const std::string whole = OperationsToBytes(saved);
  // Writes the file without its last three bytes.
  cut.write(whole.data(), static_cast<qint64>(whole.size() - 3));
  cut.close();
  nextFile_ = cut.fileName();
  dlg_->Button("LoadOperationsBT")->click();
  EXPECT_EQ(errors_, std::vector<QString>{"Odczyt listy operacji nie powiódł się..."});
  EXPECT_EQ(dlg_->Recorded(), saved);
}

TEST_F(TRecorderTest, RecordingAgainAsksWhetherToStartAnew) {
  // Each pass first resets the list to one operation. Mode 0 starts anew and leaves 0 operations;
  // mode 1 appends and leaves 1.
  dlg_->SetRecorded({{"x", 0, ClockPacket(1, 1), 1, {}}});
  for (const auto& [mode, expected] : {std::pair{0, 0u}, std::pair{1, 1u}}) {
    // mode is copied into the capture because C++17 lambdas cannot capture structured bindings.
    OnNextModal([mode = mode](QWidget* w) {
      auto* form = qobject_cast<TSeqRegModeForm*>(w);
      ASSERT_TRUE(form);
      EXPECT_EQ(form->Mode(), 1) << "appending is offered first";
      form->Choice(mode)->setChecked(true);
      ButtonOf(w, "OKBT")->click();
    });
    dlg_->SetRecorded({{"x", 0, ClockPacket(1, 1), 1, {}}});
    dlg_->Button("RecordBT")->click();
    EXPECT_TRUE(dlg_->Recording());
    EXPECT_EQ(dlg_->Recorded().size(), expected);
    dlg_->Button("StopBT")->click();
  }
  // Cancelling the mode form leaves recording off.
  OnNextModal([](QWidget* w) { ButtonOf(w, "CancelBT")->click(); });
  dlg_->Button("RecordBT")->click();
  EXPECT_FALSE(dlg_->Recording());
}

TEST_F(TRecorderTest, StatusQueriesAreRecordedAndSkippedAtPlayback) {
  kx_->SetErrorHandlingMode(2);  // the dialog asks ENQ after each page
  ASSERT_TRUE(dlg_->SelectOperation(1));
  dlg_->Button("RecordBT")->click();
  SendClock(10, 0);
  SendClock(10, 1);
  dlg_->Button("StopBT")->click();
  // With an ENQ after each page, two sends give four operations: clock, ENQ, clock, ENQ, each ENQ
  // on page 1.
  ASSERT_EQ(dlg_->Recorded().size(), 4u);
  EXPECT_EQ(dlg_->Recorded()[1].Sequence, "\x05");
  EXPECT_EQ(dlg_->Recorded()[1].PageNumber, 1);
  EXPECT_EQ(dlg_->Recorded()[3].Sequence, "\x05");
  // Discards the packets sent while recording.
  TakeReceived();
  dlg_->Button("PlayBT")->click();
  // The recorded ENQs are not replayed; a single ENQ follows the two packets.
  EXPECT_EQ(TakeReceived(), (std::vector<std::string>{Shown(ClockPacket(10, 0)),
                                                      Shown(ClockPacket(10, 1)), "<ENQ>"}));
}

TEST_F(TRecorderTest, RepeatAndStop) {
  // The middle entry is a bare ENQ on page 44, and the last entry's packet is preceded by junk.
  dlg_->SetRecorded({{"a", 0, ClockPacket(9, 0), 1, {}},
                     {"Status", 0, "\x05", 44, {}},  // not a packet: skipped
                     {"b", 0, "junk" + ClockPacket(9, 1), 1, {}}});
  TakeReceived();
  const struct {
    std::optional<QString> answer;
    std::size_t packets;
  } cases[] = {{QString("3"), 7}, {QString("abc"), 0}, {QString("0"), 0}, {std::nullopt, 0}};
  for (const auto& c : cases) {
    nextText_ = c.answer;
    dlg_->Button("RepeatBT")->click();
    EXPECT_EQ(TakeReceived().size(), c.packets) << c.answer.value_or("(cancel)").toStdString();
  }

  // Stop pressed while the first interval runs: nothing goes out.
  dlg_->SetRecorded({{"a", 60000, ClockPacket(9, 0), 1, {}}});
  // Runs 50 ms into playback, from the event loop that playback keeps running, while the first
  // interval is still waiting.
  QTimer::singleShot(50, [this] {
    EXPECT_TRUE(dlg_->Playing());
    EXPECT_FALSE(dlg_->Tree()->isEnabled());
    dlg_->Button("StopBT")->click();
  });
  dlg_->Button("PlayBT")->click();
  // Playback returns as soon as it is stopped, long before the 60 s interval ends.
  EXPECT_FALSE(dlg_->Playing());
  EXPECT_TRUE(dlg_->Tree()->isEnabled());
  EXPECT_TRUE(TakeReceived().empty());
}

TEST_F(TRecorderTest, SnapshotRestoresInputsAndGridAndOldNames) {
  frames::TBasicFrame* page = dlg_->PageBySheetNumber(8);
  QWidget* sheet = dlg_->SheetByNumber(8);
  auto* protocol = page->findChild<QComboBox*>("Protocol");
  auto* lines = page->findChild<QTableWidget*>("Lines");
  auto* number = page->findChild<QLineEdit*>("LineNumber");
  auto* clear = page->findChild<QCheckBox*>("ClearLinesAfterSend");
  ASSERT_TRUE(protocol && lines && number && clear);
  protocol->setCurrentIndex(1);
  // The quote and the tab must survive the snapshot's text form in both directions.
  lines->setItem(0, 0, new QTableWidgetItem("Chleb 'żytni'\tnr 1"));
  lines->setItem(2, 1, new QTableWidgetItem("2"));
  number->setText("Zażółć 'gęślą'");
  clear->setChecked(true);
  const TSequenceControls snapshot = CaptureSnapshot(sheet);
  // The whole grid is captured as one control.
  EXPECT_EQ(std::count_if(snapshot.begin(), snapshot.end(),
                          [](const TSequenceControl& c) { return c.Name == "Lines"; }),
            1);

  // Every value is changed before the restore, so each check below shows that it was restored.
  protocol->setCurrentIndex(0);
  lines->setRowCount(1);
  lines->setItem(0, 0, new QTableWidgetItem("inny"));
  number->setText("7");
  clear->setChecked(false);
  RestoreSnapshot(sheet, 8, snapshot);
  EXPECT_EQ(protocol->currentIndex(), 1);
  EXPECT_EQ(number->text(), "Zażółć 'gęślą'");
  EXPECT_TRUE(clear->isChecked());
  EXPECT_EQ(lines->item(0, 0)->text(), "Chleb 'żytni'\tnr 1");
  EXPECT_EQ(lines->item(2, 1)->text(), "2");
  // Rows beyond the cells that were set come back too, so the row count set to 1 grows again.
  EXPECT_GT(lines->rowCount(), 2);

  // Through the file and back the snapshot is the same.
  const TOperationsRead read = OperationsFromBytes(OperationsToBytes({{"x", 0, "", 8, snapshot}}));
  EXPECT_EQ(read.operations.at(0).Controls, snapshot);

  // Old names of page 8, properties we do not have, controls that are gone.
  const TSequenceControls old = {
      {"TrsLnCurrLineED",
       "object TrsLnCurrLineED: TEdit\r\n  Left = 8\r\n  Font.Style = [fsBold]\r\n"
       "  Items.Strings = (\r\n    'a'\r\n    'b')\r\n  Text = 'Po'#322'owa'\r\n"
       "  object Sub: TLabel\r\n    Text = 'no'\r\n  end\r\nend",
       ""},
      {"TrsLnProtocolCO", "object TrsLnProtocolCO: TComboBox\r\nend",
       "ItemIndex = 2\r\nStyle = 2\r\n"},
      {"TrsLnClearLinesAfterSendCB", "object X: TCheckBox\r\n  Checked = False\r\nend", ""},
      {"NoSuchControl", "garbage that is never read", ""},
  };
  // Old page 8 names reach today's controls; the character code inside Text is turned into its
  // letter. Unknown properties, nested objects and controls that no longer exist are skipped.
  RestoreSnapshot(sheet, 8, old);
  EXPECT_EQ(number->text(), "Połowa");
  // The object text has no properties, so ItemIndex 2 comes from the third field.
  EXPECT_EQ(protocol->currentIndex(), 2);
  EXPECT_FALSE(clear->isChecked());
  // Old names mean nothing on another page.
  number->setText("1");
  // On page 9 the old names match nothing, so the field keeps its value.
  RestoreSnapshot(sheet, 9, old);
  EXPECT_EQ(number->text(), "1");

  // An empty text, an unclosed quote, a property with no value and an object without end each
  // raise ESnapshotError.
  for (const char* bad : {"", "object X: TEdit\r\n  Text = 'open\r\nend",
                          "object X: TEdit\r\n  Text = \r\nend", "object X: TEdit\r\n"}) {
    EXPECT_THROW(RestoreSnapshot(sheet, 8, {{"LineNumber", bad, ""}}), ESnapshotError) << bad;
  }
}

TEST_F(TRecorderTest, SnapshotLeavesMaskedEditsOut) {
  // The certificate page's password box is such an edit.
  QWidget* sheet = dlg_->SheetByNumber(8);
  auto* password = new QLineEdit(sheet);
  password->setObjectName("Password");
  password->setEchoMode(QLineEdit::Password);
  password->setText("tajne-haslo");
  // A password-echo edit is left out completely, and its text appears in no other control's
  // snapshot.
  const TSequenceControls snapshot = CaptureSnapshot(sheet);
  for (const TSequenceControl& c : snapshot) {
    EXPECT_NE(c.Name, "Password");
    EXPECT_EQ(c.Snapshot.find("tajne-haslo"), std::string::npos) << c.Name;
  }
  // Removed, so the sheet does not keep the extra edit.
  delete password;
}

TEST_F(TRecorderTest, EditWindowBuildsWithoutSendingAndInsertCancelledChangesNothing) {
  TSequence op{"Ustawienie zegara", 500, ClockPacket(8, 0), 1, {}};
  dlg_->SelectOperation(1);
  // Sends 8:00 first, so the snapshot holds that time.
  SendClock(8, 0);
  op.Controls = CaptureSnapshot(dlg_->SheetByNumber(1));
  TakeReceived();
  SendClock(23, 59);  // the page shows something else now
  TakeReceived();

  OnNextModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Edycja sekwencji sterującej");
    auto* edit = w->findChild<QDateTimeEdit*>("DateAndTime");
    ASSERT_TRUE(edit);
    // The edit window shows the snapshot, not the 23:59 now on the page.
    EXPECT_EQ(edit->time(), QTime(8, 0)) << "the page shows the recorded inputs";
    EXPECT_FALSE(w->findChild<QPushButton*>("ButtonSend")->isVisibleTo(w));
    edit->setTime(QTime(13, 45));
    ButtonOf(w, "OKBT")->click();
  });
  EXPECT_TRUE(dlg_->EditOperation(op));
  // The new time becomes the operation's bytes without being sent.
  EXPECT_EQ(op.Sequence, ClockPacket(13, 45));
  // Dry run is off again once editing ends.
  EXPECT_FALSE(kx_->DryRun());
  EXPECT_TRUE(TakeReceived().empty()) << "editing sends nothing";
  // The page is back inside its sheet in the dialog, two parents up, with its send button visible
  // again.
  EXPECT_EQ(dlg_->PageBySheetNumber(1)->parentWidget()->parentWidget(), dlg_->SheetByNumber(1));
  EXPECT_TRUE(dlg_->PageBySheetNumber(1)
                  ->findChild<QPushButton*>("ButtonSend")
                  ->isVisibleTo(dlg_->PageBySheetNumber(1)));

  OnNextModal([](QWidget* w) { ButtonOf(w, "CancelBT")->click(); });
  // Cancel returns false and leaves op as it was.
  EXPECT_FALSE(dlg_->EditOperation(op));
  EXPECT_EQ(op.Sequence, ClockPacket(13, 45));

  // "Dodaj po": a group is no operation; the edit window cancelled leaves
  // the list as it was.
  TSequencesForm form(dlg_.get());
  form.SetOperations({op});
  form.EditOperation = [this](TSequence& s) { return dlg_->EditOperation(s); };
  form.PickOperation = [this] { return dlg_->PickOperation(); };
  OnNextModal([this](QWidget* w) {
    auto* tree = w->findChild<QTreeWidget*>("Tree");
    tree->setCurrentItem(tree->topLevelItem(0));  // "Programowanie"
    ButtonOf(w, "OKBT")->click();
    // Picking a group shows an error and leaves the picker open, so the test chooses again inside
    // the same modal.
    EXPECT_EQ(errors_, std::vector<QString>{"To nie jest operacja sterująca!"});
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));  // "Ustawienie zegara"
    // The edit window that opens after the pick is cancelled from inside it.
    OnNextModal([](QWidget* edit) { ButtonOf(edit, "CancelBT")->click(); });
    ButtonOf(w, "OKBT")->click();
  });
  form.InsertLine(true);
  EXPECT_EQ(form.Operations(), TSequences{op});

  // Accepted, the new operation stands after the current one with 1000 ms.
  OnNextModal([](QWidget* w) {
    auto* tree = w->findChild<QTreeWidget*>("Tree");
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    OnNextModal([](QWidget* edit) {
      edit->findChild<QDateTimeEdit*>("DateAndTime")->setTime(QTime(6, 5));
      ButtonOf(edit, "OKBT")->click();
    });
    ButtonOf(w, "OKBT")->click();
  });
  form.InsertLine(true);
  ASSERT_EQ(form.Operations().size(), 2u);
  EXPECT_EQ(form.Operations()[1].Sequence, ClockPacket(6, 5));
  // An inserted operation gets a 1000 ms interval.
  EXPECT_EQ(form.Operations()[1].Interval, 1000);
  // Column 2 shows the bytes in short notation.
  EXPECT_EQ(form.Grid()->item(1, 2)->text().toStdString(), Shown(ClockPacket(6, 5)));

  // In-place edits: a bad interval keeps the old value; notation is decoded.
  form.Grid()->item(0, 1)->setText("abc");
  EXPECT_EQ(form.Operations()[0].Interval, 500);
  EXPECT_EQ(form.Grid()->item(0, 1)->text(), "500");
  // Notation typed into a cell is decoded to bytes.
  form.Grid()->item(0, 2)->setText("<ESC>P#s<ESC>\\");
  EXPECT_EQ(form.Operations()[0].Sequence, "\x1BP#s\x1B\\");
  // The text prompt's answer "0" becomes the interval; the second operation goes from 1000 to 0.
  nextText_ = "0";
  form.Button("IntervalsBT")->click();
  EXPECT_EQ(form.Operations()[1].Interval, 0);
  form.Grid()->setCurrentCell(0, 0);
  // Deletes the current row 0, leaving one operation.
  form.Button("DeleteLineBT")->click();
  EXPECT_EQ(form.Operations().size(), 1u);

  // Shift+Ctrl and the left button on the tool bar export the test script.
  nextFile_ = dir_.filePath("s.tdf");
  // A left press with Shift and Ctrl held, at the tool bar's corner.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                    Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
  QApplication::sendEvent(form.ToolBar(), &press);
  QFile script(dir_.filePath("s.tdf"));
  ASSERT_TRUE(script.open(QIODevice::ReadOnly));
  // The script starts with the operation's name as a comment line, then "PC -> " and the packet in
  // notation, with CRLF line ends.
  EXPECT_TRUE(script.readAll().startsWith("// Ustawienie zegara\r\nPC -> <ESC>P"));
  // Exporting sends nothing.
  EXPECT_TRUE(TakeReceived().empty());
}

TEST_F(TRecorderTest, SequenceWindowChecksEveryOperation) {
  // The emulator refuses this packet, which makes the second operation of bad.opr fail.
  const std::string refused = protocol::BuildPacket("1$e", protocol::kSendNormal);
  WriteOperationFile(dir_.filePath("ok.opr").toStdString(),
                     {{"a", 9000, ClockPacket(7, 0), 1, {}}});
  WriteOperationFile(dir_.filePath("bad.opr").toStdString(),
                     {{"b", 0, refused, 10, {}}, {"c", 0, ClockPacket(7, 1), 1, {}}});
  const QString list = dir_.filePath("run.lpr");
  WriteSequenceList(list.toStdString(), {{"Włóż papier", skMessage, false},
                                         {"ok.opr", skOperationFile, false},
                                         {"bad.opr", skOperationFile, true}});
  auto* form = new TSequetionForm(*kx_);
  form->show();
  ASSERT_TRUE(form->LoadList(list));
  // The third row's repeat column reads "Tak" for the step that has the flag set.
  EXPECT_EQ(form->Grid()->item(2, 2)->text(), "Tak");
  TakeReceived();

  // The message waits until it is confirmed: OK is enabled only once ticked.
  QTimer::singleShot(30, [form] {
    EXPECT_TRUE(form->MsgDlg()->isVisible());
    EXPECT_EQ(form->MsgDlg()->Label1()->text(), "Włóż papier");
    EXPECT_FALSE(form->MsgDlg()->OKBT()->isEnabled());
    form->MsgDlg()->ConfirmChb()->setChecked(true);
    form->MsgDlg()->OKBT()->click();
  });
  // The first No answers the error question and goes on; the second No declines to repeat the
  // flagged step.
  answers_ = {QMessageBox::No, QMessageBox::No};  // go on after the error; no repeat
  form->Grid()->setCurrentCell(0, 0);
  form->Tool("PlayBT")->click();
  // The error question ends with the repeat question, and the flagged step then asks it alone.
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_TRUE(questions_[0].startsWith("Urządzenie zgłosiło błąd: "))
      << questions_[0].toStdString();
  EXPECT_TRUE(questions_[0].endsWith("\r\nCzy powtórzyć komunikację ?"));
  EXPECT_EQ(questions_[1], "Czy powtórzyć komunikację ?");
  std::vector<std::string> got = TakeReceived();
  auto count = [&](const std::string& p) { return std::count(got.begin(), got.end(), Shown(p)); };
  EXPECT_EQ(count(ClockPacket(7, 0)), 1);
  EXPECT_EQ(count(refused), 1);
  EXPECT_EQ(count(ClockPacket(7, 1)), 1);
  // The error handling mode that was in force before the run is set again afterwards.
  EXPECT_EQ(kx_->ErrorHandlingMode(), 0) << "the person's own mode comes back";

  // Yes sends the refused operation again; Cancel ends the whole run.
  questions_.clear();
  // Yes resends the refused packet; Cancel then ends the run before "c" is sent.
  answers_ = {QMessageBox::Yes, QMessageBox::Cancel};
  // Starts at row 2, bad.opr, so the message and ok.opr are not played.
  form->Grid()->setCurrentCell(2, 0);
  form->Tool("PlayBT")->click();
  got = TakeReceived();
  EXPECT_EQ(questions_.size(), 2u);
  EXPECT_EQ(count(refused), 2);
  EXPECT_EQ(count(ClockPacket(7, 1)), 0);
  // Once the run ends, Play is enabled again and Stop is disabled.
  EXPECT_TRUE(form->Tool("PlayBT")->isEnabled());
  EXPECT_FALSE(form->Tool("StopBT")->isEnabled());
  form->close();
}

TEST_F(TRecorderTest, SequenceWindowEditing) {
  auto* form = new TSequetionForm(*kx_);
  form->AllowEditChb()->setChecked(true);
  // With no file, allowing edits shows "Brak pliku" and unticks the box again.
  EXPECT_EQ(errors_, std::vector<QString>{"Brak pliku"});
  EXPECT_FALSE(form->AllowEditChb()->isChecked());
  EXPECT_FALSE(form->Button("AddBT")->isEnabled());

  nextFile_ = dir_.filePath("new.lpr");
  // New takes its file name from the chooser.
  form->Tool("NewBT")->click();
  EXPECT_EQ(form->FileName(), nextFile_);
  form->AllowEditChb()->setChecked(true);
  EXPECT_TRUE(form->Button("AddBT")->isEnabled());
  form->MsgMM()->setPlainText("Sprawdź wydruk");
  form->Button("AddBT")->click();
  // Type 1 adds an operation file whose path comes from the chooser, with the repeat flag set.
  form->TypeCB()->setCurrentIndex(1);
  form->RepeatChb()->setChecked(true);
  QDir().mkpath(dir_.filePath("ops"));
  nextFile_ = dir_.filePath("ops/a.opr");
  form->Button("AddBT")->click();
  // The repeat box is cleared after each add.
  EXPECT_FALSE(form->RepeatChb()->isChecked());
  form->Grid()->setCurrentCell(0, 0);
  form->TypeCB()->setCurrentIndex(0);
  form->MsgMM()->setPlainText("Najpierw to");
  form->Button("InsertBT")->click();
  // Insert puts the step before the current row, and the file path is stored relative to the
  // list's folder.
  EXPECT_EQ(form->Steps(), (TSteps{{"Najpierw to", skMessage, false},
                                   {"Sprawdź wydruk", skMessage, false},
                                   {"ops/a.opr", skOperationFile, true}}));
  // Editing marks the list as unsaved until it is saved.
  EXPECT_FALSE(form->Saved());
  nextFile_ = dir_.filePath("new.lpr");
  form->Tool("SaveOperationsBT")->click();
  EXPECT_TRUE(form->Saved());
  EXPECT_EQ(ReadSequenceList(nextFile_.toStdString()), form->Steps());
  form->close();
}

}  // namespace
}  // namespace kestra::sequences
