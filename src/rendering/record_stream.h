// Copyright (c) 2026 Kestra workbench developers.
// The stored printout record stream: record layout, reader and writer.
#pragma once

// A printer hands out a printout as the print lines it fed to its head: a bare
// concatenation of records, each a 6-byte header (flags, columns, reserved)
// and a body of one fixed body length (82 bytes for wide paper, 54 for narrow).
// There is no file header, length or checksum.
//
// Reading:
//   TRecordReader reader(bytes, 82, BodyLengthRule::kMemory);
//   TRecord rec;
//   while (reader.Next(rec)) {
//     switch (rec.kind) {
//       case BodyKind::kQRCode: { TQRCodeData qr = reader.ReadQRCode(rec); ... }
//       case BodyKind::kBarcode: { TBarcodeData bc = ParseBarcode(rec.body); ... }
//       case BodyKind::kImage: reader.ReadImage(rec); break;   // consumes its data records
//       case BodyKind::kText: ... rec.body holds the glyph codes ...
//     }
//   }
//
// Writing (the printer emulator's paper roll, the stream generator):
//   TRecordStreamWriter w(TPaperFormat::Wide());
//   w.Text("PARAGON FISKALNY", lfDoubleWidth);
//   w.Rule();
//   w.QRCode("https://example.invalid/?id=1", 6);
//   std::vector<uint8_t> bytes = w.Take();

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::rendering {

// Base of every exception the rendering library raises on purpose. The message
// is Polish, UTF-8, and ready to be handed to the caller as it stands.
class ERenderingError : public std::runtime_error {
 public:
  explicit ERenderingError(const std::string& message) : std::runtime_error(message) {}
};

// A numeric field of a record that is not a decimal number; ends a rendering.
class EConvertError : public ERenderingError {
 public:
  explicit EConvertError(const std::string& message) : ERenderingError(message) {}
};

// Attribute bits of a print line (record header bytes 0..3, little-endian).
// Bits not listed are carried but not interpreted.
enum LineFlag : uint32_t {
  lfRule = 0x00000001,          // dashed rule; body ignored
  lfInverse = 0x00000002,       // glyphs white on black
  lfDoubleHeight = 0x00000008,  // glyph height x2
  lfDoubleWidth = 0x00000020,   // glyph width x2
  lfNarrowPaper = 0x00000040,   // first record only: body length 54
  lfWidePaper = 0x00000080,     // first record only: body length 82 (when not narrow)
  lfNonFiscal = 0x00000100,     // margin strips drawn alongside the line
  lfTallFont = 0x00002000,      // the "x42" variant
  lfThinFont = 0x00004000,      // the thin family
  lfHidden = 0x00010000,        // not drawn, takes no height
  lfLargeFont = 0x00020000,     // 13-dot family; first record: page width = Columns x 13
  lfQuadHeight = 0x00040000,    // glyph height x4
  lfSmallFont = 0x00080000,     // 8-dot family; line starts 64 dots in
  lfQuadWidth = 0x00100000,     // glyph width x4
  lfWideFont = 0x00400000,      // the double-width variant ("x28")
  lfTinyFont = 0x00800000,      // the 7x19 font
  lfWidth396 = 0x02000000,      // first record: page width 396 dots (unless lfLargeFont)
};

inline constexpr int kRecordHeaderSize = 6;
inline constexpr int kWideBodyLength = 82;
inline constexpr int kNarrowBodyLength = 54;
// Fixed offsets inside QR code, barcode and image bodies.
inline constexpr int kQRDataOffset = 19;
inline constexpr int kImageDataOffset = 19;
inline constexpr int kBarcodeTextOffset = 12;

// What a body is, tested in this order on the raw bytes (the flags play no
// part: a body starting with "QRT" is a QR code even with lfRule or lfHidden).
enum class BodyKind {
  kImage,                     // "IMH": stored graphic with data records
  kGraphicReference,          // 0xBE
  kNumberedGraphicReference,  // 0xF7 0x20
  kQRCode,                    // "QRT": QR code with data records
  kBarcode,                   // 0xBD "EAN "
  kText,                      // anything else (text line, rule or hidden line by the flags)
};

// Classifies a body by its first bytes (see BodyKind). Short bodies that
// cannot hold a kind's fixed fields count as text.
BodyKind ClassifyBody(std::span<const uint8_t> body);
// Readable name of a kind for listings: "tekst", "kod QR", ...
const char* BodyKindName(BodyKind kind);

// Which of the two body-length correction rule sets applies: the in-memory
// path (RenderPNG) applies them all, the file path (RenderPrintout) only
// "82 with Columns 42 becomes 54".
enum class BodyLengthRule { kMemory, kFile };

// The body length the first record settles, from its flags and Columns and
// the length the caller stated.
int SettleBodyLength(uint32_t flags, uint8_t columns, int statedLength, BodyLengthRule rule);
// The canvas width in dots the first record settles, given the settled body
// length: 396 with lfWidth396 (and no lfLargeFont); else with 82 Columns x 13
// (lfLargeFont) or Columns x 9; with 54 always 384. Any other length gets 7
// dots per body byte (0 outside 1..255).
int SettlePageWidth(uint32_t flags, uint8_t columns, int bodyLength);

// One complete record as read from a stream. `body` views the reader's bytes.
struct TRecord {
  uint32_t flags = 0;
  uint8_t columns = 0;
  uint8_t reserved = 0;
  std::span<const uint8_t> body;
  BodyKind kind = BodyKind::kText;
  std::size_t offset = 0;  // position of the header in the stream
  std::size_t index = 0;   // 0 for the first record of the stream
  bool Has(uint32_t flag) const { return (flags & flag) != 0; }
};

// Fields of a QR code record with its data gathered from the data records.
struct TQRCodeData {
  long long totalLength = 0;    // announced length of the data
  int moduleSize = 0;           // requested module size in dots
  std::string data;             // byte i is the character of code i (no code page)
  std::size_t dataRecords = 0;  // records consumed after the first
};

// Fields of an image record with its data gathered from the data records.
struct TImageData {
  long long totalLength = 0;
  std::string data;
  std::size_t dataRecords = 0;
};

// Fields of a barcode record.
struct TBarcodeData {
  int barHeight = 0;  // dots
  int margin = 0;     // quiet margin above and left of the bars, dots
  std::string text;   // spaces at both ends removed
};

// Parses an unsigned decimal field (ASCII digits, optionally padded with
// spaces on either side). Anything else raises EConvertError with the text
// "'<field>' nie jest poprawną liczbą całkowitą".
long long ParseDecimalField(std::span<const uint8_t> field);
// The barcode fields of a body classified as kBarcode (raises EConvertError).
TBarcodeData ParseBarcode(std::span<const uint8_t> body);
// Removes spaces (0x20 only) at both ends.
std::span<const uint8_t> TrimSpaces(std::span<const uint8_t> bytes);

// Walks a record stream held in memory, one complete record at a time. The
// first record settles the body length (SettleBodyLength); an incomplete
// trailing record ends the stream quietly.
class TRecordReader {
 public:
  // `stream` must outlive the reader and the records it hands out.
  TRecordReader(std::span<const uint8_t> stream, int statedBodyLength,
                BodyLengthRule rule = BodyLengthRule::kMemory);

  // Reads the next complete record; false at the end of the stream.
  bool Next(TRecord& record);
  // For a record of kind kQRCode just returned by Next: parses its fields and
  // consumes the data records that follow (raises EConvertError).
  TQRCodeData ReadQRCode(const TRecord& record);
  // Same for kImage.
  TImageData ReadImage(const TRecord& record);

  // The body length in force (the stated one until the first record is read).
  int BodyLength() const { return bodyLength_; }
  // True once the first record has been read (body length and width settled).
  bool Settled() const { return settled_; }
  // Flags and Columns of the first record (valid once Settled()).
  uint32_t FirstFlags() const { return firstFlags_; }
  uint8_t FirstColumns() const { return firstColumns_; }
  // Position of the next unread byte and the stream size.
  std::size_t Position() const { return pos_; }
  std::size_t Size() const { return stream_.size(); }

 private:
  // Appends whole data records to `data` until it holds `total` bytes.
  std::size_t CollectData(std::string& data, long long total);

  std::span<const uint8_t> stream_;
  std::size_t pos_ = 0;
  std::size_t count_ = 0;
  int bodyLength_;
  BodyLengthRule rule_;
  bool settled_ = false;
  uint32_t firstFlags_ = 0;
  uint8_t firstColumns_ = 0;
};

// Paper a stream is written for: body length, the Columns byte of every
// record and extra flags put on the first record only (lfNarrowPaper, ...).
struct TPaperFormat {
  int bodyLength = kWideBodyLength;
  uint8_t columns = 64;
  uint32_t firstFlags = lfWidePaper;

  // 80 mm paper: 82-byte bodies, 64 columns of 9 dots = 576 dots.
  static TPaperFormat Wide() { return {kWideBodyLength, 64, lfWidePaper}; }
  // 57 mm paper: 54-byte bodies, 42 columns, 384 dots.
  static TPaperFormat Narrow() { return {kNarrowBodyLength, 42, lfNarrowPaper}; }
};

// Builds a valid record stream record by record. Text bytes are glyph codes
// (Windows-1250 for letters); bodies are padded with spaces. Every method
// raises ERenderingError (Polish message) rather than write a record that
// would read back differently, and leaves the stream unchanged then.
class TRecordStreamWriter {
 public:
  explicit TRecordStreamWriter(TPaperFormat paper = TPaperFormat::Wide());

  // A text line. Fails when the text is longer than the body or its first
  // bytes would make the body read as another kind (e.g. "QRT...").
  void Text(std::string_view bytes, uint32_t flags = 0);
  // A dashed rule line (lfRule added to `flags`).
  void Rule(uint32_t flags = 0);
  // A QR code of `data` (1..9 999 999 bytes, no spaces at either end) with the
  // requested module size (0..999); the data is split over data records so
  // that no piece starts or ends with a space. Flags go on the first record.
  void QRCode(std::string_view data, int moduleSize, uint32_t flags = 0);
  // A Code 128 barcode (text 1..body-12 bytes without spaces at its ends;
  // bar height 0..999, margin 0..99).
  void Barcode(std::string_view text, int barHeight, int margin = 4, uint32_t flags = 0);
  // An image record with its data records (same splitting rules as QR).
  void Image(std::string_view data, uint32_t flags = 0);
  // A graphic reference (0xBE followed by `number` as 3 digits) or numbered
  // graphic reference (0xF7 0x20 + 3 digits).
  void GraphicReference(int number, bool numbered = false, uint32_t flags = 0);
  // Any body as it stands (padded with spaces to the body length when shorter;
  // fails when longer). For tests of odd streams.
  void Raw(std::span<const uint8_t> body, uint32_t flags = 0);
  void Raw(std::string_view body, uint32_t flags = 0);

  // The paper and the stream so far.
  const TPaperFormat& Paper() const { return paper_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::size_t RecordCount() const { return count_; }
  // Hands the stream over and starts a new, empty one.
  std::vector<uint8_t> Take();
  // Writes the stream to a file atomically (temporary file + rename).
  void SaveToFile(const std::filesystem::path& path) const;

 private:
  void Append(uint32_t flags, std::span<const uint8_t> body);
  void AppendWithData(uint32_t flags, std::string_view head, std::string_view data);

  TPaperFormat paper_;
  std::vector<uint8_t> bytes_;
  std::size_t count_ = 0;
};

// The name other parts of the project use for the writer.
using RecordStreamWriter = TRecordStreamWriter;

// Writes bytes to a file atomically (temporary file in the same folder, then
// rename); raises ERenderingError on failure.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);
// Reads a whole file; raises ERenderingError on failure.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

}  // namespace kestra::rendering
