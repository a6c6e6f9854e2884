// Copyright (c) 2026 Kestra workbench developers.
// Every builder's exact body, as a table of cases.
#include <gtest/gtest.h>

#include <functional>

#include "controller/command_builders.h"
#include "controller/decimal_separator.h"

namespace kestra::controller {
namespace {

// Options for Mazovia output: text given in Windows-1250 is converted before it is sent, as the
// "Łódź" row shows.
TDocumentOptions Polish() {
  TDocumentOptions o;
  o.characterSet = protocol::CharacterSet::Mazovia;
  return o;
}

// These options add a cash register name and a cashier name. Cancel, daily report, database-check
// end, clock setting and cash withdrawal append them as trailing texts. Close does not, as the
// CloseShort row shows.
TDocumentOptions WithNames() {
  TDocumentOptions o = Polish();
  o.cashRegisterName = "K1";
  o.cashierName = "Ewa";
  return o;
}

// The Macedonian flag changes the parameter layout of Begin, Close and ClosePayments1.
TDocumentOptions Macedonian() {
  TDocumentOptions o = Polish();
  o.macedonian = true;
  return o;
}

// Flags default to kSendNormal, so only rows that expect framing or raw sending state them.
struct BuilderCase {
  const char* name;
  std::function<TCommand()> build;
  ByteString body;
  protocol::SendFlags flags = protocol::kSendNormal;
};

class BuilderTest : public ::testing::TestWithParam<BuilderCase> {};

// Checks both the body and the send flags the builder chose.
TEST_P(BuilderTest, ExactBody) {
  const TCommand c = GetParam().build();
  EXPECT_EQ(c.body, GetParam().body);
  EXPECT_EQ(c.flags, GetParam().flags);
}

// Baseline close data. In the short form the discount "5" goes into the parameters ("1;5"). In the
// long forms it moves to a trailing amount.
TCloseTransaction Close(std::vector<std::string> lines = {}) {
  TCloseTransaction c;
  c.cashierCode = "K";
  c.discount = "5";
  c.cash = "20.00";
  c.total = "12.50";
  c.footerLines = std::move(lines);
  return c;
}

// Rows are checked by BuilderTest through ValuesIn below; each name doubles as the gtest parameter
// name.
const BuilderCase kCases[] = {
    {"BeginPlain", [] { return BeginTransaction(Polish(), 3); }, "3$h"},
    {"BeginGenerator", [] { return BeginTransaction(Polish(), 0); }, "0$h"},
    {"BeginWithLines",
     [] {
       // "Łódź" in Windows-1250 goes out in Mazovia.
       return BeginTransaction(Polish(), 2,
                               std::vector<std::string>{"Klient",
                                                        "\xA3\xF3"
                                                        "d\x9F"},
                               "dod", 1);
     },
     "2;2;0;1$hKlient\r\x9C\xA2"
     "d\xA6\rdod\r"},
    {"BeginListCappedAt10",
     [] { return BeginTransaction(Polish(), 1, std::vector<std::string>(12, "x")); },
     "1;10$hx\rx\rx\rx\rx\rx\rx\rx\rx\rx\r"},
    {"BeginMacedonianReturn", [] { return BeginTransaction(Macedonian(), 4, {}, {}, 0, true); },
     "4;0;1$h"},
    {"LinePercentDiscount",
     [] {
       // The fields are line number, name, discount, amount, price, rate and quantity. A positive
       // percent discount gives discount kind 2 in the parameters and the value without "%" as a
       // final amount.
       return SendReceiptLine(Polish(), {3, "Chleb", "10%", "4.50", "4.50", "A", "1"});
     },
     "3;2$lChleb\r1\rA/4.50/4.50/10/"},
    {"LineNoDiscount",
     [] {
       // With no discount there is neither a kind parameter nor a trailing value.
       return SendReceiptLine(Polish(), {3, "Chleb", "", "4.50", "4.50", "A", "1"});
     },
     "3$lChleb\r1\rA/4.50/4.50/"},
    {"LineNegativeQuantity",
     [] {
       // A negative quantity turns the leading parameter into 0 and loses its sign in the quantity
       // text. The amount "9.00" follows the price "4.50" in the output.
       return SendReceiptLine(Polish(), {3, "Chleb", "", "9.00", "4.50", "A", "-2"});
     },
     "0$lChleb\r2\rA/4.50/9.00/"},
    {"LineMarkupAmount",
     [] {
       // A leading "-" marks a markup. "-1.00" gives kind 3 with the value sent without its sign.
       return SendReceiptLine(Polish(), {1, "Mleko", "-1.00", "3", "3", "B", "1"});
     },
     "1;3$lMleko\r1\rB/3/3/1.00/"},
    {"LineMarkupPercent",
     [] {
       // A negative percent markup gives kind 4, with both "-" and "%" stripped from the value.
       return SendReceiptLine(Polish(), {1, "Mleko", "-5%", "3", "3", "B", "1"});
     },
     "1;4$lMleko\r1\rB/3/3/5/"},
    {"LineDepositP10",
     [] {
       // A rate starting with "P" is sent as bare "P", and the number after it, 10, replaces the
       // leading parameter.
       return SendReceiptLine(Polish(), {2, "But", "", "1", "0.50", "P10", "2"});
     },
     "10$lBut\r2\rP/0.50/1/"},
    {"LineDepositDefault6",
     [] {
       // When the text after "P" is not a number, the leading parameter falls back to 6.
       return SendReceiptLine(Polish(), {2, "But", "", "1", "0.50", "Px", "2"});
     },
     "6$lBut\r2\rP/0.50/1/"},
    {"DepositValueOnly", [] { return SendDeposit(Polish(), DepositKind::Taken, "1.50"); },
     "6$d1.50/"},
    {"DepositWithQuantity",
     [] { return SendDeposit(Polish(), DepositKind::ReturnedCancel, "2", "", "3"); },
     "11$d2/\r3\r"},
    {"CancelWithNames", [] { return CancelTransaction(WithNames()); }, "0$eK1\rEwa\r"},
    {"CancelPlain", [] { return CancelTransaction(Polish()); }, "0$e"},
    {"CancelWithText", [] { return CancelTransaction(Polish(), "", "pomy\xB3ka"); },
     "0;0;1$epomy\x92ka\r"},
    {"CloseShort", [] { return CloseTransaction(WithNames(), Close()); }, "1;5$eK\r20.00/12.50/"},
    {"CloseWithLines",
     [] {
       // With footer lines the parameters grow to discount, line count 2 and a 0, and the lines
       // come between the cashier and the amounts.
       return CloseTransaction(Polish(), Close({"a", "b"}));
     },
     "1;5;2;0$eK\ra\rb\r20.00/12.50/"},
    {"CloseFullPolish",
     [] {
       // Setting these switches selects the long parameter list, and the discount moves from the
       // parameters to a trailing amount "5/".
       auto c = Close({"a"});
       c.discountSign = 1;
       c.shortSummary = true;
       c.endingPosition = 2;
       return CloseTransaction(Polish(), c);
     },
     "1;0;1;2;1;1$eK\ra\r20.00/12.50/5/"},
    {"CloseFullMacedonian",
     [] {
       // In the Macedonian form, second cash "3" is added as a final amount, and the parameter
       // list ends in an empty field ("0;$e").
       auto c = Close();
       c.secondCash = "3";
       return CloseTransaction(Macedonian(), c);
     },
     "1;0;0;0;0;$eK\r20.00/12.50/5/3/"},
    {"CloseMacedonianIgnoresShortSummary",
     [] {
       // shortSummary alone does not select the long form under Macedonian options, so the body
       // equals the short one.
       auto c = Close();
       c.shortSummary = true;
       return CloseTransaction(Macedonian(), c);
     },
     "1;5$eK\r20.00/12.50/"},
    {"Payments1Polish",
     [] {
       // The parameters are eleven flags, with cash and card at positions five and six. The texts
       // hold the cashier, the converted footer, empty slots and the card name. Nine amounts
       // follow, with every unset one sent as "0".
       TClosePayments1 c;
       c.cashier = "K";
       c.footerLines = {"dzi\xEAki"};
       c.cash = c.card = true;
       c.cardName = "VISA";
       c.total = "10";
       c.cashAmount = "5";
       c.cardAmount = "5";
       return ClosePayments1(Polish(), c);
     },
     "5;0;0;0;1;1;0;0;0;0;0$xK\rdzi\x91ki\r\r\r\r\rVISA\r\r\r10/0/5/5/0/0/0/0/0/"},
    {"Payments1MacedonianCurrencies",
     [] {
       // Under Macedonian options the text slots shrink, ten amounts are sent instead of nine, and
       // both currencies are appended as CR-ended texts after the amounts.
       TClosePayments1 c;
       c.cashier = "K";
       c.cheque = true;
       c.cardCurrency = "EUR";
       c.chequeCurrency = "USD";
       return ClosePayments1(Macedonian(), c);
     },
     "0;0;0;0;0;0;1;0;0;0;0$xK\r\r\r\r0/0/0/0/0/0/0/0/0/0/EUR\rUSD\r"},
    {"Payments2",
     [] {
       // The cash desk, cashier, an empty text, footer, payment name, deposit fields and discount
       // description go out as texts. Displayed "-1" keeps its sign among the amounts.
       TClosePayments2 c;
       c.cashDesk = "K1";
       c.cashier = "Ewa";
       c.footerLines = {"st"};
       c.payments = {{2, "Karta", "7"}};
       c.depositsTaken = {{"n1", "2", "1"}};
       c.cashFlag = true;
       c.discountDescription = "promo";
       c.total = "8";
       c.displayed = "-1";
       c.cash = "1";
       return ClosePayments2(Polish(), c);
     },
     "1;0;0;1;0;1;0;0;1;0;1;2;1$yK1\rEwa\r\rst\rKarta\rn1\r2\rpromo\r8/-1/0/1/7/0/1/"},
    {"PharmacyBegin", [] { return PharmacyBegin(Polish(), 2); }, "2;0$s"},
    {"PharmacyLine",
     [] {
       // As with receipt lines, quantity "-1" sets the leading parameter to 0 and is sent as "1".
       return PharmacyLine(Polish(), {4, "Lek", "-1", "R1", "A", "2.00", "2.00", "1.00", {}, {}});
     },
     "0$aLek\r1\rR1\rA/2.00/2.00/1.00/"},
    {"PharmacyCloseWithLines",
     [] {
       // Footer lines add two parameters, and the optional third value adds a third amount.
       return PharmacyClose(Polish(), "K", std::vector<std::string>{"a"}, "5", "4",
                            std::string("4"));
     },
     "1;0;1$eK\ra\r5/4/4/"},
    {"PharmacyClosePlain", [] { return PharmacyClose(Polish(), "K", {}, "5", "4"); }, "1$eK\r5/4/"},
    {"OpenDrawer", [] { return OpenDrawer(); }, "1$d ", protocol::kAddFrame},
    {"Beep", [] { return Beep(); }, "\x07", 0},
    {"CashWithdrawal",
     [] {
       // The ignored parameter is put verbatim in front of the mnemonic, and the names follow the
       // amount.
       auto o = WithNames();
       o.ignoredParameter = "0;";
       return CashWithdrawal(o, "10.00");
     },
     "0;#d10.00/K1\rEwa\r"},
    {"DailyReportDated",
     [] {
       // A dated report leads with 1, then the date as two-digit year, month and day.
       return DailyReport(Polish(), TReportDate{2024, 3, 1});
     },
     "1;24;03;01#r"},
    {"DailyReportPlain", [] { return DailyReport(WithNames()); }, "#rK1\rEwa\r"},
    {"ErrorMode0", [] { return SetErrorHandlingMode(0); }, "0#e"},
    {"ErrorMode2", [] { return SetErrorHandlingMode(2); }, "1#e"},
    {"ErrorMode3", [] { return SetErrorHandlingMode(3); }, "2#e"},
    {"ErrorMode4", [] { return SetErrorHandlingMode(4); }, "3#e"},
    {"ErrorMode5", [] { return SetErrorHandlingMode(5); }, "1#e"},
    {"StatusQuery", [] { return StatusQueryCommand(Polish()); }, "#s", protocol::kAddFrame},
    {"StatusQuery22", [] { return StatusQueryCommand(Polish(), StatusQuery::Variant22); }, "22#s",
     protocol::kAddFrame},
    {"ExtendedStatus", [] { return StatusQueryCommand(Polish(), StatusQuery::Extended); }, "#u",
     protocol::kAddFrame},
    {"Clock", [] { return ClockQuery(Polish()); }, "#c", protocol::kAddFrame},
    {"Version", [] { return VersionQuery(false); }, "#v", protocol::kAddFrame},
    {"VersionExtended", [] { return VersionQuery(true); }, "1$v"},
    {"Info", [] { return InfoQuery(3); }, "3$i"},
    {"DatabaseCheckStart", [] { return DatabaseCheckStart(); }, "0#b"},
    {"DatabaseCheckItem", [] { return DatabaseCheckItem(Polish(), "Mas\xB3o", "A"); },
     "1#bMas\x92o\rA/"},
    {"DatabaseCheckEnd", [] { return DatabaseCheckEnd(WithNames()); }, "2#bK1\rEwa\r"},
    {"DatabaseCheckReport", [] { return DatabaseCheckReport(); }, "4#b"},
    {"TunnelOpen", [] { return TunnelOpen(2, 64); }, "1;2;64^x0/\r"},
    {"TunnelRead", [] { return TunnelRead(2, 16); }, "2;2;1^x16/\r"},
    {"TunnelWrite", [] { return TunnelWrite(2, 2, "1B50"); }, "3;2;2^x2/1B50\r"},
    {"TunnelClose", [] { return TunnelClose(2, 3); }, "0;2;3^x0//\r"},
    {"SetClock",
     [] {
       // The six clock fields each go out as two digits, so 3 becomes "03".
       return SetClock(Polish(), {2026, 3, 4, 5, 6, 7});
     },
     "26;03;04;05;06;07$c"},
    {"SetClockWithNames",
     [] {
       // Only the year's last two digits are kept, with a leading zero, and zero seconds become
       // "00".
       return SetClock(WithNames(), {2009, 12, 31, 23, 59, 0});
     },
     "09;12;31;23;59;00$cK1\rEwa\r"},
    {"PrinterErrorMode4", [] { return PrinterErrorMode(4); }, "4#e"},
    {"LastError", [] { return LastErrorQuery(); }, "#n"},
    {"LastErrorIgnoredParameter", [] { return LastErrorQuery("0;"); }, "0;#n"},
    {"NotificationsEnable", [] { return NotificationsEnable(1966080); }, "1^e1966080/0/\r"},
    {"NotificationsPoll", [] { return NotificationsPoll(); }, "9^e//"},
    {"BuyerNip", [] { return BuyerIdentifier(Polish(), 0, "123"); }, "100;1$z123\r"},
    {"BuyerPurchaseId", [] { return BuyerIdentifier(Polish(), 3, "\xB3"); }, "101$z\x92\r"},
    {"TransactionId", [] { return TransactionIdentifier("\xB3x"); }, "@e\xB3x\r"},
    {"NonFiscalBegin", [] { return NonFiscalBegin(200); }, "0;200;0$w"},
    {"NonFiscalLine",
     [] {
       // This builder takes no options, and the non-ASCII byte reaches the body unconverted. An
       // empty middle line still ends with CR.
       return NonFiscalLine(200, {"A", "", "\xA8"});
     },
     "200;0;0;0;0;0;0$wA\r\r\xA8\r"},
    {"NonFiscalEnd", [] { return NonFiscalEnd(200); }, "1;200;0;0$w"},
};

// The envelope every body shares: parameters, mnemonic, then texts
// (converted, CR-ended), amounts ("/"-ended) and bytes as given.
TEST(CommandBody, ParametersMnemonicAndFields) {
  // Empty parameters stay in place ("1;;2"). The Windows-1250 text is converted to Mazovia, and
  // the raw field is appended exactly as given.
  const TFields fields = {TField::Text("Mas\xB3o"), TField::Amount("1.50"), TField::Raw("P/")};
  EXPECT_EQ(ReceiptOpenBody(Polish(), {"1", "", "2"}, fields), "1;;2$hMas\x92o\r1.50/P/");
  // The Kenyan variant appends "k" to the receipt-open mnemonic.
  EXPECT_EQ(KenyanReceiptOpenBody(Polish(), {"0"}, {}), "0$hk");
  EXPECT_EQ(PharmacyOpenBody(Polish(), {}, {}), "$s");
  EXPECT_EQ(ReceiptLineBody(Polish(), TLineMnemonic::Plain, {"1"}, {}), "1$l");
  EXPECT_EQ(ReceiptLineBody(Polish(), TLineMnemonic::Extended, {"1"}, {}), "1^l");
  // Both ticket mnemonics carry their variant digit straight after "@L", with no separator.
  EXPECT_EQ(ReceiptLineBody(Polish(), TLineMnemonic::Ticket, {"1"}, {}), "1@L1");
  EXPECT_EQ(ReceiptLineBody(Polish(), TLineMnemonic::ExtendedTicket, {"1"}, {}), "1@L2");
  // A trailing empty parameter still leaves its ";" before the mnemonic.
  EXPECT_EQ(CloseBody(Polish(), {"1", "0", "3", ""}, {}), "1;0;3;$e");
  EXPECT_EQ(ClosePaymentFormsBody(Polish(), {"5"}, {}), "5$x");
  EXPECT_EQ(ClosePaymentRowsBody(Polish(), {"0"}, {}), "0$y");
  EXPECT_EQ(TunnelBody(Polish(), {"1", "99"}, {TField::Raw("0/")}), "1;99^x0/");
  DecimalSeparator::SetLocaleSeparator(',');
  {
    ScopedDecimalPoint on;
    // With the override on, only the amount field has its ',' replaced by '.'; the raw field keeps
    // its ','.
    EXPECT_EQ(CloseBody(Polish(), {"1"}, {TField::Amount("2,5"), TField::Raw("2,5")}),
              "1$e2.5/2,5");
  }
  // Restores the process-wide locale separator so that later tests start from '.'.
  DecimalSeparator::SetLocaleSeparator('.');
}

// Row names are already plain identifiers, so they are used unchanged.
INSTANTIATE_TEST_SUITE_P(Builders, BuilderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the locale separator ',' and no override, values pass through with ','. Inside the scope,
// quantity, price and amount switch to '.', and after the scope Override() reports false again.
TEST(DecimalSeparatorOverride, AppliesOnlyWhileOn) {
  DecimalSeparator::SetLocaleSeparator(',');
  const TReceiptLine line{1, "A", "", "4,50", "4,50", "A", "1,5"};
  EXPECT_EQ(SendReceiptLine(Polish(), line).body, "1$lA\r1,5\rA/4,50/4,50/");
  {
    ScopedDecimalPoint on;
    EXPECT_EQ(SendReceiptLine(Polish(), line).body, "1$lA\r1.5\rA/4.50/4.50/");
  }
  EXPECT_FALSE(DecimalSeparator::Override());
  DecimalSeparator::SetLocaleSeparator('.');
}

}  // namespace
}  // namespace kestra::controller
