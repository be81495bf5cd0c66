// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "MachineTestUtil.h"
#include "machine/Keyboard.h"
#include "machine/RunControl.h"
#include "machine/SliceStep.h"

namespace lurak {
namespace {

using test::FakeHost;

// 0200 INC $0300 / LDA $87FB / LDA $877E / STA $6001 / STA $8800
//      LDA $0300 / STA $6000 / JMP $0200
// Counts, reads the keyboard rows of Shift and A (so that typing goes on),
// flips the speaker and draws on the screen in every pass.
constexpr std::initializer_list<uint8_t> Busy = {0xEE, 0x00, 0x03, 0xAD, 0xFB, 0x87, 0xAD, 0x7E,
                                                 0x87, 0x8D, 0x01, 0x60, 0x8D, 0x00, 0x88, 0xAD,
                                                 0x00, 0x03, 0x8D, 0x00, 0x60, 0x4C, 0x00, 0x02};

// Everything a slice end leaves behind that a front end could tell apart.
struct Outcome {
  std::array<uint8_t, sizeof(CpuState)> cpu{};
  MemoryArray memory{};
  std::array<uint8_t, 8192> frame{};
  std::vector<std::vector<uint8_t>> sound;
  std::vector<uint8_t> stream;  // the machine's sound stream (the device's
                                // queue depends on who paces)
  uint64_t sliceNumber = 0;
  size_t typingLeft = 0;
  uint64_t debuggerCycles = 0;
  std::array<uint8_t, 256> keys{};
};

// Inside the slice hook the budget is not yet refilled; the record is
// compared as the hook's return leaves it.
Outcome Capture(const Machine& m, const FakeHost& host) {
  Outcome o;
  CpuState cpu = m.Cpu;
  cpu.Budget = cpu.Period;
  std::memcpy(o.cpu.data(), &cpu, sizeof(CpuState));
  o.memory = m.Memory;
  o.frame = m.FrameBitmap;
  o.sound = host.audio.blocks;
  o.stream = host.stream;
  o.sliceNumber = m.SliceNumber;
  o.typingLeft = m.Typing.Remaining();
  o.debuggerCycles = m.Debug.cyclesSinceStop;
  o.keys = m.KeyState;
  return o;
}

void Prepare(Machine& m, int32_t uspori) {
  test::LoadProgram(m, Busy);
  m.Config.uspori = uspori;
  m.PacingOn = uspori;
  m.Typing.Add("AaA");
}

// Slice for slice, the step leaves the machine exactly as the nested run
// does, paced or not: same registers, memory, picture, sound blocks, keys,
// typing and counts. Only the pacing wait and the event delivery are gone.
TEST(RunSlice, SliceForSliceTheSameMachineAsTheNestedRun) {
  constexpr int Slices = 20;
  for (const int32_t uspori : {1, 0}) {
    SCOPED_TRACE(uspori);
    Outcome nested;
    {
      FakeHost host;
      Machine m(".", host);
      Prepare(m, uspori);
      int delivered = 0;
      host.onMessages = [&] {
        if (++delivered < Slices) return;
        nested = Capture(m, host);
        Stop(m);
      };
      lurak::Run(m);
      ASSERT_EQ(delivered, Slices);
    }
    FakeHost host;
    Machine m(".", host);
    Prepare(m, uspori);
    BeginRun(m);
    host.log.clear();
    for (int i = 0; i < Slices; ++i)
      ASSERT_EQ(RunSlice(m), uspori == 1 ? SliceEnd::Paced : SliceEnd::Unpaced) << "slice " << i;
    const Outcome stepped = Capture(m, host);
    EXPECT_EQ(stepped.cpu, nested.cpu);
    EXPECT_TRUE(stepped.memory == nested.memory);
    EXPECT_TRUE(stepped.frame == nested.frame);
    EXPECT_EQ(stepped.stream, nested.stream);
    EXPECT_EQ(stepped.sound.size(), nested.sound.size());
    EXPECT_EQ(stepped.sliceNumber, nested.sliceNumber);
    EXPECT_EQ(stepped.typingLeft, nested.typingLeft);
    EXPECT_EQ(stepped.debuggerCycles, nested.debuggerCycles);
    EXPECT_TRUE(stepped.keys == nested.keys);
    // The run did something worth comparing: typing finished, the picture
    // and the sound are there (handed to the device when paced).
    EXPECT_EQ(stepped.typingLeft, 0u);
    EXPECT_NE(m.FrameBitmap[0], 0);
    EXPECT_EQ(stepped.sound.size(), uspori == 1 ? static_cast<size_t>(Slices) : 0u);
    EXPECT_EQ(stepped.stream.size(), m.RunCycles / 45);
    EXPECT_EQ(host.deliveries, 0);
    EXPECT_TRUE(host.sleeps.empty());
    EXPECT_EQ(m.RunState, ReqNone);
  }
}

// Each call is one slice, whatever the caller does in between: keys it
// delivers take effect as they would at the nested run's event delivery.
TEST(RunSlice, OneCallIsOneSliceAndKeysBetweenCallsReachTheMatrix) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, Busy);
  BeginRun(m);
  const uint64_t first = m.SliceNumber;
  const uint64_t before = m.Debug.cyclesSinceStop;
  EXPECT_EQ(RunSlice(m), SliceEnd::Unpaced);
  EXPECT_EQ(m.SliceNumber, first + 1);
  EXPECT_GE(m.Debug.cyclesSinceStop - before, static_cast<uint64_t>(DefaultPeriod));
  EXPECT_LT(m.Debug.cyclesSinceStop - before, static_cast<uint64_t>(DefaultPeriod) + 7);
  FormKeyDown(m, 'A');
  FormKeyUp(m, 'A');  // a tap between two slices still lasts a whole slice
  RunSlice(m);
  EXPECT_EQ(m.Memory[0x6001], 0xD0);
  RunSlice(m);
  EXPECT_EQ(m.Memory[0x6001], 0xF0);
}

