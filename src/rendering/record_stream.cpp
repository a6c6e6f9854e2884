// Copyright (c) 2026 Kestra workbench developers.
// Reading and writing the stored printout record stream.
#include "rendering/record_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace kestra::rendering {

namespace {

// Compares raw bytes with no terminator involved; a body shorter than the prefix answers false
// before memcmp, so it never reads past the span.
bool StartsWith(std::span<const uint8_t> body, std::string_view prefix) {
  if (body.size() < prefix.size())
    return false;
  return std::memcmp(body.data(), prefix.data(), prefix.size()) == 0;
}

std::span<const uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Shows raw bytes in an error message: every byte is the character of the same
// code (Latin-1), written as UTF-8 so the message stays valid text.
std::string BytesForMessage(std::span<const uint8_t> bytes) {
  // Control bytes below 0x20 become '?', ASCII passes through, and each byte from 0x80 becomes a
  // two-byte UTF-8 sequence, e.g. 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
  std::string out;
  for (uint8_t b : bytes) {
    if (b < 0x20) {
      out += '?';
    } else if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// Left-pads with zeros to `width`, e.g. Digits(7, 3) is "007"; a value with more digits is kept
// whole, so callers check ranges first to keep fixed-width fields aligned.
std::string Digits(long long value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width)
    s.insert(0, width - s.size(), '0');
  return s;
}

}  // namespace

// The order decides overlaps, and the size tests keep the fixed fields readable: "IMH" and "QRT"
// need more than 19 bytes, so at least one byte lies at the data offset 19 that ReadImage and
// ReadQRCode require. ParseBarcode still requires more than 12 bytes.
BodyKind ClassifyBody(std::span<const uint8_t> body) {
  if (body.size() > 19 && StartsWith(body, "IMH"))
    return BodyKind::kImage;
  if (!body.empty() && body[0] == 0xBE)
    return BodyKind::kGraphicReference;
  if (body.size() >= 2 && body[0] == 0xF7 && body[1] == 0x20) {
    return BodyKind::kNumberedGraphicReference;
  }
  if (body.size() > 19 && StartsWith(body, "QRT"))
    return BodyKind::kQRCode;
  if (body.size() > 9 && body[0] == 0xBD && StartsWith(body.subspan(1), "EAN ")) {
    return BodyKind::kBarcode;
  }
  return BodyKind::kText;
}

// Polish names matching the library's messages; "?" only for a value outside the enumeration.
const char* BodyKindName(BodyKind kind) {
  switch (kind) {
    case BodyKind::kImage:
      return "grafika";
    case BodyKind::kGraphicReference:
      return "odwołanie do grafiki";
    case BodyKind::kNumberedGraphicReference:
      return "odwołanie do grafiki numerowanej";
    case BodyKind::kQRCode:
      return "kod QR";
    case BodyKind::kBarcode:
      return "kod kreskowy";
    case BodyKind::kText:
      return "tekst";
  }
  return "?";
}

// With kFile only the 82-with-42-columns correction applies. With kMemory the paper flags win
// (narrow before wide), then Columns 64 forces 82, then the two corrections, e.g. stated 54 with
// Columns 44 gives 82 and stated 82 with Columns 42 gives 54.
int SettleBodyLength(uint32_t flags, uint8_t columns, int statedLength, BodyLengthRule rule) {
  if (rule == BodyLengthRule::kFile) {
    return (statedLength == kWideBodyLength && columns == 42) ? kNarrowBodyLength : statedLength;
  }
  if (flags & lfNarrowPaper)
    return kNarrowBodyLength;
  if (flags & lfWidePaper)
    return kWideBodyLength;
  if (columns == 64)
    return kWideBodyLength;
  if (statedLength == kWideBodyLength && columns == 42)
    return kNarrowBodyLength;
  if (statedLength == kNarrowBodyLength && columns == 44)
    return kWideBodyLength;
  return statedLength;
}

// Example: wide paper with Columns 64 gives 64 x 9 = 576 dots, or 832 with lfLargeFont; lfWidth396
// together with lfLargeFont falls through to these rules. An unusual length of 60 gives 420.
int SettlePageWidth(uint32_t flags, uint8_t columns, int bodyLength) {
  const bool large = (flags & lfLargeFont) != 0;
  if ((flags & lfWidth396) && !large)
    return 396;
  if (bodyLength == kWideBodyLength)
    return columns * (large ? 13 : 9);
  if (bodyLength == kNarrowBodyLength)
    return 384;
  // Other lengths have no paper of their own: 7 dots per body byte, as the
  // two paper widths are derived; nothing for lengths no record can have.
  if (bodyLength < 1 || bodyLength > 255)
    return 0;
  return bodyLength * 7;
}

// Only 0x20 counts; an all-space span trims to an empty one, because the first loop stops with b
// == e and the second never runs.
std::span<const uint8_t> TrimSpaces(std::span<const uint8_t> bytes) {
  std::size_t b = 0, e = bytes.size();
  while (b < e && bytes[b] == ' ')
    ++b;
  while (e > b && bytes[e - 1] == ' ')
    --e;
  return bytes.subspan(b, e - b);
}

// At most 18 digits keeps the value below 10^18, so it cannot overflow long long. Empty,
// all-space, signed or inner-spaced fields fail. The message shows the untrimmed field.
long long ParseDecimalField(std::span<const uint8_t> field) {
  std::span<const uint8_t> digits = TrimSpaces(field);
  bool ok = !digits.empty() && digits.size() <= 18;
  long long value = 0;
  for (uint8_t c : digits) {
    if (c < '0' || c > '9') {
      ok = false;
      break;
    }
    value = value * 10 + (c - '0');
  }
  if (!ok) {
    throw EConvertError("'" + BytesForMessage(field) + "' nie jest poprawną liczbą całkowitą");
  }
  return value;
}

// Layout: 0xBD, "EAN " (bytes 0..4), bar height in 5..7, a separator at 8, margin in 9..10, a
// separator at 11 and text from 12, as Barcode writes it. The fields have 3 and 2 digits, so the
// int casts cannot overflow.
TBarcodeData ParseBarcode(std::span<const uint8_t> body) {
  if (body.size() <= static_cast<std::size_t>(kBarcodeTextOffset)) {
    throw ERenderingError("Rekord kodu kreskowego jest za krótki.");
  }
  TBarcodeData out;
  out.barHeight = static_cast<int>(ParseDecimalField(body.subspan(5, 3)));
  out.margin = static_cast<int>(ParseDecimalField(body.subspan(9, 2)));
  std::span<const uint8_t> text = TrimSpaces(body.subspan(kBarcodeTextOffset));
  out.text.assign(reinterpret_cast<const char*>(text.data()), text.size());
  return out;
}

TRecordReader::TRecordReader(std::span<const uint8_t> stream, int statedBodyLength,
                             BodyLengthRule rule)
    : stream_(stream), bodyLength_(statedBodyLength), rule_(rule) {}

// Flags are read little-endian from header bytes 0..3. pos_ never passes the stream size, so the
// subtractions cannot wrap. Every failure moves pos_ to the end, so later calls keep answering
// false.
bool TRecordReader::Next(TRecord& record) {
  if (stream_.size() - pos_ < static_cast<std::size_t>(kRecordHeaderSize)) {
    pos_ = stream_.size();
    return false;
  }
  const uint8_t* h = stream_.data() + pos_;
  const uint32_t flags = static_cast<uint32_t>(h[0]) | (static_cast<uint32_t>(h[1]) << 8) |
                         (static_cast<uint32_t>(h[2]) << 16) | (static_cast<uint32_t>(h[3]) << 24);
  // The first header settles the body length once, even when its own body then proves incomplete.
  if (!settled_) {
    bodyLength_ = SettleBodyLength(flags, h[4], bodyLength_, rule_);
    firstFlags_ = flags;
    firstColumns_ = h[4];
    settled_ = true;
  }
  // A body length below 1 could never advance the stream; such a stream has
  // no readable records.
  if (bodyLength_ < 1 ||
      stream_.size() - pos_ - kRecordHeaderSize < static_cast<std::size_t>(bodyLength_)) {
    pos_ = stream_.size();
    return false;
  }
  record.flags = flags;
  record.columns = h[4];
  record.reserved = h[5];
  record.offset = pos_;
  record.index = count_++;
  // The body views the caller's stream, not a copy, so it lives only as long as that stream.
  record.body = stream_.subspan(pos_ + kRecordHeaderSize, bodyLength_);
  record.kind = ClassifyBody(record.body);
  pos_ += kRecordHeaderSize + bodyLength_;
  return true;
}

// Data records are taken whole, whatever their flags or first bytes, and their headers are
// ignored. count_ still advances, so later record indexes count them. The loop stops when the data
// reaches `total` or when no complete record is left. The last piece is appended whole, so the
// data can end longer than `total`. Returns the number of records taken.
std::size_t TRecordReader::CollectData(std::string& data, long long total) {
  std::size_t used = 0;
  const std::size_t step = kRecordHeaderSize + static_cast<std::size_t>(bodyLength_);
  while (static_cast<long long>(data.size()) < total && stream_.size() - pos_ >= step) {
    std::span<const uint8_t> piece =
        TrimSpaces(stream_.subspan(pos_ + kRecordHeaderSize, bodyLength_));
    data.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    pos_ += step;
    ++count_;
    ++used;
  }
  return used;
}

// Layout: "QRT", the 7-digit data length in 3..9, six spaces in 10..15, the 3-digit module size in
// 16..18, and data from 19, which is the 19-byte head QRCode writes. The announced length is not
// checked against what the stream actually holds.
TQRCodeData TRecordReader::ReadQRCode(const TRecord& record) {
  if (record.body.size() <= static_cast<std::size_t>(kQRDataOffset)) {
    throw ERenderingError("Rekord kodu QR jest za krótki.");
  }
  TQRCodeData out;
  out.totalLength = ParseDecimalField(record.body.subspan(3, 7));
  out.moduleSize = static_cast<int>(ParseDecimalField(record.body.subspan(16, 3)));
  std::span<const uint8_t> first = TrimSpaces(record.body.subspan(kQRDataOffset));
  out.data.assign(reinterpret_cast<const char*>(first.data()), first.size());
  out.dataRecords = CollectData(out.data, out.totalLength);
  return out;
}

// Same as ReadQRCode, with "IMH", the 7-digit length and nine spaces making the 19-byte head.
TImageData TRecordReader::ReadImage(const TRecord& record) {
  if (record.body.size() <= static_cast<std::size_t>(kImageDataOffset)) {
    throw ERenderingError("Rekord grafiki jest za krótki.");
  }
  TImageData out;
  out.totalLength = ParseDecimalField(record.body.subspan(3, 7));
  std::span<const uint8_t> first = TrimSpaces(record.body.subspan(kImageDataOffset));
  out.data.assign(reinterpret_cast<const char*>(first.data()), first.size());
  out.dataRecords = CollectData(out.data, out.totalLength);
  return out;
}

// ---------------------------------------------------------------------------

TRecordStreamWriter::TRecordStreamWriter(TPaperFormat paper) : paper_(paper) {
  // The body length must hold at least one barcode text byte after offset 12, and no more than 255
  // bytes.
  if (paper_.bodyLength < kBarcodeTextOffset + 1 || paper_.bodyLength > 255) {
    throw ERenderingError(
        "Niepoprawna długość rekordu wydruku: " + std::to_string(paper_.bodyLength) + ".");
  }
}

// Only the first record of a stream (count_ 0, also after Take) gets the paper's first flags,
// which readers use to settle the body length. resize pads the whole record with spaces before the
// body is copied in. Callers must keep the body within the body length.
void TRecordStreamWriter::Append(uint32_t flags, std::span<const uint8_t> body) {
  if (count_ == 0)
    flags |= paper_.firstFlags;
  const std::size_t at = bytes_.size();
  bytes_.resize(at + kRecordHeaderSize + paper_.bodyLength, ' ');
  uint8_t* h = bytes_.data() + at;
  h[0] = static_cast<uint8_t>(flags);
  h[1] = static_cast<uint8_t>(flags >> 8);
  h[2] = static_cast<uint8_t>(flags >> 16);
  h[3] = static_cast<uint8_t>(flags >> 24);
  h[4] = paper_.columns;
  h[5] = 0;
  std::copy(body.begin(), body.end(), h + kRecordHeaderSize);
  ++count_;
}

// The length is checked before Append, so a refused body leaves the stream untouched.
void TRecordStreamWriter::Raw(std::span<const uint8_t> body, uint32_t flags) {
  if (body.size() > static_cast<std::size_t>(paper_.bodyLength)) {
    throw ERenderingError("Treść rekordu jest dłuższa niż " + std::to_string(paper_.bodyLength) +
                          " bajtów.");
  }
  Append(flags, body);
}

void TRecordStreamWriter::Raw(std::string_view body, uint32_t flags) {
  Raw(AsBytes(body), flags);
}

// The padded body is classified rather than the bare text, because kinds depend on the body size.
// For example, "QRT" followed by digits on an 82-byte body would read back as a QR code.
void TRecordStreamWriter::Text(std::string_view bytes, uint32_t flags) {
  if (bytes.size() > static_cast<std::size_t>(paper_.bodyLength)) {
    throw ERenderingError("Wiersz wydruku jest dłuższy niż " + std::to_string(paper_.bodyLength) +
                          " znaków.");
  }
  std::vector<uint8_t> body(paper_.bodyLength, ' ');
  std::copy(bytes.begin(), bytes.end(), body.begin());
  if (ClassifyBody(body) != BodyKind::kText) {
    throw ERenderingError("Wiersza \"" + BytesForMessage(AsBytes(bytes)) +
                          "\" nie można zapisać jako tekstu: jego początek oznacza inny "
                          "rodzaj rekordu.");
  }
  Append(flags, body);
}

// An empty body leaves the whole record as spaces.
void TRecordStreamWriter::Rule(uint32_t flags) {
  Append(flags | lfRule, {});
}

// The first piece shares its record with the head, e.g. an 82-byte body with a 19-byte head leaves
// 63 data bytes. Later pieces fill whole bodies with flags 0. All pieces are cut before anything
// is appended, so a failure leaves the stream unchanged.
void TRecordStreamWriter::AppendWithData(uint32_t flags, std::string_view head,
                                         std::string_view data) {
  // Every piece is read back with its spaces trimmed, so cut the data only
  // between two non-space bytes, and refuse data that begins or ends with one.
  if (data.empty() || data.front() == ' ' || data.back() == ' ') {
    throw ERenderingError("Dane nie mogą być puste ani zaczynać się lub kończyć spacją.");
  }
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  std::size_t capacity = paper_.bodyLength - head.size();
  while (pos < data.size()) {
    std::size_t len = std::min(capacity, data.size() - pos);
    // A cut is moved back while it would leave a space at the end of this piece or the start of
    // the next. The final piece may run to the end of the data, which the entry check keeps free
    // of spaces.
    while (len > 0 && pos + len < data.size() &&
           (data[pos + len - 1] == ' ' || data[pos + len] == ' ')) {
      --len;
    }
    // Reached when the bytes around every possible cut within one record's capacity include a
    // space.
    if (len == 0) {
      throw ERenderingError("Danych nie można podzielić na rekordy: zbyt długi ciąg spacji.");
    }
    pieces.push_back(data.substr(pos, len));
    pos += len;
    capacity = paper_.bodyLength;
  }
  std::string first(head);
  first += pieces.front();
  Append(flags, AsBytes(first));
  for (std::size_t i = 1; i < pieces.size(); ++i)
    Append(0, AsBytes(pieces[i]));
}

// The limits match the 7-digit length field and the 3-digit module field of the head.
void TRecordStreamWriter::QRCode(std::string_view data, int moduleSize, uint32_t flags) {
  if (data.size() > 9999999 || moduleSize < 0 || moduleSize > 999) {
    throw ERenderingError("Niepoprawne parametry kodu QR.");
  }
  std::string head =
      "QRT" + Digits(static_cast<long long>(data.size()), 7) + "      " + Digits(moduleSize, 3);
  AppendWithData(flags, head, data);
}

void TRecordStreamWriter::Image(std::string_view data, uint32_t flags) {
  if (data.size() > 9999999)
    throw ERenderingError("Zbyt duża grafika.");
  std::string head = "IMH" + Digits(static_cast<long long>(data.size()), 7) + "         ";
  AppendWithData(flags, head, data);
}

// The text must fit after offset 12 and have no spaces at its ends, because ParseBarcode trims
// them.
void TRecordStreamWriter::Barcode(std::string_view text, int barHeight, int margin,
                                  uint32_t flags) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ' || barHeight < 0 ||
      barHeight > 999 || margin < 0 || margin > 99 ||
      text.size() > static_cast<std::size_t>(paper_.bodyLength - kBarcodeTextOffset)) {
    throw ERenderingError("Niepoprawne parametry kodu kreskowego.");
  }
  std::string body =
      "\xBD"
      "EAN " +
      Digits(barHeight, 3) + " " + Digits(margin, 2) + " ";
  body += text;
  Append(flags, AsBytes(body));
}

