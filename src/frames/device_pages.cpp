// Copyright (c) 2026 Kestra workbench developers.
// The status, information and device control pages.
#include <charconv>

#include "frames/device_page_tools.h"
#include "frames/page_families.h"
#include "protocol/text.h"

namespace kestra::frames {

namespace device {

// Looks `name` up, trims blanks and parses the whole rest as a decimal int. It returns `fallback`
// when the name is missing, the text is empty, the value overflows int, or characters follow the
// digits. For example, " 12 " gives 12, "-3" gives -3, and "12a" or "+3" give `fallback`.
int Number(const TValues& v, const std::string& name, int fallback) {
  const auto it = v.find(name);
  if (it == v.end()) {
    return fallback;
  }
  const auto t = protocol::TrimBlanks(it->second);
  int n = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
  return t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() ? fallback : n;
}

// Only the exact text "1" counts as ticked. A missing name reads as empty and gives false.
bool Ticked(const TValues& v, const std::string& name) {
  return Value(v, name) == "1";
}

std::string Value(const TValues& v, const std::string& name) {
  const auto it = v.find(name);
  return it == v.end() ? std::string() : it->second;
}

// Sends the command's body with its own flags on the main channel, then reads the reply from that
// same channel. Callers still have to check the reply themselves.
ByteString Exchange(TPageRunner& runner, const controller::TCommand& command) {
  runner.SendQuery(command.body, command.flags, controller::TChannel::Main);
  return runner.ReadAnswer(controller::TChannel::Main);
}

TPageSpec SendOne(
    TPageSpec spec,
    std::function<controller::TCommand(const TValues&, const controller::TDocumentOptions&)>
        command) {
  // The preview packet is only the body. The flags are left out, so what the page shows can differ
  // from what is actually sent.
  spec.build = [command](const TValues& v, const controller::TDocumentOptions& o) -> TPackets {
    return {command(v, o).body};
  };
  spec.send = [command](TPageRunner& runner, controller::TKX400& kx, const TValues& v) -> TValues {
    // Builds the command again with the live controller's options rather than the options used for
    // the preview. The empty result leaves the page's outputs unchanged.
    const controller::TCommand c = command(v, kx.Options());
    runner.SendAll({c.body}, c.flags, false);
    return {};
  };
  return spec;
}

}  // namespace device

// Pages are appended in this order: reading, then control, then online. The vector ends up in that
// order.
void AppendDevicePages(std::vector<TPageSpec>& pages) {
  device::AppendReadingPages(pages);
  device::AppendControlPages(pages);
  device::AppendOnlinePages(pages);
}

}  // namespace kestra::frames
