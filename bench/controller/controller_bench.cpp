// Copyright (c) 2026 Kestra workbench developers.
// "#s" round trips through TKX400 over loopback TCP to the emulator, against a
// minimal raw-socket client making the same exchanges with the same emulator.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "controller/kx400.h"
#include "protocol/packet.h"

#include "../bench_emulator.h"

using namespace kestra;

namespace {

using bench::Emulator;

char programName[] = "bench_controller";

// The floor: one blocking socket, write the packet, read until ESC + 1 byte.
void BM_RawSocketStatus(benchmark::State& state) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(Emulator().TcpPort()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    state.SkipWithError("connect failed");
    return;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const std::string packet = protocol::BuildPacket("#s", protocol::kAddFrame);
  char buffer[4096];
  for (auto _ : state) {
    (void)::write(fd, packet.data(), packet.size());
    std::string answer;
    while (!(answer.size() > 2 && answer[answer.size() - 2] == '\x1b')) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) {
        state.SkipWithError("read failed");
        break;
      }
      answer.append(buffer, static_cast<std::size_t>(n));
    }
    benchmark::DoNotOptimize(answer.data());
  }
  ::close(fd);
}
BENCHMARK(BM_RawSocketStatus)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// A controller connected to the emulator over TCP/IP.
std::unique_ptr<controller::TKX400> ConnectedController(controller::IUserPrompts& prompts) {
  return bench::ConnectedController(prompts, programName);
}

void BM_KX400Status(benchmark::State& state) {
  controller::TConsolePrompts prompts(true);
  auto kx = ConnectedController(prompts);
  for (auto _ : state) {
    auto lines = kx->ReadPrinterStatus().lines;
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_KX400Status)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The exchange alone, without decoding the readout: what the controller adds
// to the wire.
void BM_KX400Exchange(benchmark::State& state) {
  controller::TConsolePrompts prompts(true);
  auto kx = ConnectedController(prompts);
  for (auto _ : state) {
    kx->SendCommand("#s", protocol::kAddFrame);
    auto answer = kx->ReceiveAnswer("\\", 1024);
    benchmark::DoNotOptimize(answer.data());
  }
}
BENCHMARK(BM_KX400Exchange)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
