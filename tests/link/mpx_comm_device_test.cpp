// Copyright (c) 2026 Kestra workbench developers.
// The serial device over real pseudo-terminals: names, opening, line settings,
// reads with and without terminator, breaks, vanishing ports.
#include "link/mpx_comm_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "link/link_errors.h"
#include "link/port_names.h"
#include "link/pty_peer.h"

namespace kestra::link {
namespace {

using testing::PtyPeer;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Milliseconds elapsed on the steady clock since t, used for the timing bounds below.
long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

TEST(PortNames, ClassicRules) {
  // One name case: the input, the expected stored name, and the kind.
  struct Case {
    const char* in;
    const char* stored;  // nullptr: rejected
    TPortKind kind;
  };
  // Names are trimmed and upper-cased. COM and LPT need a number from 1, so COM0, bare COM, COMX,
  // COM-1 and COM1234 are rejected while COM256 passes. Device paths are kept as given minus
  // spaces, a bare ttyS0 is rejected, and /dev/usb/lp0 counts as a parallel port.
  const Case cases[] = {
      {"com3 ", "COM3", TPortKind::Com},
      {"COM256", "COM256", TPortKind::Com},
      {"lpt1", "LPT1", TPortKind::Lpt},
      {"COM0", nullptr, TPortKind::None},
      {"COM", nullptr, TPortKind::None},
      {"COMX", nullptr, TPortKind::None},
      {"COM1234", nullptr, TPortKind::None},
      {"COM-1", nullptr, TPortKind::None},
      {"ttyS0", nullptr, TPortKind::None},
      {"", nullptr, TPortKind::None},
      {" /dev/ttyUSB0 ", "/dev/ttyUSB0", TPortKind::Com},
      {"/dev/serial/by-id/usb-FTDI_X-if00-port0", "/dev/serial/by-id/usb-FTDI_X-if00-port0",
       TPortKind::Com},
      {"/dev/usb/lp0", "/dev/usb/lp0", TPortKind::Lpt},
  };
  for (const auto& c : cases) {
    const auto p = ParsePortName(c.in);
    if (!c.stored) {
      EXPECT_FALSE(p.has_value()) << c.in;
      continue;
    }
    // ASSERT stops the test before p is dereferenced for a name that should have been accepted.
    ASSERT_TRUE(p.has_value()) << c.in;
    EXPECT_EQ(p->name, c.stored);
    EXPECT_EQ(p->kind, c.kind) << c.in;
  }
  // Classic numbers count from 1 and device numbers from 0, so COM12 becomes /dev/ttyS11 and LPT2
  // becomes /dev/lp1. Paths pass through unchanged.
  EXPECT_EQ(PortDevicePath("COM1"), "/dev/ttyS0");
  EXPECT_EQ(PortDevicePath("com12"), "/dev/ttyS11");
  EXPECT_EQ(PortDevicePath("LPT2"), "/dev/lp1");
  EXPECT_EQ(PortDevicePath("/dev/pts/7"), "/dev/pts/7");
}

// A refused name leaves the stored name as it was and fires OnSetupError once, with the bad name
// in SetupErrorText.
TEST(PortNames, RejectedNameKeepsTheOldOneAndReportsSetupError) {
  TMPXCommDevice dev;
  int setupErrors = 0;
  dev.OnSetupError = [&](TMPXCommDevice&) { ++setupErrors; };
  EXPECT_TRUE(dev.SetPortName("com3 "));
  EXPECT_EQ(dev.PortName(), "COM3");
  EXPECT_FALSE(dev.SetPortName("COMX"));
  EXPECT_EQ(dev.PortName(), "COM3");
  EXPECT_EQ(setupErrors, 1);
  EXPECT_EQ(dev.SetupErrorText(), "Invalid port name : COMX");
}

// Classic COM names come first in numeric order (COM2 before COM10). Other names follow, and
// COM300 sorts among them after the device path.
TEST(PortNames, OrderPutsClassicNamesFirstInNumericOrder) {
  EXPECT_EQ(OrderPortNames({"COM10", "COM2", "CNCA0"}),
            (std::vector<std::string>{"COM2", "COM10", "CNCA0"}));
  EXPECT_EQ(OrderPortNames({"/dev/ttyUSB0", "COM300", "COM1"}),
            (std::vector<std::string>{"COM1", "/dev/ttyUSB0", "COM300"}));
}

// With only a dev root given, the expected list holds the by-id link in place of ttyUSB0, then
// ttyACM1 and ttyUSB1; null and tty0 are left out.
TEST(PortNames, SystemListPrefersByIdNames) {
  const fs::path root = fs::temp_directory_path() / ("kestra-dev-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "serial" / "by-id");
  for (const char* n : {"ttyUSB0", "ttyACM1", "ttyUSB1", "null", "tty0"})
    std::ofstream(root / n).put('x');
  fs::create_symlink(root / "ttyUSB0", root / "serial" / "by-id" / "usb-HALVERN_Printer-if00");
  const auto ports = SystemSerialPorts(root.string());
  EXPECT_EQ(ports, (std::vector<std::string>{
                       (root / "serial" / "by-id" / "usb-HALVERN_Printer-if00").string(),
                       (root / "ttyACM1").string(), (root / "ttyUSB1").string()}));
  fs::remove_all(root);
}

// The hint depends on errno: EACCES names the dialout group, EBUSY gives the other-program text,
// and EINVAL gives no hint.
TEST(PortNames, PermissionHintNamesTheDialoutGroup) {
  EXPECT_NE(PortOpenHint("/dev/ttyUSB0", EACCES).find("dialout"), std::string::npos);
  EXPECT_NE(PortOpenHint("/dev/ttyUSB0", EBUSY).find("inny program"), std::string::npos);
  EXPECT_TRUE(PortOpenHint("/dev/ttyUSB0", EINVAL).empty());
}

// A device opened on the slave side of a fresh pty, raw 8N1 without XON/XOFF
// so that every byte value passes.
class DeviceOnPty : public ::testing::Test {
 protected:
  // The ASSERTs end SetUp, and with it the test, if no pty was made or the device did not open.
  void SetUp() override {
    ASSERT_TRUE(peer.Ok());
    ASSERT_TRUE(dev.SetPortName(peer.Path()));
    dev.SetDCBFlags({dcbBinary});
    dev.SetActive(true);
    ASSERT_TRUE(dev.Active());
  }
  // Declared before dev, so the pty is destroyed after the device that uses its slave.
  PtyPeer peer;
  TMPXCommDevice dev;
};

// The bytes must arrive unchanged, and the device reports crNone with the status text OK.
TEST_F(DeviceOnPty, WriteReachesThePeer) {
  const std::string packet = std::string("\x1bP#n") + '\x11' + '\x13' + "\x1b\\";
  EXPECT_TRUE(dev.WriteString(packet));
  // Read takes the byte count and a 1000 ms limit.
  EXPECT_EQ(peer.Read(packet.size(), 1000), packet);
  EXPECT_EQ(dev.LastResult(), crNone);
  EXPECT_EQ(dev.StatusText(), "OK");
}

// Read time-outs are on, with a 300 ms total limit and no per-byte limit. Only 4 of the 10 bytes
// arrive, so the read fails but keeps the bytes it got.
TEST_F(DeviceOnPty, ShortReadKeepsTheBytesThatCame) {
  dev.UseRdTimeouts = true;
  dev.RdTimeout = 300;
  dev.RdByteTimeout = 0;
  int errors = 0;
  dev.OnError = [&](TMPXCommDevice&) { ++errors; };
  peer.Write("ABCD");
  std::string got;
  EXPECT_FALSE(dev.ReadString(got, 10));
  EXPECT_EQ(got, "ABCD");
  EXPECT_EQ(dev.LastResult(), crTimeout);
  // -1 marks a result with no system error number; OnError fires once for the time-out.
  EXPECT_EQ(dev.LastError(), -1);
  EXPECT_EQ(errors, 1);
}

// The terminator ends the read and is included in the result. Bytes after it stay queued for the
// next read.
TEST_F(DeviceOnPty, TerminatorStopsTheReadAndLeavesTheRest) {
  peer.Write(std::string("1#E0") + "\x1b\\" + "NEXT");
  std::string got;
  ASSERT_TRUE(dev.ReadString(got, 1000, "\x1b\\"));
  EXPECT_EQ(got, "1#E0\x1b\\");
  std::string rest;
  ASSERT_TRUE(dev.ReadString(rest, 4));
  EXPECT_EQ(rest, "NEXT");
}

// Six bytes reach the count before any terminator, and that counts as success.
TEST_F(DeviceOnPty, TerminatorReadEndsAtTheCountWithoutTerminator) {
  peer.Write("0123456789");
  std::string got;
  EXPECT_TRUE(dev.ReadString(got, 6, "\x1b\\"));
  EXPECT_EQ(got, "012345");
}

// C arrives 150 ms after AB and nothing more follows, so the read ends by time-out with all three
// bytes, well within 2 s.
TEST_F(DeviceOnPty, TerminatorReadOfSlowBytesTimesOutPerByte) {
  dev.UseRdTimeouts = true;
  dev.RdTimeout = 400;
  dev.RdByteTimeout = 0;
  std::thread sender([&] {
    peer.Write("AB");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    peer.Write("C");
  });
  std::string got;
  const auto start = Clock::now();
  EXPECT_FALSE(dev.ReadString(got, 100, "\x1b\\"));
  sender.join();
  EXPECT_EQ(got, "ABC");
  EXPECT_EQ(dev.LastResult(), crTimeout);
  EXPECT_LT(MsSince(start), 2000);
}

TEST_F(DeviceOnPty, WriteThatCannotDrainEndsAtItsLimit) {
  // Nobody reads the far side: the pty's queue fills and the write must stop.
  dev.UseWrTimeouts = true;
  dev.WrTimeout = 200;
  dev.WrByteTimeout = 0;
  const auto start = Clock::now();
  // 1 MiB (1 << 20 bytes) is more than the pty queue takes, so the 200 ms write limit ends the
  // write with crTimeout.
  EXPECT_FALSE(dev.WriteString(std::string(1 << 20, 'x')));
  EXPECT_EQ(dev.LastResult(), crTimeout);
  EXPECT_LT(MsSince(start), 2000);
}

TEST_F(DeviceOnPty, PurgeDropsWaitingInputAndRenamingReopens) {
  peer.Write("junk");
  std::string got;
  // Reads one of the four bytes so that three stay queued for the purge.
  ASSERT_TRUE(dev.ReadString(got, 1));  // one byte read, three left behind
  dev.PurgePort();
  dev.UseRdTimeouts = true;
  dev.RdTimeout = 100;
  // After the purge a 100 ms read gets nothing, and the output string left over from the last read
  // is emptied.
  EXPECT_FALSE(dev.ReadString(got, 1));
  EXPECT_TRUE(got.empty());

  // Renaming an open device closes the old port and opens the new one.
  PtyPeer other;
  ASSERT_TRUE(dev.SetPortName(other.Path()));
  EXPECT_TRUE(dev.Active());  // closed on the old port, open on the new one
  other.Write("N");
  EXPECT_TRUE(dev.ReadString(got, 1));
  EXPECT_EQ(got, "N");
}

// Bytes written while the port was closed are dropped when it opens, so only the later bytes are
// read.
TEST_F(DeviceOnPty, StaleBytesAreDroppedOnOpen) {
  dev.SetActive(false);
  peer.Write("stale");
  // Gives the stale bytes time to reach the queue before the open.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  dev.SetActive(true);
  peer.Write("fresh");
  std::string got;
  ASSERT_TRUE(dev.ReadString(got, 5));
  EXPECT_EQ(got, "fresh");
}

// A second device on an already open port fails with EBUSY and the busy hint, and fires
// OnOpenError once. It opens once the first device is closed.
TEST_F(DeviceOnPty, SecondOpenOfTheSamePortIsRefused) {
  TMPXCommDevice other;
  ASSERT_TRUE(other.SetPortName(peer.Path()));
  int openErrors = 0;
  other.OnOpenError = [&](TMPXCommDevice&) { ++openErrors; };
  other.SetActive(true);
  EXPECT_FALSE(other.Active());
  EXPECT_EQ(openErrors, 1);
  EXPECT_EQ(other.OpenErrorNumber(), EBUSY);
  EXPECT_NE(other.OpenErrorText().find("inny program"), std::string::npos);
  dev.SetActive(false);
  other.SetActive(true);
  EXPECT_TRUE(other.Active());
}

// The fixture sets no time-outs, so the read only ends when the master side closes after 200 ms.
// It reports crSystem with EIO, and later writes fail the same way.
TEST_F(DeviceOnPty, VanishingPortEndsTheReadWithSystemResult) {
  std::thread unplug([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    peer.CloseMaster();
  });
  std::string got;
  const auto start = Clock::now();
  EXPECT_FALSE(dev.ReadString(got, 10));  // no time-outs: only the hang-up ends it
  unplug.join();
  EXPECT_EQ(dev.LastResult(), crSystem);
  EXPECT_EQ(dev.LastError(), EIO);
  EXPECT_LT(MsSince(start), 3000);
  EXPECT_FALSE(dev.WriteString("x"));
  EXPECT_EQ(dev.LastResult(), crSystem);
}

// Each refused setting fires OnSetupError and sets crSystem. A later valid setting empties
// SetupErrorText without firing the event.
TEST_F(DeviceOnPty, UnsupportedLineSettingsGoThroughTheSetupErrorPath) {
  int setupErrors = 0;
  dev.OnSetupError = [&](TMPXCommDevice&) { ++setupErrors; };
  dev.SetStopBits(TMPXCommStopBits::csb1_5);
  EXPECT_EQ(setupErrors, 1);
  EXPECT_EQ(dev.LastResult(), crSystem);
  EXPECT_NE(dev.SetupErrorText().find("1,5 bitu stopu"), std::string::npos);
  dev.SetStopBits(TMPXCommStopBits::csb2);
  EXPECT_EQ(setupErrors, 1);
  EXPECT_TRUE(dev.SetupErrorText().empty());
  dev.SetDataBits(4);
  EXPECT_EQ(setupErrors, 2);
  dev.SetDataBits(8);
  // DSR output flow is refused with a text that names DSR.
  dev.SetDCBFlags({dcbBinary, dcbOutxDsrFlow});
  EXPECT_EQ(setupErrors, 3);
  EXPECT_NE(dev.SetupErrorText().find("DSR"), std::string::npos);
}

// Each case sets stop bits and flags, then reads the slave's termios back. The mask selects the
// bits checked, and want gives their expected value.
TEST_F(DeviceOnPty, LineSettingsReachTheTerminal) {
  struct Case {
    TMPXCommStopBits stop;
    TMPXDCBFlags flags;
    tcflag_t cflagMask, cflagWant, iflagMask, iflagWant;
  };
  // Case one is 8N1 with XON/XOFF both ways and no RTS/CTS or parity check. Case two has two stop
  // bits, with CTS flow setting CRTSCTS and dcbParity turning on input checking. In case three,
  // RTS handshake alone also sets CRTSCTS, with IXON off.
  const Case cases[] = {
      {TMPXCommStopBits::csb1,
       {dcbBinary, dcbOutX, dcbInX},
       CSIZE | PARENB | CSTOPB | CRTSCTS,
       CS8,
       IXON | IXOFF | INPCK,
       IXON | IXOFF},
      {TMPXCommStopBits::csb2,
       {dcbBinary, dcbOutxCtsFlow, dcbParity},
       CSIZE | CSTOPB | CRTSCTS,
       CS8 | CSTOPB | CRTSCTS,
       IXON | IXOFF | INPCK,
       INPCK},
      {TMPXCommStopBits::csb1, {dcbBinary, dcbRtsHandshake}, CSTOPB | CRTSCTS, CRTSCTS, IXON, 0},
  };
  for (const auto& c : cases) {
    dev.SetStopBits(c.stop);
    dev.SetDCBFlags(c.flags);
    dev.SetBaudRate(TMPXCommBaudRate::cbr115200);
    // A non-empty setup text means the pty refused a setting, and the case fails before termios is
    // read.
    ASSERT_TRUE(dev.SetupErrorText().empty()) << dev.SetupErrorText();
    termios t{};
    ASSERT_EQ(::tcgetattr(peer.SlaveFd(), &t), 0);
    EXPECT_EQ(t.c_cflag & c.cflagMask, c.cflagWant);
    EXPECT_EQ(t.c_iflag & c.iflagMask, c.iflagWant);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B115200));
  }
  dev.SetBaudRate(TMPXCommBaudRate::cbr14400);  // no B constant: set through termios2
  EXPECT_TRUE(dev.SetupErrorText().empty()) << dev.SetupErrorText();
}

TEST_F(DeviceOnPty, SettingsThePtyRefusesAreReportedNotIgnored) {
  // A pseudo-terminal carries 8-bit bytes without parity; asking for anything
  // else must not look like success.
  int setupErrors = 0;
  dev.OnSetupError = [&](TMPXCommDevice&) { ++setupErrors; };
  // Even parity is refused with EINVAL. Parity goes back to none before 7 data bits are set, so
  // the second error comes from the data bits alone.
  dev.SetParity(TMPXCommParity::cprEven);
  EXPECT_EQ(setupErrors, 1);
  EXPECT_EQ(dev.LastResult(), crSystem);
  EXPECT_EQ(dev.LastError(), EINVAL);
  dev.SetParity(TMPXCommParity::cprNone);
  dev.SetDataBits(7);
  EXPECT_EQ(setupErrors, 2);
}

// Stands in for the user-interface wait: it answers "cancel key pressed" on
// the waits it is told to, so the break logic can run without a window.
class TScriptedWaitHook : public TMPXCommWaitHook {
 public:
  // Records the busy text the device shows on entering a wait.
  void BeginBusy(const std::string& text, const TShortCut&) override { busyText = text; }
  // Records the status text shown when the wait ends.
  void EndBusy(const std::string& text) override { endText = text; }
  // Blocks for up to ms until Wake is called or done returns true, then clears the wake flag for
  // the next wait.
  void Wait(const std::function<bool()>& done, int ms) override {
    std::unique_lock lock(m);
    cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return woken || done(); });
    woken = false;
  }
  void Wake() override {
    std::lock_guard lock(m);
    woken = true;
    cv.notify_all();
  }
  // Reports a break request breaksLeft times, then no more.
  bool TakeBreakRequest() override { return breaksLeft > 0 && breaksLeft-- > 0; }

  // Break requests still to report, set by each test before the transfer.
  int breaksLeft = 0;
  std::string busyText, endText;
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
};

