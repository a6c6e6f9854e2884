// Copyright (c) 2026 Kestra workbench developers.
// Command builders of the sales pages (closing): plain functions over the pages' values.
#pragma once

#include <string>
#include <vector>

#include "frames/answer_checks.h"
#include "frames/page_builders.h"

namespace kestra::frames {

// Combo items shared by the closing pages.
extern const std::vector<std::string> kDiscountKindItems;     // "Brak", "Rabat %", ...
extern const std::vector<std::string> kGroupDiscountItems;    // "Rabat procentowy", ...
extern const std::vector<std::string> kEndTypeItems;          // "Normalne", ...
extern const std::vector<std::string> kPaymentFormItems;      // "Gotówka", "Karta", ...
extern const std::vector<std::string> kPaymentKindItems;      // "", "Karta", ... ("$y" rows)
extern const std::vector<std::string> kRateLetterItems;       // "A" .. "G"
extern const std::vector<std::string> kTransactionEnd1Items;  // "1, 2, 3, 4", ...

// Page 69: <kind>$n<name> CR <value>/.
TPackets DiscountInTransactionPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 70: <rate>;<kind+1>;<description number>$L<total>/<value>/ [description CR].
TPackets DiscountInTaxGroupPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 71: <kind>;<description number>$Y<subtotal>/<value>/ [description CR].
TPackets SubtotalDiscountPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 90: <kind+1>;<description number>^d<item name> CR <item value>/<value>/ [description CR].
// The discount of one receipt item follows "$L": the kinds of page 70 sent one up, the
// description only above 15; the printer finds the item by its name and value, as it
// finds the line a storno takes back.
TPackets ItemDiscountPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 10: "$e" in the five variants of "Wersja rozkazu".
TPackets TransactionEnd1Packets(const TValues& v, const controller::TDocumentOptions& o);
// Page 30: "$x" with the payment forms.
TPackets TransactionEnd2Packets(const TValues& v, const controller::TDocumentOptions& o);
// Page 11: "$y" with the payment rows and the two deposit grids.
TPackets TransactionEnd3Packets(const TValues& v, const controller::TDocumentOptions& o);
// Page 9: "0[;<mode>][;1]$e", the names trailer, [system number CR].
TPackets ReceiptCancelPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 35: <ignored parameter>#w<deposit value> CR.
TPackets DepositReturnPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 36: #z<amount>/.
TPackets ArticleReturnPackets(const TValues& v, const controller::TDocumentOptions& o);
// Pages 31 and 32: <no information>;<copy>#g (or #h) and the slip's fields.
TPackets EftReceiptPackets(const TValues& v, const controller::TDocumentOptions& o, bool refund);
// Page 77: <payment form>>f<name> CR <rate> CR <quantity>/<price>/<amount>/<payment>/<text> CR.
TPackets SingleLineReceiptPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 77's answer "1>F<receipt number>/<change>/" + checksum: "ReceiptNumber" and "Change".
TValues ParseSingleLineReceiptAnswer(const ByteString& body);
// Page 65: <k>^t and the k lines (at most 10), each CR: the count among the numeric
// parameters and one CR-ended text per line, as every list of additional lines.
TPackets AdditionalLinesPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 97: "0$j" and every row of the grid up to the first without a name as
// <name> CR <quantity> CR <PTU>/<gross>/ (texts CR-ended, then amounts, as in a line).
TPackets InvoiceVerificationPackets(const TValues& v, const controller::TDocumentOptions& o);
// Page 97's answer "1$J<status>/<checked lines>/<first differing line>/" + checksum.
TValues ParseInvoiceVerificationAnswer(const ByteString& body);
// Pages 163 to 166: the taxi receipt. Opening <tariff 1..4>@th <registration number> CR
// <driver> CR; a line <line>@tl with the fields of the "1" receipt line; closing @te
// <driver> CR <cash>/<total>/ as the plain "$e"; cancelling @tc and the names trailer.
TPackets TaxiOpenPackets(const TValues& v, const controller::TDocumentOptions& o);
TPackets TaxiLinePackets(const TValues& v, const controller::TDocumentOptions& o);
TPackets TaxiClosePackets(const TValues& v, const controller::TDocumentOptions& o);
TPackets TaxiCancelPackets(const TValues& v, const controller::TDocumentOptions& o);

}  // namespace kestra::frames
