// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer set up: fiscalization in training mode and for real, the end of the
// fiscal mode, tax rates and prepared rates, and the settings the setting-up pages program
// and read back, kept in the state file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "emulator/printer_model.h"
#include "protocol/packet.h"
#include "protocol/status.h"

namespace kestra::emulator {
namespace {

using protocol::BuildPacket;

// A fixed instant that every model in this file reads as its clock, so printouts and prepared-rate
// checks give the same results on every run; time moves only through the state's clockOffset.
constexpr std::time_t kNow = 1800000000;  // 2027-01-15 08:00:00 UTC

// Initialising this namespace-scope constant runs the lambda before any test, setting the process
// time zone to UTC so local-time conversions inside the model agree on every machine.
const bool kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

class TSetupModelTest : public ::testing::Test {
 protected:
  // Each test starts from a printer that is not fiscal, whatever the model's default state is.
  TSetupModelTest() { model.MutableState().fiscal = false; }

  TPrinterModel model{[] { return kNow; }};

  // The error number the printer reports for `body`.
  int Run(const std::string& body) {
    // Whatever the model answers to the command itself is discarded; only the answer to the "#n"
    // query that follows is read.
    model.Feed(BuildPacket(body));
    std::string answer;
    // The model may answer in several chunks, so their bytes are joined before parsing.
    for (const auto& a : model.Feed(BuildPacket("#n")))
      answer += a.bytes;
    // An answer that does not parse gives -1, which matches none of the expected codes, so a
    // missing or garbled reply fails the test instead of passing as zero.
    return protocol::ParseLastErrorAnswer(answer).value_or(-1);
  }
  // The answer packet of a query.
  std::string Ask(const std::string& body) {
    std::string answer;
    for (const auto& a : model.Feed(BuildPacket(body)))
      answer += a.bytes;
    return answer;
  }
  bool EnqFiscal() {
    // A lone ENQ byte is sent unframed; the first byte of the first answer is decoded as the
    // status byte, and an empty answer counts as not fiscal.
    const auto a = model.Feed("\x05");
    return !a.empty() && protocol::DecodeEnq(static_cast<unsigned char>(a[0].bytes[0])).fiscalMode;
  }
  std::string LastPrintout() const {
    // back() is reached only on a non-empty roll; an empty roll gives an empty string, so the
    // find() calls on it return npos.
    return model.Roll().empty() ? std::string() : model.Roll().back().PlainText();
  }
};

// ------------------------------------------------------------ fiscalization

TEST_F(TSetupModelTest, TrainingThenRealFiscalizationChangesTheStatusAndTheRoll) {
  EXPECT_FALSE(EnqFiscal());
  // "0$n" fiscalizes in training mode: the status already shows fiscal mode, but the training flag
  // is set.
  ASSERT_EQ(Run("0$n525-000-00-00/"), 0);
  EXPECT_TRUE(EnqFiscal());
  EXPECT_TRUE(model.State().training);
  EXPECT_NE(LastPrintout().find("TRYB SZKOLENIOWY"), std::string::npos);

  ASSERT_EQ(Run("1$n525-000-00-00/"), 0);
  EXPECT_TRUE(EnqFiscal());
  EXPECT_FALSE(model.State().training);
  EXPECT_NE(LastPrintout().find("FISKALIZACJA"), std::string::npos);
  // The status readout says so.
  EXPECT_NE(Ask("#s").find("#X0;1;"), std::string::npos);
  // Once fiscal, for good.
  EXPECT_EQ(Run("1$n525-000-00-01/"), 82);
  // The NIP from the refused second attempt is not stored; the first one stays.
  EXPECT_EQ(model.State().nip, "525-000-00-00");
}

TEST_F(TSetupModelTest, OnlineFiscalizationChecksItsFields) {
  const std::string fields = "525-000-00-00\r1471\rUS Kraków\rSerwis\rJan Nowak\rAB-12\r\r526/";
  struct TCase {
    const char* name;
    std::string body;
    int error;
  } cases[] = {
      {"too few parameters", "1;0;0;0@f" + fields + "\r", 3},
      {"category out of range", "1;7;0;0;0@f" + fields + "\r", 4},
      {"office code not four digits", "1;0;0;0;0@f525\r14\rA\rB\rC\rD\r\rE\r", 1005},
      {"a field missing", "1;0;0;0;0@f525\r1471\rA\rB\r", 1005},
      {"for real", "1;0;0;0;0@f" + fields + "\r", 0},
  };
  // The cases share one model and run in order; only the last is expected to succeed, and the
  // checks after the loop read the state it left.
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.body), c.error) << c.name;
  }
  EXPECT_TRUE(model.State().fiscal);
  EXPECT_FALSE(model.State().training);
  // at() throws if the key is absent, so the test fails if the office code was not stored.
  EXPECT_EQ(model.State().settings.at("fiscal.taxOffice"), "1471");
  EXPECT_NE(LastPrintout().find("Urząd skarbowy: 1471"), std::string::npos);
}

