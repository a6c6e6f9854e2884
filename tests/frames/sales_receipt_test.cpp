// Copyright (c) 2026 Kestra workbench developers.
// The receipt-side sales pages: their command bodies as tables, then the pages driven
// through their widgets against the printer emulator.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>

#include "controller/decimal_separator.h"
#include "emulator/paper_roll.h"
#include "emulator/printer_model.h"
#include "frames/frames_fixture.h"
#include "frames/page_declaration.h"
#include "frames/sales_receipt_builders.h"
#include "frames/sales_receipt_frames.h"
#include "protocol/notation.h"
#include "protocol/packet.h"

namespace kestra::frames {
namespace {

using controller::TDocumentOptions;
using protocol::CharacterSet;

// Windows-1250 options: converted texts are the Windows-1250 bytes themselves.
TDocumentOptions Windows() {
  // Options with the character set switched to Windows-1250; tests compare against literal byte
  // strings through this, so Convert leaves their text as written.
  TDocumentOptions o;
  o.characterSet = CharacterSet::Windows1250;
  return o;
}

// Both sides of a body comparison go through this, so a failure prints CR and other control bytes
// in the short notation while whole bodies are still compared.
std::string Shown(const std::string& body) {
  return protocol::ToNotation(body, protocol::NotationTable::Short);
}

// Takes the values by copy and stores the grid under the given name with PutGrid, so a test builds
// page values and a grid in one expression.
TValues WithGrid(TValues v, const std::string& name, const TGrid& grid) {
  PutGrid(v, name, grid);
  return v;
}

// The exact message of a builder's refusal; empty when it built.
template <class F>
std::string Refusal(F&& build) {
  // Only ESalesInputError is caught; any other exception escapes and fails the test, so an empty
  // result means the builder returned normally.
  try {
    build();
  } catch (const ESalesInputError& e) {
    return e.what();
  }
  return {};
}

// A printer model fed with command bodies; each must be taken.
class TPrinterBodies {
 public:
  // The body is wrapped in a normal-send packet before it is fed. lastError is checked after each
  // feed, so a rejected body is reported with its label and readable form, and later bodies are
  // still fed.
  void Take(const std::string& body, const std::string& what) {
    printer_.Feed(protocol::BuildPacket(body, protocol::kSendNormal));
    EXPECT_EQ(printer_.State().lastError, 0) << what << ": " << Shown(body);
  }
  // Bodies are fed in order under one label, because each command acts on the transaction the
  // earlier ones left.
  void Take(const TPackets& bodies, const std::string& what) {
    for (const auto& b : bodies) {
      Take(b, what);
    }
  }
  const emulator::TTransaction& Transaction() const { return printer_.Transaction(); }

 private:
  // The model gets a function that always returns the same time_t, so anything it stamps is the
  // same in every run.
  emulator::TPrinterModel printer_{[] { return std::time_t{1800000000}; }};
};

// Values for the receipt lines page: the version as decimal text and the first line number as a
// string, so tests can pass non-numbers. The ticket flag goes as "1" or "0", and the rows go under
// "Lines".
TValues Lines(int version, const TGrid& grid, const char* lineNumber = "1", bool ticket = false) {
  return WithGrid({{"Protocol", std::to_string(version)},
                   {"LineNumber", lineNumber},
                   {"TicketVersion", ticket ? "1" : "0"}},
                  "Lines", grid);
}

// Values for the payment forms page: protocol and operation as decimal text, with the rows under
// "PaymentForms".
TValues Payments(int protocol, int operation, const TGrid& grid) {
  return WithGrid(
      {{"Protocol", std::to_string(protocol)}, {"Operation", std::to_string(operation)}},
      "PaymentForms", grid);
}

// --- Receipt and invoice opening ------------------------------------------------

TEST(ReceiptOpenCommand, BuildsEachProtocolsBody) {
  // Twelve lines, more than the ten the oldest protocols take, so one case shows lines eleven and
  // twelve being cut.
  const std::string twelve = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12";
  // Each case has the label printed on failure, the page values and the exact body expected with
  // Windows-1250 text.
  const struct {
    const char* what;
    TValues values;
    std::string body;
  } cases[] = {
      {"5, ON-LINE, nothing else", {{"Protocol", "4"}, {"ReceiptType", "0"}}, "0;0$h"},
      {"5, OFF-LINE with lines and a NIP",
       {{"Protocol", "4"},
        {"ReceiptType", "1"},
        {"LinesCount", "3"},
        {"AdditionalLines", "Linia 1\nLinia 2\n"},
        {"CustomerIdType", "1"},
        {"CustomerId", "1234563218"}},
       "3;2;0;1;0$hLinia 1\rLinia 2\r1234563218\r"},
      {"5, PL prefix alone brings the customer part",
       {{"Protocol", "4"}, {"ReceiptType", "0"}, {"PLInNIP", "1"}},
       "0;0;0;0;1$h"},
      {"1, 2, 3: no customer part, ten lines at most",
       {{"Protocol", "0"},
        {"ReceiptType", "0"},
        {"AdditionalLines", twelve},
        {"CustomerIdType", "2"},
        {"CustomerId", "9"}},
       "0;10$h1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r"},
      {"4: the line count alone",
       {{"Protocol", "1"}, {"ReceiptType", "1"}, {"LinesCount", "5"}},
       "5$h"},
      {"Apteczna: three lines at most, REGON",
       {{"Protocol", "2"},
        {"ReceiptType", "0"},
        {"AdditionalLines", "A\nB\nC\nD"},
        {"CustomerIdType", "2"},
        {"CustomerId", "123"}},
       "0;3;0;2;0$sA\rB\rC\r123\r"},
      {"Macedońska, OFF-LINE return",
       {{"Protocol", "3"}, {"ReceiptType", "3"}, {"LinesCount", "2"}},
       "2;0;1$h"},
      {"Macedońska, ON-LINE return", {{"Protocol", "3"}, {"ReceiptType", "2"}}, "0;0;1$h"},
      {"Kenijska, debit note OFF-LINE with PESEL and reference",
       {{"Protocol", "5"},
        {"ReceiptType", "7"},
        {"LinesCount", "4"},
        {"AdditionalLines", "X"},
        {"CustomerIdType", "3"},
        {"CustomerId", "PES"},
        {"ReferenceNumber", "R1"}},
       "4;1;0;3;0;3$hkX\rPES\rR1\r"},
      {"Kenijska, reference without customer: a lone CR first",
       {{"Protocol", "5"}, {"ReceiptType", "0"}, {"ReferenceNumber", "R1"}},
       "0;0;0;0;0;0$hk\rR1\r"},
      {"Kenijska, nothing else", {{"Protocol", "5"}, {"ReceiptType", "0"}}, "0;0;0;0;0;0$hk"},
      {"Kenijska, credit note of the whole: index 4 takes the line count",
       {{"Protocol", "5"}, {"ReceiptType", "4"}, {"LinesCount", "1"}},
       "1;0;0;0;0;2$hk"},
  };
  // Windows() is used, so the expected bodies hold the typed text byte for byte.
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(ReceiptOpenCommand(c.values, Windows())), Shown(c.body)) << c.what;
  }
}

TEST(ReceiptOpenCommand, ConvertsTextsAndRefusesABadLineCount) {
  TDocumentOptions mazovia;  // the workbench's default set
  // The expected body converts the same word through Utf8ToCp1250 and the same options. The test
  // therefore checks that conversion happens without depending on the set's table.
  const TValues v = {{"Protocol", "0"}, {"ReceiptType", "0"}, {"AdditionalLines", "Żółw"}};
  EXPECT_EQ(ReceiptOpenCommand(v, mazovia),
            "0;1$h" + mazovia.Convert(emulator::Utf8ToCp1250("Żółw")) + "\r");

  // The count matters (OFF-LINE) and is not a number.
  for (const char* count : {"", "x", "-1"}) {
    // With receipt type 1 the line count is used, so an empty count, letters and a negative number
    // each give the same refusal message.
    EXPECT_EQ(Refusal([&] {
                ReceiptOpenCommand({{"Protocol", "4"}, {"ReceiptType", "1"}, {"LinesCount", count}},
                                   Windows());
              }),
              "Pole „Ilość linii” musi zawierać liczbę całkowitą nieujemną.")
        << count;
  }
  // ON-LINE does not use it.
  EXPECT_EQ(
      ReceiptOpenCommand({{"Protocol", "4"}, {"ReceiptType", "0"}, {"LinesCount", "x"}}, Windows()),
      "0;0$h");
}

TEST(ReceiptOpenCommand, ReceiptTypesFollowTheProtocol) {
  // The item list depends on the protocol index: index 0 offers two receipt types, index 3 ends
  // with the OFF-LINE return, and index 5 offers eight, whose fifth is the whole credit note.
  EXPECT_EQ(ReceiptTypeItems(0).size(), 2u);
  EXPECT_EQ(ReceiptTypeItems(3).back(), "Paragon OFF-LINE - zwrot");
  EXPECT_EQ(ReceiptTypeItems(5).size(), 8u);
  EXPECT_EQ(ReceiptTypeItems(5)[4], "Credit Note ON-LINE - całość");
}

