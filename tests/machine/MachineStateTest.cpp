// SPDX-License-Identifier: MIT
// The machine's state as one value: a reset gives exactly what a new
// machine holds, and a copy taken between two slices, put back, makes the
// machine do again exactly what it did from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "FakeHost.h"
#include "MachineTestUtil.h"
#include "machine/Keyboard.h"
#include "machine/RunControl.h"
#include "machine/Sound.h"
#include "machine/TapePlayer.h"

namespace lurak {
namespace {

using test::FakeHost;

// A program that keeps every device busy: it reads the tape input and the
// keyboard row of A, folds what it reads into RAM, writes the speaker and
// screen memory, and counts its rounds.
//   0200 LDA $87FF / EOR $00 / STA $00     tape
//        LDA $877E / CLC / ADC $01 / STA $01  keyboard
//        STA $8800                         speaker
//        STA $6000,X / INX                 screen
//        INC $02 / BNE 0200 / INC $03 / JMP 0200
const std::initializer_list<uint8_t> BusyProgram = {0xAD, 0xFF, 0x87, 0x45, 0x00, 0x85, 0x00, 0xAD, 0x7E, 0x87, 0x18,
                                                    0x65, 0x01, 0x85, 0x01, 0x8D, 0x00, 0x88, 0x9D, 0x00, 0x60, 0xE8,
                                                    0xE6, 0x02, 0xD0, 0xE6, 0xE6, 0x03, 0x4C, 0x00, 0x02};

// The machine set up to run BusyProgram with a tape playing (tones on),
// text being typed and the debugger's counter running.
void SetUpBusyMachine(Machine& m, int32_t uspori) {
  test::LoadProgram(m, BusyProgram);
  m.Config.uspori = uspori;
  m.Config.zvuk = 1;
  m.PacingOn = uspori;
  std::vector<uint8_t> tape(TapeDirectorySize + 4000);
  for (size_t i = 0; i < tape.size(); ++i) tape[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
  LoadTapeImage(m, tape.data(), tape.size());
  m.TapePos = TapeDirectorySize;
  m.Typing.Add("aaaaaaaa");
}

// What the machine is between two slices, whole.
struct Saved {
  MachineState state;
  MemoryArray memory;
  std::vector<uint8_t> sound;
  bool operator==(const Saved&) const = default;
};

Saved Save(const Machine& m) {
  return {m.State(), m.Memory, std::vector<uint8_t>(m.SoundBuffer.get(), m.SoundBuffer.get() + SoundBufferSize)};
}

void Restore(Machine& m, const Saved& s) {
  m.State() = s.state;
  m.Memory = s.memory;
  std::copy(s.sound.begin(), s.sound.end(), m.SoundBuffer.get());
}

TEST(MachineState, RenewGivesExactlyWhatANewMachineHolds) {
  FakeHost host;
  Machine m(".", host);
  m.Debug.SetBreakpoint(0x1234, true);
  SetUpBusyMachine(m, 0);
  // Half a keystroke waiting at the stop, and a command left for the debugger.
  int slices = 0;
  host.onMessages = [&] {
    if (++slices == 5) {
      FormKeyDown(m, 'B');
      FormKeyUp(m, 'B');
      FormKeyDown(m, 'C');
      m.Debug.Command(StepMode::RunTo, 0x4321);
      Stop(m);
    }
  };
  lurak::Run(m);
  m.DumpStart = 0x100;
  m.Typing.Add("Q");
  // Every part of the machine has moved away from a new machine's.
  const MachineState fresh;
  ASSERT_NE(m.Cpu, fresh.Cpu);
  ASSERT_NE(m.TapePos, fresh.TapePos);
  ASSERT_NE(m.TapeImage[TapeDirectorySize], 0);
  ASSERT_NE(m.SoundLength, fresh.SoundLength);
  ASSERT_GT(std::count(m.SoundBuffer.get(), m.SoundBuffer.get() + SoundBufferSize, uint8_t{240}), 0);
  ASSERT_NE(m.KeyState, fresh.KeyState);
  ASSERT_NE(m.KeyReadSlice, fresh.KeyReadSlice);
  ASSERT_NE(m.Typing, fresh.Typing);
  ASSERT_NE(m.Config, fresh.Config);
  ASSERT_NE(m.StopCount, fresh.StopCount);
  ASSERT_NE(m.SliceNumber, fresh.SliceNumber);
  ASSERT_NE(m.Memory[0x02], 0xFF);
  ASSERT_NE(m.Debug.cyclesSinceStop, 0u);
  ASSERT_EQ(m.Debug.Mode(), StepMode::RunTo);

  m.Renew();
  EXPECT_TRUE(m.State() == fresh);
  EXPECT_EQ(m.Cpu.Period, DefaultPeriod);
  EXPECT_EQ(m.RunState, ReqStop);
  EXPECT_TRUE(std::all_of(m.Memory.begin(), m.Memory.end(), [](uint8_t b) { return b == 0xFF; }));
  EXPECT_TRUE(std::all_of(m.TapeImage.get(), m.TapeImage.get() + TapeImageSize, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(
      std::all_of(m.SoundBuffer.get(), m.SoundBuffer.get() + SoundBufferSize, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(static_cast<const DebugRunState&>(m.Debug) == DebugRunState{});
  EXPECT_EQ(m.Debug.Mode(), StepMode::None);
  // The user's breakpoints are not the machine's: they stay.
  EXPECT_TRUE(m.Debug.HasBreakpoint(0x1234));
  EXPECT_EQ(MachineRef, &m);
}

// A copy of the state between two slices, put back later, makes the
// machine run those slices again exactly: the tape in mid-pulse, the keys
// being typed, the speaker's level and its samples, the slice numbers all
// live in the copy, and nothing outside it steers the machine.
TEST(MachineState, ACopyPutBackRunsTheSameSlicesAgain) {
  for (const int32_t uspori : {0, 1}) {
    SCOPED_TRACE(uspori);
    FakeHost host;
    Machine m(".", host);
    SetUpBusyMachine(m, uspori);
    Saved at3, at9, again9;
    std::vector<std::vector<uint8_t>> blocksFrom3;
    int slices = 0;
    host.onMessages = [&] {
      ++slices;
      if (slices == 3) {
        at3 = Save(m);
        host.audio.blocks.clear();
      } else if (slices == 9) {
        at9 = Save(m);
        blocksFrom3 = host.audio.blocks;
        host.audio.blocks.clear();
        Restore(m, at3);
      } else if (slices == 15) {
        again9 = Save(m);
        Stop(m);
      }
    };
    lurak::Run(m);
    ASSERT_EQ(slices, 15);
    // The stretch did move the machine: the tape, the typing and the sound.
    ASSERT_NE(at3.state.TapePos, at9.state.TapePos);
    ASSERT_NE(at3.state.Typing.Remaining(), at9.state.Typing.Remaining());
    ASSERT_NE(at3.state.KeyReadSlice, at9.state.KeyReadSlice);
    ASSERT_NE(at3.memory, at9.memory);
    // The host's clock is no part of what the machine does: it has moved on.
    again9.state.SliceStartTick = at9.state.SliceStartTick;
    EXPECT_TRUE(again9 == at9);
    // Paced, the same sound was handed to the device.
    EXPECT_EQ(host.audio.blocks, blocksFrom3);
    if (uspori == 1) {
      EXPECT_FALSE(blocksFrom3.empty());
    }
  }
}

}  // namespace
}  // namespace lurak
