// SPDX-License-Identifier: MIT
// The machine's own pace: 992,250 cycles a second (45 cycles a sample at
// 22,050 samples a second). Paced slices keep deadlines on one absolute
// schedule, counted in cycles from the moment the schedule started, so
// that neither the millisecond clock's rounding nor a sleep that lasts a
// little longer than asked adds up from slice to slice: a slice that ends
// late is followed by shorter sleeps until the machine is back on time.
// A stall too long to catch up with (a modal dialog, the debugger, a
// suspended laptop, the clock jumping) starts the schedule afresh instead
// of racing through the time it lost. Every paced slice still takes at
// least MinSliceMs from its start to the end of its sleep.
#pragma once

#include <cstdint>

namespace lurak {

inline constexpr int64_t MachineHz = 992250;

class PaceSchedule {
 public:
  static constexpr uint32_t MinSliceMs = 15;
  // Late by more than this, a slice end starts the schedule afresh.
  static constexpr int64_t MaxLateMs = 100;
  // Ahead by more than this (the clock went back, or a slice of very many
  // cycles), the same: no slice sleeps longer.
  static constexpr int64_t MaxAheadMs = 1000;

  // The next paced slice end starts the schedule afresh, from its slice's
  // start (a run begins, or a slice ended unpaced).
  void Restart() { fresh_ = true; }

  // A paced slice has ended at nowMs: it ran `cycles` cycles from
  // sliceStartMs. Returns how long to sleep so that the slice ends on its
  // deadline (and no sooner than MinSliceMs after its start).
  uint32_t SliceEnd(uint32_t nowMs, uint32_t sliceStartMs, uint64_t cycles);

  // Schedules started afresh so far (after the first), for the figures.
  uint64_t Restarts() const { return restarts_; }

 private:
  uint32_t startMs_ = 0;  // where the schedule's cycle 0 lies
  uint64_t cycles_ = 0;   // cycles since then, the ended slice's included
  bool fresh_ = true;
  bool started_ = false;
  uint64_t restarts_ = 0;
};

}  // namespace lurak
