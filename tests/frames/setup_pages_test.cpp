// Copyright (c) 2026 Kestra workbench developers.
// The setting-up pages: their command bodies and input errors without windows, and the pages
// run on the emulated printer through the page runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "emulator/emulator_server.h"
#include "frames/page_definition.h"
#include "frames/page_runner.h"
#include "frames/qr_code_data.h"
#include "frames/setup_builders.h"
#include "frames/setup_tax_offices.h"
#include "support/emulator_page_fixture.h"

namespace kestra::frames {
namespace {

using controller::TDocumentOptions;

// The page's start values with the case's values on top.
TValues PageValues(const TPageSpec& spec, const TValues& overrides) {
  // The fixed moment makes the date and time start values the same on every run, e.g. page 141
  // with only Certificate set still begins its body with "27;01;15;08;30;05".
  TValues v = spec.StartValues("2027-01-15 08:30:05");
  // Each override replaces the start value under its key, or adds the key when the page has no
  // such start value.
  for (const auto& [k, value] : overrides) {
    v[k] = value;
  }
  return v;
}

TPackets Build(int number, const TValues& overrides, const TDocumentOptions& o, bool query) {
  // A missing page is recorded with ADD_FAILURE without ending the test; the empty packet list it
  // returns then fails the size check in AreExact.
  const TPageSpec* spec = FindPage(number);
  if (!spec) {
    ADD_FAILURE() << "no page " << number;
    return {};
  }
  // The condition parses as (query || kind == Query) ? query : build, so a page of the Query kind
  // always uses its query builder, even when the case leaves the flag false.
  const TBuildFunction& f = query || spec->kind == TPageKind::Query ? spec->query : spec->build;
  return f(PageValues(*spec, overrides), o);
}

// A Windows-1250 text as the printer gets it (Mazovia, the workbench's default).
std::string M(const std::string& cp1250) {
  // The default options hold the conversion the builders apply when a case leaves the options
  // alone, so expected bodies go through the same conversion as the sent text.
  return TDocumentOptions{}.Convert(cp1250);
}

// The decimal separator as a Polish desktop has it, for one test.
struct TCommaLocale {
  // The old separator is saved before ',' is set and restored by the destructor, so an ASSERT that
  // leaves the test early still puts the process-wide setting back for later tests.
  TCommaLocale() : previous(controller::DecimalSeparator::LocaleSeparator()) {
    controller::DecimalSeparator::SetLocaleSeparator(',');
  }
  ~TCommaLocale() { controller::DecimalSeparator::SetLocaleSeparator(previous); }
  char previous;
};

// The fields are filled by position in the case lists below, so query, names and decimalPoint must
// keep this order; bodies holds every expected packet in the order the builder returns them.
struct TBodyCase {
  const char* what;
  int page;
  TValues values;
  std::vector<std::string> bodies;
  bool query = false;         // "Odbierz" instead of "Wyślij"
  bool names = false;         // the options carry a cash register and a cashier name
  bool decimalPoint = false;  // the decimal separator override is on
};

// Gives each parameter the readable name "page what" in test output instead of a dump of the
// struct's bytes.
void PrintTo(const TBodyCase& c, std::ostream* os) {
  *os << c.page << " " << c.what;
}

class TSetupBodies : public ::testing::TestWithParam<TBodyCase> {};

TEST_P(TSetupBodies, AreExact) {
  const TBodyCase& c = GetParam();
  TDocumentOptions o;
  // Only these cases give the options names, which then appear in the body, e.g. the clock's "$c"
  // is followed by "KASA1\rJan\r".
  if (c.names) {
    o.cashRegisterName = "KASA1";
    o.cashierName = "Jan";
  }
  // Every case runs under a comma locale, so the separator in a rate's output depends only on
  // decimalPoint: "4,30" goes out as "4,30" without it and as "4.30" with it.
  TCommaLocale comma;
  // The scoped override is held in a pointer so it can be created only for cases that ask for it
  // and still last until the end of the test.
  std::unique_ptr<controller::ScopedDecimalPoint> point;
  if (c.decimalPoint) {
    point = std::make_unique<controller::ScopedDecimalPoint>();
  }
  const TPackets got = Build(c.page, c.values, o, c.query);
  // The counts are checked first so the loop below never indexes past the expected bodies.
  ASSERT_EQ(got.size(), c.bodies.size()) << c.what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], c.bodies[i]) << c.what;
  }
}

// The online fiscalization inputs shared by several cases; Category is set because a missing
// category is refused (see the error cases), and the NIP is left to the page's start values.
const TValues kOnline = {{"Category", "0"},
                         {"TaxOfficeCode", "1471"},
                         {"TaxOfficeAddress", "Urząd Skarbowy\nul. Długa 1"},
                         {"ServicePointAddress", "Serwis"},
                         {"ServicemanName", "Jan"},
                         {"ServicemanSurname", "Nowak"},
                         {"ServicemanIdentifierNumber", "ŁA-12"},
                         {"ServicePointTaxPayerID", "526-000-12-46"}};

