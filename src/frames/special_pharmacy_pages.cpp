// Copyright (c) 2026 Kestra workbench developers.
// The pharmacy printer's pages: drug evaluations and descriptions, the pharmacy cash report,
// the order for a compounded drug and the additional serial port. Kept out of the tree.
#include <fmt/format.h>

#include "frames/special_pages.h"
#include "protocol/code_page.h"
#include "protocol/errors.h"
#include "protocol/text.h"

namespace kestra::frames::special {

namespace {

using controller::TDocumentOptions;

// Declares the page with pmDisabled and then moves the inputs and the build function into the
// spec. The number, sheet, class name and title go only to DeclarePage. Every page in this file is
// made here, so each one shares that declaration.
TPageSpec Hidden(int number, const char* sheet, const char* className, const char* title,
                 std::vector<TInputSpec> inputs,
                 std::function<TPackets(const TValues&, const TDocumentOptions&)> build) {
  TPageSpec p = DeclarePage(number, sheet, className, title, pmDisabled);
  p.inputs = std::move(inputs);
  p.build = std::move(build);
  return p;
}

// Reads the drug name from the "Name" input unless another input is named. An empty or all-blank
// name stops the page with the drug-name message. Otherwise the trimmed text is converted to
// Windows-1250, so "  Apap " is sent as "Apap".
std::string RequiredName(const TValues& v, const std::string& name = "Name") {
  const std::string text(protocol::TrimBlanks(Value(v, name)));
  if (text.empty()) {
    throw protocol::EKestraError("Podaj nazwę leku.");
  }
  return protocol::Utf8ToWindows1250(text);
}

// The rows of a drug grid up to the last one with a name.
std::vector<controller::TDrugRow> DrugRows(const TValues& v, const std::string& grid,
                                           bool withRate) {
  // Skips every row whose first cell is blank after trimming, wherever that row stands. If rows 1
  // and 3 are named and row 2 is empty, the result holds two rows. The name is converted as typed
  // without trimming, while quantity, price and rate are trimmed but kept in UTF-8.
  std::vector<controller::TDrugRow> rows;
  for (const auto& r : GridValue(v, grid)) {
    if (protocol::TrimBlanks(r[0]).empty()) {
      continue;
    }
    // With withRate false the fourth cell is never read and the rate stays empty, which lets the
    // three-column component grid use this reader.
    rows.push_back({protocol::Utf8ToWindows1250(r[0]), std::string(protocol::TrimBlanks(r[1])),
                    std::string(protocol::TrimBlanks(r[2])),
                    withRate ? std::string(protocol::TrimBlanks(r[3])) : std::string()});
  }
  // A grid with no named row stops the page here, before any command is built.
  if (rows.empty()) {
    throw protocol::EKestraError("Wpisz w tabeli co najmniej jeden lek.");
  }
  return rows;
}

// Keeps only the body of each command, in the builder's order. An empty command list gives an
// empty packet list.
TPackets Bodies(const std::vector<controller::TCommand>& commands) {
  TPackets out;
  for (const auto& c : commands) {
    out.push_back(c.body);
  }
  return out;
}

}  // namespace

// Adds the pharmacy pages in the order 49–55, 58, 73, 59, 56. Each build function reads the page's
// values, checks them, and returns the packets of one builder call.
void AppendPharmacyPages(std::vector<TPageSpec>& pages) {
  pages.push_back(
      Hidden(49, "TS049WycenaLeku", "TDrugEvaluationFrame", "Wycena leku",
             {Check("Last", "Zakończenie"), Edit("Name", "Nazwa"), Edit("Form", "Postać / dawka"),
              Edit("Package", "Opakowanie"), Edit("Fee", "Opłata", "0.00"),
              Edit("Quantity", "Ilość", "1"), Edit("Price", "Cena", "0.00"),
              Edit("TaxRate", "PTU", "A"), Edit("TaxAmount", "Kwota PTU", "0.00")},
             [](const TValues& v, const TDocumentOptions& o) -> TPackets {
               // Form and package are converted to Windows-1250 and a blank name stops the page.
               // Fee, quantity, price, rate and tax amount go to the builder exactly as typed,
               // with no conversion or check.
               controller::TDrugEvaluation e;
               e.last = Ticked(v, "Last");
               e.name = RequiredName(v);
               e.form = Cp1250(v, "Form");
               e.package = Cp1250(v, "Package");
               e.fee = Value(v, "Fee");
               e.quantity = Value(v, "Quantity");
               e.price = Value(v, "Price");
               e.ptu = Value(v, "TaxRate");
               e.vatAmount = Value(v, "TaxAmount");
               return {controller::DrugEvaluation(o, e).body};
             }));
  pages.push_back(Hidden(50, "TS050KasowanieWycenyLeku", "TDeleteDrugEvaluationFrame",
                         "Kasowanie zapamiętanych danych wyceny leku", {Edit("Name", "Nazwa")},
                         [](const TValues& v, const TDocumentOptions& o) -> TPackets {
                           // The name is checked and converted before the delete command is built,
                           // so a blank name sends nothing.
                           return {controller::DeleteDrugEvaluation(o, RequiredName(v)).body};
                         }));
  pages.push_back(Hidden(51, "TS051KasowanieListyWycen", "TDeleteAllDrugEvaluationsFrame",
                         "Kasowanie zapamiętanej listy wycen leków", {},
                         [](const TValues&, const TDocumentOptions&) -> TPackets {
                           // The page has no inputs and uses neither the values nor the document
                           // options.
                           return {controller::DeleteAllDrugEvaluations().body};
                         }));
  pages.push_back(Hidden(
      52, "TS052RaportKasowyApteczny", "TPharmacyCashdeskReportFrame",
      "Raport kasowy w formacie dla aptek",
      {Combo("Version", "Wersja (ilość stawek PTU)", {"5 stawek PTU", "7 stawek PTU"}, "1"),
       Date("FromDate", "Od daty i czasu"), Date("ToDate", "Do daty i czasu"),
       Combo("Amounts", "Kwoty", {"Brutto", "Netto"}), Edit("CashDesk", "Kasa", "1"),
       Edit("Cashier", "Kasjer"), Edit("FirstReceipt", "Nr par. początkowy", "1"),
       Edit("LastReceipt", "Nr par. końcowy", "1"),
       Edit("StartCash", "Stan got. początkowy", "0.00")},
      [](const TValues& v, const TDocumentOptions& o) -> TPackets {
        controller::TPharmacyCashReport r;
        // The combo index is clamped to 0..1, so -1 becomes 0 and 5 becomes 1. The default "1"
        // selects the second item.
        r.version = std::clamp(Number(v, "Version"), 0, 1);
        r.from = DateOf(v, "FromDate");
        r.to = DateOf(v, "ToDate");
        r.amounts = std::clamp(Number(v, "Amounts"), 0, 1);
        r.cashDesk = Cp1250(v, "CashDesk");
        r.cashier = Cp1250(v, "Cashier");
        // The first number must come before the last because it is the lower bound of the last.
        // For example, first 5 with last 3 stops with the second message.
        const int first =
            RequiredNumber(v, "FirstReceipt", 0, "Numery paragonów muszą być liczbami bez znaku.");
        const int last = RequiredNumber(v, "LastReceipt", first,
                                        "Nr par. końcowy nie może być mniejszy od początkowego.");
        // The parsed numbers are written back with std::to_string, so the commands carry the value
        // RequiredNumber returned rather than the typed text.
        r.firstReceipt = std::to_string(first);
        r.lastReceipt = std::to_string(last);
        // The start cash is passed as typed, with no number check.
        r.startCash = Value(v, "StartCash");
        return {controller::PharmacyCashReport(o, r).body};
      }));
  pages.push_back(
      Hidden(53, "TS053ZamowienieLeku", "TDrugOrderFrame", "Zamówienie na lek recepturowy",
             {Date("Accepted", "Przyjęcie"), Date("Collection", "Odbiór"),
              Edit("OrderNumber", "Nr zamówienia", "1"), Edit("ReceiptNumber", "Paragon nr", "0"),
              Edit("Person", "Osoba obsługująca"), Edit("Patient", "Pacjent"),
              Edit("Doctor", "Lekarz"), Edit("Copies", "Ilość kopii", "1")},
             [](const TValues& v, const TDocumentOptions& o) -> TPackets {
               controller::TDrugOrder d;
               // Both dates must parse or DateOf stops the page. The code does not check that
               // collection comes after acceptance.
               d.accepted = DateOf(v, "Accepted");
               d.collection = DateOf(v, "Collection");
               // The order number is only converted as text, while the receipt number must be a
               // number of at least 0.
               d.orderNumber = Cp1250(v, "OrderNumber");
               d.receiptNumber = std::to_string(RequiredNumber(
                   v, "ReceiptNumber", 0, "Numer paragonu musi być liczbą bez znaku."));
               d.person = Cp1250(v, "Person");
               d.patient = Cp1250(v, "Patient");
               d.doctor = Cp1250(v, "Doctor");
               // Copies must be a number from 0 to 9. For example, 10 passes RequiredNumber and
               // then stops at the check below.
               d.copies = RequiredNumber(v, "Copies", 0, "Ilość kopii musi być liczbą bez znaku.");
               if (d.copies > 9) {
                 throw protocol::EKestraError("Ilość kopii: najwyżej 9.");
               }
               return {controller::DrugOrder(o, d).body};
             }));
  pages.push_back(Hidden(54, "TS054OpisLeku", "TDrugDescriptionFrame", "Opis działania leku",
                         {Text("Description", "Opis"), Edit("Name", "Nazwa")},
                         [](const TValues& v, const TDocumentOptions& o) -> TPackets {
                           std::vector<std::string> lines;
                           // Each memo line is converted to Windows-1250 on its own before the
                           // lines and the required name go to the builder.
                           for (const auto& l : MemoLines(Value(v, "Description"))) {
                             lines.push_back(protocol::Utf8ToWindows1250(l));
                           }
                           return {controller::DrugDescription(o, lines, RequiredName(v)).body};
                         }));
  pages.push_back(Hidden(55, "TS055KasowanieOpisuLeku", "TDeleteDrugDescriptionFrame",
                         "Kasowanie opisu działania leku", {Edit("Name", "Nazwa")},
                         [](const TValues& v, const TDocumentOptions& o) -> TPackets {
                           return {controller::DeleteDrugDescription(o, RequiredName(v)).body};
                         }));
  pages.push_back(Hidden(
      58, "TS058WycenaListyLekow", "TDrugListEvaluationFrame", "Wycena listy leków",
      {Combo("ProtocolVersion", "Wersja protokołu", {"1", "2"}),
       TInputSpec::Grid("Drugs", "Dane leków", kDrugColumns, kDrugRows),
       Check("PrintRefund", "Drukuj refundację"), Check("PrintLimit", "Drukuj limit"),
       Edit("Prescription", "Recepta"), Edit("Number", "Numer"),
       Edit("ValueToLimit", "Wartość do limitu", "0.00"),
       Edit("PaymentToLimit", "Zapłata do limitu", "0.00"), Edit("Value", "Wartość", "0.00")},
      [](const TValues& v, const TDocumentOptions& o) -> TPackets {
        controller::TDrugListEvaluation e;
        // Maps combo index 0 or 1 to protocol version 1 or 2. An index outside that range is
        // clamped first, so 3 gives version 2.
        e.protocolVersion = std::clamp(Number(v, "ProtocolVersion"), 0, 1) + 1;
        e.printRefund = Ticked(v, "PrintRefund");
        e.printLimit = Ticked(v, "PrintLimit");
        e.prescription = Cp1250(v, "Prescription");
        e.number = Cp1250(v, "Number");
        e.valueToLimit = Value(v, "ValueToLimit");
        e.paymentToLimit = Value(v, "PaymentToLimit");
        e.value = Value(v, "Value");
        // Only this page can send several packets. DrugListEvaluation returns a list of commands
        // and Bodies keeps all of their bodies in order. The drug rows are read with the rate
        // column.
        return Bodies(controller::DrugListEvaluation(o, e, DrugRows(v, "Drugs", true)));
      }));
  pages.push_back(
      Hidden(73, "TS073WycenaRecepty", "TPrescriptionEvaluationFrame", "Wycena recepty",
             {TInputSpec::Grid("Drugs", "Dane leków", kDrugColumns, kDrugRows),
              Edit("Prescription", "Recepta"), Edit("Number", "Numer"),
              Edit("Value", "Wartość", "0.00"), Edit("ValueToLimit", "Wartość do limitu", "0.00"),
              Edit("FeeToLimit", "Opłata do limitu", "0.00"), Edit("Fee", "Opłata", "0.00"),
              Edit("Refund", "Refundacja", "0.00"), Edit("Patient", "Pacjent")},
             [](const TValues& v, const TDocumentOptions& o) -> TPackets {
               controller::TPrescriptionEvaluation e;
               e.prescription = Cp1250(v, "Prescription");
               e.number = Cp1250(v, "Number");
               e.patient = Cp1250(v, "Patient");
               e.value = Value(v, "Value");
               e.valueToLimit = Value(v, "ValueToLimit");
               e.feeToLimit = Value(v, "FeeToLimit");
               e.fee = Value(v, "Fee");
               e.refund = Value(v, "Refund");
               // This page reads the same four-column rows as page 58 but sends a single command
               // body.
               return {controller::PrescriptionEvaluation(o, e, DrugRows(v, "Drugs", true)).body};
             }));
  pages.push_back(Hidden(
      59, "TS059WycenaLekuRecepturowego", "TPrescriptionDrugEvaluationFrame",
      "Wycena leku recepturowego",
      {Combo("ProtocolVersion", "Wersja protokołu", {"1", "2"}),
       TInputSpec::Grid("Components", "Dane składników", kComponentColumns, kDrugRows),
       Edit("Name", "Nazwa"), Edit("Prescription", "Recepta"), Edit("Quantity", "Ilość", "1"),
       Edit("Value", "Wartość", "0.00"), Edit("TaxRate", "PTU", "A"),
       Edit("Rate", "Stawka", "8.00"), Edit("TaxAmount", "Kwota PTU", "0.00")},
      [](const TValues& v, const TDocumentOptions& o) -> TPackets {
        controller::TCompoundedDrug d;
        // Index 0 or 1 becomes protocol version 1 or 2, as on page 58.
        d.protocolVersion = std::clamp(Number(v, "ProtocolVersion"), 0, 1) + 1;
        d.name = RequiredName(v);
        d.prescription = Cp1250(v, "Prescription");
        d.quantity = Value(v, "Quantity");
        d.value = Value(v, "Value");
        d.ptu = Value(v, "TaxRate");
        d.rate = Value(v, "Rate");
        d.vatAmount = Value(v, "TaxAmount");
        // The components are read without the rate column, since kComponentColumns has three
        // columns.
        return {controller::CompoundedDrugEvaluation(o, d, DrugRows(v, "Components", false)).body};
      }));
  pages.push_back(Hidden(56, "TS056DodatkowyPortSzeregowy", "TAdditionalSerialPortFrame",
                         "Obsługa dodatkowego portu szeregowego",
                         {Check("NonFiscal", "Wydruki niefiskalne"),
                          Combo("Density", "Gęstość druku", {"Normalna", "Zwiększona", "Duża"})},
                         [](const TValues& v, const TDocumentOptions&) -> TPackets {
                           // The density index is clamped to 0..2. The tick and the density are
                           // the only arguments, and the document options are not used.
                           return {
                               controller::AdditionalSerialPort(
                                   Ticked(v, "NonFiscal"), std::clamp(Number(v, "Density"), 0, 2))
                                   .body};
                         }));
}

}  // namespace kestra::frames::special