TEST_F(TSetupModelTest, EndOfFiscalModeLeavesAReadOnlyPrinter) {
  // A printer that never went fiscal has no fiscal mode to end.
  EXPECT_EQ(Run("1@a"), 1006);
  ASSERT_EQ(Run("1$n525-000-00-00/"), 0);
  EXPECT_EQ(Run("2@a2026-01-01\r2025-12-31\r0/"), 7);  // from after to
  // With the range in order and a last field of 1, the end succeeds, and the printout checked
  // below carries the word "skrócony".
  ASSERT_EQ(Run("2@a2026-01-01\r2026-12-31\r1/"), 0);
  EXPECT_TRUE(model.State().readOnly);
  EXPECT_NE(LastPrintout().find("ZAKOŃCZENIE TRYBU FISKALNEGO"), std::string::npos);
  EXPECT_NE(LastPrintout().find("skrócony"), std::string::npos);
  // Nothing fiscal any more; readouts still answer.
  EXPECT_EQ(Run("0$h"), 82);
  EXPECT_EQ(Run("$p23/8/5/0/"), 82);
  EXPECT_EQ(Run("#i10.00/"), 82);
  EXPECT_NE(Ask("#s").find("#X"), std::string::npos);
  // A command that is not fiscal still succeeds on the read-only printer.
  EXPECT_EQ(Run("^z10/10/10/10/"), 0);
}

TEST_F(TSetupModelTest, NonFiscalPrintoutOptionsAreAMaskBeforeTheHeaderCommand) {
  EXPECT_EQ(Run("5#a"), 0);
  EXPECT_EQ(model.State().settings.at("nonfiscal.options"), "5");
  // An over-long mask is refused with 4, and the stored value from the first command is left as it
  // was.
  EXPECT_EQ(Run("1234567890#a"), 4);
  EXPECT_EQ(model.State().settings.at("nonfiscal.options"), "5");
}

// ------------------------------------------------------------ tax rates

TEST_F(TSetupModelTest, RateCommandsOfEveryVariantAreTaken) {
  struct TCase {
    const char* body;
    int error;
    int rates;  // slots in use afterwards
  } cases[] = {
      {"$p23/8/5/0/", 0, 4},
      {"1$p23/8/5/100/2027-01-15;", 0, 4},
      {"0$p23/8/5/0/", 0, 4},  // "0 (4) definiowane stawki"
      {"6$p23/8/5/0/100/101/", 0, 5},
      {"7$p23/8/5/0/100/101/101/", 0, 5},
      {"3$p23/8/5/2/", 0, 3},  // Kosovo: the precision follows the rates
      {"3;1$p23/8/5/2027-01-15;", 0, 3},
      {"2$p23/8/5/", 11, 3},
      {"$p23/8/5/", 11, 3},
      {"$p23/8/5/150/", 4, 3},
  };
  // The cases run on one model, so `rates` counts the slots in use after each command, including
  // those left by earlier ones; a refused command keeps the previous count of 3.
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.body), c.error) << c.body;
    int used = 0;
    // A bool adds as 0 or 1, so this counts every slot whose kind is not Unused.
    for (const auto& r : model.State().rates)
      used += r.kind != TTaxRate::Kind::Unused;
    EXPECT_EQ(used, c.rates) << c.body;
  }
}

