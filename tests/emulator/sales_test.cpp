// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's sales commands: pharmacy receipts, invoices, coded lines, buyer data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "emulator/paper_roll.h"
#include "emulator/printer_model.h"
#include "protocol/notation.h"
#include "protocol/packet.h"

namespace kestra::emulator {
namespace {

namespace ctl = kestra::controller;
using protocol::BuildPacket;

// A frozen clock. The invoice test expects this day as its sale date.
constexpr std::time_t kNow = 1800000000;  // 2027-01-15 08:00:00 UTC

// Forces UTC once before any test, so printed dates match on every host.
const bool kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Unlike the report fixture, the clock never moves. Every sale here happens on one day.
class TSalesTest : public ::testing::Test {
 public:
  TPrinterModel model{[] { return kNow; }};
  ctl::TDocumentOptions opts;  // Mazovia, as the workbench starts

  void SendBody(const std::string& body) { model.Feed(BuildPacket(body, protocol::kSendNormal)); }
  // Send keeps the flags the builder chose, while SendBody always uses the normal send flag.
  void Send(const ctl::TCommand& c) { model.Feed(BuildPacket(c.body, c.flags)); }
  int Error() const { return model.State().lastError; }
  // A failing ASSERT ends only the helper. The parameterised tests wrap OkBody in
  // ASSERT_NO_FATAL_FAILURE to stop on a failed setup body.
  void Ok(const ctl::TCommand& c) {
    Send(c);
    ASSERT_EQ(Error(), 0) << protocol::ToNotation(c.body, protocol::NotationTable::Short);
  }
  void OkBody(const std::string& body) {
    SendBody(body);
    ASSERT_EQ(Error(), 0) << protocol::ToNotation(body, protocol::NotationTable::Short);
  }
  // A text as the workbench sends it: Windows-1250 converted to the printer's set.
  std::string Text(const std::string& utf8) const { return opts.Convert(Utf8ToCp1250(utf8)); }
  std::string LastDocument() const {
    return model.Roll().empty() ? "" : model.Roll().back().PlainText();
  }

