// Copyright (c) 2026 Kestra workbench developers.
// The I/O thread loop and its serial, TCP/IP and hub devices.
#include "link/communication_thread.h"

#include <sys/file.h>
#include <unistd.h>
#include <QMetaObject>
#include <QSerialPort>
#include <QTcpSocket>
#include <cerrno>

#include "link/port_names.h"

namespace kestra::link {

TCommunicationThread::TCommunicationThread(TIOBuffer& input, TIOBuffer& output)
    : input_(input), output_(output) {}

TCommunicationThread::~TCommunicationThread() = default;

void TCommunicationThread::Pump() {
  for (std::string piece = output_.TakePacket(); !piece.empty(); piece = output_.TakePacket())
    WriteBytes(piece);
  const std::string got = ReadAvailable();
  if (!got.empty()) {
    input_.Append(got);
    if (onDataArrived)
      onDataArrived();
  }
}

void TCommunicationThread::RequestPump() {
  // One queued pass is enough however many appends happened meanwhile.
  if (pumpQueued_.exchange(true))
    return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        pumpQueued_ = false;
        Pump();
      },
      Qt::QueuedConnection);
}

void TCommunicationThread::LinkLost() {
  if (onLinkLost)
    onLinkLost();
}

// ---- serial ----------------------------------------------------------------

TCPortCommunicationThread::TCPortCommunicationThread(TIOBuffer& input, TIOBuffer& output,
                                                     TChannelSettings settings)
    : TCommunicationThread(input, output), settings_(std::move(settings)) {}

TCPortCommunicationThread::~TCPortCommunicationThread() {
  delete port_;
}

bool TCPortCommunicationThread::OpenDevice() {
  const std::string path = PortDevicePath(settings_.portName);
  port_ = new QSerialPort;
  port_->setPortName(QString::fromStdString(path));
  if (!port_->open(QIODevice::ReadWrite)) {
    int err = EIO;
    switch (port_->error()) {
      case QSerialPort::DeviceNotFoundError:
        err = ENOENT;
        break;
      case QSerialPort::PermissionError:
        // Qt says the same for a missing right and for a port in use.
        err = ::access(path.c_str(), R_OK | W_OK) != 0 ? EACCES : EBUSY;
        break;
      default:
        break;
    }
    openError_ = PortOpenHint(path, err);
    delete port_;
    port_ = nullptr;
    return false;
  }
  // The same advisory lock the serial device takes: one program per port,
  // whoever it runs as.
  if (::flock(static_cast<int>(port_->handle()), LOCK_EX | LOCK_NB) != 0) {
    openError_ = PortOpenHint(path, EBUSY);
    port_->close();
    delete port_;
    port_ = nullptr;
    return false;
  }
  port_->setBaudRate(settings_.speed);
  port_->setDataBits(static_cast<QSerialPort::DataBits>(settings_.dataBits));
  port_->setStopBits(settings_.stopBits == 2   ? QSerialPort::TwoStop
                     : settings_.stopBits == 3 ? QSerialPort::OneAndHalfStop
                                               : QSerialPort::OneStop);
  switch (settings_.parity) {
    case 'O':
      port_->setParity(QSerialPort::OddParity);
      break;
    case 'E':
      port_->setParity(QSerialPort::EvenParity);
      break;
    case 'M':
      port_->setParity(QSerialPort::MarkParity);
      break;
    case 'S':
      port_->setParity(QSerialPort::SpaceParity);
      break;
    default:
      port_->setParity(QSerialPort::NoParity);
      break;
  }
  if (settings_.flowControl == 'H') {
    port_->setFlowControl(QSerialPort::HardwareControl);
    port_->setDataTerminalReady(true);
  } else if (settings_.flowControl == 'X') {
    port_->setFlowControl(QSerialPort::SoftwareControl);
  } else {
    port_->setFlowControl(QSerialPort::NoFlowControl);
  }
  port_->clear();  // stale bytes from before the open belong to nobody
  QObject::connect(port_, &QSerialPort::readyRead, this, [this] { Pump(); });
  QObject::connect(port_, &QSerialPort::errorOccurred, this,
                   [this](QSerialPort::SerialPortError e) {
                     // A port that went away reports read errors on every wake-up (a pty
                     // whose far side closed, an unplugged adapter): the link is over.
                     const bool fatal = e == QSerialPort::ResourceError ||
                                        e == QSerialPort::ReadError || e == QSerialPort::WriteError;
                     if (fatal && port_ && port_->isOpen()) {
                       port_->close();
                       LinkLost();
                     }
                   });
  return true;
}

