// Copyright (c) 2026 Kestra workbench developers.
// Operation files, sequence lists, the test script and the playback loop, without a printer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "documents/ini_document.h"
#include "sequences/operation_file.h"
#include "sequences/playback.h"
#include "sequences/sequence_list.h"

namespace kestra::sequences {
namespace {

// Encodes v as four bytes, lowest byte first, through its unsigned bit pattern; for example 1
// gives 01 00 00 00 and -5 gives FB FF FF FF.
std::string Int(std::int32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
  }
  return out;
}
// A length-prefixed string: the byte count of s as Int, then the bytes themselves, so Str("") is
// just Int(0).
std::string Str(const std::string& s) {
  return Int(static_cast<std::int32_t>(s.size())) + s;
}
// One record as the file stores it, the four texts given whole.
std::string Record(const std::string& name, const std::string& interval,
                   const std::string& sequence, const std::string& page,
                   const std::vector<std::string>& controls = {}) {
  // The control count is the number of whole triples in `controls`, so a flat list of three
  // strings is written as count 1 followed by the three strings.
  std::string out = Str(name) + Str(interval) + Str(sequence) + Str(page) +
                    Int(static_cast<std::int32_t>(controls.size() / 3));
  for (const std::string& c : controls) {
    out += Str(c);
  }
  return out;
}
// Builds a record whose four texts are "Key = value" lines ending in CR LF, with no controls.
std::string Plain(const std::string& name, const std::string& interval, const std::string& seq,
                  const std::string& page) {
  return Record("SequenceName = " + name + "\r\n", "Interval = " + interval + "\r\n",
                "Sequence = " + seq + "\r\n", "PageNumber = " + page + "\r\n");
}

// Raw bytes including ESC and CR, which the writer turns into <ESC> and <CR> notation.
const std::string kClock = "\x1BP24;3;1;12;30;0$c\r\r3A\x1B\\";

TEST(OperationFile, WritesTheRecordLayoutByteForByte) {
  // The fields in order are name, interval, sequence, page and controls; each control holds three
  // texts, and the empty third one is written as Int(0).
  TSequence s{
      "Ustawienie zegara", 1500, kClock, 1, {{"Date", "object Date: TDateTimePicker\r\nend", ""}}};
  const std::string expected =
      Str("SequenceName = Ustawienie zegara\r\n") + Str("Interval = 1500\r\n") +
      Str("Sequence = <ESC>P24;3;1;12;30;0$c<CR><CR>3A<ESC>\\\r\n") + Str("PageNumber = 1\r\n") +
      Int(1) + Str("Date") + Str("object Date: TDateTimePicker\r\nend") + Int(0);
  // Checks the exact bytes written, then reads them back to confirm the same operation and a
  // complete read.
  EXPECT_EQ(OperationsToBytes({s}), expected);
  const TOperationsRead back = OperationsFromBytes(expected);
  EXPECT_TRUE(back.complete);
  EXPECT_EQ(back.operations, TSequences{s});
}

TEST(OperationFile, NamesAreWindows1250OnDisk) {
  // The name is given as UTF-8 in the source, but the file stores it in Windows-1250.
  TSequence s{"Zmiana stawek PTU – ąę", 0, "", 2, {}};
  const std::string bytes = OperationsToBytes({s});
  // In Windows-1250 the en dash is 0x96, ą is 0xB9 and ę is 0xEA; the read-back check confirms the
  // mapping is undone.
  EXPECT_NE(bytes.find("Zmiana stawek PTU \x96 \xB9\xEA\r\n"), std::string::npos);
  EXPECT_EQ(OperationsFromBytes(bytes).operations.at(0).SequenceName, s.SequenceName);
}

// One reading scenario: the bytes to read, whether the read should be complete, how many
// operations it keeps, and the fields expected on the last one.
struct TReadCase {
  const char* what;
  std::string bytes;
  bool complete;
  std::size_t count;
  // Checked on the last operation read, when there is one.
  std::string name;
  std::int32_t interval;
  std::string sequence;
  std::int32_t page;
};

TEST(OperationFile, EdgeCasesOfReading) {
  const std::string one = Plain("Status", "10", "<ENQ>", "44");
  // A failing record keeps every operation read before it. Dropping the last 7 bytes of a copy
  // cuts that copy mid-record. Two bytes cannot hold a four-byte length. A length near 0x7FFFFFF0
  // runs past the end of the data.
  const std::vector<TReadCase> cases = {
      {"empty file", "", true, 0, "", 0, "", 0},
      {"status query stored as one byte", one, true, 1, "Status", 10, "\x05", 44},
      {"value ends at the first CR LF", Plain("A\r\nB", "0", "", "0"), true, 1, "A", 0, "", 0},
      {"Interval not a number reads 0", Plain("X", "abc", "", "3"), true, 1, "X", 0, "", 3},
      {"PageNumber not a number fails", one + Plain("X", "0", "", "abc"), false, 1, "Status", 10,
       "\x05", 44},
      {"cut in the middle of an operation", one + one.substr(0, one.size() - 7), false, 1, "Status",
       10, "\x05", 44},
      {"cut inside a length", one + std::string("\x05\x00", 2), false, 1, "Status", 10, "\x05", 44},
      {"length beyond the file", one + Int(0x7FFFFFF0) + "SequenceName = X", false, 1, "Status", 10,
       "\x05", 44},
      {"negative length", Int(-5) + "abc", false, 0, "", 0, "", 0},
      {"keys in any letter case",
       Record("sequencename = Low\r\n", "INTERVAL = 7\r\n", "sequence = <STX>\r\n",
              "pagenumber = 9\r\n"),
       true, 1, "Low", 7, "\x02", 9},
      {"foreign text", std::string("<?xml version=\"1.0\"?><Items/>"), false, 0, "", 0, "", 0},
  };
  // SCOPED_TRACE puts the case name on every failure in this pass. ASSERT_EQ ends the test on a
  // wrong count, and the count check keeps back() off an empty list.
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TOperationsRead read = OperationsFromBytes(c.bytes);
    EXPECT_EQ(read.complete, c.complete);
    ASSERT_EQ(read.operations.size(), c.count);
    if (c.count > 0) {
      const TSequence& s = read.operations.back();
      EXPECT_EQ(s.SequenceName, c.name);
      EXPECT_EQ(s.Interval, c.interval);
      EXPECT_EQ(s.Sequence, c.sequence);
      EXPECT_EQ(s.PageNumber, c.page);
    }
  }
}

