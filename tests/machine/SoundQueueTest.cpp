// SPDX-License-Identifier: MIT
// The device's queue on a fake device with a clock of its own: one that
// plays a little faster or slower than 22,050 a second of the system's
// clock, in chunks as a sound card pulls them. Fed at paced slice ends
// 20.16 ms apart, the queue stays in its band without running dry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "machine/SoundQueue.h"

namespace lurak {
namespace {

// Plays `rate` samples a second, pulling `chunk` at a time as its buffer
// empties; counts the times it found too little queued.
class DriftingDevice : public AudioOut {
 public:
  DriftingDevice(double rate, size_t chunk) : rate_(rate), chunk_(chunk) {}
  void Write(const uint8_t* samples, size_t count) override {
    queue_.insert(queue_.end(), samples, samples + count);
    written += count;
  }
  size_t Queued() const override { return queue_.size(); }
  bool Plays() const override { return true; }
  // The device's own time moves on to `ms`.
  void PlayUntil(double ms) {
    while (next_ <= ms) {
      if (written > 0 && queue_.size() < chunk_) ++starved;
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(std::min(chunk_, queue_.size())));
      next_ += static_cast<double>(chunk_) * 1000.0 / rate_;
    }
  }
  size_t written = 0;
  int starved = 0;

 private:
  double rate_;
  size_t chunk_;
  double next_ = 0;
  std::vector<uint8_t> queue_;
};

TEST(SoundQueue, FollowsADeviceClockThatDrifts) {
  struct Case {
    const char* name;
    double rate;
  };
  for (const Case& c : {Case{"exact", 22050}, Case{"0.5 % fast (SDL's disk driver)", 22050 * 1.005},
                        Case{"1 % fast", 22050 * 1.01}, Case{"0.8 % slow", 22050 * 0.992}}) {
    SCOPED_TRACE(c.name);
    DriftingDevice device(c.rate, 512);
    SoundQueue queue;
    queue.Restart();
    const std::vector<uint8_t> block(1000, 0x55);
    double produced = 0;
    size_t least = SIZE_MAX, most = 0;
    constexpr int Slices = 3000;  // a minute
    for (int k = 1; k <= Slices; ++k) {
      const double now = k * 20000 * 1000.0 / 992250;
      device.PlayUntil(now);
      // The slice's samples: 444 or 445, 444.44 on average.
      const size_t n = static_cast<size_t>(k * 20000.0 / 45 - produced);
      produced += static_cast<double>(n);
      queue.HandOver(device, block.data(), n, 0, static_cast<uint32_t>(now));
      if (k > 100) {
        least = std::min(least, device.Queued());
        most = std::max(most, device.Queued());
      }
    }
    EXPECT_EQ(device.starved, 0);
    EXPECT_EQ(queue.Underruns(), 0u);
    EXPECT_GE(least, SoundQueue::Target - 22050 * 25 / 1000);
    EXPECT_LE(most, SoundQueue::Target + 22050 * 15 / 1000);
    // What the drift asked for, a sample at a time.
    const double drift = (c.rate - 22050) * Slices * 20000 / 992250;
    EXPECT_NEAR(static_cast<double>(-queue.Corrected()), drift, 400.0);
  }
}

TEST(SoundQueue, ADryQueueIsFilledAtOnceAndCountedOnlyWhileFedSteadily) {
  DriftingDevice device(22050, 512);
  SoundQueue queue;
  const std::vector<uint8_t> block(444, 7);
  // The first hand-over fills the queue to its target with the first sample.
  queue.HandOver(device, block.data(), block.size(), 0, 1000);
  EXPECT_EQ(device.Queued(), SoundQueue::Target);
  EXPECT_EQ(queue.Underruns(), 0u);
  // Fed again 20 ms later with the queue played out: an underrun, and the
  // queue filled again.
  device.PlayUntil(1000);
  device.PlayUntil(2000);
  ASSERT_EQ(device.Queued(), 0u);
  queue.HandOver(device, block.data(), block.size(), 0, 1020);
  EXPECT_EQ(queue.Underruns(), 1u);
  EXPECT_EQ(device.Queued(), SoundQueue::Target);
  // After a stall (longer than MaxGapMs) or a Restart, not counted.
  device.PlayUntil(3000);
  queue.HandOver(device, block.data(), block.size(), 0, 1020 + SoundQueue::MaxGapMs + 1);
  device.PlayUntil(4000);
  queue.Restart();
  queue.HandOver(device, block.data(), block.size(), 0, 1200);
  EXPECT_EQ(queue.Underruns(), 1u);
}

TEST(SoundQueue, APileIsCutToTheTargetAndAFarTooFullQueueLosesTheOldest) {
  // After an unpaced stretch: of 5000 piled samples only the newest that
  // fit under the target with the slice's own 300.
  DriftingDevice device(22050, 512);
  SoundQueue queue;
  std::vector<uint8_t> samples(5300);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i % 251);
  queue.HandOver(device, samples.data(), samples.size(), 5000, 1000);
  EXPECT_EQ(device.written, SoundQueue::Target);
  // A device that does not play: the queue only grows, until a hand-over
  // finds it far too full and the block's oldest samples beyond the
  // target go.
  for (int k = 1; k < 10; ++k) queue.HandOver(device, samples.data() + 5000, 300, 0, 1000 + 20 * k);
  EXPECT_LE(device.Queued(), SoundQueue::Most + 300);
  // A device without a queue of its own takes every block as it is.
  AudioOut recorder;
  struct Keep : AudioOut {
    size_t n = 0;
    void Write(const uint8_t*, size_t count) override { n += count; }
  } keep;
  SoundQueue plain;
  plain.HandOver(keep, samples.data(), 300, 0, 0);
  plain.HandOver(keep, samples.data(), 300, 0, 0);
  EXPECT_EQ(keep.n, 600u);
}

}  // namespace
}  // namespace lurak
