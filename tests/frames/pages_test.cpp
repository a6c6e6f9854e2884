// Copyright (c) 2026 Kestra workbench developers.
// The first operation pages against the printer emulator, driven through their widgets.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <ctime>

#include "frames/frame_tools.h"
#include "frames/frames_fixture.h"
#include "frames/page_declaration.h"
#include "frames/raw_pages.h"
#include "protocol/notation.h"
#include "protocol/packet.h"

namespace kestra::frames {
namespace {

using testing::TPrinterFixture;

using testing::Page;

// Each test reaches the controller kx_, the emulator emu_ and the recorded prompts framePrompts_
// through the unchanged printer fixture.
class TPagesTest : public TPrinterFixture {};

// Sets the clock two days ahead through page 1, then reads it back through page 23. Finally, the
// computer-time button resets the editor.
TEST_F(TPagesTest, ClockIsSetAndReadBack) {
  auto set = Page(1, kx_.get());
  auto* edit = set->findChild<QDateTimeEdit*>("DateAndTime");
  ASSERT_NE(edit, nullptr);
  const QDateTime wanted = QDateTime::currentDateTime().addDays(2);
  edit->setDateTime(wanted);
  set->findChild<QPushButton*>("ButtonSend")->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  // Waits until the offset passes one day (86400 s). It then checks the offset against two days
  // (172800 s) with 10 s of slack, since the send and the check are not simultaneous.
  EXPECT_TRUE(testing::WaitFor([&] { return emu_->State().clockOffset > 86400; }));
  EXPECT_NEAR(static_cast<double>(emu_->State().clockOffset), 2 * 86400.0, 10.0);

  auto read = Page(23, kx_.get());
  read->findChild<QPushButton*>("ButtonRead")->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  const QString shown = read->findChild<QLineEdit*>("DateAndTime")->text();
  // Only "yyyy-MM-dd HH:mm" (16 characters) is compared, so seconds that pass between setting and
  // reading cannot fail the test.
  EXPECT_EQ(shown.left(16), wanted.toString("yyyy-MM-dd HH:mm")) << shown.toStdString();

  // "Pobierz z komputera" brings the computer's time back.
  set->findChild<QPushButton*>("TakeComputerTime")->click();
  // The editor must be within 5 seconds of the current time after the button press.
  EXPECT_LE(std::abs(edit->dateTime().secsTo(QDateTime::currentDateTime())), 5);
}

// Each of the six combo items maps to a printer error mode and two controller flags. Items 1 and 2
// give mode 1 with status checking. Items 3 to 5 give modes 2 to 4 with error-code mode. Item 0
// clears all of them. Ending on items 1 and 0 checks that the flags switch back off.
TEST_F(TPagesTest, ErrorHandlingSwitchesPrinterAndController) {
  auto page = Page(22, kx_.get());
  auto* type = page->findChild<QComboBox*>("ErrorHandlingType");
  ASSERT_EQ(type->count(), 6);
  const struct {
    int item;
    int printerMode;
    bool statusCheck;
    bool errorCode;
  } cases[] = {{2, 1, true, false}, {3, 2, false, true}, {4, 3, false, true},
               {5, 4, false, true}, {1, 1, true, false}, {0, 0, false, false}};
  for (const auto& c : cases) {
    type->setCurrentIndex(c.item);
    page->findChild<QPushButton*>("ButtonSend")->click();
    ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
    // The emulator applies the mode asynchronously to the click, so the state is polled rather
    // than read once.
    EXPECT_TRUE(testing::WaitFor([&] { return emu_->State().errorMode == c.printerMode; }))
        << c.item;
    EXPECT_EQ(kx_->StatusCheckMode(), c.statusCheck) << c.item;
    EXPECT_EQ(kx_->ErrorCodeMode(), c.errorCode) << c.item;
    // Exactly one "#e" packet, and in the error-code items its answer was read.
    EXPECT_EQ(kx_->LastCommand(), protocol::BuildPacket(ErrorHandlingCommand(c.item))) << c.item;
    if (c.errorCode) {
      EXPECT_EQ(kx_->LastErrorCode(), 0) << c.item;
    }
  }
}

// Forces an error code on the next command and sends a raw packet directly. Page 45 must then show
// that code and the emulator's description for it in its two fields.
TEST_F(TPagesTest, LastErrorShowsForcedErrorWithDescription) {
  emu_->ForceErrorOnNextCommand(1037);
  kx_->SendCommand("26;1;1;0;0;0$c");
  auto page = Page(45, kx_.get());
  page->findChild<QPushButton*>("ButtonRead")->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(page->findChild<QLineEdit*>("ErrorCode")->text(), "1037");
  EXPECT_EQ(page->findChild<QLineEdit*>("Description")->text(), "Brak papieru");
}

// A corrupt checksum is always rejected. Garbage before the frame is rejected at protocol version
// 0 but tolerated at version 3.
TEST_F(TPagesTest, AnswerFaultsAndProtocolVersions) {
  const struct {
    emulator::TFault fault;
    int protocolVersion;
    const char* error;  // part of the message; empty when the answer passes
  } cases[] = {
      {emulator::TFault::CorruptChecksum, 0, "ma nieprawidłową sumę kontrolną."},
      {emulator::TFault::GarbageBeforeFrame, 0, "ma nieprawidłową ramkę."},
      {emulator::TFault::GarbageBeforeFrame, 3, ""},
  };
  for (const auto& c : cases) {
    framePrompts_.errors.clear();
    kx_->SetProtocolVersion(c.protocolVersion);
    auto page = Page(23, kx_.get());
    emu_->InjectFault(c.fault);
    page->findChild<QPushButton*>("ButtonRead")->click();
    const QString shown = page->findChild<QLineEdit*>("DateAndTime")->text();
    // A non-empty expected fragment marks a case that must fail with exactly one prompt and leave
    // the field empty.
    if (*c.error) {
      ASSERT_EQ(framePrompts_.errors.size(), 1u) << c.protocolVersion;
      EXPECT_NE(framePrompts_.errors[0].find(c.error), std::string::npos)
          << framePrompts_.errors[0];
      EXPECT_TRUE(shown.isEmpty());
    } else {
      EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
      // Nineteen characters is the full "yyyy-MM-dd HH:mm:ss" form, so a passing answer was
      // decoded completely.
      EXPECT_EQ(shown.size(), 19) << shown.toStdString();
    }
    // Clears the fault and any unread input, so the next case does not receive leftovers from a
    // rejected answer.
    emu_->ClearFaults();
    kx_->ClearInput();
  }
  // Puts the controller back on protocol version 0 after the version 3 case.
  kx_->SetProtocolVersion(0);
}

// Page 44 shows ENQ and DLE status bits as list check boxes. An invalid status byte yields a fixed
// message. Feeding a byte straight through ShowDle keeps that message and unchecks the first DLE
// item.
TEST_F(TPagesTest, StatusBytesAreShown) {
  auto page = Page(44, kx_.get());
  auto* status = dynamic_cast<TDLEAndENQStatusFrame*>(page.get());
  ASSERT_NE(status, nullptr);
  page->findChild<QPushButton*>("ButtonRead")->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(status->ENQInfo()->item(0)->checkState(), Qt::Checked);  // fiscal
  EXPECT_EQ(status->ENQInfo()->item(1)->checkState(), Qt::Checked);  // last command ok
  EXPECT_EQ(status->DLEInfo()->item(0)->checkState(), Qt::Checked);  // on-line
  EXPECT_EQ(status->DLEInfo()->item(1)->checkState(), Qt::Unchecked);
  emu_->InjectFault(emulator::TFault::InvalidStatusByte);
  page->findChild<QPushButton*>("ButtonRead")->click();
  EXPECT_EQ(status->DLEMessage()->toPlainText(), "\nTo nie jest odpowiedź na pytanie DLE");
  status->ShowDle(0x7C);
  EXPECT_EQ(status->DLEMessage()->toPlainText(), "\nTo nie jest odpowiedź na pytanie DLE");
  EXPECT_EQ(status->DLEInfo()->item(0)->checkState(), Qt::Unchecked);
}

// A programming page with a chosen number of packets.
class TProgrammingPage : public TSendOrReadFrame {
 public:
  // Setting CheckStatusAfterSend makes the base class run its status checks. BuildSendPackets
  // keeps the base packets and appends count_ identical raw packets after them.
  explicit TProgrammingPage(int count) : count_(count) { CheckStatusAfterSend = true; }
  void BuildSendPackets(TPackets& packets) override {
    TSendOrReadFrame::BuildSendPackets(packets);
    for (int i = 0; i < count_; ++i) {
      AddPacket(packets, "26;1;1;0;0;0$c");
    }
  }

