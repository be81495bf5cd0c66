// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "MachineTestUtil.h"
#include "machine/Bus.h"
#include "machine/Keyboard.h"
#include "machine/RunControl.h"
#include "machine/Sound.h"
#include "media/Version.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace lurak {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;

// The log split at each event delivery: one entry per slice.
std::vector<std::vector<std::string>> Slices(const std::vector<std::string>& log) {
  std::vector<std::vector<std::string>> out(1);
  for (const std::string& e : log) {
    out.back().push_back(e);
    if (e == "messages") out.emplace_back();
  }
  return out;
}

bool Has(const std::vector<std::string>& v, const std::string& prefix) {
  return std::any_of(v.begin(), v.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

// A slice of 20,000 cycles as the core leaves it at the slice end.
void EndOfASlice(Machine& m, int32_t cycles = 20000) {
  m.SliceBudget = m.Cpu.Period;
  m.Cpu.Budget = m.Cpu.Period - cycles;
}

TEST(SliceHook, PacedSliceRunsItsStepsInOrder) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  m.Config.uspori = 1;
  m.PacingOn = 1;
  AppendSamples(m, 9, 7);
  m.SliceStartTick = host.now;
  EndOfASlice(m, 0);
  host.renderCost = 4;
  host.log.clear();
  m.RunState = ReqNone;
  EXPECT_EQ(CpuLoop(m), ReqNone);
  // The device's queue is empty: it is filled up to its target at once.
  const std::vector<std::string> want = {"ticks", "write 1102", "present", "ticks", "sleep 11", "messages", "ticks"};
  EXPECT_EQ(host.log, want);
  EXPECT_EQ(m.SliceStartTick, host.now);
  EXPECT_EQ(m.SoundLength, 0);
  EXPECT_EQ(host.stream, std::vector<uint8_t>(7, 9));
}

TEST(SliceHook, ReturnsRunState) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  m.RunState = ReqStop;
  EXPECT_EQ(CpuLoop(m), ReqStop);
  host.onMessages = [&] { m.RunState = ReqNone; };
  EXPECT_EQ(CpuLoop(m), ReqNone);
}

struct PacingCase {
  const char* name;
  int32_t uspori;
  int32_t pacingOn;     // as the slice left it
  uint32_t emulateMs;   // time the slice took before the hook's sleep
  int32_t startOffset;  // SliceStartTick relative to the clock at the slice's start
  bool flushes;
  std::vector<uint32_t> sleeps;
};

class PacingTest : public ::testing::TestWithParam<PacingCase> {};