// Claims 0x7FFFFFFF controls but supplies only one triple, so the read fails and keeps no
// operation.
TEST(OperationFile, AForgedSnapshotCountFailsWithoutGrowing) {
  const std::string forged = Str("SequenceName = X\r\n") + Str("Interval = 1\r\n") +
                             Str("Sequence = \r\n") + Str("PageNumber = 1\r\n") + Int(0x7FFFFFFF) +
                             Str("Name") + Str("") + Str("");
  const TOperationsRead read = OperationsFromBytes(forged);
  EXPECT_FALSE(read.complete);
  EXPECT_TRUE(read.operations.empty());
  // A control count of -1 must also make the read incomplete.
  EXPECT_FALSE(OperationsFromBytes(Str("SequenceName = X\r\n") + Str("Interval = 1\r\n") +
                                   Str("Sequence = \r\n") + Str("PageNumber = 1\r\n") + Int(-1))
                   .complete);
}

// Reads every proper prefix of a two-operation file. A prefix holds the first operation once it
// reaches that operation's full size.
TEST(OperationFile, EveryCutOfAFileKeepsTheWholeOperationsBeforeIt) {
  const TSequences list = {{"A", 1, kClock, 1, {{"x", "object x: QLineEdit\r\nend", ""}}},
                           {"B", 2, "\x05", 44, {}}};
  const std::string first = OperationsToBytes({list[0]});
  const std::string whole = OperationsToBytes(list);
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const TOperationsRead read = OperationsFromBytes(std::string_view(whole).substr(0, n));
    const std::size_t whole_ops = n >= first.size() ? 1 : 0;
    // A read is complete only on no bytes or on a cut exactly at a record boundary. With n ==
    // first.size() it is complete with one operation, and with n == first.size() - 1 it is
    // incomplete with none.
    EXPECT_EQ(read.complete, n == 0 || n == first.size()) << n;
    EXPECT_EQ(read.operations, TSequences(list.begin(), list.begin() + whole_ops)) << n;
  }
}

