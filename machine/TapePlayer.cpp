// SPDX-License-Identifier: MIT
// The cassette input at 0x87FF. Every read of it moves the tape on: each
// bit of the current byte, least significant first, plays as a pulse of
// reads answering 0x00 and then 0xFF, long for a 1 and short for a 0. The
// tape advances only as fast as the program polls, so no clock is needed.
#include "machine/TapePlayer.h"

#include <array>

#include "machine/Sound.h"

namespace lurak {

namespace {

// Reads left in each half of a pulse after the read that starts it.
inline constexpr uint8_t OnePulse = 48;
inline constexpr uint8_t ZeroPulse = 23;

}  // namespace

uint8_t Machine::TapeInput() {
  if (TapeLowCount > 0) {
    --TapeLowCount;
    return 0x00;
  }
  if (TapeHighCount > 0) {
    --TapeHighCount;
    return 0xFF;
  }
  // A new pulse. Fast loading lifts pacing for this slice whether or not a
  // tape is playing.
  if (Config.turbo == 1) PacingOn = 0;
  // No tape, or played past the end of the image: the tape has ended.
  if (TapePos <= 0 || TapePos >= TapeImageSize) return 0x00;

  const bool bit = (TapeImage[static_cast<size_t>(TapePos)] & TapeBitMask) != 0;
  if (Config.zvuk > 0 && Config.turbo == 0) AppendTapeTone(*this, bit);
  TapeLowCount = TapeHighCount = bit ? OnePulse : ZeroPulse;
  TapeBitMask = static_cast<uint8_t>(TapeBitMask << 1);
  if (TapeBitMask == 0) {
    TapeBitMask = 1;
    ++TapePos;
  }
  return 0x00;
}

void AppendTapeTone(Machine& m, bool bit) {
  // Half low, half at 240: 36 samples for a 1, 18 for a 0, from the sample
  // of this read on (the read is timed: Budget is this instruction's).
  static constexpr auto Tone = [] {
    std::array<uint8_t, SampleStream::MaxTone> t{};
    for (size_t i = SampleStream::MaxTone / 2; i < t.size(); ++i) t[i] = 240;
    return t;
  }();
  static constexpr auto ShortTone = [] {
    std::array<uint8_t, SampleStream::MaxTone / 2> t{};
    for (size_t i = t.size() / 2; i < t.size(); ++i) t[i] = 240;
    return t;
  }();
  struct Out {
    Machine& m;
    void Put(uint8_t value, uint64_t count) { AppendSamples(m, value, static_cast<int64_t>(count)); }
  } out{m};
  if (bit)
    m.Stream.Tone(RunCycle(m), m.SpeakerLevel != 0, Tone.data(), Tone.size(), out);
  else
    m.Stream.Tone(RunCycle(m), m.SpeakerLevel != 0, ShortTone.data(), ShortTone.size(), out);
}

void LoadTapeImage(Machine& m, const std::string& path) { LoadTapeImage(m.TapeImage.get(), path); }

void LoadTapeImage(Machine& m, const uint8_t* data, size_t size) { LoadTapeImage(m.TapeImage.get(), data, size); }

std::vector<TapeListLine> UcitajKazetu(Machine& m) {
  return UcitajKazetu(m.Config.datoteka, m.TapeDirectory, m.TapeImage.get());
}

std::vector<TapeListLine> UcitajKazetu(Machine& m, const uint8_t* data, size_t size) {
  return UcitajKazetu(data, size, m.TapeDirectory, m.TapeImage.get());
}

void InsertTape(Machine& m, const std::string& path) {
  const std::vector<TapeListLine> lines = UcitajKazetu(path, m.TapeDirectory, m.TapeImage.get());
  m.Config.datoteka = path;
  m.TapePos = lines.empty() ? 0 : TapeEntryOffset(m.TapeDirectory, lines.front().entry);
}

}  // namespace lurak
