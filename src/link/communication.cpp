// Copyright (c) 2026 Kestra workbench developers.
// Opening and closing the channel's links, queuing output, waiting for input.
#include "link/communication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <chrono>
#include <mutex>

#include "link/communication_logger.h"
#include "link/link_errors.h"
#include "protocol/notation.h"
#include "protocol/text.h"

namespace kestra::link {

using protocol::NotationTable;
using protocol::ToNotation;

namespace {
// This guards the provider for callers on any thread.
std::mutex g_hubMutex;
THubProvider g_hubProvider;
}  // namespace

void SetHubProvider(THubProvider provider) {
  std::lock_guard lock(g_hubMutex);
  g_hubProvider = std::move(provider);
}

std::shared_ptr<IVantorCommHub> ObtainHub() {
  std::lock_guard lock(g_hubMutex);
  // With no provider installed, this gives null, and Open() of a hub link returns false.
  return g_hubProvider ? g_hubProvider() : nullptr;
}

std::string SentLogText(const std::string& bytes) {
  std::string text = "-> " + ToNotation(bytes, NotationTable::Full);
  // The count is added only from two bytes on, so a single byte logs as "-> " plus its notation.
  if (bytes.size() >= 2)
    text += " (" + protocol::FormatThousands(bytes.size()) + " bytes)";
  return text;
}

std::string ReceivedLogText(const std::string& bytes, std::size_t limit) {
  if (bytes.size() < 2)
    return "<- " + ToNotation(bytes, NotationTable::Full);
  const std::string count = " (" + protocol::FormatThousands(bytes.size()) + " bytes)";
  // All three conditions must hold before the text is shortened. With limit 1024 and 5000 bytes,
  // the log shows the first 100 bytes, a note with the count 4800, and the last 100 bytes. With
  // limit 0 or 150 bytes, everything is shown.
  if (limit > 0 && bytes.size() > limit && bytes.size() > 200)
    return "<- " + ToNotation(bytes.substr(0, 100), NotationTable::Full) + " < " +
           protocol::FormatThousands(bytes.size() - 200) + " not logged bytes > " +
           ToNotation(bytes.substr(bytes.size() - 100), NotationTable::Full) + count;
  return "<- " + ToNotation(bytes, NotationTable::Full) + count;
}

TCommunication::TCommunication(QObject* owner) : owner_(owner) {
  // This derives logLimit_ from the default config, so the limit matches config_ before any
  // SetConfigString call.
  SetConfigString(config_);
}

TCommunication::~TCommunication() {
  Close();
}

void TCommunication::SetConfigString(const std::string& config) {
  config_ = config;
  // "DecreaseLogSize" counts as on when absent. Any value other than "1" turns the shortening off.
  logLimit_ = ConfigValue(config, "DecreaseLogSize", "1") == "1" ? 1024 : 0;
}

void TCommunication::ClearBuffers() {
  input_.Clear();
  output_.Clear();
}

void TCommunication::ClearInput() {
  input_.Clear();
}

bool TCommunication::StartThread(TCommunicationThread* worker) {
  StopThread();
  // This replaces any earlier thread, which StopThread has already shut down.
  thread_ = std::make_unique<QThread>();
  thread_->setObjectName("comm-io");  // the OS thread's name too
  worker_ = worker;
  worker_->moveToThread(thread_.get());
  worker_->onDataArrived = [this] {
    if (owner_)
      QCoreApplication::postEvent(owner_, new QEvent(QEvent::Type(kDataArrivedEvent)));
  };
  // Link loss reported by the worker ends the link on the I/O thread. EndLink's once-only guard
  // keeps a later Close() from logging it again.
  worker_->onLinkLost = [this] { EndLink(); };
  thread_->start(QThread::HighestPriority);
  bool ok = false;
  // The call blocks until OpenDevice has run on the new thread, so capturing `ok` by reference is
  // sound.
  QMetaObject::invokeMethod(
      worker_,
      [this, &ok] {
        ok = worker_->OpenDevice();
        // Cleared here, before the loop can deliver the first bytes.
        if (ok)
          ClearBuffers();
      },
      Qt::BlockingQueuedConnection);
  if (!ok)
    return false;
  // The notify is hooked up only after a successful open, so Append wakes the worker's pump.
  // StopThread removes it before the worker is deleted.
  output_.SetAppendNotify([w = worker_] { w->RequestPump(); });
  // Clearing `ended_` here arms EndLink for this link. Until now it was true, so an EndLink call
  // before the link opened did nothing.
  ended_ = false;
  open_ = true;
  worker_->RequestPump();
  return true;
}

void TCommunication::StopThread() {
  output_.SetAppendNotify(nullptr);
  if (!thread_)
    return;
  if (worker_) {
    // The device is closed and the worker deleted on its own thread, and the caller waits. Only
    // after that is the thread's event loop stopped and joined.
    QMetaObject::invokeMethod(
        worker_,
        [this] {
          worker_->CloseDevice();
          delete worker_;
        },
        Qt::BlockingQueuedConnection);
    worker_ = nullptr;
  }
  thread_->quit();
  thread_->wait();
  thread_.reset();
}

bool TCommunication::Open() {
  // Reopening always closes the previous link first, and then parses the current config string
  // afresh.
  if (thread_)
    Close();
  settings_ = ParseChannelSettings(config_);
  switch (settings_.kind) {
    case TLinkKind::TcpIp: {
      // Set before the thread starts: a link lost at once ends on the I/O
      // thread, which reads it.
      endText_ = "Zakończono połączenie z portem " + std::to_string(settings_.port) + " hosta " +
                 settings_.host;
      if (!StartThread(new TTCPIPCommunicationThread(input_, output_, settings_))) {
        StopThread();
        return false;
      }
      readTimeout_ = settings_.tcpipTimeout;
      Log("Nawiązano połączenie z portem " + std::to_string(settings_.port) + " hosta " +
          settings_.host);
      return true;
    }
    case TLinkKind::Serial: {
      endText_ = "Port szeregowy " + settings_.portName + " został zamknięty";
      auto* worker = new TCPortCommunicationThread(input_, output_, settings_);
      if (!StartThread(worker)) {
        // The hint is read before StopThread, which deletes the worker.
        const std::string hint = worker->OpenError();
        StopThread();
        throw ECanNotOpenCOMPort(messages::CanNotOpenCOMPort(settings_.portName) +
                                 (hint.empty() ? "" : "\n" + hint));
      }
      readTimeout_ = settings_.readTimeout;
      Log("Port szeregowy został otwarty. Parametry: " + config_);
      return true;
    }
    case TLinkKind::Hub: {
      // If the hub refuses at any step, every piece acquired so far is released in reverse order,
      // leaving hub_ and hubLink_ empty.
      hub_ = ObtainHub();
      if (!hub_)
        return false;
      hubLink_ = hub_->Connect(settings_.hubChannelId, settings_.hubChannelName,
                               settings_.connectToHubAsMaster, settings_.hubLinkName);
      if (!hubLink_) {
        hub_.reset();
        return false;
      }
      endText_ = "Zakończono połączenie za pośrednictwem VantorCommHub";
      if (!StartThread(new TVantorCommHubCommunicationThread(input_, output_, hubLink_))) {
        StopThread();
        hub_->Disconnect(hubLink_);
        hubLink_.reset();
        hub_.reset();
        return false;
      }
      readTimeout_ = settings_.hubTimeout;
      Log("Nawiązano połączenie " + hubLink_->Name() +
          " za pośrednictwem VantorCommHub na kanale " + hubLink_->ChannelName());
      return true;
    }
  }
  return false;
}

void TCommunication::EndLink() {
  // Runs once per link, from Close() or from the I/O thread on link loss.
  if (ended_.exchange(true))
    return;
  open_ = false;
  output_.Clear();
  Log(endText_);
}

void TCommunication::Purge() {
  ClearBuffers();
  // The cast holds because Open creates a TCPortCommunicationThread for every serial link.
  // PurgeDevice runs on the I/O thread, and the caller waits for it.
  if (settings_.kind == TLinkKind::Serial && worker_ && open_) {
    auto* port = static_cast<TCPortCommunicationThread*>(worker_);
    QMetaObject::invokeMethod(
        port, [port] { port->PurgeDevice(); }, Qt::BlockingQueuedConnection);
  }
}

bool TCommunication::Close() {
  if (!thread_)
    return true;
  // This detaches the link from the channel whose number matches the configured id, in the role it
  // joined as, before disconnecting it from the hub.
  if (settings_.kind == TLinkKind::Hub && hub_ && hubLink_) {
    for (int i = 0; i < hub_->ChannelCount(); ++i) {
      IVantorCommHubChannel* ch = hub_->Channel(i);
      if (!ch || ch->Number() != settings_.hubChannelId)
        continue;
      if (settings_.connectToHubAsMaster)
        ch->DetachMaster(*hubLink_);
      else
        ch->DetachSlave(*hubLink_);
      break;
    }
    hub_->Disconnect(hubLink_);
  }
  // Ending comes before StopThread, so the end text is logged while the worker still exists. Close
  // reports true even when nothing was open.
  EndLink();
  StopThread();
  hubLink_.reset();
  hub_.reset();
  return true;
}

bool TCommunication::SendData(const std::string& bytes) {
  // The send is logged before it is queued. Append then wakes the worker through the notify set in
  // StartThread.
  Log(SentLogText(bytes));
  output_.Append(bytes);
  return true;
}

void TCommunication::LogReceived(const std::string& bytes) const {
  Log(ReceivedLogText(bytes, logLimit_));
}

bool TCommunication::Read(std::string& result, std::size_t count, const TStringArray& terminators) {
  using Clock = std::chrono::steady_clock;
  auto clock = Clock::now();
  for (;;) {
    std::string taken = input_.TakeUpTo(count, terminators);
    if (!taken.empty()) {
      LogReceived(taken);
      result = std::move(taken);
      return true;
    }
    // The time-out runs from the last arrival of any data.
    if (input_.TakeNewDataFlag())
      clock = Clock::now();
    const auto passed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clock).count();
    // The check is "greater than", so exactly readTimeout_ ms still gets one more try.
    if (passed > readTimeout_)
      break;
    input_.WaitForNewData(static_cast<int>(readTimeout_ - passed + 1));
  }
  result.clear();
  // A count read and a terminator read log different failure texts. Several terminators are joined
  // with " lub ".
  if (terminators.empty()) {
    Log("<- Błąd: nie powiodło się odczytanie " + std::to_string(count) + " b, w czasie " +
        std::to_string(readTimeout_) + " ms");
  } else {
    std::string shown;
    for (const auto& t : terminators) {
      if (!shown.empty())
        shown += " lub ";
      shown += ToNotation(t, NotationTable::Full);
    }
    Log("<- Błąd: nie powiodło się odczytanie danych kończących się \"" + shown + "\", w czasie " +
        std::to_string(readTimeout_) + " ms");
  }
  return false;
}

bool TCommunication::ReadCount(std::string& result, std::size_t count) {
  return Read(result, count, {});
}

bool TCommunication::ReadUntil(std::string& result, const TStringArray& terminators) {
  // The count passed is the largest size_t, so the terminators decide where the data ends.
  return Read(result, static_cast<std::size_t>(-1), terminators);
}

}  // namespace kestra::link
