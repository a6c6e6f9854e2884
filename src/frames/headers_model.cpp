// Copyright (c) 2026 Kestra workbench developers.
#include "frames/headers_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <sstream>

#include "protocol/charset.h"
#include "protocol/charset_column.h"
#include "protocol/code_page.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "protocol/text.h"

namespace kestra::frames {

namespace {

struct TKindInfo {
  const char* name;
  int maxLength;
};

// Indexed by kind minus one; a maxLength of 0 means the kind has no length limit.
constexpr TKindInfo kKinds[kHeaderFieldKinds] = {
    {"Nazwa podatnika", 256}, {"Kod pocztowy", 6},    {"Miejscowość", 70},
    {"Numer budynku", 15},    {"Numer lokalu", 15},   {"Nazwa urzędu pocztowego", 70},
    {"Nazwa ulicy", 70},      {"Inna informacja", 0},
};

// The messages say what is wrong in a sentence of their own; read back they
// go inside another one, so their first letters (and any other capital) are
// made small, Polish letters included.
std::string LowerCased(const std::string& utf8) {
  // The nine Polish capitals take two bytes each in UTF-8, so they are matched as byte sequences
  // before the single-byte ASCII test. Every other byte, other non-ASCII letters included, is
  // copied unchanged: "Brak nazwy podatnika" becomes "brak nazwy podatnika".
  static const std::pair<const char*, const char*> kPolish[] = {
      {"Ą", "ą"}, {"Ć", "ć"}, {"Ę", "ę"}, {"Ł", "ł"}, {"Ń", "ń"},
      {"Ó", "ó"}, {"Ś", "ś"}, {"Ź", "ź"}, {"Ż", "ż"},
  };
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    bool replaced = false;
    for (const auto& [upper, lower] : kPolish) {
      const std::string_view u(upper);
      if (utf8.compare(i, u.size(), u) == 0) {
        out += lower;
        i += u.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) {
      const char c = utf8[i++];
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return out;
}

// A text of nothing but blanks counts as absent, both in the presence checks and when the wizard
// skips a group.
bool IsBlank(const std::string& text) {
  return protocol::TrimBlanks(text).empty();
}

// Reads a decimal number of at most four digits up to `end` (which is consumed).
int TakeCount(const ByteString& body, std::size_t& pos, char end) {
  // The four-digit cap makes a fifth digit stop the scan, after which the terminator test fails
  // and the format error is raised; the cap also keeps std::stoi far from overflow. Example: at
  // "12;3" with end ';', it returns 12 and leaves pos on the "3".
  std::size_t start = pos;
  while (pos < body.size() && body[pos] >= '0' && body[pos] <= '9' && pos - start < 4)
    ++pos;
  if (pos == start || pos >= body.size() || body[pos] != end)
    throw EPrintoutHeaderFormat("Nieprawidłowy format nagłówka wydruku");
  const int value = std::stoi(body.substr(start, pos - start));
  ++pos;
  return value;
}

}  // namespace

const char* HeaderFieldKindName(int kind) {
  // Kinds outside 1..8 give an empty name rather than indexing past the table.
  return kind >= 1 && kind <= kHeaderFieldKinds ? kKinds[kind - 1].name : "";
}

int HeaderFieldKindMaxLength(int kind) {
  return kind >= 1 && kind <= kHeaderFieldKinds ? kKinds[kind - 1].maxLength : 0;
}

const std::vector<TPrintingDeviceType>& PrintingDeviceTypes() {
  // Each entry gives the name, the characters per line, the paper code and the 44-on-80 font flag;
  // only the 80 mm entry sets the flag.
  static const std::vector<TPrintingDeviceType> kTypes = {
      {"64 znaki (ZARVIC ONLINE, ZARVIC II ONLINE, KORAL, VELTA)", 64, 1, false},
      {"44 znaki, 57 mm (ZARVIC ONLINE, ZARVIC II ONLINE, KORAL, VELTA)", 44, 1, false},
      {"44 znaki, 80 mm (ZARVIC ONLINE, ZARVIC II ONLINE, KORAL, VELTA)", 44, 2, true},
      {"42 znaki (TALMO ONLINE, RUSKA ONLINE, BRYN ONLINE, ELK)", 42, 0, false},
  };
  return kTypes;
}

int MaxHeaderLineLength(int lineWidth, int printerAttributes) {
  struct TRow {
    int attributes;
    int widths[3];  // 64, 44, other
  };
  // Attribute combinations missing from this table, such as bold with double width or any
  // quadruple bit, fall back to the first row, the plain width.
  static constexpr TRow kRows[] = {
      {0, {64, 44, 42}},
      {haInverse, {63, 43, 41}},
      {haBold, {30, 20, 20}},
      {haBold | haInverse, {29, 19, 18}},
      {haDoubleHeight, {62, 43, 41}},
      {haDoubleHeight | haInverse, {63, 43, 41}},
      {haDoubleWidth, {30, 20, 19}},
      {haDoubleWidth | haInverse, {29, 19, 18}},
      {haBold | haDoubleHeight, {29, 19, 18}},
      {haBold | haDoubleHeight | haInverse, {28, 18, 17}},
      {haDoubleHeight | haDoubleWidth, {29, 19, 18}},
      {haDoubleHeight | haDoubleWidth | haInverse, {28, 18, 11}},
  };
  // Any width other than 64 or 44 uses the third column. Example: width 44 with bold and inverse
  // (9) gives 19.
  const int column = lineWidth == 64 ? 0 : lineWidth == 44 ? 1 : 2;
  for (const auto& row : kRows) {
    if (row.attributes == printerAttributes)
      return row.widths[column];
  }
  return kRows[0].widths[column];
}

int TextLength(const std::string& utf8) {
  int n = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Łódź" is 7 bytes but 4
  // characters.
  for (unsigned char c : utf8)
    n += (c & 0xC0) != 0x80;
  return n;
}

std::string CutText(const std::string& utf8, int maxChars) {
  int n = 0;
  // The cut falls just before the lead byte of character maxChars+1, so a multi-byte character is
  // never split: CutText("Łódź", 2) gives "Łó". A text of at most maxChars characters comes back
  // whole.
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      if (n == maxChars)
        return utf8.substr(0, i);
      ++n;
    }
  }
  return utf8;
}

std::string TPrintoutHeaderLine::PrintedText() const {
  std::string text;
  // An empty field still adds its separating blank, so that blank counts towards PrintedLength.
  for (std::size_t i = 0; i < fields.size(); ++i)
    text += (i ? " " : "") + fields[i].text;
  return text;
}

int TPrintoutHeaderLine::PrintedLength() const {
  return TextLength(PrintedText());
}

void TPrintoutHeader::AddField(int line, int kind, const std::string& utf8) {
  std::string text = utf8;
  // A field is one line of the printout: a line break would end the command's text.
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  // The breaks are replaced before the cut, so each counts as one character. Kinds without a limit
  // keep the whole text. lines.at throws std::out_of_range for a line outside 0..9.
  const int max = HeaderFieldKindMaxLength(kind);
  lines.at(line).fields.push_back({kind, max > 0 ? CutText(text, max) : text});
}

void TPrintoutHeader::Clear() {
  // Only fields, alignment and attributes are reset; each line's device settings, viewerRow and
  // tenLines stay as they were.
  for (auto& l : lines) {
    l.fields.clear();
    l.alignment = haCentre;
    l.attributes = 0;
  }
}

void TPrintoutHeader::SetDevice(const TPrintingDeviceType& device) {
  for (auto& l : lines) {
    l.lineWidth = device.lineWidth;
    l.font44On80 = device.font44On80;
  }
}

// lineWidth, font44On80 and viewerRow are not compared, so the same header read for another device
// still compares equal.
bool TPrintoutHeader::operator==(const TPrintoutHeader& o) const {
  if (tenLines != o.tenLines)
    return false;
  for (int i = 0; i < kHeaderLines; ++i) {
    const auto& a = lines[i];
    const auto& b = o.lines[i];
    if (a.alignment != b.alignment || a.attributes != b.attributes ||
        a.fields.size() != b.fields.size())
      return false;
    for (std::size_t f = 0; f < a.fields.size(); ++f) {
      if (a.fields[f].kind != b.fields[f].kind || a.fields[f].text != b.fields[f].text)
        return false;
    }
  }
  return true;
}

void ValidatePrintoutHeader(const TPrintoutHeader& header) {
  // The arrays are indexed by kind, and slot 0 is unused. A blank field counts in count but not in
  // present, so two postal code fields fail the duplicate check even when one of them is blank.
  std::array<int, kHeaderFieldKinds + 1> present{};  // fields with a non-blank text
  std::array<int, kHeaderFieldKinds + 1> count{};
  std::array<std::string, kHeaderFieldKinds + 1> joined{};
  for (const auto& line : header.lines) {
    for (const auto& f : line.fields) {
      if (f.kind < 1 || f.kind > kHeaderFieldKinds)
        continue;
      ++count[f.kind];
      if (!IsBlank(f.text))
        ++present[f.kind];
      // The first field of a kind adds no blank and each later one adds one before its text, even
      // after an empty text, so joined measures the kind's fields as if they were printed
      // together.
      joined[f.kind] += (joined[f.kind].empty() && count[f.kind] == 1 ? "" : " ") + f.text;
    }
  }
  // The order of the throws decides which message is shown: missing required kinds, then
  // duplicates, then per-kind lengths, then line lengths.
  if (!present[hfTaxPayerName])
    throw ETaxPayerNameNotPresent("Brak nazwy podatnika");
  if (!present[hfPostalCode])
    throw EPostalCodeNotPresent("Brak kodu pocztowego");
  if (!present[hfCity])
    throw ECityNotPresent("Brak nazwy miejscowości");
  if (count[hfPostalCode] > 1)
    throw ETooManyPostalCodeFields("Kod pocztowy może wystąpić tylko raz");
  if (count[hfBuilding] > 1)
    throw ETooManyBuildingFields("Numer budynku może wystąpić tylko raz");
  if (count[hfFlat] > 1)
    throw ETooManyFlatFields("Numer lokalu może wystąpić tylko raz");
  auto tooLong = [&](int kind) {
    const int max = HeaderFieldKindMaxLength(kind);
    return max > 0 && TextLength(joined[kind]) > max;
  };
  auto limit = [](int kind) { return HeaderFieldKindMaxLength(kind); };
  if (tooLong(hfTaxPayerName))
    throw ETaxPayerNameTooLong(fmt::format(
        "Zbyt długa nazwa podatnika (maksymalna długość to {} znaków)", limit(hfTaxPayerName)));
  if (tooLong(hfPostalCode))
    throw EPostalCodeTooLong(fmt::format(
        "Zbyt długi kod pocztowy (maksymalna długość to {} znaków)", limit(hfPostalCode)));
  if (tooLong(hfCity))
    throw ECityTooLong(fmt::format(
        "Zbyt długa nazwa miejscowości (maksymalna długość to {} znaków)", limit(hfCity)));
  if (tooLong(hfBuilding))
    throw EBuildingTooLong(fmt::format("Zbyt długi numer budynku (maksymalna długość to {} znaków)",
                                       limit(hfBuilding)));
  if (tooLong(hfFlat))
    throw EFlatTooLong(
        fmt::format("Zbyt długi numer lokalu (maksymalna długość to {} znaków)", limit(hfFlat)));
  if (tooLong(hfPostOffice))
    throw EPostOfficeTooLong(fmt::format(
        "Zbyt długa nazwa poczty (maksymalna długość to {} znaków)", limit(hfPostOffice)));
  if (tooLong(hfStreet))
    throw EStreetTooLong(
        fmt::format("Zbyt długa nazwa ulicy (maksymalna długość to {} znaków)", limit(hfStreet)));
  if (tooLong(hfAdditional))  // no limit today; kept so the order holds if one comes
    throw EAdditionalTooLong(fmt::format(
        "Zbyt długa dodatkowa informacja (maksymalna długość to {} znaków)", limit(hfAdditional)));
  // All ten lines are checked, whether or not tenLines shows them. Example: a 44-wide bold line
  // allows 20 characters, so 25 characters on the third line raise "Linia 3 jest zbyt długa
  // (długość: 25, maksymalnie: 20)".
  for (int i = 0; i < kHeaderLines; ++i) {
    const auto& line = header.lines[i];
    const int length = line.PrintedLength();
    const int max = MaxHeaderLineLength(line.lineWidth, line.attributes);
    if (length > max)
      throw ELineTooLong(fmt::format("Linia {} jest zbyt długa (długość: {}, maksymalnie: {})",
                                     i + 1, length, max));
  }
}

void ValidateReadPrintoutHeader(const TPrintoutHeader& header) {
  try {
    // Only EPrintoutHeaderError and its subclasses are rewrapped: "Brak kodu pocztowego" becomes
    // "Nieprawidłowy nagłówek wydruku (brak kodu pocztowego)".
    ValidatePrintoutHeader(header);
  } catch (const EPrintoutHeaderError& e) {
    throw EPrintoutHeaderError(
        fmt::format("Nieprawidłowy nagłówek wydruku ({})", LowerCased(e.what())));
  }
}

std::optional<std::string> PrintoutHeaderProblem(const TPrintoutHeader& header) {
  try {
    // Turns the first failed check into its message, so callers can show it without handling
    // exceptions.
    ValidatePrintoutHeader(header);
  } catch (const EPrintoutHeaderError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

std::vector<controller::TStructuredHeaderLine> WireLines(const TPrintoutHeader& header) {
  std::vector<controller::TStructuredHeaderLine> out;
  for (int i = 0; i < header.ShownLines(); ++i) {
    const auto& line = header.lines[i];
    controller::TStructuredHeaderLine w;
    w.alignment = line.alignment;
    w.attributes = line.attributes;
    for (const auto& f : line.fields)
      w.fields.emplace_back(f.kind, protocol::Utf8ToWindows1250(f.text));
    out.push_back(std::move(w));
  }
  return out;
}

ByteString PrintoutHeaderBody(const TPrintoutHeader& header,
                              const controller::TDocumentOptions& o) {
  return controller::StructuredHeaderBody(o, WireLines(header), header.tenLines);
}

TPrintoutHeader ParsePrintoutHeader(const ByteString& body, protocol::CharacterSet printerSet,
                                    bool convertBack, const TPrintingDeviceType* device) {
  const EPrintoutHeaderFormat bad("Nieprawidłowy format nagłówka wydruku");
  TPrintoutHeader header;
  if (device)
    header.SetDevice(*device);
  // The counts: "L;f1;...;fL" ended by "#a" or "!a".
  const std::size_t mnemonic = body.find_first_of("#!");
  // The first '#' or '!' in the body ends the counts and must be followed by 'a'.
  if (mnemonic == ByteString::npos || mnemonic + 1 >= body.size() || body[mnemonic + 1] != 'a')
    throw bad;
  std::vector<int> counts;
  {
    // A ';' is appended so the last count ends like the others and TakeCount can demand ';' after
    // each one. For the example answer, "5;2;1;1;3;2" gives the counts 5, 2, 1, 1, 3, 2.
    const ByteString head = body.substr(0, mnemonic) + ";";
    std::size_t pos = 0;
    while (pos < head.size())
      counts.push_back(TakeCount(head, pos, ';'));
  }
  // The first count is the number of lines. It must equal the number of per-line counts after it
  // (5 and five in the example) and be at most ten.
  if (counts.empty() || counts[0] != static_cast<int>(counts.size()) - 1 ||
      counts[0] > kHeaderLines)
    throw bad;
  const int lineCount = counts[0];
  // A "!a" body or more than eight lines turns ten-line mode on.
  header.tenLines = body[mnemonic] == '!' || lineCount > 8;
  std::size_t pos = mnemonic + 2;
  for (int i = 0; i < lineCount; ++i) {
    // Each line is "alignment/attributes/kind/.../" followed by one CR-ended text per kind.
    // Example: "1/1/1/8/PRZYKLADOWA FIRMA\rSP. Z O.O.\r" is a centred bold line with a tax payer
    // name and an additional field.
    const int fields = counts[i + 1];
    if (fields > 32)
      throw bad;
    auto& line = header.lines[i];
    line.alignment = TakeCount(body, pos, '/');
    line.attributes = TakeCount(body, pos, '/');
    // The values hold digits only, so they cannot be negative; 63 is all six attribute bits
    // together.
    if (line.alignment > haRight || line.attributes > 63)
      throw bad;
    std::vector<int> kinds;
    for (int f = 0; f < fields; ++f) {
      kinds.push_back(TakeCount(body, pos, '/'));
      if (kinds.back() < 1 || kinds.back() > kHeaderFieldKinds)
        throw bad;
    }
    for (int kind : kinds) {
      const std::size_t end = body.find('\r', pos);
      if (end == ByteString::npos)
        throw bad;
      ByteString text = body.substr(pos, end - pos);
      pos = end + 1;
      // The text goes from the printer's set back to Windows-1250 and then to UTF-8. AddField then
      // cuts it to its kind's limit, so an overlong text is stored already shortened.
      if (convertBack)
        text = protocol::ConvertCharset(text, protocol::ColumnOf(printerSet),
                                        protocol::CharsetColumn::Windows1250);
      header.AddField(i, kind, protocol::Windows1250ToUtf8(text));
    }
  }
  return header;
}

std::string PrintoutHeaderFileLine(const TPrintoutHeader& header,
                                   const controller::TDocumentOptions& o) {
  // The body is framed as a packet and written in short notation, which
  // ParsePrintoutHeaderFileLine reverses.
  return protocol::ToNotation(protocol::BuildPacket(PrintoutHeaderBody(header, o)),
                              protocol::NotationTable::Short);
}

TPrintoutHeader ParsePrintoutHeaderFileLine(const std::string& line,
                                            protocol::CharacterSet printerSet,
                                            const TPrintingDeviceType* device) {
  // Only the text before the first CR or LF is read; the rest of the line is ignored.
  std::string first = line.substr(0, line.find_first_of("\r\n"));
  const ByteString packet = protocol::FromNotation(first, protocol::NotationTable::Short);
  if (!protocol::IsFramedPacket(packet))
    throw EPrintoutHeaderFormat(protocol::InvalidFrameMessage(packet));
  return ParsePrintoutHeader(protocol::StripFrame(packet), printerSet, true, device);
}

TPrintoutHeader WizardHeader(const THeaderWizardValues& v, int lineWidth) {
  TPrintoutHeader header;
  // This may grow past ten lines; it is clamped only when its fields are copied into the header.
  std::vector<std::vector<TPrintoutHeaderLineField>> lines;  // grown as needed
  int used = 0;                                              // characters on the last line
  auto newLine = [&] {
    lines.emplace_back();
    used = 0;
  };
  auto place = [&](int kind, const std::string& value) {
    std::istringstream words(value);
    std::string word;
    bool fieldOnLine = false;  // this value has a field on the current line
    // Words are split on whitespace, so runs of blanks collapse to one. used also counts the blank
    // between fields, matching how PrintedText joins them.
    while (words >> word) {
      while (!word.empty()) {
        const int length = TextLength(word);
        const int need = used ? length + 1 : length;
        // A word that does not fit moves to a fresh line and is tried again there; it is cut only
        // on an empty line. Example: width 44 and a 50-character word give a 44-character field
        // and a 6-character field on the next line.
        if (used + need > lineWidth) {
          if (used) {
            newLine();
            fieldOnLine = false;
            continue;
          }
          // A word longer than the line: as much as fits, the rest below.
          const std::string piece = CutText(word, lineWidth);
          lines.back().push_back({kind, piece});
          word.erase(0, piece.size());
          newLine();
          fieldOnLine = false;
          continue;
        }
        // Consecutive words of one value on the same line share one field; a new value or a new
        // line starts a new field.
        if (fieldOnLine)
          lines.back().back().text += " " + word;
        else
          lines.back().push_back({kind, word});
        fieldOnLine = true;
        used += need;
        word.clear();
      }
    }
  };
  auto group = [&](const std::vector<std::pair<int, std::string>>& values) {
    // A group whose values are all blank adds no line; otherwise each group starts on a line of
    // its own.
    bool any = false;
    for (const auto& [kind, value] : values)
      any = any || !IsBlank(value);
    if (!any)
      return;
    newLine();
    for (const auto& [kind, value] : values)
      place(kind, value);
    if (lines.back().empty())
      lines.pop_back();
  };
  group({{hfTaxPayerName, v.taxPayerName}});
  std::vector<std::pair<int, std::string>> address = {{hfStreet, v.street},
                                                      {hfBuilding, v.building}};
  // The "/" separator, as additional information, is added only when a flat is given. Example:
  // "Kwiatowa", "15" and "3" give one line "Kwiatowa 15 / 3" with kinds 7, 4, 8 and 5 when it
  // fits.
  if (!IsBlank(v.flat)) {
    address.emplace_back(hfAdditional, "/");
    address.emplace_back(hfFlat, v.flat);
  }
  group(address);
  group({{hfPostalCode, v.postalCode}, {hfCity, v.city}});
  group({{hfAdditional, v.additional}});
  // Lines past the tenth are dropped, and more than eight lines turn ten-line mode on.
  const int count = std::min<int>(static_cast<int>(lines.size()), kHeaderLines);
  for (int i = 0; i < count; ++i) {
    for (const auto& f : lines[i])
      header.AddField(i, f.kind, f.text);
  }
  header.tenLines = count > 8;
  return header;
}

// The body parses through ParsePrintoutHeader into five lines in eight-line mode; the fourth holds
// the building "15", the "/" and the flat "3".
ByteString ExampleHeaderAnswer() {
  // Texts in Windows-1250 would need converting; the example keeps to ASCII.
  return "5;2;1;1;3;2#a"
         "1/1/1/8/PRZYKLADOWA FIRMA\rSP. Z O.O.\r"
         "1/0/8/Sklep nr 12\r"
         "1/0/7/ul. Kwiatowa\r"
         "1/0/4/8/5/15\r/\r3\r"
         "1/0/2/3/00-001\rWarszawa\r";
}

const char* ExampleHeaderInformation() {
  // Describes the lines of ExampleHeaderAnswer one by one, so the two must change together.
  return "Przykładowy nagłówek wydruku firmy \"PRZYKLADOWA FIRMA SP. Z O.O.\".\n\n"
         "Linia 1: nazwa podatnika i inna informacja, pogrubione.\n"
         "Linia 2: inna informacja (nazwa sklepu).\n"
         "Linia 3: nazwa ulicy.\n"
         "Linia 4: numer budynku, znak \"/\" jako inna informacja i numer lokalu.\n"
         "Linia 5: kod pocztowy i miejscowość.\n\n"
         "W jednej linii może wystąpić kilka pól różnych rodzajów, jeśli ich teksty "
         "(rozdzielone spacjami) mieszczą się w szerokości linii drukarki. Nazwa podatnika, "
         "kod pocztowy i miejscowość muszą wystąpić w nagłówku.";
}

}  // namespace kestra::frames
