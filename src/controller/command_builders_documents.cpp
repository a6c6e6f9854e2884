// Copyright (c) 2026 Kestra workbench developers.
#include "controller/command_builders_documents.h"

#include <fmt/format.h>

#include <algorithm>

namespace kestra::controller {

// The invoice type is clamped to 0..3 before it picks the first and third parameters, so an
// out-of-range 7 is sent as type 3 and -1 as type 0.
TCommand InvoiceHeader(const TDocumentOptions& o, const TInvoiceHeader& h) {
  constexpr char CR = '\r';
  const int type = std::clamp(h.invoiceType, 0, 3);
  const std::size_t sent = std::min<std::size_t>(h.buyerLines.size(), 8);
  // With no buyer lines, n is 3: the count sent is 3 and the loop below writes three empty
  // CR-ended lines. With more than eight lines, the rest are dropped.
  const std::size_t n = sent == 0 ? 3 : sent;
  // Off-line types open with 1, on-line with 0; the pharmacy ones are kind 2.
  ByteString body =
      fmt::format("{};{};{};{};{};{};{};0;0;{};{}$h", type % 2 == 0 ? 1 : 0, n, type < 2 ? 1 : 2,
                  h.description, h.margin ? 1 : 0, h.formType, h.additionalCopies,
                  h.placeForSignatures ? 0 : 1, h.plInNip ? 1 : 0);
  body += o.Convert(h.number) + CR;
  for (std::size_t i = 0; i < n; ++i) {
    body += (i < sent ? o.Convert(h.buyerLines[i]) : ByteString()) + CR;
  }
  body += o.Convert(h.nip) + CR;
  // Without a payment date, only the CR below goes out, so the field stays empty but keeps its
  // place.
  if (h.paymentDate) {
    body += fmt::format("{:02}-{:02}-{:04}", h.paymentDate->day, h.paymentDate->month,
                        h.paymentDate->year);
  }
  body += CR;
  // These five texts follow the payment date in this fixed order, each converted and ended by CR.
  for (const std::string* text :
       {&h.paymentType, &h.customer, &h.seller, &h.systemNumber, &h.buyer}) {
    body += o.Convert(*text) + CR;
  }
  return {body};
}

}  // namespace kestra::controller
