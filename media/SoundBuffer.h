// The current slice's samples, shared by the speaker and the tape tones.
#pragma once

#include <cstdint>

#include "machine/Machine.h"

namespace lurak {

// Appends count copies of value; a count of zero or less appends nothing,
// and what does not fit in the buffer is dropped.
void AppendSamples(Machine& m, uint8_t value, int32_t count);

}  // namespace lurak
