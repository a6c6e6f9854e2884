// Copyright (c) 2026 Kestra workbench developers.
// kestra-hub: shares serial lines (or TCP devices) between several programs
// as numbered channels, on a Unix-domain socket only this user can reach.
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>

#include "hub/hub_server.h"
#include "hub/hub_settings.h"
#include "monitor/hub_recording.h"

using namespace kestra;

namespace {
hub::THubServer* g_server = nullptr;

void OnSignal(int) {
  if (g_server) {
    g_server->Stop();
  }
}
}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{
      "kestra-hub: shares serial lines between programs as numbered channels.\n"
      "Settings file: one channel a line, \"number;name;device[;speed]\", where device is\n"
      "a device path or tcp:HOST:PORT."};
  std::string config = hub::DefaultHubSettingsFile().string();
  std::string socket = hub::HubSocketPath().string();
  cli.add_option("-c,--config", config, "Settings file")->capture_default_str();
  cli.add_option("--socket", socket, "Socket path")->capture_default_str();
  std::vector<std::string> records;
  cli.add_option("--record", records,
                 "CHANNEL=FILE: record the traffic of a channel into a pcapng file, written when "
                 "the hub stops");
  CLI11_PARSE(cli, argc, argv);

  try {
    const auto settings = hub::LoadHubSettings(config);
    monitor::THubRecordings recordings(records, settings);
    hub::THubServer server(settings, socket);
    recordings.Attach(server);
    // Handlers first: a stop asked for as soon as the socket appears must
    // still take it away cleanly.
    g_server = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    server.Listen();
    server.Run();
    g_server = nullptr;
    recordings.Write(std::cerr);
    std::cerr << "kestra-hub zakończył pracę.\n";
    return 0;
  } catch (const std::exception& e) {
    g_server = nullptr;
    std::cerr << e.what() << '\n';
    return 1;
  }
}
