// Copyright (c) 2026 Kestra workbench developers.
// Turns the link's traffic into rows a technician reads: each packet and
// status byte with its mnemonic, Polish name and named fields, what the
// printer reported, and how long the answer took.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/link_tap.h"

namespace kestra::monitor {

enum class TRowKind {
  Command,      // a frame sent to the printer
  Answer,       // a frame the printer sent
  StatusQuery,  // a single control byte sent (ENQ, DLE, BEL)
  StatusByte,   // the printer's one-byte answer to ENQ or DLE
  Xml,          // a packet of the XML protocol
  Damaged,      // bytes that do not make a whole packet
  NoAnswer,     // a read that ended with nothing
};

// What a frame's checksum told.
enum class TChecksum {
  None,     // not a frame, or one that goes without a checksum
  Good,     //
  Bad,      // digits that do not match
  Missing,  // a frame that must carry one and does not
};

struct TNamedField {
  std::string_view name;   // static text; empty: "parametr n" / "pole n" by `number`
  std::string value;       // the bytes as sent, in the printer's character set
  bool parameter = false;  // before the mnemonic
  int number = 0;          // from 1 within the parameters or the fields
  bool operator==(const TNamedField&) const = default;
};
// The field's name as shown.
std::string FieldName(const TNamedField& field);

struct TMonitorRow {
  std::uint64_t number = 0;  // of the tap record the row came from
  TSteadyTime steady{};
  TWallTime wall{};
  link::TLinkDirection direction = link::TLinkDirection::Sent;
  TRowKind kind = TRowKind::Damaged;
  std::string raw;            // the bytes
  std::string_view mnemonic;  // empty when not known: never guessed (static text)
  std::string_view name;      // Polish (static text)
  std::vector<TNamedField> fields;
  TChecksum checksum = TChecksum::None;
  std::string checksumSent;      // the two digits the frame carries
  std::string checksumComputed;  // what they should be
  std::string note;              // the printer's error and its description, what went wrong
  bool error = false;            // damaged, a bad checksum, an error the printer reported
  // Rows the printer sent: the time since the last command or status query.
  std::optional<std::chrono::microseconds> answerDelay;
};

// Decodes one whole packet: a frame ESC P ... ESC \, an XML packet, a single
// control byte sent, or (with `statusQuery` ENQ or DLE) the status byte that
// answers it. Anything else is a damaged row.
TMonitorRow DecodePacket(link::TLinkDirection direction, std::string bytes, char statusQuery = 0);

// Decodes a stream of tap records. A frame split across several reads waits
// for its end; one cut short by a failed read, a new command or the size
// bound becomes a damaged row.
class TTrafficDecoder {
 public:
  // The longest packet kept waiting for its end.
  static constexpr std::size_t kMaxPending = 4u << 20;

  void Feed(const TTapRecord& record, std::vector<TMonitorRow>& out);
  // What still waits for its end, as damaged rows.
  void Finish(std::vector<TMonitorRow>& out);

 private:
  struct TPending {
    std::string bytes;
    std::uint64_t number = 0;
    TSteadyTime steady{};
    TWallTime wall{};
  };
  void Split(link::TLinkDirection direction, std::vector<TMonitorRow>& out);
  void Emit(link::TLinkDirection direction, TMonitorRow row, std::vector<TMonitorRow>& out);
  void FlushPending(link::TLinkDirection direction, const std::string& why,
                    std::vector<TMonitorRow>& out);
  TPending pending_[2];
  std::optional<TSteadyTime> lastCommand_;
  char statusQuery_ = 0;  // the ENQ or DLE whose answer byte is awaited
};

// "->" for sent, "<-" for received.
const char* DirectionArrow(link::TLinkDirection direction);
// "12:30:05.123456" in local time.
std::string TimeOfDay(TWallTime when);
// The raw bytes in the short control-character notation, as UTF-8.
std::string RawNotation(const std::string& bytes);
// The decoded column: mnemonic and name, the named fields, the note.
std::string DecodedText(const TMonitorRow& row);
// The Δt column: "1.234 ms", empty for rows that are not answers.
std::string DelayText(const TMonitorRow& row);
// One trace line: time of day, direction, Δt, notation, decoding.
std::string TraceLine(const TMonitorRow& row);

}  // namespace kestra::monitor
