// Speaker samples: the shared sample buffer and its hand-over to the device.
#pragma once

#include <cstdint>

#include "machine/Machine.h"

namespace lurak {

inline constexpr int SampleRate = 22050;
inline constexpr int CyclesPerSample = 45;

// Appends count copies of value; a count of zero or less appends nothing,
// and what does not fit in the buffer is dropped.
void AppendSamples(Machine& m, uint8_t value, int32_t count);

void OpenSound(Machine& m);
void FlushSound(Machine& m);
void CloseSound(Machine& m);

}  // namespace lurak
