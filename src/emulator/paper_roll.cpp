// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's paper roll: printed documents as print lines.
#include "emulator/paper_roll.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "graphics/graphic_text.h"
#include "protocol/code_page.h"
#include "rendering/record_stream.h"

namespace kestra::emulator {

namespace {

// Number of cells a Windows-1250 text takes.
int Cells(const std::string& cp1250) {
  return static_cast<int>(cp1250.size());
}

// Turns a decoding failure into an empty result, so plain text and graphic lookup skip a graphic
// they cannot read instead of failing the whole document.
std::optional<graphics::TMonoImage> DecodeStoredGraphic(const std::string& text) {
  try {
    return graphics::DecodeGraphicText(text);
  } catch (const graphics::EGraphicError&) {
    return std::nullopt;
  }
}

// A graphic in plain text, for logs and the console: one character cell stands
// for 9 x 24 dots (the normal font's cell on 80 mm paper), darker cells for
// more black dots, each line placed across the roll's columns as the graphic is.
void GraphicAsText(const TPrintLine& line, std::string& out) {
  constexpr int kCellWidth = 9;
  constexpr int kCellHeight = 24;
  const auto image = DecodeStoredGraphic(line.text);
  if (!image)
    return;
  // Cells are rounded up, so a 100-dot-wide graphic takes (100 + 8) / 9 = 12 cells.
  const int cells = (image->width + kCellWidth - 1) / kCellWidth;
  // With 12 cells, left gives pad 0, right gives 64 - 12 = 52 and centre gives (64 - 12) / 2 = 26.
  // A graphic wider than the roll is never padded.
  const int pad = line.place == kGraphicLeft    ? 0
                  : line.place == kGraphicRight ? std::max(kRollColumns - cells, 0)
                                                : std::max((kRollColumns - cells) / 2, 0);
  // Each pass makes one text row from a 24-dot band. The last band and the last column may be
  // narrower, so the inner loops stop at the image edges.
  for (int top = 0; top < image->height; top += kCellHeight) {
    std::string text;
    for (int left = 0; left < image->width; left += kCellWidth) {
      int black = 0;
      int dots = 0;
      for (int y = top; y < std::min(top + kCellHeight, image->height); ++y)
        for (int x = left; x < std::min(left + kCellWidth, image->width); ++x, ++dots)
          black += image->Black(x, y) ? 1 : 0;
      // This is the black share in percent, with the divisor kept at least 1. A full cell of 216
      // dots with 60 black gives 27, which prints as '+'.
      const int share = black * 100 / std::max(dots, 1);
      text += share >= 50 ? '#' : share >= 25 ? '+' : share >= 8 ? '.' : ' ';
    }
    // Trailing blanks are dropped and padding is added only to non-empty rows. A white band still
    // yields a bare newline, so the graphic keeps its height.
    while (!text.empty() && text.back() == ' ')
      text.pop_back();
    if (!text.empty())
      text.insert(0, static_cast<std::size_t>(pad), ' ');
    out += text;
    out += '\n';
  }
}

// Any place other than left or right maps to centre.
rendering::TGraphicAlignment AlignmentOf(int place) {
  switch (place) {
    case kGraphicLeft:
      return rendering::TGraphicAlignment::kLeft;
    case kGraphicRight:
      return rendering::TGraphicAlignment::kRight;
    default:
      return rendering::TGraphicAlignment::kCentre;
  }
}

}  // namespace

std::string Utf8ToCp1250(const std::string& utf8) {
  return protocol::Utf8ToWindows1250(utf8);
}

std::string Cp1250ToUtf8(const std::string& cp1250) {
  return protocol::Windows1250ToUtf8(cp1250);
}

// Text lines go back to UTF-8 with trailing blanks trimmed, so padding from Left, Center and
// Columns does not show. Every kind except graphics ends with one shared newline.
std::string TPrintedDocument::PlainText() const {
  std::string out;
  for (const auto& l : lines) {
    switch (l.kind) {
      case TPrintLine::Kind::Text: {
        std::string text = Cp1250ToUtf8(l.text);
        while (!text.empty() && text.back() == ' ')
          text.pop_back();
        out += text;
        break;
      }
      case TPrintLine::Kind::Rule:
        out += std::string(kRollColumns, '-');
        break;
      case TPrintLine::Kind::QRCode:
        out += "[QR " + l.text + "]";
        break;
      case TPrintLine::Kind::Graphic:
        GraphicAsText(l, out);
        // GraphicAsText already ends each of its rows with a newline, so the shared newline below
        // is skipped.
        continue;
    }
    out += '\n';
  }
  return out;
}

TDocumentBuilder::TDocumentBuilder(TDocumentKind kind, int number) {
  doc_.kind = kind;
  doc_.number = number;
}

// This gives 64 cells plain, 32 in double width, 64 - 2 * 3 = 58 for non-fiscal and 29 for both.
int TDocumentBuilder::Width(std::uint32_t style) const {
  int columns = kRollColumns;
  // Non-fiscal lines leave room for the "NIEFISKALNY" strips at both edges.
  if (style & kStyleNonFiscal)
    columns -= 2 * kNonFiscalMargin;
  return (style & kStyleDoubleWidth) ? columns / 2 : columns;
}

void TDocumentBuilder::Add(std::string cells, std::uint32_t style) {
  if (style & kStyleNonFiscal) {
    // A double-width cell is twice as wide, so fewer stored spaces cover the strip: 3 / 2 + 1 = 2
    // spaces instead of 3.
    int margin = (style & kStyleDoubleWidth) ? kNonFiscalMargin / 2 + 1 : kNonFiscalMargin;
    cells.insert(0, static_cast<std::size_t>(margin), ' ');
  }
  // The aggregate fields are in order kind, text, style and moduleSize. A text line has no module
  // size.
  doc_.lines.push_back({TPrintLine::Kind::Text, std::move(cells), style, 0});
}

void TDocumentBuilder::Left(const std::string& utf8, std::uint32_t style) {
  std::string text = Utf8ToCp1250(utf8);
  int width = Width(style);
  // A text wider than the paper goes on as many lines as it needs.
  do {
    Add(text.substr(0, width), style);
    text.erase(0, std::min<std::size_t>(text.size(), width));
  } while (!text.empty());
}

void TDocumentBuilder::Center(const std::string& utf8, std::uint32_t style) {
  std::string text = Utf8ToCp1250(utf8);
  int width = Width(style);
  // A text that fills or overflows the width is wrapped by Left. Otherwise the pad splits the
  // spare cells, rounding down, so 10 cells at width 64 get 27 leading spaces.
  if (Cells(text) >= width) {
    Left(utf8, style);
    return;
  }
  int pad = (width - Cells(text)) / 2;
  Add(std::string(pad, ' ') + text, style);
}

void TDocumentBuilder::Columns(const std::string& leftUtf8, const std::string& rightUtf8,
                               std::uint32_t style) {
  std::string left = Utf8ToCp1250(leftUtf8);
  std::string right = Utf8ToCp1250(rightUtf8);
  int width = Width(style);
  // At least one space must separate the two texts. At width 64, a 50-cell name and a 20-cell
  // amount need 71 cells, so the name goes above and the cleared left leaves a gap of 44.
  if (Cells(left) + 1 + Cells(right) > width) {
    // Name on its own line(s), the amounts flush right below it.
    Left(leftUtf8, style);
    left.clear();
  }
  int gap = width - Cells(left) - Cells(right);
  // The gap is negative only when the right text alone is wider than the line. It is then wrapped
  // left-aligned like any long text.
  if (gap < 0) {
    Left(rightUtf8, style);
    return;
  }
  Add(left + std::string(gap, ' ') + right, style);
}

void TDocumentBuilder::Rule() {
  doc_.lines.push_back({TPrintLine::Kind::Rule, {}, 0, 0});
}

void TDocumentBuilder::QRCode(const std::string& data, int moduleSize) {
  doc_.lines.push_back({TPrintLine::Kind::QRCode, data, 0, moduleSize});
}

void TDocumentBuilder::Graphic(int number, bool numbered, std::string graphicText, int place) {
  TPrintLine line;
  line.kind = TPrintLine::Kind::Graphic;
  line.text = std::move(graphicText);
  line.number = number;
  line.numbered = numbered;
  // Out-of-range places fall to the nearest end: -1 becomes centre (0) and 5 becomes right (2).
  line.place = std::clamp(place, 0, 2);
  doc_.lines.push_back(std::move(line));
}

std::vector<std::uint8_t> DocumentToRecordStream(const TPrintedDocument& doc, bool firstOfRoll) {
  using rendering::TRecordStreamWriter;
  rendering::TPaperFormat paper = rendering::TPaperFormat::Wide();
  if (!firstOfRoll)
    paper.firstFlags = 0;  // the paper format is stated once, on the roll's first record
  TRecordStreamWriter w(paper);
  // The first document of a roll gets no feed before it, so the roll starts straight with its
  // content.
  if (!firstOfRoll) {
    // Paper fed between two documents, where the printer cuts.
    w.Text("");
    w.Text("");
    w.Rule();
    w.Text("");
  }
  for (const auto& l : doc.lines) {
    switch (l.kind) {
      case TPrintLine::Kind::Text:
        // The retry keeps the line within the roll. A text of 64 or more cells is cut to 63 cells
        // after the added space.
        try {
          w.Text(l.text, l.style);
        } catch (const rendering::ERenderingError&) {
          // A text that would read as another record kind is printed one cell in.
          w.Text(" " + l.text.substr(
                           0, l.text.size() >= kRollColumns ? kRollColumns - 1 : l.text.size()),
                 l.style);
        }
        break;
      case TPrintLine::Kind::Rule:
        w.Rule(l.style);
        break;
      case TPrintLine::Kind::QRCode:
        w.QRCode(l.text, l.moduleSize, l.style);
        break;
      case TPrintLine::Kind::Graphic:
        // The header is referenced without a number. Programmed graphics up to 999 go through the
        // writer, and larger ones are written as raw bytes.
        if (!l.numbered) {
          w.GraphicReference(0, false, l.style);
        } else if (l.number <= 999) {
          w.GraphicReference(l.number, true, l.style);
        } else {
          // The writer pads to three digits; the larger numbers of the
          // 1024-graphic types take four.
          w.Raw("\xF7\x20" + std::to_string(l.number), l.style);
        }
        break;
    }
  }
  return w.Take();
}

// Only the first document is marked first, so the paper format appears once. An empty roll gives
// an empty vector.
std::vector<std::uint8_t> RollToRecordStream(const std::vector<TPrintedDocument>& roll) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < roll.size(); ++i) {
    const auto bytes = DocumentToRecordStream(roll[i], i == 0);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// Graphics are keyed by numbered flag and number, with the header's number forced to 0. An empty
// or undecodable graphic is left out, and a later graphic with the same key replaces an earlier
// one.
rendering::TGraphicSource DocumentGraphics(const TPrintedDocument& doc) {
  using TKey = std::pair<bool, int>;
  auto graphics = std::make_shared<std::map<TKey, rendering::TStoredGraphic>>();
  for (const auto& l : doc.lines) {
    if (l.kind != TPrintLine::Kind::Graphic)
      continue;
    const auto image = DecodeStoredGraphic(l.text);
    if (!image || image->Empty())
      continue;
    rendering::TStoredGraphic stored;
    stored.picture = rendering::TPrintoutCanvas(image->width, image->height);
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x)
        if (image->Black(x, y))
          stored.picture.SetPixel(x, y, true);
    stored.alignment = AlignmentOf(l.place);
    // The header is written as the reference without a number of its own.
    (*graphics)[{l.numbered, l.numbered ? l.number : 0}] = std::move(stored);
  }
  // The lambda shares ownership of the map, so the pointers it returns stay valid while any copy
  // of the source lives.
  return [graphics](const rendering::TGraphicRequest& request) -> const rendering::TStoredGraphic* {
    // The request key is normalised like the stored keys, so a header request finds the header
    // whatever number it carries.
    const auto found = graphics->find({request.numbered, request.numbered ? request.number : 0});
    return found == graphics->end() ? nullptr : &found->second;
  };
}

rendering::TPrintoutCanvas RenderDocument(const TPrintedDocument& doc) {
  // The document is streamed as the first of a roll, so no feed lines appear above it.
  const auto stream = DocumentToRecordStream(doc, true);
  return rendering::RasterizeRecords(stream, rendering::kWideBodyLength,
                                     rendering::BodyLengthRule::kMemory, DocumentGraphics(doc));
}

void SaveRoll(const std::vector<TPrintedDocument>& roll, const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes = RollToRecordStream(roll);
  rendering::WriteFileAtomically(path, bytes);
}

}  // namespace kestra::emulator
