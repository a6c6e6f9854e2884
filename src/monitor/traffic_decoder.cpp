// Copyright (c) 2026 Kestra workbench developers.
// The decoding of the link's traffic into rows.
#include "monitor/traffic_decoder.h"

#include <fmt/format.h>

#include <ctime>
#include <string_view>
#include <utility>

#include "controller/command_table.h"
#include "protocol/code_page.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "protocol/printer_errors.h"
#include "protocol/status.h"
#include "protocol/text.h"

namespace kestra::monitor {

namespace {

using link::TLinkDirection;
using link::TLinkEnd;

// Control bytes and packet markers the splitter and DecodePacket test for; a frame opens with ESC
// 'P' and closes with the two-byte kFrameEnd.
constexpr char kEsc = 0x1B;
constexpr char kEnq = 0x05;
constexpr char kDle = 0x10;
constexpr char kBel = 0x07;
constexpr std::string_view kFrameEnd = "\x1b\\";
constexpr std::string_view kXmlStart = "<pakiet";
constexpr std::string_view kXmlEnd = "</pakiet>";

// Index into pending_: slot 0 buffers sent bytes, slot 1 received bytes.
int Side(TLinkDirection d) {
  return d == TLinkDirection::Sent ? 0 : 1;
}

// Applies the short control-character notation to the raw bytes first, then converts the result
// from Windows-1250 to UTF-8 for display.
std::string Shown(std::string_view bytes) {
  return protocol::Windows1250ToUtf8(
      protocol::ToNotation(std::string(bytes), protocol::NotationTable::Short));
}

bool IsHex(char c) {
  return protocol::AnyCaseHexDigit(c) >= 0;
}

// Done maps to an empty text, which Feed reads as "the record ended normally"; every other end
// yields the Polish reason that becomes a row note.
std::string EndText(TLinkEnd end) {
  switch (end) {
    case TLinkEnd::Done:
      return {};
    case TLinkEnd::Full:
      return "przekroczony rozmiar odpowiedzi";
    case TLinkEnd::Timeout:
      return "przekroczony czas oczekiwania";
    case TLinkEnd::Closed:
      return "połączenie zamknięte";
    case TLinkEnd::System:
      return "błąd systemu";
    case TLinkEnd::Device:
      return "błąd linii";
    case TLinkEnd::UserBreak:
      return "przerwane przez użytkownika";
  }
  return {};
}

// Appends to the row's note with "; " between entries and ignores empty notes, so callers can pass
// an empty reason unconditionally.
void AddNote(TMonitorRow& row, const std::string& note) {
  if (note.empty()) {
    return;
  }
  if (!row.note.empty()) {
    row.note += "; ";
  }
  row.note += note;
}

// Names the fields of `text` ended by any of `ends` (a remainder without its
// end is a last field) with the "|"-separated `names`. The values stay raw
// and the missing names are made only when shown, so the decoding keeps up
// with the link.
void NameFields(std::string_view text, std::string_view ends, std::string_view names,
                bool parameter, std::vector<TNamedField>& out) {
  // Example: text "a;;b", ends ";", names "X|Y" gives X="a", Y="", then an unnamed field 3 = "b";
  // a trailing end such as "a;" adds no empty last field, and empty text adds none.
  std::size_t start = 0;
  std::size_t nameAt = 0;
  for (int i = 1; start < text.size(); ++i) {
    std::size_t end = text.find_first_of(ends, start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view name;
    if (nameAt <= names.size()) {
      const std::size_t bar = names.find('|', nameAt);
      // With no further bar, the npos length takes the rest of `names`; setting nameAt past the
      // end marks the names as used up, so later fields get an empty name.
      name = names.substr(nameAt, bar == std::string_view::npos ? bar : bar - nameAt);
      nameAt = bar == std::string_view::npos ? names.size() + 1 : bar + 1;
    }
    out.push_back({name, std::string(text.substr(start, end - start)), parameter, i});
    start = end + 1;
  }
}

void DescribePrinterError(TMonitorRow& row, int code) {
  if (code == 0) {
    AddNote(row, "bez błędu");
    return;
  }
  row.error = true;
  AddNote(row, fmt::format("błąd {}: {}", code, protocol::ErrorText(code)));
}

// Precondition: row.raw holds a whole frame of at least 4 bytes, which DecodePacket checks;
// `inner` drops the 2-byte opener and the 2-byte ESC backslash.
void DecodeFrame(TMonitorRow& row) {
  const bool received = row.direction == TLinkDirection::Received;
  row.kind = received ? TRowKind::Answer : TRowKind::Command;
  const std::string_view inner = std::string_view(row.raw).substr(2, row.raw.size() - 4);
  const std::size_t sign = inner.find_first_of(controller::kMnemonicSigns);
  const controller::TCommandDescription* entry =
      sign == std::string::npos ? nullptr : controller::FindCommandAt(inner, sign, received);

  // The checksum, when the packet carries one.
  std::string_view body = inner;
  const std::size_t n = inner.size();
  // Unknown frames fall back to: answers may omit the checksum, commands must carry one.
  const bool optional = entry ? entry->checksumOptional : received;
  // Two trailing hex digits count as a checksum only if they lie after the mnemonic; e.g. n=10,
  // sign=4, a 2-byte mnemonic needs n-2=8 >= 6. Without an entry the mnemonic is taken as one byte
  // long.
  if (n >= 2 && IsHex(inner[n - 2]) && IsHex(inner[n - 1]) &&
      (sign == std::string::npos || n - 2 >= sign + (entry ? entry->mnemonic.size() : 1))) {
    std::string computed = protocol::PacketChecksum(std::string(inner.substr(0, n - 2)));
    std::string got = protocol::AsciiUpper(std::string(inner.substr(n - 2)));
    // Where the checksum is optional and the digits do not match, they are left in the body as
    // data and the checksum stays None.
    if (got == computed || !optional) {
      body = inner.substr(0, n - 2);
      row.checksum = got == computed ? TChecksum::Good : TChecksum::Bad;
      row.error = row.error || row.checksum == TChecksum::Bad;
      row.checksumSent = std::move(got);
      row.checksumComputed = std::move(computed);
    }
  } else if (!optional) {
    row.error = true;
    row.checksum = TChecksum::Missing;
  }

  if (!entry) {
    row.name = received ? "nieznana odpowiedź" : "nieznana komenda";
    return;
  }
  row.mnemonic = entry->mnemonic;
  row.name = entry->name;
  // The entry exists here, so `sign` is a real position; parameters before it are split on ';',
  // fields after the mnemonic on CR or '/'.
  if (sign > 0) {
    NameFields(body.substr(0, sign), ";", entry->params, true, row.fields);
  }
  const std::size_t after = sign + entry->mnemonic.size();
  // Guards the substr when the mnemonic reaches past the body.
  if (after <= body.size()) {
    NameFields(body.substr(after), "\r/", entry->fields, false, row.fields);
  }
  if (!received) {
    return;
  }
  // What the printer reports about the last command.
  if (entry->mnemonic == "#Z") {
    if (const auto parsed = protocol::ParseErrorCodeAnswer(std::string(body))) {
      DescribePrinterError(row, parsed->code);
    }
  } else if (entry->mnemonic == "#E") {
    if (const auto code = protocol::ParseLastErrorAnswer(std::string(body))) {
      DescribePrinterError(row, *code);
    }
  }
}

// row.raw holds exactly one byte here; `query` is the ENQ or DLE that was awaited.
void DecodeStatusByte(TMonitorRow& row, char query) {
  const auto b = static_cast<unsigned char>(row.raw[0]);
  row.kind = TRowKind::StatusByte;
  std::vector<std::string> set;
  if (query == kEnq) {
    row.mnemonic = "ENQ";
    row.name = "Status ENQ";
    if (!protocol::IsValidEnq(b)) {
      row.error = true;
      AddNote(row, "To nie jest odpowiedź na pytanie ENQ");
      return;
    }
    const protocol::EnqStatus s = protocol::DecodeEnq(b);
    const bool bits[4] = {s.lastTransactionOk, s.transactionOpen, s.lastCommandOk, s.fiscalMode};
    // Bits are pushed from the highest index down, each paired with the label of the same index.
    for (int i = 3; i >= 0; --i) {
      row.fields.push_back({protocol::kEnqBitLabels[i], bits[i] ? "tak" : "nie"});
    }
    if (!s.lastCommandOk) {
      row.error = true;
      AddNote(row, "ostatni rozkaz nie został wykonany poprawnie");
    }
  } else {
    row.mnemonic = "DLE";
    row.name = "Status DLE";
    if (!protocol::IsValidDle(b)) {
      row.error = true;
      AddNote(row, "To nie jest odpowiedź na pytanie DLE");
      return;
    }
    const protocol::DleStatus s = protocol::DecodeDle(b);
    const bool bits[3] = {s.deviceError, s.paperOut, s.online};
    for (int i = 2; i >= 0; --i) {
      row.fields.push_back({protocol::kDleBitLabels[i], bits[i] ? "tak" : "nie"});
    }
    // Paper out and device error mark the row as an error without adding a note; the fields
    // already show them.
    if (s.paperOut || s.deviceError) {
      row.error = true;
    }
  }
}

}  // namespace

TMonitorRow DecodePacket(TLinkDirection direction, std::string raw, char statusQuery) {
  TMonitorRow row;
  row.direction = direction;
  row.raw = std::move(raw);
  const std::string& bytes = row.raw;
  const bool sent = direction == TLinkDirection::Sent;
  const std::size_t n = bytes.size();
  if (n >= 4 && bytes[0] == kEsc && bytes[1] == 'P' && bytes.compare(n - 2, 2, kFrameEnd) == 0 &&
      bytes.find(kFrameEnd) == n - 2) {
    DecodeFrame(row);
  } else if (n == 1 && sent && (bytes[0] == kEnq || bytes[0] == kDle || bytes[0] == kBel)) {
    row.kind = TRowKind::StatusQuery;
    row.mnemonic = bytes[0] == kEnq ? "ENQ" : bytes[0] == kDle ? "DLE" : "BEL";
    row.name = bytes[0] == kEnq   ? "Pytanie o status ENQ"
               : bytes[0] == kDle ? "Pytanie o status DLE"
                                  : "Sygnał dźwiękowy";
  } else if (n == 1 && !sent && (statusQuery == kEnq || statusQuery == kDle)) {
    DecodeStatusByte(row, statusQuery);
  } else if (bytes.starts_with(kXmlStart) && bytes.ends_with(kXmlEnd)) {
    row.kind = TRowKind::Xml;
    row.name = "Pakiet XML";
    // Only received XML that contains a <dle_pl element is parsed into the three status fields.
    if (!sent && bytes.find("<dle_pl") != std::string::npos) {
      const protocol::XmlStatus s = protocol::ParseXmlStatus(bytes);
      row.fields = {{"On-Line", s.online ? "tak" : "nie"},
                    {"Brak papieru", s.paperOut ? "tak" : "nie"},
                    {"Błąd mechanizmu / sterownika", s.deviceError ? "tak" : "nie"}};
    }
  } else {
    row.kind = TRowKind::Damaged;
    row.error = true;
    row.name = "uszkodzone dane";
    // Damaged data that starts like a frame is told apart by whether any ESC backslash is present.
    if (n >= 2 && bytes[0] == kEsc && bytes[1] == 'P') {
      AddNote(row, bytes.find(kFrameEnd) == std::string::npos ? "ramka bez zakończenia"
                                                              : "nieprawidłowa ramka");
    } else {
      AddNote(row, "bajty poza ramką");
    }
  }
  return row;
}

// Every sent row, not only commands, restarts the delay clock and sets or clears the awaited
// status query; every received row clears it, so only the first byte after ENQ or DLE is decoded
// as a status byte.
void TTrafficDecoder::Emit(TLinkDirection direction, TMonitorRow row,
                           std::vector<TMonitorRow>& out) {
  if (direction == TLinkDirection::Sent) {
    lastCommand_ = row.steady;
    statusQuery_ = row.kind == TRowKind::StatusQuery ? row.raw[0] : 0;
  } else {
    if (lastCommand_) {
      row.answerDelay =
          std::chrono::duration_cast<std::chrono::microseconds>(row.steady - *lastCommand_);
    }
    statusQuery_ = 0;
  }
  out.push_back(std::move(row));
}

// Decodes what is left without a status query and with the stamp of its first byte, so a cut frame
// comes out as a damaged row carrying `why`.
void TTrafficDecoder::FlushPending(TLinkDirection direction, const std::string& why,
                                   std::vector<TMonitorRow>& out) {
  TPending& p = pending_[Side(direction)];
  if (p.bytes.empty()) {
    return;
  }
  TMonitorRow row = DecodePacket(direction, std::move(p.bytes));
  row.number = p.number;
  row.steady = p.steady;
  row.wall = p.wall;
  AddNote(row, why);
  p.bytes.clear();
  Emit(direction, std::move(row), out);
}

// Cuts every complete packet off the front of the direction's buffer and leaves an unfinished tail
// for the next Feed; all rows cut in one call share the buffer's stamp.
void TTrafficDecoder::Split(TLinkDirection direction, std::vector<TMonitorRow>& out) {
  TPending& p = pending_[Side(direction)];
  const std::string& buf = p.bytes;
  const bool sent = direction == TLinkDirection::Sent;
  std::size_t pos = 0;
  auto emit = [&](std::size_t from, std::size_t to, char query) {
    TMonitorRow row = DecodePacket(direction, buf.substr(from, to - from), query);
    row.number = p.number;
    row.steady = p.steady;
    row.wall = p.wall;
    Emit(direction, std::move(row), out);
  };
  while (pos < buf.size()) {
    const char c = buf[pos];
    // A lone ESC at the end may become ESC P, so it waits.
    if (c == kEsc && pos + 1 == buf.size()) {
      break;  // perhaps the start of a frame
    }
    if (c == kEsc && buf[pos + 1] == 'P') {
      const std::size_t end = buf.find(kFrameEnd, pos + 2);
      const std::size_t next = buf.find("\x1bP", pos + 2);
      // A new frame opener before any end means the earlier frame was cut off; its bytes are
      // emitted alone and decode as damaged.
      if (next != std::string::npos && (end == std::string::npos || next < end)) {
        emit(pos, next, 0);  // a frame that never ended before the next began
        pos = next;
        continue;
      }
      if (end == std::string::npos) {
        break;
      }
      emit(pos, end + 2, 0);
      pos = end + 2;
      continue;
    }
    if (c == '<') {
      // A partial opener at the buffer's end such as "<pa" (have = 3) still matches its prefix and
      // waits for more bytes.
      const std::size_t have = std::min(buf.size() - pos, kXmlStart.size());
      if (buf.compare(pos, have, kXmlStart, 0, have) == 0) {
        const std::size_t end = buf.find(kXmlEnd, pos);
        if (end == std::string::npos) {
          break;
        }
        emit(pos, end + kXmlEnd.size(), 0);
        pos = end + kXmlEnd.size();
        continue;
      }
    }
    if (sent && (c == kEnq || c == kDle || c == kBel)) {
      emit(pos, pos + 1, 0);
      ++pos;
      continue;
    }
    // Emit clears statusQuery_, so only one byte per query takes this path.
    if (!sent && statusQuery_ != 0) {
      emit(pos, pos + 1, statusQuery_);
      ++pos;
      continue;
    }
    // Bytes outside any packet, up to where one may begin.
    std::size_t stop = pos + 1;
    while (stop < buf.size() && buf[stop] != kEsc && buf[stop] != '<' &&
           !(sent && (buf[stop] == kEnq || buf[stop] == kDle || buf[stop] == kBel))) {
      ++stop;
    }
    emit(pos, stop, 0);
    pos = stop;
  }
  // Only consumed bytes are erased; the tail keeps its first-byte stamp.
  p.bytes.erase(0, pos);
}

// Rows are appended to `out`, which may already hold rows from earlier calls.
void TTrafficDecoder::Feed(const TTapRecord& record, std::vector<TMonitorRow>& out) {
  const TLinkDirection direction = record.direction;
  if (direction == TLinkDirection::Sent) {
    // A new command: the printer's unfinished answer to the last one ends here.
    FlushPending(TLinkDirection::Received, "niepełna ramka", out);
  }
  TPending& p = pending_[Side(direction)];
  // The stamp is taken only when the buffer was empty, so a frame split over reads keeps the time
  // of its first piece.
  if (p.bytes.empty()) {
    // A packet is stamped with the time its first byte came.
    p.number = record.number;
    p.steady = record.steady;
    p.wall = record.wall;
  }
  p.bytes += record.bytes;
  Split(direction, out);
  const std::string why = EndText(record.end);
  if (!why.empty()) {
    // A failed read with bytes still waiting flushes them as an incomplete frame plus the reason.
    if (!p.bytes.empty()) {
      FlushPending(direction, "niepełna ramka, " + why, out);
    } else if (record.bytes.empty()) {
      TMonitorRow row;
      row.number = record.number;
      row.steady = record.steady;
      row.wall = record.wall;
      row.direction = direction;
      row.kind = TRowKind::NoAnswer;
      row.error = true;
      row.name = direction == TLinkDirection::Received ? "brak odpowiedzi" : "zapis nieudany";
      row.note = why;
      Emit(direction, std::move(row), out);
    } else if (!out.empty()) {
      AddNote(out.back(), why);
      out.back().error = true;
    }
  } else if (p.bytes.size() > kMaxPending) {
    FlushPending(direction, "za długi pakiet", out);
  }
}

void TTrafficDecoder::Finish(std::vector<TMonitorRow>& out) {
  // Sent is flushed before received, so the received leftover gets its delay from the sent
  // leftover's time.
  FlushPending(TLinkDirection::Sent, "niepełna ramka", out);
  FlushPending(TLinkDirection::Received, "niepełna ramka", out);
}

const char* DirectionArrow(TLinkDirection direction) {
  return direction == TLinkDirection::Sent ? "->" : "<-";
}

// Splits microseconds since the epoch into seconds and a fraction in 0..999999; e.g. -1,500,000 µs
// gives seconds -2 and fraction 500,000 after the correction below.
std::string TimeOfDay(TWallTime when) {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  long fraction = static_cast<long>(micros % 1000000);
  if (fraction < 0) {
    fraction += 1000000;
    --seconds;
  }
  std::tm local{};
  localtime_r(&seconds, &local);
  return fmt::format("{:02}:{:02}:{:02}.{:06}", local.tm_hour, local.tm_min, local.tm_sec,
                     fraction);
}

std::string RawNotation(const std::string& bytes) {
  return Shown(bytes);
}

std::string FieldName(const TNamedField& field) {
  if (!field.name.empty()) {
    return std::string(field.name);
  }
  // An unnamed field shows as "parametr 2" or "pole 3" from its flag and number.
  return fmt::format("{} {}", field.parameter ? "parametr" : "pole", field.number);
}

std::string DecodedText(const TMonitorRow& row) {
  std::string text;
  if (!row.mnemonic.empty()) {
    text.append(row.mnemonic).append(" ");
  }
  text.append(row.name);
  // Frames without a known mnemonic show their raw bytes after the name.
  if (row.mnemonic.empty() && (row.kind == TRowKind::Command || row.kind == TRowKind::Answer)) {
    text += ": " + Shown(row.raw);  // shown as it is, never guessed
  }
  if (!row.fields.empty()) {
    text += ":";
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      // The first field gets an empty prefix, giving text like ": X=1, Y=2".
      text += fmt::format("{} {}={}", i == 0 ? "" : ",", FieldName(row.fields[i]),
                          Shown(row.fields[i].value));
    }
  }
  std::string note;
  // The checksum verdict comes first in the brackets, followed by the row's own note.
  switch (row.checksum) {
    case TChecksum::None:
      break;
    case TChecksum::Good:
      note = "suma kontrolna " + row.checksumSent + " poprawna";
      break;
    case TChecksum::Bad:
      note = fmt::format("błędna suma kontrolna (jest {}, powinno być {})", row.checksumSent,
                         row.checksumComputed);
      break;
    case TChecksum::Missing:
      note = "brak sumy kontrolnej";
      break;
  }
  if (!row.note.empty()) {
    note += (note.empty() ? "" : "; ") + row.note;
  }
  if (!note.empty()) {
    text += " [" + note + "]";
  }
  return text;
}

std::string DelayText(const TMonitorRow& row) {
  if (!row.answerDelay) {
    return {};
  }
  // Microseconds over 1000 with three decimals: 1234 µs prints as "1.234 ms".
  return fmt::format("{:.3f} ms", static_cast<double>(row.answerDelay->count()) / 1000.0);
}

// Produces e.g. "12:30:05.123456 <- (1.234 ms) notation  decoding", with the delay part present
// only for rows that have one.
std::string TraceLine(const TMonitorRow& row) {
  std::string line = TimeOfDay(row.wall) + " " + DirectionArrow(row.direction);
  const std::string delay = DelayText(row);
  if (!delay.empty()) {
    line += " (" + delay + ")";
  }
  return line + " " + RawNotation(row.raw) + "  " + DecodedText(row);
}

}  // namespace kestra::monitor
