// Copyright (c) 2026 Kestra workbench developers.
// Tests of the record stream reader and writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rendering/record_stream.h"

namespace kr = kestra::rendering;

namespace {

// One record built by hand, independent of the writer under test.
std::vector<uint8_t> Record(uint32_t flags, uint8_t columns, std::string body, int bodyLength) {
  // The header is 6 bytes: the flags, low byte first, then the Columns byte, then a zero byte. The
  // body follows, padded with spaces or cut to bodyLength, so a record is 6 + bodyLength bytes.
  // body is taken by value, so resizing it leaves the caller's string alone.
  std::vector<uint8_t> r = {static_cast<uint8_t>(flags),
                            static_cast<uint8_t>(flags >> 8),
                            static_cast<uint8_t>(flags >> 16),
                            static_cast<uint8_t>(flags >> 24),
                            columns,
                            0};
  body.resize(bodyLength, ' ');
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Drains a reader built with the given stated length and rule, keeping a copy of each record Next
// fills in until Next returns false.
std::vector<kr::TRecord> ReadAll(const std::vector<uint8_t>& s, int stated,
                                 kr::BodyLengthRule rule = kr::BodyLengthRule::kMemory) {
  kr::TRecordReader reader(s, stated, rule);
  std::vector<kr::TRecord> out;
  kr::TRecord r;
  while (reader.Next(r))
    out.push_back(r);
  return out;
}

// Copies body bytes into a string so they can be compared with literals.
std::string Str(std::span<const uint8_t> b) {
  return {b.begin(), b.end()};
}

}  // namespace

TEST(RecordStream, EmptyStreamHasNoRecords) {
  std::vector<uint8_t> none;
  EXPECT_TRUE(ReadAll(none, 82).empty());
}

// 0x02A40123 reads back whole, so all four flag bytes are taken in the same low-first order Record
// writes them. A plain body is classified kText.
TEST(RecordStream, HeaderFieldsAndBodyAreRead) {
  std::vector<uint8_t> s = Record(0x02A40123, 64, "Ala ma kota", 82);
  auto recs = ReadAll(s, 82);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].flags, 0x02A40123u);
  EXPECT_EQ(recs[0].columns, 64);
  EXPECT_EQ(recs[0].body.size(), 82u);
  EXPECT_EQ(Str(recs[0].body).substr(0, 11), "Ala ma kota");
  EXPECT_EQ(recs[0].kind, kr::BodyKind::kText);
}

// Each tail is 1 to 87 bytes of the 88-byte third record, so the tail is dropped and the second
// record stays last.
TEST(RecordStream, IncompleteTailIsIgnored) {
  // Whole records followed by tails of every size short of a full record.
  std::vector<uint8_t> base;
  Append(base, Record(0, 64, "one", 82));
  Append(base, Record(0, 64, "two", 82));
  for (std::size_t tail : {1u, 5u, 6u, 7u, 87u}) {
    std::vector<uint8_t> s = base;
    Append(s, Record(0, 64, "three", 82));
    s.resize(base.size() + tail);
    auto recs = ReadAll(s, 82);
    ASSERT_EQ(recs.size(), 2u) << "tail " << tail;
    EXPECT_EQ(Str(recs[1].body).substr(0, 3), "two");
  }
}