TEST(InvoiceOpenCommand, BuildsTheHeaderOfEachInvoiceType) {
  // Every text field of the invoice opening is filled here, so each case states only the fields
  // that differ.
  const TValues base = {{"Number", "FV/1"},
                        {"AdditionalCopyCount", "1"},
                        {"PaymentType", "Przelew"},
                        {"Customer", "Odb"},
                        {"Seller", "Wys"},
                        {"SystemNumber", "S1"},
                        {"Buyer", "Nab"}};
  // Copies base and then assigns each extra key, so an extra value replaces the base one.
  const auto with = [&](TValues extra) {
    TValues v = base;
    for (const auto& [k, value] : extra) {
      v[k] = value;
    }
    return v;
  };
  // The texts that follow the number and additional lines in every case, each ended by CR. The
  // payment date, when used, comes right before them.
  const std::string tail = "\rPrzelew\rOdb\rWys\rS1\rNab\r";
  const struct {
    const char* what;
    TValues values;
    std::string body;
  } cases[] = {
      {"pharmacy online, two lines, original, margin, form 2, PL",
       with({{"InvoiceType", "3"},
             {"AdditionalLines", "Firma\nul. Prosta 1"},
             {"Description", "1"},
             {"AddMargin", "1"},
             {"FormType", "2"},
             {"PLInNIP", "1"}}),
       "0;2;2;1;1;2;1;0;0;1;1$hFV/1\rFirma\rul. Prosta 1\r" + tail},
      {"offline without lines: three empty ones, signatures, payment date",
       with({{"InvoiceType", "0"},
             {"AddPlaceForSigns", "1"},
             {"UsePaymentDate", "1"},
             {"PaymentDate", "2026-12-24 10:00:00"}}),
       "1;3;1;0;0;0;1;0;0;0;0$hFV/1\r\r\r\r24-12-2026" + tail},
      {"online", with({{"InvoiceType", "1"}, {"AdditionalLines", "A"}}),
       "0;1;1;0;0;0;1;0;0;1;0$hFV/1\rA\r" + tail},
      {"pharmacy offline, nine lines cut to eight",
       with({{"InvoiceType", "2"}, {"AdditionalLines", "1\n2\n3\n4\n5\n6\n7\n8\n9"}}),
       "1;8;2;0;0;0;1;0;0;1;0$hFV/1\r1\r2\r3\r4\r5\r6\r7\r8\r" + tail},
  };
  // The same Windows() options and Shown comparison as for receipts. The cut from nine lines to
  // eight and the three empty lines of an offline invoice without lines show up as CR runs.
  for (const auto& c : cases) {
    EXPECT_EQ(Shown(InvoiceOpenCommand(c.values, Windows())), Shown(c.body)) << c.what;
  }
  // A copy count that is not a number is refused with the field's own message.
  EXPECT_EQ(Refusal([&] {
              InvoiceOpenCommand(with({{"AdditionalCopyCount", "jedna"}}), Windows());
            }),
            "Pole „Ilość dodatkowych kopii” musi zawierać liczbę całkowitą nieujemną.");
}

// Every opening body must be accepted by the printer model, which must then report an open
// transaction of the expected kind. The pharmacy protocol opens a pharmacy transaction, and the
// rest open plain receipts.
TEST(OpeningCommands, PrinterTakesEachOpening) {
  TDocumentOptions o;
  const struct {
    const char* what;
    TValues values;
    emulator::TTransaction::Kind kind;
  } cases[] = {
      {"1, 2, 3",
       {{"Protocol", "0"}, {"ReceiptType", "0"}, {"AdditionalLines", "Linia"}},
       emulator::TTransaction::Kind::Receipt},
      {"4",
       {{"Protocol", "1"}, {"ReceiptType", "1"}, {"LinesCount", "3"}},
       emulator::TTransaction::Kind::Receipt},
      {"Apteczna",
       {{"Protocol", "2"},
        {"ReceiptType", "0"},
        {"AdditionalLines", "A\nB"},
        {"CustomerIdType", "1"},
        {"CustomerId", "1234563218"}},
       emulator::TTransaction::Kind::Pharmacy},
      {"Macedońska",
       {{"Protocol", "3"}, {"ReceiptType", "2"}},
       emulator::TTransaction::Kind::Receipt},
      {"5",
       {{"Protocol", "4"}, {"ReceiptType", "0"}, {"CustomerIdType", "3"}, {"CustomerId", "9"}},
       emulator::TTransaction::Kind::Receipt},
      {"Kenijska",
       {{"Protocol", "5"},
        {"ReceiptType", "3"},
        {"LinesCount", "2"},
        {"CustomerIdType", "1"},
        {"CustomerId", "1234563218"},
        {"ReferenceNumber", "R-1"}},
       emulator::TTransaction::Kind::Receipt},
  };
  // A fresh printer for each case, so the kind it reports comes from this opening alone.
  for (const auto& c : cases) {
    TPrinterBodies printer;
    printer.Take(ReceiptOpenCommand(c.values, o), c.what);
    EXPECT_TRUE(printer.Transaction().open) << c.what;
    EXPECT_EQ(printer.Transaction().kind, c.kind) << c.what;
  }

  // The invoice options command must follow an open invoice under both option protocols and leave
  // the transaction an invoice.
  for (const char* protocol : {"0", "1"}) {
    TPrinterBodies printer;
    printer.Take(InvoiceOpenCommand({{"InvoiceType", "1"},
                                     {"Number", "FV/1"},
                                     {"AdditionalCopyCount", "1"},
                                     {"UsePaymentDate", "1"},
                                     {"PaymentDate", "2027-01-31 00:00:00"}},
                                    o),
                 "invoice");
    // The page values go through InvoiceOptionsFromValues first. The printing options string ticks
    // positions 0, 5 and 6.
    printer.Take(
        InvoiceOptionsCommand(InvoiceOptionsFromValues({{"Protocol", protocol},
                                                        {"AdditionalCopyCount", "1"},
                                                        {"SaleDate", "2027-01-15 08:00:00"},
                                                        {"PrintingOptions", "1000011"},
                                                        {"AdditionalInfo", "Uwagi"},
                                                        {"Buyer", "Nab"}}),
                              o),
        std::string("options ") + protocol);
    EXPECT_EQ(printer.Transaction().kind, emulator::TTransaction::Kind::Invoice);
  }
}

// One printer takes the whole sale in order: opening, a line, an advance, the buyer, deposits,
// payment forms, a cancellation, an authorized payment and the printout after the receipt.
TEST(SaleCommands, PrinterTakesDepositsPaymentsAndTheRest) {
  TDocumentOptions o;
  TPrinterBodies printer;
  // A bare opening body starts the receipt that all later commands need.
  printer.Take("0$h", "open");
  printer.Take(ReceiptLinesCommands(Lines(0, {{"Chleb", "2", "A", "3.50", "7.00"}}), o).packets,
               "line");
  printer.Take(AdvanceCommand({{"Action", "0"},
                               {"ArticleName", "Meble"},
                               {"TaxRate", "A"},
                               {"Amount", "100.00"},
                               {"ExtraCharge", "5.00"}},
                              o),
               "advance");
  printer.Take(BuyerIdentifierCommand({{"IdentifierType", "0"}, {"Identifier", "1234563218"}}, o),
               "buyer");
  // Three deposit rows: taken with a name and a number, taken with a negative amount (its
  // cancellation) and returned. Each adds one deposit to the transaction.
  printer.Take(DepositCommands(WithGrid({}, "Deposits",
                                        {{"Pobrana", "1.00", "Butelka", "2"},
                                         {"Pobrana", "-1.00"},
                                         {"Zwrócona", "0.50"}}),
                               o),
               "deposits");
  EXPECT_EQ(printer.Transaction().deposits.size(), 3u);
  // Three protocols times three rows declare nine payment forms.
  for (int protocol : {0, 1, 2}) {
    printer.Take(PaymentFormCommands(Payments(protocol, 0,
                                              {{"Gotówka", "1.00", "", "MKD"},
                                               {"Karta", "2.00", "Visa", "MKD"},
                                               {"Waluta", "4.50", "", "EUR", "1", "4.5", "Tak"}}),
                                     o),
                 "payments " + std::to_string(protocol));
  }
  // Operation 1 cancels the card form. The authorized payment then declares one more, so the count
  // stays nine.
  printer.Take(PaymentFormCommands(Payments(0, 1, {{"Karta", "2.00", "Visa"}}), o), "cancel");
  printer.Take(AuthorizedPaymentCommand({{"Operation", "0"},
                                         {"PaymentForm", "1"},
                                         {"Authorization", "1"},
                                         {"Amount", "3.00"},
                                         {"Name", "Visa"},
                                         {"Cashback", ""}},
                                        o),
               "authorized");
  // Nine declared, one cancelled, one with authorization.
  EXPECT_EQ(printer.Transaction().declaredPayments.size(), 9u);
  // Action 1 with a single line.
  printer.Take(
      PrintoutAfterReceiptCommands(WithGrid({{"Action", "1"}}, "Lines", {{"Dziękujemy"}}), o),
      "printout after the receipt");
}

// --- Receipt lines ----------------------------------------------------------------

