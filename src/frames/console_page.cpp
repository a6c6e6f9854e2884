// Copyright (c) 2026 Kestra workbench developers.
// "Konsola": the printer's console channel, carried by the transmission tunnel "^x".
#include "frames/console_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "controller/command_builders.h"
#include "controller/kx400.h"
#include "protocol/charset.h"
#include "protocol/charset_column.h"
#include "protocol/code_page.h"
#include "protocol/notation.h"
#include "protocol/text.h"

namespace kestra::frames {

namespace {

using controller::TChannel;

// How often the page asks the printer for notifications while online.
constexpr int kPollIntervalMs = 250;
// The pause after a piece of a send, so the display can show it: 101 x 10 ms.
constexpr int kPieceWaitMs = 1010;
// A read asks for at most this many bytes, so the answer (two hex digits per
// byte) fits in the 1024 bytes read at once.
constexpr std::size_t kReadChunk = 256;
// The largest answer ReceiveAnswer is asked to collect at once.
constexpr std::size_t kMaxAnswer = 1024;

bool IsNone(const std::string& portName) {
  // A port named "Brak", in any letter case, counts as no port selected.
  return QString::fromStdString(portName).compare(QStringLiteral("Brak"), Qt::CaseInsensitive) == 0;
}

std::string Shown(const ByteString& bytes) {
  // Messages on this page use the short notation table.
  return protocol::ToNotation(bytes, protocol::NotationTable::Short);
}

}  // namespace

// --- Command bodies and answers ------------------------------------------------

ByteString OpenConsoleBody() {
  // Opening and closing the console mode are one-byte writes on the console channel: 0x01 opens
  // and 0x02 closes.
  return ConsoleWriteBody("\x01");
}

ByteString CloseConsoleBody() {
  return ConsoleWriteBody("\x02");
}

ByteString EnableNotificationsBody() {
  return controller::NotificationsEnable(kConsoleNotifications).body;
}

ByteString PollNotificationsBody() {
  return controller::NotificationsPoll().body;
}

ByteString WaitingBytesBody(int channel) {
  // A tunnel open of zero bytes is answered with the count of bytes waiting; ReadChannel reads
  // that count through TunnelAnswerCount.
  return controller::TunnelOpen(channel, 0).body;
}

ByteString ReadBytesBody(int channel, std::size_t count) {
  return controller::TunnelRead(channel, static_cast<int>(count)).body;
}

ByteString ConsoleWriteBody(const ByteString& printerBytes) {
  return controller::TunnelWrite(kConsoleChannel, static_cast<int>(printerBytes.size()),
                                 protocol::BytesToHex(printerBytes))
      .body;
}

// Index 1 is "4 lines of 20", giving 80 bytes. Every other index gets 40 bytes (2 × 20).
std::size_t ConsolePieceSize(int consoleType) {
  return consoleType == 1 ? 80 : 40;
}

// For example, 100 bytes with pieceSize 40 become pieces of 40, 40 and 20. Empty text, or a piece
// size of 0, gives no pieces.
std::vector<ByteString> SplitConsoleText(const ByteString& text, std::size_t pieceSize) {
  std::vector<ByteString> pieces;
  if (pieceSize == 0) {
    return pieces;
  }
  for (std::size_t at = 0; at < text.size(); at += pieceSize) {
    pieces.push_back(text.substr(at, pieceSize));
  }
  return pieces;
}

// Collects each '/'-terminated field after the first "^x"; anything after the last '/' is dropped.
// For example, "^x3/414243/" gives {"3", "414243"}.
std::vector<std::string> TunnelAnswerFields(const ByteString& body) {
  const auto at = body.find("^x");
  if (at == ByteString::npos) {
    throw protocol::EKestraError("Odpowiedź " + Shown(body) +
                                 " nie jest odpowiedzią na rozkaz tunelowania transmisji.");
  }
  std::vector<std::string> fields;
  std::size_t from = at + 2;
  for (auto slash = body.find('/', from); slash != ByteString::npos; slash = body.find('/', from)) {
    fields.push_back(body.substr(from, slash - from));
    from = slash + 1;
  }
  if (fields.empty()) {
    throw protocol::EKestraError("Odpowiedź " + Shown(body) +
                                 " nie jest odpowiedzią na rozkaz tunelowania transmisji.");
  }
  return fields;
}

std::size_t TunnelAnswerCount(const std::vector<std::string>& fields) {
  const std::string& count = fields.empty() ? std::string() : fields.front();
  // The count must be 1 to 9 decimal digits, which keeps std::stoul from overflowing.
  if (count.empty() || count.size() > 9 ||
      count.find_first_not_of("0123456789") != std::string::npos) {
    throw protocol::EKestraError("Nieprawidłowa ilość bajtów w odpowiedzi: \"" + count + "\".");
  }
  return static_cast<std::size_t>(std::stoul(count));
}

ByteString TunnelAnswerData(const std::vector<std::string>& fields) {
  const std::size_t count = TunnelAnswerCount(fields);
  const std::string hex = fields.size() > 1 ? fields[1] : std::string();
  const bool digits =
      std::all_of(hex.begin(), hex.end(), [](char c) { return protocol::AnyCaseHexDigit(c) >= 0; });
  // The hex field must hold exactly two digits per announced byte. A count of 0 with an empty or
  // missing field yields no bytes.
  if (!digits || hex.size() != 2 * count) {
    throw protocol::EKestraError("Nieprawidłowe dane w odpowiedzi: \"" + hex +
                                 "\" (zapowiedziano " + std::to_string(count) + " bajtów).");
  }
  return protocol::HexToBytes(hex);
}

// The flags are the digits between "^e" and the next '/'. At most 10 digits are allowed, and the
// value may not exceed 0xFFFFFFFF.
std::uint32_t NotificationFlags(const ByteString& body) {
  const auto at = body.find("^e");
  const auto slash = at == ByteString::npos ? ByteString::npos : body.find('/', at + 2);
  const std::string flags =
      slash == ByteString::npos ? std::string() : body.substr(at + 2, slash - at - 2);
  if (flags.empty() || flags.size() > 10 ||
      flags.find_first_not_of("0123456789") != std::string::npos ||
      std::stoull(flags) > 0xFFFFFFFFull) {
    throw protocol::EKestraError("Odpowiedź " + Shown(body) +
                                 " nie zawiera flag powiadomień urządzenia.");
  }
  return static_cast<std::uint32_t>(std::stoull(flags));
}

// For example, "ab\ncd" becomes "ab\r\ncd" after conversion to Windows-1250.
ByteString ConsoleTextBytes(const QString& text) {
  // The page's lines end in CR LF on the wire.
  const ByteString windows1250 = protocol::Utf8ToWindows1250(text.toStdString());
  ByteString bytes;
  bytes.reserve(windows1250.size());
  for (const char c : windows1250) {
    if (c == '\n') {
      bytes += "\r\n";
    } else {
      bytes += c;
    }
  }
  return bytes;
}

// Reverses ConsoleTextBytes: "ab\r\ncd" and "ab\rcd" both become "ab\ncd" before conversion to
// UTF-8.
QString ConsoleBytesText(const ByteString& windows1250) {
  ByteString lines;
  lines.reserve(windows1250.size());
  for (std::size_t i = 0; i < windows1250.size(); ++i) {
    if (windows1250[i] == '\r') {
      // CR LF and a lone CR both end a line of the page.
      if (i + 1 < windows1250.size() && windows1250[i + 1] == '\n') {
        ++i;
      }
      lines += '\n';
    } else {
      lines += windows1250[i];
    }
  }
  return QString::fromStdString(protocol::Windows1250ToUtf8(lines));
}

// --- TConsoleFrame -------------------------------------------------------------

TConsoleFrame::TConsoleFrame(QWidget* parent) : TBasicFrame(parent) {
  SetTitle(QStringLiteral("Konsola"));
  PageMarks = pmDisabled;
  auto* layout = new QVBoxLayout(Body());

  auto* options = new QGridLayout;
  consoleType_ = new QComboBox(Body());
  consoleType_->setObjectName(QStringLiteral("ConsoleType"));
  // The item order matters: ConsolePieceSize reads the current index, and index 1 means 80-byte
  // pieces.
  consoleType_->addItems(
      {QStringLiteral("2 linie po 20 znaków"), QStringLiteral("4 linie po 20 znaków")});
  consoleType_->setCurrentIndex(0);
  usePC2_ = new QCheckBox(QStringLiteral("Komunikacja za pomocą PC2"), Body());
  usePC2_->setObjectName(QStringLiteral("UsePC2"));
  active_ = new QCheckBox(QStringLiteral("Działanie online"), Body());
  active_->setObjectName(QStringLiteral("Active"));
  openConsole_ = new QPushButton(QStringLiteral("Otwórz tryb konsoli na urządzeniu"), Body());
  openConsole_->setObjectName(QStringLiteral("OpenConsole"));
  closeConsole_ = new QPushButton(QStringLiteral("Zamknij tryb konsoli na urządzeniu"), Body());
  closeConsole_->setObjectName(QStringLiteral("CloseConsole"));
  options->addWidget(consoleType_, 0, 0);
  options->addWidget(usePC2_, 0, 1);
  options->addWidget(active_, 0, 2);
  options->addWidget(openConsole_, 1, 0);
  options->addWidget(closeConsole_, 1, 1);
  options->setColumnStretch(3, 1);
  layout->addLayout(options);

  auto* inputLabel = new QLabel(QStringLiteral("Dane odebrane z portów CON/SBCR"), Body());
  consoleInput_ = new QPlainTextEdit(Body());
  consoleInput_->setObjectName(QStringLiteral("ConsoleInput"));
  consoleInput_->setReadOnly(true);
  inputLabel->setBuddy(consoleInput_);
  consoleEcho_ = new QCheckBox(
      QStringLiteral("Wyslij odebrane dane z portów CON/SBCR na port CON (echo)"), Body());
  consoleEcho_->setObjectName(QStringLiteral("ConsloleEcho"));
  auto* textLabel = new QLabel(QStringLiteral("Dane do wysłania na port CON ..."), Body());
  consoleText_ = new QPlainTextEdit(Body());
  consoleText_->setObjectName(QStringLiteral("ConsoleText"));
  // The console's display has fixed character cells; so do both texts here.
  consoleInput_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  consoleText_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  textLabel->setBuddy(consoleText_);
  layout->addWidget(inputLabel);
  layout->addWidget(consoleInput_, 1);
  layout->addWidget(consoleEcho_);
  layout->addWidget(textLabel);
  layout->addWidget(consoleText_, 1);

  // The action buttons are parented to the frame itself, not Body(), and added through
  // AddActionButton.
  buttonRead_ = new QPushButton(QStringLiteral("Odbierz"), this);
  buttonRead_->setObjectName(QStringLiteral("ButtonRead"));
  buttonSend_ = new QPushButton(QStringLiteral("Wyślij"), this);
  buttonSend_->setObjectName(QStringLiteral("ButtonSend"));
  buttonCancel_ = new QPushButton(QStringLiteral("Anuluj"), this);
  buttonCancel_->setObjectName(QStringLiteral("ButtonCancel"));
  AddActionButton(buttonRead_);
  AddActionButton(buttonSend_);
  AddActionButton(buttonCancel_);

  consoleTimer_ = new QTimer(this);
  consoleTimer_->setObjectName(QStringLiteral("ConsoleTimer"));
  consoleTimer_->setInterval(kPollIntervalMs);

  // Each button runs its action through RunExclusive, so a click while another exchange is running
  // does nothing.
  connect(buttonSend_, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { RunExclusive([this] { SendText(); }); }); });
  connect(buttonRead_, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { RunExclusive([this] { Poll(); }); }); });
  connect(openConsole_, &QPushButton::clicked, this, [this] {
    RunGuarded(this, [this] { RunExclusive([this] { Exchange(OpenConsoleBody()); }); });
  });
  connect(closeConsole_, &QPushButton::clicked, this, [this] {
    RunGuarded(this, [this] { RunExclusive([this] { Exchange(CloseConsoleBody()); }); });
  });
  // Cancel sets only a flag and ends the current wait between pieces; a piece already being
  // written still completes.
  connect(buttonCancel_, &QPushButton::clicked, this, [this] {
    cancelled_ = true;
    if (stopWaiting_) {
      stopWaiting_();
    }
  });
  // CatchUp later compares the checkbox with online_, so toggling several times during an exchange
  // resolves to the final state.
  connect(active_, &QCheckBox::toggled, this, [this](bool on) {
    // While an exchange runs the change waits for it to end.
    if (busy_) {
      CatchUpLater();
    } else {
      ApplyOnline(on);
    }
  });
  // While online, each edit sends the last piece of the text. During an exchange the send is
  // remembered in tailPending_ and made by CatchUp.
  connect(consoleText_, &QPlainTextEdit::textChanged, this, [this] {
    if (!online_) {
      return;
    }
    if (busy_) {
      tailPending_ = true;
      CatchUpLater();
    } else {
      OnlineStep([this] { SendOnlineTail(); });
    }
  });
  // The timer only starts a poll when nothing else is running; a tick during an exchange is simply
  // skipped.
  connect(consoleTimer_, &QTimer::timeout, this, [this] {
    // Only the page in view polls; it starts again when shown.
    if (!isVisible()) {
      consoleTimer_->stop();
      return;
    }
    if (!busy_) {
      OnlineStep([this] { Poll(); });
    }
  });
  UpdateControls();
}

