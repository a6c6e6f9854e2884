// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the printout header pages.
#include <string>
#include <vector>

#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_model.h"
#include "protocol/charset.h"

namespace kestra::emulator {

using detail::AnswerPacket;

TPrinterModel::TResult TPrinterModel::Header(const TCommand& c) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  std::string text = c.rest;
  auto end = text.find('\xFF');
  if (end == std::string::npos)
    return {err::kHeader, {}};
  text.resize(end);
  std::vector<std::string> lines;
  std::string line;
  char previous = 0;
  for (char ch : text) {
    if (ch == '\n' && previous == '\r') {
      previous = ch;
      continue;  // CR LF ends one line
    }
    previous = ch;
    if (ch == '\r' || ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  if (!line.empty())
    lines.push_back(line);
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  if (lines.empty() || lines.size() > 10)
    return {err::kHeader, {}};
  for (const auto& l : lines)
    if (static_cast<int>(l.size()) > kRollColumns)
      return {err::kHeader, {}};
  for (auto& l : lines)
    l = Utf8ToCp1250(FromPrinter(l));
  state_.header = lines;
  return {};
}

TPrinterModel::TResult TPrinterModel::ReadHeader(const TCommand&) {
  // The header goes back in Mazovia, lines ended by CR, as the header page reads it.
  std::string text;
  for (const auto& l : state_.header)
    text += l + "\r";
  text = protocol::ConvertCharset(text, protocol::CharsetColumn::Windows1250,
                                  protocol::CharsetColumn::Mazovia);
  return {0, AnswerPacket("#U" + text, false)};
}

}  // namespace kestra::emulator
