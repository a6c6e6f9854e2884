// Copyright (c) 2026 Kestra workbench developers.
// The printer parameter page without its window: grid rows and their values,
// the bodies it sends, the answer it reads, the check-box masks and the "cfg"
// parameter files. kestra-cli and the page's widgets share all of it.
#pragma once

#include <string>
#include <vector>

#include "controller/command_builders_parameters.h"
#include "frames/page_builders.h"
#include "frames/parameters_catalogue.h"
#include "protocol/charset.h"
#include "protocol/errors.h"

namespace kestra::frames {

// "Wyślij" with no row marked.
KESTRA_DECLARE_ERROR(ENothingToSend, protocol::EKestraError);
// A parameter file that cannot be written or read at all.
KESTRA_DECLARE_ERROR(EParametersFile, protocol::EKestraError);

// The page's grid input and the texts it shows.
inline constexpr const char* kParametersGrid = "Parameters";
inline constexpr const char* kOutOfRange = " - < poza zakresem >";

// One grid row: a named catalogue entry, its mark and the value as shown
// (the item text of a "TComboBox", the text of every other kind). UTF-8.
struct TParameterRow {
  const TParameter* parameter = nullptr;
  bool marked = false;
  std::string shown;
};
using TParameterRows = std::vector<TParameterRow>;

// Every named entry in catalogue order, unmarked, at its default.
TParameterRows DefaultParameterRows();
// The grid row (from 0) of parameter `number`; -1 when the grid lacks it.
int ParameterRowIndex(int number);

// The default as shown: the default item's text for a "TComboBox".
std::string DefaultShownValue(const TParameter& p);
// The value sent for a shown value: a "TComboBox" its item's position (the
// default index when the text is not an item), every other kind the text.
std::string WireValue(const TParameter& p, const std::string& shown);
// The value shown for one the printer sent: a "TComboBox" item index becomes
// its text, or "<value> - < poza zakresem >" with `outOfRange` set.
std::string ShownValue(const TParameter& p, const std::string& wire, bool& outOfRange);

// A check-box list: the decimal mask of the ticked items (item i is bit i),
// and the items a shown mask ticks (a text that is no number ticks none).
std::string CheckedMask(const std::vector<bool>& ticked);
std::vector<bool> TickedItems(const std::string& shown, std::size_t count);

// The grid as the page's values carry it ("Parameters.<row>.<column>":
// column 1 the mark "1"/"0", column 2 the shown value); a row whose cells are
// missing keeps its default.
TParameterRows RowsFromValues(const TValues& values);
void PutRows(TValues& values, const TParameterRows& rows);

// "^c" or "0;1^c<from>/<to>/" as "Wersja" ("0" all, "1" a range) says.
TPackets ParametersQueryPackets(const TValues& values);
// The marked rows as (number, wire value) pairs, texts in the printer's
// character set; ENothingToSend when none is marked.
std::vector<controller::TParameterValue> MarkedParameterValues(
    const TParameterRows& rows, const controller::TDocumentOptions& options);
// The single programming body of the marked rows.
TPackets ParametersProgramPackets(const TParameterRows& rows,
                                  const controller::TDocumentOptions& options);

// The pairs of a read answer: the text after "^c" up to ESC \ cut into lines
// (CR or CR LF); the text after the last pair (the checksum) is no pair.
struct TParameterPair {
  std::string number;
  ByteString value;
};
std::vector<TParameterPair> ParameterAnswerPairs(const ByteString& answer);
// Applies an answer to the rows (values decoded from the printer's character
// set). Pairs whose number the grid lacks are skipped; marks do not change.
struct TParametersAnswer {
  std::vector<int> rows;        // the rows set, in answer order
  std::vector<int> outOfRange;  // numbers whose list value was out of range
};
TParametersAnswer ApplyParametersAnswer(TParameterRows& rows, const ByteString& answer,
                                        protocol::CharacterSet set);
// "Parametr %s ma wartość poza zakresem." or the plural form; empty for none.
std::string OutOfRangeWarning(const std::vector<int>& numbers);

// "cfg" files: one INI section per row, named by its number, with "CHECKED"
// (true/false) and "VALUE" (the shown text); Windows-1250 on disk, written
// through a temporary file and a rename.
void SaveParametersFile(const std::string& path, const TParameterRows& rows);
// What a load did: rows set from the file, and what it left as it was.
struct TParametersFileLoad {
  int loaded = 0;
  std::vector<int> missing;          // rows with no section in the file
  std::vector<std::string> skipped;  // values it could not take, in words
};
// Sets marks and values from the file; a key missing or unusable keeps the
// row's mark or value. EParametersFile when the file cannot be read.
TParametersFileLoad LoadParametersFile(const std::string& path, TParameterRows& rows);
// What the person is told after a load that skipped something; empty when
// nothing was skipped.
std::string ParametersLoadReport(const TParametersFileLoad& load);

}  // namespace kestra::frames
