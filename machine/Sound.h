// SPDX-License-Identifier: MIT
// The speaker's sound: the stream of samples in machine time (SampleStream,
// sample k covering cycles [45k, 45k + 45) of the run), piled up in the
// machine's sample buffer between slice ends, handed to the host's stream
// (recordings) at every slice end whatever the pace, and played by the
// device with a small steady queue at paced slice ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/Machine.h"

namespace lurak {

inline constexpr int SampleRate = 22050;
inline constexpr int CyclesPerSample = 45;

// The cycle of the run the processor has reached: the cycles of the slices
// before, and of this one as far as Budget tells.
uint64_t RunCycle(const Machine& m);

// Appends count copies of value to the buffer of samples not yet handed to
// the device (the stream's samples, as it completes them); a count of zero
// or less appends nothing. A full buffer hands what the host has not seen
// yet to its stream and keeps only the newest samples, which are all the
// device would get.
void AppendSamples(Machine& m, uint8_t value, int64_t count);

// The stream's state as a run starts: cycle 0, the speaker low, nothing
// piled up.
void StartSound(Machine& m);
// A slice has ended: the stream is counted up to its last cycle and every
// sample completed since the last slice end goes to the host's stream.
void EndSliceSound(Machine& m);

void OpenSound(Machine& m);
// A paced slice end hands the buffer to the device (see SoundQueue).
void FlushSound(Machine& m);
void CloseSound(Machine& m);

}  // namespace lurak
