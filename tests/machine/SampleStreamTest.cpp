// SPDX-License-Identifier: MIT
// The sample stream in machine time: notes at several half periods give
// exactly their number of samples and edges, a flip inside a sample gives
// the mean level, cutting the stream anywhere (slice ends) changes nothing,
// and a tape tone takes its place at its read.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "machine/SampleStream.h"

namespace lurak {
namespace {

struct Samples {
  std::vector<uint8_t> v;
  void Put(uint8_t value, uint64_t count) { v.insert(v.end(), count, value); }
};

// Crossings of the middle level between neighbouring samples.
size_t Edges(const std::vector<uint8_t>& s) {
  size_t edges = 0;
  for (size_t k = 1; k < s.size(); ++k) edges += (s[k] > 127) != (s[k - 1] > 127);
  return edges;
}

// A square wave: the level flips every `half` cycles from cycle `half` on,
// `flips` times, and the stream then runs on to `end`.
std::vector<uint8_t> Note(uint64_t half, uint64_t flips, uint64_t end) {
  SampleStream stream;
  Samples out;
  bool high = false;
  for (uint64_t k = 1; k <= flips; ++k) {
    stream.AdvanceTo(k * half, high, out);
    high = !high;
  }
  stream.AdvanceTo(end, high, out);
  return out.v;
}

TEST(SampleStream, NotesGiveExactlyTheirSamplesAndEdges) {
  struct Case {
    uint64_t half;  // cycles between flips
    uint64_t cycles;
  };
  // From half the sample rate (45 cycles, 11,025 Hz) down to slower than a
  // slice, and the four notes that used to sound off pitch.
  for (const Case& c : {Case{45, 2000000}, Case{50, 2000000}, Case{83, 2000000}, Case{108, 2000000}, Case{493, 2000000},
                        Case{1258, 2000000}, Case{20000, 2000000}, Case{30011, 5000000}, Case{47, 1000003}}) {
    SCOPED_TRACE(testing::Message() << "half period " << c.half);
    const uint64_t flips = (c.cycles - 1000) / c.half;
    const std::vector<uint8_t> s = Note(c.half, flips, c.cycles);
    EXPECT_EQ(s.size(), c.cycles / 45);
    EXPECT_EQ(Edges(s), flips);
    // The pitch from the first edge to the last: exactly the note's.
    size_t first = 0, last = 0;
    for (size_t k = 1; k < s.size(); ++k)
      if ((s[k] > 127) != (s[k - 1] > 127)) (first == 0 ? first : last) = k;
    const double hz = static_cast<double>(flips - 1) / 2 / (static_cast<double>(last - first) / 22050);
    EXPECT_NEAR(hz / (992250.0 / (2.0 * static_cast<double>(c.half))), 1.0, 45.0 / static_cast<double>(last - first));
  }
}

TEST(SampleStream, ASampleHoldsTheMeanLevelOfItsCycles) {
  struct Case {
    std::vector<uint64_t> flips;  // cycles at which the level flips, from low
    std::vector<uint8_t> want;    // samples 0 and 1
  };
  for (const Case& c : {
           Case{{}, {0, 0}}, Case{{0}, {255, 255}},  // high from the first cycle
           Case{{45}, {0, 255}},                     // on the boundary
           Case{{44}, {6, 255}},                     // 1 of 45 cycles high: 5.67
           Case{{1}, {249, 255}},                    // 44 of 45: 249.3
           Case{{22}, {130, 255}},                   // 23 of 45: 130.3
           Case{{23}, {125, 255}},                   // 22 of 45: 124.7
           Case{{10, 20, 30}, {142, 255}},           // high 10..20 and 30..45: 25 cycles
           Case{{40, 50}, {28, 28}},                 // 5 high in the first, 5 in the second
           Case{{40, 41, 42, 43}, {11, 0}},          // two short pulses: 2 cycles
       }) {
    SampleStream stream;
    Samples out;
    bool high = false;
    for (uint64_t t : c.flips) {
      stream.AdvanceTo(t, high, out);
      high = !high;
    }
    stream.AdvanceTo(90, high, out);
    EXPECT_EQ(out.v, c.want) << "flips " << testing::PrintToString(c.flips);
  }
  EXPECT_EQ(SampleStream::Mean(0), 0);
  EXPECT_EQ(SampleStream::Mean(45), 255);
}

TEST(SampleStream, CuttingTheStreamAnywhereLeavesNoSeam) {
  // The same flips, counted in one go and in pieces that end anywhere: at
  // slice ends 20,000 cycles apart, at odd places, inside a sample, twice at
  // the same cycle, and behind the stream's time (which changes nothing).
  std::mt19937 rng(7);
  std::vector<uint64_t> flips;
  for (uint64_t t = 0; t < 400000;) flips.push_back(t += 30 + rng() % 900);
  const uint64_t end = flips.back() + 12345;

  const auto run = [&](const std::vector<uint64_t>& cuts) {
    SampleStream stream;
    Samples out;
    bool high = false;
    size_t c = 0;
    for (uint64_t t : flips) {
      for (; c < cuts.size() && cuts[c] < t; ++c) stream.AdvanceTo(cuts[c], high, out);
      stream.AdvanceTo(t, high, out);
      high = !high;
    }
    for (; c < cuts.size(); ++c) stream.AdvanceTo(cuts[c], high, out);
    stream.AdvanceTo(end, high, out);
    return out.v;
  };
  const std::vector<uint8_t> whole = run({});
  ASSERT_EQ(whole.size(), end / 45);

  std::vector<uint64_t> slices, odd, repeated;
  for (uint64_t t = 20000; t < end; t += 20000) slices.push_back(t);
  for (uint64_t t = 7; t < end; t += 1 + rng() % 4000) odd.push_back(t);
  for (uint64_t t = 100; t < end; t += 20007) repeated.insert(repeated.end(), {t, t, t - 50});
  EXPECT_EQ(run(slices), whole);
  EXPECT_EQ(run(odd), whole);
  EXPECT_EQ(run(repeated), whole);
}

TEST(SampleStream, ATapeToneStartsAtItsReadAndPlaysWhole) {
  const std::vector<uint8_t> one = [] {
    std::vector<uint8_t> t(18, 0);
    t.insert(t.end(), 18, 240);
    return t;
  }();
  const std::vector<uint8_t> zero = [] {
    std::vector<uint8_t> t(9, 0);
    t.insert(t.end(), 9, 240);
    return t;
  }();
  SampleStream stream;
  Samples out;
  // The speaker is high; a tone read in sample 10, the next one in sample
  // 30 (before the first has played out: it follows it), then nothing
  // until sample 120; then three in quick succession (of those that come
  // while one plays, only the newest waits), then the level.
  stream.AdvanceTo(5, false, out);
  stream.Tone(10 * 45 + 20, true, one.data(), one.size(), out);
  stream.Tone(30 * 45 + 44, true, zero.data(), zero.size(), out);
  stream.Tone(120 * 45, true, zero.data(), zero.size(), out);
  stream.Tone(121 * 45, true, one.data(), one.size(), out);
  stream.Tone(122 * 45, true, zero.data(), zero.size(), out);
  stream.AdvanceTo(200 * 45, true, out);
  ASSERT_EQ(out.v.size(), 200u);
  std::vector<uint8_t> want;
  want.push_back(SampleStream::Mean(40));             // high from cycle 5
  want.insert(want.end(), 9, 255);                    // samples 1 to 9
  want.insert(want.end(), one.begin(), one.end());    // samples 10 to 45
  want.insert(want.end(), zero.begin(), zero.end());  // samples 46 to 63
  want.insert(want.end(), 120 - want.size(), 255);    // the level again
  want.insert(want.end(), zero.begin(), zero.end());  // samples 120 to 137
  want.insert(want.end(), zero.begin(), zero.end());  // the newest waited
  want.insert(want.end(), 200 - want.size(), 255);
  EXPECT_EQ(out.v, want);

  // A tone that plays across a cut comes out the same.
  SampleStream a, b;
  Samples outA, outB;
  a.Tone(1000, false, one.data(), one.size(), outA);
  a.AdvanceTo(5000, false, outA);
  b.Tone(1000, false, one.data(), one.size(), outB);
  for (uint64_t t = 1001; t <= 5000; t += 37) b.AdvanceTo(t, false, outB);
  b.AdvanceTo(5000, false, outB);
  EXPECT_EQ(outA.v, outB.v);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace lurak
