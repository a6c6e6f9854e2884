// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of the printer parameter page and its catalogue: one plain
// function per command.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "controller/command_builders.h"

namespace kestra::controller {

// One parameter to program: its number and its value as sent on the wire (a
// list parameter's item number, any other parameter's text, converted already).
using TParameterValue = std::pair<int, ByteString>;

// "<count>^c", then number CR value CR for each parameter in order.
TCommand ParametersProgram(const std::vector<TParameterValue>& values);
// "^c": every parameter the printer has.
TCommand ParametersRead();
// "0;1^c<from>/<to>/": the parameters from `from` to `to`. The bounds go as
// typed (the printer's answer decides on a text that is no number).
TCommand ParametersReadRange(const ByteString& from, const ByteString& to);

}  // namespace kestra::controller
