// Copyright (c) 2026 Kestra workbench developers.
// Generator of realistic printout record streams for tests, benchmarks and the emulator.
#include "streamgen/streamgen.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace kestra::streamgen {

namespace r = kestra::rendering;

namespace {

// Small deterministic generator (same numbers on every platform).
class TRandom {
 public:
  // Xorshift generator with shifts 13, 17 and 5; the seed is scrambled into the starting state,
  // and the same seed gives the same sequence.
  explicit TRandom(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Inclusive at both ends: Range(1, 4) returns 1, 2, 3 or 4, taken as Next() modulo the span of
  // 4.
  int Range(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1));
  }

 private:
  uint32_t state_;
};

// Formats grosze as złoty with a comma and two decimals: -1234 gives "-12,34", 5 gives "0,05".
std::string Amount(long long grosze) {
  const bool negative = grosze < 0;
  if (negative)
    grosze = -grosze;
  return fmt::format("{}{},{:02}", negative ? "-" : "", grosze / 100, grosze % 100);
}

// Zero-pads to width without cutting: Number(42, 6) gives "000042", while a seven-digit value
// stays seven digits.
std::string Number(long long v, int width) {
  return fmt::format("{:0{}}", v, width);
}

// Left text and right text on one line of `cols` characters (cp1250 bytes).
std::string Spread(const std::string& left, const std::string& right, int cols) {
  std::string l = left, rr = right;
  // Room keeps one cell for a space, so truncated left text stays apart from the right; for cols
  // 40 and right "12,34 A" the left is cut to 32 and one space pads it.
  const int room = cols - static_cast<int>(rr.size()) - 1;
  if (static_cast<int>(l.size()) > room)
    l.resize(std::max(0, room));
  std::string out = l;
  out.append(
      static_cast<std::size_t>(cols - static_cast<int>(l.size()) - static_cast<int>(rr.size())),
      ' ');
  return out + rr;
}

// Pads only on the left with half the spare cells, rounded down: 10 characters in 42 columns get
// 16 spaces; longer text is cut to cols.
std::string Center(const std::string& text, int cols) {
  std::string t = text;
  if (static_cast<int>(t.size()) > cols)
    t.resize(cols);
  return std::string(static_cast<std::size_t>((cols - static_cast<int>(t.size())) / 2), ' ') + t;
}

// Writes lines of a printout with its paper's column count at hand.
class TPrintout {
 public:
  // The column count is fixed from the paper at construction; indent and extra flags can be
  // changed between lines and affect the records written after.
  explicit TPrintout(const TPaperFormat& paper) : w_(paper), cols_(TextColumns(paper)) {}

  // Usable width inside the indent, e.g. 42 columns with indent 2 leave 38.
  int Cols() const { return cols_ - 2 * indent_; }
  // Keeps `n` blank cells at both edges (room for the non-fiscal strips).
  void SetIndent(int n) { indent_ = n; }
  // Text given in UTF-8, stored in Windows-1250.
  void Line(const std::string& utf8, uint32_t flags = 0) {
    // The indent is added before the cut to bodyLength, so indented text loses cells at its end.
    std::string bytes = std::string(static_cast<std::size_t>(indent_), ' ') + ToCp1250(utf8);
    if (static_cast<int>(bytes.size()) > w_.Paper().bodyLength)
      bytes.resize(w_.Paper().bodyLength);
    w_.Text(bytes, flags | extra_);
  }
  // Raw text is already Windows-1250 and, unlike Line, is not cut to the body length.
  void Raw(const std::string& cp1250, uint32_t flags = 0) {
    w_.Text(std::string(static_cast<std::size_t>(indent_), ' ') + cp1250, flags | extra_);
  }
  void Rule(uint32_t flags = 0) { w_.Rule(flags | extra_); }
  // Divides the width by the font factor first, so a wide-font title is centred within half the
  // columns.
  void Centered(const std::string& text, uint32_t flags = 0) {
    // Centre on the converted text so Polish letters count as one cell.
    Raw(Center(ToCp1250(text), Cols() / Divisor(flags)), flags);
  }
  // QR codes and barcodes carry only the extra flags; the indent is not applied to them.
  void QRCode(const std::string& data, int module) { w_.QRCode(data, module, extra_); }
  void Barcode(const std::string& text, int height) { w_.Barcode(text, height, 4, extra_); }
  void SetExtraFlags(uint32_t f) { extra_ = f; }
  std::size_t Records() const { return w_.RecordCount(); }
  std::vector<uint8_t> Take() { return w_.Take(); }