// The single break is answered "no", so the read carries on until the reply arrives at 600 ms.
TEST_F(DeviceOnPty, BreakAnsweredNoLetsTheReadContinue) {
  TScriptedWaitHook hook;
  hook.breaksLeft = 1;
  dev.SetWaitHook(&hook);
  int offers = 0;
  dev.OnReadUserBreak = [&](TMPXCommDevice&, TMPXCommOperation&, bool& cancel) {
    ++offers;
    cancel = false;
  };
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    peer.Write("OK");
  });
  std::string got;
  EXPECT_TRUE(dev.ReadString(got, 2));
  sender.join();
  EXPECT_EQ(got, "OK");
  EXPECT_EQ(offers, 1);
  // This is the default busy text, used when no AutoRdInfo is set, and it is compared exactly,
  // including its spacing. The end text is the final status OK.
  EXPECT_EQ(hook.busyText, "Receiving...  (Esc-STOP)");
  EXPECT_EQ(hook.endText, "OK");
}

// With no OnReadUserBreak handler, the break request ends the read at once with crUserBreak, and
// OnUserBreak fires once.
TEST_F(DeviceOnPty, BreakAcceptedEndsTheReadWithUserBreak) {
  TScriptedWaitHook hook;
  hook.breaksLeft = 1;
  dev.SetWaitHook(&hook);
  dev.AutoRdInfo = "Odbieranie...";
  int userBreaks = 0;
  dev.OnUserBreak = [&](TMPXCommDevice&, TMPXCommOperation&, bool&) { ++userBreaks; };
  std::string got;
  const auto start = Clock::now();
  EXPECT_FALSE(dev.ReadString(got, 2));
  EXPECT_LT(MsSince(start), 2000);
  EXPECT_EQ(dev.LastResult(), crUserBreak);
  EXPECT_EQ(dev.LastError(), -1);
  EXPECT_EQ(userBreaks, 1);
  // The AutoRdInfo text takes the place of the default, followed by " (Esc-STOP)".
  EXPECT_EQ(hook.busyText, "Odbieranie... (Esc-STOP)");
  // The device is usable again right away.
  peer.Write("Z");
  EXPECT_TRUE(dev.ReadString(got, 1));
  EXPECT_EQ(got, "Z");
}

