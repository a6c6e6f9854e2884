// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's operator display: display commands, the console and error messages.
#include <algorithm>
#include <string>
#include <vector>

#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "protocol/printer_errors.h"

namespace kestra::emulator {

namespace {

// A form feed before a display text clears the display first.
constexpr char kFormFeed = 0x0C;

// Display command kinds that are no text of the display ("$d").
constexpr int kDrawer = 1;
constexpr int kCashMode = 4;
constexpr int kPictureBase64 = 98;
constexpr int kPictureHex = 99;
constexpr int kFourLines = 200;

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Number of characters (code points) of a UTF-8 text.
std::size_t Characters(const std::string& utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return !IsContinuationByte(c); }));
}

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& utf8, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (!IsContinuationByte(utf8[i]) && seen++ == count)
      return utf8.substr(0, i);
  }
  return utf8;
}

// Control bytes shown as blanks: the display has no glyphs for them.
std::string Printable(std::string utf8) {
  for (char& c : utf8)
    if (static_cast<unsigned char>(c) < 0x20)
      c = ' ';
  return utf8;
}

}  // namespace

std::vector<std::string> WrapDisplayText(const std::string& utf8, std::size_t columns,
                                         std::size_t rows) {
  std::vector<std::string> out;
  std::string row;
  auto flush = [&] {
    out.push_back(row);
    row.clear();
  };
  std::size_t pos = 0;
  while (pos < utf8.size() && out.size() < rows) {
    std::size_t end = utf8.find(' ', pos);
    std::string word = utf8.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? utf8.size() : end + 1;
    if (word.empty())
      continue;
    while (!word.empty() && out.size() < rows) {
      const std::size_t used = Characters(row);
      const std::size_t room = used == 0 ? columns : columns - std::min(columns, used + 1);
      const std::size_t length = Characters(word);
      if (length <= room) {
        row += (used == 0 ? "" : " ") + word;
        word.clear();
      } else if (used > 0) {
        flush();
      } else {
        // A word longer than a row is cut where the row ends.
        row = FirstCharacters(word, columns);
        word.erase(0, row.size());
        flush();
      }
    }
  }
  if (!row.empty() && out.size() < rows)
    flush();
  out.resize(rows);
  return out;
}

std::string TModelCore::DisplayRowText(const std::string& printerText) const {
  return FirstCharacters(Printable(FromPrinter(printerText)), kDisplayColumns);
}

// "$d" other than the drawer and the deposits: "[n]$d<text>" puts the text on
// the first row ("2$d" on the second), a form feed before it clears the
// display; "200;<mask>$d" carries four CR-ended lines, of which the display
// shows the first two; "4$d" (the cash register mode) and the pictures ("98$d",
// "99$d") clear the text.
TModelCore::TResult TModelCore::DisplayCommand(const TCommand& c) {
  const int kind = Param(c.params, 0);
  detail::TFields f(c.rest);
  if (kind == kDrawer && c.params.size() == 1) {
    state_.drawerOpenings = std::min(state_.drawerOpenings + 1, limits::kMaxCounter);
    state_.drawerOpenedAt = static_cast<std::int64_t>(PrinterTime());
    return {};
  }
  switch (kind) {
    case kCashMode:
    case kPictureBase64:
    case kPictureHex:
      CustomerDisplayCommand(kind, c);
      displayText_ = {};
      return {};
    case kFourLines:
      CustomerDisplayCommand(kind, c);
      for (auto& row : displayText_)
        row = DisplayRowText(f.Line().value_or(""));
      return {};
    default:
      break;
  }
  std::string text = c.rest.substr(0, c.rest.find('\r'));
  if (!text.empty() && text[0] == kFormFeed) {
    displayText_ = {};
    text.erase(0, 1);
  }
  displayText_[kind == 2 ? 1 : 0] = DisplayRowText(text);
  return {};
}

// "[n]!d" lines, each CR: the lines after the first, from the second row on
// ("1!d" from the first row).
TModelCore::TResult TModelCore::DisplayLines(const TCommand& c) {
  std::size_t row = Param(c.params, 0) == 1 ? 0 : 1;
  detail::TFields f(c.rest);
  while (auto line = f.Line()) {
    if (row >= displayText_.size())
      break;
    displayText_[row++] = DisplayRowText(*line);
  }
  return {};
}

void TModelCore::ShowError(int code) {
  errorRows_ = WrapDisplayText("Błąd " + std::to_string(code) + ": " + protocol::ErrorText(code),
                               kDisplayColumns, kDisplayRows);
}

void TModelCore::RefreshDisplay() {
  std::vector<std::string> rows;
  if (!errorRows_.empty()) {
    rows = errorRows_;
  } else if (tunnel_.consoleMode) {
    rows = ConsoleScreen(kDisplayRows);
  } else {
    rows.assign(displayText_.begin(), displayText_.end());
  }
  rows.resize(kDisplayRows);
  if (rows != displayRows_) {
    displayRows_ = std::move(rows);
    ++displayRevision_;
    if (displayChanges_.size() == kMaxDisplayChanges)
      displayChanges_.erase(displayChanges_.begin());
    displayChanges_.push_back(displayRows_);
  }
}

}  // namespace kestra::emulator