 private:
  // Characters across shrink with the wide fonts and scaled cells.
  static int Divisor(uint32_t flags) {
    // Quad width takes precedence, so a line with both quad and double width counts a quarter of
    // the columns.
    if (flags & r::lfQuadWidth)
      return 4;
    if (flags & (r::lfWideFont | r::lfTallFont | r::lfDoubleWidth))
      return 2;
    return 1;
  }

  r::TRecordStreamWriter w_;
  int cols_;
  int indent_ = 0;
  uint32_t extra_ = 0;
};

// A line with text at both ends, counted in cells (Windows-1250 bytes).
void SpreadLine(TPrintout& p, const std::string& left, const std::string& right,
                uint32_t flags = 0) {
  // Uses the same divisors as TPrintout::Divisor: with lfWideFont, 42 columns give 21 cells for
  // both texts together.
  const int div = (flags & r::lfQuadWidth)                                       ? 4
                  : (flags & (r::lfWideFont | r::lfTallFont | r::lfDoubleWidth)) ? 2
                                                                                 : 1;
  // Both ends are converted before measuring so each Polish letter counts as one cell.
  p.Raw(Spread(ToCp1250(left), ToCp1250(right), p.Cols() / div), flags);
}

// A product of the generated shop: name, unit, unit price and tax rate letter.
struct TItem {
  const char* name;
  const char* unit;
  int price;  // grosze
  // Matched against the letters in kRates to pick the tax rate; every item uses A or C.
  char rate;
};

// Entries are drawn as Next() modulo the table size; receipts treat units starting with 'k' as
// weighed.
const TItem kItems[] = {
    {"Chleb żytni razowy 500g", "szt.", 549, 'C'},
    {"Masło ekstra 82% 200g", "szt.", 799, 'C'},
    {"Mleko UHT 3,2% 1l", "szt.", 389, 'C'},
    {"Jabłka Szampion", "kg", 459, 'C'},
    {"Pomidory malinowe", "kg", 1299, 'C'},
    {"Ser żółty Gouda plastry", "szt.", 689, 'C'},
    {"Kawa ziarnista 1kg", "szt.", 5499, 'A'},
    {"Czekolada gorzka 70%", "szt.", 649, 'A'},
    {"Woda mineralna gaz. 1,5l", "szt.", 229, 'A'},
    {"Sok pomarańczowy 1l", "szt.", 599, 'A'},
    {"Płyn do naczyń cytryna", "szt.", 899, 'A'},
    {"Ręcznik papierowy 2 rolki", "szt.", 1099, 'A'},
    {"Bułka kajzerka", "szt.", 79, 'C'},
    {"Śmietana 18% 400g", "szt.", 479, 'C'},
    {"Żurek śląski w butelce", "szt.", 699, 'C'},
    {"Łosoś wędzony plastry", "szt.", 1849, 'C'},
    {"Książka \"Ogniem i mieczem\"", "szt.", 3990, 'C'},
    {"Ładowarka USB-C 20W", "szt.", 5900, 'A'},
    {"Ćwikła z chrzanem", "szt.", 549, 'C'},
    {"Źródlana woda niegaz. 5l", "szt.", 599, 'A'},
};

// Tax rates in basis points; receipts and reports index this table with 0..3 in parallel with
// their per-rate sums.
const struct {
  char letter;
  int basisPoints;  // 2300 = 23,00 %
} kRates[] = {{'A', 2300}, {'B', 800}, {'C', 500}, {'D', 0}};

void ShopHeader(TPrintout& p) {
  p.Centered("\"POD LIPĄ\"", r::lfWideFont);
  p.Centered("Sklep spożywczo-przemysłowy nr 12");
  p.Centered("POD LIPĄ Sp. z o.o.");
  p.Centered("ul. Marszałkowska 140/2");
  p.Centered("00-061 Warszawa");
  p.Centered("NIP 525-000-11-22");
}

}  // namespace

