// Copyright (c) 2026 Kestra workbench developers.
// TCP/IP link to a printer on top of QTcpSocket's blocking calls.
#include "controller/tcp_client.h"

#include <QTcpSocket>

#include "controller/controller_errors.h"

namespace kestra::controller {

TTcpClient::TTcpClient() : socket_(std::make_unique<QTcpSocket>()) {}

TTcpClient::~TTcpClient() {
  Disconnect();
}

void TTcpClient::Connect(int timeoutMs) {
  Disconnect();
  socket_->connectToHost(QString::fromStdString(host_), static_cast<quint16>(port_));
  if (!socket_->waitForConnected(timeoutMs)) {
    const std::string reason = socket_->errorString().toStdString();
    socket_->abort();
    throw ECanNotConnect(messages::CanNotConnect(reason));
  }
  // Commands are small and every one waits for its answer: send at once.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void TTcpClient::Disconnect() {
  if (socket_->state() != QAbstractSocket::UnconnectedState) {
    socket_->abort();
  }
  input_.clear();
}

bool TTcpClient::Connected() const {
  return socket_->state() == QAbstractSocket::ConnectedState;
}

bool TTcpClient::Write(const std::string& bytes) {
  if (!Connected()) {
    return false;
  }
  const qint64 written = socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
  if (written != static_cast<qint64>(bytes.size())) {
    return false;
  }
  // Hand the bytes to the system at once; wait only while they do not fit.
  socket_->flush();
  while (socket_->bytesToWrite() > 0) {
    if (!socket_->waitForBytesWritten(5000)) {
      return false;
    }
  }
  return true;
}

void TTcpClient::Poll(int waitMs) {
  if (socket_->bytesAvailable() == 0 && Connected()) {
    socket_->waitForReadyRead(waitMs);
  }
  const QByteArray data = socket_->readAll();
  input_.append(data.constData(), static_cast<std::size_t>(data.size()));
}

std::string TTcpClient::Take(std::size_t count) {
  std::string out = input_.substr(0, count);
  input_.erase(0, out.size());
  return out;
}

std::string TTcpClient::TakeAll() {
  std::string out;
  out.swap(input_);
  return out;
}

void TTcpClient::ClearInput() {
  input_.clear();
  if (Connected()) {
    socket_->readAll();
  }
}

}  // namespace kestra::controller
