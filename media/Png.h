// SPDX-License-Identifier: MIT
// PNG pictures, compressed through libpng: grey pictures of one bit or
// eight bits a pixel, as the file's bytes or written to a file. The one
// writer of the runner's and the desktop program's screenshots.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lurak {

// A grey picture, rows top to bottom, each RowBytes() long. At one bit a
// pixel the most significant bit is leftmost and 1 is white (the machine's
// screen layout; the bits past the width in a row's last byte are not
// used); at eight bits 0 is black and 255 white.
struct GreyPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  int bits = 1;  // 1 or 8
  std::vector<uint8_t> pixels;

  size_t RowBytes() const { return bits == 1 ? (width + 7) / 8 : width; }
};

// The machine's 256 x 256 screen (rows of 32 bytes, as in FrameBitmap) at
// one bit a pixel, each pixel scale x scale (scale 1 to 16).
GreyPicture ScreenPicture(const std::array<uint8_t, 8192>& frame, int scale = 1);

// The PNG file's bytes. A picture that is not one of the above (no pixels,
// sides above 65535, other bits, too few or too many bytes) throws
// std::invalid_argument; libpng's failure std::runtime_error.
std::vector<uint8_t> EncodePng(const GreyPicture& picture);

// Writes EncodePng's bytes at path through ReplaceFile. Throws IoError.
void WritePng(const std::string& path, const GreyPicture& picture);

}  // namespace lurak
