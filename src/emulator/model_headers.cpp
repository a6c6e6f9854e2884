// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the printout header pages.
#include <array>
#include <string>
#include <vector>

#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "protocol/charset.h"

namespace kestra::emulator {

namespace {

// Fields a line may announce: a bound on what a command makes the printer hold.
constexpr std::size_t kMaxFieldsPerLine = 32;

// The longest printed line of the 64-character head for the attribute bits
// (1 bold, 2 double height, 4 double width, 8 inverse); other combinations
// print in the normal font.
int MaxLineLength(int attributes) {
  switch (attributes) {
    case 8:
      return 63;
    case 1:
      return 30;
    case 1 | 8:
      return 29;
    case 2:
      return 62;
    case 2 | 8:
      return 63;
    case 4:
      return 30;
    case 4 | 8:
      return 29;
    case 1 | 2:
      return 29;
    case 1 | 2 | 8:
      return 28;
    case 2 | 4:
      return 29;
    case 2 | 4 | 8:
      return 28;
    default:
      return kRollColumns;
  }
}

// What the printer demands of a structured header: a taxpayer name, a postal
// code and a city; one postal code, building and flat at most; each kind
// within its length; each line within the head's width.
bool HeaderAcceptable(const std::vector<TPrinterState::THeaderLine>& lines) {
  static constexpr std::array<std::size_t, 9> kMax = {0, 256, 6, 70, 15, 15, 70, 70, 0};
  std::array<int, 9> count{};
  std::array<int, 9> filled{};
  std::array<std::size_t, 9> length{};
  for (const auto& line : lines) {
    std::size_t printed = 0;
    for (const auto& f : line.fields) {
      length[f.kind] += (count[f.kind] ? 1 : 0) + f.text.size();
      ++count[f.kind];
      if (f.text.find_first_not_of(' ') != std::string::npos)
        ++filled[f.kind];
      printed += (printed ? 1 : 0) + f.text.size();
    }
    if (printed > static_cast<std::size_t>(MaxLineLength(line.attributes)))
      return false;
  }
  if (!filled[1] || !filled[2] || !filled[3] || count[2] > 1 || count[4] > 1 || count[5] > 1)
    return false;
  for (int kind = 1; kind <= 8; ++kind) {
    if (kMax[kind] && length[kind] > kMax[kind])
      return false;
  }
  return true;
}

// A "/"-ended number of a command; -1 when missing or not a number.
int Number(const std::optional<std::string>& field) {
  const auto n = field ? ToInt(*field) : std::nullopt;
  return n ? *n : -1;
}

// The roll's style for the printer's attribute bits; bold has no mark of its
// own on the roll.
std::uint32_t StyleOf(int attributes) {
  std::uint32_t style = kStylePlain;
  if (attributes & (2 | 16))
    style |= kStyleDoubleHeight;
  if (attributes & (4 | 32))
    style |= kStyleDoubleWidth;
  if (attributes & 8)
    style |= kStyleInverse;
  return style;
}

void PrintAligned(TDocumentBuilder& b, int alignment, const std::string& utf8,
                  std::uint32_t style) {
  if (alignment == 1)
    b.Center(utf8, style);
  else if (alignment == 2)
    b.Columns("", utf8, style);
  else
    b.Left(utf8, style);
}

}  // namespace

TModelCore::TResult TModelCore::Header(const TCommand& c) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  std::string text = c.rest;
  auto end = text.find('\xFF');
  if (end == std::string::npos)
    return {err::kHeader, {}};
  text.resize(end);
  std::vector<std::string> lines;
  std::string line;
  char previous = 0;
  for (char ch : text) {
    if (ch == '\n' && previous == '\r') {
      previous = ch;
      continue;  // CR LF ends one line
    }
    previous = ch;
    if (ch == '\r' || ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  if (!line.empty())
    lines.push_back(line);
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  if (lines.empty() || lines.size() > 10)
    return {err::kHeader, {}};
  for (const auto& l : lines)
    if (static_cast<int>(l.size()) > kRollColumns)
      return {err::kHeader, {}};
  for (auto& l : lines)
    l = Utf8ToCp1250(FromPrinter(l));
  state_.header = lines;
  state_.structuredHeaderPrinted = false;
  return {};
}

TModelCore::TResult TModelCore::ReadHeader(const TCommand&) {
  // The header goes back in Mazovia, lines ended by CR, as the header page reads it.
  std::string text;
  for (const auto& l : state_.header)
    text += l + "\r";
  text = protocol::ConvertCharset(text, protocol::CharsetColumn::Windows1250,
                                  protocol::CharsetColumn::Mazovia);
  return {0, AnswerPacket("#U" + text, false)};
}

TModelCore::TResult THeadersCommands::StructuredHeader(const TCommand& c, bool tenLines) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  // "L;f1;...;fL#a", then per line "<alignment>/<attributes>/<kinds>/" and
  // the texts, each ended by CR.
  if (c.params.empty())
    return {err::kParameterCount, {}};
  const auto lineCount = ToInt(c.params[0]);
  const std::size_t maxLines = tenLines ? limits::kMaxHeaderLines : 8;
  if (!lineCount || static_cast<std::size_t>(*lineCount) > maxLines ||
      c.params.size() != static_cast<std::size_t>(*lineCount) + 1)
    return {err::kParameterCount, {}};
  TFields f(c.rest);
  std::vector<TPrinterState::THeaderLine> lines;
  for (int i = 0; i < *lineCount; ++i) {
    const auto fields = ToInt(c.params[i + 1]);
    if (!fields || static_cast<std::size_t>(*fields) > kMaxFieldsPerLine)
      return {err::kHeader, {}};
    TPrinterState::THeaderLine line;
    line.alignment = Number(f.Value());
    line.attributes = Number(f.Value());
    if (line.alignment < 0 || line.alignment > 2 || line.attributes < 0 || line.attributes > 63)
      return {err::kHeader, {}};
    for (int k = 0; k < *fields; ++k) {
      const int kind = Number(f.Value());
      if (kind < 1 || kind > 8)
        return {err::kHeader, {}};
      line.fields.push_back({kind, {}});
    }
    for (auto& field : line.fields) {
      const auto text = f.Line();
      if (!text)
        return {err::kHeader, {}};
      field.text = Utf8ToCp1250(FromPrinter(*text));
    }
    lines.push_back(std::move(line));
  }
  if (!HeaderAcceptable(lines))
    return {err::kHeader, {}};
  while (!lines.empty() && lines.back().fields.empty())
    lines.pop_back();
  state_.structuredHeader = std::move(lines);
  state_.structuredHeaderTenLines = tenLines || *lineCount > 8;
  state_.structuredHeaderPrinted = true;
  return {};
}

TModelCore::TResult THeadersCommands::ReadStructuredHeader(const TCommand&) {
  // The header goes back as it was programmed, texts in the printer's code page.
  const auto& lines = state_.structuredHeader;
  std::string body = std::to_string(lines.size());
  for (const auto& l : lines)
    body += ";" + std::to_string(l.fields.size());
  body += lines.size() > 8 || state_.structuredHeaderTenLines ? "!a" : "#a";
  for (const auto& l : lines) {
    body += std::to_string(l.alignment) + "/" + std::to_string(l.attributes) + "/";
    for (const auto& f : l.fields)
      body += std::to_string(f.kind) + "/";
    for (const auto& f : l.fields)
      body += ToPrinter(Cp1250ToUtf8(f.text)) + "\r";
  }
  return {0, AnswerPacket(body, true)};
}

void THeadersCommands::PrintHeaderLines(TDocumentBuilder& b) const {
  if (state_.structuredHeaderPrinted) {
    for (const auto& l : state_.structuredHeader) {
      std::string text;
      for (const auto& f : l.fields)
        text += (text.empty() ? "" : " ") + f.text;
      PrintAligned(b, l.alignment, Cp1250ToUtf8(text), StyleOf(l.attributes));
    }
    return;
  }
  // The text header's lines carry the codes of the header editor: ESC "+"
  // bold, ESC "|" centred, ESC ">" right-aligned, at the start of the line.
  for (const auto& l : state_.header) {
    int alignment = 0;
    std::size_t pos = 0;
    while (pos + 1 < l.size() && l[pos] == '\x1b') {
      const char code = l[pos + 1];
      if (code == '|')
        alignment = 1;
      else if (code == '>')
        alignment = 2;
      else if (code != '+')
        break;
      pos += 2;
    }
    std::string text = l.substr(pos);
    std::erase(text, '\x1b');
    PrintAligned(b, alignment, Cp1250ToUtf8(text), kStylePlain);
  }
}

// This family's rows of the command table.
const TModelCore::TCommandEntry THeadersCommands::kRows[] = {
    // "<mask>#a" alone sets the options of the non-fiscal printouts; with the
    // field counts after the line count it programs the structured header.
    {"#a",
     [](TPrinterModel& p, const TCommand& c) {
       if (c.params.size() == 1 && c.rest.empty()) {
         const std::string& mask = c.params.front();
         if (mask.empty() || mask.size() > 9 ||
             mask.find_first_not_of("0123456789") != std::string::npos) {
           return TResult{err::kParameter, {}};
         }
         p.state_.settings["nonfiscal.options"] = mask;
         return TResult{};
       }
       return p.StructuredHeader(c, false);
     }},
    {"!a", [](TPrinterModel& p, const TCommand& c) { return p.StructuredHeader(c, true); }},
    {"^h", [](TPrinterModel& p, const TCommand& c) { return p.ReadStructuredHeader(c); }},
};
const std::span<const TModelCore::TCommandEntry> THeadersCommands::kCommands{kRows};

}  // namespace kestra::emulator
