// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's headers: the structured header programmed, refused,
// read back, kept in the state file and printed; the text header's codes on paper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "controller/command_builders_headers.h"
#include "emulator/paper_roll.h"
#include "emulator/printer_model.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "protocol/status.h"
#include "protocol/text.h"

namespace kestra::emulator {
namespace {

namespace ctl = kestra::controller;
using protocol::BuildPacket;

// Concatenates the answer bytes of one Feed call in order, so a command's whole reply can be
// compared or parsed as one string.
std::string Join(const std::vector<TAnswer>& answers) {
  std::string out;
  for (const auto& a : answers)
    out += a.bytes;
  return out;
}

class THeadersTest : public ::testing::Test {
 public:
  TPrinterModel model{[] { return std::time_t{1800000000}; }};
  // Shared by PrintReceipt and Body, so the header bodies and the receipt lines are built with the
  // same document options.
  ctl::TDocumentOptions opts;  // Mazovia

  // Frames the body as a packet, feeds it to the model and joins every answer it produces.
  std::string SendBody(const std::string& body) { return Join(model.Feed(BuildPacket(body))); }
  // Asks for the last error with "#n"; -1 means the answer could not be parsed, which no refusal
  // code uses.
  int LastError() { return protocol::ParseLastErrorAnswer(SendBody("#n")).value_or(-1); }
  // A receipt of one line, closed: the roll's last document.
  const TPrintedDocument& PrintReceipt() {
    SendBody("0$h");
    SendBody(ctl::SendReceiptLine(opts, {1, "Chleb", "", "4.50", "4.50", "A", "1"}).body);
    ctl::TCloseTransaction c;
    c.cashierCode = "00A";
    c.total = "4.50";
    SendBody(ctl::CloseTransaction(opts, c).body);
    EXPECT_EQ(LastError(), 0);
    // The receipt just closed is the roll's last document only when the closing succeeded, which
    // the check above records.
    return model.Roll().back();
  }
  // The header's body as the workbench sends it.
  std::string Body(const std::vector<ctl::TStructuredHeaderLine>& lines, bool ten = false) {
    // `ten` is handed to the builder as it stands; the state-file test programs with true and then
    // expects structuredHeaderTenLines.
    return ctl::StructuredHeaderBody(opts, lines, ten);
  }
};

// In each line the first number is the alignment and the second the style, followed by the (kind,
// text) items: 1 is the name, 2 the postal code, 3 the city, 4 the building and 7 the street.
const std::vector<ctl::TStructuredHeaderLine> kShop = {
    {1, 1, {{1, "SKLEP \"POD LIP\xA5\""}}},  // bold; Windows-1250 "Ą"
    {0, 0, {}},
    {2, 8, {{7, "ul. Kr\xF3tka"}, {4, "2"}}},  // inverse, right
    {1, 2, {{2, "00-001"}, {3, "Warszawa"}}},  // double height
};

TEST_F(THeadersTest, StructuredHeaderIsReadBackAsProgrammedAndPrintedOnTheNextReceipt) {
  const std::string body = Body(kShop);
  // The body opens with the line count and then each line's item count: kShop gives 4 lines
  // holding 1, 0, 2 and 2 items.
  ASSERT_EQ(body.substr(0, 11), "4;1;0;2;2#a");
  SendBody(body);
  ASSERT_EQ(LastError(), 0);
  const std::string answer = SendBody("^h");
  ASSERT_TRUE(protocol::IsFramedPacket(answer));
  ASSERT_TRUE(protocol::HasValidChecksum(answer));
  const std::string stripped = protocol::StripFrame(answer);
  // The last two characters of the unframed answer are left out, so what remains must equal the
  // body exactly as it was sent.
  EXPECT_EQ(stripped.substr(0, stripped.size() - 2), body);

  const auto& doc = PrintReceipt();
  const auto& lines = doc.lines;
  ASSERT_GE(lines.size(), 4u);
  const std::string first = Cp1250ToUtf8(lines[0].text);
  EXPECT_NE(first.find("SKLEP \"POD LIPĄ\""), std::string::npos);
  EXPECT_EQ(lines[0].style, kStylePlain);  // bold has no mark on the roll
  EXPECT_EQ(lines[2].style, kStyleInverse);
  // The street's line is flush right: street and building are joined with one space and start past
  // column 40.
  EXPECT_EQ(Cp1250ToUtf8(lines[2].text).back(), '2');  // flush right
  const std::string street = Cp1250ToUtf8(lines[2].text);
  EXPECT_GT(street.find_first_not_of(' '), 40u) << street;
  EXPECT_EQ(protocol::TrimBlanks(street), "ul. Krótka 2");
  EXPECT_EQ(lines[3].style, kStyleDoubleHeight);
  EXPECT_NE(doc.PlainText().find("00-001 Warszawa"), std::string::npos);
}

TEST_F(THeadersTest, RefusedHeadersLeaveTheHeaderAsItWas) {
  // Kept so that every refused case can be checked against the header as it was before any of
  // them.
  const std::string before = SendBody("^h");
  struct TCase {
    const char* what;
    std::string body;
  };
  // The last five bodies are written by hand to break the layout: declared counts that don't match
  // the items, an unknown kind, an alignment of 3, and three kinds with only two texts.
  const std::vector<TCase> cases = {
      {"no taxpayer name", Body({{1, 0, {{2, "00-001"}, {3, "Warszawa"}}}})},
      {"no postal code", Body({{1, 0, {{1, "A"}, {3, "Warszawa"}}}})},
      {"blank city", Body({{1, 0, {{1, "A"}, {2, "00-001"}, {3, "  "}}}})},
      {"two postal codes", Body({{1, 0, {{1, "A"}, {2, "00-001"}, {2, "1"}, {3, "W"}}}})},
      {"two buildings", Body({{1, 0, {{1, "A"}, {2, "1"}, {3, "W"}, {4, "1"}, {4, "2"}}}})},
      {"postal code of 7", Body({{1, 0, {{1, "A"}, {2, "00-0011"}, {3, "W"}}}})},
      {"bold line of 31",
       Body({{1, 1, {{1, std::string(31, 'N')}}}, {1, 0, {{2, "1"}, {3, "W"}}}})},
      {"nine lines with #a", "9;1;1;1;1;1;1;1;1;1#a"},
      {"count mismatch", "2;1#a1/0/1/A\r"},
      {"kind 9", "1;1#a1/0/9/A\r"},
      {"alignment 3", "1;3#a3/0/1/2/3/A\r1\rW\r"},
      {"text missing", "1;3#a1/0/1/2/3/A\r1\r"},
  };
  // All the cases run on one model, so each earlier refusal must also have left the header
  // untouched.
  for (const auto& c : cases) {
    SendBody(c.body);
    EXPECT_NE(LastError(), 0) << c.what;
    EXPECT_EQ(SendBody("^h"), before) << c.what;
  }
}

TEST_F(THeadersTest, TheDefaultStructuredHeaderIsComplete) {
  const std::string answer = protocol::StripFrame(SendBody("^h"));
  EXPECT_EQ(answer.substr(0, answer.size() - 2),
            "3;1;2;2#a1/0/1/KESTRA EMULATOR SP. Z O.O.\r1/0/7/4/ul. Drukarska\r1\r"
            "1/0/2/3/00-950\rWarszawa\r");
}

TEST_F(THeadersTest, TheHeaderProgrammedLastIsPrinted) {
  SendBody(Body(kShop));
  ASSERT_EQ(LastError(), 0);
  // The text header: its lines with the editor's codes.
  SendBody(ctl::TextHeaderBody(opts, std::nullopt, false, "\x1b+\x1b|ALFA\n\x1b>BETA\nGAMMA"));
  ASSERT_EQ(LastError(), 0);
  auto doc = PrintReceipt();
  ASSERT_GE(doc.lines.size(), 3u);
  const std::string alfa = Cp1250ToUtf8(doc.lines[0].text);
  const std::string beta = Cp1250ToUtf8(doc.lines[1].text);
  const std::string gamma = Cp1250ToUtf8(doc.lines[2].text);
  EXPECT_EQ(protocol::TrimBlanks(alfa), "ALFA");
  EXPECT_GT(alfa.find('A'), 20u);  // centred
  EXPECT_EQ(beta.back(), 'A');     // right
  EXPECT_GT(beta.find('B'), 50u);
  EXPECT_EQ(gamma.rfind("GAMMA", 0), 0u);  // left
  // "^u" gives the codes back.
  const std::string u = SendBody("^u");
  // Read back with "^u", the same codes come back with "\r" ending each line in place of "\n".
  EXPECT_NE(u.find("\x1b+\x1b|ALFA\r\x1b>BETA\rGAMMA\r"), std::string::npos)
      << protocol::ToNotation(u, protocol::NotationTable::Short);
  // And the structured one again.
  SendBody(Body(kShop));
  doc = PrintReceipt();
  EXPECT_NE(doc.PlainText().find("00-001 Warszawa"), std::string::npos);
}

TEST_F(THeadersTest, TheStateFileKeepsTheStructuredHeader) {
  SendBody(Body(kShop, true));
  ASSERT_EQ(LastError(), 0);
  const std::string json = model.SaveStateJson();
  TPrinterModel other{[] { return std::time_t{1800000000}; }};
  other.LoadStateJson(json);
  // The restored model must answer "^h" byte for byte as the model that saved the state.
  EXPECT_EQ(Join(other.Feed(BuildPacket("^h"))), SendBody("^h"));
  EXPECT_TRUE(other.State().structuredHeaderPrinted);
  EXPECT_TRUE(other.State().structuredHeaderTenLines);
  // A damaged entry is refused as a whole and changes nothing.
  std::string bad = json;
  const auto at = bad.find("\"alignment\": 1");
  ASSERT_NE(at, std::string::npos);
  // 14 is the length of "\"alignment\": 1"; 7 is an alignment the loader refuses, so the whole
  // file is rejected and the fresh model's header stays as it was.
  bad.replace(at, 14, "\"alignment\": 7");
  TPrinterModel third{[] { return std::time_t{1800000000}; }};
  const std::string fresh = Join(third.Feed(BuildPacket("^h")));
  EXPECT_THROW(third.LoadStateJson(bad), std::runtime_error);
  EXPECT_EQ(Join(third.Feed(BuildPacket("^h"))), fresh);
}

}  // namespace
}  // namespace kestra::emulator
