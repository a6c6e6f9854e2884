// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's paper roll: printed documents as print lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestra::emulator {

// Width of the roll in character cells of the normal font (80 mm paper).
inline constexpr int kRollColumns = 64;
// Cells left free at each edge of a non-fiscal line for the margin strips.
inline constexpr int kNonFiscalMargin = 3;

// Print-line attributes (the same bit values as the record stream flags).
enum TLineStyle : std::uint32_t {
  kStylePlain = 0,
  kStyleInverse = 0x00000002,
  kStyleDoubleHeight = 0x00000008,
  kStyleDoubleWidth = 0x00000020,
  kStyleNonFiscal = 0x00000100,
};

// One line the print head printed: text (Windows-1250 glyph codes), a rule or
// a QR code.
struct TPrintLine {
  enum class Kind { Text, Rule, QRCode };
  Kind kind = Kind::Text;
  std::string text;  // text line: the cells; QR code: the data
  std::uint32_t style = kStylePlain;
  int moduleSize = 0;  // QR code only
};

// The kinds of printed documents (named as in the printer's document catalogue).
enum class TDocumentKind { Receipt, CancelledReceipt, DailyReport, NonFiscal };

// One printed document, in print order.
struct TPrintedDocument {
  TDocumentKind kind = TDocumentKind::Receipt;
  int number = 0;  // printout number
  std::vector<TPrintLine> lines;
  // The plain text of the document (lines joined by LF, UTF-8), for logs and tests.
  std::string PlainText() const;
};

// Builds a document line by line with the layout helpers of the receipts.
class TDocumentBuilder {
 public:
  explicit TDocumentBuilder(TDocumentKind kind, int number);
  // Texts are given in UTF-8 and stored as Windows-1250 glyph codes.
  void Left(const std::string& utf8, std::uint32_t style = kStylePlain);
  void Center(const std::string& utf8, std::uint32_t style = kStylePlain);
  // Left text and right text on one line, the right one flush right.
  void Columns(const std::string& leftUtf8, const std::string& rightUtf8,
               std::uint32_t style = kStylePlain);
  void Rule();
  void QRCode(const std::string& data, int moduleSize);
  TPrintedDocument Take() { return std::move(doc_); }

 private:
  int Width(std::uint32_t style) const;
  void Add(std::string cells, std::uint32_t style);
  TPrintedDocument doc_;
};

// UTF-8 to Windows-1250 for the Polish letters and ASCII; others become "?".
std::string Utf8ToCp1250(const std::string& utf8);
// Windows-1250 to UTF-8 (Polish letters and ASCII; other bytes become "?").
std::string Cp1250ToUtf8(const std::string& cp1250);

// The whole roll as a record stream (wide paper, normal font): what the
// rendering tool draws. Empty roll, empty stream.
std::vector<std::uint8_t> RollToRecordStream(const std::vector<TPrintedDocument>& roll);
// One document's records as they follow the rest of a roll: the paper fed
// before it when it is not the first document, the paper format's flags on
// its first record when it is.
std::vector<std::uint8_t> DocumentToRecordStream(const TPrintedDocument& doc, bool firstOfRoll);
// Writes the roll's record stream to a file atomically.
void SaveRoll(const std::vector<TPrintedDocument>& roll, const std::filesystem::path& path);

}  // namespace kestra::emulator