void TConsoleFrame::Execute() {
  // Unlike the button path, no RunGuarded wrapper is used, so exceptions reach the caller.
  RunExclusive([this] { SendText(); });
}

TChannel TConsoleFrame::Channel() const {
  return usePC2_->isChecked() ? TChannel::PC2 : TChannel::Main;
}

// The main channel requires a selected port through the controller. PC2 is checked by its port
// name instead.
controller::TKX400& TConsoleFrame::RequireChannel() const {
  controller::TKX400& kx = RequireController();
  if (Channel() == TChannel::Main) {
    kx.RequirePort();
  } else if (IsNone(kx.PortName(TChannel::PC2))) {
    throw controller::ENoPortSelected(controller::messages::kNoPort);
  }
  return kx;
}

ByteString TConsoleFrame::Exchange(const ByteString& body) {
  controller::TKX400& kx = RequireChannel();
  kx.SendCommand(body, SendFlags, Channel());
  ByteString answer;
  try {
    // The answer is read up to the "\\" terminator and kMaxAnswer bytes.
    answer = kx.ReceiveAnswer("\\", kMaxAnswer, Channel());
  } catch (const controller::ENoAnswer&) {
    // NoAnswer always throws, so a missing answer or an empty one never reaches CheckedAnswer.
    NoAnswer(body);
  }
  if (answer.empty()) {
    NoAnswer(body);
  }
  // Under protocol version 3, any bytes ahead of the first ESC "P" are dropped so that the frame
  // check sees the packet start.
  if (kx.ProtocolVersion() == 3) {
    const auto start = answer.find("\x1bP");
    if (start != ByteString::npos) {
      answer.erase(0, start);
    }
  }
  return CheckedAnswer(answer);
}

