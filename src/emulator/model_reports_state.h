// Copyright (c) 2026 Kestra workbench developers.
// The printer state of the report, cash, cashier and article database pages (model_reports.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/model_core_state.h"
#include "emulator/receipt_rules.h"

namespace kestra::emulator {

struct TReportsState {
  // One daily report as the fiscal memory keeps it: a periodic report sums these.
  struct TDailyRecord {
    int number = 0;
    std::string date;  // YYYY-MM-DD
    std::array<std::int64_t, kRateCount> totals{};
    std::array<TTaxRate, kRateCount> rates{};
    int receipts = 0;
    int cancelled = 0;
  };
  std::vector<TDailyRecord> dailyRecords;  // the latest kDailyRecordsKept
  std::int64_t recordedSales = 0;          // every daily record's sales together
  // The event log: what the printer did, numbered; the latest kEventsKept.
  struct TEvent {
    int number = 0;
    std::string time;            // YYYY-MM-DD HH:MM:SS
    std::string text;            // UTF-8
    int fiscalBit = -1;          // the bit of the fiscal memory selection, -1 none
    int softwareKind = 0;        // the software events' item, 0 only under "all"
    bool configuration = false;  // listed among the configuration changes
  };
  std::vector<TEvent> events;
  int eventNumber = 0;
  // Cashiers: the list (printer code page), who is logged in, the shift's start.
  struct TCashier {
    std::string name;
    std::string password;
  };
  std::vector<TCashier> cashiers;
  std::string cashier;  // empty: nobody logged in
  std::string cashDesk;
  std::int64_t shiftSalesStart = 0;  // recordedSales + the day's sales at the shift's start
  int shiftReceiptsStart = 0;
  std::int64_t shiftCashIn = 0;
  std::int64_t shiftCashOut = 0;
  int shiftNumber = 1;
  std::string nextInspection;  // YYYY-MM-DD, empty until confirmed
  std::string serviceman;
};

}  // namespace kestra::emulator
