// Copyright (c) 2026 Kestra workbench developers.
// Command builders and answer parsers of the operation pages.
#include "frames/page_builders.h"

#include <cstdio>

#include "frames/frame_base.h"
#include "protocol/text.h"

namespace kestra::frames {

namespace {

std::string Two(int v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", v % 100);
  return buffer;
}

std::optional<int> Number(const std::string& text) {
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoi(text);
}

}  // namespace

bool IsValidDateTime(const TDateTime& t) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59 ||
      t.hour < 0 || t.minute < 0 || t.second < 0) {
    return false;
  }
  const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  return t.day <= days[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
}

std::optional<TDateTime> ParseDateTimeValue(const std::string& value) {
  TDateTime t;
  char tail = 0;
  if (std::sscanf(value.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                  &t.minute, &t.second, &tail) != 6 ||
      !IsValidDateTime(t)) {
    return std::nullopt;
  }
  return t;
}

std::string DateTimeValue(const TDateTime& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year % 10000,
                t.month % 100, t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return buffer;
}

ByteString SetClockCommand(const TDateTime& t, const controller::TDocumentOptions& o) {
  return Two(t.year) + ";" + Two(t.month) + ";" + Two(t.day) + ";" + Two(t.hour) + ";" +
         Two(t.minute) + ";" + Two(t.second) + "$c" + o.NamesTrailer();
}

ByteString ErrorHandlingCommand(int item) {
  static const char kDigit[6] = {'0', '1', '1', '2', '3', '4'};
  return std::string(1, kDigit[item < 0 || item > 5 ? 0 : item]) + "#e";
}

std::optional<TDateTime> ParseClockAnswer(const ByteString& body) {
  const auto at = body.find("#C");
  if (at == ByteString::npos) {
    return std::nullopt;
  }
  // The seconds run up to ESC; a checked body still carries its two
  // checksum characters after them, which are not part of the clock.
  ByteString text = body.substr(at + 2);
  const auto esc = text.find('\x1b');
  if (esc != ByteString::npos) {
    text.erase(esc);
  } else if (VerifyChecksum(body) && text.size() >= 2) {
    text.erase(text.size() - 2);
  }
  protocol::FieldTokenizer fields(text);
  int v[6];
  for (int i = 0; i < 6; ++i) {
    const auto n = Number(i < 5 ? fields.Take(';') : fields.Rest());
    if (!n) {
      return std::nullopt;
    }
    v[i] = *n;
  }
  TDateTime t{2000 + v[0], v[1], v[2], v[3], v[4], v[5]};
  if (v[0] > 99 || !IsValidDateTime(t)) {
    return std::nullopt;
  }
  return t;
}

TLastError ParseLastErrorAnswer(const ByteString& answer, int protocolVersion) {
  TLastError out;
  const auto e = answer.find('E');
  if (e == ByteString::npos) {
    return out;
  }
  const char end = protocolVersion == 2 ? '\x03' : '\x1b';
  const auto stop = answer.find(end, e + 1);
  out.code = answer.substr(e + 1, stop == ByteString::npos ? ByteString::npos : stop - e - 1);
  if (const auto code = LastErrorCode(answer, protocolVersion)) {
    out.description = ErrorText(*code);
  }
  return out;
}

bool IsValidDleAnswer(unsigned char s) {
  return (s & 0x88) == 0 && (s & 0x70) == 0x70;
}

bool IsValidEnqAnswer(unsigned char s) {
  return (s & 0x90) == 0 && (s & 0x60) == 0x60;
}

}  // namespace kestra::frames
