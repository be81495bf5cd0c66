// SPDX-License-Identifier: MIT
#include "machine/HeadlessHost.h"

#include <chrono>
#include <thread>

namespace lurak {

void RecordingAudioOut::Write(const uint8_t* data, size_t count) {
  samples.insert(samples.end(), data, data + count);
  // Empty blocks count too; FlushSound hands one over for a slice without samples.
  ++blocks;
}

uint32_t HeadlessHost::Ticks() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // CpuLoop's unsigned subtraction still gives the right elapsed time across the wrap.
  return static_cast<uint32_t>(ms);  // wraps like a 32-bit tick count
}

void HeadlessHost::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void HeadlessHost::SoundStream(const uint8_t* samples, size_t count) {
  if (keepStream) stream.insert(stream.end(), samples, samples + count);
}

void HeadlessHost::ShowError(const std::string& text) { errors.push_back(text); }

}  // namespace lurak
