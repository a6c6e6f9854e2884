// Copyright (c) 2026 Kestra workbench developers.
// The state of the printer itself: clock, rates, header, counters, configuration, errors.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "emulator/receipt_rules.h"

namespace kestra::emulator {

// One tax rate slot (A..G): a percentage in hundredths, exempt, or unused.
struct TTaxRate {
  enum class Kind { Percent, Exempt, Unused };
  Kind kind = Kind::Unused;
  int hundredths = 0;  // 2300 = 23.00 %
};

// The state of the printer itself, whatever pages drive it.
struct TCoreState {
  // Seconds added to the computer's clock to get the printer's clock.
  std::int64_t clockOffset = 0;
  std::array<TTaxRate, kRateCount> rates{};
  std::vector<std::string> header;  // Windows-1250 lines
  bool fiscal = true;
  std::string nip = "123-456-32-18";
  std::string uniqueNumber = "EMU 00000001";
  std::string modelName = "HALVERN EMU";
  std::string softwareVersion = "1.00";
  int printoutNumber = 0;  // every printed document
  int receiptNumber = 0;   // fiscal receipts, never reset
  int dailyReceipts = 0;   // since the last daily report
  int dailyCancelled = 0;
  std::array<std::int64_t, kRateCount> dailyTotals{};  // grosze per rate
  std::int64_t cash = 0;                               // grosze in the drawer
  int dailyReports = 0;                                // records in the fiscal memory
  std::string lastRecordDate = "26;1;1";               // YY;MM;DD of the last fiscal record
  int ramResets = 1;
  std::map<int, std::string> config{{5, "0"}};  // configuration values; 5 selects the protocol
  // Code page of the texts in commands: 0 Windows-1250, 1 ISO 8859-2,
  // 2 Mazovia (the workbench's default), 3 CP852.
  int characterSet = 2;
  int errorMode = 0;  // the n of the last "n#e"
  int lastError = 0;
  bool lastCommandOk = true;
  bool lastTransactionOk = true;
  int drawerOpenings = 0;
  int beeps = 0;
};

}  // namespace kestra::emulator
