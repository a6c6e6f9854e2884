// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer takes what the receipt editor sends: whole-receipt discounts, deposits, KID,
// units, cancellations.
#include <gtest/gtest.h>

#include <functional>

#include "controller/command_builders.h"
#include "emulator/amounts.h"
#include "emulator/printer_model.h"
#include "protocol/notation.h"
#include "protocol/packet.h"

namespace kestra::emulator {
namespace {

namespace ctl = kestra::controller;
using protocol::BuildPacket;

// The clock lambda on the next lines returns this one instant, so every document the model prints
// carries the same time whatever the test does.
constexpr std::time_t kNow = 1800000000;  // 2027-01-15 08:00:00 UTC

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Overlapping matches count, because the search resumes one character after the last hit: "aa"
// occurs twice in "aaa". The deposit test uses this to prove that a line is printed exactly once.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// Commands are built with the controller's builders, framed by BuildPacket and fed to the model.
// The test then inspects the model's state, its open transaction and its printed roll.
class TEditorTest : public ::testing::Test {
 public:
  // The model asks this lambda for the time whenever it needs it.
  TPrinterModel model{[] { return kNow; }};
  // Tests that need another variant, such as the Macedonian form, copy these options instead of
  // changing them, so the shared default stays as the workbench starts.
  ctl::TDocumentOptions opts;  // Mazovia, as the workbench starts

  // Drawer assertions compare against a snapshot taken before the closing, so this starting cash
  // never enters an expected number.
  void SetUp() override { model.MutableState().cash = 100000; }