// With DllMode set, the read completes without BeginBusy ever being called on the hook.
TEST_F(DeviceOnPty, DllModeNeverTouchesTheHook) {
  TScriptedWaitHook hook;
  dev.SetWaitHook(&hook);
  dev.DllMode = true;
  peer.Write("Q");
  std::string got;
  EXPECT_TRUE(dev.ReadString(got, 1));
  EXPECT_TRUE(hook.busyText.empty());
}

TEST_F(DeviceOnPty, AsyncReadCompletesThroughTheEvents) {
  // Atomic because the completion callback writes these while the loop below reads them.
  std::atomic<int> completed{0};
  std::atomic<int> result{-5};
  dev.OnReadCompleted = [&](TMPXCommDevice&, TMPXCommOperation& op) {
    result = op.result;
    ++completed;
  };
  std::string got;
  // The read is started before the bytes are written. The loop then waits up to 200 × 10 ms for
  // the completion event.
  ASSERT_TRUE(dev.ReadAsync(got, 3));
  peer.Write("abc");
  for (int i = 0; i < 200 && completed == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(result, crNone);
  EXPECT_EQ(got, "abc");
  // Asynchronous write; the peer reads it back within 1 s.
  ASSERT_TRUE(dev.WriteAsync("xyz"));
  EXPECT_EQ(peer.Read(3, 1000), "xyz");
}

// A missing device makes SetActive throw EMPXCommOpenError, and the device stays closed. The time
// taken, at least 1.4 s, reflects the three attempts.
TEST(MPXCommDevice, OpeningAMissingPortTakesThreeAttempts) {
  TMPXCommDevice dev;
  ASSERT_TRUE(dev.SetPortName("/nonexistent/ttyKESTRA0"));
  const auto start = Clock::now();
  try {
    dev.SetActive(true);
    FAIL() << "no exception";
  } catch (const EMPXCommOpenError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Can't open /nonexistent/ttyKESTRA0 port!", 0), 0u);
  }
  const auto took = MsSince(start);
  EXPECT_GE(took, 1400);
  EXPECT_LT(took, 3000);
  EXPECT_FALSE(dev.Active());
}

TEST(MPXCommDevice, VanishedPortOpensAgainOnceTheDeviceIsBack) {
  // A by-id style link that follows the adapter, as udev does on replug.
  const fs::path link = fs::temp_directory_path() / ("kestra-by-id-" + std::to_string(::getpid()));
  fs::remove(link);
  auto first = std::make_unique<PtyPeer>();
  fs::create_symlink(first->Path(), link);
  TMPXCommDevice dev;
  ASSERT_TRUE(dev.SetPortName(link.string()));
  dev.SetDCBFlags({dcbBinary});
  dev.SetActive(true);
  // A hang-up on the first pty makes the next read fail with crSystem.
  first->CloseMaster();
  std::string got;
  EXPECT_FALSE(dev.ReadString(got, 1));
  EXPECT_EQ(dev.LastResult(), crSystem);
  // The device is closed and the dead pty freed before the link is moved to a new one.
  dev.SetActive(false);
  first.reset();

  PtyPeer second;
  fs::remove(link);
  fs::create_symlink(second.Path(), link);
  // Opening again follows the link to the second pty.
  dev.SetActive(true);
  ASSERT_TRUE(dev.Active());
  second.Write("back");
  EXPECT_TRUE(dev.ReadString(got, 4));
  EXPECT_EQ(got, "back");
  fs::remove(link);
}

// A plain file named lp0 is taken as a parallel port. Reading fails at once without touching the
// output string, and written bytes land in the file.
TEST(MPXCommDevice, ParallelPortIsWriteOnly) {
  const fs::path dir = fs::temp_directory_path() / ("kestra-lp-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path lp = dir / "lp0";
  std::ofstream(lp).close();
  TMPXCommDevice dev;
  ASSERT_TRUE(dev.SetPortName(lp.string()));
  EXPECT_EQ(dev.PortKind(), TPortKind::Lpt);
  dev.SetActive(true);
  ASSERT_TRUE(dev.Active());
  std::string got = "untouched";
  const auto start = Clock::now();
  EXPECT_FALSE(dev.ReadString(got, 1));
  EXPECT_LT(MsSince(start), 100);
  EXPECT_EQ(got, "untouched");
  EXPECT_TRUE(dev.WriteString("PRINT"));
  // The device is closed before the file is read back, so the written bytes are in it.
  dev.SetActive(false);
  std::ifstream in(lp);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "PRINT");
  fs::remove_all(dir);
}

// A device that was never opened refuses both transfers.
TEST(MPXCommDevice, ClosedPortRefusesTransfers) {
  TMPXCommDevice dev;
  std::string got;
  EXPECT_FALSE(dev.ReadString(got, 1));
  EXPECT_FALSE(dev.WriteString("x"));
  EXPECT_EQ(BaudRateValue(TMPXCommBaudRate::cbr256000), 256000u);
  EXPECT_STREQ(ResultName(crDevice), "Device");
}

}  // namespace
}  // namespace kestra::link