 private:
  int count_;
};

// The expected ENQ counts are one for one packet, three for three, and one for five. The checking
// policy therefore changes above three packets.
TEST_F(TPagesTest, StatusIsCheckedAfterEachOfThreePacketsAndAfterTheFirstOfFive) {
  const struct {
    int packets;
    int enquiries;
  } cases[] = {{1, 1}, {3, 3}, {5, 1}};
  for (const auto& c : cases) {
    std::vector<std::string> sent;
    kx_->SentPacketDisplay = [&](const std::string& text) { sent.push_back(text); };
    TProgrammingPage page(c.packets);
    page.SetController(kx_.get());
    page.ButtonSend()->click();
    // The callback captures the loop-local vector by reference, so it is detached before that
    // vector goes out of scope.
    kx_->SentPacketDisplay = nullptr;
    ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "<ENQ>"), c.enquiries) << c.packets;
    // The stale error is asked for once before the first packet.
    ASSERT_FALSE(sent.empty());
    // The checksummed "#n" query is the first thing on the wire, before any page packet.
    EXPECT_EQ(sent.front(), "<ESC>P#nB2<ESC>\\");
  }
}

// A forced error makes the send stop with a single prompt carrying the printer's text and code. A
// second click on the same page adds no prompt.
TEST_F(TPagesTest, PrinterErrorAfterAProgrammingPacketIsShown) {
  TProgrammingPage page(3);
  page.SetController(kx_.get());
  emu_->ForceErrorOnNextCommand(1030);
  page.ButtonSend()->click();
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_EQ(framePrompts_.errors[0],
            "Urządzenie zgłosiło błąd:\r\n\r\nBłąd mapy pamięci fiskalnej (1030)");
  // The page stays usable: the next run passes.
  page.ButtonSend()->click();
  EXPECT_EQ(framePrompts_.errors.size(), 1u);
}

