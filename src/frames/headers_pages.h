// Copyright (c) 2026 Kestra workbench developers.
// The printout header pages' values: the structured header as a grid of
// lines (what kestra-cli sets and the page window fills), and the text
// header's language choices.
#pragma once

#include <string>
#include <vector>

#include "frames/headers_model.h"
#include "frames/page_builders.h"

namespace kestra::frames {

inline constexpr int kStructuredHeaderPage = 145;
inline constexpr int kTextHeaderPage = 161;

// The grid "Lines" of page 145: a row per header line; column 0 the
// alignment (0 left, 1 centre, 2 right), column 1 the printer's attribute
// bits, then "Rodzaj n" / "Tekst n" pairs for up to seven fields.
inline constexpr const char* kHeaderLinesGrid = "Lines";
std::vector<std::string> HeaderGridColumns();
// The header a page's values describe (device type and line count included).
// A kind or a number that cannot be one raises EPrintoutHeaderFormat.
TPrintoutHeader HeaderFromValues(const TValues& values);
// The values that show a header (the grid emptied first).
TValues HeaderToValues(const TPrintoutHeader& header, int deviceType);
// The header's filled lines as text, one per line: "<n>. [<alignment>,
// <attributes>] <fields>" (what kestra-cli shows after a read).
std::string HeaderPrintout(const TPrintoutHeader& header);
// The device type chosen on the page (0 when none).
int DeviceTypeOf(const TValues& values);

// "Język" of page 161: the fourth item sends no language at all.
std::vector<std::string> TextHeaderLanguages();
inline constexpr int kNoLanguage = 3;
// The text of a "#U" answer (framed, no checksum): Mazovia to UTF-8, the
// printer's CR-ended lines as the editor's LF-joined escape-coded text.
std::string ParseTextHeaderAnswer(const ByteString& answer);

}  // namespace kestra::frames
