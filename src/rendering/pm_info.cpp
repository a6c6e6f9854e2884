// Copyright (c) 2026 Kestra workbench developers.
// Catalogue of protected-memory document kinds and the rules for their file names.
#include "rendering/pm_info.h"

#include <cmath>
#include <stdexcept>
#include <system_error>

namespace kestra::rendering {

namespace {

// Keeps a fixed catalogue of protected-memory document kinds and reads document file names against
// it. The catalogue is built once and shared through PMInfo(); each lookup scans the list in table
// order and returns the first match, or nullptr, 0 or an empty string when nothing matches.
// ParsePMDocFileName splits a name into its leading number, a date and a time, and the type given
// by its extension. The date and time are joined into one time stamp counted in days from
// 1899-12-30, with the time of day as the fraction. The folder functions only list directories and
// never open files; a listing error ends the scan early instead of throwing.
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only ASCII letters are folded, so bytes of UTF-8 names must match exactly.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i]))
      return false;
  }
  return true;
}

// The last path component, whichever separator the name uses.
std::string_view BaseName(std::string_view path) {
  // Both separators are searched, so Windows and POSIX paths give the same base name; a name with
  // no separator is returned whole.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The extension with its dot ("" when there is none), upper-cased.
std::string UpperExt(std::string_view fileName) {
  const std::string_view base = BaseName(fileName);
  // The dot is looked for only in the base name, so "dir.x/00000012" has no extension, and
  // "a.b.pr" gives ".PR".
  const std::size_t dot = base.find_last_of('.');
  if (dot == std::string_view::npos)
    return {};
  std::string ext(base.substr(dot));
  for (char& c : ext)
    c = Upper(c);
  return ext;
}

// A run of ASCII digits only (no sign, no spaces); false otherwise.
bool ParseDigits(std::string_view s, uint64_t& out) {
  // Nineteen nines are still below 2^64, so the cap keeps v from overflowing; an empty run is
  // refused.
  if (s.empty() || s.size() > 19)
    return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  out = v;
  return true;
}

bool ParseInt(std::string_view s, std::size_t from, std::size_t len, int& out) {
  // The whole field must lie inside s; without this check substr would quietly return a shorter
  // field.
  if (from + len > s.size())
    return false;
  uint64_t v = 0;
  if (!ParseDigits(s.substr(from, len), v))
    return false;
  out = static_cast<int>(v);
  return true;
}

bool IsCompanionExt(std::string_view upperExt) {
  // These are the extensions that the GetReceiptJWSFileName, GetPrintoutFileName and
  // GetMetaDataFileName functions append.
  return upperExt == ".JWS" || upperExt == ".PRINTOUT" || upperExt == ".METADATA";
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Counts years from March so the leap day is the last day of a year. Trace for 1970-01-01: y
  // 1969, era 4, yoe 369, doy 306, doe 135080, 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// 1899-12-30, the day 0 of the time stamps, counted from 1970-01-01.
constexpr long long kEpochShift = -25569;

}  // namespace

TPMDocumentInfo::TPMDocumentInfo(int index, std::string fileExt, std::string contentName,
                                 std::string name)
    : index_(index),
      fileExt_(std::move(fileExt)),
      contentName_(std::move(contentName)),
      name_(std::move(name)) {
  // The catalogue numbers its rows from 0, and nine rows give 0..8, so a table of more than ten
  // rows would throw here.
  if (index < 0 || index > 9) {
    throw std::logic_error("TPMDocumentInfo: index " + std::to_string(index) + " out of 0..9");
  }
}

TPMInfo::TPMInfo() {
  struct Row {
    const char* ext;
    const char* content;
    const char* name;
  };
  // A row's position becomes its index, so reordering the rows changes the index of every kind.
  static const Row rows[] = {
      {".JPK", "nieWiadomo", "Nieznany typ dokumentu"},
      {".RF", "rapFisk", "Raport fiskalny"},
      {".PR", "paragon", "Paragon"},
      {".PA", "paragAnul", "Paragon anulowany"},
      {".FK", "faktura", "Faktura"},
      {".FA", "faAnul", "Faktura anulowana"},
      {".RD", "rapDob", "Raport dobowy"},
      {".WN", "wydrNiefisk", "Wydruk niefiskalny"},
      {".ZE", "zdarzenie", "Zdarzenie"},
  };
  int index = 0;
  for (const Row& r : rows) {
    items_.push_back(std::make_unique<TPMDocumentInfo>(index++, r.ext, r.content, r.name));
  }
}

// The extension must include its dot, as UpperExt returns it; the comparison ignores case.
const TPMDocumentInfo* TPMInfo::GetByFileExt(std::string_view ext) const {
  for (const auto& item : items_) {
    if (SameText(item->FileExt(), ext))
      return item.get();
  }
  return nullptr;
}

// Unlike extensions, content names must match exactly, case included.
const TPMDocumentInfo* TPMInfo::GetByContentName(std::string_view contentName) const {
  for (const auto& item : items_) {
    if (item->ContentName() == contentName)
      return item.get();
  }
  return nullptr;
}

const TPMDocumentInfo* TPMInfo::GetByIntType(uint32_t intType) const {
  for (const auto& item : items_) {
    if (item->IntType() == intType)
      return item.get();
  }
  return nullptr;
}

const TPMDocumentInfo* TPMInfo::GetByType(uint8_t type) const {
  for (const auto& item : items_) {
    if (item->Type() == type)
      return item.get();
  }
  return nullptr;
}

uint32_t TPMInfo::GetIntTypeByFileExt(std::string_view ext) const {
  const TPMDocumentInfo* i = GetByFileExt(ext);
  return i ? i->IntType() : 0;
}

uint32_t TPMInfo::GetIntTypeByContentName(std::string_view contentName) const {
  const TPMDocumentInfo* i = GetByContentName(contentName);
  return i ? i->IntType() : 0;
}

std::string TPMInfo::GetNameByFileExt(std::string_view ext) const {
  const TPMDocumentInfo* i = GetByFileExt(ext);
  return i ? i->Name() : std::string();
}

std::string TPMInfo::GetNameByIntType(uint32_t intType) const {
  const TPMDocumentInfo* i = GetByIntType(intType);
  return i ? i->Name() : std::string();
}

std::string TPMInfo::GetFileExtByIntType(uint32_t intType) const {
  const TPMDocumentInfo* i = GetByIntType(intType);
  return i ? i->FileExt() : std::string();
}

std::string TPMInfo::GetFileExtByType(uint8_t type) const {
  const TPMDocumentInfo* i = GetByType(type);
  return i ? i->FileExt() : std::string();
}

std::string TPMInfo::GetContentNameByType(uint8_t type) const {
  const TPMDocumentInfo* i = GetByType(type);
  return i ? i->ContentName() : std::string();
}

uint8_t TPMInfo::IntTypeToType(uint32_t intType) const {
  const TPMDocumentInfo* i = GetByIntType(intType);
  return i ? i->Type() : 0;
}

uint32_t TPMInfo::TypeToIntType(uint8_t type) const {
  const TPMDocumentInfo* i = GetByType(type);
  return i ? i->IntType() : 0;
}

// Sets bit number Type() for every kind whose IntType shares at least one bit with mask.
uint16_t TPMInfo::IntMaskToTypes(uint32_t mask) const {
  uint16_t types = 0;
  for (const auto& item : items_) {
    if ((item->IntType() & mask) != 0)
      types |= static_cast<uint16_t>(1u << item->Type());
  }
  return types;
}

// A name without an extension, or with one that is not in the catalogue, gives 0.
uint8_t TPMInfo::GetTypeByFileName(std::string_view fileName) const {
  const TPMDocumentInfo* i = GetByFileExt(UpperExt(fileName));
  return i ? i->Type() : 0;
}

// Expects the number in characters 0..7, year, month and day at 9, 14 and 17, and hour, minute,
// second and milliseconds at 20, 23, 26 and 29. The characters between the fields are never
// checked. Each part that fails to parse counts as 0 on its own, so a valid time with a bad date
// still yields a time stamp below 1.
TPMDocFileName TPMInfo::ParsePMDocFileName(std::string_view fileName) const {
  TPMDocFileName out;
  const std::string_view name = BaseName(fileName);
  uint64_t number = 0;
  // A name shorter than eight characters is tried whole, so a bare "123" gives number 123.
  if (ParseDigits(name.substr(0, 8), number))
    out.number = number;

  double date = 0;
  if (name.size() >= 19) {
    const std::string_view d = name.substr(9, 10);
    int year, month, day;
    if (!ParseInt(d, 0, 4, year) || !ParseInt(d, 5, 2, month) || !ParseInt(d, 8, 2, day) ||
        !EncodeDate(year, month, day, date)) {
      date = 0;
    }
  }
  double time = 0;
  if (name.size() >= 32) {
    const std::string_view t = name.substr(20, 12);
    int hour, minute, second, ms;
    if (!ParseInt(t, 0, 2, hour) || !ParseInt(t, 3, 2, minute) || !ParseInt(t, 6, 2, second) ||
        !ParseInt(t, 9, 3, ms) || !EncodeTime(hour, minute, second, ms, time)) {
      time = 0;
    }
  }
  out.timeStamp = date + time;
  out.type = GetTypeByFileName(name);
  return out;
}

std::string TPMInfo::GetReceiptJWSFileName(std::string_view docFileName) {
  return std::string(docFileName) + ".JWS";
}

std::string TPMInfo::GetPrintoutFileName(std::string_view docFileName) {
  return std::string(docFileName) + ".PRINTOUT";
}

std::string TPMInfo::GetMetaDataFileName(std::string_view docFileName) {
  return std::string(docFileName) + ".METADATA";
}

bool TPMInfo::IsJPKFileName(std::string_view fileName) {
  return !IsCompanionExt(UpperExt(fileName));
}

std::filesystem::path TPMInfo::GetPrevDocFileName(const std::filesystem::path& docFile) const {
  // Numbers 0 and 1 have no lower positive number, so there is nothing to look for.
  const uint64_t number = ParsePMDocFileName(docFile.filename().string()).number;
  if (number <= 1)
    return {};
  std::filesystem::path dir = docFile.parent_path();
  if (dir.empty())
    dir = ".";
  // One pass over the folder finds the same file as probing every lower
  // number in turn, without millions of probes when the numbers are far apart.
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  uint64_t best = 0;
  std::string bestName;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec))
      continue;
    const std::string name = it->path().filename().string();
    uint64_t n = 0;
    // Unlike ParsePMDocFileName, this requires all eight leading characters to be digits.
    if (name.size() < 8 || !ParseDigits(std::string_view(name).substr(0, 8), n))
      continue;
    if (n < 1 || n >= number)
      continue;
    const uint8_t type = GetTypeByFileName(name);
    // Only kinds with type 1 to 7 count as a previous document; names with any other extension are
    // skipped.
    if (type < 1 || type > 7)
      continue;
    // Among equal numbers the alphabetically smallest name wins, so the result does not depend on
    // the order in which the folder is listed.
    if (n > best || (n == best && name < bestName)) {
      best = n;
      bestName = name;
    }
  }
  if (best == 0)
    return {};
  return dir / bestName;
}

