// Copyright (c) 2026 Kestra workbench developers.
// The fiscal memory readout without a window: the page's choices, the start and
// reading commands, the decoding of every record the printer answers into the
// lines the page lists, and the readout loop the window and kestra-cli share.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "frames/page_builders.h"
#include "protocol/charset.h"
#include "protocol/errors.h"

namespace kestra::controller {
class TKX400;
}

namespace kestra::frames {
class TPageRunner;
}

namespace kestra::frames::fiscal {

// A record whose type or number is not a number: the readout ends with it.
KESTRA_DECLARE_ERROR(EFiscalRecord, protocol::EKestraError);
// A readout that does not come to its end record within kMaxRecords answers.
KESTRA_DECLARE_ERROR(EFiscalReadoutTooLong, protocol::EKestraError);

inline constexpr int kPageNumber = 62;
// Far more records than any fiscal memory holds: a printer that keeps answering
// past it is not reading its memory.
inline constexpr int kMaxRecords = 100000;

// The items of "Wersja", in order.
extern const std::vector<std::string> kVersionItems;
enum TVersion : int {
  kBasic = 0,
  kExtended = 1,
  kECopy53 = 2,
  kECopy54 = 3,
  kECopy55 = 4,
  kECopy56 = 5,
  kMacedonian = 6,
};
// The items of "Początek odczytu".
extern const std::vector<std::string> kRangeItems;

// What the page's inputs ask for.
struct TReadoutChoice {
  int version = kBasic;
  bool hexadecimal = false;
  bool fromNumber = true;
  controller::TClockTime from;
  std::string number = "0";
};
// The page's values as a choice; EKestraError with a Polish message for a
// record number that is not a whole number or a time that is no time.
TReadoutChoice ChoiceFromValues(const TValues& values);
// The start command (the printer answers nothing to it) and the reading command.
controller::TCommand StartCommand(const TReadoutChoice& choice);
controller::TCommand ReadingCommand(const TReadoutChoice& choice);

// Decodes the answers of one readout, in order; it keeps the record counter.
class TRecordDecoder {
 public:
  explicit TRecordDecoder(protocol::CharacterSet printerSet = protocol::CharacterSet::Mazovia)
      : printerSet_(printerSet) {}

  struct TRecord {
    std::vector<std::string> lines;  // UTF-8, as the page lists them
    bool ends = false;               // the end record: nothing more is asked
  };
  // One answer as read (framed). EInvalidPacketFrame for an unframed answer
  // (its checksum is not looked at), EFiscalRecord for a record type, number or
  // kind that is not a number. A type without a layout gives no lines.
  TRecord Decode(const ByteString& answer);
  // The counter the next record header shows.
  int Counter() const { return counter_; }

 private:
  protocol::CharacterSet printerSet_;
  int counter_ = 0;
};

// One whole readout on the main port: stale input dropped, the start command,
// then the reading command and its answer until the end record. `onRecord`
// gets each record's lines and the number of answers read so far. Failures
// (the link's time-out, a bad answer, Esc) end it with their exception; the
// records already given stay given.
using TRecordSink = std::function<void(const std::vector<std::string>& lines, int recordsRead)>;
int RunReadout(TPageRunner& runner, controller::TKX400& kx, const TReadoutChoice& choice,
               const TRecordSink& onRecord);

}  // namespace kestra::frames::fiscal
