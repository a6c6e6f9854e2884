// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's periodic report data in chunks, and the electronic copy and protected
// memory it keeps of what it printed: served, bounded and kept in its state file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "controller/command_builders_ecopy.h"
#include "emulator/printer_model.h"
#include "protocol/online_codecs.h"
#include "protocol/packet.h"

namespace kestra::emulator {
namespace {

namespace ctl = kestra::controller;
constexpr std::time_t kStart = 1800000000;  // 2027-01-15 08:00:00 UTC

// Setting TZ to UTC at static initialisation makes the model's local-time strings, such as
// "2027-01-15 08:00:00", independent of the machine's zone.
const bool kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

class TEcopyModelTest : public ::testing::Test {
 public:
  std::time_t now = kStart;
  TPrinterModel model{[this] { return now; }};

  // The answer's body between ESC P and its checksum.
  std::string Answer(const std::string& body) {
    // Feed may return several answers; only the last one is inspected. The first two bytes and the
    // last four are cut off, and answers shorter than six bytes are returned whole.
    const auto answers = model.Feed(protocol::BuildPacket(body, protocol::kSendNormal));
    if (answers.empty())
      return {};
    const std::string& a = answers.back().bytes;
    return a.size() >= 6 ? a.substr(2, a.size() - 6) : a;
  }
  void Ok(const std::string& body) {
    Answer(body);
    // A fatal failure here returns from Ok only; the calling test goes on.
    ASSERT_EQ(model.State().lastError, 0) << body;
  }
  // Each call records one 4.00 cash receipt and a daily report, then moves the clock a day
  // forward. Two calls therefore give two daily reports and 8.00 in sales.
  void DayWithSale() {
    ctl::TDocumentOptions o;
    Ok(ctl::BeginTransaction(o, 1).body);
    Ok(ctl::SendReceiptLine(o, {1, "Chleb", "", "4.00", "4.00", "A", "1"}).body);
    ctl::TCloseTransaction c;
    c.cashierCode = "01";
    c.cash = "4.00";
    c.total = "4.00";
    Ok(ctl::CloseTransaction(o, c).body);
    Ok(ctl::DailyReport(o).body);
    now += 24 * 3600;
  }
  std::string ExtendedStatusWord() {
    // The single unframed byte 0x1a asks for status. The word is the 8 characters after the third
    // ';' counted from offset 2.
    const auto answers = model.Feed("\x1a");
    const std::string& a = answers.back().bytes;
    const std::string body = a.substr(2, a.size() - 6);
    std::size_t pos = 2;
    for (int i = 0; i < 3; ++i)
      pos = body.find(';', pos) + 1;
    return body.substr(pos, 8);
  }
};

// Range type 1 with from 1 to 9 selects daily reports by number; range type 0 takes dates instead.
// A maxKb of "1" keeps each chunk at 1024 characters at most.
ctl::TPeriodicReportRequest ByNumbers(int format, int type = 0) {
  ctl::TPeriodicReportRequest r;
  r.reportType = type;
  r.selector = 0;
  r.maxKb = "1";
  r.dataFormat = format;
  r.rangeType = 1;
  r.from = "1";
  r.to = "9";
  return r;
}

TEST_F(TEcopyModelTest, PeriodicReportComesInChunksAfterItIsPrepared) {
  DayWithSale();
  DayWithSale();
  const auto r = ByNumbers(1);
  // Asked for a chunk before any report: nothing.
  EXPECT_EQ(Answer(ctl::PeriodicReportQuery(r, ctl::TReportPhase::Next).body).substr(0, 4), "!r4/");
  const std::string first = Answer(ctl::PeriodicReportQuery(r, ctl::TReportPhase::First).body);
  ASSERT_EQ(first.substr(0, 6), "!r3/1/") << first;
  const std::size_t total = std::stoul(first.substr(6));
  // Two days of data exceed one chunk, so the loop below must join several.
  EXPECT_GT(total, 1024u);
  // Bit 17 while it is prepared, then not.
  EXPECT_EQ(std::stoul(ExtendedStatusWord(), nullptr, 16) & (1u << 17), 1u << 17);
  EXPECT_EQ(std::stoul(ExtendedStatusWord(), nullptr, 16) & (1u << 17), 0u);
  std::string text, previous;
  // The bound of 1000 keeps a report that never flags its last chunk from hanging the test.
  for (int i = 0; i < 1000; ++i) {
    const std::string a = Answer(ctl::PeriodicReportQuery(r, ctl::TReportPhase::Next).body);
    // After the two-character prefix come five '/'-separated fields and then the data up to '\r'.
    // Field 0 is "1" on the last chunk and "0" otherwise, field 3 is the chunk's offset and field
    // 5 is the data.
    const auto fields = [&a] {
      std::vector<std::string> f;
      std::size_t pos = 2;
      for (int k = 0; k < 5; ++k) {
        const std::size_t end = a.find('/', pos);
        f.push_back(a.substr(pos, end - pos));
        pos = end + 1;
      }
      f.push_back(a.substr(pos, a.find('\r', pos) - pos));
      return f;
    }();
    EXPECT_EQ(std::stoul(fields[3]), text.size());  // each chunk starts where the last ended
    EXPECT_LE(fields[5].size(), 1024u);
    if (i == 0) {
      // The same chunk again on request.
      const std::string again = Answer(ctl::PeriodicReportQuery(r, ctl::TReportPhase::Repeat).body);
      EXPECT_EQ(again, a);
    }
    text += fields[5];
    if (fields[0] == "1")
      break;
    ASSERT_EQ(fields[0], "0") << a;
  }
  ASSERT_EQ(text.size(), total);
  const auto stream = protocol::Base64Decode(text);
  ASSERT_TRUE(stream);
  EXPECT_GT(stream->size(), 82u * 10);
}

TEST_F(TEcopyModelTest, PeriodicReportRequestsItCannotServe) {
  DayWithSale();
  struct TCase {
    const char* what;
    ctl::TPeriodicReportRequest request;
    const char* status;
  };
  auto with = [](auto change) {
    auto r = ByNumbers(0);
    change(r);
    return r;
  };
  // Requests that cannot be read get status 4. Valid requests that match no daily report get
  // status 2.
  const TCase cases[] = {
      {"JSON of the events report", ByNumbers(2, 6), "!r4/"},
      {"a chunk size of 0 kB", with([](auto& r) { r.maxKb = "0"; }), "!r4/"},
      {"a date that is no date", with([](auto& r) {
         r.rangeType = 0;
         // Without leading zeros, "2027-1-1" is not taken as a date.
         r.from = "2027-1-1";
       }),
       "!r4/"},
      {"no daily report in range", with([](auto& r) {
         r.from = "50";
         r.to = "60";
       }),
       "!r2/"},
      {"no daily report in the days", with([](auto& r) {
         r.rangeType = 0;
         r.from = "2020-01-01";
         r.to = "2020-12-31";
       }),
       "!r2/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        Answer(ctl::PeriodicReportQuery(c.request, ctl::TReportPhase::First).body).substr(0, 4),
        c.status)
        << c.what;
  }
}

TEST_F(TEcopyModelTest, JsonReportCarriesTheDailyRecords) {
  DayWithSale();
  DayWithSale();
  const auto r = ByNumbers(2, 1);
  Answer(ctl::PeriodicReportQuery(r, ctl::TReportPhase::First).body);
  // As in the chunk test, the status word is read once after First before any chunk is requested.
  ExtendedStatusWord();
  std::string text;
  for (;;) {
    const std::string a = Answer(ctl::PeriodicReportQuery(r, ctl::TReportPhase::Next).body);
    std::size_t pos = 2;
    for (int k = 0; k < 5; ++k)
      pos = a.find('/', pos) + 1;
    text += a.substr(pos, a.find('\r', pos) - pos);
    // This loop ends only on a chunk starting "!r1/".
    if (a.substr(0, 4) == "!r1/")
      break;
  }
  const auto json = nlohmann::json::parse(*protocol::Base64Decode(text));
  EXPECT_EQ(json.at("raporty_dobowe").size(), 2u);
  EXPECT_EQ(json.at("sprzedaz_razem"), "8,00");
}

TEST_F(TEcopyModelTest, ProtectedMemoryIsBoundedAndKeptInTheStateFile) {
  DayWithSale();
  const auto& memory = model.State().protectedMemory;
  ASSERT_EQ(memory.size(), 2u);  // the receipt and the daily report
  EXPECT_EQ(memory[0].kind, TDocumentKind::Receipt);
  EXPECT_EQ(memory[0].time, "2027-01-15 08:00:00");
  EXPECT_EQ(memory[1].kind, TDocumentKind::DailyReport);
  EXPECT_EQ(memory[1].jpkId, 2);

  TPrinterModel loaded;
  loaded.LoadStateJson(model.SaveStateJson());
  ASSERT_EQ(loaded.State().protectedMemory.size(), 2u);
  EXPECT_EQ(loaded.State().protectedMemory[0].lines.size(), memory[0].lines.size());
  EXPECT_EQ(loaded.State().protectedMemory[0].lines[0].text, memory[0].lines[0].text);

  // Only the latest documents stay.
  for (int i = 0; i < 300; ++i)
    DayWithSale();
  EXPECT_EQ(memory.size(), TPrinterModel::kProtectedMemoryKept);
  EXPECT_EQ(memory.back().jpkId, model.State().printoutNumber);

  // A state file with a damaged protected memory is refused whole.
  auto state = nlohmann::json::parse(model.SaveStateJson());
  // Replacing one line's text with non-base64 must make the whole load fail, so the fresh model's
  // protected memory stays empty.
  state["ecopy"]["protectedMemory"][0]["lines"][0]["text"] = "*not base64*";
  TPrinterModel other;
  EXPECT_THROW(other.LoadStateJson(state.dump()), std::runtime_error);
  EXPECT_TRUE(other.State().protectedMemory.empty());
}

}  // namespace
}  // namespace kestra::emulator
