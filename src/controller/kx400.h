// Copyright (c) 2026 Kestra workbench developers.
// TKX400: the one printer controller. It owns the links to the printer, sends
// commands, waits for answers and turns link and printer failures into errors.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "controller/controller_errors.h"
#include "controller/kx400_settings.h"
#include "controller/status_readout.h"
#include "controller/user_prompts.h"
#include "link/printer_link.h"

namespace kestra::link {
class TMPXCommDevice;
class ISerialPlatform;
}  // namespace kestra::link

namespace kestra::controller {

enum class TChannel { Main = 0, PC2 = 1 };

// What the main window's three port buttons show for the main channel.
struct TPortButtons {
  bool openPressed = false;
  std::string openHint;
  bool closePressed = true;
  std::string closeHint;
  bool resetEnabled = false;
  bool operator==(const TPortButtons&) const = default;
};

// One entry of the hub channel table.
struct THubChannelEntry {
  std::string channelName;
  int channelNumber;
  std::string linkName;
  bool master;
};
// The channel a hub port name stands for ("VantorCommHub uTax" -> channel 3).
THubChannelEntry HubChannelFor(const std::string& portName);
bool IsHubPortName(const std::string& portName);

// The six error-handling modes of the settings dialog, in order.
extern const char* const kErrorHandlingModeLabels[6];

// Makes the serial platform of the controller's two devices; the system's own
// when not given.
using TSerialPlatformFactory = std::function<std::unique_ptr<link::ISerialPlatform>()>;

class TKX400 : public QObject {
  Q_OBJECT

 public:
  explicit TKX400(IUserPrompts& prompts, QObject* parent = nullptr,
                  const TSerialPlatformFactory& platforms = {});
  ~TKX400() override;

  // --- Start and exit ------------------------------------------------------
  // Applies the stored settings (and a command-line settings string, which
  // replaces the main channel's host, port, speed and port name) and opens
  // both channels.
  void Start(const TKX400Settings& settings, const std::optional<std::string>& commandLine = {});
  // The settings to write at exit.
  TKX400Settings CurrentSettings() const;
  // Closes both channels.
  void Shutdown();

  // --- Ports ----------------------------------------------------------------
  void SelectPort(const std::string& name, TChannel channel = TChannel::Main);
  void ClosePort(TChannel channel = TChannel::Main);
  void OpenPort();
  void ClearInput();
  void SetUseTCP(bool use);
  bool UseTCP() const { return useTcp_; }
  void ConnectTCP();
  std::string TcpHost() const { return tcpHost_; }
  void SetTcpHost(const std::string& host) { tcpHost_ = host; }
  int TcpPort() const { return tcpPort_; }
  void SetTcpPort(int port) { tcpPort_ = port; }
  // Raises ENoPortSelected ("Wybierz port...") when the main port is "Brak".
  void RequirePort() const;
  const std::string& PortName(TChannel channel = TChannel::Main) const;
  bool PortOpen(TChannel channel = TChannel::Main) const;
  // The channel keeps its port but the printer is not there: the device was
  // missing at start, or the link ended under us (adapter pulled out, the
  // peer gone). The next command opens the port again.
  bool AwaitingPrinter(TChannel channel = TChannel::Main) const;
  // What the main window's status bar says about the main channel while it
  // awaits its printer (and how to choose another port); empty otherwise.
  const std::string& PortNotice() const { return portNotice_; }
  // Looks whether the main channel's open link is still there (the device
  // file, the peer of the connection) and closes it when it is not. Run
  // while no transfer is in progress; the controller also does it on its own
  // every second when an event loop runs.
  void CheckLinkAlive();
  TPortButtons PortButtons() const { return buttons_; }
  link::TMPXCommDevice& Device(TChannel channel);
  // Hub answer time-outs: the standard one (also made current) and the one
  // kept for tests.
  int HubStandardTimeout() const { return hubStandardTimeout_; }
  int HubTestTimeout() const { return hubTestTimeout_; }
  void SetHubTimeouts(int standard, int test) {
    hubStandardTimeout_ = hubCurrentTimeout_ = standard;
    hubTestTimeout_ = test;
  }
  bool OnHub(TChannel channel = TChannel::Main) const;
  // Rate index of TMPXCommBaudRate for a channel's device.
  int BaudRateIndex(TChannel channel) const;
  void SetBaudRateIndex(TChannel channel, int index);

  int PrinterVersion() const { return options_.macedonian ? 1 : 0; }
  void SetPrinterVersion(int version) { options_.macedonian = version == 1; }
  int ProtocolVersion() const { return protocolVersion_; }
  void SetProtocolVersion(int version) { protocolVersion_ = version; }
  protocol::CharacterSet CharacterSet() const { return options_.characterSet; }
  void SetCharacterSet(protocol::CharacterSet set) { options_.characterSet = set; }
  TDocumentOptions& Options() { return options_; }
  const TDocumentOptions& Options() const { return options_; }

