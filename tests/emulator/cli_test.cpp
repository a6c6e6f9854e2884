// Copyright (c) 2026 Kestra workbench developers.
// kestra-emu run as a program: the keys typed on the console with --console-input, and its help.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "emulator/paper_roll.h"
#include "line_client.h"
#include "protocol/packet.h"
#include "protocol/status.h"
#include "protocol/text.h"
#include "rendering/record_stream.h"

extern char** environ;

namespace kestra::emulator {
namespace {

std::string EmulatorPath() {
  const char* dir = std::getenv("KESTRA_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/src/emulator/kestra-emu";
}

// One kestra-emu process with its standard output on a pipe; stopped (by its
// own pid) when the test ends.
class TEmulatorProcess {
 public:
  explicit TEmulatorProcess(std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0)
      throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    args.insert(args.begin(), EmulatorPath());
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
    if (rc != 0) {
      pid_ = -1;
      throw std::runtime_error("cannot start " + args[0]);
    }
  }
  ~TEmulatorProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    ::close(out_);
  }
  // The output until a line starting with `prefix` came (that line's rest),
  // or until the program ended or a generous guard ran out (empty then).
  std::string LineStartingWith(const std::string& prefix) {
    for (int rounds = 0; rounds < 200; ++rounds) {
      auto at = text_.find(prefix);
      if (at != std::string::npos) {
        auto end = text_.find('\n', at);
        if (end != std::string::npos)
          return text_.substr(at + prefix.size(), end - at - prefix.size());
      }
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 100) < 0)
        break;
      if (p.revents & POLLIN) {
        char buf[4096];
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0)
          break;
        text_.append(buf, static_cast<std::size_t>(n));
      } else if (p.revents & POLLHUP) {
        break;
      }
    }
    return {};
  }
  // Ends the program as a crash or a power cut would: no clean-up of its own.
  void KillHard() {
    if (pid_ <= 0)
      return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // Everything the program wrote, once it has ended by itself.
  std::string OutputToTheEnd() {
    char buf[4096];
    for (ssize_t n; (n = ::read(out_, buf, sizeof buf)) > 0;)
      text_.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return text_;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string text_;
};

std::string Hex(const std::string& bytes) {
  return protocol::BytesToHex(bytes);
}

struct TConsoleCase {
  const char* what;
  std::vector<std::string> extra;  // arguments after --tcp
  std::string typedUtf8;           // what waits on the console, as typed
  int charset;                     // the printer's code page for the keys
};

void PrintTo(const TConsoleCase& c, std::ostream* os) {
  *os << c.what;
}

class TConsoleInputTest : public ::testing::TestWithParam<TConsoleCase> {};

TEST_P(TConsoleInputTest, TypedKeysWaitOnTheConsoleChannel) {
  const TConsoleCase& c = GetParam();
  std::vector<std::string> args = {"--tcp", "127.0.0.1:0"};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  TEmulatorProcess emu(args);
  const std::string address = emu.LineStartingWith("TCP: 127.0.0.1:");
  ASSERT_FALSE(address.empty()) << c.what;
  auto line = testing::TLineClient::Tcp(std::stoi(address));

  controller::TDocumentOptions o;
  o.characterSet = static_cast<protocol::CharacterSet>(c.charset);
  const std::string keys = o.Convert(Utf8ToCp1250(c.typedUtf8));
  line.Write(protocol::BuildPacket("1;99;0^x0/\r"));
  EXPECT_NE(line.ReadPacket().find("1;99^x" + std::to_string(keys.size()) + "/"), std::string::npos)
      << c.what;
  line.Write(protocol::BuildPacket("2;99;1^x256/\r"));
  const std::string answer = line.ReadPacket();
  const std::string expected = "2;99^x" + std::to_string(keys.size()) + "/" + Hex(keys) + "/";
  EXPECT_NE(answer.find(expected), std::string::npos) << c.what << ": " << answer;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TConsoleInputTest,
    ::testing::Values(TConsoleCase{"digits and Enter", {"--console-input", "1234\r"}, "1234\r", 2},
                      TConsoleCase{
                          "Polish letters in Mazovia", {"--console-input", "Zażółć"}, "Zażółć", 2},
                      TConsoleCase{"Polish letters in Windows-1250",
                                   {"--charset", "0", "--console-input", "Zażółć"},
                                   "Zażółć",
                                   0},
                      TConsoleCase{"nothing typed", {}, "", 2}));

// ------------------------------------------------------------ durability

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// A pid no process has: a child that has ended and been reaped.
pid_t DeadPid() {
  pid_t child = ::fork();
  if (child == 0)
    ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Whether the paper's flags stand on the roll's first record, and only there.
bool PaperFlagsOnFirstRecordOnly(const std::string& stream) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(stream.data()),
                                            stream.size());
  rendering::TRecordReader reader(bytes, rendering::kWideBodyLength);
  rendering::TRecord record;
  bool ok = true;
  while (reader.Next(record))
    ok = ok && (record.index == 0) == record.Has(rendering::lfWidePaper);
  return ok;
}

