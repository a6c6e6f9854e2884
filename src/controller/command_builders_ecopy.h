// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of: the periodic report readout and the electronic copy and protected memory
// pages. One plain function per command.
#pragma once

#include <string>

#include "controller/command_builders.h"

namespace kestra::controller {

// --- The periodic report readout ("!r")
// -----------------------------------------------------------

// "0" the first request, "1" the following chunk, "2" the last chunk again.
enum class TReportPhase { First = 0, Next = 1, Repeat = 2 };
struct TPeriodicReportRequest {
  int reportType = 8;
  int selector = 0;         // the event kind, the record type bits, or 0
  std::string maxKb = "4";  // data per answer, kilobytes
  int dataFormat = 0;       // 0 PNG, 1 record stream, 2 JSON
  int rangeType = 0;        // 0 by dates, 1 by numbers
  std::string from;         // "YYYY-MM-DD" or a number
  std::string to;
};
// "<type>;<selector>;<kb>!r<phase>/<format>/<range>/<from>" CR "<to>" CR.
TCommand PeriodicReportQuery(const TPeriodicReportRequest& r, TReportPhase phase);

// --- The electronic copy and protected memory ---------------------------------------------------

// "<0|1 big packets>@EP<action>/" then "1/" CR date CR date CR "1/" (dates as DDMMYYYY) or
// "2/" CR number CR number CR "1/".
TCommand ElectronicCopyQuery(bool bigPackets, int action, bool byDates, const std::string& from,
                             const std::string& to);
// "<0 first | 1 next>@PMI<from JPK id>/<1|0 with IDZ>/0/<document mask>/".
TCommand ProtectedMemoryByJpkQuery(bool first, const std::string& fromJpkId, bool withIdz,
                                   unsigned mask);
// "@ER<range + 1>/<document code>/<source>/" CR "<from>" CR "<to>" CR; the document index 0
// ("Dowolne") is code 99, 4 ("Faktury") code 13, the others their index.
TCommand ElectronicCopyPrintouts(int range, int documents, int source, const std::string& from,
                                 const std::string& to);
// "<mode>@PML<0 receipts | 2 invoices | 1 reports | 3 others>/": the last document printed again.
TCommand ProtectedMemoryLastDocument(int printingMode, int printoutType);
// "<mode>@PR<2/ all | 0/ dates | 1/ numbers><printout type>/" then "0" CR "0" CR for all, else
// "<from>" CR "<to>" CR; range 3 (the last document) goes to ProtectedMemoryLastDocument.
TCommand ProtectedMemoryPrintouts(int printingMode, int range, int printoutType,
                                  const std::string& from, const std::string& to);
// "@PMR<range + 1>/<document mask>/<from>" CR "<to>" CR.
TCommand ProtectedMemoryDocumentReport(int range, unsigned mask, const std::string& from,
                                       const std::string& to);

}  // namespace kestra::controller
