// Copyright (c) 2026 Kestra workbench developers.
// What the setting-up pages' window classes tell the tests and the window.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestra::frames {

class TBasicFrame;

// The tax offices page 4 lists now ("NAME (code)"), after its filter.
std::vector<std::string> FiscalizationTaxOfficeCaptions(TBasicFrame* page);
// The offices of the built-in list.
std::size_t BuiltInTaxOfficeCount();

}  // namespace kestra::frames
