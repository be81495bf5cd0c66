#include "machine/Sound.h"

#include <algorithm>

namespace lurak {

void Machine::SpeakerWrite() {
  // Budget already counts the writing instruction. The samples describe the
  // stretch since the previous write, at the level the speaker held then;
  // the flip follows.
  const int32_t b = Cpu.Budget;
  const int64_t d = static_cast<int64_t>(LastWriteBudget) - b;
  const int64_t n = d / CyclesPerSample + 1;  // integer division truncates toward zero
  if (n > 0) AppendSamples(*this, SpeakerLevel, static_cast<int32_t>(std::min<int64_t>(n, SoundBufferSize)));
  LastWriteBudget = b;
  SpeakerLevel ^= 0xFF;
}

void OpenSound(Machine& m) { m.host.Audio().Open(); }

void FlushSound(Machine& m) {
  // A slice without samples hands over an empty block all the same.
  m.host.Audio().Write(m.SoundBuffer.get(), static_cast<size_t>(std::max(m.SoundLength, 0)));
  m.LastWriteBudget = m.Cpu.Period;
  m.SoundLength = 0;
}

void CloseSound(Machine& m) { m.host.Audio().Close(); }

}  // namespace lurak
