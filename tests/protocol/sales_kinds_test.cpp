// Copyright (c) 2026 Kestra workbench developers.
// Payment forms and buyer identifier types: numbers and names both ways.
#include <gtest/gtest.h>

#include "protocol/sales_kinds.h"

namespace kestra::protocol {
namespace {

// Each form is checked in all four directions, number to form, form to number, form to name and
// name to form, so a table edit that breaks only one mapping still shows up.
TEST(SalesKindsTest, PaymentFormsByNumberAndName) {
  struct Case {
    int number;
    const char* name;
    TPaymentForm form;
  };
  const Case cases[] = {
      {0, "Gotówka", TPaymentForm::Cash},
      {1, "Karta", TPaymentForm::Card},
      {2, "Czek", TPaymentForm::Cheque},
      {3, "Bon", TPaymentForm::Coupon},
      {4, "Inna", TPaymentForm::Other},
      {5, "Kredyt", TPaymentForm::Credit},
      {6, "Konto klienta", TPaymentForm::CustomerAccount},
      {7, "Waluta", TPaymentForm::Currency},
      {8, "Przelew", TPaymentForm::Transfer},
      {9, "Mobilna", TPaymentForm::Mobile},
      {10, "Voucher", TPaymentForm::Voucher},
  };
  // Adding a payment form without a row here stops the build, since the row count must equal
  // kPaymentFormCount.
  static_assert(std::size(cases) == kPaymentFormCount);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PaymentFormNumber(c.form), c.number);
    EXPECT_EQ(PaymentFormFromNumber(c.number), c.form);
    EXPECT_EQ(PaymentFormName(c.form), c.name);
    EXPECT_EQ(PaymentFormFromName(c.name), c.form);
  }
  // Numbers run 0 to 10 without gaps; anything outside gives nullopt rather than a default form.
  for (const int outside : {-1, 11, 100}) {
    EXPECT_EQ(PaymentFormFromNumber(outside), std::nullopt) << outside;
  }
  // Names are exact: the grid's text is compared as typed.
  for (const char* other : {"", "karta", "Karta ", "Gotówką"}) {
    EXPECT_EQ(PaymentFormFromName(other), std::nullopt) << other;
  }
}

// None maps to number 0 with an empty name and no invoice position; the others sit one lower on
// the invoice than their number, NIP 1 at position 0 up to PESEL 3 at 2.
TEST(SalesKindsTest, CustomerIdentifierTypes) {
  struct Case {
    TCustomerIdType type;
    int number;
    std::optional<int> invoicePosition;
    const char* name;
  };
  const Case cases[] = {
      {TCustomerIdType::None, 0, std::nullopt, ""},
      {TCustomerIdType::Nip, 1, 0, "NIP"},
      {TCustomerIdType::Regon, 2, 1, "REGON"},
      {TCustomerIdType::Pesel, 3, 2, "PESEL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(CustomerIdTypeNumber(c.type), c.number);
    EXPECT_EQ(CustomerIdTypeFromNumber(c.number), c.type);
    EXPECT_EQ(InvoiceIdentifierPosition(c.type), c.invoicePosition);
    // Only types with a position are mapped back, since None has no position to look up.
    if (c.invoicePosition) {
      EXPECT_EQ(CustomerIdTypeFromInvoicePosition(*c.invoicePosition), c.type);
    }
    EXPECT_EQ(CustomerIdTypeName(c.type), c.name);
  }
  EXPECT_EQ(CustomerIdTypeFromNumber(4), std::nullopt);
  EXPECT_EQ(CustomerIdTypeFromNumber(-1), std::nullopt);
  EXPECT_EQ(CustomerIdTypeFromInvoicePosition(3), std::nullopt);
  EXPECT_EQ(CustomerIdTypeFromInvoicePosition(-1), std::nullopt);
}

// NIP takes exactly 10 digits, REGON 9 or 14 but nothing between, PESEL 11, and None fits no
// length, not even zero.
TEST(SalesKindsTest, IdentifierLengths) {
  struct Case {
    TCustomerIdType type;
    std::size_t digits;
    bool fits;
  };
  const Case cases[] = {
      {TCustomerIdType::Nip, 10, true},   {TCustomerIdType::Nip, 9, false},
      {TCustomerIdType::Nip, 11, false},  {TCustomerIdType::Regon, 9, true},
      {TCustomerIdType::Regon, 14, true}, {TCustomerIdType::Regon, 10, false},
      {TCustomerIdType::Pesel, 11, true}, {TCustomerIdType::Pesel, 10, false},
      {TCustomerIdType::None, 0, false},  {TCustomerIdType::None, 10, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdentifierLengthFits(c.type, c.digits), c.fits)
        << CustomerIdTypeName(c.type) << " " << c.digits;
  }
}

}  // namespace
}  // namespace kestra::protocol
