// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's paper roll: printed documents as print lines.
#include "emulator/paper_roll.h"

#include <cstdint>

#include "rendering/record_stream.h"

namespace kestra::emulator {

namespace {

// Unicode code point and its Windows-1250 byte, for the letters a receipt uses.
struct TCodePair {
  char32_t unicode;
  unsigned char cp1250;
};

constexpr TCodePair kPairs[] = {
    {U'Ą', 0xA5}, {U'ą', 0xB9}, {U'Ć', 0xC6}, {U'ć', 0xE6}, {U'Ę', 0xCA}, {U'ę', 0xEA},
    {U'Ł', 0xA3}, {U'ł', 0xB3}, {U'Ń', 0xD1}, {U'ń', 0xF1}, {U'Ó', 0xD3}, {U'ó', 0xF3},
    {U'Ś', 0x8C}, {U'ś', 0x9C}, {U'Ź', 0x8F}, {U'ź', 0x9F}, {U'Ż', 0xAF}, {U'ż', 0xBF},
    {U'€', 0x80}, {U'§', 0xA7}, {U'°', 0xB0}, {U'Ä', 0xC4}, {U'ä', 0xE4}, {U'Ö', 0xD6},
    {U'ö', 0xF6}, {U'Ü', 0xDC}, {U'ü', 0xFC}, {U'ß', 0xDF}, {U'×', 0xD7},
};

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Number of cells a Windows-1250 text takes.
int Cells(const std::string& cp1250) {
  return static_cast<int>(cp1250.size());
}

}  // namespace

std::string Utf8ToCp1250(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    char32_t cp = 0;
    int extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out += '?';
      ++i;
      continue;
    }
    bool bad = false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
      if ((cc & 0xC0) != 0x80) {
        bad = true;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (bad) {
      out += '?';
      ++i;
      continue;
    }
    i += 1 + extra;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    char mapped = '?';
    for (const auto& p : kPairs)
      if (p.unicode == cp)
        mapped = static_cast<char>(p.cp1250);
    out += mapped;
  }
  return out;
}

std::string Cp1250ToUtf8(const std::string& cp1250) {
  std::string out;
  for (unsigned char c : cp1250) {
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    char32_t cp = U'?';
    for (const auto& p : kPairs)
      if (p.cp1250 == c)
        cp = p.unicode;
    AppendUtf8(out, cp);
  }
  return out;
}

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
    }
    out += '\n';
  }
  return out;
}

TDocumentBuilder::TDocumentBuilder(TDocumentKind kind, int number) {
  doc_.kind = kind;
  doc_.number = number;
}

int TDocumentBuilder::Width(std::uint32_t style) const {
  int columns = kRollColumns;
  // Non-fiscal lines leave room for the "NIEFISKALNY" strips at both edges.
  if (style & kStyleNonFiscal)
    columns -= 2 * kNonFiscalMargin;
  return (style & kStyleDoubleWidth) ? columns / 2 : columns;
}

void TDocumentBuilder::Add(std::string cells, std::uint32_t style) {
  if (style & kStyleNonFiscal) {
    int margin = (style & kStyleDoubleWidth) ? kNonFiscalMargin / 2 + 1 : kNonFiscalMargin;
    cells.insert(0, static_cast<std::size_t>(margin), ' ');
  }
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
  if (Cells(left) + 1 + Cells(right) > width) {
    // Name on its own line(s), the amounts flush right below it.
    Left(leftUtf8, style);
    left.clear();
  }
  int gap = width - Cells(left) - Cells(right);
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

std::vector<std::uint8_t> RollToRecordStream(const std::vector<TPrintedDocument>& roll) {
  using rendering::TRecordStreamWriter;
  TRecordStreamWriter w(rendering::TPaperFormat::Wide());
  bool firstDocument = true;
  for (const auto& doc : roll) {
    if (!firstDocument) {
      // Paper fed between two documents, where the printer cuts.
      w.Text("");
      w.Text("");
      w.Rule();
      w.Text("");
    }
    firstDocument = false;
    for (const auto& l : doc.lines) {
      switch (l.kind) {
        case TPrintLine::Kind::Text:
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
      }
    }
  }
  return w.Take();
}

void SaveRoll(const std::vector<TPrintedDocument>& roll, const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes = RollToRecordStream(roll);
  rendering::WriteFileAtomically(path, bytes);
}

}  // namespace kestra::emulator
