// Copyright (c) 2026 Kestra workbench developers.
// The receipt generator without a window: its choices, its checks and the run over a printer.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "controller/command_builders.h"
#include "documents/generator_file.h"
#include "documents/receipt_model.h"

namespace kestra::controller {
class TKX400;
}

namespace kestra::documents {

inline constexpr const char* kNewGeneratorName = "Nowy generator";
inline constexpr const char* kDefaultNameCharacters =
    "aąbcćdeęfghijklłmnńoópqrsśtuvwxyzżź 0123456789";
inline constexpr const char* kGeneratorBreakQuestion =
    "Drukarka zgłosiła błąd! Czy zakończyć generację?";
inline constexpr const char* kCalculationErrorTitle = "Błąd obliczeniowy:";

// The random numbers of a run. A fixed seed gives the same receipts on every
// machine: the engine is fully defined by the standard and the range mapping
// is our own (the library's distributions differ between implementations).
class TGeneratorRandom {
 public:
  explicit TGeneratorRandom(std::uint64_t seed) : engine_(seed) {}
  // 0 … n − 1 (0 when n < 1), without modulo bias.
  std::int64_t Below(std::int64_t n);

 private:
  std::mt19937_64 engine_;
};

// The settings as numbers, checked. Rows are table rows (1 = first item).
struct TGeneratorConfig {
  int sectionOption = 0;  // 0 all rows, 1 range, 2 random pool
  int sectionBegin = 1, sectionEnd = 1, poolSize = 10;
  int linesOption = 0;  // 0 exactly, 1 random up to
  int lines = 1;
  int quantitiesOption = 0;
  std::int64_t quantity = 10000;  // four decimals, a whole number of thousandths
  int receipts = 1;
  int pauseSeconds = 0;       // 0: no pause
  int dailyReportOption = 0;  // 0 never, 1 every N, 2 at random, at most every N
  int dailyReportEvery = 3;
  bool randomNames = false;
  int nameMinLength = 3, nameMaxLength = 40;
  std::vector<std::string> nameCharacters;  // UTF-8 characters; empty: "a" … "y"
  bool saveResults = false;
  std::filesystem::path resultsFile;
  bool checkCalculations = false;
  bool enqStatus = false, dleStatus = false, cashInfo = false;
  bool pharmacy = false;
  TGeneratorSettings settings;  // as read, for the results file
  // The item table (rows 1 … n): name, VAT letter, price text and the price read.
  std::vector<TGeneratorItem> items;
  std::vector<std::optional<TAmount>> prices;
};

// The settings and table checked before anything is sent: the first problem
// in Polish, or the configuration. `separator` is the locale's decimal separator.
std::variant<TGeneratorConfig, std::string> MakeGeneratorConfig(const TGeneratorDocument& document,
                                                                bool pharmacy, char separator);

// --- The choices (plain functions over the random numbers) --------------------

bool RowHasName(const TGeneratorConfig& c, int row);
// The first row of a run; nothing when the choice has no row with a name to start from.
std::optional<int> FirstRow(const TGeneratorConfig& c, TGeneratorRandom& random);
int NextRow(const TGeneratorConfig& c, int row, TGeneratorRandom& random);
int LineCount(const TGeneratorConfig& c, TGeneratorRandom& random);
std::int64_t LineQuantity(const TGeneratorConfig& c, TGeneratorRandom& random);
std::string RandomName(const TGeneratorConfig& c, TGeneratorRandom& random);
// The VAT letter a random name stands for among the active letters ("A" when none).
std::string NameVatLetter(const std::string& name, const std::string& activeLetters);
// The receipt after which the first daily report is due (0: none), and the next one after `i`.
int FirstDailyReportDue(const TGeneratorConfig& c, TGeneratorRandom& random);
int NextDailyReportDue(const TGeneratorConfig& c, int i, TGeneratorRandom& random);
// round2(price × quantity) in grosz; the line value sent is at least one grosz.
std::int64_t LineValueGrosz(TAmount price, std::int64_t quantity4);

// One generated line and the receipt it belongs to.
struct TGeneratedLine {
  int row = 0;
  std::string name;  // UTF-8
  std::string vat;
  std::string priceText;       // as in the table (the results file keeps it)
  std::string sentPrice;       // two decimals, "."
  std::int64_t quantity = 0;   // four decimals
  std::int64_t value = 0;      // grosz, at least 1
  std::int64_t totalized = 0;  // grosz, round2(price × quantity)
};
struct TGeneratedReceipt {
  std::vector<TGeneratedLine> lines;
  std::int64_t total = 0;  // grosz
};

// Everything a run chooses, receipt after receipt, from one seed: the rows,
// the lines, the quantities and names and the daily reports.
class TReceiptComposer {
 public:
  TReceiptComposer(const TGeneratorConfig& config, std::uint64_t seed, std::string activeLetters);
  TGeneratedReceipt Next();
  // Whether a daily report is due after receipt `i`; moves the due number on.
  bool DailyReportDue(int i);
  int Due() const { return due_; }

