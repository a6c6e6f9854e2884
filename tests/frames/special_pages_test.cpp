// Copyright (c) 2026 Kestra workbench developers.
// The specialised families' pages run by the page runner against the in-process emulator set
// to each family, over real TCP, no window: a concession ticket sold on the ticket printer, a
// drug evaluation on the pharmacy printer, the discount rules, the article database, the
// service group, the tunnel and the online readouts; and a family's command refused by another.
#include <gtest/gtest.h>

#include <string>

#include "frames/page_definition.h"
#include "frames/page_runner.h"
#include "protocol/bytes.h"
#include "protocol/errors.h"

// The shared fixture names the byte strings without their namespace.
namespace kestra::testing {
using protocol::ByteString;
}  // namespace kestra::testing

#include "support/emulator_page_fixture.h"

namespace kestra::frames {
namespace {

using emulator::TPrinterModel;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The family is set in the constructor, which runs before any SetUp, so the emulator the base
// fixture starts is of that family.
template <TPrinterModel::TFamily family>
class TFamilyTest : public testing::TEmulatorPageFixture {
 protected:
  TFamilyTest() { emuOptions_.family = family; }
  // Plain text of the latest printout, or empty when nothing has been printed yet.
  std::string LastPrintout() {
    const auto roll = emu_->Roll();
    return roll.empty() ? std::string() : roll.back().PlainText();
  }
  std::size_t Printouts() { return emu_->Roll().size(); }
  // The printer's refusal of a page's send, as the page shows it.
  std::string Refusal(int number, const TValues& changes = {}) {
    try {
      Send(number, changes);
    } catch (const protocol::EKestraError& e) {
      return e.what();
    }
    return {};
  }
  // Page 7 opens a receipt. Page 10 closes it with the given total and 100 in cash.
  void OpenReceipt() { Send(7); }
  void CloseReceipt(const std::string& total) { Send(10, {{"Total", total}, {"Cash", "100"}}); }
};

using TTicketTest = TFamilyTest<TPrinterModel::TFamily::Ticket>;
using TPharmacyTest = TFamilyTest<TPrinterModel::TFamily::Pharmacy>;
using TVradTest = TFamilyTest<TPrinterModel::TFamily::Vrad>;
using TKosowoTest = TFamilyTest<TPrinterModel::TFamily::Kosowo>;
using TSdf3Test = TFamilyTest<TPrinterModel::TFamily::Sdf3>;
using TPlainTest = TFamilyTest<TPrinterModel::TFamily::None>;

// Puts the rows into a fresh value set as the "Concessions" grid.
TValues Concessions(const TGrid& rows) {
  TValues v;
  PutGrid(v, "Concessions", rows);
  return v;
}

TEST_F(TTicketTest, ConcessionTicketIsSold) {
  Send(128, Concessions({{"3", "1", "37", "", "Student"}, {"7", "2", "2.50", "1", "Senior"}}));
  Send(129, [] {
    TValues v;
    PutGrid(v, "ConcessionGroups", {{"1", "Ulgi ustawowe"}, {"2", "Ulgi handlowe"}});
    return v;
  }());

  // Read back the way the page does: indexes, then each concession into the rows.
  const TValues read = Read(128);
  EXPECT_EQ(read.at(GridKey("Concessions", 1, 0)), "3");
  EXPECT_EQ(read.at(GridKey("Concessions", 1, 2)), "37.00");
  EXPECT_EQ(read.at(GridKey("Concessions", 1, 3)), "");
  EXPECT_EQ(read.at(GridKey("Concessions", 2, 2)), "2.50");
  EXPECT_EQ(read.at(GridKey("Concessions", 2, 3)), "1");
  EXPECT_EQ(read.at(GridKey("Concessions", 2, 4)), "Senior");
  // The indexes come back one per line.
  EXPECT_EQ(Read(134).at("Indexes"), "3\n7");
  EXPECT_EQ(Read(136).at("Groups"), "1: Ulgi ustawowe\n2: Ulgi handlowe");

  OpenReceipt();
  // The standard line with the programmed 37 % student concession: 2 x 24.30 = 48.60, less 17.98.
  Send(130, {{"ConcessionIndex", "3"}, {"Passenger", "Jan Kowalski"}, {"FromStop", "Kraków"}});
  Send(131, {{"Informations", "Przejazd bez przesiadek"}});
  Send(132);
  // The extended form carrying its own amount concession, rounded to 10 groszy.
  Send(130, {{"CommandType", "2"},
             {"Name", "Bilet miesięczny"},
             {"Quantity", "1"},
             {"Price", "100.00"},
             {"Amount", "100.00"},
             {"ConcessionType", "2"},
             {"ConcessionValue", "33.33"},
             {"Rounding", "2"},
             {"ConcessionName", "Ulga rodzinna"}});
  Send(132);
  // The total of 97.32 is 30.62 plus 66.70. 100.00 less 33.33 is 66.67, which rounds to 66.70 at
  // the 10-groszy step.
  CloseReceipt("97.32");
  const std::string receipt = LastPrintout();
  EXPECT_TRUE(Contains(receipt, "Bilet")) << receipt;
  EXPECT_TRUE(Contains(receipt, "ulga Student 37,00%")) << receipt;
  EXPECT_TRUE(Contains(receipt, "ulga Ulga rodzinna")) << receipt;
  EXPECT_TRUE(Contains(receipt, "Pasażer: Jan Kowalski")) << receipt;
  EXPECT_TRUE(Contains(receipt, "Przejazd bez przesiadek")) << receipt;
  EXPECT_TRUE(Contains(receipt, "30,62")) << receipt;  // 48.60 - 17.98
  EXPECT_TRUE(Contains(receipt, "66,70")) << receipt;  // 100.00 - 33.33, to 10 groszy

  // The day's concessions: two student tickets, 17.98 granted.
  const TValues one = Read(135, {{"ConcessionIndex", "3"}});
  EXPECT_EQ(one.at("Sold"), "2");
  EXPECT_EQ(one.at("Granted"), "17.98");
  EXPECT_EQ(one.at("ConcessionName"), "Student");
  EXPECT_EQ(Read(137, {{"ReportNumber", "1"}}).at("Concessions"),
            "Raport dobowy nr 1\n  ulga 3: biletów 2, wartość ulg 17.98");
  EXPECT_EQ(Read(138, {{"From", "1"}, {"To", "1"}}).at("Concessions"),
            "Raport dobowy nr 1\n  ulga 3: biletów 2, wartość ulg 17.98");
  EXPECT_FALSE(Read(116).at("ControlNumber").empty());
  // Page 133 prints the ticket report, which must list the same concession.
  Send(133);
  EXPECT_TRUE(Contains(LastPrintout(), "RAPORT BILETOWY")) << LastPrintout();
  EXPECT_TRUE(Contains(LastPrintout(), "Ulga 3: biletów 2")) << LastPrintout();
}

TEST_F(TTicketTest, TicketRulesAreKept) {
  Send(128, Concessions({{"3", "1", "37", "", "Student"}}));
  // A ticket needs an open receipt; an unknown concession and a second open item are refused.
  EXPECT_TRUE(Contains(Refusal(130), "Paragon nie został rozpoczęty")) << Refusal(130);
  OpenReceipt();
  EXPECT_TRUE(Contains(Refusal(130, {{"ConcessionIndex", "9"}}), "Nieznana ulga"));
  Send(130);
  EXPECT_TRUE(Contains(Refusal(130), "Bilet już otwarty"));
  Send(132);
  // A concession index that is not a number stops the page before anything goes out.
  sent_.clear();
  // The page itself refuses a non-numeric index: it throws, and nothing is sent.
  EXPECT_THROW(Send(128, Concessions({{"x", "1", "5", "", "Zła"}})), protocol::EKestraError);
  EXPECT_TRUE(sent_.empty());
}

TEST_F(TPharmacyTest, DrugEvaluationAndList) {
  Send(49, {{"Name", "Apap"}, {"Price", "12.50"}, {"Quantity", "2"}, {"TaxAmount", "0.93"}});
  TValues list;
  PutGrid(list, "Drugs", {{"Apap", "2", "12.50", "A"}});
  list["Prescription"] = "R/123";
  list["Value"] = "25.00";
  Send(58, list);
  EXPECT_TRUE(Contains(LastPrintout(), "WYCENA LISTY LEKÓW")) << LastPrintout();
  EXPECT_TRUE(Contains(LastPrintout(), "Apap 2 x 12,50")) << LastPrintout();
  // Page 50 uses up the evaluation. A second call, and the list send after it, both find none.
  Send(50, {{"Name", "Apap"}});
  EXPECT_TRUE(Contains(Refusal(50, {{"Name", "Apap"}}), "Brak wyceny leku"));
  EXPECT_TRUE(Contains(Refusal(58, list), "Brak wyceny leku"));
  Send(51);

  Send(54, {{"Name", "Apap"}, {"Description", "Przeciwbólowy\nPrzeciwgorączkowy"}});
  Send(55, {{"Name", "Apap"}});
  EXPECT_TRUE(Contains(Refusal(55, {{"Name", "Apap"}}), "Brak opisu leku"));

  const std::size_t before = Printouts();
  Send(53, {{"Patient", "Anna Nowak"}, {"Copies", "1"}});
  // With one copy requested, page 53 is expected to add two printouts.
  EXPECT_EQ(Printouts(), before + 2);
  EXPECT_TRUE(Contains(LastPrintout(), "Pacjent: Anna Nowak")) << LastPrintout();
  Send(52);
  EXPECT_TRUE(Contains(LastPrintout(), "RAPORT KASOWY APTEKI"));
  TValues prescription;
  PutGrid(prescription, "Drugs", {{"Apap", "1", "5.00", "A"}, {"Ibuprom", "1", "7.00", "A"}});
  Send(73, prescription);
  EXPECT_TRUE(Contains(LastPrintout(), "Ibuprom 1 x 7,00")) << LastPrintout();
  TValues compounded;
  PutGrid(compounded, "Components", {{"Maść", "50", "0.20"}});
  compounded["Name"] = "Maść recepturowa";
  Send(59, compounded);
  EXPECT_TRUE(Contains(LastPrintout(), "WYCENA LEKU RECEPTUROWEGO"));
  // Only required to go through without a refusal.
  Send(56, {{"NonFiscal", "1"}, {"Density", "2"}});
}

TEST_F(TVradTest, DiscountRulesAndArticleCheck) {
  const TValues rule = {{"Ean", "5900000000017"},
                        {"Price", "199"},
                        {"PromotionId", "LATO"},
                        {"Limit", "10"},
                        {"FromDate", "2020-01-01 00:00:00"},
                        {"ToDate", "2099-12-31 00:00:00"}};
  // Send returns the page's values, and the status shows the rule as active.
  EXPECT_EQ(Send(147, rule).at("Status"), "1 – promocja aktywna");
  const TValues read = Read(147, {{"Ean", "5900000000017"}});
  EXPECT_EQ(read.at("PromotionId"), "LATO");
  EXPECT_EQ(read.at("Limit"), "10");
  EXPECT_EQ(read.at("FromDate"), "2020-01-01 00:00:00");
  // After page 149, both the rule read and the article read report nothing.
  Send(149);
  EXPECT_EQ(Read(147, {{"Ean", "5900000000017"}}).at("Status"), "0 – brak promocji");
  EXPECT_EQ(Read(148, {{"Ean", "5900000000017"}}).at("Status"), "0 – brak towaru w bazie");

  OpenReceipt();
  // Sells an item directly through the controller, so item 1 exists for the discount.
  kx_->SendCommand("1$lWoda\r1\rA/5.00/5.00/");
  Send(146, {{"ItemNumber", "1"}, {"DiscountValue", "50"}, {"Description", "Promocja LATO"}});
  EXPECT_TRUE(
      Contains(Refusal(146, {{"ItemNumber", "2"}, {"DiscountValue", "1"}}), "Błąd parametru"));
  // Closing at 4.50 means the discount took 0.50 off the 5.00 item.
  CloseReceipt("4.50");
  EXPECT_TRUE(Contains(LastPrintout(), "Promocja LATO")) << LastPrintout();
}

TEST_F(TKosowoTest, ArticleDatabaseRoundTrip) {
  TValues articles;
  PutGrid(articles, "Articles", {{"12", "Chleb", "3.50", "A"}, {"5", "Mleko", "2.99", "B"}});
  Send(100, articles);
  // Read over codes 1 to 100. The rows come back in code order, so 5 comes before 12.
  const TValues read = Read(100, {{"ReadFrom", "1"}, {"ReadTo", "100"}});
  EXPECT_EQ(read.at(GridKey("Articles", 1, 0)), "5");
  EXPECT_EQ(read.at(GridKey("Articles", 1, 1)), "Mleko");
  EXPECT_EQ(read.at(GridKey("Articles", 2, 0)), "12");
  EXPECT_EQ(read.at(GridKey("Articles", 2, 2)), "3.50");
  EXPECT_EQ(read.count(GridKey("Articles", 3, 0)), 0u);
  EXPECT_EQ(read.at("ReadInfo"), "Odczytano towarów: 2");
  EXPECT_EQ(Read(105).at("Count"), "2");
  // Printing codes 1 to 10 leaves out 12 Chleb.
  Send(103, {{"FromCode", "1"}, {"ToCode", "10"}});
  EXPECT_TRUE(Contains(LastPrintout(), "5 Mleko 2,99 B")) << LastPrintout();
  EXPECT_FALSE(Contains(LastPrintout(), "Chleb"));
  Send(109, {{"FromCode", "1"}, {"ToCode", "10"}});
  // After page 109 over the same range, only one article remains.
  EXPECT_EQ(Read(105).at("Count"), "1");
  Send(102, {{"Lines", "Pierwsza\nDruga"}});
  EXPECT_TRUE(Contains(LastPrintout(), "Druga"));
  // A receipt copy is refused before any receipt exists. After one sale it prints.
  EXPECT_TRUE(Contains(Refusal(107), "Rozkaz niedozwolony")) << Refusal(107);
  OpenReceipt();
  kx_->SendCommand("1$lWoda\r1\rA/5.00/5.00/");
  CloseReceipt("5.00");
  Send(107);
  EXPECT_TRUE(Contains(LastPrintout(), "KOPIA PARAGONU"));
  EXPECT_TRUE(Contains(LastPrintout(), "Woda"));
}

TEST_F(TSdf3Test, ServiceGroupAnswers) {
  // All eight task values of page 179 must be accepted.
  for (int task = 0; task < 8; ++task) {
    Send(179, {{"Task", std::to_string(task)}});
  }
  EXPECT_TRUE(Contains(Read(180).at("Dates"), "Klucz 1: od "));
  EXPECT_TRUE(Contains(Read(181).at("Informations"), "Wersja: "));
  EXPECT_TRUE(Contains(Read(182).at("Version"), "Aktualizator"));
  EXPECT_TRUE(Contains(Read(183).at("Status"), "Połączenie: OK"));
  EXPECT_TRUE(
      Contains(Read(184, {{"Function", "0"}}).at("Informations"), "Wymuszonych wysyłek: 1"));
  EXPECT_TRUE(Contains(Read(185).at("Informations"), "Kasa własna"));
  EXPECT_TRUE(Contains(Read(186).at("Result"), "Terminal"));
  Send(187, {{"FileName", "zapis.bin"}});
  Send(188);
  EXPECT_TRUE(Contains(LastPrintout(), "Łańcuch raportów ciągły")) << LastPrintout();
}

TEST_F(TSdf3Test, TunnelAndOnlineReadouts) {
  const std::string test = Read(79, {{"Size", "40"}, {"Repeats", "2"}, {"Mode", "1"}}).at("Result");
  EXPECT_TRUE(Contains(test, "Poprawnych wymian: 2 z 2")) << test;
  // Function 3 puts ABC into the tunnel. Function 2 then reads up to 10 bytes and gets back all
  // three.
  Read(75, {{"Function", "3"}, {"Data", "ABC"}});
  EXPECT_EQ(Read(75, {{"Function", "2"}, {"Count", "10"}}).at("Answer"),
            "Ilość bajtów: 3\nDane: ABC");
  EXPECT_TRUE(Contains(Read(78, {{"SetLines", "11"}}).at("Lines"), "CTS = 1"));
  EXPECT_TRUE(Contains(Read(78, {{"ResetLines", "10"}}).at("Lines"), "DTR = 0"));
  EXPECT_EQ(Read(81, {{"Function", "1"}, {"Amount", "12.00"}}).at("Response"), "1\n0\n12.00");
  EXPECT_EQ(Read(82, {{"Function", "1"}, {"Status", "4"}}).at("Response"), "4\n0\n0.00");
  Send(86, {{"Data", "linia"}});
  EXPECT_TRUE(Contains(Read(142).at("Keys"), "EK:"));
  Read(143);
  Send(153, {{"Command", "0"}});
  EXPECT_TRUE(Contains(Read(152).at("State"), "Dostępna aktualizacja"));
  EXPECT_TRUE(Contains(Read(144).at("Logs"), "Dostępna aktualizacja"));
  Send(151, {{"UniqueNumber", "ABC12345678"}, {"SerialNumber", "S1"}, {"Mac", "00:11"}});
  EXPECT_TRUE(Contains(Read(154).at("Informations"), "Wysłane raporty"));
}

// Each family's own commands are refused by the other printers as those printers refuse them.
TEST_F(TPlainTest, OtherFamiliesCommandsAreRefused) {
  OpenReceipt();
  struct TCase {
    int page;
    TValues values;
    const char* message;
  } cases[] = {
      {130, {}, "Funkcje biletowe zablokowane"},
      {49, {{"Name", "Apap"}}, "Funkcje apteczne zablokowane"},
      {149, {}, ""},  // "@dc" alone is the drawer counter of a plain printer
      {109, {}, "Nierozpoznany rozkaz"},
      {188, {}, "Nierozpoznany rozkaz"},
  };
  for (const auto& c : cases) {
    const std::string refusal = Refusal(c.page, c.values);
    // An empty expected message means the page only has to run through Refusal, and its text is
    // not checked.
    if (*c.message == 0) {
      continue;
    }
    EXPECT_TRUE(Contains(refusal, c.message)) << c.page << ": " << refusal;
  }
}

TEST_F(TPharmacyTest, TicketCommandsAreLocked) {
  // A pharmacy printer is expected to refuse ticket programming with the same lock message as a
  // plain printer.
  EXPECT_TRUE(Contains(Refusal(128, Concessions({{"1", "1", "10", "", "X"}})),
                       "Funkcje biletowe zablokowane"));
}

}  // namespace
}  // namespace kestra::frames
