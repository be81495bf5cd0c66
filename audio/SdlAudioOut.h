// SPDX-License-Identifier: MIT
// The machine's sound output on SDL2: unsigned 8-bit mono at 22050 samples
// per second, blocks queued back to back in the order given. Without a
// sound device every call does nothing and the machine runs silent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/Host.h"

namespace lurak {

class SdlAudioOut : public AudioOut {
 public:
  SdlAudioOut() = default;
  SdlAudioOut(const SdlAudioOut&) = delete;
  SdlAudioOut& operator=(const SdlAudioOut&) = delete;
  ~SdlAudioOut() override;

  void Open() override;
  void Write(const uint8_t* samples, size_t count) override;
  size_t Queued() const override;
  bool Plays() const override { return device_ != 0; }
  // Cuts off what is still playing and releases the device, so that the
  // next Run opens it afresh.
  void Close() override;

  bool IsOpen() const { return device_ != 0; }

 private:
  uint32_t device_ = 0;
  bool audioInitialised_ = false;
};

}  // namespace lurak