  // Set when Esc is pressed anywhere in the application; breaks TCP reads.
  void SetEscPressed(bool pressed = true) { escPressed_ = pressed; }
  bool EscPressed() const { return escPressed_; }

  // --- Command exchange -----------------------------------------------------
  bool SendCommand(const protocol::ByteString& body,
                   protocol::SendFlags flags = protocol::kSendNormal,
                   TChannel channel = TChannel::Main);
  bool Send(const TCommand& command) { return SendCommand(command.body, command.flags); }
  // A command carrying secrets (a certificate and its password): its bytes go
  // to the printer only; the transmission log, the sent-packet display, the
  // error trace and the printer error dialog show `shownAs` instead.
  bool SendSecretCommand(const protocol::ByteString& body, protocol::SendFlags flags,
                         const std::string& shownAs, TChannel channel = TChannel::Main);
  // Whether the packet being sent now is such a command: what is shown of it
  // is a placeholder that must never be recorded or sent again.
  bool SendingSecret() const { return !secretShown_.empty(); }
  bool TransmitBuffer(TChannel channel = TChannel::Main);
  // Reads an answer up to `terminator` (empty or a single NUL: no terminator,
  // exactly `maximum` bytes). Returns the answer.
  protocol::ByteString ReceiveAnswer(const protocol::ByteString& terminator, std::size_t maximum,
                                     TChannel channel = TChannel::Main, bool warn = true);
  // True when the transfer on `channel` succeeded; false after a user break
  // answered on the device; raises EKX400CommError for any other failure.
  bool CheckTransferResult(TChannel channel, const link::TLinkResult& result, bool answer = false);
  unsigned char QueryStatusByte(char controlByte);
  bool ReadErrorCodeAnswer();
  protocol::ByteString ReadSilently(std::size_t maximum, int timeoutMs,
                                    const protocol::ByteString& terminator = "\\");
  int AnswerTimeout() const;
  void SetAnswerTimeout(int ms);

  void BeginBatch();
  void FlushBatch();
  void CancelBatch();
  bool BatchMode() const { return batch_; }
  void BeginErrorTrace() { errorTrace_ = true; }
  void EndErrorTrace();
  const std::vector<std::string>& TracedSequences() const { return sequences_; }

  void SetErrorHandlingMode(int mode);
  // The flags alone, for pages that send their own "#e" command. Full
  // information is left as it is when not given.
  struct TErrorHandlingFlags {
    bool statusCheck = false;
    std::optional<bool> fullInformation;
    bool errorCode = false;
    bool dleFirst = false;
  };
  void SetErrorHandlingFlags(const TErrorHandlingFlags& flags);
  int ErrorHandlingMode() const { return errorMode_; }
  bool StatusCheckMode() const { return statusCheck_; }
  bool ErrorCodeMode() const { return errorCode_; }
  void CheckStatus();
  void SendRaw(const protocol::ByteString& packets);
  protocol::ByteString ConvertText(const std::string& windows1250) const {
    return options_.Convert(windows1250);
  }

  const protocol::ByteString& LastCommand() const { return lastCommand_; }
  bool LastSendResult() const { return lastSendResult_; }
  int LastErrorCode() const { return lastErrorCode_; }
  const std::string& LastErrorCommand() const { return lastErrorCommand_; }
  bool LastStatusHadError() const { return lastStatusHadError_; }
  // The cash desk information page sets it from the last error it decoded.
  void SetLastStatusHadError(bool error) { lastStatusHadError_ = error; }
  void SetDryRun(bool on) { dryRun_ = on; }
  bool DryRun() const { return dryRun_; }

  // Display hooks of the operations dialog (null to detach).
  std::function<void(const std::string&)> SentPacketDisplay;
  std::function<void(const std::string&)> ReceivedPacketDisplay;
  std::function<void(const std::string&)> TimeDisplay;
  std::function<bool()> TimeDisplayVisible;
  // Sees every write and read of the main channel, whatever link carries it
  // (null to detach). Not owned.
  void SetLinkObserver(link::ILinkObserver* observer) { linkObserver_ = observer; }
  link::ILinkObserver* LinkObserver() const { return linkObserver_; }
  // 0 none, 1 ENQ, 2 DLE, 3 full status query after every send.
  int PostSendMeasurement = 0;
  // Clears the main window's progress bar, status panel and status text
  // when an error trace ends.
  std::function<void()> ClearProgressDisplay;
  // Transmission log lines ("-> ...", "<- ..."). Unset, the lines go to the
  // process-wide transmission logger when one is installed.
  std::function<void(const std::string&)> Log;

