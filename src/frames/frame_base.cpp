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
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "protocol/printer_errors.h"

namespace kestra::frames {

namespace {

constexpr char kEsc = '\x1b';

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

std::string Format(const char* pattern, const std::string& text) {
  std::string out = pattern;
  const auto at = out.find("%s");
  if (at != std::string::npos) {
    out.replace(at, 2, text);
  }
  return out;
}

std::string Shown(const ByteString& bytes) {
  return protocol::ToNotation(bytes, protocol::NotationTable::Full);
}

}  // namespace

std::function<void(QWidget*, const std::string&)> TFramePrompts::ShowError =
    [](QWidget* window, const std::string& text) {
      QMessageBox::critical(window, QApplication::applicationDisplayName(), Q(text));
    };
std::function<void(QWidget*, const std::string&)> TFramePrompts::ShowMessage =
    [](QWidget* window, const std::string& text) {
      QMessageBox::information(window, QApplication::applicationDisplayName(), Q(text));
    };
std::function<bool(QWidget*, const std::string&, const std::string&)> TFramePrompts::AskYesNo =
    [](QWidget* window, const std::string& text, const std::string& caption) {
      return QMessageBox::question(window, Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No) == QMessageBox::Yes;
    };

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
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("Title"));
  QFont font = title_->font();
  font.setBold(true);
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
  button->setMinimumWidth(100);
  buttons_->addWidget(button);
}

void TBasicFrame::SetTitle(const QString& text) {
  title_->setText(text);
}

void TBasicFrame::SaveToIni(QSettings& file) {
  SaveControlsToIni(this, file);
}

void TBasicFrame::LoadFromIni(QSettings& file) {
  LoadControlsFromIni(this, file);
}

controller::TKX400& TBasicFrame::RequireController() const {
  if (!controller_) {
    throw protocol::ECommunicationObjectNotAssigned(protocol::messages::kObjectNotAssigned);
  }
  return *controller_;
}

bool TBasicFrame::SendPacket(const ByteString& text) {
  return RequireController().SendCommand(text, SendFlags,
                                         static_cast<controller::TChannel>(PortSelector));
}

void TBasicFrame::CheckPrinterStatus() {
  controller::TKX400& kx = RequireController();
  kx.SendCommand(ByteString(1, '\x05'), 0);
  ByteString status;
  try {
    status = kx.ReceiveAnswer(ByteString(), 1, controller::TChannel::Main, false);
  } catch (const controller::EKX400CommError&) {
    // A printer that does not answer the status byte is not asked further.
    return;
  }
  if (status.empty() || (static_cast<unsigned char>(status[0]) & 0x04) != 0) {
    return;
  }
  kx.SendCommand("#n", protocol::kSendNormal);
  const ByteString answer = kx.ReceiveAnswer("\\", 1024);
  throw protocol::EKestraError(DeviceErrorMessage(answer, kx.ProtocolVersion()));
}

// --- TSendFrame -------------------------------------------------------------

TSendFrame::TSendFrame(QWidget* parent) : TBasicFrame(parent) {
  buttonSend_ = new QPushButton(QStringLiteral("Wyślij"), this);
  buttonSend_->setObjectName(QStringLiteral("ButtonSend"));
  AddActionButton(buttonSend_);
  connect(buttonSend_, &QPushButton::clicked, this, [this] { ButtonSendClick(); });
}

void TSendFrame::BuildPackets(TPackets& packets) {
  RequireController();
  packets.clear();
}

void TSendFrame::Execute() {
  controller::TKX400& kx = RequireController();
  kx.RequirePort();
  TPackets packets;
  BuildPackets(packets);
  const int n = static_cast<int>(packets.size());
  for (int i = 0; i < n; ++i) {
    if (OnProgress) {
      OnProgress(this, n - 1, i);
    }
    kx.SendCommand(packets[i], SendFlags, controller::TChannel::Main);
    if (i < n - 1) {
      if (CheckStatusBetweenPackets) {
        CheckPrinterStatus();
      } else if (kx.SentPacketDisplay) {
        kx.SentPacketDisplay(std::string());
      }
    }
  }
  if (OnProgress) {
    OnProgress(this, n - 1, 0);
  }
}

void TSendFrame::ButtonSendClick() {
  RunGuarded(this, [this] { Execute(); });
}

// --- TReadFrame -------------------------------------------------------------

TReadFrame::TReadFrame(QWidget* parent) : TBasicFrame(parent) {
  buttonRead_ = new QPushButton(QStringLiteral("Odbierz"), this);
  buttonRead_->setObjectName(QStringLiteral("ButtonRead"));
  AddActionButton(buttonRead_);
  connect(buttonRead_, &QPushButton::clicked, this, [this] { ButtonReadClick(); });
}

ByteString TReadFrame::ReadAnswer() {
  controller::TKX400& kx = RequireController();
  kx.RequirePort();
  const auto channel = static_cast<controller::TChannel>(PortSelector);
  switch (kx.ProtocolVersion()) {
    case 1:
      return kx.ReceiveAnswer("\x04", 1024, channel);
    case 2:
      return kx.ReceiveAnswer("\x03", 1024, channel);
    default:
      break;
  }
  ByteString answer = kx.ReceiveAnswer(answerTerminator_, maxAnswerLength_, channel);
  if (kx.ProtocolVersion() == 3 && answerTerminator_ == "\x1b\\") {
    const auto start = answer.find("\x1bP");
    if (start != ByteString::npos) {
      answer.erase(0, start);
    }
  }
  return answer;
}

void TReadFrame::ProcessAnswer(const ByteString& answer) {
  CheckedAnswer(answer);
}

