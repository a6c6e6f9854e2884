// Copyright (c) 2026 Kestra workbench developers.
#include "controller/command_builders_headers.h"

#include <string>

namespace kestra::controller {

ByteString StructuredHeaderBody(const TDocumentOptions& o,
                                const std::vector<TStructuredHeaderLine>& lines, bool tenLines) {
  // For lines whose field counts are 2, 0, 1 and 0, last becomes 3. The body starts "3;2;0;1#a":
  // the trailing empty line is dropped, and the empty second line is sent with count 0.
  std::size_t last = 0;  // lines sent: up to the last one with fields
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].fields.empty())
      last = i + 1;
  }
  ByteString body = std::to_string(last);
  for (std::size_t i = 0; i < last; ++i)
    body += ";" + std::to_string(lines[i].fields.size());
  body += tenLines ? "!a" : "#a";
  for (std::size_t i = 0; i < last; ++i) {
    const auto& line = lines[i];
    body += std::to_string(line.alignment) + "/" + std::to_string(line.attributes) + "/";
    // All field kinds of a line go first, each "/"-ended, and only then all its texts, each
    // CR-ended, in the same order.
    for (const auto& field : line.fields)
      body += std::to_string(field.first) + "/";
    for (const auto& field : line.fields)
      body += o.Convert(field.second) + "\r";
  }
  return body;
}

ByteString StructuredHeaderQuery() {
  return "^h";
}

ByteString TextHeaderBody(const TDocumentOptions& o, std::optional<int> language, bool fiscal,
                          const std::string& windows1250Text) {
  ByteString body = "0";
  // With a language, the prefix becomes, for example, "0;0;2;1$f" for language 2 and a fiscal
  // header.
  if (language)
    body += ";0;" + std::to_string(*language) + ";" + (fiscal ? "1" : "0");
  // The 0xFF byte separates the converted header text from the names trailer that the options
  // supply.
  return body + "$f" + o.Convert(windows1250Text) + '\xFF' + o.NamesTrailer();
}

ByteString TextHeaderQuery(std::optional<int> language, bool fiscal) {
  // For example, language 2 with a fiscal header gives "2;1^u".
  if (!language)
    return "^u";
  return std::to_string(*language) + ";" + (fiscal ? "1" : "0") + "^u";
}

}  // namespace kestra::controller
