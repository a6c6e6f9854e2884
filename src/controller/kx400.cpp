// Copyright (c) 2026 Kestra workbench developers.
// The printer controller: ports, command exchange and the queries built on it.
#include "controller/kx400.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include <fmt/format.h>

#include "link/comm_hub.h"
#include "link/communication_logger.h"
#include "link/link_errors.h"
#include "link/mpx_comm_device.h"
#include "link/port_names.h"
#include "link/serial_platform.h"
#include "protocol/charset.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "protocol/printer_errors.h"
#include "protocol/status.h"
#include "protocol/text.h"

namespace kestra::controller {

using protocol::ByteString;
using protocol::NotationTable;
using protocol::SameTextNoCase;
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
constexpr int kPortTimeoutMs = 10000;
constexpr int kTcpConnectTimeoutMs = 3000;
// A write the far side does not take within this ends as a time-out (the
// serial device keeps its own write time-out).
constexpr int kWriteTimeoutMs = 5000;
// An answer time-out of 0 would end every read at once.
constexpr int kDefaultAnswerTimeoutMs = 5000;
// The error number with which the serial driver asks for a restart of the
// communication (the port is closed and opened again).
constexpr int kRestartError = 22;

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

// An answer of the compatible protocol ends with ESC "\"; a terminator of the
// "\" alone would also end at a backslash inside the data or in noise.
ByteString AnswerTerminator(const ByteString& terminator) {
  if (terminator.empty() || terminator == ByteString(1, '\0')) {
    return {};
  }
  if (terminator == "\\") {
    return "\x1b\\";
  }
  return terminator;
}

// Whether the device file of a serial port is absent from this machine: not
// there at all, or a classic COM port with no UART behind it (the kernel
// keeps ttyS files for serial ports that do not exist and reports type 0).
bool SerialDeviceMissing(const std::string& name) {
  const std::string path = link::PortDevicePath(name);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR;
  }
  const std::string ttyS = "/dev/ttyS";
  if (path.rfind(ttyS, 0) == 0) {
    std::ifstream typeFile("/sys/class/tty/" + path.substr(5) + "/type");
    int type = -1;
    if (typeFile >> type && type == 0) {
      return true;
    }
  }
  return false;
}

// Open errors that mean "no such device here" rather than "cannot use it".
bool MissingDeviceError(int error) {
  return error == ENOENT || error == ENODEV || error == ENXIO || error == EIO;
}

// Errors of a transfer on a device that went away under it.
bool DeviceGoneError(int error) {
  return error == EIO || error == ENXIO || error == ENODEV;
}

std::string NoPrinterNotice(const std::string& name) {
  return fmt::format(
      "Drukarka nie jest podłączona: port {} nie istnieje na tym komputerze. Wybierz port "
      "przyciskiem „Wybierz port...” albo w oknie „Ustawienia...” na stronie „Komunikacja”.",
      name);
}

std::string LostNotice(const std::string& name) {
  return fmt::format(
      "Brak połączenia z drukarką ({}). Następne polecenie albo przycisk „Otwórz port” połączy "
      "ponownie, gdy drukarka wróci; inny port wybierzesz przyciskiem „Wybierz port...”.",
      name);
}

std::string StillMissing(const std::string& name) {
  return fmt::format(
      "Drukarka na porcie {} jest nadal niedostępna (urządzenie odłączone?). Podłącz ją albo "
      "wybierz inny port.",
      name);
}

// How often an idle open link is looked at.
constexpr int kAliveCheckMs = 1000;

// Counts a transfer for as long as it runs.
class TransferScope {
 public:
  explicit TransferScope(int& count) : count_(count) { ++count_; }
  ~TransferScope() { --count_; }
  TransferScope(const TransferScope&) = delete;
  TransferScope& operator=(const TransferScope&) = delete;

 private:
  int& count_;
};

ByteString WithoutNuls(ByteString answer) {
  if (answer.empty() || (answer.front() != '\0' && answer.back() != '\0')) {
    return answer;
  }
  const std::size_t first = answer.find_first_not_of('\0');
  if (first == ByteString::npos) {
    return {};
  }
  return answer.substr(first, answer.find_last_not_of('\0') - first + 1);
}

}  // namespace

