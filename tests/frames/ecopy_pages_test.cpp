// Copyright (c) 2026 Kestra workbench developers.
// The periodic report readout and the electronic copy and protected memory pages: the command
// texts they build, and the pages run against the emulated printer after a few days of sales.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "ecopy/rendering_library.h"
#include "ecopy/report_data.h"
#include "emulator/emulator_server.h"
#include "emulator/printer_model.h"
#include "frames/ecopy_pages.h"
#include "frames/ecopy_readout.h"
#include "protocol/online_codecs.h"
#include "protocol/packet.h"

// The shared fixture names ByteString unqualified.
namespace kestra::testing {
using protocol::ByteString;
}

#include "support/emulator_page_fixture.h"

namespace kestra::frames {
namespace {

namespace fs = std::filesystem;
namespace ctl = kestra::controller;

// Checks the periodic report, electronic copy, JPK and protected memory pages at two levels. The
// first tests need no printer: they build each page's start values with With, apply changes, and
// compare the first packet body from TPageRunner with an expected text or expect a refusal. The
// fixture then runs pages against the emulator, whose clock reads now_. ThreeDays feeds six
// receipts and three daily reports straight into the model, moving now_ on by kDay after each day,
// and the tests read, save or reprint what that left. Report and Read leave each sent body in
// sent_ for checks on request order.
constexpr std::time_t kDay = 24 * 3600;
constexpr std::time_t kStart = 1800000000;  // 2027-01-15 08:00:00 UTC

// Initialising this constant sets TZ to UTC and applies it with tzset before any test runs, so
// local-time formatting of kStart and later clock values gives the same dates on any machine.
const bool kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

// --- The command texts -----------------------------------------------------------------------

TValues With(int page, const TValues& changes) {
  // Start values come from the page with a fixed clock text so default dates are stable; each
  // change then overwrites or adds its key.
  TValues v = FindPage(page)->StartValues("2027-01-15 10:20:30");
  for (const auto& [k, value] : changes) {
    v[k] = value;
  }
  return v;
}

ByteString Body(int page, const TValues& changes) {
  const TPageSpec& spec = *FindPage(page);
  // Query pages go through QueryPackets and the rest through SendPackets, both with an empty last
  // argument; only the first packet is compared, and an empty list yields an empty body, so the
  // comparison fails instead of reading past the end.
  const TPackets p = spec.kind == TPageKind::Query
                         ? TPageRunner::QueryPackets(spec, With(page, changes), {})
                         : TPageRunner::SendPackets(spec, With(page, changes), {});
  return p.empty() ? ByteString() : p.front();
}

TEST(EcopyBodies, EachPageBuildsItsCommand) {
  struct TCase {
    int page;
    TValues changes;
    const char* body;
  };
  // Mask texts become numbers with character i setting bit i: RecordTypes 1010 gives 1+4=5 in the
  // first case, Documents 010000001 gives 2+256=258, and DocumentType 11111111111 gives 2047.
  // MaxDataSize, 4 unless changed, is the third field of a report request, and an untouched upper
  // number goes out as 10000.
  const TCase cases[] = {
      // The periodic report: the selector by report type, ranges by dates and numbers.
      {208,
       {{"ReportType", "8"},
        {"RecordTypes", "1010"},
        {"FromDate", "2026-01-15 00:00:00"},
        {"ToDate", "2027-01-15 00:00:00"}},
       "8;5;4!r0/0/0/2026-01-15\r2027-01-15\r"},
      {208,
       {{"ReportType", "7"},
        {"RecordTypes", "0000"},
        {"RangeType", "1"},
        {"DataFormat", "1"},
        {"FromNumber", "3"},
        {"ToNumber", "9"},
        {"MaxDataSize", "32"}},
       "7;0;32!r0/1/1/3\r9\r"},
      {208,
       {{"ReportType", "6"},
        {"EventType", "4"},
        {"RangeType", "1"},
        {"FromNumber", "1"},
        {"ToNumber", "2"}},
       "6;4;4!r0/0/1/1\r2\r"},
      {208,
       {{"ReportType", "2"}, {"EventType", "4"}, {"DataFormat", "2"}, {"RangeType", "1"}},
       "2;0;4!r0/2/1/0\r10000\r"},
      // The electronic copy: dates as DDMMYYYY, numbers, big packets, the action.
      {108,
       {{"Date1", "2027-01-14 00:00:00"}, {"Date2", "2027-01-15 00:00:00"}},
       "0@EP0/1/\r14012027\r15012027\r1/"},
      {108,
       {{"UseDates", "0"},
        {"UseNumbers", "1"},
        {"Number1", "5"},
        {"Number2", "7"},
        {"UseBigPackets", "1"},
        {"Action", "2"}},
       "1@EP2/2/\r5\r7\r1/"},
      // The JPK readout: the mask of the ticked documents, IDZ.
      {123, {{"Documents", "010000001"}, {"FromJPKId", "12"}}, "0@PMI12/0/0/258/"},
      {123, {{"Documents", "000000000"}, {"UseIDZ", "1"}}, "0@PMI1/1/0/0/"},
      // Printouts from the electronic copy: the document codes, dates as DD-MM-YYYY.
      {113,
       {{"Date1", "2027-01-01 00:00:00"}, {"Date2", "2027-01-15 00:00:00"}},
       "@ER1/99/0/\r01-01-2027\r15-01-2027\r"},
      {113,
       {{"Documents", "4"}, {"Source", "1"}, {"Range", "1"}, {"Number1", "3"}, {"Number2", "8"}},
       "@ER2/13/1/\r3\r8\r"},
      {113, {{"Documents", "2"}, {"Range", "1"}}, "@ER2/2/0/\r1\r1\r"},
      // Printouts from protected memory.
      {150,
       {{"FromDate", "2027-01-10 12:00:00"}, {"ToDate", "2027-01-15 00:00:00"}},
       "0@PR0/0/2027-01-10 00:00:00\r2027-01-15 00:00:00\r"},
      {150, {{"RangeType", "0"}, {"PrintingMode", "1"}, {"PrintoutType", "7"}}, "1@PR2/7/0\r0\r"},
      {150, {{"RangeType", "2"}, {"PrintoutType", "2"}, {"FromNumber", "4"}}, "0@PR1/2/4\r10000\r"},
      {150, {{"RangeType", "3"}, {"PrintoutType", "1"}}, "0@PML2/"},
      {150, {{"RangeType", "3"}, {"PrintoutType", "2"}}, "0@PML1/"},
      {150, {{"RangeType", "3"}, {"PrintoutType", "5"}}, "0@PML3/"},
      // Events by numbers turn into events by dates.
      {150,
       {{"RangeType", "2"},
        {"PrintoutType", "4"},
        {"FromDate", "2027-01-15 00:00:00"},
        {"ToDate", "2027-01-15 00:00:00"}},
       "0@PR0/4/2027-01-15 00:00:00\r2027-01-15 00:00:00\r"},
      // The protected-memory document report: masks, dates as dd-mm-yyyy hh:nn.
      {155,
       {{"DocumentType", "00000000000"},
        {"FromDateAndTime", "2027-01-15 00:00:00"},
        {"ToDateAndTime", "2027-01-16 08:30:00"}},
       "@PMR1/0/15-01-2027 00:00\r16-01-2027 08:30\r"},
      {155,
       {{"DocumentType", "11111111111"}, {"RangeType", "2"}, {"FromJPK", "7"}},
       "@PMR3/2047/7\r10000\r"},
      {155, {{"DocumentType", "01000100000"}, {"RangeType", "1"}}, "@PMR2/34/0\r10000\r"},
  };
  // The page number and expected body are streamed so a failing case can be told apart from the
  // rest.
  for (const auto& c : cases) {
    EXPECT_EQ(Body(c.page, c.changes), c.body) << c.page << " " << c.body;
  }
}

TEST(EcopyBodies, InputsThePrinterCannotTakeAreRefused) {
  struct TCase {
    int page;
    TValues changes;
  };
  // The MaxDataSize cases bound its range: 32 is accepted above, while 0 and 33 are refused. The
  // rest put a carriage return, slash, letter, empty text, negative sign or space into a number
  // field.
  const TCase cases[] = {
      {208, {{"MaxDataSize", "0"}}},
      {208, {{"MaxDataSize", "33"}}},
      {208, {{"RangeType", "1"}, {"FromNumber", "1\r2"}}},
      {108, {{"UseDates", "0"}, {"UseNumbers", "1"}, {"Number1", "x"}}},
      {123, {{"FromJPKId", "1/2"}}},
      {113, {{"Range", "1"}, {"Number2", ""}}},
      {150, {{"RangeType", "2"}, {"ToNumber", "-1"}}},
      {155, {{"RangeType", "1"}, {"FromNumber", "1 2"}}},
  };
  for (const auto& c : cases) {
    // Each case must fail inside the packet builders with EKestraError instead of yielding a body.
    EXPECT_THROW(Body(c.page, c.changes), protocol::EKestraError) << c.page;
  }
}

TEST(EcopyBodies, DataFormatsFollowTheReportType) {
  // Report type 5 offers three data formats, and types 6 and 8 offer two each.
  EXPECT_EQ(ecopy::DataFormatsOf({{"ReportType", "5"}}).size(), 3u);
  EXPECT_EQ(ecopy::DataFormatsOf({{"ReportType", "6"}}).size(), 2u);
  EXPECT_EQ(ecopy::DataFormatsOf({{"ReportType", "8"}}).size(), 2u);
}

TEST(EcopyAnswers, JpkAnswerLines) {
  struct TCase {
    const char* answer;
    std::vector<std::string> lines;
  };
  // The answer's status picks the header: 0 gives a received-bytes line, 1 a last-portion line, 9
  // an error line and 7 no header, with the document type line following in each case.
  const TCase cases[] = {
      {"\x1bP@PMD0/1/4/0/12\r\rQUJD\r",
       {"Odebrano 4 bajtów od pozycji 0:", "  Typ dokumntu: 1", "  JPK_ID: 12", "  Dane: QUJD"}},
      {"@PMD1/5/2/4/13\rIDZ9\rQQ\r",
       {"Odebrano ostatnią porcję 2 bajtów od pozycji 4:", "  Typ dokumntu: 5", "  JPK_ID: 13",
        "  IDZ: IDZ9", "  Dane: QQ"}},
      {"@PMD9/0/0/0/\r\r\r", {"Podczas odbierania danych wystąpił błąd.", "  Typ dokumntu: 0"}},
      {"@PMD7/2/0/0/\r\r\r", {"  Typ dokumntu: 2"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ecopy::JpkAnswerLines(ecopy::ParseJpkAnswer(c.answer)), c.lines) << c.answer;
  }
  // The bad answers cover a non-numeric status, a fractional size, no marker and a cut-off answer,
  // and each must raise EConvertError.
  for (const char* bad : {"@PMDx/0/0/0/\r", "@PMD0/0/1.5/0/\r", "no marker", "@PMD0/"}) {
    EXPECT_THROW(ecopy::ParseJpkAnswer(bad), protocol::EConvertError) << bad;
  }
}

// --- Against the emulator --------------------------------------------------------------------

class TEcopyPagesTest : public testing::TEmulatorPageFixture {
 public:
  TEcopyPagesTest() {
    // The emulator's clock reads now_, so ThreeDays can move time on a day at a time.
    emuOptions_.now = [this] { return now_.load(); };
    // The rendering library folder is set for each test and cleared in the destructor, so a test
    // that points it elsewhere leaves the next one unaffected.
    kestra::ecopy::SetRenderingLibraryFolder(KESTRA_RENDERING_LIBRARY_DIR);
  }
  ~TEcopyPagesTest() override { kestra::ecopy::SetRenderingLibraryFolder({}); }

  // Feeds a packet straight into the model, bypassing the controller, and requires the model to
  // report no error for it.
  void Feed(const ByteString& body) {
    emu_->WithModel([&](emulator::TPrinterModel& m) {
      m.Feed(protocol::BuildPacket(body, protocol::kSendNormal));
      ASSERT_EQ(m.State().lastError, 0) << body;
    });
  }
  // One receipt with a single line at the given price, paid exactly in cash, with item names in
  // Windows-1250.
  void Sale(const std::string& name, const std::string& price) {
    ctl::TDocumentOptions o;
    o.characterSet = protocol::CharacterSet::Windows1250;
    Feed(ctl::BeginTransaction(o, 1).body);
    Feed(ctl::SendReceiptLine(o, {1, name, "", price, price, "A", "1"}).body);
    ctl::TCloseTransaction c;
    c.cashierCode = "01";
    c.cash = price;
    c.total = price;
    Feed(ctl::CloseTransaction(o, c).body);
  }
  // Three days, each with sales and its daily report.
  void ThreeDays() {
    // Day totals are 12.00, 22.00 and 9.50, each bread price plus 2.00 of milk, which gives the
    // 43.50 over six receipts that the JSON check expects.
    const char* prices[] = {"10.00", "20.00", "7.50"};
    for (int day = 0; day < 3; ++day) {
      Sale("Chleb", prices[day]);
      Sale("Mleko", "2.00");
      Feed(ctl::DailyReport({}).body);
      // The clock moves only after the daily report, so each day's sales and report fall on their
      // own date.
      now_ += kDay;
    }
  }
  TValues Report(const TValues& changes, const ecopy::TReportReadHooks& hooks = NoPause()) {
    // A fresh runner on the fixture's controller and observer, so the sent bodies land in sent_.
    TPageRunner runner(*kx_, observer_);
    return ecopy::ReadPeriodicReport(runner, *kx_, StartValues(208, changes), hooks);
  }
  static ecopy::TReportReadHooks NoPause() {
    ecopy::TReportReadHooks h;
    // The wait hook returns at once, so any pause the readout asks for costs no time in tests.
    h.wait = [](int) {};
    return h;
  }
  std::vector<std::string> Roll() {
    std::vector<std::string> texts;
    emu_->WithModel([&](emulator::TPrinterModel& m) {
      // Copies out the plain text of each document on the emulator's roll, in roll order, while
      // inside WithModel.
      for (const auto& d : m.Roll()) {
        texts.push_back(d.PlainText());
      }
    });
    return texts;
  }
  fs::path TempDir(const std::string& name) {
    const fs::path p =
        fs::temp_directory_path() / ("ecopy_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
  }

  // Starts at kStart and is read by the emulator as its current time.
  std::atomic<std::time_t> now_{kStart};
};

// A range by numbers from 1 to 3 with MaxDataSize 1; the tests add DataFormat and other keys to it
// through Plus.
const TValues kByNumbers = {{"ReportType", "0"},
                            {"RangeType", "1"},
                            {"FromNumber", "1"},
                            {"ToNumber", "3"},
                            {"MaxDataSize", "1"}};

// Takes v by value and lays more over it, later keys winning, so kByNumbers itself never changes.
TValues Plus(TValues v, const TValues& more) {
  for (const auto& [k, value] : more) {
    v[k] = value;
  }
  return v;
}

TEST_F(TEcopyPagesTest, PeriodicReportInAllThreeForms) {
  ThreeDays();
  // PNG: the printer's picture, in several chunks of 1 kB.
  const TValues png = Report(Plus(kByNumbers, {{"DataFormat", "0"}}));
  const auto picture = protocol::Base64Decode(png.at("Picture"));
  ASSERT_TRUE(picture) << png.at("Message");
  EXPECT_TRUE(kestra::ecopy::IsPngFile(*picture));
  EXPECT_GT(picture->size(), 1024u);
  // The request went out first with phase 0, then the status was asked, then chunks with 1.
  ASSERT_GE(sent_.size(), 4u);
  // ReportType 0, no record types and MaxDataSize 1 give 0;0;1, followed by phase 0, range type 1
  // and the numbers 1 and 3.
  EXPECT_EQ(sent_[0], "0;0;1!r0/0/1/1\r3\r");
  EXPECT_EQ(sent_[1], "\x1a");
  EXPECT_EQ(sent_[2], "\x1a");
  // The first chunk request repeats the same range with phase 1.
  EXPECT_EQ(sent_[3], "0;0;1!r1/0/1/1\r3\r");

  // The record stream, drawn by the rendering library.
  const TValues stream = Report(Plus(kByNumbers, {{"DataFormat", "1"}}));
  const auto drawn = protocol::Base64Decode(stream.at("Picture"));
  ASSERT_TRUE(drawn && kestra::ecopy::IsPngFile(*drawn)) << stream.at("Message");

  // JSON: the three daily reports with their sales.
  const TValues json = Report(Plus(kByNumbers, {{"DataFormat", "2"}}));
  ASSERT_FALSE(json.at("Json").empty()) << json.at("Message");
  EXPECT_NE(json.at("Json").find("\n  "), std::string::npos);  // laid out readably
  const auto doc = nlohmann::json::parse(json.at("Json"));
  ASSERT_EQ(doc.at("raporty_dobowe").size(), 3u);
  // Day one is 10.00 + 2.00 = 12,00, and all days make 43,50 over 6 receipts, with amounts written
  // with a decimal comma.
  EXPECT_EQ(doc.at("raporty_dobowe")[0].at("sprzedaz"), "12,00");
  EXPECT_EQ(doc.at("sprzedaz_razem"), "43,50");
  EXPECT_EQ(doc.at("paragony"), 6);

  // By dates: only the second and third day.
  const TValues days = Report({{"ReportType", "2"},
                               {"DataFormat", "2"},
                               {"FromDate", "2027-01-16 00:00:00"},
                               {"ToDate", "2027-01-20 00:00:00"}});
  // From the second day's date on, only two daily reports fall in range.
  EXPECT_EQ(nlohmann::json::parse(days.at("Json")).at("raporty_dobowe").size(), 2u);

  // A range without reports: the printer has nothing to send.
  const TValues none = Report(Plus(kByNumbers, {{"FromNumber", "50"}, {"ToNumber", "60"}}));
  // Numbers 50 to 60 match no report, so the readout gives an empty picture and a message instead
  // of an error.
  EXPECT_TRUE(none.at("Picture").empty());
  EXPECT_EQ(none.at("Message"), "Urządzenie nie przysłało raportu.");
}

TEST_F(TEcopyPagesTest, DamagedChunkIsAskedForAgainAndTheDataKept) {
  ThreeDays();
  // A clean readout first, as the reference for the damaged one.
  const TValues whole = Report(Plus(kByNumbers, {{"DataFormat", "1"}}));
  // The answer to the second chunk request comes with a wrong checksum.
  int chunkRequests = 0;
  observer_.sent = [&](const ByteString& body) {
    sent_.push_back(body);
    // Counts only chunk requests and arms the fault as the second one goes out, so its answer
    // arrives damaged.
    if (body.find("!r1/") != ByteString::npos && ++chunkRequests == 2) {
      emu_->InjectFault(emulator::TFault::CorruptChecksum);
    }
  };
  // Only the bodies of the damaged run are kept for the order check.
  sent_.clear();
  const TValues again = Report(Plus(kByNumbers, {{"DataFormat", "1"}}));
  // The base64 picture must match the clean one exactly, so the repeat lost no data.
  EXPECT_EQ(again.at("Picture"), whole.at("Picture")) << again.at("Message");
  // The repeat request carries phase 2 and must come directly after a chunk request.
  const auto repeat = std::find_if(sent_.begin(), sent_.end(), [](const ByteString& b) {
    return b.find("!r2/") != ByteString::npos;
  });
  ASSERT_NE(repeat, sent_.end());
  EXPECT_NE((repeat - 1)->find("!r1/"), ByteString::npos);

  // Eleven damaged answers in a row end the readout.
  observer_.sent = [&](const ByteString& body) {
    if (body.find("!r1/") != ByteString::npos) {
      // Each chunk request arms eleven damaged answers, and the readout must give up with the CRC
      // error.
      emu_->InjectFault(emulator::TFault::CorruptChecksum, 11);
    }
  };
  EXPECT_THROW(Report(Plus(kByNumbers, {{"DataFormat", "1"}})), protocol::EInvalidPacketCRC);
}

TEST_F(TEcopyPagesTest, RecordStreamExportsToAPdfOfA4Pages) {
  ThreeDays();
  const fs::path dir = TempDir("pdf");
  const fs::path pdf = dir / "raport.pdf";
  // SaveAs with a .pdf name exports the drawn record stream as a PDF file.
  const TValues out = Report(Plus(kByNumbers, {{"DataFormat", "1"}, {"SaveAs", pdf.string()}}));
  ASSERT_TRUE(fs::exists(pdf)) << out.at("Message");
  // pdfinfo reads it as one A4 page; pdftoppm draws it with ink on it.
  const std::string info = dir / "info.txt";
  // pdfinfo and pdftoppm must be on the path; their output goes to files in the temporary folder.
  ASSERT_EQ(std::system(("pdfinfo '" + pdf.string() + "' > '" + info + "'").c_str()), 0);
  std::ifstream in(info);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::istringstream lines(text);
  std::string line, pages;
  while (std::getline(lines, line)) {
    // The page count is the last word of the line that starts with Pages:.
    if (line.rfind("Pages:", 0) == 0) {
      pages = line.substr(line.find_last_of(' ') + 1);
    }
  }
  EXPECT_EQ(pages, "1") << text;
  EXPECT_NE(text.find("(A4)"), std::string::npos) << text;
  // The page is rendered at 30 dpi in grey to one file, which pdftoppm names page.pgm.
  ASSERT_EQ(std::system(("pdftoppm -r 30 -gray -singlefile '" + pdf.string() + "' '" +
                         (dir / "page").string() + "'")
                            .c_str()),
            0);
  // The page shows the printout: dark dots on white.
  std::ifstream pgm(dir / "page.pgm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  // A binary PGM header gives magic, width, height and maximum grey; get() skips the one
  // whitespace byte before the pixels, which are read at one byte each.
  pgm >> magic >> width >> height >> maximum;
  pgm.get();
  std::vector<char> dots(static_cast<std::size_t>(width) * height);
  pgm.read(dots.data(), static_cast<std::streamsize>(dots.size()));
  ASSERT_EQ(magic, "P5");
  // Pixels below grey 128 count as dark and must number more than 100 yet less than half the page:
  // there is ink, but the page is not mostly black.
  const auto dark = std::count_if(dots.begin(), dots.end(),
                                  [](char d) { return static_cast<unsigned char>(d) < 128; });
  EXPECT_GT(dark, 100);
  EXPECT_LT(dark, static_cast<long>(dots.size() / 2));
  // The JSON form saves its text.
  const fs::path jsonFile = dir / "raport.json";
  // The JSON form with SaveAs writes its text to the file, which must then parse.
  Report(Plus(kByNumbers, {{"DataFormat", "2"}, {"SaveAs", jsonFile.string()}}));
  std::ifstream j(jsonFile);
  EXPECT_NO_THROW(nlohmann::json::parse(j));
  fs::remove_all(dir);
}

TEST_F(TEcopyPagesTest, MissingLibraryIsReportedAndTheOtherFormsStillWork) {
  ThreeDays();
  const fs::path empty = TempDir("nolib");
  // An empty folder stands in for the library folder; the destructor clears the setting
  // afterwards.
  kestra::ecopy::SetRenderingLibraryFolder(empty);
  const TValues stream = Report(Plus(kByNumbers, {{"DataFormat", "1"}}));
  EXPECT_EQ(stream.at("Message"),
            "Brak biblioteki " + (empty / "libTRXPrintoutRendering.so").string() + ".");
  EXPECT_TRUE(stream.at("Picture").empty());
  // The PNG and JSON forms still give data with no library present.
  const TValues png = Report(Plus(kByNumbers, {{"DataFormat", "0"}}));
  EXPECT_FALSE(png.at("Picture").empty()) << png.at("Message");
  const TValues json = Report(Plus(kByNumbers, {{"DataFormat", "2"}}));
  EXPECT_FALSE(json.at("Json").empty()) << json.at("Message");
  fs::remove_all(empty);
}

TEST_F(TEcopyPagesTest, EscStopsTheReadout) {
  ThreeDays();
  ecopy::TReportReadHooks hooks = NoPause();
  int asked = 0;
  // The first check says go on and every later one says stop, so the readout is cut off after it
  // has started.
  hooks.cancelled = [&asked] { return ++asked > 1; };
  try {
    Report(kByNumbers, hooks);
    // Reaching this line means the readout ended without an exception.
    FAIL() << "the readout went on";
  } catch (const protocol::EKestraError& e) {
    EXPECT_STREQ(e.what(), "Odczyt raportu przerwany.");
  }
}

// A printer that takes the connection and then says nothing.
class TSilentPrinter {
 public:
  // Listens on a loopback port the system picks, since the address is zeroed with port 0, and
  // reads the port back with getsockname. No connection is accepted or read, so the kernel queues
  // the client's connect: the controller's port opens, but no reply ever comes.
  TSilentPrinter() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener_, 1);
    socklen_t size = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
  }
  // Closing the listener also drops any connection still queued on it.
  ~TSilentPrinter() { close(listener_); }
  int Port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
};

TEST_F(TEcopyPagesTest, APrinterThatStopsAnsweringEndsTheReadout) {
  TSilentPrinter silent;
  ctl::TKX400 kx(prompts_);
  ctl::TKX400Settings base;
  base.currPC2Port = "Brak";
  kx.Start(base, "PortName=TCP/IP;Host=127.0.0.1;Port=" + std::to_string(silent.Port()));
  ASSERT_TRUE(kx.PortOpen());
  // A time-out of 3000 is set so the test can check that the readout leaves it as it found it.
  kx.SetAnswerTimeout(3000);
  TPageRunner runner(kx);
  // Any exception is accepted, since only the end of the readout matters here.
  EXPECT_THROW(ecopy::ReadPeriodicReport(runner, kx, StartValues(208, kByNumbers), NoPause()),
               std::exception);
  // The controller's own time-out is given back.
  EXPECT_EQ(kx.AnswerTimeout(), 3000);
}

TEST_F(TEcopyPagesTest, ElectronicCopyReadShowsTheAnswerInNotation) {
  ThreeDays();
  const TValues out =
      Read(108, {{"UseDates", "0"}, {"UseNumbers", "1"}, {"Number1", "1"}, {"Number2", "2"}});
  const std::string& data = out.at("Data");
  // A range that holds documents gives an answer starting with @EP0/, shown in a notation where
  // carriage returns appear as <CR>.
  EXPECT_EQ(data.rfind("@EP0/", 0), 0u) << data;
  EXPECT_NE(data.find("Paragon"), std::string::npos) << data;
  EXPECT_NE(data.find("<CR>"), std::string::npos) << data;
  // Nothing in range.
  const TValues none =
      Read(108, {{"UseDates", "0"}, {"UseNumbers", "1"}, {"Number1", "900"}, {"Number2", "901"}});
  // Numbers 900 to 901 hold nothing, and the answer starts with @EP2/ instead of raising an error.
  EXPECT_EQ(none.at("Data").rfind("@EP2/", 0), 0u) << none.at("Data");
}

TEST_F(TEcopyPagesTest, JpkReadoutListsAndSavesTheDocuments) {
  ThreeDays();
  const fs::path dir = TempDir("jpk");
  // Documents 010001000 sets bits 1 and 5, giving mask 34; with SaveFolder set, each document
  // received goes to its own file.
  const TValues out = Read(123, {{"Documents", "010001000"}, {"SaveFolder", dir.string()}});
  const std::string& data = out.at("Data");
  EXPECT_NE(data.find("Odebrano ostatnią porcję"), std::string::npos) << data;
  EXPECT_NE(data.find("  JPK_ID: 1\n"), std::string::npos) << data;
  // "0" only in the first request of the run.
  ASSERT_GE(sent_.size(), 2u);
  EXPECT_EQ(sent_.front().rfind("0@PMI", 0), 0u);
  // The first request starts with 0 and each follow-up with 1, as the reader walks through the
  // documents.
  for (std::size_t i = 1; i < sent_.size(); ++i) {
    EXPECT_EQ(sent_[i].rfind("1@PMI", 0), 0u) << i;
  }
  // Six receipts and three daily reports, each in its own file.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    ++files;
    EXPECT_EQ(e.path().filename().string().rfind("JPK_", 0), 0u);
  }
  // Six receipts plus three daily reports give the nine files counted.
  EXPECT_EQ(files, 9);
  // A folder that is not there is refused before anything is asked.
  EXPECT_THROW(Read(123, {{"SaveFolder", (dir / "none").string()}}), protocol::EKestraError);
  fs::remove_all(dir);
}

TEST_F(TEcopyPagesTest, PrintPagesPrintStoredDocumentsAgain) {
  ThreeDays();
  std::size_t before = Roll().size();
  // Documents 1 by numbers 1 to 2 adds two roll documents, and the last one is the copy of receipt
  // 2.
  Send(113, {{"Documents", "1"}, {"Range", "1"}, {"Number1", "1"}, {"Number2", "2"}});
  auto roll = Roll();
  ASSERT_EQ(roll.size(), before + 2);
  EXPECT_NE(roll.back().find("KOPIA: Paragon JPK 2"), std::string::npos) << roll.back();

  before = roll.size();
  // RangeType 3 with PrintoutType 2 builds 0@PML1/, as in the table above, and reprints one daily
  // report.
  Send(150, {{"RangeType", "3"}, {"PrintoutType", "2"}});
  roll = Roll();
  ASSERT_EQ(roll.size(), before + 1);
  EXPECT_NE(roll.back().find("KOPIA: Raport dobowy"), std::string::npos) << roll.back();

  before = roll.size();
  // Type mask 2 with JPK 1 to 100 prints one document that names receipt JPK 1 and no daily
  // report.
  Send(155,
       {{"DocumentType", "01000000000"}, {"RangeType", "2"}, {"FromJPK", "1"}, {"ToJPK", "100"}});
  roll = Roll();
  ASSERT_EQ(roll.size(), before + 1);
  EXPECT_NE(roll.back().find("JPK 1 Paragon"), std::string::npos) << roll.back();
  EXPECT_EQ(roll.back().find("Raport dobowy"), std::string::npos) << roll.back();

  // Nothing in range: the printer refuses, and the page says so.
  EXPECT_THROW(Send(113, {{"Range", "1"}, {"Number1", "900"}, {"Number2", "901"}}),
               EPrinterRefused);
}

}  // namespace
}  // namespace kestra::frames