// The base is taken by value, so kOnline itself is never changed by a case.
TValues With(TValues base, const TValues& more) {
  for (const auto& [k, v] : more) {
    base[k] = v;
  }
  return base;
}

// The part of every online body after the header fields: the NIP from the start values, the office
// code, the converted address with its newline kept, the service point and "Jan Nowak" joined from
// the two name fields. The literal is split after each hex escape because a following hex digit
// such as 'd' would otherwise be read as part of the escape.
const std::string kOnlineTail = "123-456-78-90\r1471\r" +
                                M("Urz\xB9"
                                  "d Skarbowy\nul. D\xB3uga 1") +
                                "\rSerwis\rJan Nowak\r";

// The expected bodies show the rules the builders keep, e.g. "Z" and a single blank both become
// 100 while " 7 " is trimmed to 7; with names, page 2 writes them before the rates; a rate the
// variant does not send is not in the body; and the patched or version-4 online identifier goes
// out as the source bytes rather than through M.
INSTANTIATE_TEST_SUITE_P(
    Pages, TSetupBodies,
    ::testing::Values(
        // The clock without the optional names: the time, then "$c".
        TBodyCase{"clock", 1, {{"DateAndTime", "2027-01-15 08:30:05"}}, {"27;01;15;08;30;05$c"}},
        TBodyCase{"clock with names",
                  1,
                  {{"DateAndTime", "2027-01-15 08:30:05"}},
                  {"27;01;15;08;30;05$cKASA1\rJan\r"},
                  false,
                  true},
        // Tax rates: variants, versions, exempt and inactive codes.
        TBodyCase{"start values: four rates", 2, {}, {"$p23/8/5/0/"}},
        TBodyCase{"variant 1, version 1-3 codes",
                  2,
                  {{"ProtocolVersion", "0"}, {"CommandType", "1"}},
                  {"6$p23/8/5/0/98.99/99.99/"}},
        TBodyCase{
            "variant 1 with the date",
            2,
            {{"CommandType", "1"}, {"ConfirmationMode", "1"}, {"Date", "2027-03-01 00:00:00"}},
            {"6;1$p23/8/5/0/100/101/2027-03-01;"}},
        TBodyCase{"variant 2 HALVERN: seven rates",
                  2,
                  {{"ProtocolVersion", "2"}, {"CommandType", "2"}},
                  {"7$p23/8/5/0/98.99/99.99/99.99/"}},
        TBodyCase{"variant 2 version 4, three rates",
                  2,
                  {{"CommandType", "2"}, {"RateCount", "3"}},
                  {"3$p23/8/5/"}},
        TBodyCase{"variant 2 Kosovo: precision then date",
                  2,
                  {{"ProtocolVersion", "4"},
                   {"CommandType", "2"},
                   {"RateCount", "2"},
                   {"Precision", "0"},
                   {"ConfirmationMode", "1"},
                   {"Date", "2027-03-01 00:00:00"}},
                  {"2;1$p23/8/0/2027-03-01;"}},
        TBodyCase{
            "variant 3, count item 0 means four", 2, {{"CommandType", "3"}}, {"4$p23/8/5/0/"}},
        TBodyCase{"variant 3, seven rates",
                  2,
                  {{"CommandType", "3"}, {"RateCount", "7"}},
                  {"7$p23/8/5/0/100/101/101/"}},
        TBodyCase{"names before the rates, date after",
                  2,
                  {{"ConfirmationMode", "1"}, {"Date", "2027-03-01 00:00:00"}},
                  {"1$pKASA1\rJan\r23/8/5/0/2027-03-01;"},
                  false,
                  true},
        TBodyCase{"Z, blank, trimmed and fractional rates",
                  2,
                  {{"RateA", "Z"}, {"RateB", " "}, {"RateC", " 7 "}, {"RateD", "7.5"}},
                  {"$p100/100/7/7.5/"}},
        TBodyCase{"empty rate with version 1-3",
                  2,
                  {{"ProtocolVersion", "0"}, {"RateD", ""}},
                  {"$p23/8/5/99.99/"}},
        // Prepared rates.
        TBodyCase{"prepared rates",
                  111,
                  {{"DateAndTime", "2027-02-01 00:00:00"}},
                  {"1;27;02;01;00;00$P23/8/5/0/100/101/"}},
        TBodyCase{"prepared rates removed", 111, {{"Action", "1"}}, {"0$P"}},
        TBodyCase{"prepared rates read", 111, {}, {"2$P"}, true},
        // Fiscalization.
        TBodyCase{"Polish, for real",
                  4,
                  {{"ProtocolVersion", "0"}, {"Mode", "1"}},
                  {"1$n123-456-78-90/"}},
        TBodyCase{"Macedonian",
                  4,
                  {{"ProtocolVersion", "1"}, {"NIP2", " 987 "}},
                  {"0$n123-456-78-90/987/"}},
        TBodyCase{"Kosovo", 4, {{"ProtocolVersion", "2"}}, {"0$n123-456-78-90/123456789/2/"}},
        TBodyCase{"online, first",
                  4,
                  kOnline,
                  {"0;0;0;0;0@f" + kOnlineTail +
                   M("\xA3"
                     "A-12") +
                   "\r\r526-000-12-46\r"}},
        TBodyCase{"online, first, patched identifier",
                  4,
                  With(kOnline, {{"ApplyIdentifierPatch", "1"}, {"Mode", "1"}}),
                  {"1;0;0;0;0@f" + kOnlineTail +
                   "\xC5\x81"
                   "A-12\r\r526-000-12-46\r"}},
        TBodyCase{"online, after exchange: always patched, file number third",
                  4,
                  With(kOnline, {{"ProtocolVersion", "4"},
                                 {"FileNumber", "EW-1"},
                                 {"Category", "2"},
                                 {"UseMode", "3"},
                                 {"Ownership", "1"},
                                 {"Numbering", "1"}}),
                  {"0;2;3;1;1@f" + kOnlineTail +
                   "\xC5\x81"
                   "A-12\rEW-1\r526-000-12-46\r"}},
        // End of fiscal mode.
        TBodyCase{"without the report", 37, {}, {"1@a"}},
        TBodyCase{"with the report",
                  37,
                  {{"Mode", "1"}, {"ReportType", "1"}, {"To", "2027-01-15 10:00:00"}},
                  {"2@a2000-01-01\r2027-01-15\r1/"}},
        // Currency.
        TBodyCase{"exchange rate", 39, {{"Currency", "EUR"}, {"Rate", "4,30"}}, {"&cEUR\r4,30/"}},
        TBodyCase{"exchange rate, decimal point",
                  39,
                  {{"Currency", "EUR"}, {"Rate", "4,30"}},
                  {"&cEUR\r4.30/"},
                  false,
                  false,
                  true},
        TBodyCase{"currency change",
                  93,
                  {{"DateAndTime", "2027-01-15 08:30:00"}, {"Rate", "4.45"}},
                  {"1^b27/01/15/08/30/EUR\r4,45/"}},
        TBodyCase{"currency change, decimal point",
                  93,
                  {{"DateAndTime", "2027-01-15 08:30:00"}, {"Rate", "4,45"}},
                  {"1^b27/01/15/08/30/EUR\r4.45/"},
                  false,
                  false,
                  true},
        // Discount method, display, cutter.
        TBodyCase{"discount method", 197, {{"Method", "1"}}, {"1$r"}},
        TBodyCase{"discount method read", 197, {}, {"2$r"}, true},
        TBodyCase{"display, start values", 88, {}, {"^z0/80/50/0/"}},
        TBodyCase{"display, values",
                  88,
                  {{"ServiceContrast", "110"},
                   {"ServiceBacklight", "80"},
                   {"KeyboardBacklight", "50"},
                   {"CustomerContrast", "120"}},
                  {"^z110/80/50/120/"}},
        TBodyCase{"cutter as it was", 201, {}, {"!p-1/-1/"}},
        TBodyCase{"cutter and feed", 201, {{"CutterMode", "3"}, {"PaperFeed", "2"}}, {"!p2/1/"}},
        // Servers and certificates.
        TBodyCase{"server address",
                  140,
                  {{"Kind", "1"}, {"Address", "https://a.pl"}},
                  {"@SERWhttps://a.pl\r2/"}},
        TBodyCase{"server address read", 140, {}, {"?SERW1/"}, true},
        TBodyCase{"certificates with the time",
                  141,
                  {{"Certificate", "AB\nCD"}},
                  {"27;01;15;08;30;05@SCERXAB\nCD\r"}},
        TBodyCase{
            "certificates", 141, {{"SendDateTime", "0"}, {"Certificate", "AB"}}, {"@SCERAB\r"}},
        TBodyCase{
            "certificate from a file", 157, {{"Data", "MIIB"}, {"Kind", "1"}}, {"@CERTMIIB\r2/"}},
        TBodyCase{"certificate read", 157, {}, {"?CERT1/"}, true},
        // Hidden device pages.
        TBodyCase{"network",
                  85,
                  {},
                  {"^n192.168.0.100\r255.255.255.0\r192.168.0.1\r192.168.0.2\r",
                   "0;1^U6666/192.168.0.2\r6666/0/"}},
        TBodyCase{"serial number", 87, {{"SerialNumber", "SN-1"}}, {"^pSN-1\r"}},
        TBodyCase{"language", 106, {{"Language", "1"}}, {"1$kL"}},
        TBodyCase{"USB", 156, {{"VID", "4b8"}}, {"@usb0/4B8/5740/0/0/"}},
        TBodyCase{"USB read", 156, {}, {"?usb"}, true},
        TBodyCase{"MAC", 158, {}, {"$u001B2C000001\r"}},
        TBodyCase{"power-off", 162, {}, {"1^o300/"}},
        TBodyCase{"power-off read", 162, {}, {"0^o"}, true},
        TBodyCase{"activity monitor", 206, {}, {"@sep0/500/3/1000/0/"}},
        TBodyCase{"activity monitor flush", 207, {}, {"!f"}},
        TBodyCase{"activity monitor flush, current", 207, {{"CurrentOnly", "1"}}, {"0!f"}},
        TBodyCase{"QR text", 209, {{"Text", "abc"}}, {"!qrabc\r"}},
        TBodyCase{"display QR",
                  210,
                  {{"Line1", "A"}, {"Line2", "B"}, {"Line3", "C"}, {"QRCodeData", "Q"}},
                  {"2;1!dA\rB\rC\rQ\r"}},
        TBodyCase{"non-fiscal options", 19, {}, {"7#a"}},
        TBodyCase{"protocol version",
                  5,
                  {{"ProtocolVersion", "1"}, {"PharmacyVersion", "1"}},
                  {"2^v1/1/"}}));