bool IsHubPortName(const std::string& portName) {
  return !portName.empty() && protocol::AsciiUpper(portName.substr(0, 1)) == "V";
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
  for (const auto& row : kTable) {
    if (SameTextNoCase(portName, row.port)) {
      return row.entry;
    }
  }
  return {"PRNChannel1", 1, "PRNLink1", true};
}

// One printer channel: its serial device, and the link it currently runs on
// (the device, a TCP/IP connection or a hub channel), if any.
struct TKX400::Channel {
  std::unique_ptr<link::TMPXCommDevice> device;
  std::unique_ptr<link::IPrinterLink> link;
  std::string name = kNone;
  link::TPortKind kind = link::TPortKind::None;
  bool onHub = false;
  std::shared_ptr<link::IVantorCommHub> hub;
  std::shared_ptr<link::IVantorCommHubLink> hubLink;
  // The answer time-out of the serial device while it carries the channel.
  int serialTimeout = kPortTimeoutMs;
  // The answer time-out in force: the serial, TCP/IP or hub one, chosen when
  // the link opens.
  int* answerTimeout = &serialTimeout;
  // An error the device reported through its events, raised once the
  // transfer has returned so that the device never sees our exception.
  std::optional<std::string> pendingError;
  // The device asked for a restart of the communication.
  bool restartNeeded = false;
  // The port is kept but its printer is not there (see AwaitingPrinter);
  // `lost` when it was open before.
  bool awaitingPrinter = false;
  bool lost = false;
};

TKX400::TKX400(IUserPrompts& prompts, QObject* parent, const TSerialPlatformFactory& platforms)
    : QObject(parent),
      prompts_(prompts),
      main_(std::make_unique<Channel>()),
      pc2_(std::make_unique<Channel>()) {
  for (Channel* ch : {main_.get(), pc2_.get()}) {
    ch->device = platforms ? std::make_unique<link::TMPXCommDevice>(platforms())
                           : std::make_unique<link::TMPXCommDevice>();
    link::TMPXCommDevice& d = *ch->device;
    d.AutoRdInfo = "Odbieranie...";
    d.AutoWrInfo = "Wysyłanie...";
    d.RdTimeout = d.WrTimeout = 6000000;
    d.UseRdTimeouts = d.UseWrTimeouts = true;
    d.OnOpenError = [](link::TMPXCommDevice&) {};  // reported by SelectPort
    d.OnError = [this, ch](link::TMPXCommDevice& dev) { OnDeviceError(*ch, dev); };
    d.OnUserBreak = [this, ch](link::TMPXCommDevice&, link::TMPXCommOperation&, bool& cancel) {
      cancel = prompts_.AskYesNo(messages::kBreakQuestion);
      if (cancel) {
        ch->pendingError = messages::kUserBreak;
      }
    };
  }
  UpdateButtons();
  // An adapter pulled out or a printer switched off while nobody sends is
  // seen within a second, not only at the next command (where an event loop
  // runs; without one the next command finds it).
  if (QCoreApplication::instance() != nullptr) {
    auto* alive = new QTimer(this);
    alive->setInterval(kAliveCheckMs);
    connect(alive, &QTimer::timeout, this, [this] { CheckLinkAlive(); });
    alive->start();
  }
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
  return ch.link && ch.link->IsOpen();
}

bool TKX400::AwaitingPrinter(TChannel channel) const {
  return Ch(channel).awaitingPrinter;
}

// --- Start and exit ----------------------------------------------------------

void TKX400::Start(const TKX400Settings& settings, const std::optional<std::string>& commandLine) {
  SetPrinterVersion(settings.printerVersion);
  protocolVersion_ = settings.protocolVersion;
  options_.characterSet = static_cast<protocol::CharacterSet>(settings.characterSet);
  std::string mainPort = settings.currPort;
  if (commandLine) {
    const TCommandLineSettings cl = ParseCommandLineSettings(*commandLine);
    tcpHost_ = cl.host;
    tcpPort_ = cl.port;
    SetBaudRateIndex(TChannel::Main, cl.baudRateIndex);
    mainPort = cl.portName;
  } else {
    tcpHost_ = settings.ip;
    tcpPort_ = settings.tcpPort;
    SetBaudRateIndex(TChannel::Main, settings.currPortBaudRate);
  }
  // A printer that cannot be reached must not stop the workbench from
  // starting: the failure is shown and the channel stays closed. A stored
  // port this machine does not have (the default COM1 on a desk without
  // one) is no failure worth a box: the main window says that no printer is
  // connected and how to choose one, and the port is kept for the day the
  // device is plugged in. A port named on the command line was chosen just
  // now, and its failure is told as when it is chosen in the window.
  try {
    SelectPortAs(mainPort, TChannel::Main, commandLine ? TOpenMode::Interactive : TOpenMode::Start);
  } catch (const protocol::EKestraError& e) {
    if (useTcp_) {
      main_->awaitingPrinter = true;
      SetPortNotice(LostNotice(main_->name));
    }
    prompts_.ShowError(e.what());
  }
  SetBaudRateIndex(TChannel::PC2, settings.currPC2PortBaudRate);
  SelectPortAs(settings.currPC2Port, TChannel::PC2, TOpenMode::Start);
}

