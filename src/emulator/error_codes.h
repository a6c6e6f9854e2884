// Copyright (c) 2026 Kestra workbench developers.
// The printer error numbers the emulator reports (descriptions: protocol/printer_errors.h).
#pragma once

namespace kestra::emulator {

// Error numbers of the printer error table that the emulated printer sets.
namespace err {
inline constexpr int kNone = 0;
inline constexpr int kClockNotSet = 1;
inline constexpr int kTransmission = 2;
inline constexpr int kParameterCount = 3;
inline constexpr int kParameter = 4;
inline constexpr int kClock = 5;
inline constexpr int kDate = 7;
inline constexpr int kSalesMustBeZero = 8;
inline constexpr int kRateCount = 11;
inline constexpr int kHeader = 12;
inline constexpr int kReceiptText = 15;
inline constexpr int kItemName = 16;
inline constexpr int kItemQuantity = 17;
inline constexpr int kItemRate = 18;
inline constexpr int kItemPrice = 19;
inline constexpr int kItemValue = 20;
inline constexpr int kReceiptNotStarted = 21;
inline constexpr int kStorno = 22;
inline constexpr int kLineCount = 23;
inline constexpr int kPrintBufferOverflow = 24;
inline constexpr int kCashierText = 25;
inline constexpr int kPaymentAmount = 26;
inline constexpr int kTotalOrDiscount = 27;
inline constexpr int kTotalizerOverflow = 28;
inline constexpr int kEndNotStarted = 29;
inline constexpr int kPaymentValue = 30;
inline constexpr int kCashOverflow = 31;
inline constexpr int kValueOrText = 34;
inline constexpr int kZeroSale = 35;
inline constexpr int kRateSymbol = 39;
inline constexpr int kAmount = 51;
inline constexpr int kNotAllowedInState = 82;
inline constexpr int kDepositValue = 83;
inline constexpr int kPaymentsSent = 91;
inline constexpr int kArticleDatabaseFull = 92;
inline constexpr int kSaleAmountOverflow = 94;
inline constexpr int kInTransaction = 95;
inline constexpr int kPaperOut = 999;
inline constexpr int kAlreadyStarted = 1002;
inline constexpr int kDiscount = 1004;
inline constexpr int kInvalidData = 1005;
inline constexpr int kNotFiscal = 1006;
inline constexpr int kRatesNotSet = 1007;
inline constexpr int kNoMechanism = 1017;
inline constexpr int kUnknownCommand = 1022;
inline constexpr int kInvalidCommand = 1023;
inline constexpr int kFiscalMemoryFull = 1029;
inline constexpr int kWrongMode = 1031;
inline constexpr int kBusy = 1034;
inline constexpr int kNotEnoughCash = 1140;
// "Błąd krytyczny": the emulator itself failed (a fault of this program, not a
// refusal of the printer); see docs/emulator.md.
inline constexpr int kEmulatorFault = 9999;
}  // namespace err

}  // namespace kestra::emulator