// Either throws the device's error message, when the last error code is nonzero, or throws a
// communication error that shows the unanswered command.
void TConsoleFrame::NoAnswer(const ByteString& body) {
  // A refused command gets no answer; the printer's last error says why.
  controller::TKX400& kx = RequireChannel();
  kx.SendCommand(controller::LastErrorQuery().body, protocol::kSendNormal, Channel());
  const ByteString answer = kx.ReceiveAnswer("\\", kMaxAnswer, Channel());
  const auto code = LastErrorCode(answer, kx.ProtocolVersion());
  if (code && *code != 0) {
    throw protocol::EKestraError(DeviceErrorMessage(answer, kx.ProtocolVersion()));
  }
  throw controller::EKX400CommError(std::string(controller::messages::kAnswerWaitExceeded) +
                                    "\r\n" + Shown(body));
}

void TConsoleFrame::ClearStaleInput() {
  // A leftover answer would be taken for the answer to the next command.
  controller::TKX400& kx = RequireChannel();
  const int mode = kx.ErrorHandlingMode();
  // In error-handling modes 1, 2 and 5, the input is left as it is.
  if (mode != 1 && mode != 2 && mode != 5) {
    kx.ClearInput();
  }
}

void TConsoleFrame::WritePiece(const ByteString& windows1250) {
  controller::TKX400& kx = RequireChannel();
  // The text is converted to the printer's character set first. The device must then report
  // accepting exactly that many bytes, or the write throws.
  const ByteString printer = kx.ConvertText(windows1250);
  const std::size_t taken =
      TunnelAnswerCount(TunnelAnswerFields(Exchange(ConsoleWriteBody(printer))));
  if (taken != printer.size()) {
    throw protocol::EKestraError("Urządzenie przyjęło " + std::to_string(taken) + " z " +
                                 std::to_string(printer.size()) + " wysłanych bajtów.");
  }
}