// Named formats either use the predefined wide and narrow papers or build one from body length,
// column count and first-record flags; unknown names return false and leave paper unchanged.
bool PaperByName(std::string_view name, TPaperFormat& paper) {
  if (name == "wide") {
    paper = TPaperFormat::Wide();
  } else if (name == "narrow") {
    paper = TPaperFormat::Narrow();
  } else if (name == "wide-plain") {
    paper = {r::kWideBodyLength, 64, 0};
  } else if (name == "narrow-plain") {
    paper = {r::kNarrowBodyLength, 42, 0};
  } else if (name == "w396") {
    paper = {r::kWideBodyLength, 44, r::lfWidth396};
  } else {
    return false;
  }
  return true;
}

// w396 papers give 396 / 9 = 44 columns and narrow bodies 384 / 9 = 42; other papers take the
// smaller of the column count and the body length.
int TextColumns(const TPaperFormat& paper) {
  if (paper.firstFlags & r::lfWidth396)
    return 396 / 9;
  if (paper.bodyLength == r::kNarrowBodyLength)
    return 384 / 9;
  return std::min<int>(paper.columns, paper.bodyLength);
}

// Decodes UTF-8 by its lead byte and maps each code point through the table; ASCII passes through,
// unlisted code points become one '?', and four-byte or cut-off sequences also become '?'.
std::string ToCp1250(std::string_view utf8) {
  struct Map {
    uint32_t u;
    uint8_t c;
  };
  static const Map kMap[] = {
      {0x104, 0xA5},  {0x106, 0xC6},  {0x118, 0xCA},  {0x141, 0xA3},  {0x143, 0xD1},  {0xD3, 0xD3},
      {0x15A, 0x8C},  {0x179, 0x8F},  {0x17B, 0xAF},  {0x105, 0xB9},  {0x107, 0xE6},  {0x119, 0xEA},
      {0x142, 0xB3},  {0x144, 0xF1},  {0xF3, 0xF3},   {0x15B, 0x9C},  {0x17A, 0x9F},  {0x17C, 0xBF},
      {0x20AC, 0x80}, {0x201E, 0x84}, {0x201D, 0x94}, {0x2013, 0x96}, {0x2014, 0x97}, {0xA7, 0xA7},
      {0xB0, 0xB0},   {0xD7, 0xD7},   {0xB1, 0xB1},   {0xA9, 0xA9},   {0xAE, 0xAE},   {0xAB, 0xAB},
      {0xBB, 0xBB},   {0xB5, 0xB5},   {0xA0, 0xA0},
  };
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const uint8_t b = static_cast<uint8_t>(utf8[i]);
    uint32_t u = b;
    int len = 1;
    if (b >= 0xF0) {
      len = 4;
    } else if (b >= 0xE0) {
      len = 3;
      u = b & 0x0F;
    } else if (b >= 0xC0) {
      len = 2;
      u = b & 0x1F;
    }
    // Four-byte sequences and sequences running past the end are skipped whole, or up to the end,
    // each leaving one '?'.
    if (len == 4 || i + len > utf8.size()) {
      out += '?';
      i += std::min<std::size_t>(len, utf8.size() - i);
      continue;
    }
    for (int k = 1; k < len; ++k)
      u = (u << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += len;
    if (u < 0x80) {
      out += static_cast<char>(u);
      continue;
    }
    char c = '?';
    for (const Map& m : kMap) {
      if (m.u == u)
        c = static_cast<char>(m.c);
    }
    out += c;
  }
  return out;
}