TKX400Settings TKX400::CurrentSettings() const {
  TKX400Settings s;
  s.printerVersion = PrinterVersion();
  s.protocolVersion = protocolVersion_;
  s.characterSet = static_cast<int>(options_.characterSet);
  s.ip = tcpHost_;
  s.tcpPort = tcpPort_;
  s.currPort = main_->name;
  s.currPortBaudRate = BaudRateIndex(TChannel::Main);
  s.currPC2Port = pc2_->name;
  s.currPC2PortBaudRate = BaudRateIndex(TChannel::PC2);
  return s;
}

void TKX400::Shutdown() {
  ClosePort(TChannel::PC2);
  ClosePort(TChannel::Main);
}

// --- Ports -------------------------------------------------------------------
// The only place that knows what carries a channel: everything after the
// opening talks to the channel's link.

void TKX400::SelectPort(const std::string& requested, TChannel channel) {
  SelectPortAs(requested, channel, TOpenMode::Interactive);
}

void TKX400::SelectPortAs(const std::string& requested, TChannel channel, TOpenMode mode) {
  escPressed_ = false;
  const std::string name = requested.empty() ? std::string(kNone) : requested;
  Channel& ch = Ch(channel);
  ClosePort(channel);
  // TCP/IP serves only the main channel; selecting a PC2 port must not drop
  // the main channel's connection. The connection itself is made once, below.
  if (channel == TChannel::Main) {
    useTcp_ = name == kTcpName;
  }
  const std::string previous = ch.name;
  ch.name = name;
  ch.onHub = false;
  ch.kind = link::TPortKind::None;
  if (SameTextNoCase(name, kNone)) {
    UpdateButtons();
    return;
  }
  if (channel == TChannel::Main && useTcp_) {
    ConnectTCP();
    return;
  }
  main_->device->RdTimeout = main_->device->WrTimeout = kPortTimeoutMs;
  ch.device->RdTimeout = ch.device->WrTimeout = kPortTimeoutMs;
  bool opened = false;
  if (IsHubPortName(name)) {
    opened = OpenHub(ch, name);
  } else {
    std::string failure;
    const TOpenOutcome outcome = OpenSerial(ch, name, failure);
    if (outcome == TOpenOutcome::Missing && mode == TOpenMode::Start) {
      ch.awaitingPrinter = true;
      if (channel == TChannel::Main) {
        SetPortNotice(NoPrinterNotice(name));
        UpdateButtons();
      }
      return;
    }
    opened = outcome == TOpenOutcome::Opened;
    if (!opened) {
      prompts_.ShowError(failure);
    }
  }
  if (!opened) {
    ch.name = previous;
    UpdateButtons();
    return;
  }
  if (channel == TChannel::Main) {
    UpdateButtons();
    emit portMenuChecked(ch.kind == link::TPortKind::Com ? QString::fromStdString(name)
                                                         : QString());
  }
}

bool TKX400::OpenHub(Channel& ch, const std::string& name) {
  const THubChannelEntry entry = HubChannelFor(name);
  ch.hub = link::ObtainHub();
  if (ch.hub) {
    ch.hubLink =
        ch.hub->Connect(entry.channelNumber, entry.channelName, entry.master, entry.linkName);
  }
  if (!ch.hubLink) {
    ch.hub.reset();
    prompts_.ShowError(messages::CanNotOpenPort(name));
    return false;
  }
  ch.onHub = true;
  ch.answerTimeout = &hubCurrentTimeout_;
  ch.link = std::make_unique<link::THubLink>(ch.hubLink);
  return true;
}

