// Copyright (c) 2026 Kestra workbench developers.
// Generator of realistic printout record streams for tests, benchmarks and the emulator.
#pragma once

// Every generator returns a complete record stream (see
// rendering/record_stream.h) as a printer would store it: Polish texts in
// Windows-1250, amounts that add up, the paper's flags on the first record.
// Output is deterministic for a given seed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rendering/record_stream.h"

namespace kestra::streamgen {

using rendering::TPaperFormat;

// Paper presets by name: "wide" (82-byte bodies, 64 columns, lfWidePaper),
// "narrow" (54, 42, lfNarrowPaper), "wide-plain" and "narrow-plain" (same
// without paper flags, so the Columns rule settles the body length),
// "w396" (82-byte bodies, 44 columns, lfWidth396). False for other names.
bool PaperByName(std::string_view name, TPaperFormat& paper);
// Characters of the normal 9-dot font across the paper.
int TextColumns(const TPaperFormat& paper);

// UTF-8 to Windows-1250 (characters it lacks become '?').
std::string ToCp1250(std::string_view utf8);

// A receipt: header, items, tax summary, total, payment, footer with a QR
// code and a barcode. `lines` > 0 pads the item list until the stream has
// about that many print lines (for benchmarks); 0 gives a short receipt.
std::vector<uint8_t> Receipt(const TPaperFormat& paper, int lines = 0, uint32_t seed = 1);
// A daily report with its tax rate tables and counters; `lines` as above.
std::vector<uint8_t> DailyReport(const TPaperFormat& paper, int lines = 0, uint32_t seed = 1);
// A long non-fiscal printout: every line carries lfNonFiscal (rules and
// hidden lines too), so the margin strips run along it.
std::vector<uint8_t> NonFiscal(const TPaperFormat& paper, int lines = 120, uint32_t seed = 1);
// One line per font flag and combination: families, double/quad sizes,
// inverse, rule, hidden lines, small font offset, box-drawing pieces.
std::vector<uint8_t> FontShowcase(const TPaperFormat& paper);

// Names of the kinds above for command lines: receipt, report, nonfiscal, fonts.
std::vector<uint8_t> ByKind(std::string_view kind, const TPaperFormat& paper, int lines,
                            uint32_t seed);
const std::vector<std::string>& KindNames();

}  // namespace kestra::streamgen
