// Copyright (c) 2026 Kestra workbench developers.
// Fuzzes the emulated printer with what comes from the line: bytes in pieces
// of any size, and checks what always holds.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "protocol/packet.h"

using namespace kestra::emulator;

namespace {

// The receiver drops a packet longer than this (printer_model.cpp).
constexpr std::size_t kMaxPacket = 4 * 1024 * 1024;
// The tunnel keeps the latest part of what it shows and was sent
// (printer_model_console.cpp).
constexpr std::size_t kMaxConsoleDisplay = 4096;
constexpr std::size_t kMaxTunnelWritten = 64 * 1024;
// The line is fed this many times over, so that what a long session leaves
// behind shows.
constexpr int kRepeats = 2;

void Require(bool condition) {
  if (!condition)
    std::abort();
}

std::time_t FixedClock() {
  return 1800000000;
}

// What the printer may hold, whatever it was sent.
void RequireSane(const TPrinterModel& model) {
  const TPrinterState& s = model.State();
  Require(s.cash >= 0 && s.cash <= limits::kMaxTotal);
  for (auto total : s.dailyTotals)
    Require(total >= -limits::kMaxTotal && total <= limits::kMaxTotal);
  Require(s.printoutNumber >= 0 && s.printoutNumber <= limits::kMaxCounter + 1);
  Require(s.receiptNumber >= 0 && s.receiptNumber <= limits::kMaxCounter);
  Require(s.nip.size() <= limits::kMaxNip);
  Require(model.DisplayRows().size() == TPrinterModel::kDisplayRows);
  Require(model.Roll().size() <= 2 * TPrinterModel::kRollKept);
  // Buffers fed from the line stay bounded.
  Require(model.PendingInputBytes() <= kMaxPacket);
  const TTunnelState& tunnel = model.Tunnel();
  Require(tunnel.input.size() <= 2 && tunnel.output.size() <= 2);
  Require(tunnel.display.size() <= kMaxConsoleDisplay);
  for (const auto& [channel, written] : tunnel.output)
    Require(written.size() <= kMaxTunnelWritten);
}

std::string Concatenated(const std::vector<TAnswer>& answers) {
  std::string all;
  for (const TAnswer& a : answers)
    all += a.bytes;
  return all;
}

// The line: `pattern` chooses how the bytes are cut into pieces.
void FuzzLine(std::uint8_t pattern, std::string_view bytes) {
  TPrinterModel whole(FixedClock);
  TPrinterModel pieces(FixedClock);
  std::vector<std::string> faults;
  auto onFault = [&faults](const std::string& line) { faults.push_back(line); };
  whole.OnFault(onFault);
  pieces.OnFault(onFault);

  std::string answeredWhole;
  std::string answeredPieces;
  std::size_t fed = 0;
  std::uint32_t state = pattern * 2654435761u + 1;
  for (int round = 0; round < kRepeats; ++round) {
    answeredWhole += Concatenated(whole.Feed(bytes));
    for (std::size_t pos = 0; pos < bytes.size();) {
      state = state * 1103515245u + 12345u;
      const std::size_t length = 1 + (state >> 16) % (1 + (pattern & 0x3F));
      answeredPieces += Concatenated(pieces.Feed(bytes.substr(pos, length)));
      pos += length;
    }
    fed += bytes.size();
    // What waits for the end of a packet came in, and is bounded.
    Require(pieces.PendingInputBytes() <= fed);
    RequireSane(pieces);
  }
  // How the line cut the bytes does not change what the printer did.
  Require(answeredWhole == answeredPieces);
  // The state file takes most of an execution's time: its checks run for one
  // input in eight, chosen by the input so that a find reproduces.
  const bool checkState = (pattern & 7) == 0;
  if (checkState)
    Require(whole.SaveStateJson() == pieces.SaveStateJson());

  // The bytes framed as one command with its checksum, so that the commands
  // themselves are reached.
  whole.ResetInput();
  Require(whole.PendingInputBytes() == 0);
  whole.Feed(kestra::protocol::BuildPacket(std::string(bytes)));
  RequireSane(whole);
  // No handler fails other than by the printer's refusals.
  Require(faults.empty());
  if (!checkState)
    return;
  // The state saves whatever bytes it took in, and reads back as itself.
  const std::string saved = whole.SaveStateJson();
  TPrinterModel again(FixedClock);
  again.LoadStateJson(saved);
  Require(again.SaveStateJson() == saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte also chooses how the line cuts the bytes. (The state file
  // has its own fuzzer, fuzz_file_state.)
  FuzzLine(size > 0 ? data[0] : 0, bytes);
  return 0;
}
