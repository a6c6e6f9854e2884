// Copyright (c) 2026 Kestra workbench developers.
// The link's "#s" round trip through TKX400 to the emulator over loopback TCP,
// without and with the traffic monitor: its tap on the link, its decoding
// thread, and the rows taken every 100 ms between the exchanges, on the link's
// thread, as the window does. 50,000 exchanges are 100,000 packets through
// the monitor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "controller/kx400.h"
#include "monitor/decoder_thread.h"
#include "monitor/link_tap.h"
#include "monitor/traffic_decoder.h"

#include "bench_emulator.h"

using namespace kestra;

namespace {

char programName[] = "bench_monitor";

std::unique_ptr<controller::TKX400> ConnectedController(controller::IUserPrompts& prompts) {
  return bench::ConnectedController(prompts, programName);
}

// Arg 0: the link alone; arg 1: with the monitor as the window runs it; arg 2:
// the tap alone, never emptied (it drops the oldest), to tell its cost from
// the decoding's.
void BM_RoundTripWithMonitor(benchmark::State& state) {
  controller::TConsolePrompts prompts(true);
  auto kx = ConnectedController(prompts);
  const bool monitored = state.range(0) == 1;
  const bool tapped = state.range(0) != 0;
  monitor::TLinkTap tap;
  // The window's arrangement: a thread decodes, the link's thread takes the
  // rows every 100 ms.
  std::unique_ptr<monitor::TDecoderThread> decoding;
  std::vector<monitor::TMonitorRow> rows;
  std::vector<monitor::TTapRecord> records;
  std::size_t decoded = 0;
  if (tapped) {
    kx->SetLinkObserver(&tap);
  }
  if (monitored) {
    decoding = std::make_unique<monitor::TDecoderThread>(tap, 200000);
  }
  auto poll = [&] {
    decoding->Take(rows, records);
    decoded += rows.size();
    rows.clear();  // the window keeps them; their memory is not the point here
    records.clear();
  };
  auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  for (auto _ : state) {
    kx->SendCommand("#s", protocol::kAddFrame);
    auto answer = kx->ReceiveAnswer("\\", 1024);
    benchmark::DoNotOptimize(answer.data());
    if (monitored && std::chrono::steady_clock::now() >= next) {
      poll();
      next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    }
  }
  if (monitored) {
    decoding->CatchUp();
    poll();
  }
  kx->SetLinkObserver(nullptr);
  state.counters["rows"] = static_cast<double>(decoded);
  state.counters["dropped"] = static_cast<double>(tap.Dropped());
}
BENCHMARK(BM_RoundTripWithMonitor)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(50000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
