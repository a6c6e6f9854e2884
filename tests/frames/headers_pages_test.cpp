// Copyright (c) 2026 Kestra workbench developers.
// The header pages' declarations without windows: their bodies from values,
// and both pages and the printer header check run on the emulator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controller/kx400.h"
#include "emulator/emulator_server.h"
#include "frames/header_check.h"
#include "frames/headers_pages.h"
#include "frames/page_runner.h"
#include "frames/sell_one_receipt.h"
#include "support/emulator_page_fixture.h"

namespace kestra::frames {
namespace {

// Builds the structured header page's values by starting from the page's own start values, so
// every field the page reads keeps its default, then overrides only the line count and the grid
// rows; `lines` defaults to "0" as in most cases below.
TValues StructuredValues(const TGrid& rows, const std::string& lines = "0") {
  TValues v = FindPage(kStructuredHeaderPage)->StartValues("");
  v["PossibleLinesCount"] = lines;
  PutGrid(v, kHeaderLinesGrid, rows);
  return v;
}

// Each case expects either exactly one packet body or a refusal whose whole message must match, so
// any change to the page's validation wording must also change this table.
TEST(HeaderPages, StructuredPageBodiesAndInputErrors) {
  const TPageSpec& page = *FindPage(kStructuredHeaderPage);
  EXPECT_TRUE(IsVisiblePage(page));
  const controller::TDocumentOptions o;
  struct TCase {
    TGrid rows;
    std::string lines;
    std::string body;  // empty: refused with `error`
    std::string error;
  };
  // In the first case the empty middle row gives no line of its own in the expected body. A
  // 31-character text is refused against a maximum of 30, a 5 in a row's first column is reported
  // under "Wyrównanie", and a 9 in its third under "Rodzaj".
  const std::vector<TCase> cases = {
      {{{"1", "0", "1", "Firma"}, {}, {"2", "8", "2", "00-001", "3", "Łódź"}},
       "0",
       "3;1;0;2#a1/0/1/Firma\r1/0/2/8/2/3/00-001\r\x9C\xA2"
       "d\xA6\r",
       ""},
      {{{"", "", "1", "F", "2", "1", "3", "W"}}, "1", "1;3!a1/0/1/2/3/F\r1\rW\r", ""},
      {{{"1", "0", "2", "00-001", "3", "W"}}, "0", "", "Brak nazwy podatnika"},
      {{{"1", "1", "1", std::string(31, 'x')}, {"1", "0", "2", "1", "3", "W"}},
       "0",
       "",
       "Linia 1 jest zbyt długa (długość: 31, maksymalnie: 30)"},
      {{{"1", "0", "", "tekst bez rodzaju"}}, "0", "", "Linia 1: tekst pola bez rodzaju"},
      {{{"5", "0", "1", "F"}}, "0", "", "Nieprawidłowa wartość w polu \"Wyrównanie\": 5"},
      {{{"1", "0", "9", "F"}}, "0", "", "Nieprawidłowa wartość w polu \"Rodzaj\": 9"},
  };
  for (const auto& c : cases) {
    const TValues v = StructuredValues(c.rows, c.lines);
    // An empty expected body marks a refusal: SendPackets must throw EKestraError, and reaching
    // ADD_FAILURE means the input was accepted.
    if (c.body.empty()) {
      try {
        TPageRunner::SendPackets(page, v, o);
        ADD_FAILURE() << "accepted: " << c.error;
      } catch (const protocol::EKestraError& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
      }
    } else {
      // Accepted input must build one packet, equal byte for byte to the expected body.
      EXPECT_EQ(TPageRunner::SendPackets(page, v, o), TPackets{c.body});
    }
  }
  // The query needs no rows: even an empty grid gives the single "^h" query.
  EXPECT_EQ(TPageRunner::QueryPackets(page, StructuredValues({}), o), TPackets{"^h"});
}

// Each expected body ends with the byte \xFF after the text, also when the text is empty. The
// query differs with Language and Fiscal, as in "0;1^u" and "2;0^u".
TEST(HeaderPages, TextPageBodies) {
  const TPageSpec& page = *FindPage(kTextHeaderPage);
  EXPECT_TRUE(IsVisiblePage(page));
  const controller::TDocumentOptions o;
  struct TCase {
    std::string language, fiscal, text;
    std::string body, query;
  };
  const std::vector<TCase> cases = {
      {"3", "1", "\x1b+\x1b|SKLEP\n\x1b>ul. Łąkowa 1",
       "0$f\x1b+\x1b|SKLEP\n\x1b>ul. \x9C\x86kowa 1\xFF", "^u"},
      {"0", "1", "A\n", "0;0;0;1$fA\xFF", "0;1^u"},
      {"2", "0", "", "0;0;2;0$f\xFF", "2;0^u"},
  };
  for (const auto& c : cases) {
    TValues v = page.StartValues("");
    v["Language"] = c.language;
    v["Fiscal"] = c.fiscal;
    v["HeaderText"] = c.text;
    // Streaming the text names the failing case.
    EXPECT_EQ(TPageRunner::SendPackets(page, v, o), TPackets{c.body}) << c.text;
    EXPECT_EQ(TPageRunner::QueryPackets(page, v, o), TPackets{c.query});
  }
  // The \r separators in the printer's answer come back as \n in the page's text, and the trailing
  // \r before the closing sequence is dropped.
  EXPECT_EQ(ParseTextHeaderAnswer("\x1bP#U\x1b+\x1b|A\r\x9C\r\x1b\\"), "\x1b+\x1b|A\nŁ");
  // An answer of another shape throws EPrintoutHeaderFormat instead of returning text.
  EXPECT_THROW(ParseTextHeaderAnswer("\x1bP1#E5\x1b\\"), EPrintoutHeaderFormat);
}

class HeaderPagesOnPrinter : public testing::TEmulatorPageFixture {
 protected:
  // Raises the fixture's answer timeout to 800 for these printer round trips.
  HeaderPagesOnPrinter() { answerTimeout_ = 800; }
  // Sells one line and closes the receipt through the pages; the roll's last document.
  std::string SellOne() { return kestra::testing::SellOneThroughPages(*kx_, *emu_); }
};

TEST_F(HeaderPagesOnPrinter, StructuredHeaderSentReadBackAndPrinted) {
  EXPECT_EQ(CheckPrinterHeader(*kx_), std::nullopt);  // the printer's own header is valid
  const TPageSpec& page = *FindPage(kStructuredHeaderPage);
  // One runner does the send, the status check and the read-back against the same controller.
  TPageRunner runner(*kx_);
  const TValues v = StructuredValues({{"1", "1", "1", "Bar \"Pod Żaglami\""},
                                      {"2", "0", "7", "ul. Portowa", "4", "7"},
                                      {"1", "0", "2", "81-001", "3", "Gdynia"}});
  runner.Send(page, v);
  // Checks the printer status right after the send, so a header the printer refused fails here
  // rather than in the read-back.
  runner.CheckPrinterStatus();
  // The read starts from fresh start values, so the result cannot simply echo the values that were
  // sent.
  const TValues back = runner.Read(page, page.StartValues(""));
  // Both sides are compared as the headers built from them, not as raw value maps.
  EXPECT_EQ(HeaderFromValues(back), HeaderFromValues(v));
  EXPECT_EQ(CheckPrinterHeader(*kx_), std::nullopt);
  // Prints a receipt so the header can be looked for in the printed document.
  const std::string doc = SellOne();
  EXPECT_NE(doc.find("Bar \"Pod Żaglami\""), std::string::npos) << doc;
  // The second row's two texts print joined by a space: "ul. Portowa" and "7" give "ul. Portowa
  // 7", ending that printed line.
  EXPECT_NE(doc.find("ul. Portowa 7\n"), std::string::npos) << doc;
  EXPECT_NE(doc.find("81-001 Gdynia"), std::string::npos) << doc;
}

// The emulator's stored header is set directly, bypassing the page, so the check meets headers
// that the page itself would refuse.
TEST_F(HeaderPagesOnPrinter, TheCheckReportsABadHeaderInThePrinter) {
  emu_->WithModel([](emulator::TPrinterModel& m) {
    // A single line holding only kinds 1 and 3; the expected message names the field that is
    // missing.
    m.MutableState().structuredHeader = {{1, 0, {{1, "Firma"}, {3, "Gdynia"}}}};
  });
  EXPECT_EQ(CheckPrinterHeader(*kx_),
            std::optional<std::string>("Nieprawidłowy nagłówek wydruku (brak kodu pocztowego)"));
  emu_->WithModel([](emulator::TPrinterModel& m) {
    // The reported length of 35 is more than the 31 characters of the first field alone, so the
    // check measures the whole line rather than one field.
    m.MutableState().structuredHeader = {{1, 4, {{1, std::string(31, 'F')}, {2, "1"}, {3, "G"}}}};
  });
  EXPECT_EQ(CheckPrinterHeader(*kx_),
            std::optional<std::string>("Nieprawidłowy nagłówek wydruku (linia 1 jest zbyt długa "
                                       "(długość: 35, maksymalnie: 30))"));
}

TEST_F(HeaderPagesOnPrinter, TextHeaderSentReadBackAndPrinted) {
  const TPageSpec& page = *FindPage(kTextHeaderPage);
  TPageRunner runner(*kx_);
  TValues v = page.StartValues("");
  // Taking the printed width as 64, each line here is 14 bytes in UTF-8 because Ł and ż take two
  // bytes each.
  v["HeaderText"] = "\x1b|PIEKARNIA ŁAN\n\x1b>ul. Zbożowa 3";
  runner.Send(page, v);
  runner.CheckPrinterStatus();
  const TValues back = runner.Read(page, page.StartValues(""));
  // The text read back must equal what was sent, escape sequences included.
  EXPECT_EQ(back.at("HeaderText"), v["HeaderText"]);
  const std::string doc = SellOne();
  const auto first = doc.substr(0, doc.find('\n'));
  // A centred 14-byte line on 64 columns starts after (64 - 14) / 2 = 25 spaces.
  EXPECT_EQ(first.find_first_not_of(' '), (64 - 14) / 2u) << doc;
  // The second line is preceded by 64 - 14 = 50 spaces, which pushes it to the right edge.
  EXPECT_NE(doc.find(std::string(64 - 14, ' ') + "ul. Zbożowa 3\n"), std::string::npos) << doc;
}

}  // namespace
}  // namespace kestra::frames
