// Copyright (c) 2026 Kestra workbench developers.
// The operation page base classes: binding, sending, reading and checking answers.
#include "frames/frame_base.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>

#include "controller/kx400.h"
#include "frames/frame_tools.h"
#include "frames/page_runner.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "protocol/printer_errors.h"

namespace kestra::frames {

namespace {

// Converts a UTF-8 std::string to QString. The prompt texts and the error-table descriptions all
// pass through it.
QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

}  // namespace

// The default prompts are replaceable std::function statics, and every page reaches the user
// through them. Error and message boxes take the application display name as their title.
std::function<void(QWidget*, const std::string&)> TFramePrompts::ShowError =
    [](QWidget* window, const std::string& text) {
      QMessageBox::critical(window, QApplication::applicationDisplayName(), Q(text));
    };
std::function<void(QWidget*, const std::string&)> TFramePrompts::ShowMessage =
    [](QWidget* window, const std::string& text) {
      QMessageBox::information(window, QApplication::applicationDisplayName(), Q(text));
    };
// Unlike the other two prompts, the caller's caption becomes the box title here. The default
// button is No, so only an explicit Yes returns true.
std::function<bool(QWidget*, const std::string&, const std::string&)> TFramePrompts::AskYesNo =
    [](QWidget* window, const std::string& text, const std::string& caption) {
      return QMessageBox::question(window, Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No) == QMessageBox::Yes;
    };

// Only std::exception is caught. Errors flagged by protocol::AlreadyShown are swallowed without a
// second box. Others are shown over the top-level window of `window`, or with no parent when
// `window` is null.
bool RunGuarded(QWidget* window, const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    if (!protocol::AlreadyShown(e)) {
      TFramePrompts::ShowError(window ? window->window() : nullptr, e.what());
    }
  }
  return false;
}

// --- TBasicFrame ------------------------------------------------------------

TBasicFrame::TBasicFrame(QWidget* parent) : QFrame(parent) {
  // The title, then the body with stretch 1 so it takes all spare height, then the button row. The
  // row starts with a stretch, so buttons gather at the right.
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("Title"));
  QFont font = title_->font();
  font.setBold(true);
  // The title keeps the inherited font and is enlarged by 1.3, e.g. 9 pt becomes 11.7 pt.
  font.setPointSizeF(font.pointSizeF() * 1.3);
  title_->setFont(font);
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("Body"));
  layout->addWidget(title_);
  layout->addWidget(body_, 1);
  buttons_ = new QHBoxLayout;
  buttons_->addStretch(1);
  layout->addLayout(buttons_);
}

void TBasicFrame::AddActionButton(QPushButton* button) {
  // Buttons land after the leading stretch in the order they are added. A subclass's button
  // therefore sits to the right of its base class's button.
  button->setMinimumWidth(100);
  buttons_->addWidget(button);
}

void TBasicFrame::SetTitle(const QString& text) {
  title_->setText(text);
}

// The section name comes from this frame's objectName via the shared INI helpers, so each page
// needs a distinct object name.
void TBasicFrame::SaveToIni(QSettings& file) {
  SaveControlsToIni(this, file);
}

void TBasicFrame::LoadFromIni(QSettings& file) {
  LoadControlsFromIni(this, file);
}

// Every send, read and build routine calls this first. An unbound page therefore fails with this
// error before any port or packet work.
controller::TKX400& TBasicFrame::RequireController() const {
  if (!controller_) {
    throw protocol::ECommunicationObjectNotAssigned(protocol::messages::kObjectNotAssigned);
  }
  return *controller_;
}

// PortSelector is cast to the controller's channel type. SendFlags is the page-wide default set in
// the header.
bool TBasicFrame::SendPacket(const ByteString& text) {
  return RequireController().SendCommand(text, SendFlags,
                                         static_cast<controller::TChannel>(PortSelector));
}

// A fresh runner is made for each check, so no state is kept between calls.
void TBasicFrame::CheckPrinterStatus() {
  TPageRunner(RequireController()).CheckPrinterStatus();
}