void TReadFrame::ButtonReadClick() {
  RunGuarded(this, [this] { ProcessAnswer(ReadAnswer()); });
}

// --- TSendAndReadFrame --------------------------------------------------------

TSendAndReadFrame::TSendAndReadFrame(QWidget* parent) : TReadFrame(parent) {}

void TSendAndReadFrame::BuildQueryPackets(TPackets& packets) {
  RequireController();
  packets.clear();
}

void TSendAndReadFrame::Execute() {
  controller::TKX400& kx = RequireController();
  kx.RequirePort();
  const int mode = kx.ErrorHandlingMode();
  if (mode != 1 && mode != 2 && mode != 5) {
    kx.ClearInput();
  }
  TPackets packets;
  BuildQueryPackets(packets);
  for (const auto& text : packets) {
    SendPacket(text);
    ProcessAnswer(ReadAnswer());
  }
}

void TSendAndReadFrame::ButtonReadClick() {
  RunGuarded(this, [this] { Execute(); });
}

// --- TSendOrReadFrame ---------------------------------------------------------

TSendOrReadFrame::TSendOrReadFrame(QWidget* parent) : TSendAndReadFrame(parent) {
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
  // A stale error of an earlier command must not be blamed on this one.
  kx.SendCommand("#n", protocol::kSendNormal);
  kx.ReceiveAnswer("\\", 1024);
  TPackets packets;
  BuildSendPackets(packets);
  const int n = static_cast<int>(packets.size());
  for (int i = 0; i < n; ++i) {
    if (OnProgress) {
      OnProgress(this, n - 1, i);
    }
    kx.SendCommand(packets[i], SendFlags, controller::TChannel::Main);
    if (CheckStatusAfterSend) {
      if (n < 4 || i == 0) {
        CheckPrinterStatus();
        if (ConfirmProgrammed) {
          TFramePrompts::ShowMessage(window(), "Dane zostały zaprogramowane.");
        }
      }
    } else if (i < n - 1 && kx.SentPacketDisplay) {
      kx.SentPacketDisplay(std::string());
    }
  }
  if (OnProgress) {
    OnProgress(this, n - 1, 0);
  }
}

void TSendOrReadFrame::ButtonReadClick() {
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
  errorList_->setRowCount(static_cast<int>(1 + general.size() + 2 + pharmacy.size()));
  int row = 0;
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
    QFont bold = errorList_->item(0, c)->font();
    bold.setBold(true);
    errorList_->item(0, c)->setFont(bold);
  }
  Body()->setLayout(new QVBoxLayout);
  Body()->layout()->addWidget(errorList_);
  FitColumns(errorList_);
  errorList_->setColumnWidth(0, 50);
}

void TErrorListFrame::resizeEvent(QResizeEvent* event) {
  TBasicFrame::resizeEvent(event);
  errorList_->setColumnWidth(0, 50);
}

// --- Answer checks --------------------------------------------------------------

bool IsFramed(const ByteString& text) {
  return protocol::IsFramedPacket(text);
}

ByteString StripFrame(const ByteString& text) {
  return protocol::StripFrame(text);
}

ByteString PacketChecksum(const ByteString& text) {
  return protocol::PacketChecksum(text);
}

bool VerifyChecksum(const ByteString& text) {
  return protocol::HasValidChecksum(text);
}

ByteString StripChecksum(const ByteString& text) {
  if (IsFramed(text)) {
    return text.size() >= 6 ? text.substr(0, text.size() - 4) + "\x1b\\" : text;
  }
  return text.size() >= 2 ? text.substr(0, text.size() - 2) : ByteString();
}

TPackets SplitPackets(const ByteString& data) {
  return protocol::SplitPackets(data);
}

ByteString LastPacket(const ByteString& data) {
  const TPackets packets = SplitPackets(data);
  return packets.empty() ? ByteString() : packets.back();
}

ByteString CheckedAnswer(const ByteString& answer) {
  if (!IsFramed(answer)) {
    throw protocol::EInvalidPacketFrame(
        Format("Odebrany pakiet %s ma nieprawidłową ramkę.", Shown(answer)));
  }
  const ByteString body = StripFrame(answer);
  if (!VerifyChecksum(body)) {
    throw protocol::EInvalidPacketCRC(
        Format("Odebrany pakiet %s ma nieprawidłową sumę kontrolną.", Shown(body)));
  }
  return body;
}

std::optional<int> LastErrorCode(const ByteString& answer, int protocolVersion) {
  const auto e = answer.find('E');
  if (e == ByteString::npos) {
    return std::nullopt;
  }
  const char end = protocolVersion == 2 ? '\x03' : kEsc;
  const auto stop = answer.find(end, e + 1);
  const std::string digits =
      answer.substr(e + 1, stop == ByteString::npos ? ByteString::npos : stop - e - 1);
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoi(digits);
}

std::string DeviceErrorMessage(const ByteString& answer, int protocolVersion) {
  const auto code = LastErrorCode(answer, protocolVersion);
  return "Urządzenie zgłosiło błąd:\r\n\r\n" + (code ? ErrorText(*code) : std::string()) + " (" +
         std::to_string(code.value_or(0)) + ")";
}

std::string ErrorText(int code) {
  return QCoreApplication::translate("ErrorText", protocol::ErrorText(code).c_str()).toStdString();
}

std::string CommandErrorText(const std::string& command, int code) {
  return "Komenda: " + command + "\r\nKod błędu: " + std::to_string(code) +
         "\r\nOpis błędu: " + ErrorText(code);
}

}  // namespace kestra::frames