TEST(ReceiptLinesCommands, BuildsOneRowOfEachVersion) {
  using R = std::vector<std::string>;
  // The base sale row. row() pads it to ten cells and overlays only the non-empty cells of its
  // argument. For example, row({"", "-2"}) keeps the name "Chleb" and sets the quantity to -2.
  const R bread = {"Chleb", "2", "A", "3.50", "7.00"};
  const auto row = [&](R extra) {
    R r = bread;
    r.resize(10);
    for (std::size_t i = 0; i < extra.size(); ++i) {
      if (!extra[i].empty()) {
        r[i] = extra[i];
      }
    }
    return r;
  };
  // A row holding one text at one column, so row(cell(5, "10%")) is the bread row with a discount
  // and nothing else.
  const auto cell = [](std::size_t column, const std::string& text) {
    R r(column + 1);
    r[column] = text;
    return r;
  };
  // In version 1 the rate P10 marks a deposit line: the body starts with 10 and the rate goes out
  // as plain "P".
  const R bottle = {"Butelka", "1", "P10", "0.50", "0.50"};
  const struct {
    const char* what;
    int version;
    R row;
    bool ticket;
    std::string body;
  } cases[] = {
      {"1", 0, bread, false, "1$lChleb\r2\rA/3.50/7.00/"},
      {"1, storno", 0, row({"", "-2"}), false, "0$lChleb\r2\rA/3.50/7.00/"},
      {"1, ticket printer", 0, bread, true, "1@L1Chleb\r2\rA/3.50/7.00/"},
      {"1, deposit paid out", 0, bottle, false, "10$lButelka\r1\rP/0.50/0.50/"},
      {"1, deposit without a number", 0, row({"Butelka", "1", "P", "0.50", "0.50"}), false,
       "6$lButelka\r1\rP/0.50/0.50/"},
      {"2, 3, 4, percentage", 1, row(cell(5, "10%")), false, "1;2$lChleb\r2\rA/3.50/7.00/10/"},
      {"2, 3, 4, amount markup", 1, row(cell(5, "-1.50")), false,
       "1;3$lChleb\r2\rA/3.50/7.00/1.50/"},
      {"2, 3, 4, percentage markup", 1, row(cell(5, "-5%")), false,
       "1;4$lChleb\r2\rA/3.50/7.00/5/"},
      {"2, 3, 4, no discount", 1, row({}), false, "1;0$lChleb\r2\rA/3.50/7.00//"},
      {"2004, discount with the default description", 2,
       row({"", "", "", "", "", "10%", "", "Opis"}), false,
       "1;2;16;0$lChleb\r2\rA/3.50/7.00/10/Opis\r"},
      {"2004, product text, no discount", 2, row(cell(8, "Towar")), false,
       "1;0;0;1$lChleb\r2\rA/3.50/7.00/Towar\r"},
      {"2004, numbered description", 2, row({"", "", "", "", "", "1.00", "3", "R"}), false,
       "1;1;3;0$lChleb\r2\rA/3.50/7.00/1.00/R\r"},
      {"2005", 3, row({"", "", "", "", "", "", "0", "", "K1"}), false,
       "1;0;0^lChleb\rK1\r2\rA/3.50/7.00//\r"},
      {"2005, ticket printer", 3, row({"", "", "", "", "", "10%", "2", "Rab", "K1"}), true,
       "1;2;2@L2Chleb\rK1\r2\rA/3.50/7.00/10/Rab\r"},
      {"2005, deposit with its code", 3,
       row({"Butelka", "1", "P7", "0.50", "0.50", "", "", "", "K9"}), false,
       "7^lButelka\rK9\r1\rP/0.50/0.50/"},
      {"Macedońska ignores the tick and the oil column", 5,
       row({"", "", "", "", "", "", "1", "", "K", "OIL"}), true,
       "1;0;1^lChleb\rK\r2\rA/3.50/7.00//\r"},
      {"Kosowska", 4, row({"", "", "", "", "", "", "IDX", "N2", "N3"}), false,
       "1;0$lIDX\rChleb\rN2\rN3\r2\rA/3.50/7.00/"},
      {"Kosowska, discount", 4, row(cell(5, "1.00")), false,
       "1;1$l\rChleb\r\r\r2\rA/3.50/7.00/1.00/"},
      {"Kosowska, P6 is an ordinary rate", 4, row({"Butelka", "1", "P6", "0.50", "0.50"}), true,
       "1;0$l\rButelka\r\r\r1\rP6/0.50/0.50/"},
      {"Kenijska", 6, row(cell(5, "44")), true, "1$lChleb\r2\rA/3.50/7.00/44/"},
      {"Kenijska, HS code not a number", 6, row(cell(5, "4x")), false,
       "1$lChleb\r2\rA/3.50/7.00/0/"},
      {"Kenijska, deposit", 6, bottle, false, "10$lButelka\r1\rP/0.50/0.50/"},
  };
  // Every case has one named row, so exactly one packet is built. Starting from line number "1",
  // the next number is always 2.
  for (const auto& c : cases) {
    const auto out = ReceiptLinesCommands(Lines(c.version, {c.row}, "1", c.ticket), Windows());
    ASSERT_EQ(out.packets.size(), 1u) << c.what;
    EXPECT_EQ(Shown(out.packets[0]), Shown(c.body)) << c.what;
    EXPECT_EQ(out.nextLineNumber, 2) << c.what;
  }
}

// The fourth row has no name, so rows stop there and "D" is never sent, although it has a name.
TEST(ReceiptLinesCommands, NumbersRowsUpToTheFirstWithoutAName) {
  const TGrid grid = {{"A", "1", "A", "1", "1"},
                      {"B", "-1", "A", "1", "1"},
                      {"C", "1", "A", "1", "1"},
                      {"", "1", "A", "1", "1"},
                      {"D", "1", "A", "1", "1"}};
  // Starting at 7: A gets 7. The storno B goes with 0 in its body but still uses up 8, and C gets
  // 9. That leaves 10 as the next number, with three rows sent.
  const auto out = ReceiptLinesCommands(Lines(0, grid, "7"), Windows());
  ASSERT_EQ(out.packets.size(), 3u);
  EXPECT_EQ(out.packets[0], "7$lA\r1\rA/1/1/");
  EXPECT_EQ(out.packets[1], "0$lB\r1\rA/1/1/");  // a storno still takes its place
  EXPECT_EQ(out.packets[2], "9$lC\r1\rA/1/1/");
  EXPECT_EQ(out.nextLineNumber, 10);
  EXPECT_EQ(out.rows, 3);

  // With no rows nothing is built, and the next number stays the one typed.
  const auto none = ReceiptLinesCommands(Lines(0, {}, "5"), Windows());
  EXPECT_TRUE(none.packets.empty());
  EXPECT_EQ(none.nextLineNumber, 5);
}

// A line number that is letters or empty is refused before any row is built.
TEST(ReceiptLinesCommands, RefusesNumbersThatAreNone) {
  const TGrid row = {{"A", "1", "A", "1", "1"}};
  EXPECT_EQ(Refusal([&] { ReceiptLinesCommands(Lines(0, row, "x"), Windows()); }),
            "Pole „Nr linii” musi zawierać liczbę całkowitą nieujemną.");
  EXPECT_EQ(Refusal([&] { ReceiptLinesCommands(Lines(0, row, ""), Windows()); }),
            "Pole „Nr linii” musi zawierać liczbę całkowitą nieujemną.");
  // In version 3 the row's discount description number must be a number: the first row's "0"
  // passes and the second row's empty cell is refused. The message counts rows from one.
  const TGrid second = {{"A", "1", "A", "1", "1", "", "0"}, {"B", "1", "A", "1", "1", "", ""}};
  EXPECT_EQ(Refusal([&] { ReceiptLinesCommands(Lines(3, second), Windows()); }),
            "Wiersz 2: pole „Nr opisu rab.” musi zawierać liczbę całkowitą nieujemną.");
  // In version 2 a row with a discount and a description number "x" is refused, naming row 1.
  EXPECT_EQ(Refusal([&] {
              ReceiptLinesCommands(Lines(2, {{"A", "1", "A", "1", "1", "5%", "x"}}), Windows());
            }),
            "Wiersz 1: pole „Nr opisu rab.” musi zawierać liczbę całkowitą nieujemną.");
}

// The locale separator is process-wide state, so it is saved, set to a comma for this test and
// restored at the end.
TEST(ReceiptLinesCommands, ConvertsTextsAndAppliesTheDecimalOverride) {
  const char before = controller::DecimalSeparator::LocaleSeparator();
  controller::DecimalSeparator::SetLocaleSeparator(',');
  TDocumentOptions mazovia;
  // Quantity, amounts and the discount are typed with commas; the discount goes out as 10,5 or
  // 10.5 without its percent sign.
  const TGrid grid = {{"Żółty ser", "1,5", "A", "4,00", "6,00", "10,5%"}};
  {
    // While the override lives, commas in amounts go out as dots: "1,5" becomes "1.5" and "10,5%"
    // becomes "10.5". Outside the block the same grid keeps its commas.
    controller::ScopedDecimalPoint override;
    const auto out = ReceiptLinesCommands(Lines(1, grid), mazovia);
    ASSERT_EQ(out.packets.size(), 1u);
    EXPECT_EQ(out.packets[0], "1;2$l" + mazovia.Convert(emulator::Utf8ToCp1250("Żółty ser")) +
                                  "\r1.5\rA/4.00/6.00/10.5/");
  }
  // Without the override the amounts go as typed.
  EXPECT_EQ(ReceiptLinesCommands(Lines(1, grid), Windows()).packets[0],
            "1;2$l" + emulator::Utf8ToCp1250("Żółty ser") + "\r1,5\rA/4,00/6,00/10,5/");
  controller::DecimalSeparator::SetLocaleSeparator(before);
}

// Every version's rows are taken by the printer: a sale, a discounted sale,
// a deposit and a storno of the sale, each into a receipt of its own.
TEST(ReceiptLinesCommands, PrinterTakesEveryVersionsRows) {
  TDocumentOptions o;
  // Seven versions times four variants. Variant 0 is a plain sale, 1 a 10% discount, 2 a deposit
  // line, and 3 a sale followed by its storno.
  for (int version = 0; version < 7; ++version) {
    for (int variant = 0; variant < 4; ++variant) {
      // For this version the deposit variant is skipped, and column 6 holds the index text that
      // version sends before the name.
      const bool kosovo = version == static_cast<int>(TLinesVersion::Kosovo);
      if (kosovo && variant == 2) {
        continue;  // no deposit lines in that protocol
      }
      std::vector<std::string> row = {"Chleb", "2", "A", "3.50", "7.00", "", "0", "Opis", "K1"};
      if (kosovo) {
        row[6] = "IDX";
      }
      if (variant == 1) {
        row[5] = "10%";
      } else if (variant == 2) {
        // The deposit row uses rate P6. In the Kosovo-like version P6 would be an ordinary rate,
        // which is why that variant is skipped there.
        row = {"Butelka", "2", "P6", "0.50", "1.00", "", "", "", "K2"};
      }
      // A fresh model for each combination, so each row lands in a receipt of its own and line
      // indexes start at 0.
      emulator::TPrinterModel printer([] { return std::time_t{1800000000}; });
      // Builds the packets for one row and feeds each, naming version and variant on any error.
      const auto send = [&](const std::vector<std::string>& cells) {
        for (const auto& p : ReceiptLinesCommands(Lines(version, {cells}), o).packets) {
          printer.Feed(protocol::BuildPacket(p, protocol::kSendNormal));
          EXPECT_EQ(printer.State().lastError, 0) << version << "/" << variant << " " << Shown(p);
        }
      };
      printer.Feed(protocol::BuildPacket("0$h", protocol::kSendNormal));
      send(row);
      // The same row is sent again with quantity -2, and the model must record it as the second
      // line, marked storno.
      if (variant == 3) {
        row[1] = "-2";
        send(row);
        ASSERT_EQ(printer.Transaction().lines.size(), 2u);
        EXPECT_TRUE(printer.Transaction().lines[1].storno) << version;
      }
      ASSERT_FALSE(printer.Transaction().lines.empty()) << version << "/" << variant;
      EXPECT_EQ(printer.Transaction().lines[0].depositLine, variant == 2) << version;
      // "1" and "Kenijska" have no discount column.
      const bool discounts = version != 0 && version != 6;
      // 10% of 7.00 is 70 in hundredths, recorded as an adjustment of -70. Versions without a
      // discount column must record 0.
      EXPECT_EQ(printer.Transaction().lines[0].adjustment, variant == 1 && discounts ? -70 : 0)
          << version;
    }
  }
}

