// Copyright (c) 2026 Kestra workbench developers.
// The header commands' bodies: inputs in, exact bytes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/command_builders_headers.h"

namespace kestra::controller {
namespace {

TEST(HeaderBuilders, StructuredHeaderBodies) {
  TDocumentOptions o;  // Mazovia: "ł" (Windows-1250 0xB3) goes out as 0x92
  struct TCase {
    const char* what;
    std::vector<TStructuredHeaderLine> lines;
    bool ten;
    std::string body;
  };
  // The first row counts three lines for its four entries: the empty entry between two filled
  // lines is kept and the trailing one is not. A header of only empty entries gives the bare
  // "0#a", and ten-line mode switches the command letters from "#a" to "!a".
  const std::vector<TCase> cases = {
      {"lines 1 and 3; the empty one between is sent",
       {{1, 0, {{1, "A"}}}, {}, {2, 5, {{2, "00-001"}, {3, "B"}}}, {}},
       false,
       "3;1;0;2#a1/0/1/A\r1/0/2/5/2/3/00-001\rB\r"},
      {"ten-line mode", {{0, 0, {{8, "x"}}}}, true, "1;1!a0/0/8/x\r"},
      {"converted texts",
       {{1,
         1,
         {{3,
           "\xB3\xF3"
           "d\xBF"}}}},
       false,
       "1;1#a1/1/3/\x92\xA2"
       "d\xA7\r"},
      {"nothing", {{}, {}}, false, "0#a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StructuredHeaderBody(o, c.lines, c.ten), c.body) << c.what;
  EXPECT_EQ(StructuredHeaderQuery(), "^h");
}

// With std::nullopt the "0;0;n;m" parameters are left out and only "0$f" remains. The text passes
// escape bytes through unchanged and always ends with 0xFF. Register and cashier names, when set,
// follow the 0xFF, each ending with a CR.
TEST(HeaderBuilders, TextHeaderBodies) {
  TDocumentOptions o;
  EXPECT_EQ(TextHeaderBody(o, std::nullopt, true, "\x1b|A\nB"), "0$f\x1b|A\nB\xFF");
  EXPECT_EQ(TextHeaderBody(o, 2, true, "A"), "0;0;2;1$fA\xFF");
  EXPECT_EQ(TextHeaderBody(o, 0, false, "\xB3"), "0;0;0;0$f\x92\xFF");
  o.cashRegisterName = "K1";
  o.cashierName = "Jan";
  EXPECT_EQ(TextHeaderBody(o, std::nullopt, false, "A"), "0$fA\xFFK1\rJan\r");
  EXPECT_EQ(TextHeaderQuery(std::nullopt, true), "^u");
  EXPECT_EQ(TextHeaderQuery(1, true), "1;1^u");
  EXPECT_EQ(TextHeaderQuery(0, false), "0;0^u");
}

}  // namespace
}  // namespace kestra::controller
