// Copyright (c) 2026 Kestra workbench developers.
// The printer state of the status, information and device control pages (model_device.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kestra::emulator {

struct TDeviceState {
  std::int64_t paperMm = 0;         // printed since the last "@p2/"
  int paperCountedUpTo = 0;         // the printout number the paper count has reached
  std::int64_t drawerOpenedAt = 0;  // printer clock of the last "1$d"; 0: closed
  std::string onlineApiKey;         // the AES-256 key of "?NAAK" (base64), made at the first read
  int certificateSize = 0;          // bytes of the server certificate "@NASCP" installed; 0: none
  // The online-service settings as last programmed, by "<params><mnemonic>"
  // ("1@EPAR"): the fields as they came.
  std::map<std::string, std::string> onlineSettings;
  int restarts = 0;
};

}  // namespace kestra::emulator