std::vector<uint8_t> Receipt(const TPaperFormat& paper, int lines, uint32_t seed) {
  TRandom rnd(seed);
  TPrintout p(paper);
  ShopHeader(p);
  // The same random print number appears in the header, footer, QR data and barcode.
  const int number = rnd.Range(1, 99999);
  SpreadLine(p, "2026-12-14 13:05", "nr wydr. " + Number(number, 6));
  p.Centered("PARAGON FISKALNY", r::lfWideFont);
  p.Rule();
  // Items: two lines each (name, then quantity x price = value and rate).
  long long perRate[4] = {0, 0, 0, 0};
  const int footerLines = 24;
  int count = 0;
  const int wanted = lines > 0 ? std::max(1, (lines - 8 - footerLines) / 2) : 6;
  for (; count < wanted; ++count) {
    const TItem& item = kItems[rnd.Next() % (sizeof kItems / sizeof kItems[0])];
    // Quantities are in thousandths: 200..2500 for kg items, whole 1000..4000 for pieces.
    const int qty = item.unit[0] == 'k' ? rnd.Range(200, 2500) : rnd.Range(1, 4) * 1000;
    // Price times thousandths, rounded to grosze: 459 per kg at 1250 gives (573750 + 500) / 1000 =
    // 574, shown as "5,74".
    const long long value = (static_cast<long long>(item.price) * qty + 500) / 1000;
    // Kilograms show two decimals through Amount: 1250 thousandths / 10 = 125, printed "1,25".
    const std::string qtyText = item.unit[0] == 'k' ? Amount(qty / 10) : std::to_string(qty / 1000);
    p.Line(item.name);
    SpreadLine(p, "   " + qtyText + " " + item.unit + " x" + Amount(item.price),
               Amount(value) + " " + item.rate);
    for (int k = 0; k < 4; ++k) {
      if (kRates[k].letter == item.rate)
        perRate[k] += value;
    }
  }
  p.Rule();
  long long total = 0, totalTax = 0;
  for (int k = 0; k < 4; ++k) {
    // Rates without sales are left off the receipt.
    if (perRate[k] == 0)
      continue;
    // Tax is taken out of the gross sum with rounding: 1000 at 2300 gives (2300000 + 6150) / 12300
    // = 187.
    const long long tax =
        (perRate[k] * kRates[k].basisPoints + (10000 + kRates[k].basisPoints) / 2) /
        (10000 + kRates[k].basisPoints);
    SpreadLine(p, std::string("Sprzedaż opodatkowana ") + kRates[k].letter, Amount(perRate[k]));
    SpreadLine(
        p,
        std::string("Kwota PTU ") + kRates[k].letter + " " + Amount(kRates[k].basisPoints) + " %",
        Amount(tax));
    total += perRate[k];
    totalTax += tax;
  }
  SpreadLine(p, "Suma PTU", Amount(totalTax));
  SpreadLine(p, "SUMA PLN", Amount(total), r::lfTallFont);
  p.Rule();
  // Cash is the next multiple of 5000 grosze above the total: 12345 pays 15000 with 2655 change,
  // and exactly 10000 pays 15000.
  const long long paid = (total / 5000 + 1) * 5000;
  SpreadLine(p, "Gotówka", Amount(paid));
  SpreadLine(p, "Reszta", Amount(paid - total));
  p.Rule();
  SpreadLine(p, Number(number, 5) + " #Kasa 1  Kasjer nr 3", "13:05", r::lfThinFont);
  // Derived from the seed, not the random stream, so it does not shift later draws.
  p.Centered("Numer transakcji: " + Number(seed * 7919u % 1000000u, 6), r::lfTinyFont);
  p.Centered("Zweryfikuj paragon:", r::lfThinFont);
  p.QRCode("https://e-paragon.example.invalid/weryfikacja?nr=" + Number(number, 6) +
               "&kasa=ABC1234567&kwota=" + std::to_string(total),
           6);
  p.Barcode("PAR" + Number(number, 6) + "20261214", 60);
  p.Centered("{PL} ABC 12345678", r::lfInverse);
  p.Centered("Dziękujemy za zakupy!", r::lfThinFont);
  p.Line("", r::lfHidden);
  return p.Take();
}

