// Copyright (c) 2026 Kestra workbench developers.
// Recorded operations: one packet the workbench sent, its page and its delay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/bytes.h"

namespace kestra::sequences {

using protocol::ByteString;

// One input of a page snapshot.
struct TSequenceControl {
  std::string Name;      // the control's object name
  std::string Snapshot;  // its state in our object text form (UTF-8)
  std::string Values;    // what the text form does not carry: item index, grid cells
  bool operator==(const TSequenceControl&) const = default;
};
using TSequenceControls = std::vector<TSequenceControl>;

// One recorded operation. Value semantics: copying deep-copies the snapshot.
struct TSequence {
  std::string SequenceName;     // the tree item's text when it was sent (UTF-8)
  std::int32_t Interval = 0;    // ms to wait before it is played
  ByteString Sequence;          // the bytes exactly as the controller sent them
  std::int32_t PageNumber = 0;  // the sheet that was active, 0 when none
  TSequenceControls Controls;
  bool operator==(const TSequence&) const = default;
};
using TSequences = std::vector<TSequence>;

// The complete ESC P ... ESC \ packets of recorded bytes, in order. Bytes
// before a packet start, and a start without its end, are dropped: a printer
// gets whole packets or nothing.
std::vector<ByteString> CompletePackets(const ByteString& bytes);

}  // namespace kestra::sequences