// A declared Send page with checkStatus gets n - 1 enquiries for n packets. Status is checked only
// between packets, never after the last.
TEST_F(TPagesTest, SendBetweenPacketsChecksOnlyBetween) {
  TPageSpec spec;
  spec.number = 9999;
  spec.className = "TTestFrame";
  spec.kind = TPageKind::Send;
  spec.checkStatus = true;
  int count = 1;
  // count is captured by reference, so setting it before CreatePage controls how many packets each
  // run builds.
  spec.build = [&](const TValues&, const controller::TDocumentOptions&) {
    return TPackets(static_cast<std::size_t>(count), "26;1;1;0;0;0$c");
  };
  for (int n : {1, 3}) {
    count = n;
    std::unique_ptr<TBasicFrame> page(CreatePage(spec));
    page->SetController(kx_.get());
    std::vector<std::string> sent;
    kx_->SentPacketDisplay = [&](const std::string& text) { sent.push_back(text); };
    page->findChild<QPushButton*>("ButtonSend")->click();
    kx_->SentPacketDisplay = nullptr;
    ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "<ENQ>"), n - 1) << n;
  }
}

// A page with no controller reports the unbound message instead of sending. A NoAnswer fault fails
// one read. The next read, with no ClearFaults, is expected to succeed and fill the field.
TEST_F(TPagesTest, UnboundPageAndMissingPortFailWithTheirMessages) {
  auto page = Page(1, nullptr);
  page->findChild<QPushButton*>("ButtonSend")->click();
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_EQ(framePrompts_.errors[0], "Obiekt komunikacyjny nie został przypisany.");
  // A printer that does not answer: the read fails and the page still works after.
  auto read = Page(23, kx_.get());
  emu_->InjectFault(emulator::TFault::NoAnswer);
  read->findChild<QPushButton*>("ButtonRead")->click();
  EXPECT_EQ(framePrompts_.errors.size(), 2u);
  read->findChild<QPushButton*>("ButtonRead")->click();
  EXPECT_EQ(framePrompts_.errors.size(), 2u) << framePrompts_.errors.back();
  EXPECT_FALSE(read->findChild<QLineEdit*>("DateAndTime")->text().isEmpty());
}

