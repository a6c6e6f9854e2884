// Copyright (c) 2026 Kestra workbench developers.
#include "controller/command_builders_parameters.h"

namespace kestra::controller {

TCommand ParametersProgram(const std::vector<TParameterValue>& values) {
  ByteString body = std::to_string(values.size()) + "^c";
  for (const auto& [number, value] : values) {
    body += std::to_string(number) + '\r' + value + '\r';
  }
  return {body};
}

}  // namespace kestra::controller
