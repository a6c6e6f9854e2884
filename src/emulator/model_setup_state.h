// Copyright (c) 2026 Kestra workbench developers.
// The printer state of the setting-up pages: clock, tax rates, currency, fiscalization, display,
// printing, network and online-service settings (model_setup.cpp).
#pragma once

#include <array>
#include <map>
#include <string>

#include "emulator/model_core_state.h"

namespace kestra::emulator {

struct TSetupState {
  bool training = false;  // fiscalized in RAM only: the training mode
  bool readOnly = false;  // the fiscal mode ended: nothing fiscal is done any more
  int rateChanges = 0;    // rate changes written to the fiscal memory
  // Rates prepared to be programmed by the printer itself at `preparedAt` ("YY;MM;DD;HH;NN").
  bool ratesPrepared = false;
  std::string preparedAt;
  std::array<TTaxRate, 6> preparedRates{};
  // The other settings of the setting-up commands by name ("cutter", "server.1", ...).
  std::map<std::string, std::string> settings;
};

}  // namespace kestra::emulator
