// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the printer parameter page and its catalogue.
#include <string>
#include <utility>
#include <vector>

#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_model.h"

namespace kestra::emulator {

using detail::AnswerPacket;
using detail::TFields;
using detail::ToInt;

TPrinterModel::TResult TPrinterModel::Configuration(const TCommand& c) {
  TFields f(c.rest);
  if (f.Rest().empty()) {
    // A read: pairs of lines, number then value.
    std::string body = "^c";
    for (const auto& [number, value] : state_.config)
      body += std::to_string(number) + "\r" + value + "\r";
    return {0, AnswerPacket(body, true)};
  }
  std::vector<std::pair<int, std::string>> pairs;
  while (auto number = f.Line()) {
    auto value = f.Line();
    auto n = ToInt(*number);
    if (!value || !n)
      return {err::kParameter, {}};
    pairs.emplace_back(*n, *value);
  }
  for (const auto& [n, v] : pairs) {
    if (!ConfigValueFits(n, v))
      return {err::kParameter, {}};
  }
  if (tx_.open) {
    for (const auto& [n, v] : pairs)
      if (n == 5)
        return {err::kInTransaction, {}};
  }
  for (const auto& [n, v] : pairs)
    state_.config[n] = v;
  if (XmlProtocol())
    ResetInput();
  return {};
}

}  // namespace kestra::emulator
