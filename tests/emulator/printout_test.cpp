// Copyright (c) 2026 Kestra workbench developers.
// The printed documents, line for line: a receipt with a line discount, a storno, deposits, a
// closing discount and two payment forms; a cash deposit; a cancellation; the daily report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "emulator/printer_model.h"
#include "protocol/packet.h"

namespace kestra::emulator {
namespace {

// This runs during static initialisation, before any test. Setting TZ to UTC and calling tzset
// makes the fixed instant print as the same date and hour on any host.
const bool kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

TEST(TPrintoutTest, DocumentsArePrintedLineForLine) {
  TPrinterModel model([] { return std::time_t{1800000000}; });
  // These packets are fed in order and print four documents. The first is a receipt with a storno,
  // a line discount, deposits, a closing discount and card plus cash payments. Then come a cash
  // deposit, a cancelled receipt and the daily report.
  const char* const bodies[] = {
      "0;2$hKlient: Jan\rNr karty 12\r",
      "1$lChleb\r2\rA/4.50/9.00/",
      "2;2$lMleko\r1\rB/3.20/3.20/10.00/",
      "0$lChleb\r1\rA/4.50/4.50/",
      "6$d1.00/7\r2\r",
      "10$d0.50/",
      "1;1$b5.00/Visa\r",
      "1;10.00;1;0$e00A\rStopka\r5.00/7.38/",
      "#i12.34/",
      "0$h",
      "1$lKawa\r1\rC/5.00/5.00/",
      "0;2;1$e03\rAnna\rS-77\r",
      "#r",
  };
  for (const char* body : bodies)
    model.Feed(protocol::BuildPacket(body));
  // The receipt figures follow from the items. The subtotal is 4,50 + 2,88 = 7,38. The 10% closing
  // discount is rounded per rate, giving A 4,05 and B 2,59 (from 2,592), so the total is 6,64 and
  // the discount is 7,38 - 6,64 = 0,74. Deposits add 1,00 - 0,50, giving 7,14 to pay. Card 5,00
  // plus cash 5,00 leaves change 2,86.
  const std::vector<std::string> expected = {
      R"(                   KESTRA EMULATOR SP. Z O.O.
                ul. Drukarska 1, 00-950 Warszawa
                       NIP 123-456-32-18
2027-01-15 08:00                                         wydr. 1
        PARAGON FISKALNY
Klient: Jan
Nr karty 12
----------------------------------------------------------------
Chleb                                           2 x 4,50  9,00 A
Mleko                                           1 x 3,20  3,20 B
  rabat 10,00%                                           -0,32
                                                          2,88 B
STORNO
Chleb                                          1 x 4,50  -4,50 A
----------------------------------------------------------------
Podsuma                                                     7,38
Rabat 10,00%                                               -0,74
Sprzed. opodatk. A                                          4,05
Kwota PTU A 23,00 %                                         0,76
Sprzed. opodatk. B                                          2,59
Kwota PTU B 8,00 %                                          0,19
Suma PTU                                                    0,95
SUMA PLN                    6,64
Kaucja pobrana nr 7                                         1,00
Kaucja zwrócona                                            -0,50
Do zapłaty                                                  7,14
----------------------------------------------------------------
Karta Visa                                                  5,00
Gotówka                                                     5,00
Reszta                                                      2,86
----------------------------------------------------------------
Stopka
Paragon nr 1                                          Kasjer 00A
[QR KESTRA-EMU;EMU_00000001;1;2027-01-15;6.64]
                          EMU 00000001
)",
      R"(                   KESTRA EMULATOR SP. Z O.O.
                ul. Drukarska 1, 00-950 Warszawa
                       NIP 123-456-32-18
2027-01-15 08:00                                         wydr. 2
                          NIEFISKALNY
         WPŁATA DO KASY
   Wpłata                                               12,34
   Stan kasy                                            14,48
                          NIEFISKALNY
)",
      R"(                   KESTRA EMULATOR SP. Z O.O.
                ul. Drukarska 1, 00-950 Warszawa
                       NIP 123-456-32-18
2027-01-15 08:00                                         wydr. 3
        PARAGON FISKALNY
----------------------------------------------------------------
Kawa                                                      5,00 C
----------------------------------------------------------------
ANULOWANO                   5,00
       PARAGON ANULOWANY
Nr sys.: S-77
Kasa 03                                              Kasjer Anna
                          EMU 00000001
----------------------------------------------------------------
                   KESTRA EMULATOR SP. Z O.O.
                ul. Drukarska 1, 00-950 Warszawa
                       NIP 123-456-32-18
)",
      R"(                   KESTRA EMULATOR SP. Z O.O.
                ul. Drukarska 1, 00-950 Warszawa
                       NIP 123-456-32-18
2027-01-15 08:00                                         wydr. 4
         RAPORT DOBOWY
Raport nr                                                      1
----------------------------------------------------------------
PTU A                                                    23,00 %
PTU B                                                     8,00 %
PTU C                                                     5,00 %
PTU D                                                     0,00 %
PTU E                                                  SP.ZW.PTU
----------------------------------------------------------------
Sprzed. opodatk. A                                          4,05
Kwota PTU A                                                 0,76
Sprzed. opodatk. B                                          2,59
Kwota PTU B                                                 0,19
Sprzed. opodatk. C                                          0,00
Kwota PTU C                                                 0,00
Sprzed. opodatk. D                                          0,00
Kwota PTU D                                                 0,00
Sprzed. zwolniona E                                         0,00
Łączna kwota PTU                                            0,95
Łączna należność            6,64
----------------------------------------------------------------
Liczba paragonów                                               1
Liczba paragonów anulowanych                                   1
Gotówka w kasie                                            14,48
                          EMU 00000001
)",
  };
  // One roll entry is expected per printed document, matching the wydr. numbers 1 to 4.
  ASSERT_EQ(model.Roll().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(model.Roll()[i].PlainText(), expected[i]) << "document " << i + 1;
  // The drawer holds 14,48, in hundredths. The receipt left 5,00 - 2,86 = 2,14 in cash, and the
  // deposit added 12,34. The cancelled receipt adds nothing.
  EXPECT_EQ(model.State().cash, 1448);
  // The cancelled receipt leaves the number at 1, and the daily report counts one receipt and one
  // cancelled receipt.
  EXPECT_EQ(model.State().receiptNumber, 1);
}

}  // namespace
}  // namespace kestra::emulator
