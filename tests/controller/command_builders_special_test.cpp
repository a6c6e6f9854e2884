// Copyright (c) 2026 Kestra workbench developers.
// The specialised families' commands: each builder's exact body, one row per command and form,
// and the places where the grammar bends (the ticket fields sent as typed, twenty concessions a
// command, the decimal separator).
#include <gtest/gtest.h>

#include <functional>

#include "controller/command_builders_special.h"
#include "controller/decimal_separator.h"

namespace kestra::controller {
namespace {

// Options that select Windows-1250 as the character set; every row below uses them through kW.
TDocumentOptions Windows() {
  TDocumentOptions o;
  o.characterSet = protocol::CharacterSet::Windows1250;
  return o;
}

// Fills every ticket field, so each form's expected body shows which fields that form sends. The
// Standard form drops discount "10" and charge "1.50" but keeps concession index "3". Extended3
// sends discount, index and charge in that order. Extended4 replaces the index with rounding "2",
// concession value "37" and both concession names as texts. In every form the validity dates go
// out as day.month.four-digit-year texts.
TTicketLine Ticket(TTicketCommand form) {
  TTicketLine t;
  t.command = form;
  t.ticketType = 4;
  t.ticketKind = 1;
  t.name = "Bilet";
  t.quantity = "2";
  t.price = "24.30";
  t.amount = "48.60";
  t.ptu = "A";
  t.discountType = 2;
  t.discount = "10";
  t.charged = true;
  t.charge = "1.50";
  t.concessionIndex = "3";
  t.concessionRefund = true;
  t.concessionType = 1;
  t.concessionValue = "37";
  t.rounding = 2;
  t.concessionName = "Student";
  t.concessionGroupName = "Ustawowe";
  t.validFrom = {2026, 12, 15};
  t.validTo = {2026, 12, 16};
  t.passenger = "Jan";
  t.fromStop = "A";
  t.toStop = "B";
  t.storno = true;
  return t;
}

// One table row: a readable name, a deferred builder call and the byte-exact body the call must
// produce.
struct TCase {
  const char* name;
  std::function<TCommand()> build;
  ByteString body;
};

class SpecialBuilderTest : public ::testing::TestWithParam<TCase> {};

// Only the body is compared here; send flags are not checked in this suite. The row name is
// streamed so a failure says which row broke.
TEST_P(SpecialBuilderTest, Body) {
  EXPECT_EQ(GetParam().build().body, GetParam().body) << GetParam().name;
}

// Built once at namespace scope, so the capture-less lambdas in the table can use it.
const TDocumentOptions kW = Windows();

INSTANTIATE_TEST_SUITE_P(
    Commands, SpecialBuilderTest,
    ::testing::Values(
        TCase{"ticket standard", [] { return TicketLine(kW, Ticket(TTicketCommand::Standard)); },
              "5;1@LBilet\r2/24.30/48.60/A/3/15.12.2026\r16.12.2026\rJan\rA\r\rB\r\r\r"},
        TCase{"ticket @L3", [] { return TicketLine(kW, Ticket(TTicketCommand::Extended3)); },
              "5;1;2;1;0;1@L3Bilet\r2/24.30/48.60/A/10/3/1.50/15.12.2026\r16.12.2026\r"
              "Jan\rA\r\rB\r\r\r"},
        TCase{"ticket @L4", [] { return TicketLine(kW, Ticket(TTicketCommand::Extended4)); },
              "5;1;2;1;0;1;1@L4Bilet\r2/24.30/48.60/A/10/1.50/2/37/Student\rUstawowe\r"
              "15.12.2026\r16.12.2026\rJan\rA\r\rB\r\r\r"},
        TCase{"ticket item closed", [] { return TicketItemClosure(); }, "0@L"},
        TCase{"ticket information",
              [] {
                // Each information line is converted and CR-ended, and the leading parameter in
                // the expected body equals the number of lines given.
                return TicketAdditionalInformation(kW, {"Linia 1", "Linia 2"});
              },
              "2@ILinia 1\rLinia 2\r"},
        TCase{"ticket report",
              [] {
                // Each report date becomes two-digit year, month and day parameters with leading
                // zeros, so month 1 goes out as "01"; the two texts follow the mnemonic, CR-ended.
                return TicketReport(kW, {2026, 1, 2}, {2026, 12, 31}, "Anna", "7");
              },
              "26;01;02;26;12;31;50#oAnna\r7\r"},
        TCase{"concession queries", [] { return ConcessionQuery("12"); }, "112;12#s"},
        TCase{"report concessions", [] { return DailyReportConcessionsQuery("4"); }, "113;4#s"},
        TCase{"range of reports", [] { return ConcessionRangeFirstQuery("1", "9"); }, "114;1;9#s"},
        TCase{"drug evaluation",
              [] {
                // The three descriptive strings go out as CR-ended texts, and the five numeric
                // strings go out unchanged as "/"-ended amounts.
                return DrugEvaluation(kW, {true, "Apap", "tabl. 500 mg", "20 szt.", "3.20", "1",
                                           "12.50", "B", "0.93"});
              },
              "1;1@WApap\rtabl. 500 mg\r20 szt.\r3.20/1/12.50/B/0.93/"},
        TCase{"drug evaluation deleted", [] { return DeleteDrugEvaluation(kW, "Apap"); },
              "2@WApap\r"},
        TCase{"pharmacy cash report",
              [] {
                // The version leads the parameters, each timestamp expands to five two-digit
                // fields, and the receipt range follows. The cashier and start cash come after the
                // mnemonic as a text and an amount.
                TPharmacyCashReport r;
                r.version = 1;
                r.from = {2026, 12, 1, 8, 0};
                r.to = {2026, 12, 15, 20, 30};
                r.cashDesk = "1";
                r.cashier = "Ewa";
                r.firstReceipt = "10";
                r.lastReceipt = "20";
                r.startCash = "100.00";
                return PharmacyCashReport(kW, r);
              },
              "1;26;12;01;08;00;26;12;15;20;30;0;10;20;1@k1\rEwa\r100.00/"},
        TCase{"drug order",
              [] {
                // Both dates become six parameters, and "42" and the trailing count 2 also end up
                // among the parameters. "Z/5" stays a text, with its "/" sent unescaped.
                return DrugOrder(
                    kW,
                    {{2026, 12, 15}, {2026, 12, 17}, "Z/5", "42", "Ewa", "Anna", "dr Nowak", 2});
              },
              "26;12;15;26;12;17;42;2*kZ/5\rEwa\rAnna\rdr Nowak\r"},
        TCase{"drug description",
              [] {
                // The description lines precede the drug name. Under Windows-1250 the non-ASCII
                // input byte reaches the body unchanged.
                return DrugDescription(kW, {"Przeciwb\xf3lowy", "Doustnie"}, "Apap");
              },
              "1;2@DPrzeciwb\xf3lowy\rDoustnie\rApap\r"},
        TCase{"compounded drug",
              [] {
                // The ingredient names are listed as texts after the drug's own texts, and each
                // ingredient's two numbers follow the drug's amounts. The empty fourth ingredient
                // field contributes nothing.
                return CompoundedDrugEvaluation(
                    kW, {2, "Ma\x9c\xe6", "R/1", "1", "15.00", "A", "8.00", "1.11"},
                    {{"Wazelina", "50", "0.20", ""}, {"Mocznik", "5", "1.00", ""}});
              },
              "2;2@lMa\x9c\xe6\rR/1\rWazelina\rMocznik\r1/15.00/A/8.00/1.11/50/0.20/5/1.00/"},
        TCase{"discount rule",
              [] {
                // The output order differs from the argument order: the code and "LATO" are texts,
                // while "199" and "10" are amounts. Both dates go into the parameters.
                return DiscountRule(
                    kW, {{2026, 1, 1}, {2026, 6, 30}, "5900000000017", "199", "LATO", "10"});
              },
              "26;01;01;26;06;30?r5900000000017\rLATO\r199/10/"},
        TCase{"article",
              [] {
                // The first field moves in front of the mnemonic as its parameter, and the name,
                // price and rate follow it.
                return ArticleRecord(kW, {"12", "Chleb", "3.50", "A"});
              },
              "12$kPChleb\r3.50/A/"},
        TCase{"forced report", [] { return ForcedTask(4); }, "5$DRep"},
        TCase{"forced log", [] { return ForcedTask(5); }, "0$DLOG"},
        TCase{"version shown", [] { return VersionAndCrc(false); }, "0;?si"},
        TCase{"tunnel write",
              [] { return TransmissionTunnel(TTunnelFunction::Write, 98, 2, 0, "", 0, "AB\x01"); },
              "3;98;2^x3/414201\r"},
        TCase{"tunnel open",
              [] {
                // With Open, the address goes out as a "/"-ended field, and the empty data
                // argument adds nothing after it.
                return TransmissionTunnel(TTunnelFunction::Open, 98, 0, 1, "10.0.0.1:80", 0, {});
              },
              "1;98;0^x1/10.0.0.1:80/"},
        TCase{"modem lines", [] { return ModemLines(98, 3, 0); }, "98^m3/0/"},
        TCase{"printout transmission", [] { return PrintoutTransmission(kW, 1, 7, 1, 2, "abc"); },
              "1^w\r\r\r\r\r7/1/2/abc\r\r"},
        TCase{"process logs",
              [] {
                // Both times expand to five two-digit fields with leading zeros kept, so hour 0
                // becomes "00".
                return ProcessLogsQuery(1, 2, {2026, 12, 1, 0, 0}, {2026, 12, 15, 23, 59});
              },
              "1;2;26;12;01;00;00;26;12;15;23;59@LOG"}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in parameter names, so spaces and
      // punctuation in the row names become "_".
      std::string n = info.param.name;
      for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
          ch = '_';
        }
      }
      return n;
    });

