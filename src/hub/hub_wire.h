// Copyright (c) 2026 Kestra workbench developers.
// The hub's request protocol on its Unix-domain socket: every message is a
// frame of a 4-byte big-endian length, a type byte and a payload. Lengths are
// bounded so that neither side ever holds more than one frame's worth of a
// peer's bytes before it can judge them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kestra::hub {

// Largest payload of one frame; longer writes are sent in several frames.
inline constexpr std::size_t kMaxPayload = 64 * 1024;
// Bound of a channel or link name.
inline constexpr std::size_t kMaxName = 255;

// Frame types. Client to hub:
inline constexpr char kConnect = 'C';  // u8 master, u32 channel, u8+name, u8+link name
inline constexpr char kWrite = 'W';    // bytes for the channel's device
// Hub to client:
inline constexpr char kAccepted = 'A';  // the channel's configured name
inline constexpr char kRefused = 'E';   // a Polish message; answers a connect or a write
inline constexpr char kWritten = 'K';   // the write was queued for the device
inline constexpr char kData = 'D';      // bytes the device sent

struct TFrame {
  char type = 0;
  std::string payload;
};

// The bytes of one frame (payload must not exceed kMaxPayload).
std::string EncodeFrame(char type, const std::string& payload);

// Collects frames from a byte stream. Holds at most one frame.
class TFrameReader {
 public:
  // Appends received bytes; returns false when the stream is malformed
  // (length zero or beyond the bound), after which nothing more is accepted.
  bool Feed(const char* data, std::size_t size);
  // The next complete frame, if any.
  std::optional<TFrame> Next();
  bool Broken() const { return broken_; }
  // Bytes held that do not yet form a frame.
  std::size_t Pending() const { return buffer_.size(); }

 private:
  bool Check();
  std::string buffer_;
  bool broken_ = false;
};

struct TConnectRequest {
  bool master = true;
  int channel = 0;
  std::string channelName;
  std::string linkName;
};

std::string EncodeConnect(const TConnectRequest& request);
// Null when the payload does not follow the layout exactly.
std::optional<TConnectRequest> DecodeConnect(const std::string& payload);

}  // namespace kestra::hub
