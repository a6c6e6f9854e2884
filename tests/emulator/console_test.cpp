// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's transmission tunnel, console display and notification flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "emulator/printer_model.h"
#include "protocol/charset.h"
#include "protocol/packet.h"
#include "protocol/status.h"
#include "protocol/text.h"

namespace kestra::emulator {
namespace {

namespace ctl = kestra::controller;
using protocol::BuildPacket;
using protocol::kSendNormal;

const std::string kOpen = "3;99;2^x1/01\r";
const std::string kClose = "3;99;2^x1/02\r";

// What a workbench sees of one command: the answer body (frame and checksum
// checked and removed), or the error number when nothing came back.
struct TReply {
  std::string body;
  int error = 0;
};

class TConsoleModelTest : public ::testing::Test {
 protected:
  TPrinterModel model{[] { return std::time_t{1800000000}; }};

  std::string Raw(const std::string& body) {
    std::string out;
    for (const auto& a : model.Feed(BuildPacket(body, kSendNormal)))
      out += a.bytes;
    return out;
  }
  TReply Send(const std::string& body) {
    const std::string answer = Raw(body);
    if (answer.empty()) {
      const auto code = protocol::ParseLastErrorAnswer(Raw("#n"));
      return {"", code.value_or(-1)};
    }
    protocol::CheckPacket(answer);  // a malformed answer fails the test here
    const std::string inner = protocol::StripFrame(answer);
    return {inner.substr(0, inner.size() - 2), 0};
  }
  std::string Write(const std::string& text) {
    return Send(
               ctl::TunnelWrite(99, static_cast<int>(text.size()), protocol::BytesToHex(text)).body)
        .body;
  }
};

TEST_F(TConsoleModelTest, ConsoleModeGatesTheDisplay) {
  // Before the console mode is opened nothing may reach the display.
  EXPECT_EQ(Send(ctl::TunnelWrite(99, 3, "416C61").body).error, 82);
  EXPECT_FALSE(model.Tunnel().consoleMode);
  EXPECT_EQ(Send(kOpen).body, "3;99^x1/");
  EXPECT_TRUE(model.Tunnel().consoleMode);
  EXPECT_EQ(Write("Ala ma kota"), "3;99^x11/");
  EXPECT_EQ(model.ConsoleText(), "Ala ma kota");
  // A form feed clears what is shown; the channel keeps every byte written.
  EXPECT_EQ(Write("\x0c"
                  "Dzie\xa4"),
            "3;99^x6/");  // Mazovia, as the workbench sends it
  EXPECT_EQ(model.ConsoleText(), "Dzień");
  EXPECT_EQ(Send(kClose).body, "3;99^x1/");
  EXPECT_FALSE(model.Tunnel().consoleMode);
  EXPECT_EQ(model.Tunnel().output.at(99), std::string("\x01"
                                                      "Ala ma kota\x0c"
                                                      "Dzie\xa4\x02",
                                                      19));
  // Opening again starts with an empty display; switching on and writing in
  // one command is allowed, switching off and writing is not.
  EXPECT_EQ(Write("\x01Nowy"), "3;99^x5/");
  EXPECT_EQ(model.ConsoleText(), "Nowy");
  EXPECT_EQ(Send(ctl::TunnelWrite(99, 2, "0241").body).error, 82);
  EXPECT_EQ(model.ConsoleText(), "Nowy");  // a refused write changed nothing
  EXPECT_TRUE(model.Tunnel().consoleMode);
}

TEST_F(TConsoleModelTest, PolishTextTypedOnTheKeyboardArrivesInThePrinterCodePage) {
  model.TypeOnConsole("Zażółć");
  const std::string expected =
      protocol::ConvertText("Za\xbf\xf3\xb3\xe6", protocol::CharacterSet::Mazovia);
  EXPECT_EQ(model.Tunnel().input.at(99), expected);
  EXPECT_EQ(Send(ctl::TunnelOpen(99, 0).body).body, "1;99^x6/");
  EXPECT_EQ(Send(ctl::TunnelRead(99, 6).body).body,
            "2;99^x6/" + protocol::BytesToHex(expected) + "/");
}

TEST_F(TConsoleModelTest, ReadsHandOutWhatWaitsInOrderAndAtMost256Bytes) {
  model.QueueTunnelInput(99, "abcdef");
  model.QueueTunnelInput(98, "XY");
  const struct {
    std::string body;
    std::string answer;
  } steps[] = {
      {ctl::TunnelRead(99, 4).body, "2;99^x4/61626364/"},
      {ctl::TunnelOpen(99, 0).body, "1;99^x2/"},
      {ctl::TunnelRead(99, 10).body, "2;99^x2/6566/"},
      {ctl::TunnelRead(99, 10).body, "2;99^x0//"},
      {ctl::TunnelOpen(98, 0).body, "1;98^x2/"},
      {ctl::TunnelClose(98, 0).body, "0;98^x2/"},  // closing drops what waits
      {ctl::TunnelOpen(98, 0).body, "1;98^x0/"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.body);
    EXPECT_EQ(Send(s.body).body, s.answer);
  }
  model.QueueTunnelInput(99, std::string(300, 'z'));
  std::string hex;
  for (int i = 0; i < 256; ++i)
    hex += "7A";
  EXPECT_EQ(Send(ctl::TunnelRead(99, 1000).body).body, "2;99^x256/" + hex + "/");
  EXPECT_EQ(Send(ctl::TunnelOpen(99, 0).body).body, "1;99^x44/");
  // Bytes for a channel the printer does not serve go nowhere.
  model.QueueTunnelInput(5, "lost");
  EXPECT_EQ(model.Tunnel().input.count(5), 0u);
}

TEST_F(TConsoleModelTest, SecondPortWritesAreKeptWithoutDisplay) {
  EXPECT_EQ(Send(ctl::TunnelWrite(98, 2, "0A0b").body).body, "3;98^x2/");
  EXPECT_EQ(model.Tunnel().output.at(98), "\x0a\x0b");
  EXPECT_EQ(model.ConsoleText(), "");
}

TEST_F(TConsoleModelTest, MalformedTunnelAndNotificationCommandsAreRefused) {
  const struct {
    std::string body;
    int error;
  } cases[] = {
      {"3;99;2^x2/41\r", 4},      // fewer bytes than declared
      {"3;99;2^x1/4G\r", 4},      // not hexadecimal
      {"3;99;2^x1/041\r", 4},     // odd number of digits
      {"3;97;2^x1/01\r", 4},      // a channel the printer does not serve
      {"3;99^x1/01\r", 3},        // the queue parameter missing
      {"7;99;2^x0/\r", 4},        // no such function
      {"2;99;1^x/\r", 4},         // read without a count
      {"2;99;1^x\r", 4},          // read without any field
      {"1^e12ab/0/\r", 4},        // mask not a number
      {"1^e4294967296/0/\r", 4},  // mask wider than 32 bits
      {"1^e1966080/\r", 4},       // options field missing
      {"5^e//", 4},               // no such function
      {"^e//", 3},                // no function at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const TReply r = Send(c.body);
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.error, c.error);
  }
  EXPECT_EQ(model.Tunnel().mask, 0x1E0000u);  // no refused command changed the mask
}

TEST_F(TConsoleModelTest, PollReportsEnabledFlagsAndConsoleRequestsOnce) {
  EXPECT_EQ(Send("9^e//").body, "9^e0/");
  model.TypeOnConsole("1");
  model.QueueTunnelInput(98, "2");
  model.RequestConsoleMode(true);
  const std::uint32_t all = (1u << 17) | (1u << 18) | (1u << 19);
  EXPECT_EQ(Send("9^e//").body, "9^e" + std::to_string(all) + "/");
  // The request was reported; the data flags stay while data waits.
  EXPECT_EQ(Send("9^e//").body, "9^e" + std::to_string(all & ~(1u << 19)) + "/");
  Send(ctl::TunnelRead(99, 10).body);
  EXPECT_EQ(Send("9^e//").body, "9^e" + std::to_string(1u << 18) + "/");

  // Only the console's data flag enabled: the rest is held back, not lost.
  EXPECT_EQ(Raw("1^e131072/0/\r"), "");
  EXPECT_EQ(model.Tunnel().mask, 131072u);
  model.RequestConsoleMode(false);
  model.TypeOnConsole("3");
  EXPECT_EQ(Send("9^e//").body, "9^e131072/");
  EXPECT_EQ(Raw("1^e1966080/0/\r"), "");
  EXPECT_EQ(Send("9^e//").body, "9^e" + std::to_string((1u << 17) | (1u << 18) | (1u << 20)) + "/");
  EXPECT_EQ(Raw("1^e0/0/\r"), "");
  EXPECT_EQ(Send("9^e//").body, "9^e0/");
}

TEST_F(TConsoleModelTest, ScreenWrapsRowsOfTwentyAndKeepsTheLastRows) {
  Send(kOpen);
  Write(std::string(25, 'a') + "\r\nB\rC");
  EXPECT_EQ(model.ConsoleScreen(), (std::vector<std::string>{std::string(20, 'a'), "aaaaa", "C"}));
  Write("\n1\n2\n3");
  EXPECT_EQ(model.ConsoleScreen(), (std::vector<std::string>{"C", "1", "2", "3"}));
  EXPECT_EQ(model.ConsoleScreen(2), (std::vector<std::string>{"2", "3"}));
}

}  // namespace
}  // namespace kestra::emulator
