// Copyright (c) 2026 Kestra workbench developers.
// Fuzz target for what the hub reads from outside: the frames a client sends
// (split at an arbitrary point, as the socket may deliver them), the connect
// request inside them, and the hub settings file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hub/hub_settings.h"
#include "hub/hub_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestra::hub;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);

  TFrameReader reader;
  const bool fed = reader.Feed(input.data(), cut) && reader.Feed(input.data() + cut, size - cut);
  while (auto frame = reader.Next()) {
    if (frame->payload.size() > kMaxPayload)
      std::abort();  // the reader must never hand out more than its bound
    if (auto request = DecodeConnect(frame->payload)) {
      // What decodes must encode back to the same request.
      const auto again = DecodeConnect(EncodeConnect(*request));
      if (!again || again->channel != request->channel || again->master != request->master ||
          again->channelName != request->channelName || again->linkName != request->linkName)
        std::abort();
    }
  }
  if (fed && reader.Pending() > kMaxPayload + 16)
    std::abort();  // at most one frame is held

  try {
    ParseHubSettings(input);
  } catch (const EHubSettingsError&) {
    // A damaged settings file is refused with a message: that is the point.
  }
  return 0;
}
