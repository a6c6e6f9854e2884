// Copyright (c) 2026 Kestra workbench developers.
// A test fixture for declared operation pages: the in-process emulator on loopback TCP, a TKX400
// connected to it, and the page runner's read and send with the packets it sent and the answers
// it read recorded. The emulator options and the controller's answer time-out may be changed in
// the derived fixture's constructor before SetUp runs.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "controller/kx400.h"
#include "controller/user_prompts.h"
#include "emulator/emulator_server.h"
#include "frames/page_definition.h"
#include "frames/page_runner.h"
#include "support/connected_emulator.h"

namespace kestra::testing {

inline QCoreApplication& PageTestCoreApp() {
  static int argc = 1;
  static char name[] = "page_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() != nullptr
                                     ? QCoreApplication::instance()
                                     : new QCoreApplication(argc, argv);
  return *app;
}

class TEmulatorPageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    PageTestCoreApp();
    emu_ = StartTcpEmulator(emuOptions_);
    kx_ = ConnectController(prompts_, *emu_, answerTimeout_);
    ASSERT_TRUE(kx_->PortOpen());
    observer_.sent = [this](const protocol::ByteString& body) { sent_.push_back(body); };
    observer_.received = [this](const protocol::ByteString& answer) {
      received_.push_back(answer);
    };
  }
  void TearDown() override {
    kx_.reset();
    emu_->Stop();
  }

  const frames::TPageSpec& Page(int number) {
    const frames::TPageSpec* spec = frames::FindPage(number);
    EXPECT_NE(spec, nullptr) << number;
    return *spec;
  }
  frames::TValues StartValues(int number, const frames::TValues& changes) {
    frames::TValues v = Page(number).StartValues("");
    for (const auto& [k, value] : changes) {
      v[k] = value;
    }
    return v;
  }
  // The page's query with its start values changed by `changes`: what the answers filled in.
  frames::TValues Read(int number, const frames::TValues& changes = {}) {
    frames::TPageRunner runner(*kx_, observer_);
    return runner.Read(Page(number), StartValues(number, changes));
  }
  // The page's send, then the printer's status as a page run checks it.
  frames::TValues Send(int number, const frames::TValues& changes = {}) {
    frames::TPageRunner runner(*kx_, observer_);
    frames::TValues out = runner.Send(Page(number), StartValues(number, changes));
    runner.CheckPrinterStatus();
    return out;
  }

  emulator::TEmulatorOptions emuOptions_;
  int answerTimeout_ = 2000;  // ms
  controller::TConsolePrompts prompts_{true};
  std::unique_ptr<emulator::TEmulatorServer> emu_;
  std::unique_ptr<controller::TKX400> kx_;
  frames::TRunObserver observer_;
  std::vector<protocol::ByteString> sent_;
  std::vector<protocol::ByteString> received_;
};

}  // namespace kestra::testing
