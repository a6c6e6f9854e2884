// Copyright (c) 2026 Kestra workbench developers.
// The hub's frames, connect requests and settings file, bad input first.
#include <gtest/gtest.h>

#include <string>

#include "hub/hub_settings.h"
#include "hub/hub_wire.h"

namespace kestra::hub {
namespace {

std::string Length(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
}

TEST(HubFrames, SplitFromAStreamFedByteByByte) {
  const std::string stream =
      EncodeFrame(kWrite, "abc") + EncodeFrame(kWritten, "") + EncodeFrame(kData, "\x1bP#s");
  TFrameReader reader;
  std::string types;
  std::string payloads;
  for (char c : stream) {
    ASSERT_TRUE(reader.Feed(&c, 1));
    while (auto f = reader.Next()) {
      types += f->type;
      payloads += f->payload + "|";
    }
  }
  EXPECT_EQ(types, "WKD");
  EXPECT_EQ(payloads, "abc||\x1bP#s|");
  EXPECT_EQ(reader.Pending(), 0u);
}

TEST(HubFrames, LengthsOutsideTheBoundBreakTheStream) {
  struct Case {
    std::string bytes;
    bool ok;
  };
  const Case cases[] = {
      {Length(0) + "W", false},
      {Length(kMaxPayload + 2) + "W", false},
      {Length(0xFFFFFFFF), false},
      {Length(kMaxPayload + 1) + "W", true},  // the largest frame is allowed (still incomplete)
      {Length(1) + "K", true},
  };
  for (const auto& c : cases) {
    TFrameReader reader;
    EXPECT_EQ(reader.Feed(c.bytes.data(), c.bytes.size()), c.ok) << c.bytes.size();
    EXPECT_EQ(reader.Broken(), !c.ok);
    if (!c.ok) {
      EXPECT_EQ(reader.Pending(), 0u);
      EXPECT_FALSE(reader.Feed("x", 1));
    }
  }
}

TEST(HubFrames, ConnectRequestRoundTripAndMalformedPayloads) {
  const TConnectRequest request{false, 12, "PC2", "Monitor"};
  const auto back = DecodeConnect(EncodeConnect(request));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->master);
  EXPECT_EQ(back->channel, 12);
  EXPECT_EQ(back->channelName, "PC2");
  EXPECT_EQ(back->linkName, "Monitor");

  const std::string good = EncodeConnect(request);
  const std::string bad[] = {
      "",
      good.substr(0, 6),
      good.substr(0, good.size() - 1),          // link name cut short
      good + "x",                               // trailing bytes
      std::string(1, '\x02') + good.substr(1),  // master flag neither 0 nor 1
      good.substr(0, 5) + "\xff" + "abc",       // name longer than the payload
  };
  for (const auto& payload : bad) {
    EXPECT_FALSE(DecodeConnect(payload)) << payload.size();
  }
}

TEST(HubSettings, ChannelsAndTheirErrors) {
  const auto channels = ParseHubSettings(
      "# the shop's lines\n"
      "1; PRNChannel1 ; /dev/ttyUSB0\n"
      "\n"
      "  3;uTax;tcp:127.0.0.1:6001;19200\n");
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[0].number, 1);
  EXPECT_EQ(channels[0].name, "PRNChannel1");
  EXPECT_EQ(channels[0].device, "/dev/ttyUSB0");
  EXPECT_EQ(channels[0].speed, 9600);
  EXPECT_EQ(channels[1].device, "tcp:127.0.0.1:6001");
  EXPECT_EQ(channels[1].speed, 19200);

  struct Case {
    const char* text;
    const char* says;
  };
  const Case bad[] = {
      {"1;a", "wiersz 1"},
      {"x;a;/dev/x", "błędny numer kanału"},
      {"-1;a;/dev/x", "błędny numer kanału"},
      {"1;;/dev/x", "brak nazwy"},
      {"1;a;", "brak urządzenia"},
      {"1;a;/dev/x;fast", "błędna prędkość"},
      {"1;a;/dev/x\n1;b;/dev/y", "wiersz 2: kanał 1 podany drugi raz"},
      {"1;a;/dev/x;9600;5", "oczekiwano"},
  };
  for (const auto& c : bad) {
    try {
      ParseHubSettings(c.text);
      ADD_FAILURE() << c.text;
    } catch (const EHubSettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace kestra::hub
