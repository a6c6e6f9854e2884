// Copyright (c) 2026 Kestra workbench developers.
// Command builders of the sales pages (receipt).
#include "frames/sales_receipt_builders.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "controller/decimal_separator.h"
#include "protocol/code_page.h"
#include "protocol/sales_kinds.h"

namespace kestra::frames {

namespace {

// Ends every text field of the hand-built bodies below.
const ByteString CR = "\r";

// Exact decimal arithmetic of the payment grid: 64 bits run out for a
// currency amount times an eight-decimal rate.
__extension__ typedef __int128 TWide;

// --- Windows-1250 -----------------------------------------------------------------
// The page values are UTF-8; the controller's conversion to the printer's set
// starts from Windows-1250.

// A file's text as UTF-8: kept when it is UTF-8, read as Windows-1250 otherwise.
std::string FileTextAsUtf8(const std::string& text) {
  // Lets ParseLinesFile read files saved in either encoding: text that is not valid UTF-8 is taken
  // as Windows-1250.
  return protocol::IsValidUtf8(text) ? text : protocol::Windows1250ToUtf8(text);
}

// A text field: converted to the printer's character set.
ByteString Text(const controller::TDocumentOptions& o, const std::string& utf8) {
  // Two steps: UTF-8 to Windows-1250 here, then the document options' Convert to the printer's
  // set.
  return o.Convert(protocol::Utf8ToWindows1250(utf8));
}

// A text field of the page (UTF-8) for the controller's builders.
controller::TField Field(const std::string& utf8) {
  // Unlike Text, this only converts to Windows-1250 and leaves the rest to the controller's
  // builders.
  return controller::TField::Text(protocol::Utf8ToWindows1250(utf8));
}

std::string Get(const TValues& v, const std::string& key) {
  // A missing key reads as an empty string, so an absent input and a blank one are treated alike
  // by every reader below.
  const auto it = v.find(key);
  return it == v.end() ? std::string() : it->second;
}

int Index(const TValues& v, const std::string& key) {
  const std::string s = Get(v, key);
  // Empty or non-digit text gives -1, so "" gives -1 and "3" gives 3. Callers either clamp with
  // max(0, …), making a missing choice mean the first item, or compare with fixed positions, which
  // -1 never matches.
  if (s.empty() || s.find_first_not_of("-0123456789") != std::string::npos) {
    return -1;
  }
  return std::atoi(s.c_str());
}

bool Tick(const TValues& v, const std::string& key) {
  // Only exactly "1" counts as ticked; IsTicked below is the looser test used for grid cells.
  return Get(v, key) == "1";
}

std::string Amt(const std::string& typed) {
  return controller::DecimalSeparator::Amount(typed);
}

// A numeric parameter: a decimal number without sign, short enough to be one.
bool IsNumber(const std::string& s) {
  // At most nine digits, so any accepted value fits an int: "0012" passes, while "-1", "1.5" and
  // "1234567890" do not.
  return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string Cell(const std::vector<std::string>& row, std::size_t column) {
  // Rows shorter than the column read as empty cells.
  return column < row.size() ? row[column] : std::string();
}

[[noreturn]] void NotANumber(const std::string& field) {
  // The builder throws instead of returning, so a page with one bad field yields no packets at
  // all.
  throw ESalesInputError("Pole „" + field + "” musi zawierać liczbę całkowitą nieujemną.");
}

[[noreturn]] void RowNotANumber(int row, const std::string& field) {
  throw ESalesInputError("Wiersz " + std::to_string(row) + ": pole „" + field +
                         "” musi zawierać liczbę całkowitą nieujemną.");
}

std::string Two(int v) {
  char buffer[8];
  // Keeps only the last two digits, zero-padded: 7 gives "07" and 123 gives "23".
  std::snprintf(buffer, sizeof buffer, "%02d", v % 100);
  return buffer;
}

std::string Four(int v) {
  char buffer[16];
  // At least four digits, zero-padded: 7 gives "0007".
  std::snprintf(buffer, sizeof buffer, "%04d", v);
  return buffer;
}

// The "Nr linii" value the first row starts with.
long long StartLineNumber(const TValues& v) {
  const std::string text = Get(v, "LineNumber");
  // Both line builders start numbering from this value; a non-number stops them before any row is
  // read.
  if (!IsNumber(text)) {
    NotANumber("Nr linii");
  }
  return std::stoll(text);
}

// A discount cell: its kind (0 none, 1 amount, 2 percentage, plus 2 for a
// markup) and the value sent for it.
struct TDiscount {
  int kind = 0;
  std::string value;
};

// Worked example: "-5%" first loses "%" (kind 2), then the minus (kind 4), and sends Amt("5"). "3"
// gives kind 1, and "" gives kind 0 with an empty value.
TDiscount Discount(const std::string& d) {
  TDiscount out;
  if (d.empty()) {
    return out;
  }
  std::string value = d;
  out.kind = 1;
  if (value.back() == '%') {
    out.kind = 2;
    value.pop_back();
  }
  // The minus is tested on the original text, which starts the same as value, because only a
  // trailing "%" has been removed so far.
  if (!d.empty() && d.front() == '-') {
    out.kind += 2;
    value.erase(0, 1);
  }
  out.value = Amt(value);
  return out;
}

// --- Decimal numbers of the payment grid ----------------------------------------

struct TDecimal {
  // The value is mantissa / 10^scale, so "12,5" gives mantissa 125 and scale 1.
  TWide mantissa = 0;
  int scale = 0;
};

TWide Pow10(int n) {
  TWide p = 1;
  for (int i = 0; i < n; ++i) {
    p *= 10;
  }
  return p;
}

// A non-negative number with "." or "," as its separator.
std::optional<TDecimal> ParseDecimal(const std::string& text) {
  std::string s = text;
  // Only spaces are trimmed, not tabs; more than 20 characters after trimming is rejected
  // outright.
  while (!s.empty() && s.front() == ' ') {
    s.erase(0, 1);
  }
  while (!s.empty() && s.back() == ' ') {
    s.pop_back();
  }
  if (s.empty() || s.size() > 20) {
    return std::nullopt;
  }
  TDecimal d;
  bool separator = false;
  bool digits = false;
  int count = 0;
  for (char c : s) {
    // A second separator rejects the text, as does a sign or any other character: "1.2.3" and "-1"
    // fail. ".5" gives 5 at scale 1, and "5." gives 5 at scale 0.
    if (c == '.' || c == ',') {
      if (separator) {
        return std::nullopt;
      }
      separator = true;
    } else if (c >= '0' && c <= '9') {
      d.mantissa = d.mantissa * 10 + (c - '0');
      digits = true;
      ++count;
      if (separator) {
        ++d.scale;
      }
    } else {
      return std::nullopt;
    }
  }
  // Fifteen digits, ten of them decimals, keep every product and quotient of
  // the grid well inside 128 bits.
  if (!digits || count > 15 || d.scale > 10) {
    return std::nullopt;
  }
  return d;
}

// num / den rounded half up; both positive or num zero.
TWide RoundedDivision(TWide num, TWide den) {
  // This equals floor(num/den + 1/2): 7/2 gives (14+2)/4 = 4, and 5/3 gives (10+3)/6 = 2.
  return (2 * num + den) / (2 * den);
}

// The value rescaled to `decimals`, rounded half up.
TWide Rescale(const TDecimal& d, int decimals) {
  // Raising the scale multiplies exactly, and lowering it divides with rounding: 1.23456 to four
  // decimals is 123456 / 10, which gives 12346.
  if (d.scale <= decimals) {
    return d.mantissa * Pow10(decimals - d.scale);
  }
  return RoundedDivision(d.mantissa, Pow10(d.scale - decimals));
}

std::string WideText(TWide v) {
  // Digits are prepended starting from the least significant; zero needs its own case because the
  // loop would not run.
  if (v == 0) {
    return "0";
  }
  std::string s;
  while (v > 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return s;
}

std::string FormatFixed(TWide scaled, int decimals, char separator) {
  std::string digits = WideText(scaled);
  if (decimals == 0) {
    return digits;
  }
  // Pads with zeros so at least one digit comes before the separator: 5 at two decimals becomes
  // "005", then "0,05" with ","; 12345 gives "123,45".
  if (static_cast<int>(digits.size()) <= decimals) {
    digits.insert(0, static_cast<std::size_t>(decimals + 1) - digits.size(), '0');
  }
  return digits.substr(0, digits.size() - decimals) + separator +
         digits.substr(digits.size() - decimals);
}

// a x b to `decimals`.
TWide Multiply(const TDecimal& a, const TDecimal& b, int decimals) {
  // Mantissas multiply and scales add: 10.5 × 4.2 is 105 × 42 = 4410 at scale 2, that is 44.10.
  return Rescale({a.mantissa * b.mantissa, a.scale + b.scale}, decimals);
}

// a / b to `decimals`; b not zero.
TWide Divide(const TDecimal& a, const TDecimal& b, int decimals) {
  // Both operands become integers: a.m·10^(b.scale+decimals) / (b.m·10^a.scale) equals
  // a/b·10^decimals. For 100.00 / 4.2 to four decimals, 10000·10^5 / (42·100) rounds to 238095,
  // that is 23.8095.
  return RoundedDivision(a.mantissa * Pow10(b.scale + decimals), b.mantissa * Pow10(a.scale));
}

// --- INI text -------------------------------------------------------------------

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The loop runs once more after the last newline, so "a\n" gives "a" plus an empty line, and
  // empty text gives one empty line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    // CRLF files lose the CR, so keys and values carry no trailing "\r".
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string Trimmed(const std::string& s) {
  // Only spaces and tabs are trimmed; an all-blank line trims to empty.
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return {};
  }
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool IsLinesSection(const std::string& line) {
  std::string t = Trimmed(line);
  std::transform(t.begin(), t.end(), t.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The section name is matched case-insensitively after trimming, so " [LINES] " counts.
  return t == "[lines]";
}

std::string OneLine(std::string s) {
  // Without this, a cell with line breaks would split its key=value line in the file.
  std::replace(s.begin(), s.end(), '\r', ' ');
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

}  // namespace

// --- Item lists -------------------------------------------------------------------

std::vector<std::string> ReceiptOpenProtocolItems() {
  // These positions are compared with TReceiptOpenProtocol values as integers (see
  // ReceiptTypeItems), so the order has to follow that enum.
  return {"1, 2, 3", "4", "Apteczna", "Macedońska", "5", "Kenijska"};
}

std::vector<std::string> ReceiptTypeItems(int protocol) {
  // Macedonian gets four kinds, Kenyan eight, and every other protocol two. For Kenyan,
  // ReceiptOpenCommand sends the position halved, so "Credit Note OFF-LINE - całość" at position 5
  // sends 2.
  std::vector<std::string> items = {"Paragon ON-LINE", "Paragon OFF-LINE"};
  if (protocol == static_cast<int>(TReceiptOpenProtocol::Macedonian)) {
    items.insert(items.end(), {"Paragon ON-LINE - zwrot", "Paragon OFF-LINE - zwrot"});
  } else if (protocol == static_cast<int>(TReceiptOpenProtocol::Kenyan)) {
    items.insert(items.end(), {"Credit Note ON-LINE - pozycja", "Credit Note OFF-LINE - pozycja",
                               "Credit Note ON-LINE - całość", "Credit Note OFF-LINE - całość",
                               "Debit Note ON-LINE", "Debit Note OFF-LINE"});
  }
  return items;
}

std::vector<std::string> CustomerIdTypeItems() {
  return {"Brak", "1 - NIP", "2 - REGON", "3 - PESEL"};
}

std::vector<std::string> InvoiceTypeItems() {
  return {"Faktura VAT (offline)", "Faktura VAT (online)", "Apteczna faktura VAT (offline)",
          "Apteczna faktura VAT (online)"};
}

std::vector<std::string> InvoiceDescriptionItems() {
  return {"Brak", "Oryginal", "Oryginal i kopia"};
}

std::vector<std::string> InvoiceFormTypeItems() {
  return {"0. Wydruk na SLIPIE - długi", "1. Wydruk na SLIPIE - krótki",
          "2. Wydruk na rolce kasowej", "3. Wydruk na rolce kasowej - skrócony"};
}

std::vector<std::string> ReceiptLinesVersionItems() {
  return {"1", "2, 3, 4", "2004", "2005 (Mirvel)", "Kosowska", "Macedońska", "Kenijska"};
}

std::vector<std::string> ReceiptLinesColumns(int version) {
  // ReceiptLinesCommands reads these positions: 5 is the discount (for Kenyan, the HS code index).
  // Positions 6 and 7 hold the discount's number and text, and 8 holds the product text or the
  // code; for Kosovo, 6 to 8 are the index and the two extra names. A value outside the enum keeps
  // the five base columns.
  std::vector<std::string> columns = {"Nazwa towaru", "Ilość", "PTU", "Cena", "Brutto"};
  switch (static_cast<TLinesVersion>(version)) {
    case TLinesVersion::V1:
      break;
    case TLinesVersion::V234:
      columns.push_back("Rabat");
      break;
    case TLinesVersion::V2004:
      columns.insert(columns.end(), {"Rabat", "Nr opisu rab.", "Opis rab.", "Opis tow."});
      break;
    case TLinesVersion::V2005:
      columns.insert(columns.end(), {"Rabat", "Nr opisu rab.", "Opis rab.", "Kod"});
      break;
    case TLinesVersion::Kosovo:
      columns.insert(columns.end(), {"Rabat", "Indeks", "Nazwa 2", "Nazwa 3"});
      break;
    case TLinesVersion::Macedonian:
      columns.insert(columns.end(), {"Rabat", "Nr opisu rab.", "Opis rab.", "Kod", "Oil"});
      break;
    case TLinesVersion::Kenyan:
      columns.push_back("HS Code Index");
      break;
  }
  return columns;
}

std::vector<std::string> PharmacyLinesColumns() {
  return {"Nazwa leku", "Ilość", "Recepta", "PTU", "Cena", "Wartość", "Odpłatność", "Opis"};
}

std::vector<std::string> DepositColumns() {
  return {"Rodzaj", "Kwota", "Nazwa", "Numer"};
}

std::vector<std::string> DepositKindItems() {
  return {"Pobrana", "Zwrócona"};
}

std::vector<std::string> PaymentFormNames() {
  std::vector<std::string> names;
  // The optional is dereferenced, so each number below kPaymentFormCount must map to a form.
  for (int n = 0; n < protocol::kPaymentFormCount; ++n) {
    names.emplace_back(protocol::PaymentFormName(*protocol::PaymentFormFromNumber(n)));
  }
  return names;
}

std::vector<std::string> PaymentFormsColumns() {
  return {" Rodzaj",       " Kwota",       " Nazwa",  " Waluta",
          " Kwota waluty", " Kurs waluty", " Reszta", " Zwiększona precyzja kursu"};
}

std::vector<std::string> PaymentFormsProtocolItems() {
  return {"HALVERN", "HALVERN zgodny", "Macedońska"};
}

std::vector<std::string> PaymentFormsOperationItems() {
  return {"Zgłoszenie form płatności", "Anulowanie form płatności"};
}

std::vector<std::string> AuthorizedPaymentOperationItems() {
  return {"Zgłoszenie", "Anulowanie"};
}

std::vector<std::string> InvoiceOptionsProtocolItems() {
  return {"Standardowa", "2017"};
}

std::vector<std::string> IdentifierTypeItems() {
  return {"NIP", "REGON", "PESEL"};
}

std::vector<std::string> BuyerOptionsItems() {
  return {"Tylko blok informacyjny", "Nazwa kupującego oraz blok informacyjny",
          "Brak informacji o kupującym"};
}

std::vector<std::string> SellerOptionsItems() {
  return {"Tylko blok informacyjny", "Nazwa sprzedającego oraz blok informacyjny",
          "Brak informacji o sprzedającym"};
}

std::vector<std::string> PurchaserLabelItems() {
  return {"Wydruk etykiety „Nabywca”", "Wydruk etykiety „Odbiorca” (zamiast „Nabywca”)"};
}

std::vector<std::string> PrintingOptionItems() {
  // Positions 0-5 form the first option word, 6-13 the second, 14-18 the third.
  return {
      "Pomiń opis słowny kwoty do zapłaty,",
      "Pomiń etykietę „Zapłacono”",
      "Pomiń datę sprzedaży",
      "Pogrubiona nazwa nabywcy",
      "Pogrubiony nr NIP nabywcy",
      "Pogrubiony nr NIP sprzedawcy",
      "Drukuj etykietę „opis/symbol” w nagłówku faktury przed pozycjami faktury",
      "Drukuj kolumnę „PKWiU”",
      "Drukuj kolumnę „J.m.”",
      "Drukuj kolumnę „Cena netto”",
      "Drukuj kolumnę „Wartość netto”",
      "Drukuj podsumowanie w stawkach PTU",
      "Drukuj miejsce na pieczęć",
      "Włączona obsługa płatności",
      "Nie drukuj danych odbiorcy (nie obejmuje pola z nr nip (regon, pesel)",
      "Nie drukuj danych wystawcy",
      "Nie drukuj numeru systemowego",
      "Nie drukuj terminu płatności",
      "Drukuj etykietę „FAKTURA VAT” zamiast „FAKTURA”",
  };
}

std::vector<std::string> PrintoutAfterReceiptActionItems() {
  return {"Definicja wydruku", "Definicja wydruku z usunięciem poprzedniego", "Usunięcie wydruku"};
}

std::vector<std::string> BuyerIdentifierTypeItems() {
  return {"NIP", "REGON", "PESEL", "Identyfikator zakupowy (IDZ)"};
}

std::vector<std::string> AdvanceActionItems() {
  return {"Zaliczka", "Rozliczenie zaliczki", "STORNO zaliczki", "STORNO rozliczenia zaliczki"};
}

bool IsTicked(const std::string& cell) {
  // A loose test for grid text: "1", "Tak" or "x" all tick; only empty, "0", "Nie" and "nie" do
  // not.
  return !cell.empty() && cell != "0" && cell != "Nie" && cell != "nie";
}

// --- Openings -----------------------------------------------------------------------

ByteString ReceiptOpenCommand(const TValues& v, const controller::TDocumentOptions& o) {
  using controller::TField;
  using controller::TFields;
  using controller::TParameters;
  const int protocol = Index(v, "Protocol");
  const int type = std::max(0, Index(v, "ReceiptType"));
  const auto protocolKind = static_cast<TReceiptOpenProtocol>(protocol);
  const std::vector<std::string> lines = MemoLines(Get(v, "AdditionalLines"));
  // A pharmacy opening carries at most three header lines and the others at most ten; extra lines
  // are dropped.
  const std::size_t k =
      std::min<std::size_t>(lines.size(), protocolKind == TReceiptOpenProtocol::Pharmacy ? 3 : 10);
  TFields lineFields;
  for (std::size_t i = 0; i < k; ++i) {
    lineFields.push_back(Field(lines[i]));
  }
  // The line count matters to the printer only for an OFF-LINE kind; the odd
  // items are those, and so is everything past the first two of a list.
  std::string n = "0";
  if (type % 2 == 1 || type > 2) {
    n = Get(v, "LinesCount");
    if (!IsNumber(n)) {
      NotANumber("Ilość linii");
    }
  }
  // A missing or unknown identifier type falls back to None.
  const protocol::TCustomerIdType customerType =
      protocol::CustomerIdTypeFromNumber(Index(v, "CustomerIdType"))
          .value_or(protocol::TCustomerIdType::None);
  const bool pl = Tick(v, "PLInNIP");
  // Ticking PLInNIP alone adds the customer parameters, but the identifier field itself is sent
  // only when a type is chosen.
  const bool hasCustomer = customerType != protocol::TCustomerIdType::None || pl;
  const TParameters customer = {"0", std::to_string(protocol::CustomerIdTypeNumber(customerType)),
                                pl ? "1" : "0"};
  const std::string kText = std::to_string(k);
  // The header lines and the customer's identifier, when one is chosen.
  TFields withCustomer = lineFields;
  if (customerType != protocol::TCustomerIdType::None) {
    withCustomer.push_back(Field(Get(v, "CustomerId")));
  }
  TParameters counts = {n, kText};
  if (hasCustomer) {
    counts.insert(counts.end(), customer.begin(), customer.end());
  }
  // V123 sends both counts and the lines, and V4 only the line count. Macedonian sends the line
  // count, "0", and "1" for its two "zwrot" kinds. Pharmacy and V5 send the counts, the customer
  // parameters and the identifier.
  switch (protocolKind) {
    case TReceiptOpenProtocol::V123:
      return controller::ReceiptOpenBody(o, {n, kText}, lineFields);
    case TReceiptOpenProtocol::V4:
      return controller::ReceiptOpenBody(o, {n}, {});
    case TReceiptOpenProtocol::Pharmacy:
      return controller::PharmacyOpenBody(o, counts, withCustomer);
    case TReceiptOpenProtocol::Macedonian:
      return controller::ReceiptOpenBody(o, {n, "0", type == 2 || type == 3 ? "1" : "0"}, {});
    case TReceiptOpenProtocol::V5:
      return controller::ReceiptOpenBody(o, counts, withCustomer);
    case TReceiptOpenProtocol::Kenyan: {
      // Without a customer part its places are held by zeros; the kind follows.
      TParameters p = {n, kText};
      const TParameters none = {"0", "0", "0"};
      p.insert(p.end(), (hasCustomer ? customer : none).begin(),
               (hasCustomer ? customer : none).end());
      // Halving pairs each ON-LINE/OFF-LINE couple, so positions 4 and 5 both send 2.
      p.push_back(std::to_string(type / 2));
      const std::string reference = Get(v, "ReferenceNumber");
      TFields f = withCustomer;
      if (!reference.empty()) {
        if (customerType == protocol::TCustomerIdType::None) {
          f.push_back(TField::Raw("\r"));  // the identifier's empty place
        }
        f.push_back(Field(reference));
      }
      return controller::KenyanReceiptOpenBody(o, p, f);
    }
  }
  // Reached only when the protocol is no enumerator, including -1 for a missing choice.
  throw ESalesInputError("Wybierz wersję protokołu.");
}

ByteString InvoiceOpenCommand(const TValues& v, const controller::TDocumentOptions& o) {
  const int type = Index(v, "InvoiceType");
  const std::vector<std::string> given = MemoLines(Get(v, "AdditionalLines"));
  // Without buyer lines the printer still wants three (empty) ones.
  std::vector<std::string> lines = given;
  // More than eight lines are cut to the first eight.
  if (lines.empty()) {
    lines.assign(3, std::string());
  } else if (lines.size() > 8) {
    lines.resize(8);
  }
  const std::string k = std::to_string(lines.size());
  controller::TParameters p;
  // Positions follow InvoiceTypeItems. Offline kinds (0, 2) start with "1" and online kinds with
  // "0"; plain kinds (0, 1) end with "1" and pharmacy kinds with "2". A missing choice (-1) takes
  // the default, like position 0.
  switch (type) {
    case 1:
      p = {"0", k, "1"};
      break;
    case 2:
      p = {"1", k, "2"};
      break;
    case 3:
      p = {"0", k, "2"};
      break;
    default:
      p = {"1", k, "1"};
      break;
  }
  const std::string copies = Get(v, "AdditionalCopyCount");
  if (!IsNumber(copies)) {
    NotANumber("Ilość dodatkowych kopii");
  }
  // After the three comes a fixed order: description choice, margin flag, form type, copy count
  // and two zeros. Then come the sign-place flag, inverted so that ticked sends "0", and the PL
  // flag.
  p.insert(p.end(),
           {std::to_string(std::max(0, Index(v, "Description"))), Tick(v, "AddMargin") ? "1" : "0",
            std::to_string(std::max(0, Index(v, "FormType"))), copies, "0", "0",
            Tick(v, "AddPlaceForSigns") ? "0" : "1", Tick(v, "PLInNIP") ? "1" : "0"});
  controller::TFields f = {Field(Get(v, "Number"))};
  for (const auto& line : lines) {
    f.push_back(Field(line));
  }
  std::string paymentDate;
  if (Tick(v, "UsePaymentDate")) {
    const auto date = ParseDateTimeValue(Get(v, "PaymentDate"));
    if (!date) {
      throw ESalesInputError("Nieprawidłowy termin płatności.");
    }
    // Day and month come first and the four-digit year last, so day 5 of month 3 gives "05-03-"
    // followed by the year.
    paymentDate = Two(date->day) + "-" + Two(date->month) + "-" + Four(date->year);
  }
  // The date field is always sent, empty when no payment date is used, so the five texts after it
  // keep their places.
  f.push_back(Field(paymentDate));
  for (const char* key : {"PaymentType", "Customer", "Seller", "SystemNumber", "Buyer"}) {
    f.push_back(Field(Get(v, key)));
  }
  return controller::ReceiptOpenBody(o, p, f);
}

// --- Lines ----------------------------------------------------------------------------

TLinesCommands ReceiptLinesCommands(const TValues& v, const controller::TDocumentOptions& o) {
  using controller::TField;
  using controller::TFields;
  using controller::TLineMnemonic;
  const auto version = static_cast<TLinesVersion>(Index(v, "Protocol"));
  // The cast comes first, but version is not used until this check passes; -1 for a missing choice
  // is rejected here too.
  if (Index(v, "Protocol") < 0 || Index(v, "Protocol") > 6) {
    throw ESalesInputError("Wybierz wersję protokołu.");
  }
  const bool ticket = Tick(v, "TicketVersion");
  // V2005 switches to the extended pair. Macedonian is always Extended whatever TicketVersion
  // says, and Kosovo and Kenyan are always Plain.
  TLineMnemonic mnemonic = ticket ? TLineMnemonic::Ticket : TLineMnemonic::Plain;
  if (version == TLinesVersion::V2005) {
    mnemonic = ticket ? TLineMnemonic::ExtendedTicket : TLineMnemonic::Extended;
  } else if (version == TLinesVersion::Macedonian) {
    mnemonic = TLineMnemonic::Extended;
  } else if (version == TLinesVersion::Kosovo || version == TLinesVersion::Kenyan) {
    mnemonic = TLineMnemonic::Plain;
  }
  // V1 and Kenyan have no discount column, since Kenyan's column 5 is the HS index. Only V2005 and
  // Macedonian read a code from column 8.
  const bool hasDiscount = version != TLinesVersion::V1 && version != TLinesVersion::Kenyan;
  const bool hasCode = version == TLinesVersion::V2005 || version == TLinesVersion::Macedonian;

  TLinesCommands out;
  long long number = StartLineNumber(v);
  const TGrid grid = GridValue(v, "Lines");
  for (std::size_t r = 0; r < grid.size(); ++r) {
    const auto& row = grid[r];
    const int rowNumber = static_cast<int>(r) + 1;
    if (Cell(row, 0).empty()) {
      break;  // the first row without a name ends the list
    }
    const TField name = Field(Cell(row, 0));
    const std::string quantity = Cell(row, 1);
    const std::string ptu = Cell(row, 2);
    const std::string price = Amt(Cell(row, 3));
    const std::string gross = Amt(Cell(row, 4));
    // A leading minus marks a cancelled line: it goes out with line number "0" and the quantity
    // without its sign. number still moves on, so rows plain, minus, plain starting from 1 send 1,
    // 0, 3.
    const bool storno = !quantity.empty() && quantity.front() == '-';
    const std::string line = storno ? "0" : std::to_string(number);
    const TField qty = Field(Amt(storno ? quantity.substr(1) : quantity));
    const TDiscount d = hasDiscount ? Discount(Cell(row, 5)) : TDiscount{};
    const std::string kind = std::to_string(d.kind);
    const std::string code = hasCode ? Cell(row, 8) : std::string();

    ByteString body;
    // Kosovo never takes this branch, so a rate starting with "P" is sent there as an ordinary
    // rate.
    if (version != TLinesVersion::Kosovo && !ptu.empty() && ptu.front() == 'P') {
      // A deposit line: P6 taken, P7 its cancellation, P10 paid out, P11 its cancellation.
      const std::string after = ptu.substr(1);
      TFields f = {name};
      if (!code.empty()) {
        f.push_back(Field(code));
      }
      f.insert(f.end(), {Field(Amt(quantity)), TField::Raw("P/" + price + "/" + gross + "/")});
      // The digits after "P" become the only parameter, so "P7" gives "7"; a bare "P" or
      // non-digits fall back to "6". The quantity here keeps its minus.
      body = controller::ReceiptLineBody(o, mnemonic, {IsNumber(after) ? after : "6"}, f);
    } else {
      const TField amounts = TField::Raw(ptu + "/" + price + "/" + gross + "/");
      const TField discount = TField::Raw(d.value + "/");
      switch (version) {
        case TLinesVersion::V1:
          body = controller::ReceiptLineBody(o, mnemonic, {line}, {name, qty, amounts});
          break;
        case TLinesVersion::V234:
          body = controller::ReceiptLineBody(o, mnemonic, {line, kind},
                                             {name, qty, amounts, discount});
          break;
        case TLinesVersion::V2004: {
          const std::string productText = Cell(row, 8);
          std::string descriptionNumber = "0";
          // Without a discount the description number is "0" and its cell is ignored; with one, an
          // empty cell defaults to "16".
          if (d.kind != 0) {
            descriptionNumber = Cell(row, 6).empty() ? "16" : Cell(row, 6);
            if (!IsNumber(descriptionNumber)) {
              RowNotANumber(rowNumber, "Nr opisu rab.");
            }
          }
          TFields f = {name, qty, amounts};
          if (d.kind != 0) {
            f.insert(f.end(), {discount, Field(Cell(row, 7))});
          }
          if (!productText.empty()) {
            f.push_back(Field(productText));
          }
          // The last parameter marks whether the product text field was appended.
          body = controller::ReceiptLineBody(
              o, mnemonic, {line, kind, descriptionNumber, productText.empty() ? "0" : "1"}, f);
          break;
        }
        case TLinesVersion::V2005:
        case TLinesVersion::Macedonian: {
          const std::string descriptionNumber = Cell(row, 6);
          // Unlike V2004 there is no default here, so an empty description number cell throws.
          if (!IsNumber(descriptionNumber)) {
            RowNotANumber(rowNumber, "Nr opisu rab.");
          }
          body = controller::ReceiptLineBody(
              o, mnemonic, {line, kind, descriptionNumber},
              {name, Field(code), qty, amounts, discount, Field(Cell(row, 7))});
          break;
        }
        case TLinesVersion::Kosovo: {
          // Kosovo puts the index first, then the three names. It appends the discount only when
          // there is one and passes Plain as the mnemonic directly.
          TFields f = {Field(Cell(row, 6)), name, Field(Cell(row, 7)),
                       Field(Cell(row, 8)), qty,  amounts};
          if (d.kind != 0) {
            f.push_back(discount);
          }
          body = controller::ReceiptLineBody(o, TLineMnemonic::Plain, {line, kind}, f);
          break;
        }
        case TLinesVersion::Kenyan: {
          const std::string hs = Cell(row, 5);
          body = controller::ReceiptLineBody(
              o, mnemonic, {line},
              {name, qty, amounts, TField::Raw((IsNumber(hs) ? hs : "0") + "/")});
          break;
        }
      }
    }
    out.packets.push_back(body);
    ++number;
    ++out.rows;
  }
  // The caller gets the number that follows the last row sent.
  out.nextLineNumber = number;
  return out;
}

// Uses the same stop rule and numbering as ReceiptLinesCommands, but a single layout. The rate,
// price, value and payment cells are passed as typed, without conversion or Amt.
TLinesCommands PharmacyLinesCommands(const TValues& v, const controller::TDocumentOptions& o) {
  TLinesCommands out;
  long long number = StartLineNumber(v);
  for (const auto& row : GridValue(v, "Lines")) {
    if (Cell(row, 0).empty()) {
      break;
    }
    controller::TPharmacyLine line;
    // StartLineNumber's nine-digit limit keeps this cast within int range.
    line.lineNumber = static_cast<int>(number);
    // The controller's builder converts from Windows-1250.
    line.name = protocol::Utf8ToWindows1250(Cell(row, 0));
    line.quantity = protocol::Utf8ToWindows1250(Cell(row, 1));
    line.prescription = protocol::Utf8ToWindows1250(Cell(row, 2));
    line.ptu = Cell(row, 3);
    line.price = Cell(row, 4);
    line.value = Cell(row, 5);
    line.payment = Cell(row, 6);
    if (!Cell(row, 7).empty()) {
      line.secondName = protocol::Utf8ToWindows1250(Cell(row, 7));
    }
    out.packets.push_back(controller::PharmacyLine(o, line).body);
    ++number;
    ++out.rows;
  }
  out.nextLineNumber = number;
  return out;
}

// --- Deposits and payments ---------------------------------------------------------

TPackets DepositCommands(const TValues& v, const controller::TDocumentOptions& o) {
  TPackets out;
  const TGrid grid = GridValue(v, "Deposits");
  for (std::size_t r = 0; r < grid.size(); ++r) {
    const auto& row = grid[r];
    std::string amount = Cell(row, 1);
    // Unlike the line grids, a row without an amount is skipped and the rows after it are still
    // read.
    if (amount.empty()) {
      continue;
    }
    const std::string kindText = Cell(row, 0);
    int kind = 0;
    // The kind text must be exactly one of DepositKindItems; anything else stops with the row's
    // 1-based number.
    if (kindText == "Pobrana") {
      kind = 6;
    } else if (kindText == "Zwrócona") {
      kind = 10;
    } else {
      throw ESalesInputError("Wiersz " + std::to_string(r + 1) +
                             ": rodzaj kaucji musi być „Pobrana” albo „Zwrócona”.");
    }
    if (amount.front() == '-') {
      // For example, "Pobrana" with "-5" sends kind 7 and amount "5", and "Zwrócona" with "-5"
      // sends 11.
      ++kind;  // the cancellation of that kind
      amount.erase(0, 1);
    }
    // The grid's name and number are the command's two optional texts.
    out.push_back(controller::SendDeposit(o, static_cast<controller::DepositKind>(kind), amount,
                                          protocol::Utf8ToWindows1250(Cell(row, 2)),
                                          protocol::Utf8ToWindows1250(Cell(row, 3)))
                      .body);
  }
  return out;
}

TPackets PaymentFormCommands(const TValues& v, const controller::TDocumentOptions& o) {
  // Position 2 is "Macedońska" in PaymentFormsProtocolItems. The Operation's second item, the
  // cancellation, sends "2", and anything else sends "1".
  const bool macedonian = Index(v, "Protocol") == 2;
  const std::string operation = Index(v, "Operation") == 1 ? "2" : "1";
  TPackets out;
  const TGrid grid = GridValue(v, "PaymentForms");
  for (std::size_t r = 0; r < grid.size(); ++r) {
    const auto& row = grid[r];
    // The kind cell is matched by name after trimming spaces and tabs; a blank kind skips the row.
    const std::string kindText = Trimmed(Cell(row, pcKind));
    if (kindText.empty()) {
      continue;
    }
    const auto form = protocol::PaymentFormFromName(kindText);
    if (!form) {
      throw ESalesInputError("Wiersz " + std::to_string(r + 1) + ": nieznana forma płatności „" +
                             kindText + "”.");
    }
    const std::string number = std::to_string(protocol::PaymentFormNumber(*form));
    const std::string amount = Amt(Cell(row, pcAmount));
    using controller::TField;
    if (*form == protocol::TPaymentForm::Currency) {
      // Currency rows send the rate as an integer with four implied decimals, or eight when the
      // precision cell is ticked; that choice is also sent as "8" or "0" among the parameters.
      const bool precision = IsTicked(Cell(row, pcPrecision));
      const auto rate = RateAsInteger(Cell(row, pcRate), precision);
      if (!rate) {
        throw ESalesInputError("Wiersz " + std::to_string(r + 1) +
                               ": kurs waluty musi być liczbą nieujemną.");
      }
      out.push_back(controller::PaymentFormBody(
          o,
          {operation, number, "0", "0", IsTicked(Cell(row, pcChange)) ? "1" : "0",
           precision ? "8" : "0"},
          {TField::Raw(*rate + "/"), Field(Cell(row, pcCurrency)),
           Field(Amt(Cell(row, pcCurrencyAmount))), TField::Raw(amount + "/")}));
    } else {
      // Cash carries no name: its field stays empty.
      controller::TFields f = {
          TField::Raw(amount + "/"),
          Field(*form == protocol::TPaymentForm::Cash ? std::string() : Cell(row, pcName))};
      // Only the Macedonian protocol adds the currency field to non-currency rows.
      if (macedonian) {
        f.push_back(Field(Cell(row, pcCurrency)));
      }
      out.push_back(controller::PaymentFormBody(o, {operation, number}, f));
    }
  }
  return out;
}

ByteString AuthorizedPaymentCommand(const TValues& v, const controller::TDocumentOptions& o) {
  // A choice that maps to no form stops with an error before anything is built.
  const auto form = protocol::PaymentFormFromNumber(Index(v, "PaymentForm"));
  if (!form) {
    throw ESalesInputError("Wybierz formę płatności.");
  }
  using controller::TField;
  return controller::PaymentFormBody(
      o,
      {Index(v, "Operation") == 1 ? "2" : "0", std::to_string(protocol::PaymentFormNumber(*form)),
       "0", "0", Tick(v, "Authorization") ? "1" : "0"},
      {TField::Raw(Amt(Get(v, "Amount")) + "/"), Field(Get(v, "Name")), Field(Get(v, "Currency")),
       TField::Raw(Amt(Get(v, "CurrencyAmount")) + "/" + Amt(Get(v, "Cashback")) + "/")});
}

// --- Invoice options -------------------------------------------------------------------

std::vector<unsigned> PrintingOptionWords(const std::vector<bool>& options) {
  // Each word collects its slice of options, with bit 0 for the slice's first position. Option 7
  // sets bit 1 of the second word (value 2), and option 14 sets bit 0 of the third; positions past
  // the vector stay clear.
  std::vector<unsigned> words(3, 0);
  const int firsts[] = {0, 6, 14, 19};
  for (int w = 0; w < 3; ++w) {
    for (int p = firsts[w]; p < firsts[w + 1]; ++p) {
      if (static_cast<std::size_t>(p) < options.size() && options[p]) {
        words[w] |= 1u << (p - firsts[w]);
      }
    }
  }
  return words;
}

ByteString InvoiceOptionsCommand(const TInvoiceOptions& io, const controller::TDocumentOptions& o) {
  if (!IsNumber(io.additionalCopyCount)) {
    NotANumber("Ilość dodatkowych kopii");
  }
  const auto words = PrintingOptionWords(io.printingOptions);
  // Fields are separated by ";". The sale year is cut to two digits by Two, while the payment date
  // below uses Four. The paid flag is "1" whenever the Paid text is non-empty.
  ByteString body = io.additionalCopyCount + ";" + std::to_string(io.buyerOptions) + ";" +
                    std::to_string(io.sellerOptions) + ";" + (io.paid.empty() ? "0" : "1") + ";" +
                    Two(io.saleDate.year) + ";" + Two(io.saleDate.month) + ";" +
                    Two(io.saleDate.day) + ";" + std::to_string(words[0]) + ";" +
                    std::to_string(words[1]) + ";" + std::to_string(io.identifierType) + ";" +
                    std::to_string(words[2]);
  // Only the 2017 protocol appends the purchaser label choice here and the additional info and
  // buyer below.
  if (io.protocol2017) {
    body += ";" + std::to_string(io.purchaserLabel);
  }
  body += "@c";
  // The date goes between "@c" and the first CR as year-month-day; without one, the CR follows
  // "@c" directly.
  if (io.paymentDate) {
    body += Four(io.paymentDate->year) + "-" + Two(io.paymentDate->month) + "-" +
            Two(io.paymentDate->day);
  }
  body += CR;
  for (const std::string* text :
       {&io.paymentForm, &io.customer, &io.seller, &io.paid, &io.systemNumber}) {
    body += Text(o, *text) + CR;
  }
  if (io.protocol2017) {
    std::string info;
    // Info lines are joined by "\n" into one field before conversion.
    for (std::size_t i = 0; i < io.additionalInfoLines.size(); ++i) {
      info += (i ? "\n" : "") + io.additionalInfoLines[i];
    }
    body += Text(o, info) + CR + Text(o, io.buyer) + CR;
  }
  return body;
}

TInvoiceOptions InvoiceOptionsFromValues(const TValues& v) {
  TInvoiceOptions io;
  // Position 1 of InvoiceOptionsProtocolItems is "2017".
  io.protocol2017 = Index(v, "Protocol") == 1;
  io.additionalCopyCount = Get(v, "AdditionalCopyCount");
  io.buyerOptions = std::max(0, Index(v, "BuyerOptions"));
  io.sellerOptions = std::max(0, Index(v, "SellerOptions"));
  io.purchaserLabel = std::max(0, Index(v, "PurchaserLabelOptions"));
  io.identifierType = std::max(0, Index(v, "IdentifierType"));
  // The sale date is always required; the payment date only when PaymentDateAndForm is ticked.
  const auto sale = ParseDateTimeValue(Get(v, "SaleDate"));
  if (!sale) {
    throw ESalesInputError("Nieprawidłowa data sprzedaży.");
  }
  io.saleDate = *sale;
  if (Tick(v, "PaymentDateAndForm")) {
    const auto payment = ParseDateTimeValue(Get(v, "PaymentDate"));
    if (!payment) {
      throw ESalesInputError("Nieprawidłowy termin płatności.");
    }
    io.paymentDate = *payment;
  }
  io.paymentForm = Get(v, "PaymentForm");
  io.customer = Get(v, "Customer");
  io.seller = Get(v, "Seller");
  io.paid = Get(v, "Paid");
  io.systemNumber = Get(v, "SystemNumber");
  io.buyer = Get(v, "Buyer");
  // One character per printing option, with "1" meaning on, so "0100000" turns on only position 1.
  for (char c : Get(v, "PrintingOptions")) {
    io.printingOptions.push_back(c == '1');
  }
  io.additionalInfoLines = MemoLines(Get(v, "AdditionalInfo"));
  return io;
}

// --- Around the receipt ---------------------------------------------------------------

TPackets PrintoutAfterReceiptCommands(const TValues& v, const controller::TDocumentOptions& o) {
  const int action = Index(v, "Action");
  // Action 2 sends only "4@ws". Action 1 starts with "4@ws" and then defines lines as action 0
  // does, which starts with "1@ws"; a missing choice (-1) takes the "1@ws" path.
  if (action == 2) {
    return {"4@ws"};
  }
  TPackets out = {action == 1 ? "4@ws" : "1@ws"};
  const TGrid grid = GridValue(v, "Lines");
  std::size_t last = 0;  // rows up to the last one with a text; gaps go as empty rows
  for (std::size_t r = 0; r < grid.size(); ++r) {
    if (!Cell(grid[r], 0).empty()) {
      last = r + 1;
    }
  }
  // Rows after the last text are not sent, so with "A", "", "B", "" rows 1 to 3 go out and row 2
  // is empty.
  for (std::size_t r = 0; r < last; ++r) {
    // Each row carries its 1-based number and then its converted text, each closed by CR.
    out.push_back("2@ws" + std::to_string(r + 1) + CR + Text(o, Cell(grid[r], 0)) + CR);
  }
  out.push_back("3@ws");
  return out;
}

ByteString BuyerIdentifierCommand(const TValues& v, const controller::TDocumentOptions& o) {
  return controller::BuyerIdentifier(o, std::max(0, Index(v, "IdentifierType")),
                                     protocol::Utf8ToWindows1250(Get(v, "Identifier")))
      .body;
}

ByteString AdvanceCommand(const TValues& v, const controller::TDocumentOptions& o) {
  // The clamped Action position comes first, then "@z", the two texts each closed by CR, and both
  // amounts each closed by "/".
  return std::to_string(std::max(0, Index(v, "Action"))) + "@z" + Text(o, Get(v, "ArticleName")) +
         CR + Text(o, Get(v, "TaxRate")) + CR + Amt(Get(v, "Amount")) + "/" +
         Amt(Get(v, "ExtraCharge")) + "/";
}

// --- Payment grid arithmetic -------------------------------------------------------------

std::optional<std::string> RateAsInteger(const std::string& rate, bool increasedPrecision) {
  const auto d = ParseDecimal(rate);
  if (!d) {
    return std::nullopt;
  }
  // For example, "4,3215" gives "43215", or "432150000" with increased precision; rates with more
  // decimals are rounded half up.
  return WideText(Rescale(*d, increasedPrecision ? 8 : 4));
}

std::vector<std::string> RecomputePaymentRow(std::vector<std::string> row, int column,
                                             char separator) {
  // Short rows are padded up to the precision column, so every pc* index below is in range.
  if (row.size() <= pcPrecision) {
    row.resize(pcPrecision + 1);
  }
  const int rateDecimals = IsTicked(row[pcPrecision]) ? 8 : 4;
  const auto amount = ParseDecimal(row[pcAmount]);
  const auto currencyAmount = ParseDecimal(row[pcCurrencyAmount]);
  const auto rate = ParseDecimal(row[pcRate]);
  const auto nonZero = [](const std::optional<TDecimal>& d) { return d && d->mantissa != 0; };
  // An edit to the currency amount or the rate recomputes the amount when both parse, so 100 at
  // rate 4.3215 gives 432.15. Otherwise the other value is derived from the amount, and only when
  // the divisor is non-zero.
  if (column == pcCurrencyAmount || column == pcRate) {
    if (currencyAmount && rate) {
      row[pcAmount] = FormatFixed(Multiply(*currencyAmount, *rate, 2), 2, separator);
    } else if (column == pcCurrencyAmount && amount && nonZero(currencyAmount)) {
      row[pcRate] =
          FormatFixed(Divide(*amount, *currencyAmount, rateDecimals), rateDecimals, separator);
    } else if (column == pcRate && amount && nonZero(rate)) {
      row[pcCurrencyAmount] = FormatFixed(Divide(*amount, *rate, 2), 2, separator);
    }
  } else if (column == pcAmount && amount) {
    if (nonZero(rate)) {
      row[pcCurrencyAmount] = FormatFixed(Divide(*amount, *rate, 2), 2, separator);
    } else if (nonZero(currencyAmount)) {
      row[pcRate] =
          FormatFixed(Divide(*amount, *currencyAmount, rateDecimals), rateDecimals, separator);
    }
  }
  return row;
}

// --- Receipt lines files -------------------------------------------------------------------

std::string LinesFileText(const std::string& existing, const TGrid& grid) {
  std::string out;
  bool inLines = false;
  for (const std::string& line : TextLines(existing)) {
    const std::string t = Trimmed(line);
    // Any line starting with "[" starts a section, but only [Lines] turns copying off. Its old
    // header and keys are dropped, and other sections are kept.
    if (!t.empty() && t.front() == '[') {
      inLines = IsLinesSection(t);
    }
    if (!inLines && !t.empty()) {
      // Blank lines are dropped, and each kept line ends in CRLF.
      out += line + "\r\n";
    }
  }
  // The new [Lines] section always goes last, even when the file had none before.
  out += "[Lines]\r\n";
  for (std::size_t r = 0; r < grid.size(); ++r) {
    if (Cell(grid[r], 0).empty()) {
      break;
    }
    for (std::size_t c = 0; c < grid[r].size(); ++c) {
      // Each key is the 1-based row followed by the column, so row 1, column 3 is "13". Writing
      // stops at the first row without a name.
      out += std::to_string(r + 1) + std::to_string(c) + "=" + OneLine(grid[r][c]) + "\r\n";
    }
  }
  return out;
}

TGrid ParseLinesFile(const std::string& text, int rows, int columns) {
  std::map<std::string, std::string> keys;
  bool inLines = false;
  for (const std::string& line : TextLines(FileTextAsUtf8(text))) {
    const std::string t = Trimmed(line);
    if (!t.empty() && t.front() == '[') {
      inLines = IsLinesSection(t);
      // Section headers themselves are skipped; only key=value lines inside [Lines] are collected.
      continue;
    }
    const auto eq = line.find('=');
    if (inLines && eq != std::string::npos) {
      // emplace keeps the first occurrence of a key; the key is trimmed and the value is kept as
      // written.
      keys.emplace(Trimmed(line.substr(0, eq)), line.substr(eq + 1));
    }
  }
  // Negative sizes give an empty grid. Keys missing from the file leave empty cells, and keys
  // beyond the given rows or columns are ignored.
  TGrid grid(static_cast<std::size_t>(std::max(0, rows)),
             std::vector<std::string>(static_cast<std::size_t>(std::max(0, columns))));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const auto it = keys.find(std::to_string(r + 1) + std::to_string(c));
      if (it != keys.end()) {
        grid[r][c] = it->second;
      }
    }
  }
  return grid;
}

}  // namespace kestra::frames
