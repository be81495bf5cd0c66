// SPDX-License-Identifier: MIT
// The speaker's level through machine time as a stream of samples. Sample
// k covers cycles [45k, 45k + 45) of the run, counted across slices; its
// value is the mean level over those 45 cycles (0 low, 255 high), so that a
// flip inside a sample gives an in-between value and a note close to half
// the sample rate keeps its pitch instead of beating. The level holds
// between flips and across slice ends, silence included: a run of N cycles
// is N / 45 samples, whatever its pace and wherever its slices end.
//
// A tape tone (a short burst of fixed samples) takes the place of the
// level's samples from the sample that holds the tape read that starts it;
// tones always play whole: one that comes while another plays follows it
// at once, and of several that come meanwhile only the newest waits (so a
// loader that reads faster than its tones last hears them back to back,
// never more than one tone behind its reads).
//
// The stream's state is a plain value (the same flips at the same cycles
// give the same samples); the samples go to a sink, Out, with
//   void Put(uint8_t value, uint64_t count);  // count copies of value
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace lurak {

class SampleStream {
 public:
  static constexpr uint32_t CyclesPerSample = 45;
  static constexpr size_t MaxTone = 36;

  // The value of a sample that spent `high` of its 45 cycles high, rounded.
  static constexpr uint8_t Mean(uint32_t high) {
    return static_cast<uint8_t>((255 * high + CyclesPerSample / 2) / CyclesPerSample);
  }

  // The cycle up to which the level has been counted.
  uint64_t Time() const { return time_; }
  // Samples complete so far (all of them handed to a sink).
  uint64_t Complete() const { return time_ / CyclesPerSample; }

  // Counts every cycle up to `now` at level `high` and hands each sample
  // completed on the way to out. A `now` behind Time() changes nothing.
  template <class Out>
  void AdvanceTo(uint64_t now, bool high, Out& out) {
    if (now <= time_) return;
    uint64_t sample = time_ / CyclesPerSample;
    const uint64_t end = (sample + 1) * CyclesPerSample;
    if (now < end) {
      if (high) highCycles_ += static_cast<uint32_t>(now - time_);
      time_ = now;
      return;
    }
    if (high) highCycles_ += static_cast<uint32_t>(end - time_);
    Emit(sample, Mean(highCycles_), 1, out);
    highCycles_ = 0;
    ++sample;
    const uint64_t whole = (now - end) / CyclesPerSample;
    Emit(sample, high ? 255 : 0, whole, out);
    time_ = end + whole * CyclesPerSample;
    if (high) highCycles_ = static_cast<uint32_t>(now - time_);
    time_ = now;
  }

  // A tape tone: from the sample that holds cycle `now` on, `count` (at
  // most MaxTone) samples of `tone` in place of the level's. The samples
  // before are completed first, at level `high`.
  template <class Out>
  void Tone(uint64_t now, bool high, const uint8_t* tone, size_t count, Out& out) {
    AdvanceTo(now, high, out);
    const uint64_t sample = time_ / CyclesPerSample;
    const uint8_t length = static_cast<uint8_t>(std::min(count, MaxTone));
    if (toneLength_ == 0 || sample >= toneStart_ + toneLength_) {
      toneStart_ = sample;
      toneLength_ = length;
      std::copy(tone, tone + length, tone_.begin());
    } else {
      nextLength_ = length;
      std::copy(tone, tone + length, next_.begin());
    }
  }

  bool operator==(const SampleStream&) const = default;

 private:
  // `count` samples from `first` on, each the tone's where a tone covers it.
  template <class Out>
  void Emit(uint64_t first, uint8_t value, uint64_t count, Out& out) {
    while (count > 0) {
      const uint64_t toneEnd = toneStart_ + toneLength_;
      if (toneLength_ == 0 || first + count <= toneStart_) {
        out.Put(value, count);
        return;
      }
      if (first >= toneEnd) {
        // Played out: the waiting tone follows at once.
        toneStart_ = toneEnd;
        toneLength_ = nextLength_;
        tone_ = next_;
        nextLength_ = 0;
        continue;
      }
      if (first < toneStart_) {
        out.Put(value, toneStart_ - first);
        count -= toneStart_ - first;
        first = toneStart_;
      }
      const uint64_t to = std::min(first + count, toneEnd);
      for (uint64_t k = first; k < to; ++k) out.Put(tone_[static_cast<size_t>(k - toneStart_)], 1);
      count -= to - first;
      first = to;
    }
  }

  uint64_t time_ = 0;        // cycles counted
  uint32_t highCycles_ = 0;  // of the sample in progress, those spent high
  uint64_t toneStart_ = 0;   // the sample of the tone's first
  uint8_t toneLength_ = 0;   // 0: no tone
  std::array<uint8_t, MaxTone> tone_{};
  uint8_t nextLength_ = 0;  // the tone that follows it (0: none)
  std::array<uint8_t, MaxTone> next_{};
};

}  // namespace lurak
