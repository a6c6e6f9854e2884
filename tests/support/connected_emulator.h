// Copyright (c) 2026 Kestra workbench developers.
// The in-process printer emulator on loopback TCP and a controller connected to it, as the
// test fixtures set them up.
#pragma once

#include <memory>
#include <string>

#include "controller/kx400.h"
#include "controller/user_prompts.h"
#include "emulator/emulator_server.h"

namespace kestra::testing {

// The emulator with `options`, listening on a loopback TCP port of its own.
inline std::unique_ptr<emulator::TEmulatorServer> StartTcpEmulator(
    emulator::TEmulatorOptions options = {}) {
  options.tcp = true;
  auto emu = std::make_unique<emulator::TEmulatorServer>(options);
  emu->Start();
  return emu;
}

// A controller on the emulator's port (no second device); check PortOpen() before use.
inline std::unique_ptr<controller::TKX400> ConnectController(controller::IUserPrompts& prompts,
                                                             emulator::TEmulatorServer& emu,
                                                             int answerTimeoutMs) {
  auto kx = std::make_unique<controller::TKX400>(prompts);
  controller::TKX400Settings base;
  base.currPC2Port = "Brak";
  kx->Start(base, "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(emu.TcpPort()));
  kx->SetAnswerTimeout(answerTimeoutMs);
  return kx;
}

}  // namespace kestra::testing
