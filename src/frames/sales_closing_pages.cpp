// Copyright (c) 2026 Kestra workbench developers.
// The declarations of the sales pages (closing): discounts, the transaction's end,
// cancellation, the pages around a receipt and the taxi receipt.
#include "frames/page_inputs.h"
#include "frames/sales_closing_builders.h"
#include "frames/sales_pages.h"

namespace kestra::frames {

namespace {

using controller::TDocumentOptions;
using inputs::Check;
using inputs::Combo;
using inputs::Edit;
using inputs::Output;
using inputs::Text;

// --- Discounts -----------------------------------------------------------------

void AppendDiscountPages(std::vector<TPageSpec>& pages) {
  // Each block fills one TPageSpec and copies it into pages with push_back. The same local p is
  // then reassigned from DeclarePage, so any field the next page does not set again comes from
  // DeclarePage's fresh result, not from the page before.
  TPageSpec p = DeclarePage(69, "TS069RabatNarzutWTrakcieTransakcji", "TDiscountInTransactionFrame",
                            "Rabat / narzut w trakcie transakcji");
  // The builders read combo values as item positions (see Index in the receipt builders), so the
  // default "1" preselects the second item of kDiscountKindItems.
  p.inputs = {Combo("Kind", "Rodzaj", kDiscountKindItems, "1"), Edit("Name", "Nazwa", "Rabat"),
              Edit("Value", "Wartość", "10")};
  // The build function takes the page's values and the document options and returns the packets to
  // send; the page only names it.
  p.build = DiscountInTransactionPackets;
  pages.push_back(p);

  // Page 70 is one of the three pages, with 71 and 90, that AddClosingPageWidgets gives
  // DescriptionRule. That rule looks up the DescriptionNumber and Description inputs by exactly
  // these names.
  p = DeclarePage(70, "TS070RabatNarzutDoTowarowWDanejStawcePTU", "TDiscountInTaxGroupFrame",
                  "Rabat / narzut do towarów w danej stawce PTU");
  p.inputs = {
      Combo("Rate", "Stawka PTU", kRateLetterItems), Combo("Kind", "Rodzaj", kGroupDiscountItems),
      Edit("Total", "Suma sprzedaży w stawce", "0"), Edit("Value", "Wartość", "10"),
      Edit("DescriptionNumber", "Numer opisu", "0"), Edit("Description", "Opis")};
  p.build = DiscountInTaxGroupPackets;
  pages.push_back(p);

  // Page 71 lists its kinds inline; the default "1" picks "Rabat procentowy", since "Brak" holds
  // position 0.
  p = DeclarePage(71, "TS071RabatNarzutOdPodsumy", "TSubtotalDiscountFrame",
                  "Rabat / narzut od podsumy");
  p.inputs = {
      Combo("Kind", "Rodzaj",
            {"Brak", "Rabat procentowy", "Narzut procentowy", "Rabat kwotowy", "Narzut kwotowy"},
            "1"),
      Edit("Subtotal", "Podsuma", "0"), Edit("Value", "Wartość", "10"),
      Edit("DescriptionNumber", "Numer opisu", "0"), Edit("Description", "Opis")};
  p.build = SubtotalDiscountPackets;
  pages.push_back(p);

  // Reached from the document editors only: it has no item in the tree.
  p = DeclarePage(90, "TS090RabatNarzutDoPozycjiParagonu", "TDiscountInReceiptItemFrame",
                  "Rabat / narzut do pozycji paragonu");
  // Page 90 repeats page 70's last four inputs, with the item's name and value in place of the tax
  // rate and the group total; DescriptionRule keys on the same two names.
  p.inputs = {Edit("ItemName", "Nazwa towaru"),
              Edit("ItemValue", "Wartość pozycji", "0"),
              Combo("Kind", "Rodzaj", kGroupDiscountItems),
              Edit("Value", "Wartość rabatu / narzutu", "10"),
              Edit("DescriptionNumber", "Numer opisu", "0"),
              Edit("Description", "Opis")};
  p.build = ItemDiscountPackets;
  pages.push_back(p);
}

// --- The transaction's end ---------------------------------------------------------

void AppendEndPages(std::vector<TPageSpec>& pages) {
  // Page 10's Version combo drives TransactionEnd1Rules, which enables or disables most of the
  // inputs below by the chosen position. Reordering kTransactionEnd1Items or renaming these inputs
  // therefore changes those rules.
  TPageSpec p = DeclarePage(10, "TS010AkceptacjaTransakcji", "TTransactionEnd1Frame",
                            "Akceptacja transakcji");
  // Text("AdditionalLines", "") has no label of its own: it sits under the AdditionalLinesUsed
  // check, which enables it through EnableWith. The same rules make the
  // BuyerBlock/BuyerNameAndBlock and SellerBlock/SellerNameAndBlock pairs mutually exclusive.
  p.inputs = {Combo("Version", "Wersja rozkazu", kTransactionEnd1Items),
              Edit("CashierCode", "Kod kasjera", "00A"),
              Combo("DiscountKind", "Rodzaj rabatu", kDiscountKindItems),
              Edit("Discount", "Rabat", "0"),
              Edit("Total", "Razem", "0"),
              Edit("Cash", "Wpłata", "0"),
              Edit("Cash2", "Wpłata 2"),
              Edit("Charge", "Opłata"),
              Check("AdditionalLinesUsed", "Dodatkowe linie"),
              Text("AdditionalLines", ""),
              Check("ShortSummary", "Skrócone podsumowanie"),
              Check("AmountInWordsOmitted", "Opis słowny pominięty"),
              Check("BuyerBlock", "Blok informacji o kupującym"),
              Check("BuyerNameAndBlock", "Nazwa kupującego i blok"),
              Check("SellerBlock", "Blok informacji o sprzedającym"),
              Check("SellerNameAndBlock", "Nazwa sprzedającego i blok"),
              Combo("EndType", "Zakończenie", kEndTypeItems),
              Edit("Paid", "Zapłacono"),
              Edit("Buyer", "Kupujący"),
              Edit("Seller", "Sprzedający")};
  p.build = TransactionEnd1Packets;
  pages.push_back(p);

  // Page 30 pairs each payment form's "…Used" check with its "…Amount" edit. TransactionEnd2Rules
  // builds those names by appending "Used" and "Amount" to seven stems, so the names here must
  // stay in step with that list.
  p = DeclarePage(30, "TS030AkceptacjaTransakcjiZFormamiPlatnosci1", "TTransactionEnd2Frame",
                  "Akceptacja transakcji z formami płatności (1)");
  // Position 2, "Macedońska", is the one TransactionEnd2Rules tests to enable Cash2 and the three
  // currency edits. CashUsed starts ticked because its third argument "1" is the value Tick reads
  // as ticked.
  p.inputs = {Combo("Version", "Wersja rozkazu",
                    {"3 - 5 linii dodatkowych", "3, 4 - 3 linie dodatkowe", "Macedońska"}),
              Edit("Cashier", "Kasjer", "00A"),
              Text("AdditionalLines", "Linie dodatkowe"),
              Combo("EndType", "Zakończenie", kEndTypeItems),
              Check("ShortSummary", "Skrócone podsumowanie"),
              Combo("DiscountKind", "Rodzaj rabatu", kDiscountKindItems),
              Edit("Discount", "Rabat", "0"),
              Edit("Total", "Razem", "0"),
              Check("CashUsed", "Gotówka", "1"),
              Edit("CashAmount", "Kwota gotówki", "0"),
              Check("CardUsed", "Karta"),
              Edit("CardAmount", "Kwota karty", "0"),
              Edit("CardName", "Nazwa karty"),
              Edit("CardCurrency", "Waluta karty"),
              Check("ChequeUsed", "Czek"),
              Edit("ChequeAmount", "Kwota czeku", "0"),
              Edit("ChequeName", "Nazwa czeku"),
              Edit("ChequeCurrency", "Waluta czeku"),
              Check("VoucherUsed", "Bon"),
              Edit("VoucherAmount", "Kwota bonu", "0"),
              Edit("VoucherName", "Nazwa bonu"),
              Edit("VoucherCurrency", "Waluta bonu"),
              Check("DepositsTakenUsed", "Kaucje pobrane"),
              Edit("DepositsTakenAmount", "Kwota kaucji pobranych", "0"),
              Check("DepositsReturnedUsed", "Kaucje zwrócone"),
              Edit("DepositsReturnedAmount", "Kwota kaucji zwróconych", "0"),
              Check("ChangeUsed", "Reszta"),
              Edit("ChangeAmount", "Kwota reszty", "0"),
              Edit("Cash2", "Wpłata 2")};
  p.build = TransactionEnd2Packets;
  pages.push_back(p);

  // Page 11's unlabelled edits each follow the check or combo that carries their caption.
  // TransactionEnd3Rules enables Cash, Change, DiscountDescription and Footer from their checks.
  p = DeclarePage(11, "TS011AkceptacjaTransakcjiZFormamiPlatnosci2", "TTransactionEnd3Frame",
                  "Akceptacja transakcji z formami płatności (2)");
  // Cash and Change start ticked with "1". TransactionEnd3Rules fills the first column of the
  // Payments grid with kPaymentKindItems, so only the column headings are declared here.
  p.inputs = {
      Edit("CashDesk", "Kasa", "01"),
      Edit("Cashier", "Kasjer"),
      Edit("Total", "Razem [zł]", "1"),
      Edit("Displayed", "Wyświetl [zł]", "1"),
      Check("CashUsed", "Wpłata [zł]", "1"),
      Edit("Cash", "", "2"),
      Check("ChangeUsed", "Reszta zł:", "1"),
      Edit("Change", "", "0"),
      Combo("DiscountKind", "Rodzaj rabatu", kDiscountKindItems),
      Edit("DiscountValue", "", "10"),
      Check("DiscountDescriptionUsed", "Opis rabatu"),
      Edit("DiscountDescription", ""),
      Edit("SystemNumber", "Nr systemowy", "123456"),
      Combo("EndType", "Zakończenie",
            {"Normalne", "Bez odcięcia", "Tryb blokowy", "Zakończenie części fiskalnej"}),
      Check("ShortSummary", "Skrócone podsumowanie"),
      Combo("Protocol", "Wersja protokołu", {"HALVERN", "HALVERN zgodny"}),
      Check("FooterUsed", "Linie stopki"),
      Text("Footer", ""),
      TInputSpec::Grid("Payments", "Formy płatności", {"Rodzaj", "Kwota", "Nazwa"}, 32),
      TInputSpec::Grid("DepositsTaken", "Kaucje pobrane", {"Kwota", "Nr", "Ilość"}, 30),
      TInputSpec::Grid("DepositsReturned", "Kaucje zwrócone", {"Kwota", "Nr", "Ilość"}, 30)};
  p.build = TransactionEnd3Packets;
  pages.push_back(p);

  // Page 9 has no entry in AddClosingPageWidgets, so its two controls have no rules between them.
  p = DeclarePage(9, "TS009AnulowanieTransakcji", "TReceiptCancelFrame", "Anulowanie transakcji");
  p.inputs = {Combo("EndMode", "Sposób zakończenia",
                    {"Zakończenie drukowania i wysunięcie papieru",
                     "Zakończenie drukowania i wysunięcie papieru",
                     "Wydrukowanie nagłówka nowego paragonu"}),
              Edit("SystemNumber", "Numer systemowy")};
  p.build = ReceiptCancelPackets;
  pages.push_back(p);
}

// --- Around the receipt --------------------------------------------------------------

std::vector<TInputSpec> EftInputs() {
  // One list serves both pages 31 and 32, so an input added here appears on both and reaches
  // EftReceiptPackets under the same key.
  return {Check("NoInformation", "Bez informacji o obciążeniu konta"),
          Check("Copy", "Kopia"),
          Edit("CashDesk", "Kasa", "1"),
          Edit("Cashier", "Kasjer"),
          Edit("Receipt", "Paragon"),
          Edit("Customer", "Klient"),
          Edit("Terminal", "Terminal"),
          Edit("CardName", "Nazwa karty"),
          Edit("CardNumber", "Numer karty"),
          Edit("Month", "Miesiąc ważności"),
          Edit("Year", "Rok ważności"),
          Edit("AuthorizationCode", "Kod autoryzacji"),
          Edit("Amount", "Kwota", "0")};
}

void AppendAroundPages(std::vector<TPageSpec>& pages) {
  TPageSpec p = DeclarePage(35, "TS035ZwrotKaucji", "TDepositReturnFrame", "Zwrot kaucji");
  p.inputs = {Edit("DepositValue", "Wartość kaucji", "0")};
  p.build = DepositReturnPackets;
  pages.push_back(p);

  // Page 36 sends a single amount through ArticleReturnPackets. Like 31, 32, 77 and 97, it passes
  // pmDisabled to DeclarePage as a fifth argument.
  p = DeclarePage(36, "TS036ZwrotTowaru", "TArticleReturnFrame", "Zwrot towaru", pmDisabled);
  p.inputs = {Edit("Amount", "Kwota", "0")};
  p.build = ArticleReturnPackets;
  pages.push_back(p);

  p = DeclarePage(31, "TS031PokwitowanieSprzedazy", "TEFTSaleReceiptFrame",
                  "Pokwitowanie sprzedaży", pmDisabled);
  p.inputs = EftInputs();
  // The lambda captures nothing, so it fits the same build signature as a plain function. Page 31
  // passes false and page 32 passes true as EftReceiptPackets' third argument, the only difference
  // between the two pages.
  p.build = [](const TValues& v, const TDocumentOptions& o) {
    return EftReceiptPackets(v, o, false);
  };
  pages.push_back(p);

  p = DeclarePage(32, "TS032TransakcjaUznania", "TEFTRefundReceiptFrame", "Transakcja uznania",
                  pmDisabled);
  p.inputs = EftInputs();
  p.build = [](const TValues& v, const TDocumentOptions& o) {
    return EftReceiptPackets(v, o, true);
  };
  pages.push_back(p);

  p = DeclarePage(77, "TS077ParagonJednopozycyjny", "TSingleLineReceiptFrame",
                  "Paragon jednopozycyjny", pmDisabled);
  // A Query page sets query and parse instead of build: query makes the packets, and parse reads
  // the answer body.
  p.kind = TPageKind::Query;
  p.inputs = {Combo("PaymentForm", "Forma płatności", kPaymentFormItems),
              Edit("Name", "Nazwa towaru"),
              Combo("Rate", "Stawka PTU", kRateLetterItems),
              Edit("Quantity", "Ilość", "1"),
              Edit("Price", "Cena", "0"),
              Edit("Amount", "Wartość", "0"),
              Edit("Payment", "Wpłata", "0"),
              Edit("PaymentDescription", "Opis płatności"),
              Output("ReceiptNumber", "Numer paragonu"),
              Output("Change", "Reszta")};
  p.query = SingleLineReceiptPackets;
  // The lambda drops its int argument and hands only the body to ParseSingleLineReceiptAnswer.
  p.parse = [](const ByteString& body, int) { return ParseSingleLineReceiptAnswer(body); };
  pages.push_back(p);

  // Reassigning p from DeclarePage also replaces the kind, query and parse set for page 77, so
  // page 65 does not inherit them.
  p = DeclarePage(65, "TS065LinieDodatkoweNaParagonie", "TReceiptAdditionalLinesFrame",
                  "Linie dodatkowe na paragonie");
  // All the lines arrive as one multi-line text value under the key "Lines".
  p.inputs = {Text("Lines", "Linie dodatkowe (najwyżej 10)")};
  p.build = AdditionalLinesPackets;
  pages.push_back(p);

  p = DeclarePage(97, "TS097WeryfikacjaFaktury", "TInvoiceVerificationFrame", "Weryfikacja faktury",
                  pmDisabled);
  // Page 97 is the second Query page here; its grid rows are sent by InvoiceVerificationPackets
  // and the answer goes to ParseInvoiceVerificationAnswer.
  p.kind = TPageKind::Query;
  p.inputs = {
      TInputSpec::Grid("Lines", "Pozycje faktury", {"Nazwa towaru", "Ilość", "PTU", "Brutto"}, 20),
      Output("Result", "Wynik"), Output("CheckedLines", "Sprawdzone pozycje")};
  p.query = InvoiceVerificationPackets;
  p.parse = [](const ByteString& body, int) { return ParseInvoiceVerificationAnswer(body); };
  pages.push_back(p);
}

// --- Taxi ------------------------------------------------------------------------------

void AppendTaxiPages(std::vector<TPageSpec>& pages) {
  // The four taxi pages all pass pmTaxi to DeclarePage and each has its own builder.
  TPageSpec p = DeclarePage(163, "TS163RozpoczecieParagonu", "TTaxiReceiptOpenFrame",
                            "Rozpoczęcie paragonu taxi", pmTaxi);
  p.inputs = {Combo("Tariff", "Taryfa", {"1", "2", "3", "4"}),
              Edit("RegistrationNumber", "Nr rejestracyjny"), Edit("Driver", "Kierowca")};
  p.build = TaxiOpenPackets;
  pages.push_back(p);

  // AddClosingPageWidgets creates page 164 as a TTaxiLinesFrame, which adds one to LineNumber
  // after each Execute, so the default "1" is only the starting number.
  p = DeclarePage(164, "TS164PozycjeParagonu", "TTaxiReceiptLinesFrame", "Pozycje paragonu taxi",
                  pmTaxi);
  p.inputs = {Edit("LineNumber", "Nr linii", "1"), Edit("Name", "Nazwa", "Kurs"),
              Edit("Quantity", "Ilość [km]", "1"), Combo("Rate", "PTU", kRateLetterItems),
              Edit("Price", "Cena", "0"),          Edit("Gross", "Wartość", "0")};
  p.build = TaxiLinePackets;
  pages.push_back(p);

  p = DeclarePage(165, "TS165ZakonczenieParagonu", "TTaxiReceiptCloseFrame",
                  "Zakończenie paragonu taxi", pmTaxi);
  p.inputs = {Edit("Driver", "Kierowca"), Edit("Total", "Razem", "0"), Edit("Cash", "Wpłata", "0")};
  p.build = TaxiClosePackets;
  pages.push_back(p);

  // Page 166 sets no inputs, so it keeps whatever inputs DeclarePage returns, and
  // TaxiCancelPackets receives those values.
  p = DeclarePage(166, "TS166AnulowanieParagonu", "TTaxiReceiptCancelFrame",
                  "Anulowanie paragonu taxi", pmTaxi);
  p.build = TaxiCancelPackets;
  pages.push_back(p);
}

}  // namespace

// Pages land in the vector in the order of these four calls, the same order listed next to
// AppendClosingPages in sales_pages.h.
void AppendClosingPages(std::vector<TPageSpec>& pages) {
  AppendDiscountPages(pages);
  AppendEndPages(pages);
  AppendAroundPages(pages);
  AppendTaxiPages(pages);
}

}  // namespace kestra::frames
