// SPDX-License-Identifier: MIT
// The SDL2 sound output against SDL's own stand-in drivers: "disk" plays into
// a file, so what the device played can be compared with what was queued.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "audio/SdlAudioOut.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace lurak {
namespace {

namespace fs = std::filesystem;

// Polls at most 300 times, 10 ms apart, so a device that never plays fails the test after about
// three seconds instead of hanging it. The count is read again at the end, which makes a timeout
// return false.
bool WaitUntilDrained(const SdlAudioOut& out) {
  for (int i = 0; i < 300 && out.Queued() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return out.Queued() == 0;
}

TEST(SdlAudioOut, PlaysTheBlocksBackToBackInOrder) {
  const test::TempDir dir;
  const fs::path file = dir / "played.raw";
  // SDL picks its driver from the environment when audio is initialised, so both variables must be
  // set before Open.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  std::vector<uint8_t> a(2205), b(1103);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : 255);
  // 240 never occurs in the first block, so lost, repeated or swapped bytes at the join cannot
  // pass for the expected sequence.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i % 3 == 0 ? 240 : 0);
  {
    SdlAudioOut out;
    out.Open();
    if (!out.IsOpen()) GTEST_SKIP() << "SDL has no disk audio driver: " << SDL_GetError();
    out.Write(a.data(), a.size());
    out.Write(nullptr, 0);  // an empty block changes nothing
    out.Write(b.data(), b.size());
    EXPECT_GT(out.Queued(), 0u);
    EXPECT_LE(out.Queued(), a.size() + b.size());
    EXPECT_TRUE(WaitUntilDrained(out));
    // An empty queue only means the bytes were handed on; the pause lets the device finish writing
    // them before Close.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    out.Close();
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(out.Queued(), 0u);
  }
  const std::vector<uint8_t> played = test::ReadBytes(file);
  std::vector<uint8_t> both = a;
  both.insert(both.end(), b.begin(), b.end());
  // A search, not an equality check, because the device may also play silence before and after the
  // blocks.
  EXPECT_NE(std::search(played.begin(), played.end(), both.begin(), both.end()), played.end())
      << "the device did not play the two blocks back to back (" << played.size() << " bytes played)";
  unsetenv("SDL_DISKAUDIOFILE");
}

TEST(SdlAudioOut, CloseCutsOffWhatIsStillQueued) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudioOut out;
  out.Open();
  if (!out.IsOpen()) GTEST_SKIP() << "SDL has no dummy audio driver: " << SDL_GetError();
  std::vector<uint8_t> second(22050 * 2, 255);
  out.Write(second.data(), second.size());
  // Of the 44100 bytes written, more than half must still wait here, so Close really has something
  // to cut off.
  EXPECT_GT(out.Queued(), 22050u);
  out.Close();
  EXPECT_EQ(out.Queued(), 0u);
  // The next Run opens it afresh.
  out.Open();
  EXPECT_TRUE(out.IsOpen());
  EXPECT_EQ(out.Queued(), 0u);
}

TEST(SdlAudioOut, WithoutADeviceEveryCallIsHarmless) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SdlAudioOut out;
  out.Open();
  EXPECT_FALSE(out.IsOpen());
  const uint8_t block[4] = {0, 255, 0, 255};
  out.Write(block, sizeof block);
  EXPECT_EQ(out.Queued(), 0u);
  out.Close();
  out.Close();
  // The environment belongs to the whole process, so a usable driver name is left for whatever
  // runs next.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace lurak
