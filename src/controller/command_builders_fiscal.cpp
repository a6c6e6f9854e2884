// Copyright (c) 2026 Kestra workbench developers.
#include "controller/command_builders_fiscal.h"

#include <fmt/format.h>

namespace kestra::controller {

TCommand FiscalMemoryReadFromTime(int code, const TClockTime& from) {
  // Only the year's last two digits are sent, and every date field is zero-padded. For example,
  // code 25 with year 2031 and month 3 gives "25;31;03;...".
  return {fmt::format("{};{:02};{:02};{:02};{:02};{:02};{:02}#s", code, from.year % 100, from.month,
                      from.day, from.hour, from.minute, from.second)};
}

TCommand FiscalMemoryReadFromNumber(int code, const std::string& number) {
  // The record number text is sent as given and closed by "/".
  return {fmt::format("{}#s{}/", code, number)};
}

TCommand FiscalMemoryNextRecord(int code) {
  return {fmt::format("{}#s", code)};
}

}  // namespace kestra::controller
