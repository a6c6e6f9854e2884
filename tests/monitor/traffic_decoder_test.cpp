// Copyright (c) 2026 Kestra workbench developers.
// The decoding of link traffic into rows, and the tap's bounded queue.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "monitor/decoder_thread.h"
#include "monitor/link_tap.h"
#include "monitor/traffic_decoder.h"
#include "protocol/packet.h"

namespace kestra::monitor {
namespace {

using link::TLinkDirection;
using link::TLinkEnd;
// kSent and kReceived are short names for the two directions that every step below uses.
constexpr auto kSent = TLinkDirection::Sent;
constexpr auto kReceived = TLinkDirection::Received;

// With checksum false, the packet is built with SendFlags(2) instead of kSendNormal. The cases
// that pass false expect the decoder to find no checksum, e.g. "#s" is accepted without one and
// "1$e" is flagged for lacking it.
std::string Framed(const std::string& body, bool checksum = true) {
  return protocol::BuildPacket(body, checksum ? protocol::kSendNormal : protocol::SendFlags(2));
}

// One read from the link as the tap records it: its direction, its raw bytes, and how the read
// ended. The end stays Done unless a case sets Timeout.
struct TStep {
  TLinkDirection direction;
  std::string bytes;
  TLinkEnd end = TLinkEnd::Done;
};

// inDecoding is matched as a substring of DecodedText, so an empty string accepts any decoded text
// and only kind, mnemonic and error are checked for that row.
struct TExpectedRow {
  TRowKind kind;
  std::string mnemonic;
  bool error;
  std::string inDecoding;  // a piece the decoded column must show
};

// A named scenario: the reads, fed in order, and the rows expected after Finish, also in order.
struct TCase {
  const char* what;
  std::vector<TStep> steps;
  std::vector<TExpectedRow> rows;
};

// Each step becomes a TTapRecord numbered from 0, and every Feed appends to the same rows vector.
// The decoder can carry a partial frame from one record to the next, as the split-frame case
// needs.
std::vector<TMonitorRow> Decode(const std::vector<TStep>& steps) {
  TTrafficDecoder decoder;
  std::vector<TMonitorRow> rows;
  std::uint64_t n = 0;
  for (const TStep& s : steps) {
    TTapRecord r;
    r.number = n++;
    r.direction = s.direction;
    r.bytes = s.bytes;
    r.end = s.end;
    decoder.Feed(r, rows);
  }
  // Finish lets the decoder emit whatever it still holds after the last read, so the
  // byte-concatenation check below sees every fed byte.
  decoder.Finish(rows);
  return rows;
}

class DecodeTest : public ::testing::TestWithParam<TCase> {};

// Joining the rows' raw bytes must give back exactly the fed bytes, which proves that framing
// loses and doubles nothing. Each row is then compared field by field with its expectation.
TEST_P(DecodeTest, FramesBecomeRows) {
  const TCase& c = GetParam();
  const std::vector<TMonitorRow> rows = Decode(c.steps);
  // Every byte shows in exactly one row: nothing lost, nothing twice.
  std::string in, out;
  for (const TStep& s : c.steps) {
    in += s.bytes;
  }
  for (const TMonitorRow& r : rows) {
    out += r.raw;
  }
  EXPECT_EQ(out, in) << c.what;
  // ASSERT rather than EXPECT, so that a count mismatch stops the case before the loop indexes
  // past c.rows.
  ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string decoded = DecodedText(rows[i]);
    EXPECT_EQ(rows[i].kind, c.rows[i].kind) << c.what << " row " << i << ": " << decoded;
    EXPECT_EQ(rows[i].mnemonic, c.rows[i].mnemonic) << c.what << " row " << i;
    EXPECT_EQ(rows[i].error, c.rows[i].error) << c.what << " row " << i << ": " << decoded;
    EXPECT_NE(decoded.find(c.rows[i].inDecoding), std::string::npos)
        << c.what << " row " << i << ": " << decoded;
  }
}

// The hand-built frames below start with kEsc followed by "P" and end with kEsc followed by a
// backslash, the same shape Framed produces.
const std::string kEsc = "\x1b";

// Test names are the case indices, because gtest names allow only letters, digits and underscores,
// and the descriptions contain spaces and non-ASCII letters.
INSTANTIATE_TEST_SUITE_P(
    Traffic, DecodeTest,
    ::testing::Values(
        TCase{"a receipt line with named fields",
              {{kSent, Framed("1$lMleko\r2\rA/3.50/7.00/")}},
              {{TRowKind::Command, "$l", false,
                "$l Pozycja paragonu: numer linii=1, nazwa=Mleko, ilość=2, PTU=A, cena=3.50, "
                "brutto=7.00 [suma kontrolna"}}},
        TCase{"the longer mnemonic wins",
              {{kSent, Framed("0$hkPIN\r")}},
              {{TRowKind::Command, "$hk", false, "Początek paragonu (Kenia)"}}},
        TCase{"a short query goes without checksum",
              {{kSent, Framed("#s", false)}, {kReceived, Framed("1;0;0;0;0;24;1;1#X23/")}},
              {{TRowKind::Command, "#s", false, "Status kasy"},
               {TRowKind::Answer, "#X", false, "Stan kasy (odpowiedź)"}}},
        TCase{"an unknown mnemonic is shown raw",
              {{kSent, Framed("1$Qabc\r")}},
              {{TRowKind::Command, "", false, "nieznana komenda: <ESC>P1$Qabc<CR>"}}},
        TCase{"a bad checksum",
              {{kSent, kEsc + "P#n00" + kEsc + "\\"}},
              {{TRowKind::Command, "#n", true, "błędna suma kontrolna (jest 00, powinno być B2)"}}},
        TCase{"a command without its checksum",
              {{kSent, Framed("1$e", false)}},
              {{TRowKind::Command, "$e", true, "brak sumy kontrolnej"}}},
        TCase{"a lower-case checksum is accepted",
              {{kSent, kEsc + "P#nb2" + kEsc + "\\"}},
              {{TRowKind::Command, "#n", false, "poprawna"}}},
        TCase{"the printer's error in an error-code answer",
              {{kSent, Framed("1$lX\r1\rA/1/1/")}, {kReceived, Framed("1#Z$l", false)}},
              {{TRowKind::Command, "$l", false, "$l"}, {TRowKind::Answer, "#Z", true, "błąd 1: "}}},
        TCase{"success in an error-code answer",
              {{kSent, Framed("0$h")}, {kReceived, Framed("0#Z$h", false)}},
              {{TRowKind::Command, "$h", false, ""}, {TRowKind::Answer, "#Z", false, "bez błędu"}}},
        TCase{"the last error answer",
              {{kSent, Framed("#n")}, {kReceived, Framed("1#E6")}},
              {{TRowKind::Command, "#n", false, ""}, {TRowKind::Answer, "#E", true, "błąd 6"}}},
        TCase{
            "ENQ and its status byte",
            {{kSent, "\x05"}, {kReceived, "\x6E"}},
            {{TRowKind::StatusQuery, "ENQ", false, "Pytanie o status ENQ"},
             {TRowKind::StatusByte, "ENQ", false, "Ostatni rozkaz został wykonany poprawnie=tak"}}},
        TCase{"ENQ saying the command failed",
              {{kSent, "\x05"}, {kReceived, "\x68"}},
              {{TRowKind::StatusQuery, "ENQ", false, ""},
               {TRowKind::StatusByte, "ENQ", true, "nie został wykonany"}}},
        TCase{"a byte that is no DLE answer",
              {{kSent, "\x10"}, {kReceived, "\x41"}},
              {{TRowKind::StatusQuery, "DLE", false, ""},
               {TRowKind::StatusByte, "DLE", true, "To nie jest odpowiedź na pytanie DLE"}}},
        TCase{"a frame split across reads is one row",
              {{kSent, Framed("#v", false)},
               {kReceived, kEsc + "P1#RHAL"},
               {kReceived, "VERN/1.0" + kEsc},
               {kReceived, "\\"}},
              {{TRowKind::Command, "#v", false, ""},
               {TRowKind::Answer, "#R", false, "pole 1=HALVERN, pole 2=1.0"}}},
        TCase{
            "an answer cut short by a time-out",
            {{kSent, Framed("#v", false)}, {kReceived, kEsc + "P1#RHAL", TLinkEnd::Timeout}},
            {{TRowKind::Command, "#v", false, ""},
             {TRowKind::Damaged, "", true, "ramka bez zakończenia; niepełna ramka, przekroczony"}}},
        TCase{"an unfinished answer ends at the next command",
              {{kSent, Framed("#v", false)}, {kReceived, kEsc + "P1#R"}, {kSent, Framed("#n")}},
              {{TRowKind::Command, "#v", false, ""},
               {TRowKind::Damaged, "", true, "niepełna ramka"},
               {TRowKind::Command, "#n", false, ""}}},
        TCase{"no answer at all",
              {{kSent, Framed("#n")}, {kReceived, "", TLinkEnd::Timeout}},
              {{TRowKind::Command, "#n", false, ""},
               {TRowKind::NoAnswer, "", true, "brak odpowiedzi"}}},
        TCase{"junk before a frame and two frames in one read",
              {{kSent, Framed("#n")}, {kReceived, "xx" + Framed("1#E0") + Framed("0#Z#n", false)}},
              {{TRowKind::Command, "#n", false, ""},
               {TRowKind::Damaged, "", true, "bajty poza ramką"},
               {TRowKind::Answer, "#E", false, "bez błędu"},
               {TRowKind::Answer, "#Z", false, "bez błędu"}}},
        TCase{"a frame that never ends before the next begins",
              {{kReceived, kEsc + "P1#R" + Framed("1#E0")}},
              {{TRowKind::Damaged, "", true, "ramka bez zakończenia"},
               {TRowKind::Answer, "#E", false, ""}}},
        TCase{
            "an XML status packet",
            {{kSent, "<pakiet><dle_pl/></pakiet>"},
             {kReceived, "<pakiet><dle_pl online=\"tak\" brak_papieru=\"nie\"/></pakiet>"}},
            {{TRowKind::Xml, "", false, "Pakiet XML"}, {TRowKind::Xml, "", false, "On-Line=tak"}}}),
    [](const ::testing::TestParamInfo<TCase>& info) { return std::to_string(info.index); });

// The answer's timestamp is 112 ms and the command's is 100 ms, so answerDelay is 12 ms. A count
// of 12000 means the delay is held in microseconds, and DelayText prints it as milliseconds with
// three decimals. The command row itself carries no delay.
TEST(DecodeTest, AnswerDelayIsMeasuredFromTheCommand) {
  TTrafficDecoder decoder;
  std::vector<TMonitorRow> rows;
  // TTapRecord is aggregate-initialised as number, time, a defaulted third field, direction and
  // bytes.
  TTapRecord sent{1, TSteadyTime(std::chrono::milliseconds(100)), {}, kSent, Framed("#n")};
  TTapRecord got{2, TSteadyTime(std::chrono::milliseconds(112)), {}, kReceived, Framed("1#E0")};
  decoder.Feed(sent, rows);
  decoder.Feed(got, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].answerDelay);
  ASSERT_TRUE(rows[1].answerDelay);
  EXPECT_EQ(rows[1].answerDelay->count(), 12000);
  EXPECT_EQ(DelayText(rows[1]), "12.000 ms");
}

