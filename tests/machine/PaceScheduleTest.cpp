// SPDX-License-Identifier: MIT
// The pace schedule on a fake millisecond clock: slices of 20,000 cycles
// that take some time to emulate, sleeps that last a little longer than
// asked, late slices, a long stall and a clock that jumps.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "machine/PaceSchedule.h"

namespace lurak {
namespace {

constexpr uint64_t Slice = 20000;

// Milliseconds that n slices of 20,000 cycles take at 992,250 a second.
double SlicesMs(uint64_t n) { return static_cast<double>(n * Slice) * 1000.0 / MachineHz; }

// A paced run on a fake clock: each slice takes work(k) ms to emulate, the
// schedule says how long to sleep, and the sleep lasts over(k) ms more
// than asked. The clock reads whole milliseconds.
struct FakeRun {
  uint32_t now;
  PaceSchedule pace;
  std::vector<uint32_t> sliceMs;  // each slice from its start to the end of its sleep
  std::vector<uint32_t> endAt;    // the clock at the end of each slice's sleep

  explicit FakeRun(uint32_t start = 1000) : now(start) {}

  void Slices(int n, const std::function<uint32_t(int)>& work, const std::function<uint32_t(int)>& over = {}) {
    for (int k = 0; k < n; ++k) {
      const uint32_t start = now;
      now += work(k);
      const uint32_t sleep = pace.SliceEnd(now, start, Slice);
      if (sleep > 0) now += sleep + (over ? over(k) : 0);
      sliceMs.push_back(now - start);
      endAt.push_back(now);
    }
  }
};

TEST(PaceSchedule, HoldsTheMachinesClockWhateverTheSleepsOvershoot) {
  struct Case {
    const char* name;
    uint32_t work;  // ms per slice
    uint32_t over;  // ms every sleep lasts beyond what it asked
  };
  for (const Case& c :
       {Case{"instant", 0, 0}, Case{"busy", 12, 0}, Case{"late sleeps", 2, 1}, Case{"very late sleeps", 1, 3}}) {
    SCOPED_TRACE(c.name);
    FakeRun run;
    const uint32_t start = run.now;
    run.Slices(
        1000, [&](int) { return c.work; }, [&](int) { return c.over; });
    // 1000 slices are 20,156 ms; a sleep's overshoot delays one slice end,
    // never the ones after it.
    EXPECT_NEAR(run.now - start, SlicesMs(1000), c.over + 1.0);
    for (size_t k = 0; k < run.sliceMs.size(); ++k) ASSERT_GE(run.sliceMs[k], PaceSchedule::MinSliceMs) << k;
    EXPECT_EQ(run.pace.Restarts(), 0u);
  }
}

TEST(PaceSchedule, LateSlicesAreCaughtUpNeverFasterThanTheShortestSlice) {
  FakeRun run;
  const uint32_t start = run.now;
  // Slices 10 to 12 take 40 ms each: 60 ms behind, caught up at 5 ms a
  // slice, since each slice still takes its 15 ms.
  run.Slices(100, [](int k) { return k >= 10 && k < 13 ? 40u : 1u; });
  EXPECT_EQ(run.pace.Restarts(), 0u);
  for (uint32_t ms : run.sliceMs) EXPECT_GE(ms, PaceSchedule::MinSliceMs);
  // Back on the schedule by slice 30 and on it from then on.
  for (size_t k = 30; k < run.endAt.size(); ++k)
    ASSERT_NEAR(run.endAt[k] - start, SlicesMs(k + 1), 1.0) << "slice " << k;
  // Catching up: the slices after the late ones take 15 ms, not 20.
  EXPECT_EQ(run.sliceMs[13], PaceSchedule::MinSliceMs);
}

TEST(PaceSchedule, AfterALongStallTheScheduleStartsAfreshInsteadOfRacing) {
  struct Case {
    const char* name;
    uint32_t stall;  // ms of the stalled slice
  };
  for (const Case& c :
       {Case{"a modal dialog", 3000}, Case{"just beyond catching up", 130}, Case{"a suspended laptop", 3600u * 1000}}) {
    SCOPED_TRACE(c.name);
    FakeRun run;
    run.Slices(20, [](int) { return 1u; });
    run.Slices(1, [&](int) { return c.stall; });
    const uint32_t resumed = run.now;
    run.Slices(50, [](int) { return 1u; });
    EXPECT_EQ(run.pace.Restarts(), 1u);
    // Every slice after the stall at the machine's pace, none at the 15 ms
    // of a schedule that thinks it is behind.
    for (size_t k = 21; k < run.endAt.size(); ++k)
      ASSERT_NEAR(run.endAt[k] - resumed, SlicesMs(k - 20), 1.0) << "slice " << k;
  }
}

TEST(PaceSchedule, AClockThatJumpsBackNeverHoldsTheMachine) {
  FakeRun run;
  run.Slices(10, [](int) { return 1u; });
  run.now -= 10000;  // ten seconds back
  const uint32_t after = run.now;
  run.Slices(10, [](int) { return 1u; });
  EXPECT_EQ(run.pace.Restarts(), 1u);
  for (size_t k = 10; k < run.sliceMs.size(); ++k) EXPECT_LE(run.sliceMs[k], 21u) << k;
  EXPECT_NEAR(run.now - after, SlicesMs(10), 1.0);
}

TEST(PaceSchedule, RunsAcrossTheWrapOfTheMillisecondClock) {
  FakeRun run(0xFFFFFF00u);
  const uint32_t start = run.now;
  run.Slices(100, [](int) { return 2u; });
  EXPECT_EQ(run.pace.Restarts(), 0u);
  EXPECT_NEAR(static_cast<uint32_t>(run.now - start), SlicesMs(100), 1.0);
}

TEST(PaceSchedule, ARestartMeasuresFromTheNextPacedSlicesStart) {
  FakeRun run;
  run.Slices(10, [](int) { return 1u; });
  // An unpaced stretch: many slices in no time, none of them scheduled.
  run.now += 3;
  run.pace.Restart();
  const uint32_t start = run.now;
  run.Slices(10, [](int) { return 1u; });
  EXPECT_EQ(run.pace.Restarts(), 1u);
  EXPECT_NEAR(run.now - start, SlicesMs(10), 1.0);
}

TEST(PaceSchedule, ASliceThatStartedAheadOfTheClockDoesNotSleepForEver) {
  // The first slice's start taken from another clock, ahead of this one.
  PaceSchedule pace;
  const uint32_t sleep = pace.SliceEnd(1000, 1010, Slice);
  EXPECT_LE(sleep, 21u);
}

}  // namespace
}  // namespace lurak
