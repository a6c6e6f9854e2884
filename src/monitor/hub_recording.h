// Copyright (c) 2026 Kestra workbench developers.
// The recordings of kestra-hub: channels whose traffic is kept and written as
// pcapng files when the hub stops.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hub/hub_server.h"
#include "hub/hub_settings.h"
#include "monitor/capture_files.h"
#include "monitor/link_tap.h"

namespace kestra::monitor {

class THubRecordings {
 public:
  // `requests`: "CHANNEL=FILE" each. Raises hub::EHubSettingsError for a
  // request that is malformed or names a channel the settings lack.
  THubRecordings(const std::vector<std::string>& requests,
                 const std::vector<hub::THubChannelSettings>& channels);
  void Attach(hub::THubServer& server);
  // Writes every recording (atomically); failures and what was lost go to `log`.
  // True when all were written.
  bool Write(std::ostream& log) const;

 private:
  struct TRecording {
    int channel = 0;
    std::string file;
    TCaptureLink link;
    std::unique_ptr<TLinkTap> tap;
  };
  std::vector<TRecording> recordings_;
};

}  // namespace kestra::monitor
