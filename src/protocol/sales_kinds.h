// Copyright (c) 2026 Kestra workbench developers.
// Payment forms and buyer identifier types as the printer numbers them, with the one place their
// numbers and names are converted.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestra::protocol {

// A payment form by its number on the wire (the payment rows of "$y", "$b", the cash in and out
// forms, the receipt readout). "Bon" is the coupon; "Voucher" the later form 10.
enum class TPaymentForm : int {
  Cash = 0,
  Card = 1,
  Cheque = 2,
  Coupon = 3,
  Other = 4,
  Credit = 5,
  CustomerAccount = 6,
  Currency = 7,
  Transfer = 8,
  Mobile = 9,
  Voucher = 10,
};
inline constexpr int kPaymentFormCount = 11;

constexpr int PaymentFormNumber(TPaymentForm form) {
  return static_cast<int>(form);
}
// Nothing for a number no form has.
std::optional<TPaymentForm> PaymentFormFromNumber(int number);
// The name the payment grids offer and the printer prints: "Gotówka", "Karta", ... "Voucher".
std::string_view PaymentFormName(TPaymentForm form);
// The form of an exact name; nothing for any other text.
std::optional<TPaymentForm> PaymentFormFromName(std::string_view name);

// The type of the buyer's identifier. The numbers are those of the receipt opening's customer
// field and of "100;<n>$z" (0: no identifier); the invoice options ("@c") count the same types
// from 0 (NIP 0, REGON 1, PESEL 2).
enum class TCustomerIdType : int { None = 0, Nip = 1, Regon = 2, Pesel = 3 };

constexpr int CustomerIdTypeNumber(TCustomerIdType type) {
  return static_cast<int>(type);
}
std::optional<TCustomerIdType> CustomerIdTypeFromNumber(int number);
// The invoice options' position of a type: NIP 0, REGON 1, PESEL 2 (nothing for None).
std::optional<int> InvoiceIdentifierPosition(TCustomerIdType type);
std::optional<TCustomerIdType> CustomerIdTypeFromInvoicePosition(int position);
// "NIP", "REGON", "PESEL" ("" for None).
std::string_view CustomerIdTypeName(TCustomerIdType type);
// Whether an identifier of `digits` digits can be of the type: NIP 10, REGON 9 or 14, PESEL 11.
bool IdentifierLengthFits(TCustomerIdType type, std::size_t digits);

}  // namespace kestra::protocol
