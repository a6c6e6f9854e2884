// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's commands of the status, information and device control pages: their
// handlers, the rows they add to the command table and what they keep while the printer runs
// (model_device.cpp).
#pragma once

#include <span>

#include "emulator/model_core.h"

namespace kestra::emulator {

class TDeviceCommands : protected virtual TModelCore {
 protected:
  TResult StatusOrReport(const TCommand& c, bool rateMarkersU);
  TResult LastDailyReport(const std::string& kind);
  TResult ProtectedMemoryState();
  TResult LastReceiptData(const TCommand& c);
  TResult Events(const TCommand& c) override;
  TResult SalePossibility(const TCommand& c);
  // "#m" without parameters: the exchange rate of a currency ("#m" with them is a report).
  TResult ExchangeRateQuery(const TCommand& c);
  TResult EftAuthorization(const TCommand& c);
  TResult PrintedPaper(const TCommand& c);
  TResult DrawerCounter(const TCommand& c);
  TResult ConnectedDisplays(const TCommand& c);
  TResult DeviceId(bool shortId);
  TResult NetworkInterfaces(const TCommand& c);
  TResult NetworkInterfaceState(const TCommand& c);
  TResult Dns(const TCommand& c);
  TResult ProcessState(const TCommand& c);
  TResult SelfTest(const TCommand& c);
  TResult PaperFeed(const TCommand& c);
  TResult EnterMenu(const TCommand& c);
  TResult Restart(const TCommand& c);
  TResult DeviceLog(const TCommand& c);
  TResult EReceiptState(const TCommand& c);
  TResult EDocument(const TCommand& c);
  TResult EDocumentDatabase(const TCommand& c);
  TResult RemoveRejectedEDocument(const TCommand& c);
  TResult OnlineSettings(const TCommand& c, bool program);
  TResult OnlineApiKey(const TCommand& c);
  TResult OnlineApiCertificate(const TCommand& c);
  TResult EftPayment(const TCommand& c);
  TResult EftPaymentState(const TCommand& c);
  bool DrawerOpen() const override;
  std::int64_t PrintedPaperMm();
  // Kept when a receipt is printed or cancelled, for the last receipt's data ("?l").
  void RememberLastReceipt(int receiptState, std::int64_t total) override;
  // Every command body received, for the device's transmission log ("?m").
  void LogTransmission(const ByteString& body) override;
  struct TLastReceipt {
    bool any = false;
    int state = 0;  // 2 closed, 3 cancelled
    int number = 0;
    int printout = 0;
    std::string date;
    std::int64_t total = 0;
    TTransaction tx;
  } lastReceipt_;
  struct TEDocumentRead {
    bool active = false;
    std::string key;                                  // "<number kind>/<number>/<contents>"
    std::vector<std::pair<int, std::string>> pieces;  // content kind, data
    std::size_t next = 0;
    std::size_t total = 0;
    int waits = 0;  // "nothing yet" answers still to give
    ByteString last;
  } edocument_;
  std::pair<int, int> eventRange_{0, -1};  // next record, last record
  int networkCursor_ = 0;
  std::vector<std::string> transmissionLog_;
  int eftState_ = 0;
  std::string eftAmount_;

 protected:
  // The rows this family adds to the command table.
  static const TCommandEntry kRows[];
  static const std::span<const TCommandEntry> kCommands;
};

}  // namespace kestra::emulator