  // --- Queries (Part of the builders) ---------------------------------------
  struct TTimed {
    std::vector<std::string> lines;
    std::chrono::milliseconds elapsed{0};
  };
  TTimed ReadPrinterStatus(StatusQuery kind = StatusQuery::Standard);
  std::vector<std::string> ReadTotalizers(char decimalSeparator = '.');
  std::string ReadCashState();
  std::string ReadActiveRates();
  // "YYYY-MM-DD HH:NN"; empty when the answer held no clock.
  std::string ReadPrinterClock(std::chrono::milliseconds* elapsed = nullptr);
  std::string ReadVersion(bool extended = false, std::chrono::milliseconds* elapsed = nullptr);
  std::vector<std::string> ReadInfo(int number);
  const std::string& VersionField1() const { return versionField1_; }
  const std::string& VersionField2() const { return versionField2_; }

 signals:
  void portButtonsChanged(const kestra::controller::TPortButtons& buttons);
  // The serial port the port menu shows ticked; empty when none.
  void portMenuChecked(const QString& name);
  // PortNotice() changed.
  void portNoticeChanged(const QString& text);

 private:
  struct Channel;
  Channel& Ch(TChannel c);
  const Channel& Ch(TChannel c) const;
  void UpdateButtons();
  void ShowNoPort();
  // Interactive: a failure is shown in a box and the old name comes back.
  // Start: a device that is not on this machine is awaited quietly.
  enum class TOpenMode { Interactive, Start };
  void SelectPortAs(const std::string& name, TChannel channel, TOpenMode mode);
  enum class TOpenOutcome { Opened, Missing, Failed };
  // `failure` gets the text to show when the port did not open.
  TOpenOutcome OpenSerial(Channel& ch, const std::string& name, std::string& failure);
  void CloseLink(TChannel channel);
  // The link ended without the user closing it: closed, awaiting the printer.
  void MarkLost(TChannel channel);
  // Before a command: opens the port of a channel that awaits its printer;
  // raises EKX400CommError when the printer is still not there.
  void ReopenIfAwaiting(TChannel channel);
  void SetPortNotice(const std::string& text);
  bool OpenHub(Channel& ch, const std::string& name);
  link::TLinkPump WaitPump();
  int& AnswerTimeoutOf(Channel& ch);
  void OnDeviceError(Channel& ch, link::TMPXCommDevice& device);
  void RestartMainPort();
  bool Logging() const;
  void LogLine(const std::string& line);
  void LogPacket(const char* direction, const protocol::ByteString& bytes);
  void DisplayPacket(const std::function<void(const std::string&)>& hook,
                     const protocol::ByteString& bytes);
  void Display(const std::function<void(const std::string&)>& hook, const std::string& text);
  // A sent packet in notation, or the placeholder of the secret being sent.
  std::string SentNotation(const protocol::ByteString& packet) const;
  void PostSendMeasure();

  IUserPrompts& prompts_;
  link::ILinkObserver* linkObserver_ = nullptr;
  std::unique_ptr<Channel> main_;
  std::unique_ptr<Channel> pc2_;
  std::string tcpHost_;
  int tcpPort_ = 6001;
  bool useTcp_ = false;
  int protocolVersion_ = 0;
  TDocumentOptions options_;
  bool escPressed_ = false;
  int hubStandardTimeout_ = 10000;
  int hubTestTimeout_ = 60000;
  int hubCurrentTimeout_ = 10000;
  int tcpAnswerTimeout_ = 5000;
  TPortButtons buttons_;
  std::string portNotice_;
  // Transfers in progress; the liveness check waits for none.
  int transfers_ = 0;

  protocol::ByteString lastCommand_;
  bool batch_ = false;
  bool lastSendResult_ = true;
  bool dryRun_ = false;
  bool statusCheck_ = false;
  bool fullInformation_ = true;
  bool dleFirst_ = false;
  bool errorCode_ = false;
  int errorMode_ = 0;
  int lastErrorCode_ = 0;
  std::string lastErrorCommand_ = "  ";
  bool lastStatusHadError_ = false;
  bool errorTrace_ = false;
  bool measuring_ = false;
  bool checkingStatus_ = false;
  std::string lastSentPacket_;         // in notation
  protocol::ByteString secretPacket_;  // while SendSecretCommand runs
  std::string secretShown_;
  std::vector<std::string> sequences_;
  std::vector<std::string> statusInfo_;
  std::string versionField1_, versionField2_;
};

}  // namespace kestra::controller