// stated is what the caller passes, and expected is what the first record must settle.
TEST(RecordStream, FirstRecordSettlesBodyLength) {
  struct Case {
    uint32_t flags;
    uint8_t columns;
    int stated;
    kr::BodyLengthRule rule;
    int expected;
  };
  const auto M = kr::BodyLengthRule::kMemory;
  const auto F = kr::BodyLengthRule::kFile;
  // Under the memory rule, lfNarrowPaper gives 54 before anything else and lfWidePaper gives 82.
  // After that, 42 columns give 54 and 44 or 64 give 82, and with 48 columns nothing applies, so
  // the stated value is kept. The file rule changes only stated 82 with 42 columns; paper flags
  // and other column counts leave the stated length as it is.
  const Case cases[] = {
      {kr::lfNarrowPaper, 64, 82, M, 54},                    // narrow wins over everything
      {kr::lfNarrowPaper | kr::lfWidePaper, 44, 82, M, 54},  // narrow before wide
      {kr::lfWidePaper, 42, 54, M, 82},
      {0, 64, 54, M, 82},
      {0, 42, 82, M, 54},
      {0, 42, 54, M, 54},
      {0, 44, 54, M, 82},
      {0, 44, 82, M, 82},
      {0, 48, 82, M, 82},  // nothing applies: the caller's length stands
      {0, 48, 54, M, 54},
      // The file path knows only "82 with 42 columns is 54".
      {kr::lfNarrowPaper, 64, 82, F, 82},
      {0, 42, 82, F, 54},
      {0, 44, 54, F, 54},
      {kr::lfWidePaper, 42, 54, F, 54},
  };
  // SettleBodyLength is checked directly, then through a reader on a stream written at that
  // length. If the reader used another length, the second body would not begin with "second" and
  // the later checks would fail.
  for (const Case& c : cases) {
    EXPECT_EQ(kr::SettleBodyLength(c.flags, c.columns, c.stated, c.rule), c.expected)
        << std::hex << c.flags << std::dec << " cols " << int(c.columns) << " stated " << c.stated;
    // The reader applies it: two records of the settled length read back.
    std::vector<uint8_t> s = Record(c.flags, c.columns, "first", c.expected);
    Append(s, Record(0, c.columns, "second", c.expected));
    kr::TRecordReader reader(s, c.stated, c.rule);
    kr::TRecord r;
    ASSERT_TRUE(reader.Next(r));
    // BodyLength() is settled by the first Next and holds for the second.
    EXPECT_EQ(reader.BodyLength(), c.expected);
    ASSERT_TRUE(reader.Next(r));
    EXPECT_EQ(Str(r.body).substr(0, 6), "second");
    EXPECT_FALSE(reader.Next(r));
  }
}

// The second record's lfNarrowPaper and 42 columns would each mean 54 if they came first. Only the
// first record counts, so all three records are read at 82.
TEST(RecordStream, OnlyFirstRecordSettlesBodyLength) {
  // A later lfNarrowPaper bit must not switch the length mid-stream.
  std::vector<uint8_t> s = Record(kr::lfWidePaper, 64, "a", 82);
  Append(s, Record(kr::lfNarrowPaper, 42, "b", 82));
  Append(s, Record(0, 42, "c", 82));
  auto recs = ReadAll(s, 82);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(Str(recs[2].body).substr(0, 1), "c");
}

// At 82 bytes the width is Columns × 9 (64 → 576), or × 13 with lfLargeFont (44 → 572), and
// lfWidth396 gives 396 unless lfLargeFont is also set. A 54-byte body gives 384 unless lfWidth396
// stands alone. Other lengths give 7 dots per body byte (60 → 420), while 0, negative lengths and
// INT_MAX give 0.
TEST(RecordStream, PageWidth) {
  struct Case {
    uint32_t flags;
    uint8_t columns;
    int bodyLength;
    int width;
  };
  const Case cases[] = {
      {0, 64, 82, 576},
      {kr::lfLargeFont, 44, 82, 572},
      {kr::lfWidth396, 64, 82, 396},
      {kr::lfWidth396, 42, 54, 396},
      {kr::lfWidth396 | kr::lfLargeFont, 44, 82, 572},
      {kr::lfWidth396 | kr::lfLargeFont, 44, 54, 384},
      {0, 64, 54, 384},
      {kr::lfLargeFont, 64, 54, 384},
      {0, 64, 60, 420},  // no paper of its own: 7 dots per body byte
      {0, 64, 0, 0},
      {0, 64, -82, 0},
      {0, 64, 2147483647, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kr::SettlePageWidth(c.flags, c.columns, c.bodyLength), c.width)
        << std::hex << c.flags << std::dec << " " << int(c.columns) << " " << c.bodyLength;
  }
}

