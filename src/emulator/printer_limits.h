// Copyright (c) 2026 Kestra workbench developers.
// What the emulated printer can hold: amounts, totals, counters and field lengths.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestra::emulator::limits {

// One amount field of a command: 99 999 999,99 (in grosze).
inline constexpr std::int64_t kMaxAmount = 9'999'999'999;
// One quantity field: 9 999 999,999 (in thousandths).
inline constexpr std::int64_t kMaxQuantity = 9'999'999'999;
// A totalizer of the day and the cash in the drawer: 999 999 999 999,99.
inline constexpr std::int64_t kMaxTotal = 99'999'999'999'999;
// Receipt, printout and report counters.
inline constexpr int kMaxCounter = 999'999'999;
// Daily report records the fiscal memory holds.
inline constexpr int kFiscalMemoryRecords = 1830;
// Entries of one open receipt (sale lines, texts, deposits, payments).
inline constexpr std::size_t kMaxReceiptEntries = 1000;
// Articles of the article database check ("#b").
inline constexpr std::size_t kMaxArticles = 10'000;
// The taxpayer number (NIP) as the printer stores it, dashes included.
inline constexpr std::size_t kMaxNip = 20;
// Configuration values: their numbers and the length of a value.
inline constexpr int kMaxConfigNumber = 9999;
inline constexpr std::size_t kMaxConfigValue = 256;
// The unique number of the printer.
inline constexpr std::size_t kMaxUniqueNumber = 32;
// Header lines.
inline constexpr std::size_t kMaxHeaderLines = 10;
// How far the printer's clock may be set from the computer's (200 years).
inline constexpr std::int64_t kMaxClockOffset = 200LL * 366 * 24 * 3600;

}  // namespace kestra::emulator::limits
