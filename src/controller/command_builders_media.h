// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of: the customer display pages: animations, adverts, play lists and the
// graphic display. One plain function per command.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "controller/command_builders.h"

namespace kestra::controller {

// --- Animations ("@A") -------------------------------------------------------

// An animation file goes up in blocks of this many bytes, each base64-encoded.
inline constexpr std::size_t kAnimationBlockBytes = 23808;  // 0x5D00

// What "<code>;0@A0/0/<name>" CR CR asks of the stored animations.
enum class TAnimationAction : int {
  Delete = 9,
  Crc = 10,
  Activate = 20,  // an empty name stops showing animations
  ActiveName = 21,
  List = 30,
  DeleteAll = 99,
};
// "<code>;0@A0/0/" <name> CR CR; `name` in Windows-1250, converted.
TCommand AnimationCommand(const TDocumentOptions& o, TAnimationAction action,
                          const std::string& name = {});
// "20;0@A0/0/" CR CR: no animation is shown any more.
TCommand StopAnimations();
// "21;0@A0/0/0" CR CR: the name of the animation being shown.
TCommand ActiveAnimationQuery();
// One block of an upload: <0 first, else 1> ";1@A" <file size> "/" <length of the encoded
// block> "/" <name> CR <block in base64, no line breaks> CR.
TCommand AnimationUploadBlock(const TDocumentOptions& o, const std::string& name,
                              std::size_t fileSize, const ByteString& block, bool first);
// The whole file as blocks of kAnimationBlockBytes (an empty file: one empty block).
std::vector<TCommand> AnimationUpload(const TDocumentOptions& o, const std::string& name,
                                      const ByteString& file);

// --- Display adverts ----------------------------------------------------------

// The widest and tallest picture of an advert, in display dots.
inline constexpr int kAdvertWidth = 132;
inline constexpr int kAdvertHeight = 64;
// A picture's text is sent in pieces of at most this many characters.
inline constexpr std::size_t kAdvertBlockChars = 256;

// A one-bit picture, row by row from the top, `true` for a black dot.
struct TMonoPicture {
  int width = 0;
  int height = 0;
  std::vector<bool> dots;  // width × height
  bool Dot(int x, int y) const { return dots[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const TMonoPicture&) const = default;
};
// The picture as "@AO" carries it: width and height as two upper-case hex digits each, then the
// columns from the left, each from the top 8 dots a byte (the top dot in bit 0, black 1), as
// two lower-case hex digits. Empty when the picture is larger than 132 × 64 or has no dots.
std::string AdvertPictureText(const TMonoPicture& picture);
// "0;" <object> "@AO0/" <total length> "/" <offset> "/" <block length> "/" <block> CR.
TCommand AdvertPictureBlock(int object, std::size_t total, std::size_t offset,
                            const std::string& block);
// The picture text cut into blocks of kAdvertBlockChars.
std::vector<TCommand> AdvertPictureUpload(int object, const std::string& pictureText);

// One movement process as the printer gets it: positions in display dots.
struct TAdvertProcess {
  int type = 0;  // 0: a picture object
  int number = 0;
  int clip = 0;
  int showTime = 0;
  int hideTime = 0;
  int pauseTime = 0;
  int repeats = 0;
  int startX = 0;
  int startY = 0;
  int endX = 0;
  int endY = 0;
  int stepCount = 0;
  int object = 0;
  int attrib = 0;
};
// <type> "@AP" <number> "/" <clip> "/" <start> "/" <stop> "/" <pause> "/" <repetitions> "/"
// <positions × 1000, "/" each> <steps> "/" <object> "/" <attributes> "/".
TCommand AdvertProcess(const TAdvertProcess& p);
// "1@AC": the adverts' processes removed from the printer.
TCommand RemoveAdvertProcesses();
// "2^f0/0/0/0/" CR: the graphic command the editor's fourth tool button sends.
TCommand AdvertShowGraphic();

// --- Play lists ------------------------------------------------------------------

struct TPlayTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
struct TPlayListEntry {
  bool active = true;
  int clip = 0;
  TPlayTime start, end;
  unsigned dayMask = 0;  // bit d − 1 for day d, Monday 1 … Sunday 7
  int repeats = 1;
};
// Bit d − 1 for each ticked day d (days[0] Monday … days[6] Sunday).
unsigned PlayListDayMask(const std::vector<bool>& days);
// <1 active, else 0> "@ALI" <index> "/" <clip> "/" <start YY/MM/DD/hh/mm/ss> "/" <end, the same>
// "/" <day mask> "/" <repetitions> "/0/".
TCommand PlayListEntry(int index, const TPlayListEntry& e);
struct TPlayListSettings {
  bool active = false;
  int waitAfterReceipt = 0;
  TPlayTime from, to;
  int playCount = 1;
  int refreshPeriod = 50;
};
// <1 active, else 0> "@AL" <waiting> "/" <from> "/" <to> "/" <play count> "/" <refresh> "/0/".
TCommand PlayListSettings(const TPlayListSettings& s);
// "2@AC": the play list's entries removed from the printer.
TCommand RemovePlayListEntries();

// --- The graphic display ("$d") -----------------------------------------------------

// The display picture's size in dots.
inline constexpr int kDisplayPictureWidth = 126;
inline constexpr int kDisplayPictureHeight = 32;
// "200;" <inverse mask> "$d" and four lines (Windows-1250, converted), each CR; bit k of the
// mask inverts line k + 1.
TCommand GraphicDisplayText(const TDocumentOptions& o, unsigned inverseMask,
                            const std::vector<std::string>& lines);
// "4$d": the display back in its cash register mode.
TCommand GraphicDisplayCashMode();
// The picture's bytes for the display: cut or padded to 126 × 32, column by column from the
// left, 4 bytes a column, the top row of each 8 in bit 0, a non-black dot 1.
ByteString GraphicDisplayBytes(const TMonoPicture& picture);
// "99$d" <bytes in upper-case hex> CR, or "98$d" <bytes in base64> CR.
TCommand GraphicDisplayPicture(const ByteString& bytes, bool base64);

}  // namespace kestra::controller