// The time is passed in, and its fields appear without leading zeros ("27/1/5/8/7"), unlike page
// 93, which writes "27/01/15/08/30".
TEST(TSetupBuilders, ConversionPrintModeCarriesTheTimeWithoutLeadingZeros) {
  const TValues v = {{"Mode", "3"}, {"Currency", "EUR"}, {"Rate", "4,4504"}};
  EXPECT_EQ(ConversionPrintModePackets(v, {}, {2027, 1, 5, 8, 7, 0}),
            TPackets{"0;3^b27/1/5/8/7/EUR\r4.4504/"});
}

// The 12 hex digits count as one number: the carry runs across separators, output is upper case,
// all FF wraps to all zeros, and fewer than 12 digits gives no value.
TEST(TSetupBuilders, MacNumbersCountOnKeepingTheirSeparators) {
  EXPECT_EQ(NextMac("00:1B:2C:00:00:FF"), "00:1B:2C:00:01:00");
  EXPECT_EQ(NextMac("001b2cffffff"), "001B2D000000");
  EXPECT_EQ(NextMac("FF-FF-FF-FF-FF-FF"), "00-00-00-00-00-00");
  EXPECT_EQ(NextMac("00:1B"), std::nullopt);
}

// A method number outside the known range or not a number reads as "-1". A server answer "2/"
// fills Kind "1", the reverse of sending Kind 1 as "2/", and an answer without the closing "\r"
// fills nothing. Prepared rates read 100 back as "ZW" and 101 as an empty field.
TEST(TSetupBuilders, AnswersFillTheInputs) {
  EXPECT_EQ(ParseConcessionMethod("$R1/4A"), (TValues{{"Method", "1"}}));
  EXPECT_EQ(ParseConcessionMethod("$R7/4A"), (TValues{{"Method", "-1"}}));
  EXPECT_EQ(ParseConcessionMethod("$Rx/4A"), (TValues{{"Method", "-1"}}));
  EXPECT_EQ(ParseServerAddress("?SERW2/https://a.pl\r4A"),
            (TValues{{"Kind", "1"}, {"Address", "https://a.pl"}}));
  EXPECT_EQ(ParseServerAddress("?SERW2/no end"), TValues{});
  const TValues prepared = ParsePreparedRates("$R1;27;02;01;00;00/22.00/7.00/100/0.00/101/101/4A");
  EXPECT_EQ(prepared.at("DateAndTime"), "2027-02-01 00:00:00");
  EXPECT_EQ(prepared.at("RateA"), "22.00");
  EXPECT_EQ(prepared.at("RateC"), "ZW");
  EXPECT_EQ(prepared.at("RateE"), "");
  EXPECT_EQ(ParsePreparedRates("$R04A").at("Prepared"), "Brak przygotowanych stawek");
}

