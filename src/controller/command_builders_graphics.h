// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of: the printer graphic pages: program, delete, show, hide, read back and
// checksum graphics, the graphic header and the list of programmed numbers. One plain function per
// command.
#pragma once

#include <string>
#include <vector>

#include "controller/command_builders.h"

namespace kestra::controller {

// Graphic numbers from this one on travel in the second form ("^F", the number after CR).
inline constexpr int kFirstLongGraphicNumber = 256;
// Characters of graphic text (or bytes of a header file) per programming command.
inline constexpr std::size_t kGraphicPieceSize = 128;

// The operations of "^f" / "^F", sent as the first parameter.
enum class TGraphicOperation {
  Program = 0,
  Delete = 1,
  Show = 2,
  Hide = 4,
  Checksum = 10,
  Read = 11,
};

// "<op>;0;<n>^f<a>/<b>/<c>/<d>/<data>" CR, or from number 256 on
// "<op>^F<a>/<b>/<c>/<d>/<data>" CR "<n>/".
TCommand GraphicCommand(TGraphicOperation op, int number, const std::string& fields);
// The pieces of 128 characters of a graphic text, each announcing the alignment (0 centre, 1 left,
// 2 right; the graphic pages' plain programming sends 0), the total length, the offset of the piece
// in characters and its length.
std::vector<TCommand> ProgramGraphic(int number, const std::string& graphicText, int alignment = 0);
// "1;0;<n>^f0/0/0/0/" CR (and its second form).
TCommand DeleteGraphic(int number);
// "2;0;<n>^f0/0/0/0/" CR: the graphic printed; "4;0;<n>^f0/0/0/0/" CR: no longer printed.
TCommand ShowGraphic(int number, bool show);
// "10;0;<n>^f0/0/0/0/" CR: the checksum of a stored graphic.
TCommand GraphicChecksumQuery(int number);
// "11;0;<n>^f0/0/<received>/<piece>/" CR: the next piece of a stored graphic from character
// `received` on; `pieceLength` 0 lets the printer choose.
TCommand ReadGraphicPiece(int number, std::size_t received, int pieceLength = 0);
// The graphic header from a bitmap file's bytes: blocks of 128 bytes as
// "0^f<alignment>/<file size>/<position after the block>/<bytes>/<HEX>" CR.
std::vector<TCommand> ProgramGraphicHeader(const std::string& fileBytes, int alignment);
// "1^f0/0/0/0/" CR.
TCommand DeleteGraphicHeader();
// "?f": the numbers of the programmed graphics.
TCommand ProgrammedGraphicsQuery();

// One answer to a read or checksum request, its fields after "^f" (or "^F"): total length,
// offset, piece length, and the piece (the checksum for a checksum request) up to CR.
struct TGraphicAnswer {
  long long total = 0;
  long long offset = 0;
  long long pieceLength = 0;
  std::string piece;
};
// Nothing when the answer carries no "^f" and four "/"-separated fields.
std::optional<TGraphicAnswer> ParseGraphicAnswer(const std::string& answer);
// The numbers listed by a "?f" answer, after its first two characters, separated by "/".
std::vector<std::string> ParseProgrammedGraphics(const std::string& answer);

}  // namespace kestra::controller
