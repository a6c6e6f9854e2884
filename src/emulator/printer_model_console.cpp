// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's transmission tunnel ("^x") with its console, and its notification flags
// ("^e").
#include <algorithm>
#include <optional>

#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_model.h"
#include "protocol/packet.h"
#include "protocol/text.h"

namespace kestra::emulator {

using detail::TFields;
using detail::ToInt;

namespace {

// Notification bits: data waiting on the console (99) and on the second port
// (98), and the console's own requests to open or close the console mode.
constexpr std::uint32_t kConsoleDataBit = 1u << 17;
constexpr std::uint32_t kSecondPortDataBit = 1u << 18;
constexpr std::uint32_t kOpenConsoleBit = 1u << 19;
constexpr std::uint32_t kCloseConsoleBit = 1u << 20;

// Control bytes written to the console channel that switch the console mode.
constexpr char kConsoleOn = 0x01;
constexpr char kConsoleOff = 0x02;
// A form feed clears the console display.
constexpr char kClearDisplay = 0x0C;

// One read hands out at most this many bytes, so the answer (two hex digits
// per byte) stays well inside the 1024 bytes a workbench reads at once.
constexpr std::size_t kMaxReadBytes = 256;
// What the tunnel keeps of the console display and of the bytes written to a channel.
constexpr std::size_t kMaxDisplayBytes = 4096;
constexpr std::size_t kMaxWrittenBytes = 64 * 1024;

bool KnownChannel(int channel) {
  return channel == TPrinterModel::kConsoleChannel || channel == TPrinterModel::kSecondPortChannel;
}

// The tunnel's answers carry a checksum; the workbench checks it.
ByteString Answer(const std::string& body) {
  return protocol::BuildPacket(body, protocol::kSendNormal);
}

std::optional<ByteString> Hex(const std::string& text) {
  if (text.size() % 2 != 0)
    return std::nullopt;
  for (char c : text)
    if (protocol::AnyCaseHexDigit(c) < 0)
      return std::nullopt;
  return protocol::HexToBytes(text);
}

// The text after the fields: the hex data of a write ends with CR (the
// builders' form) or, leniently, with "/" or the end of the body.
std::string DataField(const std::string& rest) {
  const auto end = rest.find_first_of("\r/");
  return end == std::string::npos ? rest : rest.substr(0, end);
}

}  // namespace

// ---------------------------------------------------------------- tunnel

// "<kind>;<channel>;<queue>^x<fields>", answered "<kind>;<channel>^x<fields>":
//   0 close  "0;ch;n^x0//"        -> "0;ch^x<discarded>/"   waiting input dropped
//   1 open   "1;ch;len^x0/"       -> "1;ch^x<waiting>/"     bytes waiting to be read
//   2 read   "2;ch;1^x<max>/"     -> "2;ch^x<n>/<hex>/"     up to max (at most 256) bytes
//   3 write  "3;ch;2^x<n>/<hex>"  -> "3;ch^x<n>/"           n bytes taken
TPrinterModel::TResult TPrinterModel::TunnelCommand(const TCommand& c) {
  if (c.params.size() != 3)
    return {err::kParameterCount, {}};
  const auto kind = ToInt(c.params[0]);
  const auto channel = ToInt(c.params[1]);
  if (!kind || !channel || !ToInt(c.params[2]) || !KnownChannel(*channel))
    return {err::kParameter, {}};
  const std::string head = std::to_string(*kind) + ";" + std::to_string(*channel) + "^x";
  ByteString& waiting = tunnel_.input[*channel];
  TFields f(c.rest);
  switch (*kind) {
    case 0: {
      const std::size_t dropped = waiting.size();
      waiting.clear();
      return {0, Answer(head + std::to_string(dropped) + "/")};
    }
    case 1:
      return {0, Answer(head + std::to_string(waiting.size()) + "/")};
    case 2: {
      const auto field = f.Value();
      const auto wanted = field ? ToInt(*field) : std::nullopt;
      if (!wanted)
        return {err::kParameter, {}};
      const std::size_t n =
          std::min({static_cast<std::size_t>(*wanted), waiting.size(), kMaxReadBytes});
      const ByteString data = waiting.substr(0, n);
      waiting.erase(0, n);
      return {0, Answer(head + std::to_string(n) + "/" + protocol::BytesToHex(data) + "/")};
    }
    case 3:
      break;
    default:
      return {err::kParameter, {}};
  }
  const auto countField = f.Value();
  const auto count = countField ? ToInt(*countField) : std::nullopt;
  const auto data = Hex(DataField(f.Rest()));
  if (!count || !data || data->size() != static_cast<std::size_t>(*count))
    return {err::kParameter, {}};
  if (*channel == kConsoleChannel) {
    // Text reaches the display only in the console mode; a write that would
    // show anything outside it is refused as a whole, before any byte acts.
    bool mode = tunnel_.consoleMode;
    for (char b : *data) {
      if (b == kConsoleOn)
        mode = true;
      else if (b == kConsoleOff)
        mode = false;
      else if (!mode)
        return {err::kNotAllowedInState, {}};
    }
    for (char b : *data) {
      if (b == kConsoleOn) {
        tunnel_.consoleMode = true;
        tunnel_.display.clear();
      } else if (b == kConsoleOff) {
        tunnel_.consoleMode = false;
      } else if (b == kClearDisplay) {
        tunnel_.display.clear();
      } else {
        tunnel_.display += b;
      }
    }
  }
  // The display and the record of written bytes keep their latest part: a
  // workbench that writes for hours must not grow the printer without end.
  if (tunnel_.display.size() > kMaxDisplayBytes)
    tunnel_.display.erase(0, tunnel_.display.size() - kMaxDisplayBytes);
  ByteString& written = tunnel_.output[*channel];
  written += *data;
  if (written.size() > kMaxWrittenBytes)
    written.erase(0, written.size() - kMaxWrittenBytes);
  return {0, Answer(head + std::to_string(data->size()) + "/")};
}

void TPrinterModel::QueueTunnelInput(int channel, const ByteString& bytes) {
  if (KnownChannel(channel))
    tunnel_.input[channel] += bytes;
}

void TPrinterModel::TypeOnConsole(const std::string& utf8) {
  QueueTunnelInput(kConsoleChannel, ToPrinter(utf8));
}

void TPrinterModel::RequestConsoleMode(bool open) {
  tunnel_.events |= open ? kOpenConsoleBit : kCloseConsoleBit;
}

std::string TPrinterModel::ConsoleText() const {
  return FromPrinter(tunnel_.display);
}

std::vector<std::string> TPrinterModel::ConsoleScreen(std::size_t rows) const {
  // CR returns to the start of the row, LF moves down, a full row wraps.
  std::vector<std::string> screen(1);
  std::size_t column = 0;
  for (char b : tunnel_.display) {
    if (b == '\r') {
      column = 0;
    } else if (b == '\n') {
      screen.emplace_back();
      column = 0;
    } else {
      if (column == kDisplayColumns) {
        screen.emplace_back();
        column = 0;
      }
      std::string& row = screen.back();
      if (row.size() <= column)
        row.resize(column + 1, ' ');
      row[column++] = b;
    }
  }
  if (screen.size() > rows)
    screen.erase(screen.begin(), screen.end() - static_cast<std::ptrdiff_t>(rows));
  for (std::string& row : screen)
    row = FromPrinter(row);
  return screen;
}

// ---------------------------------------------------------------- notifications

std::uint32_t TPrinterModel::PendingNotifications() const {
  std::uint32_t flags = tunnel_.events;
  auto waiting = [this](int channel) {
    auto it = tunnel_.input.find(channel);
    return it != tunnel_.input.end() && !it->second.empty();
  };
  if (waiting(kConsoleChannel))
    flags |= kConsoleDataBit;
  if (waiting(kSecondPortChannel))
    flags |= kSecondPortDataBit;
  return flags & tunnel_.mask;
}

// "1^e<mask>/<options>/" enables the notifications of the mask's bits (the
// options number, the PC port blocking of other pages, is taken and not
// modelled); "9^e//" answers "9^e<flags>/" with the pending, enabled flags.
// The data flags stay set while data waits; the console's requests are
// reported once.
TPrinterModel::TResult TPrinterModel::Notifications(const TCommand& c) {
  if (c.params.size() != 1)
    return {err::kParameterCount, {}};
  TFields f(c.rest);
  const auto kind = ToInt(c.params[0]);
  if (kind == 1) {
    const auto maskField = f.Value();
    const auto optionsField = f.Value();
    if (!maskField || !optionsField || maskField->empty() || maskField->size() > 10 ||
        (!optionsField->empty() && !ToInt(*optionsField)))
      return {err::kParameter, {}};
    std::uint64_t mask = 0;
    for (char ch : *maskField) {
      if (ch < '0' || ch > '9')
        return {err::kParameter, {}};
      mask = mask * 10 + static_cast<std::uint64_t>(ch - '0');
    }
    if (mask > 0xFFFFFFFFu)
      return {err::kParameter, {}};
    tunnel_.mask = static_cast<std::uint32_t>(mask);
    return {};
  }
  if (kind == 9) {
    const std::uint32_t flags = PendingNotifications();
    tunnel_.events &= ~flags;
    return {0, Answer("9^e" + std::to_string(flags) + "/")};
  }
  return {err::kParameter, {}};
}

}  // namespace kestra::emulator
