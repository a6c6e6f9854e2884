// Copyright (c) 2026 Kestra workbench developers.
// Decoding of status, clock, version and info answers.
#include "controller/status_readout.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "protocol/packet.h"
#include "protocol/printer_errors.h"
#include "protocol/text.h"

namespace kestra::controller {

namespace {

// The text after ESC P and before ESC \ (either may be missing).
ByteString AnswerBody(const ByteString& answer) {
  ByteString body = answer;
  const std::size_t start = body.find("\x1bP");
  if (start != ByteString::npos) {
    body.erase(0, start + 2);
  }
  // The end is searched only after the start has been removed, so a terminator lying before ESC P
  // is not taken as the end.
  const std::size_t end = body.find("\x1b\\");
  if (end != ByteString::npos) {
    body.erase(end);
  }
  return body;
}

std::optional<double> AsNumber(const std::string& text) {
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must parse as a number: "23.00" gives 23, while "23%", "A" or an empty field
  // gives nothing.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::string RateText(const std::string& field, StatusAnswerKind kind) {
  // The plain status marks an exempt rate with 100 and an unused one with 101; the extended answer
  // uses 98.99 and 99.99. Exact comparison works because parsing the decimal text yields the same
  // double as the literal.
  const double exempt = kind == StatusAnswerKind::Status ? 100.0 : 98.99;
  const double unused = kind == StatusAnswerKind::Status ? 101.0 : 99.99;
  if (const auto value = AsNumber(field)) {
    if (*value == unused) {
      return "Stawka nieużywana";
    }
    if (*value == exempt) {
      return "ZW";
    }
  }
  // Every other field, numeric or not, is shown with a percent sign, so "23.00" becomes "23.00%".
  return field + "%";
}

}  // namespace

TStatusReadout DecodePrinterStatus(const ByteString& answer, StatusAnswerKind kind) {
  TStatusReadout readout;
  ByteString body = AnswerBody(answer);
  const std::string firstParameter = body.substr(0, body.find('#'));
  // Only a first parameter of exactly "2" (the text before the first '#') marks an answer that
  // ends in a two-character checksum.
  const bool checksummed = firstParameter == "2";
  // The checksum is cut off first, so the computed sum covers the body without it. The received
  // sum is upper-cased before comparing, so "3f" matches "3F". A mismatch only records a message,
  // and decoding goes on.
  if (checksummed && body.size() >= 2) {
    const ByteString received = body.substr(body.size() - 2);
    body.erase(body.size() - 2);
    const ByteString computed = protocol::PacketChecksum(body);
    std::string upper = received;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
    if (upper != computed) {
      readout.checksumMessage =
          "Błędna suma kontrolna (jest " + received + " a powinno być " + computed + ").";
    }
  }

  const std::size_t x = body.find('X');
  // Fields start after the first 'X', or at the start of the body when there is none. The views
  // point into body, which must not change after this.
  const std::string_view fields =
      x == ByteString::npos ? std::string_view(body) : std::string_view(body).substr(x + 1);
  const bool secondCurrency = fields.find('\r') != std::string_view::npos;
  long slashes = static_cast<long>(std::count(body.begin(), body.end(), '/'));
  // The second-currency form carries one extra slash, which must not count toward the rates.
  if (secondCurrency) {
    --slashes;
  }
  // Slashes are counted over the whole body. An unchecksummed answer holds 2r + 4 of them for r
  // rates (date, r rates, receipts, r totalizers, Z, cash), so 3 rates give 10/2 - 2 = 3. The
  // checksummed form lacks Z, so it gives 9/2 + 1 - 2 = 3. The clamp keeps the rate letters within
  // A to Z.
  long rates = slashes / 2 + (checksummed ? 1 : 0) - 2;
  rates = std::clamp(rates, 0L, 26L);

  std::vector<std::string>& lines = readout.lines;
  lines.reserve(static_cast<std::size_t>(2 * rates + 12));
  // The same field sequence as the shared tokenizer, read in place: a
  // readout is decoded after every document, so it should cost little.
  std::size_t pos = 0;
  // Returns the text up to the next delimiter and moves past it; a missing delimiter takes the
  // rest. Once the fields are used up, every further call yields an empty view, so a short answer
  // gives empty values instead of failing.
  auto take = [&](char delimiter) {
    if (pos >= fields.size()) {
      return std::string_view();
    }
    const std::size_t found = fields.find(delimiter, pos);
    const std::size_t end = found == std::string_view::npos ? fields.size() : found;
    const std::string_view field = fields.substr(pos, end - pos);
    pos = found == std::string_view::npos ? fields.size() : found + 1;
    return field;
  };
  auto line = [&lines](std::string_view label, std::string_view value) {
    std::string text;
    text.reserve(label.size() + value.size());
    text.append(label).append(value);
    lines.push_back(std::move(text));
  };

  const std::string_view errorField = take(';');
  int code = 0;
  const auto [ptr, ec] =
      std::from_chars(errorField.data(), errorField.data() + errorField.size(), code);
  const bool numeric =
      !errorField.empty() && ec == std::errc() && ptr == errorField.data() + errorField.size();
  if (!numeric) {
    line("Ostatni błąd = ", "???");
    readout.lastStatusHadError = true;
  } else if (code != 0) {
    line("Ostatni błąd = ", protocol::ErrorText(code));
    readout.lastStatusHadError = true;
  } else {
    line("Ostatni błąd: ", errorField);
  }
  line("Tryb fiskalny = ", take(';'));
  line("Tryb transakcyjny = ", take(';'));
  line("Poprawna transakcja = ", take(';'));
  // The fifth field is skipped and not shown.
  take(';');
  line("Ilość zerowań RAM = ", take(';'));
  std::string date(take(';'));
  // The date parts are joined with dashes, so the fields 24;05;17/ give 24-05-17.
  date.append("-").append(take(';')).append("-").append(take('/'));
  line("Data ostatniego zapisu = ", date);
  // The labels differ only in their letter.
  char rateLabel[] = "PTU A = ";
  for (long i = 0; i < rates; ++i) {
    // Index 4 holds the letter in "PTU A = ", so the third rate (i = 2) is labelled "PTU C = ".
    rateLabel[4] = static_cast<char>('A' + i);
    line(rateLabel, RateText(std::string(take('/')), kind));
  }
  line("Ilość paragonów = ", take('/'));
  char totalizerLabel[] = "Totalizer A = ";
  for (long i = 0; i < rates; ++i) {
    // Index 10 holds the letter in "Totalizer A = ".
    totalizerLabel[10] = static_cast<char>('A' + i);
    line(totalizerLabel, take('/'));
  }
  // Only the unchecksummed form has a Z totalizer, matching the slash count above.
  if (!checksummed) {
    line("Totalizer Z = ", take('/'));
  }
  line("Gotówka w kasie = ", take('/'));
  if (secondCurrency) {
    // With a second currency, the unique number ends at CR and the second cash value follows it.
    // Otherwise the unique number runs to ESC or to the end of the body.
    line("Numer unikatowy = ", take('\r'));
    line("Gotówka w drugiej walucie = ", take('/'));
  } else {
    line("Numer unikatowy = ", take('\x1b'));
  }
  return readout;
}

std::vector<std::string> TotalizersFromReadout(const std::vector<std::string>& lines,
                                               char decimalSeparator) {
  std::vector<std::string> out;
  const std::string prefix = "Totalizer ";
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) != 0) {
      continue;
    }
    std::string value = line.substr(prefix.size());
    // Values keep their letter label, so "Totalizer B = 12.50 " becomes "B = 12,50" when the
    // separator is ','. A value with no trailing digit shrinks to empty but is still added.
    while (!value.empty() && (value.back() < '0' || value.back() > '9')) {
      value.pop_back();
    }
    std::replace(value.begin(), value.end(), '.', decimalSeparator);
    out.push_back(value);
  }
  return out;
}

