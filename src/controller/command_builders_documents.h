// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of: the invoice and pharmacy receipt documents of the document editors and the
// generator. One plain function per command.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "controller/command_builders.h"

namespace kestra::controller {

// The invoice editor's opening of an invoice ("$h" with the invoice's eleven
// parameters). Texts are Windows-1250 and go through the options' character set.
struct TInvoiceHeader {
  // 0 "Faktura VAT (offline)", 1 "Faktura VAT (online)", 2 and 3 the pharmacy ones.
  int invoiceType = 0;
  std::vector<std::string> buyerLines;  // at most 8 are sent; none sends three empty lines
  int description = 0;                  // 0 none, 1 original, 2 original and copy
  bool margin = false;
  int formType = 0;
  std::string additionalCopies = "1";
  bool placeForSignatures = false;
  bool plInNip = false;
  std::string number, nip;
  std::optional<TReportDate> paymentDate;  // sent "dd-mm-yyyy"; year with four digits
  std::string paymentType, customer, seller, systemNumber, buyer;
};
// <X>;<n>;<T>;<description>;<margin>;<form>;<copies>;0;0;<signatures>;<PL>$h<number> CR, the
// buyer lines, NIP, payment date, payment type, customer, seller, system number, buyer (each CR).
TCommand InvoiceHeader(const TDocumentOptions& o, const TInvoiceHeader& h);

}  // namespace kestra::controller