// Sells one receipt; the printer's last error after it.
int SellOne(testing::TLineClient& line) {
  line.Write(protocol::BuildPacket("0$h") + protocol::BuildPacket("1$lKawa\r1\rA/9.00/9.00/") +
             protocol::BuildPacket("1$e00A\r9.00/9.00/") + protocol::BuildPacket("#n"));
  return protocol::ParseLastErrorAnswer(line.ReadPacket()).value_or(-1);
}

// The receipts the printer has counted, from its extended status ("@s"
// error;printouts;receipts;...).
int ReceiptCount(testing::TLineClient& line) {
  line.Write("\x1a");
  const std::string body = protocol::StripFrame(line.ReadPacket());
  const auto first = body.find(';');
  const auto second = body.find(';', first + 1);
  return std::stoi(body.substr(second + 1));
}

TEST(EmulatorDurability, StateAndRollSurviveAKill) {
  char pattern[] = "/tmp/kestra-emu-kill-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  const auto state = dir / "state.json";
  const auto roll = dir / "roll.trx";
  const std::vector<std::string> args = {"--tcp",        "127.0.0.1:0", "--state",
                                         state.string(), "--roll",      roll.string()};
  {
    TEmulatorProcess emu(args);
    auto line = testing::TLineClient::Tcp(std::stoi(emu.LineStartingWith("TCP: 127.0.0.1:")));
    ASSERT_EQ(SellOne(line), 0);
    ASSERT_EQ(SellOne(line), 0);
    emu.KillHard();
  }
  // Both receipts were counted in the state file before the kill.
  ASSERT_TRUE(std::filesystem::exists(state));
  EXPECT_NE(FileText(state).find("\"receiptNumber\": 2"), std::string::npos) << FileText(state);
  // A writer that crashed mid-save left its temporary file behind.
  const auto stale = dir / ("state.json.tmp-" + std::to_string(DeadPid()) + "-Ab12Cd");
  std::ofstream(stale) << "{";
  {
    TEmulatorProcess emu(args);
    auto line = testing::TLineClient::Tcp(std::stoi(emu.LineStartingWith("TCP: 127.0.0.1:")));
    EXPECT_EQ(ReceiptCount(line), 2);  // no receipt number is issued twice
    ASSERT_EQ(SellOne(line), 0);
    EXPECT_EQ(ReceiptCount(line), 3);
    emu.KillHard();
  }
  // The roll was continued, not started again: all three receipts are on it.
  const std::string paper = FileText(roll);
  for (const char* number : {"Paragon nr 1 ", "Paragon nr 2 ", "Paragon nr 3 "})
    EXPECT_EQ(Occurrences(paper, number), 1u) << number;
  EXPECT_EQ(paper.size() % (rendering::kRecordHeaderSize + rendering::kWideBodyLength), 0u);
  EXPECT_TRUE(PaperFlagsOnFirstRecordOnly(paper));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"roll.trx", "state.json"}));
  std::filesystem::remove_all(dir);
}

TEST(EmulatorHelp, NamesTheConsoleInput) {
  TEmulatorProcess emu({"--help"});
  const std::string help = emu.OutputToTheEnd();
  EXPECT_NE(help.find("--console-input"), std::string::npos) << help;
}

}  // namespace
}  // namespace kestra::emulator
