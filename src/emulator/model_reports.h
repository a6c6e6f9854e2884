// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's commands of the report, cash, cashier and article database pages: their
// handlers, the rows they add to the command table and what they keep while the printer runs
// (model_reports.cpp).
#pragma once

#include <span>

#include "emulator/model_core.h"

namespace kestra::emulator {

class TReportsCommands : protected virtual TModelCore {
 public:
  static constexpr std::size_t kDailyRecordsKept = 1830;
  static constexpr std::size_t kEventsKept = 1000;
  static constexpr std::size_t kMaxCashiers = 16;
  // The state of these pages as a JSON text, and back (std::runtime_error on a bad one).
  static std::string ReportsStateJson(const TReportsState& s);
  static void LoadReportsStateJson(const std::string& json, TReportsState& s);

 protected:
  void LogEvent(const std::string& text, int fiscalBit = -1, int softwareKind = 0,
                bool configuration = false) override;
  std::int64_t SalesSoFar() const;
  void StartShift();
  // The per-rate sales, VAT, total and counters of a report.
  void PrintSums(TDocumentBuilder& b, const std::array<std::int64_t, kRateCount>& totals,
                 const std::array<TTaxRate, kRateCount>& rates, int receipts, int cancelled,
                 std::uint32_t style) const override;
  TResult CashStateReport(const TCommand& c);
  TResult ShiftReport(const TCommand& c);
  TResult ShiftFormsReport(const TCommand& c, bool second);
  TResult PeriodicReport(const TCommand& c);
  TResult MonthlyReport(const TCommand& c);
  TResult SettlementReport(const TCommand& c);
  // Prints daily records as a periodic report: their sums, and each of them when `listRecords`.
  TResult PrintPeriodic(const std::string& title, bool fiscal, bool listRecords,
                        const std::string& range,
                        std::vector<const TPrinterState::TDailyRecord*> records);
  TResult EventsOrInspection(const TCommand& c);
  TResult NonResettingDailyReport(const TCommand& c);
  TResult Descriptors(const TCommand& c, bool query);
  TResult Cashier(const TCommand& c);
  TResult CashierLogout(const TCommand& c);
  TResult ArticleQuery(const TCommand& c);
  TResult ArticleClear(const TCommand& c);
  TResult ConfigurationChanges(const TCommand& c);
  TResult TestAllPrintouts(const TCommand& c);
  std::size_t articleCursor_ = 0;
  std::size_t cashierCursor_ = 0;
  std::vector<TPrinterState::TEvent> changeList_;
  std::size_t changeCursor_ = 0;

 protected:
  // The rows this family adds to the command table.
  static const TCommandEntry kRows[];
  static const std::span<const TCommandEntry> kCommands;
};

}  // namespace kestra::emulator