  // Send keeps the flags the builder chose, while SendBody frames a hand-written body with
  // BuildPacket's default flags.
  void Send(const ctl::TCommand& c) { model.Feed(BuildPacket(c.body, c.flags)); }
  void SendBody(const std::string& body) { model.Feed(BuildPacket(body)); }
  // lastError follows the latest command. After a refused closing, an accepted one reads 0 again,
  // as ClosingTotalAfterItsOwnDiscountIsRefused shows.
  int Error() const { return model.State().lastError; }
  // An ASSERT inside a helper only leaves the helper. Callers that must stop on failure wrap the
  // call in ASSERT_NO_FATAL_FAILURE, and the message shows the body in short notation.
  void Ok(const ctl::TCommand& c) {
    Send(c);
    ASSERT_EQ(Error(), 0) << protocol::ToNotation(c.body, protocol::NotationTable::Short);
  }
  // A row of the editor's grid as SendReceiptLine sends it.
  ctl::TCommand Item(int n, const std::string& name, const std::string& qty, const std::string& ptu,
                     const std::string& price, const std::string& gross,
                     const std::string& discount = "") {
    // The quantity goes through opts.Convert, as SendReceiptLine receives it from the editor. The
    // other fields are passed as typed.
    ctl::TReceiptLine l;
    l.lineNumber = n;
    l.name = name;
    l.quantity = opts.Convert(qty);
    l.ptu = ptu;
    l.price = price;
    l.gross = gross;
    l.discount = discount;
    return ctl::SendReceiptLine(opts, l);
  }
  // "Chleb" 4.50 A and "Mleko" 2 x 3.20 B: 10.90 before any discount.
  void Shopping() {
    Ok(ctl::BeginTransaction(opts, 0));
    Ok(Item(1, "Chleb", "1", "A", "4.50", "4.50"));
    Ok(Item(2, "Mleko", "2", "B", "3.20", "6.40"));
  }
  // Every entry of dailyTotals is added, so the result is the day's sales over all rates, in
  // grosze.
  std::int64_t DailySum() const {
    std::int64_t sum = 0;
    for (auto v : model.State().dailyTotals)
      sum += v;
    return sum;
  }
  std::string LastDocument() const {
    // An empty roll gives an empty string, so Contains checks fail cleanly instead of reading past
    // an empty container.
    return model.Roll().empty() ? "" : model.Roll().back().PlainText();
  }
};

// ------------------------------------------------------------ whole-receipt discount

// The editor hands the closings the total before the whole-receipt discount,
// the discount's value and its sign; the printer takes the discount off.
struct TDiscountCase {
  const char* what;
  std::function<void(TEditorTest&)> lines;
  // The closing is built from the fixture's options when the test runs, not when the case list is
  // made.
  std::function<ctl::TCommand(const ctl::TDocumentOptions&)> closing;
  std::vector<std::string> printed;
  std::int64_t sales;  // the day's sales afterwards, grosze
};

// gtest prints this name for a failing case instead of dumping the structure's bytes.
void PrintTo(const TDiscountCase& c, std::ostream* os) {
  *os << c.what;
}

class TDiscountTest : public TEditorTest, public ::testing::WithParamInterface<TDiscountCase> {};

TEST_P(TDiscountTest, TotalBeforeTheDiscountIsTakenAndTheDiscountPrinted) {
  const TDiscountCase& c = GetParam();
  // The case's own lines run on this fixture, so Shopping or a custom receipt opens the
  // transaction.
  c.lines(*this);
  // If the closing is refused, the test stops here and leaves the open transaction and the roll
  // unchecked.
  ASSERT_NO_FATAL_FAILURE(Ok(c.closing(opts))) << c.what;
  EXPECT_FALSE(model.Transaction().open);
  const std::string text = LastDocument();
  for (const auto& part : c.printed)
    EXPECT_TRUE(Contains(text, part)) << c.what << ": " << part << "\n" << text;
  // For the 10 % cases, 10.90 less 1.09 leaves 9.81, so the day's sales become 981 grosze and not
  // the 1090 the editor named.
  EXPECT_EQ(DailySum(), c.sales) << c.what;
}

// The editor names the total before the discount, and the printer derives the discount amount from
// the value and the sign. In these cases sign 1 prints "Rabat" and sign 2 prints "Narzut".
ctl::TCloseTransaction Closing(const std::string& discount, int sign, const std::string& cash,
                               const std::string& total) {
  ctl::TCloseTransaction c;
  c.cashierCode = "00A";
  c.discount = discount;
  c.discountSign = sign;
  c.shortSummary = true;
  c.cash = cash;
  c.total = total;
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Closings, TDiscountTest,
    ::testing::Values(TDiscountCase{"$e with a 10 % discount",
                                    [](TEditorTest& t) { t.Shopping(); },
                                    [](const ctl::TDocumentOptions& o) {
                                      // The cash equals the discounted total exactly, so no change
                                      // line is required.
                                      return ctl::CloseTransaction(
                                          o, Closing("10.00", 1, "9.81", "10.90"));
                                    },
                                    {"Podsuma", "10,90", "Rabat 10,00%", "-1,09", "9,81"},
                                    981},
                      TDiscountCase{"$e short form with a whole percentage",
                                    [](TEditorTest& t) { t.Shopping(); },
                                    [](const ctl::TDocumentOptions& o) {
                                      // Sign 0 with "10" still prints as a 10,00 % discount.
                                      // Paying 10.00 against 9.81 leaves 0.19 of change, which the
                                      // full summary prints.
                                      auto c = Closing("10", 0, "10.00", "10.90");
                                      c.shortSummary = false;
                                      return ctl::CloseTransaction(o, c);
                                    },
                                    {"Rabat 10,00%", "-1,09", "Reszta", "0,19"},
                                    981},
                      TDiscountCase{"$e with a 2 % markup",
                                    [](TEditorTest& t) { t.Shopping(); },
                                    [](const ctl::TDocumentOptions& o) {
                                      // 2 % of 10.90 is 0.218, printed rounded as 0,22, so the
                                      // buyer pays 11.12 and the day's sales become 1112.
                                      return ctl::CloseTransaction(
                                          o, Closing("2.00", 2, "11.12", "10.90"));
                                    },
                                    {"Narzut 2,00%", "0,22", "11,12"},
                                    1112},
                      TDiscountCase{"$e rounds the discount per rate, as the editor reckons it",
                                    [](TEditorTest& t) {
                                      // Two lines at 0.05 in rates A and B each carry 0.005 of
                                      // discount, rounded per rate to 0.01. That makes 0.02 off
                                      // and 0.08 to pay, where 10 % of the whole 0.10 would give
                                      // 0.01 off.
                                      t.Ok(ctl::BeginTransaction(t.opts, 0));
                                      t.Ok(t.Item(1, "Guma", "1", "A", "0.05", "0.05"));
                                      t.Ok(t.Item(2, "Zapałki", "1", "B", "0.05", "0.05"));
                                    },
                                    [](const ctl::TDocumentOptions& o) {
                                      return ctl::CloseTransaction(
                                          o, Closing("10.00", 1, "0.08", "0.10"));
                                    },
                                    {"Rabat 10,00%", "-0,02", "0,08"},
                                    8},
                      TDiscountCase{"$x with a discount",
                                    [](TEditorTest& t) { t.Shopping(); },
                                    [](const ctl::TDocumentOptions& o) {
                                      // The same discount goes through "$x" (ClosePayments1), with
                                      // the cash named by a flag and a separate amount.
                                      ctl::TClosePayments1 c;
                                      c.cashier = "00A";
                                      c.shortSummary = true;
                                      c.discountSign = 1;
                                      c.discount = "10.00";
                                      c.total = "10.90";
                                      c.cash = true;
                                      c.cashAmount = "9.81";
                                      return ctl::ClosePayments1(o, c);
                                    },
                                    {"Rabat 10,00%", "9,81"},
                                    981},
                      TDiscountCase{"$y with a discount",
                                    [](TEditorTest& t) { t.Shopping(); },
                                    [](const ctl::TDocumentOptions& o) {
                                      // ClosePayments2 names the cash desk and the cashier
                                      // separately, and the system number given here appears on
                                      // the receipt as "Nr sys.".
                                      ctl::TClosePayments2 c;
                                      c.cashDesk = "00";
                                      c.cashier = "A";
                                      c.systemNumber = "123456";
                                      c.discountSign = 1;
                                      c.discountValue = "10.00";
                                      c.cashFlag = true;
                                      c.cash = "9.81";
                                      c.displayed = "0.00";
                                      c.total = "10.90";
                                      return ctl::ClosePayments2(o, c);
                                    },
                                    {"Rabat 10,00%", "9,81", "Nr sys.: 123456"},
                                    981}));

TEST_F(TEditorTest, ClosingTotalAfterItsOwnDiscountIsRefused) {
  // The printer works the discount out itself: a total that already has it
  // off does not match, and the receipt stays open for a corrected closing.
  Shopping();
  // The named total already has the discount off, so the printer's own 10.90 less 1.09 does not
  // match it.
  Send(ctl::CloseTransaction(opts, Closing("10.00", 1, "9.81", "9.81")));
  EXPECT_EQ(Error(), 27);
  EXPECT_TRUE(model.Transaction().open);
  // A refused closing prints nothing, so the roll is still empty.
  EXPECT_TRUE(model.Roll().empty());
  // The same receipt then closes with the total before the discount.
  Ok(ctl::CloseTransaction(opts, Closing("10.00", 1, "9.81", "10.90")));
}

// ------------------------------------------------------------ Macedonian totals

// The Macedonian editor opens with "n;0;<return>$h" and names its totals
// rounded to half units; the buyer pays the rounded amount.
struct TRoundingCase {
  const char* what;
  bool macedonian;  // the opening's form
  std::string price;
  // The closing's total and cash are both this amount.
  std::string named;  // the closing's total and cash
  // The expected lastError. On 0 the rest of the test checks the printout.
  int error;
  std::string rounding;  // the printed rounding, when accepted and not zero
};

void PrintTo(const TRoundingCase& c, std::ostream* os) {
  *os << c.what;
}

class TRoundingTest : public TEditorTest, public ::testing::WithParamInterface<TRoundingCase> {};

TEST_P(TRoundingTest, MacedonianReceiptsPayHalfUnits) {
  const TRoundingCase& c = GetParam();
  ctl::TDocumentOptions o = opts;
  o.macedonian = c.macedonian;
  Ok(ctl::BeginTransaction(o, 0));
  // "\xC0" is the Cyrillic letter the editor sends for rate A.
  Ok(Item(1, "Leb", "1", "\xC0", c.price, c.price));
  const std::int64_t cashBefore = model.State().cash;
  // The closing is written by hand with total and cash both set to the named amount.
  SendBody("1;0$e00A\r" + c.named + "/" + c.named + "/");
  ASSERT_EQ(Error(), c.error) << c.what;
  if (c.error != 0)
    return;
  const std::string text = LastDocument();
  // The sales register the exact line price, and only the drawer sees the rounded amount.
  EXPECT_EQ(FormatAmount(DailySum()), c.price) << c.what << ": the sales stay exact";
  EXPECT_EQ(FormatAmount(model.State().cash - cashBefore), c.named) << c.what;
  // A rounding line is printed exactly when the case expects a non-zero rounding.
  EXPECT_EQ(Contains(text, "Zaokrąglenie"), !c.rounding.empty()) << c.what << "\n" << text;
  if (!c.rounding.empty()) {
    EXPECT_TRUE(Contains(text, c.rounding)) << c.what << "\n" << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Totals, TRoundingTest,
    ::testing::Values(
        TRoundingCase{"10.30 to 10.50", true, "10.30", "10.50", 0, "0,20"},
        TRoundingCase{"10.20 to 10.00", true, "10.20", "10.00", 0, "-0,20"},
        TRoundingCase{"10.80 to 11.00", true, "10.80", "11.00", 0, "0,20"},
        TRoundingCase{"10.75 to 11.00", true, "10.75", "11.00", 0, "0,25"},
        TRoundingCase{"10.50 stays", true, "10.50", "10.50", 0, ""},
        TRoundingCase{"the exact total is not the one named", true, "10.30", "10.30", 27, ""},
        TRoundingCase{"a Polish receipt is not rounded", false, "10.30", "10.50", 27, ""}));

TEST_F(TEditorTest, MacedonianSecondCashPaysItsShare) {
  // "Gotówką w innej walucie" goes as the second cash amount W of "$e" and
  // after the nine amounts of "$x"; with the cash it covers the total.
  ctl::TDocumentOptions o = opts;
  o.macedonian = true;
  // The closing lambdas capture the Macedonian options by reference and build their command only
  // when each case runs.
  const struct {
    const char* what;
    std::function<ctl::TCommand()> closing;
    int error;
  } cases[] = {
      {"$e",
       [&] {
         ctl::TCloseTransaction c;
         c.cashierCode = "00A";
         c.cash = "5.00";
         c.total = "7.00";
         // Cash 5.00 plus second cash 2.00 covers the total of 7.00.
         c.secondCash = "2.00";
         return ctl::CloseTransaction(o, c);
       },
       0},
      {"$x",
       [&] {
         ctl::TClosePayments1 c;
         c.cashier = "00A";
         c.cash = true;
         c.cashAmount = "5.00";
         c.total = "7.00";
         c.secondCash = "2.00";
         return ctl::ClosePayments1(o, c);
       },
       0},
      {"$e short of the total",
       [&] {
         ctl::TCloseTransaction c;
         c.cashierCode = "00A";
         // Cash 4.00 plus 2.00 makes 6.00, short of 7.00, and the model answers with error 26.
         c.cash = "4.00";
         c.total = "7.00";
         c.secondCash = "2.00";
         return ctl::CloseTransaction(o, c);
       },
       26},
  };
  for (const auto& c : cases) {
    // Each case opens its own receipt, so the previous case must leave none open.
    Ok(ctl::BeginTransaction(o, 0));
    // Two units at 3.50 give the 7.00 that every closing names.
    Ok(Item(1, "Leb", "2", "\xC0", "3.50", "7.00"));
    const std::int64_t cashBefore = model.State().cash;
    Send(c.closing());
    ASSERT_EQ(Error(), c.error) << c.what;
    if (c.error != 0) {
      // The refused receipt is cancelled so that the next case can open a fresh one.
      Send(ctl::CancelTransaction(o));
      continue;
    }
    // Both cash amounts reach the drawer: 500 + 200 = 700 grosze.
    EXPECT_EQ(model.State().cash - cashBefore, 700) << c.what;
    EXPECT_TRUE(Contains(LastDocument(), "Gotówka w innej walucie")) << c.what << "\n"
                                                                     << LastDocument();
  }
}

TEST_F(TEditorTest, MacedonianOpeningTakesOnlyItsOwnForm) {
  // A text line after the opening and a third parameter of 2 are both refused with error 4 before
  // any transaction opens.
  for (const char* body : {"0;1;0$hLinia\r", "0;0;2$h"}) {
    SendBody(body);
    EXPECT_EQ(Error(), 4) << body;
    EXPECT_FALSE(model.Transaction().open) << body;
  }
  SendBody("0;0;1$h");  // a return
  EXPECT_EQ(Error(), 0);
  // The accepted form marks the transaction as Macedonian, and that mark switches the closing to
  // the rounding rules above.
  EXPECT_TRUE(model.Transaction().macedonian);
}

// ------------------------------------------------------------ deposits in "$x"

// The editor registers each deposit row with "$d" during the receipt and
// names the same deposits again in "$x": they count once.
struct TDepositCase {
  const char* what;
  // Only bodies containing "$d" add to the transaction's deposit list, which the refusal check
  // below counts.
  std::vector<std::string> registered;  // "$d" commands and "P" lines sent during the receipt
  bool takenFlag;
  std::string taken;
  bool returnedFlag;
  std::string returned;
  int error;
  std::string cash;                  // paid in cash, the closing's cash amount
  std::int64_t drawerGain;           // grosze, when accepted
  std::vector<std::string> printed;  // when accepted: each once; the last is the amount to pay
};

void PrintTo(const TDepositCase& c, std::ostream* os) {
  *os << c.what;
}

class TDepositTest : public TEditorTest, public ::testing::WithParamInterface<TDepositCase> {};

TEST_P(TDepositTest, ClosingAmountsDescribeTheRegisteredDeposits) {
  const TDepositCase& c = GetParam();
  Shopping();
  // Every registration must be accepted, or the closing would be tested against an incomplete
  // receipt.
  for (const auto& body : c.registered) {
    SendBody(body);
    ASSERT_EQ(Error(), 0) << c.what << ": " << body;
  }
  ctl::TClosePayments1 close;
  close.cashier = "00A";
  close.total = "10.90";
  close.cash = true;
  close.cashAmount = c.cash;
  // The flag says whether "$x" names taken deposits, and the amount says how much. The returned
  // pair works the same way.
  close.depositsTaken = c.takenFlag;
  close.depositsTakenAmount = c.taken;
  close.depositsReturned = c.returnedFlag;
  close.depositsReturnedAmount = c.returned;
  const std::int64_t cashBefore = model.State().cash;
  Send(ctl::ClosePayments1(opts, close));
  EXPECT_EQ(Error(), c.error) << c.what;
  // A refused "$x" leaves the receipt open, prints nothing and adds no deposits beyond those
  // already registered.
  if (c.error != 0) {
    EXPECT_TRUE(model.Transaction().open) << c.what;
    EXPECT_TRUE(model.Roll().empty()) << c.what;
    EXPECT_EQ(model.Transaction().deposits.size(),
              static_cast<std::size_t>(
                  std::count_if(c.registered.begin(), c.registered.end(),
                                [](const std::string& b) { return Contains(b, "$d"); })))
        << c.what << ": a refused closing registers nothing";
    return;
  }
  // The drawer gains the amount to pay: the sales plus deposits taken, less deposits returned.
  EXPECT_EQ(model.State().cash - cashBefore, c.drawerGain) << c.what;
  const std::string text = LastDocument();
  // Every expected line except the last must appear exactly once. A deposit named both by "$d" and
  // by "$x" must not print twice.
  for (std::size_t i = 0; i + 1 < c.printed.size(); ++i)
    EXPECT_EQ(Count(text, c.printed[i]), 1u) << c.what << ": " << c.printed[i] << "\n" << text;
  const auto due = text.find("Do zapłaty");
  ASSERT_NE(due, std::string::npos) << c.what;
  // Only the "Do zapłaty" line is searched for the amount. When it is the last line, find returns
  // npos and substr takes the rest of the text.
  EXPECT_TRUE(Contains(text.substr(due, text.find('\n', due) - due), c.printed.back()))
      << c.what << "\n"
      << text;
}

INSTANTIATE_TEST_SUITE_P(
    Deposits, TDepositTest,
    ::testing::Values(TDepositCase{"taken by $d and named in $x",
                                   {"6$d1.00/1\r2\r"},
                                   true,
                                   "1.00",
                                   false,
                                   "0.00",
                                   0,
                                   "11.90",
                                   1190,
                                   {"Kaucja pobrana nr 1", "11,90"}},
                      TDepositCase{"taken and its cancellation net in $x",
                                   {"6$d2.00/1\r2\r", "7$d1.00/1\r1\r"},
                                   true,
                                   "1.00",
                                   false,
                                   "0.00",
                                   0,
                                   "11.90",
                                   1190,
                                   {"Storno kaucji pobranej nr 1", "11,90"}},
                      TDepositCase{"returned by $d and named in $x",
                                   {"10$d0.50/3\r1\r"},
                                   false,
                                   "0.00",
                                   true,
                                   "0.50",
                                   0,
                                   "10.40",
                                   1040,
                                   {"Kaucja zwrócona nr 3", "10,40"}},
                      TDepositCase{"taken by a P line and named in $x",
                                   {"6$lButelka\r2\rP/0.50/1.00/"},
                                   true,
                                   "1.00",
                                   false,
                                   "0.00",
                                   0,
                                   "11.90",
                                   1190,
                                   {"Opak. pobrane Butelka", "11,90"}},
                      TDepositCase{"given only in $x, as the closing page sends them",
                                   {},
                                   true,
                                   "1.00",
                                   true,
                                   "0.50",
                                   0,
                                   "11.40",
                                   1140,
                                   {"Kaucja pobrana", "Kaucja zwrócona", "11,40"}},
                      TDepositCase{"$x amount other than the registered ones",
                                   {"6$d1.00/1\r2\r"},
                                   true,
                                   "2.00",
                                   false,
                                   "0.00",
                                   83,
                                   "12.90",
                                   0,
                                   {}},
                      TDepositCase{"registered deposits missing from a flagged $x",
                                   {"10$d0.50/3\r1\r"},
                                   false,
                                   "0.00",
                                   true,
                                   "0.00",
                                   83,
                                   "10.90",
                                   0,
                                   {}}));

// ------------------------------------------------------------ around the lines

TEST_F(TEditorTest, KidRightAfterTheOpeningIsPrintedOnTheReceipt) {
  Ok(ctl::BeginTransaction(opts, 0));
  // As the editor sends it: the identifier as typed, not converted.
  SendBody("@e882231900000038\r");
  ASSERT_EQ(Error(), 0);
  Ok(Item(1, "Chleb", "1", "A", "4.50", "4.50"));
  // A hand-built "$e" closing pays the single 4.50 line.
  SendBody("1$e00A\r4.50/4.50/");
  ASSERT_EQ(Error(), 0);
  const std::string text = LastDocument();
  EXPECT_TRUE(Contains(text, "KID: 882231900000038")) << text;
  // The identifier must come before the first sale line.
  EXPECT_LT(text.find("KID:"), text.find("Chleb")) << "under the header, before the lines";
}

struct TLineCase {
  const char* what;
  std::string qty, ptu, price, gross;
  int error;
  // Compared as a substring of the closed receipt, so spacing and the rate letter must match
  // exactly.
  std::string printed;  // on the closed receipt, when accepted
};

void PrintTo(const TLineCase& c, std::ostream* os) {
  *os << c.what;
}

class TLineTest : public TEditorTest, public ::testing::WithParamInterface<TLineCase> {};

TEST_P(TLineTest, RowAsTypedInTheEditor) {
  const TLineCase& c = GetParam();
  // F and G in use, so that every letter of the editor's table names a rate.
  model.MutableState().rates[5] = {TTaxRate::Kind::Percent, 700};
  model.MutableState().rates[6] = {TTaxRate::Kind::Percent, 1800};
  Ok(ctl::BeginTransaction(opts, 0));
  // Send, not Ok, because some rows are meant to be refused.
  Send(Item(1, "Ser", c.qty, c.ptu, c.price, c.gross));
  ASSERT_EQ(Error(), c.error) << c.what;
  if (c.error != 0) {
    // A refused row adds nothing to the transaction.
    EXPECT_TRUE(model.Transaction().lines.empty()) << c.what;
    return;
  }
  // A hand-built closing naming the row's gross, so the row reaches the roll.
  SendBody("1$e00A\r0/" + c.gross + "/");
  ASSERT_EQ(Error(), 0) << c.what;
  EXPECT_TRUE(Contains(LastDocument(), c.printed)) << c.what << "\n" << LastDocument();
}

INSTANTIATE_TEST_SUITE_P(
    QuantitiesAndRates, TLineTest,
    ::testing::Values(
        TLineCase{"whole kilograms", "2 kg", "A", "12.00", "24.00", 0, "2 kg x 12,00  24,00 A"},
        TLineCase{"a fraction with a dot", "1.5 kg", "A", "12.00", "18.00", 0, "1,5 kg x 12,00"},
        TLineCase{"a unit without a blank", "0,25kg", "A", "12.00", "3.00", 0, "0,25 kg x 12,00"},
        TLineCase{"pieces with a dot", "3 szt.", "B", "1.00", "3.00", 0, "3 szt. x 1,00  3,00 B"},
        TLineCase{"a second number is no unit", "2 3", "A", "1.00", "2.00", 17, ""},
        TLineCase{"a unit too long", "2 kilogramowych", "A", "1.00", "2.00", 17, ""},
        TLineCase{"no number", "kg", "A", "1.00", "1.00", 17, ""},
        // The editor prices to four places: 3 x 3.3333 is 10.00, the price goes as 3.33.
        TLineCase{"a four-place price rounded", "3", "A", "3.33", "10.00", 0, "3 x 3,33  10,00 A"},
        TLineCase{"a value beyond the rounding", "3", "A", "3.33", "10.02", 20, ""},
        // The Macedonian editor's Cyrillic letters, Windows-1251.
        TLineCase{"Cyrillic А", "1", "\xC0", "1.00", "1.00", 0, "1,00 A"},
        TLineCase{"Cyrillic Д", "1", "\xC4", "1.00", "1.00", 0, "1,00 E"},
        TLineCase{"Cyrillic Ѓ", "1", "\x81", "1.00", "1.00", 0, "1,00 F"},
        TLineCase{"Cyrillic Е", "1", "\xC5", "1.00", "1.00", 0, "1,00 G"},
        TLineCase{"Z", "1", "Z", "1.00", "1.00", 0, "1,00 G"},
        TLineCase{"Cyrillic Ж is no rate", "1", "\xC6", "1.00", "1.00", 39, ""},
        TLineCase{"H is no rate", "1", "H", "1.00", "1.00", 39, ""}));

TEST_F(TEditorTest, DatabaseCheckTakesTheEditorsRateSymbols) {
  const struct {
    const char* symbol;
    int error;
  } cases[] = {{"A", 0}, {"\xC0", 0}, {"\x81", 0}, {"\xC5", 0}, {"Z", 0}, {"H", 39}, {"AB", 39}};
  // Item checks are accepted only between the start and the end of the database check.
  Ok(ctl::DatabaseCheckStart());
  for (const auto& c : cases) {
    Send(ctl::DatabaseCheckItem(opts, "Ser", c.symbol));
    EXPECT_EQ(Error(), c.error) << protocol::ToNotation(c.symbol, protocol::NotationTable::Short);
  }
  Ok(ctl::DatabaseCheckEnd(opts));
}

TEST_F(TEditorTest, CyrillicRateRefusedWhenItsSlotIsUnused) {
  Ok(ctl::BeginTransaction(opts, 0));
  Send(Item(1, "Ser", "1", "\x81", "1.00", "1.00"));  // F, not in use on a fresh printer
  EXPECT_EQ(Error(), 18);
}

TEST_F(TEditorTest, KosovoLineWithPtuP6IsAnUnknownRateNotADeposit) {
  // The Kosovo layout has no deposit lines: "P6" is a rate symbol no rate has.
  Ok(ctl::BeginTransaction(opts, 0));
  // The refusal leaves the receipt open with no lines, so the same transaction can still take the
  // corrected row.
  SendBody("1;0$lIDX\rChleb\rN2\rN3\r2\rP6/0.50/1.00/");
  EXPECT_EQ(Error(), 39);
  EXPECT_TRUE(model.Transaction().lines.empty());
  // The same row with a rate letter is sold.
  SendBody("1;0$lIDX\rChleb\rN2\rN3\r2\rA/0.50/1.00/");
  EXPECT_EQ(Error(), 0);
}

// ------------------------------------------------------------ cancellation

struct TCancelCase {
  const char* what;
  std::string body;
  int error;
  std::vector<std::string> printed;  // on the cancelled receipt, when accepted
};

void PrintTo(const TCancelCase& c, std::ostream* os) {
  *os << c.what;
}

class TCancelTest : public TEditorTest, public ::testing::WithParamInterface<TCancelCase> {};

TEST_P(TCancelTest, CancelFollowsItsEndModeAndSystemNumber) {
  const TCancelCase& c = GetParam();
  Shopping();
  SendBody(c.body);
  ASSERT_EQ(Error(), c.error) << c.what;
  if (c.error != 0) {
    EXPECT_TRUE(model.Transaction().open) << c.what;
    EXPECT_TRUE(model.Roll().empty()) << c.what;
    return;
  }
  EXPECT_FALSE(model.Transaction().open);
  ASSERT_EQ(model.Roll().size(), 1u);
  EXPECT_EQ(model.Roll().back().kind, TDocumentKind::CancelledReceipt);
  const std::string text = LastDocument();
  for (const auto& part : c.printed)
    EXPECT_TRUE(Contains(text, part)) << c.what << ": " << part << "\n" << text;
  const auto cancelled = text.find("PARAGON ANULOWANY");
  const auto header = text.rfind("KESTRA EMULATOR");
  // The body is tested as a prefix ("0;2" at position 0), which is how end mode 2 is written.
  const bool newHeader = c.body.rfind("0;2", 0) == 0;
  // rfind finds the last header on the document. Only end mode 2 prints a fresh header after
  // "PARAGON ANULOWANY".
  EXPECT_EQ(header != std::string::npos && header > cancelled, newHeader)
      << c.what << ": the next receipt's header only with end mode 2\n"
      << text;
  // The cancelled receipt counts once in the day's cancellations.
  EXPECT_EQ(model.State().dailyCancelled, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cancellations, TCancelTest,
    ::testing::Values(TCancelCase{"plain", "0$e", 0, {"PARAGON ANULOWANY"}},
                      TCancelCase{
                          "with the names", "0$eKASA1\rJan\r", 0, {"Kasa KASA1", "Kasjer Jan"}},
                      TCancelCase{"end mode 1", "0;1$e", 0, {"PARAGON ANULOWANY"}},
                      TCancelCase{"header of a new receipt", "0;2$e", 0, {"PARAGON ANULOWANY"}},
                      TCancelCase{"system number alone", "0;0;1$e77\r", 0, {"Nr sys.: 77"}},
                      TCancelCase{"everything",
                                  "0;2;1$eKASA1\rJan\r77\r",
                                  0,
                                  {"Nr sys.: 77", "Kasa KASA1", "Kasjer Jan"}},
                      TCancelCase{"end mode 3", "0;3$e", 4, {}},
                      TCancelCase{"flag other than 1", "0;0;2$e77\r", 4, {}},
                      TCancelCase{"system number announced, not sent", "0;0;1$e", 15, {}},
                      TCancelCase{"one name only", "0$eKASA1\r", 15, {}},
                      TCancelCase{"four parameters", "0;0;1;1$e77\r", 3, {}}));

TEST_F(TEditorTest, CancelWithNothingOpenIsHarmless) {
  // With no receipt open, even the full cancellation form is accepted and prints nothing.
  SendBody("0;2;1$eKASA1\rJan\r77\r");
  EXPECT_EQ(Error(), 0);
  EXPECT_TRUE(model.Roll().empty());
}

TEST_F(TEditorTest, TaxiCancelCarriesTheNames) {
  // The taxi opening comes first, and the cancellation below prints the cashier it names.
  SendBody("1@thWA 1\rJan\r");
  ASSERT_EQ(Error(), 0);
  SendBody("@tcKASA1\rAnna\r");
  ASSERT_EQ(Error(), 0);
  // The second name of the cancellation is printed as the cashier.
  EXPECT_TRUE(Contains(LastDocument(), "Kasjer Anna")) << LastDocument();
}

}  // namespace
}  // namespace kestra::emulator
