// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's paper roll: printed documents as print lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "rendering/canvas.h"
#include "rendering/rasterizer.h"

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

// Where a printed graphic stands across the paper (the printer's own numbering).
enum TGraphicPlace { kGraphicCentre = 0, kGraphicLeft = 1, kGraphicRight = 2 };

// One line the print head printed: text (Windows-1250 glyph codes), a rule, a
// QR code or a stored graphic.
struct TPrintLine {
  enum class Kind { Text, Rule, QRCode, Graphic };
  Kind kind = Kind::Text;
  // Text line: the cells; QR code: the data; graphic: its graphic text as it
  // was when printed (a later change of the stored graphic does not alter paper
  // already printed).
  std::string text;
  std::uint32_t style = kStylePlain;
  int moduleSize = 0;  // QR code only
  // Graphic only: a programmed graphic by number, or (not numbered) the graphic header.
  int number = 0;
  bool numbered = false;
  int place = kGraphicCentre;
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
  // A stored graphic: `graphicText` is its printer graphic text; numbered for a
  // programmed graphic, not numbered for the graphic header.
  void Graphic(int number, bool numbered, std::string graphicText, int place = kGraphicCentre);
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
// The record stream carries a graphic only as a reference (0xBE for the graphic
// header, 0xF7 0x20 and the number for a programmed graphic); this source
// answers those references with the graphics the document printed.
rendering::TGraphicSource DocumentGraphics(const TPrintedDocument& doc);
// The document drawn as the paper shows it, graphics included.
rendering::TPrintoutCanvas RenderDocument(const TPrintedDocument& doc);

// Writes the roll's record stream to a file atomically.
void SaveRoll(const std::vector<TPrintedDocument>& roll, const std::filesystem::path& path);

}  // namespace kestra::emulator
