// SPDX-License-Identifier: MIT
#include "machine/Sound.h"

#include <algorithm>
#include <cstring>

#include "machine/SoundQueue.h"

namespace lurak {

namespace {

// What a full buffer keeps: the newest samples, as many as a paced slice
// end could hand to the device after an unpaced stretch.
constexpr int32_t KeptWhenFull = static_cast<int32_t>(SoundQueue::Target);

// The samples the host's stream has not had yet.
void StreamNewSamples(Machine& m) {
  const int32_t from = std::clamp(m.StreamedLength, 0, m.SoundLength);
  if (m.SoundLength > from)
    m.HostRef.SoundStream(m.SoundBuffer.get() + from, static_cast<size_t>(m.SoundLength - from));
  m.StreamedLength = m.SoundLength;
}

// The stream's samples into the buffer.
struct BufferOut {
  Machine& m;
  void Put(uint8_t value, uint64_t count) { AppendSamples(m, value, static_cast<int64_t>(count)); }
};

}  // namespace

uint64_t RunCycle(const Machine& m) {
  const int64_t inSlice = int64_t{m.SliceBudget} - m.Cpu.Budget + m.BudgetMoves;
  return m.RunCycles + static_cast<uint64_t>(std::max<int64_t>(inSlice, 0));
}

void AppendSamples(Machine& m, uint8_t value, int64_t count) {
  m.SoundLength = std::clamp(m.SoundLength, 0, SoundBufferSize);
  while (count > 0) {
    if (m.SoundLength == SoundBufferSize) {
      // Only pacing off lets the buffer fill (or a slice of very many
      // cycles): the host's stream gets everything, the device would get
      // only the newest.
      StreamNewSamples(m);
      std::memmove(m.SoundBuffer.get(), m.SoundBuffer.get() + (SoundBufferSize - KeptWhenFull),
                   static_cast<size_t>(KeptWhenFull));
      m.PiledSamples = std::max(0, m.PiledSamples - (SoundBufferSize - KeptWhenFull));
      m.SoundLength = m.StreamedLength = KeptWhenFull;
    }
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, SoundBufferSize - m.SoundLength));
    std::memset(m.SoundBuffer.get() + m.SoundLength, value, static_cast<size_t>(n));
    m.SoundLength += n;
    count -= n;
  }
}

void Machine::SpeakerWrite() {
  // The level held since the last write counts up to this write's cycle
  // (Budget already counts the writing instruction); the flip follows.
  BufferOut out{*this};
  Stream.AdvanceTo(RunCycle(*this), SpeakerLevel != 0, out);
  SpeakerLevel ^= 0xFF;
}

void StartSound(Machine& m) {
  m.SpeakerLevel = 0;
  m.Stream = SampleStream{};
  m.RunCycles = 0;
  m.SliceBudget = m.Cpu.Budget;
  m.BudgetMoves = 0;
  m.SoundLength = 0;
  m.PiledSamples = 0;
  m.StreamedLength = 0;
}

void EndSliceSound(Machine& m) {
  const uint64_t end = RunCycle(m);
  BufferOut out{m};
  m.Stream.AdvanceTo(end, m.SpeakerLevel != 0, out);
  m.RunCycles = end;
  m.BudgetMoves = 0;
  StreamNewSamples(m);
}

void OpenSound(Machine& m) {
  m.HostRef.Audio().Open();
  m.Queue.Restart();
}

void FlushSound(Machine& m) {
  const int32_t length = std::clamp(m.SoundLength, 0, SoundBufferSize);
  m.Queue.HandOver(m.HostRef.Audio(), m.SoundBuffer.get(), static_cast<size_t>(length),
                   static_cast<size_t>(std::clamp(m.PiledSamples, 0, length)), m.HostRef.Ticks());
  m.SoundLength = 0;
  m.PiledSamples = 0;
  m.StreamedLength = 0;
}

void CloseSound(Machine& m) { m.HostRef.Audio().Close(); }

}  // namespace lurak
