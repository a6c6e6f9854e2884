// Copyright (c) 2026 Kestra workbench developers.
// Packet checksum, framing, checks, splitters, XML and cash-register frames.
#include <gtest/gtest.h>

#include "protocol/errors.h"
#include "protocol/packet.h"

namespace kestra::protocol {
namespace {

const ByteString ESC = "\x1b";
// A framed packet opens with ESC 'P' and closes with ESC backslash; both markers are two bytes,
// which BadPacketOfSize below counts on.
const ByteString kStartF = "\x1bP";
const ByteString kEndF = "\x1b\\";

// One worked checksum: a body and the two uppercase hex digits PacketChecksum must return for it,
// with name turned into the test's suffix by the lambda at instantiation.
struct ChecksumCase {
  const char* name;
  ByteString body;
  const char* sum;
};

class ChecksumTest : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(ChecksumTest, MatchesWorkedValue) {
  EXPECT_EQ(PacketChecksum(GetParam().body), GetParam().sum);
}

// Every expected value here matches an XOR of the body bytes starting from 0xFF: "#n" gives
// 0xFF^0x23^0x6E = 0xB2, an empty body leaves 0xFF, and "\xFF\x0F" cancels the start value to
// leave 0x0F.
INSTANTIATE_TEST_SUITE_P(WorkedValues, ChecksumTest,
                         ::testing::Values(ChecksumCase{"LastError", "#n", "B2"},
                                           ChecksumCase{"ParamAndCommand", "0#e", "89"},
                                           ChecksumCase{"Status", "#s", "AF"},
                                           ChecksumCase{"TextFields", "1^c5\r2\r", "F4"},
                                           ChecksumCase{"Empty", "", "FF"},
                                           ChecksumCase{"HighBytes", "\xFF\x0F", "0F"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second argument acts as two flags in these cases: 1 appends the checksum, 2 wraps the result
// in the frame, 3 does both and 0 returns the body untouched; an empty body still gets the "FF"
// checksum.
TEST(BuildPacket, FlagsDecideChecksumAndFrame) {
  EXPECT_EQ(BuildPacket("#n", 3), kStartF + "#nB2" + kEndF);
  EXPECT_EQ(BuildPacket("#s", 2), kStartF + "#s" + kEndF);
  EXPECT_EQ(BuildPacket("#n", 1), "#nB2");
  EXPECT_EQ(BuildPacket("\x05", 0), "\x05");
  EXPECT_EQ(BuildPacket("", 3), kStartF + "FF" + kEndF);
}

// framed and validSum are checked separately, so a case can be framed yet fail the checksum, while
// no unframed case here is expected to pass it.
struct FrameCase {
  const char* name;
  ByteString text;
  bool framed;
  bool validSum;
};

class FrameTest : public ::testing::TestWithParam<FrameCase> {};

// CheckPacket tests the frame before the checksum: an unframed text must raise EInvalidPacketFrame
// even when its checksum is wrong too, and StripFrame must hand such text back unchanged.
TEST_P(FrameTest, FrameAndChecksumTests) {
  const auto& c = GetParam();
  EXPECT_EQ(IsFramedPacket(c.text), c.framed);
  EXPECT_EQ(HasValidChecksum(c.text), c.validSum);
  if (!c.framed) {
    EXPECT_EQ(StripFrame(c.text), c.text);
    EXPECT_THROW(CheckPacket(c.text), EInvalidPacketFrame);
  } else if (!c.validSum) {
    EXPECT_THROW(CheckPacket(c.text), EInvalidPacketCRC);
  } else {
    EXPECT_NO_THROW(CheckPacket(c.text));
  }
}

// Only one frame spanning the whole text counts: two packets back to back, a missing marker or one
// trailing byte all make it unframed. Checksum digits are compared without regard to case, and a
// frame with no checksum bytes inside, as BuildPacket gives with flag 2, fails the checksum.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTest,
    ::testing::Values(FrameCase{"Valid", kStartF + "#nB2" + kEndF, true, true},
                      FrameCase{"LowerCaseChecksum", kStartF + "#nb2" + kEndF, true, true},
                      FrameCase{"WrongChecksum", kStartF + "#nB3" + kEndF, true, false},
                      FrameCase{"TwoPacketsBackToBack",
                                kStartF + "#nB2" + kEndF + kStartF + "#nB2" + kEndF, false, false},
                      FrameCase{"NoStart", "#nB2" + kEndF, false, false},
                      FrameCase{"NoEnd", kStartF + "#nB2", false, false},
                      FrameCase{"TrailingByte", kStartF + "#nB2" + kEndF + "x", false, false},
                      FrameCase{"EmptyBodyFramed", kStartF + "FF" + kEndF, true, true},
                      FrameCase{"FrameOnly", kStartF + kEndF, true, false},
                      FrameCase{"FlagsTwoOnly", BuildPacket("1^c5\r2\r", 2), true, false},
                      FrameCase{"Empty", "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Outside a frame the last two bytes are taken as the checksum of everything before them; "#n"
// fails because it would have to be "FF", the checksum of an empty body, and one byte is too short
// to hold a checksum at all.
TEST(ChecksumOnUnframedText, LastTwoBytesAreTheChecksum) {
  EXPECT_TRUE(HasValidChecksum("#nB2"));
  EXPECT_FALSE(HasValidChecksum("#n"));
  EXPECT_FALSE(HasValidChecksum("B"));
}

// Error messages spell control bytes as names in angle brackets, ESC as <ESC> and NUL as <NUL>,
// and keep every other byte of the packet as received.
TEST(CheckPacket, MessagesShowTheTextInFullNotation) {
  try {
    CheckPacket(kStartF + "#nB3" + kEndF);
    FAIL();
  } catch (const EInvalidPacketCRC& e) {
    EXPECT_STREQ(e.what(), "Odebrany pakiet <ESC>P#nB3<ESC>\\ ma nieprawidłową sumę kontrolną.");
  }
  try {
    // The NUL byte is built with the count constructor because a string literal would end at it.
    CheckPacket(ByteString(1, '\0') + "#n" + kEndF);
    FAIL();
  } catch (const EInvalidPacketFrame& e) {
    EXPECT_STREQ(e.what(), "Odebrany pakiet <NUL>#n<ESC>\\ ma nieprawidłową ramkę.");
  }
}

// Frames a body of `total` bytes in all with a wrong checksum.
ByteString BadPacketOfSize(std::size_t total) {
  // The markers and the "00" checksum take six bytes, so total must exceed 6; for 1024 the body is
  // 1018 bytes. 'B' and 'Z' mark the body's first and last byte so a shortened message can be
  // checked at both ends.
  ByteString body(total - 6, 'a');
  body[0] = 'B';
  body[body.size() - 1] = 'Z';
  return kStartF + body + "00" + kEndF;
}

// At 1023 bytes the message quotes the whole packet and gives no size.
TEST(CheckPacket, ShortMessageBelow1024Bytes) {
  const ByteString text = BadPacketOfSize(1023);
  try {
    CheckPacket(text);
    FAIL();
  } catch (const EInvalidPacketCRC& e) {
    const std::string msg = e.what();
    EXPECT_EQ(msg.find("Odebrany pakiet <ESC>PBaaa"), 0u);
    EXPECT_EQ(msg.find("o rozmiarze"), std::string::npos);
  }
}

// From 1024 bytes on the message keeps the first and last 100 raw bytes, here ESC, 'P', 'B' and 97
// 'a', then 95 'a', "Z00", ESC and backslash, joins them with "..." between CR LF lines, and
// states the size grouped in thousands.
TEST(CheckPacket, ShortenedMessageFrom1024Bytes) {
  const ByteString text = BadPacketOfSize(1024);
  try {
    CheckPacket(text);
    FAIL();
  } catch (const EInvalidPacketCRC& e) {
    const std::string first = "<ESC>PB" + std::string(97, 'a');
    const std::string last = std::string(95, 'a') + "Z00<ESC>\\";
    const std::string expected =
        "Odebrany pakiet \r\n\r\n" + first + "\r\n...\r\n" + last +
        "\r\n\r\no rozmiarze 1 024 bajtów ma nieprawidłową sumę kontrolną.";
    EXPECT_EQ(std::string(e.what()), expected);
  }
}

// SplitPackets cuts both at CR LF and after each frame end, and keeps a piece only if it is one
// whole frame: "noise" before a spoils that piece, while "tail" after b is cut off and dropped on
// its own, leaving b.
TEST(SplitPackets, KeepsFramedPacketsDropsTheRest) {
  const ByteString a = BuildPacket("#s");
  const ByteString b = BuildPacket("1#E0", 2);
  EXPECT_EQ(SplitPackets(a + b), (TPackets{a, b}));
  EXPECT_EQ(SplitPackets("noise" + a + "\r\n" + b + "tail"), (TPackets{b}));
  EXPECT_EQ(SplitPackets("\r\n" + a + "\r\n\r\n" + b), (TPackets{a, b}));
  EXPECT_TRUE(SplitPackets("").empty());
  // A body holding CR LF is cut in two and neither piece is a packet.
  EXPECT_TRUE(SplitPackets(BuildPacket("a\r\nb")).empty());
}

// Unlike SplitPackets, text after the last frame is kept as its own entry, even an unfinished
// frame, and text with no frame at all is kept whole, while bytes before the first frame start are
// dropped.
TEST(SplitSentPackets, CutsAtFramesAndKeepsRemainder) {
  const ByteString a = BuildPacket("#s");
  const ByteString b = BuildPacket("0#e");
  EXPECT_EQ(SplitSentPackets(a + b), (TPackets{a, b}));
  EXPECT_EQ(SplitSentPackets(a + "\x05"), (TPackets{a, "\x05"}));
  EXPECT_EQ(SplitSentPackets("xx" + a), (TPackets{a}));
  EXPECT_EQ(SplitSentPackets("plain"), (TPackets{"plain"}));
  EXPECT_EQ(SplitSentPackets(a + kStartF + "unfinished"), (TPackets{a, kStartF + "unfinished"}));
}

struct ReframeCase {
  const char* name;
  ByteString in;
  ByteString out;
};

class ReframeTest : public ::testing::TestWithParam<ReframeCase> {};

// The old frame and the two checksum bytes before the frame end are dropped, each CR LF becomes
// CR, and the packet is built anew; even without a closing marker the last two bytes go, but text
// without a frame start, like "#n", keeps all its bytes as the body.
TEST_P(ReframeTest, RecomputesChecksum) {
  EXPECT_EQ(ReframePacket(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReframeTest,
    ::testing::Values(ReframeCase{"StaleChecksum", kStartF + "#n00" + kEndF, BuildPacket("#n")},
                      ReframeCase{"CrLfBecomesCr", kStartF + "1^c5\r\n2\r\n00" + kEndF,
                                  BuildPacket("1^c5\r2\r")},
                      ReframeCase{"TwoBytesKept", "#n", BuildPacket("#n")},
                      ReframeCase{"NoFrameEnd", kStartF + "#s00", BuildPacket("#s")},
                      ReframeCase{"Empty", "", BuildPacket("")}),
    [](const auto& info) { return std::string(info.param.name); });

// The compatible-mode body carries 0 where the XML one carries 2, and the XML setting packet for
// the third protocol carries 1. The XML switch is one send with kSendNormal; the compatible switch
// is two, the XML setting with value 0 sent raw with flags 0, then the older body form.
TEST(ProtocolSwitch, PacketsInBothLanguages) {
  EXPECT_EQ(ProtocolSelectBody(PrinterProtocol::Xml), "1^c5\r2\r");
  EXPECT_EQ(ProtocolSelectXmlPacket(PrinterProtocol::Halvern),
            "<pakiet><konfiguracja akcja=\"ustaw\"><ustaw identyfikator=\"5\">1</ustaw>"
            "</konfiguracja></pakiet>");
  const auto toXml = ProtocolSwitchSequence(PrinterProtocol::Xml);
  ASSERT_EQ(toXml.size(), 1u);
  EXPECT_EQ(toXml[0].flags, kSendNormal);
  const auto toCompatible = ProtocolSwitchSequence(PrinterProtocol::HalvernCompatible);
  ASSERT_EQ(toCompatible.size(), 2u);
  EXPECT_EQ(toCompatible[0].flags, 0u);
  EXPECT_NE(toCompatible[0].bytes.find(">0</ustaw>"), ByteString::npos);
  EXPECT_EQ(toCompatible[1].bytes, "1^c5\r0\r");
  EXPECT_EQ(XmlStatusPacket(), "<pakiet><dle_pl/></pakiet>");
}

// A cash-register frame is STX, the payload, ETX and four uppercase hex digits of
// CashRegisterChecksum over payload plus ETX; ETB in place of ETX is accepted when the checksum
// covers ETB instead.
TEST(CashRegisterFrame, WorkedChecksumAndRoundTrip) {
  const ByteString payload = "SA#000" + std::string(36, ' ');
  EXPECT_EQ(CashRegisterChecksum(payload + "\x03"), 0x041D);
  const ByteString frame = BuildCashRegisterFrame(payload);
  EXPECT_EQ(frame, "\x02" + payload + "\x03" + "041D");
  EXPECT_EQ(ParseCashRegisterFrame(frame), payload);
  ByteString etb = "\x02" + payload + "\x17";
  // Four hex digits plus the terminating NUL that snprintf writes.
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", CashRegisterChecksum(payload + "\x17"));
  EXPECT_EQ(ParseCashRegisterFrame(etb + digits), payload);
  ByteString corrupted = frame;
  // Flipping the low bit of one payload byte must make the checksum disagree, so parsing yields an
  // empty result.
  corrupted[3] ^= 1;
  EXPECT_FALSE(ParseCashRegisterFrame(corrupted));
  // A frame with an empty payload and no checksum digits is rejected.
  EXPECT_FALSE(ParseCashRegisterFrame("\x02\x03"));
}

}  // namespace
}  // namespace kestra::protocol