// Pharmacy rows: name, quantity, prescription text, rate, three amounts and an optional
// description. A description switches the command to the ^a form, with the description right after
// the name.
TEST(PharmacyLinesCommands, BuildsPlainAndDescribedLines) {
  const TGrid grid = {{"Aspiryna", "1", "Rp", "A", "5.00", "5.00", "2.00"},
                      {"Witamina C", "-2", "", "B", "3.00", "6.00", "6.00", "500 mg"},
                      {"Syrop", "1", "Rp/2", "A", "9.99", "9.99", "0.00", "Dla dzieci"}};
  // Numbering starts at 4. The storno row goes with 0 and quantity 2 but uses up 5, so the third
  // row gets 6 and the next number is 7.
  const auto out = PharmacyLinesCommands(WithGrid({{"LineNumber", "4"}}, "Lines", grid), Windows());
  ASSERT_EQ(out.packets.size(), 3u);
  EXPECT_EQ(Shown(out.packets[0]), Shown("4$aAspiryna\r1\rRp\rA/5.00/5.00/2.00/"));
  // The storno keeps its empty prescription cell as an empty CR-ended field.
  EXPECT_EQ(Shown(out.packets[1]), Shown("0^aWitamina C\r500 mg\r2\r\rB/3.00/6.00/6.00/"));
  EXPECT_EQ(Shown(out.packets[2]), Shown("6^aSyrop\rDla dzieci\r1\rRp/2\rA/9.99/9.99/0.00/"));
  EXPECT_EQ(out.nextLineNumber, 7);
  EXPECT_EQ(Refusal([&] {
              PharmacyLinesCommands(WithGrid({{"LineNumber", "a"}}, "Lines", grid), Windows());
            }),
            "Pole „Nr linii” musi zawierać liczbę całkowitą nieujemną.");
}

// --- Deposits and payment forms -----------------------------------------------------

TEST(DepositCommands, SignsAndKindsPickTheCommand) {
  // The kind and the sign of the amount pick the number: taken 6, its cancellation 7, returned 10,
  // its cancellation 11. The amount goes without its sign, and a number without a name still sends
  // an empty name field.
  const struct {
    const char* what;
    std::vector<std::string> row;
    std::string body;
  } cases[] = {
      {"taken", {"Pobrana", "5"}, "6$d5/"},
      {"taken, negative: its cancellation", {"Pobrana", "-5"}, "7$d5/"},
      {"returned", {"Zwrócona", "2.50"}, "10$d2.50/"},
      {"returned, negative", {"Zwrócona", "-2.50"}, "11$d2.50/"},
      {"with a name", {"Pobrana", "5", "Butelka"}, "6$d5/Butelka\r"},
      {"with a number", {"Pobrana", "5", "", "12"}, "6$d5/\r12\r"},
      {"with both", {"Pobrana", "5", "Butelka", "12"}, "6$d5/Butelka\r12\r"},
  };
  for (const auto& c : cases) {
    // Each single row must give exactly one command.
    const auto out = DepositCommands(WithGrid({}, "Deposits", {c.row}), Windows());
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(Shown(out[0]), Shown(c.body)) << c.what;
  }
  // Rows without an amount are not deposits.
  EXPECT_EQ(DepositCommands(
                WithGrid({}, "Deposits", {{"Pobrana", ""}, {"Zwrócona", "1"}, {"Pobrana", ""}}),
                Windows()),
            TPackets{"10$d1/"});
  // A row with an amount but neither kind is refused, naming its row. Rows with an empty amount
  // are skipped without ending the list, unlike receipt lines.
  EXPECT_EQ(Refusal([&] {
              DepositCommands(WithGrid({}, "Deposits", {{"", "1"}}), Windows());
            }),
            "Wiersz 1: rodzaj kaucji musi być „Pobrana” albo „Zwrócona”.");
}

// The form name picks its code: cash 0 (its name is dropped), card 1, currency 7, voucher 10. In
// protocol 2 the currency code follows the name. A currency row sends its rate as an integer: four
// decimals by default, eight when the eighth cell says "Tak", which also sets the last field to 8.
// The change flag "Tak" sets the fifth field.
TEST(PaymentFormCommands, BuildsEachFormOfEachProtocol) {
  using R = std::vector<std::string>;
  const struct {
    const char* what;
    int protocol;
    int operation;
    R row;
    std::string body;
  } cases[] = {
      {"cash carries no name", 0, 0, {"Gotówka", "10.00", "ignored"}, "1;0$b10.00/\r"},
      {"card", 1, 0, {"Karta", "20.00", "Visa"}, "1;1$b20.00/Visa\r"},
      {"card cancelled", 0, 1, {"Karta", "20.00", "Visa"}, "2;1$b20.00/Visa\r"},
      {"Macedońska card", 2, 0, {"Karta", "20.00", "Visa", "MKD"}, "1;1$b20.00/Visa\rMKD\r"},
      {"Macedońska cash", 2, 0, {"Gotówka", "10.00", "", "MKD"}, "1;0$b10.00/\rMKD\r"},
      {"currency with change",
       0,
       0,
       {"Waluta", "45.00", "", "EUR", "10", "4.5", "Tak"},
       "1;7;0;0;1;0$b45000/EUR\r10\r45.00/"},
      {"currency, increased precision",
       0,
       0,
       {"Waluta", "41.23", "", "EUR", "10", "4.12345678", "", "Tak"},
       "1;7;0;0;0;8$b412345678/EUR\r10\r41.23/"},
      {"voucher", 0, 0, {"Voucher", "5", "V-1"}, "1;10$b5/V-1\r"},
  };
  for (const auto& c : cases) {
    // Operation 0 declares with a leading 1, and operation 1 cancels with a leading 2.
    const auto out = PaymentFormCommands(Payments(c.protocol, c.operation, {c.row}), Windows());
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(Shown(out[0]), Shown(c.body)) << c.what;
  }
  // A row with an empty kind is skipped, and "Bon" takes code 3.
  EXPECT_EQ(PaymentFormCommands(Payments(0, 0, {{"", "1"}, {"Bon", "2"}}), Windows()),
            TPackets{"1;3$b2/\r"});
  EXPECT_EQ(Refusal([&] {
              PaymentFormCommands(Payments(0, 0, {{"Bitcoin", "1"}}), Windows());
            }),
            "Wiersz 1: nieznana forma płatności „Bitcoin”.");
  // The empty first row still counts for numbering, so the bad rate is reported as row 2.
  EXPECT_EQ(Refusal([&] {
              PaymentFormCommands(Payments(0, 0, {{}, {"Waluta", "1", "", "EUR", "1", "kurs"}}),
                                  Windows());
            }),
            "Wiersz 2: kurs waluty musi być liczbą nieujemną.");
}

// The rate is scaled to four decimals, or eight with precision, and rounded half up at the last
// place: 4.12345 gives 41235 and 4.12344 gives 41234. A comma works like a dot. Letters, an empty
// rate, negatives and two dots are refused. Fifteen integer digits still go, while sixteen, or a
// precision rate smaller than the half-up threshold, give no value.
TEST(PaymentFormCommands, RateBecomesTheInteger) {
  const struct {
    const char* rate;
    bool precision;
    std::optional<std::string> sent;
  } cases[] = {
      {"4.5", false, "45000"},
      {"4,1234", false, "41234"},
      {"4.12345", false, "41235"},
      {"4.12344", false, "41234"},
      {"0", false, "0"},
      {"1.5", true, "150000000"},
      {"0.000000005", true, "1"},
      {"abc", false, std::nullopt},
      {"", false, std::nullopt},
      {"-1", false, std::nullopt},
      {"1.2.3", false, std::nullopt},
      {"999999999999999", false, "9999999999999990000"},
      {"1234567890123456", false, std::nullopt},
      {"0.00000000001", true, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RateAsInteger(c.rate, c.precision), c.sent) << c.rate;
  }
}