void TCPortCommunicationThread::CloseDevice() {
  if (port_)
    port_->close();
  delete port_;
  port_ = nullptr;
}

bool TCPortCommunicationThread::WriteBytes(const std::string& bytes) {
  if (!port_ || !port_->isOpen())
    return false;
  if (port_->write(bytes.data(), static_cast<qint64>(bytes.size())) < 0)
    return false;
  // Each piece leaves as its own write, within the port's write time-out.
  return port_->waitForBytesWritten(settings_.writeTimeout);
}

std::string TCPortCommunicationThread::ReadAvailable() {
  if (!port_ || !port_->isOpen())
    return {};
  return port_->readAll().toStdString();
}

void TCPortCommunicationThread::PurgeDevice() {
  if (port_ && port_->isOpen())
    port_->clear();
}

// ---- TCP/IP ----------------------------------------------------------------

TTCPIPCommunicationThread::TTCPIPCommunicationThread(TIOBuffer& input, TIOBuffer& output,
                                                     TChannelSettings settings)
    : TCommunicationThread(input, output), settings_(std::move(settings)) {}

TTCPIPCommunicationThread::~TTCPIPCommunicationThread() {
  delete socket_;
}

bool TTCPIPCommunicationThread::OpenDevice() {
  socket_ = new QTcpSocket;
  socket_->connectToHost(QString::fromStdString(settings_.host),
                         static_cast<quint16>(settings_.port));
  if (!socket_->waitForConnected(settings_.connectionTimeout)) {
    delete socket_;
    socket_ = nullptr;
    return false;
  }
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);  // Nagle off
  QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] { Pump(); });
  QObject::connect(socket_, &QTcpSocket::disconnected, this, [this] { LinkLost(); });
  return true;
}

void TTCPIPCommunicationThread::CloseDevice() {
  if (socket_) {
    QObject::disconnect(socket_, nullptr, this, nullptr);
    socket_->abort();
  }
  delete socket_;
  socket_ = nullptr;
}

bool TTCPIPCommunicationThread::WriteBytes(const std::string& bytes) {
  if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
    return false;
  if (socket_->write(bytes.data(), static_cast<qint64>(bytes.size())) < 0)
    return false;
  return socket_->flush() || socket_->bytesToWrite() == 0;
}

std::string TTCPIPCommunicationThread::ReadAvailable() {
  if (!socket_)
    return {};
  return socket_->readAll().toStdString();
}

// ---- hub -------------------------------------------------------------------

TVantorCommHubCommunicationThread::TVantorCommHubCommunicationThread(
    TIOBuffer& input, TIOBuffer& output, std::shared_ptr<IVantorCommHubLink> link)
    : TCommunicationThread(input, output), link_(std::move(link)) {}

bool TVantorCommHubCommunicationThread::OpenDevice() {
  if (!link_)
    return false;
  link_->SetDataArrived([this] { RequestPump(); });
  return true;
}

void TVantorCommHubCommunicationThread::CloseDevice() {
  if (link_)
    link_->SetDataArrived(nullptr);
}

bool TVantorCommHubCommunicationThread::WriteBytes(const std::string& bytes) {
  return link_ && link_->WriteString(bytes);
}

std::string TVantorCommHubCommunicationThread::ReadAvailable() {
  std::string data;
  if (link_ && link_->ReadAll(data) && !data.empty())
    return data;
  return {};
}

}  // namespace kestra::link
