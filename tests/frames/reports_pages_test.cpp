// Copyright (c) 2026 Kestra workbench developers.
// The report, cash, cashier and article database pages without a window: their bodies as tables,
// the non-fiscal printout's list, marks and files, and the pages run on the emulated printer.
#include <gtest/gtest.h>

#include <QDate>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "controller/kx400.h"
#include "emulator/emulator_server.h"
#include "frames/page_definition.h"
#include "frames/page_runner.h"
#include "frames/reports_builders.h"
#include "protocol/notation.h"
#include "support/emulator_page_fixture.h"

namespace kestra::frames {
namespace {

// Fixes the time the start values are made at, so the dates in the expected packets are stable.
// For example, DailyConfirmed turns 2026-03-04 into "1;26;03;04", and the dates-range cases end on
// 26;03;04.
constexpr const char* kNow = "2026-03-04 10:11:12";

// Options for cases marked with names. The register and cashier names then show up as
// "K1<CR>Ewa<CR>" in the packets that carry them.
controller::TDocumentOptions WithNames() {
  controller::TDocumentOptions o;
  o.cashRegisterName = "K1";
  o.cashierName = "Ewa";
  return o;
}

// Joins packets in short notation with " | " between them. No packets give the empty string, which
// is what the cases expecting nothing sent compare against.
std::string Shown(const TPackets& packets) {
  std::string out;
  for (const auto& p : packets) {
    out += (out.empty() ? "" : " | ") + protocol::ToNotation(p, protocol::NotationTable::Short);
  }
  return out;
}

// Dereferences FindPage without a check. The tree test below asserts the lookup is non-null for
// the pages used here.
TValues Start(int page) {
  return FindPage(page)->StartValues(kNow);
}

// One expected body: start values of a page at kNow, overridden by `set`, then sent with or
// without the names options.
struct PageCase {
  const char* name;
  int page;
  TValues set;
  std::string expected;  // packets in notation, joined by " | "
  bool names = false;
};

class ReportPageBodies : public ::testing::TestWithParam<PageCase> {};

// SendPackets is called statically on the page, values and options, so the bodies are built
// without any printer link.
TEST_P(ReportPageBodies, ExactPackets) {
  const PageCase& c = GetParam();
  TValues v = Start(c.page);
  for (const auto& [k, value] : c.set) {
    v[k] = value;
  }
  // Default-constructed options carry no register or cashier name.
  const controller::TDocumentOptions o = c.names ? WithNames() : controller::TDocumentOptions();
  EXPECT_EQ(Shown(TPageRunner::SendPackets(*FindPage(c.page), v, o)), c.expected);
}

// Notable cases are listed here. The names option alone adds nothing to a daily report without a
// date. A receipt number is dropped while its tick is off. "12,50" is sent with the comma as
// typed. Monthly periodic by numbers and memory periodic by dates send nothing at all, while
// memory by numbers does. The HALVERN settlement ignores Range and sends dates up to kNow. The
// inspection report's text is split at its newline into separate printout lines.
const PageCase kPageCases[] = {
    // Daily report: the bare "#r" without a date and names.
    {"DailyBare", 18, {}, "#r"},
    {"DailyWithoutDateCarriesNoNames", 18, {}, "#r", true},
    {"DailyConfirmed", 18, {{"ConfirmationMode", "1"}}, "1;26;03;04#r"},
    {"DailyConfirmedNames", 18, {{"ConfirmationMode", "1"}}, "1;26;03;04#rK1<CR>Ewa<CR>", true},
    {"ShiftZeroing", 16, {}, "0#k01<CR>003<CR>"},
    {"ShiftNonZeroingWithRegister", 16, {{"ReportKind", "1"}}, "23#k01<CR>003<CR>K1<CR>", true},
    {"ShiftForms1",
     28,
     {{"Cards", "12,50"}, {"Income", "100"}},
     "#f01<CR>003<CR><CR><CR>100/12,50/0/0/"},
    {"ShiftForms2",
     6,
     {{"PaymentForms.1.0", "Karta"},
      {"PaymentForms.1.1", "30"},
      {"PaymentForms.3.0", "po przerwie"}},
     "1#m01<CR>01<CR>003<CR><CR><CR>Karta<CR>0/0/0/30/"},
    // Cash in and out: the edge cases of the page.
    {"CashIn440", 12, {}, "0#i440/"},
    {"CashInLastForm", 12, {{"Form", "11"}}, "99#i440/"},
    {"CashOutSignatureAndPayee",
     13,
     {{"SignatureSpace", "1"}, {"PersonNameUsed", "1"}, {"PersonName", "Jan"}},
     "0;1#d440/<CR><CR><CR>Jan<CR>"},
    {"CashReceiptNumberUnticked", 12, {{"ReceiptNumber", "7"}}, "0#i440/"},
    {"CashMacedonian", 12, {{"Version", "1"}}, "#i440/<CR><CR>2.34/EUR<CR>"},
    {"CashStateZeroing", 14, {{"ReportType", "1"}}, "1#tK1<CR>Ewa<CR>", true},
    // Periodic reports.
    {"PeriodicByNumbers", 17, {{"Range", "1"}}, "16#o0/10000/"},
    {"PeriodicByDates",
     17,
     {{"FromDate", "2025-03-04 00:00:00"}, {"ReportKind", "7"}},
     "25;03;04;26;03;04;97#oK1<CR>Ewa<CR>",
     true},
    {"PeriodicMonthlyByNumbersSendsNothing", 17, {{"Range", "1"}, {"ReportKind", "3"}}, ""},
    {"PeriodicMemoryByDatesSendsNothing", 17, {{"ReportKind", "9"}}, ""},
    {"PeriodicMemoryByNumbers", 17, {{"Range", "1"}, {"ReportKind", "9"}}, "100#o0/10000/"},
    {"HalvernMonthly",
     17,
     {{"Version", "1"}, {"ReportKind", "3"}, {"FromDate", "2026-02-01 00:00:00"}},
     "26;02@y",
     true},
    {"HalvernSettlementIgnoresNumbers",
     17,
     {{"Version", "1"}, {"Range", "1"}, {"ReportKind", "6"}, {"FromDate", "2026-02-01 00:00:00"}},
     "26;02;01;26;03;04@b"},
    // Events report.
    {"EventsByNumbersAllTicked", 119, {}, "4$o0/1000000/1F/"},
    {"EventsSummaryByDates",
     119,
     {{"RangeBy", "1"}, {"ReportKind", "1"}, {"Event0", "0"}, {"Event3", "0"}},
     "7$o2026-03-04<CR>2026-03-04<CR>16/"},
    {"EventsSoftwareByNumbers",
     119,
     {{"ReportKind", "2"}, {"SoftwareEvent", "11"}},
     "16$o0/1000000/11/"},
    {"EventsSoftwareByTimesWithoutSelection",
     119,
     {{"RangeBy", "2"}, {"ReportKind", "2"}, {"FromTime", "2026-03-04 08:00:00"}},
     "17$o2026-03-04 08:00:00<CR>2026-03-04 10:11:12<CR>"},
    // Inspections.
    {"InspectionExtended",
     120,
     {{"Version", "1"}, {"ServicemanId", "S1"}, {"FirstName", "Jan"}, {"Surname", "Nowak"}},
     "20$o2026-03-04<CR>S1<CR><CR>Jan<CR>Nowak<CR>"},
    {"InspectionReport",
     121,
     {{"Recommendations", "Czyścić\nco rok"},
      {"ServiceName", "Serwis"},
      {"Serviceman", "Jan"},
      {"ServicemanId", "S1"}},
     "3;0$oCzy<#$9E>ci<#$8D> co rok<CR>Serwis<CR>Jan<CR>S1<CR> | 0;200;1$w | "
     "200;1$wRAPORT Z PRZEGL<#$8F>DU SERWISOWEGO<CR> | 200;1$wWynik przegl<#$86>du: Pozytywny<CR> "
     "| 200;1$wZalecenia:<CR> | 200;1$wCzy<#$9E>ci<#$8D><CR> | 200;1$wco rok<CR> | "
     "200;1$wSerwis: Serwis<CR> | 200;1$wSerwisant: Jan<CR> | 200;1$wIdentyfikator: S1<CR> | "
     "1;200$w"},
    // Cashiers.
    {"LoginWithPassword",
     33,
     {{"WithPassword", "1"}, {"Password", "abc"}},
     "6#pKasjer 1<CR>Kasa 1<CR>abc<CR>"},
    {"LoginWithoutPassword", 33, {{"Password", "abc"}}, "#pKasjer 1<CR>Kasa 1<CR>"},
    {"Logout", 34, {}, "#qKasjer 1<CR>Kasa 1<CR>"},
    {"PasswordChange", 167, {{"OldPassword", "a"}, {"NewPassword", "b"}}, "5#pa<CR>b<CR>"},
    {"AddToList", 168, {{"Password", "x"}}, "2#pKasjer 1<CR>x<CR>"},
    {"RemoveFromList", 169, {}, "3#pKasjer 1<CR>"},
    {"ClearList", 170, {}, "4#p"},
    // Article database.
    {"DatabaseCheck",
     20,
     {{"Articles.1.0", "Chleb"},
      {"Articles.1.1", "a"},
      {"Articles.2.0", "Woda"},
      {"Articles.2.1", "B"}},
     "0#b | 1#bChleb<CR>A/ | 1#bWoda<CR>B/ | 2#b"},
    {"DatabaseReset", 20, {{"Operation", "1"}}, "4#b"},
    {"DatabaseClear", 174, {}, "1@db"},
    {"TestAllPrintouts", 115, {}, "^d0/0/"},
    {"Barcode", 84, {}, "254$w5901234123457<CR> | 253$w"},
    {"NonResettingDaily", 104, {}, "$kX"},
    {"Descriptors", 38, {}, "1@d"},
    // Non-fiscal printouts.
    {"PrintoutEmptyGrid", 72, {}, "0;200;0;0;0;0$w | 1;200;0;0$w"},
    {"PrintoutOptionsKidAndLines",
     72,
     {{"MarginFlag", "1"},
      {"WithoutNonfiscalStripesFlag", "1"},
      {"KidFlag", "1"},
      {"EDocumentProtocol", "2"},
      {"NonFiscalReportLineArgumentsSG.1.0", "1"},
      {"NonFiscalReportLineArgumentsSG.1.1", "Tekst"},
      {"NonFiscalReportLineArgumentsSG.1.3", "<LF>x"},
      {"NonFiscalReportLineArgumentsSG.1.9", "\u0163"},
      {"NonFiscalReportLineArgumentsSG.2.0", "2"},
      {"NonFiscalReportLineArgumentsSG.2.8", "\u0163"},
      {"NonFiscalReportLineArgumentsSG.3.1", "bez numeru"},
      {"NonFiscalReportLineArgumentsSG.4.0", "7"},
      {"NonFiscalReportLineArgumentsSG.4.11", "x"},
      {"NonFiscalReportLineArgumentsSG.4.14", "x"},
      {"NonFiscalReportSystemNumberED", "S/1"},
      {"NonFiscalReportAdditionalLine2ED", "druga"}},
     "0;200;0;9;1;2$w882231900000038<CR> | 200;1;0;0;0;0;1$wTekst<CR><CR><LF>x<CR> | "
     "200;2;1$w | 200;7;0;1;0;1;8$w | 1;200;1;2$wS/1<CR><CR>druga<CR>"},
    {"PrintoutOnlyLines",
     72,
     {{"SendHeader", "0"}, {"SendFooter", "0"}, {"NonFiscalReportLineArgumentsSG.1.0", "3"}},
     "200;3$w"},
    {"PrintoutIndependentClosingOnly",
     72,
     {{"NonFiscalReportIndependentCB", "1"}, {"NonFiscalReportLineArgumentsSG.1.0", "3"}},
     "1;255;0;0$w"},
};

// Uses each case's name as the test name. gtest then requires the names to be unique identifiers
// made of letters, digits and underscores, as they all are.
INSTANTIATE_TEST_SUITE_P(Reports, ReportPageBodies, ::testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Input is checked while the packets are built, before anything could be sent. A page that builds
// its packets anyway is recorded by ADD_FAILURE. Any exception other than EReportInputError
// escapes the loop and fails the test.
TEST(ReportPageInputs, BadInputIsStoppedBeforeSendingWithAPolishMessage) {
  const struct {
    const char* name;
    int page;
    TValues set;
    const char* message;  // a part of it
  } cases[] = {
      {"zero amount", 12, {{"Amount1", "0"}}, "większą od zera"},
      {"three decimals", 13, {{"Amount1", "1.005"}}, "Kwota wypłaty 1"},
      {"letters in amount", 12, {{"Amount1", "12zł"}}, "kwotę"},
      {"numbers reversed",
       17,
       {{"Range", "1"}, {"FromNumber", "10"}, {"ToNumber", "2"}},
       "nie może być większy"},
      {"number not a number", 17, {{"Range", "1"}, {"ToNumber", "-1"}}, "liczbę całkowitą"},
      {"dates reversed", 17, {{"FromDate", "2026-05-01 00:00:00"}}, "nie może być późniejsza"},
      {"year out of range",
       18,
       {{"ConfirmationMode", "1"}, {"ReportDate", "2100-01-01 00:00:00"}},
       "2000–2099"},
      {"HALVERN kind", 17, {{"Version", "1"}, {"ReportKind", "2"}}, "HALVERN"},
      {"cashier empty", 33, {{"Cashier", " "}}, "nie może być puste"},
      {"cashier too long", 168, {{"Cashier", std::string(33, 'x')}}, "najwyżej 32"},
      {"password needed", 33, {{"WithPassword", "1"}}, "Hasło"},
      {"rate letter", 20, {{"Articles.1.0", "Chleb"}, {"Articles.1.1", "H"}}, "od A do G"},
      {"line number", 72, {{"NonFiscalReportLineArgumentsSG.2.0", "x"}}, "Wiersz 2"},
      {"printout number", 72, {{"NonFiscalReportTypeIDED", "300"}}, "Wydruk"},
      {"events reversed", 119, {{"FromNumber", "5"}, {"ToNumber", "4"}}, "nie może być większy"},
      {"inspection id", 120, {}, "Identyfikator serwisanta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from the page's start values, so only the overridden keys make the input
    // bad.
    TValues v = Start(c.page);
    for (const auto& [k, value] : c.set) {
      v[k] = value;
    }
    try {
      // Empty options, so no case relies on register or cashier names.
      TPageRunner::SendPackets(*FindPage(c.page), v, {});
      ADD_FAILURE() << "accepted";
    } catch (const EReportInputError& e) {
      // Only a fragment of what() is required, so the rest of the message can change freely.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// ASSERT_NE stops at the first page that is not found, so IsVisiblePage is never handed a null
// page.
TEST(ReportPages, TreeShowsTheVisiblePagesAndKeepsTheHiddenOnesOut) {
  for (int n : {18, 16, 28,  6,   17,  72,  119, 120, 121, 12, 13,  14,
                33, 34, 127, 167, 168, 169, 170, 172, 173, 20, 175, 115}) {
    ASSERT_NE(FindPage(n), nullptr) << n;
    EXPECT_TRUE(IsVisiblePage(*FindPage(n))) << n;
  }
  for (int n : {38, 104, 174, 84}) {
    ASSERT_NE(FindPage(n), nullptr) << n;
    EXPECT_FALSE(IsVisiblePage(*FindPage(n))) << n;
  }
}

// The list shown to the user and the catalogue run in the same order: item i must parse to the
// catalogue's i-th number. Both the en dash and the spaced hyphen forms in the items must parse.
TEST(NonFiscalPrintouts, ListHasEveryPrintoutWithItsNumberAndVariants) {
  const auto items = PrintoutItems();
  ASSERT_EQ(items.size(), 67u);
  EXPECT_EQ(items.front(), "2 – Transakcje odłożone.");
  EXPECT_EQ(items[46], "100 – Transakcja elektroniczna.");
  EXPECT_EQ(items[65], "195  - R*E*K*L*A*M*A");
  EXPECT_EQ(items.back(), "200 – WYDRUK NIEFISKALNY");
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(PrintoutNumberOfItem(items[i]), PrintoutCatalogue()[i].number) << items[i];
  }
  // Surrounding spaces are ignored. Text with no leading number gives -1.
  EXPECT_EQ(PrintoutNumberOfItem("  12 – x "), 12);
  EXPECT_EQ(PrintoutNumberOfItem("bez numeru"), -1);
  // Returns "?" for a number missing from the catalogue, so an empty result means the printout
  // exists but has no header variants.
  auto variants = [](int number) {
    for (const auto& p : PrintoutCatalogue()) {
      if (p.number == number) {
        return std::vector<std::string>(p.headers.begin(), p.headers.end());
      }
    }
    return std::vector<std::string>{"?"};
  };
  EXPECT_TRUE(variants(100).empty());
  EXPECT_TRUE(variants(190).empty());
  EXPECT_TRUE(variants(195).empty());
  EXPECT_EQ(variants(180).size(), 15u);
  EXPECT_EQ(variants(4),
            (std::vector<std::string>{"RAPORT KASJERA X", "RAPORT KASJERA Z", "RAPORT KASY X",
                                      "RAPORT KASY Z", "OFFLINE KASJERA", "ONLINE KASJERA"}));
  EXPECT_EQ(variants(110).size(), 8u);
  EXPECT_EQ(variants(110)[7], "WPŁATA DO KASY");
  // Printout 200's variants end with an empty entry.
  EXPECT_EQ(variants(200), (std::vector<std::string>{"WYDRUK NIEFISKALNY", ""}));

  // Choosing a printout puts its number in and selects its first variant.
  TValues v;
  // The argument is a list index, not a printout number. Index 2 holds printout 4 (index 0 holds
  // printout 2), and the header is reset to the first variant, 0.
  SelectPrintout(v, 2);
  EXPECT_EQ(v["NonFiscalReportTypeIDED"], "4");
  EXPECT_EQ(v["NonFiscalReportHeaderIDED"], "0");
  // The header index is stored as the header id unchanged.
  SelectHeader(v, 5);
  EXPECT_EQ(v["NonFiscalReportHeaderIDED"], "5");
}

// The format part is built from the line's marks. Trailing zero fields are dropped, so no marks
// give "" and Large alone stops after its first field. When Center and Right are both on, the
// result is Center's 1. Small with Thin gives 2. The four size marks together collapse into the
// single value 54 of the fifth field.
TEST(NonFiscalPrintouts, FormatPartLeavesOutTrailingZeros) {
  auto with = [](std::initializer_list<TMark> marks) {
    // Indexed by the TMark value, so the vector must be kMarkCount long.
    std::vector<bool> on(kMarkCount);
    for (TMark m : marks) {
      on[m] = true;
    }
    return LineFormatPart(on);
  };
  EXPECT_EQ(with({}), "");
  EXPECT_EQ(with({mkLarge}), ";1");
  EXPECT_EQ(with({mkBold}), ";0;0;0;0;1");
  EXPECT_EQ(with({mkCenter}), ";0;0;0;1");
  EXPECT_EQ(with({mkRight}), ";0;0;0;2");
  EXPECT_EQ(with({mkCenter, mkRight}), ";0;0;0;1");
  EXPECT_EQ(with({mkThin}), ";0;0;1");
  EXPECT_EQ(with({mkSmall, mkThin}), ";0;0;2");
  EXPECT_EQ(with({mkInverse}), ";0;1;0;0;8");
  EXPECT_EQ(with({mkDoubleHeight, mkDoubleWidth, mkQuadHeight, mkQuadWidth}), ";0;0;0;0;54");
}

class PrintoutFiles : public ::testing::Test {
 protected:
  // The directory name joins the run's random seed and the test's name, so tests and repeated runs
  // never share files.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kestra_dwn_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // Removes the directory and everything written into it, even when a test has failed.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // Reads in binary, so the \r\n line ends and the single-byte characters are compared as they lie
  // on disk.
  std::string Read(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Write(const char* name, const std::string& text) const {
    // The temporary stream is flushed and closed at the end of this statement, before the test
    // reads the file.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::filesystem::path dir_;
};

// The grid key holds column then row in two hex digits. For example, row 20 is written as 14 in
// Cells_00_14, and row 1 column 8 as Cells_08_01.
TEST_F(PrintoutFiles, SavedPrintoutLoadsBackAsItWas) {
  TValues v = Start(72);
  SelectPrintout(v, 2);  // printout 4
  SelectHeader(v, 3);
  v["SendFooter"] = "0";
  v["MarginFlag"] = "1";
  v["NonFiscalReportSystemNumberED"] = "Łódź 7";
  v["NonFiscalReportAdditionalLine3ED"] = "trzecia";
  v["NonFiscalReportLineArgumentsSG.1.0"] = "1";
  v["NonFiscalReportLineArgumentsSG.1.1"] = "Zażółć";
  v["NonFiscalReportLineArgumentsSG.1.8"] = kMarkOn;
  v["NonFiscalReportLineArgumentsSG.1.9"] = kMarkOff;
  v["NonFiscalReportLineArgumentsSG.20.0"] = "20";
  SavePrintoutFile(Path("a.dwn"), v);
  const std::string file = Read("a.dwn");
  // Windows-1250 on disk, cells keyed by column and row in hex, marks as their bytes.
  EXPECT_NE(file.find("[NonFiscalReportTypeCB]\r\nItemIndex=2\r\n"), std::string::npos);
  EXPECT_NE(file.find("Cells_01_01=Za\xBF\xF3\xB3\xE6\r\n"), std::string::npos);
  EXPECT_NE(file.find("Cells_08_01=\xFE\r\n"), std::string::npos);
  EXPECT_NE(file.find("Cells_09_01=\xA8\r\n"), std::string::npos);
  EXPECT_NE(file.find("Cells_00_14=20\r\n"), std::string::npos);
  EXPECT_NE(file.find("[SendFooter]\r\nChecked=0"), std::string::npos);

  TValues back = Start(72);
  // An empty list from the load means no entry was skipped.
  EXPECT_TRUE(LoadPrintoutFile(Path("a.dwn"), back).empty());
  for (const char* key :
       {"NonFiscalReportTypeCB", "NonFiscalReportTypeIDED", "NonFiscalReportHeaderIndexCB",
        "NonFiscalReportHeaderIDED", "SendFooter", "MarginFlag", "NonFiscalReportSystemNumberED",
        "NonFiscalReportAdditionalLine3ED", "NonFiscalReportLineArgumentsSG.1.1",
        "NonFiscalReportLineArgumentsSG.1.8", "NonFiscalReportLineArgumentsSG.1.9",
        "NonFiscalReportLineArgumentsSG.20.0"}) {
    // Compares the values of every key that was set before saving.
    EXPECT_EQ(back[key], v[key]) << key;
  }
  // The sent packets must also match, which covers any saved value not compared key by key.
  EXPECT_EQ(TPageRunner::SendPackets(*FindPage(72), back, {}),
            TPageRunner::SendPackets(*FindPage(72), v, {}));
}

TEST_F(PrintoutFiles, DamagedFileLoadsWhatItCanAndSaysWhatItSkipped) {
  Write("bad.dwn",
        "[SendLines]\r\nChecked=maybe\r\n"
        "[MarginFlag]\r\nChecked=1\r\n"
        "garbage line\r\n"
        "[NonFiscalReportTypeCB]\r\nItemIndex=500\r\n"
        "[NonFiscalReportHeaderIDED]\r\nText=3\r\n"
        "[NonFiscalReportLineArgumentsSG]\r\nCells_01_01=ok\r\nCells_30_01=too far\r\n"
        "Cells_zz=broken\r\nCells_00_00=header row\r\n");
  TValues v = Start(72);
  const auto skipped = LoadPrintoutFile(Path("bad.dwn"), v);
  EXPECT_EQ(v["MarginFlag"], "1");
  // A skipped flag leaves the start value in place rather than clearing it.
  EXPECT_EQ(v["SendLines"], "1");  // kept its value
  // The bad item index leaves the printout number at its start value of 200.
  EXPECT_EQ(v["NonFiscalReportTypeIDED"], "200");
  EXPECT_EQ(v["NonFiscalReportHeaderIDED"], "3");
  EXPECT_EQ(v["NonFiscalReportLineArgumentsSG.1.1"], "ok");
  ASSERT_EQ(skipped.size(), 6u);
  std::string all;
  for (const auto& s : skipped) {
    all += s + "\n";
  }
  EXPECT_NE(all.find("linia 5"), std::string::npos) << all;
  EXPECT_NE(all.find("SendLines"), std::string::npos) << all;
  EXPECT_NE(all.find("pozycji 500"), std::string::npos) << all;
  EXPECT_NE(all.find("Cells_30_01"), std::string::npos) << all;
  EXPECT_NE(all.find("Cells_zz"), std::string::npos) << all;
  EXPECT_NE(all.find("Cells_00_00"), std::string::npos) << all;

  TValues none = Start(72);
  // A missing file is thrown as an input error, unlike damaged content, which only ends up in the
  // skipped list.
  EXPECT_THROW(LoadPrintoutFile(Path("missing.dwn"), none), EReportInputError);
}

// Sections of other names survive the save. The grid section is rewritten as a whole, so the old
// cell in row 5 is gone.
TEST_F(PrintoutFiles, SavingOverAFileKeepsItsOtherSections) {
  Write("a.dwn", "[Mine]\r\nKey=1\r\n[NonFiscalReportLineArgumentsSG]\r\nCells_01_05=old\r\n");
  SavePrintoutFile(Path("a.dwn"), Start(72));
  const std::string file = Read("a.dwn");
  EXPECT_NE(file.find("[Mine]\r\nKey=1\r\n"), std::string::npos);
  EXPECT_EQ(file.find("old"), std::string::npos);
}

TEST_F(PrintoutFiles, XmlExportHoldsLinesParamsAndAdditionalLines) {
  TValues v = Start(72);
  v["NonFiscalReportSystemNumberED"] = "S1";
  v["NonFiscalReportAdditionalLine1ED"] = "a & b";
  v["NonFiscalReportLineArgumentsSG.1.0"] = "5";
  v["NonFiscalReportLineArgumentsSG.1.1"] = "Tekst";
  v["NonFiscalReportLineArgumentsSG.1.8"] = kMarkOn;
  v["NonFiscalReportLineArgumentsSG.1.9"] = kMarkOff;
  v["NonFiscalReportLineArgumentsSG.2.0"] = "-1";
  v["NonFiscalReportLineArgumentsSG.2.1"] = "pominięty";
  const std::string xml = PrintoutXml(v);
  EXPECT_NE(xml.find("<?xml version=\"1.0\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Printout ID=\"200\" HeaderID=\"0\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<SystemNo value=\"S1\" />"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<LINE no=\"5\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<param>Tekst</param>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<param>\u0163</param>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("\u00A8"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("pominięty"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<AdditionLines no=\"1\">a &amp; b</AdditionLines>"), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<AdditionLines no=\"3\" />"), std::string::npos) << xml;
}

// The pages on the emulated printer, as the window and kestra-cli run them.
class ReportPagesOnPrinter : public testing::TEmulatorPageFixture {
 protected:
  // Sets the fixture's wait for the emulated printer's answers.
  ReportPagesOnPrinter() { answerTimeout_ = 800; }
  // The pages' start values at a fixed time, as the bodies above are made.
  void Send(int page, const TValues& set = {}) {
    TValues v = Start(page);
    for (const auto& [k, value] : set) {
      v[k] = value;
    }
    TPageRunner runner(*kx_);
    runner.Send(*FindPage(page), v);
    runner.CheckPrinterStatus();
  }
  // Runs the page as a read and returns the values filled from the printer's answers.
  TValues Read(int page, const TValues& set = {}) {
    TValues v = Start(page);
    for (const auto& [k, value] : set) {
      v[k] = value;
    }
    TPageRunner runner(*kx_);
    return runner.Read(*FindPage(page), v);
  }
  // Plain text of the newest printout on the emulator's roll, or an empty string before anything
  // has printed.
  std::string Last() {
    const auto roll = emu_->Roll();
    return roll.empty() ? std::string() : roll.back().PlainText();
  }
};

// Adds the cashiers first, because the login and the list depend on them. Ewa was added with a
// password, which is why a login without it is refused.
TEST_F(ReportPagesOnPrinter, CashiersLogInReadTheListAndSeeTheirStatus) {
  Send(168, {{"Cashier", "Ewa"}, {"Password", "tajne"}});
  Send(168, {{"Cashier", "Jan"}});
  // Without the password Ewa is refused: the page shows the printer's text.
  try {
    Send(33, {{"Cashier", "Ewa"}});
    FAIL() << "login without the password accepted";
  } catch (const EPrinterRefused& e) {
    EXPECT_NE(std::string(e.what()).find("Błąd logowania"), std::string::npos) << e.what();
  }
  Send(33, {{"Cashier", "Ewa"}, {"WithPassword", "1"}, {"Password", "tajne"}});
  const TValues status = Read(127);
  EXPECT_EQ(status.at("Status"), "Zalogowany");
  EXPECT_EQ(status.at("Cashier"), "Ewa");
  EXPECT_EQ(status.at("CashDesk"), "Kasa 1");
  // The list keeps the order the cashiers were added in, with a status per row and no rows beyond
  // them.
  const TValues list = Read(172);
  EXPECT_EQ(list.at("Cashiers.1.0"), "Ewa");
  EXPECT_EQ(list.at("Cashiers.1.1"), "Zalogowany");
  EXPECT_EQ(list.at("Cashiers.2.0"), "Jan");
  EXPECT_EQ(list.at("Cashiers.2.1"), "Niezalogowany");
  EXPECT_EQ(list.count("Cashiers.3.0"), 0u);
  Send(34, {{"Cashier", "Ewa"}});
  EXPECT_EQ(Read(127).at("Status"), "Niezalogowany");
}

// The drawer holds exactly the 100 paid in, so 100.01 is refused by one cent while 100 is
// accepted.
TEST_F(ReportPagesOnPrinter, CashOutBeyondTheDrawerShowsThePrintersText) {
  Send(12, {{"Amount1", "100"}});
  try {
    Send(13, {{"Amount1", "100.01"}});
    FAIL() << "cash out beyond the drawer accepted";
  } catch (const EPrinterRefused& e) {
    EXPECT_NE(std::string(e.what()).find("Za mało gotówki w kasie"), std::string::npos) << e.what();
  }
  Send(13, {{"Amount1", "100"}});
  // Page 14 prints the drawer state, which becomes the last printout on the roll.
  Send(14);
  EXPECT_NE(Last().find("Gotówka w kasie"), std::string::npos) << Last();
}

// Each step may rely on earlier ones: the daily report feeds the periodic report by numbers,
// cashiers are added before logging in, and the article database is filled before page 174 clears
// it.
TEST_F(ReportPagesOnPrinter, EveryVisibleSendPageIsTakenByThePrinter) {
  // In an order the printer accepts: what a later page needs comes first.
  const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString() + " 00:00:00";
  const struct {
    int page;
    TValues set;
  } steps[] = {
      {18, {}},
      {16, {}},
      {28, {}},
      {6, {{"PaymentForms.1.0", "Karta"}, {"PaymentForms.1.1", "5"}}},
      {17, {{"Range", "1"}}},
      {17, {{"ReportKind", "1"}, {"FromDate", "2000-01-01 00:00:00"}, {"ToDate", today}}},
      {17, {{"Version", "1"}, {"ReportKind", "3"}, {"FromDate", today}}},
      {119, {}},
      {119, {{"RangeBy", "2"}, {"ReportKind", "2"}, {"FromTime", "2000-01-01 00:00:00"}}},
      {120, {{"ServicemanId", "S1"}}},
      {121, {{"ServiceName", "Serwis"}, {"Serviceman", "Jan"}, {"ServicemanId", "S1"}}},
      {12, {}},
      {13, {{"Amount1", "1"}}},
      {14, {}},
      {168, {}},
      {33, {}},
      {167, {{"NewPassword", "n"}}},
      {34, {}},
      {169, {}},
      {170, {}},
      {20, {{"Articles.1.0", "Chleb"}, {"Articles.1.1", "A"}}},
      {115, {}},
      {72,
       {{"NonFiscalReportLineArgumentsSG.1.0", "1"}, {"NonFiscalReportLineArgumentsSG.1.1", "x"}}},
      {84, {}},
      {104, {}},
      {174, {}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.page);
    // Catching the base error records the failure and keeps going, so every page the printer
    // refuses is reported in one run.
    try {
      Send(s.page, s.set);
    } catch (const protocol::EKestraError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // The periodic report by numbers found the daily report of the first step.
  EXPECT_NE(emu_->Roll().size(), 0u);
  // Reads page 38 through a runner, the same way as Read.
  const TValues descriptors = [this] {
    TValues v = Start(38);
    TPageRunner runner(*kx_);
    return runner.Read(*FindPage(38), v);
  }();
  // "1 Karta" comes from the payment form set on page 6 in the steps above.
  EXPECT_NE(descriptors.at("Descriptors").find("1 Karta"), std::string::npos);
  EXPECT_EQ(Read(173).count("Articles.1.0"), 0u);  // cleared by page 174
  // The changes read from page 175 must not be empty after the steps have run.
  EXPECT_FALSE(Read(175).at("Changes.1.1").empty());
}

}  // namespace
}  // namespace kestra::frames
