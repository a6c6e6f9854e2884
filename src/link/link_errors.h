// Copyright (c) 2026 Kestra workbench developers.
// Exceptions raised by the device link.
#pragma once

#include <string>

#include "protocol/errors.h"

namespace kestra::link {

// A serial device that cannot be opened when no OnOpenError handler takes
// the failure ("Can't open <name> port!").
KESTRA_DECLARE_ERROR(EMPXCommOpenError, protocol::EKestraError);
// The communication channel could not open its serial port.
KESTRA_DECLARE_ERROR(ECanNotOpenCOMPort, protocol::EKestraError);

namespace messages {
// "Nie powiodło sie otwarcie portu szeregowego %s."
std::string CanNotOpenCOMPort(const std::string& portName);
}  // namespace messages

}  // namespace kestra::link
