// Copyright (c) 2026 Kestra workbench developers.
#include "hub/hub_wire.h"

namespace kestra::hub {

namespace {

// Appends the value as four bytes, most significant first. The frame length prefix and the connect
// request's channel field both use this big-endian layout; for example, 300 gives 00 00 01 2C.
void PutU32(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>((value >> 24) & 0xFF));
  out.push_back(static_cast<char>((value >> 16) & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
  out.push_back(static_cast<char>(value & 0xFF));
}

// Reads the four big-endian bytes that start at `at` and joins them into one number. It does no
// bounds check, so callers must first make sure at + 4 bytes exist.
std::uint32_t GetU32(const std::string& in, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(in[at + i]);
  }
  return value;
}

}  // namespace

// The length counts the type byte along with the payload. An empty payload therefore gets length 1
// and makes a five-byte frame.
std::string EncodeFrame(char type, const std::string& payload) {
  std::string out;
  out.reserve(5 + payload.size());
  PutU32(out, static_cast<std::uint32_t>(payload.size() + 1));
  out.push_back(type);
  out += payload;
  return out;
}

// Judges the length prefix as soon as four bytes are buffered, before the payload arrives. A
// length of zero (no room for the type byte) or above kMaxPayload + 1 breaks the stream for good
// and drops what was held. With fewer than four bytes the stream stays undecided.
bool TFrameReader::Check() {
  if (buffer_.size() >= 4) {
    const std::uint32_t length = GetU32(buffer_, 0);
    if (length == 0 || length > kMaxPayload + 1) {
      broken_ = true;
      buffer_.clear();
    }
  }
  return !broken_;
}

bool TFrameReader::Feed(const char* data, std::size_t size) {
  if (broken_) {
    return false;
  }
  // Callers feed in bounded chunks and drain Next() after each, so the buffer
  // never grows past one frame plus one chunk.
  buffer_.append(data, size);
  return Check();
}

std::optional<TFrame> TFrameReader::Next() {
  // Five bytes is the smallest possible frame: the prefix plus the type byte.
  if (broken_ || buffer_.size() < 5) {
    return std::nullopt;
  }
  const std::uint32_t length = GetU32(buffer_, 0);
  // A frame spans the 4-byte prefix plus `length` bytes of type and payload, so length 3 needs 7
  // buffered bytes.
  if (buffer_.size() < 4 + std::size_t{length}) {
    return std::nullopt;
  }
  TFrame frame;
  frame.type = buffer_[4];
  frame.payload.assign(buffer_, 5, length - 1);
  buffer_.erase(0, 4 + std::size_t{length});
  // Judges the prefix of any next frame that is already buffered, so a bad length is caught
  // without waiting for another Feed.
  Check();
  return frame;
}

std::string EncodeConnect(const TConnectRequest& request) {
  std::string out;
  // Names are cut to kMaxName, so each name's length always fits in its single length byte.
  out.push_back(request.master ? 1 : 0);
  PutU32(out, static_cast<std::uint32_t>(request.channel));
  const std::string name = request.channelName.substr(0, kMaxName);
  const std::string link = request.linkName.substr(0, kMaxName);
  out.push_back(static_cast<char>(name.size()));
  out += name;
  out.push_back(static_cast<char>(link.size()));
  out += link;
  return out;
}

std::optional<TConnectRequest> DecodeConnect(const std::string& payload) {
  // Seven bytes is the smallest valid payload: the master byte, four channel bytes and two zero
  // name lengths.
  if (payload.size() < 7) {
    return std::nullopt;
  }
  const auto master = static_cast<unsigned char>(payload[0]);
  if (master > 1) {
    return std::nullopt;
  }
  TConnectRequest request;
  request.master = master == 1;
  // Reads the u32 as signed, so a negative channel written by EncodeConnect comes back negative.
  request.channel = static_cast<int>(static_cast<std::int32_t>(GetU32(payload, 1)));
  std::size_t at = 5;
  const std::size_t nameLength = static_cast<unsigned char>(payload[at++]);
  // The +1 keeps room for the link-name length byte that is read next.
  if (payload.size() < at + nameLength + 1) {
    return std::nullopt;
  }
  request.channelName = payload.substr(at, nameLength);
  at += nameLength;
  const std::size_t linkLength = static_cast<unsigned char>(payload[at++]);
  // The size must match exactly, so trailing bytes also reject the request.
  if (payload.size() != at + linkLength) {
    return std::nullopt;
  }
  request.linkName = payload.substr(at, linkLength);
  return request;
}

}  // namespace kestra::hub