// The edited column decides which of amount, currency amount and rate is worked out from the other
// two. The amount is the currency amount times the rate, half up to two decimals: 10 × 4.3215 =
// 43.215 gives 43.22. The currency amount is amount over rate to two decimals. The rate is amount
// over currency amount to four decimals (43.21 / 10 = 4.3210), or eight with precision (10 / 3 =
// 3.33333333).
TEST(PaymentFormCommands, RowRecomputesFromTheOtherTwo) {
  using R = std::vector<std::string>;
  // Columns: kind, amount, name, currency, currency amount, rate, change, precision.
  const struct {
    // Columns are indexed by the pc constants. Cases that cannot be worked out (non-numbers, a
    // zero rate, too many digits, a name edit) must come back unchanged.
    const char* what;
    R row;
    int edited;
    char separator;
    R result;
  } cases[] = {
      {"rate typed: amount, half up",
       {"Waluta", "", "", "EUR", "10", "4.3215", "", ""},
       pcRate,
       '.',
       {"Waluta", "43.22", "", "EUR", "10", "4.3215", "", ""}},
      {"currency amount typed",
       {"Waluta", "", "", "", "3", "4.5", "", ""},
       pcCurrencyAmount,
       '.',
       {"Waluta", "13.50", "", "", "3", "4.5", "", ""}},
      {"amount typed, rate known",
       {"Waluta", "45", "", "", "", "4.5", "", ""},
       pcAmount,
       '.',
       {"Waluta", "45", "", "", "10.00", "4.5", "", ""}},
      {"amount typed, currency amount known",
       {"Waluta", "43.21", "", "", "10", "", "", ""},
       pcAmount,
       '.',
       {"Waluta", "43.21", "", "", "10", "4.3210", "", ""}},
      {"currency amount typed without a rate",
       {"Waluta", "45", "", "", "10", "", "", ""},
       pcCurrencyAmount,
       '.',
       {"Waluta", "45", "", "", "10", "4.5000", "", ""}},
      {"rate typed without a currency amount",
       {"Waluta", "45", "", "", "", "4.5", "", ""},
       pcRate,
       '.',
       {"Waluta", "45", "", "", "10.00", "4.5", "", ""}},
      {"increased precision",
       {"Waluta", "10", "", "", "3", "", "", "Tak"},
       pcAmount,
       '.',
       {"Waluta", "10", "", "", "3", "3.33333333", "", "Tak"}},
      {"comma",
       {"Waluta", "", "", "", "10", "4,5", "", ""},
       pcRate,
       ',',
       {"Waluta", "45,00", "", "", "10", "4,5", "", ""}},
      {"not numbers: nothing changes",
       {"Waluta", "", "", "", "dziesięć", "4.5", "", ""},
       pcRate,
       '.',
       {"Waluta", "", "", "", "dziesięć", "4.5", "", ""}},
      {"zero rate is no divisor",
       {"Waluta", "45", "", "", "", "0", "", ""},
       pcAmount,
       '.',
       {"Waluta", "45", "", "", "", "0", "", ""}},
      {"too many digits to work with",
       {"Waluta", "", "", "", "999999999999999", "99999.99999999999", "", ""},
       pcRate,
       '.',
       {"Waluta", "", "", "", "999999999999999", "99999.99999999999", "", ""}},
      {"the largest numbers still multiply",
       {"Waluta", "", "", "", "999999999999999", "99999.9999", "", ""},
       pcRate,
       '.',
       {"Waluta", "99999999899999900000.00", "", "", "999999999999999", "99999.9999", "", ""}},
      {"a name edit changes nothing",
       {"Waluta", "1", "x", "", "10", "4.5", "", ""},
       pcName,
       '.',
       {"Waluta", "1", "x", "", "10", "4.5", "", ""}},
  };
  // The separator given is the one written into computed cells, as the comma case shows with
  // "45,00".
  for (const auto& c : cases) {
    EXPECT_EQ(RecomputePaymentRow(c.row, c.edited, c.separator), c.result) << c.what;
  }
}

// A declaration starts with 0 and a cancellation with 2. The payment form number goes second, and
// the authorization flag goes last in the header. An empty cashback leaves an empty field between
// the final slashes.
TEST(AuthorizedPaymentCommand, BuildsDeclarationAndCancellation) {
  const TValues declare = {
      {"Operation", "0"}, {"PaymentForm", "1"}, {"Authorization", "1"},      {"Amount", "50.00"},
      {"Name", "Visa"},   {"Currency", "PLN"},  {"CurrencyAmount", "50.00"}, {"Cashback", "20.00"}};
  EXPECT_EQ(Shown(AuthorizedPaymentCommand(declare, Windows())),
            Shown("0;1;0;0;1$b50.00/Visa\rPLN\r50.00/20.00/"));
  TValues cancel = declare;
  // Only the operation, authorization, form and cashback change, so the bodies differ in just
  // those places.
  cancel["Operation"] = "1";
  cancel["Authorization"] = "0";
  cancel["PaymentForm"] = "9";
  cancel["Cashback"] = "";
  EXPECT_EQ(Shown(AuthorizedPaymentCommand(cancel, Windows())),
            Shown("2;9;0;0;0$b50.00/Visa\rPLN\r50.00//"));
}

// --- Invoice options and the pages around the receipt ---------------------------------

TEST(InvoiceOptionsCommand, BuildsBothProtocols) {
  // Options filled field by field. The sale date goes out as two-digit year, month and day fields,
  // and the three option words are 1, 1 and 16 for flags 0, 6 and 18.
  TInvoiceOptions io;
  io.additionalCopyCount = "1";
  io.buyerOptions = 1;
  io.sellerOptions = 2;
  io.identifierType = 2;
  io.saleDate = {2026, 12, 4, 9, 0, 0};
  io.paymentForm = "Przelew";
  io.customer = "Odb";
  io.seller = "Spr";
  io.systemNumber = "S1";
  io.buyer = "Nab";
  // Nineteen printing flags, the count PrintingOptionItems offers.
  io.printingOptions.assign(19, false);
  io.printingOptions[0] = io.printingOptions[6] = io.printingOptions[18] = true;
  EXPECT_EQ(Shown(InvoiceOptionsCommand(io, Windows())),
            Shown("1;1;2;0;26;12;04;1;1;2;16@c\rPrzelew\rOdb\rSpr\r\rS1\r"));

  // The 2017 form adds a flag and the purchaser label to the header, puts the payment date after
  // @c as year-month-day and sends the paid amount in its own field. It joins the additional info
  // lines with LF inside one CR-ended field, with the buyer after it.
  io.protocol2017 = true;
  io.purchaserLabel = 1;
  io.paid = "100.00";
  io.paymentDate = TDateTime{2026, 12, 31, 0, 0, 0};
  io.additionalInfoLines = {"Linia 1", "Linia 2"};
  EXPECT_EQ(Shown(InvoiceOptionsCommand(io, Windows())),
            Shown("1;1;2;1;26;12;04;1;1;2;16;1@c2026-12-31\rPrzelew\rOdb\rSpr\r100.00\rS1\rLinia "
                  "1\nLinia 2\rNab\r"));

  // An empty copy count is refused when the command is built.
  io.additionalCopyCount = "";
  EXPECT_EQ(Refusal([&] { InvoiceOptionsCommand(io, Windows()); }),
            "Pole „Ilość dodatkowych kopii” musi zawierać liczbę całkowitą nieujemną.");
}

// The nineteen flags split into words of 6, 8 and 5 bits, each flag at its offset within its word.
// Flag 5 gives 32, flag 13 gives 128 (bit 7 of the word starting at 6) and flag 14 gives 1. All
// flags give 63, 255 and 31.
TEST(InvoiceOptionsCommand, OptionWordsTakeTheirPositions) {
  const struct {
    std::vector<int> ticked;
    std::vector<unsigned> words;
  } cases[] = {
      {{}, {0, 0, 0}},
      {{0, 6, 18}, {1, 1, 16}},
      {{5, 13, 14}, {32, 128, 1}},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, {63, 255, 31}},
  };
  for (const auto& c : cases) {
    std::vector<bool> options(19, false);
    for (int p : c.ticked) {
      options[p] = true;
    }
    // The failure message names the case by its count of ticked flags.
    EXPECT_EQ(PrintingOptionWords(options), c.words) << c.ticked.size();
  }
  EXPECT_EQ(PrintingOptionItems().size(), 19u);
  EXPECT_EQ(PrintingOptionItems()[5], "Pogrubiony nr NIP sprzedawcy");
}

// On the page, printing options are a string of 0 and 1 by position, and a shorter string leaves
// the rest unticked. "1000001" ticks flags 0 and 6, giving words 1, 1 and 0. The trailing newline
// of the additional info is dropped.
TEST(InvoiceOptionsCommand, ReadsThePageValues) {
  const TValues v = {{"Protocol", "1"},
                     {"AdditionalCopyCount", "2"},
                     {"SaleDate", "2027-01-15 08:00:00"},
                     {"PaymentDateAndForm", "1"},
                     {"PaymentDate", "2027-02-01 00:00:00"},
                     {"PrintingOptions", "1000001"},
                     {"AdditionalInfo", "A\nB\n"},
                     {"Buyer", "Nab"}};
  // Protocol "1" gives the 2017 form: the payment date appears after @c, and texts not on the page
  // go as empty fields.
  EXPECT_EQ(Shown(InvoiceOptionsCommand(InvoiceOptionsFromValues(v), Windows())),
            Shown("2;0;0;0;27;01;15;1;1;0;0;0@c2027-02-01\r\r\r\r\r\rA\nB\rNab\r"));
  TValues bad = v;
  // A sale date that does not parse is refused by InvoiceOptionsFromValues itself, before any
  // command exists.
  bad["SaleDate"] = "wczoraj";
  EXPECT_EQ(Refusal([&] { InvoiceOptionsFromValues(bad); }), "Nieprawidłowa data sprzedaży.");
}

// Action 0 starts with "1@ws", and action 1 with "4@ws"; both end with "3@ws". Lines are numbered
// by grid position from 1. Empty rows between texts are sent empty, while trailing empty rows are
// dropped.
TEST(AroundTheReceipt, PrintoutAfterReceiptBuyerAndAdvance) {
  const auto after = [](int action, const TGrid& grid) {
    return PrintoutAfterReceiptCommands(
        WithGrid({{"Action", std::to_string(action)}}, "Lines", grid), Windows());
  };
  EXPECT_EQ(after(0, {{"A"}, {""}, {"C"}, {""}}),
            (TPackets{"1@ws", "2@ws1\rA\r", "2@ws2\r\r", "2@ws3\rC\r", "3@ws"}));
  EXPECT_EQ(after(1, {{"A"}}), (TPackets{"4@ws", "2@ws1\rA\r", "3@ws"}));
  // Action 2 sends only the opening command and ignores the grid.
  EXPECT_EQ(after(2, {{"A"}}), TPackets{"4@ws"});
  // With no rows, action 0 still sends its start and end commands.
  EXPECT_EQ(after(0, {}), (TPackets{"1@ws", "3@ws"}));

  // Identifier types 0 to 2 go as "100" with the type plus one. Type 3 uses "101" with no second
  // field.
  const struct {
    int type;
    const char* body;
  } ids[] = {{0, "100;1$z123\r"}, {1, "100;2$z123\r"}, {2, "100;3$z123\r"}, {3, "101$z123\r"}};
  for (const auto& c : ids) {
    EXPECT_EQ(BuyerIdentifierCommand(
                  {{"IdentifierType", std::to_string(c.type)}, {"Identifier", "123"}}, Windows()),
              c.body);
  }

  // The action goes first, then name, rate, amount and extra charge.
  EXPECT_EQ(AdvanceCommand({{"Action", "2"},
                            {"ArticleName", "Meble"},
                            {"TaxRate", "A"},
                            {"Amount", "100.00"},
                            {"ExtraCharge", "5.00"}},
                           Windows()),
            "2@zMeble\rA\r100.00/5.00/");
  // With no extra charge its field stays empty between the slashes.
  EXPECT_EQ(
      AdvanceCommand({{"Action", "0"}, {"ArticleName", "T"}, {"TaxRate", "B"}, {"Amount", "10"}},
                     Windows()),
      "0@zT\rB\r10//");
}

