// Copyright (c) 2026 Kestra workbench developers.
// The I/O thread loop and its serial, TCP/IP and hub devices.
#include "link/communication_thread.h"

#include <pthread.h>
#include <unistd.h>
#include <QMetaObject>
#include <QSocketNotifier>
#include <cerrno>
#include <utility>
#include <vector>

#include "link/channel_posix.h"
#include "link/communication_logger.h"
#include "link/mpx_comm_device.h"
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
        Arm();
        Pump();
      },
      Qt::QueuedConnection);
}

void TCommunicationThread::LinkLost() {
  {
    // The channel counts the link as open only once the device is open and
    // then asks for the first pass; a loss reported before that (a server
    // that hangs up at once) would find a link not yet open and be lost.
    std::lock_guard lock(lossMutex_);
    if (!armed_) {
      lossPending_ = true;
      return;
    }
  }
  if (onLinkLost)
    onLinkLost();
}

void TCommunicationThread::Arm() {
  bool pending = false;
  {
    std::lock_guard lock(lossMutex_);
    armed_ = true;
    pending = std::exchange(lossPending_, false);
  }
  if (pending && onLinkLost)
    onLinkLost();
}

// ---- serial ----------------------------------------------------------------

namespace {

// The channel's line settings in the form the serial platform applies.
TLineSettings LineSettingsOf(const TChannelSettings& s) {
  TLineSettings line;
  line.baudRate = static_cast<std::uint32_t>(s.speed > 0 ? s.speed : 9600);
  line.dataBits = s.dataBits;
  switch (s.parity) {
    case 'O':
      line.parity = 1;
      break;
    case 'E':
      line.parity = 2;
      break;
    case 'M':
      line.parity = 3;
      break;
    case 'S':
      line.parity = 4;
      break;
    default:
      line.parity = 0;
      break;
  }
  line.stopBits = s.stopBits == 2 ? 2 : s.stopBits == 3 ? 1 : 0;
  TMPXDCBFlags flags{dcbBinary};
  if (line.parity != 0)
    flags = TMPXDCBFlags::FromWord(flags.Word() | TMPXDCBFlags{dcbParity}.Word());
  if (s.flowControl == 'H') {
    // DTR and RTS raised, output held while CTS is low. A DSR-driven output
    // hold has no counterpart in termios; the printers' cables tie DSR to
    // DTR anyway, so CTS alone carries the handshake.
    flags = TMPXDCBFlags::FromWord(flags.Word() |
                                   TMPXDCBFlags{dcbOutxCtsFlow, dcbDtrEnable, dcbRtsEnable}.Word());
  } else if (s.flowControl == 'X') {
    flags = TMPXDCBFlags::FromWord(flags.Word() | TMPXDCBFlags{dcbOutX, dcbInX}.Word());
  }
  line.flags = flags.Word();
  line.xonChar = 0x11;
  line.xoffChar = 0x13;
  return line;
}

bool Complete(const TIoOutcome& o, std::size_t size) {
  return o.error == 0 && !o.timedOut && !o.aborted && o.count == size;
}

}  // namespace

TCPortCommunicationThread::TCPortCommunicationThread(TIOBuffer& input, TIOBuffer& output,
                                                     TChannelSettings settings)
    : TCommunicationThread(input, output), settings_(std::move(settings)) {}

TCPortCommunicationThread::~TCPortCommunicationThread() {
  CloseDevice();
}

bool TCPortCommunicationThread::OpenDevice() {
  const std::string path = PortDevicePath(settings_.portName);
  port_ = CreateSerialPlatform();
  // The platform takes the port with the serial device's own exclusive
  // lock: one program per port, whoever it runs as.
  if (const int err = port_->Open(path, true); err != 0) {
    openError_ = PortOpenHint(path, err);
    port_.reset();
    return false;
  }
  std::string missing;
  const int err = port_->Apply(LineSettingsOf(settings_), &missing);
  if (err == EOPNOTSUPP && !missing.empty()) {
    // The rest of the settings took and the port works; the technician
    // learns from the log why the line may not match the printer.
    Log("Port szeregowy " + settings_.portName + ": nie udało się ustawić: " + missing);
  } else if (err != 0) {
    openError_ = PortOpenHint(path, err);
    port_->Close();
    port_.reset();
    return false;
  }
  port_->Flush(true, true);  // stale bytes from before the open belong to nobody
  // Started by the event loop, that is after the channel has cleared its
  // buffers, so nothing the reader takes in is thrown away with them.
  QMetaObject::invokeMethod(
      this, [this] { StartReader(); }, Qt::QueuedConnection);
  return true;
}

