// Copyright (c) 2026 Kestra workbench developers.
// The console page: its command bodies and answers, and the page driven through
// its widgets against the in-process printer emulator.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frames/console_page.h"
#include "frames/frames_fixture.h"
#include "protocol/packet.h"

namespace kestra::frames {
namespace {

using controller::TChannel;
using emulator::TPrinterModel;
using testing::WaitFor;

// --- Bodies and answers, no window ------------------------------------------------

TEST(ConsoleBodies, AreTheTunnelAndNotificationCommands) {
  // Each builder must produce these exact bytes. Written data is hex with uppercase digits,
  // preceded by its byte count: "Ala" gives 3/416C61. Bytes above 0x7F must come out as two
  // digits, such as A5, not as a sign-extended value. Empty text gives count 0 and no digits.
  const struct {
    const char* what;
    ByteString body;
    ByteString expected;
  } cases[] = {
      {"open console", OpenConsoleBody(), "3;99;2^x1/01\r"},
      {"close console", CloseConsoleBody(), "3;99;2^x1/02\r"},
      {"enable notifications", EnableNotificationsBody(), "1^e1966080/0/\r"},
      {"poll", PollNotificationsBody(), "9^e//"},
      {"bytes waiting on 99", WaitingBytesBody(99), "1;99;0^x0/\r"},
      {"bytes waiting on 98", WaitingBytesBody(98), "1;98;0^x0/\r"},
      {"read 256 from 99", ReadBytesBody(99, 256), "2;99;1^x256/\r"},
      {"write text", ConsoleWriteBody("Ala"), "3;99;2^x3/416C61\r"},
      {"write bytes above 0x7F", ConsoleWriteBody("\xa5\x0d\xff"), "3;99;2^x3/A50DFF\r"},
      {"write nothing", ConsoleWriteBody(""), "3;99;2^x0/\r"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.body, c.expected) << c.what;
  }
}

// Type 0 gives 40-character pieces and type 1 gives 80. So 85 characters split as 40+40+5 or as
// 80+5, and 41 as 40+1. Empty text gives no pieces, not one empty piece.
TEST(ConsoleBodies, TextIsCutIntoPiecesOfTheDisplaySize) {
  const std::string text85 = std::string(40, 'a') + std::string(40, 'b') + "ccccc";
  const struct {
    std::string text;
    int consoleType;
    std::vector<std::string> pieces;
  } cases[] = {
      {text85, 0, {std::string(40, 'a'), std::string(40, 'b'), "ccccc"}},
      {text85, 1, {std::string(40, 'a') + std::string(40, 'b'), "ccccc"}},
      {std::string(40, 'x'), 0, {std::string(40, 'x')}},
      {std::string(41, 'x'), 0, {std::string(40, 'x'), "x"}},
      {std::string(80, 'x'), 1, {std::string(80, 'x')}},
      {"", 0, {}},
  };
  for (const auto& c : cases) {
    // The cases share their texts, so the trace names the length and type of a failing case.
    SCOPED_TRACE(std::to_string(c.text.size()) + " characters, type " +
                 std::to_string(c.consoleType));
    EXPECT_EQ(SplitConsoleText(c.text, ConsolePieceSize(c.consoleType)), c.pieces);
  }
}

TEST(ConsoleAnswers, FieldsCountsDataAndFlags) {
  // The fields are the parts after ^x, split at '/'. The part after the last '/' ("C5" here) is
  // not kept.
  const auto fields = TunnelAnswerFields("2;99^x3/414263/C5");
  EXPECT_EQ(fields, (std::vector<std::string>{"3", "414263"}));
  EXPECT_EQ(TunnelAnswerCount(fields), 3u);
  // The data field is hex-decoded: 41, 42, 63 give "ABc", three bytes, matching the count field.
  EXPECT_EQ(TunnelAnswerData(fields), "ABc");
  EXPECT_EQ(TunnelAnswerData(TunnelAnswerFields("2;99^x0//")), "");
  // Only the number between ^e and the next '/' is read; "7A" after it is ignored. 4294967295 is
  // the largest 32-bit value, and one more is refused in the test below.
  EXPECT_EQ(NotificationFlags("9^e131072/7A"), 131072u);
  EXPECT_EQ(NotificationFlags("9^e0/"), 0u);
  EXPECT_EQ(NotificationFlags("9^e4294967295/"), 4294967295u);
}

// Every malformed answer must throw EKestraError rather than yield partial data. The hex length is
// held to the count: "3/4142" has four digits for three bytes, and "1/4142" four digits for one.
TEST(ConsoleAnswers, MalformedAnswersAreRefused) {
  const struct {
    const char* what;
    std::function<void()> parse;
  } cases[] = {
      {"no ^x", [] { TunnelAnswerFields("1#E82"); }},
      {"^x without fields", [] { TunnelAnswerFields("3;99^x"); }},
      {"count not a number", [] { TunnelAnswerCount(TunnelAnswerFields("1;99^xab/")); }},
      {"count empty", [] { TunnelAnswerCount(TunnelAnswerFields("1;99^x/")); }},
      {"fewer digits than announced",
       [] { TunnelAnswerData(TunnelAnswerFields("2;99^x3/4142/")); }},
      {"more digits than announced", [] { TunnelAnswerData(TunnelAnswerFields("2;99^x1/4142/")); }},
      {"not hexadecimal", [] { TunnelAnswerData(TunnelAnswerFields("2;99^x1/4Z/")); }},
      {"data missing", [] { TunnelAnswerData(TunnelAnswerFields("2;99^x1/")); }},
      {"no ^e", [] { NotificationFlags("9^x0/"); }},
      {"flags not ended", [] { NotificationFlags("9^e12"); }},
      {"flags not a number", [] { NotificationFlags("9^e1x/"); }},
      {"flags wider than 32 bits", [] { NotificationFlags("9^e4294967296/"); }},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(c.parse(), protocol::EKestraError) << c.what;
  }
}

// Console text goes through Windows-1250 with "\n" written as CR LF. The reverse turns both CR LF
// and a lone CR into "\n". A character outside the code page becomes one '?'.
TEST(ConsoleText, Windows1250RoundTripWithCrLfLines) {
  const QString text = QStringLiteral("Zażółć gęślą jaźń\nŁÓDŹ €");
  const ByteString bytes = ConsoleTextBytes(text);
  EXPECT_EQ(bytes,
            "Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1\r\n\xa3\xd3"
            "D\x8f \x80");
  EXPECT_EQ(ConsoleBytesText(bytes), text);
  EXPECT_EQ(ConsoleTextBytes(QStringLiteral("日本")), "??");  // not in Windows-1250
  EXPECT_EQ(ConsoleBytesText("a\rb\r\nc"), QStringLiteral("a\nb\nc"));
}

// --- The page against the emulator -------------------------------------------------

// Types `text` into `widget` as key presses, the way a person does.
void TypeInto(QWidget* widget, const QString& text) {
  // Focus is set first, as a person's keys reach the focused widget. sendEvent is synchronous, so
  // every handler, including any send to the printer, has run before TypeInto returns.
  widget->setFocus();
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
  }
}

// Each test gets a fresh page bound to the fixture's controller kx_, with emulator emu_ and
// recorded prompts framePrompts_.
class ConsolePageTest : public testing::TPrinterFixture {
 protected:
  void SetUp() override {
    TPrinterFixture::SetUp();
    page_ = std::make_unique<TConsoleFrame>();
    page_->SetController(kx_.get());
    page_->resize(700, 500);
    // The page is shown because its console timer runs only while the page is visible.
    page_->show();
  }
  void TearDown() override {
    // The page is released before the fixture's teardown, since it holds kx_ only as a raw
    // pointer.
    page_.reset();
    TPrinterFixture::TearDown();
  }