TKX400::TOpenOutcome TKX400::OpenSerial(Channel& ch, const std::string& name,
                                        std::string& failure) {
  const auto parsed = link::ParsePortName(name);
  link::TMPXCommDevice& device = *ch.device;
  const std::string previousDeviceName = device.PortName();
  device.SetActive(false);
  // A device file that is not there fails at once, without the device's
  // three attempts half a second apart.
  if (parsed && SerialDeviceMissing(name)) {
    failure = messages::CanNotOpenPort(name);
    const std::string hint = link::PortOpenHint(link::PortDevicePath(name), ENOENT);
    if (!hint.empty()) {
      failure += "\r\n" + hint;
    }
    return TOpenOutcome::Missing;
  }
  bool opened = false;
  bool missing = false;
  std::string reason;
  try {
    opened = device.SetPortName(name);
    if (opened) {
      device.SetActive(true);
      opened = device.Active();
      missing = !opened && MissingDeviceError(device.OpenErrorNumber());
      reason = link::PortOpenHint(device.DevicePath(), device.OpenErrorNumber());
    }
  } catch (const protocol::EKestraError&) {
    opened = false;
  }
  if (!opened) {
    failure = messages::CanNotOpenPort(name);
    if (!reason.empty()) {
      failure += "\r\n" + reason;
    }
    device.SetPortName(previousDeviceName);
    return missing ? TOpenOutcome::Missing : TOpenOutcome::Failed;
  }
  // Driver queue sizes are not something this platform lets us set; the
  // kernel's buffers are used as they are.
  ch.kind = parsed ? parsed->kind : link::TPortKind::Com;
  ch.serialTimeout = kPortTimeoutMs;
  ch.answerTimeout = &ch.serialTimeout;
  ch.link = std::make_unique<link::TSerialLink>(device);
  return TOpenOutcome::Opened;
}

void TKX400::ClosePort(TChannel channel) {
  // Closed on purpose: nothing is awaited any more.
  Ch(channel).awaitingPrinter = false;
  Ch(channel).lost = false;
  if (channel == TChannel::Main) {
    SetPortNotice({});
  }
  CloseLink(channel);
}

void TKX400::CloseLink(TChannel channel) {
  Channel& ch = Ch(channel);
  if (ch.link) {
    ch.link->Close();
    ch.link.reset();
  }
  if (ch.onHub && ch.hub && ch.hubLink) {
    ch.hub->Disconnect(ch.hubLink);
  }
  ch.hubLink.reset();
  ch.hub.reset();
  ch.onHub = false;
  ch.device->SetActive(false);
  if (channel == TChannel::Main) {
    UpdateButtons();
    emit portMenuChecked(QString());
  }
}

void TKX400::OpenPort() {
  SelectPort(main_->name, TChannel::Main);
}

void TKX400::MarkLost(TChannel channel) {
  Channel& ch = Ch(channel);
  CloseLink(channel);
  ch.awaitingPrinter = true;
  ch.lost = true;
  if (channel == TChannel::Main) {
    SetPortNotice(LostNotice(ch.name));
  }
}

void TKX400::ReopenIfAwaiting(TChannel channel) {
  Channel& ch = Ch(channel);
  if (ch.link && (!ch.link->IsOpen() || !ch.link->StillThere())) {
    // The link ended between two commands (a purge found the connection
    // closed, the device file went away). Said here, once, even when the
    // printer could be reached again at once: a document half sent must not
    // go on as if nothing happened. The next command opens the port again.
    MarkLost(channel);
    throw EKX400CommError(messages::ConnectionLost(ch.name));
  }
  if (!ch.awaitingPrinter || PortOpen(channel) || SameTextNoCase(ch.name, kNone)) {
    return;
  }
  // Only before a command is written: a command that may have reached the
  // printer is never sent a second time on the new link.
  const std::string name = ch.name;
  if (channel == TChannel::Main && useTcp_) {
    try {
      ConnectTCP();
    } catch (const ECanNotConnect& e) {
      throw EKX400CommError(e.what());
    }
  } else if (IsHubPortName(name)) {
    if (!OpenHub(ch, name)) {
      // OpenHub has shown why in its box.
      EKX400CommError error(StillMissing(name));
      error.MarkShown();
      throw error;
    }
  } else {
    std::string failure;
    const TOpenOutcome outcome = OpenSerial(ch, name, failure);
    if (outcome != TOpenOutcome::Opened) {
      // A port that was never open here (missing at start) says that it
      // cannot be opened, as choosing it does.
      throw EKX400CommError(outcome == TOpenOutcome::Missing && ch.lost ? StillMissing(name)
                                                                        : failure);
    }
  }
  ch.awaitingPrinter = false;
  ch.lost = false;
  if (channel == TChannel::Main) {
    SetPortNotice({});
    UpdateButtons();
    emit portMenuChecked(ch.kind == link::TPortKind::Com ? QString::fromStdString(name)
                                                         : QString());
  }
}