void TCPortCommunicationThread::StartReader() {
  if (!port_ || !port_->IsOpen() || reader_.joinable())
    return;
  stopReader_ = false;
  port_->ResetCancelRead();
  {
    std::lock_guard lock(readerMutex_);
    readerRunning_ = true;
  }
  reader_ = std::thread([this] { ReaderLoop(); });
}

void TCPortCommunicationThread::ReaderLoop() {
  ::pthread_setname_np(::pthread_self(), "comm-io");
  std::vector<char> buffer(4096);
  bool lost = false;
  for (;;) {
    const TIoOutcome o = port_->Read(buffer.data(), buffer.size(), -1);
    if (stopReader_)
      break;
    if (o.count > 0) {
      input_.Append(std::string(buffer.data(), o.count));
      if (onDataArrived)
        onDataArrived();
      continue;
    }
    if (o.aborted || o.timedOut) {
      std::lock_guard lock(readerMutex_);
      if (purgeRequested_) {
        // The I/O thread waits for this, so no write is under way either.
        port_->Flush(true, true);
        input_.Clear();
        purgeRequested_ = false;
        readerCv_.notify_all();
      }
      continue;
    }
    // A hang-up or an I/O error: the far side closed the pty, the adapter
    // was unplugged. The port cannot come back under this descriptor.
    lost = true;
    break;
  }
  {
    std::lock_guard lock(readerMutex_);
    readerRunning_ = false;
  }
  readerCv_.notify_all();
  if (lost)
    LinkLost();
}

void TCPortCommunicationThread::StopReader() {
  if (!reader_.joinable())
    return;
  stopReader_ = true;
  port_->CancelRead();
  reader_.join();
}

void TCPortCommunicationThread::CloseDevice() {
  StopReader();
  if (port_)
    port_->Close();
  port_.reset();
}

bool TCPortCommunicationThread::WriteBytes(const std::string& bytes) {
  if (!port_ || !port_->IsOpen())
    return false;
  // Each piece leaves as its own write, within the port's write time-out.
  return Complete(port_->Write(bytes.data(), bytes.size(), settings_.writeTimeout), bytes.size());
}

std::string TCPortCommunicationThread::ReadAvailable() {
  return {};
}

void TCPortCommunicationThread::PurgeDevice() {
  if (!port_ || !port_->IsOpen())
    return;
  std::unique_lock lock(readerMutex_);
  if (!readerRunning_) {
    lock.unlock();
    port_->Flush(true, true);
    return;
  }
  // The reader does it between two reads, so that no byte it has already
  // taken from the driver survives the purge.
  purgeRequested_ = true;
  port_->CancelRead();
  readerCv_.wait(lock, [this] { return !purgeRequested_ || !readerRunning_; });
  if (purgeRequested_) {
    // The reader ended first (the link was lost); nobody reads any more.
    purgeRequested_ = false;
    lock.unlock();
    port_->Flush(true, true);
  }
}

// ---- TCP/IP ----------------------------------------------------------------

TTCPIPCommunicationThread::TTCPIPCommunicationThread(TIOBuffer& input, TIOBuffer& output,
                                                     TChannelSettings settings)
    : TCommunicationThread(input, output), settings_(std::move(settings)) {}

TTCPIPCommunicationThread::~TTCPIPCommunicationThread() {
  CloseDevice();
}

bool TTCPIPCommunicationThread::OpenDevice() {
  const TTcpConnection c = TcpConnect(settings_.host, settings_.port, settings_.connectionTimeout);
  if (c.fd < 0)
    return false;
  fd_ = c.fd;
  lost_ = false;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { Pump(); });
  return true;
}

void TTCPIPCommunicationThread::CloseDevice() {
  delete notifier_;
  notifier_ = nullptr;
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

void TTCPIPCommunicationThread::Lost() {
  if (lost_)
    return;
  lost_ = true;
  // The notifier would report the closed socket as readable for ever.
  if (notifier_)
    notifier_->setEnabled(false);
  QMetaObject::invokeMethod(
      this, [this] { LinkLost(); }, Qt::QueuedConnection);
}

bool TTCPIPCommunicationThread::WriteBytes(const std::string& bytes) {
  if (fd_ < 0 || lost_)
    return false;
  // A server that takes no bytes for as long as it may stay silent in
  // answering is treated as not taking them at all.
  const TIoOutcome o = TcpSend(fd_, bytes.data(), bytes.size(), settings_.tcpipTimeout);
  if (o.error != 0)
    Lost();
  return Complete(o, bytes.size());
}

std::string TTCPIPCommunicationThread::ReadAvailable() {
  if (fd_ < 0 || lost_)
    return {};
  bool closed = false;
  std::string got = TcpReceiveAvailable(fd_, closed);
  if (closed)
    Lost();
  return got;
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
