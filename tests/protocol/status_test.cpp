// Copyright (c) 2026 Kestra workbench developers.
// Status bytes, last-error and error-code answers, XML status.
#include <gtest/gtest.h>

#include "protocol/packet.h"
#include "protocol/printer_errors.h"
#include "protocol/status.h"

namespace kestra::protocol {
namespace {

// Plain DLE answers must fall in 0x70..0x77; with the second argument set, 0x78..0x7F are accepted
// too. All eight plain values must survive decoding and re-encoding unchanged, so no flag
// combination is lost or merged.
TEST(Dle, ValidityAndDecoding) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(IsValidDle(byte), b >= 0x70 && b <= 0x77) << b;
    EXPECT_EQ(IsValidDle(byte, true), b >= 0x70 && b <= 0x7F) << b;
  }
  // 0x74 sets only bit 2 of the low three, and only online comes out true.
  const DleStatus s = DecodeDle(0x74);
  EXPECT_TRUE(s.online);
  EXPECT_FALSE(s.paperOut);
  EXPECT_FALSE(s.deviceError);
  EXPECT_FALSE(IsValidDle(0x7C));
  EXPECT_TRUE(IsValidDle(0x7C, true));
  for (int b = 0x70; b <= 0x77; ++b) {
    EXPECT_EQ(EncodeDle(DecodeDle(static_cast<unsigned char>(b))), b);
  }
}

// ENQ answers fill 0x60..0x6F, sixteen values over four flags, each round-tripping; 0x6E has low
// nibble 1110, giving three flags set and lastTransactionOk clear.
TEST(Enq, ValidityAndDecoding) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(IsValidEnq(static_cast<unsigned char>(b)), b >= 0x60 && b <= 0x6F) << b;
  }
  const EnqStatus s = DecodeEnq(0x6E);
  EXPECT_TRUE(s.fiscalMode);
  EXPECT_TRUE(s.lastCommandOk);
  EXPECT_TRUE(s.transactionOpen);
  EXPECT_FALSE(s.lastTransactionOk);
  EXPECT_FALSE(IsValidEnq(0x70));
  for (int b = 0x60; b <= 0x6F; ++b) {
    EXPECT_EQ(EncodeEnq(DecodeEnq(static_cast<unsigned char>(b))), b);
  }
}

// The number after "#E" is read from a framed answer or from bare text; no digits, a letter, or an
// answer without "#E" give nullopt.
TEST(LastError, ParsesTheNumberAfterE) {
  EXPECT_EQ(ParseLastErrorAnswer(BuildPacket("1#E0", 2)), 0);
  EXPECT_EQ(ParseLastErrorAnswer(BuildPacket("1#E1022", 2)), 1022);
  EXPECT_EQ(ParseLastErrorAnswer("1#E21"), 21);
  EXPECT_EQ(ParseLastErrorAnswer(BuildPacket("1#Ex", 2)), std::nullopt);
  EXPECT_EQ(ParseLastErrorAnswer(BuildPacket("1#E", 2)), std::nullopt);
  EXPECT_EQ(ParseLastErrorAnswer(BuildPacket("#s", 2)), std::nullopt);
}

// The answer is the code, "#Z" and the failing command; a non-numeric code or a missing "#Z" gives
// an empty result. The message joins command, code and description with CR LF.
TEST(ErrorCode, ParsesNumberAndCommand) {
  const auto ok = ParseErrorCodeAnswer(BuildPacket("0#Z", 2));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->code, 0);
  const auto bad = ParseErrorCodeAnswer(BuildPacket("1002#Z$h", 2));
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->code, 1002);
  EXPECT_EQ(bad->command, "$h");
  EXPECT_FALSE(ParseErrorCodeAnswer(BuildPacket("x#Z", 2)));
  EXPECT_FALSE(ParseErrorCodeAnswer(BuildPacket("12", 2)));
  EXPECT_EQ(ErrorCodeMessage("$h", 1002, "Paragon jest już rozpoczęty"),
            "Komenda: $h\r\nKod błędu: 1002\r\nOpis błędu: Paragon jest już rozpoczęty");
}

// Flags are found by searching the text for each attribute's value; "tak" reads as true and "nie"
// as false.
TEST(XmlStatus, FlagsByTextSearch) {
  const XmlStatus on = ParseXmlStatus(
      "<pakiet><dle_pl online=\"tak\" brak_papieru=\"nie\" blad_urzadzenia=\"tak\"/></pakiet>");
  EXPECT_TRUE(on.online);
  EXPECT_FALSE(on.paperOut);
  EXPECT_TRUE(on.deviceError);
  EXPECT_FALSE(ParseXmlStatus("<pakiet><dle_pl online=\"nie\"/></pakiet>").online);
}

// The general table has 253 entries in strictly rising code order, so no code appears twice.
// Lookup tries the general table first and the pharmacy one second, and an unknown code yields a
// generated text naming it.
TEST(PrinterErrors, TablesAndLookup) {
  EXPECT_EQ(PrinterErrors().size(), 253u);
  EXPECT_EQ(PharmacyPrinterErrors().size(), 37u);
  for (std::size_t i = 1; i < PrinterErrors().size(); ++i) {
    EXPECT_LT(PrinterErrors()[i - 1].code, PrinterErrors()[i].code);
  }
  const std::pair<int, const char*> cases[] = {
      {21, "Paragon nie został rozpoczęty"},
      {1002, "Paragon jest już rozpoczęty"},
      {1022, "Nierozpoznany rozkaz"},
      {9999, "Błąd krytyczny"},
      {41, "Nieprawidłowy numer kasy"},  // general table wins over pharmacy
      {60, "Błąd pola <refundator>"},    // only in the pharmacy table
      {91, "Została wysłana forma płatności -  nie może być towarów"},
      {0, "Brak błędu"},
      {1531, "Nieznany błąd o kodzie 1531"},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(ErrorText(code), text) << code;
  }
}

}  // namespace
}  // namespace kestra::protocol