// The fixed seed makes all 3000 damaged inputs the same on every run.
TEST(OperationFile, DamagedFilesNeverCrashAndWhatIsReadWritesBackTheSame) {
  const std::string valid = OperationsToBytes(
      {{"Zegar", 10, kClock + "{\x05", 1, {{"x", "object x: QLineEdit\r\nend", "a = 1\r\n"}}},
       {"B", 0, "\xFF<", 2, {}}});
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = valid;
    // Each round overwrites between 1 and 4 random bytes; in about a third of the rounds it also
    // truncates to a random shorter length, possibly zero.
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
    }
    if (random() % 3 == 0) {
      bytes.resize(random() % bytes.size());
    }
    // The damaged read itself may be incomplete. What it does return must write to bytes that read
    // back completely and write again to the same bytes.
    const TOperationsRead read = OperationsFromBytes(bytes);
    const std::string written = OperationsToBytes(read.operations);
    const TOperationsRead again = OperationsFromBytes(written);
    ASSERT_TRUE(again.complete) << round;
    ASSERT_EQ(OperationsToBytes(again.operations), written) << round;
  }
}

// In the written text, printable ASCII stays as is, control bytes take their names in angle
// brackets, and '{' and bytes above 0x7F become <#$hh> with the hex value. Reading restores the
// original bytes.
TEST(OperationFile, NotationOfWrittenBytes) {
  const struct {
    std::string bytes;
    std::string written;
  } cases[] = {
      {"{", "<#$7B>"},
      {"z", "z"},
      {"\x05", "<ENQ>"},
      {"\xB9", "<#$B9>"},
      {"\x1BP#s\x1B\\", "<ESC>P#s<ESC>\\"},
  };
  for (const auto& c : cases) {
    const std::string file = OperationsToBytes({TSequence{"n", 0, c.bytes, 0, {}}});
    EXPECT_NE(file.find("Sequence = " + c.written + "\r\n"), std::string::npos) << c.written;
    EXPECT_EQ(OperationsFromBytes(file).operations.at(0).Sequence, c.bytes);
  }
}

// Gives each test its own temporary directory, named by the random seed and the test name, and
// empties it before and after the test.
class TFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kestra_seq_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

// After a round trip, the next rename is made to fail, so the replacing write throws and must
// leave the earlier file in place.
TEST_F(TFiles, OperationFileRoundTripAndAtomicFailure) {
  const std::filesystem::path file = dir_ / "list.opr";
  const TSequences list = {{"A", 5, kClock, 1, {}}, {"B", 0, "\x05", 44, {{"x", "y", "z"}}}};
  WriteOperationFile(file, list);
  TOperationsRead read = ReadOperationFile(file);
  EXPECT_TRUE(read.complete);
  EXPECT_EQ(read.operations, list);

  // A write that fails at the last step keeps the old file as it was.
  documents::TIniDocument::FailNextRenameForTesting(true);
  try {
    WriteOperationFile(file, {});
    ADD_FAILURE() << "the write should fail";
  } catch (const ESequenceFileError& e) {
    EXPECT_STREQ(e.what(), kWriteOperationsFailed);
  }
  EXPECT_EQ(ReadOperationFile(file).operations, list);
  // A single entry in the directory shows the failed write left no extra file next to list.opr.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
  // A missing operation file reads as incomplete rather than throwing.
  EXPECT_FALSE(ReadOperationFile(dir_ / "missing.opr").complete);
}

