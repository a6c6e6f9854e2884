// Copyright (c) 2026 Kestra workbench developers.
// The page core without a widget in sight: the catalogue, its listing, and the
// page runner driving the controller against the in-process emulator.
#include <gtest/gtest.h>

#include <set>

#include "frames/page_definition.h"
#include "frames/page_runner.h"
#include "support/emulator_page_fixture.h"

namespace kestra::frames {
namespace {

// Checks the catalogue's invariants. Numbers must strictly increase, which makes them unique.
// FindPage must return the address of the catalogue's own entry, not a copy. Every page other than
// a Custom one must have a build or a query function.
TEST(PageCatalogue, NumbersAreUniqueAndInOrder) {
  std::set<int> seen;
  int last = 0;
  for (const TPageSpec& spec : PageCatalogue()) {
    EXPECT_TRUE(seen.insert(spec.number).second) << spec.number;
    // Because last starts at 0, this also requires the first page number to be above zero.
    EXPECT_GT(spec.number, last);
    last = spec.number;
    EXPECT_EQ(FindPage(spec.number), &spec);
    if (spec.kind != TPageKind::Custom) {
      EXPECT_TRUE(spec.build || spec.query) << spec.number << " declares nothing to send";
    }
  }
  // A number absent from the catalogue gives a null pointer rather than an error.
  EXPECT_EQ(FindPage(9999), nullptr);
}

// Each listing line is number, title and visibility, separated by tabs and ended by a newline.
TEST(PageCatalogue, ListingSaysWhichPagesTheTreeOffers) {
  const std::string listing = PageListing();
  const struct {
    const char* line;
  } cases[] = {
      {"1\tUstawienie daty i czasu\tvisible\n"},
      {"23\tZegar drukarki\tvisible\n"},
      {"36\tZwrot towaru\thidden\n"},                        // marked out of the tree
      {"90\tRabat / narzut do pozycji paragonu\thidden\n"},  // no tree item
      {"164\tPozycje paragonu taxi\thidden\n"},              // taxi pages
  };
  for (const auto& c : cases) {
    EXPECT_NE(listing.find(c.line), std::string::npos) << c.line;
  }
  // One newline per catalogue entry means the listing has exactly one line per page, with no
  // header and no extra line.
  EXPECT_EQ(static_cast<std::size_t>(std::count(listing.begin(), listing.end(), '\n')),
            PageCatalogue().size());
}

// The string passed to StartValues becomes page 1's DateAndTime start value. Page 8 starts its
// LineNumber at "1" and declares Lines as a grid input.
TEST(PageSpec, StartValuesTakeNowForAnEmptyDateTime) {
  const TPageSpec* clock = FindPage(1);
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->StartValues("2026-01-02 03:04:05").at("DateAndTime"), "2026-01-02 03:04:05");
  const TPageSpec* lines = FindPage(8);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->StartValues("").at("LineNumber"), "1");
  ASSERT_NE(lines->Input("Lines"), nullptr);
  EXPECT_EQ(lines->Input("Lines")->kind, TInputKind::Grid);
}

// The runner on a real controller and the emulator, no window anywhere.
class PageRunnerTest : public testing::TEmulatorPageFixture {
 protected:
  // Set in the constructor, so the timeout is already in place when the fixture's SetUp runs.
  PageRunnerTest() { answerTimeout_ = 800; }
};

// Reading page 23 sends the single packet "#c" and takes one answer. Its DateAndTime output must
// then parse as a date and time.
TEST_F(PageRunnerTest, ReadsAndDecodesTheClock) {
  const TPageSpec& clock = *FindPage(23);
  TPageRunner runner(*kx_, observer_);
  const TValues out = runner.Read(clock, clock.StartValues(""));
  EXPECT_EQ(sent_, (std::vector<ByteString>{"#c"}));
  ASSERT_EQ(received_.size(), 1u);
  ASSERT_EQ(out.count("DateAndTime"), 1u);
  EXPECT_TRUE(ParseDateTimeValue(out.at("DateAndTime"))) << out.at("DateAndTime");
}

TEST_F(PageRunnerTest, SendsAReceiptAndReportsARefusal) {
  TPageRunner runner(*kx_, observer_);
  const TPageSpec& open = *FindPage(7);
  runner.Send(open, open.StartValues(""));
  runner.CheckPrinterStatus();  // accepted: nothing raised
  const TPageSpec& lines = *FindPage(8);
  TValues v = lines.StartValues("");
  PutGrid(v, "Lines", {{"Chleb", "1", "A", "3.50", "3.50"}});
  runner.Send(lines, v);
  runner.CheckPrinterStatus();
  const TPageSpec& close = *FindPage(10);
  TValues c = close.StartValues("");
  c["Total"] = "3.50";
  c["Cash"] = "5";
  runner.Send(close, c);
  runner.CheckPrinterStatus();
  // The page packets sit at indices 0, 2 and 4, so each accepted status check adds exactly one
  // packet between them.
  EXPECT_EQ(sent_[0], "0;0$h");
  // Grid row cells appear as name, quantity and rate separated by CR, then price and total, each
  // closed by "/".
  EXPECT_EQ(sent_[2], "1$lChleb\r1\rA/3.50/3.50/");
  EXPECT_EQ(sent_[4], "1;0$e00A\r5/3.50/");

  // A second closing finds no receipt open: the printer's error, by its text.
  sent_.clear();
  // The same closing values are sent again, after the receipt was already closed.
  runner.Send(close, c);
  try {
    runner.CheckPrinterStatus();
    FAIL() << "refusal not reported";
  } catch (const EPrinterRefused& e) {
    EXPECT_NE(std::string(e.what()).find("(29)"), std::string::npos) << e.what();
  }
  // On a refusal, the check sends ENQ and then "#n" to fetch the error text, after the page's own
  // packet.
  EXPECT_EQ(sent_, (std::vector<ByteString>{"1;0$e00A\r5/3.50/", "\x05", "#n"}));
}

// An impossible date (30 February) must throw before transmission, so nothing reaches sent_.
TEST_F(PageRunnerTest, InputErrorsStopBeforeAnythingIsSent) {
  TPageRunner runner(*kx_, observer_);
  const TPageSpec& clock = *FindPage(1);
  TValues v = clock.StartValues("");
  v["DateAndTime"] = "2026-02-30 10:00:00";
  EXPECT_THROW(runner.Send(clock, v), protocol::EKestraError);
  EXPECT_TRUE(sent_.empty());
}

}  // namespace
}  // namespace kestra::frames
