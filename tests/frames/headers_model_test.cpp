// Copyright (c) 2026 Kestra workbench developers.
// The structured header and the rich text header without windows: the checks
// and their messages, line widths, the command, the answer and file forms, the
// wizard's layout, the escape-coded text and the device recognition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames/headers_model.h"
#include "frames/headers_rtf.h"
#include "protocol/packet.h"

namespace kestra::frames {
namespace {

using controller::TDocumentOptions;
using protocol::CharacterSet;

// A field to add: the header line's index from 0, the field kind, and its text.
struct TF {
  int line, kind;
  std::string text;
};

// Fields go in through AddField, so they pass through its length cuts; a boldLine of -1 or less
// leaves every line without attributes.
TPrintoutHeader Make(const std::vector<TF>& fields, int boldLine = -1) {
  TPrintoutHeader h;
  for (const auto& f : fields)
    h.AddField(f.line, f.kind, f.text);
  if (boldLine >= 0)
    h.lines[boldLine].attributes = haBold;
  return h;
}

// An empty string means the header passed all checks, which keeps the table comparisons down to
// plain strings.
std::string Problem(const TPrintoutHeader& h) {
  return PrintoutHeaderProblem(h).value_or("");
}

const std::vector<TF> kValid = {{0, 1, "Firma"}, {1, 2, "00-001"}, {1, 3, "Warszawa"}};

// Takes the base by value so the shared kValid stays untouched.
std::vector<TF> With(std::vector<TF> base, const std::vector<TF>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Each case breaks one rule, and a few break two on purpose, so the order of the checks shows in
// the expected message.
TEST(PrintoutHeaderChecks, EachFailureInItsOrderWithItsMessage) {
  struct TCase {
    std::vector<TF> fields;
    std::string message;
  };
  // Name total: "Firma" (5) plus 200 plus 56 comes to 261 characters, past 256. Fields on a line
  // print joined by a space, so "Linia 10" below counts 60 + 1 + 4 = 65, and two 35-character post
  // office texts count 71.
  const std::string s256(256, 'n');
  const std::vector<TCase> cases = {
      {{{0, 2, "00-001"}, {0, 3, "W"}}, "Brak nazwy podatnika"},
      {{{0, 1, "  "}, {0, 2, "00-001"}, {0, 3, "W"}}, "Brak nazwy podatnika"},
      {{{0, 1, "F"}, {0, 3, "W"}}, "Brak kodu pocztowego"},
      {{{0, 1, "F"}, {0, 2, "00-001"}}, "Brak nazwy miejscowości"},
      // Missing name comes before the duplicates.
      {{{0, 2, "1"}, {0, 2, "2"}}, "Brak nazwy podatnika"},
      {With(kValid, {{2, 2, "1"}}), "Kod pocztowy może wystąpić tylko raz"},
      {With(kValid, {{2, 4, "1"}, {3, 4, "2"}}), "Numer budynku może wystąpić tylko raz"},
      {With(kValid, {{2, 5, "1"}, {3, 5, "2"}}), "Numer lokalu może wystąpić tylko raz"},
      // The postal code comes twice: the duplicate is found before the length.
      {With(kValid, {{2, 2, "123456"}}), "Kod pocztowy może wystąpić tylko raz"},
      {With(kValid, {{2, 1, s256.substr(0, 200)}, {3, 1, s256.substr(0, 56)}}),
       "Zbyt długa nazwa podatnika (maksymalna długość to 256 znaków)"},
      {With(kValid, {{2, 3, std::string(35, 'c')}, {3, 3, std::string(34, 'c')}}),
       "Zbyt długa nazwa miejscowości (maksymalna długość to 70 znaków)"},
      {With(kValid, {{2, 6, std::string(35, 'p')}, {3, 6, std::string(35, 'p')}}),
       "Zbyt długa nazwa poczty (maksymalna długość to 70 znaków)"},
      {With(kValid, {{2, 7, std::string(40, 'u')}, {3, 7, std::string(40, 'u')}}),
       "Zbyt długa nazwa ulicy (maksymalna długość to 70 znaków)"},
      {With(kValid, {{2, 8, std::string(65, 'i')}}),
       "Linia 3 jest zbyt długa (długość: 65, maksymalnie: 64)"},
      {With(kValid, {{9, 8, std::string(60, 'i')}, {9, 8, "abcd"}}),
       "Linia 10 jest zbyt długa (długość: 65, maksymalnie: 64)"},
      {kValid, ""},
  };
  // The streamed message names the failing case, since the loop gives no index.
  for (const auto& c : cases)
    EXPECT_EQ(Problem(Make(c.fields)), c.message) << c.message;
}

// Building, flat and postal code fields are cut by AddField, so the test pushes or edits fields
// directly to get texts past their limits.
TEST(PrintoutHeaderChecks, LengthLimitsOfBuildingFlatAndPostalCodeKinds) {
  // A single field is cut to its kind's length, so these kinds overflow only
  // through texts set past the cut (a field edited in place).
  TPrintoutHeader h = Make(kValid);
  // 16 characters against a building limit of 15.
  h.lines[2].fields.push_back({hfBuilding, std::string(16, 'b')});
  EXPECT_EQ(Problem(h), "Zbyt długi numer budynku (maksymalna długość to 15 znaków)");
  // Replaces the building field, so only the flat is over its limit.
  h.lines[2].fields = {{hfFlat, std::string(16, 'f')}};
  EXPECT_EQ(Problem(h), "Zbyt długi numer lokalu (maksymalna długość to 15 znaków)");
  h = Make(kValid);
  // Seven characters against the postal code limit of 6.
  h.lines[1].fields[0].text = "00-0011";
  EXPECT_EQ(Problem(h), "Zbyt długi kod pocztowy (maksymalna długość to 6 znaków)");
  // AddField cuts: a postal code keeps 6 characters, a name 256 (UTF-8 letters count once).
  h.AddField(3, hfPostalCode, "12-3456789");
  // The first six characters of the postal code are kept and the rest dropped.
  EXPECT_EQ(h.lines[3].fields[0].text, "12-345");
  // ASCII letters are one byte each, so the 256-character cut also gives 256 bytes.
  h.AddField(4, hfTaxPayerName, std::string(300, 'x'));
  EXPECT_EQ(h.lines[4].fields[0].text.size(), 256u);
  // Six Polish letters take more than six bytes in UTF-8, yet the cut keeps exactly six
  // characters, as TextLength confirms.
  h.AddField(5, hfPostalCode, "ąęółśż-ź");
  EXPECT_EQ(h.lines[5].fields[0].text, "ąęółśż");
  EXPECT_EQ(TextLength(h.lines[5].fields[0].text), 6);
}

// A header read from the printer throws EPrintoutHeaderError whose message wraps the check's own
// message in parentheses, starting it with a lower-case letter.
TEST(PrintoutHeaderChecks, ReadHeadersReportTheFailureInsideTheirOwnMessage) {
  try {
    ValidateReadPrintoutHeader(Make({{0, 2, "00-001"}, {0, 3, "W"}}));
    // Reached only when nothing was thrown.
    FAIL();
  } catch (const EPrintoutHeaderError& e) {
    EXPECT_STREQ(e.what(), "Nieprawidłowy nagłówek wydruku (brak nazwy podatnika)");
  }
  try {
    // Line index 3 is reported as "linia 4": 70 characters against the plain width of 64.
    ValidateReadPrintoutHeader(Make(With(kValid, {{3, 8, std::string(70, 'x')}})));
    FAIL();
  } catch (const EPrintoutHeaderError& e) {
    EXPECT_STREQ(e.what(),
                 "Nieprawidłowy nagłówek wydruku (linia 4 jest zbyt długa (długość: 70, "
                 "maksymalnie: 64))");
  }
  // The same call returns quietly on a header that passes.
  EXPECT_NO_THROW(ValidateReadPrintoutHeader(Make(kValid)));
}

// MaxHeaderLineLength takes the font's plain width (64, 44 or 42) and the line's attribute bits
// and gives the characters that fit.
TEST(PrintoutHeaderChecks, LineWidthsByFontAndAttributes) {
  struct TCase {
    int attributes;
    int w64, w44, w42;
  };
  // Short names keep the attribute combinations in the table readable.
  const int B = haBold, H = haDoubleHeight, W = haDoubleWidth, I = haInverse;
  // Rows such as bold with double width, or with either quadruple flag, expect the plain width
  // again, so they do not narrow the line.
  const std::vector<TCase> cases = {
      {0, 64, 44, 42},
      {I, 63, 43, 41},
      {B, 30, 20, 20},
      {B | I, 29, 19, 18},
      {H, 62, 43, 41},
      {H | I, 63, 43, 41},
      {W, 30, 20, 19},
      {W | I, 29, 19, 18},
      {B | H, 29, 19, 18},
      {B | H | I, 28, 18, 17},
      {H | W, 29, 19, 18},
      {H | W | I, 28, 18, 11},
      {B | W, 64, 44, 42},
      {haQuadrupleHeight, 64, 44, 42},
      {H | W | I | haQuadrupleWidth, 64, 44, 42},
  };
  // All three fonts are checked for each combination; the attribute value in the message
  // identifies the row.
  for (const auto& c : cases) {
    EXPECT_EQ(MaxHeaderLineLength(64, c.attributes), c.w64) << c.attributes;
    EXPECT_EQ(MaxHeaderLineLength(44, c.attributes), c.w44) << c.attributes;
    EXPECT_EQ(MaxHeaderLineLength(42, c.attributes), c.w42) << c.attributes;
  }
  // A bold line of 31 characters on the 64-character type.
  TPrintoutHeader h = Make(With(kValid, {{2, 8, std::string(31, 'b')}}));
  // Bold on the 64-character font allows 30, so a 31-character line fails.
  h.lines[2].attributes = haBold;
  EXPECT_EQ(Problem(h), "Linia 3 jest zbyt długa (długość: 31, maksymalnie: 30)");
  // The device decides the width of every line.
  h.lines[2].attributes = 0;
  // Device type 3 moves every line to the 42-character font: the bold-free 31-character line
  // passes there, and 43 characters fail.
  h.SetDevice(PrintingDeviceTypes()[3]);
  EXPECT_EQ(Problem(h), "");
  h.lines[2].fields[0].text = std::string(43, 'b');
  EXPECT_EQ(Problem(h), "Linia 3 jest zbyt długa (długość: 43, maksymalnie: 42)");
  // Device type 2 has paper 2 and uses the 44-character font on 80 mm paper.
  EXPECT_EQ(PrintingDeviceTypes()[2].paper, 2);
  EXPECT_TRUE(PrintingDeviceTypes()[2].font44On80);
  // The editor's bit values differ from the printer's: bold with inverse is 2 | 16 in the editor,
  // which matches the attribute boxes 2 and 8 used on the page.
  EXPECT_EQ(EditorAttributes(haBold | haInverse), 2 | 16);
  EXPECT_EQ(PrinterAttributes(4 | 8), haDoubleHeight | haDoubleWidth);
}

// One header goes into the command body, is parsed back from the printer's answer, is written as a
// file line and read back, and every form must compare equal.
TEST(PrintoutHeaderForms, CommandAnswerAndFileRoundTrip) {
  TDocumentOptions o;
  // Quotes and Polish letters check that the text survives the Mazovia character set both ways.
  TPrintoutHeader h = Make({{0, 1, "Zakład \"Łąka\""}, {2, 2, "00-001"}, {2, 3, "Łódź"}});
  h.lines[0].attributes = haBold | haInverse;
  h.lines[2].alignment = haRight;
  const ByteString body = PrintoutHeaderBody(h, o);
  // Three lines holding 1, 0 and 2 fields; the empty middle line still takes its place in the
  // count.
  EXPECT_EQ(body.substr(0, 9), "3;1;0;2#a");
  EXPECT_EQ(body.substr(9, 6), "1/9/1/");
  EXPECT_NE(body.find("1/0/2/0/2/3/00-001\r"), ByteString::npos);  // the empty line between
  // An answer carrying a checksum after the last line parses the same.
  const TPrintoutHeader back =
      ParsePrintoutHeader(body + protocol::PacketChecksum(body), CharacterSet::Mazovia);
  EXPECT_EQ(back, h);
  EXPECT_EQ(back.lines[0].fields[0].text, "Zakład \"Łąka\"");
  // Three lines use the eight-line form, so tenLines stays off.
  EXPECT_FALSE(back.tenLines);
  // The file line: the framed command in notation, read back.
  const std::string line = PrintoutHeaderFileLine(h, o);
  // rfind at position 0 checks that the line starts with "<ESC>P" followed by the same body.
  EXPECT_EQ(line.rfind("<ESC>P3;1;0;2#a", 0), 0u) << line;
  // Control characters are written in notation, so the line holds no raw carriage return.
  EXPECT_EQ(line.find('\r'), std::string::npos);
  // Anything after the line's CR LF is ignored.
  EXPECT_EQ(ParsePrintoutHeaderFileLine(line + "\r\nmore", CharacterSet::Mazovia), h);
  // Ten lines: "!a", or more than eight lines.
  h.tenLines = true;
  // Line index 9 is the tenth line, which exists only in ten-line mode.
  h.AddField(9, hfAdditional, "x");
  const ByteString ten = PrintoutHeaderBody(h, o);
  // Ten-line mode gives the count 10, then ten field counts (only the tenth holds 1), and closes
  // with "!a" instead of "#a".
  EXPECT_EQ(ten.substr(0, 24), "10;1;0;2;0;0;0;0;0;0;1!a");
  EXPECT_TRUE(ParsePrintoutHeader(ten, CharacterSet::Mazovia).tenLines);
  // A device given to the parser sets the lines' widths.
  EXPECT_EQ(ParsePrintoutHeader(ten, CharacterSet::Mazovia, true, &PrintingDeviceTypes()[3])
                .lines[4]
                .lineWidth,
            42);
}

// Each damaged answer must raise EPrintoutHeaderFormat rather than give back a partial header.
TEST(PrintoutHeaderForms, DamagedAnswersAndFilesAreRefused) {
  const std::vector<std::string> bad = {
      "",
      "#a",
      "2;1#a1/0/1/A\r",              // two lines announced, one count
      "1;1#a1/0/1/A",                // text not ended
      "1;1#a1/0/9/A\r",              // no kind 9
      "1;1#a3/0/1/A\r",              // no alignment 3
      "11;1;1;1;1;1;1;1;1;1;1;1!a",  // eleven lines
      "1;1#x1/0/1/A\r",
      "1;99#a1/0/1/A\r",
  };
  // The string is streamed so a failure names the accepted input.
  for (const auto& b : bad)
    EXPECT_THROW(ParsePrintoutHeader(b, CharacterSet::Mazovia), EPrintoutHeaderFormat) << b;
  // A body in notation without the "<ESC>P" frame is not a file line.
  EXPECT_THROW(ParsePrintoutHeaderFileLine("1;1#a1/0/1/A<CR>", CharacterSet::Mazovia),
               EPrintoutHeaderFormat);
  // An empty file line is refused too.
  EXPECT_THROW(ParsePrintoutHeaderFileLine("", CharacterSet::Mazovia), EPrintoutHeaderFormat);
}

// The built-in example parses to eight lines whose field counts are listed below, and it passes
// every check.
TEST(PrintoutHeaderForms, TheExampleIsAValidEightLineHeader) {
  const TPrintoutHeader h = ParsePrintoutHeader(ExampleHeaderAnswer(), CharacterSet::Mazovia);
  const std::vector<std::size_t> counts = {2, 1, 1, 3, 2, 0, 0, 0};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(h.lines[i].fields.size(), counts[i]) << i;
  EXPECT_FALSE(h.tenLines);
  EXPECT_EQ(Problem(h), "");
}

// WizardHeader lays the values out word by word at the given width, the name group first, then the
// address and the town.
TEST(PrintoutHeaderWizard, GroupsFillLinesWordByWord) {
  THeaderWizardValues v;
  v.taxPayerName = "Przedsiębiorstwo Handlowo Usługowe Kowalski i Synowie spółka jawna";
  v.street = "ul. Długa";
  v.building = "12";
  v.flat = "3";
  v.postalCode = "00-001";
  v.city = "Warszawa";
  v.additional = "";
  const TPrintoutHeader h = WizardHeader(v, 44);
  auto line = [&](int i) { return h.lines[i].PrintedText(); };
  EXPECT_EQ(line(0), "Przedsiębiorstwo Handlowo Usługowe Kowalski");
  EXPECT_EQ(line(1), "i Synowie spółka jawna");
  // The separator " / " is a field of its own between the building and the flat.
  EXPECT_EQ(line(2), "ul. Długa 12 / 3");
  ASSERT_EQ(h.lines[2].fields.size(), 4u);
  EXPECT_EQ(h.lines[2].fields[0].kind, hfStreet);
  EXPECT_EQ(h.lines[2].fields[1].kind, hfBuilding);
  EXPECT_EQ(h.lines[2].fields[2].kind, hfAdditional);
  EXPECT_EQ(h.lines[2].fields[3].kind, hfFlat);
  EXPECT_EQ(line(3), "00-001 Warszawa");
  EXPECT_TRUE(h.lines[4].fields.empty());
  // Every line the wizard fills is centred and has no attributes.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(h.lines[i].alignment, haCentre);
    EXPECT_EQ(h.lines[i].attributes, 0);
  }
  EXPECT_FALSE(h.tenLines);
  EXPECT_EQ(Problem(h), "");
  // A value continues on the line where the previous one of its group ended;
  // no flat, no "/".
  v.taxPayerName = "F";
  v.street = "Aleja Bardzo Długiej Nazwy Ulicy Która Się Nie Mieści";
  v.building = "100";
  v.flat = "";
  const TPrintoutHeader h2 = WizardHeader(v, 42);
  EXPECT_EQ(h2.lines[1].PrintedText(), "Aleja Bardzo Długiej Nazwy Ulicy Która Się");
  // The building follows on the line where the street ended instead of starting a new one.
  EXPECT_EQ(h2.lines[2].PrintedText(), "Nie Mieści 100");
  // Two fields: the rest of the street and the building, with no separator because the flat is
  // empty.
  EXPECT_EQ(h2.lines[2].fields.size(), 2u);
}

// A word longer than the width is split, and words that would fall past the tenth line are
// dropped.
TEST(PrintoutHeaderWizard, LongWordsAreSplitAndLinesBeyondTheTenthDropped) {
  THeaderWizardValues v;
  v.taxPayerName = std::string(50, 'A');
  v.postalCode = "00-001";
  v.city = "W";
  std::string many;
  // Twelve 40-letter words: two never fit on one 44-character line, so each takes a line of its
  // own.
  for (int i = 0; i < 12; ++i)
    many += std::string(40, static_cast<char>('a' + i)) + " ";
  v.additional = many;
  const TPrintoutHeader h = WizardHeader(v, 44);
  EXPECT_EQ(h.lines[0].PrintedText(), std::string(44, 'A'));
  EXPECT_EQ(h.lines[1].PrintedText(), std::string(6, 'A'));
  EXPECT_EQ(h.lines[2].PrintedText(), "00-001 W");
  EXPECT_EQ(h.lines[3].PrintedText(), std::string(40, 'a'));
  EXPECT_EQ(h.lines[9].PrintedText(), std::string(40, 'g'));
  // More than eight lines switch the header to ten-line mode.
  EXPECT_TRUE(h.tenLines);
}

// A line is its text, bold, and an alignment where 1 writes ESC "|" and 2 writes ESC ">"; bold
// writes ESC "+" ahead of the alignment code.
TEST(RichTextHeader, LinesToEscapeCodesAndBack) {
  struct TCase {
    std::vector<TRtfLine> lines;
    std::string text;
  };
  const std::vector<TCase> cases = {
      {{{"A", true, 1}, {"B", false, 2}}, "\x1b+\x1b|A\n\x1b>B"},
      {{{"plain", false, 0}}, "plain"},
      {{{"", false, 0}, {"x", true, 0}}, "\n\x1b+x"},
      {{}, ""},
  };
  // Each case must hold both ways, so the text form loses nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(GetRtfText(c.lines), c.text);
    EXPECT_EQ(SetRtfText(c.text), c.lines);
  }
}

TEST(RichTextHeader, PrinterTextsWithOtherBreaksAndUnknownCodes) {
  const std::vector<TRtfLine> expected = {{"A", true, 1}, {"B", false, 2}};
  // Lines ended by CR, as the printer returns them, and by CR LF give the same lines as LF.
  EXPECT_EQ(SetRtfText("\x1b+\x1b|A\r\x1b>B\r"), expected);      // the printer's CR-ended lines
  EXPECT_EQ(SetRtfText("\x1b+\x1b|A\r\n\x1b>B\r\n"), expected);  // CR LF
  // An unknown code: the ESC goes, the character stays, later codes are text.
  const std::vector<TRtfLine> unknown = {{"Q\x1b+x", true, 0}};
  // After the unknown ESC "Q" is reached, the following ESC "+" stays in the text as well, while
  // the leading bold still applies.
  EXPECT_EQ(SetRtfText("\x1b+\x1bQ\x1b+x"), unknown);
  // Only the one empty line after the last break is removed.
  EXPECT_EQ(SetRtfText("A\n\n").size(), 2u);
  // A lone ESC at the end adds no line.
  EXPECT_EQ(SetRtfText("A\x1b").size(), 1u);
}

// There are eleven types, and the default one has 64 characters.
TEST(RichTextHeader, PrinterTypesAndWhatATypedEntryMeans) {
  ASSERT_EQ(RtfPrinterTypes().size(), 11u);
  EXPECT_EQ(RtfPrinterTypes()[kDefaultRtfPrinterType].characters, 64);
  struct TCase {
    std::string typed;
    int characters, factor;
  };
  // Named entries match their type; otherwise the leading number is taken and kept within 18 to 85
  // (10 becomes 18, 99 and 1234567 become 85), and text with no number gives 40. Every type not in
  // the list doubles its width for bold.
  const std::vector<TCase> cases = {
      {"22 znaki (LT482 - KESTRA)", 22, 1},
      {"33 znaki (FTP634 - OSTRAL)", 33, 1},
      {"30", 30, 2},
      {"10 znaków", 18, 2},
      {"99", 85, 2},
      {"1234567", 85, 2},
      {"szeroka", 40, 2},
      {"", 40, 2},
  };
  for (const auto& c : cases) {
    const auto t = RtfPrinterTypeOf(c.typed);
    EXPECT_EQ(t.characters, c.characters) << c.typed;
    EXPECT_EQ(t.boldFactor, c.factor) << c.typed;
  }
  // LT482 and type 0 allow bold, while FTP634 does not.
  EXPECT_TRUE(RtfBoldAvailable(RtfPrinterTypes()[1]));   // LT482
  EXPECT_FALSE(RtfBoldAvailable(RtfPrinterTypes()[2]));  // FTP634
  EXPECT_TRUE(RtfBoldAvailable(RtfPrinterTypes()[0]));
}

// Each identity gives the index of a rich text type and of a structured header type, or none; the
// paper width counts for the structured one.
TEST(RichTextHeader, DeviceRecognition) {
  struct TCase {
    TDeviceIdentity device;
    int paper;
    std::optional<int> rtf, structured;
  };
  const std::vector<TCase> cases = {
      {{"BRYN ONLINE", "1.0", "", 64}, 80, 10, 3},
      {{"ELK", "1.0", "", 42}, 80, 10, 3},
      {{"TALMO ONLINE", "", "", 0}, 0, 10, 3},
      {{"PELNA", "", "", 0}, 0, 4, std::nullopt},
      {{"TERNA MOBIL", "", "", 0}, 0, 5, std::nullopt},
      {{"KESTRA 1", "", "", 0}, 0, 1, std::nullopt},
      {{"OSTRAL", "", "", 0}, 0, 2, std::nullopt},
      {{"POSNET THERMAL", "", "", 0}, 0, 3, std::nullopt},
      {{"MIRVEL", "", "", 0}, 0, 6, std::nullopt},
      {{"ZARVIC ONLINE", "", "", 64}, 80, 8, 0},
      {{"KORAL", "", "", 44}, 80, 9, 2},
      {{"VELTA", "", "", 44}, 57, 9, 1},
      {{"TALMO E", "3.00", "", 0}, 0, 7, std::nullopt},
      {{"RUSKA E", "4.01/4", "", 0}, 0, 10, 3},
      {{"HALVERN EMU", "", "DP614", 0}, 0, 3, std::nullopt},
      {{"X", "", "DP630", 0}, 0, 0, std::nullopt},
      {{"X", "", "MLT288", 0}, 0, 5, std::nullopt},
      {{"X", "", "LT286", 0}, 0, 4, std::nullopt},
      {{"X", "", "LT281", 0}, 0, 6, std::nullopt},
      {{"X", "", "CITIZEN", 64}, 80, 8, 0},
      {{"X", "", "CAP 44", 44}, 72, 9, 2},
      {{"HALVERN EMU", "1.00", "UNKNOWN", 64}, 80, std::nullopt, std::nullopt},
  };
  // Model and mechanism are streamed so each row can be told apart.
  for (const auto& c : cases) {
    EXPECT_EQ(DetectRtfPrinterType(c.device), c.rtf) << c.device.model << c.device.mechanism;
    EXPECT_EQ(DetectPrintingDeviceType(c.device, c.paper), c.structured)
        << c.device.model << c.device.mechanism;
  }
}

}  // namespace
}  // namespace kestra::frames
