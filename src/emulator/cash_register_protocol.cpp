// Copyright (c) 2026 Kestra workbench developers.
// The cash register's configuration exchange, byte by byte.
#include "emulator/cash_register_protocol.h"

#include "protocol/packet.h"

namespace kestra::emulator {

namespace {

constexpr char kEot = 0x04;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;

// "S" "A#00" then "0" (read) or "1" (write) and 36 blanks.
bool IsRequest(const protocol::ByteString& payload, char kind) {
  // A request is exactly 42 bytes: five header characters, the kind byte, and blanks from offset 6
  // to the end.
  return payload.size() == 42 && payload.compare(0, 5, "SA#00") == 0 && payload[5] == kind &&
         payload.find_first_not_of(' ', 6) == std::string::npos;
}

}  // namespace

// The default is 9 + 10 + 4 + 20 = 43 bytes. Of the pairs at offsets 9 to 17, only the one at 11
// holds "01".
TCashRegisterLine::TCashRegisterLine()
    // Header "SA#00" and a register number, then the five port pairs and the rest.
    : configuration_("SA#000001" + std::string("0001000000") + "0000" + std::string(20, ' ')) {}

bool TCashRegisterLine::SpeaksTango() const {
  // The bound check keeps a shorter configuration, set through SetConfiguration, from being read
  // past its end.
  for (std::size_t at : kPairOffsets)
    if (at + 2 <= configuration_.size() && configuration_.compare(at, 2, "01") == 0)
      return true;
  return false;
}

void TCashRegisterLine::Reset() {
  state_ = State::Idle;
  frame_.clear();
}

bool TCashRegisterLine::Collect(char b) {
  if (frame_.empty() && b != protocol::ctl::STX)
    return false;  // noise between frames
  frame_ += b;
  // An over-long frame is dropped whole, and collection waits for the next STX.
  if (frame_.size() > kMaxFrame) {
    frame_.clear();
    return false;
  }
  // STX ... ETX/ETB and four checksum digits.
  const std::size_t n = frame_.size();
  // Six bytes is the shortest frame: STX, the end byte and four checksum digits.
  return n >= 6 && (frame_[n - 5] == protocol::ctl::ETX || frame_[n - 5] == protocol::ctl::ETB);
}

void TCashRegisterLine::OnFrame(protocol::ByteString& out) {
  const auto payload = protocol::ParseCashRegisterFrame(frame_);
  // The frame is cleared before answering, so the next one starts empty whatever this one held.
  frame_.clear();
  if (!payload) {
    out += kNak;
    state_ = State::Idle;
    return;
  }
  if (state_ == State::Request && IsRequest(*payload, '0')) {
    out += kAck;
    state_ = State::AwaitEot;
  } else if (state_ == State::Request && IsRequest(*payload, '1')) {
    out += kAck;
    state_ = State::Data;
  } else if (state_ == State::Data && payload->size() == configuration_.size()) {
    configuration_ = *payload;
    out += kAck;
    state_ = State::Idle;
  } else {
    out += kNak;
    state_ = State::Idle;
  }
}

protocol::ByteString TCashRegisterLine::Feed(std::string_view bytes) {
  protocol::ByteString out;
  for (char b : bytes) {
    // ENQ restarts the exchange only between frames; inside a frame it is collected like any other
    // byte.
    if (b == protocol::ctl::ENQ && frame_.empty()) {
      // A new exchange, whatever the old one was doing.
      out += kAck;
      state_ = State::Request;
      continue;
    }
    switch (state_) {
      case State::Idle:
        break;
      case State::Request:
      case State::Data:
        if (Collect(b))
          OnFrame(out);
        break;
      case State::AwaitEot:
        // In a read, after the request's ACK the host sends EOT and the register answers ENQ. The
        // host then ACKs, the register sends its configuration, the host ACKs again and the
        // register ends with EOT. Any unexpected byte along the way returns to Idle.
        if (b == kEot) {
          out += protocol::ctl::ENQ;
          state_ = State::AwaitAck;
        } else {
          state_ = State::Idle;
        }
        break;
      case State::AwaitAck:
        if (b == kAck) {
          out += protocol::BuildCashRegisterFrame(configuration_);
          state_ = State::AwaitDataAck;
        } else {
          state_ = State::Idle;
        }
        break;
      case State::AwaitDataAck:
        if (b == kAck) {
          out += kEot;
          state_ = State::AwaitEndEot;
        } else {
          state_ = State::Idle;
        }
        break;
      case State::AwaitEndEot:
        // Whatever the host sends after the final EOT ends the exchange.
        state_ = State::Idle;
        break;
    }
  }
  return out;
}

}  // namespace kestra::emulator
