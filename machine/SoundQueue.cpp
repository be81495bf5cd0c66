// SPDX-License-Identifier: MIT
#include "machine/SoundQueue.h"

#include <algorithm>

namespace lurak {

void SoundQueue::HandOver(AudioOut& audio, const uint8_t* samples, size_t length, size_t piled, uint32_t nowMs) {
  piled = std::min(piled, length);
  const size_t queued = audio.Queued();
  const size_t own = length - piled;
  // Of the pile, only the newest part that fits under the target.
  const size_t keep = queued + own < Target ? std::min(piled, Target - queued - own) : 0;
  const uint8_t* block = samples + (piled - keep);
  const size_t n = own + keep;
  if (n > 0) lastValue_ = block[n - 1];
  if (!audio.Plays()) {
    // A device without a queue of its own (a recorder) takes the block as
    // it is.
    audio.Write(block, n);
    return;
  }
  const bool steady = primed_ && nowMs - lastMs_ <= MaxGapMs;
  lastMs_ = nowMs;
  primed_ = true;
  out_.clear();
  const size_t fill = queued + n;
  if (!steady || queued == 0) {
    if (steady) ++underruns_;
    // The queue starts afresh: up to the target at once.
    const uint8_t first = n > 0 ? block[0] : lastValue_;
    if (fill < Target) out_.insert(out_.end(), Target - fill, first);
    out_.insert(out_.end(), block, block + n);
    average_ = static_cast<int64_t>(std::max(fill, Target)) * 16;
  } else if (fill > Most) {
    const size_t cut = std::min(n, fill - Target);
    out_.insert(out_.end(), block + cut, block + n);
    average_ = static_cast<int64_t>(fill - cut) * 16;
  } else {
    average_ += (static_cast<int64_t>(fill) * 16 - average_) / 16;
    const int64_t off = average_ / 16 - static_cast<int64_t>(Target);
    int64_t correction = 0;
    if (off > static_cast<int64_t>(Band) || off < -static_cast<int64_t>(Band)) {
      correction =
          std::clamp<int64_t>(off / 16, -static_cast<int64_t>(MaxCorrection), static_cast<int64_t>(MaxCorrection));
      if (correction == 0) correction = off > 0 ? 1 : -1;
    }
    // Spread over the block: |correction| places, each one sample dropped
    // (too full) or repeated (too empty).
    const size_t places = std::min<size_t>(static_cast<size_t>(correction < 0 ? -correction : correction), n);
    size_t from = 0;
    for (size_t p = 1; p <= places; ++p) {
      const size_t at = n * p / (places + 1);
      out_.insert(out_.end(), block + from, block + at);
      if (correction < 0) out_.push_back(block[at]);  // repeated: once more than written below
      from = correction > 0 ? at + 1 : at;
    }
    out_.insert(out_.end(), block + from, block + n);
    corrected_ += correction > 0 ? static_cast<int64_t>(places) : -static_cast<int64_t>(places);
  }
  audio.Write(out_.data(), out_.size());
}

}  // namespace lurak