TEST(SequenceList, XmlLayoutAndTolerantReading) {
  const TSteps steps = {{"Włóż papier", skMessage, false},
                        {"a/b.opr", skOperationFile, true},
                        {"g.pgr", skGeneratorFile, false}};
  const std::string xml = StepsToXml(steps);
  EXPECT_NE(xml.find("<?xml version=\"1.0\""), std::string::npos);
  EXPECT_NE(xml.find("<Item>\n    <id>2</id>\n    <data>a/b.opr</data>\n    <repeat>True</repeat>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(StepsFromXml(xml), steps);

  // Accepts items with elements in any order and unknown elements, and skips the <Other/> element.
  // Between them, the items with no id, id 0, a non-number id and id 1 yield one step, an empty
  // message. An empty <repeat/> reads as false.
  const auto tolerant = StepsFromXml(
      "<Items><Item><repeat>True</repeat><extra/><data>x.opr</data><id>2</id></Item>"
      "<Item><data>no id</data></Item><Item><id>0</id></Item><Item><id>abc</id></Item>"
      "<Item><id>1</id></Item><Item><id>2</id><data>y</data><repeat/></Item><Other/></Items>");
  ASSERT_TRUE(tolerant);
  EXPECT_EQ(*tolerant, (TSteps{{"x.opr", skOperationFile, true},
                               {"", skMessage, false},
                               {"y", skOperationFile, false}}));
  // A different root element, an unclosed document and empty text each give no steps at all.
  EXPECT_FALSE(StepsFromXml("<Lists/>"));
  EXPECT_FALSE(StepsFromXml("<Items><Item>"));
  EXPECT_FALSE(StepsFromXml(""));
}

TEST_F(TFiles, SequenceListFileAndRelativePaths) {
  const std::filesystem::path list = dir_ / "run.lpr";
  // Step paths are stored relative to the list file's directory with forward slashes. Resolving
  // also accepts backslashes and leaves absolute paths unchanged.
  EXPECT_EQ(RelativeToList(list, dir_ / "sub" / "a.opr"), "sub/a.opr");
  EXPECT_EQ(RelativeToList(list, dir_ / "a.opr"), "a.opr");
  EXPECT_EQ(ResolveFromList(list, "sub\\a.opr"), dir_ / "sub" / "a.opr");
  EXPECT_EQ(ResolveFromList(list, "/abs/a.opr"), std::filesystem::path("/abs/a.opr"));
  const TSteps steps = {{"sub/a.opr", skOperationFile, false}};
  WriteSequenceList(list, steps);
  EXPECT_EQ(ReadSequenceList(list), steps);
  // As with operation files, a failed rename throws and leaves the list as it was.
  documents::TIniDocument::FailNextRenameForTesting(true);
  EXPECT_THROW(WriteSequenceList(list, {}), ESequenceFileError);
  EXPECT_EQ(ReadSequenceList(list), steps);
  // Unlike a missing operation file, a malformed or missing list throws.
  std::ofstream(dir_ / "bad.lpr") << "not xml <";
  EXPECT_THROW(ReadSequenceList(dir_ / "bad.lpr"), ESequenceFileError);
  EXPECT_THROW(ReadSequenceList(dir_ / "none.lpr"), ESequenceFileError);
}

TEST(TestScript, FourLinesPerRow) {
  // Each row gives four CR LF lines: the name as a comment, "PC -> " with the sequence text, and a
  // fixed check pair. The name is in Windows-1250, with Ł as 0xA3 and ą as 0xB9. The literal is
  // split so that the hex escape stops before "cze".
  EXPECT_EQ(TestScript({{"Zegar", "<ESC>P#c<ESC>\\"}, {"Łącze", ""}}),
            "// Zegar\r\nPC -> <ESC>P#c<ESC>\\\r\n// Kontrola\r\nPC <- CheckPrinter\r\n"
            "// \xA3\xB9"
            "cze\r\nPC -> \r\n// Kontrola\r\nPC <- CheckPrinter\r\n");
}

TEST(Playback, CompletePacketsOnly) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> packets;
  } cases[] = {
      {"one packet", "\x1BPa\x1B\\", {"\x1BPa\x1B\\"}},
      {"status query alone", "\x05", {}},
      {"bytes before and after",
       "xx\x1BPa\x1B\\\x05\x1BPb\x1B\\yy",
       {"\x1BPa\x1B\\", "\x1BPb\x1B\\"}},
      {"start without end", "\x1BPa\x1B\\\x1BPcut", {"\x1BPa\x1B\\"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompletePackets(c.bytes), c.packets) << c.what;
  }
}

TEST(Playback, RepeatsSkipsAndStops) {
  const TSequences list = {{"a", 0, "\x1BPa\x1B\\", 1, {}},
                           {"enq", 0, "\x05", 44, {}},
                           {"b", 0, "\x1BPb\x1B\\\x1BPc\x1B\\", 2, {}}};
  std::vector<std::string> sent;
  TPlayHooks hooks;
  hooks.send = [&](const ByteString& p) { sent.push_back(p); };
  // Each round sends 1 packet for a, none for the status query and 2 for b. That is 3 per round,
  // so three rounds send 9, and sent[3] opens the second round.
  EXPECT_EQ(PlayOperations(list, {3, true}, hooks), TPlayEnd::Finished);
  EXPECT_EQ(sent.size(), 9u);
  EXPECT_EQ(sent[3], "\x1BPa\x1B\\");

  // Stop seen while waiting: nothing more goes out.
  sent.clear();
  int waits = 0;
  // The second call to wait returns false, and playback stops having sent only a's packet.
  hooks.wait = [&](std::chrono::microseconds) { return ++waits < 2; };
  EXPECT_EQ(PlayOperations(list, {1, true}, hooks), TPlayEnd::Stopped);
  EXPECT_EQ(sent, std::vector<std::string>{"\x1BPa\x1B\\"});

  // Again repeats an operation, Stop ends the run after it.
  sent.clear();
  // With no wait hook, playback runs straight through.
  hooks.wait = nullptr;
  int after = 0;
  // The first check of index 0 asks for a again, and Stop at index 2 ends the run before a second
  // round. That sends a, a and b's two packets, which makes 4.
  hooks.afterOperation = [&](const TSequence&, std::size_t index) {
    ++after;
    if (index == 0 && after == 1) {
      return TAfterOperation::Again;
    }
    return index == 2 ? TAfterOperation::Stop : TAfterOperation::Next;
  };
  EXPECT_EQ(PlayOperations(list, {2, true}, hooks), TPlayEnd::Stopped);
  EXPECT_EQ(sent.size(), 4u);
  EXPECT_EQ(after, 3);  // the status query had no packet, so no check
}

TEST(Playback, WaitsAtLeastTheInterval) {
  // The wait hook is asked for what is left; the sum of the asks covers the
  // interval (a playback never runs ahead of the recording).
  const TSequences list = {{"a", 30, "\x1BPa\x1B\\", 1, {}}, {"b", 0, "\x1BPb\x1B\\", 1, {}}};
  std::int64_t first = -1;
  TPlayHooks hooks;
  hooks.send = [](const ByteString&) {};
  // Records only the first amount asked for, then sleeps the full amount so the real interval
  // passes.
  hooks.wait = [&](std::chrono::microseconds left) {
    if (first < 0) {
      first = left.count();
    }
    std::this_thread::sleep_for(left);
    return true;
  };
  PlayOperations(list, {1, true}, hooks);
  // Some time passes between sending a and the first ask, so the ask is just under 30000 µs and
  // never over it.
  EXPECT_GT(first, 29000);
  EXPECT_LE(first, 30000);
  first = -1;
  PlayOperations(list, {1, false}, hooks);
  // With the second option false, the first ask is for zero time.
  EXPECT_EQ(first, 0);
}

}  // namespace
}  // namespace kestra::sequences
