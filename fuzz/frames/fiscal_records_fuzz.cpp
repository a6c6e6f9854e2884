// Copyright (c) 2026 Kestra workbench developers.
// Fuzzes the fiscal memory record decoder: the input cut at NUL bytes into the
// answers of one readout, each decoded bare and framed, in every character set.
// A record may be refused with its own error; anything else (a crash, another
// exception, a record of unbounded lines) is a find.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frames/fiscal_records.h"
#include "protocol/errors.h"
#include "protocol/packet.h"

using namespace kestra;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto set = static_cast<protocol::CharacterSet>(size % 4);
  frames::fiscal::TRecordDecoder decoder(set);
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    const std::string piece = input.substr(start, end - start);
    for (const std::string& answer : {piece, protocol::BuildPacket(piece, protocol::kSendNormal)}) {
      try {
        const auto record = decoder.Decode(answer);
        // The longest layout makes well under a hundred lines.
        if (record.lines.size() > 100) {
          std::abort();
        }
      } catch (const protocol::EKestraError&) {
      }
    }
    start = end + 1;
  }
  return 0;
}