std::vector<uint8_t> DailyReport(const TPaperFormat& paper, int lines, uint32_t seed) {
  TRandom rnd(seed);
  TPrintout p(paper);
  ShopHeader(p);
  SpreadLine(p, "2026-12-14 22:15", "nr wydr. " + Number(rnd.Range(1, 99999), 6));
  p.Centered("RAPORT DOBOWY", r::lfWideFont);
  p.Centered("nr 0347", r::lfWideFont);
  p.Rule();
  SpreadLine(p, "Data rozpoczęcia sprzedaży", "2026-12-14 06:58");
  SpreadLine(p, "Data zakończenia sprzedaży", "2026-12-14 22:10");
  p.Rule();
  for (const auto& rate : kRates) {
    SpreadLine(p, std::string("PTU ") + rate.letter, Amount(rate.basisPoints) + " %");
  }
  p.Rule();
  long long totals[4];
  long long sum = 0, tax = 0;
  for (int k = 0; k < 4; ++k) {
    // Each rate gets a random gross total of 100000..9000000 grosze in steps of 10; tax here is
    // truncated, not rounded as on the receipt.
    totals[k] = rnd.Range(10000, 900000) * 10LL;
    const long long t = (totals[k] * kRates[k].basisPoints) / (10000 + kRates[k].basisPoints);
    SpreadLine(p, std::string("Sprzedaż opodatkowana ") + kRates[k].letter, Amount(totals[k]));
    SpreadLine(p, std::string("Kwota PTU ") + kRates[k].letter, Amount(t));
    sum += totals[k];
    tax += t;
  }
  SpreadLine(p, "Łączna kwota PTU", Amount(tax));
  SpreadLine(p, "Łączna należność", Amount(sum), r::lfTallFont);
  p.Rule();
  SpreadLine(p, "Liczba paragonów", std::to_string(rnd.Range(50, 900)));
  SpreadLine(p, "Liczba paragonów anulowanych", std::to_string(rnd.Range(0, 9)));
  SpreadLine(p, "Wartość paragonów anulowanych", Amount(rnd.Range(0, 50000)));
  SpreadLine(p, "Liczba faktur", std::to_string(rnd.Range(0, 40)));
  SpreadLine(p, "Liczba zerowań RAM", "0");
  // Long reports list every receipt of the day, one line each.
  const int trailer = 8;
  int receipt = 1;
  while (lines > 0 && static_cast<int>(p.Records()) + trailer < lines) {
    SpreadLine(p,
               "Paragon " + Number(receipt, 6) + "  " + Number(6 + receipt % 16, 2) + ":" +
                   Number(receipt % 60, 2),
               Amount(rnd.Range(100, 250000)) + " " + kRates[receipt % 4].letter);
    ++receipt;
  }
  p.Rule();
  SpreadLine(p, "Kasjer nr 3", "Kasa 1", r::lfThinFont);
  p.Centered("{PL} ABC 12345678", r::lfInverse);
  p.Centered("Suma kontrolna raportu", r::lfTinyFont);
  p.Barcode("RD0347" + Number(sum % 1000000, 6), 50);
  p.Line("", r::lfHidden);
  return p.Take();
}

std::vector<uint8_t> NonFiscal(const TPaperFormat& paper, int lines, uint32_t seed) {
  TRandom rnd(seed);
  TPrintout p(paper);
  // Every record of this printout carries lfNonFiscal, and two cells stay blank at each edge.
  p.SetExtraFlags(r::lfNonFiscal);
  p.SetIndent(2);
  ShopHeader(p);
  p.Centered("WYDRUK NIEFISKALNY", r::lfWideFont);
  p.Rule();
  p.Centered("Stan magazynu na dzień 2026-12-14");
  p.Rule();
  int row = 1;
  while (static_cast<int>(p.Records()) < std::max(lines, 12) - 4) {
    const TItem& item = kItems[rnd.Next() % (sizeof kItems / sizeof kItems[0])];
    // The modulo 25 test runs first, so row 200 gives a rule rather than a hidden line; rows 40,
    // 80, 120 and 160 are hidden.
    if (row % 25 == 0) {
      p.Rule();
    } else if (row % 40 == 0) {
      p.Line("ukryty wiersz", r::lfHidden);
    } else {
      SpreadLine(p, Number(row, 4) + " " + item.name,
                 std::to_string(rnd.Range(0, 500)) + " " + item.unit);
    }
    ++row;
  }
  p.Rule();
  p.Centered("Koniec wydruku niefiskalnego", r::lfThinFont);
  p.Centered("WYDRUK NIEFISKALNY", r::lfInverse);
  p.Line("");
  return p.Take();
}

