// Copyright (c) 2026 Kestra workbench developers.
// The discount, closing, cancellation, around-the-receipt and taxi pages: their command
// bodies without windows, and the pages driven through their widgets against the emulator.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controller/decimal_separator.h"
#include "emulator/printer_model.h"
#include "frames/frames_fixture.h"
#include "frames/page_declaration.h"
#include "frames/sales_closing_builders.h"
#include "protocol/packet.h"

namespace kestra::frames {
namespace {

using controller::TDocumentOptions;

// The page's start values with the case's values on top.
TValues PageValues(const TPageSpec& spec, const TValues& overrides) {
  // Only non-grid inputs get a start value here, so a grid appears in the values only when a case
  // puts it in with Grid.
  TValues v;
  for (const auto& in : spec.inputs) {
    if (in.kind != TInputKind::Grid) {
      v[in.name] = in.value;
    }
  }
  // Overrides are applied last, so they replace a start value of the same name. A key that matches
  // no input is still added.
  for (const auto& [k, value] : overrides) {
    v[k] = value;
  }
  return v;
}

// For an unknown page number this records a failure and returns no packets, which AreExact then
// reports as a size mismatch.
TPackets Build(int number, const TValues& overrides, const TDocumentOptions& o) {
  const TPageSpec* spec = FindPage(number);
  if (!spec) {
    ADD_FAILURE() << "no page " << number;
    return {};
  }
  // Query pages are built with their query function and every other kind with build, both taking
  // the same values and options.
  const TBuildFunction& f = spec->kind == TPageKind::Query ? spec->query : spec->build;
  return f(PageValues(*spec, overrides), o);
}

// A Windows-1250 text as the printer gets it (Mazovia, the workbench's default).
std::string M(const std::string& cp1250) {
  return TDocumentOptions{}.Convert(cp1250);
}

// Takes the values by copy and returns the extended copy, so calls nest; the third closing's case
// adds three grids this way.
TValues Grid(TValues v, const std::string& name, const TGrid& grid) {
  PutGrid(v, name, grid);
  return v;
}

// One parametrised case: a page, the values laid over its start values, and the exact packet
// bodies expected, in order.
struct TBodyCase {
  const char* what;
  int page;
  TValues values;
  std::vector<std::string> bodies;
  bool names = false;         // the options carry a cash register and a cashier name
  bool decimalPoint = false;  // the decimal separator override is on (locale ",")
};

// Lets gtest name a failing parameter by page and description rather than by a byte dump of the
// struct.
void PrintTo(const TBodyCase& c, std::ostream* os) {
  *os << c.page << " " << c.what;
}

class TClosingBodies : public ::testing::TestWithParam<TBodyCase> {};

TEST_P(TClosingBodies, AreExact) {
  const TBodyCase& c = GetParam();
  TDocumentOptions o;
  if (c.names) {
    o.cashRegisterName = "KASA1";
    o.cashierName = "Jan";
  }
  o.ignoredParameter = "";
  // The locale separator is pinned to ',' for every case, so the results do not depend on the
  // machine. The restore comes before the size assertion, so a failed check does not leave the
  // separator changed for later tests.
  const char previous = controller::DecimalSeparator::LocaleSeparator();
  controller::DecimalSeparator::SetLocaleSeparator(',');
  // ScopedDecimalPoint lives only during Build. It is released before the locale separator is
  // restored, undoing the setup in reverse order.
  std::unique_ptr<controller::ScopedDecimalPoint> point;
  if (c.decimalPoint) {
    point = std::make_unique<controller::ScopedDecimalPoint>();
  }
  const TPackets got = Build(c.page, c.values, o);
  point.reset();
  controller::DecimalSeparator::SetLocaleSeparator(previous);
  // Sizes are compared first so the loop below can index both vectors safely.
  ASSERT_EQ(got.size(), c.bodies.size()) << c.what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], c.bodies[i]) << c.what;
  }
}

// Five empty lines, which the second closing sends by default.
const std::string kFive = "\r\r\r\r\r";

// Page 70 sends its Kind one up: Kind 3 appears as 4, and the default kind as 1. The description's
// text is sent only from number 16 up; 15 still appears as a number but without text. Page 71
// sends its Kind as is, and page 90 again one up. With the override, "2,50" becomes "2.50";
// without it, the third case sends "2,50" as typed.
INSTANTIATE_TEST_SUITE_P(
    Discounts, TClosingBodies,
    ::testing::Values(
        TBodyCase{"start values", 69, {}, {"1$nRabat\r10/"}},
        TBodyCase{"markup amount, Polish name, decimal point",
                  69,
                  {{"Kind", "4"}, {"Name", "Dopłata"}, {"Value", "2,50"}},
                  {"4$n" +
                   M("Dop\xB3"
                     "ata") +
                   "\r2.50/"},
                  false,
                  true},
        TBodyCase{
            "amount as typed without the override", 69, {{"Value", "2,50"}}, {"1$nRabat\r2,50/"}},
        TBodyCase{
            "rate C, kind one up", 70, {{"Rate", "2"}, {"Total", "10.00"}}, {"2;1;0$L10.00/10/"}},
        TBodyCase{"description 16 is sent",
                  70,
                  {{"Kind", "3"}, {"DescriptionNumber", "16"}, {"Description", "Stały klient"}},
                  {"0;4;16$L0/10/" + M("Sta\xB3y klient") + "\r"}},
        TBodyCase{"description 15 is not",
                  70,
                  {{"DescriptionNumber", "15"}, {"Description", "x"}},
                  {"0;1;15$L0/10/"}},
        TBodyCase{"subtotal discount amount",
                  71,
                  {{"Kind", "3"}, {"Subtotal", "10.00"}, {"Value", "1.00"}},
                  {"3;0$Y10.00/1.00/"}},
        TBodyCase{"subtotal taken back with a description",
                  71,
                  {{"Kind", "0"}, {"DescriptionNumber", "20"}, {"Description", "Promocja"}},
                  {"0;20$Y0/10/Promocja\r"}},
        TBodyCase{"item discount",
                  90,
                  {{"ItemName", "Chleb"}, {"ItemValue", "4.50"}},
                  {"1;0^dChleb\r4.50/10/"}},
        TBodyCase{"item markup with a description",
                  90,
                  {{"ItemName", "Chleb"},
                   {"Kind", "3"},
                   {"Value", "0.50"},
                   {"DescriptionNumber", "17"},
                   {"Description", "Dowóz"}},
                  {"4;17^dChleb\r0/0.50/" + M("Dow\xF3z") + "\r"}}));