std::string CashFromReadout(const std::vector<std::string>& lines) {
  const std::string label = "Gotówka w kasie = ";
  for (const std::string& line : lines) {
    // Returns the value from the first matching line, or an empty string when there is no cash
    // line.
    if (line.rfind(label, 0) == 0) {
      return line.substr(label.size());
    }
  }
  return {};
}

std::string ActiveRatesFromReadout(const std::vector<std::string>& lines) {
  std::string letters;
  for (const std::string& line : lines) {
    // Lines marked unused are left out, while exempt rates (ZW) count as in use.
    if (line.rfind("PTU ", 0) == 0 && line.size() > 4 &&
        line.find("nieużywana") == std::string::npos) {
      letters.push_back(line[4]);
    }
  }
  return letters;
}

std::optional<std::string> DecodePrinterClock(const ByteString& answer) {
  const ByteString body = AnswerBody(answer);
  // Expects five ';'-separated numbers after "#C": year, month, day, hour and minute. Any empty or
  // non-numeric field gives nothing, and text after a number's digits is ignored.
  const std::size_t c = body.find("#C");
  if (c == ByteString::npos) {
    return std::nullopt;
  }
  protocol::FieldTokenizer t(body.substr(c + 2));
  int values[5];
  for (int& v : values) {
    const ByteString field = t.Take(';');
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
    if (field.empty() || ec != std::errc()) {
      return std::nullopt;
    }
    (void)ptr;
  }
  // Two-digit years of 50 and above map to the 1900s and those below 50 to the 2000s, so 97 gives
  // 1997 and 24 gives 2024. Years of three or more digits stand as they are.
  const int year = values[0] < 100 ? (values[0] >= 50 ? 1900 : 2000) + values[0] : values[0];
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", year, values[1], values[2], values[3],
                     values[4]);
}