void TConsoleFrame::SendText() {
  RequireChannel();
  // The pieces are built before any exchange, from the text as it stands when sending starts.
  const std::vector<ByteString> pieces =
      SplitConsoleText(ConsoleTextBytes(consoleText_->toPlainText()),
                       ConsolePieceSize(consoleType_->currentIndex()));
  ClearStaleInput();
  sending_ = true;
  cancelled_ = false;
  UpdateControls();
  // The controls are restored on both the normal and the exception path.
  const auto done = [this] {
    sending_ = false;
    UpdateControls();
  };
  try {
    const int total = static_cast<int>(pieces.size());
    // Cancel is checked before each piece and before each wait. A send of one piece, or of the
    // last piece, never waits.
    for (int i = 0; i < total && !cancelled_; ++i) {
      WritePiece(pieces[static_cast<std::size_t>(i)]);
      emit PieceSent(i + 1, total);
      if (i + 1 < total && !cancelled_) {
        WaitBetweenPieces();
      }
    }
  } catch (...) {
    done();
    throw;
  }
  done();
}

void TConsoleFrame::WaitBetweenPieces() {
  // The window stays alive while the display shows the piece; "Anuluj" ends
  // the wait and the send.
  QEventLoop loop;
  QTimer::singleShot(kPieceWaitMs, &loop, &QEventLoop::quit);
  // stopWaiting_ points at the local loop only while exec runs; it is cleared as soon as the loop
  // ends.
  stopWaiting_ = [&loop] { loop.quit(); };
  loop.exec();
  stopWaiting_ = nullptr;
}

