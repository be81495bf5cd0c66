// SPDX-License-Identifier: MIT
// The tape player with any image, any position (inside, at the end of or
// far beyond the image, or none), any bit mask and pulse counts, any turbo,
// zvuk and pacing, and thousands of reads some cycles apart. Every answer is
// 0x00 or 0xFF, the position never leaves the image, the sample buffer
// never passes its room and the stream holds only the two tone levels (the
// speaker stays low), never ahead of the reads' cycles, pacing is only ever
// lifted in fast mode, and the image itself is never written.
#include <algorithm>
#include <cstring>

#include "FuzzSupport.h"
#include "machine/Sound.h"
#include "machine/TapePlayer.h"

using namespace lurak;
using namespace lurak::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzMachine fm;
  Machine& m = fm.m;

  const uint8_t where = in.Byte();
  int32_t pos = in.I32();
  switch (where % 4) {
    case 0: pos = static_cast<int32_t>(static_cast<uint32_t>(pos) % TapeImageSize); break;           // inside
    case 1: pos = TapeImageSize - 1 - static_cast<int32_t>(static_cast<uint32_t>(pos) % 64); break;  // near the end
    case 2: pos = TapeImageSize + static_cast<int32_t>(static_cast<uint32_t>(pos) % 4) - 1; break;   // at the end
    default: break;                                                                                  // anything at all
  }
  m.TapePos = pos;
  m.TapeBitMask = in.Byte();
  m.TapeLowCount = in.Byte();
  m.TapeHighCount = in.Byte();
  m.Config.turbo = static_cast<int8_t>(in.Byte());
  m.Config.zvuk = static_cast<int8_t>(in.Byte());
  m.Config.uspori = static_cast<int8_t>(in.Byte());
  m.PacingOn = m.Config.uspori;
  m.SoundLength = static_cast<int32_t>(in.U32() % (SoundBufferSize + 1));
  const unsigned reads = 1 + in.U16() % 20000u;
  // Cycles from one read to the next, as a loader's loop would take.
  const int32_t gap = 1 + in.Byte() % 64;

  // The image: the rest of the input from the start, and again where play
  // begins so that short inputs reach the position.
  const size_t n = std::min(in.Left(), static_cast<size_t>(TapeImageSize));
  LoadTapeImage(m, in.Data(), n);
  if (pos > 0 && pos < TapeImageSize)
    std::memcpy(m.TapeImage.get() + pos, in.Data(), std::min(n, static_cast<size_t>(TapeImageSize - pos)));
  const uint64_t image = Digest(m.TapeImage.get(), TapeImageSize);

  const bool inside = pos > 0 && pos < TapeImageSize;
  const bool tones = m.Config.zvuk > 0 && m.Config.turbo == 0;
  const int32_t pacing = m.PacingOn;
  // The run starts here: the stream from cycle 0, reads `gap` cycles apart
  // (a slice end whenever the budget runs out).
  const int32_t piled = m.SoundLength;
  StartSound(m);
  m.SoundLength = m.StreamedLength = piled;
  m.Cpu.Budget = m.SliceBudget = m.Cpu.Period = DefaultPeriod;
  uint64_t elapsed = 0;
  for (unsigned r = 0; r < reads; ++r) {
    const int32_t before = m.SoundLength;
    const int32_t posBefore = m.TapePos;
    m.Cpu.Budget -= gap;
    const uint8_t v = m.TapeInput();
    if (m.Cpu.Budget <= 0) {
      EndSliceSound(m);
      m.Cpu.Budget = m.SliceBudget = m.Cpu.Period;
    }
    FUZZ_CHECK(v == 0x00 || v == 0xFF, "answer " + std::to_string(v));
    FUZZ_CHECK(m.SoundLength >= 0 && m.SoundLength <= SoundBufferSize, "SoundLength " + std::to_string(m.SoundLength));
    elapsed += static_cast<uint64_t>(gap);
    FUZZ_CHECK(m.Stream.Complete() <= elapsed / 45, "the stream ran ahead of the machine's time");
    // Growth, or a full buffer made room by keeping only its newest.
    if (m.SoundLength >= before) {
      for (int32_t i = before; i < m.SoundLength; ++i) {
        const uint8_t s = m.SoundBuffer[static_cast<size_t>(i)];
        FUZZ_CHECK(s == 0 || (tones && s == 240), "a sample of another level: " + std::to_string(s));
      }
    }
    if (inside)
      FUZZ_CHECK(m.TapePos >= posBefore && m.TapePos <= posBefore + 1 && m.TapePos <= TapeImageSize,
                 "TapePos " + std::to_string(posBefore) + " -> " + std::to_string(m.TapePos));
    else
      FUZZ_CHECK(m.TapePos == pos, "TapePos moved outside the image: " + std::to_string(m.TapePos));
    if (m.Config.turbo != 1)
      FUZZ_CHECK(m.PacingOn == pacing, "pacing changed outside fast mode");
    else
      FUZZ_CHECK(m.PacingOn == pacing || m.PacingOn == 0, "fast mode set pacing");
  }
  FUZZ_CHECK(Digest(m.TapeImage.get(), TapeImageSize) == image, "the tape image was written");
  return 0;
}
