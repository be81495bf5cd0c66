// SPDX-License-Identifier: MIT
// Tape files: the tape image, its directory and the directory's list lines,
// on plain buffers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lurak {

// The most of a tape file that is held and played.
inline constexpr int32_t TapeImageSize = 0xFFFFF;

// The directory at the front of a tape file: 20 entries of 18 bytes. An
// entry holds the 24-bit offset of its recording's data (bytes 0-2), a
// 10-character name (3-12), the kind (13, a space for an empty entry) and
// two words (14-15, 16-17): the block count of a kind 'B' recording, the
// addresses of any other.
inline constexpr int32_t TapeEntrySize = 18;
inline constexpr int32_t TapeEntryCount = 20;
inline constexpr int32_t TapeDirectorySize = TapeEntrySize * TapeEntryCount;  // 360
inline constexpr int32_t TapeEntryName = 3;
inline constexpr int32_t TapeEntryNameSize = 10;
inline constexpr int32_t TapeEntryKind = 13;
inline constexpr int32_t TapeEntryWords = 14;

using TapeDirectoryBytes = std::array<uint8_t, TapeDirectorySize>;

// Reads up to TapeImageSize bytes into image (TapeImageSize bytes); the
// rest of a shorter file's image is cleared. Throws IoError (the image then
// holds what was read before the failure).
void LoadTapeImage(uint8_t* image, const std::string& path);
void LoadTapeImage(uint8_t* image, const uint8_t* data, size_t size);

// One line of the tape dialog's list, with the directory entry it was built
// from.
struct TapeListLine {
  std::string text;
  int entry = 0;
};

// The list of a directory: one line per entry whose kind is not a space.
std::vector<TapeListLine> BuildTapeList(const TapeDirectoryBytes& dir);
// The 24-bit offset of entry i.
int32_t TapeEntryOffset(const TapeDirectoryBytes& dir, int entry);

// Reads the tape file at path: its first 360 bytes into dir, the whole file
// into image, both cleared beyond a shorter file; returns the list lines.
// Throws IoError.
std::vector<TapeListLine> UcitajKazetu(const std::string& path, TapeDirectoryBytes& dir, uint8_t* image);
// The same for a file's bytes already in memory.
std::vector<TapeListLine> UcitajKazetu(const uint8_t* data, size_t size, TapeDirectoryBytes& dir, uint8_t* image);

}  // namespace lurak