// Progress reports are passed on only when a callback is given, with this frame as the sender. The
// between-packets hook captures the controller bound now, so a later SetController does not affect
// a runner already made.
TRunObserver TBasicFrame::Observer(const std::function<void(QObject*, int, int)>& onProgress) {
  TRunObserver observer;
  if (onProgress) {
    observer.progress = [this, onProgress](int maximum, int position) {
      onProgress(this, maximum, position);
    };
  }
  controller::TKX400* kx = controller_;
  observer.betweenPackets = [kx] {
    if (kx && kx->SentPacketDisplay) {
      // An empty string clears the sent-packet display between packets, and only when a display
      // callback is set.
      kx->SentPacketDisplay(std::string());
    }
  };
  return observer;
}

// --- TSendFrame -------------------------------------------------------------

TSendFrame::TSendFrame(QWidget* parent) : TBasicFrame(parent) {
  buttonSend_ = new QPushButton(QStringLiteral("Wyślij"), this);
  buttonSend_->setObjectName(QStringLiteral("ButtonSend"));
  AddActionButton(buttonSend_);
  // The click goes through RunGuarded, so failures end in a message box, not in the event loop.
  connect(buttonSend_, &QPushButton::clicked, this, [this] { ButtonSendClick(); });
}

// The base builds no packets, so a plain TSendFrame sends nothing. Overrides fill the list, and
// the call still fails first when no controller is bound.
void TSendFrame::BuildPackets(TPackets& packets) {
  RequireController();
  packets.clear();
}

// The controller and then its port are checked before packets are built, so an unconfigured port
// fails before any page data is gathered.
void TSendFrame::Execute() {
  controller::TKX400& kx = RequireController();
  kx.RequirePort();
  TPackets packets;
  BuildPackets(packets);
  TPageRunner(kx, Observer(OnProgress)).SendAll(packets, SendFlags, CheckStatusBetweenPackets);
}

void TSendFrame::ButtonSendClick() {
  // The success flag is not used; the error has already been shown.
  RunGuarded(this, [this] { Execute(); });
}

// --- TReadFrame -------------------------------------------------------------

TReadFrame::TReadFrame(QWidget* parent) : TBasicFrame(parent) {
  buttonRead_ = new QPushButton(QStringLiteral("Odbierz"), this);
  buttonRead_->setObjectName(QStringLiteral("ButtonRead"));
  AddActionButton(buttonRead_);
  connect(buttonRead_, &QPushButton::clicked, this, [this] { ButtonReadClick(); });
}

// Reads up to the terminator or the length limit held in the frame. Pages change both through
// SetAnswerTerminator and SetMaxAnswerLength.
ByteString TReadFrame::ReadAnswer() {
  controller::TKX400& kx = RequireController();
  return TPageRunner(kx).ReadAnswer(static_cast<controller::TChannel>(PortSelector),
                                    {answerTerminator_, maxAnswerLength_});
}

void TReadFrame::ProcessAnswer(const ByteString& answer) {
  // The base only validates the frame. Its result is dropped here, and a bad answer shows only as
  // an exception from CheckedAnswer.
  CheckedAnswer(answer);
}

void TReadFrame::ButtonReadClick() {
  // If reading throws, ProcessAnswer never runs.
  RunGuarded(this, [this] { ProcessAnswer(ReadAnswer()); });
}

// --- TSendAndReadFrame --------------------------------------------------------

TSendAndReadFrame::TSendAndReadFrame(QWidget* parent) : TReadFrame(parent) {}

void TSendAndReadFrame::BuildQueryPackets(TPackets& packets) {
  RequireController();
  packets.clear();
}

// PrepareQueries runs once. Then each query is sent and its answer read and processed before the
// next is sent. An exception stops the loop, and earlier answers stay processed. An empty list
// sends nothing.
void TSendAndReadFrame::Execute() {
  controller::TKX400& kx = RequireController();
  kx.RequirePort();
  TPageRunner runner(kx);
  runner.PrepareQueries();
  TPackets packets;
  BuildQueryPackets(packets);
  for (const auto& text : packets) {
    runner.SendQuery(text, SendFlags, static_cast<controller::TChannel>(PortSelector));
    ProcessAnswer(ReadAnswer());
  }
}

// The inherited Read button now runs the whole query cycle instead of a single bare read.
void TSendAndReadFrame::ButtonReadClick() {
  RunGuarded(this, [this] { Execute(); });
}

// --- TSendOrReadFrame ---------------------------------------------------------

