// Copyright (c) 2026 Kestra workbench developers.
// The specialised families' answers decoded, and their grid files: plain code, no widgets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frames/page_builders.h"

namespace kestra::frames::special {

// The text an answer carries after `mnemonic` ("110#X", "$kG"), without the checksum when
// `withChecksum`; nothing when the mnemonic is not there.
std::optional<std::string> AnswerText(const ByteString& body, const std::string& mnemonic,
                                      bool withChecksum = true);

// "110#X" <count> ";" then that many indexes, each ended by "/".
std::optional<std::vector<std::string>> DecodeConcessionIndexes(const std::string& text);
// "112#X" index "/" group "/" value ["$"] "/" two fields each "/" name CR.
struct TConcessionRecord {
  std::string index, group, value;
  bool amount = false;
  std::string sold, granted;  // the two further fields: tickets sold with it, value granted
  std::string name;
};
std::optional<TConcessionRecord> DecodeConcession(const std::string& text);
// "111#X" <count> ";" then per group: number "/" name CR.
struct TGroupRecord {
  std::string group, name;
};
std::optional<std::vector<TGroupRecord>> DecodeConcessionGroups(const std::string& text);
// "113#X" <report> ";" <count> ";" then per concession: index "/" tickets "/" value "/".
struct TReportConcession {
  std::string index, tickets, value;
};
struct TReportConcessions {
  std::string report;  // "0": nothing more in the range
  std::vector<TReportConcession> concessions;
};
std::optional<TReportConcessions> DecodeReportConcessions(const std::string& text);
// The lines shown for one report's concessions.
std::vector<std::string> ReportConcessionLines(const TReportConcessions& r);

// Fields separated by "/" and CR, as lines for a read-only memo.
std::vector<std::string> FieldLines(const std::string& text);
std::string JoinLines(const std::vector<std::string>& lines);

// Grid files: INI text, section "Column_<c>" with keys "Row_<r>" (UTF-8). Reading keeps what
// it can: a line it cannot place is skipped and named in `skipped` ("linia 7: ..."), at most
// kMaxGridFileRows rows and the grid's `columns`.
inline constexpr int kMaxGridFileRows = 10000;
inline constexpr std::size_t kMaxGridFileBytes = 8u << 20;
struct TGridFile {
  TGrid grid;
  std::vector<std::string> skipped;
};
TGridFile ParseGridFile(const std::string& text, int columns);
std::string GridFileText(const TGrid& grid, int columns);
// The message telling what a load skipped; empty when nothing was.
std::string SkippedLinesMessage(const std::vector<std::string>& skipped);

}  // namespace kestra::frames::special
