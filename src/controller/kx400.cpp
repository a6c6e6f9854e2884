// Copyright (c) 2026 Kestra workbench developers.
// The printer controller: ports, command exchange and the queries built on it.
#include "controller/kx400.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "link/comm_hub.h"
#include "link/link_errors.h"
#include "link/mpx_comm_device.h"
#include "link/port_names.h"
#include "protocol/charset.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "protocol/printer_errors.h"
#include "protocol/status.h"

namespace kestra::controller {

using protocol::ByteString;
using protocol::NotationTable;
using protocol::ToNotation;
using Clock = std::chrono::steady_clock;

const char* const kErrorHandlingModeLabels[6] = {
    "Wyświetlanie komunikatów na wyświetlaczu",
    "Odczytywanie pełnych informacji",
    "Odczytywanie statusu",
    "Wyświetlanie komunikatów i odsyłanie kodu błędu",
    "Odsyłanie kodu błędu",
    "Odczytywanie statusu DLE + ENQ",
};

namespace {

constexpr const char* kNone = "Brak";
constexpr const char* kTcpName = "TCP/IP";
constexpr const char* kHubName = "VantorCommHub";
constexpr int kPortTimeoutMs = 10000;

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool SameText(const std::string& a, const std::string& b) {
  return Upper(a) == Upper(b);
}

long long ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Error-code answers follow commands, not status bytes or queries that
// return data of their own; those suspend the error-code read.
class SuspendErrorCode {
 public:
  explicit SuspendErrorCode(bool& flag) : flag_(flag), saved_(flag) { flag_ = false; }
  ~SuspendErrorCode() { flag_ = saved_; }
  SuspendErrorCode(const SuspendErrorCode&) = delete;
  SuspendErrorCode& operator=(const SuspendErrorCode&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

bool IsHubPortName(const std::string& portName) {
  return !portName.empty() && std::toupper(static_cast<unsigned char>(portName[0])) == 'V';
}

THubChannelEntry HubChannelFor(const std::string& portName) {
  static const struct {
    const char* port;
    THubChannelEntry entry;
  } kTable[] = {
      {"VANTORCOMMHUB AUX 1", {"AUX 1", 10, "AUX 1", true}},
      {"VANTORCOMMHUB AUX 2", {"AUX 2", 11, "AUX 2", true}},
      {"VANTORCOMMHUB PC2", {"PC2", 12, "PC2", true}},
      {"VANTORCOMMHUB UTAX", {"uTax", 3, "uTax", false}},
      {"VANTORCOMMHUB SCANNER3", {"Scanner3", 9, "Scanner3", true}},
      {"VANTORCOMMHUB EFT", {"EFT", 13, "EFT", true}},
  };
  const std::string upper = Upper(portName);
  for (const auto& row : kTable) {
    if (upper == row.port) {
      return row.entry;
    }
  }
  return {"PRNChannel1", 1, "PRNLink1", true};
}

// One printer channel: its serial device, or its hub link.
struct TKX400::Channel {
  std::unique_ptr<link::TMPXCommDevice> device = std::make_unique<link::TMPXCommDevice>();
  std::string name = kNone;
  link::TPortKind kind = link::TPortKind::None;
  bool onHub = false;
  std::shared_ptr<link::IVantorCommHub> hub;
  std::shared_ptr<link::IVantorCommHubLink> hubLink;
  // An error the device reported through its events, raised once the
  // transfer has returned so that the device never sees our exception.
  std::optional<std::string> pendingError;
};

TKX400::TKX400(IUserPrompts& prompts, QObject* parent)
    : QObject(parent),
      prompts_(prompts),
      main_(std::make_unique<Channel>()),
      pc2_(std::make_unique<Channel>()) {
  for (Channel* ch : {main_.get(), pc2_.get()}) {
    link::TMPXCommDevice& d = *ch->device;
    d.AutoRdInfo = "Odbieranie...";
    d.AutoWrInfo = "Wysyłanie...";
    d.RdTimeout = d.WrTimeout = 6000000;
    d.UseRdTimeouts = d.UseWrTimeouts = true;
    d.OnOpenError = [](link::TMPXCommDevice&) {};  // reported by SelectPort
    d.OnError = [this](link::TMPXCommDevice& dev) { OnDeviceError(dev); };
    d.OnUserBreak = [this, ch](link::TMPXCommDevice&, link::TMPXCommOperation&, bool& cancel) {
      cancel = prompts_.AskYesNo(messages::kBreakQuestion);
      if (cancel) {
        ch->pendingError = messages::kUserBreak;
      }
    };
  }
  tcp_.SetPort(6001);
  UpdateButtons();
}

TKX400::~TKX400() {
  Shutdown();
}

TKX400::Channel& TKX400::Ch(TChannel c) {
  return c == TChannel::Main ? *main_ : *pc2_;
}
const TKX400::Channel& TKX400::Ch(TChannel c) const {
  return c == TChannel::Main ? *main_ : *pc2_;
}

link::TMPXCommDevice& TKX400::Device(TChannel channel) {
  return *Ch(channel).device;
}

const std::string& TKX400::PortName(TChannel channel) const {
  return Ch(channel).name;
}

int TKX400::BaudRateIndex(TChannel channel) const {
  return static_cast<int>(Ch(channel).device->BaudRate());
}

void TKX400::SetBaudRateIndex(TChannel channel, int index) {
  const int last = static_cast<int>(link::TMPXCommBaudRate::cbr256000);
  Ch(channel).device->SetBaudRate(static_cast<link::TMPXCommBaudRate>(std::clamp(index, 0, last)));
}

bool TKX400::OnHub(TChannel channel) const {
  return Ch(channel).onHub;
}

bool TKX400::PortOpen(TChannel channel) const {
  const Channel& ch = Ch(channel);
  if (channel == TChannel::Main && useTcp_) {
    return const_cast<TTcpClient&>(tcp_).Connected();
  }
  if (ch.onHub) {
    return ch.hubLink != nullptr;
  }
  return ch.device->Active();
}

// --- Start and exit ----------------------------------------------------------

void TKX400::Start(const TKX400Settings& settings, const std::optional<std::string>& commandLine) {
  SetPrinterVersion(settings.printerVersion);
  protocolVersion_ = settings.protocolVersion;
  options_.characterSet = static_cast<protocol::CharacterSet>(settings.characterSet);
  std::string mainPort = settings.currPort;
  if (commandLine) {
    const TCommandLineSettings cl = ParseCommandLineSettings(*commandLine);
    tcp_.SetHost(cl.host);
    tcp_.SetPort(cl.port);
    SetBaudRateIndex(TChannel::Main, cl.baudRateIndex);
    mainPort = cl.portName;
  } else {
    tcp_.SetHost(settings.ip);
    tcp_.SetPort(settings.tcpPort);
    SetBaudRateIndex(TChannel::Main, settings.currPortBaudRate);
  }
  // A printer that cannot be reached must not stop the workbench from
  // starting: the failure is shown and the channel stays closed.
  try {
    SelectPort(mainPort, TChannel::Main);
  } catch (const protocol::EKestraError& e) {
    prompts_.ShowError(e.what());
  }
  SetBaudRateIndex(TChannel::PC2, settings.currPC2PortBaudRate);
  SelectPort(settings.currPC2Port, TChannel::PC2);
}

TKX400Settings TKX400::CurrentSettings() const {
  TKX400Settings s;
  s.printerVersion = PrinterVersion();
  s.protocolVersion = protocolVersion_;
  s.characterSet = static_cast<int>(options_.characterSet);
  s.ip = tcp_.Host();
  s.tcpPort = tcp_.Port();
  s.currPort = main_->name;
  s.currPortBaudRate = BaudRateIndex(TChannel::Main);
  s.currPC2Port = pc2_->name;
  s.currPC2PortBaudRate = BaudRateIndex(TChannel::PC2);
  return s;
}

void TKX400::Shutdown() {
  ClosePort(TChannel::PC2);
  ClosePort(TChannel::Main);
  tcp_.Disconnect();
}

// --- Ports -------------------------------------------------------------------

void TKX400::SelectPort(const std::string& requested, TChannel channel) {
  escPressed_ = false;
  const std::string name = requested.empty() ? std::string(kNone) : requested;
  Channel& ch = Ch(channel);
  ClosePort(channel);
  // TCP/IP serves only the main channel; selecting a PC2 port must not drop
  // the main channel's connection. The connection itself is made once, below.
  if (channel == TChannel::Main) {
    if (name == kTcpName) {
      useTcp_ = true;
    } else {
      SetUseTCP(false);
    }
  }
  const std::string previous = ch.name;
  ch.name = name;
  ch.onHub = false;
  if (SameText(name, kNone)) {
    ch.device->SetActive(false);
    ch.kind = link::TPortKind::None;
    UpdateButtons();
    return;
  }
  if (channel == TChannel::Main && useTcp_) {
    ch.kind = link::TPortKind::None;
    ConnectTCP();
    return;
  }
  main_->device->RdTimeout = main_->device->WrTimeout = kPortTimeoutMs;
  ch.device->RdTimeout = ch.device->WrTimeout = kPortTimeoutMs;

  if (IsHubPortName(name)) {
    const THubChannelEntry entry = HubChannelFor(name);
    ch.hub = link::ObtainHub();
    if (ch.hub) {
      ch.hubLink =
          ch.hub->Connect(entry.channelNumber, entry.channelName, entry.master, entry.linkName);
    }
    if (!ch.hubLink) {
      ch.hub.reset();
      prompts_.ShowError(messages::CanNotOpenPort(name));
      ch.name = previous;
      UpdateButtons();
      return;
    }
    ch.onHub = true;
    ch.kind = link::TPortKind::None;
    UpdateButtons();
    return;
  }

  const auto parsed = link::ParsePortName(name);
  ch.kind = parsed ? parsed->kind : link::TPortKind::Com;
  link::TMPXCommDevice& device = *ch.device;
  const std::string previousDeviceName = device.PortName();
  device.SetActive(false);
  bool opened = false;
  std::string reason;
  try {
    opened = device.SetPortName(name);
    if (opened) {
      device.SetActive(true);
      opened = device.Active();
      reason = link::PortOpenHint(device.DevicePath(), device.OpenErrorNumber());
    }
  } catch (const protocol::EKestraError&) {
    opened = false;
  }
  if (!opened) {
    std::string text = messages::CanNotOpenPort(name);
    if (!reason.empty()) {
      text += "\r\n" + reason;
    }
    prompts_.ShowError(text);
    device.SetPortName(previousDeviceName);
    ch.name = previous;
    UpdateButtons();
    return;
  }
  // Driver queue sizes are not something this platform lets us set; the
  // kernel's buffers are used as they are.
  if (channel == TChannel::Main) {
    UpdateButtons();
    emit portMenuChecked(ch.kind == link::TPortKind::Com ? QString::fromStdString(name)
                                                         : QString());
  }
}

void TKX400::ClosePort(TChannel channel) {
  Channel& ch = Ch(channel);
  if (ch.onHub && ch.hub && ch.hubLink) {
    ch.hub->Disconnect(ch.hubLink);
  }
  ch.hubLink.reset();
  ch.hub.reset();
  ch.onHub = false;
  ch.device->SetActive(false);
  if (channel == TChannel::Main) {
    if (useTcp_) {
      tcp_.Disconnect();
    }
    UpdateButtons();
    emit portMenuChecked(QString());
  }
}

void TKX400::OpenPort() {
  SelectPort(main_->name, TChannel::Main);
}

void TKX400::ClearInput() {
  if (useTcp_) {
    tcp_.ClearInput();
  }
  for (Channel* ch : {main_.get(), pc2_.get()}) {
    if (ch->onHub && ch->hubLink) {
      ch->hubLink->Reset();
    } else if (ch->device->Active()) {
      ch->device->PurgePort();
    }
  }
}

void TKX400::SetUseTCP(bool use) {
  escPressed_ = false;
  useTcp_ = use;
  if (use) {
    ConnectTCP();
  } else {
    tcp_.Disconnect();
    UpdateButtons();
  }
}

void TKX400::ConnectTCP() {
  prompts_.BeginBusy();
  try {
    tcp_.Connect(3000);
  } catch (...) {
    prompts_.EndBusy();
    UpdateButtons();
    throw;
  }
  prompts_.EndBusy();
  UpdateButtons();
}

void TKX400::RequirePort() const {
  if (SameText(main_->name, kNone)) {
    throw ENoPortSelected(messages::kNoPort);
  }
}

void TKX400::UpdateButtons() {
  TPortButtons b;
  const std::string& name = main_->name;
  const bool connection = useTcp_ || main_->onHub;
  if (PortOpen(TChannel::Main)) {
    b.openPressed = true;
    b.closePressed = false;
    b.resetEnabled = true;
    b.openHint =
        connection ? "Połączenie z " + name + " jest otwarte" : "Port " + name + " jest otwarty";
    b.closeHint = connection ? "Zamknięcie połączenia z " + name : "Zamknięcie portu " + name;
  } else {
    b.openHint = "Otwarcie portu " + name;
    b.closeHint = "Port " + name + " jest zamknięty";
  }
  if (!(b == buttons_)) {
    buttons_ = b;
    emit portButtonsChanged(buttons_);
  }
}

void TKX400::ShowNoPort() {
  prompts_.ShowMessage(messages::kNoPort);
}

// --- Command exchange --------------------------------------------------------

void TKX400::LogLine(const std::string& line) {
  if (Log) {
    Log(line);
  }
}

void TKX400::LogPacket(const char* direction, const ByteString& bytes) {
  // The notation is built only when somebody reads it.
  if (Log) {
    Log(direction + ToNotation(bytes, NotationTable::Short));
  }
}

void TKX400::DisplayPacket(const std::function<void(const std::string&)>& hook,
                           const ByteString& bytes) {
  if (hook) {
    hook(ToNotation(bytes, NotationTable::Short));
  }
}

void TKX400::Display(const std::function<void(const std::string&)>& hook, const std::string& text) {
  if (hook) {
    hook(text);
  }
}

bool TKX400::SendCommand(const ByteString& body, protocol::SendFlags flags, TChannel channel) {
  const Channel& ch = Ch(channel);
  if (SameText(ch.name, kNone)) {
    ShowNoPort();
    return false;
  }
  const ByteString packet = protocol::BuildPacket(body, flags);
  if (batch_) {
    lastCommand_ += packet;
    return false;
  }
  lastCommand_ = packet;
  try {
    const bool result = TransmitBuffer(channel);
    LogPacket("-> ", packet);
    return result;
  } catch (const std::exception& e) {
    LogLine("<- ERROR");
    LogLine(std::string("   ") + e.what());
    throw;
  }
}

bool TKX400::TransmitBuffer(TChannel channel) {
  if (dryRun_) {
    return false;
  }
  DisplayPacket(SentPacketDisplay, lastCommand_);
  Channel& ch = Ch(channel);
  // A single status byte gets a status byte back, never an error-code answer.
  const bool statusByte = lastCommand_.size() == 1;
  if (ch.onHub) {
    lastSendResult_ = ch.hubLink && ch.hubLink->WriteString(lastCommand_);
    if (channel == TChannel::Main && errorCode_ && !statusByte) {
      return ReadErrorCodeAnswer();
    }
    return lastSendResult_;
  }
  if (channel == TChannel::Main && useTcp_) {
    prompts_.Pump();
    const bool written = tcp_.Write(lastCommand_);
    prompts_.Pump();
    if (!written) {
      lastSendResult_ = false;
      throw EKX400CommError(messages::kTcpWriteFailed);
    }
    lastSendResult_ = true;
  } else {
    link::TMPXCommDevice& device = *ch.device;
    device.WriteString(lastCommand_);
    lastSendResult_ = CheckTransferResult(device);
  }
  PostSendMeasure();
  if (errorTrace_) {
    sequences_.push_back(ToNotation(lastCommand_, NotationTable::Short));
  }
  if (errorCode_ && channel == TChannel::Main && !statusByte) {
    ReadErrorCodeAnswer();
  }
  return lastSendResult_;
}

void TKX400::PostSendMeasure() {
  if (errorCode_ || PostSendMeasurement == 0 || measuring_ || !TimeDisplay ||
      (TimeDisplayVisible && !TimeDisplayVisible())) {
    return;
  }
  measuring_ = true;
  const ByteString saved = lastCommand_;
  Display(TimeDisplay, "Czas wykonania: ...");
  const auto start = Clock::now();
  try {
    switch (PostSendMeasurement) {
      case 1:
        QueryStatusByte(protocol::ctl::ENQ);
        break;
      case 2:
        QueryStatusByte(protocol::ctl::DLE);
        break;
      default:
        ReadPrinterStatus();
        break;
    }
  } catch (...) {
    measuring_ = false;
    lastCommand_ = saved;
    throw;
  }
  measuring_ = false;
  lastCommand_ = saved;
  Display(TimeDisplay, "Czas wykonania: " + std::to_string(ElapsedMs(start)) + " ms");
}

bool TKX400::CheckTransferResult(link::TMPXCommDevice& device) {
  Channel& ch = (&device == main_->device.get()) ? *main_ : *pc2_;
  const int result = device.LastResult();
  if (result == link::crNone && !ch.pendingError) {
    return true;
  }
  ClearInput();
  if (ch.pendingError) {
    const std::string text = *ch.pendingError;
    ch.pendingError.reset();
    throw EKX400CommError(text);
  }
  switch (result) {
    case link::crTimeout:
      throw EKX400CommError(messages::kTransferTimeout);
    case link::crSystem:
      throw EKX400CommError(messages::SystemError(device.LastError()));
    case link::crDevice:
      throw EKX400CommError(messages::LineError(device.LastError()));
    default:
      return false;
  }
}

void TKX400::OnDeviceError(link::TMPXCommDevice& device) {
  Channel& ch = (&device == main_->device.get()) ? *main_ : *pc2_;
  if (ch.pendingError) {
    return;  // a user break already explains the failure
  }
  const int result = device.LastResult();
  // A timed-out read is reported by CheckTransferResult with its own text.
  if (result == link::crTimeout || result == link::crUserBreak) {
    return;
  }
  const std::string name = link::ResultName(result);
  prompts_.ShowError(std::string(messages::kSerialEventError) + " (" + name + ": " +
                     std::to_string(device.LastError()) + ")");
  ch.pendingError = name + " - " + messages::kCommunicationBroken;
}

ByteString TKX400::ReceiveAnswer(const ByteString& terminator, std::size_t maximum,
                                 TChannel channel, bool warn) {
  if (maximum == 0) {
    return {};
  }
  Channel& ch = Ch(channel);
  const bool tcp = channel == TChannel::Main && useTcp_;
  if (!tcp && SameText(ch.name, kNone)) {
    ShowNoPort();
    return {};
  }
  ByteString answer;
  if (ch.onHub) {
    answer = ReadHub(ch, terminator, maximum, warn);
    DisplayPacket(ReceivedPacketDisplay, answer);
    return answer;
  }
  if (!tcp && ch.kind == link::TPortKind::Lpt) {
    throw EKX400CommError(messages::kLptRead);
  }
  const bool noTerminator = terminator.empty() || terminator == ByteString(1, '\0');
  try {
    if (tcp && !noTerminator) {
      answer = ReadTcpAnswer();
      const std::size_t first = answer.find_first_not_of('\0');
      answer = first == ByteString::npos
                   ? ByteString()
                   : answer.substr(first, answer.find_last_not_of('\0') - first + 1);
      LogPacket("<- ", answer);
    } else if (tcp) {
      answer = ReadTcpCount(maximum);
      LogPacket("<- ", answer);
    } else {
      link::TMPXCommDevice& device = *ch.device;
      device.ReadString(answer, maximum, noTerminator ? ByteString() : terminator);
      if (CheckTransferResult(device)) {
        LogPacket("<- ", answer);
      }
    }
  } catch (const std::exception& e) {
    LogLine("<- ERROR");
    LogLine(std::string("   ") + e.what());
    throw;
  }
  DisplayPacket(ReceivedPacketDisplay, answer);
  return answer;
}

ByteString TKX400::ReadHub(Channel& ch, const ByteString& terminator, std::size_t maximum,
                           bool warn) {
  ByteString text;
  prompts_.BeginBusy();
  const auto start = Clock::now();
  bool warned = false;
  while (text.size() < maximum) {
    if (!terminator.empty() && text.find(terminator) != ByteString::npos) {
      break;
    }
    if (ElapsedMs(start) > hubCurrentTimeout_) {
      if (warn && !warned) {
        warned = true;
        prompts_.ShowMessage(messages::kAnswerWaitExceeded);
      }
      break;
    }
    unsigned char byte = 0;
    if (ch.hubLink && ch.hubLink->ReadByte(byte)) {
      text.push_back(static_cast<char>(byte));
    } else {
      prompts_.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  prompts_.EndBusy();
  return text;
}

ByteString TKX400::ReadTcpAnswer() {
  const auto start = Clock::now();
  const int timeout = tcpAnswerTimeout_ == 0 ? 5000 : tcpAnswerTimeout_;
  ByteString collected;
  for (;;) {
    if (ElapsedMs(start) > timeout) {
      return {};
    }
    tcp_.Poll(1);
    if (!tcp_.Connected() && tcp_.Buffered() == 0) {
      ConnectionLost();
    }
    if (tcp_.Buffered() > 0) {
      collected += tcp_.TakeAll();
      // The answer ends with ESC and one more byte (the "\" of the frame).
      if (collected.size() > 2 && collected[collected.size() - 2] == '\x1b') {
        return collected;
      }
    }
    prompts_.Pump();
    if (escPressed_) {
      escPressed_ = false;
      prompts_.ShowError(messages::kTcpBroken, messages::kTcpBrokenCaption);
      ECommError error(messages::kTcpBroken);
      error.MarkShown();
      throw error;
    }
  }
}

void TKX400::ConnectionLost() {
  // Nothing more can come; waiting out the time-out would only hide why.
  UpdateButtons();
  throw EKX400CommError(messages::kTcpClosed);
}

ByteString TKX400::ReadTcpCount(std::size_t count) {
  // A fixed count (a status byte) waits as long as any other answer.
  const auto start = Clock::now();
  const int timeout = tcpAnswerTimeout_ == 0 ? 5000 : tcpAnswerTimeout_;
  while (tcp_.Buffered() < count && ElapsedMs(start) < timeout) {
    tcp_.Poll(1);
    if (!tcp_.Connected() && tcp_.Buffered() < count) {
      ConnectionLost();
    }
    prompts_.Pump();
  }
  if (tcp_.Buffered() < count) {
    tcp_.Poll(100);
  }
  return tcp_.Take(count);
}

unsigned char TKX400::QueryStatusByte(char controlByte) {
  if (!statusCheck_) {
    ClearInput();
  }
  lastCommand_ = ByteString(1, controlByte);
  TransmitBuffer(TChannel::Main);
  const ByteString answer = ReceiveAnswer({}, 1, TChannel::Main, true);
  return answer.empty() ? 0 : static_cast<unsigned char>(answer[0]);
}

bool TKX400::ReadErrorCodeAnswer() {
  const ByteString answer = ReceiveAnswer("\\", 256, TChannel::Main, true);
  // Whatever came before the frame start is skipped.
  const std::size_t p = answer.find('P');
  const auto parsed =
      protocol::ParseErrorCodeAnswer(p == ByteString::npos ? answer : answer.substr(p + 1));
  if (!parsed) {
    // No error-code answer came (or a malformed one): the command's outcome
    // is unknown, which is not success.
    lastErrorCode_ = -1;
    prompts_.ShowError(answer.empty() ? messages::kTransferTimeout
                                      : protocol::InvalidFrameMessage(answer));
    return false;
  }
  lastErrorCode_ = parsed->code;
  lastErrorCommand_ = parsed->command;
  if (parsed->code == 0) {
    return true;
  }
  prompts_.ShowError(protocol::ErrorCodeMessage(ToNotation(parsed->command, NotationTable::Short),
                                                parsed->code, protocol::ErrorText(parsed->code)));
  return false;
}

ByteString TKX400::ReadSilently(std::size_t maximum, int timeoutMs, const ByteString& terminator) {
  link::TMPXCommDevice& device = *main_->device;
  const int savedHub = hubCurrentTimeout_;
  const long long savedRead = device.RdTimeout;
  const int savedTcp = tcpAnswerTimeout_;
  hubCurrentTimeout_ = timeoutMs;
  device.RdTimeout = device.WrTimeout = timeoutMs;
  tcpAnswerTimeout_ = timeoutMs;
  auto savedOnError = device.OnError;
  device.OnError = nullptr;
  ByteString answer;
  try {
    answer = ReceiveAnswer(terminator, maximum, TChannel::Main, false);
  } catch (...) {
    main_->pendingError.reset();
  }
  hubCurrentTimeout_ = savedHub;
  device.RdTimeout = savedRead;
  device.WrTimeout = savedRead;
  tcpAnswerTimeout_ = savedTcp;
  device.OnError = savedOnError;
  return answer;
}

int TKX400::AnswerTimeout() const {
  if (main_->onHub) {
    return hubCurrentTimeout_;
  }
  if (useTcp_) {
    return tcpAnswerTimeout_;
  }
  return static_cast<int>(main_->device->RdTimeout);
}

void TKX400::SetAnswerTimeout(int ms) {
  if (main_->onHub) {
    hubCurrentTimeout_ = ms;
  } else if (useTcp_) {
    tcpAnswerTimeout_ = ms;
  } else {
    main_->device->RdTimeout = ms;
  }
}

void TKX400::BeginBatch() {
  if (statusCheck_) {
    return;
  }
  batch_ = true;
  lastCommand_.clear();
  sequences_.clear();
}

void TKX400::FlushBatch() {
  if (batch_) {
    batch_ = false;
    if (!lastCommand_.empty()) {
      TransmitBuffer(TChannel::Main);
      LogPacket("-> ", lastCommand_);
    }
  }
  batch_ = false;
}

void TKX400::CancelBatch() {
  batch_ = false;
}

void TKX400::EndErrorTrace() {
  errorTrace_ = false;
}

void TKX400::SetErrorHandlingMode(int mode) {
  mode = std::clamp(mode, 0, 5);
  errorMode_ = mode;
  TErrorHandlingFlags flags;
  flags.statusCheck = mode == 1 || mode == 2 || mode == 5;
  flags.errorCode = mode == 3 || mode == 4;
  flags.dleFirst = mode == 5;
  if (mode == 1) {
    flags.fullInformation = true;
  } else if (mode == 2 || mode == 5) {
    flags.fullInformation = false;
  }
  SetErrorHandlingFlags(flags);
  Send(controller::SetErrorHandlingMode(mode));
}

void TKX400::SetErrorHandlingFlags(const TErrorHandlingFlags& flags) {
  statusCheck_ = flags.statusCheck;
  errorCode_ = flags.errorCode;
  dleFirst_ = flags.dleFirst;
  if (flags.fullInformation) {
    fullInformation_ = *flags.fullInformation;
  }
}

void TKX400::CheckStatus() {
  if (!statusCheck_) {
    return;
  }
  if (!fullInformation_) {
    if (dleFirst_) {
      QueryStatusByte(protocol::ctl::DLE);
    }
    const unsigned char enq = QueryStatusByte(protocol::ctl::ENQ);
    if (enq & 0x04) {
      return;
    }
  }
  statusInfo_ = ReadPrinterStatus().lines;
  if (lastStatusHadError_) {
    const bool traced = errorTrace_;
    EndErrorTrace();
    prompts_.ShowPrinterError(sequences_, statusInfo_);
    errorTrace_ = traced;
    throw EKX400Error(messages::kPrinterError);
  }
}

void TKX400::SendRaw(const ByteString& text) {
  protocol::TPackets packets = protocol::SplitSentPackets(text);
  ByteString joined;
  for (ByteString& p : packets) {
    if (options_.characterSet == protocol::CharacterSet::Iso88592) {
      p = protocol::ConvertCharset(p, protocol::CharsetColumn::Mazovia,
                                   protocol::CharsetColumn::Iso88592);
      // Only packets get a new checksum; loose bytes (a status request)
      // stay as they are.
      if (protocol::IsFramedPacket(p)) {
        p = protocol::ReframePacket(p);
      }
    }
    joined += p;
  }
  SendCommand(joined, 0, TChannel::Main);
}

// --- Queries -----------------------------------------------------------------

TKX400::TTimed TKX400::ReadPrinterStatus(StatusQuery kind) {
  if (!statusCheck_) {
    ClearInput();
  }
  SuspendErrorCode suspend(errorCode_);
  const auto start = Clock::now();
  TTimed out;
  if (!Send(StatusQueryCommand(options_, kind)) && dryRun_) {
    return out;
  }
  const ByteString answer = ReceiveAnswer("\\", 1024, TChannel::Main, true);
  out.elapsed = std::chrono::milliseconds(ElapsedMs(start));
  const TStatusReadout r =
      DecodePrinterStatus(answer, kind == StatusQuery::Extended ? StatusAnswerKind::Extended
                                                                : StatusAnswerKind::Status);
  if (r.checksumMessage) {
    prompts_.ShowMessage(*r.checksumMessage);
  }
  lastStatusHadError_ = r.lastStatusHadError;
  out.lines = r.lines;
  return out;
}

std::vector<std::string> TKX400::ReadTotalizers(char decimalSeparator) {
  return TotalizersFromReadout(ReadPrinterStatus().lines, decimalSeparator);
}

std::string TKX400::ReadCashState() {
  return CashFromReadout(ReadPrinterStatus().lines);
}

std::string TKX400::ReadActiveRates() {
  return ActiveRatesFromReadout(ReadPrinterStatus().lines);
}

std::string TKX400::ReadPrinterClock(std::chrono::milliseconds* elapsed) {
  ClearInput();
  SuspendErrorCode suspend(errorCode_);
  const auto start = Clock::now();
  Send(ClockQuery(options_));
  const ByteString answer = ReceiveAnswer("\\", 1024, TChannel::Main, true);
  if (elapsed) {
    *elapsed = std::chrono::milliseconds(ElapsedMs(start));
  }
  return DecodePrinterClock(answer).value_or("");
}

std::string TKX400::ReadVersion(bool extended, std::chrono::milliseconds* elapsed) {
  ClearInput();
  SuspendErrorCode suspend(errorCode_);
  const auto start = Clock::now();
  Send(VersionQuery(extended));
  const ByteString answer = ReceiveAnswer("\\", 1024, TChannel::Main, true);
  if (elapsed) {
    *elapsed = std::chrono::milliseconds(ElapsedMs(start));
  }
  if (!extended) {
    return DecodeVersion(answer);
  }
  const TExtendedVersion v = DecodeExtendedVersion(answer);
  versionField1_ = v.field1;
  versionField2_ = v.field2;
  return v.text;
}

std::vector<std::string> TKX400::ReadInfo(int number) {
  if (!statusCheck_) {
    ClearInput();
  }
  SuspendErrorCode suspend(errorCode_);
  Send(InfoQuery(number));
  return DecodeInfo(ReceiveAnswer("\\", 1024, TChannel::Main, true));
}

}  // namespace kestra::controller
