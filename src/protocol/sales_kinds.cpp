// Copyright (c) 2026 Kestra workbench developers.
#include "protocol/sales_kinds.h"

#include <array>

namespace kestra::protocol {

namespace {

// The array position is the payment-form number; the number-to-form and name-to-form lookups both
// depend on this order.
constexpr std::array<std::string_view, kPaymentFormCount> kPaymentFormNames = {
    "Gotówka",       "Karta",  "Czek",    "Bon",     "Inna",   "Kredyt",
    "Konto klienta", "Waluta", "Przelew", "Mobilna", "Voucher"};

}  // namespace

// An in-range number is cast straight to the form, so the enum's values must match the positions
// of the names.
std::optional<TPaymentForm> PaymentFormFromNumber(int number) {
  if (number < 0 || number >= kPaymentFormCount) {
    return std::nullopt;
  }
  return static_cast<TPaymentForm>(number);
}

std::string_view PaymentFormName(TPaymentForm form) {
  const int n = PaymentFormNumber(form);
  // A form outside the table's range gives an empty name rather than reading past the array.
  return n >= 0 && n < kPaymentFormCount ? kPaymentFormNames[static_cast<std::size_t>(n)]
                                         : std::string_view();
}

std::optional<TPaymentForm> PaymentFormFromName(std::string_view name) {
  for (int n = 0; n < kPaymentFormCount; ++n) {
    // The match is exact and case-sensitive, so "gotówka" finds nothing.
    if (kPaymentFormNames[static_cast<std::size_t>(n)] == name) {
      return static_cast<TPaymentForm>(n);
    }
  }
  return std::nullopt;
}

std::optional<TCustomerIdType> CustomerIdTypeFromNumber(int number) {
  // Numbers from 0 up to PESEL's number are accepted, and any other value gives nothing.
  if (number < 0 || number > CustomerIdTypeNumber(TCustomerIdType::Pesel)) {
    return std::nullopt;
  }
  return static_cast<TCustomerIdType>(number);
}

std::optional<int> InvoiceIdentifierPosition(TCustomerIdType type) {
  if (type == TCustomerIdType::None) {
    return std::nullopt;
  }
  // The invoice position is the type's number less one. CustomerIdTypeFromInvoicePosition undoes
  // this for positions 0 to 2 by adding one back.
  return CustomerIdTypeNumber(type) - 1;
}

std::optional<TCustomerIdType> CustomerIdTypeFromInvoicePosition(int position) {
  if (position < 0 || position > 2) {
    return std::nullopt;
  }
  return static_cast<TCustomerIdType>(position + 1);
}

std::string_view CustomerIdTypeName(TCustomerIdType type) {
  switch (type) {
    case TCustomerIdType::Nip:
      return "NIP";
    case TCustomerIdType::Regon:
      return "REGON";
    case TCustomerIdType::Pesel:
      return "PESEL";
    case TCustomerIdType::None:
      break;
  }
  // None gives an empty name.
  return {};
}

// Only the digit count is checked: NIP needs 10 digits, REGON 9 or 14, and PESEL 11. None fits no
// length.
bool IdentifierLengthFits(TCustomerIdType type, std::size_t digits) {
  switch (type) {
    case TCustomerIdType::Nip:
      return digits == 10;
    case TCustomerIdType::Regon:
      return digits == 9 || digits == 14;
    case TCustomerIdType::Pesel:
      return digits == 11;
    case TCustomerIdType::None:
      break;
  }
  return false;
}

}  // namespace kestra::protocol
