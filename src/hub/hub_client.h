// Copyright (c) 2026 Kestra workbench developers.
// The workbench's side of kestra-hub: the hub interfaces over the hub's
// Unix-domain socket, one socket per link, with a reader thread per link
// that wakes the link's reader the moment data arrives.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/comm_hub.h"

namespace kestra::hub {

class THubClientLink;

class THubClient : public link::IVantorCommHub {
 public:
  // `report` receives the Polish reason whenever Connect gives no link.
  explicit THubClient(std::filesystem::path socket,
                      std::function<void(const std::string&)> report = {});
  ~THubClient() override;

  std::shared_ptr<link::IVantorCommHubLink> Connect(int channelId, const std::string& channelName,
                                                    bool master,
                                                    const std::string& linkName) override;
  void Disconnect(const std::shared_ptr<link::IVantorCommHubLink>& link) override;
  // The channels this client holds links on.
  int ChannelCount() const override;
  link::IVantorCommHubChannel* Channel(int index) override;

  // Why the last Connect failed (empty after a success).
  std::string LastError() const;

 private:
  class TChannel;
  void Fail(const std::string& message);
  std::filesystem::path socket_;
  std::function<void(const std::string&)> report_;
  mutable std::mutex mutex_;
  std::string lastError_;
  std::vector<std::unique_ptr<TChannel>> channels_;
};

// Installs a provider handing out one THubClient on HubSocketPath(); the
// reasons of failed connects go to `report`.
void InstallHubClient(std::function<void(const std::string&)> report);

}  // namespace kestra::hub