// The CRC button appends the checksum, matching the "#n" packet seen on the wire earlier.
// Character insertion rejects a non-hex code and upper-cases a valid one into "<#$..>" notation.
// The raw clock packet is then sent, and the read-back date is checked.
TEST_F(TPagesTest, SentSequenceChecksumAndRawSend) {
  TSentSequenceFrame page;
  page.SetController(kx_.get());
  page.Sequence()->setPlainText("<ESC>P#n<ESC>\\");
  page.findChild<QPushButton*>("CRC")->click();
  EXPECT_EQ(page.Sequence()->toPlainText(), "<ESC>P#nB2<ESC>\\");
  page.Code()->setText("zz");
  page.findChild<QToolButton*>("InsertChar")->click();
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_EQ(framePrompts_.errors[0], "Nieprawidłowy kod znaku.");
  page.Code()->setText("a8");
  page.Sequence()->moveCursor(QTextCursor::End);
  page.findChild<QToolButton*>("InsertChar")->click();
  EXPECT_TRUE(page.Sequence()->toPlainText().endsWith("<#$A8>"));

  page.Sequence()->setPlainText("<ESC>P26;1;2;3;4;5$c<ESC>\\");
  page.findChild<QPushButton*>("CRC")->click();
  page.ButtonSend()->click();
  // The count stays at one, the earlier invalid-code prompt, so the raw send raised nothing.
  ASSERT_EQ(framePrompts_.errors.size(), 1u) << framePrompts_.errors.back();
  auto read = Page(23, kx_.get());
  read->findChild<QPushButton*>("ButtonRead")->click();
  EXPECT_EQ(read->findChild<QLineEdit*>("DateAndTime")->text().left(10), "2026-01-02");
}

// Each notation string converts to the expected bytes in the Windows-1250 code page. Notation
// escapes and literal letters can be mixed in one string.
TEST(NotationText, PolishLettersAreWindows1250BytesAndBack) {
  const struct {
    const char* shown;
    ByteString bytes;
  } cases[] = {
      {"<ESC>P", "\x1bP"},
      {"Zażółć", "Za\xbf\xf3\xb3\xe6"},
      {"<#$A8>ą", "\xa8\xb9"},
      {"€", "\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(protocol::FromNotation(NotationBytes(QString::fromUtf8(c.shown)),
                                     protocol::NotationTable::Short),
              c.bytes)
        << c.shown;
  }
  // Every byte survives the window and back; a letter the code page lacks is "?".
  ByteString all;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
  }
  // All 256 byte values must convert to text and back unchanged.
  EXPECT_EQ(NotationBytes(NotationText(all)), all);
  EXPECT_EQ(NotationBytes(QString::fromUtf8("я")), "?");
}

