// Copyright (c) 2026 Kestra workbench developers.
// The report, cash, cashier and article database builders' exact bodies, as a table of cases.
#include <gtest/gtest.h>

#include <functional>

#include "controller/command_builders_reports.h"

namespace kestra::controller {
namespace {

// Default options carry no names, so no name tail is appended; the cashier rows show that the
// default character set still converts 0xB3 to 0x92.
TDocumentOptions Plain() {
  return {};
}

// Both names are appended after the body, each ending with a CR, as in "0#i440/K1\rEwa\r".
TDocumentOptions WithNames() {
  TDocumentOptions o;
  o.cashRegisterName = "K1";
  o.cashierName = "Ewa";
  return o;
}

// Without a register name its place stays an empty line, so the tail starts "\rEwa\r".
TDocumentOptions CashierOnly() {
  TDocumentOptions o;
  o.cashierName = "Ewa";
  return o;
}

// The form becomes the leading number and amount1 follows the command letters, ending with a slash
// ("0#i440/").
TCashMovement Cash(int form, std::string amount = "440") {
  TCashMovement m;
  m.form = form;
  m.amount1 = std::move(amount);
  return m;
}

struct Case {
  const char* name;
  std::function<TCommand()> build;
  ByteString body;
};

class ReportBuilderTest : public ::testing::TestWithParam<Case> {};

// Only the body is compared; send flags are not checked in this suite.
TEST_P(ReportBuilderTest, ExactBody) {
  EXPECT_EQ(GetParam().build().body, GetParam().body);
}

// Rows that join two bodies with "|" or by plain concatenation check two builders in one
// expectation, such as the first and next requests of a list.
const Case kCases[] = {
    // Cash in and out.
    {"CashInPlain", [] { return CashMovement(Plain(), Cash(0)); }, "0#i440/"},
    {"CashOutLastFormIs99",
     [] {
       // An outgoing movement uses "#d", and the form given as 11 goes out as 99.
       TCashMovement m = Cash(11, "12.50");
       m.in = false;
       return CashMovement(Plain(), m);
     },
     "99#d12.50/"},
    {"SignatureSpace",
     [] {
       // Signature space adds ";1" after the form, giving "1;1#i".
       TCashMovement m = Cash(1);
       m.signatureSpace = true;
       return CashMovement(Plain(), m);
     },
     "1;1#i440/"},
    {"NamesInTheTail", [] { return CashMovement(WithNames(), Cash(0)); }, "0#i440/K1\rEwa\r"},
    // A missing field before a given one is an empty line.
    {"PayerWithoutNames",
     [] {
       // A payer name with no names before it follows three empty lines, keeping each later field
       // in its position.
       TCashMovement m = Cash(0);
       m.personName = "Jan";
       return CashMovement(Plain(), m);
     },
     "0#i440/\r\r\rJan\r"},
    {"CashierNameAndReceiptNumber",
     [] {
       // The empty register line, the cashier name and then the receipt number, each ending with a
       // CR.
       TCashMovement m = Cash(0);
       m.receiptNumber = "P/7";
       return CashMovement(CashierOnly(), m);
     },
     "0#i440/\rEwa\rP/7\r"},
    {"EmptyReceiptNumberIsMissing",
     [] {
       // An empty receipt number counts as absent, so nothing follows the amount.
       TCashMovement m = Cash(0);
       m.receiptNumber = "";
       return CashMovement(Plain(), m);
     },
     "0#i440/"},
    {"CurrencyOnlyForTheEighthForm",
     [] {
       // The currency is sent only for kCashCurrencyForm, which leads with 7, after four empty
       // lines; form 1 drops it.
       TCashMovement m = Cash(kCashCurrencyForm);
       m.currency1 = "USD";
       TCashMovement other = Cash(1);
       other.currency1 = "USD";
       return TCommand{CashMovement(Plain(), m).body + "|" + CashMovement(Plain(), other).body};
     },
     "7#i440/\r\r\r\rUSD\r|1#i440/"},
    {"Macedonian",
     [] {
       // The expected body leads with the ignored parameter 9 in place of form 3. After the names
       // come amount2 ending with a slash and currency2 ending with a CR.
       TCashMovement m = Cash(3);
       m.macedonian = true;
       m.amount2 = "2.34";
       m.currency2 = "EUR";
       TDocumentOptions o = WithNames();
       o.ignoredParameter = "9";
       return CashMovement(o, m);
     },
     "9#i440/K1\rEwa\r2.34/EUR\r"},
    {"CashStateZeroing", [] { return CashStateReport(WithNames(), 1); }, "1#tK1\rEwa\r"},
    {"CashStateNonZeroing", [] { return CashStateReport(Plain(), 0); }, "0#t"},

    // Shift reports.
    {"ShiftZeroing", [] { return ShiftReport(Plain(), true, "01", "003"); }, "0#k01\r003\r"},
    {"ShiftNonZeroingWithRegister", [] { return ShiftReport(WithNames(), false, "01", "003"); },
     "23#k01\r003\rK1\r"},
    {"ShiftForms1",
     [] {
       // Starts directly with "#f", with no leading number; the four amounts each end with a
       // slash.
       TShiftFormsReport r;
       r.shift = "01";
       r.cashier = "003";
       r.start = "08:00";
       r.end = "16:00";
       r.income = "100";
       r.cards = "20";
       r.vouchers = "5";
       r.cheques = "0";
       return ShiftReportForms1(Plain(), r);
     },
     "#f01\r003\r08:00\r16:00\r100/20/5/0/"},
    {"ShiftForms2",
     [] {
       // After shift, desk and cashier come two empty lines, then each form's name. The amounts
       // follow as income, outgo and cash state, then each form's amount in list order.
       TShiftFormsReport r;
       r.shift = "01";
       r.cashDesk = "K";
       r.cashier = "003";
       r.income = "100";
       r.outgo = "10";
       r.cashState = "90";
       r.forms = {{"Karta", "30"}, {"Bon", "5"}};
       return ShiftReportForms2(Plain(), r);
     },
     "2#m01\rK\r003\r\r\rKarta\rBon\r100/10/90/30/5/"},

    // Periodic reports.
    {"PeriodicByDates",
     [] {
       // Each date is sent as a two-digit year, month and day, and the report code comes last,
       // before "#o".
       return PeriodicReportByDates(Plain(), 0, {2025, 3, 4}, {2026, 3, 4});
     },
     "25;03;04;26;03;04;0#o"},
    {"PeriodicByDatesWithNames",
     [] {
       return PeriodicReportByDates(WithNames(), 97, {2025, 3, 4}, {2026, 3, 4});
     },
     "25;03;04;26;03;04;97#oK1\rEwa\r"},
    {"PeriodicByNumbers", [] { return PeriodicReportByNumbers(Plain(), 16, 0, 10000); },
     "16#o0/10000/"},
    {"Monthly",
     [] {
       // Only the year and month are sent; the day 14 does not appear.
       return MonthlyReport({2026, 2, 14});
     },
     "26;02@y"},
    {"Settlement",
     [] {
       return SettlementReport({2026, 1, 1}, {2026, 1, 31});
     },
     "26;01;01;26;01;31@b"},

    // Events report and inspections.
    {"EventsByNumbers",
     [] {
       // With the default range, numbers are sent starting at 0, then toNumber, then the
       // selection, each ending with a slash.
       TEventsReport r;
       r.code = 4;
       r.toNumber = 1000000;
       r.selection = "1F";
       return EventsReport(r);
     },
     "4$o0/1000000/1F/"},
    {"EventsByDates",
     [] {
       // Dates are sent in year-month-day form, each ending with a CR, and the selection ends with
       // a slash.
       TEventsReport r;
       r.code = 15;
       r.range = TEventRange::Dates;
       r.from = {2026, 1, 2};
       r.to = {2026, 2, 3};
       r.selection = "3";
       return EventsReport(r);
     },
     "15$o2026-01-02\r2026-02-03\r3/"},
    {"EventsByTimesWithoutSelection",
     [] {
       // An empty selection is left out entirely, and the times are added after the dates.
       TEventsReport r;
       r.code = 17;
       r.range = TEventRange::Times;
       r.from = {2026, 1, 2, 3, 4, 5};
       r.to = {2026, 1, 2, 23, 59, 59};
       return EventsReport(r);
     },
     "17$o2026-01-02 03:04:05\r2026-01-02 23:59:59\r"},
    {"InspectionShort",
     [] {
       // The short form sends the phone and leaves out firstName.
       TServiceInspection s;
       s.next = {2027, 6, 1};
       s.servicemanId = "S-1";
       s.phone = "123";
       s.firstName = "Jan";
       return ServiceInspectionConfirmation(Plain(), s);
     },
     "2$o2027-06-01\rS-1\r123\r"},
    {"InspectionExtended",
     [] {
       // The extended form uses code 20; the unset phone stays as an empty line before the two
       // names.
       TServiceInspection s;
       s.extended = true;
       s.next = {2027, 6, 1};
       s.servicemanId = "S-1";
       s.firstName = "Jan";
       s.surname = "Nowak";
       return ServiceInspectionConfirmation(Plain(), s);
     },
     "20$o2027-06-01\rS-1\r\rJan\rNowak\r"},
    {"InspectionRecord",
     [] { return ServiceInspectionRecord(Plain(), 2, "Wymiana", "Serwis", "Jan", "S-1"); },
     "3;2$oWymiana\rSerwis\rJan\rS-1\r"},
    {"NonResettingDaily", [] { return NonResettingDailyReport(WithNames()); }, "$kXK1\rEwa\r"},

    // Cashiers: texts converted (Windows-1250 "ł" in Mazovia), passwords of a login as typed.
    {"LoginWithPassword",
     [] { return CashierLogin(Plain(), "Pawe\xB3", "K", std::string("has\xB3o")); },
     "6#pPawe\x92\rK\rhas\xB3o\r"},
    {"LoginWithoutPassword",
     [] {
       // This row changes both the ignored parameter and the password, and the expected leading
       // number is 1 rather than 6.
       TDocumentOptions o;
       o.ignoredParameter = "1";
       return CashierLogin(o, "Ewa", "K", std::nullopt);
     },
     "1#pEwa\rK\r"},
    {"Logout", [] { return CashierLogout(Plain(), "Ewa", "K"); }, "#qEwa\rK\r"},
    {"Status", [] { return CashierStatusQuery(); }, "1#p"},
    {"PasswordChange", [] { return CashierPasswordChange(Plain(), "a", "b"); }, "5#pa\rb\r"},
    {"Add", [] { return CashierAdd(Plain(), "Ewa", "x"); }, "2#pEwa\rx\r"},
    {"Remove", [] { return CashierRemove(Plain(), "Ewa"); }, "3#pEwa\r"},
    {"ListClear", [] { return CashierListClear(); }, "4#p"},
    {"ListFirstAndNext",
     [] { return TCommand{CashierListQuery(true).body + CashierListQuery(false).body}; },
     "7;0#p7;1#p"},

    // Article database and configuration changes.
    {"DatabaseFirstAndNext",
     [] { return TCommand{ArticleDatabaseQuery(true).body + ArticleDatabaseQuery(false).body}; },
     "1?db2?db"},
    {"DatabaseClear", [] { return ArticleDatabaseClear(); }, "1@db"},
    {"ChangesFirstAndNext",
     [] {
       // The first query sends "0;" followed by its two arguments, while the follow-up is a bare
       // "1?rc".
       return TCommand{ConfigurationChangesQuery(1, 100).body + ConfigurationChangesNext().body};
     },
     "0;1;100?rc1?rc"},

    // Non-fiscal printouts.
    {"TestAllPrintouts", [] { return TestAllNonFiscalPrintouts(); }, "^d0/0/"},
    {"OpeningPlain", [] { return NonFiscalOpening({}); }, "0;200;0;0;0;0$w"},
    {"OpeningWithKid",
     [] {
       // Fields go out in the order printout, header, options, kid and protocol; the defaults in
       // OpeningPlain show 200 as the default printout. The transaction id ends with a CR.
       TNonFiscalOpening n;
       n.printout = 4;
       n.header = 3;
       n.options = 9;
       n.kid = true;
       n.protocol = 2;
       n.transactionId = "882231900000038";
       return NonFiscalOpening(n);
     },
     "0;4;3;9;1;2$w882231900000038\r"},
    {"LineWithArguments",
     [] {
       // The flag text ";1" is appended verbatim after "200;1", and an empty argument still sends
       // its CR.
       return NonFiscalPrintoutLine(200, 1, ";1", {"a", "", "c"});
     },
     "200;1;1$wa\r\rc\r"},
    {"ClosingPlain", [] { return NonFiscalClosing(Plain(), 200, false, "", {}); }, "1;200;0;0$w"},
    {"ClosingIndependentWithSystemNumberAndLines",
     [] {
       // An independent closing sends 255 in place of printout 4, then 1 and the line count 2. The
       // system number and each line follow, each ending with a CR.
       return NonFiscalClosing(Plain(), 4, true, "S1", {"a", "b"});
     },
     "1;255;1;2$wS1\ra\rb\r"},
    {"Barcode", [] { return TCommand{BarcodeLine(Plain(), 0, "590").body + BarcodeEnd().body}; },
     "254$w590\r253$w"},
    {"BarcodeVertical", [] { return BarcodeLine(Plain(), 1, "590"); }, "254;1$w590\r"},
};

// Row names become test names, so each must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Reports, ReportBuilderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestra::controller
