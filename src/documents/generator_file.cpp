// Copyright (c) 2026 Kestra workbench developers.
// The receipt generator file (".pgr") and the results file written during a run.
#include "documents/generator_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "documents/ini_document_grid.h"

namespace kestra::documents {
namespace {

// The section holding the item rows and their LinesCount.
constexpr const char* kDatabase = "Database";

// Converts to Windows-1250 and turns CR, LF and NUL into spaces, so one value cannot end its
// key=value line early or add lines to the results file.
std::string ResultsValue(const std::string& utf8) {
  std::string bytes = Utf8ToWindows1250(utf8);
  for (char& ch : bytes) {
    if (ch == '\r' || ch == '\n' || ch == '\0')
      ch = ' ';
  }
  return bytes;
}

}  // namespace

TGeneratorSettings ReadGeneratorSettings(const TIniDocument& ini,
                                         std::vector<std::string>& warnings) {
  // Text fields are kept as read, with their defaults; only the options and flags go through
  // TIniReader, which can add to warnings.
  TGeneratorSettings s;
  TIniReader in(ini, warnings);
  s.sectionOption = in.Choice("Section", "Option", 0, 0, 2);
  s.items = ini.ReadString("Section", "Items", "10");
  s.sectionBegin = ini.ReadString("Section", "Beg", "1");
  s.sectionEnd = ini.ReadString("Section", "End", "1");
  s.linesOption = in.Choice("Lines", "Option", 0, 0, 1);
  s.lines = ini.ReadString("Lines", "Lines", "1");
  s.quantitiesOption = in.Choice("Quantities", "Option", 0, 0, 1);
  s.quantity = ini.ReadString("Quantities", "Quantity", "1");
  s.copies = ini.ReadString("Sending", "Copies", "1");
  s.frequencyOption = in.Choice("Sending", "Option", 0, 0, 1);
  s.frequency = ini.ReadString("Sending", "Frequency", "3");
  s.dailyReportOption = in.Choice("DailyReport", "Option", 0, 0, 2);
  s.receiptCount = ini.ReadString("DailyReport", "ReceiptCount", "3");
  s.randomNames = in.Choice("RandomNames", "RandomNames", 0, 0, 1);
  s.randomNameMinLength = ini.ReadString("RandomNames", "RandomNameMinLength", "3");
  s.randomNameMaxLength = ini.ReadString("RandomNames", "RandomNameMaxLength", "40");
  // Find keeps an absent key apart from an empty one; writing falls back to an empty text only
  // when it is asked to write the characters.
  s.randomNameCharacters = ini.Find("RandomNames", "RandomNameCharacters");
  s.saveResults = in.Bool("Results", "Save", false);
  s.resultsFileName = ini.ReadString("Results", "FileName", "");
  s.checkCalculations = in.Bool("Calculations", "Check", false);
  s.protocol = in.Choice("Calculations", "Protocol", 0, 0, 3);
  s.enqStatus = in.Bool("Status", "ENQ", false);
  s.dleStatus = in.Bool("Status", "DLE", false);
  s.cashInfo = in.Bool("Status", "CashInfo", false);
  return s;
}

TGeneratorFileRead ReadGenerator(const TIniDocument& ini) {
  TGeneratorFileRead result;
  result.document.settings = ReadGeneratorSettings(ini, result.warnings);
  // A second reader adds to the same warnings list, after those of the settings.
  TIniReader in(ini, result.warnings);
  int count = in.Int(kDatabase, "LinesCount", 0);
  // A negative count is warned about and read as 0.
  if (count < 0) {
    in.Warn("Ujemna liczba pozycji LinesCount w sekcji [Database] – przyjęto 0.");
    count = 0;
  }
  const auto keys = static_cast<int>(ini.SectionValues(kDatabase).size());
  // A count above the number of keys in the section is cut down: LinesCount=50 with 12 keys stored
  // reads as 12.
  if (count > keys) {
    in.Warn("Liczba pozycji LinesCount=" + std::to_string(count) +
            " przekracza liczbę zapisanych kluczy – przyjęto " + std::to_string(keys) + ".");
    count = keys;
  }
  result.document.items =
      ReadGridSection<3>(ini, kDatabase, std::max(count, 1), 1, result.warnings, false);
  return result;
}

TGeneratorFileRead ReadGeneratorFile(const std::filesystem::path& path) {
  TIniDocument ini;
  // A missing file still goes through ReadGenerator, so the result holds the defaults; fileFound
  // and AddLoadWarnings then report what happened.
  const bool found = ini.LoadFromFile(path);
  TGeneratorFileRead result = ReadGenerator(ini);
  result.fileFound = found;
  AddLoadWarnings(ini, path, found, result.warnings);
  return result;
}

void WriteGeneratorSettings(TIniDocument& ini, const TGeneratorSettings& s, bool withCharacters) {
  ini.WriteInteger("Section", "Option", s.sectionOption);
  ini.WriteString("Section", "Items", s.items);
  ini.WriteString("Section", "Beg", s.sectionBegin);
  ini.WriteString("Section", "End", s.sectionEnd);
  ini.WriteInteger("Lines", "Option", s.linesOption);
  ini.WriteString("Lines", "Lines", s.lines);
  ini.WriteInteger("Quantities", "Option", s.quantitiesOption);
  ini.WriteString("Quantities", "Quantity", s.quantity);
  ini.WriteString("Sending", "Copies", s.copies);
  ini.WriteInteger("Sending", "Option", s.frequencyOption);
  ini.WriteString("Sending", "Frequency", s.frequency);
  ini.WriteInteger("DailyReport", "Option", s.dailyReportOption);
  ini.WriteString("DailyReport", "ReceiptCount", s.receiptCount);
  ini.WriteInteger("RandomNames", "RandomNames", s.randomNames);
  ini.WriteString("RandomNames", "RandomNameMinLength", s.randomNameMinLength);
  ini.WriteString("RandomNames", "RandomNameMaxLength", s.randomNameMaxLength);
  // Only when asked: the results file is started without the character set.
  if (withCharacters) {
    ini.WriteString("RandomNames", "RandomNameCharacters", s.randomNameCharacters.value_or(""));
  }
  ini.WriteBool("Results", "Save", s.saveResults);
  ini.WriteString("Results", "FileName", s.resultsFileName);
  ini.WriteBool("Calculations", "Check", s.checkCalculations);
  ini.WriteInteger("Calculations", "Protocol", s.protocol);
  ini.WriteBool("Status", "ENQ", s.enqStatus);
  ini.WriteBool("Status", "DLE", s.dleStatus);
  ini.WriteBool("Status", "CashInfo", s.cashInfo);
}

void WriteGenerator(TIniDocument& ini, const TGeneratorDocument& generator) {
  WriteGeneratorSettings(ini, generator.settings);
  // The section is not erased: rows past LinesCount are never read.
  const int written = WriteGridSection<3>(ini, kDatabase, generator.items, INT_MAX, 1, false);
  ini.WriteInteger(kDatabase, "LinesCount", written);
}

void WriteGeneratorFile(const std::filesystem::path& path, const TGeneratorDocument& generator) {
  TIniDocument ini;
  // The existing file is read first so keys this writer does not touch are kept; the load result
  // is not checked.
  ini.LoadFromFile(path);
  WriteGenerator(ini, generator);
  ini.SaveToFile(path);
}

// ---------------------------------------------------------------------------

void TGeneratorResultsFile::Start(const std::filesystem::path& path,
                                  const TGeneratorSettings& settings) {
  path_ = path;
  count_ = 0;
  // started_ stays false until the file is on disk, so after a failed Start every AddLine throws.
  started_ = false;
  std::error_code ec;
  // A file that does not exist is not an error for remove; only a real failure to delete stops the
  // run.
  std::filesystem::remove(path, ec);
  if (ec)
    throw EDocumentFileError("Nie można zapisać pliku " + path.string() + ".");
  TIniDocument ini;
  WriteGeneratorSettings(ini, settings, false);
  ini.WriteInteger(kDatabase, "LinesCount", 0);
  const std::string bytes = ini.ToBytes();
  SaveBytesAtomically(path, bytes);
  // The code takes the LinesCount=0 line, 14 bytes long, as the last line of bytes; countOffset_
  // marks its start, so a 500-byte text gives 486.
  countOffset_ = bytes.size() - std::string("LinesCount=0\r\n").size();
  started_ = true;
}

void TGeneratorResultsFile::AddLine(const std::string& name, const std::string& vat,
                                    const std::string& price) {
  const std::string message = "Nie można zapisać pliku " + path_.string() + ".";
  if (!started_)
    throw EDocumentFileError(message);
  // Rows are numbered from 1; a key is the row number followed by column 1, 2 or 3, so row 3
  // writes 31, 32 and 33.
  const std::size_t n = count_ + 1;
  const std::string row = std::to_string(n);
  const std::string keys = row + "1=" + ResultsValue(name) + "\r\n" + row +
                           "2=" + ResultsValue(vat) + "\r\n" + row + "3=" + ResultsValue(price) +
                           "\r\n";
  // The new keys overwrite the old count line and a new count line follows them, so the file keeps
  // ending with LinesCount.
  const std::string tail = keys + "LinesCount=" + row + "\r\n";
  // No O_CREAT: the file Start wrote must still exist, or the line fails.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    throw EDocumentFileError(message);
  std::size_t done = 0;
  bool ok = true;
  // pwrite may write less than asked, so it loops until the whole tail is out; an interrupted call
  // is retried, and a zero or failed write ends the attempt.
  while (done < tail.size()) {
    const ssize_t w = ::pwrite(fd, tail.data() + done, tail.size() - done,
                               static_cast<off_t>(countOffset_ + done));
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  // The new lines are always longer than the LinesCount line they replace;
  // cutting at the new end only guards against a file changed behind our back.
  ok = ok && ::ftruncate(fd, static_cast<off_t>(countOffset_ + tail.size())) == 0;
  if (!ok) {
    // Put the old count back so the lines written so far stay readable.
    const std::string old = "LinesCount=" + std::to_string(count_) + "\r\n";
    // The old count goes back at the same offset, and the file is cut after it only when that
    // write went through in full.
    if (::pwrite(fd, old.data(), old.size(), static_cast<off_t>(countOffset_)) ==
        static_cast<ssize_t>(old.size())) {
      (void)::ftruncate(fd, static_cast<off_t>(countOffset_ + old.size()));
    }
  }
  // A failing close also counts as a failed write.
  ok = (::close(fd) == 0) && ok;
  if (!ok)
    throw EDocumentFileError(message);
  // The offset moves past the new keys only, onto the new LinesCount line the next AddLine
  // overwrites: 486 plus 40 bytes of keys gives 526.
  countOffset_ += keys.size();
  // count_ advances only after a write that fully succeeded.
  count_ = n;
}

}  // namespace kestra::documents