// The frame opener plus kMaxPending payload bytes, with no frame end, is two bytes over the
// pending limit. The decoder therefore gives up on the frame within Feed itself, with no Finish,
// and emits all of it as one Damaged row.
TEST(DecodeTest, PendingBytesAreBounded) {
  TTrafficDecoder decoder;
  std::vector<TMonitorRow> rows;
  TTapRecord r{0, {}, {}, kReceived, kEsc + "P" + std::string(TTrafficDecoder::kMaxPending, 'a')};
  decoder.Feed(r, rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].kind, TRowKind::Damaged);
}

// A tap limited to three records gets five. The two oldest, "0" and "1", are dropped and counted,
// and Drain hands over "2" to "4". Each keeps the number it got on arrival, so out[0] is numbered
// 2, not 0.
TEST(LinkTapTest, AFullQueueDropsTheOldestAndCounts) {
  TLinkTap tap(3, 1000);
  for (int i = 0; i < 5; ++i) {
    tap.OnLinkTraffic(kSent, std::to_string(i), TLinkEnd::Done);
  }
  EXPECT_EQ(tap.Dropped(), 2u);
  std::vector<TTapRecord> out;
  // Drain returns how many records it moved, and it empties the queue, which Queued then confirms.
  ASSERT_EQ(tap.Drain(out), 3u);
  EXPECT_EQ(out[0].bytes, "2");
  EXPECT_EQ(out[0].number, 2u);
  EXPECT_EQ(out[2].bytes, "4");
  EXPECT_EQ(tap.Queued(), 0u);
  // The byte bound counts too; the newest record stays however big.
  tap.Add(kReceived, std::string(600, 'x'));
  tap.Add(kReceived, std::string(600, 'y'));
  EXPECT_EQ(tap.Dropped(), 3u);
  out.clear();
  ASSERT_EQ(tap.Drain(out), 1u);
  // The surviving record is the 'y' one, kept even though 600 bytes is a large share of the bound.
  EXPECT_EQ(out[0].bytes[0], 'y');
  EXPECT_EQ(out[0].number, 6u);
}

