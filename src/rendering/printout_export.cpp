// Copyright (c) 2026 Kestra workbench developers.
// Export of a printout to PDF, PNG, JPEG and bitmap files; the remembered save dialog settings.
#include "rendering/printout_export.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "rendering/image_writers.h"
#include "rendering/pdf_export.h"
#include "rendering/record_stream.h"

namespace kestra::rendering {

namespace fs = std::filesystem;

namespace {

// Name of the settings section; ExportSettingsFileName also builds the settings file's base name
// from it, so both stay the same.
constexpr const char* kSection = "SavePrintoutToFileSettings";

// Each byte goes through unsigned char before toupper, because a negative char value passed to
// toupper is undefined; bytes above 127 are then handled by the C locale.
std::string Upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Strips spaces, tabs and carriage returns from both ends; a line of only those, such as " \t",
// gives an empty string.
std::string Trim(const std::string& text) {
  const auto b = text.find_first_not_of(" \t\r");
  if (b == std::string::npos)
    return {};
  const auto e = text.find_last_not_of(" \t\r");
  return text.substr(b, e - b + 1);
}

// An unset variable and one set to an empty string both give the fallback, so HOME="" falls back
// to ".".
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

// The running executable's file name without its extension, read from /proc/self/exe; when the
// link cannot be read, a fixed name is used instead.
std::string ProgramName() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error || exe.stem().empty())
    return "TRXPrintoutRendering";
  return exe.stem().string();
}

fs::path HomeFolder() {
  return EnvOr("HOME", ".");
}

// Tried in order: $XDG_DOCUMENTS_DIR, ~/Documents, then home. Only a folder that exists is taken,
// and the error_code overload keeps is_directory from throwing.
fs::path DocumentsFolder() {
  const std::string xdg = EnvOr("XDG_DOCUMENTS_DIR", "");
  std::error_code error;
  if (!xdg.empty() && fs::is_directory(xdg, error))
    return xdg;
  const fs::path documents = HomeFolder() / "Documents";
  if (fs::is_directory(documents, error))
    return documents;
  return HomeFolder();
}

// Index of the line "[name]" (case ignored), or -1.
int FindSection(const std::vector<std::string>& lines, const std::string& name) {
  // The trimmed, upper-cased line is compared with "[NAME]", so "  [saveprintouttofilesettings] "
  // matches; the first match wins.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (Upper(Trim(lines[i])) == "[" + Upper(name) + "]")
      return static_cast<int>(i);
  }
  return -1;
}

// A missing or unreadable file gives an empty list, because the stream fails and the loop never
// runs. A trailing CR is removed so that CRLF files read like LF files.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Splits "key=value" (key trimmed, case kept).
bool SplitKey(const std::string& line, std::string& key, std::string& value) {
  const auto eq = line.find('=');
  if (eq == std::string::npos)
    return false;
  key = Trim(line.substr(0, eq));
  // The value is not trimmed, so "InitialDir= /tmp" keeps its leading space.
  value = line.substr(eq + 1);
  return true;
}

// Replaces the last extension or appends one: "a.b.txt" becomes "a.b.pdf" and "report" becomes
// "report.pdf".
std::string ChangeExtension(const std::string& fileName, const char* extension) {
  fs::path path(fileName);
  path.replace_extension(extension);
  return path.string();
}

}  // namespace

// Index 1 and any value outside 2..4 both fall to the default and give ".pdf".
const char* ExportExtension(int filterIndex) {
  switch (filterIndex) {
    case 2:
      return ".png";
    case 3:
      return ".jpg";
    case 4:
      return ".bmp";
    default:
      return ".pdf";
  }
}

fs::path ExportSettingsFileName() {
  const fs::path config = EnvOr("XDG_CONFIG_HOME", (HomeFolder() / ".config").string());
  const fs::path folder = config / "Halvern" / ProgramName();
  std::error_code error;
  // create_directories does nothing for a folder that already exists; only a real failure sets
  // `error`.
  fs::create_directories(folder, error);
  if (error) {
    throw ERenderingError("Nie można utworzyć folderu ustawień \"" + folder.string() +
                          "\": " + error.message() + ".");
  }
  return folder / (std::string(kSection) + ".ini");
}

