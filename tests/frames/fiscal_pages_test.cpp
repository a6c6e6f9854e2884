// Copyright (c) 2026 Kestra workbench developers.
// The fiscal memory readout against the emulator after a few days of sales:
// page 62 through the page runner, and kestra-cli fiscal-memory as a process,
// which prints exactly the page's lines; a printer that stops answering ends
// both with a message and what was read so far.
#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "frames/fiscal_records.h"
#include "protocol/packet.h"

// The shared page fixture names ByteString without its namespace.
namespace kestra::testing {
using protocol::ByteString;
}  // namespace kestra::testing

#include "support/emulator_page_fixture.h"
#include "support/program_run.h"

namespace kestra::frames {
namespace {

namespace ctl = kestra::controller;
using Lines = std::vector<std::string>;

// Seconds in a day. Days moves the emulator clock forward by this after each daily report.
constexpr std::time_t kDay = 24 * 3600;
// The emulator's clock starts here, so the first record's time is this instant printed in UTC.
constexpr std::time_t kStart = 1800000000;  // 2027-01-15 08:00:00 UTC

// Runs during static initialization, before any test, so times are formatted in UTC whatever the
// host's zone; tzset makes the C library reread TZ. The flag exists only to force the call.
const bool kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

// Splits on newlines with getline. A final newline adds no empty line, and empty text gives no
// lines.
Lines Split(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Counts the lines that start with prefix; rfind at position 0 is a starts-with test.
std::size_t Count(const Lines& lines, const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& l : lines) {
    n += l.rfind(prefix, 0) == 0 ? 1 : 0;
  }
  return n;
}

// Page fixture whose emulator reads its clock from now_, so each day's records carry their own
// time.
class TFiscalPageTest : public testing::TEmulatorPageFixture {
 protected:
  TFiscalPageTest() {
    // Set in the constructor, which gtest runs before SetUp. now_ is atomic because the emulator
    // reads it through this lambda while Days advances it.
    emuOptions_.now = [this] { return now_.load(); };
  }

  // Days of sales, each closed by its daily report, fed to the printer as
  // the workbench sends them.
  void Days(int count) {
    ctl::TDocumentOptions o;
    // Packets go straight into the printer model, not over the connection. That is why sent_ later
    // holds only the readout's commands.
    emu_->WithModel([&](emulator::TPrinterModel& m) {
      for (int day = 0; day < count; ++day) {
        for (int sale = 1; sale <= 3; ++sale) {
          // Prices are the day index plus 1, 2 and 3. Day 0 sells 1.00, 2.00 and 3.00; day 2 sells
          // 3.00, 4.00 and 5.00, which totals 12.00 on rate A.
          const std::string price = std::to_string(day + sale) + ".00";
          ctl::TCloseTransaction close;
          close.cashierCode = "01";
          close.cash = close.total = price;
          // Each sale is three packets: begin, one receipt line, close.
          for (const auto& body :
               {ctl::BeginTransaction(o, 1).body,
                ctl::SendReceiptLine(o, {1, "Chleb", "", price, price, "A", "1"}).body,
                ctl::CloseTransaction(o, close).body}) {
            m.Feed(protocol::BuildPacket(body, protocol::kSendNormal));
          }
        }
        // The daily report closes the day, then the clock moves on a day so the next day's records
        // are stamped later.
        m.Feed(protocol::BuildPacket(ctl::DailyReport(o).body, protocol::kSendNormal));
        now_ += kDay;
      }
      // WithModel hands back the lambda's result; the 0 exists only to give it one.
      return 0;
    });
  }

  // Runs the command-line tool against the emulator's TCP port with --timeout 500. Extra arguments
  // follow the fiscal-memory subcommand.
  testing::TRun Cli(const QStringList& args) {
    QStringList all = {"--settings",
                       QString("PortName=TCP/IP;Host=127.0.0.1;Port=%1").arg(emu_->TcpPort()),
                       "--timeout", "500", "fiscal-memory"};
    return testing::RunProgram("src/controller/kestra-cli", all + args);
  }