// --- Receipt lines files --------------------------------------------------------------

TEST(LinesFile, WritesRowsUpToTheFirstWithoutANameAndKeepsOtherSections) {
  // Keys are the row number times ten plus the column, so row 2 column 2 is 22. Rows stop at the
  // first nameless one, so "Ser" is not written.
  const TGrid grid = {{"Chleb", "2", "A"}, {"Mleko", "1", "B"}, {"", "9", "C"}, {"Ser", "1", "A"}};
  EXPECT_EQ(LinesFileText("", grid),
            "[Lines]\r\n10=Chleb\r\n11=2\r\n12=A\r\n20=Mleko\r\n21=1\r\n22=B\r\n");
  // Other sections are kept in their order and the old [Lines] section is dropped whole, including
  // keys the grid no longer has. The new section is appended last, and LF-only lines are rewritten
  // with CRLF.
  EXPECT_EQ(
      LinesFileText("[Inne]\r\nA=1\r\n[Lines]\r\n10=stary\r\n90=stary\r\n[Dalej]\nB=2\n", {{"X"}}),
      "[Inne]\r\nA=1\r\n[Dalej]\r\nB=2\r\n[Lines]\r\n10=X\r\n");
  // A cell holding a line break stays on its own line.
  EXPECT_EQ(LinesFileText("", {{"A\r\nB"}}), "[Lines]\r\n10=A  B\r\n");
}

// Only the [Lines] section is read, into a grid of the requested rows and columns. Missing keys
// stay empty, and key 110 lands in row 11, index 10.
TEST(LinesFile, ReadsEveryCellOfEveryRow) {
  // The [Inne] key 10 must not reach the grid.
  const TGrid grid = ParseLinesFile(
      "[Inne]\r\n10=nie\r\n[Lines]\r\n10=Chleb\r\n12=A\r\n21=5\r\n110=Jedenasty\r\n", 11, 3);
  ASSERT_EQ(grid.size(), 11u);
  EXPECT_EQ(grid[0], (std::vector<std::string>{"Chleb", "", "A"}));
  EXPECT_EQ(grid[1], (std::vector<std::string>{"", "5", ""}));
  // Text from the file is read as Windows-1250 and comes back as UTF-8.
  EXPECT_EQ(grid[10][0], "Jedenasty");
  // Files of the old program are Windows-1250.
  EXPECT_EQ(
      ParseLinesFile("[Lines]\r\n10=" + emulator::Utf8ToCp1250("Żółty ser") + "\r\n", 1, 1)[0][0],
      "Żółty ser");
  // Written and read back.
  const TGrid written = {{"Żółty ser", "1,5", "A", "4", "6"}, {"Mleko", "1", "B", "2", "2"}};
  // Three rows are asked for and two were written, so the third comes back as five empty cells.
  const TGrid back = ParseLinesFile(LinesFileText("", written), 3, 5);
  EXPECT_EQ(back[0], written[0]);
  EXPECT_EQ(back[1], written[1]);
  EXPECT_EQ(back[2], std::vector<std::string>(5));
}

// --- The pages against the emulator ----------------------------------------------------

class TReceiptPagesTest : public testing::TPrinterFixture {
 protected:
  // Looks the page up by its number, creates it, gives it the test controller and a fixed size,
  // then casts it to the requested type. The returned pointer owns the page.
  template <class Page = TBasicFrame>
  std::unique_ptr<Page> Make(int number) {
    // A missing number fails here, naming the number.
    const TPageSpec* spec = FindPage(number);
    EXPECT_NE(spec, nullptr) << number;
    TBasicFrame* page = CreatePage(*spec);
    page->SetController(kx_.get());
    page->resize(900, 700);
    auto* typed = dynamic_cast<Page*>(page);
    EXPECT_NE(typed, nullptr) << number;
    return std::unique_ptr<Page>(typed);
  }
  // Every page sends from a button with this object name.
  static void Click(QWidget* page) {
    page->findChild<QPushButton*>(QStringLiteral("ButtonSend"))->click();
  }
  // Cells are set through the model, as the cell editor does, so the page reacts as it would to
  // typing, such as recomputing a payment row. Cells past a row's end are left as they were.
  static void Fill(QTableWidget* grid, const TGrid& rows) {
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
        // As the cell editor does it.
        grid->model()->setData(grid->model()->index(r, c), QString::fromStdString(rows[r][c]));
      }
    }
  }
  // A cell with no item reads as empty, so untouched and cleared cells both compare equal to "".
  static QString Cell(QTableWidget* grid, int r, int c) {
    return grid->item(r, c) ? grid->item(r, c)->text() : QString();
  }
  // Copies the emulator's transaction out through WithModel, so it can be read repeatedly while
  // waiting.
  emulator::TTransaction Transaction() {
    return emu_->WithModel([](emulator::TPrinterModel& m) { return m.Transaction(); });
  }
  // The first error is streamed only when the assertion fails, which is when the list is not
  // empty.
  void ExpectNoErrors() {
    ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  }
  // The printer's texts come back in its character set.
  std::string Printer(const std::string& utf8) {
    // Expected printer texts go from UTF-8 to Windows-1250 and then through the controller's
    // character set, the form the emulator stores.
    return kx_->Options().Convert(emulator::Utf8ToCp1250(utf8));
  }
};

// One transaction is built through seven pages in turn: opening, lines, deposits, advance, buyer
// identifier, payment forms and authorized payment. Each send is waited for before the next page
// is used.
TEST_F(TReceiptPagesTest, ReceiptIsOpenedFilledAndItsLinesMoveOn) {
  auto open = Make(7);
  // The opening page starts on protocol "5".
  ASSERT_EQ(open->findChild<QComboBox*>("Protocol")->currentText(), "5");
  open->findChild<QComboBox*>("ReceiptType")->setCurrentIndex(0);
  open->findChild<QComboBox*>("CustomerIdType")->setCurrentIndex(1);
  open->findChild<QLineEdit*>("CustomerId")->setText("1234563218");
  open->findChild<QPlainTextEdit*>("AdditionalLines")->setPlainText("Zamówienie 7");
  Click(open.get());
  ExpectNoErrors();
  // The result is awaited in the emulator rather than read at once after the click.
  ASSERT_TRUE(testing::WaitFor([&] { return Transaction().open; }));
  // The customer identifier with type index 1 appears as a labelled extra line after the typed
  // line.
  EXPECT_EQ(
      Transaction().extraLines,
      (std::vector<std::string>{Printer("Zamówienie 7"), Printer("NIP nabywcy: 1234563218")}));

  auto lines = Make<TReceiptLinesFrame>(8);
  // The combo's index 1 is the version whose discount column takes "10%".
  lines->findChild<QComboBox*>("Protocol")->setCurrentIndex(1);  // "2, 3, 4"
  auto* grid = lines->findChild<QTableWidget*>("Lines");
  Fill(grid, {{"Żółty ser", "2", "A", "3.50", "7.00", "10%"},
              {"Butelka", "1", "P6", "0.50", "0.50"},
              {"Mleko", "1", "B", "2.80", "2.80"}});
  // With this ticked the grid is emptied once the rows have been sent.
  lines->findChild<QCheckBox*>("ClearLinesAfterSend")->setChecked(true);
  Click(lines.get());
  ExpectNoErrors();
  ASSERT_TRUE(testing::WaitFor([&] { return Transaction().lines.size() == 3; }));
  const auto tx = Transaction();
  EXPECT_EQ(tx.lines[0].name, Printer("Żółty ser"));
  EXPECT_EQ(tx.lines[0].adjustment, -70);  // 10% of 7.00
  EXPECT_TRUE(tx.lines[1].depositLine);
  // In this version P6 gives a deposit line of kind 6.
  EXPECT_EQ(tx.lines[1].depositKind, 6);
  EXPECT_EQ(tx.lines[2].gross, 280);
  // Three rows sent from 1 move the page's line number to 4.
  EXPECT_EQ(lines->findChild<QLineEdit*>("LineNumber")->text(), "4");
  EXPECT_EQ(Cell(grid, 0, 0), "");  // emptied after sending

  auto deposits = Make(29);
  // The second row has no amount and is skipped: one returned deposit of kind 10 and value 120
  // hundredths.
  Fill(deposits->findChild<QTableWidget*>("Deposits"),
       {{"Zwrócona", "1.20", "Skrzynka", "3"}, {"Pobrana", ""}});
  Click(deposits.get());
  ExpectNoErrors();
  ASSERT_TRUE(testing::WaitFor([&] { return Transaction().deposits.size() == 1; }));
  EXPECT_EQ(Transaction().deposits[0].kind, 10);
  EXPECT_EQ(Transaction().deposits[0].value, 120);

  // Only name and amount are typed. The advance becomes the fourth line, with a gross of 10000
  // hundredths.
  auto advance = Make(118);
  advance->findChild<QLineEdit*>("ArticleName")->setText("Meble");
  advance->findChild<QLineEdit*>("Amount")->setText("100.00");
  Click(advance.get());
  ExpectNoErrors();
  ASSERT_TRUE(testing::WaitFor([&] { return Transaction().lines.size() == 4; }));
  EXPECT_EQ(Transaction().lines[3].gross, 10000);

  // Identifier type 3 prints as the third extra line, with its own label.
  auto buyer = Make(114);
  buyer->findChild<QComboBox*>("IdentifierType")->setCurrentIndex(3);
  buyer->findChild<QLineEdit*>("Identifier")->setText("IDZ-77");
  Click(buyer.get());
  ExpectNoErrors();
  ASSERT_TRUE(testing::WaitFor([&] { return Transaction().extraLines.size() == 3; }));
  EXPECT_EQ(Transaction().extraLines.back(), Printer("IDZ: IDZ-77"));

  // Column 4 is set before the rate, so setting the rate works out the amount: 10 × 4.5 = 45.00.
  auto payments = Make(46);
  Fill(payments->findChild<QTableWidget*>("PaymentForms"),
       {{"Karta", "50.00", "Visa"}, {"Waluta", "", "", "EUR", "10", "4.5"}});
  // The currency row's amount was worked out as it was typed.
  EXPECT_EQ(Cell(payments->findChild<QTableWidget*>("PaymentForms"), 1, 1), "45.00");
  Click(payments.get());
  ExpectNoErrors();
  // Amounts are recorded in hundredths: 50.00 gives 5000 and 45.00 gives 4500.
  ASSERT_TRUE(testing::WaitFor([&] { return Transaction().declaredPayments.size() == 2; }));
  EXPECT_EQ(Transaction().declaredPayments[0].amount, 5000);
  EXPECT_EQ(Transaction().declaredPayments[1].amount, 4500);

  // Only amount and name are typed; the declaration becomes the third payment, 500 hundredths.
  auto authorized = Make(171);
  authorized->findChild<QLineEdit*>("Amount")->setText("5.00");
  authorized->findChild<QLineEdit*>("Name")->setText("Mastercard");
  Click(authorized.get());
  ExpectNoErrors();
  ASSERT_TRUE(testing::WaitFor([&] { return Transaction().declaredPayments.size() == 3; }));
  EXPECT_EQ(Transaction().declaredPayments[2].amount, 500);
}