TExportSettings LoadExportSettings(const fs::path& file) {
  TExportSettings settings;
  const std::vector<std::string> lines = ReadLines(file);
  const int section = FindSection(lines, kSection);
  if (section < 0)
    return settings;
  // The scan runs from just after the header to the next line starting with "[". When a key is
  // repeated, the later line overrides the earlier one.
  for (std::size_t i = static_cast<std::size_t>(section) + 1; i < lines.size(); ++i) {
    if (Trim(lines[i]).starts_with("["))
      break;
    std::string key, value;
    if (!SplitKey(lines[i], key, value))
      continue;
    if (Upper(key) == "INITIALDIR") {
      settings.initialDir = value;
    } else if (Upper(key) == "FILTERINDEX") {
      const std::string number = Trim(value);
      // Only a single digit 1..4 is accepted; "04", "5" or "" leave the default of 1.
      if (number.size() == 1 && number[0] >= '1' && number[0] <= '4') {
        settings.filterIndex = number[0] - '0';
      }
    }
  }
  return settings;
}

void SaveExportSettings(const fs::path& file, const TExportSettings& settings) {
  std::vector<std::string> lines = ReadLines(file);
  int section = FindSection(lines, kSection);
  // A missing section is added at the end, after one blank line unless the file is empty or
  // already ends with a blank line.
  if (section < 0) {
    if (!lines.empty() && !Trim(lines.back()).empty())
      lines.emplace_back();
    lines.push_back(std::string("[") + kSection + "]");
    section = static_cast<int>(lines.size()) - 1;
  }
  const std::pair<const char*, std::string> values[] = {
      {"InitialDir", settings.initialDir}, {"FilterIndex", std::to_string(settings.filterIndex)}};
  // Every line in the section with a matching key (case ignored) is rewritten, so duplicates are
  // all updated. `end` stops at the next header or at the end of the file.
  for (const auto& [name, value] : values) {
    std::size_t end = static_cast<std::size_t>(section) + 1;
    bool replaced = false;
    for (; end < lines.size() && !Trim(lines[end]).starts_with("["); ++end) {
      std::string key, old;
      if (SplitKey(lines[end], key, old) && Upper(key) == Upper(name)) {
        lines[end] = std::string(name) + "=" + value;
        replaced = true;
      }
    }
    // Example: for lines "[S]", "A=1", "", "[T]", `end` stops at 3; the blank line moves it back
    // to 2, so the new key lands right after "A=1".
    if (!replaced) {
      // After the section's last key, before any blank lines that end it.
      while (end > static_cast<std::size_t>(section) + 1 && Trim(lines[end - 1]).empty())
        --end;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end),
                   std::string(name) + "=" + value);
    }
  }
  // Every line is written with "\n", so the file comes out with LF endings and a final newline,
  // even when it was read with CRLF.
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  WriteFileAtomically(file, std::span<const std::uint8_t>(
                                reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string ProposedPrintoutName() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Milliseconds since the epoch modulo 1000 are the fraction of the same second that to_time_t
  // truncates, padded to three digits: 7 becomes ",007".
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  return fmt::format("Printout {:04}-{:02}-{:02} {:02}-{:02}-{:02},{:03}", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                     millis);
}

std::optional<TSaveDialogAnswer> ChooseWithoutDialog(const TSaveDialogRequest& request) {
  std::error_code error;
  fs::path folder = request.initialDir;
  // The remembered folder is used only while it still exists as a folder.
  if (folder.empty() || !fs::is_directory(folder, error))
    folder = DocumentsFolder();
  TSaveDialogAnswer answer;
  answer.filterIndex = request.filterIndex;
  // Without a dialog nobody can be asked before overwriting, so an existing
  // file (a second printout within the same millisecond) keeps its name and
  // this one gets a number.
  const char* extension = ExportExtension(request.filterIndex);
  fs::path file = folder / (request.proposedName + extension);
  // Numbering starts at 2, so the first clash gives "<name> (2).pdf"; an error from exists counts
  // as "no file".
  for (int n = 2; fs::exists(file, error) && n < 1000; ++n) {
    file = folder / (request.proposedName + " (" + std::to_string(n) + ")" + extension);
  }
  answer.fileName = file.string();
  return answer;
}

std::optional<TExportFileType> ExportTypeOfFile(const std::string& fileName) {
  // Only the last extension counts, case ignored: "x.pdf.png" is PNG, and a name with no extension
  // gives nothing.
  const std::string extension = Upper(fs::path(fileName).extension().string());
  if (extension == ".PDF")
    return TExportFileType::kPdf;
  if (extension == ".PNG" || extension == ".PRN")
    return TExportFileType::kPng;
  if (extension == ".JPG")
    return TExportFileType::kJpeg;
  if (extension == ".BMP")
    return TExportFileType::kBmp;
  return std::nullopt;
}

void WriteExportFile(const TPrintoutCanvas& canvas, const std::string& fileName,
                     TExportFileType type) {
  // PDF goes through WritePdf. The image types are first encoded fully in memory and then written
  // in a single WriteFileAtomically call.
  switch (type) {
    case TExportFileType::kPdf:
      WritePdf(canvas, fileName);
      return;
    case TExportFileType::kPng: {
      const TMallocBlock png = EncodePng(canvas);
      WriteFileAtomically(fileName, std::span<const std::uint8_t>(png.data.get(), png.size));
      return;
    }
    case TExportFileType::kJpeg:
      WriteFileAtomically(fileName, EncodeJpeg(canvas));
      return;
    case TExportFileType::kBmp:
      WriteFileAtomically(fileName, EncodeBmp(canvas));
      return;
  }
}

TMallocBlock RenderRecordsAsPng(std::span<const std::uint8_t> stream, int bodyLength,
                                BodyLengthRule rule, TPrintoutSize* size) {
  // The file states its height before the first row, so the printout is
  // measured first; drawing it again costs far less than holding it.
  const TPrintoutSize measured = MeasureRecords(stream, bodyLength, rule);
  // The size is reported even for an empty printout.
  if (size)
    *size = measured;
  if (measured.Empty())
    return {};
  TPngRowWriter png(measured.width, measured.height);
  const TPrintoutSize drawn = RasterizeRecordsInBands(
      stream, bodyLength, rule, [&png](const TPrintoutCanvas& band, int first, int count) {
        png.WriteRows(band, first, count);
      });
  // The PNG header already states the measured height, so rows drawn to a different size cannot
  // make a valid file.
  if (drawn.width != measured.width || drawn.height != measured.height) {
    throw ERenderingError(fmt::format(
        "Błąd wewnętrzny: wydruk zmierzony na {} × {} punktów, a narysowany na {} × {}.",
        measured.width, measured.height, drawn.width, drawn.height));
  }
  return png.Finish();
}

TExportResult ExportPrintout(const TPrintoutCanvas& canvas, const std::string& fileName,
                             const TSaveDialogHook& dialog,
                             const std::optional<fs::path>& settingsFile,
                             std::string* writtenFile) {
  std::string target = fileName;
  // A caller-given name skips the dialog and leaves the settings file untouched.
  if (target.empty()) {
    const fs::path settingsPath = settingsFile ? *settingsFile : ExportSettingsFileName();
    const TExportSettings remembered = LoadExportSettings(settingsPath);
    TSaveDialogRequest request;
    request.initialDir = remembered.initialDir;
    request.filterIndex = remembered.filterIndex;
    request.proposedName = ProposedPrintoutName();
    const std::optional<TSaveDialogAnswer> answer =
        dialog ? dialog(request) : ChooseWithoutDialog(request);
    if (!answer)
      return TExportResult::kCancelled;
    // An out-of-range answer is clamped, and the extension is then forced to match it: filter 0
    // becomes 1, so "scan.png" is written as "scan.pdf".
    const int filterIndex = std::clamp(answer->filterIndex, 1, 4);
    target = ChangeExtension(answer->fileName, ExportExtension(filterIndex));
    TExportSettings chosen;
    chosen.initialDir = fs::path(target).parent_path().string();
    chosen.filterIndex = filterIndex;
    // The settings are saved before the file is written, so a write that throws still leaves the
    // new folder and type remembered.
    SaveExportSettings(settingsPath, chosen);
  }
  // After the dialog the forced extension is always one of the four types; only a name passed in
  // by the caller can come back as kUnsupported.
  const std::optional<TExportFileType> type = ExportTypeOfFile(target);
  if (!type)
    return TExportResult::kUnsupported;
  WriteExportFile(canvas, target, *type);
  if (writtenFile)
    *writtenFile = target;
  return TExportResult::kWritten;
}

}  // namespace kestra::rendering
