// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's commands of the setting-up pages: clock, tax rates, currency,
// fiscalization, display, printing, network and online-service settings: their handlers, the rows
// they add to the command table and what they keep while the printer runs (model_setup.cpp).
#pragma once

#include <span>

#include "emulator/model_core.h"

namespace kestra::emulator {

class TSetupCommands : protected virtual TModelCore {
 protected:
  TResult Fiscalize(const TCommand& c) override;
  TResult FiscalizeOnline(const TCommand& c);
  TResult EndFiscalMode(const TCommand& c);
  TResult PreparedRates(const TCommand& c);
  // Programs the prepared rates once their time has come (and the day's sales allow it).
  void ApplyDuePreparedRates() override;
  TResult ConcessionMethod(const TCommand& c);
  TResult ExchangeRate(const TCommand& c);
  TResult CurrencyChange(const TCommand& c);
  TResult DisplaySettings(const TCommand& c);
  TResult CutterAndFeed(const TCommand& c);
  TResult ServerAddress(const TCommand& c, bool read);
  TResult Certificates(const TCommand& c, bool withTime);
  TResult CertificateFile(const TCommand& c, bool read);
  TResult MacNumber(const TCommand& c);
  TResult UsbSettings(const TCommand& c, bool read);
  TResult NetworkAddresses(const TCommand& c);
  TResult NetworkService(const TCommand& c);
  TResult SerialNumber(const TCommand& c);
  TResult AutoPowerOff(const TCommand& c);
  TResult ActivityMonitor(const TCommand& c, bool read);
  TResult SettingsOnly(const TCommand& c, const char* key, std::size_t fields);
  TResult ProducerData(const TCommand& c);
  TResult Language(const TCommand& c);
  // Whether a printer whose fiscal mode ended still takes the command.
  static bool AllowedWhenReadOnly(const std::string& mnemonic);
  // A one-page printout of the setting-up commands: title and lines (UTF-8).
  void PrintSetupNote(const std::string& title, const std::vector<std::string>& lines);

 protected:
  // The rows this family adds to the command table.
  static const TCommandEntry kRows[];
  static const std::span<const TCommandEntry> kCommands;
};

}  // namespace kestra::emulator
