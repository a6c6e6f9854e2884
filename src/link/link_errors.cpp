// Copyright (c) 2026 Kestra workbench developers.
// Messages of the device link's exceptions.
#include "link/link_errors.h"

namespace kestra::link::messages {

std::string CanNotOpenCOMPort(const std::string& portName) {
  return "Nie powiodło sie otwarcie portu szeregowego " + portName + ".";
}

}  // namespace kestra::link::messages
