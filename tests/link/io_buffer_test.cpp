// Copyright (c) 2026 Kestra workbench developers.
// The I/O buffer's packet and terminator rules and the config string reader.
#include "link/io_buffer.h"

#include <gtest/gtest.h>

#include <thread>

#include "link/config_string.h"

namespace kestra::link {
namespace {

const std::string P1 = "\x1bP#n\x1b\\";
const std::string P2 = "\x1bP1#E0\x1b\\";

TEST(IOBuffer, TakePacketCutsTheOutputIntoWrites) {
  struct Case {
    std::string queued;
    std::vector<std::string> writes;
  };
  const Case cases[] = {
      {"\x05", {"\x05"}},
      {P1, {P1}},
      {P1 + P2, {P1, P2}},
      {"<pakiet><dle_pl/></pakiet>", {"<pakiet><dle_pl/></pakiet>"}},
      // Bytes in front of a packet go first, on their own.
      {"\x10" + P1, {"\x10", P1}},
      // A packet without its end is sent as queued rather than held forever.
      {"\x1bPabc", {"\x1bPabc"}},
  };
  for (const auto& c : cases) {
    TIOBuffer b;
    b.Append(c.queued);
    std::vector<std::string> writes;
    for (std::string w = b.TakePacket(); !w.empty(); w = b.TakePacket())
      writes.push_back(w);
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(b.BytesOut(), c.queued.size());
  }
}

TEST(IOBuffer, TakeUpToFollowsTheTerminatorListOrder) {
  TIOBuffer b;
  b.Append("\x1bPx\x1b\\<pakiet/></pakiet>rest");
  // "</pakiet>" is first in the list, so it wins although ESC \ comes earlier.
  EXPECT_EQ(b.TakeUpTo(std::size_t(-1), {"", "</pakiet>", "\x1b\\"}),
            "\x1bPx\x1b\\<pakiet/></pakiet>");
  EXPECT_EQ(b.TakeUpTo(std::size_t(-1), {"</pakiet>"}), "");  // not there: nothing taken
  EXPECT_EQ(b.TakeUpTo(5, {}), "");                           // only 4 bytes left
  EXPECT_EQ(b.TakeUpTo(4, {}), "rest");
  EXPECT_EQ(b.Size(), 0u);
}

TEST(IOBuffer, NewDataFlagAndWaiting) {
  TIOBuffer b;
  EXPECT_FALSE(b.TakeNewDataFlag());
  b.Append("");
  EXPECT_FALSE(b.TakeNewDataFlag());
  EXPECT_EQ(b.BytesIn(), 0u);
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    b.Append("x");
  });
  EXPECT_TRUE(b.WaitForNewData(5000));
  t.join();
  EXPECT_TRUE(b.TakeNewDataFlag());
  EXPECT_FALSE(b.TakeNewDataFlag());
  EXPECT_FALSE(b.WaitForNewData(20));
}

TEST(ConfigString, KeysAreReadAsItemsWithDefaults) {
  const std::string cfg =
      "PortName=TCP/IP;TCPIPDetectionTimeout=900;Host= 10.0.0.5 ;Port=;Speed=abc|DataBits=7";
  EXPECT_EQ(ConfigValue(cfg, "Host"), "10.0.0.5");
  EXPECT_EQ(ConfigValue(cfg, "Port", "5000"), "5000");  // empty value
  EXPECT_EQ(ConfigValue(cfg, "Missing", "d"), "d");
  EXPECT_EQ(ConfigValue(cfg, "DataBits"), "7");                   // after "|"
  EXPECT_EQ(ConfigValue(cfg, "DetectionTimeout", "500"), "500");  // not inside another key
  EXPECT_EQ(ConfigValue(cfg, "TCPIPDetectionTimeout"), "900");
  EXPECT_EQ(ConfigNumber(cfg, "Speed", 57600), 57600);
  EXPECT_EQ(LinkKindOf(cfg), TLinkKind::TcpIp);
  EXPECT_EQ(LinkKindOf("PortName=VantorCommHub;"), TLinkKind::Hub);
  EXPECT_EQ(LinkKindOf(""), TLinkKind::Serial);
}

TEST(ConfigString, ChannelSettingsFallBackToTheirDefaults) {
  const auto d = ParseChannelSettings("");
  EXPECT_EQ(d.portName, "COM1");
  EXPECT_EQ(d.speed, 57600);
  EXPECT_EQ(d.readTimeout, 1000);
  EXPECT_TRUE(d.decreaseLogSize);
  const auto s = ParseChannelSettings(
      "PortName=/dev/ttyUSB0;Speed=14400;DataBits=4;StopBits=5;Parity=Q;FlowControl=Hardware;"
      "ReadTimeout=-5;DecreaseLogSize=0;HubChannelID=x;ConnectToHubAsMaster=0;");
  EXPECT_EQ(s.portName, "/dev/ttyUSB0");
  EXPECT_EQ(s.speed, 14400);
  EXPECT_EQ(s.dataBits, 8);
  EXPECT_EQ(s.stopBits, 3);
  EXPECT_EQ(s.parity, 'N');
  EXPECT_EQ(s.flowControl, 'H');
  EXPECT_EQ(s.readTimeout, 1000);
  EXPECT_FALSE(s.decreaseLogSize);
  EXPECT_EQ(s.hubChannelId, 1);
  EXPECT_FALSE(s.connectToHubAsMaster);
  EXPECT_EQ(ParseChannelSettings("Speed=12345;").speed, 57600);
  EXPECT_EQ(ParseChannelSettings("Parity=M;DataBits=5;StopBits=2").parity, 'M');
}

}  // namespace
}  // namespace kestra::link
