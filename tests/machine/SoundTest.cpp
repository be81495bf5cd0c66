// SPDX-License-Identifier: MIT
// The speaker's sound through the whole machine: programs that flip the
// speaker at known cycles, run by the real run loop and slice hook, give
// the stream of their machine time exactly, across slice ends, paced or
// not; and the full sample buffer keeps the newest samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "FakeHost.h"
#include "MachineTestUtil.h"
#include "machine/Bus.h"
#include "machine/RunControl.h"
#include "machine/Sound.h"

namespace lurak {
namespace {

using test::FakeHost;

// STA $8800 every `half` cycles at 0x0200 (half >= 13): STA (4), LDX #n and
// a DEX/BNE loop (5n + 1), a BIT zp (3) where the rest is odd, NOPs (2),
// JMP (3).
std::vector<uint8_t> ToneProgram(int half) {
  std::vector<uint8_t> code = {0x8D, 0x00, 0x88};
  int d = half - 7;
  int n = std::min((d - 1) / 5, 255);
  int rest = d - (5 * n + 1);
  if (rest % 2 == 1 && rest < 3) --n, rest += 5;
  code.insert(code.end(), {0xA2, static_cast<uint8_t>(n), 0xCA, 0xD0, 0xFD});
  if (rest % 2 == 1) code.insert(code.end(), {0x24, 0x00}), rest -= 3;
  for (; rest > 0; rest -= 2) code.push_back(0xEA);
  code.insert(code.end(), {0x4C, 0x00, 0x02});
  return code;
}

void Load(Machine& m, const std::vector<uint8_t>& code) {
  test::LoadProgram(m, {});
  std::copy(code.begin(), code.end(), m.Memory.begin() + 0x0200);
}

// Runs the machine for `slices` slices; `pacing(k)` gives slice k's pacing
// (uspori), so that a stretch of them runs unpaced.
void RunSlices(Machine& m, FakeHost& host, int slices, int (*pacing)(int) = nullptr) {
  int done = 0;
  host.logging = false;
  m.Config.uspori = pacing ? pacing(0) : 1;
  m.PacingOn = m.Config.uspori;
  host.onMessages = [&] {
    ++done;
    if (pacing) m.Config.uspori = pacing(done);
    if (done == slices) Stop(m);
  };
  Run(m);
}

size_t Edges(const std::vector<uint8_t>& s) {
  size_t edges = 0;
  for (size_t k = 1; k < s.size(); ++k) edges += (s[k] > 127) != (s[k - 1] > 127);
  return edges;
}

// What the stream must be: flips at `first`, first + half, ... up to `end`.
std::vector<uint8_t> Reference(uint64_t first, uint64_t half, uint64_t end) {
  struct Out {
    std::vector<uint8_t> v;
    void Put(uint8_t value, uint64_t count) { v.insert(v.end(), count, value); }
  } out;
  SampleStream stream;
  bool high = false;
  for (uint64_t t = first; t <= end; t += half) {
    stream.AdvanceTo(t, high, out);
    high = !high;
  }
  stream.AdvanceTo(end, high, out);
  return out.v;
}

TEST(Speaker, NotesRunByTheMachineGiveTheirExactSamplesAndEdges) {
  // The four notes that sounded off pitch (5,977, 4,594, 1,006 and 394 Hz),
  // one close to half the sample rate, and one of a few per slice.
  for (const int half : {83, 108, 493, 1258, 47, 7919}) {
    SCOPED_TRACE(testing::Message() << "half period " << half);
    FakeHost host;
    Machine m(".", host);
    Load(m, ToneProgram(half));
    RunSlices(m, host, 100);
    const uint64_t cycles = m.RunCycles;
    ASSERT_GE(cycles, 100u * 20000);
    ASSERT_LE(cycles, 100u * 20006);
    // Every sample of the run's 2,000,000 cycles, and no more.
    EXPECT_EQ(host.stream.size(), cycles / 45);
    // The first write ends the first instruction, 4 cycles in.
    EXPECT_EQ(host.stream, Reference(4, static_cast<uint64_t>(half), cycles));
    // One edge per flip: all but the first (in sample 0, with no sample
    // before it), and the last unless its sample has a neighbour after it.
    const double flips = static_cast<double>((cycles - 4) / static_cast<uint64_t>(half) + 1);
    EXPECT_NEAR(static_cast<double>(Edges(host.stream)), flips - 1, 1.0);
  }
}

TEST(Speaker, TheStreamHasNoSeamAtSliceEndsOrAcrossAnUnpacedStretch) {
  const std::vector<uint8_t> code = ToneProgram(1000);
  FakeHost paced;
  Machine a(".", paced);
  Load(a, code);
  RunSlices(a, paced, 60);
  const std::vector<uint8_t> whole = paced.stream;

  // Slices 20 to 39 unpaced (fast mode, a fast tape load): the same samples.
  FakeHost mixed;
  Machine b(".", mixed);
  Load(b, code);
  RunSlices(b, mixed, 60, [](int k) { return k >= 20 && k < 40 ? 0 : 1; });
  EXPECT_EQ(mixed.stream, whole);
  EXPECT_EQ(whole, Reference(4, 1000, a.RunCycles));
  // The device got the paced slices' sound; the unpaced stretch's is cut to
  // what fits in its queue.
  size_t played = 0;
  for (const auto& block : mixed.audio.blocks) played += block.size();
  EXPECT_LT(played, whole.size());
  EXPECT_GT(played, whole.size() / 2);
}

TEST(Speaker, SilenceIsTheHeldLevelAndAStopDropsTheUnfinishedSample) {
  // A program that never writes the speaker: every slice 444 or 445
  // samples of the low level.
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {0x4C, 0x00, 0x02});  // JMP *
  RunSlices(m, host, 9);
  EXPECT_EQ(host.stream, std::vector<uint8_t>(m.RunCycles / 45, 0));
  // The next run starts from cycle 0 with the speaker low again.
  m.SpeakerLevel = 255;
  const size_t before = host.stream.size();
  RunSlices(m, host, 9);
  EXPECT_EQ(host.stream.size() - before, m.RunCycles / 45);
  EXPECT_TRUE(std::all_of(host.stream.begin() + static_cast<std::ptrdiff_t>(before), host.stream.end(),
                          [](uint8_t s) { return s == 0; }));
}

TEST(Speaker, EveryWriteFlipsWhateverTheValueAndLeavesMemoryAlone) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  StartSound(m);
  const uint8_t values[] = {0x00, 0xFF, 0xFF, 0x01};
  const uint8_t levels[] = {255, 0, 255, 0};
  for (int i = 0; i < 4; ++i) {
    m.Cpu.Budget -= 90;
    BusWrite(SpeakerAddress, values[i]);
    EXPECT_EQ(m.SpeakerLevel, levels[i]);
  }
  EXPECT_EQ(BusRead(SpeakerAddress), 0xFF);
  // 90 cycles apart: two samples each, at the level before each flip.
  const std::vector<uint8_t> want = {0, 0, 255, 255, 0, 0, 255, 255};
  EXPECT_EQ(std::vector<uint8_t>(m.SoundBuffer.get(), m.SoundBuffer.get() + m.SoundLength), want);
}

