// Copyright (c) 2026 Kestra workbench developers.
// Checksum, framing and notation of a 64 KiB answer, against a plain copy as the floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "protocol/notation.h"
#include "protocol/packet.h"

using namespace kestra::protocol;

namespace {

// A readout-like answer: mostly printable text with CR separators and some
// national letters, framed with its checksum.
ByteString MakeAnswer() {
  // A fixed seed gives every benchmark and every run the same answer.
  std::mt19937 rng(42);
  ByteString body;
  body.reserve(64 * 1024);
  // Each pass adds one byte, so the body ends at exactly 65,530 bytes, leaving room for six frame
  // bytes within 64 KiB.
  while (body.size() < 64 * 1024 - 6) {
    // About 3 in 100 bytes are CR, 3 in 100 are 0xB9, and the rest are characters '0' through 'k'.
    const unsigned r = rng() % 100;
    if (r < 3) {
      body.push_back('\r');
    } else if (r < 6) {
      body.push_back(static_cast<char>(0xB9));
    } else {
      body.push_back(static_cast<char>('0' + rng() % 60));
    }
  }
  return BuildPacket(body);
}

void BM_MemcpyFloor(benchmark::State& state) {
  const ByteString answer = MakeAnswer();
  ByteString copy(answer.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), answer.data(), answer.size());
    benchmark::DoNotOptimize(copy.data());
    // ClobberMemory keeps the copy from being treated as dead, so the floor includes the real
    // store.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_MemcpyFloor);

void BM_CheckPacket(benchmark::State& state) {
  const ByteString answer = MakeAnswer();
  for (auto _ : state) {
    CheckPacket(answer);
    benchmark::DoNotOptimize(answer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_CheckPacket);

void BM_FrameChecksumNotation(benchmark::State& state) {
  const ByteString answer = MakeAnswer();
  // Only the body is kept, so that each iteration frames, checksums and renders it from scratch.
  const ByteString body = StripFrame(answer).substr(0, answer.size() - 6);
  for (auto _ : state) {
    ByteString packet = BuildPacket(body);
    CheckPacket(packet);
    ByteString shown = ToNotation(packet, NotationTable::Short);
    benchmark::DoNotOptimize(shown.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_FrameChecksumNotation);

void BM_FromNotation(benchmark::State& state) {
  const ByteString shown = ToNotation(MakeAnswer(), NotationTable::Short);
  for (auto _ : state) {
    ByteString bytes = FromNotation(shown, NotationTable::Short);
    benchmark::DoNotOptimize(bytes.data());
  }
  // Throughput is counted on the notation text, which can be longer than the packet, so this
  // figure is in text bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * shown.size()));
}
BENCHMARK(BM_FromNotation);

}  // namespace

BENCHMARK_MAIN();