 private:
  const TGeneratorConfig& config_;
  TGeneratorRandom random_;
  std::string letters_;
  int row_ = 1;
  int due_ = 0;
};

// The commands of one receipt (pharmacy or plain), with the options' character set.
std::vector<controller::TCommand> ReceiptCommands(const TGeneratedReceipt& receipt, bool pharmacy,
                                                  const controller::TDocumentOptions& options);

// The totalizers: A … G, Z and X (a line without a VAT letter), in grosz.
using TTotalizers = std::map<char, std::int64_t>;
// The printer's "Totalizer X = amount" lines compared with the computer's:
// one "Totalizer drukarki: …, komputera: …" line per difference.
std::vector<std::string> CompareTotalizers(const std::vector<std::string>& printerLines,
                                           const TTotalizers& computer);

// --- The run ---------------------------------------------------------------------

struct TGeneratorProgress {
  int receipts = 0;  // sent so far
  int total = 0;
  long long lines = 0;
  std::chrono::milliseconds elapsed{0};
  double ReceiptsPerMinute() const;
  // "Wydrukowano: i z n".
  std::string Caption() const;
};

struct TGeneratorOutcome {
  TGeneratorProgress progress;
  TTotalizers sums;  // every line sent in a closed receipt, per VAT letter, in grosz
  std::vector<std::string> calculationErrors;
  std::optional<std::string> linkError;
  bool printerError = false;
  bool stopped = false;
  int dailyReports = 0;
};

// What the window or the terminal does around the run.
struct TGeneratorHooks {
  std::function<void(const TGeneratorProgress&)> progress;
  std::function<void(const std::string&)> show;  // a link failure, a calculation error
  // The printer refused a command: true ends the run.
  std::function<bool(const std::string&)> askEnd;
  // Called between commands (a window paints); returns nothing.
  std::function<void()> between;
  std::function<void(int seconds)> pause;
  // Read after every receipt: true ends the run there.
  std::function<bool()> stopRequested;
};

// Drives a printer through the run. After a refused closing or a stop the
// printer's transaction is cancelled, so none is ever left open.
class TGeneratorRun {
 public:
  TGeneratorRun(controller::TKX400& kx, const TGeneratorConfig& config, std::uint64_t seed,
                TGeneratorHooks hooks);
  // Checks the printer's verdict after every closing through the ENQ byte even
  // without the status options (the terminal run does, so that a refused
  // receipt is never counted as printed).
  void SetVerifyClosing(bool on) { verifyClosing_ = on; }
  TGeneratorOutcome Run();

 private:
  void SendChecked(const controller::TCommand& command, bool afterClose);
  void StatusStep(bool afterClose);
  void ResetTotalizers();
  void PrintDailyReport();
  void Tick();

  controller::TKX400& kx_;
  const TGeneratorConfig& config_;
  std::uint64_t seed_;
  TGeneratorHooks hooks_;
  bool verifyClosing_ = false;
  TTotalizers computer_;
  TGeneratorOutcome outcome_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace kestra::documents
