// Copyright (c) 2026 Kestra workbench developers.
// The pharmacy receipt file (".apt") read and written key by key.
#include "documents/pharmacy_file.h"

#include "documents/ini_document_grid.h"

namespace kestra::documents {
namespace {
// Section names of the ".apt" file.
constexpr const char* kType = "Type";
constexpr const char* kExtraLines = "Extra lines";
constexpr const char* kReceiptLines = "Receipt lines";
constexpr const char* kEnding = "Ending";
}  // namespace

TPharmacyFileRead ReadPharmacy(const TIniDocument& ini) {
  TPharmacyFileRead result;
  TPharmacyDocument& doc = result.document;
  TIniReader in(ini, result.warnings);
  // Checked values (the flag and the copy count) go through TIniReader, which records its warnings
  // in result.warnings. Plain strings are read with their fixed defaults.
  doc.online = in.Bool(kType, "ONLINE", true);
  // The keys are ignored; the lines are kept in the order SectionValues returns them.
  for (auto& [key, value] : ini.SectionValues(kExtraLines))
    doc.footerLines.push_back(value);
  doc.lines =
      ReadGridSection<kPharmacyColumns>(ini, kReceiptLines, kPharmacyLineRows, 0, result.warnings);
  // Cash and cashier are taken as raw text; ValidatePharmacySend checks them only before sending.
  doc.cash = ini.ReadString(kEnding, "Cash", "0");
  doc.cashier = ini.ReadString(kEnding, "Cashier", "00A");
  doc.copyCount = in.Count(kEnding, "CopyCount", "1");
  return result;
}

TPharmacyFileRead ReadPharmacyFile(const std::filesystem::path& path) {
  TIniDocument ini;
  const bool found = ini.LoadFromFile(path);
  TPharmacyFileRead result = ReadPharmacy(ini);
  result.fileFound = found;
  AddLoadWarnings(ini, path, found, result.warnings);
  return result;
}

void WritePharmacy(TIniDocument& ini, const TPharmacyDocument& receipt) {
  ini.WriteBool(kType, "ONLINE", receipt.online);
  // Erasing first means a shorter footer leaves no stale numbered keys from a longer one.
  ini.EraseSection(kExtraLines);
  for (std::size_t i = 0; i < receipt.footerLines.size(); ++i) {
    ini.WriteString(kExtraLines, std::to_string(i), receipt.footerLines[i]);
  }
  WriteGridSection<kPharmacyColumns>(ini, kReceiptLines, receipt.lines, kPharmacyLineRows, 0);
  ini.WriteString(kEnding, "Cash", receipt.cash);
  ini.WriteString(kEnding, "Cashier", receipt.cashier);
  ini.WriteString(kEnding, "CopyCount", receipt.copyCount);
}

void WritePharmacyFile(const std::filesystem::path& path, const TPharmacyDocument& receipt) {
  TIniDocument ini;
  // The existing file is loaded first so that sections this code does not write survive. A missing
  // file simply starts an empty document.
  ini.LoadFromFile(path);
  WritePharmacy(ini, receipt);
  ini.SaveToFile(path);
}

}  // namespace kestra::documents