// A refused send shows its message, sends nothing and, despite ClearLinesAfterSend, keeps the
// grid. The same page then sends once the number is fixed.
TEST_F(TReceiptPagesTest, BadInputShowsItsMessageAndSendsNothing) {
  auto open = Make(7);
  Click(open.get());
  ExpectNoErrors();
  ASSERT_TRUE(testing::WaitFor([&] { return Transaction().open; }));

  auto lines = Make<TReceiptLinesFrame>(8);
  auto* grid = lines->findChild<QTableWidget*>("Lines");
  Fill(grid, {{"Chleb", "1", "A", "3.50", "3.50"}});
  // Combined with clearing after send, this shows the grid survives a refusal.
  lines->findChild<QLineEdit*>("LineNumber")->setText("pierwsza");
  lines->findChild<QCheckBox*>("ClearLinesAfterSend")->setChecked(true);
  Click(lines.get());
  // Exactly one message, the builder's own.
  ASSERT_EQ(framePrompts_.errors,
            std::vector<std::string>{"Pole „Nr linii” musi zawierać liczbę całkowitą nieujemną."});
  // Nothing went out and nothing was lost.
  lines->findChild<QLineEdit*>("LineNumber")->setText("1");
  // The row is still there after the refusal.
  EXPECT_EQ(Cell(grid, 0, 0), "Chleb");
  EXPECT_TRUE(Transaction().lines.empty());
  framePrompts_.errors.clear();
  Click(lines.get());
  ExpectNoErrors();
  EXPECT_TRUE(testing::WaitFor([&] { return Transaction().lines.size() == 1; }));
}

// LinkReceiptPages lets the two opening pages tell both lines pages which document was opened.
TEST_F(TReceiptPagesTest, OpeningPagesTellTheLinesPagesWhatIsOpen) {
  auto open = Make(7);
  auto invoice = Make(95);
  auto lines = Make<TLinesPage>(8);
  auto pharmacy = Make<TLinesPage>(139);
  LinkReceiptPages(open.get(), invoice.get(), lines.get(), pharmacy.get());
  // Before any opening the lines page reports no open document.
  EXPECT_EQ(lines->OpenDocument(), TOpenDocument::None);

  invoice->findChild<QLineEdit*>("Number")->setText("FV/12/2026");
  invoice->findChild<QLineEdit*>("Buyer")->setText("Firma Sp. z o.o.");
  Click(invoice.get());
  ExpectNoErrors();
  ASSERT_TRUE(testing::WaitFor([&] { return Transaction().open; }));
  EXPECT_EQ(Transaction().kind, emulator::TTransaction::Kind::Invoice);
  EXPECT_EQ(Transaction().invoiceNumber, "FV/12/2026");
  // After an invoice opening both lines pages know an invoice is open, and the lines page shows it
  // in its label.
  EXPECT_TRUE(lines->InvoiceOpen());
  EXPECT_TRUE(pharmacy->InvoiceOpen());
  EXPECT_EQ(lines->findChild<QLabel*>("OpenDocument")->text(), "Otwarty dokument: faktura");

  // The invoice options follow the opening.
  auto options = Make<TInvoiceOptionsFrame>(96);
  options->findChild<QLineEdit*>("SystemNumber")->setText("S-9");
  // Ticking option 5 exercises the option words in the command sent.
  options->PrintingOptions()->item(5)->setCheckState(Qt::Checked);
  // The count is taken before the send; the options add two extra lines, the last being the system
  // number.
  const std::size_t before = Transaction().extraLines.size();
  Click(options.get());
  ExpectNoErrors();
  ASSERT_TRUE(testing::WaitFor([&] { return Transaction().extraLines.size() == before + 2; }));
  EXPECT_EQ(Transaction().extraLines.back(), Printer("Nr systemowy: S-9"));

  // Ends the open document directly through the controller, so a new opening can follow.
  ASSERT_TRUE(kx_->SendCommand("0$e"));
  ASSERT_TRUE(testing::WaitFor([&] { return !Transaction().open; }));
  // Index 2 switches the opening to the pharmacy protocol, which opens a pharmacy transaction.
  open->findChild<QComboBox*>("Protocol")->setCurrentIndex(2);  // "Apteczna"
  Click(open.get());
  ExpectNoErrors();
  ASSERT_TRUE(testing::WaitFor([&] { return Transaction().open; }));
  EXPECT_EQ(Transaction().kind, emulator::TTransaction::Kind::Pharmacy);
  // The pharmacy lines page learns it is a pharmacy receipt, and the lines page's invoice flag is
  // cleared.
  EXPECT_EQ(pharmacy->OpenDocument(), TOpenDocument::PharmacyReceipt);
  EXPECT_FALSE(lines->InvoiceOpen());

  // The eighth cell becomes the line's second name, and the 2.00 in the seventh becomes its
  // payment of 200 hundredths.
  Fill(pharmacy->Grid(), {{"Aspiryna", "1", "Rp", "A", "5.00", "5.00", "2.00", "500 mg"}});
  Click(pharmacy.get());
  ExpectNoErrors();
  ASSERT_TRUE(testing::WaitFor([&] { return Transaction().lines.size() == 1; }));
  EXPECT_EQ(Transaction().lines[0].secondName, "500 mg");
  EXPECT_EQ(Transaction().lines[0].payment, 200);
  // One row sent from 1 moves the pharmacy page's number to 2.
  EXPECT_EQ(pharmacy->findChild<QLineEdit*>("LineNumber")->text(), "2");

  // A page destroyed before the opening page is simply no longer told.
  lines.reset();
  // Another opening after the lines page is gone must go without errors.
  ASSERT_TRUE(kx_->SendCommand("0$e"));
  Click(open.get());
  ExpectNoErrors();
}

// The printout is defined first, and it comes out only when the next receipt is closed, as a
// second roll entry after the receipt.
TEST_F(TReceiptPagesTest, PrintoutAfterReceiptIsPrintedAfterTheNextReceipt) {
  // Page 92 is the printout after the receipt; its rows go as numbered lines.
  auto after = Make(92);
  Fill(after->findChild<QTableWidget*>("Lines"), {{"Dziękujemy"}, {"Zapraszamy ponownie"}});
  Click(after.get());
  ExpectNoErrors();

  auto open = Make(7);
  Click(open.get());
  auto lines = Make(8);
  Fill(lines->findChild<QTableWidget*>("Lines"), {{"Chleb", "2", "A", "3.50", "7.00"}});
  Click(lines.get());
  ExpectNoErrors();
  // The closing is built by the controller, with the cashier, cash paid and total given as text.
  controller::TCloseTransaction close;
  close.cashierCode = "Jan";
  close.cash = "10.00";
  close.total = "7.00";
  // The roll size before closing, so the two new entries can be found by index.
  const std::size_t printed = emu_->Roll().size();
  ASSERT_TRUE(kx_->Send(controller::CloseTransaction(kx_->Options(), close)));
  // One entry is the receipt and the next is the extra printout.
  ASSERT_TRUE(testing::WaitFor([&] { return emu_->Roll().size() == printed + 2; }));
  const auto roll = emu_->Roll();
  EXPECT_NE(roll[printed].PlainText().find("Chleb"), std::string::npos);
  const std::string extra = roll[printed + 1].PlainText();
  EXPECT_NE(extra.find("Dziękujemy"), std::string::npos) << extra;
  EXPECT_NE(extra.find("Zapraszamy ponownie"), std::string::npos) << extra;
}

// Each version index shows exactly the columns ReceiptLinesColumns gives for it.
TEST_F(TReceiptPagesTest, VersionRewritesTheGridHeader) {
  auto lines = Make<TReceiptLinesFrame>(8);
  auto* version = lines->findChild<QComboBox*>("Protocol");
  auto* grid = lines->Grid();
  // Collects the headers of the columns not hidden, in order.
  const auto visible = [&] {
    std::vector<std::string> headers;
    for (int c = 0; c < grid->columnCount(); ++c) {
      if (!grid->isColumnHidden(c)) {
        headers.push_back(grid->horizontalHeaderItem(c)->text().toStdString());
      }
    }
    return headers;
  };
  for (int v = 0; v < version->count(); ++v) {
    version->setCurrentIndex(v);
    EXPECT_EQ(visible(), ReceiptLinesColumns(v)) << v;
  }
  // Index 6 ends with the HS code column.
  version->setCurrentIndex(6);
  EXPECT_EQ(visible().back(), "HS Code Index");
  // The name column takes what the others leave.
  version->setCurrentIndex(0);
  // Widths of columns 1 to 4, the ones beside the name in version index 0.
  int others = 0;
  for (int c = 1; c < 5; ++c) {
    others += grid->columnWidth(c);
  }
  // The name column plus the others fill the viewport, allowing one pixel.
  EXPECT_GE(grid->columnWidth(0) + others, grid->viewport()->width() - 1);

  // The deposits button shows one message listing the deposit rates, including P10.
  framePrompts_.messages.clear();
  lines->findChild<QPushButton*>("ButtonDeposits")->click();
  ASSERT_EQ(framePrompts_.messages.size(), 1u);
  EXPECT_NE(framePrompts_.messages[0].find("P10 - kaucja wydana"), std::string::npos);
}

