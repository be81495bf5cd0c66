// SPDX-License-Identifier: MIT
#include "machine/PaceSchedule.h"

#include <algorithm>

namespace lurak {

namespace {

// Milliseconds from the schedule's start at which `cycles` are due, rounded
// to the nearest: the sleep ends on the tick the deadline falls in or the
// next, and the next deadline is measured from the start again, so the
// rounding never adds up.
int64_t DueMs(uint64_t cycles) {
  // Far beyond any run (4 billion seconds) the product would overflow.
  cycles = std::min<uint64_t>(cycles, uint64_t{1} << 52);
  return static_cast<int64_t>((cycles * 1000 + MachineHz / 2) / MachineHz);
}

}  // namespace

uint32_t PaceSchedule::SliceEnd(uint32_t nowMs, uint32_t sliceStartMs, uint64_t cycles) {
  // The millisecond clock is 32 bits and wraps: differences are taken in
  // 32-bit arithmetic and read as signed.
  const auto since = [](uint32_t later, uint32_t earlier) { return int64_t{static_cast<int32_t>(later - earlier)}; };
  const int64_t ran = since(nowMs, sliceStartMs);
  if (fresh_) {
    if (started_) ++restarts_;
    started_ = true;
    fresh_ = false;
    // A start ahead of the clock cannot be: the slice began now at the latest.
    startMs_ = ran >= 0 ? sliceStartMs : nowMs;
    cycles_ = 0;
  }
  // Every paced slice takes its MinSliceMs, also while catching up.
  const int64_t least = std::max<int64_t>(int64_t{MinSliceMs} - std::max<int64_t>(ran, 0), 0);
  cycles_ += cycles;
  const int64_t ahead = DueMs(cycles_) - since(nowMs, startMs_);
  if (ahead < -MaxLateMs || ahead > MaxAheadMs) {
    // Too far behind to catch up with, or a deadline that cannot be right:
    // this slice ends on its own time from its start (or after its
    // shortest sleep, when it ran longer), and the schedule starts again
    // where it ends.
    ++restarts_;
    const int64_t own = DueMs(cycles) - std::max<int64_t>(ran, 0);
    const int64_t sleep = std::clamp<int64_t>(std::max(own, least), 0, MaxAheadMs);
    startMs_ = nowMs + static_cast<uint32_t>(sleep);
    cycles_ = 0;
    return static_cast<uint32_t>(sleep);
  }
  return static_cast<uint32_t>(std::max(ahead, least));
}

}  // namespace lurak
