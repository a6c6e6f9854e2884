// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of the printer parameter page.
#include "controller/command_builders_parameters.h"

namespace kestra::controller {

TCommand ParametersProgram(const std::vector<TParameterValue>& values) {
  ByteString body = std::to_string(values.size()) + "^c";
  for (const auto& [number, value] : values) {
    body += std::to_string(number) + '\r' + value + '\r';
  }
  return {body};
}

TCommand ParametersRead() {
  return {"^c"};
}

TCommand ParametersReadRange(const ByteString& from, const ByteString& to) {
  return {"0;1^c" + from + '/' + to + '/'};
}

}  // namespace kestra::controller
