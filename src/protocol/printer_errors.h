// Copyright (c) 2026 Kestra workbench developers.
// The printer error tables and ErrorText, shared by the controller, the pages and the emulator.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestra::protocol {

// One printer error code and its description.
struct TErrorData {
  int code;
  std::string_view description;
};

// The general table (253 rows, ascending codes) and the pharmacy printers' table.
std::span<const TErrorData> PrinterErrors();
std::span<const TErrorData> PharmacyPrinterErrors();

// The description of a code: the general table first, then the pharmacy one.
std::optional<std::string_view> FindErrorDescription(int code);

// The description; "Brak błędu" for code 0 (no error), "Nieznany błąd o kodzie %d"
// for a code in neither table.
// (The GUI passes the result through its translator before showing it.)
std::string ErrorText(int code);

}  // namespace kestra::protocol
