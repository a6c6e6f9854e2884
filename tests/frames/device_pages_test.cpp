// Copyright (c) 2026 Kestra workbench developers.
// The status, information and device control pages run by the page runner
// against the in-process emulator over real TCP, no window: every page's
// readout, the e-document readout end to end, and the server certificate,
// whose secrets must not reach the log, the sent-packet display or a recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "controller/command_builders.h"
#include "controller/kx400.h"
#include "emulator/emulator_server.h"
#include "frames/device_answers.h"
#include "frames/device_page_tools.h"
#include "frames/page_definition.h"
#include "frames/page_runner.h"
#include "link/communication_logger.h"
#include "protocol/errors.h"
#include "protocol/online_codecs.h"
#include "support/emulator_page_fixture.h"

namespace kestra::frames {
namespace {

// Substring search, used on whole page outputs and traces.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Adds a helper that makes a closed receipt in the emulator, so the last-receipt and e-document
// pages have something to read.
class DevicePagesTest : public testing::TEmulatorPageFixture {
 protected:
  // A receipt: "Chleb" 4.50 A, paid 10.00 in cash.
  void SellBread() {
    // One default options object is passed to all three commands of the sale.
    controller::TDocumentOptions o;
    kx_->Send(controller::BeginTransaction(o, 0));
    controller::TReceiptLine l;
    l.name = "Chleb";
    l.quantity = "1";
    l.ptu = "A";
    l.price = "4.50";
    l.gross = "4.50";
    kx_->Send(controller::SendReceiptLine(o, l));
    controller::TCloseTransaction c;
    c.cashierCode = "00A";
    c.total = "4.50";
    c.cash = "10.00";
    kx_->Send(controller::CloseTransaction(o, c));
    TPageRunner(*kx_).CheckPrinterStatus();
  }
};

// Each entry is matched with its tab-separated fields and trailing newline. The visibility must
// therefore match exactly for that page and title.
TEST(DevicePages, VisibleAndHiddenAsTheTreeSays) {
  const std::string listing = PageListing();
  for (const char* line :
       {"21\tInformacje kasowe\tvisible\n", "126\tInformacje o urządzeniu\tvisible\n",
        "196\tOdczyt e-dokumentu\tvisible\n",
        "202\tProgramowanie certyfikatu serwera HalvernAPI\tvisible\n",
        "177\tOdczyt identyfikatora urządzenia\thidden\n", "80\tPowiadomienia\tvisible\n"}) {
    EXPECT_TRUE(Contains(listing, line)) << line;
  }
}

// Each query page's readout against the emulator: the query sent and a line
// made of the emulator's own state.
TEST_F(DevicePagesTest, ReadoutsShowTheEmulatorsState) {
  // Each row gives a page, its field changes, the output to read, and a text that must appear in
  // that output.
  const struct {
    int page;
    TValues changes;
    const char* output;
    const char* expected;
  } cases[] = {
      {21, {{"RequestType", "0"}}, "Informations", "Numer unikatowy: EMU 00000001"},
      {21, {{"RequestType", "3"}}, "Informations", "Ostatni błąd: <brak>"},
      {21, {{"RequestType", "5"}}, "Informations", "Liczba zapisanych rekordów dobowych: 0"},
      {21, {{"RequestType", "6"}}, "Informations", "Ilość paragonów: 0"},
      {21, {{"RequestType", "7"}}, "Informations", "PTU A:"},
      {21, {{"RequestType", "8"}}, "Informations", "Zerowe totalizery drukarki: TAK"},
      {21, {{"RequestType", "10"}}, "Informations", "Ilość dokumentów: 0"},
      {41, {{"ProtocolVersion", "0"}}, "Informations", "Wersja modułu fiskalnego: 1.00"},
      {41, {{"ProtocolVersion", "1"}}, "Informations", "Typ drukarki: HALVERN EMU"},
      {25, {{"Rate", "A"}}, "Result", "Towar nie jest zablokowany"},
      {40, {}, "Rate", "4.3000"},
      {190, {{"CommandVersion", "1"}}, "Info", "Numer unikatowy: EMU 00000001"},
      {63, {}, "StateDescription", "Brak autoryzacji"},
      {112, {}, "PaperQuantity", "0"},
      {64, {}, "Informations", "Wartość licznika: 0"},
      {124, {}, "Events", "Rekord nr 1. Dane producenta"},
      {124,
       {{"RangeKind", "0"}, {"From", "2026-01-01"}, {"To", "2026-12-31"}},
       "Events",
       "Rekord nr 2. Rozpoczęcie trybu fiskalnego"},
      {126, {{"InformationType", "0"}}, "Informations", "Nazwa urządzenia: HALVERN EMU"},
      {126, {{"InformationType", "2"}}, "Informations", "Tryb działania: fiskalny"},
      {126, {{"InformationType", "7"}}, "Informations", "  Wbudowany"},
      {126, {{"InformationType", "9"}}, "Informations", "Stan szuflady: zamknięta"},
      {126, {{"InformationType", "11"}}, "Informations", "Etykieta pamięci chronionej: PM-"},
      {126, {{"InformationType", "14"}}, "Informations", "Adres MAC: 02:00:00:4B:45:53"},
      {126, {{"InformationType", "16"}}, "Informations", "Obsługa HalvernApi"},
      {66, {}, "BuiltIn", "Podłączony"},
      {177, {{"IdKind", "0"}}, "DeviceId", "HALVERN-EMU-EMU 00000001"},
      {178, {}, "Received", "Interfejs: wlan0"},
      {204, {}, "Informations", "Adres IP: 192.168.1.100"},
      {203, {}, "Informations", "Serwer DNS 2: 8.8.8.8"},
      {211, {}, "Informations", "e-paragon: aktywny"},
      {122, {}, "LastReceipt", "0"},
      {99, {{"Test1", "1"}, {"Test4", "1"}}, "Results", "Mechanizm drukujący - OK"},
      {189, {}, "State", "e-paragon został wysłany: Nie"},
      {194, {{"DocumentStatus", "2"}}, "Data", "Liczba e-dokumentów: 0"},
      {176, {}, "Log", "?dns"},
  };
  for (const auto& c : cases) {
    // Failures name the page, because several rows share an output name.
    SCOPED_TRACE(c.page);
    // Runs the page's query against the emulator with the row's field changes applied.
    const TValues out = Read(c.page, c.changes);
    // The output must exist exactly once before it is read with at().
    ASSERT_EQ(out.count(c.output), 1u) << c.output;
    EXPECT_TRUE(Contains(out.at(c.output), c.expected)) << c.page << " " << c.output << ":\n"
                                                        << out.at(c.output);
  }
}

TEST_F(DevicePagesTest, LastReceiptAsksUntilTheDataEnd) {
  SellBread();
  // Clearing the recorded requests leaves only those sent by the page.
  sent_.clear();
  const TValues out = Read(76);
  EXPECT_TRUE(Contains(out.at("Summary"), "Stan paragonu: 2 - zamknięty")) << out.at("Summary");
  EXPECT_TRUE(Contains(out.at("Summary"), "Razem: 4.50"));
  EXPECT_TRUE(Contains(out.at("Lines"), "Nazwa: Chleb")) << out.at("Lines");
  EXPECT_TRUE(Contains(out.at("EFTTransactionId"), "Kwota cashback: 0.00"));
  // The lines 0, 1 (nothing), the deposits and payments from 0, then the transaction.
  EXPECT_EQ(sent_, (std::vector<ByteString>{"0;0?l", "1;0?l", "1;1?l", "2;0?l", "3;0?l", "7;0?l",
                                            "8;0?l"}));
  EXPECT_EQ(kx_->AnswerTimeout(), 2000);  // the 1000 ms of the transaction queries given back
}

TEST_F(DevicePagesTest, DeviceControlAndItsState) {
  Send(27);  // the drawer opens
  EXPECT_TRUE(Contains(Read(126, {{"InformationType", "9"}}).at("Informations"), "otwarta"));
  // After one Send of page 27, the counter read by page 64 is 1.
  EXPECT_EQ(Read(64).at("Informations"), "Wartość licznika: 1");
  Send(64);  // the counter reset
  EXPECT_EQ(Read(64).at("Informations"), "Wartość licznika: 0");
  Send(42, {{"Lines", "5"}});
  // Page 112's Read shows the value without resetting it.
  EXPECT_EQ(Read(112).at("PaperQuantity"), "20");
  EXPECT_EQ(Send(112).at("PaperQuantity"), "0");  // "Wyślij" resets and shows the answer
  Send(43);
  // The one Send of page 43 leaves exactly one beep in the emulator's state.
  EXPECT_EQ(emu_->WithModel([](emulator::TPrinterModel& m) { return m.State().beeps; }), 1);
  // The CR-free newline in the text splits it across display rows.
  Send(26, {{"Options", "1"}, {"Text", "Dzień dobry\nKestra"}});
  const auto rows = emu_->WithModel([](emulator::TPrinterModel& m) { return m.DisplayRows(); });
  EXPECT_EQ(rows.at(0), "Dzień dobry");
  EXPECT_EQ(rows.at(1), "Kestra");
  Send(98);
  Send(48);
  Send(80, {{"Flags", "1966080"}, {"BlockAfterReceipt", "1"}});
  // The numeric flags reach the emulator unchanged as the tunnel mask.
  EXPECT_EQ(emu_->WithModel([](emulator::TPrinterModel& m) { return m.Tunnel().mask; }), 1966080u);
  // A non-numeric flag value and an out-of-range line count are refused with EKestraError.
  EXPECT_THROW(Send(80, {{"Flags", "x"}}), protocol::EKestraError);
  EXPECT_THROW(Send(42, {{"Lines", "300"}}), protocol::EKestraError);
}

TEST_F(DevicePagesTest, OnlineSettingsAreProgrammedAndReadBack) {
  // Values sent by each page are read back from the emulator by the same page's query.
  Send(159, {{"ServerAddress", "https://ep.example.pl"}, {"Encryption", "0"}});
  const TValues read = Read(159);
  EXPECT_EQ(read.at("ServerAddress"), "https://ep.example.pl");
  EXPECT_EQ(read.at("Encryption"), "0");
  EXPECT_TRUE(Contains(read.at("ReadInformation"), "Szyfrowanie: Brak"))
      << read.at("ReadInformation");
  Send(198, {{"Action", "1"}, {"ServerPort", "9443"}});
  EXPECT_EQ(Read(198, {{"Action", "1"}}).at("ServerPort"), "9443");
  EXPECT_EQ(Read(198, {{"Action", "0"}}).at("Service"), "1");
  Send(199, {{"Action", "1"}, {"BaudRate", "2"}});
  EXPECT_EQ(Read(199, {{"Action", "1"}}).at("BaudRate"), "2");
  Send(192, {{"MaxSize", "1000"}});
  EXPECT_EQ(Read(192).at("MaxSize"), "1000");
  Send(193, {{"CompressionLevel", "9"}});
  EXPECT_EQ(Read(193).at("CompressionLevel"), "9");
  // "1/2" holds the field separator and is refused.
  EXPECT_THROW(Send(192, {{"MaxSize", "1/2"}}), protocol::EKestraError);
  Send(200, {{"Action", "0"}, {"Gross", "12.30"}});
  Send(200, {{"Action", "1"}});
  // Action 0 sets the amount, action 1 follows, and action 3 reads back the authorization code.
  EXPECT_TRUE(
      Contains(Read(200, {{"Action", "3"}}).at("ReadInformation"), "Kod autoryzacji: A1B2C3"));
}

// --- E-documents ------------------------------------------------------------------------------

TEST_F(DevicePagesTest, EDocumentOfTheLastPrintoutDecoded) {
  SellBread();
  // The number of the receipt just printed, asked for below.
  const int printout =
      emu_->WithModel([](emulator::TPrinterModel& m) { return m.State().printoutNumber; });
  sent_.clear();
  // 1 kB pieces: the JWS and the picture come in several.
  const TValues out = Read(196, {{"MaxDataSize", "1"}, {"Number", std::to_string(printout)}});
  EXPECT_EQ(out.at("Message"), "Odczytano e-dokument.");
  EXPECT_TRUE(Contains(out.at("Jpk"), "\"Chleb")) << out.at("Jpk");
  EXPECT_TRUE(Contains(out.at("Metadata"), "\"compression\":\"DEFLATE\""));
  // Decodes base64; an empty result means the text was not valid base64.
  const auto png = protocol::Base64Decode(out.at("Visualization"));
  ASSERT_TRUE(png);
  // A PNG file starts with one non-text byte followed by "PNG".
  EXPECT_EQ(png->substr(1, 3), "PNG");
  // The first request, two "nothing yet" answers asked again, then the pieces.
  ASSERT_GE(sent_.size(), 5u);
  // The first request starts with a leading "1" and an action field of 0. The follow-ups leave out
  // the leading "1" and use action 1.
  EXPECT_EQ(sent_[0], "1!e0/1/" + std::to_string(printout) + "/3/");
  EXPECT_EQ(sent_[1], "!e1/1/" + std::to_string(printout) + "/3/");
  EXPECT_EQ(sent_[2], sent_[1]);
  EXPECT_GT(sent_.size(), 6u);  // several pieces
  EXPECT_EQ(kx_->AnswerTimeout(), 2000);
}

TEST_F(DevicePagesTest, EDocumentDamagedAnswersAreAskedAgain) {
  SellBread();
  const std::string n = std::to_string(
      emu_->WithModel([](emulator::TPrinterModel& m) { return m.State().printoutNumber; }));
  sent_.clear();
  // The next two answers from the emulator get a broken checksum.
  emu_->InjectFault(emulator::TFault::CorruptChecksum, 2);
  const TValues out = Read(196, {{"Contents", "0"}, {"Number", n}});
  EXPECT_EQ(out.at("Message"), "Odczytano e-dokument.");
  EXPECT_FALSE(out.at("Jpk").empty());
  // A damaged answer makes the page send the same request again, unchanged.
  EXPECT_EQ(sent_[1], "!e2/1/" + n + "/0/");
  EXPECT_EQ(sent_[2], "!e2/1/" + n + "/0/");
  // Ten damaged answers in a row end the run with the checksum error; the time-out is given back.
  emu_->InjectFault(emulator::TFault::CorruptChecksum, 10);
  // Fails with the checksum error after the damaged answers, instead of looping without end.
  EXPECT_THROW(Read(196, {{"Contents", "0"}, {"Number", n}, {"ReadTimeout", "700"}}),
               protocol::EInvalidPacketCRC);
  EXPECT_EQ(kx_->AnswerTimeout(), 2000);
}

TEST_F(DevicePagesTest, EDocumentStatusesThatEndTheRun) {
  // A number with no document ends the run with the status text rather than an exception, and the
  // JWS output is left empty.
  EXPECT_EQ(Read(196, {{"Number", "999"}}).at("Message"), "Brak danych");
  EXPECT_EQ(Read(196, {{"Number", "999"}}).at("Jws"), "");
  // A data size of 33 is refused with EKestraError.
  EXPECT_THROW(Read(196, {{"MaxDataSize", "33"}}), protocol::EKestraError);
}

// --- The server certificate ---------------------------------------------------------------

TEST_F(DevicePagesTest, CertificateSecretsStayOutOfEveryTrace) {
  // The process id keeps parallel runs from sharing the folder.
  const auto dir =
      std::filesystem::temp_directory_path() / ("kestra_device_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string pfx = (dir / "serwer.pfx").string();
  const std::string pfxBytes = "PFX-SECRET-CONTENT-0123456789";
  std::ofstream(pfx, std::ios::binary) << pfxBytes;
  const std::string password = "Tajne-Haslo-42";
  const std::string logFile = (dir / "kestra.log").string();
  // The file logger records everything sent, so the log can be searched for secrets below.
  link::InstallLogger(std::make_unique<link::TCommunicationLogger>(logFile));
  std::string display;
  // Collects the text the controller shows for each sent packet.
  kx_->SentPacketDisplay = [&display](const std::string& text) { display += text + "\n"; };
  kx_->BeginErrorTrace();

  // Without the key read first: the page says so and sends nothing.
  device::OnlineApiKey().clear();
  EXPECT_THROW(Send(202, {{"PfxFile", pfx}, {"PfxPassword", password}}), EAES256KeyIsEmpty);
  EXPECT_THROW(Send(202, {{"PfxFile", (dir / "brak.pfx").string()}}), EPFXFileNotFound);
  // Reading the page reports a 32 in its key state; after this read the send below succeeds.
  EXPECT_TRUE(Contains(Read(202).at("KeyState"), "32"));
  sent_.clear();
  Send(202, {{"PfxFile", pfx}, {"PfxPassword", password}, {"Iv", "wektor"}});
  // The emulator received the whole certificate file.
  EXPECT_EQ(emu_->WithModel([](emulator::TPrinterModel& m) { return m.State().certificateSize; }),
            static_cast<int>(pfxBytes.size()));
  // Removes the logger before the log file is read.
  link::InstallLogger(nullptr);

  std::ifstream in(logFile, std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();
  std::string recording;
  for (const auto& s : sent_) {
    recording += s + "\n";
  }
  for (const auto& s : kx_->TracedSequences()) {
    recording += s + "\n";
  }
  const std::string key = protocol::Base64Encode(device::OnlineApiKey());
  // The encrypted password, built the same way the command body is, so it can be searched for in
  // every trace.
  const std::string encrypted = protocol::Base64Encode(protocol::Aes256CbcEncrypt(
      device::OnlineApiKey(), protocol::PadIv("wektor"), protocol::PadPassword(password)));
  const struct {
    const char* where;
    const std::string& text;
  } traces[] = {{"log", log.str()}, {"display", display}, {"recording", recording}};
  for (const auto& t : traces) {
    EXPECT_TRUE(Contains(t.text, "@NASCP<certyfikat PFX:")) << t.where << ":\n" << t.text;
    for (const std::string& secret :
         {password, pfxBytes, protocol::Base64Encode(pfxBytes).substr(0, 20), encrypted}) {
      EXPECT_FALSE(Contains(t.text, secret)) << t.where << " holds " << secret;
    }
  }
  // The key came in an answer; it is never sent.
  EXPECT_FALSE(Contains(display, key));
  // Removes the folder with the certificate and the log.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestra::frames
