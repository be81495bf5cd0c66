#include "media/SoundBuffer.h"

#include <algorithm>
#include <cstring>

namespace lurak {

void AppendSamples(Machine& m, uint8_t value, int32_t count) {
  // With pacing off nothing is handed to the device, and a long enough
  // stretch fills the buffer: what does not fit is dropped.
  const int32_t room = SoundBufferSize - std::clamp(m.SoundLength, 0, SoundBufferSize);
  const int32_t n = std::min(count, room);
  if (n <= 0) return;
  std::memset(m.SoundBuffer.get() + (SoundBufferSize - room), value, static_cast<size_t>(n));
  m.SoundLength = SoundBufferSize - room + n;
}

}  // namespace lurak
