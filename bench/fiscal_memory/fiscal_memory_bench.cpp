// Copyright (c) 2026 Kestra workbench developers.
// The fiscal memory readout: a memory of 2,000 records read through TKX400 over
// a pseudo-terminal that the emulator paces at 115200 bit/s, against the time
// the bytes need on such a line; and what decoding one record costs. Run by hand:
//   scripts/build.sh bench_fiscal_memory
//   build/bench/fiscal_memory/bench_fiscal_memory --benchmark_filter=Readout/0   (about 25 s)
//   build/bench/fiscal_memory/bench_fiscal_memory --benchmark_filter=Decode
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <string>

#include "controller/command_builders.h"
#include "controller/kx400.h"
#include "controller/user_prompts.h"
#include "emulator/emulator_server.h"
#include "frames/fiscal_records.h"
#include "frames/page_runner.h"
#include "protocol/packet.h"

namespace {

using namespace kestra;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 2000;
constexpr int kLineRate = 115200;
// ESC P, two checksum characters, ESC \ around every command body.
constexpr std::size_t kFrameBytes = 6;

// A memory of kRecords daily reports: one real day of sales, its record repeated.
void FillFiscalMemory(emulator::TEmulatorServer& server) {
  server.WithModel([](emulator::TPrinterModel& m) {
    controller::TDocumentOptions o;
    controller::TCloseTransaction close;
    close.cashierCode = "01";
    close.cash = close.total = "123.45";
    for (const auto& body :
         {controller::BeginTransaction(o, 1).body,
          controller::SendReceiptLine(o, {1, "Chleb", "", "123.45", "123.45", "A", "1"}).body,
          controller::CloseTransaction(o, close).body, controller::DailyReport(o).body}) {
      m.Feed(protocol::BuildPacket(body, protocol::kSendNormal));
    }
    auto& s = m.MutableState();
    const auto day = s.fiscalMemory.back();
    s.fiscalMemory.clear();
    for (int i = 1; i <= kRecords; ++i) {
      auto r = day;
      r.number = r.counter = i;
      s.fiscalMemory.push_back(r);
    }
    s.fiscalRecordNumber = kRecords;
    return 0;
  });
}

// Arg: the "Wersja" item (0 the basic records, 4 the e-copy records of type 37).
void BM_Readout(benchmark::State& state) {
  emulator::TEmulatorOptions o;
  o.pty = true;
  o.lineRate = kLineRate;
  emulator::TEmulatorServer server(o);
  server.Start();
  FillFiscalMemory(server);
  controller::TConsolePrompts prompts(true);
  controller::TKX400 kx(prompts);
  controller::TKX400Settings base;
  base.currPC2Port = "Brak";
  kx.Start(base, "PortName=" + server.PtyPath() + ";Speed=115200");
  std::size_t sent = 0, received = 0;
  frames::TRunObserver observer;
  observer.sent = [&sent](const protocol::ByteString& b) { sent += b.size() + kFrameBytes; };
  observer.received = [&received](const protocol::ByteString& b) { received += b.size(); };
  frames::fiscal::TReadoutChoice choice;
  choice.version = static_cast<int>(state.range(0));
  double seconds = 0;
  int records = 0;
  for (auto _ : state) {
    sent = received = 0;
    frames::TPageRunner runner(kx, observer);
    const auto t0 = Clock::now();
    records = frames::fiscal::RunReadout(runner, kx, choice, {});
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(seconds);
  }
  // The emulator paces its answers; the floor of the exchange is the answers' bytes at the
  // line's rate, and with the commands too as a real line would carry them.
  const double answerFloor = static_cast<double>(received) * 10.0 / kLineRate;
  const double bothFloor = static_cast<double>(received + sent) * 10.0 / kLineRate;
  state.counters["records"] = records;
  state.counters["answer_bytes"] = static_cast<double>(received);
  state.counters["command_bytes"] = static_cast<double>(sent);
  state.counters["line_rate_fraction"] = answerFloor / seconds;
  state.counters["line_rate_fraction_both_ways"] = bothFloor / seconds;
  kx.Shutdown();
  server.Stop();
}
BENCHMARK(BM_Readout)->Arg(0)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// One record decoded, as the reading loop does it: the framed answer to its lines.
void BM_Decode(benchmark::State& state) {
  static const std::string kBodies[] = {
      // 10: a basic daily report.
      "10;0;0#X2027;01;15;08;00;00;1;0;0;0.00/123.45/0.00/0.00/0.00/0.00/0.00/0.00/",
      // 37: the universal daily report with its sales period.
      "37;0;0#X2027;01;15;08;00;00;1;0;0;1;123.45/23.08/3;1;1;3;0;0.00/0.00/"
      "123.45/0.00/0.00/0.00/0.00/0.00/0.00/23.08/0.00/0.00/0.00/0.00/0.00/0.00/23.08/123.45/"
      "0.00/0.00/0.00/0.00/0.00/0.00/0.00/0.00/0.00/0.00/0.00/0.00/0.00/0.00/0.00/0.00/"
      "0;0;0.00/0.00/23.00/8.00/5.00/0.00/101.00/101.00/101.00/PLN\r0;"
      "0123456789ABCDEF0123456789ABCDEF\r2027;01;14;08;00;00;2027;01;15;08;00;00;",
      // 40: a raw record.
      "40#X1/1/60/"
      "313B303B303B302E30302F3132332E34352F302E30302F302E30302F302E30302F302E30302F302E3030\r",
  };
  const protocol::ByteString answer =
      protocol::BuildPacket(kBodies[state.range(0)], protocol::kSendNormal);
  frames::fiscal::TRecordDecoder decoder;
  std::size_t lines = 0;
  for (auto _ : state) {
    const auto record = decoder.Decode(answer);
    lines = record.lines.size();
    benchmark::DoNotOptimize(record);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
