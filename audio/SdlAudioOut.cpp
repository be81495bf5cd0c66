// SPDX-License-Identifier: MIT
#include "audio/SdlAudioOut.h"

#include <SDL.h>

#include <algorithm>
#include <limits>

namespace lurak {

SdlAudioOut::~SdlAudioOut() {
  Close();
  if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOut::Open() {
  Close();
  if (!audioInitialised_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound: run silent
    audioInitialised_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = 22050;
  want.format = AUDIO_U8;
  want.channels = 1;
  want.samples = 512;
  want.callback = nullptr;  // blocks are queued, not pulled
  // With no changes allowed SDL converts to whatever the device plays, so
  // the queue always holds our own samples, one byte each.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void SdlAudioOut::Write(const uint8_t* samples, size_t count) {
  if (device_ == 0 || count == 0) return;
  while (count > 0) {
    const Uint32 n = static_cast<Uint32>(std::min<size_t>(count, std::numeric_limits<Uint32>::max()));
    SDL_QueueAudio(device_, samples, n);
    samples += n;
    count -= n;
  }
}

size_t SdlAudioOut::Queued() const { return device_ != 0 ? SDL_GetQueuedAudioSize(device_) : 0; }

void SdlAudioOut::Close() {
  if (device_ == 0) return;
  SDL_ClearQueuedAudio(device_);
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

}  // namespace lurak
