// Copyright (c) 2026 Kestra workbench developers.
// Recording the channels of kestra-hub.
#include "monitor/hub_recording.h"

#include <charconv>

namespace kestra::monitor {

THubRecordings::THubRecordings(const std::vector<std::string>& requests,
                               const std::vector<hub::THubChannelSettings>& channels) {
  for (const std::string& request : requests) {
    // A request splits at its first '=': "3=ch3.pcapng" gives channel 3 and file "ch3.pcapng". The
    // file part must not be empty.
    const std::size_t eq = request.find('=');
    int number = 0;
    const char* end = request.data() + (eq == std::string::npos ? 0 : eq);
    if (eq == std::string::npos || eq + 1 == request.size() ||
        std::from_chars(request.data(), end, number).ptr != end) {
      throw hub::EHubSettingsError("Podaj nagrywany kanał jako NUMER=PLIK: „" + request + "”.");
    }
    const hub::THubChannelSettings* found = nullptr;
    // There is no break, so if the settings list a number twice, the last such channel is
    // recorded.
    for (const auto& c : channels) {
      if (c.number == number) {
        found = &c;
      }
    }
    if (!found) {
      throw hub::EHubSettingsError("Nie ma kanału " + std::to_string(number) + " do nagrania.");
    }
    TRecording r;
    r.channel = number;
    r.file = request.substr(eq + 1);
    // "tcp:HOST:PORT": the capture shows TCP to that port.
    if (found->device.rfind("tcp:", 0) == 0) {
      // Only a whole number from 1 to 65535 after the last ':' switches to TCP. For example,
      // "tcp:printer:9100" gives port 9100, and anything else leaves the serial link type.
      const std::size_t colon = found->device.rfind(':');
      int port = 0;
      const char* first = found->device.data() + colon + 1;
      const char* last = found->device.data() + found->device.size();
      if (std::from_chars(first, last, port).ptr == last && port > 0 && port < 65536) {
        r.link.tcp = true;
        r.link.printerPort = static_cast<std::uint16_t>(port);
      }
    }
    // Each tap lives on the heap, so the address that Attach gives the server stays valid when
    // recordings_ reallocates.
    r.tap = std::make_unique<TLinkTap>();
    recordings_.push_back(std::move(r));
  }
}

void THubRecordings::Attach(hub::THubServer& server) {
  for (const TRecording& r : recordings_) {
    server.SetTrafficObserver(r.channel, r.tap.get());
  }
}

bool THubRecordings::Write(std::ostream& log) const {
  bool ok = true;
  for (const TRecording& r : recordings_) {
    std::vector<TTapRecord> records;
    // Draining empties the tap, so a second Write gets only what came since. Dropped is never
    // reset and counts from the tap's creation.
    r.tap->Drain(records);
    const std::string error = WriteFileAtomically(r.file, PcapngCapture(records, r.link));
    if (!error.empty()) {
      log << error << '\n';
      ok = false;
      // A failed file does not stop the other files, but the result turns false.
      continue;
    }
    log << "Kanał " << r.channel << ": zapisano " << records.size() << " pakietów w " << r.file;
    if (r.tap->Dropped() > 0) {
      log << " (pominięto najstarszych: " << r.tap->Dropped() << ")";
    }
    log << '\n';
  }
  return ok;
}

}  // namespace kestra::monitor