std::string DecodeVersion(const ByteString& answer) {
  // Searches the raw answer rather than the frame body; the text runs from after "#R" to the next
  // ESC or, without one, to the end.
  const std::size_t r = answer.find("#R");
  if (r == ByteString::npos) {
    return {};
  }
  const std::size_t esc = answer.find('\x1b', r);
  return answer.substr(r + 2, esc == ByteString::npos ? ByteString::npos : esc - r - 2);
}

TExtendedVersion DecodeExtendedVersion(const ByteString& answer) {
  TExtendedVersion v;
  const std::size_t pos = answer.find("#V");
  if (pos == ByteString::npos) {
    return v;
  }
  const std::size_t esc = answer.find('\x1b', pos);
  // The same cut as the version text, but after "#V"; the two fields are its first two
  // '/'-separated parts.
  v.text = answer.substr(pos + 2, esc == ByteString::npos ? ByteString::npos : esc - pos - 2);
  protocol::FieldTokenizer t(v.text);
  v.field1 = t.Take('/');
  v.field2 = t.Take('/');
  return v;
}

std::string DecodeTunnelAnswer(const ByteString& answer) {
  const ByteString body = AnswerBody(answer);
  // Empty when the body holds no "^x".
  const std::size_t x = body.find("^x");
  return x == ByteString::npos ? std::string() : body.substr(x + 2);
}

std::vector<std::string> DecodeInfo(const ByteString& answer) {
  ByteString body = AnswerBody(answer);
  const std::size_t i = body.find("$I");
  std::vector<std::string> lines;
  if (i == ByteString::npos) {
    return lines;
  }
  // "$i" is sent with a checksum request, so the answer's last two characters
  // are its checksum, not a line of information.
  const std::size_t frame = answer.find("\x1bP");
  // The last two characters are removed only when at least two characters follow "$I" and the
  // packet from the first ESC P is framed with a valid checksum. Otherwise they stay in the last
  // line.
  if (frame != ByteString::npos && body.size() >= i + 4) {
    const ByteString packet = answer.substr(frame);
    if (protocol::IsFramedPacket(packet) && protocol::HasValidChecksum(packet)) {
      body.erase(body.size() - 2);
    }
  }
  protocol::FieldTokenizer t(body.substr(i + 2));
  // Each CR-separated piece becomes a line until the tokenizer is empty.
  while (!t.Empty()) {
    lines.push_back(t.Take('\r'));
  }
  return lines;
}

}  // namespace kestra::controller
