// Copyright (c) 2026 Kestra workbench developers.
// Decoding of the status readout and the clock, version and info answers.
#include <gtest/gtest.h>

#include "controller/status_readout.h"
#include "protocol/packet.h"

namespace kestra::controller {
namespace {

using protocol::BuildPacket;

const char* kThreeRates = "1#X0;1;0;1;0;2;24;3;1/23/100/101/57/100.00/0/0/12.00/450.00/ABC1234";

// The semicolon fields hold the error, the modes, the RAM reset count and the date (24;3;1 shown
// as 24-3-1). The slash fields that follow give the three rates, the receipt count, four
// totalizers, cash and the unique number, as the expected lines spell out.
TEST(StatusReadout, LinesOfAThreeRateAnswer) {
  const TStatusReadout r = DecodePrinterStatus(BuildPacket(kThreeRates, 2));
  // The fifth semicolon field gets no line of its own. A zero error is written with a colon,
  // unlike the "=" that a described error gets.
  const std::vector<std::string> expected = {
      "Ostatni błąd: 0",
      "Tryb fiskalny = 1",
      "Tryb transakcyjny = 0",
      "Poprawna transakcja = 1",
      "Ilość zerowań RAM = 2",
      "Data ostatniego zapisu = 24-3-1",
      "PTU A = 23%",
      "PTU B = ZW",
      "PTU C = Stawka nieużywana",
      "Ilość paragonów = 57",
      "Totalizer A = 100.00",
      "Totalizer B = 0",
      "Totalizer C = 0",
      "Totalizer Z = 12.00",
      "Gotówka w kasie = 450.00",
      "Numer unikatowy = ABC1234",
  };
  EXPECT_EQ(r.lines, expected);
  EXPECT_FALSE(r.lastStatusHadError);
  EXPECT_FALSE(r.checksumMessage);
  EXPECT_EQ(CashFromReadout(r.lines), "450.00");
  // Only rates in use count as active. C, read as unused from 101, is left out, while B at ZW is
  // kept.
  EXPECT_EQ(ActiveRatesFromReadout(r.lines), "AB");
  // The separator takes the place of each totalizer's decimal point, so 100.00 becomes 100,00,
  // while a plain 0 stays as it is.
  EXPECT_EQ(TotalizersFromReadout(r.lines, ','),
            (std::vector<std::string>{"A = 100,00", "B = 0", "C = 0", "Z = 12,00"}));
}

TEST(StatusReadout, ErrorCodeDescribedAndFlagged) {
  const TStatusReadout r =
      DecodePrinterStatus(BuildPacket("1#X21;1;1;0;0;0;24;3;1/23/5/1/0/0/0/S", 2));
  EXPECT_EQ(r.lines.front(), "Ostatni błąd = Paragon nie został rozpoczęty");
  EXPECT_TRUE(r.lastStatusHadError);
  const TStatusReadout bad =
      DecodePrinterStatus(BuildPacket("1#Xx;1;1;0;0;0;24;3;1/23/5/1/0/0/0/S", 2));
  EXPECT_EQ(bad.lines.front(), "Ostatni błąd = ???");
  EXPECT_TRUE(bad.lastStatusHadError);
}

TEST(StatusReadout, ExtendedAnswerMarkers) {
  // In the extended kind of answer the rate markers differ: 98.99 reads as ZW and 99.99 as an
  // unused rate.
  const TStatusReadout r = DecodePrinterStatus(
      BuildPacket("1#X0;1;0;1;0;2;24;3;1/98.99/99.99/5/0/0/0/0/S", 2), StatusAnswerKind::Extended);
  EXPECT_EQ(r.lines[6], "PTU A = ZW");
  EXPECT_EQ(r.lines[7], "PTU B = Stawka nieużywana");
}

TEST(StatusReadout, ChecksummedAnswerWithoutTotalizerZ) {
  // An answer starting "2#X" is followed by the checksum that PacketChecksum computes over its
  // body, and it yields no Totalizer Z line.
  const std::string body = "2#X0;1;0;1;0;2;24;3;1/23/8/4/100.00/7.00/9.00/ABC";
  const std::string sum = protocol::PacketChecksum(body);
  const TStatusReadout good = DecodePrinterStatus(BuildPacket(body + sum, 2));
  EXPECT_FALSE(good.checksumMessage);
  EXPECT_EQ(good.lines[6], "PTU A = 23%");
  EXPECT_EQ(good.lines[7], "PTU B = 8%");
  EXPECT_EQ(good.lines.back(), "Numer unikatowy = ABC");
  for (const auto& line : good.lines) {
    EXPECT_EQ(line.find("Totalizer Z"), std::string::npos);
  }
  // A wrong checksum still yields every line, after the message.
  const TStatusReadout bad = DecodePrinterStatus(BuildPacket(body + "00", 2));
  ASSERT_TRUE(bad.checksumMessage);
  EXPECT_EQ(*bad.checksumMessage, "Błędna suma kontrolna (jest 00 a powinno być " + sum + ").");
  EXPECT_EQ(bad.lines, good.lines);
}

TEST(StatusReadout, SecondCurrency) {
  // A carriage return after the unique number starts the cash in the second currency, which
  // becomes the last line after the unique number's line.
  const TStatusReadout r =
      DecodePrinterStatus(BuildPacket("1#X0;1;0;1;0;2;24;3;1/23/5/1/0/9.00/ABC\r3.50/", 2));
  EXPECT_EQ(r.lines[r.lines.size() - 2], "Numer unikatowy = ABC");
  EXPECT_EQ(r.lines.back(), "Gotówka w drugiej walucie = 3.50");
  EXPECT_EQ(r.lines[6], "PTU A = 23%");
}

// Two-digit years of 50 and above fall in the 1900s and those below 50 in the 2000s. Seconds are
// dropped. An answer of another kind, or one with too few fields, yields no clock.
TEST(Clock, TwoDigitYears) {
  EXPECT_EQ(DecodePrinterClock(BuildPacket("1#C24;3;1;12;30", 2)), "2024-03-01 12:30");
  EXPECT_EQ(DecodePrinterClock(BuildPacket("1#C99;12;31;23;59;59", 2)), "1999-12-31 23:59");
  EXPECT_EQ(DecodePrinterClock(BuildPacket("1#C50;1;1;0;0", 2)), "1950-01-01 00:00");
  EXPECT_EQ(DecodePrinterClock(BuildPacket("1#C49;1;1;0;0", 2)), "2049-01-01 00:00");
  EXPECT_FALSE(DecodePrinterClock(BuildPacket("1#X", 2)));
  EXPECT_FALSE(DecodePrinterClock(BuildPacket("1#C24;3", 2)));
}

// The version is the text after "#R". The extended version is also split at '/' into its first two
// fields. Info lines are split at each '\r'. A tunnel answer yields what follows "^x", and an
// error answer yields an empty string.
TEST(VersionAndInfo, TextBetweenMarkers) {
  EXPECT_EQ(DecodeVersion(BuildPacket("1#RHALVERN 3.01", 2)), "HALVERN 3.01");
  const TExtendedVersion v = DecodeExtendedVersion(BuildPacket("1#VKX-400/3.01/2024", 2));
  EXPECT_EQ(v.text, "KX-400/3.01/2024");
  EXPECT_EQ(v.field1, "KX-400");
  EXPECT_EQ(v.field2, "3.01");
  EXPECT_EQ(DecodeInfo(BuildPacket("1$Ia\rb\r", 2)), (std::vector<std::string>{"a", "b"}));
  // The checksum the "$i" query asks for is no line of information.
  EXPECT_EQ(DecodeInfo(BuildPacket("1$Ia\rb\r", 3)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(DecodeTunnelAnswer(BuildPacket("2;2;1^x4/1B50", 2)), "4/1B50");
  EXPECT_EQ(DecodeTunnelAnswer(BuildPacket("1#E5", 2)), "");
}

}  // namespace
}  // namespace kestra::controller