// Ignores lines and seed; each case prints its label followed by the sample in one flag
// combination.
std::vector<uint8_t> FontShowcase(const TPaperFormat& paper) {
  TPrintout p(paper);
  const std::string sample = " Zażółć gęślą jaźń 0123456789";
  struct Case {
    const char* label;
    uint32_t flags;
  };
  const Case cases[] = {
      {"Font09x28", 0},
      {"Thin09x28", r::lfThinFont},
      {"Font07x19", r::lfTinyFont},
      {"Thin07x19", r::lfTinyFont | r::lfThinFont},
      {"Font18x28", r::lfWideFont},
      {"Thin18x28", r::lfWideFont | r::lfThinFont},
      {"Font18x42", r::lfTallFont},
      {"Thin18x42", r::lfTallFont | r::lfThinFont},
      {"Font13x28", r::lfLargeFont},
      {"Thin13x28", r::lfLargeFont | r::lfThinFont},
      {"Font26x28", r::lfLargeFont | r::lfWideFont},
      {"Thin26x28", r::lfLargeFont | r::lfWideFont | r::lfThinFont},
      {"Font26x42", r::lfLargeFont | r::lfTallFont},
      {"Thin26x42", r::lfLargeFont | r::lfTallFont | r::lfThinFont},
      {"Font08x28", r::lfSmallFont},
      {"Font16x28", r::lfSmallFont | r::lfWideFont},
      {"Font16x42", r::lfSmallFont | r::lfTallFont},
      {"Thin+Small", r::lfSmallFont | r::lfThinFont},
      {"Podwójna szerokość", r::lfDoubleWidth},
      {"Podwójna wysokość", r::lfDoubleHeight},
      {"Poczwórna szer.", r::lfQuadWidth},
      {"Poczwórna wys.", r::lfQuadHeight},
      {"2x2", r::lfDoubleWidth | r::lfDoubleHeight},
      {"Odwrócone", r::lfInverse},
      {"Odwrócone szerokie", r::lfInverse | r::lfWideFont},
      {"Niefiskalny", r::lfNonFiscal},
      {"Cienki mały", r::lfTinyFont | r::lfLargeFont},
  };
  for (const Case& c : cases)
    p.Line(std::string(c.label) + sample, c.flags);
  p.Rule();
  p.Rule(r::lfNonFiscal);
  p.Line("Ten wiersz jest ukryty", r::lfHidden);
  p.Line("Ukryty niefiskalny", r::lfHidden | r::lfNonFiscal);
  // Box-drawing pieces and printer marks from the codes below 0x20.
  std::string box = "\x01\x05\x05\x05\x09\x05\x05\x05\x02  \x0E\x0C\x0C\x14\x0C\x0C\x0F";
  std::string mid = "\x06 A \x06 B \x06  \x0D A\x0D B\x0D";
  std::string sep = "\x07\x05\x05\x05\x0B\x05\x05\x05\x08  \x12\x0C\x0C\x16\x0C\x0C\x13";
  std::string bot = "\x03\x05\x05\x05\x0A\x05\x05\x05\x04  \x10\x0C\x0C\x15\x0C\x0C\x11";
  p.Raw(box);
  p.Raw(mid);
  p.Raw(sep);
  p.Raw(mid);
  p.Raw(bot);
  p.Raw("\x17\x17\x18\x18\x19\x19\x1A\x1A \x1B \x1C \x1D \x1E \x1F ");
  p.Raw(std::string("Bez znaku: \x81\x83\x88\x90\x98 Znaki: \x80 \xA7 \xB0 \xD7 \xAB\xBB"));
  p.Line("");
  return p.Take();
}

// The order here sets the order of files written by --all.
const std::vector<std::string>& KindNames() {
  static const std::vector<std::string> names = {"receipt", "report", "nonfiscal", "fonts"};
  return names;
}

// Non-fiscal output defaults to 120 lines when lines is 0; any other kind name throws
// std::invalid_argument.
std::vector<uint8_t> ByKind(std::string_view kind, const TPaperFormat& paper, int lines,
                            uint32_t seed) {
  if (kind == "receipt")
    return Receipt(paper, lines, seed);
  if (kind == "report")
    return DailyReport(paper, lines, seed);
  if (kind == "nonfiscal")
    return NonFiscal(paper, lines > 0 ? lines : 120, seed);
  if (kind == "fonts")
    return FontShowcase(paper);
  throw std::invalid_argument("unknown kind " + std::string(kind));
}

}  // namespace kestra::streamgen
