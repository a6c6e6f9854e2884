// Copyright (c) 2026 Kestra workbench developers.
// The fiscal memory readout.
#include <string>
#include <vector>

#include "controller/kx400.h"
#include "frames/fiscal_records.h"
#include "frames/page_families.h"
#include "frames/page_runner.h"

namespace kestra::frames {

namespace {

// Joins the lines with a newline between each pair and none at the end, so {"a", "b"} gives "a\nb"
// and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    if (!text.empty()) {
      text += '\n';
    }
    text += line;
  }
  return text;
}

// Declares page 62. Its query shows the packets a readout would send, and its read runs the whole
// readout and returns every record's lines as the "Data" value.
TPageSpec FiscalMemoryReadout() {
  TPageSpec p = DeclarePage(fiscal::kPageNumber, "TS062OdczytPamieciFiskalnej",
                            "TReadFiscalMemoryFrame", "Odczyt pamięci fiskalnej");
  p.kind = TPageKind::Query;
  // The defaults pick the first version, decimal output and a start by date and time.
  // FromDateAndTime starts empty, so a start by date needs a typed time before ChoiceFromValues
  // accepts it.
  p.inputs = {{TInputKind::Combo, "Version", "Wersja", "0", fiscal::kVersionItems},
              {TInputKind::Check, "HexadecimalFormat", "Format heksadecymalny", "0"},
              {TInputKind::Combo, "RangeType", "Początek odczytu", "0", fiscal::kRangeItems},
              {TInputKind::DateTime, "FromDateAndTime", "Od daty i godziny", ""},
              {TInputKind::Edit, "FromNumber", "Od numeru", "0"},
              {TInputKind::Memo, "Data", "Odczytane informacje"}};
  // What a dry run shows: the start command and the first reading command.
  p.query = [](const TValues& v, const controller::TDocumentOptions&) -> TPackets {
    // Throws for a bad record number or time, so a dry run of an invalid choice fails like a real
    // one.
    const fiscal::TReadoutChoice choice = fiscal::ChoiceFromValues(v);
    return {fiscal::StartCommand(choice).body, fiscal::ReadingCommand(choice).body};
  };
  p.read = [](TPageRunner& runner, controller::TKX400& kx, const TValues& v) -> TValues {
    std::vector<std::string> lines;
    // The records are only gathered here. The count of answers read, which the sink also gets, is
    // not used.
    fiscal::RunReadout(runner, kx, fiscal::ChoiceFromValues(v),
                       [&lines](const std::vector<std::string>& record, int) {
                         lines.insert(lines.end(), record.begin(), record.end());
                       });
    return {{"Data", Joined(lines)}};
  };
  return p;
}

}  // namespace

// Adds the single fiscal memory page to the list the caller builds.
void AppendFiscalMemoryPages(std::vector<TPageSpec>& pages) {
  pages.push_back(FiscalMemoryReadout());
}

}  // namespace kestra::frames
