// Copyright (c) 2026 Kestra workbench developers.
// The periodic report's data decoded and checked.
#include "ecopy/report_data.h"

#include <nlohmann/json.hpp>

#include "protocol/online_codecs.h"

namespace kestra::ecopy {

std::optional<ByteString> DecodeReportBase64(const std::string& text) {
  std::string padded = text;
  // Base64 comes in groups of four characters, so a text of length 6 becomes 8 with two "=" added.
  // A length already divisible by 4 stays as it is.
  while (padded.size() % 4 != 0) {
    padded += '=';
  }
  return protocol::Base64Decode(padded);
}

bool IsPngFile(const ByteString& bytes) {
  // The first eight bytes must equal the PNG file signature; anything shorter is never taken for a
  // picture.
  return bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

namespace {

// The deepest nesting of arrays and objects outside strings.
int NestingDepth(const std::string& text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    // Characters inside a string never count as brackets, escaped quotes included.
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

std::optional<std::string> PrettyJson(const std::string& text, std::string* error) {
  // The depth is counted before parsing, so input nested too deeply never reaches the parser.
  if (NestingDepth(text) > kMaxJsonDepth) {
    if (error) {
      *error = "Dane JSON raportu są zagnieżdżone zbyt głęboko.";
    }
    return std::nullopt;
  }
  // With no callback and exceptions off, malformed text yields a discarded value instead of
  // throwing.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    if (error) {
      *error = "Dane raportu nie są poprawnym tekstem JSON.";
    }
    return std::nullopt;
  }
  // Output uses two-space indents, non-ASCII stays as UTF-8, and invalid UTF-8 is replaced rather
  // than thrown on.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kestra::ecopy
