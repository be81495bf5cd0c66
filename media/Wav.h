// SPDX-License-Identifier: MIT
// WAV files of the machine's sound: unsigned 8-bit mono PCM at 22050
// samples per second, the format the speaker's samples have.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lurak {

inline constexpr uint32_t WavSampleRate = 22050;
// The most samples one file holds: the RIFF sizes are 32-bit.
inline constexpr uint64_t WavMaxSamples = 0xFFFFFFFFull - 36 - 1;

// The file's bytes for these samples (at most WavMaxSamples).
std::vector<uint8_t> EncodeWav(std::span<const uint8_t> samples);

// A PCM WAV file's format and samples, as read back.
struct WavSound {
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
  std::vector<uint8_t> samples;  // the data chunk's bytes
};

// Reads a RIFF WAVE file's "fmt " and "data" chunks, skipping any others;
// nothing for bytes that are no PCM WAV file or end inside a chunk.
std::optional<WavSound> DecodeWav(std::span<const uint8_t> bytes);

}  // namespace lurak
