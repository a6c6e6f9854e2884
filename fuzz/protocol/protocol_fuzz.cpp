// Copyright (c) 2026 Kestra workbench developers.
// Fuzzes the packet and notation functions and checks the properties that always hold.
#include <cstdint>
#include <cstdlib>

#include "protocol/errors.h"
#include "protocol/notation.h"
#include "protocol/packet.h"

using namespace kestra::protocol;

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteString input(reinterpret_cast<const char*>(data), size);

  for (auto table : {NotationTable::Short, NotationTable::Full}) {
    const ByteString decoded = FromNotation(input, table);
    // Decoding never makes a text longer: every group shrinks to one byte.
    Require(decoded.size() <= input.size());
    if (input.find('<') == ByteString::npos) {
      Require(FromNotation(ToNotation(input, table), table) == input);
    }
  }

  std::size_t frameEnds = 0;
  for (std::size_t pos = input.find("\x1b\\"); pos != ByteString::npos;
       pos = input.find("\x1b\\", pos + 2)) {
    ++frameEnds;
  }
  const TPackets packets = SplitPackets(input);
  Require(packets.size() <= frameEnds);
  for (const ByteString& p : packets) {
    Require(IsFramedPacket(p));
  }

  bool accepted = true;
  try {
    CheckPacket(input);
  } catch (const EInvalidPacketFrame&) {
    accepted = false;
    Require(!IsFramedPacket(input));
  } catch (const EInvalidPacketCRC&) {
    accepted = false;
    Require(IsFramedPacket(input) && !HasValidChecksum(input));
  }
  Require(accepted == (IsFramedPacket(input) && HasValidChecksum(input)));

  const ByteString reframed = ReframePacket(input);
  if (IsFramedPacket(reframed)) {
    Require(HasValidChecksum(reframed));
    // Reframing a packet that already carries a correct checksum keeps its
    // body, as long as it holds no CR LF to fold; only the checksum digits
    // may change case.
    if (accepted && input.find("\r\n") == ByteString::npos && input.size() > 6) {
      Require(reframed.size() == input.size());
      Require(reframed.compare(0, input.size() - 4, input, 0, input.size() - 4) == 0);
    }
  }
  return 0;
}