  template <class F>
  auto Model(F&& f) {
    // Every read of emulator state goes through WithModel, which returns whatever the callable
    // returns.
    return emu_->WithModel(std::forward<F>(f));
  }
  std::string Display() {
    return Model([](TPrinterModel& m) { return m.ConsoleText(); });
  }
  bool ConsoleMode() {
    return Model([](TPrinterModel& m) { return m.Tunnel().consoleMode; });
  }
  // Returns the bytes the printer has taken on tunnel port 99, or an empty string before anything
  // was written there.
  ByteString Written() {
    return Model([](TPrinterModel& m) {
      const auto it = m.Tunnel().output.find(99);
      return it == m.Tunnel().output.end() ? ByteString() : it->second;
    });
  }
  std::string Input() { return page_->ConsoleInput()->toPlainText().toStdString(); }
  std::string Text() { return page_->ConsoleText()->toPlainText().toStdString(); }
  bool ButtonsEnabled() {
    return page_->ButtonSend()->isEnabled() && page_->ButtonRead()->isEnabled() &&
           page_->OpenConsole()->isEnabled() && page_->CloseConsole()->isEnabled();
  }
  // A separate helper is needed because ButtonsEnabled() being false only means at least one
  // button is off.
  bool ButtonsDisabled() {
    return !page_->ButtonSend()->isEnabled() && !page_->ButtonRead()->isEnabled() &&
           !page_->OpenConsole()->isEnabled() && !page_->CloseConsole()->isEnabled();
  }

