// SPDX-License-Identifier: MIT
#include "media/Wav.h"

#include <cstring>
#include <string_view>

namespace lurak {

namespace {

void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, std::string_view tag) {
  for (char c : tag) out.push_back(static_cast<uint8_t>(c));
}

uint32_t Le16(std::span<const uint8_t> b, size_t at) { return b[at] | (b[at + 1] << 8); }

uint32_t Le32(std::span<const uint8_t> b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

bool Tag(std::span<const uint8_t> b, size_t at, std::string_view tag) {
  return std::memcmp(b.data() + at, tag.data(), 4) == 0;
}

}  // namespace

std::vector<uint8_t> EncodeWav(std::span<const uint8_t> samples) {
  const size_t n = samples.size() < WavMaxSamples ? samples.size() : static_cast<size_t>(WavMaxSamples);
  const uint32_t size = static_cast<uint32_t>(n);
  std::vector<uint8_t> out;
  out.reserve(44 + n + 1);
  PutTag(out, "RIFF");
  PutLe32(out, 36 + size + (size & 1));
  PutTag(out, "WAVEfmt ");
  PutLe32(out, 16);
  PutLe16(out, 1);              // PCM
  PutLe16(out, 1);              // mono
  PutLe32(out, WavSampleRate);  // samples per second
  PutLe32(out, WavSampleRate);  // bytes per second
  PutLe16(out, 1);              // block alignment
  PutLe16(out, 8);              // bits per sample
  PutTag(out, "data");
  PutLe32(out, size);
  const size_t at = out.size();
  out.resize(at + n);
  if (n > 0) std::memcpy(out.data() + at, samples.data(), n);
  if (size & 1) out.push_back(0);  // chunks are padded to an even length
  return out;
}

std::optional<WavSound> DecodeWav(std::span<const uint8_t> bytes) {
  if (bytes.size() < 12 || !Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "WAVE")) return std::nullopt;
  WavSound sound;
  bool format = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint64_t size = Le32(bytes, at + 4);
    const size_t body = at + 8;
    if (size > bytes.size() - body) return std::nullopt;
    if (Tag(bytes, at, "fmt ")) {
      if (size < 16 || Le16(bytes, body) != 1) return std::nullopt;  // PCM only
      sound.channels = static_cast<uint16_t>(Le16(bytes, body + 2));
      sound.rate = Le32(bytes, body + 4);
      sound.bits = static_cast<uint16_t>(Le16(bytes, body + 14));
      format = true;
    } else if (Tag(bytes, at, "data")) {
      if (!format) return std::nullopt;
      sound.samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                           bytes.begin() + static_cast<std::ptrdiff_t>(body + size));
      return sound;
    }
    at = body + static_cast<size_t>(size) + (size & 1);
  }
  return std::nullopt;
}

}  // namespace lurak
