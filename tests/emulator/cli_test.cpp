// Copyright (c) 2026 Kestra workbench developers.
// kestra-emu run as a program: the keys typed on the console with --console-input, and its help.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "emulator/paper_roll.h"
#include "line_client.h"
#include "protocol/packet.h"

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
  std::string out;
  char two[3];
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    out += two;
  }
  return out;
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

TEST(EmulatorHelp, NamesTheConsoleInput) {
  TEmulatorProcess emu({"--help"});
  const std::string help = emu.OutputToTheEnd();
  EXPECT_NE(help.find("--console-input"), std::string::npos) << help;
}

}  // namespace
}  // namespace kestra::emulator
