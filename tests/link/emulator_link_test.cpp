// Copyright (c) 2026 Kestra workbench developers.
// The link against the printer emulator: the serial device on its pty, the
// channel and packet reader on its TCP port, and the faults it injects.
#include <gtest/gtest.h>

#include <filesystem>

#include "emulator/emulator_server.h"
#include "link/communication.h"
#include "link/fiscal_printer_data_reader.h"
#include "link/mpx_comm_device.h"
#include "protocol/packet.h"
#include "protocol/status.h"

namespace kestra::link {
namespace {

namespace fs = std::filesystem;
using emulator::TEmulatorOptions;
using emulator::TEmulatorServer;
using emulator::TFault;

// ESC followed by a backslash ends a packet; packet reads stop at it.
const std::string kEnd = "\x1b\\";

class DeviceOnEmulator : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid keeps parallel test runs from sharing a link, and any stale link is removed before
    // the emulator makes it.
    link = fs::temp_directory_path() / ("kestra-emu-pty-" + std::to_string(::getpid()));
    fs::remove(link);
    TEmulatorOptions o;
    o.pty = true;
    o.ptyLink = link;
    server = std::make_unique<TEmulatorServer>(o);
    server->Start();
    ASSERT_TRUE(dev.SetPortName(link.string()));
    dev.SetDCBFlags({dcbBinary});
    // Both timeouts are 500 ms, so a silent emulator fails a read quickly.
    dev.UseRdTimeouts = dev.UseWrTimeouts = true;
    dev.RdTimeout = 500;
    dev.WrTimeout = 500;
    dev.SetActive(true);
    ASSERT_TRUE(dev.Active());
  }
  void TearDown() override {
    dev.SetActive(false);
    server->Stop();
    fs::remove(link);
  }
  // This writes the bytes, then reads up to count bytes or until term, returning whatever arrived.
  // "<write failed>" tells a failed write apart from an empty answer.
  std::string Ask(const std::string& bytes, std::size_t count, const std::string& term) {
    std::string got;
    if (!dev.WriteString(bytes))
      return "<write failed>";
    dev.ReadString(got, count, term);
    return got;
  }
  fs::path link;
  std::unique_ptr<TEmulatorServer> server;
  TMPXCommDevice dev;
};

TEST_F(DeviceOnEmulator, StatusBytesAndPackets) {
  const std::string enq = Ask("\x05", 1, "");
  ASSERT_EQ(enq.size(), 1u);
  EXPECT_TRUE(protocol::IsValidEnq(static_cast<unsigned char>(enq[0])));
  const std::string dle = Ask("\x10", 1, "");
  ASSERT_EQ(dle.size(), 1u);
  EXPECT_TRUE(protocol::DecodeDle(static_cast<unsigned char>(dle[0])).online);
  const std::string version = Ask(protocol::BuildPacket("#v", protocol::kAddFrame), 4096, kEnd);
  EXPECT_EQ(dev.LastResult(), crNone);
  EXPECT_TRUE(protocol::IsFramedPacket(version)) << version;
}

// The NoAnswer fault swallows one exchange: that read times out empty with crTimeout, and the next
// ENQ is answered again.
TEST_F(DeviceOnEmulator, SilentPrinterTimesOut) {
  server->InjectFault(TFault::NoAnswer);
  const std::string got = Ask("\x05", 1, "");
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(dev.LastResult(), crTimeout);
  EXPECT_EQ(Ask("\x05", 1, "").size(), 1u);  // the next one is answered
}

TEST_F(DeviceOnEmulator, InvalidStatusByteArrivesAsItIs) {
  server->InjectFault(TFault::InvalidStatusByte);
  const std::string got = Ask("\x05", 1, "");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(protocol::IsValidEnq(static_cast<unsigned char>(got[0])));
}

// When the port closes mid answer, the device gives up with part of the packet. Deactivating and
// reactivating then opens the new pty through the same link.
TEST_F(DeviceOnEmulator, PortVanishingMidAnswerAndComingBack) {
  server->InjectFault(TFault::CloseMidAnswer);
  const std::string half = Ask(protocol::BuildPacket("#v", protocol::kAddFrame), 4096, kEnd);
  EXPECT_NE(dev.LastResult(), crNone);
  EXPECT_FALSE(half.empty());
  // The emulator makes a new pty behind the same link, as udev does on replug.
  dev.SetActive(false);
  dev.SetActive(true);
  ASSERT_TRUE(dev.Active());
  const std::string again = Ask(protocol::BuildPacket("#v", protocol::kAddFrame), 4096, kEnd);
  EXPECT_EQ(dev.LastResult(), crNone);
  EXPECT_TRUE(protocol::IsFramedPacket(again));
}

