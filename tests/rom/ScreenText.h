// SPDX-License-Identifier: MIT
// Text read back off the machine's screen through the ROM's own font, for
// the ROM's tests and the BASIC benchmarks. No test framework here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lurak::romtest {

// The capture as screen memory: 8192 bytes, line 0 first, bit 0 leftmost.
inline std::vector<uint8_t> ScreenFromBmp(const std::vector<uint8_t>& bmp) {
  std::vector<uint8_t> screen(8192, 0);
  if (bmp.size() != 8254) return screen;
  for (int line = 0; line < 256; ++line)
    for (int k = 0; k < 32; ++k) {
      const uint8_t b = bmp[static_cast<size_t>(62 + (255 - line) * 32 + k)];
      uint8_t r = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (b & (0x80 >> bit)) r = static_cast<uint8_t>(r | 1 << bit);
      screen[static_cast<size_t>(line * 32 + k)] = r;
    }
  return screen;
}

// The 32 text rows of the screen, read cell by cell against the font (the
// cursor's inverted cell reads as its character); '#' for a cell that is
// no character.
inline std::vector<std::string> ScreenText(const std::vector<uint8_t>& screen, const std::vector<uint8_t>& font) {
  std::vector<std::string> rows;
  for (int row = 0; row < 32; ++row) {
    std::string text;
    for (int col = 0; col < 32; ++col) {
      char found = '#';
      for (int ch = 0; ch < 96 && found == '#'; ++ch) {
        bool plain = true, inverted = true;
        for (int line = 0; line < 8; ++line) {
          const uint8_t s = screen[static_cast<size_t>(row * 256 + line * 32 + col)];
          const uint8_t g = font[static_cast<size_t>(ch * 8 + line)];
          plain = plain && s == g;
          inverted = inverted && s == static_cast<uint8_t>(~g);
        }
        if (plain || inverted) found = static_cast<char>(0x20 + ch);
      }
      text += found;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(text);
  }
  return rows;
}

}  // namespace lurak::romtest
