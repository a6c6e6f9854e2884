// Copyright (c) 2026 Kestra workbench developers.
// The answers of the status, information and device control pages decoded
// into the lines their memos show. Plain functions: the pages, kestra-cli and
// the tests call them without a window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/bytes.h"
#include "protocol/errors.h"

namespace kestra::frames {

using protocol::ByteString;
using TLines = std::vector<std::string>;

// Lines joined as a memo shows them.
std::string JoinLines(const TLines& lines);

// --- Cash desk information (page 21) ---------------------------------------

inline constexpr const char* kCashDeskRequestItems[] = {
    "Odeślij informacje kasowe (HALVERN - stawki aktywne)",
    "Odeślij informacje kasowe (HALVERN - siedem stawek)",
    "Odeślij informacje kasowe (HALVERN ZGODNY - stawki aktywne)",
    "Odeślij informacje kasowe (HALVERN ZGODNY - siedem stawek)",
    "Odeślij informacje kasowe (MACEDONIA)",
    "Odeślij dodatkowe informacje",
    "Odeślij wartość bieżącego paragonu",
    "Odeślij informacje kasowe (HALVERN - €)",
    "Odeślij numer ostatniego dokumentu oraz ilość faktur (HALVERN)",
    "Odeślij numer ostatniego dokumentu oraz ilość faktur (HALVERN ZGODNY)",
    "Odeślij liczniki dokumentów",
};
struct TCashDeskInformation {
  TLines lines;
  // The status layout's last error: whether the printer's last status had an
  // error (nothing for the kinds without that field).
  std::optional<bool> lastStatusError;
};
// The answer to request kind `item` checked as the kind asks (frame only,
// frame and checksum, or none) and decoded. Raises the frame and checksum
// errors of the checks.
TCashDeskInformation DecodeCashDeskInformation(int item, const ByteString& answer);

// --- Device information (page 126) ------------------------------------------

inline constexpr const char* kDeviceInformationItems[] = {
    "Ogólne",
    "Szczegółowe dla pamięci fiskalnej (wersja 1)",
    "Szczegółowe dla pamięci fiskalnej (wersja 2)",
    "Szczegółowe dla pamięci fiskalnej (wersja 3)",
    "Szczegółowe dla pamięci fiskalnej (wersja 4)",
    "Stan akumulatora i zasilania",
    "Szczegóły dotyczące stanu zasilania, akumulatora i baterii",
    "Typ wyświetlacza",
    "Stan wydruku",
    "Stan szuflady",
    "Stan pamięci podręcznej",
    "Stan pamięci chronionej",
    "Stan bazy towarów",
    "Rodzaj portu komunikacyjnego",
    "Opcje producenta",
    "Parametry fiskalizacji",
    "Obsługiwane funcjonalności",
};
// `body`: the answer after the frame and checksum checks (its checksum may
// still follow). Raises EConvertError for a feature field that is no hex number.
TLines DecodeDeviceInformation(int item, const ByteString& body);

// --- Version, sale possibility, last daily report, small readouts ------------

// With `halvern` the "#V" answer of "1$v", else the "#R" answer of "#v".
TLines DecodeVersion(bool halvern, const ByteString& answer);
std::string DecodeSalePossibility(const ByteString& body);
TLines DecodeLastDailyReport(bool secondVersion, const ByteString& body);
// The first field after `mnemonic` up to "/" (pages 64 and 112); empty when
// the mnemonic is missing.
std::string FieldAfter(const ByteString& body, const std::string& mnemonic, char end = '/');
TLines DecodeEReceiptState(const ByteString& body);
// "Test nie został wykonany", "Błąd" or "OK" from a "#T" answer (framed).
std::string SelfTestResult(const ByteString& answer);

// --- Last receipt (page 76) ---------------------------------------------------

struct TLastReceiptPiece {
  enum class Tab { Summary, Lines, Deposits, PaymentForms, Transaction, None };
  Tab tab = Tab::None;
  TLines lines;
};
// Nothing when the answer holds no data (fewer than 4 characters once its frame
// and checksum are gone). Raises EInvalidPacketFrame for an unframed answer.
std::optional<TLastReceiptPiece> DecodeLastReceipt(const ByteString& answer);

// --- Events (page 124) -----------------------------------------------------------

// "Rekord nr <n>. <kind>" of one "40#X" record, nothing when the answer holds no
// record (the range is over).
std::optional<std::string> DecodeEvent(const ByteString& body, int recordNumber);
// The kind names by record kind number (from 1).
const std::vector<std::string>& EventKindNames();

// --- E-documents (page 196) ----------------------------------------------------

struct TEDocumentPiece {
  std::string status;
  std::string contentKind;
  std::string data;
};
// The fields of a good "!e" answer body; nothing when "!e" is missing.
std::optional<TEDocumentPiece> ParseEDocumentPiece(const ByteString& body);
// The message of a status that ends the run, empty for "0", "1" and "3".
std::string EDocumentStatusText(const std::string& status);

KESTRA_DECLARE_ERROR(EJwsError, protocol::EKestraError);
struct TJwsContents {
  std::string header;    // decoded JSON
  std::string metadata;  // decoded "jpkmetadata", empty when there is none
  std::string payload;   // the JSON indented, Windows-1250
};
// Raises EJwsError with a Polish message for a token that is not header.payload.signature,
// broken base64, a payload that does not inflate or is no JSON.
TJwsContents DecodeJws(const std::string& token);
// An answer for a message: its notation, or for more than 1024 bytes the first
// and last 100 bytes around " < n not logged bytes > " and " (n bytes)".
std::string ShortAnswerText(const ByteString& answer);

// --- Online API certificate (page 202) ------------------------------------------

KESTRA_DECLARE_ERROR(EPFXFileNotFound, protocol::EKestraError);
KESTRA_DECLARE_ERROR(EAES256KeyIsEmpty, protocol::EKestraError);
// The AES key of a "@NAAK" answer body; raises EKestraError for a missing
// mnemonic or a key that is not 32 bytes of base64 (the message never shows it).
ByteString DecodeOnlineApiKey(const ByteString& body);
struct TCertificateCommand {
  ByteString body;      // "@NASCP" ...
  std::string shownAs;  // what logs and displays show instead
};
// Reads `pfxFile` in blocks of 5700 bytes, encrypts `password` with `key` and
// `ivText`. Raises EPFXFileNotFound, EAES256KeyIsEmpty, or EKestraError for an
// unreadable or oversized file; no message shows a secret.
TCertificateCommand CertificateCommand(const std::string& pfxFile, const ByteString& password,
                                       const ByteString& ivText, const ByteString& key);
inline constexpr std::size_t kMaxPfxSize = 1u << 20;

// --- Generic settings answers ---------------------------------------------------

// The fields after `mnemonic` (separated by "/" and CR), each put after its
// label; fields beyond the labels are shown as "Pole <n>: ". Empty when the
// mnemonic is missing.
TLines LabelledFields(const ByteString& body, const std::string& mnemonic,
                      const std::vector<std::string>& labels);

}  // namespace kestra::frames