// Saving expands the notation to raw bytes, and loading turns them back into the same notation. A
// missing file or a missing directory makes the call return false instead of throwing.
TEST(SentSequence, RawSequenceFileKeepsTheBytes) {
  testing::GuiApp();
  QTemporaryDir dir;
  TSentSequenceFrame page;
  page.Sequence()->setPlainText("<ESC>P#nB2<ESC>\\<ENQ><#$A8>");
  ASSERT_TRUE(page.SaveSequence(dir.filePath("a.seq")));
  QFile file(dir.filePath("a.seq"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("\x1bP#nB2\x1b\\\x05\xA8"));
  page.Sequence()->clear();
  ASSERT_TRUE(page.LoadSequence(dir.filePath("a.seq")));
  EXPECT_EQ(page.Sequence()->toPlainText(), "<ESC>P#nB2<ESC>\\<ENQ><#$A8>");
  EXPECT_FALSE(page.LoadSequence(dir.filePath("missing.seq")));
  EXPECT_FALSE(page.SaveSequence(dir.filePath("no/such/dir/a.seq")));
}

// After "#n" is sent directly, reading shows the printer's raw answer in notation, escape
// characters included.
TEST_F(TPagesTest, ReadSequenceShowsTheAnswerInNotation) {
  TReadSequenceFrame page;
  page.SetController(kx_.get());
  kx_->SendCommand("#n");
  page.ButtonRead()->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(page.Sequence()->toPlainText(), "<ESC>P1#E0<ESC>\\");
}

// The link tester's Sent field must equal the requested count of 3, and a speed must be shown.
// Each line of the text file is sent as one packet wrapped with its checksum. Timing mode 2 is
// passed to the controller. Pages 60 and 91 carry the disabled mark.
TEST_F(TPagesTest, LinkTestPages) {
  TDLEAndENQTestFrame tester;
  tester.SetController(kx_.get());
  tester.Count()->setText("3");
  tester.findChild<QPushButton*>("ButtonTest")->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(tester.Sent()->text(), "3");
  EXPECT_FALSE(tester.Speed()->text().isEmpty());

  TSendTextFileFrame file;
  file.SetController(kx_.get());
  QTemporaryDir dir;
  QFile text(dir.filePath("commands.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("#s\r\n26;01;03;00;00;00$c\r\n");
  text.close();
  ASSERT_TRUE(file.LoadFile(text.fileName()));
  std::vector<std::string> sent;
  // Empty display texts are skipped, so only real packets are counted.
  kx_->SentPacketDisplay = [&](const std::string& t) {
    if (!t.empty()) {
      sent.push_back(t);
    }
  };
  file.ButtonSend()->click();
  kx_->SentPacketDisplay = nullptr;
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], "<ESC>P26;01;03;00;00;00$c" + protocol::PacketChecksum("26;01;03;00;00;00$c") +
                         "<ESC>\\");

  TTimeMeasurementFrame timing;
  timing.SetController(kx_.get());
  timing.SetMode(2);
  EXPECT_EQ(kx_->PostSendMeasurement, 2);
  EXPECT_TRUE(FindPage(60)->marks & pmDisabled);
  EXPECT_TRUE(FindPage(91)->marks & pmDisabled);
}

// A dashed NIP with a valid check digit passes silently. A bad character is stripped and reported.
// A wrong check digit becomes a question whose answer decides the result. A leading zero is also
// put as a question.
TEST(FrameTools, NipEditAndQuestions) {
  testing::GuiApp();
  testing::TRecordedFramePrompts prompts;
  QLineEdit edit;
  edit.setText("123-456-32-18");
  EXPECT_TRUE(CheckNipEdit(&edit, Qt::red, true));
  EXPECT_TRUE(prompts.questions.empty());
  edit.setText("123-456-32-1x");
  EXPECT_FALSE(CheckNipEdit(&edit, Qt::red, true));
  // The offending final character is removed from the edit, leaving the rest of the text.
  EXPECT_EQ(edit.text(), "123-456-32-1");
  ASSERT_EQ(prompts.errors.size(), 1u);
  EXPECT_EQ(prompts.errors[0], "Pole to może zawierać jedynie następujące znaki: 01234567890-");
  // A wrong check digit is put to the user, who may accept it.
  edit.setText("1234563219");
  EXPECT_FALSE(CheckNipEdit(&edit, Qt::red, false));
  ASSERT_EQ(prompts.questions.size(), 1u);
  EXPECT_EQ(prompts.questions[0],
            "Cyfra kontrolna NIP 1234563219 nie jest prawidłowa.\r\nCzy pomimo to chcesz "
            "wprowadzić taki NIP?");
  // The recorded prompts reply with answer, so setting it to true makes the user accept the
  // doubtful NIP.
  prompts.answer = true;
  EXPECT_TRUE(CheckNipEdit(&edit, Qt::red, false));
  prompts.answer = false;
  EXPECT_FALSE(IsValidNip("0234563218", true));
  EXPECT_EQ(prompts.questions.back().rfind("Pierwsza cyfra NIP nie może być zerowa.", 0), 0u);
  // Upper-casing replaces the text and ends the check.
  edit.setText("abc");
  EXPECT_FALSE(CheckEditChars(&edit, false, QString(), true, false, Qt::red));
  EXPECT_EQ(edit.text(), "ABC");
  edit.clear();
  EXPECT_FALSE(CheckEditChars(&edit, false, QString(), false, false, Qt::red));
}

// Six rows by three columns, named "Grid" for the INI keys. The parent owns it and deletes it.
QTableWidget* MakeGrid(QWidget* parent) {
  auto* grid = new QTableWidget(6, 3, parent);
  grid->setObjectName("Grid");
  return grid;
}

// After a save and a load, every cell must match. The stale cell in row 5 of the loaded grid must
// end up empty, and text containing "=" and "%" must survive the INI format.
TEST(FrameTools, GridFileKeepsItsCells) {
  testing::GuiApp();
  QTemporaryDir dir;
  const QString file = dir.filePath("grid.ini");
  QWidget owner;
  QTableWidget* grid = MakeGrid(&owner);
  grid->setItem(0, 0, new QTableWidgetItem("Chleb"));
  grid->setItem(0, 2, new QTableWidgetItem("4,50"));
  grid->setItem(3, 1, new QTableWidgetItem("Mleko = 2%"));
  ASSERT_TRUE(SaveGridToFile(grid, file));
  QTableWidget* loaded = MakeGrid(&owner);
  loaded->setItem(5, 0, new QTableWidgetItem("stale"));
  ASSERT_TRUE(LoadGridFromFile(loaded, file));
  for (int r = 0; r < grid->rowCount(); ++r) {
    for (int c = 0; c < grid->columnCount(); ++c) {
      const QString want = grid->item(r, c) ? grid->item(r, c)->text() : QString();
      const QString got = loaded->item(r, c) ? loaded->item(r, c)->text() : QString();
      EXPECT_EQ(got, want) << r << "," << c;
    }
  }
  // An empty grid erases its columns and writes no rows.
  QTableWidget* empty = MakeGrid(&owner);
  // Saving an empty grid over the same file still writes the column sections, but no Row_ keys.
  ASSERT_TRUE(SaveGridToFile(empty, file));
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray text = written.readAll();
  EXPECT_TRUE(text.contains("[Column_0]"));
  EXPECT_TRUE(text.contains("[Column_2]"));
  EXPECT_FALSE(text.contains("Row_"));
  EXPECT_FALSE(LoadGridFromFile(loaded, dir.filePath("missing.ini")));
}

// Control values are saved under the page's object name, then overwritten and loaded back.
TEST(FrameTools, ControlsSaveToIniAndLoadBack) {
  testing::GuiApp();
  QTemporaryDir dir;
  QWidget page;
  page.setObjectName("TestFrame");
  auto* edit = new QLineEdit("Kasa 1", &page);
  edit->setObjectName("Name");
  auto* check = new QCheckBox(&page);
  check->setObjectName("Active");
  check->setChecked(true);
  auto* combo = new QComboBox(&page);
  combo->setObjectName("Kind");
  combo->addItems({"a", "b", "c"});
  combo->setCurrentIndex(2);
  auto* memo = new QPlainTextEdit("linia 1\nlinia 2", &page);
  memo->setObjectName("Lines");
  QTableWidget* grid = MakeGrid(&page);
  grid->setItem(2, 1, new QTableWidgetItem("x"));
  {
    QSettings ini(dir.filePath("page.ini"), QSettings::IniFormat);
    SaveControlsToIni(&page, ini);
  }
  edit->setText("inna");
  check->setChecked(false);
  combo->setCurrentIndex(0);
  memo->clear();
  grid->item(2, 1)->setText(QString());
  grid->setItem(4, 0, new QTableWidgetItem("past the rows"));
  QSettings ini(dir.filePath("page.ini"), QSettings::IniFormat);
  // The memo is stored with its line count, 2 here.
  EXPECT_EQ(ini.value("TestFrame/Lines_Lines").toInt(), 2);
  // Grid_Rows holds the last used row index. The only cell is at index 2, the same index
  // LastUsedRow reports in the fitting test.
  EXPECT_EQ(ini.value("TestFrame/Grid_Rows").toInt(), 2);
  LoadControlsFromIni(&page, ini);
  EXPECT_EQ(edit->text(), "Kasa 1");
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_EQ(memo->toPlainText(), "linia 1\nlinia 2");
  EXPECT_EQ(grid->item(2, 1)->text(), "x");
  // Row 4 lies beyond the saved rows, yet loading still blanks it.
  EXPECT_EQ(grid->item(4, 0)->text(), "");
}

// A declared page builds a three-row grid with the given headers and an editable text input
// holding its default. Values flattens the grid cell by cell.
TEST(DeclaredPage, GridAndTextInputsCarryTheirValues) {
  testing::GuiApp();
  TPageSpec spec;
  spec.number = 999;
  spec.className = "TGridTestFrame";
  spec.title = "Siatka";
  spec.inputs = {{TInputKind::Text, "Footer", "Linie", "a\nb"},
                 TInputSpec::Grid("Lines", "Linie paragonu", {"Nazwa", "Ilość"}, 3)};
  std::unique_ptr<TBasicFrame> page(CreatePage(spec));
  auto* declared = dynamic_cast<TDeclaredPage*>(page.get());
  ASSERT_NE(declared, nullptr);
  auto* grid = page->findChild<QTableWidget*>("Lines");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Ilość");
  EXPECT_FALSE(page->findChild<QPlainTextEdit*>("Footer")->isReadOnly());

  grid->setItem(1, 1, new QTableWidgetItem("2"));
  TValues v = declared->Values();
  EXPECT_EQ(v.at("Footer"), "a\nb");
  EXPECT_EQ(GridValue(v, "Lines"), (TGrid{{"", ""}, {"", "2"}, {"", ""}}));

  TValues in;
  PutGrid(in, "Lines", {{"Chleb", "1"}});
  // Row 9 lies beyond the three-row grid. The key is expected to be ignored without an error.
  in["Lines.9.0"] = "beyond the grid";
  declared->SetValues(in);
  EXPECT_EQ(grid->item(0, 0)->text(), "Chleb");
  // SetValues changes only the cells it is given, so the earlier "2" remains.
  EXPECT_EQ(grid->item(1, 1)->text(), "2");
  // ResetInputs empties the grid while Footer keeps its default text.
  declared->ResetInputs();
  EXPECT_EQ(GridValue(declared->Values(), "Lines"), (TGrid{{"", ""}, {"", ""}, {"", ""}}));
  EXPECT_EQ(declared->Values().at("Footer"), "a\nb");
}

// FitColumns spreads the viewport width over the columns to within 3 pixels, giving the longer
// text the wider column. The owner is shown so the viewport has a real width.
TEST(FrameTools, FitColumnsAndControlState) {
  testing::GuiApp();
  QWidget owner;
  QTableWidget* grid = MakeGrid(&owner);
  grid->resize(600, 200);
  owner.show();
  grid->setItem(0, 0, new QTableWidgetItem("a"));
  grid->setItem(1, 1, new QTableWidgetItem("a much longer cell text than the others"));
  EXPECT_EQ(LastUsedRow(grid), 1);
  FitColumns(grid);
  const int client = grid->viewport()->width();
  const int total = grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2);
  EXPECT_LE(client - total, 3);  // the spare width is spread, up to the division's rest
  EXPECT_GT(grid->columnWidth(1), grid->columnWidth(0));
  ClearGrid(grid);
  // ClearGrid empties the cells, and LastUsedRow then gives 0.
  EXPECT_EQ(LastUsedRow(grid), 0);

  auto* edit = new QLineEdit(&owner);
  // The checks show that the first flag sets enabled and the second sets visible. isVisible can
  // only be true because the owner is shown.
  SetControlState(edit, false, true);
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_TRUE(edit->isVisible());
  SetControlState(edit, true, false);
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_FALSE(edit->isVisible());
}

// Row 0 holds the column headers. The 253, 2 and 37 counts are the rows of the two tables and
// their headings under that header row.
TEST(ErrorListFrame, HoldsBothTables) {
  testing::GuiApp();
  TErrorListFrame page;
  QTableWidget* list = page.ErrorList();
  EXPECT_EQ(list->item(0, 0)->text(), "Kod");
  EXPECT_EQ(list->item(1, 0)->text(), "1");
  EXPECT_EQ(list->item(1, 1)->text(), "Niezaprogramowany zegar");
  EXPECT_EQ(list->rowCount(), 1 + 253 + 2 + 37);
  EXPECT_EQ(list->item(255, 1)->text(), "Błędy zgłaszane przez drukarki apteczne");
  EXPECT_EQ(list->item(256, 1)->text(), "Błąd napisu <recepta>");
}

}  // namespace
}  // namespace kestra::frames
