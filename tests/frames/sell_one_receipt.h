// Copyright (c) 2026 Kestra workbench developers.
// One receipt sold through the sales pages, for tests that look at what the printer prints.
#pragma once

#include <string>

#include "controller/kx400.h"
#include "emulator/emulator_server.h"
#include "frames/page_builders.h"
#include "frames/page_definition.h"
#include "frames/page_runner.h"

namespace kestra::testing {

// Opens a receipt, sells one line ("Chleb", 3.50 A) and closes it paid in cash through pages 7,
// 8 and 10; the roll's last document as text (empty when nothing was printed).
inline std::string SellOneThroughPages(controller::TKX400& kx, emulator::TEmulatorServer& emu) {
  frames::TPageRunner runner(kx);
  runner.Send(*frames::FindPage(7), frames::FindPage(7)->StartValues(""));
  frames::TValues lines = frames::FindPage(8)->StartValues("");
  frames::PutGrid(lines, "Lines", {{"Chleb", "1", "A", "3.50", "3.50"}});
  runner.Send(*frames::FindPage(8), lines);
  frames::TValues close = frames::FindPage(10)->StartValues("");
  close["Total"] = "3.50";
  close["Cash"] = "5";
  runner.Send(*frames::FindPage(10), close);
  runner.CheckPrinterStatus();
  const auto roll = emu.Roll();
  return roll.empty() ? std::string() : roll.back().PlainText();
}

}  // namespace kestra::testing
