// Copyright (c) 2026 Kestra workbench developers.
// The table of printer types and the matching of a printer's own answers against it.
#include "graphics/printer_types.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "protocol/text.h"

namespace kestra::graphics {

namespace {

// Family codes group the types the way the printers' firmware lines do.
enum : int { kFamilyOld = 0, kFamilyE = 1, kFamilyZarvic = 2, kFamilyOnline = 3 };

// Fields in order: name, model, version, graphics, width, height, line width, family, online,
// default. The first eight rows keep no graphics, so index 0 of GraphicPrinterTypes() is "SENKA E
// 4.03"; every candidate index refers to that filtered list, so reordering rows changes what the
// indexes mean.
const std::vector<TPrinterType> kTypes = {
    {"TERNA", "TERNA", "", 0, 0, 0, 40, kFamilyOld, false, false},
    {"KESTRA", "KESTRA", "", 0, 0, 0, 40, kFamilyOld, false, false},
    {"OSTRAL", "OSTRAL", "", 0, 0, 0, 40, kFamilyOld, false, false},
    {"PELNA", "PELNA", "", 0, 0, 0, 40, kFamilyOld, false, false},
    {"TERNA MOBIL", "TERNA MOBIL", "", 0, 0, 0, 32, kFamilyOld, false, false},
    {"MIRVEL", "MIRVEL", "", 0, 0, 0, 40, kFamilyOld, false, false},
    {"SENKA", "SENKA", "", 0, 0, 0, 40, kFamilyOld, false, false},
    {"SENKA E", "SENKA E", "", 0, 0, 0, 44, kFamilyE, false, false},
    {"SENKA E 4.03", "SENKA E", "4.03", 10, 396, 256, 44, kFamilyE, false, false},
    {"TALMO E", "TALMO E", "", 10, 384, 200, 48, kFamilyE, false, false},
    {"RUSKA E", "RUSKA E", "", 10, 384, 256, 48, kFamilyE, false, false},
    {"ZARVICE 1.06 [80 mm]", "ZARVIC", "1.06", 50, 576, 256, 64, kFamilyZarvic, false, false},
    {"ZARVICE 1.06 [57 mm]", "ZARVIC", "1.06", 50, 384, 256, 44, kFamilyZarvic, false, false},
    {"ZARVICE 2.03 [80 mm]", "ZARVIC", "2.03", 128, 576, 256, 64, kFamilyZarvic, false, false},
    {"ZARVICE 2.03 [57 mm]", "ZARVIC", "2.03", 128, 384, 256, 44, kFamilyZarvic, false, false},
    {"ZARVICE 3.01 [80 mm]", "ZARVIC", "3.01", 256, 576, 256, 64, kFamilyZarvic, false, true},
    {"ZARVICE 3.01 [57 mm]", "ZARVIC", "3.01", 256, 384, 256, 44, kFamilyZarvic, false, true},
    {"TALMO E 4.00", "TALMO E", "4.00", 50, 384, 256, 42, kFamilyE, false, false},
    {"RUSKA E 4.00", "RUSKA E", "4.00", 50, 384, 256, 42, kFamilyE, false, false},
    {"BRYN E", "BRYN E", "", 50, 384, 256, 42, kFamilyE, false, false},
    {"ZARVIC ONLINE [80 mm]", "ZARVIC ONLINE", "", 1024, 576, 256, 64, kFamilyOnline, true, false},
    {"ZARVIC ONLINE [57 mm]", "ZARVIC ONLINE", "", 1024, 384, 256, 44, kFamilyOnline, true, false},
    {"ZARVIC II ONLINE [80 mm]", "ZARVIC II ONLINE", "", 1024, 576, 256, 64, kFamilyOnline, true,
     true},
    {"ZARVIC II ONLINE [57 mm]", "ZARVIC II ONLINE", "", 1024, 384, 256, 44, kFamilyOnline, true,
     false},
    {"KORAL [80 mm]", "KORAL", "", 1024, 576, 256, 64, kFamilyOnline, true, true},
    {"KORAL [57 mm]", "KORAL", "", 1024, 384, 256, 42, kFamilyOnline, true, false},
    {"VELTA [80 mm]", "VELTA", "", 1024, 576, 256, 64, kFamilyOnline, true, true},
    {"VELTA [57 mm]", "VELTA", "", 1024, 384, 256, 42, kFamilyOnline, true, false},
    {"TALMO ONLINE", "TALMO ONLINE", "", 1024, 384, 256, 42, kFamilyOnline, true, false},
    {"RUSKA ONLINE", "RUSKA ONLINE", "", 1024, 384, 256, 42, kFamilyOnline, true, false},
    {"BRYN ONLINE", "BRYN ONLINE", "", 1024, 384, 256, 42, kFamilyOnline, true, false},
    {"ELK", "ELK", "", 1024, 384, 256, 42, kFamilyOnline, true, false},
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The field after `marker` up to the first of `ends` (the whole rest when none).
std::string FieldAfter(const std::string& text, const std::string& marker, const char* ends) {
  // A missing marker gives an empty field; with no end character the rest of the text is taken.
  // For example "#RSENKA E/4.03" with "#R" and "/" gives "SENKA E".
  const auto start = text.find(marker);
  if (start == std::string::npos)
    return {};
  const auto from = start + marker.size();
  const auto end = text.find_first_of(ends, from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

const std::vector<TPrinterType>& PrinterTypes() {
  return kTypes;
}

// A new copy is built on each call; its indexes stay the same between calls because the table is
// constant.
std::vector<TPrinterType> GraphicPrinterTypes() {
  std::vector<TPrinterType> out;
  std::copy_if(kTypes.begin(), kTypes.end(), std::back_inserter(out),
               [](const TPrinterType& t) { return t.HasGraphics(); });
  return out;
}

// The word after the count depends only on whether the count is exactly 1024.
std::string TypeCaption(const TPrinterType& type) {
  return type.name + fmt::format(" ({} x {} - {} {})", type.width, type.height, type.graphics,
                                 type.graphics == 1024 ? " grafiki" : " grafik");
}

std::vector<std::string> GraphicTypeCaptions() {
  std::vector<std::string> out;
  for (const auto& t : GraphicPrinterTypes())
    out.push_back(TypeCaption(t));
  return out;
}

// Each flagged row overwrites `found`, so the last one wins, here "VELTA [80 mm]"; 0 when no row
// is flagged.
int DefaultGraphicTypeIndex() {
  const auto types = GraphicPrinterTypes();
  int found = 0;
  for (std::size_t i = 0; i < types.size(); ++i)
    if (types[i].isDefault)
      found = static_cast<int>(i);
  return found;
}

// Exact, case-sensitive comparison against either the bare name or the full caption.
std::optional<TPrinterType> FindGraphicType(const std::string& text) {
  for (const auto& t : GraphicPrinterTypes())
    if (text == t.name || text == TypeCaption(t))
      return t;
  return std::nullopt;
}

TDetection DetectFromVersion(const std::string& answer) {
  TDetection d;
  // Matching is case-sensitive on "#R". Every "HALVERN " is removed, because the search restarts
  // from the front after each erase.
  std::string model = protocol::AsciiUpper(FieldAfter(answer, "#R", "/"));
  const std::string prefix = "HALVERN ";
  for (auto at = model.find(prefix); at != std::string::npos; at = model.find(prefix))
    model.erase(at, prefix.size());
  d.model = std::string(protocol::TrimBlanks(model));
  // Without "#R" the search for '/' starts at npos and finds nothing, so the version stays empty.
  const auto slash = answer.find('/', answer.find("#R"));
  if (slash != std::string::npos) {
    const auto end = answer.find('\x1b', slash + 1);
    d.version =
        answer.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
  }
  const auto types = GraphicPrinterTypes();
  // An empty model leaves no candidates, so nothing is recognised.
  if (d.model.empty())
    return d;
  // A row is kept when its model contains the model read. So "ZARVIC" matches "ZARVIC", "ZARVIC
  // ONLINE" and "ZARVIC II ONLINE", and a short text matches many rows.
  for (std::size_t i = 0; i < types.size(); ++i)
    if (Contains(types[i].model, d.model))
      d.candidates.push_back(static_cast<int>(i));
  // The version filter runs only when there is a choice. An empty version read is contained in
  // every version, so then every candidate is kept.
  if (d.candidates.size() > 1) {
    std::vector<int> kept;
    for (int i : d.candidates) {
      const std::string version = types[i].version;
      if (version.empty() || Contains(d.version, version) || Contains(version, d.version))
        kept.push_back(i);
    }
    d.candidates = kept;
  }
  // A row naming the version read is more particular than one that names none ("TALMO E 4.00"
  // over "TALMO E", whose graphics are fewer and smaller).
  std::vector<int> versioned;
  // The version field is a C string, so the first character is tested for emptiness. For "TALMO E"
  // at "4.00" both TALMO E rows survive the filter above, and this step keeps "TALMO E 4.00".
  for (int i : d.candidates)
    if (*types[i].version != '\0')
      versioned.push_back(i);
  if (!versioned.empty() && versioned.size() < d.candidates.size())
    d.candidates = versioned;
  return d;
}

void NarrowByPaperWidth(TDetection& detection, const std::string& infoAnswer) {
  // "3$I" then CR-separated fields: the third is the paper width in millimetres.
  const auto start = infoAnswer.find("3$I");
  if (start == std::string::npos)
    return;
  // The first field is the text from right after "3$I" up to the first CR. When fewer than three
  // fields exist, `width` ends up empty.
  std::string rest = infoAnswer.substr(start + 3);
  std::string width;
  for (int field = 0; field < 3; ++field) {
    const auto cr = rest.find('\r');
    width = rest.substr(0, cr);
    rest = cr == std::string::npos ? std::string() : rest.substr(cr + 1);
  }
  width = std::string(protocol::TrimBlanks(width));
  const auto types = GraphicPrinterTypes();
  // Types whose names carry no paper width (one per model) are not narrowed away by it.
  if (std::none_of(detection.candidates.begin(), detection.candidates.end(),
                   [&types](int i) { return Contains(types[i].name, " mm]"); }))
    return;
  // Printers report the paper's nominal width or the printable width on it (72 mm on 80 mm
  // paper, 48 on 57): the paper is the narrowest named one that holds the width read.
  const auto namedWidth = [&types](int i) -> int {
    // The number after the last '[' is the named width: "[80 mm]" gives 80; a name without " mm]"
    // gives 0.
    const std::string name = types[static_cast<std::size_t>(i)].name;
    const auto open = name.rfind('[');
    if (open == std::string::npos || !Contains(name, " mm]"))
      return 0;
    return std::atoi(name.c_str() + open + 1);
  };
  int read = 0;
  // Only one to four digits are accepted, so stoi can neither throw nor overflow. Any other text
  // leaves `read` at 0.
  const bool digits =
      !width.empty() && width.size() <= 4 &&
      std::all_of(width.begin(), width.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits)
    read = std::stoi(width);
  // Read 72: 80 holds it and 57 does not, so the paper is 80. Read 48: both hold it, and the
  // narrower 57 wins.
  int paper = 0;
  for (int i : detection.candidates) {
    const int named = namedWidth(i);
    if (read > 0 && named >= read && (paper == 0 || named < paper))
      paper = named;
  }
  // When no named width holds the width read, or the read was invalid, `paper` stays 0 and every
  // candidate is removed.
  std::vector<int> kept;
  for (int i : detection.candidates)
    if (paper > 0 && namedWidth(i) == paper)
      kept.push_back(i);
  detection.candidates = kept;
}

// The model and version are shown as detected, possibly empty, with CR LF line breaks.
std::string NotRecognisedMessage(const TDetection& detection) {
  return fmt::format(
      "Odczytane dane\r\n(urządzenie: {}, wersja: {})\r\nnie zostały rozpoznane.\r\nProszę ręcznie "
      "wybrać urządzenie z listy.",
      detection.model, detection.version);
}

}  // namespace kestra::graphics
