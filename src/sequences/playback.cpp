// Copyright (c) 2026 Kestra workbench developers.
// Playing recorded operations: intervals, repetitions, whole packets only.
#include "sequences/playback.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kestra::sequences {

namespace {

using Clock = std::chrono::steady_clock;

// Hands the wait to hooks.wait when it is set, whose result then decides whether playback stops.
// Without a hook it sleeps the whole remaining time and never reports a stop. A zero remaining
// time skips the sleep.
bool Wait(const TPlayHooks& hooks, std::chrono::microseconds remaining) {
  if (hooks.wait) {
    return hooks.wait(remaining);
  }
  if (remaining.count() > 0) {
    std::this_thread::sleep_for(remaining);
  }
  return true;
}

// Waits until `interval` ms have passed since the call; false when stopped.
bool WaitInterval(const TPlayHooks& hooks, std::int32_t interval) {
  const Clock::time_point begin = Clock::now();
  const auto due = begin + std::chrono::milliseconds(interval > 0 ? interval : 0);
  for (;;) {
    // Rounding up keeps a remainder below one microsecond from counting as zero, which would end
    // the wait early. A negative value, once the due time has passed, is clamped to zero on the
    // next line.
    const auto left = std::chrono::ceil<std::chrono::microseconds>(due - Clock::now());
    const auto remaining = std::max(left, std::chrono::microseconds(0));
    if (!Wait(hooks, remaining)) {
      return false;
    }
    // The loop repeats because a hook may return before `remaining` has passed. For example, a
    // hook that only processes events returns at once. A zero remaining time still gets one hook
    // call first, so a Stop can be seen even when there is no interval.
    if (remaining.count() == 0 || Clock::now() >= due) {
      return true;
    }
  }
}

}  // namespace

TPlayEnd PlayOperations(const TSequences& operations, const TPlayOptions& options,
                        const TPlayHooks& hooks) {
  // A repeat of zero or less plays nothing and still returns Finished.
  for (int round = 0; round < options.repeat; ++round) {
    for (std::size_t i = 0; i < operations.size(); ++i) {
      const TSequence& operation = operations[i];
      // The interval is waited before every operation, the first one included. With delays off it
      // is 0, which still gives the hook one chance to stop.
      if (!WaitInterval(hooks, options.delays ? operation.Interval : 0)) {
        return TPlayEnd::Stopped;
      }
      const std::vector<ByteString> packets = CompletePackets(operation.Sequence);
      if (packets.empty()) {
        continue;
      }
      // Again sends the same packets once more and asks again. Only Next or Stop leave this loop.
      for (;;) {
        for (const ByteString& packet : packets) {
          hooks.send(packet);
        }
        const TAfterOperation next =
            hooks.afterOperation ? hooks.afterOperation(operation, i) : TAfterOperation::Next;
        if (next == TAfterOperation::Stop) {
          return TPlayEnd::Stopped;
        }
        if (next == TAfterOperation::Next) {
          break;
        }
      }
    }
  }
  return TPlayEnd::Finished;
}

}  // namespace kestra::sequences