TEST_F(TSetupModelTest, FiscalRateChangesAreCountedTrainingOnesAreNot) {
  ASSERT_EQ(Run("0$n525-000-00-00/"), 0);
  // Rate changes made in training mode leave the counter at zero.
  ASSERT_EQ(Run("$p23/8/5/0/"), 0);
  EXPECT_EQ(model.State().rateChanges, 0);
  ASSERT_EQ(Run("1$n525-000-00-00/"), 0);
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(Run("$p23/8/5/0/"), 0) << i;
  // Thirty real changes are taken and the thirty-first is refused with 1029.
  EXPECT_EQ(Run("$p23/8/5/0/"), 1029);
}

TEST_F(TSetupModelTest, PreparedRatesWaitForTheirTimeAndThenReplaceTheRates) {
  EXPECT_EQ(Ask("2$P"), BuildPacket("$R0"));
  ASSERT_EQ(Run("1;27;1;16;0;0$P22/7/100/0/101/101/"), 0);
  // The readback pads the time fields to two digits and gives the rates two decimals, while 100
  // and 101 come back as given.
  EXPECT_EQ(Ask("2$P"), BuildPacket("$R1;27;01;16;00;00/22.00/7.00/100/0.00/101/101/"));
  EXPECT_EQ(Run("1;27;2;28;0;0$P22/7/5/0/"), 11);  // six rates or none
  EXPECT_EQ(Run("1;27;13;1;0;0$P22/7/5/0/101/101/"), 7);
  // The day comes: the next status readout programs them.
  model.MutableState().clockOffset = 24 * 3600;
  Ask("#s");
  EXPECT_EQ(model.State().rates[0].hundredths, 2200);
  // The third value given, 100, is applied as an exempt slot.
  EXPECT_EQ(model.State().rates[2].kind, TTaxRate::Kind::Exempt);
  // Applying the prepared rates clears them, so the query reports none again.
  EXPECT_EQ(Ask("2$P"), BuildPacket("$R0"));
  ASSERT_EQ(Run("1;27;1;16;0;0$P22/7/100/0/101/101/"), 0);
  // "0$P" drops a prepared set without applying it.
  ASSERT_EQ(Run("0$P"), 0);
  EXPECT_EQ(Ask("2$P"), BuildPacket("$R0"));
}

TEST_F(TSetupModelTest, PreparedRatesAtAFullFiscalMemoryKeepTheStateFileReadable) {
  ASSERT_EQ(Run("1$n525-000-00-00/"), 0);
  for (int i = 0; i < 30; ++i)
    ASSERT_EQ(Run("$p23/8/5/0/"), 0) << i;
  // Even with the change counter full, preparing rates is accepted, and applying them still
  // replaces the rates.
  ASSERT_EQ(Run("1;27;1;16;0;0$P22/7/100/0/101/101/"), 0);
  model.MutableState().clockOffset = 24 * 3600;
  Ask("#s");
  EXPECT_EQ(model.State().rates[0].hundredths, 2200);
  // The count stays within what the fiscal memory, and so the state file, holds.
  EXPECT_EQ(model.State().rateChanges, 30);
  TPrinterModel copy{[] { return kNow; }};
  // The saved state must load into a fresh model, which it could not do if the counter had gone
  // past what the file holds.
  EXPECT_NO_THROW(copy.LoadStateJson(model.SaveStateJson()));
}

// ------------------------------------------------------------ settings

