// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's commands of the fiscal memory readout: their handlers, the rows they add
// to the command table and what they keep while the printer runs (model_fiscal.cpp).
#pragma once

#include <span>

#include "emulator/model_core.h"

namespace kestra::emulator {

class TFiscalMemoryCommands : protected virtual TModelCore {
 public:
  static constexpr std::size_t kFiscalRecordsKept = 8192;
  // The state of the fiscal memory as a JSON text, and back (std::runtime_error on a bad one).
  static std::string FiscalMemoryStateJson(const TFiscalMemoryState& s);
  static void LoadFiscalMemoryStateJson(const std::string& json, TFiscalMemoryState& s);
  // A RAM reset done at the printer's keyboard (service mode): the day's
  // totals and counters cleared and the reset written to the fiscal memory.
  // False (nothing done) while a receipt is open.
  bool ResetRam(int reason = 1);
  // Whether "<code>#s" belongs to the fiscal memory readout.
  static bool IsFiscalMemoryCode(const std::string& code);

 protected:
  TResult FiscalMemoryReadout(const TCommand& c) override;
  // What the other commands write into the fiscal memory (nothing while the
  // printer is not fiscal, in training or read-only).
  void AppendDailyFiscalRecord(const TPrinterState::TDailyRecord& report) override;
  void AppendRatesFiscalRecord() override;
  void AppendServiceFiscalRecord(int reason) override;
  void AppendCurrencyFiscalRecord(const std::string& when, const std::string& name,
                                  std::int64_t rate) override;
  bool WritesFiscalMemory() const;
  TPrinterState::TFiscalRecord& NewFiscalRecord(TPrinterState::TFiscalRecord::Kind kind);
  // Writes the change of currency set before once its time has come.
  void ApplyDueCurrencyChange();
  // The readout in progress: the start code that chose the format and the
  // index of the next record in `fiscalMemory`.
  struct TFiscalReadout {
    bool active = false;
    int startCode = 0;
    std::size_t next = 0;
  } fiscalReadout_;

 protected:
  // The rows this family adds to the command table.
  static const std::span<const TCommandEntry> kCommands;
};

}  // namespace kestra::emulator
