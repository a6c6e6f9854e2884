// Copyright (c) 2026 Kestra workbench developers.
// The benchmarks' printer: one in-process emulator on loopback TCP for the whole run, and a
// controller connected to it.
#pragma once

#include <QCoreApplication>

#include <memory>
#include <string>

#include "controller/kx400.h"
#include "emulator/emulator_server.h"

namespace kestra::bench {

inline emulator::TEmulatorServer& Emulator() {
  static emulator::TEmulatorServer* emu = [] {
    emulator::TEmulatorOptions options;
    options.tcp = true;
    auto* e = new emulator::TEmulatorServer(options);
    e->Start();
    return e;
  }();
  return *emu;
}

// `programName` must outlive the run (the application keeps a pointer to it).
inline std::unique_ptr<controller::TKX400> ConnectedController(controller::IUserPrompts& prompts,
                                                               char* programName) {
  static int argc = 1;
  static char* argv[] = {programName, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  (void)app;
  auto kx = std::make_unique<controller::TKX400>(prompts);
  controller::TKX400Settings base;
  base.currPC2Port = "Brak";
  kx->Start(base, "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(Emulator().TcpPort()));
  return kx;
}

}  // namespace kestra::bench
