// Copyright (c) 2026 Kestra workbench developers.
// The declarations of the sales pages (receipt).
#include "frames/sales_pages.h"
#include "frames/sales_receipt_builders.h"

namespace kestra::frames {

namespace {

// Builds one input declaration from its kind, name and caption; the value and the item list
// default to empty, so edits and checks without choices pass only what they need.
TInputSpec In(TInputKind kind, const std::string& name, const std::string& caption,
              const std::string& value = {}, const std::vector<std::string>& items = {}) {
  TInputSpec in;
  in.kind = kind;
  in.name = name;
  in.caption = caption;
  in.value = value;
  in.items = items;
  return in;
}

// A grid input whose column headers and row count come from the caller; it has no value or items
// of its own.
TInputSpec GridIn(const std::string& name, const std::string& caption,
                  const std::vector<std::string>& columns, int rows) {
  TInputSpec in = In(TInputKind::Grid, name, caption);
  in.columns = columns;
  in.rows = rows;
  return in;
}

// The receipt types the chosen protocol offers.
TInputSpec ReceiptTypeInput() {
  // The first item list is the one for protocol V5, the same protocol the Protocol combo on page 7
  // starts on, so both agree before anything is chosen.
  TInputSpec in = In(TInputKind::Combo, "ReceiptType", "Rodzaj paragonu", "0",
                     ReceiptTypeItems(static_cast<int>(TReceiptOpenProtocol::V5)));
  // itemsOf rebuilds the list from the page's current values: the "Protocol" text goes through
  // atoi, so a value of "3" gives ReceiptTypeItems(3), while a missing key or a text that is not a
  // number gives 0.
  in.itemsOf = [](const TValues& v) {
    const auto protocol = v.find("Protocol");
    return ReceiptTypeItems(protocol == v.end() ? 0 : std::atoi(protocol->second.c_str()));
  };
  return in;
}

// One builder result as the page's command list.
template <class F>
TBuildFunction One(F f) {
  // Turns a builder that returns one packet into a page build that returns a list holding just
  // that packet; the builder is captured by value.
  return [f](const TValues& v, const controller::TDocumentOptions& o) -> TPackets {
    return {f(v, o)};
  };
}

}  // namespace

// Appends the receipt pages in a fixed order: 7, 95, 8, 139, 29, 46, 171, 96, 92, 114, 118. Each
// spec gets its inputs and build before it is copied into pages, so a later change to the local
// spec does not reach the list.
void AppendReceiptPages(std::vector<TPageSpec>& pages) {
  using K = TInputKind;

  // The Protocol default is the number of V5 written as text, which is the value that
  // ReceiptTypeInput's itemsOf reads back with atoi.
  TPageSpec open =
      DeclarePage(7, "TS007PoczatekParagonu", "TReceiptOpenFrame", "Początek paragonu");
  open.inputs = {
      In(K::Combo, "Protocol", "Wersja protokołu",
         std::to_string(static_cast<int>(TReceiptOpenProtocol::V5)), ReceiptOpenProtocolItems()),
      In(K::Edit, "LinesCount", "Ilość linii", "1"),
      In(K::Text, "AdditionalLines", "Linie dodatkowe"),
      ReceiptTypeInput(),
      In(K::Combo, "CustomerIdType", "Identyfikator klienta", "0", CustomerIdTypeItems()),
      In(K::Edit, "CustomerId", "Identyfikator"),
      In(K::Check, "PLInNIP", "NIP sprzedawcy ma być poprzedzony literami PL", "0"),
      In(K::Edit, "ReferenceNumber", "Numer referencyjny"),
  };
  // The opening page sends a single command.
  open.build = One(ReceiptOpenCommand);
  pages.push_back(open);

  TPageSpec invoice =
      DeclarePage(95, "TS095PoczatekFaktury", "TInvoiceOpenFrame", "Początek faktury");
  invoice.inputs = {
      In(K::Text, "AdditionalLines", "Linie danych adresowych nabywcy"),
      In(K::Combo, "InvoiceType", "Typ faktury", "0", InvoiceTypeItems()),
      In(K::Edit, "Number", "Numer"),
      In(K::Check, "AddMargin", "Margines", "0"),
      In(K::Check, "AddPlaceForSigns", "Miejsce na podpisy", "0"),
      In(K::Edit, "AdditionalCopyCount", "Ilość dodatkowych kopii", "1"),
      In(K::Edit, "Buyer", "Nabywca"),
      In(K::Edit, "PaymentType", "Forma płatności"),
      In(K::Check, "UsePaymentDate", "Termin płatności", "0"),
      In(K::DateTime, "PaymentDate", "Data płatności"),
      In(K::Edit, "Customer", "Odbiorca"),
      In(K::Edit, "Seller", "Wystawiający"),
      In(K::Combo, "Description", "Opis", "0", InvoiceDescriptionItems()),
      In(K::Edit, "SystemNumber", "Nr systemowy"),
      In(K::Combo, "FormType", "Typ formatki", "0", InvoiceFormTypeItems()),
      In(K::Check, "PLInNIP", "NIP sprzedawcy ma być poprzedzony literami PL", "0"),
  };
  // Like page 7, the invoice opening page sends a single command.
  invoice.build = One(InvoiceOpenCommand);
  pages.push_back(invoice);

  TPageSpec lines =
      DeclarePage(8, "TS008PozycjeParagonu", "TReceiptLinesFrame", "Pozycje paragonu");
  // The grid is declared with the Macedonian version's columns, while the Protocol combo starts at
  // "0"; TReceiptLinesFrame::ApplyVersion later sets the header of the chosen version and hides
  // the columns beyond its set.
  lines.inputs = {
      In(K::Combo, "Protocol", "Wersja protokołu", "0", ReceiptLinesVersionItems()),
      GridIn("Lines", "Linie paragonu",
             ReceiptLinesColumns(static_cast<int>(TLinesVersion::Macedonian)),
             kReceiptLinesRowCount),
      In(K::Edit, "LineNumber", "Nr linii", "1"),
      In(K::Check, "ClearLinesAfterSend", "Skasuj linie po wysłaniu", "0"),
      In(K::Check, "TicketVersion", "Wyślij do bileterki", "0"),
  };
  // The declaration keeps only the packets of the TLinesCommands result and drops its other parts.
  lines.build = [](const TValues& v, const controller::TDocumentOptions& o) {
    return ReceiptLinesCommands(v, o).packets;
  };
  pages.push_back(lines);

  TPageSpec pharmacy = DeclarePage(139, "TS139PozycjeParagonuAptecznego",
                                   "TPharmacyReceiptLinesFrame", "Pozycje paragonu aptecznego");
  // Unlike page 8, the pharmacy lines page has no Protocol combo, so its columns are fixed by
  // PharmacyLinesColumns.
  pharmacy.inputs = {
      GridIn("Lines", "Linie paragonu", PharmacyLinesColumns(), kPharmacyLinesRowCount),
      In(K::Edit, "LineNumber", "Nr linii", "1"),
      In(K::Check, "ClearLinesAfterSend", "Skasuj linie po wysłaniu", "0"),
  };
  pharmacy.build = [](const TValues& v, const controller::TDocumentOptions& o) {
    return PharmacyLinesCommands(v, o).packets;
  };
  pages.push_back(pharmacy);

  TPageSpec deposits =
      DeclarePage(29, "TS029KaucjaPobranaZwrocona", "TDepositsFrame", "Kaucja pobrana / zwrócona");
  // The Deposits grid is the page's only input; TDepositsFrame fills the kind column with its
  // choices.
  deposits.inputs = {GridIn("Deposits", "Kaucje", DepositColumns(), kDepositRowCount)};
  // DepositCommands is assigned as it is, so it already takes the values and options and returns
  // the full packet list.
  deposits.build = DepositCommands;
  pages.push_back(deposits);

  TPageSpec payments =
      DeclarePage(46, "TS046ObslugaFormPlatnosci", "TPaymentFormsFrame", "Obsługa form płatności");
  // The amounts in the PaymentForms grid are kept in step by TPaymentFormsFrame as they are typed;
  // the build only reads what the grid holds when it runs.
  payments.inputs = {
      In(K::Combo, "Protocol", "Protokół", "0", PaymentFormsProtocolItems()),
      In(K::Combo, "Operation", "Operacja", "0", PaymentFormsOperationItems()),
      GridIn("PaymentForms", "Formy płatności", PaymentFormsColumns(), kPaymentFormsRowCount),
  };
  payments.build = PaymentFormCommands;
  pages.push_back(payments);

  TPageSpec authorized =
      DeclarePage(171, "TS171ObslugaFormPlatnosciZAutoryzacja",
                  "TPaymentFormsWithAuthorizationFrame", "Obsługa form płatności z autoryzacją");
  // Payment form "1" and terminal authorization start selected, so a new page asks for
  // authorization unless it is unticked.
  authorized.inputs = {
      In(K::Combo, "Operation", "Operacja", "0", AuthorizedPaymentOperationItems()),
      In(K::Combo, "PaymentForm", "Forma płatności", "1", PaymentFormNames()),
      In(K::Check, "Authorization", "Autoryzacja na terminalu płatniczym", "1"),
      In(K::Edit, "Amount", "Kwota"),
      In(K::Edit, "Name", "Nazwa"),
      In(K::Edit, "Currency", "Waluta"),
      In(K::Edit, "CurrencyAmount", "Kwota waluty"),
      In(K::Edit, "Cashback", "Wypłata gotówki (cashback)"),
  };
  authorized.build = One(AuthorizedPaymentCommand);
  pages.push_back(authorized);

  TPageSpec options = DeclarePage(96, "TS096OpcjeFaktury", "TInvoiceOptionsFrame", "Opcje faktury");
  options.inputs = {
      In(K::Combo, "Protocol", "Wersja protokołu", "0", InvoiceOptionsProtocolItems()),
      In(K::Combo, "IdentifierType", "Typ identyfikatora", "0", IdentifierTypeItems()),
      In(K::Edit, "AdditionalCopyCount", "Ilość dodatkowych kopii", "1"),
      In(K::Combo, "BuyerOptions", "Dane kupującego", "0", BuyerOptionsItems()),
      In(K::Combo, "PurchaserLabelOptions", "Etykieta nabywcy", "0", PurchaserLabelItems()),
      In(K::Combo, "SellerOptions", "Dane sprzedającego", "0", SellerOptionsItems()),
      In(K::Edit, "PaymentForm", "Forma płatności"),
      In(K::Edit, "Customer", "Odbiorca"),
      In(K::Edit, "Seller", "Sprzedawca"),
      In(K::Edit, "Paid", "Zapłacono"),
      In(K::Edit, "SystemNumber", "Nr systemowy"),
      In(K::Edit, "Buyer", "Nabywca"),
      In(K::DateTime, "SaleDate", "Data sprzedaży"),
      In(K::Check, "PaymentDateAndForm", "Termin i forma płatności", "0"),
      In(K::DateTime, "PaymentDate", "Termin płatności"),
      In(K::CheckList, "PrintingOptions", "Opcje wydruku", "", PrintingOptionItems()),
  };
  // The values first go through InvoiceOptionsFromValues into an options object, and that object,
  // not the raw values, is given to the one command.
  options.build = [](const TValues& v, const controller::TDocumentOptions& o) -> TPackets {
    return {InvoiceOptionsCommand(InvoiceOptionsFromValues(v), o)};
  };
  pages.push_back(options);

  TPageSpec after = DeclarePage(92, "TS092WydrukDrukowanyPoParagonie", "TPrintouAfterReceiptFrame",
                                "Wydruk drukowany po paragonie");
  // A single "Tekst" column holds one printout row per grid row, up to kPrintoutAfterReceiptRows.
  after.inputs = {
      In(K::Combo, "Action", "Operacja", "0", PrintoutAfterReceiptActionItems()),
      GridIn("Lines", "Wiersze wydruku", {"Tekst"}, kPrintoutAfterReceiptRows),
  };
  after.build = PrintoutAfterReceiptCommands;
  pages.push_back(after);

  TPageSpec buyer = DeclarePage(114, "TS114IdentyfikatorNabywcy", "TBuyerIdentifierFrame",
                                "Identyfikator nabywcy");
  // The buyer identifier page sends one command built from the chosen type and the identifier
  // text.
  buyer.inputs = {
      In(K::Combo, "IdentifierType", "Typ identyfikatora", "0", BuyerIdentifierTypeItems()),
      In(K::Edit, "Identifier", "Identyfikator"),
  };
  buyer.build = One(BuyerIdentifierCommand);
  pages.push_back(buyer);

  TPageSpec advance = DeclarePage(118, "TS118Zaliczka", "TAdvanceFrame", "Zaliczka");
  // The tax rate starts as "A", and the other texts start empty.
  advance.inputs = {
      In(K::Combo, "Action", "Operacja", "0", AdvanceActionItems()),
      In(K::Edit, "ArticleName", "Nazwa towaru"),
      In(K::Edit, "TaxRate", "Stawka PTU", "A"),
      In(K::Edit, "Amount", "Kwota"),
      In(K::Edit, "ExtraCharge", "Dopłata"),
  };
  advance.build = One(AdvanceCommand);
  pages.push_back(advance);
}

}  // namespace kestra::frames