// The first paced slice of 20,000 cycles ends 20 ms (20.16) after its start,
// and never sooner than 15 ms; unpaced slices never sleep.
TEST_P(PacingTest, SleepsToTheSlicesDeadlineOnlyWhenPaced) {
  const PacingCase& c = GetParam();
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  m.Config.uspori = c.uspori;
  m.PacingOn = c.pacingOn;
  m.SliceStartTick = host.now + static_cast<uint32_t>(c.startOffset);
  EndOfASlice(m);
  host.renderCost = c.emulateMs;
  CpuLoop(m);
  EXPECT_EQ(Has(host.log, "write"), c.flushes);
  EXPECT_EQ(host.sleeps, c.sleeps);
  EXPECT_EQ(m.PacingOn, c.uspori);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacingTest,
    ::testing::Values(PacingCase{"Instant", 1, 1, 0, 0, true, {20}}, PacingCase{"FiveMs", 1, 1, 5, 0, true, {15}},
                      PacingCase{"FourteenMs", 1, 1, 14, 0, true, {6}}, PacingCase{"TwentyMs", 1, 1, 20, 0, true, {}},
                      PacingCase{"Slow", 1, 1, 40, 0, true, {}}, PacingCase{"Unpaced", 0, 0, 0, 0, false, {}},
                      PacingCase{"HandEditedTwo", 2, 2, 0, 0, false, {}},
                      PacingCase{"LiftedByTheTape", 1, 0, 0, 0, false, {}},
                      // A start ahead of the clock cannot be (one clock
                      // serves both): the slice started now at the latest.
                      PacingCase{"StartTickAhead", 1, 1, 0, 5, true, {20}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// 0200 STA $8800 / LDX #$C7 / DEX / BNE -3 / NOP / JMP $0200: a tone of
// 1,004 cycles a half period; and 0200 JMP $0200, silence.
const std::vector<uint8_t> Tone = {0x8D, 0x00, 0x88, 0xA2, 0xC7, 0xCA, 0xD0, 0xFD, 0xEA, 0x4C, 0x00, 0x02};
const std::vector<uint8_t> Idle = {0x4C, 0x00, 0x02};

void LoadCode(Machine& m, const std::vector<uint8_t>& code) {
  test::LoadProgram(m, {});
  std::copy(code.begin(), code.end(), m.Memory.begin() + 0x0200);
}

// The machine's clock over a whole paced run, through the real run loop:
// 200 slices take 200 x 20,000 / 992,250 s (4,031 ms), silent or sounding,
// whatever the events cost and whether or not the device drains; every
// slice takes its 15 ms at least.
TEST(Run, APacedRunHoldsTheMachinesClockWithAndWithoutSound) {
  struct Case {
    const char* name;
    const std::vector<uint8_t>& program;
    uint32_t eventsMs;  // what each slice end's event delivery costs
    bool draining;
  };
  for (const Case& c : {Case{"silent", Idle, 0, true}, Case{"sounding", Tone, 0, true},
                        Case{"busy events", Tone, 3, true}, Case{"a device that never plays", Tone, 1, false}}) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    Machine m(".", host);
    LoadCode(m, c.program);
    m.Config.uspori = 1;
    m.PacingOn = 1;
    host.logging = false;
    host.audio.draining = c.draining;
    int slices = 0;
    uint32_t last = host.now;
    std::vector<uint32_t> sliceMs;
    host.onMessages = [&] {
      sliceMs.push_back(host.now - last);
      host.now += c.eventsMs;
      last = host.now;
      if (++slices == 200) Stop(m);
    };
    const uint32_t start = host.now;
    lurak::Run(m);
    const double want = static_cast<double>(m.RunCycles) * 1000.0 / 992250.0;
    EXPECT_NEAR(static_cast<double>(host.now - start), want, 2.0 + c.eventsMs);
    for (uint32_t ms : sliceMs) ASSERT_GE(ms + c.eventsMs, 15u);
    EXPECT_EQ(m.Queue.Underruns(), 0u);
  }
}

// A continuous tone: after every hand-over the device holds about 50 ms,
// within 40 to 60, and never runs dry.
TEST(Run, TheDevicePlaysTheStreamWithASmallSteadyQueue) {
  FakeHost host;
  Machine m(".", host);
  LoadCode(m, Tone);
  m.Config.uspori = 1;
  m.PacingOn = 1;
  host.logging = false;
  int slices = 0;
  size_t least = SIZE_MAX, most = 0;
  host.onMessages = [&] {
    if (slices > 2) {
      least = std::min(least, host.audio.Queued());
      most = std::max(most, host.audio.Queued());
    }
    if (++slices == 500) Stop(m);
  };
  lurak::Run(m);
  // Measured after the sleep: the queue as the next slice finds it.
  EXPECT_GE(least, 22050u * 25 / 1000);
  EXPECT_LE(most, 22050u * 60 / 1000);
  EXPECT_EQ(m.Queue.Underruns(), 0u);
  // The device was given the stream, as it is once it has filled its queue.
  size_t played = 0;
  for (const auto& block : host.audio.blocks) played += block.size();
  EXPECT_NEAR(static_cast<double>(played), static_cast<double>(host.stream.size()), 1102.0 + 60.0);
}

// A key a person holds paces an unpaced run, so that a press is seen as
// long as a paced machine would see it; a key typed by the typing queue
// does not, and neither does a key no matrix bit reads.
TEST(SliceHook, AKeyAPersonHoldsPacesAnUnpacedSlice) {
  struct Case {
    const char* name;
    void (*press)(Machine&);
    void (*release)(Machine&);
    bool paced;
  };
  for (const Case& c : {
           Case{"a person's key", [](Machine& m) { FormKeyDown(m, 'A'); }, [](Machine& m) { FormKeyUp(m, 'A'); }, true},
           Case{"Shift alone", [](Machine& m) { FormKeyDown(m, VkShift); }, [](Machine& m) { FormKeyUp(m, VkShift); },
                true},
           Case{"lost focus", [](Machine& m) { FormKeyDown(m, 'A'); }, [](Machine& m) { ReleaseAllKeys(m); }, true},
           Case{"typed", [](Machine& m) { PressKey(m, 'A', true); }, [](Machine& m) { PressKey(m, 'A', false); },
                false},
           Case{"no matrix key", [](Machine& m) { FormKeyDown(m, VkF9); }, [](Machine& m) { FormKeyUp(m, VkF9); },
                false},
       }) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    Machine m(".", host);
    test::LoadProgram(m, {});
    m.Config.uspori = 0;
    m.PacingOn = 0;
    m.RunState = ReqNone;
    m.SliceStartTick = host.now;
    c.press(m);
    EndOfASlice(m);
    CpuLoop(m);
    EXPECT_EQ(!host.sleeps.empty(), c.paced);
    host.sleeps.clear();
    c.release(m);
    EndOfASlice(m);
    CpuLoop(m);
    EndOfASlice(m);
    CpuLoop(m);
    EXPECT_TRUE(host.sleeps.empty());
    EXPECT_EQ(m.PacingOn, 0);
  }
}

// A fast tape load with the speaker in use: slices end unpaced and their
// sound piles up in the buffer. The first paced slice end hands over only
// the newest part of the pile, so that the device holds its 50 ms, and from
// then on every paced slice takes its time.
TEST(SliceHook, WhatAnUnpacedStretchPiledUpIsCutToTheQueuesTarget) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  m.Config.uspori = 1;
  host.logging = false;
  host.renderCost = 1;
  m.SliceStartTick = host.now;
  std::vector<uint8_t> pile;
  for (int slice = 0; slice < 400; ++slice) {  // 176,400 samples: eight seconds
    AppendSamples(m, static_cast<uint8_t>(slice), 441);
    pile.insert(pile.end(), 441, static_cast<uint8_t>(slice));
    m.PacingOn = 0;  // the tape input lifts pacing in every slice
    EndOfASlice(m, 0);
    CpuLoop(m);
  }
  ASSERT_TRUE(host.audio.blocks.empty());
  EXPECT_EQ(host.stream, pile);  // the recording has it all
  host.renderCost = 0;
  constexpr int32_t PerSlice = 300;
  const uint32_t start = host.now;
  std::vector<uint32_t> durations;
  for (int slice = 0; slice < 10; ++slice) {
    AppendSamples(m, 0xAA, PerSlice);
    EndOfASlice(m, 0);
    const uint32_t sliceStart = m.SliceStartTick;
    CpuLoop(m);
    durations.push_back(host.now - sliceStart);
  }
  ASSERT_EQ(host.audio.blocks.size(), 10u);
  // The newest samples of the pile, oldest first, then the slice's own.
  std::vector<uint8_t> first(SoundQueue::Target, 0xAA);
  std::copy(pile.end() - (SoundQueue::Target - PerSlice), pile.end(), first.begin());
  EXPECT_EQ(host.audio.blocks[0], first);
  for (size_t s = 1; s < host.audio.blocks.size(); ++s)
    EXPECT_NEAR(static_cast<double>(host.audio.blocks[s].size()), 300.0, 8.0) << s;
  // Slices without cycles of their own: each takes the shortest time.
  EXPECT_EQ(durations, std::vector<uint32_t>(10, PaceSchedule::MinSliceMs));
  EXPECT_EQ(host.now - start, 10 * PaceSchedule::MinSliceMs);
}

