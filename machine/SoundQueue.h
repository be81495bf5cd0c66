// SPDX-License-Identifier: MIT
// How the sound device is fed at paced slice ends. The device plays the
// machine's stream with a small steady queue (about 50 ms): the machine's
// clock, not the device, sets the pace, so the stream comes at 22,050
// samples a second of the system's clock, and the device plays at 22,050 a
// second of its own. The slow drift between the two is absorbed where the
// queue leaves its band: the queue's fill after each hand-over is averaged,
// and while the average lies more than a millisecond off the target a few
// samples of the block are dropped or repeated, spread over it (a sample
// of a square wave's flat part, which no ear tells). A queue that ran dry
// (the device opened, an unpaced stretch, a stall) is filled up to the
// target at once by repeating the block's first sample; one far too full (a
// run of late slices catching up) loses the oldest of the block beyond the
// target. What unpaced slices piled up before the block is cut first, oldest
// first, to what fits under the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/Host.h"

namespace lurak {

class SoundQueue {
 public:
  static constexpr size_t Target = 22050 * 50 / 1000;  // samples after a hand-over
  static constexpr size_t Band = 22050 * 1 / 1000;     // no correction within this of the target
  static constexpr size_t Most = 22050 * 120 / 1000;   // beyond, the block is cut at once
  static constexpr size_t MaxCorrection = 8;           // samples dropped or repeated per hand-over
  // Longer than this since the last hand-over (ms), the queue is taken to
  // have run dry for a reason of its own (a stall), not as an underrun.
  static constexpr uint32_t MaxGapMs = 100;

  // The device was opened, or the stream paused (an unpaced stretch): the
  // next hand-over starts the queue afresh and counts no underrun.
  void Restart() { primed_ = false; }

  // Hands the newest samples to the device at nowMs: samples[0, length),
  // of which the first `piled` come from earlier, unpaced slices and may be
  // cut.
  void HandOver(AudioOut& audio, const uint8_t* samples, size_t length, size_t piled, uint32_t nowMs);

  // Hand-overs that found the device's queue empty while it was being fed
  // steadily: the device played silence in between.
  uint64_t Underruns() const { return underruns_; }
  // Samples dropped and repeated to follow the device's clock.
  int64_t Corrected() const { return corrected_; }

 private:
  bool primed_ = false;
  uint32_t lastMs_ = 0;
  int64_t average_ = 0;  // the queue's fill after a hand-over, in sixteenths of a sample
  uint8_t lastValue_ = 0;
  uint64_t underruns_ = 0;
  int64_t corrected_ = 0;
  std::vector<uint8_t> out_;
};

}  // namespace lurak
