// Copyright (c) 2026 Kestra workbench developers.
// Command builders and answer parsers of the operation pages: plain functions
// over the pages' input values, testable without any window.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "protocol/bytes.h"

namespace kestra::frames {

using protocol::ByteString;
// Command bodies in sending order (also declared by frame_base.h, so builders
// need no window headers).
using TPackets = std::vector<ByteString>;
// A page's values by control name: edits their text, combo boxes their item
// index, check boxes "1"/"0", date-time selectors "YYYY-MM-DD HH:NN:SS".
using TValues = std::map<std::string, std::string>;

// A grid's data rows, each holding every column's text. In `TValues` a grid's
// cells travel as "<name>.<row>.<column>", rows counted from 1, columns from 0.
using TGrid = std::vector<std::vector<std::string>>;
std::string GridKey(const std::string& name, int row, int column);
// Every data row of the grid `name` found in `values`; rows and columns with no
// key in between come back empty.
TGrid GridValue(const TValues& values, const std::string& name);
void PutGrid(TValues& values, const std::string& name, const TGrid& grid);
// An editable memo's value is its lines joined by "\n"; a trailing empty line
// (the caret after the last line break) does not count.
std::vector<std::string> MemoLines(const std::string& value);

// A calendar time as the pages handle it.
struct TDateTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const TDateTime&) const = default;
};
std::optional<TDateTime> ParseDateTimeValue(const std::string& value);
std::string DateTimeValue(const TDateTime& t);
bool IsValidDateTime(const TDateTime& t);

// Page 1: "YY;MM;DD;HH;NN;SS$c" and the names trailer.
ByteString SetClockCommand(const TDateTime& t, const controller::TDocumentOptions& o);
// Page 22: the "#e" command of an item of "Typ obsługi".
ByteString ErrorHandlingCommand(int item);
// Page 23: the clock of a "#C" answer body; nothing when it holds no valid time.
std::optional<TDateTime> ParseClockAnswer(const ByteString& body);
// Page 45: code and description of a "#n" answer ("1#E<code>").
struct TLastError {
  std::string code;
  std::string description;
};
TLastError ParseLastErrorAnswer(const ByteString& answer, int protocolVersion);

// Page 44: DLE and ENQ answers.
bool IsValidDleAnswer(unsigned char status);
bool IsValidEnqAnswer(unsigned char status);

}  // namespace kestra::frames
