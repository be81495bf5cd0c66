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

TEST(SliceHook, PacedSliceRunsItsStepsInOrder) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  m.Config.uspori = 1;
  m.PacingOn = 1;
  m.SoundLength = 7;
  m.SliceStartTick = host.now;
  host.renderCost = 4;
  host.log.clear();
  m.RunState = ReqNone;
  EXPECT_EQ(CpuLoop(m), ReqNone);
  const std::vector<std::string> want = {"write 7", "present", "ticks", "sleep 11", "messages", "ticks"};
  EXPECT_EQ(host.log, want);
  EXPECT_EQ(m.SliceStartTick, host.now);
  EXPECT_EQ(m.SoundLength, 0);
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

TEST_P(PacingTest, SleepsOnlyWhenPacedAndNeverEndsAPacedSliceEarly) {
  const PacingCase& c = GetParam();
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  m.Config.uspori = c.uspori;
  m.PacingOn = c.pacingOn;
  m.SliceStartTick = host.now + static_cast<uint32_t>(c.startOffset);
  const uint32_t start = host.now;
  host.renderCost = c.emulateMs;
  uint32_t endOfSleep = 0;
  host.onMessages = [&] { endOfSleep = host.now; };
  CpuLoop(m);
  EXPECT_EQ(Has(host.log, "write"), c.flushes);
  EXPECT_EQ(host.sleeps, c.sleeps);
  EXPECT_EQ(m.PacingOn, c.uspori);
  if (c.pacingOn == 1 && c.startOffset == 0) {
    EXPECT_GE(endOfSleep - start, 15u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacingTest,
    ::testing::Values(PacingCase{"Instant", 1, 1, 0, 0, true, {15}}, PacingCase{"FiveMs", 1, 1, 5, 0, true, {10}},
                      PacingCase{"FourteenMs", 1, 1, 14, 0, true, {1}}, PacingCase{"FifteenMs", 1, 1, 15, 0, true, {}},
                      PacingCase{"Slow", 1, 1, 40, 0, true, {}}, PacingCase{"Unpaced", 0, 0, 0, 0, false, {}},
                      PacingCase{"HandEditedTwo", 2, 2, 0, 0, false, {}},
                      PacingCase{"LiftedByTheTape", 1, 0, 0, 0, false, {}},
                      PacingCase{"StartTickAhead", 1, 1, 0, 5, true, {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SliceHook, ContinuousSoundDoesNotRunAheadOfTheDevice) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  m.Config.uspori = 1;
  m.PacingOn = 1;
  host.logging = false;
  m.SliceStartTick = host.now;
  size_t maxQueued = 0;
  host.onMessages = [&] { maxQueued = std::max(maxQueued, host.audio.Queued()); };
  for (int slice = 0; slice < 200; ++slice) {
    const uint32_t start = m.SliceStartTick;
    m.SoundLength = 441;  // 20 ms of sound per 15 ms slice
    host.sleeps.clear();
    CpuLoop(m);
    uint32_t slept = 0;
    for (uint32_t s : host.sleeps) slept += s;
    ASSERT_GE(slept, 15u) << "slice " << slice;
    ASSERT_GE(host.now - start, 15u);
  }
  // 60 ms of samples at most, plus the block just handed over.
  EXPECT_LE(maxQueued, 1323u + 441u);
  EXPECT_GE(maxQueued, 1000u);
}

// A fast tape load with the speaker in use: slices end unpaced and their
// sound piles up in the buffer. The first paced slice end hands over only
// the newest part of the pile, so that the device holds 60 ms, and from
// then on every paced slice takes its 15 ms again.
TEST(SliceHook, WhatAnUnpacedStretchPiledUpIsCutToSixtyMilliseconds) {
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
    CpuLoop(m);
  }
  ASSERT_TRUE(host.audio.blocks.empty());
  ASSERT_EQ(host.audio.Queued(), 0u);
  host.renderCost = 0;
  constexpr int32_t PerSlice = 300;  // a little less than the 15 ms a slice takes
  std::vector<uint32_t> durations;
  std::vector<size_t> queuedAtEnd;
  host.onMessages = [&] { queuedAtEnd.push_back(host.audio.Queued()); };
  for (int slice = 0; slice < 10; ++slice) {
    AppendSamples(m, 0xAA, PerSlice);
    const uint32_t start = m.SliceStartTick;
    CpuLoop(m);
    durations.push_back(host.now - start);
  }
  ASSERT_EQ(host.audio.blocks.size(), 10u);
  // The newest samples of the pile, oldest first, then the slice's own.
  std::vector<uint8_t> first(pile.end() - (MaxQueuedSamples - PerSlice), pile.end());
  first.insert(first.end(), PerSlice, 0xAA);
  EXPECT_EQ(host.audio.blocks[0], first);
  for (size_t s = 1; s < host.audio.blocks.size(); ++s) EXPECT_EQ(host.audio.blocks[s].size(), 300u) << s;
  EXPECT_EQ(durations, std::vector<uint32_t>(10, 15));
  for (size_t q : queuedAtEnd) EXPECT_LE(q, MaxQueuedSamples);
}

// Only samples of earlier slices are ever dropped: a paced slice that makes
// more than 60 ms of sound by itself hands it all over and waits instead,
// and a pile meeting a full device queue is dropped whole.
TEST(SliceHook, APacedSlicesOwnSoundIsNeverDropped) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  m.Config.uspori = 1;
  m.PacingOn = 1;
  host.logging = false;
  m.SliceStartTick = host.now;
  AppendSamples(m, 1, 3000);
  CpuLoop(m);
  ASSERT_EQ(host.audio.blocks.size(), 1u);
  EXPECT_EQ(host.audio.blocks[0], std::vector<uint8_t>(3000, 1));
  AppendSamples(m, 2, 5000);
  m.PacingOn = 0;
  CpuLoop(m);  // unpaced: 5000 samples piled up
  host.audio.draining = false;
  AppendSamples(m, 3, 100);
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
  m.SoundLength = 5000;
  m.SliceStartTick = host.now;
  const uint32_t start = host.now;
  CpuLoop(m);
  EXPECT_GE(host.now - start, 15u);
  EXPECT_LE(host.now - start, 15u + 100u);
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
// the sound afresh (level 0, no samples, measured from the slice start) and
// keeps the held keys, so the first block is the one sample of the first
// write, at level 0, whatever came before.
struct LeftOver {
  const char* name;
  void (*leave)(Machine&);
  uint8_t row;  // what the program reads at 0x877E
};

const LeftOver LeftOvers[] = {
    {"Nothing", [](Machine&) {}, 0xF0},
    {"SamplesNotHandedOver", [](Machine& m) { AppendSamples(m, 0x55, 500); }, 0xF0},
    {"SpeakerHigh", [](Machine& m) { m.SpeakerLevel = 255; }, 0xF0},
    {"LastWriteOfTheRunBefore", [](Machine& m) { m.LastWriteBudget = 1234; }, 0xF0},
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
    ASSERT_EQ(host.audio.blocks.size(), 1u) << c.name;
    EXPECT_EQ(host.audio.blocks[0], std::vector<uint8_t>{0}) << c.name;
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
  // The first write of each start: level 0 after Run, still 255 after Reset.
  ASSERT_EQ(host.audio.blocks.size(), 3u);
  EXPECT_EQ(host.audio.blocks[0], std::vector<uint8_t>{0});
  EXPECT_EQ(host.audio.blocks[1], std::vector<uint8_t>{255});
  EXPECT_TRUE(host.audio.blocks[2].empty());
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