TSendOrReadFrame::TSendOrReadFrame(QWidget* parent) : TSendAndReadFrame(parent) {
  // This adds a second button beside the inherited Read button, so the page offers both the query
  // cycle and programming.
  buttonSend_ = new QPushButton(QStringLiteral("Wyślij"), this);
  buttonSend_->setObjectName(QStringLiteral("ButtonSend"));
  AddActionButton(buttonSend_);
  connect(buttonSend_, &QPushButton::clicked, this, [this] { ButtonSendClick(); });
}

void TSendOrReadFrame::BuildSendPackets(TPackets& packets) {
  RequireController();
  packets.clear();
}

void TSendOrReadFrame::ExecuteSend() {
  controller::TKX400& kx = RequireController();
  kx.RequirePort();
  TPackets packets;
  BuildSendPackets(packets);
  // The confirmation stays empty unless ConfirmProgrammed is set. The runner receives it together
  // with the status-check choice.
  std::function<void()> confirmed;
  if (ConfirmProgrammed) {
    confirmed = [this] { TFramePrompts::ShowMessage(window(), "Dane zostały zaprogramowane."); };
  }
  TPageRunner(kx, Observer(OnProgress))
      .SendProgramming(packets, SendFlags, CheckStatusAfterSend, confirmed);
}

void TSendOrReadFrame::ButtonReadClick() {
  // ExecuteRead defaults to the inherited query cycle and can be overridden separately from
  // ExecuteSend.
  RunGuarded(this, [this] { ExecuteRead(); });
}

void TSendOrReadFrame::ButtonSendClick() {
  RunGuarded(this, [this] { ExecuteSend(); });
}

// --- TErrorListFrame -----------------------------------------------------------

TErrorListFrame::TErrorListFrame(QWidget* parent) : TBasicFrame(parent) {
  SetTitle(QStringLiteral("Wykaz błędów"));
  errorList_ = new QTableWidget(this);
  errorList_->setObjectName(QStringLiteral("ErrorList"));
  errorList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  errorList_->setAlternatingRowColors(true);
  errorList_->verticalHeader()->hide();
  errorList_->horizontalHeader()->hide();
  // Column 1 takes whatever width column 0 leaves, whenever the page resizes.
  errorList_->horizontalHeader()->setStretchLastSection(true);
  errorList_->setWordWrap(false);
  errorList_->setTextElideMode(Qt::ElideNone);
  errorList_->verticalHeader()->setDefaultSectionSize(errorList_->fontMetrics().height() + 6);
  const auto general = protocol::PrinterErrors();
  const auto pharmacy = protocol::PharmacyPrinterErrors();
  errorList_->setColumnCount(2);
  // One header row, the general table, a blank row, the pharmacy heading, then the pharmacy table.
  // For example, 20 and 5 entries give 28 rows.
  errorList_->setRowCount(static_cast<int>(1 + general.size() + 2 + pharmacy.size()));
  int row = 0;
  // Writes one row and advances the shared counter. The calls below must fill exactly the rows
  // counted above.
  auto put = [&](const QString& code, const QString& text) {
    errorList_->setItem(row, 0, new QTableWidgetItem(code));
    errorList_->setItem(row, 1, new QTableWidgetItem(text));
    ++row;
  };
  put(QStringLiteral("Kod"), QStringLiteral("Opis"));
  for (const auto& e : general) {
    put(QString::number(e.code), Q(std::string(e.description)));
  }
  put(QString(), QString());
  put(QString(), QStringLiteral("Błędy zgłaszane przez drukarki apteczne"));
  for (const auto& e : pharmacy) {
    put(QString::number(e.code), Q(std::string(e.description)));
  }
  for (int c = 0; c < 2; ++c) {
    // Only row 0, the header, is bolded; it is a plain table row, not a header section.
    QFont bold = errorList_->item(0, c)->font();
    bold.setBold(true);
    errorList_->item(0, c)->setFont(bold);
  }
  Body()->setLayout(new QVBoxLayout);
  Body()->layout()->addWidget(errorList_);
  // FitColumns sizes both columns to their text first. Then column 0 is fixed at 50 px, and the
  // stretched last column absorbs the rest.
  FitColumns(errorList_);
  errorList_->setColumnWidth(0, 50);
}

void TErrorListFrame::resizeEvent(QResizeEvent* event) {
  TBasicFrame::resizeEvent(event);
  // The resize is redone on each resize, so column 0 returns to 50 px whatever the header stretch
  // did.
  errorList_->setColumnWidth(0, 50);
}

}  // namespace kestra::frames