// Only samples of earlier slices are dropped while the device's queue is
// in reach: a paced slice that makes more than the target by itself hands
// it all over, and a pile meeting a full device queue is dropped whole.
TEST(SliceHook, APacedSlicesOwnSoundIsNeverDropped) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  m.Config.uspori = 1;
  m.PacingOn = 1;
  host.logging = false;
  m.SliceStartTick = host.now;
  AppendSamples(m, 1, 3000);
  EndOfASlice(m, 0);
  CpuLoop(m);
  ASSERT_EQ(host.audio.blocks.size(), 1u);
  EXPECT_EQ(host.audio.blocks[0], std::vector<uint8_t>(3000, 1));
  AppendSamples(m, 2, 5000);
  m.PacingOn = 0;
  EndOfASlice(m, 0);
  CpuLoop(m);  // unpaced: 5000 samples piled up
  host.audio.draining = false;
  AppendSamples(m, 3, 100);
  EndOfASlice(m, 0);
  CpuLoop(m);
  ASSERT_EQ(host.audio.blocks.size(), 2u);
  EXPECT_EQ(host.audio.blocks[1], std::vector<uint8_t>(100, 3));
}

TEST(SliceHook, ADeviceThatDoesNotDrainCannotHoldTheMachine) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  m.Config.uspori = 1;
  m.PacingOn = 1;
  host.audio.draining = false;
  AppendSamples(m, 0, 5000);
  m.SliceStartTick = host.now;
  EndOfASlice(m);
  const uint32_t start = host.now;
  CpuLoop(m);
  EXPECT_EQ(host.now - start, 20u);
}

