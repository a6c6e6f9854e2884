// Copyright (c) 2026 Kestra workbench developers.
#include "frames/qr_code_data.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "protocol/code_page.h"
#include "protocol/notation.h"

namespace kestra::frames {

namespace {

// The builder starts its text with this; the parser looks for it anywhere, so characters a scanner
// typed before it are skipped.
constexpr const char* kPrefix = "{\"QRCodeData\":{";

std::string Note(const std::string& utf8) {
  // UTF-8 text goes through Windows-1250 bytes into the short notation; Unnote reverses both
  // steps.
  return protocol::ToNotation(protocol::Utf8ToWindows1250(utf8), protocol::NotationTable::Short);
}

std::string Unnote(const std::string& text) {
  return protocol::Windows1250ToUtf8(protocol::FromNotation(text, protocol::NotationTable::Short));
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // The search resumes past the inserted text, so a replacement that holds `from` is not matched
    // again.
    pos += to.size();
  }
}

// A whole number, 0 when the text is not one.
int WholeNumber(const std::string& text) {
  // More than nine digits is refused, which keeps the value inside int for atoi; "12a" and "" both
  // give 0.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  return std::atoi(text.c_str());
}

}  // namespace

std::string BuildServicemanQrText(const TServicemanData& d) {
  std::string text = kPrefix;
  text += "\"Text\":\"" + Note(d.address) + "\",";
  text += "\"ServiceManName\":\"" + Note(d.firstName) + " " + Note(d.surname) + "\",";
  text += "\"ServiceManIDNumber\":\"" + Note(d.identifier) + "\",";
  // The date is written as dd-mm-yyyy with zeros in front, e.g. 5 March 2021 gives "05-03-2021".
  text += fmt::format("\"ServiceManIDDateOfIssue\":\"{:02}-{:02}-{:04}\",", d.identifierDate.day,
                      d.identifierDate.month, d.identifierDate.year);
  text += "\"ServiceTaxPayerID\":\"" + Note(d.taxPayerId) + "\"}}";
  return text;
}

bool ParseServicemanQrText(const std::string& text, TServicemanData& data) {
  const auto start = text.find(kPrefix);
  if (start == std::string::npos) {
    return false;
  }
  std::string body = text.substr(start + std::string(kPrefix).size());
  // The text ends with "}}"; a shorter tail is what a scanner typed, dropped alike.
  body.resize(body.size() >= 2 ? body.size() - 2 : 0);
  // Turns the separators between keys and values into line breaks, so the lines alternate key and
  // value: "Text":"abc","ServiceManName":"Jan Kowalski" becomes the lines "Text", "abc",
  // "ServiceManName", "Jan Kowalski".
  ReplaceAll(body, "\":\"", "\"\n\"");
  ReplaceAll(body, "\",\"", "\"\n\"");
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (true) {
    const auto lf = body.find('\n', from);
    lines.push_back(body.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
    if (lf == std::string::npos) {
      break;
    }
    from = lf + 1;
  }
  auto value = [&lines](const std::string& key) {
    const std::string quoted = "\"" + key + "\"";
    // Only a line with another line after it can be a key; a key found without one gives an empty
    // value.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      if (lines[i] == quoted) {
        std::string v = lines[i + 1];
        if (!v.empty() && v.front() == '"') {
          v.erase(0, 1);
        }
        if (!v.empty() && v.back() == '"') {
          v.pop_back();
        }
        // One quote is stripped from each end before the notation is undone.
        return Unnote(v);
      }
    }
    return std::string();
  };
  TServicemanData out = data;
  out.address = value("Text");
  const std::string name = value("ServiceManName");
  const auto blank = name.find(' ');
  // The name is split at its first blank: "Anna Maria Nowak" gives first name "Anna" and surname
  // "Maria Nowak".
  out.firstName = blank == std::string::npos ? name : name.substr(0, blank);
  out.surname = blank == std::string::npos ? std::string() : name.substr(blank + 1);
  out.identifier = value("ServiceManIDNumber");
  out.taxPayerId = value("ServiceTaxPayerID");
  const std::string date = value("ServiceManIDDateOfIssue");
  std::vector<std::string> parts;
  from = 0;
  while (true) {
    const auto dash = date.find('-', from);
    parts.push_back(date.substr(from, dash == std::string::npos ? std::string::npos : dash - from));
    if (dash == std::string::npos) {
      break;
    }
    from = dash + 1;
  }
  // The zero date is kept unless the three parts make a real date; 31-02-2020 fails ymd.ok() and
  // stays zero.
  out.identifierDate = kZeroQrDate;
  if (parts.size() >= 3) {
    const int day = WholeNumber(parts[0]);
    const int month = WholeNumber(parts[1]);
    const int year = WholeNumber(parts[2]);
    const std::chrono::year_month_day ymd{std::chrono::year{year},
                                          std::chrono::month{static_cast<unsigned>(month)},
                                          std::chrono::day{static_cast<unsigned>(day)}};
    if (year >= 1 && year <= 9999 && ymd.ok()) {
      out.identifierDate = {year, month, day};
    }
  }
  // `data` is written only here, after every field has been read, and the copy keeps printerType.
  data = out;
  return true;
}

}  // namespace kestra::frames
