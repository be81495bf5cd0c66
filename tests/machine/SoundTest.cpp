// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "FakeHost.h"
#include "MachineTestUtil.h"
#include "machine/Bus.h"
#include "machine/RunControl.h"
#include "machine/Sound.h"

namespace lurak {
namespace {

using test::FakeHost;

// The sound state as Run leaves it.
void RunSoundState(Machine& m) {
  m.SpeakerLevel = 0;
  m.LastWriteBudget = m.Cpu.Period;
  m.SoundLength = 0;
}

struct SpanCase {
  int32_t lastBudget;
  int32_t budget;
  int32_t samples;
};

class SpeakerSpanTest : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpeakerSpanTest, AppendsTheSamplesOfTheSpanAtTheOldLevel) {
  FakeHost host;
  Machine m(".", host);
  RunSoundState(m);
  m.SpeakerLevel = 255;
  m.LastWriteBudget = GetParam().lastBudget;
  m.Cpu.Budget = GetParam().budget;
  m.SpeakerWrite();
  ASSERT_EQ(m.SoundLength, GetParam().samples);
  for (int32_t i = 0; i < m.SoundLength; ++i) EXPECT_EQ(m.SoundBuffer[i], 255);
  EXPECT_EQ(m.LastWriteBudget, GetParam().budget);
  EXPECT_EQ(m.SpeakerLevel, 0);
}

INSTANTIATE_TEST_SUITE_P(Spans, SpeakerSpanTest,
                         ::testing::Values(SpanCase{20000, 19990, 1},   // 10 cycles into the slice
                                           SpanCase{1000, 956, 1},      // 44 apart
                                           SpanCase{1000, 955, 2},      // 45
                                           SpanCase{1000, 911, 2},      // 89
                                           SpanCase{1000, 910, 3},      // 90
                                           SpanCase{1000, 1000, 1},     // the same instruction
                                           SpanCase{-4, 40, 1},         // d = -44: trunc(-0.98) is 0
                                           SpanCase{-5, 40, 0},         // d = -45: nothing
                                           SpanCase{-7, 19000, 0},      // far behind: nothing
                                           SpanCase{20000, -7, 445}));  // a whole slice and the overshoot

TEST(Speaker, FirstWriteOfARunAppendsOneSampleOfZero) {
  FakeHost host;
  Machine m(".", host);
  RunSoundState(m);
  m.Cpu.Budget = 19990;
  BusWrite(SpeakerAddress, 0x00);
  ASSERT_EQ(m.SoundLength, 1);
  EXPECT_EQ(m.SoundBuffer[0], 0);
  EXPECT_EQ(m.SpeakerLevel, 255);
}

TEST(Speaker, EveryWriteFlipsWhateverTheValueAndLeavesMemoryAlone) {
  FakeHost host;
  Machine m(".", host);
  RunSoundState(m);
  const uint8_t values[] = {0x00, 0xFF, 0xFF, 0x01};
  const uint8_t levels[] = {255, 0, 255, 0};
  int32_t budget = 20000;
  for (int i = 0; i < 4; ++i) {
    budget -= 100;
    m.Cpu.Budget = budget;
    BusWrite(SpeakerAddress, values[i]);
    EXPECT_EQ(m.SpeakerLevel, levels[i]);
  }
  EXPECT_EQ(BusRead(SpeakerAddress), 0xFF);
  // 100 cycles apart: 3 samples each, at the level before each flip.
  const std::vector<uint8_t> want = {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255};
  EXPECT_EQ(std::vector<uint8_t>(m.SoundBuffer.get(), m.SoundBuffer.get() + m.SoundLength), want);
}

TEST(Speaker, FlushHandsOverTheBlockAndStartsAfresh) {
  FakeHost host;
  Machine m(".", host);
  RunSoundState(m);
  m.Cpu.Budget = 19000;
  m.SpeakerWrite();
  FlushSound(m);
  FlushSound(m);  // a slice without samples: an empty block all the same
  ASSERT_EQ(host.audio.blocks.size(), 2u);
  EXPECT_EQ(host.audio.blocks[0].size(), 23u);  // trunc(1000 / 45) + 1
  EXPECT_TRUE(host.audio.blocks[1].empty());
  EXPECT_EQ(m.SoundLength, 0);
  EXPECT_EQ(m.LastWriteBudget, 20000);
}

TEST(Speaker, AnUnpacedSliceKeepsItsSamplesForTheNextPacedOne) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  RunSoundState(m);
  m.Config.uspori = 1;
  m.PacingOn = 0;  // a fast tape read lifted pacing in this slice
  m.Cpu.Budget = 19000;
  m.SpeakerWrite();  // 23 samples of 0
  CpuLoop(m);
  EXPECT_TRUE(host.audio.blocks.empty());
  EXPECT_EQ(m.SoundLength, 23);
  EXPECT_EQ(m.LastWriteBudget, 19000);  // not reset without a flush
  // 10 cycles into the next slice: measured from the write of the slice
  // before, d = 19000 - 19990 gives n <= 0 and nothing is appended.
  m.Cpu.Budget = 19990;
  m.SpeakerWrite();
  EXPECT_EQ(m.SoundLength, 23);
  m.Cpu.Budget = 19000;
  m.SpeakerWrite();  // 990 cycles later: 23 samples of 0 again
  EXPECT_EQ(m.SoundLength, 46);
  CpuLoop(m);  // paced again: everything goes as one block
  ASSERT_EQ(host.audio.blocks.size(), 1u);
  std::vector<uint8_t> want(23, 0);
  want.insert(want.end(), 23, 0);
  EXPECT_EQ(host.audio.blocks[0], want);
  EXPECT_EQ(m.SoundLength, 0);
  EXPECT_EQ(m.LastWriteBudget, 20000);
}

TEST(Speaker, AFullBufferDropsWhatDoesNotFit) {
  FakeHost host;
  Machine m(".", host);
  RunSoundState(m);
  m.SoundLength = SoundBufferSize - 2;
  m.LastWriteBudget = 20000;
  m.Cpu.Budget = 19000;
  m.SpeakerWrite();
  EXPECT_EQ(m.SoundLength, SoundBufferSize);
}

}  // namespace
}  // namespace lurak
