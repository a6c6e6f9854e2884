// Copyright (c) 2026 Kestra workbench developers.
// TCashRegisterLine: a cash register whose port speaks the TANGO protocol:
// the ENQ/ACK/EOT exchange that reads and writes its configuration.
#pragma once

#include <string>
#include <string_view>

#include "protocol/bytes.h"

namespace kestra::emulator {

// The register's side of the configuration read and write exchange. Each
// port of the register has a protocol pair in the configuration (offsets
// 9, 11, 13, 15 and 17 of the payload); "01" is TANGO, "0A" PC2. The line
// speaks this exchange while any pair holds "01"; once none does it has been
// switched to PC2 and the printer protocol answers instead.
class TCashRegisterLine {
 public:
  // Payload with the second port in TANGO and the others in PC2.
  TCashRegisterLine();

  // The bytes that came on the line; returns what the register answers.
  protocol::ByteString Feed(std::string_view bytes);
  bool SpeaksTango() const;
  const protocol::ByteString& Configuration() const { return configuration_; }
  void SetConfiguration(protocol::ByteString payload) { configuration_ = std::move(payload); }
  // Forgets an exchange in progress (a new client starts clean).
  void Reset();

  static constexpr std::size_t kPairOffsets[] = {9, 11, 13, 15, 17};
  // Frames longer than this are line noise.
  static constexpr std::size_t kMaxFrame = 1024;

 private:
  enum class State {
    Idle,          // waits for ENQ
    Request,       // ENQ answered; a request frame comes
    AwaitEot,      // read request acknowledged; the host's EOT comes
    AwaitAck,      // ENQ sent; the host's ACK comes, then the data
    AwaitDataAck,  // data sent; the host's ACK comes, then EOT
    AwaitEndEot,   // EOT sent; the host answers EOT
    Data,          // write request acknowledged; the new configuration comes
  };
  // A byte of a frame being collected; true when the frame is complete.
  bool Collect(char b);
  void OnFrame(protocol::ByteString& out);

  State state_ = State::Idle;
  protocol::ByteString frame_;
  protocol::ByteString configuration_;
};

}  // namespace kestra::emulator
