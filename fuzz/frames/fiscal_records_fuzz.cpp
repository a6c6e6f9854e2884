// Copyright (c) 2026 Kestra workbench developers.
// Fuzzes the fiscal memory record decoder: the input cut at NUL bytes into the
// answers of one readout, each decoded bare and framed, in every character set;
// and the status decoders: the status answers, the status bytes, the last-error
// and error-code answers and the XML status. A record may be refused with its
// own error; anything else (a crash, another exception, a record of unbounded
// lines) is a find.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controller/status_readout.h"
#include "frames/fiscal_records.h"
#include "protocol/errors.h"
#include "protocol/packet.h"
#include "protocol/status.h"

using namespace kestra;

namespace {

void Require(bool condition) {
  if (!condition)
    std::abort();
}

void DecodeStatus(const std::string& answer) {
  using namespace controller;
  for (auto kind : {StatusAnswerKind::Status, StatusAnswerKind::Extended}) {
    const TStatusReadout readout = DecodePrinterStatus(answer, kind);
    TotalizersFromReadout(readout.lines, ',');
    CashFromReadout(readout.lines);
    ActiveRatesFromReadout(readout.lines);
  }
  protocol::ParseLastErrorAnswer(answer);
  if (const auto error = protocol::ParseErrorCodeAnswer(answer))
    Require(error->command.size() <= answer.size());
  protocol::ParseXmlStatus(answer);
  for (unsigned char b : answer.substr(0, 4)) {
    protocol::DecodeDle(b);
    protocol::DecodeEnq(b);
  }
}

}  // namespace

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
        Require(record.lines.size() <= 100);
      } catch (const protocol::EKestraError&) {
      }
      try {
        DecodeStatus(answer);
      } catch (const protocol::EKestraError&) {
      }
    }
    start = end + 1;
  }
  return 0;
}