// An empty discount is sent as 0. Memo lines go out only when AdditionalLinesUsed is ticked. A
// trailing newline adds no line ("L1\nL2\n" declares 2), and eleven lines are cut to ten. Version
// 1 without a discount kind or option falls back to the plain header. Version 2 takes at most
// three lines, so A to D send A, B and C. Version 3 without a kind drops Cash2. Version 4 sends
// three empty text fields even with nothing filled in.
INSTANTIATE_TEST_SUITE_P(
    TransactionEnd1, TClosingBodies,
    ::testing::Values(
        TBodyCase{"start values", 10, {}, {"1;0$e00A\r0/0/"}},
        TBodyCase{"empty discount is 0", 10, {{"Discount", ""}}, {"1;0$e00A\r0/0/"}},
        TBodyCase{
            "lines in the memo but not ticked",
            10,
            {{"AdditionalLines", "L1\nL2"}, {"Discount", "5"}, {"Cash", "10"}, {"Total", "9.50"}},
            {"1;5$e00A\r10/9.50/"}},
        TBodyCase{
            "two lines",
            10,
            {{"AdditionalLinesUsed", "1"}, {"AdditionalLines", "L1\nL2\n"}, {"Discount", "5"}},
            {"1;5;2;0$e00A\rL1\rL2\r0/0/"}},
        TBodyCase{"end type without lines", 10, {{"EndType", "1"}}, {"1;0;0;1$e00A\r0/0/"}},
        TBodyCase{"at most ten lines",
                  10,
                  {{"AdditionalLinesUsed", "1"},
                   {"AdditionalLines", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11"}},
                  {"1;0;10;0$e00A\r1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r0/0/"}},
        TBodyCase{"decimal discount with the override",
                  10,
                  {{"Discount", "2,5"}},
                  {"1;2.5$e00A\r0/0/"},
                  false,
                  true},
        TBodyCase{"2, 3, 4 without kind or option: as the first",
                  10,
                  {{"Version", "1"}, {"Discount", "3"}},
                  {"1;3$e00A\r0/0/"}},
        TBodyCase{"2, 3, 4 with a discount kind",
                  10,
                  {{"Version", "1"},
                   {"DiscountKind", "1"},
                   {"Discount", "10"},
                   {"Cash", "20"},
                   {"Total", "18"}},
                  {"1;0;0;0;1;0$e00A\r20/18/10/"}},
        TBodyCase{"2, 3, 4 with the short summary, lines and end type",
                  10,
                  {{"Version", "1"},
                   {"ShortSummary", "1"},
                   {"EndType", "2"},
                   {"AdditionalLinesUsed", "1"},
                   {"AdditionalLines", "Dzięki"}},
                  {"1;0;1;2;0;1$e00A\r" + M("Dzi\xEAki") + "\r0/0/0/"}},
        TBodyCase{"pharmacy without lines",
                  10,
                  {{"Version", "2"}, {"Cash", "5"}, {"Total", "5"}},
                  {"1$e00A\r5/5/"}},
        TBodyCase{"pharmacy with four lines and a charge",
                  10,
                  {{"Version", "2"},
                   {"AdditionalLinesUsed", "1"},
                   {"AdditionalLines", "A\nB\nC\nD"},
                   {"Cash", "5"},
                   {"Total", "5"},
                   {"Charge", "2"}},
                  {"1;0;3;$e00A\rA\rB\rC\r5/5/2/"}},
        TBodyCase{"Macedonian with a markup and cash 2",
                  10,
                  {{"Version", "3"},
                   {"DiscountKind", "2"},
                   {"Discount", "10"},
                   {"Cash", "20"},
                   {"Total", "22"},
                   {"Cash2", "3"}},
                  {"1;0;0;0;2$e00A\r20/22/10/3/"}},
        TBodyCase{"Macedonian without a kind",
                  10,
                  {{"Version", "3"}, {"Cash2", "3"}},
                  {"1;0$e00A\r0/0/"}},
        TBodyCase{"invoice with everything",
                  10,
                  {{"Version", "4"},
                   {"AdditionalLinesUsed", "1"},
                   {"AdditionalLines", "L1"},
                   {"Paid", "przelew"},
                   {"Buyer", "Jan"},
                   {"Seller", "Anna"},
                   {"BuyerBlock", "1"},
                   {"SellerNameAndBlock", "1"},
                   {"ShortSummary", "1"},
                   {"AmountInWordsOmitted", "1"},
                   {"Cash", "10"},
                   {"Total", "10"}},
                  {"1;0;1;0;0;0;0;0;1;0;0;0;0;0;3$e00A\rL1\rprzelew\rJan\rAnna\r10/10/"}},
        TBodyCase{"invoice without paid or blocks",
                  10,
                  {{"Version", "4"}, {"Discount", "5"}},
                  {"1;5;0;0;0;0;1;2;2;0;0;0;0;0;0$e00A\r\r\r\r0/0/"}},
        TBodyCase{"invoice buyer name and block, seller block",
                  10,
                  {{"Version", "4"}, {"BuyerNameAndBlock", "1"}, {"SellerBlock", "1"}},
                  {"1;0;0;0;0;0;1;1;0;0;0;0;0;0;0$e00A\r\r\r\r0/0/"}}));

// Version 0 always declares five lines and pads the given ones with empty lines. Version 1
// declares as many as it sends, at most three, so four given lines send 1, 2 and 3. In version 2,
// cash 2 is followed only by the currencies of ticked forms: the card's EUR and the voucher's USD
// are sent, and the unticked cheque's XXX is not.
INSTANTIATE_TEST_SUITE_P(
    TransactionEnd2, TClosingBodies,
    ::testing::Values(
        TBodyCase{"start values: five empty lines",
                  30,
                  {},
                  {"5;0;0;0;1;0;0;0;0;0;0$x00A\r" + kFive + "\r\r\r0/0/0/0/0/0/0/0/0/"}},
        TBodyCase{"two lines still declare five",
                  30,
                  {{"AdditionalLines", "L1\nL2"}},
                  {"5;0;0;0;1;0;0;0;0;0;0$x00A\rL1\rL2\r\r\r\r\r\r\r0/0/0/0/0/0/0/0/0/"}},
        TBodyCase{"three lines at most, card and change",
                  30,
                  {{"Version", "1"},
                   {"AdditionalLines", "1\n2\n3\n4"},
                   {"CardUsed", "1"},
                   {"CardName", "Visa"},
                   {"CardAmount", "10"},
                   {"CashAmount", "5"},
                   {"Total", "12"},
                   {"ChangeUsed", "1"},
                   {"ChangeAmount", "3"},
                   {"DiscountKind", "3"},
                   {"Discount", "1"},
                   {"EndType", "1"},
                   {"ShortSummary", "1"}},
                  {"3;1;1;3;1;1;0;0;0;0;1$x00A\r1\r2\r3\rVisa\r\r\r12/1/5/10/0/0/0/0/3/"}},
        TBodyCase{"deposits",
                  30,
                  {{"Version", "1"},
                   {"CashUsed", "0"},
                   {"DepositsTakenUsed", "1"},
                   {"DepositsTakenAmount", "2"},
                   {"DepositsReturnedUsed", "1"},
                   {"DepositsReturnedAmount", "1"}},
                  {"0;0;0;0;0;0;0;0;1;1;0$x00A\r\r\r\r0/0/0/0/0/0/2/1/0/"}},
        TBodyCase{"Macedonian: cash 2 and the currencies of the used forms",
                  30,
                  {{"Version", "2"},
                   {"AdditionalLines", "L1"},
                   {"CardUsed", "1"},
                   {"CardCurrency", "EUR"},
                   {"ChequeCurrency", "XXX"},
                   {"VoucherUsed", "1"},
                   {"VoucherCurrency", "USD"},
                   {"Cash2", "5"}},
                  {"1;0;0;0;1;1;0;1;0;0;0$x00A\rL1\r\r\r\r0/0/0/0/0/0/0/0/0/5/EUR\rUSD\r"}},
        TBodyCase{"Macedonian without cash 2 or forms",
                  30,
                  {{"Version", "2"}},
                  {"0;0;0;0;1;0;0;0;0;0;0$x00A\r\r\r\r0/0/0/0/0/0/0/0/0/"}}));

// Cashier is the only value this case adds; the 123456 system number in the expected body comes
// from the page's start values.
const TValues kEnd3 = {{"Cashier", "Jan"}};

// Grid rows whose amount or value is blank or a single space are left out. The four payment rows
// send Karta and Voucher (10 and 5), and the three deposit-taken rows send two (1.00 and 0.50).
// Footer lines go out only while FooterUsed is ticked, as the last case shows.
INSTANTIATE_TEST_SUITE_P(
    TransactionEnd3, TClosingBodies,
    ::testing::Values(
        TBodyCase{
            "start values", 11, kEnd3, {"0;0;0;0;0;0;0;1;0;1;1;0$y01\rJan\r123456\r1/1/10/2/0/"}},
        TBodyCase{"no system number, no ticks",
                  11,
                  {{"SystemNumber", ""}, {"CashUsed", "0"}, {"ChangeUsed", "0"}},
                  {"0;0;0;0;0;0;0;0;0;0;0;0$y01\r\r\r1/1/10/2/0/"}},
        TBodyCase{
            "rows, deposits, footer and a description",
            11,
            Grid(Grid(Grid({{"Cashier", "Jan"},
                            {"FooterUsed", "1"},
                            {"Footer", "F1\nF2"},
                            {"Displayed", "-1"},
                            {"DiscountKind", "1"},
                            {"DiscountDescriptionUsed", "1"},
                            {"DiscountDescription", "Promo"},
                            {"EndType", "3"},
                            {"ShortSummary", "1"}},
                           "Payments",
                           {{"Karta", "10", "Visa"},
                            {"Bon", " ", "pominięty"},
                            {"", "", ""},
                            {"Voucher", "5", ""}}),
                      "DepositsTaken", {{"1.00", "12", "2"}, {"", "99", "9"}, {"0.50", "13", "1"}}),
                 "DepositsReturned", {{"2.00", "7", "1"}}),
            {"2;3;1;1;1;2;1;1;2;1;1;1;10;1$y01\rJan\r123456\rF1\rF2\rVisa\r\r12\r13\r2\r1\r7\r1\r"
             "Promo\r1/-1/10/2/10/5/0/1.00/0.50/2.00/"}},
        TBodyCase{"footer not ticked sends no lines",
                  11,
                  {{"Cashier", "Jan"}, {"Footer", "F1"}},
                  {"0;0;0;0;0;0;0;1;0;1;1;0$y01\rJan\r123456\r1/1/10/2/0/"}}));

// With names in the options, the register and cashier names come before the system number. A
// system number adds a third header field even when the end mode is 0. Page 65 leads with the line
// count and stops at ten of twelve lines. Page 97 stops at the first row without a name, so the
// row after it is not sent. The taxi line turns decimal commas into points only with the override.
INSTANTIATE_TEST_SUITE_P(
    CancelAndAround, TClosingBodies,
    ::testing::Values(
        TBodyCase{"plain cancel", 9, {}, {"0$e"}},
        TBodyCase{"plain cancel with names", 9, {}, {"0$eKASA1\rJan\r"}, true},
        TBodyCase{"the second item is an end mode", 9, {{"EndMode", "1"}}, {"0;1$e"}},
        TBodyCase{"header of a new receipt", 9, {{"EndMode", "2"}}, {"0;2$e"}},
        TBodyCase{"system number alone", 9, {{"SystemNumber", "77"}}, {"0;0;1$e77\r"}},
        TBodyCase{"end mode, system number and names",
                  9,
                  {{"EndMode", "2"}, {"SystemNumber", "77"}},
                  {"0;2;1$eKASA1\rJan\r77\r"},
                  true},
        TBodyCase{"deposit return", 35, {{"DepositValue", "12,50"}}, {"#w12.50\r"}, false, true},
        TBodyCase{"article return", 36, {{"Amount", "3.00"}}, {"#z3.00/"}},
        TBodyCase{"card sale slip",
                  31,
                  {{"Copy", "1"},
                   {"Cashier", "Jan"},
                   {"Receipt", "17"},
                   {"Terminal", "T1"},
                   {"CardName", "Visa"},
                   {"CardNumber", "4111111111111111"},
                   {"Month", "12"},
                   {"Year", "29"},
                   {"AuthorizationCode", "A1"},
                   {"Amount", "5.00"}},
                  {"0;1#g1\rJan\r17\r\rT1\rVisa\r4111111111111111\r12\r29\rA1\r5.00/"}},
        TBodyCase{
            "card refund slip", 32, {{"NoInformation", "1"}}, {"1;0#h1\r\r\r\r\r\r\r\r\r\r0/"}},
        TBodyCase{"single-line receipt",
                  77,
                  {{"PaymentForm", "1"},
                   {"Name", "Klej"},
                   {"Rate", "1"},
                   {"Quantity", "2"},
                   {"Price", "3.00"},
                   {"Amount", "6.00"},
                   {"Payment", "10.00"},
                   {"PaymentDescription", "Visa"}},
                  {"1>fKlej\rB\r2/3.00/6.00/10.00/Visa\r"}},
        TBodyCase{"additional lines",
                  65,
                  {{"Lines", "Zwrot w 14 dni\nDziękujemy\n"}},
                  {"2^tZwrot w 14 dni\r" + M("Dzi\xEAkujemy") + "\r"}},
        TBodyCase{"at most ten additional lines",
                  65,
                  {{"Lines", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"}},
                  {"10^t1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r"}},
        TBodyCase{"invoice lines up to the first without a name",
                  97,
                  Grid({}, "Lines",
                       {{"Chleb", "1", "A", "4.50"},
                        {"Mleko", "2", "B", "6.00"},
                        {"", "1", "A", "1"},
                        {"Ser", "1", "A", "9.00"}}),
                  {"0$jChleb\r1\rA/4.50/Mleko\r2\rB/6.00/"}},
        TBodyCase{"taxi opening",
                  163,
                  {{"Tariff", "1"}, {"RegistrationNumber", "WA 1"}, {"Driver", "Jan Żak"}},
                  {"2@thWA 1\r" +
                   M("Jan \xAF"
                     "ak") +
                   "\r"}},
        TBodyCase{"taxi line",
                  164,
                  {{"Quantity", "12,5"}, {"Price", "3,00"}, {"Gross", "37,50"}},
                  {"1@tlKurs\r12.5\rA/3.00/37.50/"},
                  false,
                  true},
        TBodyCase{"taxi close",
                  165,
                  {{"Driver", "Jan"}, {"Cash", "50"}, {"Total", "42.50"}},
                  {"@teJan\r50/42.50/"}},
        TBodyCase{"taxi cancel", 166, {}, {"@tc"}},
        TBodyCase{"taxi cancel with names", 166, {}, {"@tcKASA1\rJan\r"}, true}));

// Inputs that cannot make a command stop before anything is sent.
TEST(ClosingBodyErrors, AreClearAndPolish) {
  // Each input must make Build throw EKestraError with exactly this message. An empty description
  // number on page 71 is rejected, whereas an empty discount on page 10 is sent as 0.
  const struct {
    int page;
    TValues values;
    std::string message;
  } cases[] = {
      {70,
       {{"DescriptionNumber", "x"}},
       "Pole \"Numer opisu\" musi zawierać liczbę całkowitą bez znaku."},
      {71,
       {{"DescriptionNumber", "-1"}},
       "Pole \"Numer opisu\" musi zawierać liczbę całkowitą bez znaku."},
      {71,
       {{"DescriptionNumber", ""}},
       "Pole \"Numer opisu\" musi zawierać liczbę całkowitą bez znaku."},
      {90, {{"ItemName", ""}}, "Podaj nazwę towaru, którego dotyczy rabat."},
      {10, {{"Discount", "10%"}}, "Pole \"Rabat\" musi zawierać liczbę bez znaku."},
      {10,
       {{"Version", "4"}, {"Discount", "1.2.3"}},
       "Pole \"Rabat\" musi zawierać liczbę bez znaku."},
      {11, Grid({}, "Payments", {{"Gotówka", "5", ""}}), "Nieznany rodzaj płatności \"Gotówka\"."},
      {65, {{"Lines", ""}}, "Wpisz co najmniej jedną linię dodatkową."},
      {164, {{"LineNumber", "1a"}}, "Pole \"Nr linii\" musi zawierać liczbę całkowitą bez znaku."},
  };
  // Build throws before it returns, so reaching ADD_FAILURE means a body was built from input that
  // should have been refused.
  for (const auto& c : cases) {
    try {
      Build(c.page, c.values, {});
      ADD_FAILURE() << c.page << " built";
    } catch (const protocol::EKestraError& e) {
      EXPECT_EQ(e.what(), c.message) << c.page;
    }
  }
}

TEST(ClosingAnswers, AreParsed) {
  // The answer is given the checksum the printer would append, and the parser returns its fields
  // under the names of the page's output inputs.
  const std::string single = "1>F12/3.50/";
  EXPECT_EQ(ParseSingleLineReceiptAnswer(single + protocol::PacketChecksum(single)),
            (TValues{{"ReceiptNumber", "12"}, {"Change", "3.50"}}));
  // An answer of another form throws EKestraError.
  EXPECT_THROW(ParseSingleLineReceiptAnswer("1#E5"), protocol::EKestraError);
  // The first number picks the verdict, the second becomes CheckedLines and the third is the
  // position named in a mismatch: 1/3/2 reads as 3 lines checked, position 2 wrong.
  const struct {
    std::string body;
    TValues shown;
  } checks[] = {
      {"1$J0/2/0/", {{"Result", "Faktura zgodna z pozycjami"}, {"CheckedLines", "2"}}},
      {"1$J1/3/2/", {{"Result", "Niezgodna pozycja nr 2"}, {"CheckedLines", "3"}}},
  };
  for (const auto& c : checks) {
    EXPECT_EQ(ParseInvoiceVerificationAnswer(c.body + protocol::PacketChecksum(c.body)), c.shown);
  }
  // An answer with one field and no checksum is refused.
  EXPECT_THROW(ParseInvoiceVerificationAnswer("1$J0/"), protocol::EKestraError);
}

// Each page number must map to its class name and marks. The sheet name must start with "TS" and
// the number padded to three digits, followed only by ASCII letters and digits.
TEST(ClosingCatalogue, PagesAndTheirMarks) {
  const struct {
    int number;
    const char* className;
    TPageMarks marks;
  } pages[] = {{69, "TDiscountInTransactionFrame", 0},
               {70, "TDiscountInTaxGroupFrame", 0},
               {71, "TSubtotalDiscountFrame", 0},
               {90, "TDiscountInReceiptItemFrame", 0},
               {10, "TTransactionEnd1Frame", 0},
               {30, "TTransactionEnd2Frame", 0},
               {11, "TTransactionEnd3Frame", 0},
               {9, "TReceiptCancelFrame", 0},
               {35, "TDepositReturnFrame", 0},
               {36, "TArticleReturnFrame", pmDisabled},
               {31, "TEFTSaleReceiptFrame", pmDisabled},
               {32, "TEFTRefundReceiptFrame", pmDisabled},
               {77, "TSingleLineReceiptFrame", pmDisabled},
               {65, "TReceiptAdditionalLinesFrame", 0},
               {97, "TInvoiceVerificationFrame", pmDisabled},
               {163, "TTaxiReceiptOpenFrame", pmTaxi},
               {164, "TTaxiReceiptLinesFrame", pmTaxi},
               {165, "TTaxiReceiptCloseFrame", pmTaxi},
               {166, "TTaxiReceiptCancelFrame", pmTaxi}};
  for (const auto& p : pages) {
    const TPageSpec* spec = FindPage(p.number);
    ASSERT_NE(spec, nullptr) << p.number;
    EXPECT_EQ(spec->className, p.className);
    EXPECT_EQ(spec->marks, p.marks) << p.number;
    // For example, page 9 gives "TS009" and page 163 gives "TS163". Every number here has three
    // digits or fewer, so the prefix always has five characters, matching compare(0, 5, ...);
    // eight bytes leave room for the terminator.
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "TS%03d", p.number);
    EXPECT_EQ(spec->sheetName.compare(0, 5, prefix), 0) << spec->sheetName;
    EXPECT_EQ(spec->sheetName.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
              std::string::npos)
        << spec->sheetName;
  }
}

// Every page's body as the emulated printer takes it: each scenario opens what
// the page needs with plain bodies, sends the page's bodies and must end with
// a printout holding `printed`.
struct TStep {
  // Steps with page 0 open the printer's state with a fixed body; the other steps send the bodies
  // the page builds.
  int page;  // 0: `body` is sent as it stands
  TValues values;
  std::string body;
};

TEST(ClosingBodiesOnThePrinter, AreAcceptedAndPrinted) {
  // A plain sale line of 20.00 in rate A, sent raw to give each closing something to close.
  const std::string item = "1$lKlej\r2\rA/10.00/20.00/";
  const std::string invoice = "1;0;1;0;0;0;0;0;0;1;0$hFV 1\r\r\r\r\r\r\r";
  // In the discount scenarios, Total is the sum left after the earlier discount. The 20.00 item
  // with page 70's or 71's default of 10 leaves 18.00 for page 10 to close.
  const struct {
    const char* what;
    std::vector<TStep> steps;
    const char* printed;
  } scenarios[] = {
      {"2, 3, 4 with a discount",
       {{0, {}, "0$h"},
        {0, {}, item},
        {10,
         {{"Version", "1"},
          {"DiscountKind", "1"},
          {"Discount", "10"},
          {"Cash", "20"},
          // The total before the closing's own discount; the printer takes it off.
          {"Total", "20.00"}},
         ""}},
       "Rabat 10,00%"},
      {"2, 3, 4 with the short summary",
       {{0, {}, "0$h"},
        {0, {}, item},
        {10, {{"Version", "1"}, {"ShortSummary", "1"}, {"Cash", "20"}, {"Total", "20.00"}}, ""}},
       "SUMA PLN"},
      {"pharmacy closing with a charge",
       {{0, {}, "0;0$s"},
        {0, {}, "1$aApap\r1\rR\rA/5.00/5.00/2.00/"},
        {10,
         {{"Version", "2"},
          {"AdditionalLinesUsed", "1"},
          {"AdditionalLines", "Zdrowia"},
          {"Cash", "2"},
          {"Total", "5.00"},
          {"Charge", "2.00"}},
         ""}},
       "Refundacja"},
      {"Macedonian markup",
       {{0, {}, "0$h"},
        {0, {}, item},
        {10,
         {{"Version", "3"},
          {"DiscountKind", "2"},
          {"Discount", "2"},
          {"Cash", "25"},
          {"Total", "20.00"},
          {"Cash2", "0"}},
         ""}},
       "Narzut 2,00%"},
      {"invoice closing",
       {{0, {}, invoice},
        {0, {}, item},
        {10,
         {{"Version", "4"},
          {"Paid", "przelew"},
          {"Buyer", "Jan"},
          {"Seller", "Anna"},
          {"Cash", "20"},
          {"Total", "20.00"}},
         ""}},
       "Zapłacono: przelew"},
      {"rate group discount",
       {{0, {}, "0$h"},
        {0, {}, item},
        {70, {{"Total", "20.00"}, {"DescriptionNumber", "16"}, {"Description", "hurt"}}, ""},
        {10, {{"Total", "18.00"}}, ""}},
       "Rabat w grupie A 10,00% hurt"},
      {"subtotal discount",
       {{0, {}, "0$h"},
        {0, {}, item},
        {71, {{"Subtotal", "20.00"}}, ""},
        {10, {{"Total", "18.00"}}, ""}},
       "Podsuma"},
      {"closing with payment forms, 3 lines",
       {{0, {}, "0$h"},
        {0, {}, item},
        {30,
         {{"Version", "1"},
          {"AdditionalLines", "A\nB\nC\nD"},
          {"Total", "20.00"},
          {"CashAmount", "25.00"},
          {"ChangeUsed", "1"},
          {"ChangeAmount", "5.00"}},
         ""}},
       "Reszta"},
      {"Macedonian closing with payment forms",
       {{0, {}, "0$h"},
        {0, {}, item},
        {30,
         {{"Version", "2"},
          {"Total", "20.00"},
          {"CashUsed", "0"},
          {"CardUsed", "1"},
          {"CardAmount", "20.00"},
          {"CardName", "Visa"},
          {"CardCurrency", "EUR"},
          {"Cash2", "0"}},
         ""}},
       "Karta Visa"},
      {"cancel with names and a system number",
       {{0, {}, "0$h"}, {0, {}, item}, {9, {{"EndMode", "2"}, {"SystemNumber", "77"}}, ""}},
       "PARAGON ANULOWANY"},
      {"deposit return", {{35, {{"DepositValue", "1.00"}}, ""}}, "ZWROT KAUCJI"},
      {"article return", {{36, {{"Amount", "2.00"}}, ""}}, "ZWROT TOWARU"},
      {"card sale slip",
       {{31,
         {{"Cashier", "Jan"},
          {"Receipt", "1"},
          {"CardNumber", "4111111111111111"},
          {"Amount", "5.00"}},
         ""}},
       "************1111"},
      {"card refund slip", {{32, {{"Amount", "5.00"}}, ""}}, "ZWROT NA KARTĘ"},
      {"taxi cancel",
       {{163, {{"RegistrationNumber", "WA 1"}}, ""},
        {164, {{"Price", "3"}, {"Gross", "3"}}, ""},
        {166, {}, ""}},
       "PARAGON ANULOWANY"},
  };
  // A fresh printer model for each scenario keeps receipts and errors from carrying over. The
  // drawer is given cash before any step so that documents paying money out have funds to draw on.
  for (const auto& s : scenarios) {
    emulator::TPrinterModel printer;
    printer.MutableState().cash = 10000;
    TDocumentOptions o;
    o.cashRegisterName = "KASA1";
    o.cashierName = "Jan";
    for (const auto& step : s.steps) {
      // A raw body is wrapped as a one-element packet list, so both kinds of step go through the
      // same loop.
      const TPackets bodies =
          step.page == 0 ? TPackets{step.body} : Build(step.page, step.values, o);
      for (const auto& body : bodies) {
        // Each body is framed with BuildPacket. lastError is checked after every packet, so a
        // failure names the scenario and the step's page.
        printer.Feed(protocol::BuildPacket(body));
        EXPECT_EQ(printer.State().lastError, 0) << s.what << ": " << step.page;
      }
    }
    // Every scenario must leave no transaction open, including those that only print a slip.
    EXPECT_FALSE(printer.Transaction().open) << s.what;
    ASSERT_FALSE(printer.Roll().empty()) << s.what;
    const std::string text = printer.Roll().back().PlainText();
    EXPECT_NE(text.find(s.printed), std::string::npos) << s.what << "\n" << text;
  }
}

// --- Through the widgets, against the emulator -----------------------------------------

class TClosingPagesTest : public testing::TPrinterFixture {
 protected:
  // The page is not shown: these tests use widget setters and QAbstractButton::click, which do not
  // need it on screen.
  std::unique_ptr<TBasicFrame> Open(int number) {
    const TPageSpec* spec = FindPage(number);
    EXPECT_NE(spec, nullptr) << number;
    std::unique_ptr<TBasicFrame> page(CreatePage(*spec));
    page->SetController(kx_.get());
    return page;
  }
  template <class W>
  W* Get(TBasicFrame* page, const char* name) {
    auto* w = page->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // A line edit is tried first and a plain text edit second, for multi-line inputs such as memo
  // lines; a name matching neither is reported by Get.
  void SetText(TBasicFrame* page, const char* name, const QString& text) {
    if (auto* e = page->findChild<QLineEdit*>(name)) {
      e->setText(text);
    } else {
      Get<QPlainTextEdit>(page, name)->setPlainText(text);
    }
  }
  // setItem gives the table ownership of the new item and replaces any item already in the cell.
  void SetCell(TBasicFrame* page, const char* grid, int row, int column, const QString& text) {
    Get<QTableWidget>(page, grid)->setItem(row, column, new QTableWidgetItem(text));
  }
  void Click(TBasicFrame* page, const char* button = "ButtonSend") {
    Get<QPushButton>(page, button)->click();
  }
  // Sends bodies through the controller and waits until the emulator took them.
  void Printer(const std::vector<std::string>& bodies) {
    // An ASSERT in this helper ends only the helper, not the calling test.
    for (const auto& b : bodies) {
      ASSERT_TRUE(kx_->SendCommand(b));
    }
    // Only the emulator's state after the last body is waited for.
    ASSERT_TRUE(testing::WaitFor([&] { return emu_->State().lastCommandOk; }));
  }
  void ExpectNoErrors() {
    EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  }
  // The last printed document, once `receipts` receipts were printed.
  std::string PrintedAfter(int receipts) {
    // Polls until the emulator's receipt counter reaches receipts and shows its last error if it
    // never does. An empty roll returns an empty string, so the caller's Contains checks fail and
    // print it.
    EXPECT_TRUE(testing::WaitFor([&] { return emu_->State().receiptNumber == receipts; }))
        << "last error " << emu_->State().lastError;
    auto roll = emu_->Roll();
    return roll.empty() ? std::string() : roll.back().PlainText();
  }
};

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

TEST_F(TClosingPagesTest, DiscountsAndTheClosingPrintTheReceipt) {
  // The receipt opened here holds 2 × 10.00 in rate A and 4.50 in rate B.
  Printer({"0$h", "1$lKlej\r2\rA/10.00/20.00/", "2$lChleb\r1\rB/4.50/4.50/"});
  // The item discount of Chleb, then 10 % off the receipt.
  auto item = Open(90);
  SetText(item.get(), "ItemName", "Chleb");
  SetText(item.get(), "ItemValue", "4.50");
  // Page 69 keeps its start value of 10, so the receipt discount below is 10 %.
  Get<QComboBox>(item.get(), "Kind")->setCurrentIndex(2);  // amount
  SetText(item.get(), "Value", "0.50");
  Click(item.get());
  auto discount = Open(69);
  SetText(discount.get(), "Name", "Stały klient");
  Click(discount.get());
  auto lines = Open(65);
  SetText(lines.get(), "Lines", "Zapraszamy ponownie");
  Click(lines.get());
  // 20.00 + 4.00 = 24.00, 10 % off: 21.60.
  auto end = Open(10);
  SetText(end.get(), "Total", "21.60");
  // Paying 50.00 against 21.60 gives the 28.40 change the printout must show.
  SetText(end.get(), "Cash", "50.00");
  Click(end.get());
  ExpectNoErrors();
  const std::string text = PrintedAfter(1);
  for (const char* part : {"rabat", "-0,50", "4,00 B", "Zapraszamy ponownie", "Podsuma", "24,00",
                           "Rabat 10,00% Stały klient", "21,60", "Reszta", "28,40"}) {
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  }
}

TEST_F(TClosingPagesTest, VersionsAndBlockOptionsOfTheFirstClosing) {
  auto page = Open(10);
  auto* version = Get<QComboBox>(page.get(), "Version");
  // The five versions match the Version values 0 to 4 used in the body cases.
  ASSERT_EQ(version->count(), 5);
  auto* buyer = Get<QCheckBox>(page.get(), "BuyerBlock");
  auto* buyerName = Get<QCheckBox>(page.get(), "BuyerNameAndBlock");
  auto* seller = Get<QCheckBox>(page.get(), "SellerBlock");
  auto* sellerName = Get<QCheckBox>(page.get(), "SellerNameAndBlock");
  EXPECT_FALSE(Get<QLineEdit>(page.get(), "Paid")->isEnabled());
  version->setCurrentIndex(4);
  EXPECT_TRUE(Get<QLineEdit>(page.get(), "Paid")->isEnabled());
  EXPECT_FALSE(Get<QLineEdit>(page.get(), "Charge")->isEnabled());
  // Within a buyer or seller pair, checking one box clears the other.
  buyer->setChecked(true);
  buyerName->setChecked(true);
  EXPECT_FALSE(buyer->isChecked());
  seller->setChecked(true);
  EXPECT_TRUE(buyerName->isChecked());  // the pairs are independent
  sellerName->setChecked(true);
  EXPECT_FALSE(seller->isChecked());
  buyer->setChecked(true);
  EXPECT_FALSE(buyerName->isChecked());
  EXPECT_TRUE(sellerName->isChecked());
  // Charge is editable only in version 2 and Paid only in version 4.
  version->setCurrentIndex(2);
  EXPECT_TRUE(Get<QLineEdit>(page.get(), "Charge")->isEnabled());
  EXPECT_FALSE(Get<QLineEdit>(page.get(), "Paid")->isEnabled());
}

TEST_F(TClosingPagesTest, ClosingWithPaymentRowsAndDepositGrids) {
  Printer({"0$h", "1$lKlej\r1\rA/10.00/10.00/"});
  auto page = Open(11);
  SetText(page.get(), "Cashier", "Jan");
  SetText(page.get(), "Total", "10.00");
  SetText(page.get(), "Displayed", "10.00");
  SetText(page.get(), "Cash", "6.00");
  // The footer is printed only because FooterUsed is ticked, as in the body case where an unticked
  // footer sends nothing.
  Get<QCheckBox>(page.get(), "FooterUsed")->setChecked(true);
  SetText(page.get(), "Footer", "Do zobaczenia");
  SetCell(page.get(), "Payments", 0, 0, "Karta");
  SetCell(page.get(), "Payments", 0, 1, "5.00");
  SetCell(page.get(), "Payments", 0, 2, "Visa");
  SetCell(page.get(), "DepositsTaken", 0, 0, "1.00");
  SetCell(page.get(), "DepositsTaken", 0, 1, "12");
  SetCell(page.get(), "DepositsTaken", 0, 2, "1");
  // The 10.00 total plus the 1.00 deposit gives 11,00 to pay, covered by 6.00 in cash and 5.00 by
  // card. The system number printed is the page's start value.
  Click(page.get());
  ExpectNoErrors();
  const std::string text = PrintedAfter(1);
  for (const char* part : {"Kaucja pobrana nr 12", "Do zapłaty", "11,00", "Karta Visa", "Gotówka",
                           "Do zobaczenia", "Nr sys.: 123456", "Kasjer Jan"}) {
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  }
}

TEST_F(TClosingPagesTest, ClosingWithPaymentForms) {
  Printer({"0$h", "1$lKlej\r1\rA/10.00/10.00/"});
  auto page = Open(30);
  // 4.00 in cash and 6.00 by card together pay the 10.00 total.
  SetText(page.get(), "Total", "10.00");
  SetText(page.get(), "CashAmount", "4.00");
  Get<QCheckBox>(page.get(), "CardUsed")->setChecked(true);
  SetText(page.get(), "CardAmount", "6.00");
  SetText(page.get(), "CardName", "Visa");
  SetText(page.get(), "AdditionalLines", "Dziękujemy");
  Click(page.get());
  ExpectNoErrors();
  const std::string text = PrintedAfter(1);
  for (const char* part : {"Karta Visa", "6,00", "Gotówka", "4,00", "Dziękujemy"}) {
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  }
}

TEST_F(TClosingPagesTest, CancelPrintsTheCancelledReceipt) {
  Printer({"0$h", "1$lKlej\r1\rA/10.00/10.00/"});
  auto page = Open(9);
  Get<QComboBox>(page.get(), "EndMode")->setCurrentIndex(2);
  SetText(page.get(), "SystemNumber", "77");
  Click(page.get());
  ExpectNoErrors();
  // Waits on the emulator's daily count of cancelled receipts rather than the receipt counter,
  // because a cancelled receipt is not a printed one.
  ASSERT_TRUE(testing::WaitFor([&] { return emu_->State().dailyCancelled == 1; }));
  EXPECT_TRUE(Contains(emu_->Roll().back().PlainText(), "PARAGON ANULOWANY"));
  // The controller's last command is the same body the CancelAndAround case expects for end mode 2
  // with system number 77.
  EXPECT_EQ(kx_->LastCommand(), protocol::BuildPacket("0;2;1$e77\r"));
}

TEST_F(TClosingPagesTest, SingleLineReceiptShowsItsAnswer) {
  auto page = Open(77);
  SetText(page.get(), "Name", "Klej");
  SetText(page.get(), "Quantity", "2");
  SetText(page.get(), "Price", "3.00");
  SetText(page.get(), "Amount", "6.00");
  SetText(page.get(), "Payment", "10.00");
  // ButtonRead sends the sale and parses the answer into the output fields. The first receipt is
  // number 1, and 10.00 paid against 6.00 gives 4.00 change.
  Click(page.get(), "ButtonRead");
  ExpectNoErrors();
  EXPECT_EQ(Get<QLineEdit>(page.get(), "ReceiptNumber")->text(), "1");
  EXPECT_EQ(Get<QLineEdit>(page.get(), "Change")->text(), "4.00");
  EXPECT_TRUE(Contains(PrintedAfter(1), "Klej"));
}

TEST_F(TClosingPagesTest, InvoiceVerificationShowsTheResult) {
  // The invoice opened here holds one Chleb line with quantity 1 at 4.50.
  Printer({"1;0;1;0;0;0;0;0;0;1;0$hFV 1\r\r\r\r\r\r\r", "1$lChleb\r1\rA/4.50/4.50/"});
  auto page = Open(97);
  const struct {
    const char* quantity;
    const char* result;
  } cases[] = {{"1", "Faktura zgodna z pozycjami"}, {"2", "Niezgodna pozycja nr 1"}};
  // The same page is reused, and each pass overwrites row 0. Quantity 1 matches; quantity 2 is
  // reported wrong at position 1. Both passes check one line.
  for (const auto& c : cases) {
    SetCell(page.get(), "Lines", 0, 0, "Chleb");
    SetCell(page.get(), "Lines", 0, 1, c.quantity);
    SetCell(page.get(), "Lines", 0, 2, "A");
    SetCell(page.get(), "Lines", 0, 3, "4.50");
    Click(page.get(), "ButtonRead");
    ExpectNoErrors();
    EXPECT_EQ(Get<QLineEdit>(page.get(), "Result")->text().toStdString(), c.result);
    EXPECT_EQ(Get<QLineEdit>(page.get(), "CheckedLines")->text(), "1");
  }
}

TEST_F(TClosingPagesTest, TaxiReceiptThroughItsPages) {
  auto open = Open(163);
  SetText(open.get(), "RegistrationNumber", "WA 12345");
  SetText(open.get(), "Driver", "Jan");
  Click(open.get());
  auto line = Open(164);
  SetText(line.get(), "Quantity", "10");
  SetText(line.get(), "Price", "3.00");
  SetText(line.get(), "Gross", "30.00");
  Click(line.get());
  // After a send the page moves its line number on, from 1 to 2, ready for the next line.
  EXPECT_EQ(Get<QLineEdit>(line.get(), "LineNumber")->text(), "2");
  SetText(line.get(), "Name", "Bagaż");
  SetText(line.get(), "Quantity", "1");
  SetText(line.get(), "Gross", "3.00");
  // Price keeps its earlier 3.00, so the second line is 1 × 3.00. With the first line of 30.00
  // that gives the 33.00 total, and 40.00 paid leaves 7,00 change.
  Click(line.get());
  auto close = Open(165);
  SetText(close.get(), "Driver", "Jan");
  SetText(close.get(), "Total", "33.00");
  SetText(close.get(), "Cash", "40.00");
  Click(close.get());
  ExpectNoErrors();
  const std::string text = PrintedAfter(1);
  for (const char* part : {"TAXI, taryfa 1", "Nr rej.: WA 12345", "Bagaż", "33,00", "7,00"}) {
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  }
}

TEST_F(TClosingPagesTest, BadInputShowsThePolishErrorAndSendsNothing) {
  Printer({"0$h", "1$lKlej\r1\rA/10.00/10.00/"});
  // Captured after the setup bodies, so an unchanged last command proves the page sent nothing.
  const std::string before = kx_->LastCommand();
  auto page = Open(70);
  SetText(page.get(), "DescriptionNumber", "abc");
  Click(page.get());
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_EQ(framePrompts_.errors[0],
            "Pole \"Numer opisu\" musi zawierać liczbę całkowitą bez znaku.");
  EXPECT_EQ(kx_->LastCommand(), before);
  // The description input follows the number.
  EXPECT_FALSE(Get<QLineEdit>(page.get(), "Description")->isEnabled());
  SetText(page.get(), "DescriptionNumber", "16");
  EXPECT_TRUE(Get<QLineEdit>(page.get(), "Description")->isEnabled());
}

}  // namespace
}  // namespace kestra::frames
