// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's configuration parameters: defaults from the catalogue,
// reading all or a range, programming all or none, values a printer refuses,
// and the values kept across a state file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "frames/parameters_catalogue.h"
#include "protocol/packet.h"
#include "protocol/status.h"

namespace kestra::emulator {
namespace {

using protocol::BuildPacket;

class TParametersTest : public ::testing::Test {
 protected:
  // The clock always returns the same instant, so anything the model stamps with a time is the
  // same on every run.
  TPrinterModel model{[] { return std::time_t{1800000000}; }};

  // Collects the bytes of every answer that Feed returns for one packet, in order; a body that
  // gets no answer yields an empty string.
  std::string Answer(const std::string& body) {
    std::string answer;
    for (const auto& a : model.Feed(BuildPacket(body)))
      answer += a.bytes;
    return answer;
  }
  // The printer's last error after `body`.
  int Run(const std::string& body) {
    // The reply to the command itself is thrown away. The "#n" query then reports whether it was
    // taken: 0 means accepted, and the tests expect 4 for a refusal. An unparsable reply gives -1.
    Answer(body);
    return protocol::ParseLastErrorAnswer(Answer("#n")).value_or(-1);
  }
  // The pairs of a read answer, "number=value" each.
  std::vector<std::string> Read(const std::string& body) {
    // Everything before the "^c" marker is skipped. After it, the answer is read as number and
    // value fields, each ended by a carriage return. For example, "^c64\r1\r65\r0\r" gives "64=1"
    // and "65=0".
    const std::string answer = Answer(body);
    std::vector<std::string> pairs;
    const auto start = answer.find("^c");
    if (start == std::string::npos)
      return pairs;
    std::string rest = answer.substr(start + 2);
    // The loop stops as soon as fewer than two carriage returns remain, so a number with no value
    // after it is dropped.
    while (true) {
      const auto a = rest.find('\r');
      if (a == std::string::npos)
        break;
      const auto b = rest.find('\r', a + 1);
      if (b == std::string::npos)
        break;
      // An empty value between the two carriage returns still gives a pair, as "151=".
      pairs.push_back(rest.substr(0, a) + "=" + rest.substr(a + 1, b - a - 1));
      rest.erase(0, b + 1);
    }
    return pairs;
  }
};

// A bare "^c" with no bounds reads the whole catalogue. 362 is fewer than the 369 numbers from 0
// to 368 because some numbers, such as 109 and 110, have no entry.
TEST_F(TParametersTest, ReadAllGivesEveryCatalogueEntryAtItsDefault) {
  const auto pairs = Read("^c");
  ASSERT_EQ(pairs.size(), 362u);
  EXPECT_EQ(pairs.front(), "0=999");
  EXPECT_EQ(pairs[2], "2=9");
  EXPECT_EQ(pairs.back(), "368=0");
  for (const char* expected : {"5=0", "64=1", "66=2", "141=7", "151=", "321=126"})
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), std::string(expected)), pairs.end())
        << expected;
}

TEST_F(TParametersTest, RangeReads) {
  // A bound past the catalogue is cut at its last entry, and a range whose lower bound exceeds the
  // upper yields no pairs.
  const struct {
    std::string body;
    std::vector<std::string> pairs;
  } cases[] = {
      {"0;1^c0/368/", {}},  // all of them, counted below
      {"0;1^c64/66/", {"64=1", "65=0", "66=2"}},
      {"0;1^c107/111/", {"107=0", "108=", "111="}},  // 109 and 110 do not exist
      {"0;1^c368/400/", {"368=0"}},
      {"0;1^c10/9/", {}},
  };
  for (const auto& c : cases) {
    const auto pairs = Read(c.body);
    // The full range is checked only by its count, which must match the bare "^c" read.
    if (c.body == "0;1^c0/368/")
      EXPECT_EQ(pairs.size(), 362u);
    else
      EXPECT_EQ(pairs, c.pairs) << c.body;
  }
  // Bounds that are no numbers: the printer refuses the query.
  for (const std::string body : {"0;1^cA/5/", "0;1^c1/", "0;1^c1/2/3"})
    EXPECT_EQ(Run(body), 4) << body;
}

TEST_F(TParametersTest, ProgrammedValuesAreReadBackAndKeptInTheStateFile) {
  // The body starts with the number of pairs, 3, followed by number\rvalue\r for each pair. A
  // mask, a list and a text parameter are programmed in one command.
  ASSERT_EQ(Run("3^c64\r0\r151\rDom-WiFi\r141\r5\r"), 0);
  EXPECT_EQ(Read("0;1^c64/64/"), std::vector<std::string>{"64=0"});
  EXPECT_EQ(Read("0;1^c141/141/"), std::vector<std::string>{"141=5"});
  EXPECT_EQ(Read("0;1^c151/151/"), std::vector<std::string>{"151=Dom-WiFi"});
  // A second model with the same clock is rebuilt from the first one's saved JSON. The programmed
  // values must survive as strings in its config map.
  TPrinterModel again([] { return std::time_t{1800000000}; });
  again.LoadStateJson(model.SaveStateJson());
  EXPECT_EQ(again.State().config.at(64), "0");
  EXPECT_EQ(again.State().config.at(151), "Dom-WiFi");
}

// Each body must be refused with error 4 and must leave parameters 64 and 2 unset. The tests
// expect the config map to hold only programmed numbers, not defaults. The last case shows that a
// single bad pair blocks the good one too.
TEST_F(TParametersTest, ValuesAPrinterRefusesChangeNothing) {
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"list item beyond the list", "1^c2\r10\r"},
      {"list item that is no number", "1^c64\rtak\r"},
      {"negative list item", "1^c64\r-1\r"},
      {"mask beyond its bits", "1^c141\r8\r"},
      {"number beyond its range", "1^c0\r1000\r"},
      {"number below its range", "1^c199\r0\r"},
      {"text where a number goes", "1^c0\rdziesięć\r"},
      {"number the catalogue lacks", "1^c109\r0\r"},
      {"number beyond the catalogue", "1^c369\r0\r"},
      {"protocol the emulator does not speak", "1^c5\r3\r"},
      {"text longer than the printer holds",
       "1^c67\r" + std::string(limits::kMaxConfigValue + 1, 'x') + "\r"},
      {"count that disagrees with the pairs", "2^c64\r0\r"},
      {"value missing", "1^c64\r"},
      {"one good value beside a bad one", "2^c64\r0\r2\r10\r"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.body), 4) << c.what;
    EXPECT_EQ(model.State().config.count(64), 0u) << c.what;
    EXPECT_EQ(model.State().config.count(2), 0u) << c.what;
  }
  // The edges themselves are taken.
  EXPECT_EQ(Run("4^c2\r9\r0\r999\r199\r1\r141\r7\r"), 0);
  // Exactly kMaxConfigValue characters are taken, while one more is refused above.
  EXPECT_EQ(Run("1^c67\r" + std::string(limits::kMaxConfigValue, 'x') + "\r"), 0);
}

TEST_F(TParametersTest, TheProtocolParameterStillSwitchesTheProtocol) {
  // Parameter 5 takes 1 and 2, while 3 is refused above. Value 1 turns the XML protocol off.
  ASSERT_EQ(Run("1^c5\r1\r"), 0);
  EXPECT_EQ(model.State().config.at(5), "1");
  EXPECT_FALSE(model.XmlProtocol());
  // Answer is used here, not Run, so the error for this step is not checked, only its effect.
  Answer("1^c5\r2\r");
  EXPECT_TRUE(model.XmlProtocol());
}

}  // namespace
}  // namespace kestra::emulator
