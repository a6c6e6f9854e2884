// Copyright (c) 2026 Kestra workbench developers.
// The invoice editor's header command as a table of cases.
#include <gtest/gtest.h>

#include <string>

#include "controller/command_builders_documents.h"

namespace kestra::controller {
namespace {

TEST(InvoiceHeader, ParametersAndFields) {
  TDocumentOptions o;
  o.characterSet = protocol::CharacterSet::Windows1250;
  struct Case {
    const char* name;
    TInvoiceHeader h;
    std::string body;
  };
  TInvoiceHeader pharmacyOnline;
  pharmacyOnline.invoiceType = 3;
  pharmacyOnline.buyerLines = {"ul. D\xB3uga 1", "00-001 Warszawa"};  // Windows-1250
  pharmacyOnline.description = 1;
  pharmacyOnline.margin = true;
  pharmacyOnline.formType = 2;
  pharmacyOnline.plInNip = true;
  pharmacyOnline.number = "FV/1";
  pharmacyOnline.nip = "1234563218";
  pharmacyOnline.paymentDate = TReportDate{2026, 3, 7};
  pharmacyOnline.buyer = "Apteka";
  TInvoiceHeader bare;
  bare.number = "7";
  bare.placeForSignatures = true;
  bare.additionalCopies = "0";
  TInvoiceHeader many;
  many.invoiceType = 1;
  many.number = "8";
  for (int i = 1; i <= 10; ++i) {
    many.buyerLines.push_back(std::to_string(i));
  }
  const Case cases[] = {
      {"pharmacy on-line, two lines, all switches", pharmacyOnline,
       "0;2;2;1;1;2;1;0;0;1;1$hFV/1\rul. D\xB3uga 1\r00-001 "
       "Warszawa\r1234563218\r07-03-2026\r\r\r\r"
       "\rApteka\r"},
      {"no buyer lines send three empty ones", bare,
       "1;3;1;0;0;0;0;0;0;0;0$h7\r\r\r\r\r\r\r\r\r\r\r"},
      {"at most eight buyer lines", many,
       "0;8;1;0;0;0;1;0;0;1;0$h8\r1\r2\r3\r4\r5\r6\r7\r8\r\r\r\r\r\r\r\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InvoiceHeader(o, c.h).body, c.body) << c.name;
  }
}

}  // namespace
}  // namespace kestra::controller