// Keys are sent to a live cell editor. After each key the amount is recomputed from 10 times the
// partial rate: "4" gives 40.00, "4," gives 40,00 with the separator typed, and "4,5" gives 45,00.
TEST_F(TReceiptPagesTest, PaymentRowIsWorkedOutWhileTyping) {
  auto payments = Make(46);
  // Shown so that editItem opens a real editor in the viewport.
  payments->show();
  auto* grid = payments->findChild<QTableWidget*>("PaymentForms");
  Fill(grid, {{"Waluta", "", "", "EUR", "10", ""}});
  ASSERT_NE(grid->item(0, pcRate), nullptr);
  grid->setCurrentCell(0, pcRate);
  grid->editItem(grid->item(0, pcRate));
  // The editor is the line edit the table places in its viewport.
  auto* editor = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  const struct {
    Qt::Key key;
    const char* text;
    const char* amount;
  } keys[] = {{Qt::Key_4, "4", "40.00"}, {Qt::Key_Comma, ",", "40,00"}, {Qt::Key_5, "5", "45,00"}};
  // Each key goes straight to the editor, and the amount cell is checked before the next key.
  for (const auto& k : keys) {
    QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, QString::fromLatin1(k.text));
    QApplication::sendEvent(editor, &press);
    EXPECT_EQ(Cell(grid, 0, pcAmount), k.amount) << k.text;
  }
  // The amount typed back works out the currency amount.
  Fill(grid, {{"Waluta", "90"}});
  // Typing the amount with the rate known works out the currency amount: 90 / 4.5 = 20.00.
  EXPECT_EQ(Cell(grid, 0, pcCurrencyAmount), "20.00");
}

// After a reset every deposit row's kind must read "Pobrana", so a bare amount is a taken deposit.
TEST_F(TReceiptPagesTest, DepositKindsStartAsTakenAfterEveryReset) {
  auto open = Make(7);
  Click(open.get());
  auto deposits = Make(29);
  auto* grid = deposits->findChild<QTableWidget*>("Deposits");
  // Every row is checked, not only those a test fills.
  deposits->ClearInputs();
  for (int r = 0; r < grid->rowCount(); ++r) {
    ASSERT_EQ(Cell(grid, r, 0), "Pobrana") << r;
  }
  // A negative taken amount is its cancellation: kind 7, value 50 hundredths.
  Fill(grid, {{"Pobrana", "-0.50"}});  // a cancellation of a deposit taken
  Click(deposits.get());
  ExpectNoErrors();
  ASSERT_TRUE(testing::WaitFor([&] { return Transaction().deposits.size() == 1; }));
  EXPECT_EQ(Transaction().deposits[0].kind, 7);
  EXPECT_EQ(Transaction().deposits[0].value, 50);
}

// Switching protocol rebuilds the receipt type list. The chosen type is kept where the new list
// still has that index, and otherwise the first type is chosen.
TEST_F(TReceiptPagesTest, ReceiptTypeSurvivesAProtocolThatOffersIt) {
  auto open = Make(7);
  auto* protocol = open->findChild<QComboBox*>("Protocol");
  auto* type = open->findChild<QComboBox*>("ReceiptType");
  protocol->setCurrentIndex(3);  // Macedońska
  ASSERT_EQ(type->count(), 4);
  type->setCurrentIndex(3);
  // Index 3 (OFF-LINE return) is not offered here, so the choice falls back to index 0.
  protocol->setCurrentIndex(5);  // Kenijska has no return receipts
  EXPECT_EQ(type->count(), 8);
  EXPECT_EQ(type->currentIndex(), 0);
  type->setCurrentIndex(1);
  // Protocol index 4 offers two types, so the chosen index 1 stays.
  protocol->setCurrentIndex(4);
  EXPECT_EQ(type->count(), 2);
  EXPECT_EQ(type->currentText(), "Paragon OFF-LINE");
  // Clearing resets the type and keeps the protocol.
  open->ClearInputs();
  EXPECT_EQ(type->currentIndex(), 0);
  EXPECT_EQ(protocol->currentIndex(), 4);
}

// Saving merges into an existing file and keeps its other sections. Loading replaces the whole
// grid. Each failed save or load shows one error and leaves the grid as it was.
TEST_F(TReceiptPagesTest, LinesFilesRoundTripAndReportFailures) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto lines = Make<TReceiptLinesFrame>(8);
  auto* grid = lines->Grid();
  Fill(grid, {{"Żółty ser", "1,5", "A", "4,00", "6,00"}, {"Mleko", "1", "B", "2", "2"}});
  const QString name = dir.filePath("paragon.lpr");
  {
    // A file with another section is written first, to check that saving keeps it.
    QFile other(name);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[Inne]\r\nKlucz=1\r\n");
  }
  ASSERT_TRUE(lines->SaveLinesToFile(name));
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // The existing section stays first and the lines section follows it.
  EXPECT_TRUE(text.startsWith("[Inne]\r\nKlucz=1\r\n[Lines]\r\n10=")) << text.toStdString();
  EXPECT_TRUE(text.contains("24=2\r\n"));
  // Key 24 is row 2 column 4. There is no third row, so no key starts with 30.
  EXPECT_FALSE(text.contains("30="));

  lines->ClearLines();
  // The third row holds text, to show that loading clears rows the file does not have.
  Fill(grid, {{}, {}, {"zostanie usunięty"}});
  ASSERT_TRUE(lines->LoadLinesFromFile(name));
  EXPECT_EQ(Cell(grid, 0, 0), "Żółty ser");
  EXPECT_EQ(Cell(grid, 1, 4), "2");
  EXPECT_EQ(Cell(grid, 2, 0), "");
  ExpectNoErrors();

  // A missing directory, a missing file and a file with no end each fail and show one message,
  // listed below in that order.
  EXPECT_FALSE(lines->SaveLinesToFile(dir.filePath("brak/katalogu.lpr")));
  EXPECT_FALSE(lines->LoadLinesFromFile(dir.filePath("nie-ma.lpr")));
  EXPECT_FALSE(lines->LoadLinesFromFile("/dev/zero"));  // never ends: not a lines file
  EXPECT_EQ(framePrompts_.errors,
            (std::vector<std::string>{"Zapis linii paragonu nie powiódł się...",
                                      "Odczyt linii paragonu nie powiódł się...",
                                      "Odczyt linii paragonu nie powiódł się..."}));
  EXPECT_EQ(Cell(grid, 0, 0), "Żółty ser");  // a failed read leaves the grid alone
}

// Pages save their inputs under a section named after the page. The printing flags go one key per
// position and the multi-line text with its line count. Loading after a clear restores them.
TEST_F(TReceiptPagesTest, DocumentPagesKeepTheirInputsInIniFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QSettings file(dir.filePath("faktura.fv"), QSettings::IniFormat);

  auto options = Make<TInvoiceOptionsFrame>(96);
  options->findChild<QComboBox*>("Protocol")->setCurrentIndex(1);
  options->findChild<QLineEdit*>("Buyer")->setText("Nabywca S.A.");
  options->PrintingOptions()->item(18)->setCheckState(Qt::Checked);
  options->findChild<QPlainTextEdit*>("RTF")->setPlainText("Uwagi\nDruga");
  options->SaveToIni(file);
  // Flag 18 is saved under its own key, and the two text lines are counted.
  EXPECT_TRUE(file.value("InvoiceOptionsFrame/PrintingOptions_Checked_18").toBool());
  EXPECT_EQ(file.value("InvoiceOptionsFrame/RTF_Lines").toInt(), 2);

  options->ClearInputs();
  EXPECT_EQ(options->findChild<QComboBox*>("Protocol")->currentIndex(), 0);
  EXPECT_EQ(options->PrintingOptions()->item(18)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(options->findChild<QPlainTextEdit*>("RTF")->toPlainText().isEmpty());
  options->LoadFromIni(file);
  EXPECT_EQ(options->findChild<QLineEdit*>("Buyer")->text(), "Nabywca S.A.");
  // The flags come back as a nineteen-character string with only the last position set.
  EXPECT_EQ(options->AllValues().at("PrintingOptions"), "0000000000000000001");
  EXPECT_EQ(options->AllValues().at("AdditionalInfo"), "Uwagi\nDruga");

  auto invoice = Make(95);
  invoice->findChild<QLineEdit*>("Number")->setText("FV/7");
  invoice->SaveToIni(file);
  EXPECT_EQ(file.value("InvoiceOpen/Number").toString(), "FV/7");
  invoice->findChild<QLineEdit*>("Number")->clear();
  invoice->LoadFromIni(file);
  EXPECT_EQ(invoice->findChild<QLineEdit*>("Number")->text(), "FV/7");
  // The opening page keeps its inputs under "InvoiceOpen" while its object name is
  // "InvoiceOpenFrame".
  EXPECT_EQ(invoice->objectName(), "InvoiceOpenFrame");
}

// "Pozycje paragonu": the grid spans the page, and its columns the grid, at
// any size the page is given, shown or not yet shown.
TEST(ReceiptLinesLayout, GridFillsThePageWidth) {
  // Makes sure an application object exists, since this test has no fixture. The page gets no
  // controller and is never sent.
  testing::GuiApp();
  std::unique_ptr<TBasicFrame> page(CreatePage(*FindPage(8)));
  auto* grid = page->findChild<QTableWidget*>("Lines");
  ASSERT_NE(grid, nullptr);
  for (const int width : {700, 1200}) {
    page->resize(width, 700);
    page->show();
    // Lets resize and show events run so the layout sets the grid and column widths before they
    // are read.
    QCoreApplication::processEvents();
    // The grid may fall short of the page width by the page's margins, up to 60 pixels.
    EXPECT_GE(grid->width(), width - 60) << width;
    int columns = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
      columns += grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
    }
    // Visible columns together fill the viewport at both sizes, allowing one pixel.
    EXPECT_GE(columns, grid->viewport()->width() - 1) << width;
  }
}

}  // namespace
}  // namespace kestra::frames
