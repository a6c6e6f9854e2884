// Copyright (c) 2026 Kestra workbench developers.
// The receipt generator file (".pgr") and the results file of a generator run.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "documents/ini_document.h"

namespace kestra::documents {

inline constexpr const char* kGeneratorFileExtension = "pgr";
inline constexpr const char* kGeneratorFileFilter =
    "Pliki generatora (*.pgr)|*.pgr|Wszystkie pliki (*.*)|*.*";

// The generator's settings as they are stored: list positions as numbers,
// edit fields as their text, check boxes as switches. Defaults are the
// defaults for reading.
struct TGeneratorSettings {
  int sectionOption = 0;  // SectionCO 0 … 2
  std::string items = "10";
  std::string sectionBegin = "1";
  std::string sectionEnd = "1";
  int linesOption = 0;  // BillLinesCO 0 … 1
  std::string lines = "1";
  int quantitiesOption = 0;  // QuantitiesCO 0 … 1
  std::string quantity = "1";
  std::string copies = "1";  // ReceiptsEd
  int frequencyOption = 0;   // FrequencyCO 0 … 1
  std::string frequency = "3";
  int dailyReportOption = 0;  // DailyReportCO 0 … 2
  std::string receiptCount = "3";
  int randomNames = 0;  // RandomNamesCO 0 … 1
  std::string randomNameMinLength = "3";
  std::string randomNameMaxLength = "40";
  // Empty when the file has no such key (a results file or a receipt file):
  // opening a generator file then takes "", importing a receipt keeps the
  // window's characters. Written as value_or("").
  std::optional<std::string> randomNameCharacters;
  bool saveResults = false;
  std::string resultsFileName;
  bool checkCalculations = false;
  int protocol = 0;  // FstRqProtocolCO 0 … 3
  bool enqStatus = false;
  bool dleStatus = false;
  bool cashInfo = false;
  bool operator==(const TGeneratorSettings&) const = default;
};

// One row of the item table: name, VAT letter, price (columns 1 … 3; column
// 0, the row number, is not stored).
using TGeneratorItem = std::array<std::string, 3>;

struct TGeneratorDocument {
  TGeneratorSettings settings;
  // Written from row 1 up to the first row with an empty name. Read as
  // LinesCount rows, or one empty row when LinesCount is 0 (the editor's table
  // has one more row, the header, and renumbers column 0).
  std::vector<TGeneratorItem> items;
  bool operator==(const TGeneratorDocument&) const = default;
};

struct TGeneratorFileRead {
  TGeneratorDocument document;
  std::vector<std::string> warnings;  // Polish, what could not be used
  bool fileFound = false;
};

// Never throws for a damaged or foreign file. A LinesCount larger than the
// number of keys in section Database cannot describe real rows and is cut to
// that number (with a warning), so a damaged count cannot exhaust memory.
TGeneratorFileRead ReadGeneratorFile(const std::filesystem::path& path);
TGeneratorFileRead ReadGenerator(const TIniDocument& ini);
// Only the settings keys (what importing a receipt file reads).
TGeneratorSettings ReadGeneratorSettings(const TIniDocument& ini,
                                         std::vector<std::string>& warnings);

// Key by key into the file, other sections and keys kept. Atomic;
// EDocumentFileError on failure.
void WriteGeneratorFile(const std::filesystem::path& path, const TGeneratorDocument& generator);
void WriteGenerator(TIniDocument& ini, const TGeneratorDocument& generator);
// The settings keys; `withCharacters` false leaves out RandomNameCharacters.
void WriteGeneratorSettings(TIniDocument& ini, const TGeneratorSettings& settings,
                            bool withCharacters = true);

// The results file of one generator run. Start deletes the file and writes the
// settings (all but RandomNameCharacters) and "LinesCount=0"; every AddLine
// then adds the keys n1, n2, n3 and sets LinesCount = n in section Database.
// The section is kept last in the file and each line is one write over the
// old LinesCount line, so a long run costs the same per line from the first
// line to the last. Errors raise EDocumentFileError.
class TGeneratorResultsFile {
 public:
  void Start(const std::filesystem::path& path, const TGeneratorSettings& settings);
  void AddLine(const std::string& name, const std::string& vat, const std::string& price);
  std::size_t LinesWritten() const { return count_; }

 private:
  std::filesystem::path path_;
  std::size_t count_ = 0;
  std::size_t countOffset_ = 0;  // where the LinesCount line starts
  bool started_ = false;
};

}  // namespace kestra::documents