  std::unique_ptr<TConsoleFrame> page_;
};

TEST_F(ConsolePageTest, ControlsCarryTheirCaptionsAndThePageIsHidden) {
  // The page is marked pmDisabled, which is why it is listed as hidden. ConsloleEcho keeps its
  // spelling; the test checks the exact object name.
  EXPECT_EQ(page_->PageMarks & pmDisabled, pmDisabled);
  EXPECT_EQ(page_->ConsoleType()->count(), 2);
  EXPECT_EQ(page_->ConsoleType()->itemText(0), QStringLiteral("2 linie po 20 znaków"));
  EXPECT_EQ(page_->ConsoleType()->itemText(1), QStringLiteral("4 linie po 20 znaków"));
  EXPECT_EQ(page_->ConsoleType()->currentIndex(), 0);
  EXPECT_EQ(page_->UsePC2()->text(), QStringLiteral("Komunikacja za pomocą PC2"));
  EXPECT_EQ(page_->Active()->text(), QStringLiteral("Działanie online"));
  EXPECT_EQ(page_->OpenConsole()->text(), QStringLiteral("Otwórz tryb konsoli na urządzeniu"));
  EXPECT_EQ(page_->CloseConsole()->text(), QStringLiteral("Zamknij tryb konsoli na urządzeniu"));
  EXPECT_EQ(page_->ConsloleEcho()->objectName(), QStringLiteral("ConsloleEcho"));
  EXPECT_EQ(page_->ButtonRead()->text(), QStringLiteral("Odbierz"));
  EXPECT_EQ(page_->ButtonSend()->text(), QStringLiteral("Wyślij"));
  EXPECT_EQ(page_->ButtonCancel()->text(), QStringLiteral("Anuluj"));
  EXPECT_FALSE(page_->ButtonCancel()->isEnabled());
  EXPECT_TRUE(ButtonsEnabled());
}

// Opening must succeed before sending, otherwise the printer refuses the text (see
// TextOutsideTheConsoleModeIsRefusedByThePrinter).
TEST_F(ConsolePageTest, OpenSendAndCloseReachTheConsoleDisplay) {
  page_->OpenConsole()->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_TRUE(ConsoleMode());
  TypeInto(page_->ConsoleText(), QStringLiteral("Dzień dobry"));
  ASSERT_EQ(Text(), "Dzień dobry");
  std::vector<std::pair<int, int>> pieces;
  QObject::connect(page_.get(), &TConsoleFrame::PieceSent,
                   [&pieces](int sent, int total) { pieces.emplace_back(sent, total); });
  page_->ButtonSend()->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(pieces, (std::vector<std::pair<int, int>>{{1, 1}}));
  // Sent in the printer's character set (Mazovia), shown as typed.
  EXPECT_EQ(Display(), "Dzień dobry");
  // The first byte, 0x01, is what opening the console wrote (OpenConsoleBody carries "1/01"). The
  // 11 text bytes follow, 12 in all, so the length is given explicitly.
  EXPECT_EQ(Written(), ByteString("\x01"
                                  "Dzie\xa4 dobry",
                                  12));
  page_->CloseConsole()->click();
  EXPECT_FALSE(ConsoleMode());
  // Closing writes the single byte 0x02, as CloseConsoleBody's "1/02" holds.
  EXPECT_EQ(Written().back(), '\x02');
}

// The same 85 characters go out as 3 pieces on a 40-character display and as 2 on the 80-character
// one. PieceSent reports (sent, total) after each piece.
TEST_F(ConsolePageTest, LongTextGoesInPiecesOfTheChosenDisplay) {
  page_->OpenConsole()->click();
  const std::string text = std::string(40, 'a') + std::string(40, 'b') + "ccccc";
  const struct {
    int consoleType;
    std::vector<std::pair<int, int>> pieces;
  } cases[] = {{0, {{1, 3}, {2, 3}, {3, 3}}}, {1, {{1, 2}, {2, 2}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.consoleType);
    page_->ConsoleType()->setCurrentIndex(c.consoleType);
    page_->ConsoleText()->setPlainText(QString::fromStdString(text));
    std::vector<std::pair<int, int>> pieces;
    const auto connection =
        QObject::connect(page_.get(), &TConsoleFrame::PieceSent, [&](int sent, int total) {
          pieces.emplace_back(sent, total);
          // Inside the handler the send is still running, so Cancel is on and Send is off between
          // pieces.
          EXPECT_TRUE(page_->Sending());
          EXPECT_TRUE(page_->ButtonCancel()->isEnabled());
          EXPECT_FALSE(page_->ButtonSend()->isEnabled());
        });
    // The 0x01 from opening and the bytes of earlier cases stay in Written, so only what follows
    // this mark is compared.
    const std::size_t before = Written().size();
    page_->ButtonSend()->click();
    // The lambda captures loop locals by reference, so it is disconnected before they go out of
    // scope.
    QObject::disconnect(connection);
    ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(Written().substr(before), text);
    EXPECT_FALSE(page_->Sending());
    EXPECT_FALSE(page_->ButtonCancel()->isEnabled());
    EXPECT_TRUE(ButtonsEnabled());
  }
}

TEST_F(ConsolePageTest, CancelEndsAMultiPieceSend) {
  page_->OpenConsole()->click();
  page_->ConsoleText()->setPlainText(QString::fromStdString(std::string(85, 'z')));
  int sent = 0;
  QObject::connect(page_.get(), &TConsoleFrame::PieceSent, [&](int n, int) {
    sent = n;
    // Clicked from the event loop: only a wait that lets events in can see it.
    QTimer::singleShot(0, page_->ButtonCancel(), &QPushButton::click);
  });
  page_->ButtonSend()->click();
  EXPECT_TRUE(framePrompts_.errors.empty());
  EXPECT_EQ(sent, 1);
  // Only the opening byte and the first 40-character piece reached port 99.
  EXPECT_EQ(Written(), "\x01" + std::string(40, 'z'));
  EXPECT_FALSE(page_->Sending());
  EXPECT_TRUE(ButtonsEnabled());
  // The next send starts afresh.
  page_->ConsoleText()->setPlainText(QStringLiteral("ok"));
  page_->ButtonSend()->click();
  // Only "ok" follows the first piece, so pieces 2 and 3 of the cancelled send were dropped rather
  // than resumed.
  EXPECT_EQ(Display(), std::string(40, 'z') + "ok");
}

TEST_F(ConsolePageTest, TextOutsideTheConsoleModeIsRefusedByThePrinter) {
  page_->ConsoleText()->setPlainText(QStringLiteral("bez konsoli"));
  // The console was never opened, so the printer rejects the write with error 82 and the page
  // reports it once.
  page_->ButtonSend()->click();
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_EQ(framePrompts_.errors[0],
            "Urządzenie zgłosiło błąd:\r\n\r\nRozkaz niedozwolony w bieżącym stanie urządzenia "
            "(82)");
  EXPECT_EQ(Written(), "");
  // After the error nothing reached port 99 and every button is usable again.
  EXPECT_TRUE(ButtonsEnabled());
}

// The page reads both tunnel ports but shows only port 99, with CR LF turned into "\n". With echo
// on, the received text is also appended to the send box after its "ab".
TEST_F(ConsolePageTest, ReceiveShowsConsoleInputAndEchoesItOnRequest) {
  const struct {
    bool echo;
    std::string expectedText;
  } cases[] = {{false, "ab"}, {true, "abZażółć\nkoniec"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.echo);
    // The input view is cleared each round, so the second case cannot pass on the first case's
    // text.
    page_->ConsoleInput()->clear();
    page_->ConsoleText()->setPlainText(QStringLiteral("ab"));
    page_->ConsloleEcho()->setChecked(c.echo);
    Model([](TPrinterModel& m) {
      m.TypeOnConsole("Zażółć\r\nkoniec");
      m.QueueTunnelInput(98, "SBCR");
    });
    page_->ButtonRead()->click();
    ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
    EXPECT_EQ(Input(), "Zażółć\nkoniec");
    EXPECT_EQ(Text(), c.expectedText);
    // The second port's data was taken from the printer but not shown.
    EXPECT_EQ(Model([](TPrinterModel& m) { return m.Tunnel().input.at(98); }), "");
    EXPECT_EQ(Model([](TPrinterModel& m) { return m.Tunnel().input.at(99); }), "");
  }
  // Nothing waiting: the poll finds no flag and changes nothing.
  page_->ButtonRead()->click();
  EXPECT_EQ(Input(), "Zażółć\nkoniec");
}

// The 700 queued characters are more than one 256-byte read (ReadBytesBody(99, 256)) asks for, so
// the page must keep reading. The 26-letter cycle makes a dropped or repeated block visible.
TEST_F(ConsolePageTest, ReceiveReadsMoreThanOneAnswerHolds) {
  std::string typed;
  for (int i = 0; i < 700; ++i) {
    typed += static_cast<char>('a' + i % 26);
  }
  Model([&typed](TPrinterModel& m) { m.QueueTunnelInput(99, typed); });
  page_->ButtonRead()->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(Input(), typed);
}

// A console request raised on the printer is picked up by a read and opens or closes the mode.
TEST_F(ConsolePageTest, ConsoleRequestsOpenAndCloseTheConsoleMode) {
  Model([](TPrinterModel& m) { m.RequestConsoleMode(true); });
  page_->ButtonRead()->click();
  EXPECT_TRUE(ConsoleMode());
  Model([](TPrinterModel& m) { m.RequestConsoleMode(false); });
  page_->ButtonRead()->click();
  EXPECT_FALSE(ConsoleMode());
  EXPECT_TRUE(framePrompts_.errors.empty());
}

// Without a usable port the page unticks online with a message, starts no timer and sends nothing.
TEST_F(ConsolePageTest, OnlineIsRefusedWithoutAPort) {
  const struct {
    const char* what;
    bool usePC2;
    bool mainNone;
  } cases[] = {{"main port Brak", false, true}, {"PC2 port Brak", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    framePrompts_.messages.clear();
    if (c.mainNone) {
      // Only the first case selects "Brak"; the main port is not reset afterwards.
      kx_->SelectPort("Brak");
    }
    page_->UsePC2()->setChecked(c.usePC2);
    page_->Active()->click();
    EXPECT_EQ(framePrompts_.messages, std::vector<std::string>{"Wyłączono działanie online"});
    EXPECT_FALSE(page_->Active()->isChecked());
    EXPECT_FALSE(page_->Online());
    EXPECT_FALSE(page_->ConsoleTimer()->isActive());
    EXPECT_TRUE(ButtonsEnabled());
  }
  EXPECT_FALSE(ConsoleMode());
  EXPECT_EQ(Written(), "");
}

TEST_F(ConsolePageTest, OnlineShowsTypedKeysAndSendsWhatIsTyped) {
  // Notifications are switched off first, so the mask checked below can only come from the page
  // enabling them.
  Model([](TPrinterModel& m) {
    m.Feed(protocol::BuildPacket("1^e0/0/\r"));  // all notifications off
  });
  page_->ConsloleEcho()->setChecked(true);
  page_->Active()->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_TRUE(page_->Online());
  EXPECT_TRUE(page_->ConsoleTimer()->isActive());
  // While online, all four buttons are off and the PC2 choice is locked.
  EXPECT_TRUE(ButtonsDisabled());
  EXPECT_FALSE(page_->UsePC2()->isEnabled());
  // 1966080 is the same value EnableNotificationsBody sends.
  EXPECT_EQ(Model([](TPrinterModel& m) { return m.Tunnel().mask; }), 1966080u);
  EXPECT_TRUE(ConsoleMode());

  // Keys typed on the printer's console come in by the timer and, echoed,
  // go straight back to its display.
  Model([](TPrinterModel& m) { m.TypeOnConsole("Łódź"); });
  ASSERT_TRUE(WaitFor([&] { return Input() == "Łódź" && Display() == "Łódź"; }))
      << Input() << " / " << Display();
  EXPECT_EQ(Text(), "Łódź");

  // Typing on the page sends the last 40 characters with every key.
  page_->ConsoleText()->clear();
  const std::string typed = "0123456789012345678901234567890123456789abcde";
  std::size_t before = Written().size();
  TypeInto(page_->ConsoleText(), QString::fromStdString(typed.substr(0, 3)));
  // Each key sends the last 40 characters or fewer: "0", then "01", then "012" give "001012".
  EXPECT_EQ(Written().substr(before), "001012");
  before = Written().size();
  TypeInto(page_->ConsoleText(), QString::fromStdString(typed.substr(3)));
  const ByteString written = Written().substr(before);
  // After all 45 characters, the last two keys send characters 4–43 and 5–44, 40 each, so the
  // final 80 bytes are checked.
  EXPECT_EQ(written.substr(written.size() - 80), typed.substr(4, 40) + typed.substr(5, 40));
  EXPECT_TRUE(framePrompts_.errors.empty());

  // Unticking ends it all and closes the console mode.
  page_->Active()->click();
  EXPECT_FALSE(page_->Online());
  EXPECT_FALSE(page_->ConsoleTimer()->isActive());
  EXPECT_TRUE(ButtonsEnabled());
  EXPECT_FALSE(ConsoleMode());
}

TEST_F(ConsolePageTest, TimerPollsOnlyWhileThePageIsShown) {
  page_->Active()->click();
  ASSERT_TRUE(page_->ConsoleTimer()->isActive());
  // Hiding stops the timer but leaves the page online.
  page_->hide();
  EXPECT_FALSE(page_->ConsoleTimer()->isActive());
  Model([](TPrinterModel& m) { m.TypeOnConsole("x"); });
  // The key typed while hidden must not arrive, so this wait is expected to run out.
  EXPECT_FALSE(WaitFor([&] { return !Input().empty(); }));
  EXPECT_TRUE(page_->Online());
  page_->show();
  // Showing the page again restarts the timer, and the key that waited on the printer comes in.
  EXPECT_TRUE(page_->ConsoleTimer()->isActive());
  EXPECT_TRUE(WaitFor([&] { return Input() == "x"; }));
}

// How the printer fails the poll.
enum class TPollFailure { NoAnswer, BadChecksum, PrinterGone };

class ConsolePollFailureTest : public ConsolePageTest,
                               public ::testing::WithParamInterface<TPollFailure> {};

TEST_P(ConsolePollFailureTest, UnticksOnlineAndStopsTheTimer) {
  // The short answer timeout lets the NoAnswer case fail well within WaitFor.
  kx_->SetAnswerTimeout(300);
  page_->Active()->click();
  ASSERT_TRUE(page_->Online());
  switch (GetParam()) {
    case TPollFailure::NoAnswer:
      emu_->InjectFault(emulator::TFault::NoAnswer, -1);
      break;
    case TPollFailure::BadChecksum:
      emu_->InjectFault(emulator::TFault::CorruptChecksum, -1);
      break;
    case TPollFailure::PrinterGone:
      emu_->Stop();
      break;
  }
  ASSERT_TRUE(WaitFor([&] { return !page_->Online(); }));
  EXPECT_FALSE(page_->Active()->isChecked());
  EXPECT_FALSE(page_->ConsoleTimer()->isActive());
  EXPECT_TRUE(ButtonsEnabled());
  // Exactly one error is recorded: after the first failed poll the timer stops, so no later poll
  // reports again.
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_FALSE(framePrompts_.errors[0].empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, ConsolePollFailureTest,
                         ::testing::Values(TPollFailure::NoAnswer, TPollFailure::BadChecksum,
                                           TPollFailure::PrinterGone));

// A second emulator on a pty is bound as PC2. With UsePC2 ticked, opening, sending and reading all
// go there.
TEST_F(ConsolePageTest, SecondPortCarriesTheConsoleWhenChosen) {
  emulator::TEmulatorOptions options;
  options.pty = true;
  emulator::TEmulatorServer second(options);
  second.Start();
  kx_->SelectPort(second.PtyPath(), TChannel::PC2);
  ASSERT_TRUE(kx_->PortOpen(TChannel::PC2));
  page_->UsePC2()->setChecked(true);
  page_->OpenConsole()->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  page_->ConsoleText()->setPlainText(QStringLiteral("PC2"));
  page_->ButtonSend()->click();
  second.WithModel([](TPrinterModel& m) { m.TypeOnConsole("przez PC2"); });
  page_->ButtonRead()->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(second.WithModel([](TPrinterModel& m) { return m.ConsoleText(); }), "PC2");
  EXPECT_EQ(Input(), "przez PC2");
  EXPECT_FALSE(ConsoleMode());  // the main port's printer saw nothing
  EXPECT_EQ(Written(), "");
  kx_->ClosePort(TChannel::PC2);
  second.Stop();
}

// Prompts that let events in while the controller waits, as the window does.
class TPumpingPrompts : public testing::TRecordedPrompts {
 public:
  // The controller calls Pump while it waits, so timers and queued clicks run in the middle of an
  // exchange.
  void Pump() override { QCoreApplication::processEvents(); }
};

// A separate controller with pumping prompts reaches the fixture emulator over TCP, and every
// answer is delayed by 100. The page is now able to act while a poll is still waiting.
TEST_F(ConsolePageTest, WhatHappensDuringAnExchangeWaitsForItsEnd) {
  TPumpingPrompts pumping;
  controller::TKX400 kx(pumping);
  controller::TKX400Settings base;
  // No second port is selected for this controller.
  base.currPC2Port = "Brak";
  kx.Start(base, "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(emu_->TcpPort()));
  ASSERT_TRUE(kx.PortOpen());
  kx.SetAnswerTimeout(2000);
  page_->SetController(&kx);
  page_->Active()->click();
  ASSERT_TRUE(page_->Online());
  emu_->SetAnswerDelay(100);

  // The next poll's answer is awaited when `action` runs.
  std::function<void()> action;
  // When the poll body "9^e//" goes out, the pending action is queued for the event loop. It then
  // runs during Pump while the poll's answer is awaited. std::exchange clears the action so it
  // fires only once.
  kx.SentPacketDisplay = [&action](const std::string& sent) {
    if (action && sent.find("9^e//") != std::string::npos) {
      QTimer::singleShot(0, std::exchange(action, nullptr));
    }
  };
  int sentDuringPoll = -1;
  action = [&] {
    const std::size_t before = Written().size();
    TypeInto(page_->ConsoleText(), QStringLiteral("Q"));
    sentDuringPoll = static_cast<int>(Written().size() - before);
  };
  ASSERT_TRUE(WaitFor([&] { return Display() == "Q"; })) << Display();
  EXPECT_EQ(sentDuringPoll, 0);  // the key went out after the poll, not inside it

  // Unticking online during a poll must still end with the mode closed and the page idle, with no
  // error.
  action = [&] { page_->Active()->click(); };
  ASSERT_TRUE(WaitFor([&] { return !page_->Online() && !ConsoleMode(); }));
  EXPECT_FALSE(page_->Active()->isChecked());
  EXPECT_FALSE(page_->ConsoleTimer()->isActive());
  EXPECT_TRUE(ButtonsEnabled());
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  // The hook is cleared and the page is rebound to kx_ before the local controller goes out of
  // scope, so neither keeps a reference to it.
  kx.SentPacketDisplay = nullptr;
  page_->SetController(kx_.get());
}

TEST_F(ConsolePageTest, ActionsNeedABoundController) {
  // The page has no controller. Both Read and Online report the same error, and online stays
  // unticked.
  TConsoleFrame unbound;
  unbound.show();
  unbound.ButtonRead()->click();
  unbound.Active()->click();
  EXPECT_FALSE(unbound.Online());
  EXPECT_FALSE(unbound.Active()->isChecked());
  EXPECT_EQ(framePrompts_.errors,
            (std::vector<std::string>{"Obiekt komunikacyjny nie został przypisany.",
                                      "Obiekt komunikacyjny nie został przypisany."}));
}

}  // namespace
}  // namespace kestra::frames
