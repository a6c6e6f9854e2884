// Copyright (c) 2026 Kestra workbench developers.
// Texts of the controller's messages that carry data.
#include "controller/controller_errors.h"

#include <array>
#include <utility>

namespace kestra::controller::messages {

std::string SystemError(int number) {
  return "System zgłosił błąd nr " + std::to_string(number);
}

std::string LineError(int flags) {
  static constexpr std::array<std::pair<int, const char*>, 11> kFlags = {{
      {1, "Receive Queue overflow (1)"},
      {2, "Receive Overrun Error (2)"},
      {4, "Receive Parity Error (4)"},
      {8, "Receive Framing error (8)"},
      {16, "Break Detected (16)"},
      {256, "TX Queue is full (256)"},
      {512, "LPTx Timeout (512)"},
      {1024, "LPTx I/O Error (1024)"},
      {2048, "LPTx Device not selected (2048)"},
      {4096, "LPTx Out-Of-Paper (4096)"},
      {32768, "Requested mode unsupported (32768)"},
  }};
  std::string text = "Wykryto błąd portu: ";
  for (const auto& [bit, line] : kFlags) {
    if (flags & bit) {
      text += "\r\n";
      text += line;
    }
  }
  return text;
}

std::string CanNotOpenPort(const std::string& name) {
  return "Nie można otworzyć portu " + name + ". Zmień port !";
}

std::string CanNotConnect(const std::string& reason) {
  return "Nie można nawiązać połączenia TCP/IP.\r\nBłąd: \"" + reason + "\"";
}

}  // namespace kestra::controller::messages
