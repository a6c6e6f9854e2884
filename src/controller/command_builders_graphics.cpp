// Copyright (c) 2026 Kestra workbench developers.
#include "controller/command_builders_graphics.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace kestra::controller {

namespace {

// Accepts only a whole string of decimal digits with an optional leading minus. Empty input, a
// trailing character, or a value out of the long long range gives nothing.
std::optional<long long> Number(const std::string& text) {
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return v;
}

}  // namespace

// Numbers from 256 on drop the ";0;" prefix and follow the fields after CR. For example, Read with
// number 300 gives "11^F<fields>\r300/".
TCommand GraphicCommand(TGraphicOperation op, int number, const std::string& fields) {
  const int code = static_cast<int>(op);
  if (number >= kFirstLongGraphicNumber)
    return {fmt::format("{}^F{}\r{}/", code, fields, number)};
  return {fmt::format("{};0;{}^f{}\r", code, number, fields)};
}

std::vector<TCommand> ProgramGraphic(int number, const std::string& graphicText, int alignment) {
  std::vector<TCommand> out;
  // An empty text produces no commands. A 300-character text gives offsets 0, 128 and 256 with
  // piece lengths 128, 128 and 44, each announcing the total of 300.
  for (std::size_t offset = 0; offset < graphicText.size(); offset += kGraphicPieceSize) {
    const std::string piece = graphicText.substr(offset, kGraphicPieceSize);
    out.push_back(GraphicCommand(
        TGraphicOperation::Program, number,
        fmt::format("{}/{}/{}/{}/{}", alignment, graphicText.size(), offset, piece.size(), piece)));
  }
  return out;
}

TCommand DeleteGraphic(int number) {
  return GraphicCommand(TGraphicOperation::Delete, number, "0/0/0/0/");
}

TCommand ShowGraphic(int number, bool show) {
  return GraphicCommand(show ? TGraphicOperation::Show : TGraphicOperation::Hide, number,
                        "0/0/0/0/");
}

TCommand GraphicChecksumQuery(int number) {
  return GraphicCommand(TGraphicOperation::Checksum, number, "0/0/0/0/");
}

// `received` is the character offset already read, so repeated calls walk through the stored
// graphic piece by piece.
TCommand ReadGraphicPiece(int number, std::size_t received, int pieceLength) {
  return GraphicCommand(TGraphicOperation::Read, number,
                        fmt::format("0/0/{}/{}/", received, pieceLength));
}

// Unlike ProgramGraphic, the third field here is the position after the block, not its start. A
// 200-byte file gives "0^f<a>/200/128/128/<256 hex>" and then "0^f<a>/200/200/72/<144 hex>". An
// empty file gives no commands.
std::vector<TCommand> ProgramGraphicHeader(const std::string& fileBytes, int alignment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<TCommand> out;
  for (std::size_t at = 0; at < fileBytes.size(); at += kGraphicPieceSize) {
    const std::size_t n = std::min(kGraphicPieceSize, fileBytes.size() - at);
    std::string hex;
    hex.reserve(n * 2);
    for (std::size_t i = at; i < at + n; ++i) {
      const auto b = static_cast<unsigned char>(fileBytes[i]);
      // Each byte becomes two upper-case hex digits, high nibble first.
      hex += kHex[b >> 4];
      hex += kHex[b & 15];
    }
    out.push_back(
        {fmt::format("0^f{}/{}/{}/{}/{}\r", alignment, fileBytes.size(), at + n, n, hex)});
  }
  return out;
}

TCommand DeleteGraphicHeader() {
  return {"1^f0/0/0/0/\r"};
}

TCommand ProgrammedGraphicsQuery() {
  return {"?f"};
}

std::optional<TGraphicAnswer> ParseGraphicAnswer(const std::string& answer) {
  // "^F" is looked for only when the answer has no "^f".
  auto at = answer.find("^f");
  if (at == std::string::npos)
    at = answer.find("^F");
  if (at == std::string::npos)
    return std::nullopt;
  std::string rest = answer.substr(at + 2);
  // The first field is read but not kept. Only fields 1 to 3 must be whole numbers; otherwise the
  // answer is rejected.
  std::string fields[4];
  for (auto& f : fields) {
    const auto slash = rest.find('/');
    if (slash == std::string::npos)
      return std::nullopt;
    f = rest.substr(0, slash);
    rest.erase(0, slash + 1);
  }
  TGraphicAnswer a;
  const auto total = Number(fields[1]);
  const auto offset = Number(fields[2]);
  const auto length = Number(fields[3]);
  if (!total || !offset || !length)
    return std::nullopt;
  a.total = *total;
  a.offset = *offset;
  a.pieceLength = *length;
  // The piece runs to the first CR after the fourth "/", or to the end of the answer when there is
  // no CR.
  a.piece = rest.substr(0, rest.find('\r'));
  return a;
}

std::vector<std::string> ParseProgrammedGraphics(const std::string& answer) {
  std::vector<std::string> out;
  // Answers of two characters or fewer carry no numbers.
  if (answer.size() <= 2)
    return out;
  std::string rest = answer.substr(2);
  // The answer ends at its frame or the checksum that follows the last "/".
  const auto last = rest.rfind('/');
  // Without any "/", nothing is listed. Text after the last "/" is cut off.
  rest = last == std::string::npos ? std::string() : rest.substr(0, last + 1);
  std::size_t start = 0;
  for (auto slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/', start)) {
    // Empty entries between consecutive slashes are skipped, so "//" adds nothing.
    if (slash > start)
      out.push_back(rest.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

}  // namespace kestra::controller