// The program reads the tape address while 0x0010 holds a non-zero byte.
//   0200 LDA $10 / BEQ +3 / LDA $87FF / JMP $0200
constexpr std::initializer_list<uint8_t> TapeReader = {0xA5, 0x10, 0xF0, 0x03, 0xAD, 0xFF, 0x87, 0x4C, 0x00, 0x02};

TEST(Run, AFastTapeReadLiftsPacingForThatSliceOnly) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, TapeReader);
  m.Memory[0x10] = 0;
  m.Config.uspori = 1;
  m.Config.turbo = 1;
  m.PacingOn = 1;
  int slice = 0;
  host.onMessages = [&] {
    ++slice;
    // Slice 3 reads the tape; each slice starts at the top of the loop, so
    // no read straggles into the next one.
    if (slice == 2) m.Memory[0x10] = 1;
    if (slice == 3) m.Memory[0x10] = 0;
    m.Cpu.PC = 0x0200;
    if (slice == 5) Stop(m);
  };
  lurak::Run(m);
  const auto slices = Slices(host.log);
  ASSERT_GE(slices.size(), 5u);
  for (int s = 0; s < 5; ++s) {
    const bool paced = s != 2;
    EXPECT_EQ(Has(slices[s], "write"), paced) << "slice " << s + 1;
    EXPECT_EQ(Has(slices[s], "sleep"), paced) << "slice " << s + 1;
  }
}

// 0200 INC $0300 / LDA $6000 / STA $0302 / LDA #$55 / STA $6000 / JMP $020E
constexpr std::initializer_list<uint8_t> ScreenProbe = {0xEE, 0x00, 0x03, 0xAD, 0x00, 0x60, 0x8D, 0x02, 0x03,
                                                        0xA9, 0x55, 0x8D, 0x00, 0x60, 0x4C, 0x0E, 0x02};

TEST(Run, RunAfterStopKeepsRamButBlanksTheScreen) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, ScreenProbe);
  host.onMessages = [&] { Stop(m); };
  lurak::Run(m);
  EXPECT_EQ(m.Memory[0x0300], 0x00);
  EXPECT_EQ(m.Memory[0x0302], 0xFF);
  EXPECT_TRUE(std::all_of(m.Memory.begin() + 0x6000, m.Memory.begin() + 0x8000, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(m.FrameBitmap.begin(), m.FrameBitmap.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(m.Cpu.PC, 0x020E);  // CpuRun returned without another instruction
  m.SpeakerLevel = 255;
  uint8_t levelInRun = 1;
  host.onMessages = [&] {
    levelInRun = m.SpeakerLevel;
    Stop(m);
  };
  lurak::Run(m);
  EXPECT_EQ(levelInRun, 0);
  EXPECT_EQ(m.Memory[0x0300], 0x01);
  EXPECT_EQ(m.Memory[0x0302], 0x00);
}

TEST(Run, RunAndStopDriveTheSoundAndTheToolbar) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {0x4C, 0x00, 0x02});
  m.Config.uspori = 0;
  m.PacingOn = 0;
  host.log.clear();
  host.onMessages = [&] {
    EXPECT_TRUE(host.toolbarRunning);
    EXPECT_EQ(m.RunState, ReqNone);
    host.log.push_back("-- stop");
    Stop(m);
  };
  host.statusText = "x";
  lurak::Run(m);
  const std::vector<std::string> want = {"open",  "toolbar running", "ticks",     "present", "messages", "-- stop",
                                         "close", "toolbar stopped", "status ''", "present", "ticks"};
  EXPECT_EQ(host.log, want);
  EXPECT_EQ(m.RunState, ReqStop);
  EXPECT_TRUE(CloseQuery(m));
}