  std::atomic<std::time_t> now_{kStart};
};

TEST_F(TFiscalPageTest, PageListsEveryRecordAfterDaysOfSales) {
  Days(3);
  const Lines data = Split(Read(fiscal::kPageNumber, {{"RangeType", "1"}})["Data"]);
  // Three days give three daily-report records; the fourth header belongs to the end record.
  EXPECT_EQ(Count(data, "Rodzaj rekordu: Dane raportu dobowego"), 3u);
  EXPECT_EQ(Count(data, "--- Rekord nr "), 4u);
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data[0], "--- Rekord nr 0 ---");
  // The first record carries kStart, printed in UTC.
  EXPECT_EQ(data[2], "Data i czas zapisu: 2027-01-15 08:00:00");
  // Each day had three receipts.
  EXPECT_EQ(data[3], "Ilość paragonów: 3");
  // The third day sold 3 + 4 + 5.
  EXPECT_NE(std::find(data.begin(), data.end(), "Wartość sprzedaży w stawce A: 12.00"), data.end());
  // The end record's kind line is second to last because its header ends with the time line.
  EXPECT_EQ(data[data.size() - 2], "Rodzaj rekordu: Koniec rekordów w pamięci fiskalnej");
  // The start command, then one reading command per record.
  ASSERT_EQ(sent_.size(), 5u);
  EXPECT_EQ(sent_[0], "26#s0/");
  EXPECT_EQ(sent_[1], "27#s");
}

TEST_F(TFiscalPageTest, EveryVersionAndRangeKindReadsToItsEnd) {
  Days(2);
  // Covers seven versions, plain and hex, by time (0) and by number (1), all over the same two
  // days.
  for (int version = 0; version < 7; ++version) {
    for (const bool hex : {false, true}) {
      for (const char* range : {"0", "1"}) {
        // The time given lies between the first and the second report. With no FromNumber, the
        // by-number read starts at record 0, as the expected count shows.
        const Lines data =
            Split(Read(fiscal::kPageNumber, {{"Version", std::to_string(version)},
                                             {"HexadecimalFormat", hex ? "1" : "0"},
                                             {"RangeType", range},
                                             {"FromDateAndTime", "2027-01-16 00:00:00"}})["Data"]);
        const std::string where = std::to_string(version) + (hex ? " hex " : " ") + range;
        // From the second morning one report is left; from number 0 both.
        EXPECT_EQ(Count(data, "--- Rekord nr "), range[0] == '0' ? 2u : 3u) << where;
        // Hex reads raw records, except for the Macedonian version, which keeps its own reading
        // command in hex too, as the command table in fiscal_records_test shows.
        const bool raw = hex && version != fiscal::kMacedonian;
        // A raw record has five lines with its kind third from last, while a normal end record has
        // its kind second to last. The empty check keeps the index off an empty vector.
        EXPECT_EQ(data.empty() ? "" : data[data.size() - (raw ? 3 : 2)],
                  raw ? "Rodzaj rekordu: Koniec odczytu"
                      : "Rodzaj rekordu: Koniec rekordów w pamięci fiskalnej")
            << where;
      }
    }
  }
}

TEST_F(TFiscalPageTest, AnswersWithABadChecksumStillRead) {
  Days(1);
  // The decoder does not look at checksums, so corrupted answers still yield the report and the
  // end record.
  emu_->InjectFault(emulator::TFault::CorruptChecksum, -1);
  const Lines data = Split(Read(fiscal::kPageNumber, {{"RangeType", "1"}})["Data"]);
  emu_->ClearFaults();
  EXPECT_EQ(Count(data, "--- Rekord nr "), 2u);
}

TEST_F(TFiscalPageTest, APrinterThatStopsAnsweringEndsTheReadout) {
  Days(2);
  // A short answer timeout keeps the wait for the silent printer brief; Read then ends the readout
  // with an EKestraError.
  kx_->SetAnswerTimeout(300);
  emu_->InjectFault(emulator::TFault::NoAnswer, -1);
  EXPECT_THROW(Read(fiscal::kPageNumber, {{"RangeType", "1"}}), protocol::EKestraError);
  emu_->ClearFaults();
}

TEST_F(TFiscalPageTest, AnAnswerCutShortEndsTheReadout) {
  Days(1);
  // The connection closes partway through an answer. Read must throw with a non-empty message; the
  // FAIL after it catches a Read that returns.
  emu_->InjectFault(emulator::TFault::CloseMidAnswer, 1);
  try {
    Read(fiscal::kPageNumber, {{"RangeType", "1"}});
    FAIL();
  } catch (const protocol::EKestraError& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
  }
  emu_->ClearFaults();
}

TEST_F(TFiscalPageTest, CliPrintsExactlyThePagesLines) {
  Days(3);
  // The page first: the emulator serves one connection at a time.
  const std::string page = Read(fiscal::kPageNumber, {{"RangeType", "1"}})["Data"];
  // Version index 4 matches the version name the CLI is given below; reading starts at record 2.
  const std::string hexPage = Read(fiscal::kPageNumber, {{"Version", "4"},
                                                         {"HexadecimalFormat", "1"},
                                                         {"RangeType", "1"},
                                                         {"FromNumber", "2"}})["Data"];
  // From a time after the second report, only the third report and the end record remain, as the
  // count at the end confirms.
  const std::string fromTime = Read(
      fiscal::kPageNumber,
      {{"Version", "5"}, {"RangeType", "0"}, {"FromDateAndTime", "2027-01-16 12:00:00"}})["Data"];

  const testing::TRun run = Cli({});
  ASSERT_EQ(run.code, 0) << run.err;
  // The CLI prints the page's lines followed by a single newline.
  EXPECT_EQ(run.out, page + "\n");
  const testing::TRun hex =
      Cli({"--version", "Dla urządzeń z kopią elektroniczną - 55", "--from-number", "2", "--hex"});
  ASSERT_EQ(hex.code, 0) << hex.err;
  EXPECT_EQ(hex.out, hexPage + "\n");
  const testing::TRun byTime = Cli({"--version", "5", "--from", "2027-01-16 12:00:00"});
  ASSERT_EQ(byTime.code, 0) << byTime.err;
  EXPECT_EQ(byTime.out, fromTime + "\n");
  EXPECT_EQ(Count(Split(byTime.out), "--- Rekord nr "), 2u);
}

TEST_F(TFiscalPageTest, CliFailures) {
  Days(2);
  // Each bad argument must exit with its code, put the named text on stderr and print nothing on
  // stdout.
  struct TCase {
    QStringList args;
    int code;
    const char* message;
  } cases[] = {
      {{"--from-number", "1/27"}, 2, "Numer rekordu"},
      {{"--from", "wczoraj"}, 2, "Podaj datę i czas"},
      {{"--version", "9"}, 2, "Opcja --version"},
  };
  for (const auto& c : cases) {
    const testing::TRun run = Cli(c.args);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  // A printer that falls silent: the reason goes to stderr and the exit code says the
  // readout failed.
  emu_->InjectFault(emulator::TFault::NoAnswer, -1);
  const testing::TRun silent = Cli({});
  emu_->ClearFaults();
  // Exit code 1 marks a readout that failed, apart from the 2 used for bad arguments.
  EXPECT_EQ(silent.code, 1) << silent.err;
  EXPECT_FALSE(silent.err.empty());
}

}  // namespace
}  // namespace kestra::frames
