// Copyright (c) 2026 Kestra workbench developers.
// The printer emulator on a pseudo-terminal, reached through a link of a known name, as a
// serial device is.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "emulator/emulator_server.h"

namespace kestra::testing {

class EmulatorLine {
 public:
  explicit EmulatorLine(emulator::TLineProtocol protocol, int speed = 0) {
    static int serial = 0;
    link_ = std::filesystem::temp_directory_path() /
            ("kestra-detect-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove(link_);
    emulator::TEmulatorOptions o;
    o.pty = true;
    o.ptyLink = link_;
    o.lineProtocol = protocol;
    o.lineSpeed = speed;
    server_ = std::make_unique<emulator::TEmulatorServer>(o);
    server_->Start();
  }
  ~EmulatorLine() {
    server_->Stop();
    std::filesystem::remove(link_);
  }
  EmulatorLine(const EmulatorLine&) = delete;
  EmulatorLine& operator=(const EmulatorLine&) = delete;

  std::string Path() const { return link_.string(); }
  emulator::TEmulatorServer& Server() { return *server_; }

 private:
  std::filesystem::path link_;
  std::unique_ptr<emulator::TEmulatorServer> server_;
};

}  // namespace kestra::testing