// A fast tape read, fast mode or a paced setting: the slice says which it
// was, and pacing goes back to the setting for the next one.
TEST(RunSlice, TellsWhetherTheSliceWasPaced) {
  struct Case {
    int32_t uspori;
    int32_t pacingOn;
    SliceEnd want;
  };
  for (const Case c : {Case{1, 1, SliceEnd::Paced}, Case{1, 0, SliceEnd::Unpaced}, Case{0, 0, SliceEnd::Unpaced}}) {
    SCOPED_TRACE(c.uspori * 10 + c.pacingOn);
    FakeHost host;
    Machine m(".", host);
    test::LoadProgram(m, Busy);
    m.Config.uspori = c.uspori;
    BeginRun(m);
    m.PacingOn = c.pacingOn;
    host.log.clear();
    EXPECT_EQ(RunSlice(m), c.want);
    EXPECT_EQ(host.audio.blocks.size(), c.want == SliceEnd::Paced ? 1u : 0u);
    EXPECT_EQ(m.PacingOn, c.uspori);
  }
}

// 0200 CLI / JMP $0201, run with a stop request waiting in PendingInt (as a
// loaded snapshot brings one): the program ends the run before the slice
// end, and the machine stops as Stop leaves it.
TEST(RunSlice, WhenTheProgramEndsTheRunTheMachineStops) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {0x58, 0x4C, 0x01, 0x02});
  m.Memory[0x6000] = 0xFF;
  BeginRun(m);
  m.Cpu.P |= FlagI;
  m.Cpu.PendingInt = ReqStop;
  const uint32_t stops = m.StopCount;
  const uint64_t slice = m.SliceNumber;
  EXPECT_EQ(RunSlice(m), SliceEnd::Stopped);
  EXPECT_EQ(m.SliceNumber, slice);
  EXPECT_EQ(m.StopCount, stops + 1);
  EXPECT_EQ(m.RunState, ReqStop);
  EXPECT_FALSE(host.toolbarRunning);
  EXPECT_EQ(m.Memory[0x6000], 0);
  EXPECT_TRUE(CloseQuery(m));
}

// Stopped, nothing runs: the processor stays where it stood.
TEST(RunSlice, AStoppedMachineDoesNotRun) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, Busy);
  BeginRun(m);
  RunSlice(m);
  Stop(m);
  const uint8_t count = m.Memory[0x0300];
  const uint16_t pc = m.Cpu.PC;
  host.log.clear();
  EXPECT_EQ(RunSlice(m), SliceEnd::Stopped);
  EXPECT_EQ(m.Memory[0x0300], count);
  EXPECT_EQ(m.Cpu.PC, pc);
  EXPECT_TRUE(host.log.empty());
}

}  // namespace
}  // namespace lurak