TEST(Speaker, AFullBufferHandsItsSamplesOnAndKeepsTheNewest) {
  FakeHost host;
  Machine m(".", host);
  StartSound(m);
  for (int i = 0; i < SoundBufferSize - 2; ++i) m.SoundBuffer[i] = static_cast<uint8_t>(i % 251);
  m.SoundLength = SoundBufferSize - 2;
  AppendSamples(m, 7, 5000);
  // The host's stream got everything up to the full buffer; the buffer
  // keeps the newest samples of the pile and the rest of the append.
  ASSERT_EQ(host.stream.size(), static_cast<size_t>(SoundBufferSize));
  EXPECT_EQ(host.stream[SoundBufferSize - 3], static_cast<uint8_t>((SoundBufferSize - 3) % 251));
  EXPECT_EQ(host.stream[SoundBufferSize - 1], 7);
  EXPECT_EQ(m.SoundLength, static_cast<int32_t>(SoundQueue::Target) + 4998);
  EXPECT_EQ(m.SoundBuffer[0], static_cast<uint8_t>((SoundBufferSize - SoundQueue::Target) % 251));
  EXPECT_EQ(m.SoundBuffer[m.SoundLength - 1], 7);
  EndSliceSound(m);
  EXPECT_EQ(host.stream.size(), static_cast<size_t>(SoundBufferSize) + 4998);
}

}  // namespace
}  // namespace lurak
