// Copyright (c) 2026 Kestra workbench developers.
// The hub service: owns the shared lines and serves links on its socket, all
// from one poll loop, so one client's trouble never holds up another.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hub/hub_settings.h"
#include "link/printer_link.h"

namespace kestra::hub {

class THubServer {
 public:
  // `log` receives one line per event (connects, refusals, device trouble).
  THubServer(std::vector<THubChannelSettings> channels, std::filesystem::path socket,
             std::function<void(const std::string&)> log = {});
  ~THubServer();
  THubServer(const THubServer&) = delete;
  THubServer& operator=(const THubServer&) = delete;

  // Binds the socket (owner-only); raises EHubSettingsError when it cannot,
  // or when another hub already answers there.
  void Listen();
  // Serves until Stop(); then closes every link, device and the socket.
  void Run();
  // Safe from any thread and from a signal handler.
  void Stop();
  // Shows `observer` every byte written to and read from the device of the
  // channel numbered `channel` (a recording); before Run, not owned.
  void SetTrafficObserver(int channel, link::ILinkObserver* observer);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace kestra::hub