// The table holds 41 indexed rows plus one without an index, which is not sent. The 41 sent rows
// split into commands of 20, 20 and 1. Row 2 has its refund flag set, which shows as "$" after its
// value ("2/1/5$/U").
TEST(SpecialBuilders, ConcessionsGoTwentyToACommand) {
  std::vector<TConcession> rows;
  for (int i = 1; i <= 41; ++i) {
    rows.push_back({std::to_string(i), "1", "5", i == 2, "U"});
  }
  // The index-less row sits between rows 1 and 2. Because it is dropped, it must not shift the
  // split: the second command still starts at row 21.
  rows.insert(rows.begin() + 1, {"", "9", "9", false, "bez indeksu"});  // not sent
  const auto commands = ProgramConcessions(kW, rows);
  ASSERT_EQ(commands.size(), 3u);
  // The prefix lengths limit each check to the first rows of the command.
  EXPECT_EQ(commands[0].body.substr(0, 24), "1@R1/1/5/U\r2/1/5$/U\r3/1/");
  EXPECT_EQ(commands[1].body.substr(0, 14), "1@R21/1/5/U\r22");
  EXPECT_EQ(commands[2].body, "1@R41/1/5/U\r");
  // An empty concession list yields no command at all.
  EXPECT_TRUE(ProgramConcessions(kW, {}).empty());
}

// Price, amount and the concession values follow the decimal separator override; the ticket's
// quantity, discount and charge go as typed.
TEST(SpecialBuilders, DecimalSeparatorWhereTheGrammarSaysSo) {
  // The decimal separator state persists across tests, so the locale separator set here is put
  // back to '.' at the end. With the override on, price and amount written with ',' go out with
  // '.'. Quantity "2,5" and discount "1,5" keep their ','.
  DecimalSeparator::SetLocaleSeparator(',');
  ScopedDecimalPoint point;
  TTicketLine t = Ticket(TTicketCommand::Extended3);
  t.price = "24,30";
  t.amount = "48,60";
  t.quantity = "2,5";
  t.discount = "1,5";
  EXPECT_EQ(TicketLine(kW, t).body.substr(0, 49),
            "5;1;2;1;0;1@L3Bilet\r2,5/24.30/48.60/A/1,5/3/1.50/");
  // A concession value given as "2,50" follows the override and is sent as "2.50".
  const auto c = ProgramConcessions(kW, {{"1", "1", "2,50", true, "U"}});
  EXPECT_EQ(c.front().body, "1@R1/1/2.50$/U\r");
  DecimalSeparator::SetLocaleSeparator('.');
}

}  // namespace
}  // namespace kestra::controller
