// SPDX-License-Identifier: MIT
// Speaker samples: the shared sample buffer and its hand-over to the device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/Machine.h"

namespace lurak {

inline constexpr int SampleRate = 22050;
inline constexpr int CyclesPerSample = 45;
// About 60 ms: what a paced slice end leaves queued at the device.
inline constexpr size_t MaxQueuedSamples = SampleRate * 60 / 1000;

// Appends count copies of value to the current slice's samples (the
// speaker's and the tape tones'); a count of zero or less appends nothing,
// and what does not fit in the buffer is dropped.
void AppendSamples(Machine& m, uint8_t value, int32_t count);

void OpenSound(Machine& m);
// Hands the buffer to the device as one block. Samples that unpaced slices
// piled up are cut from the front as far as needed for the device to hold
// at most MaxQueuedSamples; the current slice's own are always handed over.
void FlushSound(Machine& m);
void CloseSound(Machine& m);

}  // namespace lurak
