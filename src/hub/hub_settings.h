// Copyright (c) 2026 Kestra workbench developers.
// Where the hub listens and which lines it shares.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "protocol/errors.h"

namespace kestra::hub {

// A settings file that cannot be used, or a socket folder that is not safe.
KESTRA_DECLARE_ERROR(EHubSettingsError, protocol::EKestraError);

struct THubChannelSettings {
  int number = 0;
  std::string name;
  std::string device;  // a device path, or "tcp:HOST:PORT"
  long speed = 9600;   // bit/s, serial devices only
};

// One channel a line: "number;name;device[;speed]"; blank lines and lines
// starting with '#' are skipped. Raises EHubSettingsError (with the line
// number) on anything else, and on a channel number given twice.
std::vector<THubChannelSettings> ParseHubSettings(const std::string& text);
std::vector<THubChannelSettings> LoadHubSettings(const std::filesystem::path& file);

// The default settings file: $XDG_CONFIG_HOME/kestra/hub.conf, else ~/.config/kestra/hub.conf.
std::filesystem::path DefaultHubSettingsFile();

// The hub's socket: $KESTRA_HUB_SOCKET when set, else kestra-hub.sock in
// $XDG_RUNTIME_DIR, else in /tmp/kestra-hub-<uid>.
std::filesystem::path HubSocketPath();

// Makes sure the socket's folder exists, belongs to this user and lets no
// one else in (created 0700 when missing). Raises EHubSettingsError otherwise.
void PrepareSocketFolder(const std::filesystem::path& socket);

}  // namespace kestra::hub