// The program ends the run itself: a stop request waiting in PendingInt,
// which only a loaded record brings, is delivered after CLI or PLP without
// the slice hook. Whatever ends CpuRun, the machine is left as Stop leaves
// it, and runs again.
// What the snapshot loaded in the first slice holds, besides PendingInt 3.
struct ProgramStop {
  const char* name;
  uint16_t pc;
  uint8_t p;
  uint8_t s;
  uint8_t cliPending;
};

const ProgramStop ProgramStops[] = {
    // Loaded in the middle of the delay: it ends where the slice would.
    {"LoadedDuringTheDelay", 0x0200, 0x20, 0xFF, 1},
    // 0210 CLI / JMP $0211
    {"CliClearingI", 0x0210, 0x24, 0xFF, 0},
    // 0220 PLP / JMP $0221, pulling 0x20
    {"PlpClearingI", 0x0220, 0x24, 0xFE, 0},
};

TEST(Run, WhenTheProgramEndsTheRunTheMachineStopsAsAfterStop) {
  for (const ProgramStop& c : ProgramStops) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    Machine m(".", host);
    test::LoadProgram(m, {0x4C, 0x00, 0x02});
    const uint8_t tail[] = {0x58, 0x4C, 0x11, 0x02};
    std::copy(std::begin(tail), std::end(tail), m.Memory.begin() + 0x0210);
    const uint8_t plp[] = {0x28, 0x4C, 0x21, 0x02};
    std::copy(std::begin(plp), std::end(plp), m.Memory.begin() + 0x0220);
    m.Memory[0x01FF] = 0x20;
    m.Memory[0x6000] = 0xFF;
    host.onMessages = [&] {
      CpuState loaded{};
      loaded.PC = c.pc;
      loaded.P = c.p;
      loaded.S = c.s;
      loaded.PendingInt = ReqStop;
      loaded.CliPending = c.cliPending;
      loaded.SavedBudget = 5000;
      loaded.Budget = 12345;
      loaded.Period = m.Cpu.Period;  // a load keeps the running Period
      m.Cpu = loaded;
      host.log.clear();
    };
    lurak::Run(m);
    EXPECT_EQ(host.deliveries, 1);  // no slice end came after the load
    EXPECT_EQ(m.RunState, ReqStop);
    EXPECT_TRUE(CloseQuery(m));
    EXPECT_FALSE(host.toolbarRunning);
    // The end of the slice hook, then what Stop does.
    const std::vector<std::string> stop = {"ticks", "close", "toolbar stopped", "status ''", "present"};
    EXPECT_EQ(host.log, stop);
    EXPECT_TRUE(std::all_of(m.Memory.begin() + 0x6000, m.Memory.begin() + 0x8000, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(m.FrameBitmap.begin(), m.FrameBitmap.end(), [](uint8_t b) { return b == 0; }));
    host.onMessages = [&] {
      EXPECT_TRUE(host.toolbarRunning);
      Stop(m);
    };
    lurak::Run(m);
    EXPECT_EQ(host.deliveries, 2);
    EXPECT_TRUE(CloseQuery(m));
  }
}

// 0200 INC $0300 / JMP $0203
constexpr std::initializer_list<uint8_t> CountStarts = {0xEE, 0x00, 0x03, 0x4C, 0x03, 0x02};

TEST(Run, ResetFreezesForASecondThenRestartsFromTheVector) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, CountStarts);
  int depth = 0, slice = 0;
  uint8_t stateDuringDelivery = 0xEE;
  host.onMessages = [&] {
    if (depth > 0) {
      stateDuringDelivery = m.RunState;
      host.log.push_back("-- nested");
      return;
    }
    ++depth;
    ++slice;
    if (slice == 1) {
      m.Cpu.A = 0x42;
      host.log.clear();
      Reset(m);
      EXPECT_EQ(m.RunState, ReqNone);
      EXPECT_EQ(m.Cpu.PC, 0x0200);
      EXPECT_EQ(m.Cpu.A, 0);
      EXPECT_EQ(m.Cpu.Budget, m.Cpu.Period);
      const std::vector<std::string> want = {"messages", "-- nested", "sleep 1000"};
      EXPECT_EQ(host.log, want);
    }
    if (slice == 3) Stop(m);
    --depth;
  };
  lurak::Run(m);
  EXPECT_EQ(stateDuringDelivery, ReqStop);
  EXPECT_EQ(m.Memory[0x0300], 0x01);  // started twice
  EXPECT_EQ(slice, 3);
}

