// Copyright (c) 2026 Kestra workbench developers.
// Device detection: the probe answers on their own, and whole searches over
// pseudo-terminals against the emulator in each protocol, a silent line, a
// held port and devices that answer nonsense.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "emulator/emulator_server.h"
#include "link/communication.h"
#include "link/fiscal_printer_detector.h"
#include "link/link/pty_peer.h"
#include "protocol/packet.h"
#include "support/emulator_line.h"

namespace kestra::link {
namespace {

namespace fs = std::filesystem;
using emulator::TEmulatorOptions;
using emulator::TEmulatorServer;
using emulator::TLineProtocol;
using protocol::BuildCashRegisterFrame;
using protocol::ByteString;
using testing::PtyPeer;

// ----------------------------------------------------------- probe answers

// A configuration frame whose pairs (positions 11, 13, 15, 17, 19 with the
// STX at 1) are given.
ByteString ConfigFrame(const std::string& pairs) {
  // Header "SA#00" and the register number "0001" in front of the pairs.
  return BuildCashRegisterFrame("SA#000001" + pairs + "0000");
}

// Each case gives a register answer and the frame SwitchTangoToPc2 should return. The first pair
// equal to "01", scanning from position 11, becomes "0A" and the frame is rebuilt around it. An
// answer with no such pair, or one that is not a whole valid frame, yields nullopt.
TEST(TangoSwitch, ChangesTheFirstPairHolding01) {
  struct Case {
    const char* name;
    ByteString answer;
    std::optional<ByteString> expected;
  };
  // Flipping the last checksum character between '0' and '1' always makes it differ from the right
  // one, whatever it was.
  ByteString badChecksum = ConfigFrame("0001000000");
  badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
  ByteString etb = ConfigFrame("0100000000");
  // The byte just before the four checksum characters is the frame's end byte. Replacing it with
  // ETB means the checksum must be recomputed for the frame to stay valid.
  etb[etb.size() - 5] = protocol::ctl::ETB;
  // This is the payload between the leading STX and the end byte. Its length is the size minus the
  // STX, the end byte and the four checksum digits, hence size - 6.
  const ByteString etbPayload = etb.substr(1, etb.size() - 6);
  // The sum covers the end byte too, so it is taken over the payload followed by ETB.
  const unsigned sum = protocol::CashRegisterChecksum(etbPayload + protocol::ctl::ETB);
  const char* hex = "0123456789ABCDEF";
  // These are four upper-case hex digits, most significant nibble first; a sum of 0x1A2F gives
  // "1A2F".
  const std::string digits = {hex[(sum >> 12) & 15], hex[(sum >> 8) & 15], hex[(sum >> 4) & 15],
                              hex[sum & 15]};
  // Only the old checksum is cut off and replaced, so the STX, the payload and the ETB stay in
  // place.
  etb = etb.substr(0, etb.size() - 4) + digits;
  const Case cases[] = {
      {"01 at 13 and 17: only 13", ConfigFrame("0001000100"), ConfigFrame("000A000100")},
      {"01 at 11", ConfigFrame("0100000000"), ConfigFrame("0A00000000")},
      {"01 at 19", ConfigFrame("0000000001"), ConfigFrame("000000000A")},
      {"no 01", ConfigFrame("000A000000"), std::nullopt},
      {"01 off a pair boundary is not a pair", ConfigFrame("0010000000"), std::nullopt},
      {"wrong checksum", badChecksum, std::nullopt},
      {"half a frame", ConfigFrame("0001000000").substr(0, 12), std::nullopt},
      {"too short for the pairs", BuildCashRegisterFrame("SA#0001"), std::nullopt},
      {"ended by ETB", etb, ConfigFrame("0A00000000")},
      {"empty", "", std::nullopt},
  };
  // The case name goes into the failure message so that a failing row can be told apart.
  for (const auto& c : cases)
    EXPECT_EQ(SwitchTangoToPc2(c.answer), c.expected) << c.name;
}

// Each probe kind has its own acceptor. The DLE rows pin that bit 4 must be set and bit 7 clear
// while the low bits are free. The cash rows need a complete frame with a good checksum. The XML
// rows need the closing tag after an opening one, with noise in front allowed.
TEST(ProbeAnswers, AcceptOnlyWhatTheProbeAskedFor) {
  struct Case {
    const char* name;
    bool (*accepts)(const ByteString&);
    ByteString answer;
    bool expected;
  };
  const Case cases[] = {
      {"DLE 0x70", IsDleProbeAnswer, "\x70", true},
      {"DLE 0x7C: bit 3 not tested", IsDleProbeAnswer, "\x7C", true},
      {"DLE 0x77", IsDleProbeAnswer, "\x77", true},
      {"DLE 0x60: bit 4 clear", IsDleProbeAnswer, "\x60", false},
      {"DLE 0xF0: bit 7 set", IsDleProbeAnswer, "\xF0", false},
      {"DLE nothing", IsDleProbeAnswer, "", false},
      {"cash frame", IsCashRegisterAnswer, ConfigFrame("0100000000"), true},
      {"cash half frame", IsCashRegisterAnswer, ConfigFrame("0100000000").substr(0, 20), false},
      {"cash garbage", IsCashRegisterAnswer, "\x02~~~~\x03zzzz", false},
      {"xml status", IsXmlProbeAnswer, "<pakiet><dle_pl online=\"tak\"/></pakiet>", true},
      {"xml after noise", IsXmlProbeAnswer, "~~<pakiet><blad kod=\"1\"/></pakiet>", true},
      {"xml end alone", IsXmlProbeAnswer, "garbage</pakiet>", false},
      {"xml not ended", IsXmlProbeAnswer, "<pakiet><dle_pl/>", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.accepts(c.answer), c.expected) << c.name;
}

// ------------------------------------------------------------ whole searches

// Records what the detector shows and answers its questions from a script.
class TRecordingView : public IDetectionView {
 public:
  // Holds the step count from the last ShowProgress call.
  int steps = 0;
  // Records every position reported, in order, across all passes.
  std::vector<int> positions;
  std::vector<std::string> texts;
  // Records the messages given through Inform; a successful or failed search leaves exactly one
  // here.
  std::vector<std::string> informed;
  // Records the questions put through Ask; each one gets the same scripted answer.
  std::vector<std::string> asked;
  bool answer = true;
  int cancelAtPosition = 0;  // the user presses Esc and confirms there
  // shown counts progress windows opened, so 2 means the detector ran a second search; closed
  // counts closes.
  int shown = 0, closed = 0;

  // The title is ignored; only the step count is kept.
  void ShowProgress(const std::string&, int s) override {
    steps = s;
    ++shown;
  }
  void SetProgressText(const std::string& text) override { texts.push_back(text); }
  void SetProgressPosition(int position) override {
    positions.push_back(position);
    // Throwing from the progress update is how a confirmed Esc reaches the detector, leaving
    // Detect by exception.
    if (position == cancelAtPosition)
      throw EOperationCancelledByUser(messages::kOperationCancelled);
  }
  void CloseProgress() override { ++closed; }
  void Inform(const std::string& text) override { informed.push_back(text); }
  bool Ask(const std::string& question) override {
    asked.push_back(question);
    return answer;
  }
};

// These are five speeds; with two ports they give the ten progress steps the first search test
// expects.
const std::vector<std::string> kSpeeds = {"9600", "19200", "38400", "57600", "115200"};

using kestra::testing::EmulatorLine;

// A far device that answers the bytes it receives from a table (a byte with
// several answers gives them in turn), or pours out noise without end; it
// runs until destroyed.
class ScriptedDevice {
 public:
  // thread_ is declared last, so the pty, the reply table, the turn counters and the stop flag are
  // all built before Run starts on the new thread.
  explicit ScriptedDevice(std::map<char, std::vector<ByteString>> replies, ByteString endless = {})
      : replies_(std::move(replies)), endless_(std::move(endless)), thread_([this] { Run(); }) {}
  // Run checks stop_ once per loop, so join returns within one poll timeout plus a write.
  ~ScriptedDevice() {
    stop_ = true;
    thread_.join();
  }
  std::string Path() const { return pty_.Path(); }

 private:
  void Run() {
    // A full line drops what does not fit instead of holding the device.
    ::fcntl(pty_.MasterFd(), F_SETFL, ::fcntl(pty_.MasterFd(), F_GETFL) | O_NONBLOCK);
    while (!stop_) {
      pollfd p{pty_.MasterFd(), POLLIN, 0};
      // With endless noise the wait is 1 ms, so the noise keeps flowing between reads; otherwise
      // 20 ms bounds how long a stop takes to be seen.
      if (::poll(&p, 1, endless_.empty() ? 20 : 1) > 0 && (p.revents & POLLIN)) {
        char buf[256];
        const ssize_t n = ::read(pty_.MasterFd(), buf, sizeof buf);
        // Every received byte is looked up on its own, so one read holding ENQ and ETX yields both
        // replies in order; bytes with no entry get nothing.
        for (ssize_t i = 0; i < n; ++i)
          if (auto it = replies_.find(buf[i]); it != replies_.end()) {
            // turn_ counts answers per byte and the modulo cycles through them. With {frame, EOT}
            // for ACK, the first ACK gets the frame, the second gets EOT and the third gets the
            // frame again.
            const ByteString& reply = it->second[turn_[buf[i]]++ % it->second.size()];
            // The write result is ignored; on the non-blocking master a full buffer loses the
            // reply rather than stalling the loop.
            [[maybe_unused]] auto written = ::write(pty_.MasterFd(), reply.data(), reply.size());
          }
      }
      if (!endless_.empty()) {
        // Noise goes out on every loop, whether or not anything was read.
        [[maybe_unused]] auto written = ::write(pty_.MasterFd(), endless_.data(), endless_.size());
      }
    }
  }
  PtyPeer pty_;
  std::map<char, std::vector<ByteString>> replies_;
  ByteString endless_;
  // Only the device thread touches this, so it needs no lock.
  std::map<char, std::size_t> turn_;
  // This is atomic because the destructor sets it from a different thread than the one that reads
  // it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// view and channel are declared before detector, so both exist when the detector is built from
// them. ports and speeds replace the detector's own lists after construction.
struct Search {
  TRecordingView view;
  TCommunication channel;
  TFiscalPrinterDetector detector{&channel, view};
  Search(std::vector<std::string> ports, std::vector<std::string> speeds) {
    detector.ports = std::move(ports);
    detector.speeds = std::move(speeds);
  }
};

// Step positions run port by port. The silent port takes positions 1 to 5, then the printer's
// 9600, 19200, 38400 and 57600 give 6 to 9. Finding it at 57600 therefore stops the first pass at
// step 9 of 10.
TEST(Detection, BarStepsFindAPrinterOnTheSecondPortAt57600AtStep9) {
  PtyPeer silent;
  EmulatorLine printer(TLineProtocol::Halvern, 57600);
  Search s({silent.Path(), printer.Path()}, kSpeeds);
  ASSERT_TRUE(s.detector.Detect());
  EXPECT_EQ(s.detector.FoundPort(), printer.Path());
  EXPECT_EQ(s.detector.FoundSpeed(), "57600");
  EXPECT_EQ(s.view.steps, 10);
  EXPECT_EQ(s.view.positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(s.view.texts.back(), messages::DetectPass1Text(printer.Path(), "57600"));
  EXPECT_EQ(s.view.informed,
            (std::vector<std::string>{messages::PrinterFound(printer.Path(), "57600")}));
  // A printer already speaking its own protocol needs no switch, so nothing is asked.
  EXPECT_TRUE(s.view.asked.empty());
  EXPECT_GE(s.view.closed, 1);
}

// The held port cannot be opened, so it gets one text but two positions per pass. Three passes of
// four positions give twelve, with positions starting again at 1 in each pass.
TEST(Detection, AHeldPortIsTriedOncePerPassAndNothingFoundGivesTheAdvice) {
  PtyPeer held, silent;
  TCommunication holder;  // another program has the port
  // The holder opens the port with the same probe configuration the detector builds.
  holder.SetConfigString(TFiscalPrinterDetector::ProbeConfig(held.Path(), "9600"));
  ASSERT_TRUE(holder.Open());
  Search s({held.Path(), silent.Path()}, {"9600", "19200"});
  EXPECT_FALSE(s.detector.Detect());
  // Per pass: the held port's first speed, its last step at once, then the
  // silent port's two speeds.
  const std::vector<int> pass = {1, 2, 3, 4};
  std::vector<int> expected;
  // Three passes each report the same four positions.
  for (int i = 0; i < 3; ++i)
    expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(s.view.positions, expected);
  EXPECT_EQ(s.view.texts, (std::vector<std::string>{
                              messages::DetectPass1Text(held.Path(), "9600"),
                              messages::DetectPass1Text(silent.Path(), "9600"),
                              messages::DetectPass1Text(silent.Path(), "19200"),
                              messages::DetectPass2Text(held.Path(), "9600"),
                              messages::DetectPass2Text(silent.Path(), "9600"),
                              messages::DetectPass2Text(silent.Path(), "19200"),
                              messages::DetectPass3Text(held.Path(), "9600"),
                              messages::DetectPass3Text(silent.Path(), "9600"),
                              messages::DetectPass3Text(silent.Path(), "19200"),
                          }));
  // The advice comes only after all three passes fail, and only once.
  EXPECT_EQ(s.view.informed, (std::vector<std::string>{messages::kNothingFound}));
  EXPECT_TRUE(s.detector.FoundPort().empty());
  EXPECT_TRUE(holder.IsOpen());  // the holder keeps its port
}

// One port at one speed makes each pass a single step. The cash register is first answered in pass
// 2 and XML in pass 3, and the one question asked tells which. Yes switches the device and starts
// a second search that finds it in the printer protocol. No leaves the device as it was.
TEST(Detection, EachProtocolOfTheEmulatorWithTheSwitchAnsweredYesOrNo) {
  struct Case {
    const char* name;
    TLineProtocol protocol;
    bool answer;
    int passes;  // the pass that finds it first
  };
  const Case cases[] = {
      {"cash register, Yes: switched to PC2, found again by DLE", TLineProtocol::CashRegister, true,
       2},
      {"cash register, No: still selected", TLineProtocol::CashRegister, false, 2},
      {"XML, Yes: switched to HALVERN, found again by DLE", TLineProtocol::Xml, true, 3},
      {"XML, No: still selected", TLineProtocol::Xml, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatorLine device(c.protocol);
    // The configuration is read before the search so that afterwards it shows exactly what the
    // switch changed.
    const std::string before = device.Server().CashRegisterConfiguration();
    Search s({device.Path()}, {"19200"});
    s.view.answer = c.answer;
    ASSERT_TRUE(s.detector.Detect());
    EXPECT_EQ(s.detector.FoundPort(), device.Path());
    EXPECT_EQ(s.detector.FoundSpeed(), "19200");
    ASSERT_EQ(s.view.asked.size(), 1u);
    EXPECT_EQ(s.view.asked[0], c.passes == 2 ? messages::TangoFound(device.Path())
                                             : messages::XmlFound(device.Path()));
    const std::string after = device.Server().CashRegisterConfiguration();
    const bool xml = device.Server().WithModel([](auto& m) { return m.XmlProtocol(); });
    if (c.answer) {
      // The repeated search found it speaking the printer protocol.
      EXPECT_EQ(s.view.informed,
                (std::vector<std::string>{messages::PrinterFound(device.Path(), "19200")}));
      // Two progress windows mean the first search and the repeated one after the switch.
      EXPECT_EQ(s.view.shown, 2);
      if (c.protocol == TLineProtocol::CashRegister) {
        // Only the two characters at index 11 change, from "01" to "0A"; everything around them is
        // compared equal.
        EXPECT_EQ(before.substr(11, 2), "01");
        EXPECT_EQ(after.substr(11, 2), "0A");
        EXPECT_EQ(after.substr(0, 11) + after.substr(13), before.substr(0, 11) + before.substr(13));
      }
      // After Yes the emulator is out of XML mode for either starting protocol.
      EXPECT_FALSE(xml);
    } else {
      EXPECT_TRUE(s.view.informed.empty());
      EXPECT_EQ(after, before);
      // After No an XML device stays in XML mode and a register stays out of it.
      EXPECT_EQ(xml, c.protocol == TLineProtocol::Xml);
    }
  }
}

// Each fake device answers just well enough to look like something, and every case must end with
// no device and the single nothing-found advice.
TEST(Detection, NonsenseAnswersAreNegativeProbes) {
  const char ACK = cash::ACK, EOT = cash::EOT, ENQ = protocol::ctl::ENQ, ETX = protocol::ctl::ETX;
  ByteString wrongChecksum = ConfigFrame("0100000000");
  wrongChecksum.back() = wrongChecksum.back() == '0' ? '1' : '0';
  struct Case {
    const char* name;
    std::map<char, std::vector<ByteString>> replies;
    ByteString endless;
  };
  // Every exchange step answered as a register would, then a bad frame.
  auto registerWith = [&](const ByteString& frame) {
    // This plays the register's exchange: ENQ and ETX are acknowledged, EOT is answered with ENQ,
    // and ACK is answered first with the given frame, then EOT, alternating.
    return std::map<char, std::vector<ByteString>>{
        {ENQ, {{ACK}}}, {ETX, {{ACK}}}, {EOT, {{ENQ}}}, {ACK, {frame, {EOT}}}};
  };
  // The endless frame is an STX followed by 8000 bytes with no end byte, and the XML case opens
  // its packet without closing it; neither may be taken as an answer.
  const Case cases[] = {
      {"wrong checksum", registerWith(wrongChecksum), {}},
      {"half a frame, then silence", registerWith(ConfigFrame("0100000000").substr(0, 15)), {}},
      {"garbage for every byte",
       {{ENQ, {"\x01\x02"}}, {protocol::ctl::DLE, {"\x8F"}}, {'>', {"?"}}},
       {}},
      {"noise without end", {}, ByteString(64, '\x00')},
      {"an endless frame", registerWith("\x02" + ByteString(8000, 'x')), {}},
      {"XML without its end", {{'>', {"<pakiet><dle_pl"}}}, {}},
  };
  // Each case builds a fresh device and search, so no turn counter or open port carries over.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDevice device(c.replies, c.endless);
    Search s({device.Path()}, {"9600"});
    EXPECT_FALSE(s.detector.Detect());
    EXPECT_EQ(s.view.informed, (std::vector<std::string>{messages::kNothingFound}));
  }
}

// The device acknowledges every switch yet keeps answering with the "01" frame, so each search
// offers the switch again. The detector stops after kMaxSwitches questions and still reports the
// port as found.
TEST(Detection, ASwitchThatNeverTakesIsOfferedAFewTimesOnly) {
  // Acknowledges everything, keeps its TANGO configuration.
  const ByteString frame = ConfigFrame("0100000000");
  ScriptedDevice device({{protocol::ctl::ENQ, {{cash::ACK}}},
                         {protocol::ctl::ETX, {{cash::ACK}}},
                         {cash::EOT, {{protocol::ctl::ENQ}}},
                         {cash::ACK, {frame, {cash::EOT}}}});
  Search s({device.Path()}, {"9600"});
  EXPECT_TRUE(s.detector.Detect());
  EXPECT_EQ(s.detector.FoundPort(), device.Path());
  EXPECT_EQ(s.view.asked.size(), static_cast<std::size_t>(TFiscalPrinterDetector::kMaxSwitches));
}

// Cancelling at the third position throws out of Detect. The progress is closed exactly once and
// the channel is left closed.
TEST(Detection, CancelStopsTheSearchAndClosesTheProgress) {
  PtyPeer a, b;
  Search s({a.Path(), b.Path()}, {"9600", "19200"});
  s.view.cancelAtPosition = 3;
  EXPECT_THROW(s.detector.Detect(), EOperationCancelledByUser);
  EXPECT_EQ(s.view.positions, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(s.view.closed, 1);
  EXPECT_FALSE(s.channel.IsOpen());
}

}  // namespace
}  // namespace kestra::link
