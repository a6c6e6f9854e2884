// Copyright (c) 2026 Kestra workbench developers.
// Command builders of the setting-up pages: plain functions over the pages' values
// (TValues in, command bodies out), testable without any window or printer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frames/page_builders.h"
#include "protocol/errors.h"

namespace kestra::frames {

// A tax rate the printer would refuse ("Nieprawidłowa stawka PTU (100)").
KESTRA_DECLARE_ERROR(EInvalidTaxRate, protocol::EKestraError);
// An exchange rate that is not a number ("Błędna wartość kursu ...").
KESTRA_DECLARE_ERROR(EInvalidExchangeRate, protocol::EKestraError);
// Any other input of a setting-up page that cannot form a command.
KESTRA_DECLARE_ERROR(ESetupInputError, protocol::EKestraError);

// --- Tax rates (pages 2 and 111) ------------------------------------------------

std::vector<std::string> TaxRatesVersionItems();      // "1, 2, 3", "4", "HALVERN", ...
std::vector<std::string> TaxRatesCommandTypeItems();  // the four variants
std::vector<std::string> TaxRatesCountItems();        // "0 (4) definiowane stawki" ...
std::vector<std::string> TaxRatesPrecisionItems();
std::vector<std::string> TaxRatesConfirmationItems();
enum TTaxRatesVersion { trvV123, trvV4, trvHalvern, trvMacedonian, trvKosovo };
// Which of the rate inputs A..G the version and the variant send.
int TaxRatesSent(const TValues& values);
// One rate as sent: the exempt and inactive codes of the version, or the
// trimmed number; EInvalidTaxRate for anything else.
std::string TaxRateText(const std::string& typed, bool version4);
// Page 2: "$p" / "1$p" with the rates of the chosen variant.
TPackets SetTaxRatesPackets(const TValues& values, const controller::TDocumentOptions& o);

// Page 111: prepared rates applied by the printer at a given time.
std::vector<std::string> PreparedRatesActionItems();
TPackets PreparedRatesPackets(const TValues& values, const controller::TDocumentOptions& o);
TPackets PreparedRatesQuery(const TValues& values, const controller::TDocumentOptions& o);
TValues ParsePreparedRates(const ByteString& body);

// --- Fiscalization (page 4) --------------------------------------------------------

std::vector<std::string> FiscalVersionItems();
enum TFiscalVersion { fvPolish, fvMacedonian, fvKosovo, fvOnlineFirst, fvOnlineAfterExchange };
std::vector<std::string> FiscalModeItems();
std::vector<std::string> PricePrecisionItems();
std::vector<std::string> CashRegisterCategoryItems();
std::vector<std::string> ReceiptNumberingItems();
std::vector<std::string> CashRegisterUseItems();
std::vector<std::string> CashRegisterOwnershipItems();
inline bool IsOnlineFiscalVersion(int version) {
  return version == fvOnlineFirst || version == fvOnlineAfterExchange;
}
// "$n" or "@f" as the version asks; ESetupInputError with the page's message
// for a missing choice.
TPackets FiscalizationPackets(const TValues& values, const controller::TDocumentOptions& o);
// The identifier as the online fiscalization sends it when patched: the
// Windows-1250 bytes with "Ł" (0xA3) written as its two UTF-8 bytes.
ByteString PatchedIdentifier(const std::string& utf8);

// --- End of fiscal mode (page 37) --------------------------------------------------

std::vector<std::string> EndFiscalModeItems();
std::vector<std::string> SettlementReportItems();
TPackets EndFiscalModePackets(const TValues& values, const controller::TDocumentOptions& o);
extern const char* const kEndFiscalModeWarning;

// --- Currency (pages 39, 93, 94) --------------------------------------------------

TPackets ExchangeRatePackets(const TValues& values, const controller::TDocumentOptions& o);
TPackets CurrencyChangePackets(const TValues& values, const controller::TDocumentOptions& o);
std::vector<std::string> ConversionPrintModeItems();
// `now` is the computer's time the command carries.
TPackets ConversionPrintModePackets(const TValues& values, const controller::TDocumentOptions& o,
                                    const TDateTime& now);

// --- Discount calculation method (page 197) ----------------------------------------

std::vector<std::string> ConcessionTaskItems();
std::vector<std::string> ConcessionMethodItems();
TPackets ConcessionMethodPackets(const TValues& values, const controller::TDocumentOptions& o);
TPackets ConcessionMethodQuery(const TValues& values, const controller::TDocumentOptions& o);
TValues ParseConcessionMethod(const ByteString& body);

// --- Display (page 88) -------------------------------------------------------------

// One slider's range and start value; `min >= max` means the device has no such setting.
struct TSliderRange {
  int min = 0;
  int max = 0;
  int start = 0;
  bool Enabled() const { return min < max; }
};
struct TDisplayDevice {
  const char* text;
  bool twoDisplays;
  TSliderRange serviceContrast, serviceBacklight, customerContrast, keyboardBacklight;
};
const std::vector<TDisplayDevice>& DisplayDevices();
std::vector<std::string> DisplayDeviceItems();
constexpr int kDisplayDeviceStart = 10;
TPackets ContrastAndBacklightPackets(const TValues& values, const controller::TDocumentOptions& o);

// --- Server addresses and certificates (pages 140, 141, 157) ----------------------

std::vector<std::string> ServerKindItems();
TPackets ServerAddressPackets(const TValues& values, const controller::TDocumentOptions& o);
TPackets ServerAddressQuery(const TValues& values, const controller::TDocumentOptions& o);
TValues ParseServerAddress(const ByteString& body);
TPackets CertificatesPackets(const TValues& values, const controller::TDocumentOptions& o);
std::vector<std::string> CertificateKindItems();
TPackets CertificateFilePackets(const TValues& values, const controller::TDocumentOptions& o);
TPackets CertificateFileQuery(const TValues& values, const controller::TDocumentOptions& o);
TValues ParseCertificateFile(const ByteString& body);

// --- Printing (pages 19, 201) -----------------------------------------------------

std::vector<std::string> CutterModeItems();
std::vector<std::string> PaperFeedItems();
TPackets CutterAndPaperFeedPackets(const TValues& values, const controller::TDocumentOptions& o);
std::vector<std::string> NonFiscalOptionNames();
TPackets NonFiscalOptionsPackets(const TValues& values, const controller::TDocumentOptions& o);

// --- Hidden producer and device pages (5, 85, 87, 106, 156, 158, 162, 206, 207, 209, 210)

std::vector<std::string> ProducerProtocolItems();
TPackets ProducerDataPackets(const TValues& values, const controller::TDocumentOptions& o);
TPackets NetworkSettingsPackets(const TValues& values, const controller::TDocumentOptions& o);
std::vector<std::string> NetworkServiceItems();
std::vector<std::string> NetworkProtocolItems();
TPackets SerialNumberPackets(const TValues& values, const controller::TDocumentOptions& o);
std::vector<std::string> LanguageItems();
TPackets LanguagePackets(const TValues& values, const controller::TDocumentOptions& o);
std::vector<std::string> UsbTypeItems();
TPackets UsbSettingsPackets(const TValues& values, const controller::TDocumentOptions& o);
TPackets UsbSettingsQuery(const TValues& values, const controller::TDocumentOptions& o);
TValues ParseUsbSettings(const ByteString& body);
TPackets MacPackets(const TValues& values, const controller::TDocumentOptions& o);
// The MAC number after `mac` (12 hex digits, separators kept); nothing when it is not one.
std::optional<std::string> NextMac(const std::string& mac);
TPackets AutoPowerOffPackets(const TValues& values, const controller::TDocumentOptions& o);
TPackets AutoPowerOffQuery(const TValues& values, const controller::TDocumentOptions& o);
TValues ParseAutoPowerOff(const ByteString& body);
TPackets ActivityMonitorPackets(const TValues& values, const controller::TDocumentOptions& o);
TPackets ActivityMonitorQuery(const TValues& values, const controller::TDocumentOptions& o);
TValues ParseActivityMonitor(const ByteString& body);
TPackets QrCodeTextPackets(const TValues& values, const controller::TDocumentOptions& o);
TPackets DisplayQrCodePackets(const TValues& values, const controller::TDocumentOptions& o);

}  // namespace kestra::frames