// The thread drains the tap and decodes on its own. The second half shows its row bound discarding
// rows that no caller takes.
TEST(DecoderThreadTest, DecodesOnItsOwnAndKeepsItsBound) {
  TLinkTap tap;
  {
    // The argument 100 sets the thread's row bound, which matches the second half, where 2 keeps
    // two rows. The block's scope destroys this thread before a second one is built on the same
    // tap.
    TDecoderThread decoding(tap, 100, std::chrono::milliseconds(1));
    tap.Add(kSent, Framed("#n"));
    tap.Add(kReceived, Framed("1#E0"));
    std::vector<TMonitorRow> rows;
    std::vector<TTapRecord> records;
    // The thread gets to it without being asked (bounded wait, no timing asserted).
    for (int i = 0; i < 5000 && rows.size() < 2; ++i) {
      decoding.Take(rows, records);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].mnemonic, "#E");
    // The answer row has a delay because the same decoder saw the command first. records receives
    // the two raw tap records.
    EXPECT_TRUE(rows[1].answerDelay);
    EXPECT_EQ(records.size(), 2u);
  }
  // Rows nobody takes are let go, oldest first, and counted.
  TDecoderThread decoding(tap, 2, std::chrono::hours(1));
  for (const char* body : {"#n", "#s", "#c"}) {
    tap.Add(kSent, Framed(body));
  }
  decoding.CatchUp();
  std::vector<TMonitorRow> rows;
  std::vector<TTapRecord> records;
  decoding.Take(rows, records);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].mnemonic, "#s");
  EXPECT_EQ(decoding.Dropped(), 1u);
}

}  // namespace
}  // namespace kestra::monitor
