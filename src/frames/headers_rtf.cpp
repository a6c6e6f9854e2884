// Copyright (c) 2026 Kestra workbench developers.
#include "frames/headers_rtf.h"

#include <algorithm>
#include <cctype>

namespace kestra::frames {

namespace {

constexpr char kEsc = '\x1b';

bool Has(const std::string& text, const char* what) {
  return text.find(what) != std::string::npos;
}

// The enumerators are the indices of RtfPrinterTypes in the same order; k64 is 8, the default
// entry.
enum TRtfType {
  kDp630 = 0,
  kLt482 = 1,
  kFtp634 = 2,
  kDp614 = 3,
  kLt286 = 4,
  kMlt288 = 5,
  kLt483 = 6,
  kTalmoE = 7,
  k64 = 8,
  k44 = 9,
  k42 = 10,
};

}  // namespace

// The bold code goes before the alignment code. Alignment 0, or any value other than 1 and 2, adds
// no code.
std::string GetRtfText(const std::vector<TRtfLine>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i)
      out += '\n';
    const auto& l = lines[i];
    if (l.bold)
      out += "\x1b+";
    if (l.alignment == 1)
      out += "\x1b|";
    else if (l.alignment == 2)
      out += "\x1b>";
    out += l.text;
  }
  return out;
}

// CR LF counts as one break. For "a\r\nb\n" the pieces are "a", "b" and an empty one, which is
// dropped, giving two lines; "" and a lone "\n" both give no lines at all.
std::vector<TRtfLine> SetRtfText(const std::string& text) {
  std::vector<std::string> raw(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      raw.emplace_back();
    } else {
      raw.back() += c;
    }
  }
  if (raw.size() > 1 && raw.back().empty())
    raw.pop_back();
  if (raw.size() == 1 && raw[0].empty())
    return {};
  std::vector<TRtfLine> lines;
  for (const auto& r : raw) {
    TRtfLine line;
    std::size_t pos = 0;
    // Codes may repeat in any order until the first non-code. An ESC followed by another
    // character, or by nothing, is dropped and ends the scan, so any later codes stay in the text.
    while (pos < r.size() && r[pos] == kEsc) {
      const char code = pos + 1 < r.size() ? r[pos + 1] : '\0';
      if (code == '+') {
        line.bold = true;
      } else if (code == '|') {
        line.alignment = 1;
      } else if (code == '>') {
        line.alignment = 2;
      } else {
        ++pos;  // the ESC goes, the character stays
        break;
      }
      pos += 2;
    }
    line.text = r.substr(pos);
    lines.push_back(std::move(line));
  }
  return lines;
}

const std::vector<TRtfPrinterType>& RtfPrinterTypes() {
  static const std::vector<TRtfPrinterType> kTypes = {
      {"18 znaków (DP 630)", 18, 2},
      {"22 znaki (LT482 - KESTRA)", 22, 1},
      {"33 znaki (FTP634 - OSTRAL)", 33, 1},
      {"40 znaków (DP 614)", 40, 2},
      {"48 znaków (LT286 - PELNA)", 48, 1},
      {"22 znaki (MLT288 - TERNA MOBIL)", 22, 1},
      {"44 znaki (LT483 - MIRVEL, SENKA, SENKA E)", 44, 2},
      {"48 znaków (TALMO E, RUSKA E)", 48, 2},
      {"64 znaki (ZARVICE, ZARVIC ONLINE, ZARVIC II ONLINE, KORAL, VELTA)", 64, 2},
      {"44 znaki (ZARVICE, ZARVIC ONLINE, ZARVIC II ONLINE, KORAL, VELTA)", 44, 2},
      {"42 znaki (TALMO LAN E, RUSKA LAN E, TALMO ONLINE, RUSKA ONLINE, BRYN, ELK)", 42, 2},
  };
  return kTypes;
}

