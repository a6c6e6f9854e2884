// Copyright (c) 2026 Kestra workbench developers.
// Transmission log files on disk: layouts, clearing, old logs, the packed form.
#include "link/communication_logger.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace kestra::link {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so the CRLF line endings are compared exactly. A file that
// does not exist yields an empty string, because the stream just fails.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Builds a time point from local calendar fields plus milliseconds. The expected timestamps then
// match the local zone in which the logger formats its lines.
std::chrono::system_clock::time_point LocalTime(int y, int mo, int d, int h, int mi, int s,
                                                int ms) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // A value of -1 lets mktime decide whether daylight saving applies on that date. March and
  // December dates therefore both keep the hour written here.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
}

// Gives each test its own temporary folder, named by process id and test name, so concurrent or
// repeated runs never share log files.
class LogFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("kestra-logger-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run that stopped before TearDown.
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// The second argument picks the layout. With 0 the line gets a "[date time,ms] " prefix of 26
// characters. With 1 it is indented by 26 spaces, the width of that prefix. With 7 the text is
// written bare. Every layout ends in CRLF.
TEST(LogLine, Layouts) {
  const auto when = LocalTime(2024, 3, 1, 12, 0, 0, 5);
  EXPECT_EQ(FormatLogLine("-> <ENQ>", 0, when), "[2024-03-01 12:00:00,005] -> <ENQ>\r\n");
  // Non-ASCII text is passed through byte for byte.
  EXPECT_EQ(FormatLogLine("   Błąd", 1, when), std::string(26, ' ') + "   Błąd\r\n");
  EXPECT_EQ(FormatLogLine("raw", 7, when), "raw\r\n");
  // A millisecond value of 999 shows the three-digit field at its top value without carrying into
  // the next second.
  EXPECT_EQ(FormatLogLine("x", 0, LocalTime(1999, 12, 31, 23, 59, 59, 999)),
            "[1999-12-31 23:59:59,999] x\r\n");
}

TEST_F(LogFolder, LogClearAndDeleteOldLogs) {
  const fs::path file = dir / "sub" / "KestraPL.log";
  TCommunicationLogger logger(file.string());  // creates the folder
  ASSERT_TRUE(logger.IsOpen());
  logger.SetClock([] { return LocalTime(2024, 3, 1, 12, 0, 0, 5); });
  logger.Log("-> <ENQ>");
  logger.Log("   detail", 1);
  EXPECT_EQ(ReadFile(file),
            "[2024-03-01 12:00:00,005] -> <ENQ>\r\n" + std::string(26, ' ') + "   detail\r\n");
  // Clear is expected to throw away the earlier lines and start the file with the given header as
  // an ordinary timestamped line.
  logger.Clear("KestraPL. KestraPL 1.0 (64bit)");
  logger.Log("after");
  EXPECT_EQ(ReadFile(file),
            "[2024-03-01 12:00:00,005] KestraPL. KestraPL 1.0 (64bit)\r\n"
            "[2024-03-01 12:00:00,005] after\r\n");
  // Two .log files and one file of another extension are placed beside the live log. Only the two
  // .log files count and are removed, and the live log survives.
  for (const char* n : {"old1.log", "old2.log", "keep.txt"})
    std::ofstream(dir / "sub" / n) << "x";
  EXPECT_EQ(logger.DeleteOldLogs(), 2);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(fs::exists(dir / "sub" / "keep.txt"));
  EXPECT_FALSE(fs::exists(dir / "sub" / "old1.log"));
}

// The packed file is a 4-byte little-endian length of the unpacked log, followed by a zlib stream
// of the log itself.
TEST_F(LogFolder, PackedLogIsLengthThenZlibStream) {
  const fs::path file = dir / "link.log";
  TCommunicationLogger logger(file.string());
  // Lines of 0 to 49 repeated letters give a log long and repetitive enough to compress.
  for (int i = 0; i < 500; ++i)
    logger.Log("<- " + std::string(static_cast<std::size_t>(i % 50), 'A'));
  const std::string original = ReadFile(file);
  ASSERT_EQ(logger.Pack(), "");
  // Packing must leave no "tmp" entry behind in the log folder.
  EXPECT_FALSE(fs::exists(dir / "tmp"));
  const std::string packed = ReadFile(logger.PackedFileName());
  ASSERT_GT(packed.size(), 4u);
  const auto* p = reinterpret_cast<const unsigned char*>(packed.data());
  // The length is reassembled byte by byte. The cast on the top byte keeps the 24-bit shift out of
  // signed int overflow.
  const std::uint32_t length =
      p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  EXPECT_EQ(length, original.size());
  EXPECT_EQ(p[4], 0x78);  // zlib header
  EXPECT_EQ(p[5], 0xDA);  // ... at maximum compression
  std::string unpacked(length, '\0');
  // uncompress takes the buffer size in outLen and writes back how many bytes it produced. The
  // buffer is sized from the stored length.
  uLongf outLen = length;
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &outLen, p + 4,
                       static_cast<uLong>(packed.size() - 4)),
            Z_OK);
  EXPECT_EQ(unpacked, original);
  // The log goes on after packing.
  logger.Log("next");
  // 26 is the width of the timestamp prefix, so "next" sits right after the prefix of the first
  // line appended after packing.
  EXPECT_EQ(ReadFile(file).substr(original.size()).find("next"), 26u);
}

// Four threads each write 200 lines of 40 identical letters. Any interleaving inside a line would
// show up as a wrong length or a mix of letters.
TEST_F(LogFolder, LinesFromManyThreadsStayWhole) {
  const fs::path file = dir / "t.log";
  TCommunicationLogger logger(file.string());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        logger.Log(std::string(40, static_cast<char>('a' + t)));
    });
  for (auto& t : threads)
    t.join();
  std::ifstream in(file, std::ios::binary);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    // 26 prefix characters, 40 letters and the CR.
    ASSERT_EQ(line.size(), 26u + 40u + 1u);  // CR stays before the LF getline ate
    // Every letter after the prefix must equal the first one, so no other thread's bytes got in.
    EXPECT_EQ(line.substr(26, 40), std::string(40, line[26]));
  }
  EXPECT_EQ(lines, 800);
}

TEST(LogDefaults, HeaderAndFolders) {
  const std::string header = ClearLogHeader();
  EXPECT_NE(header.find(". "), std::string::npos);
  EXPECT_NE(header.find("(64bit)"), std::string::npos);
  // The default folder is expected to contain "/Halvern/" and to end in a slash, so a file name
  // can be appended directly.
  EXPECT_NE(DefaultLogFolder().find("/Halvern/"), std::string::npos);
  EXPECT_EQ(DefaultLogFolder().back(), '/');
}

TEST(LogDefaults, NoLoggerNoEffect) {
  // With no logger installed, Logger() returns null and the free Log function does nothing.
  InstallLogger(nullptr);
  EXPECT_EQ(Logger(), nullptr);
  Log("nothing");  // must not crash or write
}

}  // namespace
}  // namespace kestra::link
