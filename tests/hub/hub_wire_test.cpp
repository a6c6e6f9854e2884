// Copyright (c) 2026 Kestra workbench developers.
// The hub's frames, connect requests and settings file, bad input first.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "hub/hub_settings.h"
#include "hub/hub_wire.h"

namespace kestra::hub {
namespace {

// A four-byte big-endian length, as each frame starts with.
std::string Length(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
}

// Fed one byte at a time, each frame completes only on its last byte, so Next is drained after
// every byte. The middle frame's empty payload gives the empty field between the two bars.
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

// The length counts the type byte as well as the payload. Zero leaves no room for a type,
// kMaxPayload+2 is one over the bound, and kMaxPayload+1 is the largest allowed. Length(1)+"K" is
// a whole frame with an empty payload.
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
    // A broken reader drops what it held and refuses anything fed to it later.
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
  // Each payload must be refused whole. The cases are: empty; cut short in the header or in the
  // link name; extra bytes at the end; a first byte that is not a valid master flag; and a name
  // length reaching past the payload's end.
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

// Lines starting with # and blank lines are skipped. Spaces around fields and at a line's start
// are trimmed. A line without a speed gets 9600.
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
      // Reached only when nothing was thrown.
      ADD_FAILURE() << c.text;
    } catch (const EHubSettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// A missing folder is created with mode 0700. A folder others may open, or a symbolic link in the
// folder's place, is refused. chmod is needed because create_directory's mode is narrowed by the
// umask.
TEST(HubSettings, SocketFolderMustBeTheUsersAlone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path root = dir.path().toStdString();
  // Missing: created owner-only.
  PrepareSocketFolder(root / "fresh" / "hub.sock");
  struct stat info {};
  ASSERT_EQ(::stat((root / "fresh").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Open to others, or not a folder at all: refused.
  std::filesystem::create_directory(root / "open");
  ::chmod((root / "open").c_str(), 0777);
  EXPECT_THROW(PrepareSocketFolder(root / "open" / "hub.sock"), EHubSettingsError);
  std::filesystem::create_directory_symlink(root / "fresh", root / "link");
  EXPECT_THROW(PrepareSocketFolder(root / "link" / "hub.sock"), EHubSettingsError);
}

// The path is chosen in this order: KESTRA_HUB_SOCKET as given, then kestra-hub.sock under
// XDG_RUNTIME_DIR, then a folder in /tmp named with the user's id. Both variables are put back
// afterwards, and one that was empty before is left unset.
TEST(HubSettings, SocketPathFollowsTheEnvironment) {
  const char* own = std::getenv("KESTRA_HUB_SOCKET");
  const std::string saved = own ? own : "";
  ::setenv("KESTRA_HUB_SOCKET", "/tmp/x/own.sock", 1);
  EXPECT_EQ(HubSocketPath(), "/tmp/x/own.sock");
  ::unsetenv("KESTRA_HUB_SOCKET");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedRuntime = runtime ? runtime : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(HubSocketPath(), "/run/user/4242/kestra-hub.sock");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(HubSocketPath().parent_path(), "/tmp/kestra-hub-" + std::to_string(::getuid()));
  if (!savedRuntime.empty()) {
    ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
  }
  if (!saved.empty()) {
    ::setenv("KESTRA_HUB_SOCKET", saved.c_str(), 1);
  }
}

}  // namespace
}  // namespace kestra::hub