// An input that must be refused by the builder, with the exact message the page shows.
struct TErrorCase {
  const char* what;
  int page;
  TValues values;
  std::string message;
  bool query = false;
};

void PrintTo(const TErrorCase& c, std::ostream* os) {
  *os << c.page << " " << c.what;
}

class TSetupInputErrors : public ::testing::TestWithParam<TErrorCase> {};

// No options are given, so each refusal comes from the values alone and not from names or
// separator overrides.
TEST_P(TSetupInputErrors, StopThePageBeforeAnythingIsSent) {
  const TErrorCase& c = GetParam();
  // The comma locale decides how "4,4x" and "0,000" are read, so the rate errors below are judged
  // under the same separator as the body cases.
  TCommaLocale comma;
  try {
    Build(c.page, c.values, {}, c.query);
    // Reached only when the builder returned without raising, which is itself a failure.
    ADD_FAILURE() << "nothing raised";
  } catch (const protocol::EKestraError& e) {
    EXPECT_EQ(e.Message(), c.message);
    // rfind with position 0 is a starts-with test; messages with these prefixes must also come as
    // the specific error type, which the dialog can tell apart from other errors.
    if (c.message.rfind("Nieprawidłowa stawka", 0) == 0) {
      EXPECT_NE(dynamic_cast<const EInvalidTaxRate*>(&e), nullptr);
    }
    if (c.message.rfind("Błędna wartość kursu", 0) == 0) {
      EXPECT_NE(dynamic_cast<const EInvalidExchangeRate*>(&e), nullptr);
    }
  }
}

