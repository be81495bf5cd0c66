// SPDX-License-Identifier: MIT
#include "machine/Sound.h"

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

void OpenSound(Machine& m) { m.HostRef.Audio().Open(); }

void FlushSound(Machine& m) {
  AudioOut& audio = m.HostRef.Audio();
  // After an unpaced stretch the buffer may hold seconds of sound that the
  // device would play long after the fact, and the pacing wait would hold
  // the machine back until it had. Only its newest part is kept: the older
  // samples are dropped so that the device holds no more than about 60 ms.
  const size_t length = static_cast<size_t>(std::clamp(m.SoundLength, 0, SoundBufferSize));
  const size_t piled = static_cast<size_t>(std::clamp(m.PiledSamples, 0, static_cast<int32_t>(length)));
  const size_t queued = audio.Queued() + (length - piled);
  const size_t keep = queued < MaxQueuedSamples ? std::min(piled, MaxQueuedSamples - queued) : 0;
  const size_t drop = piled - keep;
  // A slice without samples hands over an empty block all the same.
  audio.Write(m.SoundBuffer.get() + drop, length - drop);
  m.LastWriteBudget = m.Cpu.Period;
  m.SoundLength = 0;
  m.PiledSamples = 0;
}

void CloseSound(Machine& m) { m.HostRef.Audio().Close(); }

}  // namespace lurak
