// Copyright (c) 2026 Kestra workbench developers.
// What the graphic pages share without a window: the chosen printer type, the graphic a page
// programs, and the read-back and checksum conversations. The widget pages and kestra-cli both run
// through these.
#pragma once

#include <optional>
#include <string>

#include "frames/page_definition.h"
#include "frames/page_runner.h"
#include "graphics/graphic_text.h"
#include "graphics/image_processing.h"
#include "graphics/picture_file.h"
#include "graphics/printer_types.h"

namespace kestra::frames::graphics_pages {

// The page numbers.
inline constexpr int kGraphicPage = 24;
inline constexpr int kPrintoutGraphicPage = 101;
inline constexpr int kGraphicHeaderPage = 83;
inline constexpr int kProgrammedGraphicsPage = 191;

// Values a window hands to the declared flow besides its inputs: the graphic it shows, as graphic
// text. Empty: the flow reads the picture file itself (kestra-cli).
inline constexpr const char* kShownGraphic = "GraphicText";
// A value the read-back gives: the graphic text read, to be shown by the window.
inline constexpr const char* kReadGraphic = "ReadGraphicText";

// The operations of page 24, in list order.
enum class TGraphicPageOperation {
  DailyReportDeleteAndProgram = 0,
  DeleteAndProgram,
  Program,
  Read,
  Checksum,
  Delete,
};
// The actions of page 101, in list order.
enum class TPrintoutGraphicAction { Program = 0, Delete, Show, Hide, Checksum, Read };

// The printer type chosen on a page ("DeviceType": the item index or the caption).
graphics::TPrinterType SelectedType(const TValues& values);
// The graphic number typed, checked against the type (EGraphicError with the page's message).
int SelectedNumber(const TValues& values, const graphics::TPrinterType& type);
// The settings of page 24's tone and dithering inputs.
graphics::TGraphicSettings SelectedSettings(const TValues& values);

// Page 24's path from a picture: fitted into the type, resampled, toned, dithered, negative.
graphics::TMonoImage GraphicFromPicture(const graphics::TPicture& picture,
                                        const graphics::TPrinterType& type,
                                        const graphics::TGraphicSettings& settings);
// Page 101's path: shrunk only when too large; a one-bit picture taken as it is, any other dithered
// with the default kernel; the negative when ticked.
graphics::TMonoImage PrintoutGraphicFromPicture(const graphics::TPicture& picture,
                                                const graphics::TPrinterType& type, bool negative);

// The graphic a page programs: the one its window shows, else the picture file through the page's
// path. A file that cannot be read raises EGraphicError with the reason; no file at all gives an
// empty graphic (the programming check then asks for one).
graphics::TMonoImage PageGraphic(const TValues& values, const graphics::TPrinterType& type,
                                 bool printoutPage);

// Reads a stored graphic's text piece by piece ("11" requests, each from the characters received so
// far) until an answer carries no more. `pieceLength` 0 lets the printer choose.
std::string ReadGraphicText(TPageRunner& runner, int number, int pieceLength,
                            const graphics::TPrinterType& type);
// The checksum a "10" request answers.
std::string ReadGraphicChecksum(TPageRunner& runner, int number);
// The outputs of a read-back: a description or the "not programmed" message, the text read, and
// the picture saved to `saveTo` when given.
TValues ReadBackValues(const std::string& text, int number, const std::string& saveTo);

}  // namespace kestra::frames::graphics_pages

namespace kestra::frames::graphics_pages {

// Device detection: "#v", and "3$i" when the version leaves several types; the index in
// GraphicPrinterTypes() of the type found, or nothing and the detection for its message.
struct TDetectedType {
  std::optional<int> index;
  graphics::TDetection detection;
};
TDetectedType DetectPrinterType(TPageRunner& runner);

}  // namespace kestra::frames::graphics_pages