void TRecordStreamWriter::GraphicReference(int number, bool numbered, uint32_t flags) {
  if (number < 0 || number > 999)
    throw ERenderingError("Niepoprawny numer grafiki.");
  // Three digits, as GraphicReferenceNumber reads them back as the decimal digits after the
  // marker.
  std::string body = numbered ? std::string("\xF7\x20") : std::string("\xBE");
  body += Digits(number, 3);
  Append(flags, AsBytes(body));
}

// The swap leaves bytes_ empty; resetting count_ makes the next Append put the paper's first flags
// on again.
std::vector<uint8_t> TRecordStreamWriter::Take() {
  std::vector<uint8_t> out;
  out.swap(bytes_);
  count_ = 0;
  return out;
}

void TRecordStreamWriter::SaveToFile(const std::filesystem::path& path) const {
  WriteFileAtomically(path, bytes_);
}

// The temporary name is in the destination's folder, so the final rename stays on one file system
// and replaces the destination in one step. The process id keeps concurrent writers' temporary
// names apart.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  const std::filesystem::path tmp = path.string() + ".tmp-" + std::to_string(::getpid());
  // The reason is taken from errno before remove, which may change errno; the temporary file is
  // then deleted and the error raised.
  const auto fail = [&](const char* what) {
    const std::string reason = std::strerror(errno);
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    throw ERenderingError(std::string(what) + " " + path.string() + ": " + reason);
  };
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    fail("Nie można utworzyć pliku");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      ::close(fd);
      fail("Nie można zapisać pliku");
    }
    done += static_cast<std::size_t>(n);
  }
  // The fsync result is kept so that close still runs; a failure of either is reported.
  const bool synced = ::fsync(fd) == 0;
  if (::close(fd) != 0 || !synced)
    fail("Nie można zapisać pliku");
  if (std::rename(tmp.c_str(), path.c_str()) != 0)
    fail("Nie można zapisać pliku");
}

// Binary mode keeps bytes unchanged, with no newline translation.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw ERenderingError("Nie można otworzyć pliku " + path.string() + ".");
  std::vector<uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad())
    throw ERenderingError("Nie można odczytać pliku " + path.string() + ".");
  return out;
}

}  // namespace kestra::rendering
