// Copyright (c) 2026 Kestra workbench developers.
// The list of Polish tax offices the fiscalization page offers: code, name and voivodeship,
// shipped with the program as data (data/tax-offices.csv, compiled in as a Qt resource).
#pragma once

#include <string>
#include <vector>

namespace kestra::frames {

struct TTaxOffice {
  std::string code;  // four digits
  std::string name;
  std::string voivodeship;
  bool operator==(const TTaxOffice&) const = default;
};

// "code;name;voivodeship" lines (UTF-8) after a header line. Lines that are not one
// (a wrong field count, a code that is not four digits, an empty name) are skipped and
// counted in `skipped`.
std::vector<TTaxOffice> ParseTaxOffices(const std::string& csv, int* skipped = nullptr);

// "NAME (code)", as the list shows an office.
std::string TaxOfficeCaption(const TTaxOffice& office);

// The offices whose caption or voivodeship holds `filter`, letters compared without case
// (Polish letters included); all of them for an empty filter.
std::vector<TTaxOffice> FilterTaxOffices(const std::vector<TTaxOffice>& offices,
                                         const std::string& filter);

}  // namespace kestra::frames