// Kinds are recognised from the first bytes, case-sensitively and only at byte 0. Lower-case or
// space-led "QRT" is text. The barcode head needs its exact letters after the first byte, and
// "EAX" is text. The numbered reference needs a space after its first byte, and an empty body is
// text. Literals are split after each escape so that following hex digits are not taken into the
// escape.
TEST(RecordStream, BodyKindsInOrderOfTests) {
  struct Case {
    std::string body;
    kr::BodyKind kind;
  };
  const Case cases[] = {
      {"IMH0000010", kr::BodyKind::kImage},
      {"\xBE"
       "001",
       kr::BodyKind::kGraphicReference},
      {"\xF7 001", kr::BodyKind::kNumberedGraphicReference},
      {"\xF7"
       "x",
       kr::BodyKind::kText},
      {"QRT0000005", kr::BodyKind::kQRCode},
      {"\xBD"
       "EAN 050 04 ABC",
       kr::BodyKind::kBarcode},
      {"\xBD"
       "EAX 050 04 ABC",
       kr::BodyKind::kText},
      {"qrt lower case is text", kr::BodyKind::kText},
      {" QRT after a space is text", kr::BodyKind::kText},
      {"", kr::BodyKind::kText},
  };
  for (const Case& c : cases) {
    // Padding to 54 gives every head more room than its fields need. The next test probes the
    // limits separately.
    std::string body = c.body;
    body.resize(54, ' ');
    std::span<const uint8_t> b(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    EXPECT_EQ(kr::ClassifyBody(b), c.kind) << c.body;
  }
}

// The sizes sit at and just below each threshold. 20 bytes is the least for the image and QR
// heads, 10 for the barcode, 1 for the first graphic reference and 2 for the numbered one. One
// byte less turns each into text.
TEST(RecordStream, KindsNeedRoomForTheirFields) {
  // "IMH" and "QRT" need more than 19 bytes, the barcode more than 9.
  struct Case {
    std::string head;
    std::size_t size;
    kr::BodyKind kind;
  };
  const Case cases[] = {
      {"IMH", 20, kr::BodyKind::kImage},
      {"IMH", 19, kr::BodyKind::kText},
      {"QRT", 20, kr::BodyKind::kQRCode},
      {"QRT", 19, kr::BodyKind::kText},
      {"\xBD"
       "EAN ",
       10, kr::BodyKind::kBarcode},
      {"\xBD"
       "EAN ",
       9, kr::BodyKind::kText},
      {"\xBE", 1, kr::BodyKind::kGraphicReference},
      {"\xF7 ", 2, kr::BodyKind::kNumberedGraphicReference},
      {"\xF7", 1, kr::BodyKind::kText},
  };
  for (const Case& c : cases) {
    std::string body = c.head;
    body.resize(c.size, '0');
    std::span<const uint8_t> b(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    EXPECT_EQ(kr::ClassifyBody(b), c.kind) << c.head << " " << c.size;
  }
  // Field readers refuse bodies too short for their fields instead of reading past them.
  const std::string shortBody =
      "\xBD"
      "EAN 0";
  EXPECT_THROW(kr::ParseBarcode(std::span<const uint8_t>(
                   reinterpret_cast<const uint8_t*>(shortBody.data()), shortBody.size())),
               kr::ERenderingError);
}

TEST(RecordStream, BodyDecidesBeforeFlags) {
  // "QRT" with lfRule and lfHidden is still a QR code, and takes its data.
  std::vector<uint8_t> s = Record(kr::lfRule | kr::lfHidden, 64, "QRT0000003      004abc", 82);
  kr::TRecordReader reader(s, 82);
  kr::TRecord r;
  ASSERT_TRUE(reader.Next(r));
  EXPECT_EQ(r.kind, kr::BodyKind::kQRCode);
  // The 19-byte prefix leaves "abc" as the data. That already meets the announced 3, so the flags
  // change neither the kind nor the data.
  kr::TQRCodeData qr = reader.ReadQRCode(r);
  EXPECT_EQ(qr.data, "abc");
  EXPECT_EQ(qr.moduleSize, 4);
}

TEST(RecordStream, QRDataRecordsAreConsumedUntilTheLengthIsReached) {
  // With 54-byte bodies the first piece is bytes 19..53, trimmed to the 10 digits. The second body
  // trims to 20 bytes, 30 in all, which is still under 40, so the third record is read too, and
  // its 29 bytes bring the data to 59. The fourth record is then an ordinary line.
  const int L = 54;
  // Announced 40 bytes: first piece 10 ("0123456789" after trimming), then
  // data records of which the header (even with lfNonFiscal) is skipped.
  std::vector<uint8_t> s = Record(0, 42, "QRT0000040      008  0123456789  ", L);
  Append(s, Record(kr::lfNonFiscal, 42, "  ABCDEFGHIJ KLMNOPQRS  ", L));
  Append(s, Record(0, 42, "tail-piece-longer-than-needed", L));
  Append(s, Record(0, 42, "next line", L));
  kr::TRecordReader reader(s, L);
  kr::TRecord r;
  ASSERT_TRUE(reader.Next(r));
  kr::TQRCodeData qr = reader.ReadQRCode(r);
  EXPECT_EQ(qr.totalLength, 40);
  EXPECT_EQ(qr.moduleSize, 8);
  // Pieces trimmed at both ends, the last one appended whole (not cut to 40).
  EXPECT_EQ(qr.data, "0123456789ABCDEFGHIJ KLMNOPQRStail-piece-longer-than-needed");
  EXPECT_EQ(qr.dataRecords, 2u);
  ASSERT_TRUE(reader.Next(r));
  EXPECT_EQ(Str(r.body).substr(0, 9), "next line");
  EXPECT_FALSE(reader.Next(r));
}

// The announced 3 is met by "abc" in the first body, so no record is consumed and the next one
// keeps its text kind.
TEST(RecordStream, QRDataReachedInFirstBodyConsumesNothing) {
  std::vector<uint8_t> s = Record(0, 64, "QRT0000003      010abc", 82);
  Append(s, Record(0, 64, "text", 82));
  kr::TRecordReader reader(s, 82);
  kr::TRecord r;
  ASSERT_TRUE(reader.Next(r));
  EXPECT_EQ(reader.ReadQRCode(r).dataRecords, 0u);
  ASSERT_TRUE(reader.Next(r));
  EXPECT_EQ(r.kind, kr::BodyKind::kText);
}

// 9999 is never reached, so "def" is taken as data. The next record lacks its last byte, is not
// read, and ends both the data and the stream.
TEST(RecordStream, ShortQRDataRunsToTheEndOfTheStream) {
  std::vector<uint8_t> s = Record(0, 64, "QRT0009999      010abc", 82);
  Append(s, Record(0, 64, "def", 82));
  Append(s, Record(0, 64, "ghi", 82));
  s.resize(s.size() - 1);  // the last data record is incomplete and ignored
  kr::TRecordReader reader(s, 82);
  kr::TRecord r;
  ASSERT_TRUE(reader.Next(r));
  kr::TQRCodeData qr = reader.ReadQRCode(r);
  EXPECT_EQ(qr.data, "abcdef");
  EXPECT_EQ(qr.dataRecords, 1u);
  EXPECT_FALSE(reader.Next(r));
}

// The header announces 90 bytes. 63 follow the 19-byte prefix and 27 come from the next record, so
// the data size comes out at exactly 90 and the record after that is "after".
TEST(RecordStream, ImageRecordConsumesItsData) {
  std::vector<uint8_t> s = Record(0, 64, "IMH0000090         " + std::string(63, 'x'), 82);
  Append(s, Record(0, 64, std::string(27, 'y'), 82));
  Append(s, Record(0, 64, "after", 82));
  kr::TRecordReader reader(s, 82);
  kr::TRecord r;
  ASSERT_TRUE(reader.Next(r));
  ASSERT_EQ(r.kind, kr::BodyKind::kImage);
  kr::TImageData img = reader.ReadImage(r);
  EXPECT_EQ(img.data.size(), 90u);
  ASSERT_TRUE(reader.Next(r));
  EXPECT_EQ(Str(r.body).substr(0, 5), "after");
}

// Space padding before the digits is accepted, but a letter, a sign or a field of spaces only is
// not. Each failure is an EConvertError whose message carries the fixed wording checked below.
TEST(RecordStream, NumericFieldsThatAreNotNumbersRaiseConversionErrors) {
  struct Case {
    std::string body;
    bool ok;
  };
  const Case cases[] = {
      {"QRT0000003      010abc", true},
      {"QRT   3         010abc", true},   // space padding is a number
      {"QRT00000x3      010abc", false},  // letter in the length
      {"QRT0000003      0-1abc", false},  // a sign is not allowed
      {"QRT0000003         abc", false},  // empty module size
      {"QRT-000003      010abc", false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> s = Record(0, 64, c.body, 82);
    kr::TRecordReader reader(s, 82);
    kr::TRecord r;
    ASSERT_TRUE(reader.Next(r));
    if (c.ok) {
      EXPECT_NO_THROW(reader.ReadQRCode(r)) << c.body;
    } else {
      try {
        reader.ReadQRCode(r);
        ADD_FAILURE() << "no error for " << c.body;
      } catch (const kr::EConvertError& e) {
        EXPECT_NE(std::string(e.what()).find("nie jest poprawną liczbą całkowitą"),
                  std::string::npos);
      }
    }
  }
}

// The barcode head is read at fixed positions: bar height at bytes 5 to 7, margin at 9 to 10, and
// text from byte 12, trimmed at both ends. The bytes in between, here 'x', are not checked.
// Setting byte 6 to 'Z' breaks the height field.
TEST(RecordStream, BarcodeFields) {
  std::string body =
      "\xBD"
      "EAN 060x04x  ABC 123  ";
  body.resize(82, ' ');
  std::span<const uint8_t> b(reinterpret_cast<const uint8_t*>(body.data()), body.size());
  kr::TBarcodeData bc = kr::ParseBarcode(b);
  EXPECT_EQ(bc.barHeight, 60);
  EXPECT_EQ(bc.margin, 4);
  EXPECT_EQ(bc.text, "ABC 123");
  body[6] = 'Z';
  b = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size());
  EXPECT_THROW(kr::ParseBarcode(b), kr::EConvertError);
}

// ---------------------------------------------------------------------------
// Writer: everything it writes reads back as written.

TEST(RecordStreamWriter, WritesRecordsThatReadBack) {
  // Narrow paper gives 54-byte bodies, so five records take 5 × 60 bytes. Take hands the bytes
  // over and leaves the writer empty.
  kr::TRecordStreamWriter w(kr::TPaperFormat::Narrow());
  w.Text("PARAGON FISKALNY", kr::lfDoubleWidth);
  w.Rule(kr::lfNonFiscal);
  w.Barcode("ABC-123", 50, 4);
  w.GraphicReference(7);
  w.GraphicReference(8, true);
  const std::vector<uint8_t> bytes = w.Take();
  EXPECT_TRUE(w.Bytes().empty());
  ASSERT_EQ(bytes.size(), 5u * (6 + 54));
  // Stated 82 as the workbench does: the first record's narrow flag wins.
  auto recs = ReadAll(bytes, 82);
  ASSERT_EQ(recs.size(), 5u);
  // The writer adds lfNarrowPaper and 42 columns to the first record, which lets a reader told 82
  // settle 54. The rule record carries lfRule and the caller's lfNonFiscal but no paper flag.
  EXPECT_EQ(recs[0].flags, kr::lfDoubleWidth | kr::lfNarrowPaper);
  EXPECT_EQ(recs[0].columns, 42);
  // Text bodies are padded with spaces to the full 54 bytes.
  EXPECT_EQ(Str(recs[0].body), "PARAGON FISKALNY" + std::string(54 - 16, ' '));
  EXPECT_EQ(recs[1].flags, kr::lfRule | kr::lfNonFiscal);
  ASSERT_EQ(recs[2].kind, kr::BodyKind::kBarcode);
  kr::TBarcodeData bc = kr::ParseBarcode(recs[2].body);
  EXPECT_EQ(bc.text, "ABC-123");
  EXPECT_EQ(bc.barHeight, 50);
  EXPECT_EQ(bc.margin, 4);
  EXPECT_EQ(recs[3].kind, kr::BodyKind::kGraphicReference);
  EXPECT_EQ(recs[4].kind, kr::BodyKind::kNumberedGraphicReference);
}

TEST(RecordStreamWriter, QRDataOfAnyLengthRoundTrips) {
  // Lengths around the piece boundaries, and data with inner spaces that
  // must not land at a piece's edge (pieces are trimmed when read).
  for (int bodyLength : {54, 82}) {
    kr::TPaperFormat paper =
        bodyLength == 54 ? kr::TPaperFormat::Narrow() : kr::TPaperFormat::Wide();
    // With 54-byte bodies the first piece holds 35 bytes and each later one 54 (35 + 54 = 89).
    // With 82-byte bodies the pieces are 63 and 82. The lengths straddle these boundaries for both
    // paper widths.
    for (std::size_t n : {1u, 34u, 35u, 36u, 63u, 64u, 88u, 89u, 90u, 500u, 3000u}) {
      std::string data;
      for (std::size_t i = 0; i < n; ++i)
        data += (i % 7 == 6 && i + 1 < n) ? ' ' : char('A' + i % 26);
      if (n >= 3)
        data[n / 2] = ' ';
      if (data.back() == ' ')
        data.back() = 'Z';
      kr::TRecordStreamWriter w(paper);
      w.QRCode(data, 5);
      w.Text("koniec");
      std::vector<uint8_t> bytes = w.Take();
      kr::TRecordReader reader(bytes, bodyLength);
      kr::TRecord r;
      ASSERT_TRUE(reader.Next(r));
      ASSERT_EQ(r.kind, kr::BodyKind::kQRCode);
      kr::TQRCodeData qr = reader.ReadQRCode(r);
      EXPECT_EQ(qr.data, data) << "length " << n << " body " << bodyLength;
      // totalLength is the announced count, which equals the data length.
      EXPECT_EQ(qr.totalLength, static_cast<long long>(n));
      ASSERT_TRUE(reader.Next(r));
      EXPECT_EQ(Str(r.body).substr(0, 6), "koniec");
    }
  }
}

// Each refused call would read back differently. A 55-byte line overflows the 54-byte body. Lines
// starting "QRT" or "IMH" would classify as other kinds. Leading or trailing spaces of QR data
// would be trimmed. A 60-space run cannot fit inside one 54-byte piece, so some piece would start
// or end with spaces. 1000 needs four digits where the module size field holds three. A 43-byte
// barcode text is one more than the 42 accepted below.
TEST(RecordStreamWriter, RefusesWhatWouldReadBackDifferently) {
  kr::TRecordStreamWriter w(kr::TPaperFormat::Narrow());
  EXPECT_THROW(w.Text(std::string(55, 'x')), kr::ERenderingError);
  EXPECT_THROW(w.Text("QRT is not text"), kr::ERenderingError);
  EXPECT_THROW(w.Text("IMH0123456789012345678"), kr::ERenderingError);
  EXPECT_THROW(w.QRCode(" leading space", 4), kr::ERenderingError);
  EXPECT_THROW(w.QRCode("trailing ", 4), kr::ERenderingError);
  EXPECT_THROW(w.QRCode("", 4), kr::ERenderingError);
  EXPECT_THROW(w.QRCode("x" + std::string(60, ' ') + "y", 4), kr::ERenderingError);
  EXPECT_THROW(w.QRCode("abc", 1000), kr::ERenderingError);
  EXPECT_THROW(w.Barcode(std::string(43, 'A'), 50), kr::ERenderingError);
  EXPECT_THROW(w.Barcode("A", 50, 100), kr::ERenderingError);
  // The failed calls wrote nothing: no record is counted and no bytes are kept.
  EXPECT_EQ(w.RecordCount(), 0u);
  EXPECT_TRUE(w.Bytes().empty());
  // A line of exactly the body length is fine.
  EXPECT_NO_THROW(w.Text(std::string(54, 'x')));
  EXPECT_NO_THROW(w.Barcode(std::string(42, 'A'), 50));
}

// The folder name carries the process id so parallel runs do not share it. After saving, the file
// reads back equal to Bytes() and is the folder's only entry, so no temporary file is left. A
// missing parent folder is not created; saving there raises ERenderingError, as does reading a
// missing file.
TEST(RecordStreamWriter, SavesAtomically) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rcore-writer-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  kr::TRecordStreamWriter w;
  w.Text("jeden");
  w.SaveToFile(dir / "a.bin");
  EXPECT_EQ(kr::ReadWholeFile(dir / "a.bin"), w.Bytes());
  // Only the target remains, no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_THROW(w.SaveToFile(dir / "missing-folder" / "b.bin"), kr::ERenderingError);
  EXPECT_THROW(kr::ReadWholeFile(dir / "nothing.bin"), kr::ERenderingError);
  std::filesystem::remove_all(dir);
}
