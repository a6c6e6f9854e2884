// Copyright (c) 2026 Kestra workbench developers.
// Fuzz target for what device detection reads from a device: the probe
// answers (DLE byte, cash-register configuration frame, XML packet), the
// TANGO to PC2 rewrite of a configuration, and the emulated cash register
// fed arbitrary line bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "emulator/cash_register_protocol.h"
#include "link/fiscal_printer_detector.h"
#include "protocol/packet.h"

namespace {

void Require(bool condition) {
  if (!condition)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestra;
  const std::string input(reinterpret_cast<const char*>(data), size);

  link::IsDleProbeAnswer(input);
  link::IsXmlProbeAnswer(input);
  const bool frame = link::IsCashRegisterAnswer(input);
  if (const auto switched = link::SwitchTangoToPc2(input)) {
    // Only a valid frame is rewritten, into a valid frame of the same
    // length that differs in exactly one byte, a '1' turned into 'A'.
    Require(frame);
    Require(link::IsCashRegisterAnswer(*switched));
    Require(switched->size() == input.size());
    std::size_t differences = 0;
    for (std::size_t i = 0; i + 5 < input.size(); ++i) {
      if (input[i] != (*switched)[i]) {
        ++differences;
        Require(input[i] == '1' && (*switched)[i] == 'A' && i >= 11 && i <= 19);
      }
    }
    Require(differences == 1);
  }

  // The register answers at most a frame of its configuration per byte fed,
  // and its configuration keeps its length whatever comes.
  emulator::TCashRegisterLine line;
  const std::size_t configSize = line.Configuration().size();
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  const std::string answer = line.Feed(std::string_view(input).substr(0, cut)) +
                             line.Feed(std::string_view(input).substr(cut));
  Require(answer.size() <= size * (configSize + 6));
  Require(line.Configuration().size() == configSize);
  return 0;
}
