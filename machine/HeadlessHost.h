// SPDX-License-Identifier: MIT
// A host without a window: the real monotonic clock and sleep, no picture
// on screen, and a sound output that keeps every block it is handed. Used
// by the headless runner and the benchmarks; a subclass takes its turn at
// every slice end through ProcessMessages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/Host.h"

namespace lurak {

// Keeps the blocks back to back, as a device would play them. Open and
// Close are counted; nothing is ever queued.
class RecordingAudioOut : public AudioOut {
 public:
  void Open() override { ++opens; }
  void Write(const uint8_t* samples, size_t count) override;
  void Close() override { ++closes; }

  std::vector<uint8_t> samples;  // every block, in order
  size_t blocks = 0;
  int opens = 0;
  int closes = 0;
};

class HeadlessHost : public Host {
 public:
  uint32_t Ticks() override;
  void Sleep(uint32_t ms) override;
  void PresentFrame() override { ++frames; }
  void ShowError(const std::string& text) override;
  AudioOut& Audio() override { return audio; }
  void SoundStream(const uint8_t* samples, size_t count) override;

  RecordingAudioOut audio;
  // With keepStream, every sample of the machine's sound stream (a
  // recording of the whole run, at any pace).
  bool keepStream = false;
  std::vector<uint8_t> stream;
  uint64_t frames = 0;
  std::vector<std::string> errors;  // every text the error box would show
};

}  // namespace lurak
