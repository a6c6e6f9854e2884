// Copyright (c) 2026 Kestra workbench developers.
// Device detection: the three passes over every (port, speed) pair, the
// probes with reads bounded in time and size, and the protocol switches.
#include "link/fiscal_printer_detector.h"

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "link/communication_logger.h"
#include "link/link_errors.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "protocol/status.h"

namespace kestra::link {

using namespace kestra::protocol;

namespace messages {

// Each pass's progress text names the pair being tried; RunPass picks one of the three by its Pass
// value.
std::string DetectPass1Text(const std::string& port, const std::string& speed) {
  return fmt::format("Poszukiwanie urządzenia - protokół HALVERN ({}, {})...", port, speed);
}
std::string DetectPass2Text(const std::string& port, const std::string& speed) {
  return fmt::format("Poszukiwanie urządzenia - protokół kasowy ({}, {})...", port, speed);
}
std::string DetectPass3Text(const std::string& port, const std::string& speed) {
  return fmt::format("Poszukiwanie urządzenia - protokół XML ({}, {})...", port, speed);
}
// Shown through IDetectionView::Inform after the first pass finds a device; like the other texts
// it breaks lines with CR LF.
std::string PrinterFound(const std::string& port, const std::string& speed) {
  return fmt::format(
      "Wykryto urządzenie podłączone do portu szeregowego {}.\r\nWykryta prędkość komunikacji "
      "wynosi {} b/s.",
      port, speed);
}
// TangoFound and XmlFound are Yes/No questions given to Ask; a Yes makes DetectFrom switch the
// device's protocol and search again.
std::string TangoFound(const std::string& port) {
  return fmt::format(
      "Wykryto kasę fiskalną podłączoną do portu szeregowego {}.\r\nW kasie podłączonej do tego "
      "portu ustawiony jest protokół TANGO.\r\nKonieczne jest przestawienie tego protokołu na PC2 "
      "a następnie\r\npowtórzenie wyszukiwania.\r\n\r\nCzy zrobić to automatycznie?",
      port);
}
std::string XmlFound(const std::string& port) {
  return fmt::format(
      "Wykryto drukarkę fiskalną podłączoną do portu szeregowego {}.\r\nW drukarce podłączonej "
      "do tego portu ustawiony jest protokół XML.\r\nKonieczne jest przestawienie tego protokołu "
      "na HALVERN a następnie\r\npowtórzenie wyszukiwania.\r\n\r\nCzy zrobić to automatycznie?",
      port);
}
const char* const kNothingFound =
    "Nie wykryto urządzenia podłączonego do portu szeregowego.\r\nSprawdź kabelki oraz ustawienia "
    "komunikacyjne w urządzeniu.\r\n\r\n• Połącz komputer z portem COM lub USB urządzenia.\r\n• W "
    "opcji » \"Komunikacja\" » \"Połączenia\" ustaw na tym porcie:\r\n   • PC albo PC2 gdy "
    "urządzenie jest drukarką fiskalną.\r\n   • PC2 gdy urządzenie jest kasą fiskalną.\r\n• "
    "Sprawdź, czy jakiś inny program nie używa już tego portu.";

}  // namespace messages

namespace cash {
// Both payloads are a six-character request code padded with 36 spaces, 42 bytes in all, and they
// differ only in the code's last character; ProbeCashRegister sends the read one,
// WriteCashRegisterConfig the write one, each framed by BuildCashRegisterFrame.
ByteString ReadRequestPayload() {
  return "SA#000" + ByteString(36, ' ');
}
ByteString WriteRequestPayload() {
  return "SA#001" + ByteString(36, ' ');
}
}  // namespace cash

namespace {

// The configuration's port protocol pairs, as offsets into the frame (the
// STX at offset 0 is position 1).
constexpr std::size_t kProtocolPairs[] = {10, 12, 14, 16, 18};
// Longest answer a probe takes: a configuration frame or a status packet is
// far shorter; more is a device that is not answering the probe.
constexpr std::size_t kMaxProbeAnswer = 4096;
// However the bytes trickle in, one read of a probe ends within this.
constexpr int kMaxProbeReadMs = 2000;
// Time given to the device after a protocol switch is queued, before the channel is closed and the
// search starts again.
constexpr int kSwitchSettleMs = 500;

// Blocks the detecting thread; no progress update or cancel check happens meanwhile.
void Pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

// Exactly one byte: a longer answer fails even when its first byte would pass, and an empty one
// fails on the size test before any byte is read.
bool IsDleProbeAnswer(const ByteString& answer) {
  return answer.size() == 1 && IsValidDle(static_cast<unsigned char>(answer[0]), true);
}

bool IsCashRegisterAnswer(const ByteString& answer) {
  return ParseCashRegisterFrame(answer).has_value();
}

// compare is nonzero on a mismatch, which rejects the answer; "<pakiet" must then end no later
// than where the closing text starts, so the two cannot overlap.
bool IsXmlProbeAnswer(const ByteString& answer) {
  const std::string end = kXmlPacketEnd;
  if (answer.size() < end.size() || answer.compare(answer.size() - end.size(), end.size(), end))
    return false;
  const auto start = answer.find("<pakiet");
  return start != std::string::npos && start + 7 <= answer.size() - end.size();
}

std::optional<ByteString> SwitchTangoToPc2(const ByteString& answer) {
  if (!IsCashRegisterAnswer(answer))
    return std::nullopt;
  // The checksum and end byte are the last five bytes; pairs lie in front.
  const std::size_t payloadEnd = answer.size() - 5;
  for (std::size_t at : kProtocolPairs) {
    // Pairs are tried in order and the first "01" wins; a short frame ends the scan before a pair
    // would reach the checksum: with 20 bytes payloadEnd is 15, so pairs at 10 and 12 are tried
    // and 14 stops the loop.
    if (at + 2 > payloadEnd)
      break;
    if (answer.compare(at, 2, "01") == 0) {
      // Frame offset `at` is payload index at - 1; the pair's second digit follows it.
      ByteString payload = answer.substr(1, payloadEnd - 1);
      payload[at] = 'A';
      // The STX and the five trailing bytes are left out of payload, so BuildCashRegisterFrame
      // frames it again with a checksum over the changed digit.
      return BuildCashRegisterFrame(payload);
    }
  }
  return std::nullopt;
}

// Every probe runs 8N1 without flow control, with both read and write time-outs set to
// kProbeTimeoutMs.
std::string TFiscalPrinterDetector::ProbeConfig(const std::string& port, const std::string& speed) {
  return fmt::format(
      "PortName={};DataBits=8;Speed={};Parity=N;StopBits=1;FlowControl=N;ReadTimeout={};"
      "WriteTimeout={};",
      port, speed, kProbeTimeoutMs, kProbeTimeoutMs);
}

bool TFiscalPrinterDetector::Detect() {
  return DetectFrom(0);
}

// depth counts the switches already made; each switch ends in a fresh DetectFrom one level deeper,
// so from kMaxSwitches on the device is reported where it was found without asking again.
bool TFiscalPrinterDetector::DetectFrom(int depth) {
  AssertCommunication();
  // Cleared first so a failed or cancelled search leaves no pair from an earlier one.
  foundPort_.clear();
  foundSpeed_.clear();
  // The progress display goes whatever happens, an exception included.
  struct TCloser {
    IDetectionView& view;
    ~TCloser() { view.CloseProgress(); }
  } closer{view_};
  // One bar step per pair, and each pass moves over the same steps again: 2 ports and 3 speeds
  // give 6 steps.
  view_.ShowProgress(messages::kDetectStartText, static_cast<int>(ports.size() * speeds.size()));

  if (RunPass(Pass::Printer, [this] { return ProbeDle(); })) {
    // Closed before Inform or Ask so a message does not sit under the progress display; the closer
    // closes it once more on return, so the view gets CloseProgress twice.
    view_.CloseProgress();
    view_.Inform(messages::PrinterFound(foundPort_, foundSpeed_));
    return true;
  }

  // Filled by ProbeCashRegister with the frame that answered; SwitchTangoToPc2 edits a copy of it.
  ByteString configuration;
  if (RunPass(Pass::CashRegister, [&] { return ProbeCashRegister(configuration); })) {
    view_.CloseProgress();
    if (depth >= kMaxSwitches || !view_.Ask(messages::TangoFound(foundPort_)))
      return true;
    // Best effort: a write that fails shows in the repeated search.
    try {
      // The pair is opened again because RunPass closed it after the probe; an open that returns
      // false skips the switch without a message.
      if (OpenPair(foundPort_, foundSpeed_)) {
        if (const auto frame = SwitchTangoToPc2(configuration))
          WriteCashRegisterConfig(*frame);
        channel_->Close();
      }
    } catch (const ECanNotOpenCOMPort& e) {
      Log(e.what());
    }
    // The repeated search runs inside this call's closer, so both levels close the progress
    // display as they return.
    return DetectFrom(depth + 1);
  }

  if (RunPass(Pass::Xml, [this] { return ProbeXml(); })) {
    view_.CloseProgress();
    if (depth >= kMaxSwitches || !view_.Ask(messages::XmlFound(foundPort_)))
      return true;
    try {
      if (OpenPair(foundPort_, foundSpeed_)) {
        // The XML switch sends one packet and reads no answer.
        SelectHalvernByXml();
        channel_->Close();
      }
    } catch (const ECanNotOpenCOMPort& e) {
      Log(e.what());
    }
    return DetectFrom(depth + 1);
  }

  view_.CloseProgress();
  // Reached only when all three passes went over every pair without an answer.
  view_.Inform(messages::kNothingFound);
  return false;
}

template <class Probe>
bool TFiscalPrinterDetector::RunPass(Pass pass, Probe probe) {
  // Ports form the outer loop, so every speed of one port is tried before the next port.
  const std::size_t nSpeeds = speeds.size();
  for (std::size_t p = 0; p < ports.size(); ++p) {
    const std::string& port = ports[p];
    for (std::size_t s = 0; s < nSpeeds; ++s) {
      const std::string& speed = speeds[s];
      view_.SetProgressText(pass == Pass::Printer        ? messages::DetectPass1Text(port, speed)
                            : pass == Pass::CashRegister ? messages::DetectPass2Text(port, speed)
                                                         : messages::DetectPass3Text(port, speed));
      // Positions restart at 1 in each pass: p = 1, s = 2 with 3 speeds gives 6. A cancel raised
      // here as EOperationCancelledByUser comes before the open, so no port is left open.
      view_.SetProgressPosition(static_cast<int>(p * nSpeeds + s + 1));
      bool opened = false;
      try {
        opened = OpenPair(port, speed);
      } catch (const ECanNotOpenCOMPort& e) {
        // Held by another program or gone: its other speeds would fail alike.
        Log(e.what());
        // Moves the bar to the end of this port's block: p = 0 with 3 speeds sets 3, as if the
        // skipped speeds had been tried.
        view_.SetProgressPosition(static_cast<int>((p + 1) * nSpeeds));
        break;
      }
      // Open returning false, unlike a throw, skips only this speed.
      if (!opened)
        continue;
      bool hit = false;
      // Purge drops what arrived before the probe; any exception the probe raises closes the port
      // before it propagates.
      try {
        channel_->Purge();
        hit = probe();
      } catch (...) {
        channel_->Close();
        throw;
      }
      channel_->Close();
      // The first pair that answers ends the pass; pairs later in the lists are not tried.
      if (hit) {
        foundPort_ = port;
        foundSpeed_ = speed;
        return true;
      }
    }
  }
  return false;
}

bool TFiscalPrinterDetector::OpenPair(const std::string& port, const std::string& speed) {
  channel_->SetConfigString(ProbeConfig(port, speed));
  return channel_->Open();
}

// With no terminators ReadTo takes exactly `count` bytes, and `count` is also the size limit.
bool TFiscalPrinterDetector::ReadBytes(ByteString& out, std::size_t count) {
  return ReadTo(out, {}, count);
}

bool TFiscalPrinterDetector::ReadTo(ByteString& out, const std::vector<std::string>& terminators,
                                    std::size_t limit) {
  using Clock = std::chrono::steady_clock;
  TIOBuffer& input = channel_->Input();
  const int timeout = channel_->ReadTimeout();
  // Two bounds: the quiet time since the last new byte must stay within the read time-out, and the
  // whole read ends at kMaxProbeReadMs however often bytes arrive.
  const auto hardEnd = Clock::now() + std::chrono::milliseconds(kMaxProbeReadMs);
  auto last = Clock::now();
  out.clear();
  for (;;) {
    // With terminators a count of 0 makes TakeUpTo look only for a terminator, the first one in
    // list order that is present.
    std::string taken = input.TakeUpTo(terminators.empty() ? limit : 0, terminators);
    if (!taken.empty()) {
      Log(ReceivedLogText(taken, channel_->LogLimit()));
      out = std::move(taken);
      return true;
    }
    if (input.Size() > limit)
      break;  // talks without saying what was asked
    // The flag is taken before waiting, so WaitForNewData sleeps until bytes newer than this check
    // arrive; bytes that came in between are seen by the next TakeUpTo.
    if (input.TakeNewDataFlag())
      last = Clock::now();
    const auto now = Clock::now();
    const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
    if (quiet > timeout || now >= hardEnd || !channel_->IsOpen())
      break;
    const auto toHard =
        std::chrono::duration_cast<std::chrono::milliseconds>(hardEnd - now).count() + 1;
    // Waits just past whichever of the quiet limit and the hard end is nearer: with a 200 ms
    // time-out and 150 ms quiet that is 51 ms, so the next round finds the quiet time over the
    // time-out.
    input.WaitForNewData(static_cast<int>(std::min<long long>(timeout - quiet + 1, toHard)));
  }
  // The same text is logged whichever bound ended the read.
  Log(fmt::format("<- Błąd: brak odpowiedzi na próbę wykrywania w czasie {} ms", timeout));
  return false;
}

// got[0] is read only after ReadBytes succeeded, when it holds exactly one byte.
bool TFiscalPrinterDetector::Expect(char byte) {
  ByteString got;
  return ReadBytes(got, 1) && got[0] == byte;
}

bool TFiscalPrinterDetector::ProbeDle() {
  ByteString answer;
  return Send(ByteString(1, ctl::DLE)) && ReadBytes(answer, 1) && IsDleProbeAnswer(answer);
}

// The exchange runs ENQ, ACK; read request, ACK; EOT; the device's ENQ, our ACK; its frame up to
// ETX or ETB plus four checksum bytes; our ACK, its EOT, our EOT. Any missing or wrong byte ends
// the probe with false.
bool TFiscalPrinterDetector::ProbeCashRegister(ByteString& answer) {
  if (!Send(ByteString(1, ctl::ENQ)) || !Expect(cash::ACK))
    return false;
  if (!Send(BuildCashRegisterFrame(cash::ReadRequestPayload())) || !Expect(cash::ACK))
    return false;
  if (!Send(ByteString(1, cash::EOT)) || !Expect(ctl::ENQ) || !Send(ByteString(1, cash::ACK)))
    return false;
  ByteString frame, checksum;
  if (!ReadTo(frame, {ByteString(1, ctl::ETX), ByteString(1, ctl::ETB)}, kMaxProbeAnswer) ||
      !ReadBytes(checksum, 4))
    return false;
  if (!IsCashRegisterAnswer(frame + checksum)) {
    // Half a frame, a wrong checksum or noise: not a cash register talking.
    Send(ByteString(1, cash::NAK));
    return false;
  }
  if (!Send(ByteString(1, cash::ACK)) || !Expect(cash::EOT))
    return false;
  // The closing EOT's result is ignored; the frame is already taken, and `answer` changes only
  // here on success.
  Send(ByteString(1, cash::EOT));
  answer = frame + checksum;
  return true;
}

bool TFiscalPrinterDetector::ProbeXml() {
  ByteString answer;
  return Send(XmlStatusPacket()) && ReadTo(answer, {kXmlPacketEnd}, kMaxProbeAnswer) &&
         IsXmlProbeAnswer(answer);
}

// The same opening as the read exchange but with the write request; the frame is sent without
// awaiting an acknowledgement, and the pause runs only when the send was queued.
void TFiscalPrinterDetector::WriteCashRegisterConfig(const ByteString& frame) {
  channel_->Purge();
  if (!Send(ByteString(1, ctl::ENQ)) || !Expect(cash::ACK))
    return;
  if (!Send(BuildCashRegisterFrame(cash::WriteRequestPayload())) || !Expect(cash::ACK))
    return;
  if (Send(frame))
    Pause(kSwitchSettleMs);
}

// Purging first keeps unread device answers from being mistaken for a reply after the switch.
void TFiscalPrinterDetector::SelectHalvernByXml() {
  channel_->Purge();
  if (Send(ProtocolSelectXmlPacket(PrinterProtocol::Halvern)))
    Pause(kSwitchSettleMs);
}

}  // namespace kestra::link