// Two blanks are refused while a single blank becomes 100 in the body cases; RateF is checked only
// under variant 1, the only variant here that sends it; page 93 quotes the bad rate in its message
// and page 94 does not.
INSTANTIATE_TEST_SUITE_P(
    Pages, TSetupInputErrors,
    ::testing::Values(
        TErrorCase{"rate 100", 2, {{"RateA", "100"}}, "Nieprawidłowa stawka PTU (100)"},
        TErrorCase{"rate not a number", 2, {{"RateB", "8%"}}, "Nieprawidłowa stawka PTU (8%)"},
        TErrorCase{"negative rate", 2, {{"RateC", "-5"}}, "Nieprawidłowa stawka PTU (-5)"},
        TErrorCase{"two blanks", 2, {{"RateD", "  "}}, "Nieprawidłowa stawka PTU (  )"},
        TErrorCase{"rate sent only by variant 1",
                   2,
                   {{"CommandType", "1"}, {"RateF", "99.999.9"}},
                   "Nieprawidłowa stawka PTU (99.999.9)"},
        TErrorCase{"prepared rate", 111, {{"RateF", "123"}}, "Nieprawidłowa stawka PTU (123)"},
        TErrorCase{
            "currency change rate", 93, {{"Rate", "4,4x"}}, "Błędna wartość kursu \"4,4x\"."},
        TErrorCase{"print mode rate zero", 94, {{"Rate", "0,000"}}, "Błędna wartość kursu"},
        TErrorCase{"print mode rate text", 94, {{"Rate", "kurs"}}, "Błędna wartość kursu"},
        TErrorCase{"online without a category",
                   4,
                   {},
                   "Przed fiskalizacją należy dokonać wyboru w polu \"Kategoria kasy\"."},
        TErrorCase{"second online without the file number",
                   4,
                   {{"ProtocolVersion", "4"}, {"Category", "0"}},
                   "Przed fiskalizacją należy wprowdzić dane w polu \"Numer ewidencyjny\"."},
        TErrorCase{"unique number",
                   5,
                   {{"ProgramUniqueNumber", "1"}},
                   "W tej wersji programu KestraPL nie jest możliwe zaprogramowanie numeru "
                   "unikatowego."},
        TErrorCase{"third server kind read",
                   140,
                   {{"Kind", "2"}},
                   "Odczyt adresu jest możliwy tylko dla dwóch pierwszych typów serwera.",
                   true},
        TErrorCase{"MAC too short",
                   158,
                   {{"MAC", "12:34"}},
                   "Numer MAC musi składać się z 12 cyfr szesnastkowych."},
        TErrorCase{"network address too long",
                   85,
                   {{"Gateway", "192.168.100.100.1"}},
                   "Nieprawidłowy adres w polu \"Brama domyślna drukarki\"."},
        TErrorCase{"display value",
                   88,
                   {{"ServiceBacklight", "dużo"}},
                   "Pole \"Podświetlenie\" musi zawierać liczbę całkowitą bez znaku."}));

// --- The serviceman QR text ---------------------------------------------------------------

TServicemanData Serviceman() {
  // The address holds escape codes and Polish letters, so the QR text has to write control bytes
  // and bytes outside " " .. "z" in its notation.
  TServicemanData d;
  d.address = "\x1b+\x1b|Serwis Kasa\nŁódź, ul. Piotrkowska 1";
  d.firstName = "Jan";
  d.surname = "Nowak";
  d.identifier = "AB-12/3";
  d.identifierDate = {2021, 3, 5};
  d.taxPayerId = "526-000-12-46";
  return d;
}