void TKX400::CheckLinkAlive() {
  Channel& ch = *main_;
  if (transfers_ > 0 || !ch.link || ch.device->ReadsInProgress() > 0 ||
      ch.device->WritesInProgress() > 0) {
    return;
  }
  if (!ch.link->StillThere()) {
    MarkLost(TChannel::Main);
  }
}

void TKX400::SetPortNotice(const std::string& text) {
  if (text != portNotice_) {
    portNotice_ = text;
    emit portNoticeChanged(QString::fromStdString(portNotice_));
  }
}

void TKX400::ClearInput() {
  for (Channel* ch : {main_.get(), pc2_.get()}) {
    if (ch->link && ch->link->IsOpen()) {
      ch->link->Purge();
    }
  }
}

void TKX400::SetUseTCP(bool use) {
  escPressed_ = false;
  const bool wasTcp = useTcp_;
  useTcp_ = use;
  if (use) {
    ConnectTCP();
  } else if (wasTcp) {
    ClosePort(TChannel::Main);
  }
}

void TKX400::ConnectTCP() {
  Channel& ch = *main_;
  if (ch.link) {
    ch.link->Close();
    ch.link.reset();
  }
  auto tcp = std::make_unique<link::TTcpLink>();
  prompts_.BeginBusy();
  const std::string host = tcpHost_.empty() ? "127.0.0.1" : tcpHost_;
  const int error = tcp->Connect(host, tcpPort_, kTcpConnectTimeoutMs);
  prompts_.EndBusy();
  if (error != 0) {
    UpdateButtons();
    throw ECanNotConnect(messages::CanNotConnect(messages::ConnectFailure(error, host, tcpPort_)));
  }
  ch.link = std::move(tcp);
  ch.answerTimeout = &tcpAnswerTimeout_;
  UpdateButtons();
}

