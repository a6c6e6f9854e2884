// Copyright (c) 2026 Kestra workbench developers.
// The printer links below the controller: the TCP/IP link against a peer on
// loopback that the test plays, and the hub link against an in-process hub.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "link/comm_hub.h"
#include "link/printer_link.h"
#include "support/in_process_hub_fake.h"

namespace kestra::link {
namespace {

// A listening socket on loopback; Accept() hands the test the far side.
class TLoopbackPeer {
 public:
  TLoopbackPeer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 1);
    socklen_t length = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
  }
  ~TLoopbackPeer() {
    if (peer_ >= 0)
      ::close(peer_);
    ::close(listen_);
  }
  int Port() const { return port_; }
  void Accept() { peer_ = ::accept(listen_, nullptr, nullptr); }
  void Send(const std::string& bytes) const {
    (void)::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  void Hangup() {
    ::close(peer_);
    peer_ = -1;
  }

 private:
  int listen_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

class TcpLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(link_.Connect("127.0.0.1", peer_.Port(), 2000), 0);
    peer_.Accept();
  }
  // Sends the pieces with a pause between them while the link reads.
  TLinkResult ReadWhileSending(const std::vector<std::string>& pieces, const std::string& end,
                               std::size_t maximum, int timeoutMs = 2000) {
    std::thread sender([&] {
      for (const auto& p : pieces) {
        peer_.Send(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    TLinkResult r = link_.Read(end, maximum, timeoutMs, nullptr);
    sender.join();
    return r;
  }
  TLoopbackPeer peer_;
  TTcpLink link_;
};

TEST_F(TcpLink, AnAnswerEndsAtItsTerminatorAndNowhereElse) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::string answer;
    std::string next;  // what the following read gets
  };
  const Case cases[] = {
      {"noise and the frame start in one piece",
       {"~?\x7f~\x1bP", "1#R3.01\x1b\\"},
       "~?\x7f~\x1bP1#R3.01\x1b\\",
       ""},
      {"terminator split over two arrivals", {"\x1bP1#R3.01\x1b", "\\"}, "\x1bP1#R3.01\x1b\\", ""},
      {"two answers in one arrival", {"\x1bPA\x1b\\\x1bPB\x1b\\"}, "\x1bPA\x1b\\", "\x1bPB\x1b\\"},
  };
  for (const Case& c : cases) {
    const TLinkResult r = ReadWhileSending(c.pieces, "\x1b\\", 1024);
    EXPECT_EQ(r.end, TLinkEnd::Done) << c.what;
    EXPECT_EQ(r.data, c.answer) << c.what;
    if (!c.next.empty()) {
      const TLinkResult next = link_.Read("\x1b\\", 1024, 100, nullptr);
      EXPECT_EQ(next.data, c.next) << c.what;
    }
  }
}

TEST_F(TcpLink, EveryReadIsBoundedBySizeAndDeadline) {
  // More than the bound, without a terminator: the read ends full at the bound.
  TLinkResult r = ReadWhileSending({std::string(5000, 'x')}, "\x1b\\", 1024);
  EXPECT_EQ(r.end, TLinkEnd::Full);
  EXPECT_EQ(r.data.size(), 1024u);
  link_.Purge();
  // A count read takes exactly its count.
  r = ReadWhileSending({"\x64\x65"}, "", 1);
  EXPECT_EQ(r.end, TLinkEnd::Done);
  EXPECT_EQ(r.data, "\x64");
  link_.Purge();
  // Part of an answer, then silence: the deadline ends it, keeping the part.
  r = ReadWhileSending({"\x1bP1#R"}, "\x1b\\", 1024, 200);
  EXPECT_EQ(r.end, TLinkEnd::Timeout);
  EXPECT_EQ(r.data, "\x1bP1#R");
}

TEST_F(TcpLink, APeerThatHangsUpEndsTheRead) {
  peer_.Send("\x1bP1#");
  peer_.Hangup();
  const TLinkResult r = link_.Read("\x1b\\", 1024, 2000, nullptr);
  EXPECT_EQ(r.end, TLinkEnd::Closed);
  EXPECT_EQ(r.data, "\x1bP1#");
  EXPECT_FALSE(link_.IsOpen());
  EXPECT_EQ(link_.Write("x", 100, nullptr).end, TLinkEnd::Closed);
}

TEST_F(TcpLink, ThePumpRunsWhileWaitingAndCanBreak) {
  int pumped = 0;
  const TLinkResult r = link_.Read("\x1b\\", 1024, 2000, [&] { return ++pumped < 3; });
  EXPECT_EQ(r.end, TLinkEnd::UserBreak);
  EXPECT_EQ(pumped, 3);
}

using testing::TInProcessHubLinkFake;

TEST(HubLink, AReadSleepsUntilTheHubReportsArrival) {
  auto hub = std::make_shared<TInProcessHubLinkFake>();
  THubLink link(hub);
  EXPECT_TRUE(link.Write("\x1bP#v\x1b\\", 1000, nullptr).Ok());
  EXPECT_EQ(hub->Written(), "\x1bP#v\x1b\\");
  std::thread printer([hub] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    hub->Arrive("\x1bP1#R3.01\x1b\\\x06");
  });
  const TLinkResult r = link.Read("\x1b\\", 1024, 5000, nullptr);
  printer.join();
  EXPECT_EQ(r.end, TLinkEnd::Done);
  EXPECT_EQ(r.data, "\x1bP1#R3.01\x1b\\");
  // It looked for bytes when it started and when they came, not every millisecond.
  EXPECT_LT(hub->readCalls.load(), 50);
  // What followed the answer stays for the next read.
  EXPECT_EQ(link.Read("", 1, 100, nullptr).data, "\x06");
  EXPECT_EQ(link.Read("", 1, 100, nullptr).end, TLinkEnd::Timeout);
}

}  // namespace
}  // namespace kestra::link
