// Copyright (c) 2026 Kestra workbench developers.
// The receipt generator's choices, checks and run, without a window.
#include "documents/receipt_generator_core.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "controller/controller_errors.h"
#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "protocol/status.h"
#include "protocol/text.h"

namespace kestra::documents {

namespace {

using controller::TCommand;

// Upper bound for both the number of receipts and the daily-report interval.
constexpr int kMaxReceipts = 99999;
constexpr int kMaxNameLength = 40;
// Cashier code put into every closing command the generator sends.
constexpr const char* kCashier = "00A";

// A whole number typed in a count field; the message names the field.
std::optional<int> ReadCount(const std::string& text, int low, int high, const char* field,
                             std::string& problem) {
  // Blanks are trimmed first, so " 12 " reads as 12. Text is refused if it is empty, fails to
  // parse or has characters left after the number: "12a" stops at 'a' and is refused. The bounds
  // are inclusive, and the message goes into problem.
  const std::string_view t = protocol::TrimBlanks(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
    problem = fmt::format("„{}” nie jest poprawną liczbą całkowitą ({}).", text, field);
    return std::nullopt;
  }
  if (value < low || value > high) {
    problem = fmt::format("{}: dozwolone są liczby od {} do {}.", field, low, high);
    return std::nullopt;
  }
  return value;
}

// The UTF-8 characters of a text (a byte that starts no sequence stands alone).
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The piece length comes from the lead byte's high bits: 0xxxxxxx gives one byte, 110xxxxx
    // two, 1110xxxx three and anything else four.
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x06 ? 2 : (lead >> 4) == 0x0E ? 3 : 4;
    // A sequence cut short by the end of the text becomes a shorter last piece rather than reading
    // past the end.
    n = std::min(n, text.size() - i);
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// The sign is split off so the digits come from the magnitude: -1234 becomes "-12.34" and 5
// becomes "0.05".
std::string Grosz(std::int64_t grosz) {
  const std::int64_t a = grosz < 0 ? -grosz : grosz;
  return fmt::format("{}{}.{:02}", grosz < 0 ? "-" : "", a / 100, a % 100);
}

// The quantity as sent: three decimals, the printer's precision.
std::string QuantityText(std::int64_t q) {
  // q is in ten-thousandths and the fourth decimal is dropped: 12345 gives "1" and 2345/10 = 234,
  // so the result is "1.234".
  return fmt::format("{}.{:03}", q / 10000, (q % 10000) / 10);
}

// The amount of a "Totalizer X = 12.34" line in grosz.
std::optional<std::int64_t> TotalizerAmount(std::string_view value) {
  // Trailing characters that are not digits, such as a currency suffix, are stripped before the
  // amount is read with '.' to two places.
  while (!value.empty() && (value.back() < '0' || value.back() > '9')) {
    value.remove_suffix(1);
  }
  const auto amount = ParseDecimal(value, '.', true, 2);
  return amount;
}

}  // namespace

// Gives a uniform draw in [0, n), or 0 when n is below 1. Raw values at or above the largest
// multiple of n that fits are redrawn, so every remainder is equally likely.
std::int64_t TGeneratorRandom::Below(std::int64_t n) {
  if (n < 1) {
    return 0;
  }
  const auto range = static_cast<std::uint64_t>(n);
  const std::uint64_t limit =
      std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % range;
  std::uint64_t x = engine_();
  while (x >= limit) {
    x = engine_();
  }
  return static_cast<std::int64_t>(x % range);
}

// Turns the typed settings into a run configuration, or returns the first problem as a message.
std::variant<TGeneratorConfig, std::string> MakeGeneratorConfig(const TGeneratorDocument& document,
                                                                bool pharmacy, char separator) {
  const TGeneratorSettings& s = document.settings;
  TGeneratorConfig c;
  std::string problem;
  // Once one field has failed, the later calls do nothing, so the message names the first bad
  // field. A failed field leaves its target unchanged.
  auto count = [&](const std::string& text, int low, int high, const char* field, int& into) {
    if (!problem.empty()) {
      return;
    }
    if (const auto v = ReadCount(text, low, high, field, problem)) {
      into = *v;
    }
  };
  // Option 1 reads a row range and option 2 a pool size; any other option reads neither.
  c.sectionOption = s.sectionOption;
  if (c.sectionOption == 1) {
    count(s.sectionBegin, 0, 1000000, "początek zakresu towarów", c.sectionBegin);
    count(s.sectionEnd, 0, 1000000, "koniec zakresu towarów", c.sectionEnd);
  } else if (c.sectionOption == 2) {
    count(s.items, 1, 1000000, "liczba losowanych towarów", c.poolSize);
  }
  c.linesOption = s.linesOption;
  count(s.lines, 1, 10000, "liczba linii paragonu", c.lines);
  c.quantitiesOption = s.quantitiesOption;
  // Zero receipts is accepted; the run then only sends its final cancel.
  count(s.copies, 0, kMaxReceipts, "liczba paragonów", c.receipts);
  // The pause is read only for frequency option 1; otherwise it keeps its default.
  if (s.frequencyOption == 1) {
    count(s.frequency, 0, 86400, "odstęp między paragonami w sekundach", c.pauseSeconds);
  }
  c.dailyReportOption = s.dailyReportOption;
  if (c.dailyReportOption != 0) {
    count(s.receiptCount, 1, kMaxReceipts, "co ile paragonów raport dobowy", c.dailyReportEvery);
  }
  c.randomNames = s.randomNames == 1;
  if (c.randomNames) {
    count(s.randomNameMinLength, 1, kMaxNameLength, "minimalna długość nazwy", c.nameMinLength);
    count(s.randomNameMaxLength, 1, kMaxNameLength, "maksymalna długość nazwy", c.nameMaxLength);
    // An empty character set leaves the list empty, and RandomName then falls back to lowercase
    // letters.
    c.nameCharacters = Characters(s.randomNameCharacters.value_or(""));
  }
  if (!problem.empty()) {
    return problem;
  }
  // The quantity is read in ten-thousandths and must be above zero and at most 99999. "1,234"
  // becomes 12340 and is accepted, while "1,2345" becomes 12345 and fails the next check.
  const auto quantity = ParseDecimal(s.quantity, separator, true, 4);
  if (!quantity || *quantity <= 0 || *quantity > 99999 * 10000LL) {
    return fmt::format("„{}” nie jest poprawną ilością towaru.", s.quantity);
  }
  if (*quantity % 10 != 0) {
    return fmt::format("Ilość towaru „{}” może mieć najwyżej trzy miejsca po przecinku.",
                       s.quantity);
  }
  c.quantity = *quantity;
  c.saveResults = s.saveResults;
  c.resultsFile = s.resultsFileName;
  // Saving results needs a file name.
  if (c.saveResults && c.resultsFile.empty()) {
    return std::string("Podaj nazwę pliku wyników.");
  }
  c.checkCalculations = s.checkCalculations;
  c.enqStatus = s.enqStatus;
  c.dleStatus = s.dleStatus;
  c.cashInfo = s.cashInfo;
  c.pharmacy = pharmacy;
  c.settings = s;
  c.items = document.items;
  // A price is stored for every row, nameless ones included, so prices[i] stays aligned with
  // items[i]. Only named rows must have a valid price.
  for (std::size_t i = 0; i < c.items.size(); ++i) {
    const TGeneratorItem& item = c.items[i];
    auto price = ParsePrice(item[2], separator);
    // Printers take prices to two places: one that rounds to 0.00 is refused.
    if (price && *price < kAmountOne / 200) {
      price.reset();
    }
    c.prices.push_back(price);
    if (protocol::TrimBlanks(item[0]).empty()) {
      continue;
    }
    if (!price) {
      return fmt::format("Wiersz {} tabeli: cena „{}” nie jest kwotą większą od zera.", i + 1,
                         item[2]);
    }
    // A rate letter is required only for table names; random names get their letter from
    // NameVatLetter.
    if (!c.randomNames && protocol::TrimBlanks(item[1]).empty()) {
      return fmt::format("Wiersz {} tabeli: brak stawki PTU.", i + 1);
    }
  }
  // A throwaway generator with seed 0 only tests that a starting row exists; its draws do not
  // affect the run.
  TGeneratorRandom probe(0);
  if (!FirstRow(c, probe)) {
    return std::string(
        "Tabela nie zawiera towaru, od którego można zacząć generację (pierwszy wiersz wybranego "
        "zakresu nie ma nazwy).");
  }
  return c;
}

// Rows are 1-based. A row outside the table, or one whose name is blank, counts as having no name.
bool RowHasName(const TGeneratorConfig& c, int row) {
  return row >= 1 && row <= static_cast<int>(c.items.size()) &&
         !protocol::TrimBlanks(c.items[row - 1][0]).empty();
}

namespace {

// The pool is the first poolSize rows, clipped to the table's length.
int PoolEnd(const TGeneratorConfig& c) {
  return std::min(c.poolSize, static_cast<int>(c.items.size()));
}

int RandomPoolRow(const TGeneratorConfig& c, TGeneratorRandom& random) {
  // Drawn until one has a name; the pool was checked to hold one.
  for (;;) {
    // The 0-based draw is shifted to a 1-based row.
    const int row = 1 + static_cast<int>(random.Below(PoolEnd(c)));
    if (RowHasName(c, row)) {
      return row;
    }
  }
}

}  // namespace

std::optional<int> FirstRow(const TGeneratorConfig& c, TGeneratorRandom& random) {
  switch (c.sectionOption) {
    case 1: {
      // Option 1 starts at the range's first row, with 0 taken as 1.
      const int row = std::max(c.sectionBegin, 1);
      return RowHasName(c, row) ? std::optional<int>(row) : std::nullopt;
    }
    case 2: {
      const int end = PoolEnd(c);
      bool any = false;
      // The pool is scanned for any named row before drawing, so RandomPoolRow is only entered
      // when it can end.
      for (int r = 1; r <= end && !any; ++r) {
        any = RowHasName(c, r);
      }
      if (!any) {
        return std::nullopt;
      }
      return RandomPoolRow(c, random);
    }
    default:
      return RowHasName(c, 1) ? std::optional<int>(1) : std::nullopt;
  }
}

int NextRow(const TGeneratorConfig& c, int row, TGeneratorRandom& random) {
  switch (c.sectionOption) {
    case 1: {
      // In option 1 rows advance while the next one is named and not past the clipped end;
      // otherwise they wrap to the range start. With a range of 3–5 the rows run 3, 4, 5, 3, …
      const int last = std::min(c.sectionEnd, static_cast<int>(c.items.size()));
      if (row != last && row < last && RowHasName(c, row + 1)) {
        return row + 1;
      }
      return std::max(c.sectionBegin, 1);
    }
    case 2:
      return RandomPoolRow(c, random);
    default:
      // Without a section the rows run down from row 1 and wrap back at the first nameless row.
      return RowHasName(c, row + 1) ? row + 1 : 1;
  }
}

int LineCount(const TGeneratorConfig& c, TGeneratorRandom& random) {
  // Option 1 draws 1 … lines; otherwise every receipt has exactly that many lines.
  return c.linesOption == 1 ? 1 + static_cast<int>(random.Below(c.lines)) : c.lines;
}

std::int64_t LineQuantity(const TGeneratorConfig& c, TGeneratorRandom& random) {
  // Drawn in thousandths: printers hold a quantity to three decimal places and
  // refuse a fourth, so 1.000 … Q + 0.999.
  return c.quantitiesOption == 1 ? 10000 + 10 * random.Below(c.quantity / 10) : c.quantity;
}

std::string RandomName(const TGeneratorConfig& c, TGeneratorRandom& random) {
  // A maximum below the minimum leaves nothing to draw: the minimum is taken.
  const int spread = c.nameMaxLength - c.nameMinLength;
  // Below(spread) gives 0 … spread-1, so with a minimum of 3 and a maximum of 6 the lengths are 3,
  // 4 or 5.
  const int length = c.nameMinLength + (spread > 0 ? static_cast<int>(random.Below(spread)) : 0);
  std::string name;
  for (int i = 0; i < length; ++i) {
    if (c.nameCharacters.empty()) {
      // Below(25) yields 'a' through 'y'.
      name.push_back(static_cast<char>('a' + random.Below(25)));
    } else {
      // Whole UTF-8 characters are picked, so the length counts characters, not bytes.
      name += c.nameCharacters[random.Below(static_cast<std::int64_t>(c.nameCharacters.size()))];
    }
  }
  // A name of blanks only would be refused by the printer.
  if (protocol::TrimBlanks(name).empty()) {
    // The first character is replaced by 'a'. An empty name, from a length of 0, becomes "a".
    name = "a" + name.substr(std::min<std::size_t>(1, name.size()));
  }
  return name;
}

// The first character of the name that maps to an active rate letter decides the letter. Lowercase
// letters are upper-cased, and digits map by +17, so '0' gives 'A' and '2' gives 'C'. For "x2b"
// with active letters "ABC", 'X' is inactive and '2' gives "C".
std::string NameVatLetter(const std::string& name, const std::string& activeLetters) {
  for (const char ch : name) {
    if (ch >= 'a' && ch <= 'z') {
      const char up = static_cast<char>(ch - 'a' + 'A');
      if (activeLetters.find(up) != std::string::npos) {
        return std::string(1, up);
      }
    } else if (ch >= 'A' && ch <= 'Z') {
      if (activeLetters.find(ch) != std::string::npos) {
        return std::string(1, ch);
      }
    } else if (ch >= '0' && ch <= '9') {
      const char letter = static_cast<char>(ch + 17);
      if (activeLetters.find(letter) != std::string::npos) {
        return std::string(1, letter);
      }
    }
  }
  return "A";
}

// Returns the receipt number of the first daily report. Option 0 returns 0, which never equals a
// receipt number, so no report falls due.
int FirstDailyReportDue(const TGeneratorConfig& c, TGeneratorRandom& random) {
  switch (c.dailyReportOption) {
    case 1:
      return c.dailyReportEvery;
    case 2:
      // 1 … N: a draw of 0 would name a receipt already past and no report
      // would ever follow.
      return 1 + static_cast<int>(random.Below(c.dailyReportEvery));
    default:
      return 0;
  }
}

int NextDailyReportDue(const TGeneratorConfig& c, int i, TGeneratorRandom& random) {
  // Option 1 keeps a fixed spacing of N receipts; option 2 draws a fresh 1 … N gap after each
  // report.
  return c.dailyReportOption == 1 ? i + c.dailyReportEvery : i + FirstDailyReportDue(c, random);
}

// The product is taken in 128 bits so large prices times quantities cannot overflow. Adding half
// the divisor rounds halves up for non-negative products: 2469120000 gives 2469 and 2469500000
// gives 2470.
std::int64_t LineValueGrosz(TAmount price, std::int64_t quantity4) {
  __extension__ typedef __int128 TWide;
  const TWide e8 = static_cast<TWide>(price) * quantity4;  // eight decimals
  const TWide grosz = (e8 + 500000) / 1000000;
  return static_cast<std::int64_t>(grosz);
}

// The starting row and the first report are both drawn from the one seeded generator, so a seed
// fixes the whole sequence.
TReceiptComposer::TReceiptComposer(const TGeneratorConfig& config, std::uint64_t seed,
                                   std::string activeLetters)
    : config_(config), random_(seed), letters_(std::move(activeLetters)) {
  // When no starting row exists, row 1 is used.
  row_ = FirstRow(config_, random_).value_or(1);
  due_ = FirstDailyReportDue(config_, random_);
}

// Builds one receipt from the current row onward. The row carries over between calls, so the next
// receipt continues where this one stopped.
TGeneratedReceipt TReceiptComposer::Next() {
  TGeneratedReceipt receipt;
  const int count = LineCount(config_, random_);
  for (int n = 0; n < count; ++n) {
    TGeneratedLine line;
    line.row = row_;
    const TGeneratorItem& item = config_.items[row_ - 1];
    line.quantity = LineQuantity(config_, random_);
    // A row without a valid price is priced at 0, and the next line raises its value to at least
    // one grosz.
    const TAmount price = config_.prices[row_ - 1].value_or(0);
    line.value = std::max<std::int64_t>(1, LineValueGrosz(price, line.quantity));
    if (config_.randomNames) {
      line.name = RandomName(config_, random_);
      line.vat = NameVatLetter(line.name, letters_);
    } else {
      line.name = std::string(protocol::TrimBlanks(item[0]));
      line.vat = std::string(protocol::TrimBlanks(item[1]));
    }
    // The price as typed is kept for the results file.
    line.priceText = std::string(protocol::TrimBlanks(item[2]));
    // Sent with ".", whatever separator the table was typed with, to two
    // places like the receipt editor's prices; the value comes from the full price.
    line.sentPrice = FormatAmount(price, 2, '.');
    receipt.total += line.value;
    receipt.lines.push_back(std::move(line));
    row_ = NextRow(config_, row_, random_);
  }
  return receipt;
}

// Only an exact match with the due number counts, and a match schedules the next report, so this
// must be called for every receipt number in order.
bool TReceiptComposer::DailyReportDue(int i) {
  if (config_.dailyReportOption == 0 || i != due_) {
    return false;
  }
  due_ = NextDailyReportDue(config_, i, random_);
  return true;
}

// Always yields the opening command, one command per line and the closing command, in that order;
// Run relies on this to find line k at commands[k].
std::vector<TCommand> ReceiptCommands(const TGeneratedReceipt& receipt, bool pharmacy,
                                      const controller::TDocumentOptions& options) {
  std::vector<TCommand> out;
  out.push_back(pharmacy ? controller::PharmacyBegin(options, 0)
                         : controller::BeginTransaction(options, 0));
  int number = 1;
  for (const TGeneratedLine& line : receipt.lines) {
    // Names are converted to the printer's code page before sending.
    const std::string name = ToCodePage(line.name, false);
    if (pharmacy) {
      controller::TPharmacyLine p;
      p.lineNumber = number++;
      p.name = name;
      p.quantity = QuantityText(line.quantity);
      p.prescription = "R 100%";
      p.ptu = line.vat;
      p.price = line.sentPrice;
      p.value = Grosz(line.value);
      // Each pharmacy line is paid in full with its own value.
      p.payment = p.value;
      out.push_back(controller::PharmacyLine(options, p));
    } else {
      controller::TReceiptLine r;
      r.lineNumber = number++;
      r.name = name;
      r.quantity = QuantityText(line.quantity);
      r.ptu = line.vat;
      r.price = line.sentPrice;
      r.gross = Grosz(line.value);
      out.push_back(controller::SendReceiptLine(options, r));
    }
  }
  const std::string total = Grosz(receipt.total);
  if (pharmacy) {
    out.push_back(controller::PharmacyClose(options, kCashier, std::nullopt, total, total, total));
  } else {
    controller::TCloseTransaction close;
    close.cashierCode = kCashier;
    // Cash equals the total, so no change is given.
    close.cash = total;
    close.total = total;
    out.push_back(controller::CloseTransaction(options, close));
  }
  return out;
}

// Checks every printer line of the form "Totalizer L = amount" against the computer's sum for L,
// taking 0 where the computer has none. An amount that cannot be read counts as a difference.
// Letters that the printer does not list are not checked.
std::vector<std::string> CompareTotalizers(const std::vector<std::string>& printerLines,
                                           const TTotalizers& computer) {
  std::vector<std::string> out;
  const std::string prefix = "Totalizer ";
  for (const std::string& full : printerLines) {
    if (full.rfind(prefix, 0) != 0 || full.size() <= prefix.size()) {
      continue;
    }
    const std::string line = full.substr(prefix.size());
    // The size check above ensures a character follows the prefix; it is taken as the rate letter.
    const char letter = line[0];
    const auto eq = line.find('=');
    const auto printer =
        TotalizerAmount(eq == std::string::npos ? std::string_view() : line.substr(eq + 1));
    const auto it = computer.find(letter);
    const std::int64_t mine = it == computer.end() ? 0 : it->second;
    if (!printer || *printer != mine) {
      out.push_back("Totalizer drukarki: " + line + ", komputera: " + Grosz(mine));
    }
  }
  return out;
}

double TGeneratorProgress::ReceiptsPerMinute() const {
  const double minutes = static_cast<double>(elapsed.count()) / 60000.0;
  // Gives 0 instead of dividing by zero elapsed time.
  return minutes > 0 ? receipts / minutes : 0.0;
}

std::string TGeneratorProgress::Caption() const {
  return fmt::format("Wydrukowano: {} z {}", receipts, total);
}

TGeneratorRun::TGeneratorRun(controller::TKX400& kx, const TGeneratorConfig& config,
                             std::uint64_t seed, TGeneratorHooks hooks)
    : kx_(kx), config_(config), seed_(seed), hooks_(std::move(hooks)) {}

void TGeneratorRun::Tick() {
  if (hooks_.between) {
    hooks_.between();
  }
}

// In status-check mode the full check replaces the ENQ query. The DLE query follows on its own,
// and the cash status is read only after a closing command.
void TGeneratorRun::StatusStep(bool afterClose) {
  if (kx_.StatusCheckMode()) {
    kx_.CheckStatus();
  } else if (config_.enqStatus) {
    kx_.QueryStatusByte(protocol::ctl::ENQ);
  }
  if (config_.dleStatus) {
    kx_.QueryStatusByte(protocol::ctl::DLE);
  }
  if (afterClose && config_.cashInfo) {
    kx_.ReadPrinterStatus();
  }
}

void TGeneratorRun::SendChecked(const TCommand& command, bool afterClose) {
  kx_.Send(command);
  StatusStep(afterClose);
}

void TGeneratorRun::PrintDailyReport() {
  SendChecked(controller::DailyReport(kx_.Options()), false);
  ++outcome_.dailyReports;
  // The report zeroes the printer's totalizers; the computer's follow.
  computer_.clear();
}

// Compared with an empty map, every printer totalizer must be zero. If any is not, a daily report
// zeroes them, so the counting starts level on both sides.
void TGeneratorRun::ResetTotalizers() {
  computer_.clear();
  const auto lines = kx_.ReadPrinterStatus().lines;
  if (!CompareTotalizers(lines, computer_).empty()) {
    PrintDailyReport();
  }
}

TGeneratorOutcome TGeneratorRun::Run() {
  // The state is reset so that one run object can be run again.
  start_ = std::chrono::steady_clock::now();
  outcome_ = TGeneratorOutcome();
  outcome_.progress.total = config_.receipts;
  computer_.clear();
  const controller::TDocumentOptions& o = kx_.Options();
  controller::ScopedDecimalPoint point;
  // Stamps the elapsed time just before each progress hook.
  auto report = [this] {
    outcome_.progress.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_);
    if (hooks_.progress) {
      hooks_.progress(outcome_.progress);
    }
  };
  try {
    // Without the calculation check, or with no active rates read, every random name gets rate A.
    std::string letters = "A";
    if (config_.checkCalculations) {
      letters = kx_.ReadActiveRates();
      if (letters.empty()) {
        letters = "A";
      }
      ResetTotalizers();
    }
    TGeneratorResultsFile results;
    if (config_.saveResults) {
      results.Start(config_.resultsFile, config_.settings);
    }
    TReceiptComposer composer(config_, seed_, letters);
    for (int i = 1; i <= config_.receipts; ++i) {
      const TGeneratedReceipt receipt = composer.Next();
      const std::vector<TCommand> commands = ReceiptCommands(receipt, config_.pharmacy, o);
      try {
        for (std::size_t k = 0; k < commands.size(); ++k) {
          // Commands 1 … n-2 are the lines, and each is written to the results file before it is
          // sent.
          if (k > 0 && k + 1 < commands.size() && config_.saveResults) {
            const TGeneratedLine& line = receipt.lines[k - 1];
            results.AddLine(line.name, line.vat, line.priceText);
          }
          // Only the last command, the close, counts as after close for the status step.
          SendChecked(commands[k], k + 1 == commands.size());
          Tick();
        }
        if (verifyClosing_) {
          // A valid ENQ byte that reports the last command failed is handled like a printer error.
          const unsigned char b = kx_.QueryStatusByte(protocol::ctl::ENQ);
          if (protocol::IsValidEnq(b) && !protocol::DecodeEnq(b).lastCommandOk) {
            throw controller::EKX400Error(controller::messages::kPrinterError);
          }
        }
        // Sums grow only after the whole receipt succeeded. A line with no rate letter is counted
        // under 'X'.
        for (const TGeneratedLine& line : receipt.lines) {
          const char letter = line.vat.empty() ? 'X' : line.vat[0];
          outcome_.sums[letter] += line.value;
          computer_[letter] += line.value;
        }
        // The progress shows the receipt number reached, including receipts skipped after an
        // error.
        outcome_.progress.receipts = i;
        outcome_.progress.lines += static_cast<long long>(receipt.lines.size());
      } catch (const controller::EKX400Error&) {
        outcome_.printerError = true;
        // The refused receipt is cancelled before anything else goes out, so
        // the following receipt starts on a closed transaction.
        kx_.Send(controller::CancelTransaction(o));
        if (!hooks_.askEnd || hooks_.askEnd(kGeneratorBreakQuestion)) {
          break;
        }
        // This skips the check, the progress report, the daily-report scheduling, the stop request
        // and the pause for this receipt.
        continue;
      }
      // After a mismatch the text is kept and shown, and a daily report zeroes both sides so the
      // next comparison starts fresh.
      if (config_.checkCalculations) {
        const auto differences = CompareTotalizers(kx_.ReadPrinterStatus().lines, computer_);
        if (!differences.empty()) {
          std::string text = kCalculationErrorTitle;
          for (const std::string& d : differences) {
            text += "\n" + d;
          }
          outcome_.calculationErrors.push_back(text);
          if (hooks_.show) {
            hooks_.show(text);
          }
          PrintDailyReport();
        }
      }
      report();
      // After a scheduled report with checking on, the totalizers are read again and zeroed by
      // another report if any remains.
      if (composer.DailyReportDue(i)) {
        PrintDailyReport();
        if (config_.checkCalculations) {
          ResetTotalizers();
        }
      }
      if (hooks_.stopRequested && hooks_.stopRequested()) {
        outcome_.stopped = true;
        break;
      }
      // No pause follows the last receipt.
      if (config_.pauseSeconds > 0 && i < config_.receipts && hooks_.pause) {
        hooks_.pause(config_.pauseSeconds);
      }
    }
  } catch (const controller::EKX400CommError& e) {
    // A link failure ends the whole run; the message is kept in the outcome.
    outcome_.linkError = e.what();
    if (hooks_.show) {
      hooks_.show(e.what());
    }
  } catch (const protocol::EKestraError& e) {
    // A results file that cannot be written, a printer error outside a receipt.
    outcome_.linkError = e.what();
    if (hooks_.show) {
      hooks_.show(e.what());
    }
  }
  try {
    // The final cancel closes any transaction left open by an error or a stop.
    kx_.Send(controller::CancelTransaction(o));
  } catch (const protocol::EKestraError&) {
    // The link is gone: nothing is open on a printer we cannot reach.
  }
  // The last report carries the final elapsed time and counts.
  report();
  return outcome_;
}

}  // namespace kestra::documents
