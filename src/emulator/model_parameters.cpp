// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the printer parameter page and its catalogue.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_model.h"
#include "frames/parameters_catalogue.h"

namespace kestra::emulator {

namespace {

// Whether the printer takes `value` for parameter `number`: a parameter it
// has, a list item or mask within the list, a number within its range, a text
// it can hold (and a protocol the emulator speaks).
bool ParameterAccepted(int number, const std::string& value) {
  const frames::TParameter* p = frames::FindParameter(number);
  return p && ConfigValueFits(number, value) && frames::ParameterValueAllowed(*p, value);
}

}  // namespace

// "^c" reads every parameter, "0;1^c<from>/<to>/" a range of them; both
// answer "^c" and number CR value CR pairs. "<count>^c" with count pairs of
// number CR value CR programs them, all or none.
TModelCore::TResult TModelCore::Configuration(const TCommand& c) {
  TFields f(c.rest);
  const bool rangeRead = c.params.size() == 2 && c.params[0] == "0" && c.params[1] == "1";
  if ((c.params.empty() && f.Rest().empty()) || rangeRead) {
    int from = 0;
    int to = frames::kLastParameterNumber;
    if (rangeRead) {
      const auto first = f.Value();
      const auto last = f.Value();
      const auto a = first ? ToInt(*first) : std::nullopt;
      const auto b = last ? ToInt(*last) : std::nullopt;
      if (!a || !b || !f.Rest().empty())
        return {err::kParameter, {}};
      from = *a;
      to = *b;
    }
    // What the printer holds: the catalogue's defaults under the values
    // programmed since.
    std::map<int, std::string> values;
    for (const frames::TParameter& p : frames::ParameterCatalogue())
      values[p.number] = p.defaultValue;
    for (const auto& [number, value] : state_.config)
      values[number] = value;
    std::string body = "^c";
    for (auto it = values.lower_bound(from); it != values.end() && it->first <= to; ++it)
      body += std::to_string(it->first) + "\r" + it->second + "\r";
    return {0, AnswerPacket(body, true)};
  }
  if (c.params.size() > 1)
    return {err::kParameter, {}};
  std::vector<std::pair<int, std::string>> pairs;
  while (auto number = f.Line()) {
    auto value = f.Line();
    auto n = ToInt(*number);
    if (!value || !n)
      return {err::kParameter, {}};
    pairs.emplace_back(*n, *value);
  }
  // A count that disagrees with the pairs, or bytes after the last pair: a
  // damaged command, of which nothing is kept.
  if (!f.Rest().empty())
    return {err::kParameter, {}};
  if (!c.params.empty()) {
    const auto count = ToInt(c.params[0]);
    if (!count || *count != static_cast<int>(pairs.size()))
      return {err::kParameter, {}};
  }
  for (const auto& [n, v] : pairs) {
    if (!ParameterAccepted(n, v))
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
