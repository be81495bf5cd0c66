// Speaker samples: the shared sample buffer and its hand-over to the device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/Machine.h"
#include "media/SoundBuffer.h"

namespace lurak {

inline constexpr int SampleRate = 22050;
inline constexpr int CyclesPerSample = 45;
// About 60 ms: what a paced slice end leaves queued at the device.
inline constexpr size_t MaxQueuedSamples = SampleRate * 60 / 1000;

void OpenSound(Machine& m);
// Hands the buffer to the device as one block. Samples that unpaced slices
// piled up are cut from the front as far as needed for the device to hold
// at most MaxQueuedSamples; the current slice's own are always handed over.
void FlushSound(Machine& m);
void CloseSound(Machine& m);

}  // namespace lurak
