// Copyright (c) 2026 Kestra workbench developers.
// The fiscal memory readout's commands: exact bodies and send flags.
#include <gtest/gtest.h>

#include <functional>

#include "controller/command_builders_fiscal.h"

namespace kestra::controller {
namespace {

struct FiscalCase {
  const char* name;
  std::function<TCommand()> build;
  ByteString body;
};

class FiscalBuilderTest : public ::testing::TestWithParam<FiscalCase> {};

TEST_P(FiscalBuilderTest, BodyAndFlags) {
  const FiscalCase& c = GetParam();
  const TCommand command = c.build();
  EXPECT_EQ(command.body, c.body) << c.name;
  // Every command of the readout goes framed with its checksum.
  EXPECT_EQ(command.flags, protocol::kSendNormal) << c.name;
}

const FiscalCase kCases[] = {
    {"from a time, two digits each",
     [] {
       return FiscalMemoryReadFromTime(25, {2026, 3, 4, 5, 6, 7});
     },
     "25;26;03;04;05;06;07#s"},
    {"from a time, the century dropped",
     [] {
       return FiscalMemoryReadFromTime(56, {2099, 12, 31, 23, 59, 59});
     },
     "56;99;12;31;23;59;59#s"},
    {"from a number", [] { return FiscalMemoryReadFromNumber(26, "0"); }, "26#s0/"},
    {"from a number, e-copy", [] { return FiscalMemoryReadFromNumber(66, "1830"); }, "66#s1830/"},
    {"next record", [] { return FiscalMemoryNextRecord(27); }, "27#s"},
    {"next raw record", [] { return FiscalMemoryNextRecord(40); }, "40#s"},
};

INSTANTIATE_TEST_SUITE_P(Fiscal, FiscalBuilderTest, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace kestra::controller