bool TPMInfo::IsProtectedMemoryDirectory(const std::filesystem::path& dir) const {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  bool any = false;
  // Every regular file must carry a catalogue or companion extension, and subdirectories are
  // ignored. A file with no extension fails the test, and so does an empty folder or a listing
  // error.
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec))
      continue;
    const std::string ext = UpperExt(it->path().filename().string());
    if (!GetByFileExt(ext) && !IsCompanionExt(ext))
      return false;
    any = true;
  }
  return !ec && any;
}

bool TPMInfo::IsProtectedMemoryCard(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  bool parFile = false, dataDir = false;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    const std::string name = it->path().filename().string();
    // Both names are matched without regard to case, and each must be of the right kind: PAR.TXT a
    // file, DATA a directory.
    if (SameText(name, "PAR.TXT") && it->is_regular_file(fec))
      parFile = true;
    if (SameText(name, "DATA") && it->is_directory(fec))
      dataDir = true;
  }
  return parFile && dataDir;
}

const TPMInfo& PMInfo() {
  // Built on first call; since C++11 that first construction is thread-safe, and later calls share
  // the same read-only object.
  static const TPMInfo info;
  return info;
}

bool EncodeDate(int year, int month, int day, double& out) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Months and days are checked by hand here because DaysFromCivil would quietly roll an
  // impossible date over into the next month.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
    return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days = kDays[month - 1] + ((month == 2 && leap) ? 1 : 0);
  if (day > days)
    return false;
  // Moves the origin from 1970-01-01 to 1899-12-30, so 1970-01-01 becomes 0 - (-25569) = 25569.
  out = static_cast<double>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochShift);
  return true;
}

bool EncodeTime(int hour, int minute, int second, int millisecond, double& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999) {
    return false;
  }
  // The time becomes a fraction of a day, e.g. 12:00:00.000 gives 43200000 / 86400000 = 0.5.
  out = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / 86400000.0;
  return true;
}

TDateTimeParts DecodeDateTime(double timeStamp) {
  TDateTimeParts p;
  // floor keeps the fraction non-negative for time stamps before day 0, so the clock fields are
  // never negative.
  double whole = std::floor(timeStamp);
  long long ms = std::llround((timeStamp - whole) * 86400000.0);
  // Rounding can reach a full day, e.g. a fraction just under 1 rounds to 86400000 ms; that
  // carries into the next day at 00:00:00.000.
  if (ms >= 86400000) {
    ms -= 86400000;
    whole += 1;
  }
  // Civil date from the day count (inverse of DaysFromCivil).
  long long z = static_cast<long long>(whole) + kEpochShift + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  p.year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
  p.month = static_cast<int>(m);
  p.day = static_cast<int>(d);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.millisecond = static_cast<int>(ms % 1000);
  return p;
}

}  // namespace kestra::rendering