// 0200 STA $8800 / loop: LDA $877E / STA $0300 / JMP loop
// One speaker write at the start, then the row of A and S read over and over.
constexpr std::initializer_list<uint8_t> SpeakerThenKeys = {0x8D, 0x00, 0x88, 0xAD, 0x7E, 0x87,
                                                            0x8D, 0x00, 0x03, 0x4C, 0x03, 0x02};

// What a run before may have left behind, one thing at a time. Run starts
// the sound afresh (level 0, no samples, the stream from cycle 0) and keeps
// the held keys, so the stream is the same whatever came before.
struct LeftOver {
  const char* name;
  void (*leave)(Machine&);
  uint8_t row;  // what the program reads at 0x877E
};

const LeftOver LeftOvers[] = {
    {"Nothing", [](Machine&) {}, 0xF0},
    {"SamplesNotHandedOver", [](Machine& m) { AppendSamples(m, 0x55, 500); }, 0xF0},
    {"SpeakerHigh", [](Machine& m) { m.SpeakerLevel = 255; }, 0xF0},
    {"TimeOfTheRunBefore", [](Machine& m) { m.RunCycles = 1234567; }, 0xF0},
    {"AKeyHeld", [](Machine& m) { FormKeyDown(m, 'A'); }, 0xD0},
};

TEST(Run, StartsTheSoundAfreshAndKeepsTheHeldKeys) {
  for (const LeftOver& c : LeftOvers) {
    FakeHost host;
    Machine m(".", host);
    test::LoadProgram(m, SpeakerThenKeys);
    m.Config.uspori = 1;
    m.PacingOn = 1;
    c.leave(m);
    host.onMessages = [&] { Stop(m); };
    lurak::Run(m);
    // From cycle 0 at level 0: the first write, 4 cycles in, leaves 41 of
    // the first sample's 45 cycles high; then the level holds.
    std::vector<uint8_t> want(m.RunCycles / 45, 255);
    want[0] = SampleStream::Mean(41);
    EXPECT_EQ(host.stream, want) << c.name;
    EXPECT_EQ(m.Memory[0x0300], c.row) << c.name;
  }
}

// Reset restarts the program but leaves the speaker, the samples and the
// keys alone; a key-up lets go of its own key only.
TEST(Run, ResetKeepsTheSpeakerAndTheKeysAndAKeyUpReleasesOneKey) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, SpeakerThenKeys);
  m.Config.uspori = 1;
  m.PacingOn = 1;
  int depth = 0, slice = 0;
  std::vector<uint8_t> rows;  // what the program read in each slice
  host.onMessages = [&] {
    if (depth > 0) return;
    ++depth;
    ++slice;
    rows.push_back(m.Memory[0x0300]);
    if (slice == 1) {
      FormKeyDown(m, 'A');
      FormKeyDown(m, 'S');
      FormKeyDown(m, VkShift);
      Reset(m);  // the speaker stays high: the first write flipped it
    }
    if (slice == 2) FormKeyUp(m, 'S');
    if (slice == 3) Stop(m);
    --depth;
  };
  lurak::Run(m);
  EXPECT_EQ(rows, (std::vector<uint8_t>{0xF0, 0x90, 0xD0}));
  EXPECT_EQ(m.ReadKeyMatrix(0x87FB), 0xD0);  // Shift still held
  // The first write of each start: from level 0 after Run; after Reset the
  // level stays high and the first write flips it low, and the machine's
  // time goes on across the reset's second.
  ASSERT_GE(host.stream.size(), 445u * 2);
  EXPECT_EQ(host.stream[0], SampleStream::Mean(41));
  EXPECT_EQ(host.stream[1], 255);
  EXPECT_EQ(host.stream.size(), m.RunCycles / 45);
  const size_t second = 20000 / 45 + 1;  // a sample of the second slice
  EXPECT_EQ(host.stream[second], 0);
}

TEST(Run, AStopDuringResetsEventDeliveryWins) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, CountStarts);
  int depth = 0, deliveries = 0;
  host.onMessages = [&] {
    ++deliveries;
    if (depth > 0) {
      Stop(m);
      return;
    }
    ++depth;
    Reset(m);
    EXPECT_EQ(m.RunState, ReqStop);
    EXPECT_EQ(m.Cpu.PC, 0x0203);  // not reset
    --depth;
  };
  lurak::Run(m);
  EXPECT_EQ(deliveries, 2);  // the run ended with that slice
  EXPECT_FALSE(host.toolbarRunning);
  EXPECT_EQ(m.RunState, ReqStop);
  EXPECT_EQ(m.Memory[0x0300], 0x00);  // started once
}

