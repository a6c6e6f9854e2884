// Copyright (c) 2026 Kestra workbench developers.
// The printer state of the fiscal memory readout (model_fiscal.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/model_core_state.h"
#include "emulator/receipt_rules.h"

namespace kestra::emulator {

struct TFiscalMemoryState {
  // One record of the fiscal memory: what the printer wrote there and when.
  struct TFiscalRecord {
    enum class Kind { DailyReport, Rates, RamReset, Service, CurrencySetting, CurrencyChange };
    Kind kind = Kind::DailyReport;
    int number = 0;    // from 1, in the order written
    std::string time;  // YYYY-MM-DD HH:MM:SS
    // The daily report's or the RAM reset's number; the service event's reason.
    int counter = 0;
    // A daily report: its day's counts, the printer's counters after it, and
    // the time the day's sales began (the report before it).
    int receipts = 0;
    int cancelled = 0;
    int printouts = 0;
    int lastReceipt = 0;
    int lastPrintout = 0;
    int ramResets = 0;
    std::array<std::int64_t, kRateCount> sales{};     // grosze per rate
    std::array<std::int64_t, kRateCount> taxSoFar{};  // every report's VAT up to this one
    std::int64_t salesSoFar = 0;
    std::string salesFrom;  // YYYY-MM-DD HH:MM:SS
    // A daily report's and a rate change's rates.
    std::array<TTaxRate, kRateCount> rates{};
    // A currency change: the new currency, when it takes effect
    // ("YY;MM;DD;HH;NN") and its rate in ten-thousandths.
    std::string currency;
    std::string when;
    std::int64_t exchangeRate = 0;
  };
  std::vector<TFiscalRecord> fiscalMemory;  // the latest kFiscalRecordsKept
  int fiscalRecordNumber = 0;               // the number of the last record written
  std::array<std::int64_t, kRateCount> fiscalTaxSoFar{};
  std::int64_t fiscalSalesSoFar = 0;
  bool currencyChangePending = false;  // the last currency setting has not yet taken effect
};

}  // namespace kestra::emulator
