// Copyright (c) 2026 Kestra workbench developers.
// The emulator found by device detection: the cash register's configuration
// exchange byte by byte, and kestra-cli detect as a process finding the
// emulator set to each protocol on a pseudo-terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "emulator/cash_register_protocol.h"
#include "emulator/emulator_server.h"
#include "protocol/packet.h"

namespace kestra::emulator {
namespace {

namespace fs = std::filesystem;
using protocol::BuildCashRegisterFrame;
using protocol::ByteString;

// ASCII control characters used by the line. The host opens an exchange with ENQ. The register
// acknowledges with ACK or refuses with NAK. EOT ends a turn.
constexpr char ENQ = 0x05, ACK = 0x06, EOT = 0x04, NAK = 0x15;
// The read request "SA#000" and the write request "SA#001", each padded with 36 blanks before
// being framed.
const ByteString kRead = BuildCashRegisterFrame("SA#000" + ByteString(36, ' '));
const ByteString kWrite = BuildCashRegisterFrame("SA#001" + ByteString(36, ' '));

TEST(CashRegisterLine, ReadsAndWritesItsConfiguration) {
  TCashRegisterLine line;
  const ByteString config = line.Configuration();
  EXPECT_TRUE(line.SpeaksTango());
  // A fresh line speaks Tango and carries "01" at offsets 11 and 12. The write below changes only
  // offset 12 to 'A', and afterwards SpeaksTango is false.
  EXPECT_EQ(config.substr(11, 2), "01");
  struct Step {
    ByteString in;
    ByteString out;
  };
  ByteString switched = config;
  switched[12] = 'A';
  // The steps must run in this order because the line keeps state between calls. Bytes outside an
  // exchange get no answer. ENQ opens an exchange and the read request is acknowledged. The host's
  // EOT hands the turn over, so the register sends ENQ. The next ACK draws the configuration
  // frame, the one after draws EOT, and a final EOT closes the exchange silently. A write exchange
  // then replaces the configuration with the data frame.
  const Step steps[] = {
      {"~\x10noise", ""},  // nothing outside an exchange
      {{ENQ}, {ACK}},
      {kRead, {ACK}},
      {{EOT}, {ENQ}},
      {{ACK}, BuildCashRegisterFrame(config)},
      {{ACK}, {EOT}},
      {{EOT}, ""},
      {{ENQ}, {ACK}},
      {kWrite, {ACK}},
      {BuildCashRegisterFrame(switched), {ACK}},
  };
  // An empty expected string means the line must stay silent. The streamed input names the step
  // that failed.
  for (const auto& s : steps)
    EXPECT_EQ(line.Feed(s.in), s.out) << protocol::ByteString(s.in);
  EXPECT_EQ(line.Configuration(), switched);
  EXPECT_FALSE(line.SpeaksTango());
}

// Each case gets a fresh line opened with ENQ, so the answer reflects only the frame sent.
TEST(CashRegisterLine, RefusesBrokenFrames) {
  ByteString badSum = kRead;
  // Swapping the last byte between '0' and '1' changes it whatever it was.
  badSum.back() = badSum.back() == '0' ? '1' : '0';
  struct Case {
    const char* name;
    ByteString request;
    ByteString out;
  };
  // Complete frames that fail the check or carry an unknown request get NAK. A frame cut short, or
  // one running past the length limit, gets no answer at all.
  const Case cases[] = {
      {"wrong checksum", badSum, {NAK}},
      {"not a request", BuildCashRegisterFrame("SA#009"), {NAK}},
      {"half a frame", kRead.substr(0, 10), ""},
      {"longer than a frame may be", "\x02" + ByteString(2000, 'x'), ""},
  };
  for (const auto& c : cases) {
    TCashRegisterLine line;
    EXPECT_EQ(line.Feed(ByteString(1, ENQ)), ByteString(1, ACK)) << c.name;
    EXPECT_EQ(line.Feed(c.request), c.out) << c.name;
  }
  // A configuration of another length is not taken.
  TCashRegisterLine line;
  const ByteString before = line.Configuration();
  line.Feed(ByteString(1, ENQ));
  line.Feed(kWrite);
  EXPECT_EQ(line.Feed(BuildCashRegisterFrame("short")), ByteString(1, NAK));
  EXPECT_EQ(line.Configuration(), before);
}

// kestra-cli detect run as a program; its exit code and standard output.
struct CliResult {
  int code = -1;
  std::string out;
};
// The binary comes from KESTRA_BINARY_DIR, or from the current directory when that is unset.
// Standard input is /dev/null, so any question detect asks goes unanswered, and stderr is
// discarded. All of standard output is read until end of file.
CliResult RunDetect(const std::string& arguments) {
  const char* dir = std::getenv("KESTRA_BINARY_DIR");
  const std::string command = std::string(dir ? dir : ".") + "/src/controller/kestra-cli detect " +
                              arguments + " </dev/null 2>/dev/null";
  CliResult r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return r;
  char buf[512];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
    r.out.append(buf, n);
  const int status = ::pclose(pipe);
  // pclose gives a wait status. A normal exit yields its code; a signal or a failed popen leaves
  // -1.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(CliDetect, FindsTheEmulatorInEachProtocolAndOffersTheSwitch) {
  struct Case {
    const char* name;
    TLineProtocol protocol;
    const char* flags;
    const char* question;  // empty: none asked
    bool switched;
  };
  const Case cases[] = {
      {"printer protocol", TLineProtocol::Halvern, "", "", false},
      {"cash register, --yes", TLineProtocol::CashRegister, "--yes", "protokół TANGO", true},
      {"cash register, no answer", TLineProtocol::CashRegister, "", "protokół TANGO", false},
      {"XML, --yes", TLineProtocol::Xml, "--yes", "protokół XML", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The process id in the link name keeps concurrent test runs apart. A link left over from an
    // earlier run is removed first.
    const fs::path link =
        fs::temp_directory_path() / ("kestra-cli-detect-" + std::to_string(::getpid()));
    fs::remove(link);
    TEmulatorOptions o;
    o.pty = true;
    o.ptyLink = link;
    o.lineProtocol = c.protocol;
    // Detect tries 9600 first, so reporting 19200 shows the speed was actually found rather than
    // just being the first one tried.
    o.lineSpeed = 19200;
    TEmulatorServer server(o);
    server.Start();
    const CliResult r = RunDetect("--ports " + link.string() + " --speeds 9600,19200 " + c.flags);
    // RunDetect returns only after detect has exited, so the emulator can be stopped and the link
    // removed before any expectation can fail.
    server.Stop();
    fs::remove(link);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Port: " + link.string() + "\nPrędkość: 19200\n"), std::string::npos)
        << r.out;
    if (*c.question)
      EXPECT_NE(r.out.find(c.question), std::string::npos) << r.out;
    else
      EXPECT_EQ(r.out.find("Czy zrobić to automatycznie?"), std::string::npos) << r.out;
    // After a switch the repeated search finds the printer protocol.
    EXPECT_EQ(r.out.find("Wykryta prędkość komunikacji wynosi 19200 b/s.") != std::string::npos,
              c.switched || !*c.question)
        << r.out;
  }
}

// Nobody reads the pty master, so the slave stays silent, and the second port does not exist.
// Detect finds nothing on either, exits with 1, prints the advice and reports no port.
TEST(CliDetect, NothingFoundGivesTheAdviceAndFails) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string silent = ::ttyname(slave);
  const CliResult r = RunDetect("--ports " + silent + ",/dev/kestra-no-such-port --speeds 9600");
  ::close(master);
  ::close(slave);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Nie wykryto urządzenia podłączonego do portu szeregowego."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Port:"), std::string::npos);
}

}  // namespace
}  // namespace kestra::emulator
