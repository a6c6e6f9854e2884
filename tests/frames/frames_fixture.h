// Copyright (c) 2026 Kestra workbench developers.
// A real QApplication, an in-process printer emulator on loopback TCP and a
// controller connected to it, plus prompts that record instead of showing boxes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <memory>
#include <string>
#include <vector>

#include "controller/kx400.h"
#include "emulator/emulator_server.h"
#include "frames/frame_base.h"
#include "frames/page_declaration.h"
#include "frames/page_definition.h"
#include "support/connected_emulator.h"

namespace kestra::testing {

inline QApplication& GuiApp() {
  static int argc = 1;
  static char name[] = "frames_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among static destructors crashes.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The emulator works on its own thread: waits up to two seconds for `done`.
template <class F>
bool WaitFor(F&& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 2000) {
      return false;
    }
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  return true;
}

// The controller's prompts, remembered instead of shown.
class TRecordedPrompts : public controller::TConsolePrompts {
 public:
  TRecordedPrompts() : TConsolePrompts(true) {}
  bool AskYesNo(const std::string& question) override {
    TConsolePrompts::AskYesNo(question);
    return false;
  }
};

// The pages' message boxes, remembered instead of shown.
struct TRecordedFramePrompts {
  TRecordedFramePrompts() {
    frames::TFramePrompts::ShowError = [this](QWidget*, const std::string& t) {
      errors.push_back(t);
    };
    frames::TFramePrompts::ShowMessage = [this](QWidget*, const std::string& t) {
      messages.push_back(t);
    };
    frames::TFramePrompts::AskYesNo = [this](QWidget*, const std::string& t, const std::string&) {
      questions.push_back(t);
      return answer;
    };
  }
  ~TRecordedFramePrompts() {
    frames::TFramePrompts::ShowError = [](QWidget*, const std::string&) {};
    frames::TFramePrompts::ShowMessage = [](QWidget*, const std::string&) {};
    frames::TFramePrompts::AskYesNo = [](QWidget*, const std::string&, const std::string&) {
      return false;
    };
  }
  std::vector<std::string> errors, messages, questions;
  bool answer = false;
};

// Emulator plus connected controller.
class TPrinterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiApp();
    emu_ = StartTcpEmulator();
    kx_ = ConnectController(prompts_, *emu_, 800);
    ASSERT_TRUE(kx_->PortOpen());
  }
  void TearDown() override {
    kx_.reset();
    emu_->Stop();
  }

  TRecordedPrompts prompts_;
  TRecordedFramePrompts framePrompts_;
  std::unique_ptr<emulator::TEmulatorServer> emu_;
  std::unique_ptr<controller::TKX400> kx_;
};

// The declared page `number` as the operations dialog makes it, talking to `kx`.
inline std::unique_ptr<frames::TBasicFrame> Page(int number, controller::TKX400* kx) {
  const frames::TPageSpec* spec = frames::FindPage(number);
  EXPECT_NE(spec, nullptr) << number;
  std::unique_ptr<frames::TBasicFrame> page(frames::CreatePage(*spec));
  page->SetController(kx);
  return page;
}

}  // namespace kestra::testing
