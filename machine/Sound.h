// Speaker samples: the shared sample buffer and its hand-over to the device.
#pragma once

#include <cstdint>

#include "machine/Machine.h"
#include "media/SoundBuffer.h"

namespace lurak {

inline constexpr int SampleRate = 22050;
inline constexpr int CyclesPerSample = 45;

void OpenSound(Machine& m);
void FlushSound(Machine& m);
void CloseSound(Machine& m);

}  // namespace lurak
