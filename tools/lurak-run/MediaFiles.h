// SPDX-License-Identifier: MIT
// The runner's output files: the picture as PNG and the sound as WAV.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "media/Wav.h"

namespace lurak::run {

// A 256 x 256 one-bit greyscale PNG of a picture in FrameBitmap's layout
// (rows of 32 bytes, most significant bit leftmost, row 0 on top, 1 white).
// The image data is zlib with stored blocks: no compression library needed.
std::vector<uint8_t> EncodePng(const std::array<uint8_t, 8192>& frame);

// The sound as a WAV file: the library's.
using lurak::EncodeWav;

}  // namespace lurak::run