void TKX400::RequirePort() const {
  if (SameTextNoCase(main_->name, kNone)) {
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

int& TKX400::AnswerTimeoutOf(Channel& ch) {
  return *ch.answerTimeout;
}

// --- Command exchange --------------------------------------------------------

bool TKX400::Logging() const {
  return Log || link::Logger() != nullptr;
}

void TKX400::LogLine(const std::string& line) {
  if (Log) {
    Log(line);
  } else {
    link::Log(line);
  }
}

void TKX400::LogPacket(const char* direction, const ByteString& bytes) {
  // The notation is built only when somebody reads it.
  if (Logging()) {
    LogLine(direction + SentNotation(bytes));
  }
}

std::string TKX400::SentNotation(const ByteString& packet) const {
  if (!secretShown_.empty() && packet == secretPacket_) {
    return secretShown_;
  }
  return ToNotation(packet, NotationTable::Short);
}

bool TKX400::SendSecretCommand(const ByteString& body, protocol::SendFlags flags,
                               const std::string& shownAs, TChannel channel) {
  secretPacket_ = protocol::BuildPacket(body, flags);
  secretShown_ = shownAs.empty() ? std::string("<...>") : shownAs;
  struct TForget {
    TKX400& kx;
    ~TForget() {
      kx.secretPacket_.clear();
      kx.secretShown_.clear();
    }
  } forget{*this};
  return SendCommand(body, flags, channel);
}

void TKX400::DisplayPacket(const std::function<void(const std::string&)>& hook,
                           const ByteString& bytes) {
  if (hook) {
    hook(SentNotation(bytes));
  }
}

void TKX400::Display(const std::function<void(const std::string&)>& hook, const std::string& text) {
  if (hook) {
    hook(text);
  }
}

link::TLinkPump TKX400::WaitPump() {
  // The window repaints while a link waits; Esc (seen by the prompts' pump)
  // breaks the wait.
  return [this] {
    prompts_.Pump();
    return !escPressed_;
  };
}

bool TKX400::SendCommand(const ByteString& body, protocol::SendFlags flags, TChannel channel) {
  const Channel& ch = Ch(channel);
  if (SameTextNoCase(ch.name, kNone)) {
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
  TransferScope transfer(transfers_);
  ReopenIfAwaiting(channel);
  if (!PortOpen(channel)) {
    lastSendResult_ = false;
    throw EKX400CommError(messages::PortNotOpen(ch.name));
  }
  // A single status byte gets a status byte back, never an error-code answer.
  const bool statusByte = lastCommand_.size() == 1;
  prompts_.Pump();
  const link::TLinkResult written = ch.link->Write(lastCommand_, kWriteTimeoutMs, WaitPump());
  if (linkObserver_ && channel == TChannel::Main) {
    linkObserver_->OnLinkTraffic(link::TLinkDirection::Sent, lastCommand_, written.end);
  }
  prompts_.Pump();
  lastSendResult_ = CheckTransferResult(channel, written);
  // The printer error dialog names the packet that failed even when no trace
  // was running; the status queries of the check itself are not it.
  if (!statusByte && !checkingStatus_) {
    lastSentPacket_ = SentNotation(lastCommand_);
  }
  PostSendMeasure();
  if (errorTrace_) {
    sequences_.push_back(SentNotation(lastCommand_));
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

bool TKX400::CheckTransferResult(TChannel channel, const link::TLinkResult& result, bool answer) {
  Channel& ch = Ch(channel);
  if (result.Ok() && !ch.pendingError && !ch.restartNeeded) {
    return true;
  }
  if (ch.restartNeeded) {
    ch.restartNeeded = false;
    ch.pendingError.reset();
    RestartMainPort();
    EKX400CommError error(messages::kRestartNeeded);
    error.MarkShown();
    throw error;
  }
  ClearInput();
  if (ch.pendingError) {
    const std::string text = *ch.pendingError;
    ch.pendingError.reset();
    throw EKX400CommError(text);
  }
  switch (result.end) {
    case link::TLinkEnd::Done:
      return true;
    case link::TLinkEnd::UserBreak:
      if (escPressed_) {
        // Esc broke a wait that the device does not watch itself.
        escPressed_ = false;
        prompts_.ShowError(messages::kTcpBroken, messages::kTcpBrokenCaption);
        ECommError error(messages::kTcpBroken);
        error.MarkShown();
        throw error;
      }
      return false;
    case link::TLinkEnd::Timeout:
      // Nothing at all is a printer that did not answer; part of an answer
      // is a transfer that did not finish.
      if (answer && result.data.empty()) {
        throw ENoAnswer(messages::kAnswerWaitExceeded);
      }
      throw EKX400CommError(messages::kTransferTimeout);
    case link::TLinkEnd::Full:
      throw EKX400CommError(messages::AnswerTooLong(result.data.size()));
    case link::TLinkEnd::Closed:
      // Reported here, once; the port waits for its printer to come back.
      MarkLost(channel);
      throw EKX400CommError(messages::ConnectionLost(ch.name));
    case link::TLinkEnd::Device:
      throw EKX400CommError(messages::LineError(result.error));
    case link::TLinkEnd::System:
    default:
      throw EKX400CommError(messages::SystemError(result.error));
  }
}

void TKX400::OnDeviceError(Channel& ch, link::TMPXCommDevice& device) {
  if (ch.pendingError) {
    return;  // a user break already explains the failure
  }
  const int result = device.LastResult();
  // A timed-out read is reported by CheckTransferResult with its own text.
  if (result == link::crTimeout || result == link::crUserBreak) {
    return;
  }
  // A device that went away is reported by CheckTransferResult, once.
  if (result == link::crSystem && DeviceGoneError(device.LastError())) {
    return;
  }
  if (result == link::crSystem && device.LastError() == kRestartError) {
    // Done once the transfer has returned: the device is still inside it.
    ch.restartNeeded = true;
    return;
  }
  const std::string name = link::ResultName(result);
  prompts_.ShowError(std::string(messages::kSerialEventError) + " (" + name + ": " +
                     std::to_string(device.LastError()) + ")");
  ch.pendingError = name + " - " + messages::kCommunicationBroken;
}

void TKX400::RestartMainPort() {
  const std::string name = main_->name;
  ClosePort(TChannel::Main);
  try {
    SelectPort(name, TChannel::Main);
  } catch (const protocol::EKestraError& e) {
    prompts_.ShowError(e.what());
  }
  prompts_.ShowWarning(messages::kRestartNeeded);
}

ByteString TKX400::ReceiveAnswer(const ByteString& terminator, std::size_t maximum,
                                 TChannel channel, bool warn) {
  // A dry run sent nothing, so nothing can come back: waiting out the time-out
  // would only hold up the page that is being filled in.
  if (maximum == 0 || dryRun_) {
    return {};
  }
  Channel& ch = Ch(channel);
  if (SameTextNoCase(ch.name, kNone)) {
    ShowNoPort();
    return {};
  }
  if (ch.link && !ch.link->CanRead()) {
    throw EKX400CommError(messages::kLptRead);
  }
  const ByteString end = AnswerTerminator(terminator);
  ByteString answer;
  TransferScope transfer(transfers_);
  try {
    if (!PortOpen(channel)) {
      throw EKX400CommError(messages::PortNotOpen(ch.name));
    }
    if (!end.empty()) {
      prompts_.BeginBusy();
    }
    link::TLinkResult r;
    try {
      const int timeout = AnswerTimeoutOf(ch);
      r = ch.link->Read(end, maximum, timeout > 0 ? timeout : kDefaultAnswerTimeoutMs, WaitPump());
      if (linkObserver_ && channel == TChannel::Main && (!r.data.empty() || !r.Ok())) {
        linkObserver_->OnLinkTraffic(link::TLinkDirection::Received, r.data, r.end);
      }
    } catch (...) {
      if (!end.empty()) {
        prompts_.EndBusy();
      }
      throw;
    }
    if (!end.empty()) {
      prompts_.EndBusy();
    }
    if (!warn && r.end == link::TLinkEnd::Timeout) {
      // A quiet read (ReadSilently) takes what came.
      r.end = link::TLinkEnd::Done;
    }
    CheckTransferResult(channel, r, true);
    answer = end.empty() ? std::move(r.data) : WithoutNuls(std::move(r.data));
    LogPacket("<- ", answer);
  } catch (const std::exception& e) {
    LogLine("<- ERROR");
    LogLine(std::string("   ") + e.what());
    throw;
  }
  DisplayPacket(ReceivedPacketDisplay, answer);
  return answer;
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
    // A malformed error-code answer: the command's outcome is unknown, which
    // is not success.
    lastErrorCode_ = -1;
    prompts_.ShowError(protocol::InvalidFrameMessage(answer));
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
  int& timeout = AnswerTimeoutOf(*main_);
  const int saved = timeout;
  timeout = timeoutMs;
  link::TMPXCommDevice& device = *main_->device;
  auto savedOnError = device.OnError;
  device.OnError = nullptr;
  ByteString answer;
  try {
    answer = ReceiveAnswer(terminator, maximum, TChannel::Main, false);
  } catch (...) {
    main_->pendingError.reset();
  }
  timeout = saved;
  device.OnError = savedOnError;
  return answer;
}

int TKX400::AnswerTimeout() const {
  return const_cast<TKX400*>(this)->AnswerTimeoutOf(*main_);
}

void TKX400::SetAnswerTimeout(int ms) {
  AnswerTimeoutOf(*main_) = ms;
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
  checkingStatus_ = true;
  try {
    statusInfo_ = ReadPrinterStatus().lines;
  } catch (...) {
    checkingStatus_ = false;
    throw;
  }
  checkingStatus_ = false;
  if (lastStatusHadError_) {
    const bool traced = errorTrace_;
    EndErrorTrace();
    std::vector<std::string> sent = sequences_;
    if (sent.empty() && !lastSentPacket_.empty()) {
      sent.push_back(lastSentPacket_);
    }
    prompts_.ShowPrinterError(sent, statusInfo_);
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
  TStatusReadout r =
      DecodePrinterStatus(answer, kind == StatusQuery::Extended ? StatusAnswerKind::Extended
                                                                : StatusAnswerKind::Status);
  if (r.checksumMessage) {
    prompts_.ShowMessage(*r.checksumMessage);
  }
  lastStatusHadError_ = r.lastStatusHadError;
  out.lines = std::move(r.lines);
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