  // The name is converted to Windows-1250 here, but the builder converts to the printer's set.
  // `prescription` defaults to "Rp".
  ctl::TCommand Drug(int n, const std::string& name, const std::string& qty, const std::string& ptu,
                     const std::string& price, const std::string& value, const std::string& payment,
                     const std::string& prescription = "Rp") {
    ctl::TPharmacyLine l;
    l.lineNumber = n;
    l.name = Utf8ToCp1250(name);
    l.quantity = qty;
    l.prescription = prescription;
    l.ptu = ptu;
    l.price = price;
    l.value = value;
    l.payment = payment;
    return ctl::PharmacyLine(opts, l);
  }
  // Builds a plain receipt line. `gross` must equal price × quantity, or the model refuses it with
  // 20.
  ctl::TCommand Item(int n, const std::string& name, const std::string& qty, const std::string& ptu,
                     const std::string& price, const std::string& gross) {
    ctl::TReceiptLine l;
    l.lineNumber = n;
    l.name = Utf8ToCp1250(name);
    l.quantity = qty;
    l.ptu = ptu;
    l.price = price;
    l.gross = gross;
    return ctl::SendReceiptLine(opts, l);
  }
  // A pharmacy receipt with two drugs: 12.00 A (patient 3.20) and 2 x 4.25 B (patient 8.50).
  void PharmacySale() {
    // The first drug has value 12.00 at A, 3.20 paid by the patient, and a prescription number.
    // The second is 2 × 4.25 = 8.50 at B, paid in full.
    Ok(ctl::PharmacyBegin(opts, 0, std::vector<std::string>{Utf8ToCp1250("Apteka pod Orłem")}));
    Ok(Drug(1, "Apap", "1", "A", "12.00", "12.00", "3.20", "R/123"));
    Ok(Drug(2, "Witamina C", "2", "B", "4.25", "8.50", "8.50"));
  }
  // The invoice editor's opening: type "Faktura VAT", two buyer lines, NIP, original.
  std::string InvoiceOpening(const std::string& params = "1;2;1;1;0;0;0;0;0;1;1") const {
    return params + "$h" + Text("FV 7/2027") + "\r" + Text("Hurtownia Żak") + "\r" +
           Text("ul. Polna 3") + "\r" + "5260001246\r" + "29-01-2027\r" + Text("przelew") + "\r" +
           Text("Jan Nowak") + "\r" + Text("Anna Kowal") + "\r" + "S-1\r" + Text("Żak sp. j.") +
           "\r";
  }
};

// ------------------------------------------------------------ pharmacy

TEST_F(TSalesTest, PharmacyReceiptAddsUpOnTheRollAndInTheTotals) {
  // Starting the drawer at 10.00 keeps the receipt's own contribution visible in the final check.
  model.MutableState().cash = 1000;
  PharmacySale();
  EXPECT_EQ(model.Transaction().kind, TTransaction::Kind::Pharmacy);
  // Total 20.50, the patient pays 11.70, gives 20.00: 8.30 change.
  Ok(ctl::PharmacyClose(opts, "00A", std::vector<std::string>{Utf8ToCp1250("Dziękujemy")}, "20.00",
                        "20.50", "11.70"));
  EXPECT_FALSE(model.Transaction().open);
  const std::string text = LastDocument();
  // PTU is taken from gross. 12.00 × 23/123 = 2.24 and 8.50 × 8/108 = 0.63, so the sum is 2.87.
  for (const char* part : {"PARAGON FISKALNY",
                           "Apteka pod Orłem",
                           "Apap",
                           "Recepta: R/123",
                           "Witamina C",
                           "2 x 4,25  8,50 B",
                           "Odpłatność",
                           "Sprzed. opodatk. A",
                           "12,00",
                           "Kwota PTU A 23,00 %",
                           "2,24",
                           "Sprzed. opodatk. B",
                           "Kwota PTU B 8,00 %",
                           "0,63",
                           "Suma PTU",
                           "2,87",
                           "SUMA PLN",
                           "20,50",
                           "Refundacja",
                           "8,80",
                           "Do zapłaty",
                           "11,70",
                           "Gotówka",
                           "20,00",
                           "Reszta",
                           "8,30",
                           "Dziękujemy",
                           "Paragon nr 1",
                           "Kasjer 00A"})
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  // Daily totals hold gross per rate, in hundredths (index 0 for A, 1 for B). They hold the full
  // values, not the patient's share.
  EXPECT_EQ(model.State().dailyTotals[0], 1200);
  EXPECT_EQ(model.State().dailyTotals[1], 850);
  // The drawer grows by the patient's 11.70, not by the 20.00 handed over.
  EXPECT_EQ(model.State().cash, 1000 + 1170);
  EXPECT_EQ(model.State().receiptNumber, 1);
  EXPECT_EQ(model.State().dailyReceipts, 1);
}

TEST_F(TSalesTest, PharmacyVoidLineAndExactCash) {
  // The pharmacy editor's own commands: "0;0$s", a void as line 0, "1;0;0$e".
  Ok(ctl::PharmacyBegin(opts, 0, std::vector<std::string>{}));
  // Two at 6.00, then a line of quantity −1 voids one. Sold: 12.00 − 6.00 = 6.00. Patient part:
  // 4.00 − 2.00 = 2.00.
  Ok(Drug(1, "Apap", "2", "A", "6.00", "12.00", "4.00"));
  Ok(Drug(2, "Apap", "-1", "A", "6.00", "6.00", "2.00"));
  Ok(ctl::PharmacyClose(opts, "00A", std::vector<std::string>{}, "0", "6.00", "2.00"));
  const std::string text = LastDocument();
  EXPECT_TRUE(Contains(text, "STORNO")) << text;
  EXPECT_TRUE(Contains(text, "Do zapłaty")) << text;
  EXPECT_EQ(model.State().dailyTotals[0], 600);
  // Cash "0" still adds the patient's 2.00 to the drawer, so zero stands for paying exactly.
  EXPECT_EQ(model.State().cash, 200);
}

TEST_F(TSalesTest, PharmacyExtendedLineAndExemptZ) {
  Ok(ctl::PharmacyBegin(opts, 3));
  ctl::TPharmacyLine l;
  l.name = "Syrop";
  l.secondName = "200 ml";
  l.reimbursement = Utf8ToCp1250("ryczałt");
  l.quantity = "1";
  l.prescription = "R/9";
  l.ptu = "Z";  // the exempt slot (E on a fresh printer)
  l.price = "9.99";
  l.value = "9.99";
  l.payment = "3.20";
  Ok(ctl::PharmacyLine(opts, l));
  Ok(ctl::PharmacyClose(opts, "00A", {}, "3.20", "9.99"));
  const std::string text = LastDocument();
  for (const char* part : {"Syrop", "200 ml", "ryczałt", "Sprzed. zwolniona E", "9,99"})
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  // Index 4 of the daily totals takes the exempt sale: 9.99 as 999.
  EXPECT_EQ(model.State().dailyTotals[4], 999);
}

TEST_F(TSalesTest, PharmacyValueMayCarryTheFourPlacePrice) {
  // 3 x 1.2345 = 3.70 while the price goes out rounded to 1.23.
  Ok(ctl::PharmacyBegin(opts, 0));
  Ok(Drug(1, "Apap", "3", "A", "1.23", "3.70", "1.00"));
  // Send rather than Ok, because the refusal is what is checked. 3 × 1.23 = 3.69 and 3.70 passes,
  // but 3.75 matches neither price and gives 20.
  Send(Drug(2, "Apap", "3", "A", "1.23", "3.75", "1.00"));
  EXPECT_EQ(Error(), 20);
}

// One refusal case: every body in `before` must pass, then `body` must leave `error`.
struct TErrorCase {
  const char* what;
  std::vector<std::string> before;  // bodies sent first, each must pass
  std::string body;
  int error;
};

// GoogleTest finds PrintTo by argument lookup. Printing only `what` keeps failing parameters
// readable.
void PrintTo(const TErrorCase& c, std::ostream* os) {
  *os << c.what;
}

class TSalesErrorTest : public TSalesTest, public ::testing::WithParamInterface<TErrorCase> {};

TEST_P(TSalesErrorTest, RefusesWithTheFittingError) {
  const TErrorCase& c = GetParam();
  for (const auto& b : c.before)
    ASSERT_NO_FATAL_FAILURE(OkBody(b)) << c.what;
  // Counters are read after the setup bodies, so only the refused body is measured.
  const int receipts = model.State().receiptNumber;
  const std::size_t printed = model.Roll().size();
  SendBody(c.body);
  EXPECT_EQ(Error(), c.error) << c.what;
  // A refused command prints nothing and counts nothing.
  EXPECT_EQ(model.Roll().size(), printed);
  EXPECT_EQ(model.State().receiptNumber, receipts);
}

// Shared raw bodies. kDrug is one drug of value 5.00 with 2.00 paid by the patient, and kItem is
// one 4.50 line at A.
const std::string kDrug = "1$aApap\r1\rR\rA/5.00/5.00/2.00/";
const std::string kItem = "1$lChleb\r1\rA/4.50/4.50/";
const std::string kInvoiceOpen =
    "1;0;1;0;0;0;0;0;0;1;0$hFV 1\r\r\r\r\r\r\r";  // page layout: no lines, six fields

// For example, after kDrug a closing total of 5.01 gives 27. A cash payment of 1.00, below the
// patient's 2.00, gives 26.
INSTANTIATE_TEST_SUITE_P(
    Pharmacy, TSalesErrorTest,
    ::testing::Values(
        TErrorCase{"line without start", {}, kDrug, 21},
        TErrorCase{"start twice", {"0;0$s"}, "0;0$s", 1002},
        TErrorCase{"start inside a receipt", {"0$h"}, "0;0$s", 1002},
        TErrorCase{"four extra lines", {}, "0;4$sa\rb\rc\rd\r", 23},
        TErrorCase{"customer type without id", {}, "0;0;0;1;0$s", 15},
        TErrorCase{"receipt line in pharmacy", {"0;0$s"}, kItem, 82},
        TErrorCase{"pharmacy line in receipt", {"0$h"}, kDrug, 82},
        TErrorCase{"unknown rate", {"0;0$s"}, "1$aApap\r1\rR\rX/5.00/5.00/2.00/", 39},
        TErrorCase{"unused rate", {"0;0$s"}, "1$aApap\r1\rR\rG/5.00/5.00/2.00/", 18},
        TErrorCase{"payment above value", {"0;0$s"}, "1$aApap\r1\rR\rA/5.00/5.00/6.00/", 30},
        TErrorCase{"value not price x qty", {"0;0$s"}, "1$aApap\r2\rR\rA/5.00/5.00/2.00/", 20},
        TErrorCase{"zero quantity", {"0;0$s"}, "1$aApap\r0\rR\rA/5.00/0.00/0.00/", 17},
        TErrorCase{"void of nothing", {"0;0$s"}, "0$aApap\r1\rR\rA/5.00/5.00/2.00/", 22},
        TErrorCase{"close with a wrong total", {"0;0$s", kDrug}, "1$e00A\r2.00/5.01/", 27},
        TErrorCase{
            "close with a wrong payments sum", {"0;0$s", kDrug}, "1$e00A\r2.00/5.00/2.50/", 30},
        TErrorCase{"cash below the patient's share", {"0;0$s", kDrug}, "1$e00A\r1.00/5.00/", 26},
        TErrorCase{"close with four lines", {"0;0$s", kDrug}, "1;0;4$e00A\ra\rb\rc\rd\r2/5/", 23},
        TErrorCase{"close of an empty receipt", {"0;0$s"}, "1$e00A\r0/0/", 35}));

// The closing cases follow kInvoiceOpen and kItem. Declaring 4.40 against the 4.50 held gives 27.
INSTANTIATE_TEST_SUITE_P(
    Invoice, TSalesErrorTest,
    ::testing::Values(
        TErrorCase{"invoice inside a receipt", {"0$h"}, kInvoiceOpen, 1002},
        TErrorCase{"copy description 3", {}, "1;0;1;3;0;0;0;0;0;1;0$hFV 1\r\r\r\r\r\r\r", 4},
        TErrorCase{"invoice type 3", {}, "1;0;3;0;0;0;0;0;0;1;0$hFV 1\r\r\r\r\r\r\r", 4},
        TErrorCase{"nine buyer lines", {}, "1;9;1;0;0;0;0;0;0;1;0$hFV 1\r\r\r\r\r\r\r", 23},
        TErrorCase{"no invoice number", {}, "1;0;1;0;0;0;0;0;0;1;0$h\r\r\r\r\r\r\r", 15},
        TErrorCase{"fields missing", {}, "1;0;1;0;0;0;0;0;0;1;0$hFV 1\r\r\r\r", 15},
        TErrorCase{
            "options outside an invoice", {"0$h"}, "1;0;0;0;27;1;15;0;0;0;0@c\r\r\r\r\r\r", 21},
        TErrorCase{
            "options with a bad date", {kInvoiceOpen}, "1;0;0;0;27;13;15;0;0;0;0@c\r\r\r\r\r\r", 7},
        TErrorCase{"options after the lines",
                   {kInvoiceOpen, kItem},
                   "1;0;0;0;27;1;15;0;0;0;0@c\r\r\r\r\r\r",
                   82},
        TErrorCase{"invoice close with a wrong total",
                   {kInvoiceOpen, kItem},
                   "1;0;0;0;0;0;1;2;2;0;0;0;0;0;0$e00A\r\r\r\r0/4.40/",
                   27},
        TErrorCase{"invoice close with four lines",
                   {kInvoiceOpen, kItem},
                   "1;0;4;0;0;0;1;2;2;0;0;0;0;0;0$e00A\ra\rb\rc\rd\r\r\r\r0/4.50/",
                   23}));

// A fresh model's drawer cannot cover 1.00: both the 1.00 cashback and the 1.00 deposit return are
// refused with 1140. Settling a 100.00 advance against a 4.50 sale gives 22.
INSTANTIATE_TEST_SUITE_P(
    AroundTheReceipt, TSalesErrorTest,
    ::testing::Values(
        TErrorCase{"buyer id outside a receipt", {}, "100;1$z5260001246\r", 21},
        TErrorCase{"buyer id of type 4", {"0$h"}, "100;4$z5260001246\r", 4},
        TErrorCase{"empty buyer id", {"0$h"}, "100;1$z\r", 15},
        TErrorCase{"coded line without a receipt", {}, "1;0;0^lChleb\r590\r1\rA/4.50/4.50//\r", 21},
        TErrorCase{
            "coded line with a wrong value", {"0$h"}, "1;0;0^lChleb\r590\r1\rA/4.50/4.60//\r", 20},
        TErrorCase{"coded discount without a value",
                   {"0$h"},
                   "1;1;16^lChleb\r590\r1\rA/4.50/4.50//\r",
                   1004},
        TErrorCase{
            "coded line in pharmacy", {"0;0$s"}, "1;0;0@L2Chleb\r590\r1\rA/4.50/4.50//\r", 82},
        TErrorCase{"ticket line in pharmacy", {"0;0$s"}, "1@L1Chleb\r1\rA/4.50/4.50/", 82},
        TErrorCase{"kenyan opening twice", {"0;0;0;0;0;0$hk"}, "0;0;0;0;0;0$hk", 1002},
        TErrorCase{"kenyan kind 5", {}, "0;0;0;0;0;5$hk", 4},
        TErrorCase{"kenyan customer type without id", {}, "0;0;0;1;0;0$hk", 15},
        TErrorCase{"KID without a receipt", {}, "@eKID-1\r", 21},
        TErrorCase{"KID without its text", {"0$h"}, "@e", 15},
        TErrorCase{
            "authorized payment without a receipt", {}, "0;1;0;0;0$b5.00/Visa\rPLN\r5.00/0/", 21},
        TErrorCase{
            "authorized payment operation 1", {"0$h"}, "1;1;0;0;0$b5.00/Visa\rPLN\r5.00/0/", 4},
        TErrorCase{
            "cashback beyond the drawer", {"0$h"}, "0;1;0;0;0$b5.00/Visa\rPLN\r5.00/1.00/", 1140},
        TErrorCase{"cancel of a payment never declared",
                   {"0$h"},
                   "2;1;0;0;0$b5.00/Visa\rPLN\r5.00/0/",
                   30},
        TErrorCase{"card slip in a receipt",
                   {"0$h"},
                   "0;0#g1\r2\r3\r\rT1\rVisa\r1234\r12\r29\rA1\r5.00/",
                   95},
        TErrorCase{"card slip with three parameters",
                   {},
                   "0;0;0#g1\r2\r3\r\rT1\rVisa\r1234\r12\r29\rA1\r5.00/",
                   3},
        TErrorCase{
            "card slip without amount", {}, "0;0#g1\r2\r3\r\rT1\rVisa\r1234\r12\r29\rA1\r", 51},
        TErrorCase{"deposit return in a receipt", {"0$h"}, "#w1.00\r", 95},
        TErrorCase{"deposit return beyond the drawer", {}, "#w1.00\r", 1140},
        TErrorCase{"deposit return of nothing", {}, "#w0\r", 83},
        TErrorCase{"article return of nothing", {}, "#z0/", 51},
        TErrorCase{"after-receipt row without a definition", {}, "2@ws1\rText\r", 82},
        TErrorCase{"after-receipt row 0", {"1@ws"}, "2@ws0\rText\r", 4},
        TErrorCase{"after-receipt action 5", {}, "5@ws", 4},
        TErrorCase{"subtotal discount without a receipt", {}, "1;16$Y4.50/10/x\r", 21},
        TErrorCase{"subtotal discount on a wrong subtotal", {"0$h", kItem}, "1;0$Y4.40/10/", 27},
        TErrorCase{"subtotal discount of it all", {"0$h", kItem}, "3;0$Y4.50/4.50/", 1004},
        TErrorCase{"subtotal discount kind 5", {"0$h", kItem}, "5;0$Y4.50/1/", 4},
        TErrorCase{"advance without a receipt", {}, "0@zRower\rA\r100.00//", 21},
        TErrorCase{"advance at rate X", {"0$h"}, "0@zRower\rX\r100.00//", 39},
        TErrorCase{"advance of nothing", {"0$h"}, "0@zRower\rA\r0//", 20},
        TErrorCase{"advance action 4", {"0$h"}, "4@zRower\rA\r100.00//", 4},
        TErrorCase{"storno of an advance never taken", {"0$h"}, "2@zRower\rA\r100.00//", 22},
        TErrorCase{"second storno of one advance",
                   {"0$h", "0@zRower\rA\r100.00//", "2@zRower\rA\r100.00//"},
                   "2@zRower\rA\r100.00//",
                   22},
        TErrorCase{"settlement beyond the sale",
                   {"0$h", kItem, "1@zRower\rA\r100.00//"},
                   "1$e00A\r0/0/",
                   22},
        TErrorCase{"group discount without a receipt", {}, "0;1;0$L4.50/10/", 21},
        TErrorCase{"group discount of an empty rate", {"0$h", kItem}, "1;1;0$L0/10/", 27},
        TErrorCase{"group discount on a wrong total", {"0$h", kItem}, "0;1;0$L4.40/10/", 27},
        TErrorCase{"group discount of the whole rate", {"0$h", kItem}, "0;3;0$L4.50/4.50/", 1004},
        TErrorCase{"group discount kind 0", {"0$h", kItem}, "0;0;0$L4.50/1/", 4},
        TErrorCase{"group discount rate 7", {"0$h", kItem}, "7;1;0$L4.50/1/", 4},
        TErrorCase{
            "single-line receipt in a receipt", {"0$h"}, "0>fKlej\rA\r1/6.00/6.00/6.00/\r", 1002},
        TErrorCase{
            "single-line receipt with a wrong amount", {}, "0>fKlej\rA\r1/6.00/6.50/6.50/\r", 20},
        TErrorCase{"single-line receipt underpaid", {}, "1>fKlej\rA\r1/6.00/6.00/5.00/Visa\r", 26},
        TErrorCase{"single-line receipt form 11", {}, "11>fKlej\rA\r1/6.00/6.00/6.00/\r", 4},
        TErrorCase{"customer type without id", {}, "0;0;0;2;0$h", 15},
        TErrorCase{"customer type 4", {}, "0;0;0;4;0$h123\r", 4}));

// ------------------------------------------------------------ invoices

TEST_F(TSalesTest, InvoiceFromOpeningToItsOwnClosing) {
  // Drawer at 5.00. The sale adds 5.00 + 12.00 = 17.00, paid with 20.00 for 3.00 change.
  model.MutableState().cash = 500;
  OkBody(InvoiceOpening());
  EXPECT_EQ(model.Transaction().kind, TTransaction::Kind::Invoice);
  // Invoice options are accepted before any line. After a line, the same body is refused with 82.
  OkBody("1;0;0;1;27;1;15;0;0;0;0@c29-01-2027\r" + Text("przelew") + "\r\r\r\rS-1\r");
  Ok(Item(1, "Śruby M6", "10", "A", "0.50", "5.00"));
  Ok(Item(2, "Klej", "1", "B", "12.00", "12.00"));
  // "Faktura" closing: 1;R;k;0;0;0;paid;buyer;seller;0;0;0;0;0;summary$e.
  OkBody("1;0;1;0;0;0;0;2;2;0;0;0;0;0;1$e00A\r" + Text("Dziękujemy") + "\r" + Text("całość") +
         "\r" + Text("Jan Nowak") + "\r" + Text("Anna Kowal") + "\r20.00/17.00/");
  EXPECT_FALSE(model.Transaction().open);
  const std::string text = LastDocument();
  for (const char* part : {"FAKTURA VAT",
                           "Faktura nr FV 7/2027",
                           "ORYGINAŁ",
                           "Nabywca:",
                           "Żak sp. j.",
                           "Hurtownia Żak",
                           "ul. Polna 3",
                           "NIP nabywcy: PL5260001246",
                           "Termin płatności: 29-01-2027",
                           "Forma płatności: przelew",
                           "Odbiorca: Jan Nowak",
                           "Wystawca: Anna Kowal",
                           "Data sprzedaży: 2027-01-15",
                           "Śruby M6",
                           "Klej",
                           "Sprzed. opodatk. A",
                           "5,00",
                           "Sprzed. opodatk. B",
                           "12,00",
                           "SUMA PLN",
                           "17,00",
                           "Gotówka",
                           "20,00",
                           "Reszta",
                           "3,00",
                           "Dziękujemy",
                           "Zapłacono: całość",
                           "Odebrał: Jan Nowak",
                           "Wystawił: Anna Kowal"})
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  // An invoice never carries the receipt's heading.
  EXPECT_FALSE(Contains(text, "PARAGON FISKALNY")) << text;
  EXPECT_EQ(model.State().dailyTotals[0], 500);
  EXPECT_EQ(model.State().dailyTotals[1], 1200);
  EXPECT_EQ(model.State().cash, 500 + 1700);
}

TEST_F(TSalesTest, InvoiceClosesWithTheReceiptClosingsToo) {
  // The invoice editor closes with the receipt editor's commands; the
  // operation page's opening has no NIP field.
  OkBody("0;3;2;2;1;2;1;0;0;1;1$hFV 8\r\r\r\r\r\r\r\r\r" + Text("Żak") + "\r");
  // 2 × 6.00 = 12.00, paid exactly in cash through the receipt builder.
  Ok(Item(1, "Klej", "2", "A", "6.00", "12.00"));
  Ok(ctl::CloseTransaction(opts, [] {
    ctl::TCloseTransaction c;
    c.cashierCode = "00A";
    c.cash = "12.00";
    c.total = "12.00";
    return c;
  }()));
  const std::string text = LastDocument();
  EXPECT_TRUE(Contains(text, "FAKTURA VAT")) << text;
  EXPECT_TRUE(Contains(text, "ORYGINAŁ I KOPIA")) << text;
  EXPECT_FALSE(Contains(text, "NIP nabywcy")) << text;
  // An invoice shows its own number and leaves the receipt counter alone.
  EXPECT_TRUE(Contains(text, "Faktura nr FV 8")) << text;
  EXPECT_FALSE(Contains(text, "Paragon nr")) << text;
  // The receipt number stays 0, while the rate A total still takes the 12.00.
  EXPECT_EQ(model.State().receiptNumber, 0);
  EXPECT_EQ(model.State().dailyTotals[0], 1200);
  // The next document is a receipt again.
  Ok(ctl::BeginTransaction(opts, 0));
  Ok(Item(1, "Klej", "1", "A", "6.00", "6.00"));
  OkBody("1$e00A\r6.00/6.00/");
  EXPECT_TRUE(Contains(LastDocument(), "PARAGON FISKALNY"));
}

TEST_F(TSalesTest, CancelledInvoiceCountsNothing) {
  OkBody(InvoiceOpening());
  Ok(Item(1, "Klej", "1", "A", "6.00", "6.00"));
  Ok(ctl::CancelTransaction(opts));
  EXPECT_FALSE(model.Transaction().open);
  EXPECT_TRUE(Contains(LastDocument(), "FAKTURA ANULOWANA"));
  // A cancelled invoice leaves the totals at 0 and counts one cancellation.
  EXPECT_EQ(model.State().dailyTotals[0], 0);
  EXPECT_EQ(model.State().dailyCancelled, 1);
}

// ------------------------------------------------------------ around the receipt

TEST_F(TSalesTest, CodedAndTicketLinesSellLikePlainLines) {
  Ok(ctl::BeginTransaction(opts, 0));
  // "^l" with a 10 % discount and its description, "@L2" plain, "@L1" as "$l".
  OkBody("1;2;3^l" + Text("Kawa") + "\r5901234\r2\rA/10.00/20.00/10/" + Text("promocja") + "\r");
  OkBody("2;0;0@L2Cukier\r\r1\rB/3.00/3.00//\r");
  OkBody("3@L1Herbata\r1\rA/7.00/7.00/");
  OkBody("6^lButelka\r590\r1\rP/0.50/0.50/");  // a deposit line with its code
  // The deposit line stays out of the sum: 18.00 + 7.00 at A plus 3.00 at B is 28.00.
  OkBody("1$e00A\r0/28.00/");
  const std::string text = LastDocument();
  for (const char* part : {"Kawa", "rabat 10,00% promocja", "-2,00", "18,00 A", "Cukier", "Herbata",
                           "Opak. pobrane Butelka", "SUMA PLN", "28,00"})
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  EXPECT_EQ(model.State().dailyTotals[0], 2500);
  EXPECT_EQ(model.State().dailyTotals[1], 300);
}

TEST_F(TSalesTest, KenyanOpeningAndBuyerIdentifierArePrinted) {
  OkBody("0;1;0;1;0;1$hk" + Text("Zwrot towaru") + "\rP051234567\rREF-42\r");
  // Code 101 prints under the "IDZ:" label, while code 100 prints a tax id.
  OkBody("101$zIDZ-77\r");
  Ok(Item(1, "Klej", "1", "A", "6.00", "6.00"));
  OkBody("1$e00A\r6.00/6.00/");
  const std::string text = LastDocument();
  for (const char* part : {"Zwrot towaru", "CREDIT NOTE - POZYCJA", "NIP nabywcy: P051234567",
                           "Nr referencyjny: REF-42", "IDZ: IDZ-77"})
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
}

TEST_F(TSalesTest, BuyerNipOnAPlainReceipt) {
  Ok(ctl::BeginTransaction(opts, 0));
  OkBody("100;1$z5260001246\r");
  Ok(Item(1, "Klej", "1", "A", "6.00", "6.00"));
  OkBody("1$e00A\r6.00/6.00/");
  // On a plain receipt the tax id is printed without the prefix the invoice adds.
  EXPECT_TRUE(Contains(LastDocument(), "NIP nabywcy: 5260001246")) << LastDocument();
}

TEST_F(TSalesTest, AuthorizedCardPaymentWithCashback) {
  model.MutableState().cash = 5000;
  Ok(ctl::BeginTransaction(opts, 0));
  Ok(Item(1, "Klej", "1", "A", "10.00", "10.00"));
  // Declared, cancelled and declared again: only the last one counts.
  OkBody("0;1;0;0;0$b10.00/Visa\rPLN\r10.00/5.00/");
  OkBody("2;1;0;0;0$b10.00/Visa\rPLN\r10.00/5.00/");
  OkBody("0;1;0;0;0;1$b10.00/Visa\rPLN\r10.00/20.00/");
  // Cash 0 with total 10.00: the card covers everything, so no cash line appears.
  OkBody("1$e00A\r0/10.00/");
  const std::string text = LastDocument();
  EXPECT_TRUE(Contains(text, "Karta Visa (10.00 PLN) cashback 20,00")) << text;
  EXPECT_FALSE(Contains(text, "Gotówka")) << text;
  // The card paid the receipt; the cashback left the drawer.
  EXPECT_EQ(model.State().cash, 5000 - 2000);
}

TEST_F(TSalesTest, CardSlipsAndReturnsAtTheCounter) {
  model.MutableState().cash = 3000;
  // The slip takes the full card number and 25.00. It prints a slip and a copy on an otherwise
  // empty roll.
  OkBody("0;1#g01\r" + Text("Ala") + "\r12\r\rT-9\rVisa\r4111111111111111\r12\r29\rA1B2\r25.00/");
  ASSERT_EQ(model.Roll().size(), 2u);  // the slip and its copy
  const std::string slip = model.Roll()[0].PlainText();
  for (const char* part : {"SPRZEDAŻ KARTĄ", "************1111", "A1B2", "25,00",
                           "Proszę obciążyć moje konto", "NIEFISKALNY"})
    EXPECT_TRUE(Contains(slip, part)) << part << "\n" << slip;
  // Only the last four digits are printed; the rest are masked.
  EXPECT_FALSE(Contains(slip, "4111111111111111"));
  EXPECT_TRUE(Contains(model.Roll()[1].PlainText(), "KOPIA"));
  OkBody("1;0#h01\r\r12\r\rT-9\rVisa\r1111\r12\r29\rA1B2\r5.00/");
  EXPECT_TRUE(Contains(LastDocument(), "ZWROT NA KARTĘ"));
  // The return slip leaves out the sentence asking to charge the account.
  EXPECT_FALSE(Contains(LastDocument(), "konto"));
  EXPECT_EQ(model.State().cash, 3000);  // card slips move no cash

  // 30.00 − 2.50 deposit − 7.50 article return = 20.00. The article return prints the drawer
  // figure.
  OkBody("#w2.50\r");
  EXPECT_TRUE(Contains(LastDocument(), "ZWROT KAUCJI")) << LastDocument();
  OkBody("#z7.50/");
  EXPECT_TRUE(Contains(LastDocument(), "ZWROT TOWARU")) << LastDocument();
  EXPECT_TRUE(Contains(LastDocument(), "Stan kasy")) << LastDocument();
  EXPECT_TRUE(Contains(LastDocument(), "20,00")) << LastDocument();
  EXPECT_EQ(model.State().cash, 2000);
}

TEST_F(TSalesTest, PrintoutAfterEveryReceiptUntilDeleted) {
  OkBody("1@ws");
  // Rows are added as 2 then 1, but the printout puts row 1 first.
  OkBody("2@ws2\r" + Text("Zapraszamy ponownie") + "\r");
  OkBody("2@ws1\r" + Text("Promocja: kawa -10%") + "\r");
  OkBody("3@ws");
  for (int round = 0; round < 2; ++round) {
    const std::size_t printed = model.Roll().size();
    Ok(ctl::BeginTransaction(opts, 0));
    Ok(Item(1, "Klej", "1", "A", "6.00", "6.00"));
    OkBody("1$e00A\r6.00/6.00/");
    if (round == 0) {
      // The receipt plus the printout make two documents.
      ASSERT_EQ(model.Roll().size(), printed + 2);
      const std::string text = LastDocument();
      auto promo = text.find("Promocja: kawa -10%");
      auto invite = text.find("Zapraszamy ponownie");
      ASSERT_NE(promo, std::string::npos) << text;
      ASSERT_NE(invite, std::string::npos) << text;
      EXPECT_LT(promo, invite);  // in row order
      // "4@ws" removes the definition, so the second round prints the receipt alone.
      OkBody("4@ws");
    } else {
      EXPECT_EQ(model.Roll().size(), printed + 1);
    }
  }
  // A cancelled receipt has no printout after it.
  OkBody("1@ws");
  OkBody("2@ws1\rX\r");
  OkBody("3@ws");
  Ok(ctl::BeginTransaction(opts, 0));
  const std::size_t printed = model.Roll().size();
  Ok(ctl::CancelTransaction(opts));
  // Only the cancelled receipt is printed; the defined printout does not follow it.
  EXPECT_EQ(model.Roll().size(), printed + 1);
}

TEST_F(TSalesTest, InvoiceCarriesItsKid) {
  OkBody(InvoiceOpening());
  OkBody("@eKID-2027-1\r");
  Ok(Item(1, "Klej", "1", "A", "6.00", "6.00"));
  OkBody("1$e00A\r6.00/6.00/");
  EXPECT_TRUE(Contains(LastDocument(), "KID: KID-2027-1")) << LastDocument();
}

TEST_F(TSalesTest, SubtotalDiscountIsAppliedAtTheClose) {
  Ok(ctl::BeginTransaction(opts, 0));
  Ok(Item(1, "Klej", "1", "A", "6.00", "6.00"));
  Ok(Item(2, "Cukier", "1", "B", "4.00", "4.00"));
  // The subtotal is 6.00 + 4.00 = 10.00, and 10 % off leaves 9.00.
  OkBody("1;16$Y10.00/10/" + Text("stały klient") + "\r");
  OkBody("1$e00A\r0/9.00/");
  const std::string text = LastDocument();
  for (const char* part : {"Podsuma", "10,00", "Rabat 10,00% stały klient", "-1,00", "9,00"})
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  // Only the sum of the two rates is checked, not how the 1.00 is split between them.
  EXPECT_EQ(model.State().dailyTotals[0] + model.State().dailyTotals[1], 900);
}

TEST_F(TSalesTest, AdvanceTakenAndSettled) {
  // Receipt 1 takes an advance of 100.00 on a bicycle; receipt 2 sells it for
  // 600.00 and deducts the advance: 500.00 to pay.
  Ok(ctl::BeginTransaction(opts, 0));
  OkBody("0@zRower\rA\r100.00//");
  // The 30.00 advance is taken and then reversed by action 2, so the closing total is 100.00.
  OkBody("0@zKask\rA\r30.00//");
  OkBody("2@zKask\rA\r30.00//");
  OkBody("1$e00A\r100.00/100.00/");
  EXPECT_TRUE(Contains(LastDocument(), "Zaliczka Rower")) << LastDocument();
  // An advance counts as a sale at A: 100.00 as 10000.
  EXPECT_EQ(model.State().dailyTotals[0], 10000);
  Ok(ctl::BeginTransaction(opts, 0));
  Ok(Item(1, "Rower", "1", "A", "600.00", "600.00"));
  // Action 1 settles the 100.00 advance against the 600.00 sale, leaving 500.00. The rate A total
  // grows by 500.00, not 600.00.
  OkBody("1@zRower\rA\r100.00/500.00/");
  OkBody("1$e00A\r500.00/500.00/");
  const std::string text = LastDocument();
  for (const char* part : {"Rozliczenie zaliczki Rower dopłata 500,00", "-100,00 A",
                           "Sprzed. opodatk. A", "SUMA PLN", "500,00"})
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  EXPECT_EQ(model.State().dailyTotals[0], 10000 + 50000);
}

TEST_F(TSalesTest, RateGroupDiscountAndMarkup) {
  Ok(ctl::BeginTransaction(opts, 0));
  Ok(Item(1, "Klej", "2", "A", "10.00", "20.00"));
  Ok(Item(2, "Cukier", "1", "B", "4.00", "4.00"));
  // A: 2 × 10.00 = 20.00, and 10 % off leaves 18.00.
  OkBody("0;1;16$L20.00/10/" + Text("hurt") + "\r");  // A: -2.00
  // B: 4.00 + 0.50 markup = 4.50, so the closing total is 22.50.
  OkBody("1;4;0$L4.00/0.50/");                        // B: +0.50
  OkBody("1$e00A\r0/22.50/");
  const std::string text = LastDocument();
  for (const char* part : {"Rabat w grupie A 10,00% hurt", "-2,00 A", "Narzut w grupie B", "0,50 B",
                           "Sprzed. opodatk. A", "18,00", "4,50", "22,50"})
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  EXPECT_EQ(model.State().dailyTotals[0], 1800);
  EXPECT_EQ(model.State().dailyTotals[1], 450);
}

TEST_F(TSalesTest, SingleLineReceiptAnswersItsNumberAndChange) {
  model.MutableState().cash = 100;
  const std::string answer = [&] {
    std::string out;
    // The packet uses BuildPacket's default flag. The answer carries receipt number 1 and the
    // change: 20.00 − 2 × 6.00 = 8.00.
    for (const auto& a : model.Feed(BuildPacket("0>fKlej\rA\r2/6.00/12.00/20.00/\r")))
      out += a.bytes;
    return out;
  }();
  EXPECT_EQ(answer, BuildPacket("1>F1/8.00/"));
  EXPECT_EQ(Error(), 0);
  EXPECT_FALSE(model.Transaction().open);
  const std::string text = LastDocument();
  for (const char* part : {"Klej", "2 x 6,00  12,00 A", "SUMA PLN", "Gotówka", "20,00", "Reszta",
                           "8,00", "Paragon nr 1"})
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  // The drawer grows by the 12.00 sold, not by the 20.00 given.
  EXPECT_EQ(model.State().cash, 100 + 1200);
  // A refused one leaves no receipt open and prints nothing.
  const std::size_t printed = model.Roll().size();
  SendBody("0>fKlej\rX\r1/6.00/6.00/6.00/\r");
  // Rate X gives 39 here, as it does on a pharmacy line.
  EXPECT_EQ(Error(), 39);
  EXPECT_FALSE(model.Transaction().open);
  EXPECT_EQ(model.Roll().size(), printed);
}

TEST_F(TSalesTest, ReceiptWithCustomerAndPharmacyPageClosing) {
  // Receipt opening of protocol "5" with a PESEL, then a pharmacy receipt
  // closed the way the operation page sends it ("1;0;k;$e").
  OkBody("0;1;0;3;0$h" + Text("Linia") + "\r85010112345\r");
  Ok(Item(1, "Klej", "1", "A", "6.00", "6.00"));
  OkBody("1$e00A\r6.00/6.00/");
  EXPECT_TRUE(Contains(LastDocument(), "PESEL nabywcy: 85010112345")) << LastDocument();
  EXPECT_TRUE(Contains(LastDocument(), "Linia")) << LastDocument();
  OkBody("0;0$s");
  Ok(Drug(1, "Apap", "1", "A", "5.00", "5.00", "2.00"));
  // The closing's trailing empty parameter is accepted. Since the patient paid 2.00 of 5.00, the
  // refund line appears.
  OkBody("1;0;1;$e00A\r" + Text("Zdrowia!") + "\r2.00/5.00/2.00/");
  EXPECT_TRUE(Contains(LastDocument(), "Zdrowia!")) << LastDocument();
  EXPECT_TRUE(Contains(LastDocument(), "Refundacja")) << LastDocument();
}

// ------------------------------------------------------------ bodies of the operation pages

// A sequence of command bodies in the layouts the operation pages send; every
// one must pass and the last prints a document holding `printed`.
struct TPageBodies {
  const char* what;
  std::vector<std::string> bodies;
  const char* printed;
};

void PrintTo(const TPageBodies& c, std::ostream* os) {
  *os << c.what;
}

class TPageBodiesTest : public TSalesTest, public ::testing::WithParamInterface<TPageBodies> {};

TEST_P(TPageBodiesTest, AreAcceptedAndPrinted) {
  const TPageBodies& c = GetParam();
  // A full drawer keeps the deposit returns in the bodies from failing on the drawer limit.
  model.MutableState().cash = 10000;
  for (const auto& b : c.bodies)
    ASSERT_NO_FATAL_FAILURE(OkBody(b)) << c.what;
  EXPECT_FALSE(model.Transaction().open) << c.what;
  EXPECT_TRUE(Contains(LastDocument(), c.printed)) << c.what << "\n" << LastDocument();
}

// Closes a receipt holding only kItem: 4.50 declared and 4.50 held.
const std::string kClose450 = "1$e00A\r4.50/4.50/";

INSTANTIATE_TEST_SUITE_P(
    ReceiptPages, TPageBodiesTest,
    ::testing::Values(
        TPageBodies{
            "opening 1, 2, 3 with lines", {"0;2$hLinia A\rLinia B\r", kItem, kClose450}, "Linia B"},
        TPageBodies{"opening 4", {"0$h", kItem, kClose450}, "Chleb"},
        TPageBodies{"opening 5 on-line", {"0;0$h", kItem, kClose450}, "Chleb"},
        TPageBodies{"opening 5 with a NIP",
                    {"0;0;0;1;0$h5260001246\r", kItem, kClose450},
                    "NIP nabywcy: 5260001246"},
        TPageBodies{"opening Macedonian", {"0;0;0$h", kItem, kClose450}, "Chleb"},
        TPageBodies{"opening Kenyan with a reference",
                    {"0;1;0;0;0;1$hkLinia K\r\rREF-1\r", kItem, kClose450},
                    "Linia K"},
        TPageBodies{"lines 2, 3, 4 with a discount and a markup",
                    {"0$h", "1;0$lChleb\r1\rA/4.50/4.50//", "2;1$lMleko\r2\rB/3.00/6.00/1.00/",
                     "3;4$lSer\r1\rA/10.00/10.00/10/", "1$e00A\r20.50/20.50/"},
                    "narzut 10,00%"},
        TPageBodies{"lines 2004 with descriptions",
                    {"0$h", "1;1;16;1$lChleb\r1\rA/4.50/4.50/0.50/Promocja\rOpis chleba\r",
                     "2;0;0;0$lMleko\r1\rB/3.00/3.00/", "1$e00A\r7.00/7.00/"},
                    "Mleko"},
        TPageBodies{"lines 2005 without a description number",
                    {"0$h", "1;0;^lChleb\r590\r1\rA/4.50/4.50//\r", kClose450},
                    "Chleb"},
        TPageBodies{"lines Kosovo",
                    {"0$h", "1;0$lIDX1\rChleb\rrazowy\r\r1\rA/4.50/4.50/",
                     "2;1$lIDX2\rMleko\r\r\r2\rB/3.00/6.00/1.00/", "1$e00A\r9.50/9.50/"},
                    "Chleb razowy"},
        TPageBodies{"lines Kenyan", {"0$h", "1$lChleb\r1\rA/4.50/4.50/0/", kClose450}, "Chleb"},
        TPageBodies{"storno of a line",
                    {"0$h", kItem, "2$lMleko\r1\rB/3.00/3.00/", "0$lChleb\r1\rA/4.50/4.50/",
                     "1$e00A\r3.00/3.00/"},
                    "STORNO"},
        TPageBodies{"deposit lines",
                    {"0$h", kItem, "6$lButelka\r2\rP/0.50/1.00/", "1$e00A\r5.50/4.50/"},
                    "Opak. pobrane Butelka"},
        TPageBodies{
            "deposits page",
            {"0$h", kItem, "6$d5.00/", "7$d2.00/", "10$d1.00/Butelka\r12\r", "1$e00A\r6.50/4.50/"},
            "Kaucja zwrócona"},
        TPageBodies{"payment forms",
                    {"0$h", kItem, "1;0$b2.00/\r", "1;1$b2.50/Visa\r", "1$e00A\r0/4.50/"},
                    "Karta Visa"},
        TPageBodies{"currency payment",
                    {"0$h", kItem, "1;7;0;0;0;0$b45000/EUR\r1.00\r4.50/", "1$e00A\r0/4.50/"},
                    "Waluta EUR"},
        TPageBodies{"Macedonian payment form",
                    {"0$h", kItem, "1;0$b4.50/\rMKD\r", "1$e00A\r0/4.50/"},
                    "Gotówka"}));

// For example, a 65-character additional line gives 1513. A second discount on the same line gives
// 20. A taxi closing of 3.10 against 3.00 gives 27.
INSTANTIATE_TEST_SUITE_P(
    ClosingPages, TSalesErrorTest,
    ::testing::Values(
        TErrorCase{"additional lines without a receipt", {}, "1^tLinia\r", 21},
        TErrorCase{"no additional line", {"0$h"}, "0^t", 23},
        TErrorCase{
            "eleven additional lines", {"0$h"}, "11^t1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r", 23},
        TErrorCase{"additional lines missing", {"0$h"}, "2^tLinia\r", 15},
        TErrorCase{"additional line too long", {"0$h"}, "1^t" + std::string(65, 'x') + "\r", 1513},
        TErrorCase{"item discount without a receipt", {}, "1;0^dChleb\r4.50/10/", 21},
        TErrorCase{"item discount of an unknown item", {"0$h", kItem}, "1;0^dMleko\r4.50/10/", 16},
        TErrorCase{"item discount on a wrong value", {"0$h", kItem}, "1;0^dChleb\r4.40/10/", 20},
        TErrorCase{"item discount of it all", {"0$h", kItem}, "3;0^dChleb\r4.50/4.50/", 1004},
        TErrorCase{"item discount kind 0", {"0$h", kItem}, "0;0^dChleb\r4.50/10/", 4},
        TErrorCase{"second item discount of one line",
                   {"0$h", kItem, "1;0^dChleb\r4.50/10/"},
                   "1;0^dChleb\r4.50/10/",
                   20},
        TErrorCase{"item discount in pharmacy", {"0;0$s", kDrug}, "1;0^dApap\r5.00/10/", 82},
        TErrorCase{"invoice check in a receipt", {"0$h", kItem}, "0$jChleb\r1\rA/4.50/", 21},
        TErrorCase{"invoice check 1$j", {kInvoiceOpen, kItem}, "1$jChleb\r1\rA/4.50/", 4},
        TErrorCase{"taxi without registration", {}, "1@th\rJan\r", 1507},
        TErrorCase{"taxi inside a receipt", {"0$h"}, "1@thWA 1\rJan\r", 1002},
        TErrorCase{"taxi tariff 5", {}, "5@thWA 1\rJan\r", 4},
        TErrorCase{"taxi line without a receipt", {}, "1@tlKurs\r1\rA/3.00/3.00/", 21},
        TErrorCase{"taxi line in a receipt", {"0$h"}, "1@tlKurs\r1\rA/3.00/3.00/", 82},
        TErrorCase{"taxi close without a receipt", {}, "@teJan\r0/3.00/", 29},
        TErrorCase{"taxi close with a wrong total",
                   {"1@thWA 1\rJan\r", "1@tlKurs\r1\rA/3.00/3.00/"},
                   "@teJan\r0/3.10/",
                   27},
        TErrorCase{"taxi cancel of a receipt", {"0$h"}, "@tc", 82}));

// The rules the discount commands and the closings share: the state of the
// receipt, the description that follows a number above 15, the limits of a
// discount, the fields every closing begins and ends with.
INSTANTIATE_TEST_SUITE_P(
    SharedRules, TSalesErrorTest,
    ::testing::Values(
        TErrorCase{"group discount after a payment",
                   {"0$h", kItem, "1;0$b2.00/\r"},
                   "0;1;0$L4.50/10/",
                   91},
        TErrorCase{"item discount after a payment",
                   {"0$h", kItem, "1;0$b2.00/\r"},
                   "1;0^dChleb\r4.50/10/",
                   91},
        TErrorCase{"group discount in pharmacy", {"0;0$s", kDrug}, "0;1;0$L5.00/10/", 82},
        TErrorCase{"subtotal discount in pharmacy", {"0;0$s", kDrug}, "1;0$Y5.00/10/", 82},
        TErrorCase{
            "group discount without its description", {"0$h", kItem}, "0;1;16$L4.50/10/", 15},
        TErrorCase{
            "item discount without its description", {"0$h", kItem}, "1;16^dChleb\r4.50/10/", 15},
        TErrorCase{
            "subtotal discount without its description", {"0$h", kItem}, "1;16$Y4.50/10/", 15},
        TErrorCase{"group discount of 100 %", {"0$h", kItem}, "0;1;0$L4.50/100.00/", 1004},
        TErrorCase{"item discount of 100 %", {"0$h", kItem}, "1;0^dChleb\r4.50/100.00/", 1004},
        TErrorCase{"subtotal discount of 100 %", {"0$h", kItem}, "1;0$Y4.50/100.00/", 1004},
        TErrorCase{"group discount of nothing", {"0$h", kItem}, "0;1;0$L4.50/0/", 1004},
        TErrorCase{"item discount with one parameter", {"0$h", kItem}, "1^dChleb\r4.50/10/", 3},
        TErrorCase{"pharmacy storno of a drug never sold",
                   {"0;0$s", kDrug},
                   "0$aIbum\r1\rR\rA/5.00/5.00/2.00/",
                   22},
        TErrorCase{"receipt storno of an item never sold",
                   {"0$h", kItem},
                   "0$lMleko\r1\rA/4.50/4.50/",
                   22},
        TErrorCase{"receipt closing of 100 %", {"0$h", kItem}, "1;100$e00A\r0/4.50/", 1004},
        TErrorCase{"receipt closing with footer of 100 %",
                   {"0$h", kItem},
                   "1;100;0;0$e00A\r0/4.50/",
                   1004},
        TErrorCase{"receipt closing without cashier", {"0$h", kItem}, "1$e", 25},
        TErrorCase{"receipt closing without its footer", {"0$h", kItem}, "1;0;2;0$e00A\rX\r", 15},
        TErrorCase{"receipt closing without payment", {"0$h", kItem}, "1$e00A\r", 26},
        TErrorCase{"receipt closing without total", {"0$h", kItem}, "1$e00A\r0/", 27},
        TErrorCase{"pharmacy closing without total", {"0;0$s", kDrug}, "1$e00A\r0/", 27},
        TErrorCase{"pharmacy closing without cashier", {"0;0$s", kDrug}, "1$e", 25},
        TErrorCase{"taxi close without driver",
                   {"1@thWA 1\rJan\r", "1@tlKurs\r1\rA/3.00/3.00/"},
                   "@te",
                   25},
        TErrorCase{"taxi close without total",
                   {"1@thWA 1\rJan\r", "1@tlKurs\r1\rA/3.00/3.00/"},
                   "@teJan\r0/",
                   27},
        TErrorCase{"invoice closing of 100 %",
                   {kInvoiceOpen, kItem},
                   "1;100;0;0;0;0;0;0;0;0;0;0;0;0;0$e00A\r\r\r\r0/4.50/",
                   1004},
        TErrorCase{"invoice closing without total",
                   {kInvoiceOpen, kItem},
                   "1;0;0;0;0;0;0;0;0;0;0;0;0;0;0$e00A\r\r\r\r0/",
                   27},
        // "$hk" is its own command, not "$h" followed by a "k".
        TErrorCase{"kenyan opening with five parameters", {}, "0;0;0;0;0$hk", 3},
        TErrorCase{"unknown command", {}, "0$q", 1022}));

TEST_F(TSalesTest, OpeningsWithACustomerIdKeepItUnderTheHeaderLines) {
  struct TCase {
    std::string body;
    TTransaction::Kind kind;
    std::vector<std::string> lines;
  };
  const TCase cases[] = {
      {"0;1;0;2;0$hSklep\r123456789\r",
       TTransaction::Kind::Receipt,
       {"Sklep", "REGON nabywcy: 123456789"}},
      {"0;2;0;3;0$sApteka\rul. Polna\r85010112345\r",
       TTransaction::Kind::Pharmacy,
       {"Apteka", "ul. Polna", "PESEL nabywcy: 85010112345"}},
      {"0;1$sApteka\r", TTransaction::Kind::Pharmacy, {"Apteka"}},
      {"0;0;0;0;0$h", TTransaction::Kind::Receipt, {}},
  };
  for (const auto& c : cases) {
    // A fresh model per case, so each opening starts with no transaction open.
    TPrinterModel fresh{[] { return kNow; }};
    fresh.Feed(BuildPacket(c.body, protocol::kSendNormal));
    EXPECT_EQ(fresh.State().lastError, 0) << c.body;
    EXPECT_TRUE(fresh.Transaction().open) << c.body;
    EXPECT_EQ(fresh.Transaction().kind, c.kind) << c.body;
    // extraLines holds the header lines followed by the id under its type's label: type 2 REGON
    // and type 3 PESEL.
    EXPECT_EQ(fresh.Transaction().extraLines, c.lines) << c.body;
  }
}

TEST_F(TSalesTest, AdditionalLinesArePrintedUnderTheSaleLines) {
  Ok(ctl::BeginTransaction(opts, 0));
  Ok(Item(1, "Klej", "1", "A", "6.00", "6.00"));
  OkBody("2^t" + Text("Zwrot w ciągu 14 dni") + "\r" + Text("Dziękujemy") + "\r");
  OkBody("1$e00A\r6.00/6.00/");
  const std::string text = LastDocument();
  const auto item = text.find("Klej");
  const auto first = text.find("Zwrot w ciągu 14 dni");
  const auto second = text.find("Dziękujemy");
  const auto sum = text.find("SUMA PLN");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_LT(item, first);
  EXPECT_LT(first, second);
  // Order on paper: the sale line, both additional lines, then the sum.
  EXPECT_LT(second, sum);
}

TEST_F(TSalesTest, ItemDiscountAndMarkupChangeTheirLines) {
  Ok(ctl::BeginTransaction(opts, 0));
  Ok(Item(1, "Klej", "2", "A", "10.00", "20.00"));
  Ok(Item(2, "Cukier", "1", "B", "4.00", "4.00"));
  OkBody("1;16^dKlej\r20.00/10/" + Text("hurt") + "\r");  // -2.00
  OkBody("4;0^dCukier\r4.00/0.50/");                      // +0.50
  // The total the printer holds now is 22.50.
  SendBody("1$e00A\r0/24.00/");
  EXPECT_EQ(Error(), 27);
  OkBody("1$e00A\r0/22.50/");
  const std::string text = LastDocument();
  for (const char* part : {"rabat 10,00% hurt", "-2,00", "18,00 A", "narzut", "4,50 B", "22,50"})
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  EXPECT_EQ(model.State().dailyTotals[0], 1800);
  EXPECT_EQ(model.State().dailyTotals[1], 450);
}

TEST_F(TSalesTest, InvoiceVerificationComparesTheLinesInOrder) {
  OkBody(kInvoiceOpen);
  Ok(Item(1, "Chleb", "1", "A", "4.50", "4.50"));
  Ok(Item(2, "Mleko", "2", "B", "3.00", "6.00"));
  Ok(Item(3, "Ser", "1", "A", "9.00", "9.00"));
  // The reversed line is excluded, so the invoice holds Chleb and Mleko only.
  Ok(Item(0, "Ser", "1", "A", "9.00", "9.00"));  // storno: not on the invoice
  // A check gives each line's value, not its price: 6.00 for 2 × 3.00.
  const std::string chleb = "Chleb\r1\rA/4.50/", mleko = "Mleko\r2\rB/6.00/";
  const struct {
    const char* what;
    std::string lines;
    std::string answer;
  } cases[] = {
      {"all agree", chleb + mleko, "1$J0/2/0/"},
      {"second differs", chleb + "Mleko\r2\rA/6.00/", "1$J1/2/2/"},
      {"quantity differs", "Chleb\r2\rA/4.50/" + mleko, "1$J1/2/1/"},
      {"one missing", chleb, "1$J1/1/2/"},
      {"one more", chleb + mleko + "Ser\r1\rA/9.00/", "1$J1/3/3/"},
  };
  for (const auto& c : cases) {
    std::string answer;
    for (const auto& a : model.Feed(BuildPacket("0$j" + c.lines)))
      answer += a.bytes;
    EXPECT_EQ(answer, BuildPacket(c.answer)) << c.what;
    EXPECT_EQ(Error(), 0) << c.what;
  }
  EXPECT_TRUE(model.Transaction().open);  // a check changes nothing
}

TEST_F(TSalesTest, TaxiReceiptFromOpeningToCloseAndCancel) {
  model.MutableState().cash = 1000;
  OkBody("2@th" + Text("WA 12345") + "\r" + Text("Jan Żak") + "\r");
  EXPECT_EQ(model.Transaction().kind, TTransaction::Kind::Taxi);
  // 12.5 × 3.00 = 37.50. The baggage brings the total to 42.50, and 50.00 paid leaves 7.50 change.
  OkBody("1@tlKurs\r12.5\rA/3.00/37.50/");
  OkBody("2@tl" + Text("Bagaż") + "\r1\rA/5.00/5.00/");
  OkBody("@te" + Text("Jan Żak") + "\r50.00/42.50/");
  const std::string text = LastDocument();
  for (const char* part : {"TAXI, taryfa 2", "Nr rej.: WA 12345", "Kierowca: Jan Żak", "Kurs",
                           "12,5 x 3,00", "Bagaż", "SUMA PLN", "42,50", "Reszta", "7,50"})
    EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
  EXPECT_EQ(model.State().receiptNumber, 1);
  EXPECT_EQ(model.State().cash, 1000 + 4250);

  OkBody("1@thWA 1\r\r");
  OkBody("1@tlKurs\r1\rA/3.00/3.00/");
  OkBody("@tc");
  EXPECT_FALSE(model.Transaction().open);
  EXPECT_TRUE(Contains(LastDocument(), "PARAGON ANULOWANY")) << LastDocument();
  // A cancelled taxi receipt keeps the receipt number at 1.
  EXPECT_EQ(model.State().receiptNumber, 1);
  OkBody("@tc");  // nothing open: harmless
}

}  // namespace
}  // namespace kestra::emulator