TEST_F(DeviceOnEmulator, HugeAnswerThroughTheTerminatorRead) {
  server->InjectFault(TFault::HugeAnswer);
  // A 5 s timeout and a 1 MiB limit let the huge answer arrive whole, up to its terminator.
  dev.RdTimeout = 5000;
  const std::string big = Ask(protocol::BuildPacket("#v", protocol::kAddFrame), 1 << 20, kEnd);
  EXPECT_EQ(dev.LastResult(), crNone);
  EXPECT_GT(big.size(), 256u * 1024);
  EXPECT_NO_THROW(protocol::CheckPacket(big));
}

class ReaderOnEmulator : public ::testing::Test {
 protected:
  void SetUp() override {
    TEmulatorOptions o;
    o.tcp = true;
    server = std::make_unique<TEmulatorServer>(o);
    server->Start();
    // The server picks its TCP port, so the config string can only be built after Start.
    channel.SetConfigString(
        "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(server->TcpPort()) +
        ";ConnectionTimeout=2000;TCPIPTimeout=500;");
    ASSERT_TRUE(channel.Open());
  }
  void TearDown() override {
    channel.Close();
    server->Stop();
  }
  std::unique_ptr<TEmulatorServer> server;
  TCommunication channel;
  // reader is declared after channel, so it gets a pointer to an already constructed channel.
  TFiscalPrinterDataReader reader{&channel};
};

// The forced error 7 applies to the next command. The one-byte read drains any answer, so the
// following query reports the failure with number 7.
TEST_F(ReaderOnEmulator, LastCommandOutcome) {
  EXPECT_TRUE(reader.QueryLastCommand());
  server->ForceErrorOnNextCommand(7);
  channel.SendData(protocol::BuildPacket("0$d"));
  std::string ignored;
  channel.ReadCount(ignored, 1);  // whatever it answers, or nothing
  int number = -1;
  EXPECT_FALSE(reader.QueryLastCommand(&number));
  EXPECT_EQ(number, 7);
}

TEST_F(ReaderOnEmulator, DleProbeSeesThePaper) {
  protocol::DleStatus s;
  ASSERT_TRUE(reader.DleProbe(true, &s));
  EXPECT_FALSE(s.paperOut);
  server->SetPaperOut(true);
  ASSERT_TRUE(reader.DleProbe(true, &s));
  EXPECT_TRUE(s.paperOut);
}

// Garbage in front of the frame makes the frame check throw. Glued answers then break one DLE
// probe and one query before the next query succeeds.
TEST_F(ReaderOnEmulator, GarbageAndGluedAnswers) {
  server->InjectFault(TFault::GarbageBeforeFrame);
  reader.SendPacket("#v");
  EXPECT_THROW(reader.CheckPacket(reader.ReadPacket()), protocol::EInvalidPacketFrame);
  // A held-back DLE answer arrives in front of the ENQ answer: the reader
  // says it is no ENQ answer; the next query drops the leftover and is fine.
  server->InjectFault(TFault::GlueAnswers);
  EXPECT_FALSE(reader.DleProbe(false));
  EXPECT_THROW(reader.QueryLastCommand(), protocol::ENoENQAnswer);
  EXPECT_TRUE(reader.QueryLastCommand());
}

TEST_F(ReaderOnEmulator, FaultsOnTheAnswers) {
  server->InjectFault(TFault::NoAnswer);
  EXPECT_THROW(reader.DleProbe(true), protocol::ECanNotReadFromDevice);
  server->InjectFault(TFault::InvalidStatusByte);
  EXPECT_THROW(reader.DleProbe(true), protocol::ENoDLEAnswer);
  server->InjectFault(TFault::CorruptChecksum);
  reader.SendPacket("#v");
  const std::string bad = reader.ReadPacket();
  EXPECT_THROW(reader.CheckPacket(bad), protocol::EInvalidPacketCRC);
  server->InjectFault(TFault::CloseMidAnswer);
  reader.SendPacket("#v");
  EXPECT_THROW(reader.ReadPacket(), protocol::ECanNotReadFromDevice);
  // The channel closes by itself after the mid-answer close; up to 100 waits of 10 ms give it one
  // second.
  for (int i = 0; i < 100 && channel.IsOpen(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(channel.IsOpen());
  // Reopening the same channel object must work after the far side dropped the connection.
  ASSERT_TRUE(channel.Open());  // the same object reopens
  EXPECT_TRUE(reader.DleProbe(true));
}

}  // namespace
}  // namespace kestra::link
