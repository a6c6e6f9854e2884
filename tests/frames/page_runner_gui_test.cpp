// Copyright (c) 2026 Kestra workbench developers.
// The same pages run both ways: their widget pages pressed offscreen, and the
// page runner kestra-cli uses. Each way gets a fresh emulator; the packets on
// the wire and the decoded results must be the same.
#include <QLineEdit>
#include <QPushButton>

#include "frames/declared_frame.h"
#include "frames/frames_fixture.h"
#include "frames/page_declaration.h"
#include "frames/page_runner.h"

namespace kestra::frames {
namespace {

struct TStep {
  int number;
  bool read;
  TValues values;  // over the page's start values
};

std::vector<TStep> Steps() {
  TValues lines;
  PutGrid(lines, "Lines",
          {{"Chleb", "2", "A", "3.50", "7.00"}, {"Mleko", "1", "B", "2.10", "2.10"}});
  return {
      {45, true, {}},
      {1, false, {{"DateAndTime", "2026-03-04 05:06:07"}}},
      {7, false, {}},
      {8, false, lines},
      {10, false, {{"Total", "9.10"}, {"Cash", "10"}}},
      {10, false, {{"Total", "1"}}},  // refused: nothing is open any more
      {45, true, {}},
  };
}

struct TOutcome {
  std::vector<std::string> wire;  // every packet, as the sent-packet display shows it
  std::vector<TValues> results;
  std::vector<bool> failed;
};

class BothWays : public testing::TPrinterFixture {
 protected:
  void Record(TOutcome& out) {
    kx_->SentPacketDisplay = [&out](const std::string& text) {
      if (!text.empty()) {
        out.wire.push_back(text);
      }
    };
  }
  // Fresh emulator and controller for the next way.
  void Restart() {
    TearDown();
    SetUp();
  }
};

TEST_F(BothWays, WidgetPagesAndTheRunnerSendAndDecodeAlike) {
  TOutcome widgets;
  Record(widgets);
  for (const TStep& step : Steps()) {
    const TPageSpec& spec = *FindPage(step.number);
    std::unique_ptr<TBasicFrame> page(CreatePage(spec));
    page->SetController(kx_.get());
    auto* declared = dynamic_cast<TDeclaredPage*>(page.get());
    ASSERT_NE(declared, nullptr) << step.number;
    TValues v = spec.StartValues("2026-01-01 00:00:00");
    for (const auto& [k, value] : step.values) {
      v[k] = value;
    }
    declared->SetValues(v);
    const std::size_t errors = framePrompts_.errors.size();
    page->findChild<QPushButton*>(step.read ? "ButtonRead" : "ButtonSend")->click();
    // A send page checks nothing after its last packet: the status check is
    // the same one kestra-cli runs after a send.
    bool failed = framePrompts_.errors.size() > errors;
    if (!step.read && !failed) {
      try {
        TPageRunner(*kx_).CheckPrinterStatus();
      } catch (const EPrinterRefused&) {
        failed = true;
      }
    }
    widgets.failed.push_back(failed);
    TValues shown;
    for (const TInputSpec& in : spec.inputs) {
      if (in.IsOutput()) {
        shown[in.name] = declared->Values().at(in.name);
      }
    }
    widgets.results.push_back(shown);
  }

  Restart();
  TOutcome runner;
  Record(runner);
  for (const TStep& step : Steps()) {
    const TPageSpec& spec = *FindPage(step.number);
    TValues v = spec.StartValues("2026-01-01 00:00:00");
    for (const auto& [k, value] : step.values) {
      v[k] = value;
    }
    TPageRunner run(*kx_);
    TValues shown;
    bool failed = false;
    try {
      if (step.read) {
        shown = run.Read(spec, v);
      } else {
        run.Send(spec, v);
        run.CheckPrinterStatus();
      }
    } catch (const protocol::EKestraError&) {
      failed = true;
    }
    runner.failed.push_back(failed);
    for (const TInputSpec& in : spec.inputs) {
      if (in.IsOutput() && shown.count(in.name) == 0) {
        shown[in.name];  // the widget shows an output the answer left alone as empty
      }
    }
    runner.results.push_back(shown);
  }

  EXPECT_EQ(widgets.wire, runner.wire);
  EXPECT_EQ(widgets.results, runner.results);
  EXPECT_EQ(widgets.failed, runner.failed);
  EXPECT_EQ(widgets.failed, (std::vector<bool>{false, false, false, false, false, true, false}));
  ASSERT_FALSE(runner.results.empty());
  EXPECT_EQ(runner.results.back().at("ErrorCode"), "29");
}

}  // namespace
}  // namespace kestra::frames
