// Copyright (c) 2026 Kestra workbench developers.
// The bodies of the parameter commands: inputs in, exact bytes out.
#include <gtest/gtest.h>

#include "controller/command_builders_parameters.h"

namespace kestra::controller {
namespace {

TEST(ParameterBuilders, Bodies) {
  const struct {
    const char* what;
    TCommand command;
    ByteString body;
  } cases[] = {
      {"one parameter", ParametersProgram({{64, "1"}}), "1^c64\r1\r"},
      {"several, in order", ParametersProgram({{141, "5"}, {0, "120"}, {151, "Dom"}}),
       "3^c141\r5\r0\r120\r151\rDom\r"},
      {"an empty text", ParametersProgram({{151, ""}}), "1^c151\r\r"},
      {"read all", ParametersRead(), "^c"},
      {"read a range", ParametersReadRange("0", "368"), "0;1^c0/368/"},
      {"bounds go as typed", ParametersReadRange("A", ""), "0;1^cA//"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.command.body, c.body) << c.what;
    EXPECT_EQ(c.command.flags, protocol::kSendNormal) << c.what;
  }
}

}  // namespace
}  // namespace kestra::controller