// Flags are handled in a fixed order: console data, second-port data, then the open and close
// requests.
void TConsoleFrame::Poll() {
  RequireChannel();
  ClearStaleInput();
  const std::uint32_t flags = NotificationFlags(Exchange(PollNotificationsBody()));
  if (flags & kConsoleDataFlag) {
    ReadChannel(kConsoleChannel, true);
  }
  if (flags & kSecondPortDataFlag) {
    ReadChannel(kSecondPortChannel, false);
  }
  if (flags & kOpenConsoleFlag) {
    Exchange(OpenConsoleBody());
  }
  if (flags & kCloseConsoleFlag) {
    Exchange(CloseConsoleBody());
  }
}

void TConsoleFrame::ReadChannel(int channel, bool show) {
  // For example, with 600 bytes waiting, the reads are 256, 256 and 88 bytes. Second-port data is
  // read to drain it but is not shown.
  std::size_t waiting = TunnelAnswerCount(TunnelAnswerFields(Exchange(WaitingBytesBody(channel))));
  while (waiting > 0) {
    const std::size_t chunk = std::min(waiting, kReadChunk);
    const ByteString data =
        TunnelAnswerData(TunnelAnswerFields(Exchange(ReadBytesBody(channel, chunk))));
    if (data.empty()) {
      break;  // less than announced: the rest comes with a later notification
    }
    // std::min keeps `waiting` from wrapping around if the device returns more bytes than were
    // left.
    waiting -= std::min(waiting, data.size());
    if (show) {
      ShowReceived(data);
    }
  }
}

void TConsoleFrame::ShowReceived(const ByteString& printerBytes) {
  // Received bytes go from the printer's character set to Windows-1250, then through
  // ConsoleBytesText to UTF-8.
  const ByteString windows1250 =
      protocol::ConvertCharset(printerBytes, protocol::ColumnOf(RequireController().CharacterSet()),
                               protocol::CharsetColumn::Windows1250);
  const QString text = ConsoleBytesText(windows1250);
  const auto append = [&text](QPlainTextEdit* edit) {
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
  };
  append(consoleInput_);
  // Appending to consoleText_ fires textChanged, which sends the tail back when online.
  if (consoleEcho_->isChecked()) {
    // Online, the change of the text sends it on to the display.
    append(consoleText_);
  }
}

void TConsoleFrame::SendOnlineTail() {
  const ByteString text = ConsoleTextBytes(consoleText_->toPlainText());
  const std::size_t size = ConsolePieceSize(consoleType_->currentIndex());
  // For example, a 50-byte text with 40-byte pieces sends bytes 10 to 49. A text no longer than
  // one piece is sent whole.
  const ByteString tail = text.size() > size ? text.substr(text.size() - size) : text;
  if (!tail.empty()) {
    WritePiece(tail);
  }
}