TEST_F(TSetupModelTest, SettingsAreProgrammedAndReadBack) {
  struct TCase {
    const char* program;
    const char* query;
    const char* answer;
  } cases[] = {
      {"@SERWhttps://crk.example\r1/", "?SERW1/", "?SERW1/https://crk.example\r"},
      {"@SERWhttps://upd.example\r2/", "?SERW2/", "?SERW2/https://upd.example\r"},
      {"1$r", "2$r", "$R1/"},
      {"1^o300/", "0^o", "^O300/"},
      {"@usb1/04B8/0202/0/1/", "?usb", "?usb1/04B8/0202/0/1/"},
      {"@sep1/500/3/1000/0/", "?sep", "?sep1/500/3/1000/0/"},
      {"@CERTMIIB\r2/", "?CERT2/", "?CERT2/MIIB\r"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(c.program), 0) << c.program;
    // The query answer is compared with a whole built packet, so the framing and checksum must
    // match as well as the body.
    EXPECT_EQ(Ask(c.query), BuildPacket(c.answer)) << c.query;
  }
}

TEST_F(TSetupModelTest, SettingsThePrinterWouldRefuse) {
  struct TCase {
    const char* body;
    int error;
  } cases[] = {
      {"?SERW3/", 4},  // only the first two server kinds are read
      {"@SERW\r1/", 1005},
      {"^z200/0/0/0/", 4},
      {"^z10/10/10/", 4},
      {"!p3/0/", 4},
      {"$u12345\r", 1005},
      {"^n300.1.1.1\r255.255.255.0\r\r\r", 1005},
      {"^n10.0.0.1\r255.255.255.0\r", 1005},
      {"1^U6666/10.0.0.2\r6666/0/", 3},
      {"0;1;1^U0/10.0.0.2\r6666/0/", 3},
      {"0;4^b27/1/15/8/0/EUR\r4.45/", 4},
      {"0;3^b27/1/15/8/0/EUR\r0/", 51},
      {"1^b27/13/15/8/0/EUR\r4.45/", 7},
      {"&c\r4.30/", 1005},
      {"&cEUR\r0/", 51},
      {"2^v5/0/", 4},
      {"9$kL", 4},
  };
  for (const auto& c : cases) {
    // All cases share one model, and each one must be refused.
    EXPECT_EQ(Run(c.body), c.error) << c.body;
  }
  // A printer that went fiscal keeps its serial number.
  EXPECT_EQ(Run("^pSN-1\r"), 0);
  ASSERT_EQ(Run("1$n525-000-00-00/"), 0);
  // After fiscalization a new serial number is refused with 82, and the stored one stays.
  EXPECT_EQ(Run("^pSN-2\r"), 82);
  EXPECT_EQ(model.State().settings.at("serial"), "SN-1");
}

TEST_F(TSetupModelTest, TheSetUpStateSurvivesTheStateFile) {
  ASSERT_EQ(Run("0$n525-000-00-00/"), 0);
  ASSERT_EQ(Run("@SERWhttps://crk.example\r1/"), 0);
  ASSERT_EQ(Run("^n10.0.0.5\r255.255.255.0\r10.0.0.1\r10.0.0.2\r"), 0);
  ASSERT_EQ(Run("1;27;1;16;0;0$P22/7/100/0/101/101/"), 0);
  ASSERT_EQ(Run("!p1/0/"), 0);
  TPrinterModel copy{[] { return kNow; }};
  copy.LoadStateJson(model.SaveStateJson());
  EXPECT_TRUE(copy.State().training);
  EXPECT_TRUE(copy.State().ratesPrepared);
  EXPECT_EQ(copy.State().preparedAt, "27;01;16;00;00");
  EXPECT_EQ(copy.State().preparedRates[2].kind, TTaxRate::Kind::Exempt);
  // The settings maps are compared whole, so every key programmed above must survive the round
  // trip.
  EXPECT_EQ(copy.State().settings, model.State().settings);
  // A damaged settings section is refused as a whole.
  EXPECT_THROW(copy.LoadStateJson(R"({"settings": [1, 2]})"), std::runtime_error);
  // After the refused load, the copy still holds the settings it loaded before.
  EXPECT_EQ(copy.State().settings, model.State().settings);
}

}  // namespace
}  // namespace kestra::emulator
