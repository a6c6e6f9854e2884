// Copyright (c) 2026 Kestra workbench developers.
// Playback accuracy: recorded operations with short intervals against the
// emulator, and back-to-back playback against raw socket writes of the same bytes.
//
//   bench_sequences_playback [operations=1000] [interval_ms=10] [--write FILE.opr]
//
// With --write the list is also saved, so the same run can be timed through
// the terminal: time kestra-cli --emulator play FILE.opr [--no-delays]
#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "controller/command_builders.h"
#include "controller/kx400.h"
#include "emulator/emulator_server.h"
#include "protocol/packet.h"
#include "sequences/operation_file.h"
#include "sequences/player.h"

using namespace kestra;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Setting the clock: a command the printer takes without an answer, so
// nothing piles up unread while the list plays.
sequences::TSequences MakeList(int count, int interval) {
  sequences::TSequences list;
  for (int i = 0; i < count; ++i) {
    const controller::TClockTime t{2025, 3, 1, 12, i % 60, (i / 60) % 60};
    list.push_back({"Ustawienie zegara",
                    interval,
                    protocol::BuildPacket(controller::SetClock({}, t).body, protocol::kSendNormal),
                    1,
                    {}});
  }
  return list;
}

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void WriteAll(int fd, const std::string& bytes) {
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::perror("write");
    std::exit(1);
  }
}

// The last byte is in once the printer answers ENQ: it works in order.
void Drain(int fd) {
  WriteAll(fd, "\x05");
  char c;
  if (::read(fd, &c, 1) != 1) {
    std::perror("read");
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int count = 1000;
  int interval = 10;
  const char* writeTo = nullptr;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc) {
      writeTo = argv[++i];
    } else if (positional++ == 0) {
      count = std::atoi(argv[i]);
    } else {
      interval = std::atoi(argv[i]);
    }
  }
  const sequences::TSequences list = MakeList(count, interval);
  if (writeTo) {
    sequences::WriteOperationFile(writeTo, list);
  }

  emulator::TEmulatorOptions options;
  options.tcp = true;
  emulator::TEmulatorServer emu(options);
  emu.Start();

  // Raw socket: the same bytes written back to back, then the emulator's own
  // round trip (one packet and its ENQ answered).
  const int fd = Connect(emu.TcpPort());
  auto start = Clock::now();
  for (const auto& op : list) {
    WriteAll(fd, op.Sequence);
  }
  Drain(fd);
  const double rawTotal = Ms(Clock::now() - start);
  start = Clock::now();
  for (const auto& op : list) {
    WriteAll(fd, op.Sequence);
    Drain(fd);
  }
  const double roundTrip = Ms(Clock::now() - start) / count;
  ::close(fd);

  // The floor of any timed wait on this machine: the same sleeps alone.
  start = Clock::now();
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(interval));
  }
  const double bareSleeps = Ms(Clock::now() - start);

  controller::TConsolePrompts prompts;
  controller::TKX400 kx(prompts);
  controller::TKX400Settings base;
  base.currPC2Port = "Brak";
  kx.Start(base, "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(emu.TcpPort()));
  sequences::TSequencePlayer player(kx);

  start = Clock::now();
  player.Play(list, {1, false}, {});
  player.FinishWithEnq();
  const double noDelays = Ms(Clock::now() - start);

  start = Clock::now();
  player.Play(list, {1, true}, {});
  player.FinishWithEnq();
  const double withDelays = Ms(Clock::now() - start);
  kx.Shutdown();
  emu.Stop();

  const double intervals = static_cast<double>(count) * interval;
  const double expected = intervals + noDelays;
  fmt::print("operations: {}, interval: {} ms\n", count, interval);
  fmt::print("raw socket writes, back to back:   {:9.1f} ms  ({:.4f} ms per operation)\n", rawTotal,
             rawTotal / count);
  fmt::print("emulator round trip (packet + ENQ): {:8.4f} ms per operation\n", roundTrip);
  fmt::print("playback without delays:           {:9.1f} ms  ({:.4f} ms per operation)\n", noDelays,
             noDelays / count);
  fmt::print("playback with delays:              {:9.1f} ms\n", withDelays);
  fmt::print("sum of intervals:                  {:9.1f} ms\n", intervals);
  fmt::print(
      "the same sleeps alone (no sends):  {:9.1f} ms  ({:+.2f} %: the system's own lateness)\n",
      bareSleeps, 100.0 * (bareSleeps - intervals) / intervals);
  fmt::print("playback against bare sleeps + sends: {:+.2f} %\n",
             100.0 * (withDelays - bareSleeps - noDelays) / (bareSleeps + noDelays));
  fmt::print("intervals + sends (no-delay run):  {:9.1f} ms  -> playback is {:+.2f} %\n", expected,
             100.0 * (withDelays - expected) / expected);
  fmt::print(
      "intervals + emulator round trips:  {:9.1f} ms  -> playback is {:+.2f} %\n",
      intervals + roundTrip * count,
      100.0 * (withDelays - (intervals + roundTrip * count)) / (intervals + roundTrip * count));
  return 0;
}