TEST(Run, CloseIsRefusedWhileRunning) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {0x4C, 0x00, 0x02});
  EXPECT_TRUE(CloseQuery(m));
  bool mayClose = true;
  host.onMessages = [&] {
    mayClose = CloseQuery(m);
    Stop(m);
  };
  lurak::Run(m);
  EXPECT_FALSE(mayClose);
  EXPECT_TRUE(CloseQuery(m));
}

TEST(FormCreate, BringsUpTheMachineFromTheSettingsAndTheRomSet) {
  const test::TempDir dir;
  std::vector<uint8_t> bas(8192), crt(8192);
  for (size_t i = 0; i < 8192; ++i) {
    bas[i] = static_cast<uint8_t>(i);
    crt[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  test::WriteBytes(dir / "bas13.rom", bas);
  test::WriteBytes(dir / "crt13.rom", crt);
  FakeHost host;
  Machine m(dir.Path(), host);
  m.Cpu.A = 9;
  m.RunState = ReqNone;
  FormCreate(m);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(host.caption, std::string("Lurak emulator - verzija ") + ProgramVersion);
  EXPECT_EQ(m.VersionText, ProgramVersion);
  EXPECT_EQ(m.RunState, ReqStop);
  EXPECT_EQ(MachineRef, &m);
  EXPECT_TRUE(fs::exists(dir / "LurakEmulator.ini"));
  EXPECT_EQ(m.Config.aktivni, 2);
  EXPECT_EQ(m.PacingOn, 1);
  EXPECT_EQ(m.Cpu.Period, 20000);
  EXPECT_EQ(m.Cpu.A, 0);
  EXPECT_EQ(m.Cpu.Budget, 0);
  EXPECT_EQ(m.TapePos, 0);
  EXPECT_EQ(m.TapeBitMask, 1);
  EXPECT_TRUE(std::equal(bas.begin(), bas.end(), m.Memory.begin() + 0xC000));
  EXPECT_TRUE(std::equal(crt.begin(), crt.end(), m.Memory.begin() + 0xE000));
  EXPECT_TRUE(std::all_of(m.Memory.begin(), m.Memory.begin() + 0xC000, [](uint8_t b) { return b == 0xFF; }));
  const std::vector<std::string> order = {"caption", "settings read", "size"};
  std::vector<std::string> seen;
  for (const std::string& e : host.log)
    if (e == "caption" || e == "settings read" || e == "size") seen.push_back(e);
  EXPECT_EQ(seen, order);
}

TEST(FormCreate, MissingRomImagesShowTheErrorAndLeaveTheMachineStopped) {
  const test::TempDir dir;
  FakeHost host;
  Machine m(dir.Path(), host);
  FormCreate(m);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], "File not found");
  EXPECT_EQ(m.RunState, ReqStop);
  EXPECT_TRUE(CloseQuery(m));
  Close(m);  // closing still writes the settings
  EXPECT_EQ(host.errors.size(), 1u);
}

TEST(FormCreate, ASettingsFileThatCannotBeCreatedSkipsTheLaterSteps) {
  const test::TempDir dir;
  const fs::path notAFolder = dir / "file";
  std::ofstream(notAFolder) << "x";
  FakeHost host;
  Machine m(notAFolder.string(), host);
  FormCreate(m);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_FALSE(Has(host.log, "settings read"));
  EXPECT_FALSE(Has(host.log, "size"));
  EXPECT_EQ(m.RunState, ReqStop);
  EXPECT_EQ(m.Cpu.Period, 20000);
}

TEST(Close, AnUnwritableSettingsFileShowsTheError) {
  const test::TempDir dir;
  FakeHost host;
  Machine m(dir.Path(), host);
  FormCreate(m);
  host.errors.clear();
  fs::remove(dir / "LurakEmulator.ini");
  fs::create_directory(dir / "LurakEmulator.ini");  // a folder where the file should be
  Close(m);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find("LurakEmulator.ini"), std::string::npos) << host.errors[0];
}

}  // namespace
}  // namespace lurak
