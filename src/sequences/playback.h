// Copyright (c) 2026 Kestra workbench developers.
// Playing recorded operations: intervals, repetitions, whole packets only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "sequences/sequence.h"

namespace kestra::sequences {

struct TPlayOptions {
  int repeat = 1;      // the whole list this many times
  bool delays = true;  // false: back to back, the recorded intervals ignored
};

// What happens after an operation's packets went out.
enum class TAfterOperation { Next, Again, Stop };

struct TPlayHooks {
  // Writes one complete packet to the printer.
  std::function<void(const ByteString& packet)> send;
  // Waits at most `remaining` (0: just look whether Stop was pressed) and
  // returns false to stop the playback. Unset: sleeps the whole time.
  std::function<bool(std::chrono::microseconds remaining)> wait;
  // After the packets of an operation (one that had any) were sent. Unset: Next.
  std::function<TAfterOperation(const TSequence& operation, std::size_t index)> afterOperation;
};

enum class TPlayEnd { Finished, Stopped };

// For each repetition and each operation in order: waits until its Interval
// has passed since the wait began, then sends the complete packets of its
// bytes (an operation with none, such as a recorded status query, sends
// nothing). Exceptions of `send` pass through.
TPlayEnd PlayOperations(const TSequences& operations, const TPlayOptions& options,
                        const TPlayHooks& hooks);

}  // namespace kestra::sequences
