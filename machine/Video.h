// SPDX-License-Identifier: MIT
// Screen memory 0x6000..0x7FFF into FrameBitmap, and the screen capture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/Machine.h"

namespace lurak {

extern const std::array<uint8_t, 256> BitReverse;

inline constexpr const char* CaptureFileName = "capture.bmp";
inline constexpr size_t CaptureFileSize = 8254;

// Converts screen memory into FrameBitmap, then asks the host to present it.
void RenderScreen(Machine& m);

// The 8254-byte one-bit BMP of a picture.
std::vector<uint8_t> EncodeCapture(const std::array<uint8_t, 8192>& frame);
// Writes FrameBitmap to path; throws IoError("Cannot create file <path>").
void WriteCapture(const Machine& m, const std::string& path);
// F10: "capture.bmp" in the program's folder (the settings' folder when
// installed), at CapturePath(m).
void WriteCapture(const Machine& m);
std::string CapturePath(const Machine& m);

}  // namespace lurak
