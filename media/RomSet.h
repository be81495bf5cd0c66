// SPDX-License-Identifier: MIT
// ROM sets: the active set's BASIC and CRT images, loaded into a memory
// image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/Settings.h"

namespace lurak {

inline constexpr size_t RomImageSize = 0x2000;
inline constexpr uint16_t BasicRomBase = 0xC000;
inline constexpr uint16_t CrtRomBase = 0xE000;

// Fills memory with 0xFF, then loads the first 8 KB of set s.aktivni's BASIC
// image at 0xC000 and of its CRT image at 0xE000, both named relative to
// programDir (which ends in '/'). Throws IoError at the first failure ("ROM set %d is not
// defined" for a set outside 1..5); what was loaded before it stays.
void LoadRomSet(std::span<uint8_t, 0x10000> memory, const Settings& s, const std::string& programDir);
// The same with each image taken from the first of dirs (each ending in
// '/') that holds a file of its name; from the first when none does.
void LoadRomSet(std::span<uint8_t, 0x10000> memory, const Settings& s, const std::vector<std::string>& dirs);
// The same with the two images' bytes in place of the files: an image
// shorter than 8 KB loads what it has, then "Read beyond end of file".
void LoadRomSet(std::span<uint8_t, 0x10000> memory, int32_t aktivni, std::span<const uint8_t> bas,
                std::span<const uint8_t> crt);

}  // namespace lurak
