// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of the printout header pages: one plain function per command.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controller/command_builders.h"

namespace kestra::controller {

// One line of the structured header as it goes on the wire: alignment (0 left,
// 1 centre, 2 right), the printer's attribute bits and the fields as (kind,
// Windows-1250 text) pairs.
struct TStructuredHeaderLine {
  int alignment = 1;
  int attributes = 0;
  std::vector<std::pair<int, std::string>> fields;
};

// "L;f1;...;fL#a" ("!a" with ten lines), then per line up to the last one with
// fields: "<alignment>/<attributes>/", each kind followed by "/", each text
// (converted) followed by CR. Lines above the last filled one go out empty.
ByteString StructuredHeaderBody(const TDocumentOptions& o,
                                const std::vector<TStructuredHeaderLine>& lines, bool tenLines);
// "^h": the structured header kept in the printer.
ByteString StructuredHeaderQuery();

// "0[;0;<language>;<fiscal>]$f" + the header text (Windows-1250, lines with
// their ESC codes joined by LF, converted) + the byte 0xFF + the names trailer.
// No language: the short form "0$f".
ByteString TextHeaderBody(const TDocumentOptions& o, std::optional<int> language, bool fiscal,
                          const std::string& windows1250Text);
// "^u", or "<language>;<fiscal>^u" for a chosen language.
ByteString TextHeaderQuery(std::optional<int> language, bool fiscal);

}  // namespace kestra::controller
