// Copyright (c) 2026 Kestra workbench developers.
// The pharmacy receipt file (".apt"): the pharmacy receipt editor's document.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/ini_document.h"

namespace kestra::documents {

inline constexpr int kPharmacyLineRows = 299;  // grid rows 1 … 299 under the header row
inline constexpr int kPharmacyColumns = 6;     // name, quantity, VAT, price, payment, prescription

inline constexpr const char* kPharmacyFileExtension = "apt";
inline constexpr const char* kPharmacyFileFilter =
    "Pliki paragonów aptecznych (*.apt)|*.apt|Wszystkie pliki (*.*)|*.*";

using TPharmacyRow = std::array<std::string, kPharmacyColumns>;

// Everything a pharmacy receipt file holds; every key has a fixed default.
struct TPharmacyDocument {
  bool online = true;                    // "Sprzedaż On-Line"
  std::vector<std::string> footerLines;  // section "Extra lines"
  // Section "Receipt lines": written up to the first row with an empty name;
  // read as all kPharmacyLineRows rows ("¨" and absent cells empty).
  std::vector<TPharmacyRow> lines;
  std::string cash = "0";  // "Wpłata [zł]"
  std::string cashier = "00A";
  std::string copyCount = "1";
  bool operator==(const TPharmacyDocument&) const = default;
};

struct TPharmacyFileRead {
  TPharmacyDocument document;
  std::vector<std::string> warnings;  // Polish, what could not be used
  bool fileFound = false;
};

// Never throws for a damaged or foreign file.
TPharmacyFileRead ReadPharmacyFile(const std::filesystem::path& path);
TPharmacyFileRead ReadPharmacy(const TIniDocument& ini);
// Key by key into the file: other sections stay, "Extra lines" and "Receipt
// lines" are erased first. Atomic; EDocumentFileError on failure.
void WritePharmacyFile(const std::filesystem::path& path, const TPharmacyDocument& receipt);
void WritePharmacy(TIniDocument& ini, const TPharmacyDocument& receipt);

}  // namespace kestra::documents