// "|" of the alignment code is above "z": the notation writes it as a hex byte, so the whole
// values stay within " " .. "z" and the text is plain ASCII.
TEST(TServicemanQrText, IsOneAsciiLineInTheNotation) {
  // The date {2021, 3, 5} is written day first with zeros as "05-03-2021", and the two name fields
  // are joined by one blank.
  const std::string text = BuildServicemanQrText(Serviceman());
  EXPECT_EQ(text,
            "{\"QRCodeData\":{\"Text\":\"<ESC>+<ESC><#$7C>Serwis Kasa<LF><#$A3><#$F3>d<#$9F>, ul. "
            "Piotrkowska 1\",\"ServiceManName\":\"Jan Nowak\",\"ServiceManIDNumber\":\"AB-12/3\","
            "\"ServiceManIDDateOfIssue\":\"05-03-2021\",\"ServiceTaxPayerID\":\"526-000-12-46\"}}");
  // Every character must be printable ASCII, whatever bytes the address held.
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }));
}

// printerType is set before reading and is expected unchanged, because the text has no key for it
// and reading leaves it alone.
TEST(TServicemanQrText, ReadsBackWhatItWrote) {
  TServicemanData back;
  back.printerType = "kept";
  ASSERT_TRUE(ParseServicemanQrText(BuildServicemanQrText(Serviceman()), back));
  TServicemanData expected = Serviceman();
  expected.printerType = "kept";
  EXPECT_EQ(back, expected);
}

// Reading splits the name at its first blank: "Jan Maria" with "Nowak" is written as "Jan Maria
// Nowak" and comes back as first name "Jan" and surname "Maria Nowak". A date that is not a real
// day or has fewer than three parts reads as kZeroQrDate.
TEST(TServicemanQrText, ReadingCases) {
  const std::string head = "{\"QRCodeData\":{";
  struct TCase {
    const char* what;
    std::string text;
    bool read;
    std::string first, surname;
    TQrDate date;
  } cases[] = {
      {"two-word first name comes back split",
       BuildServicemanQrText([] {
         TServicemanData d = Serviceman();
         d.firstName = "Jan Maria";
         return d;
       }()),
       true,
       "Jan",
       "Maria Nowak",
       {2021, 3, 5}},
      {"no blank: no surname",
       head + "\"ServiceManName\":\"Kowalski\",\"ServiceManIDDateOfIssue\":\"01-02-2020\"}}",
       true,
       "Kowalski",
       "",
       {2020, 2, 1}},
      {"31 February is the zero date",
       head + "\"ServiceManName\":\"A B\",\"ServiceManIDDateOfIssue\":\"31-02-2021\"}}", true, "A",
       "B", kZeroQrDate},
      {"a date of two parts is the zero date",
       head + "\"ServiceManName\":\"A B\",\"ServiceManIDDateOfIssue\":\"31-12\"}}", true, "A", "B",
       kZeroQrDate},
      {"keys missing give empty values", head + "}}", true, "", "", kZeroQrDate},
      {"text after a scanner's prefix", "xyz" + head + "\"ServiceManName\":\"C D\"}}", true, "C",
       "D", kZeroQrDate},
      {"foreign JSON changes nothing", "{\"name\":\"Jan\"}}", false, "Jan", "Nowak", {2021, 3, 5}},
      {"empty text changes nothing", "", false, "Jan", "Nowak", {2021, 3, 5}},
  };
  for (const auto& c : cases) {
    TServicemanData d = Serviceman();
    EXPECT_EQ(ParseServicemanQrText(c.text, d), c.read) << c.what;
    EXPECT_EQ(d.firstName, c.first) << c.what;
    EXPECT_EQ(d.surname, c.surname) << c.what;
    EXPECT_EQ(d.identifierDate, c.date) << c.what;
    // When reading fails, the data must be left exactly as it was, not only the fields checked
    // above.
    if (!c.read) {
      EXPECT_EQ(d, Serviceman()) << c.what;
    }
  }
}

// --- The tax offices ---------------------------------------------------------------------

TEST(TTaxOffices, DamagedLinesAreSkippedAndCounted) {
  // Starting at -1 shows that ParseTaxOffices writes the count. The header and the empty line are
  // not counted; the five skipped lines are the short code, the missing voivodeship, the letter in
  // the code, the empty name and the extra field.
  int skipped = -1;
  const auto offices = ParseTaxOffices(
      "code;name;voivodeship\r\n"
      "1471;URZĄD SKARBOWY W OŚWIĘCIMIU;małopolskie\r\n"
      "\r\n"
      "147;ZA KRÓTKI KOD;małopolskie\n"
      "1472;BEZ WOJEWÓDZTWA\n"
      "14x3;LITERA;x\n"
      "1473;;małopolskie\n"
      "1474;A;b;c\n"
      "1206; URZĄD SKARBOWY W KRAKOWIE ;małopolskie",
      &skipped);
  EXPECT_EQ(skipped, 5);
  ASSERT_EQ(offices.size(), 2u);
  // The surrounding blanks of the name are trimmed, and lines ending in "\n" are read like those
  // ending in "\r\n".
  EXPECT_EQ(offices[1], (TTaxOffice{"1206", "URZĄD SKARBOWY W KRAKOWIE", "małopolskie"}));
  // The caption is the name followed by the code in brackets.
  EXPECT_EQ(TaxOfficeCaption(offices[0]), "URZĄD SKARBOWY W OŚWIĘCIMIU (1471)");
}

