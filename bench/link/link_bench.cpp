// Copyright (c) 2026 Kestra workbench developers.
// Throughput and idle cost of the serial device and the channel against the
// printer emulator pacing a pty at 115200 bit/s. Run by hand:
//   link_bench --benchmark_filter=PacedAnswer/1048576   (about 92 s)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "emulator/emulator_server.h"
#include "link/communication.h"
#include "link/mpx_comm_device.h"
#include "protocol/packet.h"

namespace {

using namespace kestra;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// CPU time in ns of this process's threads with the given name.
double ThreadCpuNs(const std::string& name) {
  // Sums the first schedstat field, the thread's time on a CPU in ns, over every thread whose comm
  // matches, so same-named threads add up and no match gives 0.
  double total = 0;
  for (const auto& t : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(t.path() / "comm");
    std::string n;
    std::getline(comm, n);
    if (n != name)
      continue;
    std::ifstream sched(t.path() / "schedstat");
    double ns = 0;
    sched >> ns;
    total += ns;
  }
  return total;
}

// The argument is the answer size in bytes. The line-rate fraction counts 10 bits per byte on a
// 115200 bit/s line. Example: 65,536 bytes need 655,360 / 115200 ≈ 5.69 s, so a read taking 6.0 s
// gives about 0.95.
void BM_PacedAnswer(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  emulator::TEmulatorOptions o;
  o.pty = true;
  o.lineRate = 115200;
  o.hugeAnswerSize = size;
  emulator::TEmulatorServer server(o);
  server.Start();
  link::TMPXCommDevice dev;
  dev.SetPortName(server.PtyPath());
  dev.SetDCBFlags({link::dcbBinary});
  dev.SetBaudRate(link::TMPXCommBaudRate::cbr115200);
  dev.DllMode = true;
  dev.UseRdTimeouts = true;
  dev.RdByteTimeout = 0;
  // A 600,000 ms wait comfortably covers 1 MiB, which needs about 91 s at the line rate, so only
  // the terminator ends the read.
  dev.RdTimeout = 600000;
  dev.SetActive(true);
  double rate = 0, cpuMs = 0, idleCpuUs = 0, bytes = 0;
  for (auto _ : state) {
    server.InjectFault(emulator::TFault::HugeAnswer);
    dev.WriteString(protocol::BuildPacket("#v", protocol::kAddFrame));
    std::string answer;
    const double cpu0 = ThreadCpuNs("mpx-comm-wait");
    const auto t0 = Clock::now();
    dev.ReadString(answer, size * 2, "\x1b\\");
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    // Only the worker that waits on the line is measured, so the figure is its cost per paced
    // answer.
    cpuMs = (ThreadCpuNs("mpx-comm-wait") - cpu0) / 1e6;
    bytes = static_cast<double>(answer.size());
    rate = (bytes * 10.0 / 115200.0) / secs;
    state.SetIterationTime(secs);
    // A second of waiting with nothing on the line.
    const double idle0 = ThreadCpuNs("mpx-comm-wait");
    // A short timeout gives the idle second; it is put back at once so the next iteration's long
    // answer is not cut off.
    dev.RdTimeout = 1000;
    std::string none;
    dev.ReadString(none, 1);
    dev.RdTimeout = 600000;
    idleCpuUs = (ThreadCpuNs("mpx-comm-wait") - idle0) / 1e3;
  }
  // The counters hold the last iteration's values, since each iteration overwrites them.
  state.counters["answer_bytes"] = bytes;
  state.counters["line_rate_fraction"] = rate;
  state.counters["worker_cpu_ms"] = cpuMs;
  state.counters["idle_worker_cpu_us_per_s"] = idleCpuUs;
  dev.SetActive(false);
  server.Stop();
}
BENCHMARK(BM_PacedAnswer)
    ->Arg(64 * 1024)
    ->Arg(1024 * 1024)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The first read has nothing to receive and waits out the 1000 ms TCPIPTimeout. A single DLE byte
// then gets a one-byte answer, and only that exchange is timed.
void BM_ChannelIdle(benchmark::State& state) {
  emulator::TEmulatorOptions o;
  o.tcp = true;
  emulator::TEmulatorServer server(o);
  server.Start();
  link::TCommunication channel;
  channel.SetConfigString("PortName=TCP/IP;Host=127.0.0.1;Port=" +
                          std::to_string(server.TcpPort()) + ";TCPIPTimeout=1000;");
  channel.Open();
  double idleUs = 0, roundTripUs = 0;
  for (auto _ : state) {
    const double c0 = ThreadCpuNs("comm-io");
    std::string none;
    channel.ReadCount(none, 1);  // one second with nothing to do
    idleUs = (ThreadCpuNs("comm-io") - c0) / 1e3;
    const auto t0 = Clock::now();
    channel.SendData("\x10");
    std::string status;
    channel.ReadCount(status, 1);
    roundTripUs = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  }
  state.counters["idle_io_thread_cpu_us_per_s"] = idleUs;
  state.counters["dle_round_trip_us"] = roundTripUs;
  channel.Close();
  server.Stop();
}
// With three iterations the counters report the third, after the connection has warmed up.
BENCHMARK(BM_ChannelIdle)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The application object is created before any benchmark runs and outlives them all.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
