// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's core: byte streams, commands, receipts, errors, XML, state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>

#include "controller/command_builders.h"
#include "controller/status_readout.h"
#include "emulator/amounts.h"
#include "emulator/printer_model.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "protocol/status.h"
#include "rendering/record_stream.h"

namespace kestra::emulator {
namespace {

namespace ctl = kestra::controller;
using protocol::BuildPacket;
using protocol::kAddFrame;
using protocol::kSendNormal;

// 2027-01-15 08:00:00 UTC; the printer's clock runs from the computer's.
constexpr std::time_t kNow = 1800000000;

// Evaluated at static initialisation, before any test, so local-time conversions of kNow come out
// in UTC: the clock test reads "2027-01-15 08:00" and the daily report needs 2027-01-15 to be the
// printer's date.
const bool kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

// Concatenates the bytes of all answers in order; the result is empty when the model answered
// nothing.
std::string Join(const std::vector<TAnswer>& answers) {
  std::string out;
  for (const auto& a : answers)
    out += a.bytes;
  return out;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Fixture around one model frozen at kNow, with default document options.
class TModelTest : public ::testing::Test {
 public:
  TPrinterModel model{[] { return kNow; }};
  ctl::TDocumentOptions opts;  // Mazovia, as the workbench starts

  std::string Send(const ctl::TCommand& c) {
    // The command's own flags go into BuildPacket, so commands built with a frame flag keep it.
    return Join(model.Feed(BuildPacket(c.body, c.flags)));
  }
  std::string SendBody(const std::string& body, protocol::SendFlags flags = kSendNormal) {
    return Join(model.Feed(BuildPacket(body, flags)));
  }
  int LastError() {
    // -1 stands for an answer that could not be parsed, so it never passes for success (0).
    auto n = protocol::ParseLastErrorAnswer(Send(ctl::LastErrorQuery(opts)));
    return n.value_or(-1);
  }
  protocol::EnqStatus Enq() {
    // A lone ENQ byte must be answered at once with exactly one valid status byte.
    std::string a = Join(model.Feed("\x05"));
    EXPECT_EQ(a.size(), 1u);
    EXPECT_TRUE(protocol::IsValidEnq(static_cast<unsigned char>(a[0])));
    return protocol::DecodeEnq(static_cast<unsigned char>(a[0]));
  }
  // Sends and expects the printer to accept the command.
  void Ok(const ctl::TCommand& c) {
    Send(c);
    // ASSERT inside a void helper leaves only this helper, so the test goes on after a failure;
    // the refused body is shown in short notation.
    ASSERT_EQ(LastError(), 0) << protocol::ToNotation(c.body, protocol::NotationTable::Short);
  }
  ctl::TCommand Line(int n, const std::string& nameUtf8, const std::string& qty,
                     const std::string& ptu, const std::string& price, const std::string& gross,
                     const std::string& discount = "") {
    ctl::TReceiptLine l;
    l.lineNumber = n;
    // The name goes in as Windows-1250 and SendReceiptLine converts it with `opts`, so the printer
    // receives its own code page.
    l.name = Utf8ToCp1250(nameUtf8);
    l.quantity = qty;
    l.ptu = ptu;
    l.price = price;
    l.gross = gross;
    l.discount = discount;
    return ctl::SendReceiptLine(opts, l);
  }
  // Opens a receipt with "Chleb" 4.50 A and "Mleko" 2 x 3.20 B: 10.90 in all.
  void Sell() {
    // Line numbers 1 and 2 matter, because the storno in ReceiptTaxesPerRate and the later lines
    // refer to them.
    Ok(ctl::BeginTransaction(opts, 0));
    Ok(Line(1, "Chleb żytni", "1", "A", "4.50", "4.50"));
    Ok(Line(2, "Mleko", "2", "B", "3.20", "6.40"));
  }
  ctl::TStatusReadout Status() {
    return ctl::DecodePrinterStatus(Send(ctl::StatusQueryCommand(opts)));
  }
  std::string Readout(const std::string& label) {
    for (const auto& l : Status().lines)
      if (l.rfind(label, 0) == 0)
        return l.substr(label.size());
    return "<none>";
  }
  // An empty string on an empty roll, so tests may call it before anything is printed.
  std::string LastDocument() { return model.Roll().empty() ? "" : model.Roll().back().PlainText(); }
};

// ------------------------------------------------------------ byte stream

TEST_F(TModelTest, AnswersDoNotDependOnHowTheStreamIsCut) {
  // ENQ, a framed status query, a whole receipt with a DLE inside it, then ENQ and "#n": every
  // kind of input the parser must resume across.
  std::string stream = std::string("\x05") + BuildPacket("#s", kAddFrame) +
                       BuildPacket(ctl::BeginTransaction(opts, 0).body) + "\x10" +
                       BuildPacket(Line(1, "Chleb", "1", "A", "4.50", "4.50").body) +
                       BuildPacket("1$e00A\r5.00/4.50/") + "\x05" + BuildPacket("#n");
  TPrinterModel whole([] { return kNow; });
  const std::string expected = Join(whole.Feed(stream));
  ASSERT_TRUE(Contains(expected, "1#E0"));
  ASSERT_EQ(whole.Roll().size(), 1u);
  // Every cut point from 1 to size − 1 feeds the stream as two pieces to a fresh model; the joined
  // answers must match the single feed byte for byte.
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    TPrinterModel split([] { return kNow; });
    std::string got = Join(split.Feed(stream.substr(0, cut)));
    got += Join(split.Feed(stream.substr(cut)));
    ASSERT_EQ(got, expected) << "cut at " << cut;
  }
  TPrinterModel bytewise([] { return kNow; });
  std::string got;
  for (char b : stream)
    got += Join(bytewise.Feed(std::string(1, b)));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(bytewise.Roll().back().PlainText(), whole.Roll().back().PlainText());
}

TEST_F(TModelTest, StatusBytesAreAnsweredInsideAPacket) {
  std::string packet = BuildPacket(ctl::BeginTransaction(opts, 0).body);
  // An ENQ arriving after the first three bytes of a packet is answered at once, and the
  // transaction is still closed because the packet is not complete.
  std::string first = Join(model.Feed(packet.substr(0, 3) + "\x05"));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_FALSE(protocol::DecodeEnq(static_cast<unsigned char>(first[0])).transactionOpen);
  // The rest of the packet completes the command, which is answered by nothing.
  EXPECT_EQ(Join(model.Feed(packet.substr(3))), "");
  EXPECT_TRUE(Enq().transactionOpen);
  std::string dle = Join(model.Feed("\x10"));
  ASSERT_EQ(dle.size(), 1u);
  EXPECT_EQ(static_cast<unsigned char>(dle[0]), 0x74);  // on-line, paper, no error
}

TEST_F(TModelTest, DamagedPacketsAreRejectedAsTransmissionErrors) {
  std::string good = BuildPacket(ctl::BeginTransaction(opts, 0).body);
  std::string badChecksum = good;
  // The packet ends with two checksum digits and ESC '\', so flipping the lowest bit of the third
  // byte from the end spoils one checksum digit.
  badChecksum[badChecksum.size() - 3] ^= 0x01;
  model.Feed(badChecksum);
  EXPECT_FALSE(Enq().lastCommandOk);
  EXPECT_FALSE(Enq().transactionOpen);
  EXPECT_EQ(LastError(), 2);
  // A frame cut short by the next frame.
  model.Feed(std::string("\x1bP0$h") + good);
  // The unfinished frame is dropped when the next ESC P begins, and the following whole frame runs
  // as usual.
  EXPECT_TRUE(Enq().transactionOpen);  // the second, whole packet was executed
  Send(ctl::CancelTransaction(opts));
  // The same cut, split over two Feed calls: the parser must carry the half frame between calls.
  model.Feed(std::string("\x1bP0$h\x1bP"));
  model.Feed(std::string("#n") + "\x1b\\");
  EXPECT_EQ(LastError(), 2);
  // Lower-case checksum digits are a valid checksum.
  std::string lower = BuildPacket("0#e");
  // "0#e" has no upper-case A–F letters, so only the checksum's hex digits change case.
  for (auto& c : lower)
    if (c >= 'A' && c <= 'F')
      c = static_cast<char>(c - 'A' + 'a');
  model.Feed(lower);
  EXPECT_EQ(LastError(), 0);
}

TEST_F(TModelTest, UnknownCommandAndStatusQueriesLeaveTheErrorForTheStatusCheck) {
  // "$q" is no command, so error 1022 is stored and the next ENQ shows the last command failed.
  SendBody("$q");
  EXPECT_EQ(LastError(), 1022);
  EXPECT_FALSE(Enq().lastCommandOk);
  // "#s" and "#n" are queries: the error stays for the next "#n".
  Send(ctl::StatusQueryCommand(opts));
  EXPECT_EQ(LastError(), 1022);
  EXPECT_TRUE(Contains(Readout("Ostatni błąd = "), "Nierozpoznany rozkaz"));
}

// ------------------------------------------------------------ wrong state and bad fields

struct TWrongCase {
  // prepare runs first to reach the needed state; body is sent raw as a normal packet; error is
  // the code "#n" must then read.
  const char* name;
  std::function<void(TModelTest&)> prepare;
  std::string body;
  int error;
};

// The parameter is an index into WrongCases().
class TWrongStateTest : public TModelTest, public ::testing::WithParamInterface<int> {};

const std::vector<TWrongCase>& WrongCases() {
  // A function-local static is built once and shared by the instantiation and every test.
  static const std::vector<TWrongCase> cases = {
      {"line without receipt", [](TModelTest&) {}, "1$lChleb\r1\rA/4.50/4.50/", 21},
      {"deposit without receipt", [](TModelTest&) {}, "6$d0.50/", 21},
      {"close without receipt", [](TModelTest&) {}, "1$e00A\r0/0/", 29},
      {"second receipt", [](TModelTest& t) { t.SendBody("0$h"); }, "0$h", 1002},
      {"report in receipt", [](TModelTest& t) { t.SendBody("0$h"); }, "#r", 95},
      {"clock in receipt", [](TModelTest& t) { t.SendBody("0$h"); }, "27;1;15;9;0;0$c", 95},
      {"rates in receipt", [](TModelTest& t) { t.SendBody("0$h"); }, "$p23/8/5/0/", 95},
      {"value not price x quantity", [](TModelTest& t) { t.SendBody("0$h"); },
       "1$lChleb\r2\rA/4.50/4.50/", 20},
      {"unused rate", [](TModelTest& t) { t.SendBody("0$h"); }, "1$lChleb\r1\rF/4.50/4.50/", 18},
      {"bad rate letter", [](TModelTest& t) { t.SendBody("0$h"); }, "1$lChleb\r1\rX/4.50/4.50/",
       39},
      {"zero quantity", [](TModelTest& t) { t.SendBody("0$h"); }, "1$lChleb\r0\rA/4.50/0/", 17},
      {"storno of nothing", [](TModelTest& t) { t.SendBody("0$h"); }, "0$lChleb\r1\rA/4.50/4.50/",
       22},
      {"wrong total", [](TModelTest& t) { t.Sell(); }, "1$e00A\r20.00/10.00/", 27},
      {"too little paid", [](TModelTest& t) { t.Sell(); }, "1$e00A\r5.00/10.90/", 26},
      {"line after payment",
       [](TModelTest& t) {
         t.Sell();
         t.SendBody("1;1$b5.00/Visa\r");
       },
       "3$lChleb\r1\rA/4.50/4.50/", 91},
      {"cash out beyond the drawer", [](TModelTest&) {}, "#d10.00/", 1140},
      {"clock with a bad date", [](TModelTest&) {}, "27;2;30;9;0;0$c", 7},
      {"rates: count differs", [](TModelTest&) {}, "3$p23/8/", 11},
      {"rates: count not a number, no rate", [](TModelTest&) {}, ".3$p", 11},
      {"error mode out of range", [](TModelTest&) {}, "7#e", 4},
  };
  return cases;
}

TEST_P(TWrongStateTest, SetsTheFittingErrorAndChangesNothing) {
  // Besides the error, nothing may change: transaction state and roll length are compared before
  // and after.
  const TWrongCase& c = WrongCases()[GetParam()];
  c.prepare(*this);
  const bool wasOpen = Enq().transactionOpen;
  const std::size_t printed = model.Roll().size();
  SendBody(c.body);
  EXPECT_EQ(LastError(), c.error) << c.name;
  EXPECT_FALSE(Enq().lastCommandOk) << c.name;
  EXPECT_EQ(Enq().transactionOpen, wasOpen) << c.name;
  EXPECT_EQ(model.Roll().size(), printed) << c.name;
}

// Names become test names, so every character that is not alphanumeric becomes '_': "clock in
// receipt" runs as "clock_in_receipt".
INSTANTIATE_TEST_SUITE_P(Cases, TWrongStateTest,
                         ::testing::Range(0, static_cast<int>(WrongCases().size())),
                         [](const auto& info) {
                           std::string n = WrongCases()[info.param].name;
                           for (auto& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return n;
                         });

// ------------------------------------------------------------ receipts

struct TCloseCase {
  const char* name;
  // Runs after Sell, with 10.90 on the receipt: 4.50 at A and 6.40 at B.
  std::function<void(TModelTest&)> close;
  std::vector<std::string> printed;  // texts the receipt must show
  std::int64_t cashIn;               // grosze the drawer gains
  const char* totalA;                // totalizer A afterwards
};

class TClosingTest : public TModelTest, public ::testing::WithParamInterface<int> {};

const std::vector<TCloseCase>& CloseCases() {
  // Each case closes Sell's receipt; cashIn and the A total follow from 10.90 and the case's
  // payments.
  static const std::vector<TCloseCase> cases = {
      {"plain with change",
       [](TModelTest& t) {
         ctl::TCloseTransaction c;
         c.cashierCode = "00A";
         c.cash = "20.00";
         c.total = "10.90";
         t.Ok(ctl::CloseTransaction(t.opts, c));
       },
       {"SUMA PLN", "10,90", "Gotówka", "20,00", "Reszta", "9,10", "Kasjer 00A"},
       1090,
       "4.50"},
      {"percent discount, exact cash",
       [](TModelTest& t) {
         // 10 % of 10.90 is 1.09, leaving 9.81; totalizer A drops from 4.50 to 4.05.
         ctl::TCloseTransaction c;
         c.cashierCode = "00A";
         c.discount = "10";
         c.total = "10.90";  // before the discount: the printer takes it off
         t.Ok(ctl::CloseTransaction(t.opts, c));
       },
       {"Podsuma", "Rabat 10,00%", "-1,09", "9,81"},
       981,
       "4.05"},
      {"footer lines",
       [](TModelTest& t) {
         ctl::TCloseTransaction c;
         c.cashierCode = "00B";
         c.footerLines = {Utf8ToCp1250("Dziękujemy"), "Zapraszamy"};
         c.cash = "10.90";
         c.total = "10.90";
         t.Ok(ctl::CloseTransaction(t.opts, c));
       },
       {"Dziękujemy", "Zapraszamy", "Kasjer 00B"},
       1090,
       "4.50"},
      {"amount discount with sign",
       [](TModelTest& t) {
         // 1.00 off 10.90 leaves 9.90, and A's share shrinks in proportion: 4.50 × 9.90 / 10.90 =
         // 4.087, rounded to 4.09.
         ctl::TCloseTransaction c;
         c.cashierCode = "00A";
         c.discountSign = 3;
         c.discount = "1.00";
         c.cash = "10.00";
         c.total = "10.90";
         t.Ok(ctl::CloseTransaction(t.opts, c));
       },
       {"Rabat", "-1,00", "9,90", "Gotówka"},
       990,
       "4.09"},
      {"payment forms (1)",
       [](TModelTest& t) {
         // 10.00 cash and 5.90 card on 10.90 leaves 5.00 change, so the drawer keeps 10.00 − 5.00
         // = 5.00.
         ctl::TClosePayments1 c;
         c.cashier = "00A";
         c.cash = c.card = c.changeUsed = true;
         c.cardName = "Visa";
         c.total = "10.90";
         c.cashAmount = "10.00";
         c.cardAmount = "5.90";
         c.change = "5.00";
         t.Ok(ctl::ClosePayments1(t.opts, c));
       },
       {"Karta Visa", "5,90", "Gotówka", "10,00", "Reszta", "5,00"},
       500,
       "4.50"},
      {"payment forms (2) with a deposit",
       [](TModelTest& t) {
         // The card pays the whole 10.90 and only the 0.50 deposit is paid in cash, so 11.40 is
         // shown and the drawer gains 0.50.
         ctl::TClosePayments2 c;
         c.cashDesk = "01";
         c.cashier = "Anna";
         c.payments = {{1, "Visa", "10.90"}};
         c.depositsTaken = {{"12", "1", "0.50"}};
         c.cashFlag = true;
         c.cash = "0.50";
         c.total = "10.90";
         c.displayed = "11.40";
         t.Ok(ctl::ClosePayments2(t.opts, c));
       },
       {"Karta Visa", "Kaucja pobrana nr 12", "0,50", "Do zapłaty", "11,40"},
       50,
       "4.50"},
      {"declared payment form",
       [](TModelTest& t) {
         // The payment form is declared before closing, so the close carries no cash and the
         // drawer gains nothing.
         t.SendBody("1;1$b10.90/Visa\r");
         ASSERT_EQ(t.LastError(), 0);
         ctl::TCloseTransaction c;
         c.cashierCode = "00A";
         c.total = "10.90";
         t.Ok(ctl::CloseTransaction(t.opts, c));
       },
       {"Karta Visa", "10,90"},
       0,
       "4.50"},
  };
  return cases;
}

TEST_P(TClosingTest, PrintsAReceiptThatAddsUp) {
  // Each case gets a fresh fixture, so the receipt is always the only document on the roll.
  const TCloseCase& c = CloseCases()[GetParam()];
  Sell();
  const std::int64_t cashBefore = model.State().cash;
  c.close(*this);
  EXPECT_FALSE(Enq().transactionOpen);
  EXPECT_TRUE(Enq().lastTransactionOk);
  ASSERT_EQ(model.Roll().size(), 1u);
  const std::string text = LastDocument();
  for (const auto& part : c.printed)
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  EXPECT_TRUE(Contains(text, "PARAGON FISKALNY"));
  EXPECT_TRUE(Contains(text, "Chleb żytni"));  // Mazovia in, Windows-1250 glyphs out
  EXPECT_TRUE(Contains(text, "[QR KESTRA-EMU;"));
  EXPECT_EQ(model.State().cash - cashBefore, c.cashIn);
  EXPECT_EQ(Readout("Ilość paragonów = "), "1");
  EXPECT_EQ(Readout("Totalizer A = "), c.totalA);
  // The rates' totals add up to the receipt's total.
  std::int64_t sum = 0;
  for (auto v : model.State().dailyTotals)
    sum += v;
  // FormatAmount with ',' writes grosze as printed: 1090 becomes "10,90", so the rates' day totals
  // must sum to the printed total.
  EXPECT_TRUE(Contains(text, FormatAmount(sum, ','))) << text;
}

INSTANTIATE_TEST_SUITE_P(Forms, TClosingTest,
                         ::testing::Range(0, static_cast<int>(CloseCases().size())),
                         [](const auto& info) {
                           std::string n = CloseCases()[info.param].name;
                           for (auto& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return n;
                         });

TEST_F(TModelTest, ReceiptTaxesPerRate) {
  Sell();
  // 8.99 less 10 % is 8.091, which is kept as 8.09, so A holds 4.50 + 8.09 = 12.59 once the milk
  // is reversed.
  Ok(Line(3, "Masło", "1", "A", "8.99", "8.99", "10%"));  // 8.09 after the line discount
  Ok(Line(0, "Mleko", "-2", "B", "3.20", "6.40"));        // storno of the milk
  ctl::TCloseTransaction c;
  c.cashierCode = "00A";
  c.total = "12.59";
  Ok(ctl::CloseTransaction(opts, c));
  const std::string text = LastDocument();
  EXPECT_TRUE(Contains(text, "STORNO")) << text;
  EXPECT_TRUE(Contains(text, "rabat 10,00%")) << text;
  // 12.59 at 23 %: tax 2.35.
  EXPECT_TRUE(Contains(text, "Kwota PTU A 23,00 %")) << text;
  EXPECT_TRUE(Contains(text, "2,35")) << text;
  // The storno cancels all of B, so no tax line for B is printed and totalizer B reads 0.00.
  EXPECT_FALSE(Contains(text, "Kwota PTU B")) << text;
  EXPECT_EQ(Readout("Totalizer A = "), "12.59");
  EXPECT_EQ(Readout("Totalizer B = "), "0.00");
}

// Cancelling prints a cancelled receipt, counts it and adds nothing to the totals; the last
// transaction is marked failed.
TEST_F(TModelTest, CancellationPrintsACancelledReceipt) {
  Sell();
  Ok(ctl::CancelTransaction(opts));
  EXPECT_FALSE(Enq().transactionOpen);
  EXPECT_FALSE(Enq().lastTransactionOk);
  ASSERT_EQ(model.Roll().size(), 1u);
  EXPECT_EQ(model.Roll().back().kind, TDocumentKind::CancelledReceipt);
  EXPECT_TRUE(Contains(LastDocument(), "PARAGON ANULOWANY"));
  EXPECT_EQ(model.State().dailyCancelled, 1);
  EXPECT_EQ(Readout("Totalizer A = "), "0.00");
  // A cancel with nothing open changes nothing.
  Ok(ctl::CancelTransaction(opts));
  EXPECT_EQ(model.Roll().size(), 1u);
}

TEST_F(TModelTest, DailyReportMovesTotalsToFiscalMemory) {
  Sell();
  ctl::TCloseTransaction c;
  c.cashierCode = "00A";
  c.total = "10.90";
  Ok(ctl::CloseTransaction(opts, c));
  // kNow is 2027-01-15 in UTC, so a report for the 14th is refused.
  Send(ctl::DailyReport(opts, ctl::TReportDate{2027, 1, 14}));
  EXPECT_EQ(LastError(), 7);  // not the printer's date
  // The report clears the day's totalizers and receipt count but leaves the drawer's cash as it
  // was.
  Ok(ctl::DailyReport(opts, ctl::TReportDate{2027, 1, 15}));
  const std::string text = LastDocument();
  EXPECT_TRUE(Contains(text, "RAPORT DOBOWY")) << text;
  EXPECT_TRUE(Contains(text, "10,90")) << text;
  EXPECT_EQ(model.State().dailyReports, 1);
  EXPECT_EQ(Readout("Totalizer A = "), "0.00");
  EXPECT_EQ(Readout("Ilość paragonów = "), "0");
  EXPECT_EQ(Readout("Data ostatniego zapisu = "), "27-1-15");
  EXPECT_EQ(Readout("Gotówka w kasie = "), "10.90");
}

TEST_F(TModelTest, NonFiscalPrinterIsFiscalizedByItsNip) {
  // State is altered directly, with no command; ENQ must then show non-fiscal mode.
  model.MutableState().fiscal = false;
  EXPECT_FALSE(Enq().fiscalMode);
  Sell();
  ctl::TCloseTransaction c;
  c.cashierCode = "00A";
  c.total = "10.90";
  Ok(ctl::CloseTransaction(opts, c));
  EXPECT_TRUE(Contains(LastDocument(), "PARAGON NIEFISKALNY"));
  // Sending the tax number switches the model to fiscal mode and stores the number as sent.
  Ok({"1$n525-000-00-00/", kSendNormal});
  EXPECT_TRUE(Enq().fiscalMode);
  EXPECT_EQ(model.State().nip, "525-000-00-00");
}

TEST_F(TModelTest, CashInAndOutMoveTheDrawer) {
  // 100.00 in, 30.50 out: 69.50 stays in the drawer.
  SendBody("#i100.00/");
  EXPECT_EQ(LastError(), 0);
  Ok(ctl::CashWithdrawal(opts, "30.50"));
  EXPECT_EQ(Readout("Gotówka w kasie = "), "69.50");
  EXPECT_TRUE(Contains(LastDocument(), "WYPŁATA Z KASY"));
}

// ------------------------------------------------------------ settings and queries

TEST_F(TModelTest, ClockIsSetAndReadBack) {
  EXPECT_EQ(ctl::DecodePrinterClock(Send(ctl::ClockQuery(opts))), "2027-01-15 08:00");
  // Fields in the order year, month, day, hour, minute, second, as read back below as "2024-03-01
  // 12:30".
  Ok({"24;3;1;12;30;15$c", kSendNormal});
  auto answer = Send(ctl::ClockQuery(opts));
  EXPECT_TRUE(protocol::HasValidChecksum(answer));
  EXPECT_EQ(ctl::DecodePrinterClock(answer), "2024-03-01 12:30");
}

TEST_F(TModelTest, TaxRatesProgrammedAndReportedWithBothMarkerSets) {
  // Seven values for A to G: 22 and 7 and 5.5 are percentages, 100 reads back as "ZW" and 101 as
  // an unused rate, so the active rates are A, B, C, D and F.
  Ok({"7$p22/7/100/0/101/5.5/101/", kSendNormal});
  auto lines = Status().lines;
  auto find = [&lines](const std::string& prefix) {
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0)
        return l;
    return std::string("<none>");
  };
  EXPECT_EQ(find("PTU A"), "PTU A = 22.00%");
  EXPECT_EQ(find("PTU C"), "PTU C = ZW");
  EXPECT_EQ(find("PTU E"), "PTU E = Stawka nieużywana");
  EXPECT_EQ(find("PTU F"), "PTU F = 5.50%");
  auto u = ctl::DecodePrinterStatus(Send(ctl::StatusQueryCommand(opts, ctl::StatusQuery::Extended)),
                                    ctl::StatusAnswerKind::Extended);
  // The extended answer has its own layout; its ninth line carries rate C.
  EXPECT_EQ(u.lines[8], "PTU C = ZW");
  EXPECT_EQ(ctl::ActiveRatesFromReadout(lines), "ABCDF");
  // Four rates in the short form; the rest fall out of use.
  Ok({"$p23/8/5/0/", kSendNormal});
  EXPECT_EQ(ctl::ActiveRatesFromReadout(Status().lines), "ABCD");
  // Not after a sale before the daily report.
  Sell();
  ctl::TCloseTransaction c;
  c.cashierCode = "00A";
  c.total = "10.90";
  Ok(ctl::CloseTransaction(opts, c));
  // The receipt above was sold before any daily report, so changing rates is refused with 8.
  SendBody("$p23/8/5/0/");
  EXPECT_EQ(LastError(), 8);
}

TEST_F(TModelTest, HeaderProgrammedReadBackAndPrinted) {
  // Lines in the printer's code page (Mazovia), ended by 0xFF.
  std::string header = opts.Convert(Utf8ToCp1250("SKLEP \"POD LIPĄ\"\rul. Krótka 2")) + "\xFF";
  Ok({"0;0;0;1$f" + header, kSendNormal});
  std::string answer = Send({"^u", kSendNormal});
  ASSERT_EQ(answer.rfind("\x1bP#U", 0), 0u);
  // Skips the four-byte "\x1bP#U" prefix and the two closing bytes; the readback ends every line
  // with "\r", the last one too.
  EXPECT_EQ(answer.substr(4, answer.size() - 6),
            opts.Convert(Utf8ToCp1250("SKLEP \"POD LIPĄ\"\rul. Krótka 2\r")));
  Sell();
  ctl::TCloseTransaction c;
  c.cashierCode = "00A";
  c.total = "10.90";
  Ok(ctl::CloseTransaction(opts, c));
  EXPECT_TRUE(Contains(LastDocument(), "SKLEP \"POD LIPĄ\"")) << LastDocument();
  // No end mark: refused, header unchanged.
  SendBody("0$fX\r");
  EXPECT_EQ(LastError(), 12);
}

TEST_F(TModelTest, ChecksummedStatusVariantsCarryAValidChecksum) {
  for (auto kind : {ctl::StatusQuery::Variant22, ctl::StatusQuery::Variant23}) {
    auto answer = Send(ctl::StatusQueryCommand(opts, kind));
    auto readout = ctl::DecodePrinterStatus(answer);
    // An empty checksumMessage means the decoder found the checksum valid; the streamed value is
    // printed only on failure.
    EXPECT_FALSE(readout.checksumMessage) << *readout.checksumMessage;
    EXPECT_EQ(readout.lines.back(), "Numer unikatowy = EMU 00000001");
  }
}

TEST_F(TModelTest, CashDeskCounterAnswers) {
  Sell();
  // "24#s": the open receipt's value per rate after three ";" date and three counter fields.
  std::string a = Send({"24#s", kAddFrame});
  ASSERT_TRUE(protocol::HasValidChecksum(a));
  // After the counter fields, the values per rate are Sell's 4.50 at A and 6.40 at B, then 0.00.
  EXPECT_NE(a.find("24#X26;1;1;0;1830;0;4.50/6.40/0.00/"), std::string::npos) << a;
  ctl::TCloseTransaction c;
  c.cashierCode = "00A";
  c.total = "10.90";
  Ok(ctl::CloseTransaction(opts, c));
  a = Send({"50#s", kSendNormal});
  ASSERT_TRUE(protocol::HasValidChecksum(a));
  EXPECT_NE(a.find("50#X1/0/0/"), std::string::npos) << a;
  a = Send({"51#s", kSendNormal});
  ASSERT_TRUE(protocol::HasValidChecksum(a));
  std::string body = protocol::StripFrame(a);
  // Only the number of '/' separators is checked, 21 in all.
  EXPECT_EQ(std::count(body.begin(), body.end(), '/'), 21);
}

TEST_F(TModelTest, VersionAndInfoAnswersDecode) {
  EXPECT_EQ(ctl::DecodeVersion(Send(ctl::VersionQuery(false))), "HALVERN EMU/1.00");
  auto v = ctl::DecodeExtendedVersion(Send(ctl::VersionQuery(true)));
  EXPECT_EQ(v.field1, "1.00");
  auto info = ctl::DecodeInfo(Send(ctl::InfoQuery(1)));
  ASSERT_GE(info.size(), 5u);
  EXPECT_EQ(info[3], "EMU 00000001");
  EXPECT_EQ(info[4], "123-456-32-18");
}

TEST_F(TModelTest, ErrorCodeModesAnswerEveryCommand) {
  Send(ctl::SetErrorHandlingMode(4));  // "3#e": error code after every command
  EXPECT_EQ(model.State().errorMode, 3);
  // Each command is now answered by an error-code packet; the first transaction opens, so its code
  // is 0.
  auto ok = protocol::ParseErrorCodeAnswer(Send(ctl::BeginTransaction(opts, 0)));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->code, 0);
  // A second open while one is open fails with 1002, and the answer names the command that failed.
  auto bad = protocol::ParseErrorCodeAnswer(Send(ctl::BeginTransaction(opts, 0)));
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->code, 1002);
  EXPECT_EQ(bad->command, "$h");
  // Queries answer with their data only.
  EXPECT_TRUE(ctl::DecodePrinterClock(Send(ctl::ClockQuery(opts))));
  // A damaged packet is reported too.
  std::string damaged = BuildPacket("0$e");
  damaged[2] ^= 1;  // "1$e" arrives, its checksum no longer fits
  auto transmission = protocol::ParseErrorCodeAnswer(Join(model.Feed(damaged)));
  ASSERT_TRUE(transmission);
  EXPECT_EQ(transmission->code, 2);
  // Mode 0 answers nothing.
  Send(ctl::SetErrorHandlingMode(0));
  // Mode 0 gives no answer at all, yet the command still runs: the drawer count goes up.
  EXPECT_EQ(Send(ctl::OpenDrawer()), "");
  EXPECT_EQ(model.State().drawerOpenings, 1);
}

// XML requests are read as XML: quoting, spacing and order of attributes do
// not matter, a packet that is no XML is invalid data, and the values of one
// request are set all or none.
TEST_F(TModelTest, XmlRequestsAreReadAsXml) {
  // The protocol switch is a compatible-protocol packet; from here on the model reads raw XML,
  // which is why the packets below go unframed.
  Send({protocol::ProtocolSelectBody(protocol::PrinterProtocol::Xml), kSendNormal});
  ASSERT_TRUE(model.XmlProtocol());
  // Each raw packet with its exact answer, fed in order to the same model, so values set by
  // earlier cases stay.
  const struct {
    std::string packet;
    std::string answer;
  } cases[] = {
      {"<pakiet><dle_pl /></pakiet>",
       "<pakiet><dle_pl online=\"tak\" brak_papieru=\"nie\" blad_urzadzenia=\"nie\"/></pakiet>"},
      {"<pakiet><konfiguracja akcja='ustaw'><ustaw  identyfikator = '12' >abc</ustaw>"
       "<ustaw identyfikator=\"13\">x&amp;y</ustaw></konfiguracja></pakiet>",
       "<pakiet><konfiguracja wynik=\"ok\"/></pakiet>"},
      {"<pakiet><konfiguracja akcja=\"ustaw\"><ustaw identyfikator=\"14\">1</ustaw>"
       "<ustaw identyfikator=\"5\">9</ustaw></konfiguracja></pakiet>",
       "<pakiet><blad kod=\"4\"/></pakiet>"},
      {"<pakiet><konfiguracja akcja=\"ustaw\"><ustaw>1</ustaw></konfiguracja></pakiet>",
       "<pakiet><blad kod=\"1005\"/></pakiet>"},
      {"<pakiet><konfiguracja><ustaw identyfikator=\"1\">1</konfiguracja></pakiet>",
       "<pakiet><blad kod=\"1005\"/></pakiet>"},
      {"<pakiet><raport/></pakiet>", "<pakiet><blad kod=\"1022\"/></pakiet>"},
      {"<pakiet><!-- <dle_pl/> --></pakiet>", "<pakiet><blad kod=\"1022\"/></pakiet>"},
  };
  // The packets are fed as they are, without BuildPacket: XML mode takes no frame.
  for (const auto& c : cases)
    EXPECT_EQ(Join(model.Feed(c.packet)), c.answer) << c.packet;
  // The first configuration request set both values, and "&amp;" was decoded to '&'.
  EXPECT_EQ(model.State().config.at(12), "abc");
  EXPECT_EQ(model.State().config.at(13), "x&y");
  EXPECT_EQ(model.State().config.count(14), 0u);  // refused with its neighbour
  EXPECT_TRUE(model.XmlProtocol());
}

TEST_F(TModelTest, XmlProtocolRoundTrip) {
  Send({protocol::ProtocolSelectBody(protocol::PrinterProtocol::Xml), kSendNormal});
  ASSERT_TRUE(model.XmlProtocol());
  // Compatible packets go unanswered now; status bytes still work.
  EXPECT_EQ(Send(ctl::StatusQueryCommand(opts)), "");
  EXPECT_TRUE(Enq().fiscalMode);
  model.SetPaperOut(true);
  std::string status = Join(model.Feed(protocol::XmlStatusPacket()));
  // The answer must end with the closing "</pakiet>" tag, nine characters long.
  ASSERT_TRUE(status.size() > 9 && status.compare(status.size() - 9, 9, "</pakiet>") == 0)
      << status;
  auto xml = protocol::ParseXmlStatus(status);
  EXPECT_TRUE(xml.online);
  EXPECT_TRUE(xml.paperOut);
  EXPECT_FALSE(xml.deviceError);
  // The main window's switch back: XML packet, then the compatible one.
  for (const auto& p : protocol::ProtocolSwitchSequence(protocol::PrinterProtocol::Halvern))
    model.Feed(BuildPacket(p.bytes, p.flags));
  EXPECT_FALSE(model.XmlProtocol());
  // Config entry 5 holds "1" once the switch has gone through.
  EXPECT_EQ(model.State().config.at(5), "1");
  EXPECT_TRUE(ctl::DecodePrinterClock(Send(ctl::ClockQuery(opts))));
}

TEST_F(TModelTest, DeviceConditionsAndForcedErrors) {
  // With paper out, DLE reports it and opening a receipt fails with 999.
  model.SetPaperOut(true);
  std::string dle = Join(model.Feed("\x10"));
  EXPECT_TRUE(protocol::DecodeDle(static_cast<unsigned char>(dle[0])).paperOut);
  Send(ctl::BeginTransaction(opts, 0));
  EXPECT_EQ(LastError(), 999);
  model.SetPaperOut(false);
  // A mechanism error shows on DLE both as a device error and as not on-line.
  model.SetMechanismError(true);
  dle = Join(model.Feed("\x10"));
  EXPECT_TRUE(protocol::DecodeDle(static_cast<unsigned char>(dle[0])).deviceError);
  EXPECT_FALSE(protocol::DecodeDle(static_cast<unsigned char>(dle[0])).online);
  model.SetMechanismError(false);
  // The forced code is used up by the next command that is not a query, and only once.
  model.ForceErrorOnNextCommand(1034);
  EXPECT_EQ(LastError(), 999);  // the status query does not take the forced error
  Send(ctl::BeginTransaction(opts, 0));
  // The forced failure leaves no transaction open, and the next open succeeds.
  EXPECT_EQ(LastError(), 1034);
  EXPECT_FALSE(Enq().transactionOpen);
  Ok(ctl::BeginTransaction(opts, 0));
}

TEST_F(TModelTest, StateFileRoundTripAndBadFile) {
  Sell();
  ctl::TCloseTransaction c;
  c.cashierCode = "00A";
  c.total = "10.90";
  Ok(ctl::CloseTransaction(opts, c));
  Ok({"24;3;1;12;30;15$c", kSendNormal});
  std::string json = model.SaveStateJson();
  TPrinterModel other([] { return kNow; });
  other.LoadStateJson(json);
  // Saving the loaded state again must give the same text, so the JSON file holds everything the
  // model keeps.
  EXPECT_EQ(other.SaveStateJson(), json);
  EXPECT_EQ(other.State().receiptNumber, 1);
  EXPECT_EQ(other.State().cash, 1090);
  // Both well-formed JSON with a bad "rates" field and text that is not JSON throw.
  EXPECT_THROW(other.LoadStateJson("{\"rates\": [1, 2]}"), std::runtime_error);
  EXPECT_THROW(other.LoadStateJson("not json"), std::runtime_error);
  EXPECT_EQ(other.SaveStateJson(), json);  // a bad file changes nothing
}

TEST_F(TModelTest, RollIsAReadableRecordStream) {
  Sell();
  ctl::TCloseTransaction c;
  c.cashierCode = "00A";
  c.cash = "20.00";
  c.total = "10.90";
  Ok(ctl::CloseTransaction(opts, c));
  Ok(ctl::DailyReport(opts));
  // The whole roll, receipt and daily report, becomes one record stream, read back with the wide
  // body length.
  std::vector<std::uint8_t> stream = RollToRecordStream(model.Roll());
  rendering::TRecordReader reader(stream, rendering::kWideBodyLength);
  rendering::TRecord rec;
  std::string text;
  int qr = 0;
  while (reader.Next(rec)) {
    if (rec.kind == rendering::BodyKind::kQRCode) {
      auto data = reader.ReadQRCode(rec);
      EXPECT_EQ(data.data.rfind("KESTRA-EMU;", 0), 0u);
      ++qr;
    } else if (rec.kind == rendering::BodyKind::kText && !rec.Has(rendering::lfRule)) {
      text += std::string(rec.body.begin(), rec.body.end()) + "\n";
    }
  }
  EXPECT_EQ(qr, 1);
  // The reader must stop exactly at the stream's end, so every record was whole and was read.
  EXPECT_EQ(reader.Position(), stream.size());
  EXPECT_TRUE(Contains(text, "SUMA PLN"));
  EXPECT_TRUE(Contains(text, "RAPORT DOBOWY"));
  EXPECT_TRUE(Contains(text, Utf8ToCp1250("Chleb żytni")));
}

TEST(TModelNoiseTest, LineNoiseNeverBreaksThePrinter) {
  // Random bytes mixed with pieces of real packets, cut at random places.
  std::mt19937 random(20261214);
  const std::vector<std::string> pieces = {
      "\x1bP",      "\x1b\\",   "\x05",      "\x10",      "\x07", "\x1a", "0$h", "1$lA\r1\rA/1/1/",
      "1$e0\r0/1/", "<pakiet>", "</pakiet>", "1^c5\r2\r", "#s",   "\xFF", "\r",  "/",
      ";"};
  TPrinterModel model([] { return kNow; });
  for (int round = 0; round < 20000; ++round) {
    std::string chunk;
    // Up to seven items per chunk, each a random byte one time in three and otherwise a packet
    // fragment.
    int n = static_cast<int>(random() % 8);
    for (int i = 0; i < n; ++i) {
      if (random() % 3 == 0)
        chunk += static_cast<char>(random() % 256);
      else
        chunk += pieces[random() % pieces.size()];
    }
    // About one round in 50 appends a whole switch back to the compatible protocol, so the run
    // does not stay in XML mode for good.
    if (random() % 50 == 0)
      chunk += BuildPacket("1^c5\r0\r");  // back to the compatible protocol
    ASSERT_NO_THROW(model.Feed(chunk));
  }
  // Still a printer: it answers and obeys.
  model.Feed(protocol::ProtocolSelectXmlPacket(protocol::PrinterProtocol::Halvern));
  model.Feed(BuildPacket("1^c5\r0\r"));
  // After "0$e", ENQ must report no open transaction and "#n" must read error 0.
  model.Feed(BuildPacket("0$e"));
  std::string enq = Join(model.Feed("\x05"));
  ASSERT_EQ(enq.size(), 1u);
  EXPECT_TRUE(protocol::IsValidEnq(static_cast<unsigned char>(enq[0])));
  EXPECT_FALSE(protocol::DecodeEnq(static_cast<unsigned char>(enq[0])).transactionOpen);
  EXPECT_EQ(protocol::ParseLastErrorAnswer(Join(model.Feed(BuildPacket("#n")))), 0);
}

TEST(TAmountsTest, ParsesAndFormatsExactly) {
  // Amounts become grosze: "12.5" and "12,50" both give 1250; a third decimal, a sign or an empty
  // string is refused.
  EXPECT_EQ(ParseAmount("12.5"), 1250);
  EXPECT_EQ(ParseAmount("12,50"), 1250);
  EXPECT_EQ(ParseAmount("0.001"), std::nullopt);
  EXPECT_EQ(ParseAmount("-1"), std::nullopt);
  EXPECT_EQ(ParseAmount(""), std::nullopt);
  // Quantities keep three decimals: "0.333" becomes 333, and 2500 is written as "2,5" with
  // trailing zeros dropped.
  EXPECT_EQ(ParseQuantity("0.333"), 333);
  EXPECT_EQ(FormatAmount(-109, ','), "-1,09");
  EXPECT_EQ(FormatQuantity(2500), "2,5");
  // Price times quantity: 320 grosze × 2500 / 1000 = 800, so 3.20 × 2.5 = 8.00; −5 / 10 = −0.5
  // rounds to −1.
  EXPECT_EQ(MulDivRound(320, 2500, 1000), 800);
  EXPECT_EQ(MulDivRound(-5, 1, 10), -1);
}

}  // namespace
}  // namespace kestra::emulator