TRtfPrinterType RtfPrinterTypeOf(const std::string& typed) {
  // An exact list name wins. Otherwise the first run of digits counts: "abc 57 x" gives 57, "10"
  // is raised to 18, and a run of more than three digits is taken as 85 without being converted.
  for (const auto& t : RtfPrinterTypes()) {
    if (t.name == typed)
      return t;
  }
  std::string digits;
  for (char c : typed) {
    if (std::isdigit(static_cast<unsigned char>(c)))
      digits += c;
    else if (!digits.empty())
      break;  // the first number typed
  }
  if (digits.empty())
    return {typed, 40, 2};
  const int n = digits.size() > 3 ? 85 : std::stoi(digits);
  return {typed, std::clamp(n, 18, 85), 2};
}

bool RtfBoldAvailable(const TRtfPrinterType& type) {
  // The LT482 entry has factor 1 in the list, so it is matched by name.
  return type.boldFactor == 2 || type.name == RtfPrinterTypes()[kLt482].name;
}

namespace {

int FieldNumber(const std::vector<std::string>& info, std::size_t i) {
  // A missing or empty field, a non-digit, or a value that grows past 100000 before its last digit
  // all give 0.
  if (i >= info.size())
    return 0;
  int n = 0;
  for (char c : info[i]) {
    if (c < '0' || c > '9' || n > 100000)
      return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

TDeviceIdentity DeviceIdentityFromInfo(const std::vector<std::string>& info) {
  auto at = [&](std::size_t i) { return i < info.size() ? info[i] : std::string(); };
  return {at(0), at(1), at(3), FieldNumber(info, 6)};
}

int PaperWidthFromInfo(const std::vector<std::string>& info) {
  return FieldNumber(info, 2);
}

std::optional<int> DetectRtfPrinterType(const TDeviceIdentity& d) {
  // The model is checked first and in this order, so "TALMO ONLINE" and "RUSKA ONLINE" reach the
  // 42-character type before the plain "TALMO"/"RUSKA" test. The mechanism is consulted only for
  // models that match none of these names.
  const std::string& m = d.model;
  // A line width of 44 chooses the 44-character entry; any other width, 0 included, chooses the
  // 64-character one.
  const int wide = d.lineWidth == 44 ? k44 : k64;
  if (Has(m, "BRYN") || Has(m, "ELK") || Has(m, "TALMO ONLINE") || Has(m, "RUSKA ONLINE"))
    return k42;
  if (Has(m, "PELNA"))
    return kLt286;
  if (Has(m, "TERNA MOBIL"))
    return kMlt288;
  if (Has(m, "KESTRA"))
    return kLt482;
  if (Has(m, "OSTRAL"))
    return kFtp634;
  if (Has(m, "POSNET THERMAL"))
    return kDp614;
  if (Has(m, "MIRVEL"))
    return kLt483;
  if (Has(m, "ZARVIC") || Has(m, "KORAL") || Has(m, "VELTA"))
    return wide;
  if (Has(m, "TALMO") || Has(m, "RUSKA"))
    return Has(d.version, "/4") ? k42 : kTalmoE;
  const std::string& p = d.mechanism;
  if (Has(p, "DP614"))
    return kDp614;
  if (Has(p, "DP630"))
    return kDp630;
  if (Has(p, "MLT288"))  // before LT286/LT482: no overlap, but the longer name first
    return kMlt288;
  if (Has(p, "LT286"))
    return kLt286;
  if (Has(p, "LT482"))
    return kLt482;
  if (Has(p, "FTP634"))
    return kFtp634;
  if (Has(p, "LT483") || Has(p, "LT281"))
    return kLt483;
  if (Has(p, "CITIZ") || Has(p, "CAP"))
    return wide;
  return std::nullopt;
}

std::optional<int> DetectPrintingDeviceType(const TDeviceIdentity& device, int paperMillimetres) {
  // Only the 42, 64 and 44-character types map. The 44-character one becomes 1 for paper between 1
  // and 59 mm, and 2 otherwise, an unknown width (0) included.
  const auto rtf = DetectRtfPrinterType(device);
  if (!rtf)
    return std::nullopt;
  if (*rtf == k42)
    return 3;
  if (*rtf == k64)
    return 0;
  if (*rtf == k44)
    return paperMillimetres > 0 && paperMillimetres < 60 ? 1 : 2;
  return std::nullopt;
}

}  // namespace kestra::frames