TEST(TTaxOffices, TheFilterIgnoresCaseOfPolishLetters) {
  // An empty filter keeps every office; the filter matches the name, the voivodeship or the code,
  // and letters with Polish marks match in either case.
  const std::vector<TTaxOffice> offices = {{"1471", "URZĄD SKARBOWY W OŚWIĘCIMIU", "małopolskie"},
                                           {"0202", "URZĄD SKARBOWY W BOLESŁAWCU", "dolnośląskie"}};
  struct TCase {
    const char* filter;
    std::size_t count;
  } cases[] = {{"", 2},     {"oświęc", 1},   {"OŚWIĘC", 1}, {"DOLNOŚLĄSKIE", 1},
               {"0202", 1}, {"skarbowy", 2}, {"gdańsk", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(FilterTaxOffices(offices, c.filter).size(), c.count) << c.filter;
  }
}

// --- The catalogue ---------------------------------------------------------------------

TEST(TSetupCatalogue, VisiblePagesAreInTheTreeHiddenOnesAreBuiltOutsideIt) {
  // Page 22 has no body case above but must still be in the tree; the second list holds the pages
  // the tests build without it.
  for (int n : {1, 2, 4, 22, 37, 39, 88, 93, 94, 111, 140, 141, 197, 201}) {
    const TPageSpec* spec = FindPage(n);
    ASSERT_NE(spec, nullptr) << n;
    EXPECT_TRUE(IsVisiblePage(*spec)) << n;
  }
  for (int n : {5, 19, 85, 87, 106, 156, 157, 158, 162, 206, 207, 209, 210}) {
    const TPageSpec* spec = FindPage(n);
    ASSERT_NE(spec, nullptr) << n;
    EXPECT_FALSE(IsVisiblePage(*spec)) << n;
  }
}

// --- On the emulated printer -------------------------------------------------------------

class TSetupOnPrinter : public testing::TEmulatorPageFixture {
 protected:
  // Every test in this fixture waits for answers with this timeout.
  TSetupOnPrinter() { answerTimeout_ = 800; }
  // "Wyślij" and the status check the operations dialog makes after it.
  void Send(TPageRunner& runner, int page, const TValues& values) {
    // The status check follows every send, as in the operations dialog, so a refusal raised by
    // either call reaches the test.
    runner.Send(*FindPage(page), values);
    runner.CheckPrinterStatus();
  }
  TValues Values(int page, const TValues& overrides) {
    return PageValues(*FindPage(page), overrides);
  }
  // Returns the rest of the first status line that starts with the label, or an empty string when
  // no line does.
  std::string StatusLine(const std::string& label) {
    for (const auto& l : kx_->ReadPrinterStatus().lines) {
      if (l.rfind(label, 0) == 0) {
        return l.substr(label.size());
      }
    }
    return {};
  }
};

TEST_F(TSetupOnPrinter, FiscalizationChangesTheStatusReadout) {
  // The printer starts out of fiscal mode so the first fiscalization is taken.
  emu_->WithModel([](emulator::TPrinterModel& m) { m.MutableState().fiscal = false; });
  TPageRunner runner(*kx_);
  EXPECT_EQ(StatusLine("Tryb fiskalny = "), "0");
  Send(runner, 4, Values(4, {{"ProtocolVersion", "0"}, {"NIP1", "526-000-12-46"}}));
  EXPECT_EQ(StatusLine("Tryb fiskalny = "), "1");
  // The first fiscalization keeps the default Mode, which leaves the printer in training; the
  // online one with Mode "1" then clears it.
  EXPECT_TRUE(emu_->State().training);
  Send(runner, 4, Values(4, With(kOnline, {{"Mode", "1"}})));
  EXPECT_FALSE(emu_->State().training);
  // The NIP comes from the page's start values, not from the NIP1 sent before.
  EXPECT_EQ(emu_->State().nip, "123-456-78-90");
  const auto roll = emu_->Roll();
  ASSERT_FALSE(roll.empty());
  EXPECT_NE(roll.back().PlainText().find("FISKALIZACJA"), std::string::npos);
  // A second fiscalization for real is refused by the printer.
  EXPECT_THROW(Send(runner, 4, Values(4, With(kOnline, {{"Mode", "1"}}))), protocol::EKestraError);
}

TEST_F(TSetupOnPrinter, ZarvicParametersAreSwitchedOffBeforeAnOlderFiscalization) {
  emu_->WithModel([](emulator::TPrinterModel& m) {
    m.MutableState().fiscal = false;
    // The device information names the printer.
    m.MutableState().uniqueNumber = "ZARVIC 00000001";
  });
  TPageRunner runner(*kx_);
  Send(runner, 4, Values(4, {{"ProtocolVersion", "0"}}));
  // After a protocol version 0 fiscalization on this printer, configuration entries 116 and 117
  // read "0".
  EXPECT_EQ(emu_->State().config.at(116), "0");
  EXPECT_EQ(emu_->State().config.at(117), "0");
}

TEST_F(TSetupOnPrinter, SendOrReadPagesReadBackWhatTheyProgrammed) {
  TPageRunner runner(*kx_);
  struct TCase {
    int page;
    TValues send;
    // Read starts from different inputs than the send, so each output proves it was filled from
    // the printer's answer.
    TValues read;     // the inputs "Odbierz" starts from
    TValues outputs;  // what it fills in
  } cases[] = {
      {140,
       {{"Kind", "1"}, {"Address", "https://upd.example"}},
       {{"Kind", "1"}, {"Address", ""}},
       {{"Kind", "1"}, {"Address", "https://upd.example"}}},
      {197, {{"Method", "1"}}, {{"Method", "0"}}, {{"Method", "1"}}},
      {162, {{"Seconds", "600"}}, {{"Seconds", ""}}, {{"Seconds", "600"}}},
      {156,
       {{"Type", "2"}, {"VID", "04b8"}},
       {},
       {{"Type", "2"}, {"VID", "04B8"}, {"PID", "5740"}, {"Interface", "0"}, {"Protocol", "0"}}},
      {206,
       {{"DocumentTypes", "3"}},
       {},
       {{"DocumentTypes", "3"},
        {"AckTimeout", "500"},
        {"Retransmissions", "3"},
        {"AckPause", "1000"},
        {"PacketPause", "0"}}},
  };
  for (const auto& c : cases) {
    const TPageSpec& spec = *FindPage(c.page);
    Send(runner, c.page, Values(c.page, c.send));
    const TValues got = runner.Read(spec, Values(c.page, c.read));
    for (const auto& [k, v] : c.outputs) {
      ASSERT_TRUE(got.count(k)) << c.page << " " << k;
      EXPECT_EQ(got.at(k), v) << c.page << " " << k;
    }
  }
}

TEST_F(TSetupOnPrinter, PreparedRatesAreReadBackAsTyped) {
  TPageRunner runner(*kx_);
  const TPageSpec& spec = *FindPage(111);
  // The start values hold 100 for RateE and 101 for RateF, so they read back as "ZW" and an empty
  // field, while "22" reads back with two decimals.
  Send(runner, 111, Values(111, {{"DateAndTime", "2099-02-01 00:00:00"}, {"RateA", "22"}}));
  const TValues got = runner.Read(spec, Values(111, {}));
  EXPECT_EQ(got.at("DateAndTime"), "2099-02-01 00:00:00");
  EXPECT_EQ(got.at("RateA"), "22.00");
  EXPECT_EQ(got.at("RateE"), "ZW");
  EXPECT_EQ(got.at("RateF"), "");
}

TEST_F(TSetupOnPrinter, EveryOtherSendPageIsTakenByThePrinter) {
  emu_->WithModel([](emulator::TPrinterModel& m) { m.MutableState().fiscal = false; });
  TPageRunner runner(*kx_);
  // Page 37 ends fiscal mode, so it is last and is preceded by a real fiscalization; after it the
  // printer is read-only and later pages would be refused.
  for (int n : {1, 2, 39, 93, 94, 88, 201, 141, 157, 85, 87, 106, 158, 207, 209, 210, 5, 37}) {
    TValues v = Values(n, {});
    // These pages have no start value for their data, so each case is given one to send.
    if (n == 141 || n == 157) {
      v[n == 141 ? "Certificate" : "Data"] = "MIIB";
    }
    if (n == 87) {
      v["SerialNumber"] = "SN-1";
    }
    if (n == 37) {
      Send(runner, 4, Values(4, {{"ProtocolVersion", "0"}, {"Mode", "1"}}));
    }
    EXPECT_NO_THROW(Send(runner, n, v)) << n;
  }
  // The end of fiscal mode from page 37 leaves the printer read-only.
  EXPECT_TRUE(emu_->State().readOnly);
}

}  // namespace
}  // namespace kestra::frames
