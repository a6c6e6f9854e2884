// Copyright (c) 2026 Kestra workbench developers.
// Fuzzes the emulated printer with what comes from outside: bytes on the line and the state
// file, and checks what always holds.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "protocol/packet.h"

using namespace kestra::emulator;

namespace {

void Require(bool condition) {
  if (!condition)
    std::abort();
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte chooses what the rest is: a state file, or the line.
  if (size > 0 && data[0] == '{') {
    TPrinterModel model([] { return std::time_t{1800000000}; });
    const std::string before = model.SaveStateJson();
    try {
      model.LoadStateJson(std::string(bytes));
    } catch (const std::runtime_error&) {
      // A refused file leaves the state as it was.
      Require(model.SaveStateJson() == before);
      return 0;
    }
    RequireSane(model);
    // An accepted state saves, and reads back as itself.
    const std::string saved = model.SaveStateJson();
    TPrinterModel again([] { return std::time_t{1800000000}; });
    again.LoadStateJson(saved);
    Require(again.SaveStateJson() == saved);
    return 0;
  }
  TPrinterModel model([] { return std::time_t{1800000000}; });
  std::vector<std::string> faults;
  model.OnFault([&faults](const std::string& line) { faults.push_back(line); });
  // The bytes as they come, then framed as one command with its checksum, so
  // that the commands themselves are reached.
  model.Feed(bytes);
  model.ResetInput();
  model.Feed(kestra::protocol::BuildPacket(std::string(bytes)));
  // No handler fails other than by the printer's refusals.
  Require(faults.empty());
  RequireSane(model);
  // The state saves whatever bytes it took in.
  TPrinterModel again([] { return std::time_t{1800000000}; });
  again.LoadStateJson(model.SaveStateJson());
  return 0;
}
