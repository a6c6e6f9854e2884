// Copyright (c) 2026 Kestra workbench developers.
// Message texts of the protocol core's exceptions.
#include "protocol/errors.h"

namespace kestra::protocol::messages {

std::string CanNotWrite(const std::string& shown) {
  return "Nie powiódł się zapis " + shown + " do urządzenia";
}

}  // namespace kestra::protocol::messages