// Guards against re-entry: a call made while busy_ is set is dropped silently. busy_ is cleared on
// both paths, and a catch-up is queued after each action.
void TConsoleFrame::RunExclusive(const std::function<void()>& action) {
  if (busy_) {
    return;
  }
  busy_ = true;
  try {
    action();
  } catch (...) {
    busy_ = false;
    CatchUpLater();
    throw;
  }
  busy_ = false;
  CatchUpLater();
}

void TConsoleFrame::CatchUpLater() {
  // At most one catch-up is queued at a time; the zero-delay timer runs it once control returns to
  // the event loop.
  if (!catchUpQueued_) {
    catchUpQueued_ = true;
    QTimer::singleShot(0, this, [this] { CatchUp(); });
  }
}

void TConsoleFrame::CatchUp() {
  catchUpQueued_ = false;
  if (busy_) {
    return;  // the exchange under way catches up when it ends
  }
  if (active_->isChecked() != online_) {
    ApplyOnline(active_->isChecked());
  }
  if (tailPending_) {
    tailPending_ = false;
    if (online_) {
      OnlineStep([this] { SendOnlineTail(); });
    }
  }
}

// Going offline clears online_ and stops the timer before the close command is sent, so a failed
// close cannot leave polling on.
void TConsoleFrame::ApplyOnline(bool on) {
  if (on == online_) {
    return;
  }
  if (!on) {
    online_ = false;
    consoleTimer_->stop();
    UpdateControls();
    RunGuarded(this, [this] { RunExclusive([this] { Exchange(CloseConsoleBody()); }); });
    return;
  }
  // The checkbox is unchecked with its signals blocked, so toggled does not fire ApplyOnline
  // again.
  const auto refuse = [this](const std::string& text, bool error) {
    const QSignalBlocker block(active_);
    active_->setChecked(false);
    UpdateControls();
    if (error) {
      TFramePrompts::ShowError(window(), text);
    } else {
      TFramePrompts::ShowMessage(window(), text);
    }
  };
  if (Controller() == nullptr) {
    refuse(protocol::messages::kObjectNotAssigned, true);
    return;
  }
  if (IsNone(Controller()->PortName(Channel()))) {
    refuse("Wyłączono działanie online", false);
    return;
  }
  online_ = true;
  UpdateControls();
  OnlineStep([this] {
    // Notifications are enabled without reading an answer; only the console-open exchange is
    // checked.
    RequireController().SendCommand(EnableNotificationsBody(), SendFlags, Channel());
    Exchange(OpenConsoleBody());
  });
  // A failure in OnlineStep has already gone offline, so the timer starts only if online_ is still
  // set.
  if (online_ && isVisible()) {
    consoleTimer_->start();
  }
}

// Unlike ApplyOnline(false), no close command is sent over a link that has just failed.
void TConsoleFrame::GoOffline(const std::string& reason) {
  consoleTimer_->stop();
  online_ = false;
  {
    const QSignalBlocker block(active_);
    active_->setChecked(false);
  }
  UpdateControls();
  TFramePrompts::ShowError(window(), reason);
}

void TConsoleFrame::OnlineStep(const std::function<void()>& action) {
  try {
    RunExclusive(action);
  } catch (const std::exception& e) {
    // The link just failed: the console mode is not closed over it.
    GoOffline(e.what());
  }
}

void TConsoleFrame::UpdateControls() {
  // While online, the manual buttons and the PC2 choice are locked. Only a running send locks the
  // online switch and the console type, and Cancel is enabled only during a send.
  const bool free = !sending_ && !online_;
  buttonSend_->setEnabled(free);
  buttonRead_->setEnabled(free);
  openConsole_->setEnabled(free);
  closeConsole_->setEnabled(free);
  usePC2_->setEnabled(free);
  active_->setEnabled(!sending_);
  consoleType_->setEnabled(!sending_);
  buttonCancel_->setEnabled(sending_);
}

void TConsoleFrame::showEvent(QShowEvent* event) {
  TBasicFrame::showEvent(event);
  // Polling resumes when the page is shown again, as long as it is still online.
  if (online_ && !consoleTimer_->isActive()) {
    consoleTimer_->start();
  }
}

void TConsoleFrame::hideEvent(QHideEvent* event) {
  // A hidden page never polls.
  consoleTimer_->stop();
  TBasicFrame::hideEvent(event);
}

TBasicFrame* CreateConsolePage(const TPageSpec&, QWidget* parent) {
  return new TConsoleFrame(parent);
}

}  // namespace kestra::frames
